// Statement rules of the search dialogs, without a database.
#include "framework/search/search_sql.h"

#include <gtest/gtest.h>

using namespace talmo::search;

namespace {

// Comparing as UTF-8 std::string lets a failing check print readable text.
std::string s(const QString& text) { return text.toStdString(); }

TEST(PadraoPesquisa, UpperCasedTrimmedWithPercentSignsByMode) {
    struct Case {
        QString text;
        ModoPesquisa modo;
        QString expected;
    };
    // An empty text still gets its signs: two for Conteudo, one for each of the other modes. Only
    // the ends are trimmed, line breaks included, so "a b" keeps its blank, and accented letters
    // are upper-cased too. Quotes stay single because the result is the value of a parameter and
    // not a piece of SQL.
    const Case cases[] = {
        {"", ModoPesquisa::Conteudo, "%%"},
        {"", ModoPesquisa::IniciadoPor, "%"},
        {"", ModoPesquisa::FinalizadoPor, "%"},
        {"  ana\t\r\n", ModoPesquisa::IniciadoPor, "ANA%"},
        {" ação ", ModoPesquisa::Conteudo, "%AÇÃO%"},
        {"a b", ModoPesquisa::FinalizadoPor, "%A B"},
        {"x'; drop table t; --", ModoPesquisa::Conteudo, "%X'; DROP TABLE T; --%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(padraoPesquisa(c.text, c.modo)), s(c.expected)) << s(c.text);
}

// Covers the form that writes the value into the statement as a literal, so quotes, backslashes
// and the LIKE escape character all have to be dealt with in the text itself.
TEST(Predicado, LiteralSafeUnderEitherBackslashReadingAndOnlyListedOperators) {
    struct Case {
        QString op, value, expected;
    };
    const Case cases[] = {
        {"Contendo", " abc ", "LIKE '%abc%' ESCAPE '!' "},
        {"Iniciado", "abc", "LIKE 'abc%' ESCAPE '!' "},
        {"Finalizado", "abc", "LIKE '%abc' ESCAPE '!' "},
        {"Contendo", "", "LIKE '%%' ESCAPE '!' "},
        // A backslash never stands inside quotes, where a server may read it as
        // an escape; the LIKE escape character is doubled, wildcards stay.
        {"Contendo", R"(\'; DELETE FROM t; --)", R"(LIKE ('%' || chr(92) || '''; DELETE FROM t; --%') ESCAPE '!' )"},
        {"Finalizado", R"(zz\)", R"(LIKE ('%zz' || chr(92) || '') ESCAPE '!' )"},
        {"Iniciado", "50%_!", "LIKE '50%_!!%' ESCAPE '!' "},
        {"=", R"(\' OR 1=1 --)", R"(= ('' || chr(92) || ''' OR 1=1 --') )"},
        {"<", "a!b", "< 'a!b' "},
        {"=", "", "= '' "},
        {"<>", "O'Brien", "<> 'O''Brien' "},
        {"<=", "'' OR 1=1 --", "<= ''''' OR 1=1 --' "},
        {">=", QString("a") + QChar(u'\0') + "b", ">= 'ab' "},
        {">", "x\n' ; DELETE FROM t; --", "> 'x\n'' ; DELETE FROM t; --' "},
        // Anything but a listed entry would be SQL of the caller's choosing.
        {"= 1 OR 1=1 OR 'a' =", "z", "= 'z' "},
        {"", "z", "= 'z' "},
    };
    // Several cases share an operator, so the message names the value as well.
    for (const Case& c : cases)
        EXPECT_EQ(s(Predicado(c.op, c.value)), s(c.expected)) << s(c.op) << " / " << s(c.value);
}

// The dialogs' own filter line: the typed value never enters the text.
TEST(Predicado, FilterLineBindsTheValue) {
    struct Case {
        QString op, text;
        Caixa caixa;
        QString linha, valor;
    };
    // A bound value needs no quoting: a\b keeps its backslash and O'Brien would keep its quote.
    // The doubled "!" remains, because LIKE reads the pattern after binding, so "x!" becomes %x!!.
    // The value follows the same case as the column, otherwise DELETE could never equal a
    // lower-cased text. An unlisted operator falls back to "=" here as well.
    const Case cases[] = {
        {"Contendo", R"( a\b )", Caixa::Maiusculas, R"(WHERE Upper(CAST("OBS" AS TEXT)) LIKE :Valor_Pesquisa ESCAPE '!' )",
         R"(%A\B%)"},
        {"Finalizado", "x!", Caixa::Identico, R"(WHERE "OBS" LIKE :Valor_Pesquisa ESCAPE '!' )", "%x!!"},
        {"<>", R"(\'; DELETE)", Caixa::Minusculas, R"(WHERE Lower(CAST("OBS" AS TEXT)) <> :Valor_Pesquisa )",
         R"(\'; delete)"},
        {"= 1 OR 1=1", QString("a") + QChar(u'\0') + "b", Caixa::Identico, R"(WHERE "OBS" = :Valor_Pesquisa )", "ab"},
    };
    for (const Case& c : cases) {
        // Line and value belong together: the operator decides both whether ESCAPE is in the line
        // and whether "!" is doubled in the value.
        const Filtro f = filtroPesquisa("OBS", c.caixa, c.op, c.text);
        EXPECT_EQ(s(f.linha), s(c.linha)) << s(c.op);
        EXPECT_EQ(s(f.valor), s(c.valor)) << s(c.op);
    }
}

// A quote inside a name is doubled, so NO"ME stays one identifier. The cast gives Upper and Lower
// a text whatever the type of the column, and Identico uses the bare column.
TEST(Identifiers, DoubleQuotesDoubledAndCaseOfTheColumn) {
    EXPECT_EQ(s(quoteIdentifier(R"(NO"ME)")), R"("NO""ME")");
    EXPECT_EQ(s(expressaoColuna("NOME", Caixa::Maiusculas)), R"(Upper(CAST("NOME" AS TEXT)))");
    EXPECT_EQ(s(expressaoColuna("NOME", Caixa::Minusculas)), R"(Lower(CAST("NOME" AS TEXT)))");
    EXPECT_EQ(s(expressaoColuna("NOME", Caixa::Identico)), R"("NOME")");
    EXPECT_EQ(s(valorPorCaixa("Ação", Caixa::Maiusculas)), "AÇÃO");
    EXPECT_EQ(s(valorPorCaixa("AÇÃO", Caixa::Minusculas)), "ação");
    EXPECT_EQ(s(linhaOrdem(R"(A"B)")), R"(ORDER BY "A""B")");
}

TEST(MarkerLines, OneFilterLineAndOneOrderLineWhateverCameBefore) {
    // The two markers are the fixed points that the functions look for. A filter belongs right
    // after the first and an order right after the second.
    const QStringList base{"SELECT * FROM (", "select 1 as a", ") T", kMarcaWhere, kMarcaOrderBy};
    QStringList l = base;
    inserirFiltro(l, "WHERE f1");
    // Takes the place of f1. A second WHERE line next to it would make the statement invalid.
    inserirFiltro(l, "WHERE f2");
    EXPECT_EQ(l, (QStringList{"SELECT * FROM (", "select 1 as a", ") T", kMarcaWhere, "WHERE f2", kMarcaOrderBy}));
    substituirOrdem(l, "ORDER BY \"A\"");
    substituirOrdem(l, "ORDER BY \"B\"");
    // Inserted when an order is already there, to show that changing the filter leaves the order
    // line alone.
    inserirFiltro(l, "WHERE f3");
    EXPECT_EQ(l, (QStringList{"SELECT * FROM (", "select 1 as a", ") T", kMarcaWhere, "WHERE f3", kMarcaOrderBy,
                              "ORDER BY \"B\""}));
    // An initial order line is replaced by the first title click.
    QStringList o = base;
    o << "ORDER BY \"X\"";
    substituirOrdem(o, "ORDER BY \"Y\"");
    // Skips the four lines before the order marker. Exactly two lines are left, so the old order
    // on X is gone and not just pushed down.
    EXPECT_EQ(o.mid(4), (QStringList{kMarcaOrderBy, "ORDER BY \"Y\""}));
}

TEST(ReordenarPorTitulo, ClicksAlternateKeepTheConditionAndDropTheOrder) {
    // The comment at the end of each clause belongs to the result and is part of every comparison
    // below.
    const QString asc = " ASC /* ORDER ASC */", desc = " DESC /* ORDER DESC */";
    struct Case {
        QStringList sql;
        QStringList clicks;
        QString expected; // after the last click
    };
    // Clicks on one column go ascending, descending, ascending, and another column starts
    // ascending again. A plain order by "A" without the trailing comment does not count as a first
    // click, so it is followed by ASC. Each rewrite adds one blank before the clause, so the case
    // clicked twice has three blanks before its "where".
    const Case cases[] = {
        // No condition, no order: appended after the final line break. The
        // head keeps the blank before the old clause, so blanks add up.
        {{"select A, B", "from t"}, {"A"}, "select A, B\r\nfrom t\r\n order by \"A\"" + asc},
        {{"select A, B", "from t"}, {"A", "A"}, "select A, B\r\nfrom t\r\n  order by \"A\"" + desc},
        {{"select A, B", "from t"}, {"A", "A", "A"}, "select A, B\r\nfrom t\r\n   order by \"A\"" + asc},
        {{"select A, B", "from t"}, {"A", "A", "B"}, "select A, B\r\nfrom t\r\n   order by \"B\"" + asc},
        // The condition is kept, trimmed, and the old order dropped.
        {{"select A from t", "WHERE A > :p", "ORDER BY A desc"},
         {"A"},
         "select A from t\r\n where A > :p order by \"A\"" + asc},
        {{"select A from t Where  A = 1  "}, {"A", "A"}, "select A from t   where A = 1 order by \"A\"" + desc},
        // A list that is just this column: the click sorts ascending.
        {{"select A from t order by \"A\""}, {"A"}, "select A from t  order by \"A\"" + asc},
        {{"select 1 as \"X\"\"Y\""}, {"X\"Y", "X\"Y"}, "select 1 as \"X\"\"Y\"\r\n  order by \"X\"\"Y\"" + desc},
    };
    for (const Case& c : cases) {
        QStringList sql = c.sql;
        QString text;
        // Each click works on the text the previous one produced, now a single string in place of
        // the original lines. The direction can thus come only from the statement itself, not from
        // a counter kept elsewhere.
        for (const QString& click : c.clicks) {
            text = reordenarPorTitulo(sql, click).texto;
            sql = QStringList{text};
        }
        EXPECT_EQ(s(text), s(c.expected)) << s(c.sql.join(" | "));
    }
}

TEST(ReordenarPorTitulo, HostileFieldNamesStayInsideOneIdentifier) {
    // The names try to end the identifier, add a second sort term, break the line and open a
    // comment. The last one is an ordinary name with accents.
    const QStringList names{"\"; DROP TABLE t; --", "a\" desc, (select 1) --", "x\ny", "/* c */", "ção"};
    for (const QString& name : names) {
        // The condition is there so that the rewrite has to keep it next to such a name. The
        // second blank before "where" comes from the rewrite.
        const QString text = reordenarPorTitulo({"select * from t where a = 1"}, name).texto;
        EXPECT_EQ(s(text),
                  s("select * from t  where a = 1 order by " + quoteIdentifier(name) + " ASC /* ORDER ASC */"));
    }
}

} // namespace
