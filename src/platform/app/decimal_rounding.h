#pragma once
// The module's one rounding for display: half away from zero, on the digits
// of the number as written. For the reports' doubles those are the 15
// significant digits a double holds (DBL_DIG); digits beyond them are not part
// of the value as written, so 2.675 shows as 2.68, as people expect of money,
// not as 2.67 as its binary value (2.67499999...) would.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cmath>

namespace talmo::app {

struct RoundedDigits {
    QString integer;  // no leading zeros; empty for zero
    QString decimals; // exactly the requested number of digits
};

// A non-negative number written in scientific notation ("2.675e+00"),
// rounded half away from zero at `maxDec` places (0 or more).
inline RoundedDigits roundScientific(const QByteArray& sci, int maxDec) {
    RoundedDigits d;
    if (maxDec < 0)
        maxDec = 0;
    const qsizetype ePos = sci.indexOf('e');
    QByteArray digits = sci.left(ePos);
    digits.replace(".", "");
    int intLen = sci.mid(ePos + 1).toInt() + 1;
    const int keep = intLen + maxDec;
    if (keep < 0) {
        d.decimals = QString(maxDec, u'0');
        return d;
    }
    if (keep < digits.size()) {
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i < 0) {
                digits.prepend('1');
                ++intLen;
            } else {
                ++digits[i];
            }
        }
    }
    if (intLen < 0) {
        digits.prepend(QByteArray(-intLen, '0'));
        intLen = 0;
    }
    if (digits.size() < intLen + maxDec)
        digits.append(QByteArray(intLen + maxDec - digits.size(), '0'));
    QString all = QString::fromLatin1(digits);
    QString integer = all.left(intLen);
    qsizetype lead = 0;
    while (lead < integer.size() && integer[lead] == u'0')
        ++lead;
    d.integer = integer.mid(lead);
    d.decimals = all.mid(intLen, maxDec);
    return d;
}

// |value| rounded at `maxDec` places (0 or more). Zero, NaN and infinities
// give no integer digits and zero decimals. Header-only, so that the report
// engine uses it without depending on the application library.
inline RoundedDigits roundForDisplay(double absValue, int maxDec) {
    if (absValue == 0 || !std::isfinite(absValue)) {
        RoundedDigits d;
        d.decimals = QString(std::max(maxDec, 0), u'0');
        return d;
    }
    return roundScientific(QByteArray::number(absValue, 'e', 14), maxDec);
}

} // namespace talmo::app
