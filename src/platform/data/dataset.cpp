/*
 * Keeps the rows read so far, a cursor over them and the fields that read the cursor's row. open
 * has doOpen supply fields and rows, navigation goes through moveTo, and fetchMore brings further
 * rows when the cursor needs them. current_ is an index into rows_, while passed_ counts rows
 * already dropped in one-way reading, so valueAt and setRecNo subtract it from the row they are
 * given. An edit lives in editBuffer_ until post stores it and notes the original row, which
 * aggregate uses to correct stored totals. While controls are disabled, signals are merged and
 * wait for enableControls.
 */
#include "dataset.h"

#include "value_text.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace talmo::data {

namespace {
// Rows read per step when a navigation needs rows not read yet.
constexpr int kFetchAllChunk = 4096;

// currentValue returns a reference, so the null it gives when there is no row must be an object
// that outlives the call.
const QVariant& nullValue() {
    static const QVariant v;
    return v;
}
} // namespace

// ---- Field

QVariant Field::value() const { return owner_->currentValue(index_); }

bool Field::isNull() const { return owner_->currentValue(index_).isNull(); }

QString Field::asString() const { return valueText(owner_->currentValue(index_), type_, displayFormat_); }

// Null reads as 0, while a value that cannot be read as a number throws.
double Field::asFloat() const {
    const QVariant& v = owner_->currentValue(index_);
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor numérico válido").arg(v.toString()));
    return d;
}

qint64 Field::asInteger() const {
    const QVariant& v = owner_->currentValue(index_);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    // Reached by text that is not a whole number. It is rounded half away from zero: "2.6" gives 3
    // and "-2.5" gives -3.
    const double d = asFloat();
    return qint64(std::llround(d));
}

QDateTime Field::asDateTime() const { return toDateTime(owner_->currentValue(index_)); }

QByteArray Field::asBytes() const {
    const QVariant& v = owner_->currentValue(index_);
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

void Field::setValue(const QVariant& value) {
    if (owner_->state_ != DatasetState::Edit)
        throw Failure(QStringLiteral("O conjunto de dados não está em edição"));
    // Changes just the buffer; the stored row stays as it was until post, and no signal is sent.
    owner_->editBuffer_.at(size_t(index_)) = value;
}

// ---- Dataset

Dataset::Dataset(QObject* parent) : QObject(parent) {}
Dataset::~Dataset() = default;

void Dataset::open() {
    if (active())
        return;
    fields_.clear();
    rows_.clear();
    originals_.clear();
    passed_ = 0;
    doOpen();
    // Set once doOpen has succeeded. If it throws, the dataset stays inactive and the next open
    // clears whatever was left behind.
    state_ = DatasetState::Browse;
    current_ = 0;
    rows_.keep(0);
    bof_ = true;
    eof_ = rows_.empty();
    notifyData();
    notifyCurrent();
}

void Dataset::close() {
    if (!active())
        return;
    // Runs while the state, fields and rows are still in place.
    doClose();
    state_ = DatasetState::Inactive;
    rows_.clear();
    fields_.clear();
    // An edit in progress is dropped, not posted.
    editBuffer_.clear();
    originals_.clear();
    current_ = 0;
    rows_.keep(0);
    passed_ = 0;
    bof_ = eof_ = true;
    notifyData();
}

// A field's index is its column position in each row. Columns beyond the end of `types` get the
// type Unknown.
void Dataset::defineFields(const QStringList& names, const std::vector<FieldType>& types) {
    fields_.clear();
    for (int i = 0; i < names.size(); ++i)
        fields_.push_back(std::make_unique<Field>(this, i, names[i],
                                                  size_t(i) < types.size() ? types[size_t(i)] : FieldType::Unknown));
}

const QVariant& Dataset::currentValue(int column) const {
    if (state_ == DatasetState::Edit)
        return editBuffer_.at(size_t(column));
    if (rows_.empty() || state_ == DatasetState::Inactive)
        return nullValue();
    return rows_.at(current_).at(size_t(column));
}

// Takes a row counted from the start of the result: with passed_ at 100, row 103 reads index 3,
// and row 99 becomes -1 and gives an empty value. It reads stored rows, so an edit not yet posted
// does not show.
QVariant Dataset::valueAt(int row, int column) const {
    row -= passed_;
    if (row < 0 || row >= rows_.size())
        return {};
    return rows_.at(row).at(size_t(column));
}

void Dataset::moveTo(int row) {
    // Must happen before current_ changes, because post stores the buffer at current_; moving
    // first would overwrite the target row.
    if (state_ == DatasetState::Edit)
        post();
    const int before = current_;
    current_ = row;
    rows_.keep(current_);
    if (before != current_)
        notifyCurrent();
}

void Dataset::refuseGoingBack(int row) const {
    if (row < passed_)
        throw Failure(
            QStringLiteral("%1: leitura num só sentido, o registro %2 já foi liberado").arg(objectName()).arg(row + 1));
}

void Dataset::first() {
    if (!active())
        return;
    // In one-way reading this throws as soon as a row has been let go.
    refuseGoingBack(0);
    moveTo(0);
    bof_ = true;
    eof_ = rows_.empty();
}

void Dataset::last() {
    if (!active())
        return;
    fetchAll();
    moveTo(rows_.empty() ? 0 : int(rows_.size()) - 1);
    eof_ = true;
    bof_ = rows_.empty();
}

int Dataset::doFetchMore(int) { return 0; }

int Dataset::fetchMore(int count) {
    if (!active() || count <= 0 || !canFetchMore())
        return 0;
    const int first = int(rows_.size());
    // doFetchMore has to append to rows_ itself and return how many rows it added; the range
    // signalled is worked out from the size before the call.
    const int added = doFetchMore(count);
    if (added > 0)
        notifyAppended(first, first + added - 1);
    return added;
}

void Dataset::fetchAll() {
    // Ends only when canFetchMore turns false, so a source that has run dry must report that, or
    // this never returns.
    while (canFetchMore())
        fetchMore(kFetchAllChunk);
}

void Dataset::next() {
    if (!active())
        return;
    if (!rows_.empty() && current_ + 1 >= int(rows_.size()) && canFetchMore()) {
        if (unidirectional_) {
            // Let go of the rows passed, keeping the current one: at the end
            // of the statement the cursor stays on the last row.
            if (state_ == DatasetState::Edit)
                post();
            // Copied after the post, so it carries the edited values, and before clear destroys
            // the row.
            std::vector<QVariant> current = rows_.back();
            // The cursor keeps its row number: with 4096 rows held and the cursor on index 4095,
            // passed_ grows by 4095 and the kept row becomes index 0. The next row is then index
            // 1, row 4096 counted from zero.
            passed_ += int(rows_.size()) - 1;
            rows_.clear();
            rows_.push_back(std::move(current));
            current_ = 0;
            rows_.keep(0);
        }
        fetchMore(kFetchAllChunk);
    }
    // Tested again because the fetch may have brought nothing. Here eof_ turns true on the attempt
    // to step past the last row, not on reaching it, so a loop that tests it after next() still
    // handles that row.
    if (rows_.empty() || current_ + 1 >= int(rows_.size())) {
        eof_ = true;
        if (!rows_.empty())
            bof_ = false;
        return;
    }
    moveTo(current_ + 1);
    bof_ = false;
    eof_ = false;
}

void Dataset::prior() {
    if (!active())
        return;
    // The previous row exists but has been let go, so this throws instead of reporting the
    // beginning.
    if (!rows_.empty() && current_ == 0 && passed_ > 0)
        refuseGoingBack(passed_ - 1);
    if (rows_.empty() || current_ == 0) {
        bof_ = true;
        if (!rows_.empty())
            eof_ = false;
        return;
    }
    moveTo(current_ - 1);
    bof_ = false;
    eof_ = false;
}

void Dataset::setRecNo(int row) {
    if (!active() || rows_.empty())
        return;
    refuseGoingBack(std::max(row, 0));
    row -= passed_;
    // Asks for the whole gap when it exceeds a chunk: for row 10000 with 4096 rows held, 5905 rows
    // are requested.
    while (row >= int(rows_.size()) && canFetchMore())
        fetchMore(std::max(kFetchAllChunk, row + 1 - int(rows_.size())));
    // Out-of-range rows land on the nearest end: with 10 rows in all, 25 goes to index 9 and -3 to
    // index 0.
    moveTo(std::clamp(row, 0, int(rows_.size()) - 1));
    bof_ = false;
    eof_ = false;
}

Field* Dataset::findField(const QString& name) {
    // When names repeat, the first column wins.
    for (auto& f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

const Field* Dataset::findField(const QString& name) const { return const_cast<Dataset*>(this)->findField(name); }

Field& Dataset::field(const QString& name) {
    Field* f = findField(name);
    if (!f)
        throw Failure(QStringLiteral("%1: campo '%2' não encontrado").arg(objectName(), name));
    return *f;
}

const Field& Dataset::field(const QString& name) const { return const_cast<Dataset*>(this)->field(name); }

QStringList Dataset::fieldNames() const {
    QStringList out;
    for (const auto& f : fields_)
        out << f->name_;
    return out;
}

void Dataset::edit() {
    if (state_ == DatasetState::Edit)
        return;
    if (!active() || rows_.empty())
        throw Failure(QStringLiteral("Não há registro para editar"));
    // A copy of the row, so cancel needs only to drop it.
    editBuffer_ = rows_.at(current_);
    state_ = DatasetState::Edit;
}

void Dataset::post() {
    if (state_ != DatasetState::Edit)
        return;
    // Must run before the row is overwritten. try_emplace keeps the first original: a cell edited
    // from 10 to 12 and then to 15 still has 10 on record, the value that stored totals contain.
    // The key counts from the start of the result, so it stays right when earlier rows are
    // dropped.
    originals_.try_emplace(passed_ + current_, rows_.at(current_));
    rows_.set(current_, std::move(editBuffer_));
    editBuffer_.clear();
    state_ = DatasetState::Browse;
    notifyEdited(recNo());
}

void Dataset::cancel() {
    if (state_ != DatasetState::Edit)
        return;
    editBuffer_.clear();
    state_ = DatasetState::Browse;
}

void Dataset::notifyData() {
    if (disabled_ > 0) {
        // New rows: whatever was read or edited before is moot.
        deferred_ = Deferred{};
        deferred_.data = deferred_.current = true;
        return;
    }
    emit dataChanged();
}

void Dataset::notifyCurrent() {
    if (disabled_ > 0)
        deferred_.current = true;
    else
        emit currentChanged(recNo());
}

void Dataset::notifyAppended(int first, int last) {
    if (disabled_ == 0) {
        emit rowsAppended(first, last);
        return;
    }
    // Keeps the start of the first append; enableControls reports from there to the last row, so
    // one signal covers several fetches. A pending dataChanged makes it needless.
    if (!deferred_.data && deferred_.appendedFrom < 0)
        deferred_.appendedFrom = first;
}

void Dataset::notifyEdited(int row) {
    if (disabled_ == 0) {
        emit rowEdited(row);
        return;
    }
    // -2 means no edit yet and -1 several rows: editing row 4 twice leaves 4, and editing row 7
    // afterwards gives -1, which then stays.
    if (!deferred_.data)
        deferred_.editedRow = deferred_.editedRow == -2 || deferred_.editedRow == row ? row : -1;
}

void Dataset::enableControls() {
    // Calls nest: only the one that brings the count to zero sends the signals, and a surplus call
    // does nothing.
    if (disabled_ == 0 || --disabled_ > 0)
        return;
    // Taken and reset before emitting, so a slot that disables and enables controls again starts
    // with nothing pending.
    const Deferred d = std::exchange(deferred_, Deferred{});
    if (d.data)
        emit dataChanged();
    // One-way reading may have dropped rows since, which can leave the noted start past the end.
    if (d.appendedFrom >= 0 && d.appendedFrom < rows_.size())
        emit rowsAppended(d.appendedFrom, rows_.size() - 1);
    if (d.editedRow != -2)
        emit rowEdited(d.editedRow);
    if (d.current && active())
        emit currentChanged(recNo());
}

std::vector<double> Dataset::aggregate(const std::vector<Aggregate>& wanted) {
    std::vector<double> totals(wanted.size(), 0.0);
    if (!active())
        return totals;
    if (state_ == DatasetState::Edit)
        post();
    std::vector<int> columns;
    for (const Aggregate& a : wanted) {
        const Field* f = findField(a.field);
        // An unknown field gets -1 and its total stays 0.
        columns.push_back(f ? f->index() : -1);
    }
    // Nothing to add (totals given from outside): no row need be read.
    if (std::all_of(columns.cbegin(), columns.cend(), [](int c) { return c < 0; }))
        return totals;
    // Null cells are skipped, so Count counts the cells that hold a value. A sign of -1 takes a
    // row back out of the totals.
    const auto add = [&](const std::vector<QVariant>& row, double sign) {
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (columns[i] < 0)
                continue;
            const QVariant& v = row.at(size_t(columns[i]));
            if (!v.isNull())
                totals[i] += sign * (wanted[i].kind == AggregateKind::Count ? 1.0 : v.toDouble());
        }
    };
    // Totals supplied by the source spare reading the remaining rows and are then corrected for
    // edits: with 100 stored and a held row changed from 10 to 15, -10 and +15 give 105.
    if (std::optional<std::vector<double>> stored = storedAggregates(wanted)) {
        totals = std::move(*stored);
        totals.resize(wanted.size(), 0.0);
        for (const auto& [row, original] : originals_) {
            add(original, -1.0);
            if (row >= passed_)
                add(rows_.at(row - passed_), 1.0);
        }
        return totals;
    }
    fetchAll();
    for (int r = 0; r < rows_.size(); ++r)
        add(rows_.at(r), 1.0);
    return totals;
}

// ---- MemoryDataset

void MemoryDataset::setColumns(const QStringList& names, const std::vector<FieldType>& types) {
    names_ = names;
    types_ = types;
}

// setColumns must come first, since it fixes the row's width. Missing values stay null and surplus
// ones are ignored; the row shows at the next open.
void MemoryDataset::addRow(const QVariantList& values) {
    std::vector<QVariant> row(size_t(names_.size()));
    for (int i = 0; i < names_.size() && i < values.size(); ++i)
        row[size_t(i)] = values[i];
    pending_.push_back(std::move(row));
}

void MemoryDataset::doOpen() {
    std::vector<FieldType> types = types_;
    types.resize(size_t(names_.size()), FieldType::Unknown);
    for (size_t c = 0; c < types.size(); ++c) {
        if (types[c] != FieldType::Unknown)
            continue;
        // A column without a given type takes that of its first non-null value, and stays Unknown
        // when it has none.
        for (const auto& row : pending_)
            if (!row[c].isNull()) {
                types[c] = fieldTypeOf(row[c]);
                break;
            }
    }
    defineFields(names_, types);
    reserveRows(pending_.size());
    // Copies the rows, so pending_ stays intact and reopening brings back the added values without
    // any edits.
    for (const auto& row : pending_)
        appendRow(row);
}

// ---- DataSource

void DataSource::setDataset(Dataset* dataset) {
    // Cuts the links to the former dataset, whose signals would otherwise still come through.
    for (const auto& link : links_)
        disconnect(link);
    links_.clear();
    dataset_ = dataset;
    if (dataset) {
        links_ << connect(dataset, &Dataset::dataChanged, this, &DataSource::dataChanged);
        links_ << connect(dataset, &Dataset::currentChanged, this, &DataSource::currentChanged);
        // An edited row is passed on as a full change, so the row number is lost to listeners
        // here.
        links_ << connect(dataset, &Dataset::rowEdited, this, &DataSource::dataChanged);
        links_ << connect(dataset, &Dataset::rowsAppended, this, &DataSource::rowsAppended);
    }
    // Sent for a null dataset too, so listeners learn that the old data is gone.
    emit dataChanged();
}

} // namespace talmo::data
