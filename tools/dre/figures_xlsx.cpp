#include "figures_xlsx.h"

#include "figures/figures_json.h"
#include "figures/income_figures.h"

#include <data/dialect.h>

namespace talmo::dre {

namespace {

// The number the JSON output shows for the value.
double shown(double value) { return income::jsonNumber(value).toDouble(); }

void writeValue(xlsx::SpreadsheetWriter& w, int sheet, int column, int row, const QVariant& value,
                data::FieldType type) {
    if (value.isNull() || !value.isValid())
        return;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        w.writeNumber(sheet, column, row, shown(value.toDouble()));
        return;
    case QMetaType::Bool:
        w.writeBoolean(sheet, column, row, value.toBool());
        return;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        w.writeDateTime(sheet, column, row, data::toDateTime(value));
        return;
    default:
        break;
    }
    if (type == data::FieldType::Float || type == data::FieldType::Integer) {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (ok) {
            w.writeNumber(sheet, column, row, shown(number));
            return;
        }
    }
    w.writeText(sheet, column, row, value.toString());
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
                writeValue(writer, s, c, r + 1, q->valueAt(r, c), q->fieldAt(c).dataType());
    }
}

} // namespace talmo::dre
