#pragma once
// The module's one rounding for display: half away from zero, on the 15
// significant digits that a double holds (DBL_DIG). Digits beyond those are
// not part of the value as written, so 2.675 shows as 2.68, as people expect
// of money, not as 2.67 as its binary value (2.67499999...) would.
#include <QByteArray>
#include <QString>
#include <cmath>

namespace talmo::app {

struct RoundedDigits {
    QString integer;  // no leading zeros; empty for zero
    QString decimals; // exactly the requested number of digits
};

// |value| rounded at `maxDec` places (0 or more). Zero, NaN and infinities
// give no integer digits and zero decimals. Header-only, so that the report
// engine uses it without depending on the application library.
inline RoundedDigits roundForDisplay(double absValue, int maxDec) {
    RoundedDigits d;
    if (maxDec < 0)
        maxDec = 0;
    if (absValue == 0 || !std::isfinite(absValue)) {
        d.decimals = QString(maxDec, u'0');
        return d;
    }
    const QString s = QString::number(absValue, 'e', 14);
    const qsizetype ePos = s.indexOf(u'e');
    QByteArray digits = s.left(ePos).remove(u'.').toLatin1();
    int intLen = s.mid(ePos + 1).toInt() + 1;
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

} // namespace talmo::app
