#include "column_runs.h"

#include "figures_json.h"

#include "data/dialect.h"


namespace talmo::income {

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
        for (int i : order) {
            Column& c = columns_[size_t(i)];
            RunParameters p = base;
            p.periodStart = data::dayStart(c.period.start);
            p.periodEnd = data::dayStart(c.period.end);
            c.found = c.figures->runInside(p, derived);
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
            data::Query* q = runs.hasData(c) ? runs.figures(c).query(names[i]) : nullptr;
            out += "      " + jsonString(names[i]) + ": ";
            out += q && q->active() ? datasetJson(*q, 6) : QByteArrayLiteral("[]");
            out += i + 1 < names.size() ? ",\n" : "\n";
        }
        out += c + 1 < runs.count() ? "    },\n" : "    }\n";
    }
    out += "  ]\n}\n";
    return out;
}

} // namespace talmo::income
