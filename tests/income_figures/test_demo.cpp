// The demo year: both engines give the same figures, and company 1's report
// has a figure on every line.
#include "figures/figures_json.h"
#include "income_db.h"
#include "income_demo.h"

#include <QSqlError>

using namespace talmo::income;
using namespace talmo::income::test;

namespace {

// Both dates are midnights, so the period ends at the first moment of 31 December 2025. A run
// without data gives the plain text "no data" in place of JSON.
QByteArray figuresOf(IncomeDb& db, double empresa, bool objetoCusto) {
    RunParameters p{empresa, QDate(2025, 1, 1).startOfDay(), QDate(2025, 12, 31).startOfDay(), objetoCusto};
    if (!db.figures().run(p))
        return QByteArrayLiteral("no data");
    db.figures().openCompanies();
    return figuresJson(db.figures());
}

// The first line where two JSON texts differ, with a little context.
std::string firstDifference(const QByteArray& a, const QByteArray& b) {
    const QList<QByteArray> la = a.split('\n');
    const QList<QByteArray> lb = b.split('\n');
    // Going on to the greater length makes a text that merely stops early count as different: with
    // 3 lines against 5, index 3 reads <end> on the shorter side.
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QByteArray x = i < la.size() ? la[i] : QByteArray("<end>");
        const QByteArray y = i < lb.size() ? lb[i] : QByteArray("<end>");
        if (x != y) {
            QByteArray context;
            for (qsizetype j = std::max<qsizetype>(0, i - 6); j < i; ++j)
                context += la[j] + '\n';
            return (context + "sqlite:     " + x + "\npostgresql: " + y).toStdString();
        }
    }
    return {};
}

// Gives nullptr when the engine cannot be had, which the caller must check. The reset comes before
// the load, so that rows left by an earlier test are not mixed with the demo.
IncomeDb* loadedDemo(const std::string& engine) {
    QString why;
    IncomeDb* db = IncomeDb::get(engine, &why);
    if (!db)
        return nullptr;
    db->reset();
    QSqlDatabase sql = db->sql();
    demo::populate(sql, demo::Options{});
    return db;
}

} // namespace

TEST(Demo, BothEnginesGiveTheSameFigures) {
    IncomeDb* sqlite = loadedDemo("sqlite");
    ASSERT_NE(sqlite, nullptr);
    const struct {
        double empresa;
        bool objetoCusto;
    } runs[] = {{1, false}, {1, true}, {2, true}};
    std::vector<QByteArray> onSqlite;
    // Kept in the order of runs, so that onSqlite[i] belongs to runs[i] in the comparison below.
    for (const auto& r : runs)
        onSqlite.push_back(figuresOf(*sqlite, r.empresa, r.objetoCusto));

    IncomeDb* postgres = loadedDemo("postgresql");
    if (!postgres) {
        // With TALMO_REQUIRE_PG set to 1 an absent cluster fails the test, so a machine meant to
        // have PostgreSQL cannot pass without comparing.
        if (qEnvironmentVariable("TALMO_REQUIRE_PG") == "1")
            FAIL() << "no PostgreSQL cluster";
        GTEST_SKIP() << "no PostgreSQL cluster (TALMO_TEST_PG)";
    }
    for (size_t i = 0; i < std::size(runs); ++i) {
        const QByteArray pg = figuresOf(*postgres, runs[i].empresa, runs[i].objetoCusto);
        // Two runs without data would compare as equal, so the next check means something only
        // together with this one.
        EXPECT_NE(pg, QByteArrayLiteral("no data"));
        EXPECT_EQ(firstDifference(onSqlite[i], pg), std::string()) << "company " << runs[i].empresa;
    }
}

class DemoLines : public IncomeTest {};
INCOME_ENGINES(DemoLines);

TEST_P(DemoLines, Company1HasAFigureOnEveryLine) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    auto& f = db().figures();
    ASSERT_TRUE(f.run({1, QDate(2025, 1, 1).startOfDay(), QDate(2025, 12, 31).startOfDay(), true}));

    auto& bruto = f.grossProfit();
    // Walking the field names covers every column of the data set, with no list to keep up here.
    for (const QString& column : bruto.fieldNames())
        EXPECT_NE(bruto.field(column).asFloat(), 0.0) << column.toStdString();
    EXPECT_NE(num(f.netProfit(), "LUCRO_LIQUIDO"), 0.0);
    EXPECT_NE(num(f.netProfit(), "PERC_SOBRE_FATURAMENTO"), 0.0);

    auto& relatorio = f.stockAndSales();
    // One row is enough to set a flag, and different rows may set different flags.
    bool stock = false, purchases = false, sales = false, loose = false;
    for (relatorio.first(); !relatorio.eof(); relatorio.next()) {
        stock = stock || num(relatorio, "VALOR_ESTOQUE_INICIAL") != 0;
        purchases = purchases || num(relatorio, "COMPRA_VALOR") != 0;
        sales = sales || num(relatorio, "VENDA_VALOR") != 0;
        loose = loose || text(relatorio, "NOME_GRUPO") == QStringLiteral("TITULOS AVULSOS");
    }
    EXPECT_TRUE(stock && purchases && sales && loose);

    auto& despesa = f.expenses();
    // A row sets either coded or uncoded, so at least two rows are needed: one with a cost object
    // code and one without.
    bool coded = false, uncoded = false, credit = false;
    for (despesa.first(); !despesa.eof(); despesa.next()) {
        (isNull(despesa, "CODIGO_OBJETO_CUSTO") ? uncoded : coded) = true;
        credit = credit || !isNull(despesa, "CREDITO");
    }
    EXPECT_TRUE(coded && uncoded && credit);
}
