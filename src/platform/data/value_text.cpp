/*
 * Turns numbers and variants into display text with the application's format settings. valueText()
 * picks a branch by field type and hands a number that has a display format to formatNumber(),
 * which splits the picture into prefix, digit run and suffix. Text shaped like a stored date goes
 * through valueText() a second time as a DateTime. A value that does not convert to its type falls
 * through to its plain text.
 */
#include "value_text.h"

#include <app/application.h>
#include <app/decimal_rounding.h>

#include <cmath>

namespace talmo::data {

QString formatNumber(const QString& picture, double value) {
    const auto isPictureChar = [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; };
    int start = 0;
    while (start < picture.size() && !isPictureChar(picture[start]))
        ++start;
    int end = start;
    while (end < picture.size() && isPictureChar(picture[end]))
        ++end;
    const QString prefix = picture.left(start);
    const QString suffix = picture.mid(end);
    const QString digits = picture.mid(start, end - start);
    // A picture without a digit run is all literal and stands in place of the number.
    if (digits.isEmpty())
        return picture;
    const bool grouping = digits.contains(u',');
    const int point = int(digits.indexOf(u'.'));
    // For "R$ ,0.00" the run is ",0.00": point 2 and size 5, so 5 - 2 - 1 = 2 decimals.
    const int decimals = point < 0 ? 0 : int(digits.size()) - point - 1;
    const auto& formats = app::Application::instance().formatSettings();

    const app::RoundedDigits rounded = app::roundForDisplay(std::fabs(value), decimals);
    QString whole = rounded.integer.isEmpty() ? QStringLiteral("0") : rounded.integer;
    // Goes from the right, so an insertion does not shift the places still to come: 1234567 is
    // split at 4, then at 1.
    if (grouping)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, formats.thousandSeparator);
    QString text = whole;
    if (decimals > 0)
        text += formats.decimalSeparator + rounded.decimals;
    // No minus on a value that rounds to zero: -0.004 with two decimals has no whole digits and
    // only zeros after the point.
    if (value < 0 && !(rounded.integer.isEmpty() && rounded.decimals.count(u'0') == rounded.decimals.size()))
        text.prepend(u'-');
    return prefix + text + suffix;
}

namespace {
bool isNumber(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
} // namespace

QString valueText(const QVariant& value, FieldType type, const QString& displayFormat) {
    if (value.isNull())
        return {};
    if (type == FieldType::Unknown)
        type = fieldTypeOf(value);
    const auto& formats = app::Application::instance().formatSettings();
    if (!displayFormat.isEmpty() && (type == FieldType::Float || type == FieldType::Integer || isNumber(value))) {
        bool ok = false;
        const double x = value.toDouble(&ok);
        if (ok)
            return formatNumber(displayFormat, x);
    }
    switch (type) {
    case FieldType::Float: {
        bool ok = false;
        const double x = value.toDouble(&ok);
        if (!ok)
            break;
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3, not
        // 0.30000000000000004.
        QString s = QString::number(x, 'g', 15);
        s.replace(u'.', formats.decimalSeparator);
        return s;
    }
    case FieldType::DateTime: {
        QDateTime at;
        try {
            at = toDateTime(value);
        } catch (const ConversionError&) {
            break; // shown as the text it is
        }
        const QString date = at.date().toString(formats.qtDatePattern());
        return at.time() == QTime(0, 0) ? date : date + at.time().toString(QStringLiteral(" HH:mm:ss"));
    }
    case FieldType::String: {
        // Text in the form the SQLite tables store dates (a MemoryDataset's,
        // an untyped column's) reads as the date it is.
        const QString text = value.toString();
        // The size is tested first, so text[4] and text[7] are read only when they exist.
        const bool dateShape = (text.size() == 10 || text.size() >= 19) && text[4] == u'-' && text[7] == u'-';
        if (dateShape && isStoredDateTime(text))
            return valueText(value, FieldType::DateTime, displayFormat);
        return text;
    }
    default:
        break;
    }
    return value.toString();
}

} // namespace talmo::data
