// The expense statement: branches, cost objects, numbering, shares, company 0.
#include "fixtures.h"
#include "income_db.h"

#include <cmath>

using namespace talmo::income::test;
using namespace talmo::income::test::fixture;

namespace {

// Checks the expense query against amounts worked out by hand from the fixture rows. A test
// inserts its rows, builds parameters with despesa() and opens the query; expectLines() then walks
// the result from the first row, so the order of the lines is checked along with their values.
// Rows must be inserted before the query is opened, because that is when it reads them. The last
// two tests need the opposite result: the query has to refuse to open.
const QDate kInicio(2025, 1, 1);
const QDate kFim(2025, 12, 31);


// One expected row. NAN stands for a database null, which is not the same as an amount of 0.
struct Line {
    int conta;
    double codigoObjeto; // NAN: absent
    const char* descricaoObjeto;
    double credito; // NAN: absent
    double debito;  // NAN: absent
    double saldo;
    double percentual;
    int linha;
    double percentualObjeto;
};

void expectLines(talmo::data::Query& q, const std::vector<Line>& lines, double total) {
    // A wrong row count leaves this helper at once, so the loop does not read past the last row.
    ASSERT_EQ(q.recordCount(), int(lines.size()));
    q.first();
    for (const Line& l : lines) {
        SCOPED_TRACE(l.conta);
        EXPECT_EQ(num(q, "CODIGO_EMPENHO"), l.conta);
        // NaN compares unequal even to itself, so an absent value needs its own null check.
        if (std::isnan(l.codigoObjeto))
            EXPECT_TRUE(isNull(q, "CODIGO_OBJETO_CUSTO"));
        else
            EXPECT_EQ(num(q, "CODIGO_OBJETO_CUSTO"), l.codigoObjeto);
        EXPECT_EQ(text(q, "DESCRICAO_OBJETO_CUSTO"), QString::fromUtf8(l.descricaoObjeto));
        if (std::isnan(l.credito))
            EXPECT_TRUE(isNull(q, "CREDITO"));
        else
            EXPECT_DOUBLE_EQ(num(q, "CREDITO"), l.credito);
        if (std::isnan(l.debito))
            EXPECT_TRUE(isNull(q, "DEBITO"));
        else
            EXPECT_DOUBLE_EQ(num(q, "DEBITO"), l.debito);
        EXPECT_DOUBLE_EQ(num(q, "SALDO"), l.saldo);
        // The statement's total is repeated on each row.
        EXPECT_DOUBLE_EQ(num(q, "VALOR_TOTAL"), total);
        EXPECT_DOUBLE_EQ(num(q, "PERCENTUAL"), l.percentual);
        EXPECT_EQ(num(q, "LINHA_OBJETO_CUSTO"), l.linha);
        EXPECT_DOUBLE_EQ(num(q, "PERCENTUAL_OBJETO_CUSTO"), l.percentualObjeto);
        q.next();
    }
}

Params despesa(double empresa, int listar) {
    Params p = period(empresa, kInicio, kFim);
    p.emplace_back(QStringLiteral("listar_objeto_custo"), listar);
    return p;
}

} // namespace

class Despesa : public IncomeTest {};
INCOME_ENGINES(Despesa);

TEST_P(Despesa, WithoutBreakdownEveryLineHasNoCostObjectAndLinesRunFromOne) {
    db().exec(QString::fromUtf8(kDespesas));
    auto& q = db().open(QStringLiteral("Qr_DespesaContabil"), despesa(1, 0));
    // A share is SALDO over VALOR_TOTAL, to five decimals: -1150 / -1300 gives 88.46154. A credit
    // runs against the negative total, so 200 / -1300 gives a negative share, -15.38462.
    const double n = NAN;
    // 300: movement 1 (account from its history) + advance 150; 301: movement
    // 11 + payment 500 x 600/1000; 302: a credit. The filtered movements
    // (transfer, account 66, origin P or absent, kind S, no account, company
    // 2, outside the period), account 57, loan account 49 and payables of
    // origin A or none count nowhere.
    expectLines(q,
                {{300, n, "SEM OBJETO DE CUSTO", n, 1150, -1150, 88.46154, 1, 100},
                 {301, n, "SEM OBJETO DE CUSTO", n, 350, -350, 26.92308, 2, 100},
                 {302, n, "SEM OBJETO DE CUSTO", 200, n, 200, -15.38462, 3, 100}},
                -1300);
    q.first();
    EXPECT_EQ(text(q, "CONTA_CONTABIL"), QStringLiteral("ALUGUEL"));
}

TEST_P(Despesa, BreakdownPutsCodedCostObjectsFirstAndNumbersLinesInTheirOrder) {
    db().exec(QString::fromUtf8(kDespesas));
    auto& q = db().open(QStringLiteral("Qr_DespesaContabil"), despesa(1, 1));
    const double n = NAN;
    // Account 301 splits into 50 and 300, one line per cost object, and LINHA_OBJETO_CUSTO starts
    // again at 1 with each object. PERCENTUAL_OBJETO_CUSTO belongs to the whole object and has
    // three decimals: (-1150 - 50) / -1300 gives 92.308 on both lines of object 1.
    expectLines(q,
                {{300, 1, "ADMINISTRATIVO", n, 1150, -1150, 88.46154, 1, 92.308},
                 {301, 1, "ADMINISTRATIVO", n, 50, -50, 3.84615, 2, 92.308},
                 {301, 2, "COMERCIAL", n, 300, -300, 23.07692, 1, 23.077},
                 {302, n, "SEM OBJETO DE CUSTO", 200, n, 200, -15.38462, 1, -15.385}},
                -1300);
}

TEST_P(Despesa, CompanyZeroCoversEveryCompany) {
    db().exec(QString::fromUtf8(kDespesas));
    auto& q = db().open(QStringLiteral("Qr_DespesaContabil"), despesa(0, 0));
    ASSERT_EQ(q.recordCount(), 3);
    ASSERT_TRUE(locate(q, "CODIGO_EMPENHO", 301));
    // 350 from company 1 plus 300 from company 2; the total moves likewise from -1300 to -1600.
    EXPECT_DOUBLE_EQ(num(q, "DEBITO"), 650); // company 2's movement joins
    EXPECT_DOUBLE_EQ(num(q, "VALOR_TOTAL"), -1600);

    auto& q2 = db().open(QStringLiteral("Qr_DespesaContabil"), despesa(2, 0));
    ASSERT_EQ(q2.recordCount(), 1);
    EXPECT_DOUBLE_EQ(num(q2, "SALDO"), -300);
    EXPECT_DOUBLE_EQ(num(q2, "PERCENTUAL"), 100);

    // With no lines there is no share to divide, so the query opens empty instead of failing.
    EXPECT_EQ(db().open(QStringLiteral("Qr_DespesaContabil"), despesa(3, 0)).recordCount(), 0);
}

TEST_P(Despesa, ABalanceOfZeroWithLinesIsAZeroDivisor) {
    // A debit and a credit of 100 on account 300 leave one line with a total of 0.
    db().exec(QStringLiteral(
        "INSERT INTO talmo_fin.movimento_bancario VALUES (1, 1, 2, 1, 300, NULL, 'M', '2025-02-01 00:00:00', 100);\n"
        "INSERT INTO talmo_fin.movimento_bancario VALUES (2, 1, 1, 1, 300, NULL, 'M', '2025-02-01 00:00:00', 100);\n"));
    EXPECT_FALSE(db().openError(QStringLiteral("Qr_DespesaContabil"), despesa(1, 0)).isEmpty());
}

// Credits of 0.1 and 0.2 against a debit of 0.3: the balance is zero in
// decimals, so the shares have a zero divisor on every engine.
TEST_P(Despesa, ABalanceThatCancelsInDecimalsIsAZeroDivisor) {
    // In binary floating point 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which would pass as a divisor
    // and give absurd shares. Only a decimal sum reaches exactly zero.
    db().exec(QStringLiteral(
        "INSERT INTO talmo_fin.movimento_bancario VALUES (1, 1, 1, 1, 300, NULL, 'M', '2025-02-01 00:00:00', 0.1);\n"
        "INSERT INTO talmo_fin.movimento_bancario VALUES (2, 1, 1, 1, 300, NULL, 'M', '2025-02-02 00:00:00', 0.2);\n"
        "INSERT INTO talmo_fin.movimento_bancario VALUES (3, 1, 2, 1, 300, NULL, 'M', '2025-02-03 00:00:00', 0.3);\n"));
    for (int listar : {0, 1}) {
        EXPECT_FALSE(db().openError(QStringLiteral("Qr_DespesaContabil"), despesa(1, listar)).isEmpty()) << listar;
    }
}
