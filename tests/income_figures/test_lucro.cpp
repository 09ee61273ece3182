// Updated gross profit, net profit and the run that feeds them.
#include "fixtures.h"
#include "income_db.h"

#include <cmath>

using namespace talmo::income::test;
using namespace talmo::income::test::fixture;

namespace {

// Checks the profit statements from two sides. Qr_LucroBrutoAtualizado and Qr_LucroLiquido are
// first opened by name with hand-made parameters, and then the figures object runs the whole
// chain, where each statement takes its input from the ones before it. Fixture rows go in through
// db().exec before a statement is opened, and expectRow compares the one row that comes back with
// a list of columns. An absent value and a 0 are kept apart throughout, and bad data has to come
// back as error text instead of a figure.
const QDate kInicio(2025, 1, 1);
const QDate kFim(2025, 12, 31);


// Adds the four amounts to the company and dates that period() supplies. They are QVariants so
// that a test can pass QVariant() for an absent amount, which the statement treats differently
// from 0.0.
Params bruto(double empresa, QVariant receitas, QVariant estoqueInicial, QVariant compras, QVariant estoqueFinal) {
    Params p = period(empresa, kInicio, kFim);
    p.emplace_back(QStringLiteral("receitas_vendas"), receitas);
    p.emplace_back(QStringLiteral("estoque_inicial"), estoqueInicial);
    p.emplace_back(QStringLiteral("compras"), compras);
    p.emplace_back(QStringLiteral("estoque_final"), estoqueFinal);
    return p;
}

struct Expected {
    const char* column;
    double value; // NAN: absent
};

// ASSERT_EQ returns from this helper alone: on a wrong row count the columns are not read, the
// failure is recorded and the calling test goes on. Columns left out of the list are not compared.
void expectRow(talmo::data::Query& q, const std::vector<Expected>& expected) {
    ASSERT_EQ(q.recordCount(), 1);
    q.first();
    for (const Expected& e : expected) {
        // NAN is unequal even to itself, so absence has to be found with isnan before any
        // comparison. The tolerance absorbs binary rounding in sums such as 467.51 and still
        // catches a difference of one cent.
        if (std::isnan(e.value))
            EXPECT_TRUE(isNull(q, e.column)) << e.column;
        else
            EXPECT_NEAR(num(q, e.column), e.value, 1e-9) << e.column;
    }
}

} // namespace

class LucroBruto : public IncomeTest {};
INCOME_ENGINES(LucroBruto);

TEST_P(LucroBruto, EveryBranchCountsItsOwnRowsOfTheSelectedCompany) {
    db().exec(QString::fromUtf8(kFinanceiro));
    auto& q = db().open(QStringLiteral("Qr_LucroBrutoAtualizado"), bruto(1, 1000.0, 400.0, 300.0, 200.0));
    // The derived columns follow from the others. Net revenue is 1000 - 80 = 920, CMV is 400 + 300
    // - 75 - 200 = 425, and gross profit is 920 - 425 = 495. The updated profit is 495 - 4 + 10 -
    // 12.5 - 7 - 90 + 20 + 21.01 - 3 + 33 + 5 = 467.51, so a wrong sign on a single item shows in
    // the last column.
    expectRow(q, {{"RECEITAS_VENDAS", 1000},
                  {"DEVOLUCAO_VENDAS", 80},
                  {"RECEITA_LIQUIDA", 920},
                  {"ESTOQUE_INICIAL", 400},
                  {"COMPRAS", 300},
                  {"DEVOLUCAO_COMPRAS", 75}, // a note without its supplier still counts
                  {"ESTOQUE_FINAL", 200},
                  {"CMV", 425},
                  {"LUCRO_BRUTO", 495},
                  {"DESCONTOS_CONCEDIDOS", 4}, // not the settlement through an undefined credit
                  {"JUROS_COBRADOS", 10},      // 7 + (4 - 1) through the undefined credit
                  {"ABATIMENTO_CONCEDIDO", 12.5},
                  {"ABATIMENTO_ACORDO", 7},
                  {"BAIXA_CANCELAMENTO", 90},
                  {"BAIXA_CANCELAMENTO_PAGAR", 20}, // 30 x 200/300
                  {"DESCONTOS_OBTIDOS", 21.01},     // 15 x 2/3 + round(10.01 x 1/2, 2) + 9 x 2/3
                  {"JUROS_PAGOS", 3},
                  {"RECEITAS_DIVERSAS", 33},
                  {"AJUSTES_CC", 5},
                  {"LUCRO_BRUTO_ATUALIZADO", 467.51}});
}

TEST_P(LucroBruto, PurchaseReturnsAndRebatesBelongToTheirCompany) {
    db().exec(QString::fromUtf8(kFinanceiro));
    auto& q = db().open(QStringLiteral("Qr_LucroBrutoAtualizado"), bruto(2, 0.0, 0.0, 0.0, 0.0));
    // Company 2 has amounts far from those of company 1. A branch that lost its company filter
    // would mix them: sales returns would read 580 instead of 500 here, and instead of 80 in the
    // test above.
    expectRow(q, {{"DEVOLUCAO_VENDAS", 500},
                  {"DEVOLUCAO_COMPRAS", 1000},
                  {"ABATIMENTO_CONCEDIDO", 1000},
                  {"ABATIMENTO_ACORDO", 1000},
                  {"RECEITAS_DIVERSAS", 1000},
                  {"BAIXA_CANCELAMENTO", 0},
                  {"DESCONTOS_OBTIDOS", 0},
                  {"AJUSTES_CC", 999}});
}

TEST_P(LucroBruto, WithNothingInThePeriodTheFinancialItemsAreZero) {
    auto& q = db().open(QStringLiteral("Qr_LucroBrutoAtualizado"), bruto(1, 1000.0, 400.0, 300.0, 200.0));
    const double n = NAN;
    // With no documents the two returns are absent, yet the sums built on them take them as 0: net
    // revenue stays 1000 and CMV is 400 + 300 - 200 = 500. The financial items checked here read 0
    // instead of being absent.
    expectRow(q, {{"DEVOLUCAO_VENDAS", n},
                  {"RECEITA_LIQUIDA", 1000},
                  {"DEVOLUCAO_COMPRAS", n},
                  {"CMV", 500},
                  {"LUCRO_BRUTO", 500},
                  {"DESCONTOS_CONCEDIDOS", 0},
                  {"JUROS_COBRADOS", 0},
                  {"AJUSTES_CC", 0},
                  {"LUCRO_BRUTO_ATUALIZADO", 500}});

    // Absent parameters stay absent in their columns and count as 0.
    auto& q0 =
        db().open(QStringLiteral("Qr_LucroBrutoAtualizado"), bruto(0, QVariant(), QVariant(), 300.0, QVariant()));
    expectRow(q0, {{"RECEITAS_VENDAS", n}, {"ESTOQUE_INICIAL", n}, {"CMV", 300}, {"LUCRO_BRUTO", -300}});
}

TEST_P(LucroBruto, BadDataStopsTheStatement) {
    // Each case holds one defect, and the amounts passed as parameters are all 0.0, so the error
    // has to come from the rows. A payable's value is a divisor when an amount is shared out, as
    // in 30 x 200/300, which is why a value of 0 must stop the statement.
    const struct {
        const char* what;
        const char* fixture;
    } cases[] = {
        {"collection instruction that is not a number", R"(
INSERT INTO talmo_fin.titulo_receber VALUES (70, 1, 1, 1, 1, 400, 'F', '2025-01-10 00:00:00', 500);
INSERT INTO talmo_fin.instrucao_titulo VALUES (1, 70, 10, '2025-06-01 00:00:00', '12,5 reais');
)"},
        {"commercial agreement that is not a number", R"(
INSERT INTO talmo_fin.titulo_receber VALUES (70, 1, 1, 1, 1, 400, 'F', '2025-01-10 00:00:00', 500);
INSERT INTO talmo_fin.instrucao_titulo VALUES (1, 70, 36, '2025-06-01 00:00:00', 'x');
)"},
        {"payable occurrence that is not a number", R"(
INSERT INTO talmo_fin.titulo_pagar VALUES (80, 1, 1, NULL, 'N', '2025-05-01 00:00:00', 300);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (80, 80, 57, NULL, 200);
INSERT INTO talmo_fin.historico_ocorrencia VALUES (1, 80, 5, '2025-06-01 00:00:00', 'nove');
)"},
        {"settled payable of value 0", R"(
INSERT INTO talmo_fin.titulo_pagar VALUES (80, 1, 1, NULL, 'N', '2025-05-01 00:00:00', 0);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (80, 80, 57, NULL, 200);
INSERT INTO talmo_fin.movimento_bancario VALUES (31, 1, 2, 1, NULL, NULL, 'P', '2025-06-01 00:00:00', 290);
INSERT INTO talmo_fin.pagamento_titulo VALUES (30, 80, 31, 1, '2025-06-01 00:00:00', 290, 10, 5, 1, 2);
)"},
        {"cancelled payable of value 0", R"(
INSERT INTO talmo_fin.titulo_pagar VALUES (80, 1, 1, NULL, 'N', '2025-05-01 00:00:00', 0);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (80, 80, 57, NULL, 200);
INSERT INTO talmo_fin.pagamento_fatura VALUES (1, 80, 2, '2025-06-01 00:00:00', 30);
)"},
    };
    for (const auto& c : cases) {
        // The cases reuse the same keys, such as title 70 or 80, so the rows of the case before
        // have to go first.
        db().reset();
        db().exec(QString::fromUtf8(c.fixture));
        EXPECT_FALSE(db().openError(QStringLiteral("Qr_LucroBrutoAtualizado"), bruto(1, 0.0, 0.0, 0.0, 0.0)).isEmpty())
            << c.what;
    }
}

class LucroLiquido : public IncomeTest {};
INCOME_ENGINES(LucroLiquido);

TEST_P(LucroLiquido, NetProfitAndItsShareOfSales) {
    const double n = NAN;
    // Expenses arrive as a negative number and are added: 3000 + (-1000) = 2000, and 2000 / 8000
    // is 25 %. With sales of 0 or absent the share is 0 instead of a division error. In binary,
    // 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which would give a huge percentage if it were not
    // taken as zero.
    const struct {
        QVariant lucroBruto, totalDespesas, valorVenda;
        double liquido, percentual;
    } cases[] = {
        {3000.0, -1000.0, 8000.0, 2000, 25},
        {3000.0, -1000.0, 0.0, 2000, 0},
        {3000.0, -1000.0, QVariant(), 2000, 0},
        {QVariant(), QVariant(), 100.0, 0, 0},
        {-500.0, 100.0, 800.0, -400, -50},
        {1.0, 0.0, 3.0, 1, 100.0 / 3.0},
        // sales that cancel in decimals, added in binary floating point
        {3000.0, -1000.0, 0.1 + 0.2 - 0.3, 2000, 0},
    };
    for (const auto& c : cases) {
        auto& q = db().open(QStringLiteral("Qr_LucroLiquido"), {{QStringLiteral("LUCRO_BRUTO"), c.lucroBruto},
                                                                {QStringLiteral("TOTAL_DESPESAS"), c.totalDespesas},
                                                                {QStringLiteral("valor_venda"), c.valorVenda}});
        // An absent gross profit stays absent in its own column while the net profit computed from
        // it counts it as 0.
        expectRow(q, {{"LUCRO_BRUTO", c.lucroBruto.isValid() ? c.lucroBruto.toDouble() : n},
                      {"LUCRO_LIQUIDO", c.liquido},
                      {"TRANSF_LUCROS_PREJUIZOS", c.liquido},
                      {"SALDO_APURADO_PERIODO", 0},
                      {"PERC_SOBRE_FATURAMENTO", c.percentual}});
    }
}

// The run: order, feeding and the stop when the movement is empty.
class Run : public IncomeTest {};
INCOME_ENGINES(Run);

TEST_P(Run, FeedsEachStatementWithTheFiguresBeforeIt) {
    db().exec(QStringLiteral(R"(
INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2025-04-01 00:00:00', 8000);
INSERT INTO talmo_fin.titulo_receber VALUES (72, 1, 1, 1, 1, 400, 'D', '2025-02-10 00:00:00', 500);
INSERT INTO talmo_fin.movimento_bancario VALUES (1, 1, 2, 1, 300, 1, 'M', '2025-02-01 00:00:00', 1000);
)"));
    auto& f = db().figures();
    talmo::income::RunParameters p{1, QDate(2025, 1, 1).startOfDay(), QDate(2025, 12, 31).startOfDay(), true};
    ASSERT_TRUE(f.run(p));
    EXPECT_DOUBLE_EQ(num(f.stockAndSales(), "RECEITAS_VENDAS"), 8000);
    EXPECT_DOUBLE_EQ(num(f.expenses(), "VALOR_TOTAL"), -1000);
    EXPECT_EQ(num(f.expenses(), "CODIGO_OBJETO_CUSTO"), 1); // broken down
    EXPECT_DOUBLE_EQ(num(f.grossProfit(), "RECEITAS_VENDAS"), 8000);
    // The second receivable, of 500, raises the updated gross profit to 8500 but stays out of the
    // sales, which remain 8000.
    EXPECT_DOUBLE_EQ(num(f.grossProfit(), "LUCRO_BRUTO_ATUALIZADO"), 8500);
    EXPECT_DOUBLE_EQ(num(f.netProfit(), "LUCRO_BRUTO"), 8500);
    EXPECT_DOUBLE_EQ(num(f.netProfit(), "LUCRO_LIQUIDO"), 7500);
    // The share is taken over sales, not over the updated gross profit: 7500 / 8000 is 93.75 %.
    EXPECT_DOUBLE_EQ(num(f.netProfit(), "PERC_SOBRE_FATURAMENTO"), 93.75);

    // A later period has no movement: the run stops and the other three keep
    // the rows of the first run.
    p.periodStart = QDate(2024, 1, 1).startOfDay();
    p.periodEnd = QDate(2024, 12, 31).startOfDay();
    EXPECT_FALSE(f.run(p));
    // The first statement is opened again before the run stops, so it is active with no rows,
    // unlike the others, which were not reopened.
    EXPECT_TRUE(f.stockAndSales().active());
    EXPECT_EQ(f.stockAndSales().recordCount(), 0);
    EXPECT_DOUBLE_EQ(num(f.netProfit(), "LUCRO_LIQUIDO"), 7500);
    EXPECT_DOUBLE_EQ(num(f.expenses(), "VALOR_TOTAL"), -1000);
}

TEST_P(Run, ExpensesAloneDoNotMakeAReportAndNoExpenseReadsAsZero) {
    db().exec(QStringLiteral(
        "INSERT INTO talmo_fin.movimento_bancario VALUES (1, 1, 2, 1, 300, 1, 'M', '2025-02-01 00:00:00', 1000);\n"));
    auto& f = db().figures();
    talmo::income::RunParameters p{1, QDate(2025, 1, 1).startOfDay(), QDate(2025, 12, 31).startOfDay(), false};
    EXPECT_FALSE(f.run(p));

    db().reset();
    db().exec(QStringLiteral(
        "INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2025-04-01 00:00:00', 200);\n"));
    // The same figures object is used before and after the reset. One sale is enough for a report:
    // with no expense row the net profit is the full 200, which is 100 % of sales.
    ASSERT_TRUE(f.run(p));
    EXPECT_EQ(f.expenses().recordCount(), 0);
    EXPECT_DOUBLE_EQ(num(f.netProfit(), "LUCRO_LIQUIDO"), 200);
    EXPECT_DOUBLE_EQ(num(f.netProfit(), "PERC_SOBRE_FATURAMENTO"), 100);
}
