#pragma once
// Display patterns of report values: number patterns with sections
// (positive;negative;zero), '#', '0', ',' grouping, '.' decimal point and
// literals; date-time patterns (dd/mm/yyyy hh:nn). Separators are passed in,
// never taken from process-wide state.
#include "report_global.h"
#include "report_texts.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace talmo::report {

struct TALMO_REPORT_API ReportLocale {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    // Words of the engine in the locale's language.
    ReportTexts texts = ReportTexts::brazilianPortuguese();

    static ReportLocale brazilian() { return {}; }
    static ReportLocale c() {
        ReportLocale l;
        l.texts = ReportTexts::english();
        l.decimalSeparator = u'.';
        l.thousandSeparator = u',';
        l.shortDateFormat = QStringLiteral("mm/dd/yyyy");
        return l;
    }
};

// Formats a number with a pattern such as "##,#0.00" or "#,0;-#,0".
// An empty pattern gives the shortest general form (up to 15 digits).
TALMO_REPORT_API QString formatNumber(double value, QStringView pattern, const ReportLocale& locale);

// Formats a date-time with a pattern of d/dd/ddd/dddd, m/mm/mmm/mmmm,
// yy/yyyy, h/hh, n/nn (or m after an hour), s/ss, z/zzz, am/pm, a/p,
// c (short date and long time), ddddd (short date), t/tt, quoted literals;
// '/' and ':' print the locale's separators.
TALMO_REPORT_API QString formatDateTime(const QDateTime& value, QStringView pattern, const ReportLocale& locale);

// How a field value prints: null prints blank; numbers (and numeric text)
// go through formatNumber, dates through formatDateTime (short date when no
// pattern), anything else as text. blankWhenZero blanks a numeric zero.
TALMO_REPORT_API QString formatValue(const QVariant& value, const QString& pattern, bool blankWhenZero,
                                     const ReportLocale& locale);

} // namespace talmo::report
