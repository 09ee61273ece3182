// The income-statement layout generated from fixture figures, checked on the
// prepared pages: which objects print, on which page, where (in inches) and
// with which text.
#include "dataset_cursor.h"
#include "income_report.h"

#include "data/dataset.h"
#include "report/report_devices.h"
#include "report/report_viewer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace talmo;
using namespace talmo::income::layout;
using report::DrawCommand;
using report::PreparedDocument;

namespace {

// Page margin in inches. Prepared rectangles are in 1/720 inch from the paper's corner, so
// positions given relative to a band or to the margin need this taken off after dividing by 720.
constexpr double kMargin = 0.25;
// Equals 1.44 of the 1/720-inch units in which rectangles are stored, which leaves room for a
// coordinate rounded to a whole unit but not for an object standing visibly elsewhere.
constexpr double kTol = 0.002; // inch

// Builds an open in-memory dataset. Values are matched to columns by position only, so each row
// must list its values in the order of the column names. The caller owns the result and must keep
// it alive while a report reads it through a raw pointer.
std::unique_ptr<data::MemoryDataset> dataset(const QStringList& columns, const QList<QVariantList>& rows) {
    auto d = std::make_unique<data::MemoryDataset>();
    d->setColumns(columns);
    for (const auto& r : rows)
        d->addRow(r);
    d->open();
    return d;
}

// An invalid QVariant stands for an absent figure. It is not the same as zero: in the income block
// an absent value leaves its place blank, while 0.0 prints as "0,00".
const QVariant kNull;

// One account line of the expense statement. The cost object and the credit and debit are variants
// so that they can be absent; the balance is a plain number because the total and the percentages
// are worked out from it.
struct DespesaRow {
    QVariant objeto;
    QString descricaoObjeto;
    int conta;
    QString nomeConta;
    QVariant credito, debito;
    double saldo;
    // Position of the account within its cost object, starting at 1. The value on the last row of
    // the statement decides the closing footer's height and whether the subtotals stay visible.
    int linha;
};

// Figures of one run: a small period with a sales return missing (absent),
// financial items at zero, two product groups and the loose-receivables row.
struct Figures {
    // These own the data that datasets() hands out as raw pointers, so a Figures object must
    // outlive any generation that reads them.
    std::unique_ptr<data::MemoryDataset> relatorio, despesa, lucroBruto, lucroLiquido;

    // The expense rows are the only part that varies. Their sum also feeds the net profit row, so
    // the two statements agree whatever rows are passed in. The rows must not add up to zero,
    // because each percentage divides by that sum.
    explicit Figures(const std::vector<DespesaRow>& despesas) {
        const QStringList relCols{"CODIGO_FAMILIA",
                                  "CODIGO_GRUPO",
                                  "NOME_GRUPO",
                                  "QUANTIDADE_ESTOQUE_INICIAL",
                                  "PESO_ESTOQUE_INICIAL",
                                  "VALOR_ESTOQUE_INICIAL",
                                  "COMPRA_QUANTIDADE",
                                  "COMPRA_PESO",
                                  "COMPRA_VALOR",
                                  "VENDA_QUANTIDADE",
                                  "VENDA_PESO",
                                  "VENDA_VALOR",
                                  "QUANTIDADE_ESTOQUE_FINAL",
                                  "PESO_ESTOQUE_FINAL",
                                  "VALOR_ESTOQUE_FINAL",
                                  "RECEITAS_VENDAS",
                                  "COMPRAS",
                                  "ESTOQUE_INICIAL",
                                  "ESTOQUE_FINAL"};
        // The last four columns repeat the totals of the list on each row: sales 6000 + 0 + 4500 =
        // 10500, purchases 1500, opening stock 3000 + 2000 = 5000 and closing stock 2250 + 1750 =
        // 4000. The third row has neither family nor group code, which tests both the blank code
        // columns and its place in the outline.
        relatorio = dataset(relCols, {
                                         {1, 10, "PARAFUSOS", 1200, 12.5, 3000.0, 0, 0.0, 0.0, 300, 2.25, 6000.0, 900,
                                          9.75, 2250.0, 10500.0, 1500.0, 5000.0, 4000.0},
                                         {1, 11, "PORCAS", 500, 5.0, 2000.0, 250, 2.5, 1500.0, 0, 0.0, 0.0, 750, 7.5,
                                          1750.0, 10500.0, 1500.0, 5000.0, 4000.0},
                                         {kNull, kNull, "TITULOS AVULSOS", 0, 0.0, 0.0, 0, 0.0, 0.0, 0, 0.0, 4500.0, 0,
                                          0.0, 0.0, 10500.0, 1500.0, 5000.0, 4000.0},
                                     });
        // Balances are negative for expenses, so the usual rows give -1500 - 250 - 1250 = -3000.
        // The first account's share is then -1500 / -3000 * 100 = 50, positive because both signs
        // are negative.
        double total = 0;
        for (const auto& d : despesas)
            total += d.saldo;
        QList<QVariantList> rows;
        for (const auto& d : despesas)
            rows.append({d.conta, d.nomeConta, d.objeto, d.descricaoObjeto, d.credito, d.debito, d.saldo, total,
                         d.saldo / total * 100, d.linha, 0.0});
        despesa =
            dataset({"CODIGO_EMPENHO", "CONTA_CONTABIL", "CODIGO_OBJETO_CUSTO", "DESCRICAO_OBJETO_CUSTO", "CREDITO",
                     "DEBITO", "SALDO", "VALOR_TOTAL", "PERCENTUAL", "LINHA_OBJETO_CUSTO", "PERCENTUAL_OBJETO_CUSTO"},
                    rows);
        // The two returns are null and the financial items other than interest charged are 0.0, so
        // one row covers both the blank and the printed zero. Gross profit is 10500 - 2500 = 8000,
        // and 12.5 of interest raises the updated figure to 8012.5.
        lucroBruto = dataset({"RECEITAS_VENDAS",
                              "DEVOLUCAO_VENDAS",
                              "RECEITA_LIQUIDA",
                              "ESTOQUE_INICIAL",
                              "COMPRAS",
                              "DEVOLUCAO_COMPRAS",
                              "ESTOQUE_FINAL",
                              "CMV",
                              "LUCRO_BRUTO",
                              "DESCONTOS_CONCEDIDOS",
                              "JUROS_COBRADOS",
                              "ABATIMENTO_CONCEDIDO",
                              "ABATIMENTO_ACORDO",
                              "BAIXA_CANCELAMENTO",
                              "BAIXA_CANCELAMENTO_PAGAR",
                              "DESCONTOS_OBTIDOS",
                              "JUROS_PAGOS",
                              "RECEITAS_DIVERSAS",
                              "AJUSTES_CC",
                              "LUCRO_BRUTO_ATUALIZADO"},
                             {{10500.0, kNull, 10500.0, 5000.0, 1500.0, kNull, 4000.0, 2500.0, 8000.0, 0.0,
                               12.5,    0.0,   0.0,     0.0,    0.0,    0.0,   0.0,    0.0,    0.0,    8012.5}});
        // The expense total is already negative and is therefore added: 8012.5 + (-3000) = 5012.5.
        // Over sales of 10500 that is 47.738 percent, which prints as "47,74".
        lucroLiquido = dataset({"LUCRO_BRUTO", "LUCRO_LIQUIDO", "TRANSF_LUCROS_PREJUIZOS", "SALDO_APURADO_PERIODO",
                                "PERC_SOBRE_FATURAMENTO"},
                               {{8012.5, 8012.5 + total, 8012.5 + total, 0.0, (8012.5 + total) / 10500.0 * 100}});
    }
    // Lends the four datasets without giving up ownership.
    Datasets datasets() const { return {relatorio.get(), despesa.get(), lucroBruto.get(), lucroLiquido.get()}; }
};

// Two cost objects: the first with two accounts, the second with one.
std::vector<DespesaRow> despesasPorObjeto(int linhaUltima = 1) {
    // Line numbers restart with each cost object: 1 and 2 for the first, then linhaUltima for the
    // only account of the second. Passing 2 leaves the figures unchanged and alters only what the
    // closing footer does, which keeps the subtotals visible on later generations.
    return {
        {1, "ADMINISTRATIVO", 310, "ALUGUEL", kNull, 1500.0, -1500.0, 1},
        {1, "ADMINISTRATIVO", 320, "ENERGIA", 100.0, 350.0, -250.0, 2},
        {2, "COMERCIAL", 330, "COMISSOES", kNull, 1250.0, -1250.0, linhaUltima},
    };
}

// The same accounts and amounts with no cost object code, so the totals match the broken-down
// rows. The line numbers run from 1 to 3 without restarting because all three rows share the one
// absent object.
std::vector<DespesaRow> despesasSemObjeto() {
    return {
        {kNull, "SEM OBJETO DE CUSTO", 310, "ALUGUEL", kNull, 1500.0, -1500.0, 1},
        {kNull, "SEM OBJETO DE CUSTO", 320, "ENERGIA", 100.0, 350.0, -250.0, 2},
        {kNull, "SEM OBJETO DE CUSTO", 330, "COMISSOES", kNull, 1250.0, -1250.0, 3},
    };
}

// The period is passed as ready text and is printed joined by " a ". The logo is a plain filled
// image, so a single pixel is enough to recognise it on the page.
HeaderValues header() {
    HeaderValues h;
    h.logo = QImage(40, 16, QImage::Format_RGB32);
    h.logo.fill(Qt::darkBlue);
    h.company = QStringLiteral("( 01) EMPRESA DEMONSTRACAO LTDA");
    h.periodStartText = QStringLiteral("01/01/2024");
    h.periodEndText = QStringLiteral("31/01/2024");
    h.user = QStringLiteral("TALMO_DEMO");
    return h;
}

// Holds one complete run. The member order matters: figures is built before the report that
// borrows its datasets and is destroyed after it, and the prepared pages go first of all.
struct Generated {
    Figures figures;
    IncomeStatementReport report;
    std::unique_ptr<PreparedDocument> doc;

    Generated(const std::vector<DespesaRow>& despesas, bool objetoCusto, HeaderValues h = header())
        : figures(despesas) {
        report.setHeader(std::move(h));
        report.setDatasets(figures.datasets());
        // A fixed issue time keeps the footer text the same on each run of the test. It prints as
        // "05/02/2024 14:07", with the 33 seconds left out.
        report.report().setPrintDateTime(QDateTime(QDate(2024, 2, 5), QTime(14, 7, 33)));
        // Must come before generate(), since it sets the check box, the cost object columns and
        // the group header's rule for the pages about to be laid out.
        report.applyRunSettings(objetoCusto);
        doc = report.generate();
    }

    std::vector<PreparedDocument::Hit> hits(const QString& name) const { return doc->find(name); }
    // Gives the hit only when the object printed exactly once in the whole document. None and
    // several both come back as nullopt, so a caller that dereferences the result relies on there
    // being a single one.
    std::optional<PreparedDocument::Hit> one(const QString& name) const {
        auto h = hits(name);
        if (h.size() != 1)
            return std::nullopt;
        return h.front();
    }
    // When the object did not print exactly once, the result is a message such as "<ppDBCalcValor
    // prints 0 times>". It matches no expected figure, so the comparison fails and shows the
    // reason.
    QString text(const QString& name) const {
        auto h = one(name);
        return h ? h->text : QStringLiteral("<%1 prints %2 times>").arg(name).arg(hits(name).size());
    }
    // Left from the band's left edge and top from the paper, in inches.
    static double left(const PreparedDocument::Hit& h) { return h.command->rect.left() / 720.0 - kMargin; }
    // Keeps the margin in, unlike left(). Callers take off either the margin or the top of a band,
    // depending on what their expected values are measured from.
    static double top(const PreparedDocument::Hit& h) { return h.command->rect.top() / 720.0; }
};

} // namespace

// ---- layout and header

TEST(IncomeLayout, PageIsLandscapeLetterWithQuarterInchMargins) {
    // The printable width is the 11 inches of the turned sheet less a quarter inch on each side,
    // 10.5. There are as many pipelines as there are statements in Datasets.
    IncomeStatementReport r;
    EXPECT_NEAR(r.report().orientedPaperSize().width(), 11.0, 1e-9);
    EXPECT_NEAR(r.report().orientedPaperSize().height(), 8.5, 1e-9);
    EXPECT_NEAR(r.report().printableWidth(), 10.5, 1e-9);
    EXPECT_EQ(r.pipelines().size(), 4u);
    EXPECT_EQ(r.settings().value("archiveFileName").toString(), "($MyDocuments)\\ReportArchive.raf");
}

TEST(IncomeLayout, HeaderAndFooterObjectsStandWhereTheLayoutPutsThem) {
    Generated run(despesasPorObjeto(), true);
    ASSERT_GE(run.doc->pageCount(), 1);
    struct Case {
        const char* name;
        double left, top; // top from the page header's top (= the margin)
        const char* text;
    };
    const Case cases[] = {
        {"ppLabel3", 6.4792, 0.5729, "Demonstrativo do Resultado do Exercício"},
        {"ppLabel7", 0.9792, 0.8646, "Empresa:"},
        {"ppEmpresa", 1.625, 0.8646, "( 01) EMPRESA DEMONSTRACAO LTDA"},
        {"ppLabel4", 0.9792, 1.0313, "Data Base:"},
        {"ppDataBase", 1.625, 1.0313, "01/01/2024 a 31/01/2024"},
        {"ppLabel46", 1.7604, 1.2292, "Quebrar por Objeto de Custo"},
        {"ppLabel11", 9.948, 1.2396, "CTB003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hits = run.hits(c.name);
        // Comparing with the page count catches both a header object missing from a later page and
        // one printed twice on the same page. Only the first hit is then measured.
        ASSERT_EQ(int(hits.size()), run.doc->pageCount()); // on every page
        EXPECT_EQ(hits.front().page, 0);
        EXPECT_EQ(hits.front().text, QString::fromUtf8(c.text));
        EXPECT_NEAR(Generated::left(hits.front()), c.left, kTol);
        EXPECT_NEAR(Generated::top(hits.front()) - kMargin, c.top, kTol);
    }
    // The label ends where the caption starts.
    const auto empresaLbl = run.hits("ppLabel7").front();
    EXPECT_NEAR(empresaLbl.command->rect.right() / 720.0 - kMargin, 1.6042, kTol);
    EXPECT_TRUE(run.hits("ppLabel3").front().command->font.bold());

    // A shape has no text to compare, so its fill colour and left edge stand for it. The optional
    // is checked first because it is dereferenced on the next lines.
    const auto shape = run.one("ppShape1");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->command->fill, QColor(201, 201, 201));
    EXPECT_NEAR(Generated::left(*shape), 9.9063, 0.01);

    // Footer: user, date and time of issue, page number; at the bottom margin.
    EXPECT_EQ(run.hits("ppNomeUsuario").front().text, "TALMO_DEMO");
    EXPECT_EQ(run.hits("ppSystemVariable2").front().text, "05/02/2024 14:07");
    EXPECT_EQ(run.hits("ppLabel21").front().text, "QUARNELL Software");
    EXPECT_EQ(run.hits("ppLabel22").front().text, QString::fromUtf8("Emissão:"));
    EXPECT_EQ(run.hits("ppLabel23").front().text, QString::fromUtf8("Página:"));
    const auto pageNo = run.hits("ppSystemVariable1");
    ASSERT_FALSE(pageNo.empty());
    // The number is worked out when the command is drawn, so the test asks commandText for it with
    // a page number counted from 1 and the page count, and does not read the hit's text.
    EXPECT_EQ(report::commandText(*pageNo.front().command, 1, run.doc->pageCount()), "1");
    EXPECT_NEAR(Generated::left(pageNo.front()), 10.3438, kTol);
    const auto rule = run.hits("ppLine7").front();
    // Measured up from the bottom of the sheet: 8.5 - 0.25 - 0.1771 puts the rule at 8.0729
    // inches.
    EXPECT_NEAR(Generated::top(rule), 8.5 - kMargin - 0.1771, kTol);
    EXPECT_NEAR(rule.command->line.length() / 720.0, 10.4028, kTol);
    // The group header's rule: hidden as stored, shown by the run.
    EXPECT_EQ(run.hits("ppLine1").size(), 1u);
}

// One report is generated twice with the same data, so the call to applyRunSettings between the
// two is the only thing that can bring the rule out. Passing false shows that this does not depend
// on the breakdown by cost object.
TEST(IncomeLayout, StoredLayoutHidesTheGroupHeaderRuleUntilARun) {
    Figures f(despesasPorObjeto());
    IncomeStatementReport r;
    r.setDatasets(f.datasets());
    EXPECT_TRUE(r.generate()->find("ppLine1").empty());
    r.applyRunSettings(false);
    EXPECT_EQ(r.generate()->find("ppLine1").size(), 1u);
}

TEST(IncomeLayout, IncomeBlockPrintsEachFigureInItsColumnWithAbsentBlankAndZeroShown) {
    Generated run(despesasPorObjeto(), true);
    // Tops are taken from the block's first dotted rule (top 0 of the band).
    const auto rule = run.one("ppLine10");
    ASSERT_TRUE(rule);
    // The block's distance from the top of the page depends on the bands above it. Measuring from
    // its own first rule keeps the expected tops valid if those bands change height.
    const double bandTop = Generated::top(*rule);
    struct Case {
        const char* name;
        double left, top;
        const char* text; // nullptr: prints nothing
    };
    const Case cases[] = {
        {"ppLabel_RECEITAS_VENDAS", 0.1667, 0.0521, "Receitas de Vendas"},
        {"ppDBText_RECEITAS_VENDAS", 1.4896, 0.0521, "10.500,00"},
        {"ppSinal_RECEITAS_VENDAS", 2.3333, 0.0521, "(+)"},
        {"ppDBText_DEVOLUCAO_VENDAS", 0, 0, nullptr}, // absent: blank
        {"ppLabel_DEVOLUCAO_VENDAS", 0.1667, 0.1667, "Devoluções"},
        {"ppDBText_RECEITA_LIQUIDA", 1.4896, 1.6354, "10.500,00"},
        {"ppDBText_DEVOLUCAO_COMPRAS", 0, 0, nullptr},
        {"ppDBText_CMV", 4.0729, 0.6042, "2.500,00"},
        {"ppSinal_CMV", 4.9167, 0.6042, "(=)"},
        {"ppDBText_LUCRO_BRUTO", 4.0729, 1.6354, "8.000,00"},
        {"ppDBText_DESCONTOS_CONCEDIDOS", 6.9479, 0.0521, "0,00"}, // zero: shown
        {"ppDBText_JUROS_COBRADOS", 6.9479, 0.1875, "12,50"},
        {"ppLabel_ABATIMENTO_CONCEDIDO", 5.3021, 0.3333, "Abatimentos Concedidos "},
        {"ppSinal_BAIXA_CANCELAMENTO_PAGAR", 7.7917, 1.0521, "(+)"},
        {"ppDBText_AJUSTES_CC", 6.9479, 1.3542, "0,00"},
        {"ppDBText_LUCRO_BRUTO_ATUALIZADO", 6.9479, 1.6354, "8.012,50"},
        {"ppLabel_VALOR_TOTAL", 8.2083, 0.0521, "TOTAL DESPESAS"},
        {"ppDBText_VALOR_TOTAL", 9.6042, 0.0521, "-3.000,00"},
        {"ppLabelConformeDemonstrativo", 8.2083, 0.25, "(Conforme demonstrativo de despesas)"},
        {"ppDBText_LUCRO_LIQUIDO", 9.6042, 1.6354, "5.012,50"},
        {"ppDBText_PERC_SOBRE_FATURAMENTO", 9.6042, 1.75, "47,74"},
        {"ppLine15", 5.0729, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hits = run.hits(c.name);
        // A null text has two meanings here, told apart by the left position. With left 0 the
        // object must not print at all, as for the absent returns; with a real position, as for
        // ppLine15, it is a line that has no text but is still checked for its place.
        if (!c.text && c.left == 0) {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits.front().page, 0);
        if (c.text) {
            EXPECT_EQ(hits.front().text, QString::fromUtf8(c.text));
        }
        EXPECT_NEAR(Generated::left(hits.front()), c.left, kTol);
        EXPECT_NEAR(Generated::top(hits.front()) - bandTop, c.top, kTol);
    }
    // Values are right-aligned in boxes 0.8125 wide; the last lines are bold.
    const auto v = run.one("ppDBText_RECEITA_LIQUIDA");
    EXPECT_TRUE(v->command->flags & Qt::AlignRight);
    EXPECT_NEAR(v->command->rect.width() / 720.0, 0.8125, kTol);
    EXPECT_TRUE(v->command->font.bold());
    EXPECT_FALSE(run.one("ppDBText_RECEITAS_VENDAS")->command->font.bold());
    EXPECT_TRUE(run.one("ppLabelConformeDemonstrativo")->command->font.italic());
}

TEST(IncomeLayout, FamilyStatementBlanksZerosAndSumsTheWholeList) {
    Generated run(despesasPorObjeto(), true);
    // Collects the texts in print order. A blanked value yields no hit and so no entry, which is
    // why a column over three rows can give a list of two: its length shows how many values were
    // printed, not how many rows there are.
    auto texts = [&](const char* name) {
        QStringList out;
        for (const auto& h : run.hits(name))
            out << h.text;
        return out;
    };
    EXPECT_EQ(run.text("ppLabelTituloFamiliaGrupo"), "DEMONSTRATIVO POR FAMILIA E GRUPO");
    EXPECT_EQ(texts("ppDBText_NOME_GRUPO"), (QStringList{"PARAFUSOS", "PORCAS", "TITULOS AVULSOS"}));
    // Absent codes on the loose-receivables row print nothing.
    EXPECT_EQ(texts("ppDBText_CODIGO_GRUPO"), (QStringList{"10", "11"}));
    // Zeros blank: sales of PORCAS and everything but sales value of the last row.
    EXPECT_EQ(texts("ppDBText_VENDA_VALOR"), (QStringList{"6.000,00", "4.500,00"}));
    EXPECT_EQ(texts("ppDBText_COMPRA_QUANTIDADE"), (QStringList{"250"}));
    EXPECT_EQ(texts("ppDBText_PESO_ESTOQUE_INICIAL"), (QStringList{"12,500", "5,000"}));
    EXPECT_EQ(texts("ppDBText_QUANTIDADE_ESTOQUE_FINAL"), (QStringList{"900", "750"})); // no pattern
    EXPECT_EQ(texts("ppDBText_QUANTIDADE_ESTOQUE_INICIAL"), (QStringList{"1.200", "500"}));
    // Sums of the list, with their own patterns.
    EXPECT_EQ(run.text("ppDBCalc_QUANTIDADE_ESTOQUE_INICIAL"), "1.700");
    EXPECT_EQ(run.text("ppDBCalc_VENDA_VALOR"), "10.500,00");
    EXPECT_EQ(run.text("ppDBCalc_COMPRA_PESO"), "2,500");
    EXPECT_EQ(run.text("ppDBCalc_VENDA_QUANTIDADE"), "300");
    // Every second line shaded silver.
    const auto shades = run.hits("ppDetailBand3");
    // Three rows with every second one shaded leave a single shade, behind PORCAS.
    ASSERT_EQ(shades.size(), 1u);
    EXPECT_EQ(shades.front().command->fill, QColor(192, 192, 192));
    // The shade starts at the top of the band and the text 0.0104 inch lower, about 7.5 units. The
    // comparison is in raw 1/720-inch units, so its tolerance of 1.5 is close to kTol.
    EXPECT_NEAR(shades.front().command->rect.top(),
                run.hits("ppDBText_NOME_GRUPO")[1].command->rect.top() - 0.0104 * 720, 1.5);
}

// ---- cost objects

class CostObjectState : public ::testing::TestWithParam<bool> {};

// The parameter says whether the expenses are broken down by cost object, and it drives both the
// rows and the run settings. The amounts are the same in both states, so differences come from the
// layout alone.
TEST_P(CostObjectState, ColumnsSubtotalsAndAccountPositionsFollowTheCheckBox) {
    const bool c = GetParam();
    Generated run(c ? despesasPorObjeto(2) : despesasSemObjeto(), c);

    const auto check = run.hits("myCheckBoxQuebrarObjetoCusto");
    ASSERT_FALSE(check.empty());
    EXPECT_EQ(check.front().command->checked, c);

    EXPECT_EQ(run.hits("pplblCodigoObjetoCusto").size(), c ? 1u : 0u);
    EXPECT_EQ(run.hits("pplblDescricaoObjetoCusto").size(), c ? 1u : 0u);
    EXPECT_EQ(run.hits("ppDBTextCodigoObjetoCusto").size(), c ? 3u : 0u);
    EXPECT_EQ(run.hits("ppDBTextDescricaoObjetoCusto").size(), c ? 3u : 0u);
    // One subtotal line per cost object, only when broken down.
    const auto sub = run.hits("ppDBCalcValorObjetoCusto");
    // Two cost objects give two subtotals. The first covers -1500 and -250, so -1750, with a
    // credit of 100 from its second account and a share of 1750 / 3000 = 58.333 percent; the
    // second has the single account of -1250.
    EXPECT_EQ(sub.size(), c ? 2u : 0u);
    if (c) {
        EXPECT_EQ(sub[0].text, "-1.750,00");
        EXPECT_EQ(sub[1].text, "-1.250,00");
        EXPECT_EQ(run.hits("ppDBCalcCreditoObjetoCusto")[0].text, "100,00");
        EXPECT_EQ(run.hits("ppDBCalcPercentualObjetoCusto")[0].text, "58,333");
    }

    // Without the cost object columns, the account code and description both move left by about
    // 3.422 inches into the space that is freed. They keep the same gap of 0.429 inch between
    // them, and headings must move together with the values below.
    const double codigo = c ? 3.5158 : 0.0937;
    const double descricao = c ? 3.9446 : 0.5226;
    for (const char* name : {"ppLblCodigoConta", "ppDBTextCodigoConta"}) {
        SCOPED_TRACE(name);
        const auto h = run.hits(name);
        ASSERT_FALSE(h.empty());
        EXPECT_NEAR(Generated::left(h.front()), codigo, kTol);
    }
    for (const char* name : {"ppLblDescricaoConta", "ppDBTextDescricaoConta"}) {
        SCOPED_TRACE(name);
        const auto h = run.hits(name);
        ASSERT_FALSE(h.empty());
        EXPECT_NEAR(Generated::left(h.front()), descricao, kTol);
    }
    EXPECT_EQ(run.hits("ppDBTextDescricaoConta")[0].text, "ALUGUEL");
    EXPECT_EQ(run.hits("ppDBTextCodigoConta")[2].text, "330");
    // Absent credits print blank: only the second account has one.
    ASSERT_EQ(run.hits("ppDBTextCredito").size(), 1u);
    EXPECT_EQ(run.hits("ppDBTextCredito")[0].text, "100,00");
    EXPECT_EQ(run.hits("ppDBText21")[0].text, "1.500,00");
    EXPECT_EQ(run.hits("ppDBTextPercentual")[0].text, "50,000");
    // The list totals.
    EXPECT_EQ(run.text("ppDBCalcValor"), "-3.000,00");
    // Debits are summed as positive amounts, 1500 + 350 + 1250 = 3100. Less the credit of 100 this
    // is the 3000 that appears negative as the balance.
    EXPECT_EQ(run.text("ppDBCalc4"), "3.100,00");
    EXPECT_EQ(run.text("ppDBCalcTotalCredito"), "100,00");
    EXPECT_EQ(run.text("ppDBCalcPercentual"), "100,000");
    EXPECT_EQ(run.text("ppLblValorDespesa"), "Sado");
}

// Runs each test of CostObjectState in both states, the outline test further down included, and
// gives the two states readable names in place of an index.
INSTANTIATE_TEST_SUITE_P(Both, CostObjectState, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Quebrado" : "SemQuebra"; });

// A single report object is switched on, off and on again. Each call to applyRunSettings has to
// set visibility and positions in full, because anything left from the earlier state would show in
// the next pages. The first document is examined after the second is generated, so it must not
// depend on the report's current layout.
TEST(IncomeLayout, TwoRunsWithDifferentCheckBoxStatesEachGetTheirOwnLayout) {
    Figures f(despesasPorObjeto(2));
    IncomeStatementReport r;
    r.setDatasets(f.datasets());
    r.applyRunSettings(true);
    auto first = r.generate();
    r.applyRunSettings(false);
    auto second = r.generate();
    EXPECT_EQ(first->find("ppDBTextCodigoObjetoCusto").size(), 3u);
    EXPECT_TRUE(second->find("ppDBTextCodigoObjetoCusto").empty());
    EXPECT_TRUE(second->find("ppDBCalcValorObjetoCusto").empty());
    EXPECT_NEAR(second->find("ppDBTextCodigoConta").front().command->rect.left() / 720.0 - kMargin, 0.0937, kTol);
    r.applyRunSettings(true);
    EXPECT_NEAR(r.generate()->find("ppDBTextCodigoConta").front().command->rect.left() / 720.0 - kMargin, 3.5158, kTol);
}

// ---- closing footer of the expense statement

TEST(IncomeLayout, ClosingFooterFollowsTheLastRowsLineNumber) {
    struct Case {
        int lastLinha;
        double height;
        bool subtotalsAfter;
    };
    // The two heights are related: 0.1979 / 3 = 0.0659667. The last cost object has one account in
    // the fixture either way, so only the line number given to its row selects the case.
    for (const Case& k : {Case{1, 0.065966666, false}, Case{2, 0.1979, true}}) {
        SCOPED_TRACE(k.lastLinha);
        Generated run(despesasPorObjeto(k.lastLinha), true);
        // The bands and objects are examined after generation, because printing the closing footer
        // is what changes their height and visibility.
        auto& r = run.report.report();
        EXPECT_NEAR(r.findBand("ppGroupFooterBand1")->height(), k.height, 1e-6);
        // Until the footer first printed the subtotals were visible: this
        // first generation shows both cost objects' subtotals.
        EXPECT_EQ(run.hits("ppDBCalcValorObjetoCusto").size(), 2u);
        for (const char* name :
             {"ppDBCalcValorObjetoCusto", "ppLineValor", "ppDBCalcPercentualObjetoCusto", "ppLinePercentual",
              "ppLineCredito", "ppLineDebito", "ppDBCalcCreditoObjetoCusto", "ppDBCalcDebitoObjetoCusto"})
            EXPECT_EQ(r.findObject(name)->isVisible(), k.subtotalsAfter) << name;

        // The footer's height is the space between the last subtotal and the totals.
        const double lastSubtotalBottom = run.hits("ppLineValor").back().command->rect.top() / 720.0;
        const double totalsTop = Generated::top(*run.one("ppLineTotalDespesasTopo"));
        EXPECT_NEAR(totalsTop - lastSubtotalBottom, 0.1667 + k.height, 0.003);

        // Pages generated again lay the subtotals out in the new state.
        auto again = run.report.generate();
        EXPECT_EQ(again->find("ppDBCalcValorObjetoCusto").size(), k.subtotalsAfter ? 2u : 0u);
        EXPECT_EQ(again->find("ppLineCredito").size(), k.subtotalsAfter ? 2u : 0u);
    }
}

// ---- header values

TEST(IncomeLayout, EachGenerationPrintsTheHeaderValuesItWasLastGiven) {
    Figures f(despesasPorObjeto());
    IncomeStatementReport r;
    r.setHeader(header());
    r.setDatasets(f.datasets());
    r.applyRunSettings(true);
    auto first = r.generate();
    // The pixel colour shows that this is the image that was passed in, and the width is that of
    // the printed picture in inches, not of the 40-pixel source.
    ASSERT_EQ(first->find("ppImage1").size(), 1u);
    EXPECT_EQ(first->find("ppImage1").front().command->image.pixelColor(0, 0), QColor(Qt::darkBlue));
    EXPECT_NEAR(first->find("ppImage1").front().command->rect.width() / 720.0, 2.0417, kTol);

    // The next run's values replace every one of them, the logo too.
    HeaderValues next;
    next.company = QStringLiteral("( 02) OUTRA EMPRESA");
    next.periodStartText = QStringLiteral("01/02/2024");
    // An unfilled date mask is printed exactly as given, blanks included, so the expected text has
    // three spaces after the "a": one from the separator and two from the mask.
    next.periodEndText = QStringLiteral("  /  /    ");
    next.user = QStringLiteral("OUTRO");
    r.setHeader(next);
    auto second = r.generate();
    EXPECT_TRUE(second->find("ppImage1").empty());
    EXPECT_EQ(second->find("ppEmpresa").front().text, "( 02) OUTRA EMPRESA");
    EXPECT_EQ(second->find("ppDataBase").front().text, "01/02/2024 a   /  /    ");
    EXPECT_EQ(second->find("ppNomeUsuario").front().text, "OUTRO");
    // Pages already laid out keep what they showed.
    EXPECT_EQ(first->find("ppEmpresa").front().text, "( 01) EMPRESA DEMONSTRACAO LTDA");
    EXPECT_EQ(first->find("ppNomeUsuario").front().text, "TALMO_DEMO");
}

// A null image removes only the picture. The company, period and user still have to print, and
// here the header is given to a report on which applyRunSettings was never called.
TEST(IncomeLayout, NoLogoPrintsTheHeaderWithoutIt) {
    Figures f(despesasPorObjeto());
    HeaderValues h = header();
    h.logo = QImage();
    IncomeStatementReport r;
    r.setHeader(h);
    r.setDatasets(f.datasets());
    auto doc = r.generate();
    EXPECT_TRUE(doc->find("ppImage1").empty());
    EXPECT_EQ(doc->find("ppEmpresa").front().text, "( 01) EMPRESA DEMONSTRACAO LTDA");
    EXPECT_EQ(doc->find("ppDataBase").front().text, "01/01/2024 a 31/01/2024");
    EXPECT_EQ(doc->find("ppNomeUsuario").front().text, "TALMO_DEMO");
}

// ---- pages

TEST(IncomeLayout, LongExpenseStatementRepeatsItsHeadingsOnEveryPage) {
    // Three cost objects of 40 accounts each: i / 40 gives 0, 1 and 2, and i % 40 restarts the
    // line numbers at 1 for each object. The last row therefore has line number 40, and the total
    // is 120 * -10 = -1200.
    std::vector<DespesaRow> rows;
    for (int i = 0; i < 120; ++i)
        rows.push_back({1 + i / 40, QStringLiteral("OBJETO %1").arg(1 + i / 40), 1000 + i,
                        QStringLiteral("CONTA %1").arg(i), kNull, 10.0, -10.0, 1 + i % 40});
    Generated run(rows, true);
    ASSERT_GE(run.doc->pageCount(), 3);
    const auto titles = run.hits("ppLabelTituloDespesas");
    // Pages are numbered from 0, so the page count less the first title's page is the number of
    // pages from there to the end. Together with the loop below this requires one title on each of
    // them, with no gap and no repeat.
    ASSERT_EQ(int(titles.size()), run.doc->pageCount() - titles.front().page);
    for (size_t i = 1; i < titles.size(); ++i)
        EXPECT_EQ(titles[i].page, titles[0].page + int(i));
    EXPECT_EQ(run.hits("ppDBTextCodigoConta").size(), 120u);
    EXPECT_EQ(run.hits("ppDBCalcValorObjetoCusto").size(), 3u);
    EXPECT_EQ(run.text("ppDBCalcValor"), "-1.200,00");
    // Footer page numbers count up.
    const auto nums = run.hits("ppSystemVariable1");
    ASSERT_EQ(int(nums.size()), run.doc->pageCount());
    // The hit's page counts from 0 and the printed number from 1, hence the added one.
    EXPECT_EQ(report::commandText(*nums.back().command, nums.back().page + 1, run.doc->pageCount()),
              QString::number(run.doc->pageCount()));
}

// ---- outline

namespace {

// The viewer's outline of the first page, two spaces per level below it.
QStringList outlineOfFirstPage(report::ReportViewer& v) {
    // The tree is found by its object name inside the viewer. If it is missing or empty the
    // function returns an empty list, so the caller's comparison fails in place of a null pointer
    // being followed.
    auto* tree = v.findChild<QTreeWidget*>(QStringLiteral("outline"));
    QStringList out;
    if (!tree || tree->topLevelItemCount() == 0)
        return out;
    // Walks depth first, an item before its children, which is the order in which the outline
    // reads on screen. It is a std::function because the lambda has to call itself, and the depth
    // turns into leading spaces: two levels down gives four.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        for (int i = 0; i < item->childCount(); ++i) {
            out << QString(depth * 2, QLatin1Char(' ')) + item->child(i)->text(0);
            walk(item->child(i), depth + 1);
        }
    };
    // The first top-level item stands for the page itself. It is not listed, and its direct
    // children come out without indentation.
    walk(tree->topLevelItem(0), 0);
    return out;
}

} // namespace

TEST_P(CostObjectState, OutlineListsTheStatementsBlocksFamiliesGroupsAndExpenses) {
    const bool c = GetParam();
    Figures f(c ? despesasPorObjeto(2) : despesasSemObjeto());
    IncomeStatementReport r;
    r.setDatasets(f.datasets());
    r.applyRunSettings(c);
    // The viewer holds a pointer to the report, so it is declared after the report and the figures
    // and is destroyed before them.
    report::ReportViewer v;
    v.resize(900, 500);
    v.setReport(&r.report());
    v.show();
    // The outline is complete only once the generation has finished, so finishGeneration() comes
    // before the tree is read.
    v.printToDevices();
    v.finishGeneration();

    QStringList expected{"Resultado do Exercício",
                         "  RECEITA LIQUIDA",
                         "  CMV",
                         "  LUCRO BRUTO",
                         "  LUCRO BRUTO ATUALIZADO",
                         "  TOTAL DESPESAS",
                         "  LUCRO LIQUIDO",
                         "DEMONSTRATIVO POR FAMILIA E GRUPO",
                         "  Família 1",
                         "    10 - PARAFUSOS",
                         "    11 - PORCAS",
                         // No family on the loose receivables' row: not under family 1.
                         "  TITULOS AVULSOS",
                         "  TOTAL",
                         "DEMONSTRATIVO DE DESPESAS"};
    // With the breakdown the accounts sit one level below their cost object; without it they take
    // that level themselves. The closing TOTAL stays at the same level in both states.
    if (c)
        expected << "  1 - ADMINISTRATIVO" << "    310 - ALUGUEL" << "    320 - ENERGIA" << "  2 - COMERCIAL"
                 << "    330 - COMISSOES";
    else
        expected << "  310 - ALUGUEL" << "  320 - ENERGIA" << "  330 - COMISSOES";
    expected << "  TOTAL";
    EXPECT_EQ(outlineOfFirstPage(v), expected);

    // An entry goes to its place: the expense statement is further down the page.
    auto* tree = v.findChild<QTreeWidget*>(QStringLiteral("outline"));
    ASSERT_NE(tree, nullptr);
    const auto found = tree->findItems(QStringLiteral("DEMONSTRATIVO DE DESPESAS"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    // Starts from the top of the page, so that a scroll position above zero afterwards can only
    // come from following the entry. The page number stays 1 because the target is on the same
    // page.
    v.verticalBar()->setValue(0);
    tree->setFocus();
    tree->setCurrentItem(found.front());
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(v.absolutePageNo(), 1);
    EXPECT_GT(v.verticalBar()->value(), 0);
}

// ---- PDF

TEST(IncomeLayout, PdfHoldsCaptionsAndFiguresAsText) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The check needs an external program to read the file back. Where it is not on the search
    // path the test is skipped, not failed.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dre.pdf"));
    Figures f(despesasPorObjeto(2));
    ASSERT_TRUE(writePdf(f.datasets(), header(), true, file));
    QProcess p;
    // The option -layout keeps the columns side by side as on the page, and the final "-" sends
    // the text to standard output, where it is read without a second file.
    p.start(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Only the presence of each text is checked, not its place. Finding it shows that the page is
    // written as real characters and that accents and signs survive, since a page drawn as a
    // picture would yield no text.
    for (const char* s : {"Demonstrativo do Resultado do Exercício",
                          "( 01) EMPRESA DEMONSTRACAO LTDA",
                          "01/01/2024 a 31/01/2024",
                          "CTB003",
                          "Receitas de Vendas",
                          "10.500,00",
                          "RECEITA LIQUIDA",
                          "LUCRO BRUTO ATUALIZADO",
                          "8.012,50",
                          "% sobre Faturamento",
                          "47,74",
                          "DEMONSTRATIVO POR FAMILIA E GRUPO",
                          "PARAFUSOS",
                          "DEMONSTRATIVO DE DESPESAS",
                          "Sado",
                          "Proporção (%)",
                          "COMISSOES",
                          "-1.750,00",
                          "QUARNELL Software",
                          "TALMO_DEMO"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
}

// ---- pipelines over datasets and the layout resource

TEST(DatasetCursor, ReadsRowsWithoutMovingTheDataset) {
    auto d = dataset({"Codigo", "Nome"}, {{1, "A"}, {2, "B"}});
    // Puts the dataset on a known record. The cursor then runs to the end and back, and the record
    // number has to be the same afterwards.
    d->setRecNo(1);
    DatasetCursor c(d.get());
    EXPECT_EQ(c.fieldIndex("CODIGO"), 0);
    EXPECT_EQ(c.fieldIndex("nome"), 1);
    EXPECT_EQ(c.fieldIndex("missing"), -1);
    c.first();
    EXPECT_FALSE(c.eof());
    EXPECT_EQ(c.value("NOME").toString(), "A");
    // With two rows, the first call moves to the second row and returns true; the next one finds
    // no more rows, returns false and sets eof.
    EXPECT_TRUE(c.next());
    EXPECT_FALSE(c.next());
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.value(0).toInt(), 2); // past the end the last row stays
    // Row numbers count from 0, and seeking works even after the end has been passed.
    EXPECT_TRUE(c.seek(0));
    EXPECT_EQ(c.value(1).toString(), "A");
    EXPECT_EQ(d->recNo(), 1);

    // After the dataset is closed, first() finds no rows and values are invalid, so nothing is
    // carried over from the rows read before.
    d->close();
    c.first();
    EXPECT_TRUE(c.eof());
    EXPECT_FALSE(c.value(0).isValid());
}

TEST(LayoutLoader, RejectsLayoutsThatWouldPrintSomethingElse) {
    // Each text breaks one rule: valid JSON, a field with no pipeline to read it from, an unknown
    // object type, a malformed font, a repeated object name, and a reset group that does not
    // exist. The last two are an outline entry naming no object and one without a level.
    const char* bad[] = {
        "not json",
        R"({"pipelines": [], "detail": {"name": "d", "objects": [{"type": "dbtext", "name": "x", "field": "F"}]}})",
        R"({"detail": {"name": "d", "objects": [{"type": "blob", "name": "x"}]}})",
        R"({"detail": {"name": "d", "objects": [{"type": "label", "name": "x", "font": "huge"}]}})",
        R"({"detail": {"name": "d", "objects": [{"type": "label", "name": "x"}, {"type": "label", "name": "x"}]}})",
        R"({"pipelines": [{"name": "p", "fields": ["F"]}], "pipeline": "p", "detail": {"name": "d", "objects": [
             {"type": "dbcalc", "name": "x", "field": "F", "resetGroup": "nogroup"}]}})",
        // Outline entries that would silently drop out of the outline.
        R"({"settings": {"outline": {"entries": [{"object": "nothere", "level": 0}]}},
            "detail": {"name": "d", "objects": [{"type": "label", "name": "x"}]}})",
        R"({"settings": {"outline": {"entries": [{"object": "x"}]}},
            "detail": {"name": "d", "objects": [{"type": "label", "name": "x"}]}})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        // The exception must be a Failure; any other type fails the test as well. The trace above
        // names the layout text that was being loaded.
        EXPECT_THROW(loadLayout(QByteArray(json)), Failure);
    }
}
