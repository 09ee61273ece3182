/*
 * Turns report values into printed text. formatValue picks a route by type: numbers and numeric
 * text go to formatNumber, dates and times to formatDateTime, and the rest print as plain text.
 * formatNumber splits its pattern into sections, parses the one that suits the sign or zero into
 * tokens, and lets applySection lay the rounded digits over them. formatDateTime walks its pattern
 * from left to right and calls itself for the locale's compound formats.
 */
#include "display_format.h"

#include "app/decimal_rounding.h"

#include <QLocale>
#include <QMetaType>
#include <cmath>
#include <vector>

namespace talmo::report {
namespace {

using Digits = app::RoundedDigits;

Digits roundedDigits(double absValue, int maxDec) { return app::roundForDisplay(absValue, maxDec); }

struct Token {
    enum Kind { Zero, Hash, Point, Literal } kind;
    QString text;
};

// pointIndex parts the tokens into an integer and a decimal side, and is -1 without a point.
// maxDec sets the rounding, minInt and minDec the digits that print even when they are zero.
// "##,#0.00" gives seven tokens, grouping, pointIndex 4, minInt 1, minDec 2 and maxDec 2.
struct Section {
    std::vector<Token> tokens;
    bool grouping = false;
    int pointIndex = -1;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    int intPlaceholders = 0;
};

Section parseSection(QStringView p) {
    Section s;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = p.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? p.size() : end;
            s.tokens.push_back({Token::Literal, p.mid(i + 1, stop - i - 1).toString()});
            i = stop;
        } else if (c == u'0') {
            s.tokens.push_back({Token::Zero, {}});
        } else if (c == u'#') {
            s.tokens.push_back({Token::Hash, {}});
        } else if (c == u'.') {
            if (s.pointIndex < 0) {
                s.pointIndex = int(s.tokens.size());
                s.tokens.push_back({Token::Point, {}});
            }
        } else if (c == u',') {
            s.grouping = true;
        } else {
            s.tokens.push_back({Token::Literal, QString(c)});
        }
    }
    const int intEnd = s.pointIndex < 0 ? int(s.tokens.size()) : s.pointIndex;
    // From the first '0' on, each placeholder before the point forces a digit, '#' included: "#0#"
    // gives minInt 2 and prints 5 as 05.
    bool seenZero = false;
    for (int i = 0; i < intEnd; ++i) {
        const auto k = s.tokens[size_t(i)].kind;
        if (k == Token::Zero)
            seenZero = true;
        if (k == Token::Zero || k == Token::Hash) {
            ++s.intPlaceholders;
            if (seenZero)
                ++s.minInt;
        }
    }
    if (s.pointIndex >= 0) {
        // The last '0' after the point decides minDec, so "0.0#" needs one decimal and "0.#0"
        // needs two; both round to two.
        for (size_t i = size_t(s.pointIndex) + 1; i < s.tokens.size(); ++i) {
            const auto k = s.tokens[i].kind;
            if (k == Token::Zero || k == Token::Hash) {
                ++s.maxDec;
                if (k == Token::Zero)
                    s.minDec = s.maxDec;
            }
        }
    }
    return s;
}

bool hasPlaceholders(const Section& s) {
    for (const auto& t : s.tokens)
        if (t.kind == Token::Zero || t.kind == Token::Hash)
            return true;
    return false;
}

QString group(const QString& digits, QChar sep) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counting from the right end keeps the groups of three aligned: for 1234567, separators
        // go in before i = 1 and i = 4, giving 1.234.567. The test on i stops a separator in front
        // of 123.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

QString applySection(const Section& s, double absValue, const ReportLocale& loc) {
    // A section of literals alone replaces the number: with "0;-0;'nil'" a zero prints as nil.
    if (!hasPlaceholders(s)) {
        QString out;
        for (const auto& t : s.tokens)
            out += t.kind == Token::Point ? QString(loc.decimalSeparator) : t.text;
        return out;
    }
    const Digits d = roundedDigits(absValue, s.maxDec);
    QString integer = d.integer;
    // Padding to minInt is what prints the 0 in 0,50 for "0.00"; with "#.00" minInt is 0 and the
    // same value prints as ,50.
    if (integer.size() < s.minInt)
        integer.prepend(QString(s.minInt - integer.size(), u'0'));
    QString decimals = d.decimals;
    // Zeros past minDec are optional. With "0.0##", decimals of "500" shrink to "5", and "000" to
    // "0".
    while (decimals.size() > s.minDec && decimals.endsWith(u'0'))
        decimals.chop(1);

    const int intEnd = s.pointIndex < 0 ? int(s.tokens.size()) : s.pointIndex;
    int firstPh = -1, lastPh = -1;
    bool literalInside = false;
    for (int i = 0; i < intEnd; ++i) {
        const auto k = s.tokens[size_t(i)].kind;
        if (k == Token::Zero || k == Token::Hash) {
            if (firstPh < 0)
                firstPh = i;
            lastPh = i;
        }
    }
    for (int i = firstPh + 1; i < lastPh; ++i)
        if (s.tokens[size_t(i)].kind == Token::Literal)
            literalInside = true;

    QString out;
    if (firstPh < 0) {
        // No integer placeholders: the integer digits still print, before the point.
        for (int i = 0; i < intEnd; ++i)
            out += s.tokens[size_t(i)].text;
        out += s.grouping ? group(integer, loc.thousandSeparator) : integer;
    } else if (!literalInside || s.grouping) {
        // The whole number goes out at the first placeholder and the other placeholders print
        // nothing, so a number longer than the pattern keeps its digits. Grouping takes this route
        // even with literals inside, as separators are placed on the complete digit string.
        for (int i = 0; i < intEnd; ++i) {
            const auto& t = s.tokens[size_t(i)];
            if (i == firstPh)
                out += s.grouping ? group(integer, loc.thousandSeparator) : integer;
            else if (t.kind == Token::Literal)
                out += t.text;
        }
    } else {
        // Literals among the placeholders ("000-00"): digits fill from the right.
        QString rev;
        // rev is built back to front. For 12345 in "000-00" the loop takes 5 and 4, then the dash,
        // then 3 and 2, and the first placeholder takes what is left, here 1: "54-321" reversed is
        // 123-45.
        qsizetype idx = integer.size() - 1;
        for (int i = intEnd - 1; i >= 0; --i) {
            const auto& t = s.tokens[size_t(i)];
            if (t.kind == Token::Literal) {
                // An inner literal prints while digits remain to its left, so 12 in "###-##" gives
                // 12 without a dash; outer literals print regardless. Their characters go in
                // backwards because the final reverse turns them round again.
                if (i > lastPh || i < firstPh || idx >= 0)
                    for (qsizetype k = t.text.size() - 1; k >= 0; --k)
                        rev += t.text[k];
            } else if (i == firstPh) {
                for (; idx >= 0; --idx)
                    rev += integer[idx];
            } else if (idx >= 0) {
                rev += integer[idx--];
            }
        }
        std::reverse(rev.begin(), rev.end());
        out += rev;
    }
    if (s.pointIndex >= 0) {
        int k = 0;
        for (size_t i = size_t(s.pointIndex); i < s.tokens.size(); ++i) {
            const auto& t = s.tokens[i];
            if (t.kind == Token::Point) {
                // With the decimals trimmed away the point goes too: 5 in "0.##" prints as 5,
                // without a bare separator after it.
                if (!decimals.isEmpty())
                    out += loc.decimalSeparator;
            } else if (t.kind == Token::Literal) {
                out += t.text;
            } else {
                if (k < decimals.size())
                    out += decimals[k];
                ++k;
            }
        }
    }
    return out;
}

// Semicolons inside quotes do not split, which is why quotes are tracked here as well as in
// parseSection. The result has at least one part, so sections[0] is valid, and the parts are views
// that live no longer than the caller's pattern.
std::vector<QStringView> splitSections(QStringView pattern) {
    std::vector<QStringView> parts;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            parts.push_back(pattern.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(pattern.mid(start));
    return parts;
}

QString generalNumber(double value, const ReportLocale& loc) {
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', loc.decimalSeparator);
    return s;
}

} // namespace

QString formatNumber(double value, QStringView pattern, const ReportLocale& loc) {
    if (pattern.isEmpty())
        return generalNumber(value, loc);
    const auto sections = splitSections(pattern);
    const Section positive = parseSection(sections[0]);
    // A value that rounds to zero in the positive section is a zero.
    const Digits probe = roundedDigits(std::fabs(value), positive.maxDec);
    // The test runs on the rounded digits, not on value: -0.004 with "0.00" rounds to zero and so
    // prints as 0,00 with no minus sign.
    bool isZero = probe.integer.isEmpty();
    for (QChar c : probe.decimals)
        if (c != u'0')
            isZero = false;
    if (isZero) {
        if (sections.size() >= 3 && !sections[2].isEmpty())
            return applySection(parseSection(sections[2]), 0.0, loc);
        return applySection(positive, 0.0, loc);
    }
    if (value < 0) {
        // The negative section gets the magnitude and must supply its own sign: -5 prints as -5
        // with "0;-0" and as (5) with "0;(0)". Without that section a minus is put in front of the
        // positive form.
        if (sections.size() >= 2 && !sections[1].isEmpty())
            return applySection(parseSection(sections[1]), -value, loc);
        return u'-' + applySection(positive, -value, loc);
    }
    return applySection(positive, value, loc);
}

namespace {

qsizetype runLength(QStringView p, qsizetype i, QChar lower) {
    qsizetype n = 0;
    while (i + n < p.size() && p[i + n].toLower() == lower)
        ++n;
    return n;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

} // namespace

QString formatDateTime(const QDateTime& value, QStringView pattern, const ReportLocale& loc) {
    if (!value.isValid())
        return {};
    // Midnight is taken as a date without a time, so the default form prints the date alone then,
    // and date with time otherwise.
    if (pattern.isEmpty())
        return formatDateTime(value, value.time() == QTime(0, 0) ? QStringView(loc.shortDateFormat) : QStringView(u"c"),
                              loc);
    static const QLocale names(QLocale::Portuguese, QLocale::Brazil);
    const QDate date = value.date();
    const QTime time = value.time();
    // The marker can stand after the hour, so the whole pattern is searched before the first hour
    // is printed.
    const bool twelveHour =
        pattern.contains(u"am/pm", Qt::CaseInsensitive) || pattern.contains(u"a/p", Qt::CaseInsensitive);
    QString out;
    // Makes the second "mm" mean minutes in "dd/mm/yyyy hh:mm" while the first stays the month.
    // Separators and literals leave the flag alone; the date and time fields other than the hour
    // clear it.
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lc == u'a' && pattern.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        if (lc == u'a' && pattern.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        const qsizetype n = (lc.isLetter()) ? runLength(pattern, i, lc) : 1;
        switch (lc.unicode()) {
        case 'c':
            // The locale's own formats go through the same parser, so shortDateFormat and
            // longTimeFormat must not use c themselves, or the calls would not end.
            out += formatDateTime(value, loc.shortDateFormat, loc);
            out += u' ';
            out += formatDateTime(value, loc.longTimeFormat, loc);
            afterHour = false;
            break;
        case 'd':
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += two(date.day());
            else if (n == 3)
                out += names.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4)
                out += names.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else
                out += formatDateTime(value, loc.shortDateFormat, loc);
            afterHour = false;
            break;
        case 'm':
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += two(date.month());
            } else if (n == 3) {
                out += names.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += names.monthName(date.month(), QLocale::LongFormat);
            }
            afterHour = false;
            break;
        case 'y':
            out += n <= 2 ? two(date.year() % 100) : QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
            afterHour = false;
            break;
        case 'h': {
            int h = time.hour();
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : two(h);
            afterHour = true;
            break;
        }
        case 'n':
            out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            afterHour = false;
            break;
        case 's':
            out += n == 1 ? QString::number(time.second()) : two(time.second());
            afterHour = false;
            break;
        case 'z':
            out += n < 3 ? QString::number(time.msec()) : QStringLiteral("%1").arg(time.msec(), 3, 10, QChar(u'0'));
            afterHour = false;
            break;
        case 't':
            out += formatDateTime(value, n == 1 ? QStringView(u"hh:nn") : QStringView(loc.longTimeFormat), loc);
            afterHour = false;
            break;
        case '/':
            out += loc.dateSeparator;
            break;
        case ':':
            out += loc.timeSeparator;
            break;
        default:
            out += pattern.mid(i, n);
            break;
        }
        i += n;
    }
    return out;
}

QString formatValue(const QVariant& value, const QString& pattern, bool blankWhenZero, const ReportLocale& loc) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (blankWhenZero && d == 0)
            return {};
        return formatNumber(d, pattern, loc);
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qlonglong v = value.toLongLong();
        if (blankWhenZero && v == 0)
            return {};
        // Goes round double: the general form keeps 15 digits and would print 1234567890123456
        // with an exponent.
        if (pattern.isEmpty())
            return QString::number(v);
        return formatNumber(double(v), pattern, loc);
    }
    case QMetaType::QDate:
        return formatDateTime(QDateTime(value.toDate(), QTime(0, 0)), pattern.isEmpty() ? loc.shortDateFormat : pattern,
                              loc);
    case QMetaType::QDateTime:
        return formatDateTime(value.toDateTime(), pattern, loc);
    case QMetaType::QTime:
        // formatDateTime needs a valid date-time, so the time borrows a fixed day. The default
        // pattern is chosen here, as an empty one would print midnight as a date.
        return formatDateTime(QDateTime(QDate(1899, 12, 30), value.toTime()),
                              pattern.isEmpty() ? loc.longTimeFormat : pattern, loc);
    case QMetaType::QString: {
        const QString s = value.toString();
        if (!pattern.isEmpty() || blankWhenZero) {
            // Drivers hand exact numerics over as text.
            bool ok = false;
            const double d = s.trimmed().toDouble(&ok);
            if (ok) {
                if (blankWhenZero && d == 0)
                    return {};
                if (!pattern.isEmpty())
                    return formatNumber(d, pattern, loc);
            }
        }
        return s;
    }
    default:
        return value.toString();
    }
}

} // namespace talmo::report
