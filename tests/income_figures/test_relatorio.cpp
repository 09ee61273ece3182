// Company list and the movement of goods by family and group.
#include "fixtures.h"
#include "income_db.h"

using namespace talmo::income::test;
using namespace talmo::income::test::fixture;

namespace {

// Checks the company list and Qr_Relatorio, which brings stock, purchases and sales together in
// one row per family and group and repeats the overall totals on each row. The fixtures kEstoque,
// kCompras and kVendas are loaded one at a time to pin down each branch, then together to show
// that the branches add up by group. The rows are read by position, so the order of the result is
// part of what is checked. The last tests cover divisors of zero and sums that cancel out.
const QDate kInicio(2025, 1, 1);
const QDate kFim(2025, 12, 31);




} // namespace

class Empresas : public IncomeTest {};
INCOME_ENGINES(Empresas);

// The code is padded to two digits after a blank, so 1 becomes "( 01)". Company 120 does not fit
// the mask and its digits turn into "###", as to_char does on overflow, while CODIGO_EMPRESA still
// holds the real number.
TEST_P(Empresas, ListsPermittedCompaniesWithTheCodeMaskedLikeToChar) {
    auto& q = db().open(QStringLiteral("Q_Empresa"), {});
    ASSERT_EQ(q.recordCount(), 3);
    const struct {
        int codigo;
        const char* razao;
        const char* descricao;
    } expected[] = {
        {1, "( 01) ALFA DISTRIBUIDORA", "ALFA DISTRIBUIDORA"},
        {2, "( 02) BETA COMERCIO", "BETA COMERCIO"},
        {120, "(###) OMEGA CODIGO LONGO", "OMEGA CODIGO LONGO"},
    };
    q.first();
    // Steps through the rows without testing for the end, which is sound because the count was
    // asserted to be 3 first.
    for (const auto& e : expected) {
        EXPECT_EQ(q.field(QStringLiteral("CODIGO_EMPRESA")).asInteger(), e.codigo);
        EXPECT_EQ(text(q, "RAZAO_SOCIAL"), QString::fromUtf8(e.razao));
        EXPECT_EQ(text(q, "DESCRICAO"), QString::fromUtf8(e.descricao));
        q.next();
    }
}

class Relatorio : public IncomeTest {};
INCOME_ENGINES(Relatorio);

TEST_P(Relatorio, StockCountsWarehouses4And8OfTheCompanyAtTheDayBeforeAndTheEnd) {
    db().exec(QString::fromUtf8(kEstoque));
    auto& q = db().open(QStringLiteral("Qr_Relatorio"), period(1, kInicio, kFim));
    ASSERT_EQ(q.recordCount(), 2); // groups of materials 100 and 101 only

    q.first();
    EXPECT_EQ(num(q, "CODIGO_FAMILIA"), 10);
    EXPECT_EQ(num(q, "CODIGO_GRUPO"), 1);
    EXPECT_EQ(text(q, "NOME_GRUPO"), QStringLiteral("REFRIGERANTES"));
    EXPECT_DOUBLE_EQ(num(q, "QUANTIDADE_ESTOQUE_INICIAL"), 10);
    EXPECT_DOUBLE_EQ(num(q, "PESO_ESTOQUE_INICIAL"), 50);
    EXPECT_DOUBLE_EQ(num(q, "VALOR_ESTOQUE_INICIAL"), 500);   // 50 kg at 10
    EXPECT_DOUBLE_EQ(num(q, "QUANTIDADE_ESTOQUE_FINAL"), 15); // movement of 2026 not counted
    EXPECT_DOUBLE_EQ(num(q, "PESO_ESTOQUE_FINAL"), 70);
    EXPECT_DOUBLE_EQ(num(q, "VALOR_ESTOQUE_FINAL"), 700);
    for (const char* f :
         {"COMPRA_QUANTIDADE", "COMPRA_PESO", "COMPRA_VALOR", "VENDA_QUANTIDADE", "VENDA_PESO", "VENDA_VALOR"})
        EXPECT_EQ(num(q, f), 0) << f;

    // Material 101 has no movement before the period: no stock row, so the
    // opening units are absent while weight and value read 0. It has two
    // products, so it counts twice.
    q.next();
    EXPECT_EQ(num(q, "CODIGO_GRUPO"), 2);
    EXPECT_TRUE(isNull(q, "QUANTIDADE_ESTOQUE_INICIAL"));
    EXPECT_EQ(num(q, "PESO_ESTOQUE_INICIAL"), 0);
    EXPECT_EQ(num(q, "VALOR_ESTOQUE_INICIAL"), 0);
    EXPECT_DOUBLE_EQ(num(q, "QUANTIDADE_ESTOQUE_FINAL"), 6);
    EXPECT_DOUBLE_EQ(num(q, "PESO_ESTOQUE_FINAL"), 12);
    // The doubled count carries through to the value: 3 units and 6 kg counted twice give 6 units
    // and 12 kg, and 12 kg at 15 is 180.
    EXPECT_DOUBLE_EQ(num(q, "VALOR_ESTOQUE_FINAL"), 180); // 60 / 4 kg = 15 per kg

    // The totals belong to the whole report and not to the row: opening 500 + 0 = 500 and closing
    // 700 + 180 = 880, the same on both rows.
    for (q.first(); !q.eof(); q.next()) {
        EXPECT_DOUBLE_EQ(num(q, "ESTOQUE_INICIAL"), 500);
        EXPECT_DOUBLE_EQ(num(q, "ESTOQUE_FINAL"), 880);
        EXPECT_EQ(num(q, "RECEITAS_VENDAS"), 0);
        EXPECT_EQ(num(q, "COMPRAS"), 0);
    }
}

// Stock is a balance, not a movement of the period. Company 2 has none and gets no row, while
// company 1 still gets its two groups in 2030, when nothing moves.
TEST_P(Relatorio, NothingForTheCompanyGivesNoRow) {
    db().exec(QString::fromUtf8(kEstoque));
    EXPECT_EQ(db().open(QStringLiteral("Qr_Relatorio"), period(2, kInicio, kFim)).recordCount(), 0);
    EXPECT_EQ(
        db().open(QStringLiteral("Qr_Relatorio"), period(1, QDate(2030, 1, 1), QDate(2030, 12, 31))).recordCount(), 2)
        << "stock stays at the end of a later period";
}

TEST_P(Relatorio, PurchasesSplitTheValueByTitleAndAllocationOfTheSelectedCompany) {
    db().exec(QString::fromUtf8(kCompras));
    auto& q = db().open(QStringLiteral("Qr_Relatorio"), period(1, kInicio, kFim));
    ASSERT_EQ(q.recordCount(), 2);
    q.first();
    EXPECT_EQ(num(q, "CODIGO_FAMILIA"), 10);
    EXPECT_DOUBLE_EQ(num(q, "COMPRA_QUANTIDADE"), 20); // once per title with an account-57 allocation
    EXPECT_DOUBLE_EQ(num(q, "COMPRA_PESO"), 240);      // boxes of 12
    // The invoice item of 600 is first split by title, 0.6 and 0.4, and then by the part of each
    // title allocated to account 57, 0.75 and 1. That gives 270 + 240 = 510. Quantity and weight
    // are not split this way: 20 boxes of 12 make 240.
    EXPECT_DOUBLE_EQ(num(q, "COMPRA_VALOR"), 510);     // 600 x 0.6 x 0.75 + 600 x 0.4 x 1
    q.next();
    EXPECT_EQ(num(q, "CODIGO_FAMILIA"), 20);
    EXPECT_DOUBLE_EQ(num(q, "COMPRA_QUANTIDADE"), 200);
    EXPECT_DOUBLE_EQ(num(q, "COMPRA_PESO"), 200);
    EXPECT_DOUBLE_EQ(num(q, "COMPRA_VALOR"), 340);
    // 510 + 340 = 850, the sum over both rows although it is read on the second.
    EXPECT_DOUBLE_EQ(num(q, "COMPRAS"), 850);
    // A row that comes from purchases reads 0 for its opening units, while the stock test expects
    // the same column to be absent for a material without earlier movement.
    EXPECT_EQ(num(q, "QUANTIDADE_ESTOQUE_INICIAL"), 0);

    // Company 2 sees its own invoice, not company 1's.
    auto& q2 = db().open(QStringLiteral("Qr_Relatorio"), period(2, kInicio, kFim));
    ASSERT_EQ(q2.recordCount(), 1);
    EXPECT_EQ(num(q2, "CODIGO_GRUPO"), 2);
    EXPECT_DOUBLE_EQ(num(q2, "COMPRA_VALOR"), 200);
}

TEST_P(Relatorio, SalesSplitNotesByReceivableAndListLooseReceivablesLast) {
    db().exec(QString::fromUtf8(kVendas));
    auto& q = db().open(QStringLiteral("Qr_Relatorio"), period(1, kInicio, kFim));
    ASSERT_EQ(q.recordCount(), 3);
    q.first();
    EXPECT_EQ(num(q, "CODIGO_FAMILIA"), 10);
    EXPECT_DOUBLE_EQ(num(q, "VENDA_QUANTIDADE"), 10); // the note's item once per receivable
    EXPECT_DOUBLE_EQ(num(q, "VENDA_PESO"), 120);
    // The receivables share out the note's item, so the value is 180 + 120 = 300 and not the full
    // amount once per receivable, as happens with the quantity.
    EXPECT_DOUBLE_EQ(num(q, "VENDA_VALOR"), 300); // 240 x 3/4 + 160 x 3/4
    q.next();
    EXPECT_EQ(num(q, "CODIGO_FAMILIA"), 20);
    EXPECT_DOUBLE_EQ(num(q, "VENDA_QUANTIDADE"), 4);
    EXPECT_DOUBLE_EQ(num(q, "VENDA_VALOR"), 100);
    q.next();
    // Receivables without a note have no family or group, so both codes are null and the row has
    // to sort after the numbered ones on each engine. Its 50 still counts in the total: 300 + 100
    // + 50 = 450.
    EXPECT_TRUE(isNull(q, "CODIGO_FAMILIA"));
    EXPECT_TRUE(isNull(q, "CODIGO_GRUPO"));
    EXPECT_EQ(text(q, "NOME_GRUPO"), QStringLiteral("TITULOS AVULSOS"));
    EXPECT_TRUE(isNull(q, "VENDA_QUANTIDADE"));
    EXPECT_TRUE(isNull(q, "VENDA_PESO"));
    EXPECT_DOUBLE_EQ(num(q, "VENDA_VALOR"), 50);
    for (q.first(); !q.eof(); q.next())
        EXPECT_DOUBLE_EQ(num(q, "RECEITAS_VENDAS"), 450);
}

TEST_P(Relatorio, BranchesAddUpPerGroupWithTheTotalsOnEveryRow) {
    db().exec(QString::fromUtf8(kEstoque));
    db().exec(QString::fromUtf8(kCompras));
    db().exec(QString::fromUtf8(kVendas));
    auto& q = db().open(QStringLiteral("Qr_Relatorio"), period(1, kInicio, kFim));
    // (10,1) stock, purchases, sales; (10,2) stock; (20,1) purchases, sales; loose receivables.
    ASSERT_EQ(q.recordCount(), 4);
    q.first();
    // The three branches meet in this one row for group (10,1): 50 kg from stock, 510 from
    // purchases and 300 from sales, the figures each fixture gives when loaded alone.
    EXPECT_DOUBLE_EQ(num(q, "PESO_ESTOQUE_INICIAL"), 50);
    EXPECT_DOUBLE_EQ(num(q, "COMPRA_VALOR"), 510);
    EXPECT_DOUBLE_EQ(num(q, "VENDA_VALOR"), 300);
    const int families[] = {10, 10, 20};
    const int groups[] = {1, 2, 1};
    int row = 0;
    for (q.first(); !q.eof(); q.next(), ++row) {
        // Rows 0 to 2 carry codes in ascending order of family and group. Row 3 holds the loose
        // receivables and would be past the end of both arrays.
        if (row < 3) {
            EXPECT_EQ(num(q, "CODIGO_FAMILIA"), families[row]);
            EXPECT_EQ(num(q, "CODIGO_GRUPO"), groups[row]);
        } else {
            EXPECT_TRUE(isNull(q, "CODIGO_FAMILIA"));
        }
        EXPECT_DOUBLE_EQ(num(q, "RECEITAS_VENDAS"), 450);
        EXPECT_DOUBLE_EQ(num(q, "COMPRAS"), 850);
        EXPECT_DOUBLE_EQ(num(q, "ESTOQUE_INICIAL"), 500);
    }
}

TEST_P(Relatorio, ZeroDivisorsStopTheStatement) {
    // The splits divide by the entry invoice's total, the payable's value and the outgoing note's
    // total. Each case sets one of these to 0 and gives the other amounts usable values, so that
    // one division is what fails.
    const char* const cases[] = {
        // entry invoice of total 0 with a title allocated to account 57
        R"(INSERT INTO talmo_mat.nota_entrada VALUES (30, 1, 1, 1, 'F', '2025-02-01 00:00:00', 0);
           INSERT INTO talmo_mat.item_entrada VALUES (30, 30, 100, 1, 'KG', 10, NULL, NULL, NULL, NULL, NULL);
           INSERT INTO talmo_fin.titulo_pagar VALUES (30, 1, 1, 30, 'N', '2025-02-01 00:00:00', 10);
           INSERT INTO talmo_fin.custo_titulo_pagar VALUES (30, 30, 57, NULL, 10);
)",
        // payable of value 0
        R"(INSERT INTO talmo_mat.nota_entrada VALUES (30, 1, 1, 1, 'F', '2025-02-01 00:00:00', 10);
           INSERT INTO talmo_mat.item_entrada VALUES (30, 30, 100, 1, 'KG', 10, NULL, NULL, NULL, NULL, NULL);
           INSERT INTO talmo_fin.titulo_pagar VALUES (30, 1, 1, 30, 'N', '2025-02-01 00:00:00', 0);
           INSERT INTO talmo_fin.custo_titulo_pagar VALUES (30, 30, 57, NULL, 10);
)",
        // outgoing note of total 0 with an item
        R"(INSERT INTO talmo_nfe.nota_fiscal (id_nota_fiscal, numero) VALUES (30, 30);
           INSERT INTO talmo_nfe.item_nota VALUES (30, 30, 100, 1, 1, 10);
           INSERT INTO talmo_mat.nota_saida VALUES (30, 1, NULL, 30, 'I', '2025-02-01 00:00:00', 0);
           INSERT INTO talmo_fin.titulo_receber VALUES (30, 1, 1, 1, 1, 400, 'F', '2025-02-01 00:00:00', 10);
           INSERT INTO talmo_fin.relacionamento_titulo_receber VALUES (30, 30, 30);
)",
    };
    for (const char* fixture : cases) {
        db().reset();
        db().exec(QString::fromUtf8(fixture));
        // The cases have no label, so the SQL itself is printed to tell which one failed.
        EXPECT_FALSE(db().openError(QStringLiteral("Qr_Relatorio"), period(1, kInicio, kFim)).isEmpty()) << fixture;
    }
}

// Sums that cancel in decimals (0.1 + 0.2 - 0.3) are zero on every engine,
// however the engine adds: the group is left out as an exact sum would be.
TEST_P(Relatorio, AGroupWhoseSumsCancelInDecimalsIsLeftOut) {
    // The three receivables have no note, so they would form the loose row. Added in binary they
    // leave about 5.6e-17 instead of 0, which would keep that row and make the count 2. The stock
    // of material 100 is there so that the result still has one row to find.
    db().exec(QStringLiteral(R"(
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (4, 100);
INSERT INTO talmo_mat.movimento_estoque VALUES (1, 1, 4, 100, '2024-12-10 00:00:00', 10, 50, 10, 50);
INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2025-04-01 00:00:00', 0.1);
INSERT INTO talmo_fin.titulo_receber VALUES (21, 1, 1, 1, 1, 400, 'F', '2025-04-02 00:00:00', 0.2);
INSERT INTO talmo_fin.titulo_receber VALUES (22, 1, 1, 1, 1, 400, 'F', '2025-04-03 00:00:00', -0.3);
)"));
    auto& q = db().open(QStringLiteral("Qr_Relatorio"), period(1, kInicio, kFim));
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(num(q, "CODIGO_GRUPO"), 1);
    EXPECT_EQ(num(q, "CODIGO_FAMILIA"), 10);
}
