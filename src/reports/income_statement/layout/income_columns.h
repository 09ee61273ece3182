#pragma once
// The report in columns: the statements of several runs (one per period)
// side by side. The rows of a statement are lined up across the columns by
// their key fields; each figure of a row becomes a line with a value per
// column. Used by the report in columns and by talmo-dre's workbook.
#include "income_report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace talmo::income::layout {

struct ColumnSet {
    // Per column the four statements of its run; null datasets where the
    // period had no data.
    QList<Datasets> columns;
    // What each column holds, two lines ("01/01/2025", "31/01/2025"); the
    // total of a split says "Total" on a line of its own above.
    QStringList headings;
    // Two columns, the period and the one it is compared with: the report and
    // the workbook add the variance and the variance in percent.
    bool comparison = false;
    // The column of the whole period (a split's total).
    int main = 0;
    // The "Colunas" choice, for the header.
    QString caption;
};

// What identifies a row of a statement across periods, and the figures it
// carries. The single-row statements have no key.
struct StatementShape {
    QString statement;
    QStringList keys;
    QStringList figures;
};
// The four statements of the report, in the statements' order.
const QList<StatementShape>& columnShapes();

// One figure of one row, across the columns.
struct ColumnLine {
    QVariantList key;    // the key fields' values
    QString figure;      // the figure's field (upper case)
    QVariantList values; // per column; null where the column has no such row
};

// The rows of a statement found in any column, in the order the columns list
// them (a row a later column adds goes just before the next row it shares
// with the ones before, at the end when none follows), then one line per
// figure of each row.
QList<ColumnLine> lineUp(const ColumnSet& set, const StatementShape& shape);

// The variance of a value against its base and the variance as a percentage
// of the base's size; no percentage (false) on a zero base.
double variance(double value, double base);
bool variancePercent(double value, double base, double* percent);

} // namespace talmo::income::layout
