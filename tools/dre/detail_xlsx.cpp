#include "detail_xlsx.h"

#include "figures/figures_json.h"
#include "figures/income_detail.h"

#include <data/dialect.h>

namespace talmo::dre {

void writeDetailWorkbook(income::IncomeDetail& detail, const income::DetailRequest& request, bool fromTables,
                         const QString& caption, xlsx::SpreadsheetWriter& writer) {
    detail.open(request, fromTables, true);
    const income::IncomeDetail::Total total = detail.total();
    writer.setSheetName(0, QStringLiteral("Detalhe"));
    writer.writeText(0, 0, 0, caption);
    data::Query& rows = detail.rows();
    const int fields = rows.fieldCount();
    int amount = -1;
    for (int c = 0; c < fields; ++c) {
        const QString name = rows.fieldAt(c).fieldName().toUpper();
        writer.writeText(0, c, 1, name);
        if (name == QLatin1String("VALOR"))
            amount = c;
    }
    rows.setUnidirectional(true);
    int row = 2;
    for (rows.first(); !rows.eof(); rows.next(), ++row) {
        for (int c = 0; c < fields; ++c) {
            const data::Field& f = rows.fieldAt(c);
            const QVariant v = f.value();
            double number = 0;
            switch (income::valueKind(v, f.dataType(), &number)) {
            case income::ValueKind::Absent:
                break;
            case income::ValueKind::Number:
                writer.writeNumber(0, c, row, number, c == amount ? 2 : -1);
                break;
            case income::ValueKind::Boolean:
                writer.writeBoolean(0, c, row, v.toBool());
                break;
            case income::ValueKind::DateTime:
                writer.writeDateTime(0, c, row, data::toDateTime(v));
                break;
            case income::ValueKind::Text:
                // SQLite gives its date-times as text.
                if (c == 0)
                    writer.writeDateTime(0, c, row, data::toDateTime(v));
                else
                    writer.writeText(0, c, row, v.toString());
                break;
            }
        }
    }
    rows.close();
    rows.setUnidirectional(false);
    if (amount > 0) {
        writer.writeText(0, amount - 1, row, QStringLiteral("Total:"));
        writer.writeNumber(0, amount, row, total.amount, 2);
    }
}

} // namespace talmo::dre
