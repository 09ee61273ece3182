/*
 * Turns values, rows and whole statements into JSON text. valueKind sorts a value by its own type
 * and, failing that, by its column's; jsonValue picks the number or string writer from that kind.
 * datasetJson lays the values out row by row, and figuresJson puts one such list under each
 * statement's name.
 */
#include "figures_json.h"

#include "income_figures.h"

#include <cmath>
#include <cstdio>

namespace talmo::income {

QByteArray jsonNumber(double value) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    if (value == 0)
        return QByteArrayLiteral("0"); // also -0
    // Whole amounts keep all their digits: 123456789012345 would come out of the format below as
    // 1.23456789012e+14. The bound also keeps the cast within qint64.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QByteArray::number(qint64(value));
    // Beyond the ninth decimal and the twelfth digit only the binary rounding
    // of one engine speaks (SQLite adds in doubles, PostgreSQL in exact
    // numerics, and sums of a year drift in the last digits).
    const double shown = std::fabs(value) < 1e6 ? std::round(value * 1e9) / 1e9 : value;
    // The longest result, such as -1.23456789012e+308, takes 19 characters and the terminator.
    char text[40];
    // Drops trailing zeros as well: 0.1 + 0.2 gives 0.3, and 1234567.891234 gives 1234567.89123.
    std::snprintf(text, sizeof text, "%.12g", shown);
    return QByteArray(text);
}

ValueKind valueKind(const QVariant& value, data::FieldType type, double* number) {
    // Tested before the types, so a null in a numeric column stays absent and does not turn into
    // 0.
    if (value.isNull() || !value.isValid())
        return ValueKind::Absent;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        *number = value.toDouble();
        return ValueKind::Number;
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return ValueKind::DateTime;
    default:
        break;
    }
    // The text "12.50" is the number 12.5 in a Float column but stays text in a text column. Text
    // that does not parse is kept as text, so callers must look at the kind before they use
    // *number.
    if (type == data::FieldType::Float || type == data::FieldType::Integer) {
        bool ok = false;
        *number = value.toString().toDouble(&ok);
        if (ok)
            return ValueKind::Number;
    }
    return ValueKind::Text;
}

QByteArray jsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    // Goes by UTF-16 units: the halves of a surrogate pair pass through unchanged and in order,
    // and toUtf8 joins them.
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c < 0x20)
                out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += u'"';
    return out.toUtf8();
}

QByteArray jsonValue(const QVariant& value, data::FieldType type) {
    double number = 0;
    switch (valueKind(value, type, &number)) {
    case ValueKind::Absent:
        return QByteArrayLiteral("null");
    case ValueKind::Number:
        return jsonNumber(number);
    case ValueKind::Boolean:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    // Both are written as quoted strings, a date in the form QVariant's own conversion gives it.
    case ValueKind::DateTime:
    case ValueKind::Text:
        break;
    }
    return jsonString(value.toString());
}

QByteArray datasetJson(const data::Dataset& dataset, int indent) {
    const QByteArray pad(indent, ' ');
    const QByteArray rowPad(indent + 2, ' ');
    const QByteArray fieldPad(indent + 4, ' ');
    // The names are the same for every row, so they are escaped once.
    QList<QByteArray> keys;
    for (int c = 0; c < dataset.fieldCount(); ++c)
        keys << jsonString(dataset.fieldAt(c).fieldName().toUpper());
    if (dataset.recordCount() == 0)
        return QByteArrayLiteral("[]");
    QByteArray out = "[\n";
    for (int r = 0; r < dataset.recordCount(); ++r) {
        out += rowPad + "{";
        for (int c = 0; c < dataset.fieldCount(); ++c) {
            out += c == 0 ? "\n" : ",\n";
            out += fieldPad + keys[c] + ": " + jsonValue(dataset.valueAt(r, c), dataset.fieldAt(c).dataType());
        }
        out += "\n" + rowPad + "}";
        // No comma after the last row: JSON does not allow a trailing one.
        out += r + 1 < dataset.recordCount() ? ",\n" : "\n";
    }
    out += pad + "]";
    return out;
}

QByteArray figuresJson(IncomeFigures& figures) {
    QByteArray out = "{\n";
    const QStringList& names = statementNames();
    for (int i = 0; i < names.size(); ++i) {
        data::Query* q = figures.query(names[i]);
        out += "  " + jsonString(names[i]) + ": ";
        // A statement without an open query still gets its key, with an empty list.
        out += q && q->active() ? datasetJson(*q, 2) : QByteArrayLiteral("[]");
        out += i + 1 < names.size() ? ",\n" : "\n";
    }
    out += "}\n";
    return out;
}

} // namespace talmo::income
