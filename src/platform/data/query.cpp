#include "query.h"

#include "sql_params.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSqlRecord>
#include <algorithm>

namespace talmo::data {

void Param::setValue(const QVariant& v) {
    switch (fieldTypeOf(v)) {
    case FieldType::Float:
        type_ = ParamType::Float;
        break;
    case FieldType::Integer:
    case FieldType::Boolean:
        type_ = ParamType::Integer;
        break;
    case FieldType::String:
        type_ = ParamType::String;
        break;
    case FieldType::DateTime:
        type_ = ParamType::DateTime;
        break;
    case FieldType::Blob:
        type_ = ParamType::Blob;
        break;
    case FieldType::Unknown:
        break;
    }
    value_ = v;
}

Query::Query(QObject* parent) : Dataset(parent) {}

Query::~Query() {
    // Dataset's destructor cannot call our doClose any more.
    close();
}

void Query::setSql(const QStringList& lines) {
    close();
    sql_ = lines;
    reparse();
}

void Query::addSql(const QString& line) {
    close();
    sql_ << line;
    reparse();
}

void Query::reparse() {
    std::vector<Param> fresh;
    for (const auto& occ : findParams(text())) {
        bool seen = false;
        for (const auto& p : fresh)
            if (p.name().compare(occ.name, Qt::CaseInsensitive) == 0)
                seen = true;
        if (seen)
            continue;
        Param p(occ.name);
        for (const auto& old : params_)
            if (old.name().compare(occ.name, Qt::CaseInsensitive) == 0)
                p = old;
        fresh.push_back(p);
    }
    params_ = std::move(fresh);
}

Param* Query::findParam(const QString& name) {
    for (auto& p : params_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& Query::param(const QString& name) {
    Param* p = findParam(name);
    if (!p)
        throw Failure(QStringLiteral("%1: parâmetro '%2' não encontrado").arg(objectName(), name));
    return *p;
}

Database& Query::database() const {
    Database* db = Database::findByAlias(alias_);
    if (!db)
        throw DatabaseError(QStringLiteral("Apelido de banco desconhecido: '%1'").arg(alias_));
    return *db;
}

QSqlQuery Query::run(const QString& statement, bool select) {
    Database& db = database();
    Connection& connection = db.connection();
    const auto occurrences = findParams(statement);
    QVariantList values;
    for (const auto& occ : occurrences) {
        const Param* p = findParam(occ.name);
        values << (p ? p->value() : QVariant());
    }
    // Rows read on demand come as the server sends them: the first ones
    // show while it still produces the rest.
    QSqlQuery q = select && onDemand_
                      ? connection.execStreamed(statement, occurrences, values)
                      : connection.exec(occurrences.empty() ? statement
                                                                   : toPositional(statement, occurrences,
                                                                                  connection.engine() == Engine::PostgreSQL),
                                                        values);
    if (select && !q.isSelect())
        throw DatabaseError(QStringLiteral("A instrução não devolve registros"), {}, statement);
    return q;
}

void Query::setFetchOnDemand(bool onDemand, int chunk) {
    onDemand_ = onDemand;
    chunk_ = std::max(1, chunk);
}

bool Query::readRows(QSqlQuery& q, int limit, std::vector<std::vector<QVariant>>& rows) {
    const int columns = q.record().count();
    int read = 0;
    while (limit < 0 || read < limit) {
        if (!q.next()) {
            if (q.lastError().isValid())
                throw toDatabaseError(q.lastError(), text());
            return false;
        }
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i)
            row[size_t(i)] = readValue(engine_, q, i);
        typeValues(row);
        rows.push_back(std::move(row));
        ++read;
    }
    return true;
}

void Query::typeValues(std::vector<QVariant>& row) const {
    if (engine_ != Engine::SQLite)
        return;
    for (size_t c = 0; c < row.size() && c < types_.size(); ++c) {
        if (types_[c] != FieldType::DateTime || row[c].metaType().id() != QMetaType::QString)
            continue;
        try {
            row[c] = toDateTime(row[c]);
        } catch (const ConversionError&) { // NOLINT(bugprone-empty-catch): text that is no date stays text
        }
    }
}

namespace {
// A column of the statement as the aggregate names it: a plain name as the
// select list would fold it, anything else quoted.
QString columnReference(const QString& name, bool exact) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!exact && plain.match(name).hasMatch())
        return name;
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}
} // namespace

std::vector<double> Query::serverAggregates(const std::vector<Aggregate>& wanted, const QStringList& columns) {
    // Totals given from outside: nothing to ask, and the statement would be
    // run whole for nothing.
    if (std::all_of(columns.cbegin(), columns.cend(), [](const QString& c) { return c.isEmpty(); }))
        return std::vector<double>(wanted.size(), 0.0);
    QString inner = text().trimmed();
    while (inner.endsWith(u';'))
        inner.chop(1);
    QStringList items;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const QString& column = columns.at(qsizetype(i));
        if (column.isEmpty())
            items << QStringLiteral("0");
        else
            items << QStringLiteral("%1(%2)").arg(
                wanted[i].kind == AggregateKind::Count ? QStringLiteral("COUNT") : QStringLiteral("SUM"), column);
    }
    // On PostgreSQL a failed statement would abort the host's open
    // transaction: the totals run under a savepoint (outside a transaction
    // the savepoint is refused and nothing needs it).
    Connection& connection = database().connection();
    bool savepoint = false;
    if (connection.engine() == Engine::PostgreSQL) {
        try {
            connection.exec(QStringLiteral("SAVEPOINT talmo_totais"));
            savepoint = true;
        } catch (const DatabaseError&) { // NOLINT(bugprone-empty-catch): no transaction open
        }
    }
    std::vector<double> totals(wanted.size(), 0.0);
    try {
        // The inner statement on lines of its own: a trailing comment stays one.
        QSqlQuery q = run(
            QStringLiteral("SELECT %1 FROM (\n%2\n) talmo_totais").arg(items.join(QStringLiteral(", ")), inner), true);
        if (q.next())
            for (size_t i = 0; i < wanted.size(); ++i)
                totals[i] = q.value(int(i)).toDouble();
        if (q.lastError().isValid())
            throw toDatabaseError(q.lastError(), text());
        q.finish();
    } catch (const DatabaseError&) {
        if (savepoint)
            connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT talmo_totais"));
        throw;
    }
    if (savepoint)
        connection.exec(QStringLiteral("RELEASE SAVEPOINT talmo_totais"));
    return totals;
}

std::optional<std::vector<double>> Query::storedAggregates(const std::vector<Aggregate>& wanted) {
    if (wanted == aggregated_)
        return totals_;
    QStringList columns;
    for (const Aggregate& a : wanted) {
        const Field* f = findField(a.field);
        columns << (f ? columnReference(f->fieldName(), true) : QString());
    }
    try {
        totals_ = serverAggregates(wanted, columns);
    } catch (const DatabaseError&) {
        // A statement that cannot be wrapped (a PRAGMA): the rows are walked.
        return std::nullopt;
    }
    aggregated_ = wanted;
    return totals_;
}

void Query::doOpen() {
    aggregated_.clear();
    totals_.clear();
    if (const std::vector<Aggregate>& expected = expectedAggregates(); !expected.empty()) {
        // Before the rows: the fields are not known yet, so the names go as the
        // select list would fold them.
        QStringList columns;
        for (const Aggregate& a : expected)
            columns << (a.field.isEmpty() ? QString() : columnReference(a.field, false));
        try {
            totals_ = serverAggregates(expected, columns);
            aggregated_ = expected;
        } catch (const DatabaseError&) { // NOLINT(bugprone-empty-catch): a name as quoted; asked again once open
        }
    }
    // Checked before the statement starts: while it runs the session is busy.
    stopOnClose_ = onDemand_ && database().connected() && postgresIdle(database().connection().database());
    QSqlQuery q = run(true);
    Database& db = database();
    engine_ = db.connection().engine();
    const QSqlRecord rec = q.record();
    const QStringList declared = declaredTypes(engine_, q);
    QStringList names;
    types_.clear();
    for (int i = 0; i < rec.count(); ++i) {
        names << rec.fieldName(i);
        // The declared type first: the driver makes SQLite's dates strings.
        FieldType type = i < declared.size() ? fieldTypeOfDeclared(declared[i]) : FieldType::Unknown;
        if (type == FieldType::Unknown && (engine_ != Engine::SQLite || i >= declared.size() || !declared[i].isEmpty()))
            type = fieldTypeOfMeta(rec.field(i).metaType());
        types_.push_back(type);
    }
    std::vector<std::vector<QVariant>> rows;
    const bool more = readRows(q, onDemand_ ? chunk_ : -1, rows);
    // SQLite declares no type for expressions: take it from the first value,
    // a date-time when it is text in the form our tables store them.
    bool inferred = false;
    for (size_t c = 0; c < types_.size(); ++c) {
        if (types_[c] != FieldType::Unknown)
            continue;
        for (const auto& row : rows)
            if (!row[c].isNull()) {
                const bool date = engine_ == Engine::SQLite && row[c].metaType().id() == QMetaType::QString
                                  && isStoredDateTime(row[c].toString());
                types_[c] = date ? FieldType::DateTime : fieldTypeOf(row[c]);
                inferred = inferred || date;
                break;
            }
    }
    if (inferred)
        for (auto& row : rows)
            typeValues(row);
    const std::vector<FieldType>& types = types_;
    defineFields(names, types);
    setRowsBounded(onDemand_);
    reserveRows(rows.size());
    for (auto& row : rows)
        appendRow(std::move(row));
    // Only an open dataset is registered: a fetch that failed part-way leaves
    // nothing behind for the database to close later.
    db.registerDataset(this);
    registeredWith_ = &db;
    if (more) {
        pending_ = std::make_unique<QSqlQuery>(std::move(q));
        Connection::addPendingReader(db.connection().connectionName(), this, [this] { fetchAll(); });
    }
}

int Query::doFetchMore(int count) {
    if (!pending_)
        return 0;
    std::vector<std::vector<QVariant>> rows;
    bool more = false;
    try {
        more = readRows(*pending_, count, rows);
    } catch (...) {
        // The rows read so far stay; the statement is given up.
        releasePending();
        throw;
    }
    for (auto& row : rows)
        appendRow(std::move(row));
    if (!more)
        releasePending();
    return int(rows.size());
}

void Query::releasePending() {
    Connection::removePendingReader(this);
    if (pending_)
        pending_->finish();
    pending_.reset();
}

void Query::doClose() {
    aggregated_.clear();
    totals_.clear();
    // A statement closed before its end would otherwise be read whole by the
    // next statement on the connection (seconds on a large one); a read is
    // safe to stop when no transaction is open.
    if (pending_ && stopOnClose_ && registeredWith_ && registeredWith_->connected())
        cancelPostgresStatement(registeredWith_->connection().database());
    releasePending();
    if (registeredWith_)
        registeredWith_->unregisterDataset(this);
    registeredWith_ = nullptr;
}

int Query::execSql() {
    close();
    QSqlQuery q = run(false);
    rowsAffected_ = q.numRowsAffected();
    return rowsAffected_;
}

} // namespace talmo::data
