#include "figures_xlsx.h"

#include "figures/figures_json.h"
#include "figures/income_figures.h"

#include <data/dialect.h>

namespace talmo::dre {

namespace {

// The number the JSON output shows for the value.
double shown(double value) { return income::jsonNumber(value).toDouble(); }

// Decimals an amount of the column shows with, as in the report: percentages
// three, money two; -1 for whole numbers (codes, counts).
int amountDecimals(const data::Field& field) {
    if (field.dataType() != data::FieldType::Float)
        return -1;
    return field.fieldName().contains(QStringLiteral("PERCENTUAL"), Qt::CaseInsensitive) ? 3 : 2;
}

void writeValue(xlsx::SpreadsheetWriter& w, int sheet, int column, int row, const QVariant& value,
                data::FieldType type, int decimals) {
    double number = 0;
    switch (income::valueKind(value, type, &number)) {
    case income::ValueKind::Absent:
        return;
    case income::ValueKind::Number:
        w.writeNumber(sheet, column, row, shown(number), decimals);
        return;
    case income::ValueKind::Boolean:
        w.writeBoolean(sheet, column, row, value.toBool());
        return;
    case income::ValueKind::DateTime:
        w.writeDateTime(sheet, column, row, data::toDateTime(value));
        return;
    case income::ValueKind::Text:
        w.writeText(sheet, column, row, value.toString());
        return;
    }
}

} // namespace

void writeFiguresWorkbook(income::IncomeFigures& figures, xlsx::SpreadsheetWriter& writer) {
    const QStringList& names = income::statementNames();
    for (int s = 0; s < names.size(); ++s) {
        if (s >= writer.sheetCount())
            writer.addSheet();
        writer.setSheetName(s, names[s]);
    }
    for (int s = 0; s < names.size(); ++s) {
        data::Query* q = figures.query(names[s]);
        if (!q || !q->active())
            continue;
        for (int c = 0; c < q->fieldCount(); ++c)
            writer.writeText(s, c, 0, q->fieldAt(c).fieldName().toUpper());
        for (int r = 0; r < q->recordCount(); ++r)
            for (int c = 0; c < q->fieldCount(); ++c)
                writeValue(writer, s, c, r + 1, q->valueAt(r, c), q->fieldAt(c).dataType(), amountDecimals(q->fieldAt(c)));
    }
}

} // namespace talmo::dre
