#include "column_runs.h"

#include "figures_json.h"

#include "app/exceptions.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/dialect.h"


namespace talmo::income {

namespace {

// The slots of the statement over a list of periods: a split's parts and its
// total.
constexpr int kPeriodSlots = kMaxSplitColumns + 1;

QStringList togetherSql() {
    const QString text = readSqlResource(QStringLiteral(":/income_statement/sql/columns/Qr_Relatorio.sql"));
    if (text.isEmpty())
        throw Failure(QStringLiteral("Instrução desconhecida: columns/Qr_Relatorio"));
    return text.split(u'\n');
}

} // namespace

ColumnRuns::ColumnRuns(const QString& alias) : alias_(alias) {}

ColumnRuns::~ColumnRuns() = default;

bool ColumnRuns::run(const RunParameters& base, const ColumnPlan& plan) {
    plan_ = plan;
    notice_.clear();
    columns_.clear();
    QList<ColumnPeriod> periods = plan.periods;
    if (plan.split())
        periods.append(plan.whole);
    for (qsizetype i = 0; i < periods.size(); ++i) {
        Column c;
        c.period = periods[i];
        c.total = plan.split() && i + 1 == periods.size();
        // Fresh statements per column: a column without data shows none of
        // another's rows.
        c.figures = std::make_unique<IncomeFigures>(alias_);
        c.figures->setPath(path_);
        columns_.push_back(std::move(c));
    }
    // The main column first: without its data nothing else is asked.
    const int main = mainColumn();
    std::vector<int> order{main};
    for (int i = 0; i < count(); ++i)
        if (i != main)
            order.push_back(i);
    // Every column in one snapshot, as a single run reads: the columns all
    // show one moment, and the derived rows are checked and brought up to
    // date once.
    IncomeFigures& leader = *columns_[size_t(main)].figures;
    const bool found = leader.inSnapshot([&](bool derived) {
        int done = 0;
        const bool together = derived && count() <= kPeriodSlots && oneStatement();
        if (together)
            readTogether(base);
        for (int i : order) {
            Column& c = columns_[size_t(i)];
            RunParameters p = base;
            p.periodStart = data::dayStart(c.period.start);
            p.periodEnd = data::dayStart(c.period.end);
            c.found = together ? c.figures->runInsideWith(p, derived, *c.stockAndSales)
                               : c.figures->runInside(p, derived);
            c.figures->notice_ = leader.notice();
            if (i == main && !c.found)
                return false;
            if (progress_)
                progress_(++done, count());
        }
        return true;
    });
    notice_ = leader.notice();
    return found;
}

bool ColumnRuns::oneStatement() const {
    if (method_ != ColumnsMethod::Automatic)
        return method_ == ColumnsMethod::OneStatement;
    // A comparison's two periods cost two runs' work either way.
    data::Database* db = data::Database::findByAlias(alias_);
    return plan_.split() && db && db->connection().engine() == data::Engine::PostgreSQL;
}

void ColumnRuns::readTogether(const RunParameters& base) {
    data::Query all;
    all.setDatabaseName(alias_);
    all.setSql(togetherSql());
    all.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(base.company);
    for (int slot = 1; slot <= kPeriodSlots; ++slot) {
        data::Param& start = all.param(QStringLiteral("DATA_INICIAL_%1").arg(slot));
        data::Param& end = all.param(QStringLiteral("DATA_FINAL_%1").arg(slot));
        if (slot <= count()) {
            const ColumnPeriod& period = columns_[size_t(slot - 1)].period;
            start.setAsDateTime(data::dayStart(period.start));
            end.setAsDateTime(data::dayStart(period.end));
        } else {
            // An unused slot: null dates, which the statement leaves out.
            start.clear();
            end.clear();
        }
    }
    all.open();
    // The columns' rows without the period's number, in the statement's order.
    QStringList names = all.fieldNames();
    names.removeFirst();
    std::vector<data::FieldType> types;
    const bool sqlite = all.database().connection().engine() == data::Engine::SQLite;
    for (int f = 1; f < all.fieldCount(); ++f)
        // SQLite's expressions have no declared type: each column's rows give
        // theirs, as a run of the period alone would read them.
        types.push_back(sqlite ? data::FieldType::Unknown : all.fieldAt(f).dataType());
    for (Column& c : columns_) {
        c.stockAndSales = std::make_unique<data::MemoryDataset>();
        c.stockAndSales->setObjectName(QStringLiteral("Qr_Relatorio"));
        c.stockAndSales->setColumns(names, types);
    }
    for (int r = 0; r < all.recordCount(); ++r) {
        const int period = int(all.valueAt(r, 0).toLongLong());
        if (period < 1 || period > count())
            throw Failure(QStringLiteral("Período fora da lista: %1").arg(period));
        QVariantList row;
        row.reserve(names.size());
        for (int f = 1; f < all.fieldCount(); ++f)
            row << all.valueAt(r, f);
        columns_[size_t(period - 1)].stockAndSales->addRow(row);
    }
    all.close();
    for (Column& c : columns_)
        c.stockAndSales->open();
}

const data::Dataset* ColumnRuns::statement(int column, const QString& name) {
    Column& c = columns_[size_t(column)];
    if (!c.found)
        return nullptr;
    if (c.stockAndSales && name.compare(QLatin1String("Qr_Relatorio"), Qt::CaseInsensitive) == 0)
        return c.stockAndSales.get();
    data::Query* q = c.figures->query(name);
    return q && q->active() ? q : nullptr;
}

QByteArray columnsJson(ColumnRuns& runs) {
    QByteArray out = "{\n  \"COLUNAS\": " + jsonString(columnChoiceOption(runs.plan().choice)) + ",\n";
    out += "  \"PERIODOS\": [\n";
    const QStringList& names = statementNames();
    for (int c = 0; c < runs.count(); ++c) {
        const ColumnPeriod& p = runs.period(c);
        out += "    {\n";
        out += "      \"INICIO\": " + jsonString(p.start.toString(Qt::ISODate)) + ",\n";
        out += "      \"FIM\": " + jsonString(p.end.toString(Qt::ISODate)) + ",\n";
        out += QByteArray("      \"TOTAL\": ") + (runs.isTotal(c) ? "true" : "false") + ",\n";
        for (qsizetype i = 0; i < names.size(); ++i) {
            const data::Dataset* q = runs.statement(c, names[i]);
            out += "      " + jsonString(names[i]) + ": ";
            out += q ? datasetJson(*q, 6) : QByteArrayLiteral("[]");
            out += i + 1 < names.size() ? ",\n" : "\n";
        }
        out += c + 1 < runs.count() ? "    },\n" : "    }\n";
    }
    out += "  ]\n}\n";
    return out;
}

} // namespace talmo::income
