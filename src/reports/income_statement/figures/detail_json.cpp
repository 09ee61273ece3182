/*
 * Streams the documents of one figure to a device as a JSON object: it opens the request's rows,
 * has the server count and sum them, writes the head with those totals, then formats and writes
 * one row at a time. lineJson turns the current row into one object; moving the cursor is left to
 * writeDetailJson.
 */
#include "detail_json.h"

#include "data/dialect.h"
#include "figures_json.h"
#include "income_detail.h"

namespace talmo::income {

namespace {

QByteArray lineJson(data::Query& rows) {
    QByteArray out = "    {";
    for (int c = 0; c < rows.fieldCount(); ++c) {
        const data::Field& f = rows.fieldAt(c);
        const QString name = f.fieldName().toUpper();
        out += c == 0 ? "" : ", ";
        out += jsonString(name) + ": ";
        const QVariant v = f.value();
        // A null date takes the other path, where jsonValue writes null.
        if (name == QLatin1String("DATA") && !v.isNull())
            out += jsonString(data::toDateTime(v).toString(QStringLiteral("yyyy-MM-dd")));
        else
            out += jsonValue(v, f.dataType());
    }
    return out + "}";
}

} // namespace

bool writeDetailJson(IncomeDetail& detail, const DetailRequest& request, bool fromTables, const QString& caption,
                     QIODevice& out) {
    detail.open(request, fromTables, true);
    const IncomeDetail::Total total = detail.total();
    QByteArray head = "{\n  \"DETALHE\": " + jsonString(request.item.toUpper()) + ",\n  \"TITULO\": "
        + jsonString(caption) + ",\n  \"LINHAS\": " + QByteArray::number(total.lines) + ",\n  \"TOTAL\": "
        + jsonNumber(total.amount) + ",\n  \"DOCUMENTOS\": [";
    // A short write counts as a refusal, here and for the later pieces.
    if (out.write(head) != head.size())
        return false;
    data::Query& rows = detail.rows();
    rows.setUnidirectional(true);
    bool first = true;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QByteArray line = (first ? "\n" : ",\n") + lineJson(rows);
        first = false;
        if (out.write(line) != line.size())
            return false;
    }
    rows.close();
    rows.setUnidirectional(false);
    // If first is still set, the loop met no rows and the array closes as [] on its own line.
    const QByteArray tail = first ? QByteArray("]\n}\n") : QByteArray("\n  ]\n}\n");
    return out.write(tail) == tail.size();
}

} // namespace talmo::income
