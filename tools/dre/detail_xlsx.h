#pragma once
// The documents behind a figure as a workbook: one sheet "Detalhe", the
// caption on the first row, the field names on the second, one row per line
// (dates as dates, amounts with two decimals) and the total under the amounts.
// The lines are streamed (constant memory).
#include <xlsx/spreadsheet_writer.h>

namespace talmo::income {
class IncomeDetail;
struct DetailRequest;
} // namespace talmo::income

namespace talmo::dre {

void writeDetailWorkbook(income::IncomeDetail& detail, const income::DetailRequest& request, bool fromTables,
                         const QString& caption, xlsx::SpreadsheetWriter& writer);

} // namespace talmo::dre
