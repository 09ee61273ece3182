// libFuzzer target: the title click's statement rewrite and the filter's
// comparison part. Neither may crash; the rewrite keeps the statement's head
// and its condition text; Predicado gives one operator and one value that
// reads alike whether or not backslashes escape in literals.
#include "framework/search/search_sql.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace talmo::search;

namespace {

// Uses abort rather than assert, so the checks also work in builds with NDEBUG, and libFuzzer
// records the input as a crash.
void check(bool ok) {
    if (!ok)
        std::abort();
}

// Whether text is one literal, or literals joined by chr(92) in parentheses,
// read as the standard reads them.
bool joinedLiterals(QString text) {
    // 'a''b' passes as one literal and ('a' || chr(92) || 'b') as two, while ('a') fails because a
    // single literal must stand without parentheses.
    const bool parenthesised = text.startsWith(u'(') && text.endsWith(u')');
    if (parenthesised)
        text = text.mid(1, text.size() - 2);
    const QString joint = QStringLiteral(" || chr(92) || ");
    int literals = 0;
    qsizetype i = 0;
    for (;;) {
        // Also refuses empty text and a joint with no literal after it.
        if (i >= text.size() || text.at(i) != u'\'')
            return false;
        qsizetype j = i + 1;
        for (;; ++j) {
            // Reaching the end here means the literal was never closed. A backslash inside it is
            // refused because servers differ in reading it; chr(92) stands for it outside the
            // quotes.
            if (j >= text.size() || text.at(j) == u'\\' || text.at(j) == QChar(u'\0'))
                return false;
            if (text.at(j) != u'\'')
                continue;
            // A doubled quote is one quote within the literal, so both characters are passed over
            // and the scan goes on.
            if (j + 1 < text.size() && text.at(j + 1) == u'\'') {
                ++j;
                continue;
            }
            break;
        }
        ++literals;
        i = j + 1;
        if (i == text.size())
            return parenthesised == (literals > 1);
        if (QStringView(text).mid(i, joint.size()) != joint)
            return false;
        i += joint.size();
    }
}

void rewrite(const QString& statement, const QString& field) {
    const QStringList lines = statement.split(u'\n');
    // Rebuilds the text with CRLF after every line, the last included, since head and condition
    // are compared with it character by character.
    QString s;
    for (const QString& l : lines)
        s += l + QStringLiteral("\r\n");
    const Reordenacao r = reordenarPorTitulo(lines, field);
    check(s.startsWith(r.cabeca));
    check(r.texto.startsWith(r.cabeca));
    QString rest = r.texto.mid(r.cabeca.size());
    if (!r.condicao.isEmpty()) {
        check(s.contains(r.condicao));
        check(rest.startsWith(QStringLiteral(" where ") + r.condicao));
        // 7 is the length of " where "; what is left must then be the order clause and nothing
        // else.
        rest = rest.mid(7 + r.condicao.size());
    }
    const QString order = QStringLiteral(" order by ") + quoteIdentifier(field);
    check(rest == order + QStringLiteral(" ASC /* ORDER ASC */") || rest == order + QStringLiteral(" DESC /* ORDER DESC */"));
}

void predicate(const QString& op, const QString& value) {
    const QString p = Predicado(op, value);
    check(p.endsWith(u' '));
    const qsizetype blank = p.indexOf(u' ');
    check(blank > 0);
    const QString head = p.left(blank);
    static const QStringList heads{"LIKE", "=", "<", "<=", ">", ">=", "<>"};
    check(heads.contains(head));
    // Drops the operator, its blank and the closing blank: "= 'x' " has 6 characters with the
    // blank at 1, so 3 are taken from position 2, giving 'x'.
    QString compared = p.mid(blank + 1, p.size() - blank - 2);
    if (head == QLatin1String("LIKE")) {
        check(compared.endsWith(QStringLiteral(" ESCAPE '!'")));
        // 11 is the length of the ESCAPE clause with its leading blank.
        compared.chop(11);
    }
    check(joinedLiterals(compared));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte only selects the test. Invalid UTF-8 turns into replacement characters, so
    // any bytes make a usable text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // The unit separator splits the text into the two arguments; without one the second is empty.
    const qsizetype cut = text.indexOf(u'\x1f');
    const QString a = cut < 0 ? text : text.left(cut);
    const QString b = cut < 0 ? QString() : text.mid(cut + 1);
    if (data[0] & 1)
        rewrite(a, b);
    else
        predicate(a, b);
    return 0;
}
