/*
 * Reads a workbook back through openpyxl, so that tests compare it with what an independent
 * library sees. readWorkbook runs the embedded Python script on the path, the script prints all
 * sheets as JSON, and the JSON becomes ReadSheet and ReadCell values. On failure the result has no
 * sheets and its error text is set, so callers should look at error first.
 */
#include "workbook_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace talmo::test {

namespace {

// Debian's interpreter, where python3-openpyxl lives (a python3 earlier in
// PATH may be another one).
constexpr auto kPython = "/usr/bin/python3";

// The key k gives the kind of value: empty, b, d, n or s. The bool test precedes the number test
// because a Python bool is also an int. Formulas arrive as text, since the workbook is loaded
// without data_only. A width set for a range of columns is spread over each, zero-based: min 2 and
// max 4 give the keys "1", "2" and "3".
constexpr auto kDump = R"PY(
import json, sys, datetime
import openpyxl
from openpyxl.utils import column_index_from_string
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            if v is None:
                cells.append({"k": "", "f": c.number_format})
            elif isinstance(v, bool):
                cells.append({"k": "b", "t": "true" if v else "false", "f": c.number_format})
            elif isinstance(v, (datetime.datetime, datetime.date)):
                cells.append({"k": "d", "t": v.isoformat(), "f": c.number_format})
            elif isinstance(v, (int, float)):
                cells.append({"k": "n", "n": v, "f": c.number_format})
            else:
                cells.append({"k": "s", "t": str(v), "f": c.number_format})
        rows.append(cells)
    widths = {}
    for key, dim in ws.column_dimensions.items():
        if dim.customWidth:
            for i in range(dim.min or column_index_from_string(key), (dim.max or dim.min or column_index_from_string(key)) + 1):
                widths[str(i - 1)] = dim.width
    out.append({"name": ws.title, "rows": rows, "widths": widths})
json.dump(out, sys.stdout)
)PY";

} // namespace

QStringList ReadWorkbook::names() const {
    QStringList out;
    for (const ReadSheet& s : sheets)
        out << s.name;
    return out;
}

// Indexes count from zero, so (0, 0, 0) is A1 of the first sheet. Anything out of range gives a
// default cell, the row being checked before its length is read.
ReadCell ReadWorkbook::cell(int sheet, int column, int row) const {
    if (sheet < 0 || sheet >= sheets.size())
        return {};
    const ReadSheet& s = sheets[sheet];
    if (row < 0 || row >= s.rows.size() || column < 0 || column >= s.rows[row].size())
        return {};
    return s.rows[row][column];
}

ReadWorkbook readWorkbook(const QString& path) {
    ReadWorkbook book;
    QProcess p;
    p.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QString::fromLatin1(kDump), path});
    // Covers a failed start, a run over two minutes, a crash and a Python exception, which exits
    // non-zero with its traceback on standard error.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        book.error = QString::fromUtf8(p.readAllStandardError()).trimmed();
        // Nothing was written there if the interpreter never started, so Qt's own error text
        // stands in.
        if (book.error.isEmpty())
            book.error = QStringLiteral("openpyxl did not run: ") + p.errorString();
        return book;
    }
    QJsonParseError error;
    const QJsonArray sheets = QJsonDocument::fromJson(p.readAllStandardOutput(), &error).array();
    if (error.error != QJsonParseError::NoError) {
        book.error = error.errorString();
        return book;
    }
    for (const QJsonValue& sv : sheets) {
        const QJsonObject so = sv.toObject();
        ReadSheet sheet;
        sheet.name = so[QStringLiteral("name")].toString();
        for (const QJsonValue& rv : so[QStringLiteral("rows")].toArray()) {
            QList<ReadCell> row;
            for (const QJsonValue& cv : rv.toArray()) {
                const QJsonObject co = cv.toObject();
                // Keys the script left out read as an empty string or 0: a number cell has no
                // text, and a text cell has the number 0.
                row.append(ReadCell{co[QStringLiteral("k")].toString(), co[QStringLiteral("t")].toString(),
                                    co[QStringLiteral("n")].toDouble(), co[QStringLiteral("f")].toString()});
            }
            sheet.rows.append(row);
        }
        const QJsonObject widths = so[QStringLiteral("widths")].toObject();
        // JSON object keys are strings, so they are turned back into column numbers. Columns
        // without a custom width have no entry.
        for (auto it = widths.begin(); it != widths.end(); ++it)
            sheet.widths.insert(it.key().toInt(), it.value().toDouble());
        book.sheets.append(sheet);
    }
    return book;
}

} // namespace talmo::test
