#include "figures_xlsx.h"

#include "column_set.h"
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

void writeColumnsWorkbook(income::ColumnRuns& runs, xlsx::SpreadsheetWriter& writer) {
    const income::layout::ColumnSet set = income::layout::columnSet(runs);
    const QList<income::layout::StatementShape>& shapes = income::layout::columnShapes();
    for (qsizetype s = 0; s < shapes.size(); ++s) {
        if (s >= writer.sheetCount())
            writer.addSheet();
        writer.setSheetName(int(s), shapes[s].statement);
    }
    const bool comparison = set.comparison;
    for (qsizetype s = 0; s < shapes.size(); ++s) {
        const income::layout::StatementShape& shape = shapes[s];
        const int sheet = int(s);
        int column = 0;
        for (const QString& key : shape.keys)
            writer.writeText(sheet, column++, 0, key);
        writer.writeText(sheet, column++, 0, QStringLiteral("VALOR"));
        const int first = column;
        for (int c = 0; c < runs.count(); ++c) {
            const income::ColumnPeriod& p = runs.period(c);
            writer.writeText(sheet, column++, 0,
                             (runs.isTotal(c) ? QStringLiteral("TOTAL ") : QString())
                                 + p.start.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ")
                                 + p.end.toString(QStringLiteral("dd/MM/yyyy")));
        }
        if (comparison) {
            writer.writeText(sheet, column++, 0, QStringLiteral("VARIACAO"));
            writer.writeText(sheet, column++, 0, QStringLiteral("VARIACAO_PERCENTUAL"));
        }
        int row = 1;
        for (const income::layout::ColumnLine& line : income::layout::lineUp(set, shape)) {
            int c = 0;
            for (const QVariant& key : line.key)
                writeValue(writer, sheet, c++, row, key, data::FieldType::String, -1);
            writer.writeText(sheet, c++, row, line.figure);
            const int decimals = line.figure.contains(QStringLiteral("PERC")) ? 3
                                 : line.figure.contains(QStringLiteral("QUANTIDADE"))
                                     ? 0
                                     : line.figure.contains(QStringLiteral("PESO")) ? 3 : 2;
            for (qsizetype v = 0; v < line.values.size(); ++v)
                writeValue(writer, sheet, first + int(v), row, line.values[v], data::FieldType::Float, decimals);
            if (comparison && line.values.size() == 2 && !(line.values[0].isNull() && line.values[1].isNull())) {
                const double value = line.values[0].toDouble(), base = line.values[1].toDouble();
                writer.writeNumber(sheet, first + 2, row, shown(income::layout::variance(value, base)), decimals);
                double percent = 0;
                if (income::layout::variancePercent(value, base, &percent))
                    writer.writeNumber(sheet, first + 3, row, shown(percent), 3);
            }
            ++row;
        }
    }
}

} // namespace talmo::dre
