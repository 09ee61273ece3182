/*
 * Scans SQL text one character at a time, stepping over quoted runs and comments so that a ':' or
 * ';' inside them is not taken for syntax. findParams() records where the named parameters stand,
 * and toPositional() takes that list with the same text and puts the driver's markers in their
 * place. holdsOneStatement() is a separate scan whose skipping rules follow the Lexis it is given.
 * None of them keeps state between calls.
 */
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
            // Steps over the closing quote. After an open literal i becomes n + 1, which still
            // ends the outer loop.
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
            // Reached by the third colon of ":::x": the pair before it was skipped whole, and this
            // one does not start a parameter either.
            if (i > 0 && sql[i - 1] == u':') {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            // A digit cannot start a name, so the slice "a[1:2]" gives no parameter.
            if (j < n && isNameStart(sql[j])) {
                while (j < n && isNameChar(sql[j]))
                    ++j;
                // The name goes without its colon: for "a = :id" start is 4, length 3 and name
                // "id".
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

// Needs the occurrences in ascending order and from this same text, as findParams() returns them,
// because pos moves forward through the text. A name used twice gets two markers: ":a + :a"
// becomes "$1 + $2", so values are bound per occurrence, not per name.
QString toPositional(const QString& sql, const std::vector<ParamOccurrence>& occurrences, bool numbered) {
    QString out;
    out.reserve(sql.size());
    qsizetype pos = 0;
    int number = 0;
    for (const auto& occ : occurrences) {
        out += QStringView(sql).mid(pos, occ.start - pos);
        if (numbered)
            out += u'$' + QString::number(++number);
        else
            out += u'?';
        pos = occ.start + occ.length;
    }
    out += QStringView(sql).mid(pos);
    return out;
}

namespace {

// Index past a quoted run that starts at `i` (the opening quote); -1 when it
// does not end. A doubled quote stays inside; with `backslash`, so does any
// character after a backslash.
qsizetype pastQuoted(const QString& sql, qsizetype i, QChar q, bool backslash) {
    const qsizetype n = sql.size();
    for (++i; i < n; ++i) {
        if (backslash && sql[i] == u'\\') {
            ++i;
            continue;
        }
        if (sql[i] == q) {
            if (i + 1 < n && sql[i + 1] == q) {
                // Together with the loop's own step this passes both quotes, so 'a''b' ends at its
                // last quote.
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return -1;
}

// "$tag$" at i: the tag's length with both signs, else 0.
qsizetype dollarTag(const QString& sql, qsizetype i) {
    // A '$' after a name character belongs to that name, as in a$b$.
    if (sql[i] != u'$' || (i > 0 && isNameChar(sql[i - 1])))
        return 0;
    qsizetype j = i + 1;
    if (j < sql.size() && sql[j].isDigit())
        return 0; // $1: a parameter
    while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
        ++j;
    // The tag may be empty: "$$" gives 2 and "$fn$" gives 4.
    return j < sql.size() && sql[j] == u'$' ? j - i + 1 : 0;
}

} // namespace

bool holdsOneStatement(const QString& sql, Lexis lexis) {
    const qsizetype n = sql.size();
    bool ended = false; // a ';' was seen
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // PostgreSQL nests comments; SQLite ends at the first "*/".
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (sql[i] == u'*' && i + 1 < n && sql[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else if (lexis.postgres && sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (depth > 0)
                return false;
            continue;
        }
        if (c == u';') {
            ended = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Blanks, comments and further ';' were dealt with above, so whatever gets here after a
        // ';' starts another statement: "SELECT 1; -- done" passes, "SELECT 1; x" does not.
        if (ended)
            return false;
        if (c == u'\'' || c == u'"') {
            // E'...' takes backslash escapes whatever the setting.
            const bool escapeString = lexis.postgres && c == u'\'' && i > 0
                                      && (sql[i - 1] == u'E' || sql[i - 1] == u'e')
                                      && (i < 2 || !isNameChar(sql[i - 2]));
            i = pastQuoted(sql, i, c, c == u'\'' && (lexis.backslashEscapes || escapeString));
            if (i < 0)
                return false;
            continue;
        }
        if (!lexis.postgres && (c == u'`' || c == u'[')) {
            i = pastQuoted(sql, i, c == u'[' ? QChar(u']') : c, false);
            if (i < 0)
                return false;
            continue;
        }
        if (lexis.postgres) {
            if (const qsizetype tag = dollarTag(sql, i)) {
                // Looks for the same tag with both signs, from past the opening one, so a ';' or a
                // "$$" inside "$fn$...$fn$" stays part of the body.
                const qsizetype end = sql.indexOf(QStringView(sql).mid(i, tag), i + tag);
                if (end < 0)
                    return false;
                i = end + tag;
                continue;
            }
        }
        ++i;
    }
    return true;
}

} // namespace talmo::data
