#pragma once
// The figures as a workbook: one sheet per statement, named after it, in the
// statements' order; the column names (upper case) as the header row; typed
// cells holding the values the JSON output holds (numbers rounded alike,
// nulls blank, dates as dates).
#include <xlsx/spreadsheet_writer.h>

namespace talmo::income {
class ColumnRuns;
class IncomeFigures;
} // namespace talmo::income

namespace talmo::dre {

void writeFiguresWorkbook(income::IncomeFigures& figures, xlsx::SpreadsheetWriter& writer);

// The figures in columns: one sheet per statement of the report, a row per
// figure of each statement row (its key fields, then the figure's name) and a
// column per period (a split's total last; a comparison adds the variance and
// the variance in percent, blank on a zero base).
void writeColumnsWorkbook(income::ColumnRuns& runs, xlsx::SpreadsheetWriter& writer);

} // namespace talmo::dre
