#pragma once
// The report in columns: one run of the figures per column's period, each
// the statements of a single run (same statements, same path), all in one
// snapshot. The layout lines the statements' rows up across the columns
// (income_columns.h).
#include "column_periods.h"
#include "income_figures.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

namespace talmo::income {

class ColumnRuns {
public:
    explicit ColumnRuns(const QString& alias = QStringLiteral("Data_Base"));
    ~ColumnRuns();
    ColumnRuns(const ColumnRuns&) = delete;
    ColumnRuns& operator=(const ColumnRuns&) = delete;

    void setPath(FiguresPath path) { path_ = path; }
    // Called after each column is read, inside the columns' snapshot, with
    // the number of columns read and the number of columns.
    void setProgress(std::function<void(int done, int total)> progress) { progress_ = std::move(progress); }

    // Runs every column of the plan for the company and cost-object choice of
    // base (its dates are ignored): the plan's periods and, for a split, the
    // whole period as the last column, all in one snapshot, as a single run
    // reads: every column shows the same moment. Returns false when the main column
    // (the period itself: the first of a comparison, the total of a split)
    // has no data; a column without data keeps its statements closed.
    bool run(const RunParameters& base, const ColumnPlan& plan);

    const ColumnPlan& plan() const { return plan_; }
    int count() const { return int(columns_.size()); }
    IncomeFigures& figures(int column) { return *columns_[size_t(column)].figures; }
    const ColumnPeriod& period(int column) const { return columns_[size_t(column)].period; }
    bool hasData(int column) const { return columns_[size_t(column)].found; }
    bool isTotal(int column) const { return columns_[size_t(column)].total; }
    // The column that stands for the whole period (header, cost objects).
    int mainColumn() const { return plan_.split() ? count() - 1 : 0; }
    // The first notice of the runs (why one read the tables); empty else.
    const QString& notice() const { return notice_; }

private:
    struct Column {
        ColumnPeriod period;
        bool total = false;
        bool found = false;
        std::unique_ptr<IncomeFigures> figures;
    };
    QString alias_;
    FiguresPath path_ = FiguresPath::Automatic;
    std::function<void(int, int)> progress_;
    ColumnPlan plan_;
    std::vector<Column> columns_;
    QString notice_;
};

// "{ "COLUNAS": option, "PERIODOS": [ {INICIO, FIM, TOTAL, the five
// statements as figuresJson writes them}, ... ] }".
QByteArray columnsJson(ColumnRuns& runs);

} // namespace talmo::income
