#include "sql_params.h"

namespace talmo::data {

namespace {
bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }
} // namespace

std::vector<ParamOccurrence> findParams(const QString& sql) {
    std::vector<ParamOccurrence> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Literal or quoted identifier; a doubled quote stays inside.
            const QChar q = c;
            ++i;
            while (i < n) {
                if (sql[i] == q) {
                    if (i + 1 < n && sql[i + 1] == q) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':') {
            if (i + 1 < n && sql[i + 1] == u':') {
                i += 2; // a cast, or an escaped colon
                continue;
            }
            if (i > 0 && sql[i - 1] == u':') {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            if (j < n && isNameStart(sql[j])) {
                while (j < n && isNameChar(sql[j]))
                    ++j;
                out.push_back({i, j - i, sql.mid(i + 1, j - i - 1)});
                i = j;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return out;
}

QString toPositional(const QString& sql, const std::vector<ParamOccurrence>& occurrences) {
    QString out;
    out.reserve(sql.size());
    qsizetype pos = 0;
    for (const auto& occ : occurrences) {
        out += QStringView(sql).mid(pos, occ.start - pos);
        out += u'?';
        pos = occ.start + occ.length;
    }
    out += QStringView(sql).mid(pos);
    return out;
}

} // namespace talmo::data
