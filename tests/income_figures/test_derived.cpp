// The derived tables the figures read are kept right by the server: rows
// changed by plain SQL from a connection that knows nothing of the module
// (no functions, no session set-up) give, at the next run, the same derived
// rows and figures as a recomputation of every derived row from the tables.
#include "figures/figures_json.h"
#include "income_db.h"
#include "income_demo.h"
#include "talmo/server/server.h"

#include "data/dialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace talmo;
using namespace talmo::income;
using namespace talmo::income::test;

namespace {

// derivedRows and recompute both walk this list, so a derived table absent from it would be
// neither compared nor made anew here. Each name must begin with "talmo_fin.", since recompute
// cuts off exactly those ten characters.
const char* const kDerived[] = {"talmo_fin.dre_venda",
                                "talmo_fin.dre_compra",
                                "talmo_fin.dre_recebimento",
                                "talmo_fin.dre_despesa_movimento",
                                "talmo_fin.dre_despesa_pagamento",
                                "talmo_fin.dre_credito_diferenca",
                                "talmo_fin.dre_liquidacao_pagar",
                                "talmo_fin.dre_custo_entrada",
                                "talmo_fin.dre_baixa_receber",
                                "talmo_fin.dre_abatimento",
                                "talmo_fin.dre_adiantamento"};

// Every derived row, in one order, as text.
QStringList derivedRows(IncomeDb& db) {
    QStringList out;
    for (const char* table : kDerived) {
        QSqlQuery q(db.sql());
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision); // numerics as the server writes them
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)))) {
            ADD_FAILURE() << q.lastError().text().toStdString();
            continue;
        }
        QStringList rows;
        const int columns = q.record().count();
        while (q.next()) {
            QStringList values;
            // A null is written as a word, because toString gives an empty string for it and a
            // null would then look like an empty text.
            for (int c = 0; c < columns; ++c)
                values << (q.isNull(c) ? QStringLiteral("null") : q.value(c).toString());
            // The table name in front tells where a differing row comes from, as the result is one
            // flat list. A dre_venda row holding 7, null and 2.5 would read "talmo_fin.dre_venda
            // 7|null|2.5".
            rows << QLatin1String(table) + u' ' + values.join(u'|');
        }
        // The SELECT has no ORDER BY, and rows that were updated or remade may come back in
        // another order. Sorting the texts makes two lists equal whenever the same rows are there;
        // duplicates stay, so a row held twice still shows.
        rows.sort();
        out += rows;
    }
    return out;
}

QByteArray figures(IncomeDb& db, FiguresPath path = FiguresPath::Derived) {
    // Each call asks for the same company, period and cost object setting, so two texts differ
    // only if the data or the path gives other figures. That is why many statements below pick
    // rows with codigo_empresa = 1.
    const RunParameters p{1, QDate(2025, 1, 1).startOfDay(), QDate(2025, 12, 31).startOfDay(), true};
    db.figures().setPath(path);
    const bool any = db.figures().run(p);
    // The chosen path holds for the run alone. It is put back before the result is looked at, so
    // the early return for "no data" does not leave it forced.
    db.figures().setPath(FiguresPath::Automatic);
    if (!any)
        return QByteArrayLiteral("no data");
    db.figures().openCompanies();
    return figuresJson(db.figures());
}

// Every derived row made anew from the tables, as after an installation.
void recompute(IncomeDb& db) {
    QString all;
    // Builds one row for each derived table, its name without the schema and a NULL key, as in
    // "('dre_venda', NULL), ('dre_compra', NULL)". A NULL key names no single row, so the request
    // is for the whole table. The comma goes before every row but the first.
    for (const char* table : kDerived)
        all += (all.isEmpty() ? QString() : QStringLiteral(", "))
               + QStringLiteral("('%1', NULL)").arg(QLatin1String(table).mid(10));
    db.exec(QStringLiteral("INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES ") + all);
    // Carried out here and not left to the next run, because some callers read the derived tables
    // straight afterwards.
    db.figures().refreshDerived();
}

// Changes as another program of the suite, a data load or a correction would
// make them: plain statements, written once for both engines.
struct Change {
    const char* what;
    // The test cuts this text at each semicolon followed by a line break, so that pair must not
    // occur inside a statement, and the last statement needs no semicolon. Both engines run the
    // same text, so it keeps to SQL that both know, ON CONFLICT included.
    const char* sql; // statements separated by ";\n"
};

// A stocked product of warehouse 4 that has movements.
#define PAIR                                                                                                           \
    "(SELECT MIN(e.codigo_material) FROM talmo_mat.estoque e JOIN talmo_mat.material m ON m.codigo_material = "        \
    "e.codigo_material WHERE e.codigo_almoxarifado = 4 AND m.tipo_material = 'P' AND m.aplicacao_direta <> 1 AND "     \
    "EXISTS (SELECT 1 FROM talmo_mat.movimento_estoque me WHERE me.codigo_material = e.codigo_material AND "           \
    "me.codigo_almoxarifado = 4))"

#define IN_2025 "data BETWEEN '2025-01-01 00:00:00' AND '2025-12-31 00:00:00'"

// The entries run in this order on one database and build on each other. The first adds a
// receivable with the highest number and links it to a note; the second raises the highest linked
// receivable by 1000, which is that same one. Many target rows are found by MIN, MAX or an offset,
// often in the derived tables as the previous round left them. A new entry must move a figure of
// company 1 in 2025, and whatever it deletes is gone for the entries after it.
const Change kChanges[] = {
    {"a back-dated sale on an existing note",
     "INSERT INTO talmo_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_cliente, "
     "id_especie_cobranca, sequencial_especie_titulo, codigo_empenho, origem, data_emissao, valor) "
     "SELECT (SELECT MAX(sequencial_titulo_receber) + 1 FROM talmo_fin.titulo_receber), codigo_empresa, "
     "codigo_cliente, id_especie_cobranca, sequencial_especie_titulo, codigo_empenho, origem, '2025-02-03 00:00:00', "
     "valor + 77 FROM talmo_fin.titulo_receber WHERE sequencial_titulo_receber = (SELECT "
     "MIN(sequencial_titulo_receber) FROM talmo_fin.relacionamento_titulo_receber);\n"
     "INSERT INTO talmo_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber, "
     "sequencial_nota_saida) SELECT (SELECT MAX(sequencial_relacionamento) + 1 FROM "
     "talmo_fin.relacionamento_titulo_receber), (SELECT MAX(sequencial_titulo_receber) FROM "
     "talmo_fin.titulo_receber), sequencial_nota_saida FROM talmo_fin.relacionamento_titulo_receber WHERE "
     "sequencial_relacionamento = (SELECT MIN(sequencial_relacionamento) FROM "
     "talmo_fin.relacionamento_titulo_receber)"},
    {"a receivable's amount",
     "UPDATE talmo_fin.titulo_receber SET valor = valor + 1000 WHERE sequencial_titulo_receber = (SELECT "
     "MAX(sequencial_titulo_receber) FROM talmo_fin.relacionamento_titulo_receber)"},
    {"a whole month of receivables at once",
     "UPDATE talmo_fin.titulo_receber SET valor = valor + 1 WHERE data_emissao BETWEEN '2025-03-01 00:00:00' AND "
     "'2025-03-31 00:00:00'"},
    {"a receivable moved out of the period",
     "UPDATE talmo_fin.titulo_receber SET data_emissao = '2024-06-01 00:00:00' WHERE sequencial_titulo_receber = "
     "(SELECT MIN(sequencial_titulo_receber) + 3 FROM talmo_fin.relacionamento_titulo_receber)"},
    {"an outgoing note cancelled",
     "UPDATE talmo_mat.nota_saida SET situacao = 'C' WHERE sequencial_nota_saida = (SELECT "
     "MAX(sequencial_nota_saida) FROM talmo_fin.dre_venda WHERE codigo_empresa = 1)"},
    {"an invoice item changed, one removed, one added",
     "UPDATE talmo_nfe.item_nota SET quantidade = quantidade + 5, total_item = total_item + 100 WHERE id_item_nota = "
     "(SELECT MIN(id_item_nota) FROM talmo_nfe.item_nota);\n"
     "DELETE FROM talmo_nfe.item_nota WHERE id_item_nota = (SELECT MAX(id_item_nota) FROM talmo_nfe.item_nota);\n"
     "INSERT INTO talmo_nfe.item_nota (id_item_nota, id_nota_fiscal, codigo_material, quantidade_volumes, "
     "quantidade, total_item) SELECT MAX(id_item_nota) + 1, MIN(id_nota_fiscal) + 2, MIN(codigo_material), 1, 3, 45 "
     "FROM talmo_nfe.item_nota"},
    {"a receivable moved to another company",
     "UPDATE talmo_fin.titulo_receber SET codigo_empresa = 2 WHERE sequencial_titulo_receber = (SELECT "
     "MAX(sequencial_titulo_receber) FROM talmo_fin.dre_venda WHERE codigo_empresa = 1 AND valor_titulo <> 0 AND "
     "data_emissao >= '2025-01-01 00:00:00')"},
    {"an invoice item moved to another invoice by an upsert",
     "INSERT INTO talmo_nfe.item_nota (id_item_nota, id_nota_fiscal, codigo_material, quantidade_volumes, "
     "quantidade, total_item) SELECT id_item_nota, id_nota_fiscal + 1, codigo_material, quantidade_volumes, "
     "quantidade, total_item FROM talmo_nfe.item_nota WHERE id_item_nota = (SELECT MIN(id_item_nota) + 7 FROM "
     "talmo_nfe.item_nota) ON CONFLICT (id_item_nota) DO UPDATE SET id_nota_fiscal = excluded.id_nota_fiscal"},
    {"a note pointed at another invoice",
     "UPDATE talmo_mat.nota_saida SET id_nota_fiscal = (SELECT MAX(id_nota_fiscal) FROM talmo_nfe.nota_fiscal) "
     "WHERE sequencial_nota_saida = (SELECT MIN(sequencial_nota_saida) + 1 FROM "
     "talmo_fin.relacionamento_titulo_receber)"},
    {"an invoice removed",
     "DELETE FROM talmo_nfe.nota_fiscal WHERE id_nota_fiscal = (SELECT MIN(id_nota_fiscal) + 4 FROM "
     "talmo_nfe.item_nota)"},
    {"a material moved to another group",
     "UPDATE talmo_mat.material SET codigo_grupo = (SELECT MAX(codigo_grupo) FROM talmo_mat.grupo g WHERE "
     "g.codigo_familia = talmo_mat.material.codigo_familia) WHERE codigo_material = (SELECT MIN(codigo_material) "
     "FROM talmo_nfe.item_nota)"},
    {"a group renamed", "UPDATE talmo_mat.grupo SET nome = 'GRUPO RENOMEADO' WHERE codigo_grupo = (SELECT "
                        "MIN(codigo_grupo) FROM talmo_mat.grupo)"},
    {"a receivable's note link removed",
     "DELETE FROM talmo_fin.relacionamento_titulo_receber WHERE sequencial_relacionamento = (SELECT "
     "MIN(sequencial_relacionamento) + 5 FROM talmo_fin.relacionamento_titulo_receber)"},
    {"a back-dated entry invoice with its item, payable and cost line",
     "INSERT INTO talmo_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, "
     "sequencial_categoria_entrada, situacao, data_entrada, valor_total) SELECT MAX(sequencial_nota_entrada) + 1, 1, "
     "MIN(codigo_fornecedor), MIN(sequencial_categoria_entrada), 'F', '2025-01-15 00:00:00', 1000 FROM "
     "talmo_mat.nota_entrada;\n"
     "INSERT INTO talmo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, "
     "quantidade, unidade_entrada, valor_mercadoria) SELECT MAX(sequencial_item_entrada) + 1, (SELECT "
     "MAX(sequencial_nota_entrada) FROM talmo_mat.nota_entrada), MIN(codigo_material), 10, 'UN', 1000 FROM "
     "talmo_mat.item_entrada;\n"
     "INSERT INTO talmo_fin.titulo_pagar (sequencial_titulo_pagar, codigo_empresa, codigo_fornecedor, "
     "sequencial_nota_entrada, origem, data_emissao, valor) SELECT MAX(sequencial_titulo_pagar) + 1, 1, 1, (SELECT "
     "MAX(sequencial_nota_entrada) FROM talmo_mat.nota_entrada), 'N', '2025-01-15 00:00:00', 1000 FROM "
     "talmo_fin.titulo_pagar;\n"
     "INSERT INTO talmo_fin.custo_titulo_pagar (id_custo_titulo_pagar, sequencial_titulo_pagar, codigo_empenho, "
     "codigo_objeto_custo, valor) SELECT MAX(id_custo_titulo_pagar) + 1, (SELECT MAX(sequencial_titulo_pagar) FROM "
     "talmo_fin.titulo_pagar), 57, NULL, 1000 FROM talmo_fin.custo_titulo_pagar"},
    {"an entry item's value and a unit conversion",
     "UPDATE talmo_mat.item_entrada SET valor_mercadoria = valor_mercadoria + 50 WHERE sequencial_item_entrada = "
     "(SELECT MIN(sequencial_item_entrada) FROM talmo_mat.item_entrada);\n"
     "UPDATE talmo_mat.conversao_unidade SET fator = fator * 2 WHERE codigo_material = (SELECT "
     "MIN(codigo_material) FROM talmo_mat.conversao_unidade)"},
    {"a payable's amount and a cost line removed",
     "UPDATE talmo_fin.titulo_pagar SET valor = valor * 2 WHERE sequencial_titulo_pagar = (SELECT "
     "MIN(sequencial_titulo_pagar) FROM talmo_fin.custo_titulo_pagar WHERE codigo_empenho = 57);\n"
     "DELETE FROM talmo_fin.custo_titulo_pagar WHERE id_custo_titulo_pagar = (SELECT MAX(id_custo_titulo_pagar) "
     "FROM talmo_fin.custo_titulo_pagar WHERE codigo_empenho = 57)"},
    {"an entry invoice reopened",
     "UPDATE talmo_mat.nota_entrada SET situacao = 'A' WHERE sequencial_nota_entrada = (SELECT "
     "MIN(sequencial_nota_entrada) + 2 FROM talmo_fin.titulo_pagar)"},
    {"a receipt back-dated with a larger discount",
     "UPDATE talmo_fin.recebimento_titulo SET data = '2025-01-02 00:00:00', desconto1 = desconto1 + 10 WHERE "
     "id_recebimento_titulo = (SELECT MAX(id_recebimento_titulo) FROM talmo_fin.dre_recebimento WHERE "
     "codigo_empresa = 1)"},
    {"a receipt's credit identified",
     "INSERT INTO talmo_fin.credito_identificado (id_credito_identificado, id_credito_indefinido, "
     "id_recebimento_titulo) SELECT COALESCE(MAX(id_credito_identificado), 0) + 1, NULL, (SELECT "
     "MIN(id_recebimento_titulo) FROM talmo_fin.dre_recebimento WHERE codigo_empresa = 1 AND descontos <> 0 AND "
     "data BETWEEN '2025-01-01 00:00:00' AND '2025-12-31 00:00:00') "
     "FROM talmo_fin.credito_identificado"},
    {"the bank movement of a receipt deleted",
     "DELETE FROM talmo_fin.movimento_bancario WHERE sequencial_movimento_bancario = (SELECT "
     "MAX(r.sequencial_movimento_bancario) FROM talmo_fin.recebimento_titulo r JOIN talmo_fin.dre_recebimento d ON "
     "d.id_recebimento_titulo = r.id_recebimento_titulo WHERE d.codigo_empresa = 1 AND d.acrescimos <> 0)"},
    {"a receivable cancellation's amount, and one back-dated",
     "UPDATE talmo_fin.recebimento_fatura SET valor_bruto = valor_bruto + 9 WHERE id_recebimento_fatura = (SELECT "
     "MIN(id_recebimento_fatura) FROM talmo_fin.dre_baixa_receber WHERE codigo_empresa = 1 AND " IN_2025 ");\n"
     "UPDATE talmo_fin.recebimento_fatura SET data = '2025-01-03 00:00:00' WHERE id_recebimento_fatura = (SELECT "
     "MAX(id_recebimento_fatura) FROM talmo_fin.dre_baixa_receber WHERE codigo_empresa = 1 AND data < "
     "'2025-01-01 00:00:00')"},
    {"a rebate's amount, and an instruction that no longer rebates",
     "UPDATE talmo_fin.instrucao_titulo SET complemento = '123.45' WHERE id_instrucao_titulo = (SELECT "
     "MIN(id_instrucao_titulo) FROM talmo_fin.dre_abatimento WHERE codigo_empresa = 1 AND " IN_2025 ");\n"
     "UPDATE talmo_fin.instrucao_cobranca SET tipo_modificacao = 'X' WHERE codigo_instrucao_cobranca = (SELECT "
     "MAX(codigo_instrucao_cobranca) FROM talmo_fin.dre_abatimento WHERE codigo_empresa = 1 AND " IN_2025 ")"},
    {"a receipt paid by an advance given a larger interest",
     "UPDATE talmo_fin.recebimento_titulo SET acrescimo1 = acrescimo1 + 4 WHERE id_recebimento_titulo = (SELECT "
     "MIN(cid.id_recebimento_titulo) FROM talmo_fin.credito_identificado cid JOIN talmo_fin.dre_adiantamento a ON "
     "a.id_credito_identificado = cid.id_credito_identificado WHERE a.codigo_empresa = 1 AND a." IN_2025 ")"},
    {"an identified credit removed",
     "DELETE FROM talmo_fin.credito_identificado WHERE id_credito_identificado = (SELECT "
     "MAX(id_credito_identificado) FROM talmo_fin.dre_adiantamento WHERE codigo_empresa = 1 AND " IN_2025 ")"},
    {"a bank movement's amount",
     "UPDATE talmo_fin.movimento_bancario SET valor = valor + 10 WHERE sequencial_movimento_bancario = (SELECT "
     "MIN(sequencial_movimento_bancario) FROM talmo_fin.dre_despesa_movimento WHERE codigo_empresa = 1 AND " IN_2025
     ")"},
    {"a back-dated bank movement",
     "INSERT INTO talmo_fin.movimento_bancario (sequencial_movimento_bancario, sequencial_conta_corrente, "
     "codigo_especie_movimento, codigo_historico, codigo_empenho, codigo_objeto_custo, origem, data, valor) SELECT "
     "(SELECT MAX(sequencial_movimento_bancario) + 1 FROM talmo_fin.movimento_bancario), sequencial_conta_corrente, "
     "codigo_especie_movimento, codigo_historico, codigo_empenho, codigo_objeto_custo, origem, "
     "'2025-02-02 00:00:00', valor + 1 FROM talmo_fin.movimento_bancario WHERE sequencial_movimento_bancario = "
     "(SELECT MAX(sequencial_movimento_bancario) FROM talmo_fin.dre_despesa_movimento WHERE codigo_empresa = 1)"},
    {"an expense payment's amount, and another moved to a new bank movement",
     "UPDATE talmo_fin.pagamento_titulo SET valor_liquido = valor_liquido + 5 WHERE id_pagamento_titulo = (SELECT "
     "MIN(id_pagamento_titulo) FROM talmo_fin.dre_despesa_pagamento WHERE codigo_empresa = 1 AND " IN_2025 ");\n"
     "UPDATE talmo_fin.pagamento_titulo SET sequencial_movimento_bancario = (SELECT MAX(sequencial_movimento_bancario) "
     "FROM talmo_fin.movimento_bancario) WHERE id_pagamento_titulo = (SELECT MAX(id_pagamento_titulo) FROM "
     "talmo_fin.dre_despesa_pagamento WHERE codigo_empresa = 1 AND " IN_2025 ")"},
    {"a supplier payment's discount",
     "UPDATE talmo_fin.pagamento_titulo SET desconto1 = desconto1 + 3 WHERE id_pagamento_titulo = (SELECT "
     "MIN(id_pagamento_titulo) FROM talmo_fin.dre_liquidacao_pagar WHERE codigo_empresa = 1 AND " IN_2025 ")"},
    {"an undefined credit's amount",
     "UPDATE talmo_fin.credito_indefinido SET valor = valor - 7 WHERE id_credito_indefinido = (SELECT "
     "MIN(id_credito_indefinido) FROM talmo_fin.dre_credito_diferenca WHERE codigo_empresa = 1 AND " IN_2025 ")"},
    {"a cost object renamed",
     "UPDATE talmo_ger.objeto_custo SET descricao = 'OBJETO RENOMEADO' WHERE codigo_objeto_custo = (SELECT "
     "MIN(objeto_codigo) FROM talmo_fin.dre_despesa_movimento WHERE codigo_empresa = 1)"},
    {"a bank history turned into a transfer",
     "UPDATE talmo_fin.historico_bancario SET transferencia = 1 WHERE codigo_historico_bancario = (SELECT "
     "MIN(codigo_historico) FROM talmo_fin.dre_despesa_movimento WHERE codigo_empresa = 1)"},
    {"a cost line moved to another account",
     "UPDATE talmo_fin.custo_titulo_pagar SET codigo_empenho = (SELECT MAX(conta) FROM talmo_fis.conta_contabil) "
     "WHERE id_custo_titulo_pagar = (SELECT MIN(id_custo_titulo_pagar) FROM talmo_fin.dre_liquidacao_pagar WHERE "
     "codigo_empresa = 1 AND desconto1 + desconto2 <> 0 AND " IN_2025 ")"},
    {"a supplier removed",
     "DELETE FROM talmo_mat.fornecedor WHERE codigo_fornecedor = (SELECT MIN(t.codigo_fornecedor) FROM "
     "talmo_fin.titulo_pagar t JOIN talmo_fin.dre_liquidacao_pagar l ON l.sequencial_titulo_pagar = "
     "t.sequencial_titulo_pagar WHERE l.codigo_empresa = 1 AND l.desconto1 + l.desconto2 <> 0)"},
    {"a back-dated stock movement, with the later balances of its pair moved",
     "INSERT INTO talmo_mat.movimento_estoque (sequencial_movimento_estoque, codigo_empresa, codigo_almoxarifado, "
     "codigo_material, data, quantidade, quantidade_estoque, saldo_quantidade, saldo_estoque) SELECT "
     "MAX(sequencial_movimento_estoque) + 1, 1, 4, " PAIR ", '2025-01-01 00:00:00', 40, 40, 40, 40 FROM "
     "talmo_mat.movimento_estoque;\n"
     "UPDATE talmo_mat.movimento_estoque SET saldo_quantidade = saldo_quantidade + 40, saldo_estoque = "
     "saldo_estoque + 40 WHERE codigo_almoxarifado = 4 AND data > '2025-01-01 00:00:00' AND codigo_material = " PAIR},

    // Small code tables remake whole derived tables; each change here drops rows from some.
    {"an entry category removed",
     "DELETE FROM talmo_mat.categoria_nota_entrada WHERE sequencial_categoria_entrada = (SELECT "
     "MIN(n.sequencial_categoria_entrada) FROM talmo_mat.nota_entrada n JOIN talmo_fin.dre_compra c ON "
     "c.sequencial_nota_entrada = n.sequencial_nota_entrada WHERE c.codigo_empresa = 1)"},
    {"a kind of bank movement no longer a credit or debit",
     "UPDATE talmo_fin.especie_movimento SET tipo = 'X' WHERE codigo_especie_movimento = (SELECT "
     "MIN(codigo_especie_movimento) FROM talmo_fin.dre_despesa_movimento WHERE codigo_empresa = 1)"},
    {"a kind of settlement made a sale",
     "UPDATE talmo_fin.tipo_baixa SET tipo = 'V' WHERE codigo_tipo_baixa = (SELECT MIN(codigo_tipo_baixa) FROM "
     "talmo_fin.dre_baixa_receber WHERE codigo_empresa = 1)"},
    {"a kind of receivable removed",
     "DELETE FROM talmo_fin.especie_titulo WHERE sequencial_especie_titulo = (SELECT "
     "MIN(t.sequencial_especie_titulo) FROM talmo_fin.titulo_receber t JOIN talmo_fin.recebimento_titulo r ON "
     "r.sequencial_titulo_receber = t.sequencial_titulo_receber JOIN talmo_fin.dre_recebimento d ON "
     "d.id_recebimento_titulo = r.id_recebimento_titulo WHERE d.codigo_empresa = 1)"},
    {"a kind of collection removed",
     "DELETE FROM talmo_fin.especie_cobranca WHERE id_especie_cobranca = (SELECT MIN(t.id_especie_cobranca) FROM "
     "talmo_fin.titulo_receber t JOIN talmo_fin.dre_abatimento a ON a.sequencial_titulo_receber = "
     "t.sequencial_titulo_receber WHERE a.codigo_empresa = 1)"},
    {"a bank account removed",
     "DELETE FROM talmo_fin.conta_corrente WHERE sequencial_conta_corrente = (SELECT "
     "MIN(sequencial_conta_corrente) FROM talmo_fin.dre_despesa_movimento WHERE codigo_empresa = 1)"},
    {"a customer removed",
     "DELETE FROM talmo_fin.cliente WHERE codigo_cliente = (SELECT MIN(t.codigo_cliente) FROM "
     "talmo_fin.titulo_receber t JOIN talmo_fin.recebimento_titulo r ON r.sequencial_titulo_receber = "
     "t.sequencial_titulo_receber)"},
    {"a ledger account removed",
     "DELETE FROM talmo_fis.conta_contabil WHERE conta = (SELECT MAX(t.codigo_empenho) FROM "
     "talmo_fin.titulo_receber t JOIN talmo_fin.recebimento_titulo r ON r.sequencial_titulo_receber = "
     "t.sequencial_titulo_receber)"},
};

class DerivedData : public IncomeTest {};
INCOME_ENGINES(DerivedData);

// Every change goes through the same round: apply it from outside, run, keep the figures and rows,
// recompute, compare. The database is not loaded again between rounds.
TEST_P(DerivedData, ChangesBehindItsBackGiveTheFiguresOfARecomputation) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    // The baseline for the first change. This run also brings the derived tables up to date, which
    // the changes that pick their rows from them rely on. The check after it is needed because two
    // "no data" texts would later compare as equal.
    QByteArray before = figures(db());
    ASSERT_NE(before, QByteArrayLiteral("no data"));
    // The changes are made on this second connection to the same database. The module's own
    // connection has no part in them, so the next run can learn of them only from what the server
    // has stored.
    PlainConnection outsider(db().url());
    if (db().isPostgres())
        outsider.exec(QStringLiteral("ANALYZE")); // statistics, as a server in use has them
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        // The statements run one by one in their order, as later ones look up what earlier ones
        // made. The back-dated entry invoice splits into four: the invoice, an item and a payable
        // that find it by the highest invoice number, and a cost line that finds the payable the
        // same way.
        for (const QString& statement : QString::fromUtf8(change.sql).split(QStringLiteral(";\n")))
            outsider.exec(statement);
        // The run must come before derivedRows, because it is the run that brings the derived rows
        // up to date. Both results must be kept before recompute, which replaces those rows.
        const QByteArray kept = figures(db());
        const QStringList keptRows = derivedRows(db());
        recompute(db());
        const QByteArray fresh = figures(db());
        // Rows are compared as well as figures, since a wrong row outside company 1 or outside
        // 2025 would leave the figures equal.
        EXPECT_EQ(keptRows, derivedRows(db()));
        // As std::string, two long texts that differ are shown by GoogleTest as a comparison line
        // by line.
        EXPECT_EQ(kept.toStdString(), fresh.toStdString());
        // The two texts above both came by the Derived path. The Tables path gives a third one to
        // hold them against, so a mistake shared by the upkeep and the recomputation would still
        // show.
        EXPECT_EQ(kept.toStdString(), figures(db(), FiguresPath::Tables).toStdString());
        // A subquery that finds no row gives NULL, and an UPDATE or DELETE that compares a key
        // with NULL touches nothing. The equalities above would then hold for a change that never
        // took place; this check fails instead.
        EXPECT_NE(before, fresh) << "the change should move a figure";
        // Each change is measured against the state just before it. Against the first baseline, a
        // change without effect would pass on the strength of the earlier ones.
        before = fresh;
    }
    if (!db().isPostgres()) {
        // REPLACE removes the row it replaces without a delete trigger.
        SCOPED_TRACE("an invoice item moved to another invoice by REPLACE");
        // The item keeps its key and goes to the invoice numbered one higher, so the old invoice's
        // derived rows must lose it although the new row names only the new invoice. If the lowest
        // item number is 1, this is item 12, while the upsert in kChanges moved item 8.
        outsider.exec(QStringLiteral(
            "INSERT OR REPLACE INTO talmo_nfe.item_nota (id_item_nota, id_nota_fiscal, codigo_material, "
            "quantidade_volumes, quantidade, total_item) SELECT id_item_nota, id_nota_fiscal + 1, codigo_material, "
            "quantidade_volumes, quantidade, total_item FROM talmo_nfe.item_nota WHERE id_item_nota = (SELECT "
            "MIN(id_item_nota) + 11 FROM talmo_nfe.item_nota)"));
        const QByteArray kept = figures(db());
        const QStringList keptRows = derivedRows(db());
        recompute(db());
        EXPECT_EQ(keptRows, derivedRows(db()));
        EXPECT_EQ(kept.toStdString(), figures(db()).toStdString());
        EXPECT_EQ(kept.toStdString(), figures(db(), FiguresPath::Tables).toStdString());
        EXPECT_NE(before, kept);
        before = kept;
    }
    if (db().isPostgres()) {
        // TRUNCATE names no rows: everything derived is made anew.
        SCOPED_TRACE("a table truncated");
        // Comes after the changes in kChanges because it empties the table from which several of
        // them choose items, invoices and materials.
        outsider.exec(QStringLiteral("TRUNCATE talmo_nfe.item_nota"));
        const QByteArray kept = figures(db());
        // A table remade with far fewer rows is analysed at once: the
        // planner's row count is the new one, not the old.
        QSqlQuery size(sql);
        // reltuples is the row count the planner works with, stored as a floating-point number,
        // hence the cast; count(*) is the true number. They are read after the run that remade the
        // table and before recompute, which remakes it again and would hide what the run itself
        // had done.
        ASSERT_TRUE(size.exec(QStringLiteral("SELECT reltuples::bigint, (SELECT count(*) FROM talmo_fin.dre_venda) "
                                             "FROM pg_class WHERE oid = 'talmo_fin.dre_venda'::regclass")) &&
                    size.next());
        // Exact equality suits a small table, where ANALYZE reads every page and stores the true
        // count. Of a large table it reads a sample and stores an estimate.
        EXPECT_EQ(size.value(0).toLongLong(), size.value(1).toLongLong());
        const QStringList keptRows = derivedRows(db());
        recompute(db());
        EXPECT_EQ(keptRows, derivedRows(db()));
        EXPECT_EQ(kept.toStdString(), figures(db()).toStdString());
        EXPECT_NE(before, kept);
    }
}

// A writer that holds its transaction open. On SQLite its write lock keeps the
// refresh from starting: the run fails with the server's lock message once
// the wait is over and changes nothing. On PostgreSQL the refresh takes only
// the notes of committed work, so the run completes with the figures of the
// committed rows and the writer is not held. Either way the next run, after
// the writer is done, gives the figures of a recomputation.
TEST_P(DerivedData, ARunThatCannotTakeTheNotesFailsAndTheNextOneCatchesUp) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    const QByteArray before = figures(db());
    // Taken after the run that brought the rows up to date, so that the SQLite branch can show
    // that the failed run changed none of them.
    const QStringList rowsBefore = derivedRows(db());
    const bool pg = db().isPostgres();
    // The writer below is committed by this same thread, so a run that waited for it without limit
    // would never end. After 300 milliseconds such a wait becomes an error: on SQLite the expected
    // one, on PostgreSQL one that fails the test, as no wait should occur there.
    db().exec(pg ? QStringLiteral("SET lock_timeout = '300ms'") : QStringLiteral("PRAGMA busy_timeout = 300"));
    // Both uses pick the same receivable, as no run alters dre_venda between them. Its amount goes
    // up by 300 in a committed statement and by 500 in an open transaction, so a run meanwhile may
    // count 300 at most, and the run after the commit counts 800.
    const QString change = QStringLiteral("UPDATE talmo_fin.titulo_receber SET valor = valor + %1 WHERE "
                                          "sequencial_titulo_receber = (SELECT MIN(sequencial_titulo_receber) FROM "
                                          "talmo_fin.dre_venda WHERE codigo_empresa = 1 AND data_emissao >= "
                                          "'2025-01-01 00:00:00')");
    {
        PlainConnection outsider(db().url());
        outsider.exec(change.arg(300)); // committed: a note waits for the next run
        PlainConnection writer(db().url());
        // IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait for the
        // first statement that needs it. On PostgreSQL BEGIN is enough, as the UPDATE that follows
        // locks the row it changes.
        writer.exec(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        writer.exec(change.arg(500)); // not committed: holds its locks
        if (pg) {
            // Must finish although the writer is open: a plain read on PostgreSQL sees the last
            // committed version of a row and does not wait for its lock. The 300 are in these
            // figures and the 500 are not.
            const QByteArray during = figures(db());
            EXPECT_NE(before, during) << "the committed change counts";
            const QStringList rowsDuring = derivedRows(db());
            // Recomputing must not wait for the open writer either, and reads the same committed
            // rows, so it has to reach the same result.
            recompute(db());
            EXPECT_EQ(rowsDuring, derivedRows(db()));
            EXPECT_EQ(during.toStdString(), figures(db()).toStdString());
        } else {
            try {
                figures(db());
                ADD_FAILURE() << "the run should fail while the writer holds its lock";
            } catch (const DatabaseError& e) {
                // The whole message is compared, so a change of its wording has to be made here
                // too.
                EXPECT_EQ(e.message().toStdString(),
                          "Tempo de espera esgotado: outra sessão está bloqueando os dados; tente de novo mais tarde");
            }
            // SQLite lets other connections read while one holds this lock, so the rows can be
            // looked at before the commit. Not even the committed 300 may be in them: a failed
            // refresh takes over nothing and leaves the change for the next run.
            EXPECT_EQ(rowsBefore, derivedRows(db()));
        }
        // From here the 500 are committed too. The next run on SQLite has both changes to take in;
        // on PostgreSQL only the 500 are new, as the run inside this block already took the 300.
        writer.exec(QStringLiteral("COMMIT"));
    }
    db().exec(pg ? QStringLiteral("RESET lock_timeout") : QStringLiteral("PRAGMA busy_timeout = 30000"));
    const QByteArray kept = figures(db());
    EXPECT_NE(before, kept);
    const QStringList keptRows = derivedRows(db());
    recompute(db());
    EXPECT_EQ(keptRows, derivedRows(db()));
    // The first text comes from a run that caught up with the waiting changes, the second from
    // tables made anew, so equality means that the catching up left nothing out of the figures.
    EXPECT_EQ(kept.toStdString(), figures(db()).toStdString());
}

} // namespace
