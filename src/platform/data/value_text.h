#pragma once
// A value as the user reads it, in one place for the grids, the exports and
// Field::asString: the module's locale (decimal separator, short date format)
// and, when the field has one, its display format.
#include "dialect.h"

#include <QString>
#include <QVariant>

namespace talmo::data {

// Formats a number with a picture of literal text around "0", "#", "," (thousands
// grouping) and "." (decimals), with the module's separators: "Total:,0" gives
// "Total:1.234" for 1234. Rounded as the reports round, so a grid and a report agree.
QString formatNumber(const QString& picture, double value);

// Null gives empty text. A number through the display format when there is one,
// else in its shortest exact form with the module's decimal separator and no
// grouping; a date in the short date format, with " HH:mm:ss" when it has a time
// of day; anything else as its text. `type` Unknown: the value's own type.
QString valueText(const QVariant& value, FieldType type = FieldType::Unknown, const QString& displayFormat = {});

} // namespace talmo::data
