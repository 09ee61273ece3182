#pragma once
// The report in columns: per column's period the figures of a single run
// (same statements, same path), all in one snapshot. The layout lines the
// statements' rows up across the columns (income_columns.h).
//
// Over the derived rows on PostgreSQL, Qr_Relatorio of every column of a
// split comes from one statement over the list of periods
// (sql/columns/Qr_Relatorio.sql): it values the stock once per boundary day
// and reads the purchases and sales once, where separate runs repeat that
// work per column. Separate runs stay beside it, the form the tests hold it
// to.
#include "column_periods.h"
#include "income_figures.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

namespace talmo::income {

// How Qr_Relatorio of the columns is read over the derived rows: one
// statement for every column, or a run per column. Automatic: one statement
// for a split on PostgreSQL; a run per column for a comparison (two periods
// cost two runs' work either way) and on SQLite, where it is not faster (the
// stock valuations and the sorting by period cost what the runs repeat) and
// its sums of doubles, added in another order, may differ from a run's in
// the last digits. Over the tables every column is a run of its own.
enum class ColumnsMethod { Automatic, OneStatement, SeparateRuns };

class ColumnRuns {
public:
    explicit ColumnRuns(const QString& alias = QStringLiteral("Data_Base"));
    ~ColumnRuns();
    ColumnRuns(const ColumnRuns&) = delete;
    ColumnRuns& operator=(const ColumnRuns&) = delete;

    void setPath(FiguresPath path) { path_ = path; }
    void setMethod(ColumnsMethod method) { method_ = method; }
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
    // A column's statement by name (Qr_Relatorio ... Qr_LucroLiquido), open
    // with its rows; nullptr where the column has no data or the name is
    // unknown.
    const data::Dataset* statement(int column, const QString& name);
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
        // Qr_Relatorio's rows of the column when one statement read them all.
        std::unique_ptr<data::MemoryDataset> stockAndSales;
    };
    // Qr_Relatorio of every column from one statement, split by period.
    void readTogether(const RunParameters& base);
    bool oneStatement() const;
    QString alias_;
    FiguresPath path_ = FiguresPath::Automatic;
    ColumnsMethod method_ = ColumnsMethod::Automatic;
    std::function<void(int, int)> progress_;
    ColumnPlan plan_;
    std::vector<Column> columns_;
    QString notice_;
};

// "{ "COLUNAS": option, "PERIODOS": [ {INICIO, FIM, TOTAL, the five
// statements as figuresJson writes them}, ... ] }".
QByteArray columnsJson(ColumnRuns& runs);

} // namespace talmo::income
