/*
 * Keeps rows in fixed-size chunks and, when bounded, moves chunks out to a temporary file so that
 * about kChunksInMemory stay loaded. Row access goes through load(), which stamps the chunk as the
 * most recently used, reads it back if it was moved out, and may then evict another. A chunk
 * changed since it was last written is serialised value by value with put() before its rows are
 * dropped, and take() rebuilds the values in the same order.
 */
#include "row_store.h"

#include "app/exceptions.h"

#include <QDataStream>
#include <QDateTime>
#include <QTemporaryFile>

namespace talmo::data {

namespace {

// A compact form for the types rows carry; anything else goes through
// QDataStream's own.
enum Tag : quint8 { TNull, TInt, TLong, TDouble, TString, TDateTime, TDate, TBytes, TBool, TOther };

// Writes a one-byte tag and then the payload. take() must read the same widths in the same order:
// the stream has no separators, so a mismatch would garble all that follows. Nulls are tested
// first and keep their type id, so a null integer comes back as a null integer.
void put(QDataStream& out, const QVariant& v) {
    if (v.isNull()) {
        out << quint8(TNull) << qint32(v.metaType().id());
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
        out << quint8(TInt) << qint32(v.toInt());
        return;
    case QMetaType::LongLong:
        out << quint8(TLong) << qint64(v.toLongLong());
        return;
    case QMetaType::Double:
        out << quint8(TDouble) << v.toDouble();
        return;
    case QMetaType::QString:
        out << quint8(TString) << v.toString();
        return;
    case QMetaType::QDateTime: {
        const QDateTime at = v.toDateTime();
        // Wall clocks are carried as UTC date-times; others keep their own form.
        if (at.timeSpec() == Qt::UTC) {
            out << quint8(TDateTime) << qint64(at.toMSecsSinceEpoch());
            return;
        }
        break;
    }
    case QMetaType::QDate:
        out << quint8(TDate) << qint64(v.toDate().toJulianDay());
        return;
    case QMetaType::QByteArray:
        out << quint8(TBytes) << v.toByteArray();
        return;
    case QMetaType::Bool:
        out << quint8(TBool) << v.toBool();
        return;
    default:
        break;
    }
    out << quint8(TOther) << v;
}

QVariant take(QDataStream& in) {
    quint8 tag = 0;
    in >> tag;
    switch (tag) {
    case TNull: {
        qint32 id = 0;
        in >> id;
        return QVariant(QMetaType(id));
    }
    case TInt: {
        qint32 x = 0;
        in >> x;
        return int(x);
    }
    case TLong: {
        qint64 x = 0;
        in >> x;
        return qlonglong(x);
    }
    case TDouble: {
        double x = 0;
        in >> x;
        return x;
    }
    case TString: {
        QString x;
        in >> x;
        return x;
    }
    case TDateTime: {
        qint64 ms = 0;
        in >> ms;
        // The UTC spec must be given here, or the same instant would show other wall-clock fields:
        // 1000 ms has to read back as 00:00:01 on 1970-01-01.
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    case TDate: {
        qint64 day = 0;
        in >> day;
        return QDate::fromJulianDay(day);
    }
    case TBytes: {
        QByteArray x;
        in >> x;
        return x;
    }
    case TBool: {
        bool x = false;
        in >> x;
        return x;
    }
    default: {
        QVariant x;
        in >> x;
        return x;
    }
    }
}

} // namespace

RowStore::RowStore() = default;
RowStore::~RowStore() = default;

// Dropping the spill file invalidates the stored offsets, so it goes together with the chunks. A
// kept_ of -1 matches no chunk index.
void RowStore::clear() {
    chunks_.clear();
    spill_.reset();
    loaded_ = 0;
    kept_ = -1;
    count_ = 0;
}

void RowStore::push_back(Row row) {
    // Rows are added only at the end, so a count divisible by kChunkRows means that the last chunk
    // is full or that none exists yet.
    if (count_ % kChunkRows == 0) {
        chunks_.emplace_back();
        chunks_.back().rows.reserve(size_t(kChunkRows));
        // Counted here because load() counts only the chunks it reads back.
        ++loaded_;
    }
    Chunk& tail = load(int(chunks_.size()) - 1);
    tail.rows.push_back(std::move(row));
    tail.dirty = true;
    ++count_;
    if (bounded_ && loaded_ > kChunksInMemory)
        evict();
}

// Although const, this may read the file and evict another chunk. When bounded, the reference
// holds only until a later access evicts its chunk, so copy the row to keep it longer. If
// kChunkRows were 100, row 250 would be position 50 of chunk 2.
const RowStore::Row& RowStore::at(int row) const {
    Chunk& chunk = load(row / kChunkRows);
    return chunk.rows.at(size_t(row % kChunkRows));
}

void RowStore::set(int row, Row values) {
    Chunk& chunk = load(row / kChunkRows);
    chunk.rows.at(size_t(row % kChunkRows)) = std::move(values);
    // Without this mark, eviction would skip the write and the old values would come back from the
    // file.
    chunk.dirty = true;
}

RowStore::Chunk& RowStore::load(int index) const {
    Chunk& chunk = chunks_.at(size_t(index));
    // The clock advances on each call, so only this chunk carries the current value; evict()
    // relies on that to spare it.
    chunk.lastUse = ++clock_;
    if (!chunk.loaded) {
        read(chunk);
        chunk.loaded = true;
        ++loaded_;
        if (bounded_ && loaded_ > kChunksInMemory)
            evict();
    }
    return chunk;
}

void RowStore::evict() const {
    // The least recently used chunk, never the one being filled, the kept one
    // or the one just asked for.
    const int last = int(chunks_.size()) - 1;
    Chunk* victim = nullptr;
    for (int i = 0; i < last; ++i) {
        Chunk& c = chunks_[size_t(i)];
        if (!c.loaded || i == kept_ || c.lastUse == clock_)
            continue;
        if (!victim || c.lastUse < victim->lastUse)
            victim = &c;
    }
    // With nothing eligible, the store stays over its limit rather than dropping a chunk in use.
    if (!victim)
        return;
    // An unchanged chunk still has a valid copy in the file. If the write throws, the rows are
    // still in memory and marked dirty.
    if (victim->dirty)
        write(*victim);
    victim->rows.clear();
    victim->rows.shrink_to_fit();
    victim->loaded = false;
    --loaded_;
}

void RowStore::write(Chunk& chunk) const {
    if (!spill_) {
        spill_ = std::make_unique<QTemporaryFile>();
        if (!spill_->open())
            throw Failure(QStringLiteral("Não foi possível criar o arquivo temporário dos registros: %1")
                              .arg(spill_->errorString()));
    }
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(chunk.rows.size());
        for (const Row& row : chunk.rows) {
            out << quint32(row.size());
            for (const QVariant& v : row)
                put(out, v);
        }
    }
    // A chunk written again goes to the end: the file only grows.
    const qint64 at = spill_->size();
    if (!spill_->seek(at) || spill_->write(bytes) != bytes.size())
        throw Failure(QStringLiteral("Não foi possível gravar o arquivo temporário dos registros: %1")
                          .arg(spill_->errorString()));
    // Recorded only after the whole write succeeded, so a failure leaves the chunk pointing at its
    // earlier copy.
    chunk.offset = at;
    chunk.length = bytes.size();
    chunk.dirty = false;
}

void RowStore::read(Chunk& chunk) const {
    if (!spill_ || !spill_->seek(chunk.offset))
        throw Failure(QStringLiteral("Não foi possível ler o arquivo temporário dos registros"));
    const QByteArray bytes = spill_->read(chunk.length);
    // A short read is refused before any decoding, while the chunk is still marked as not loaded.
    if (bytes.size() != chunk.length)
        throw Failure(
            QStringLiteral("Não foi possível ler o arquivo temporário dos registros: %1").arg(spill_->errorString()));
    QDataStream in(bytes);
    quint32 rows = 0;
    in >> rows;
    chunk.rows.clear();
    chunk.rows.reserve(rows);
    for (quint32 r = 0; r < rows; ++r) {
        quint32 columns = 0;
        in >> columns;
        Row row;
        row.reserve(columns);
        for (quint32 c = 0; c < columns; ++c)
            row.push_back(take(in));
        chunk.rows.push_back(std::move(row));
    }
}

} // namespace talmo::data
