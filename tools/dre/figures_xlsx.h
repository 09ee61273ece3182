#pragma once
// The figures as a workbook: one sheet per statement, named after it, in the
// statements' order; the column names (upper case) as the header row; typed
// cells holding the values the JSON output holds (numbers rounded alike,
// nulls blank, dates as dates).
#include <xlsx/spreadsheet_writer.h>

namespace talmo::income {
class IncomeFigures;
}

namespace talmo::dre {

void writeFiguresWorkbook(income::IncomeFigures& figures, xlsx::SpreadsheetWriter& writer);

} // namespace talmo::dre
