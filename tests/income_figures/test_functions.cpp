// The stock and cost functions the statements call, on both engines, and a
// clean close of an SQLite connection that used them.
#include "functions_report.h"
#include "income_db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cmath>

using namespace talmo::income::test;

namespace {

// Material 100 in warehouse 4: +10 units (50 kg) on 10/12/2024, +5 (20 kg)
// on 01/06/2025, -3 (12 kg) on 01/06/2025 later in the day's sequence.
const char* const kMovimentos = R"(
INSERT INTO talmo_mat.movimento_estoque VALUES (1, 1, 4, 100, '2024-12-10 00:00:00', 10, 50, 10, 50);
INSERT INTO talmo_mat.movimento_estoque VALUES (2, 1, 4, 100, '2025-06-01 00:00:00', 5, 20, 15, 70);
INSERT INTO talmo_mat.movimento_estoque VALUES (3, 1, 4, 100, '2025-06-01 00:00:00', -3, -12, 12, 58);
INSERT INTO talmo_mat.nota_entrada VALUES (1, 1, 1, 1, 'F', '2024-12-01 00:00:00', 600);
INSERT INTO talmo_mat.item_entrada VALUES (1, 1, 100, 5, 'CX', 500, 50, NULL, 50, NULL, NULL);
INSERT INTO talmo_mat.nota_entrada VALUES (2, 1, 1, 1, 'F', '2025-03-01 00:00:00', 240);
INSERT INTO talmo_mat.item_entrada VALUES (2, 2, 100, 20, 'KG', 250, NULL, NULL, NULL, NULL, 10);
INSERT INTO talmo_mat.nota_entrada VALUES (3, 1, 1, 1, 'A', '2025-03-01 00:00:00', 999);
INSERT INTO talmo_mat.item_entrada VALUES (3, 3, 100, 1, 'KG', 999, NULL, NULL, NULL, NULL, NULL);
INSERT INTO talmo_mat.nota_entrada VALUES (4, 2, 1, 1, 'F', '2025-03-01 00:00:00', 999);
INSERT INTO talmo_mat.item_entrada VALUES (4, 4, 100, 1, 'KG', 999, NULL, NULL, NULL, NULL, NULL);
)";

// Evaluates one SQL expression through the engine under test and hands back the first column of
// the first row. A table-valued function has to be wrapped in a scalar subquery by the caller, so
// that finding nothing comes back as NULL and not as a missing row.
QVariant scalar(IncomeDb& db, const QString& expression) {
    QSqlQuery q(db.sql());
    // A result without a row counts as a failure just like an SQL error. ADD_FAILURE doesn't stop
    // the test, so the caller goes on with an invalid QVariant. That value also reads as null, but
    // the failure is already recorded, so a case expecting NULL can't hide a broken expression.
    if (!q.exec(QStringLiteral("SELECT ") + expression + QStringLiteral(" FROM talmo.dual")) || !q.next()) {
        ADD_FAILURE() << expression.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.value(0);
}

} // namespace

class Functions : public IncomeTest {};
INCOME_ENGINES(Functions);

// Movements 2 and 3 carry the same date, so the sequence number decides which is last: 01/06/2025
// must give 58 kg from movement 3, not 70 from movement 2. With nothing to find, the two functions
// differ: estoque_atual_almoxarifado gives 0, while the quantity from ppl_saldo_estoque_atual is
// NULL, as it is for company 2, which has no movement here.
TEST_P(Functions, StockBalancesAtTheEndOfADay) {
    db().exec(QString::fromUtf8(kMovimentos));
    const struct {
        const char* expression;
        double expected; // NAN: absent
    } cases[] = {
        {"estoque_atual_almoxarifado(100, 4, somar_dias('2024-12-09 00:00:00', 0))", 0},
        {"estoque_atual_almoxarifado(100, 4, somar_dias('2024-12-10 00:00:00', 0))", 50},
        {"estoque_atual_almoxarifado(100, 4, somar_dias('2025-06-02 00:00:00', -1))", 58},
        {"estoque_atual_almoxarifado(100, 8, somar_dias('2025-12-31 00:00:00', 0))", 0},
        {"(SELECT p.quantidade FROM ppl_saldo_estoque_atual(1, 4, 100, somar_dias('2025-01-01 00:00:00', -1)) p)", 10},
        {"(SELECT p.quantidade FROM ppl_saldo_estoque_atual(1, 4, 100, somar_dias('2025-12-31 00:00:00', 0)) p)", 12},
        {"(SELECT p.quantidade FROM ppl_saldo_estoque_atual(1, 4, 100, somar_dias('2024-12-09 00:00:00', 0)) p)", NAN},
        {"(SELECT p.quantidade FROM ppl_saldo_estoque_atual(2, 4, 100, somar_dias('2025-12-31 00:00:00', 0)) p)", NAN},
        {"(SELECT COUNT(*) FROM ppl_saldo_estoque_atual(1, 4, 100, somar_dias('2025-12-31 00:00:00', 0)) p)", 1},
    };
    for (const auto& c : cases) {
        const QVariant v = scalar(db(), QString::fromLatin1(c.expression));
        if (std::isnan(c.expected))
            EXPECT_TRUE(v.isNull()) << c.expression;
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected) << c.expression;
    }
}

// The one-probe balance gives what the two functions give apart, also when
// the warehouse's last movement is another company's (then the company's own
// last one holds its quantity) and when a company comes as a real.
TEST_P(Functions, OneProbeGivesTheQuantityAndTheBalanceOfTheTwoFunctions) {
    db().exec(QString::fromUtf8(kMovimentos));
    // From 01/09/2025 the warehouse's last movement belongs to company 2, with balances of 13
    // units and 62 kg. Company 1 must still show its own 12 units, while the 62 kg holds for the
    // whole warehouse. Company 3 never has a movement, so its quantity stays NULL.
    db().exec(QStringLiteral("INSERT INTO talmo_mat.movimento_estoque VALUES (4, 2, 4, 100, '2025-09-01 00:00:00', 1, "
                             "4, 13, 62)"));
    // A real comes only to SQLite, whose columns take any type; PostgreSQL's are integers.
    QList<const char*> companies = {"1", "2", "3"};
    if (!db().isPostgres())
        companies << "1.0";
    // The days fall just before, on and after the dates where a balance changes, so a comparison
    // that is off by one day shows up. Warehouse 8 has no movement on any of them.
    const char* const days[] = {"2024-12-09", "2024-12-10", "2025-06-01", "2025-08-31", "2025-09-01", "2025-12-31"};
    for (const char* company : companies)
        for (const char* warehouse : {"4", "8"})
            for (const char* day : days) {
                const QString args = QStringLiteral("%1, %2, 100, somar_dias('%3 00:00:00', 0)")
                                         .arg(QLatin1String(company), QLatin1String(warehouse), QLatin1String(day));
                SCOPED_TRACE(args.toStdString());
                const QVariant quantity = scalar(db(), QStringLiteral("(SELECT e.quantidade FROM dre_saldo_estoque(%1) e)").arg(args));
                const QVariant expectedQuantity =
                    scalar(db(), QStringLiteral("(SELECT p.quantidade FROM ppl_saldo_estoque_atual(%1) p)").arg(args));
                EXPECT_EQ(quantity.isNull(), expectedQuantity.isNull());
                EXPECT_DOUBLE_EQ(quantity.toDouble(), expectedQuantity.toDouble());
                const QVariant balance = scalar(db(), QStringLiteral("(SELECT e.valor FROM dre_saldo_estoque(%1) e)").arg(args));
                // The expected balance takes no company: it is the same for each company in the
                // loop. Company 3 in warehouse 4 on 31/12/2025 therefore has a NULL quantity
                // beside a balance of 62.
                const QVariant expectedBalance = scalar(
                    db(), QStringLiteral("estoque_atual_almoxarifado(100, %1, somar_dias('%2 00:00:00', 0))")
                              .arg(QLatin1String(warehouse), QLatin1String(day)));
                EXPECT_FALSE(balance.isNull());
                EXPECT_DOUBLE_EQ(balance.toDouble(), expectedBalance.toDouble());
                // SQLite takes the first row of a scalar subquery and ignores the others, so the
                // reads above wouldn't notice a duplicate row. The count also shows that a row
                // comes back when there is no movement at all.
                EXPECT_EQ(scalar(db(), QStringLiteral("(SELECT COUNT(*) FROM dre_saldo_estoque(%1) e)").arg(args)).toInt(), 1);
            }
    // The cases that take each way: the company's own movement last, another's, none.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("(SELECT e.quantidade FROM dre_saldo_estoque(1, 4, 100, "
                                                 "'2025-08-31 00:00:00') e)")).toDouble(), 12);
    // The loop only compares functions with each other, so an error they share would pass it.
    // These fixed values tie the result to the data: 12 comes from movement 3 although movement 4,
    // with 13, is later.
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("(SELECT e.quantidade FROM dre_saldo_estoque(1, 4, 100, "
                                                 "'2025-12-31 00:00:00') e)")).toDouble(), 12);
    EXPECT_DOUBLE_EQ(scalar(db(), QStringLiteral("(SELECT e.valor FROM dre_saldo_estoque(1, 4, 100, "
                                                 "'2025-12-31 00:00:00') e)")).toDouble(), 62);
    EXPECT_TRUE(scalar(db(), QStringLiteral("(SELECT e.quantidade FROM dre_saldo_estoque(1, 8, 100, "
                                            "'2025-12-31 00:00:00') e)")).isNull());
}

// The first item's 500, 50 and 50 make 600 over 5 x 12 = 60 kg; the second's 250 less 10 makes 240
// over 20 kg. Each excluded invoice has 1 kg at 999, so counting even one would lift 10.5 to about
// 22.7. Without a purchase up to the day, the cost is NULL, not 0. A unit or material with no
// conversion leaves the quantity as it is.
TEST_P(Functions, AverageCostAndConversionToTheStockUnit) {
    db().exec(QString::fromUtf8(kMovimentos));
    const struct {
        const char* expression;
        double expected; // NAN: absent
    } cases[] = {
        // 5 boxes of 12 kg for 600: 10 per kg; invoices of another state or company never count
        {"custo_medio(100, somar_dias('2024-12-31 00:00:00', 0), 1)", 10},
        // with 20 kg for 240 more: 840 / 80 kg
        {"custo_medio(100, somar_dias('2025-12-31 00:00:00', 0), 1)", 10.5},
        {"custo_medio(100, somar_dias('2024-11-30 00:00:00', 0), 1)", NAN},
        {"custo_medio(101, somar_dias('2025-12-31 00:00:00', 0), 1)", NAN},
        {"quantidade_convertida(100, 5, 'CX')", 60},
        {"quantidade_convertida(100, 5, 'KG')", 5},
        {"quantidade_convertida(101, 5, 'CX')", 5},
        {"quantidade_convertida(100, NULL, 'CX')", NAN},
    };
    for (const auto& c : cases) {
        const QVariant v = scalar(db(), QString::fromLatin1(c.expression));
        if (std::isnan(c.expected))
            EXPECT_TRUE(v.isNull()) << c.expression;
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected) << c.expression;
    }
}

// The time of day is dropped before the days are added: 01/03/2024 15:30 less one day is
// 29/02/2024 at midnight, and adding 0 days to 23:59:59 still moves it back to 00:00. The other
// cases cross a year's end in both directions.
TEST_P(Functions, DaysAddToTheDayOfADateTime) {
    const struct {
        const char* expression;
        QDate expected;
    } cases[] = {
        {"somar_dias('2025-01-01 00:00:00', -1)", QDate(2024, 12, 31)},
        {"somar_dias('2024-03-01 15:30:00', -1)", QDate(2024, 2, 29)},
        {"somar_dias('2025-12-31 00:00:00', 1)", QDate(2026, 1, 1)},
        {"somar_dias('2025-06-15 23:59:59', 0)", QDate(2025, 6, 15)},
    };
    for (const auto& c : cases) {
        const QVariant v = scalar(db(), QString::fromLatin1(c.expression));
        // SQLite has no date-time type of its own, so the value is converted first and the same
        // checks serve both engines.
        const QDateTime at = talmo::data::toDateTime(v);
        EXPECT_EQ(at.date(), c.expected) << c.expression;
        EXPECT_EQ(at.time(), QTime(0, 0)) << c.expression;
    }
    EXPECT_TRUE(scalar(db(), QStringLiteral("somar_dias(NULL, 1)")).isNull());
}

// SQLite refuses to close a connection that still holds prepared
// statements; the functions keep theirs until the connection closes.
TEST(SqliteFunctions, ConnectionClosesAfterTheFunctionsRan) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("f.db")).toUtf8().constData(), &db), SQLITE_OK);
    // The attached in-memory database supplies the talmo_mat schema name on a bare connection.
    // conversao_unidade stays empty on purpose: the conversion below has to look for a factor and
    // find none.
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "ATTACH ':memory:' AS talmo_mat;"
                  "CREATE TABLE talmo_mat.movimento_estoque (sequencial_movimento_estoque INTEGER PRIMARY KEY,"
                  " codigo_empresa, codigo_almoxarifado, codigo_material, data, quantidade,"
                  " quantidade_estoque, saldo_quantidade, saldo_estoque);"
                  "CREATE TABLE talmo_mat.conversao_unidade (codigo_material, unidade, fator);"
                  "INSERT INTO talmo_mat.movimento_estoque VALUES (1, 1, 4, 100, '2025-01-01 00:00:00', 1, 2, 1, 2);",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    talmo::server::registerReportFunctions(db);
    talmo::server::registerReportFunctions(db); // twice on one connection: no second set
    sqlite3_stmt* s = nullptr;
    // One statement calls all three functions, so each has run on this connection before it
    // closes.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT estoque_atual_almoxarifado(100, 4, '2025-12-31 00:00:00'),"
                                 " (SELECT quantidade FROM ppl_saldo_estoque_atual(1, 4, 100, '2025-12-31 00:00:00')),"
                                 " quantidade_convertida(100, 3, 'CX')",
                                 -1, &s, nullptr),
              SQLITE_OK);
    // Preparing the statement doesn't evaluate the functions; this step does.
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // The single movement gives 2 as the balance and 1 as the quantity, and the 3 boxes stay 3
    // because no factor is found.
    EXPECT_DOUBLE_EQ(sqlite3_column_double(s, 0), 2);
    EXPECT_DOUBLE_EQ(sqlite3_column_double(s, 1), 1);
    EXPECT_DOUBLE_EQ(sqlite3_column_double(s, 2), 3);
    // The test's own statement must go first, or it would keep the connection busy by itself and
    // the close below would say nothing about the functions' statements.
    sqlite3_finalize(s);
    // sqlite3_close returns SQLITE_BUSY while a statement is left. sqlite3_close_v2 would return
    // SQLITE_OK and put off the real close, so it can't replace this call here.
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}
