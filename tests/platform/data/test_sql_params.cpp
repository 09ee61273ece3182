/*
 * Checks how SQL text is scanned: where named parameters stand, how they become positional ones,
 * and whether the text holds a single statement. The occurrences found by findParams are handed to
 * toPositional together with the same text. The inputs are plain strings with expected results
 * beside them, so no database is needed.
 */
#include "data/sql_params.h"

#include <gtest/gtest.h>

using talmo::data::findParams;

namespace {
// Names come out in text order with case and repeats kept, so :data_inicial and :DATA_INICIAL give
// two entries.
QStringList names(const QString& sql) {
    QStringList out;
    for (const auto& p : findParams(sql))
        out << p.name;
    return out;
}
} // namespace

TEST(SqlParams, FindsNamesOnlyOutsideLiteralsCommentsAndCasts) {
    struct Case {
        const char* sql;
        QStringList expected;
    };
    // The '' in 'it''s :x' is a quote inside the literal, so :x stays hidden. In :g::date the
    // single colon starts a parameter and the double one is a cast.
    const Case cases[] = {
        {"select * from t where a = :a and b = :B", {"a", "B"}},
        {"select ':x' from t where c = :c", {"c"}},
        {"select 'it''s :x' from t where c=:c", {"c"}},
        {"select \"odd:name\" from t where d = :d", {"d"}},
        {"select 1 -- :comment\n from t where e = :e", {"e"}},
        {"select /* :block\n :more */ f from t where f = :f", {"f"}},
        {"select x::numeric from t where g = :g::date", {"g"}},
        {"select '12:30' from t", {}},
        {"select :data_inicial - 1, :DATA_INICIAL from dual", {"data_inicial", "DATA_INICIAL"}},
        {"select a from t where b = :b1_x", {"b1_x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(QString::fromUtf8(c.sql)), c.expected) << c.sql;
}

TEST(SqlParams, PositionalFormReplacesEveryOccurrence) {
    const QString sql = QStringLiteral("select :a, ':a', :A from t where x = :b");
    const auto occ = findParams(sql);
    // Each occurrence takes its own number even when the name repeats: :a becomes $1 and :A
    // becomes $2, so values are matched by occurrence and not by name. The quoted ':a' uses up no
    // number.
    EXPECT_EQ(talmo::data::toPositional(sql, occ), QStringLiteral("select ?, ':a', ? from t where x = ?"));
    EXPECT_EQ(talmo::data::toPositional(sql, occ, true), QStringLiteral("select $1, ':a', $2 from t where x = $3"));
}

// A second statement after ';' is found however the text hides it; one
// statement with ';' inside literals, identifiers, comments or bodies passes.
TEST(SqlParams, OneStatementAsTheServerReadsTheText) {
    using talmo::data::holdsOneStatement;
    using talmo::data::Lexis;
    struct Case {
        const char* sql;
        bool standard; // standard_conforming_strings on (PostgreSQL)
        bool escapes;  // backslash escapes in '...'
        bool sqlite;
    };
    // In 'a\'; the second quote closes the literal unless the backslash escapes it. With 'a\'' the
    // answers swap, because without escapes the '' is a doubled quote that keeps the literal open.
    // An unclosed literal is refused under all three readings.
    const Case cases[] = {
        {"select 1", true, true, true},
        {"select 1;", true, true, true},
        {"select 1 ; -- end\n ; /* x */ ", true, true, true},
        {"select ';' , \"a;b\" from t", true, true, true},
        {"select 1; delete from t", false, false, false},
        {"select 1;delete from t", false, false, false},
        {"select 1 /* ; */ ; select 2", false, false, false},
        // A backslash keeps the literal open only where it escapes.
        {"select 'a\\'; delete from t; --'", false, true, false},
        {"select 'a\\'' ; delete from t; --'", true, false, true},
        {"select E'a\\'; delete from t; --'", true, true, false},
        {"select $$ ; $$, $f$ ' ; $f$ from t", true, true, false},
        {"select $1; delete from t", false, false, false},
        {"select 'open ; delete from t", false, false, false},
        {"select 1 /* /* nested */ ; */ from t", true, true, false},
        {"select [a;b], `c;d` from t", false, false, true},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(holdsOneStatement(sql, Lexis{.postgres = true, .backslashEscapes = false}), c.standard) << c.sql;
        EXPECT_EQ(holdsOneStatement(sql, Lexis{.postgres = true, .backslashEscapes = true}), c.escapes) << c.sql;
        // A default Lexis stands for SQLite here: no nested comments, no dollar bodies and no
        // E'...' escapes, but [a;b] and `c;d` are quoted names.
        EXPECT_EQ(holdsOneStatement(sql, Lexis{}), c.sqlite) << c.sql;
    }
}
