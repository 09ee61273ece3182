/*
 * Fills the report tables with generated sample data in one transaction and returns counts of what
 * it wrote. populate() builds a generator that empties the tables, writes the shared catalogue,
 * and then produces stock, purchases, expenses, returns, sales and bank movements for two
 * companies in turn. Rows go into per-table buffers that turn into multi-row INSERTs, so a final
 * flush is needed before the commit. Amounts are whole cents and dates are day offsets until they
 * become SQL text. Random choices draw on one seeded sequence, so adding or moving a draw changes
 * the rows generated after it.
 */
#include "income_demo.h"

#include "app/exceptions.h"
#include "data/dialect.h"
#include "data/transaction.h"

#include <QByteArray>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace talmo::income::demo {

namespace {

// A small deterministic generator (splitmix64): the same rows on every
// machine and library version.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Both ends are included: between(10, 60) has a span of 51 and gives 10 plus a remainder from
    // 0 to 50. high must not be below low; low - 1 would make the span zero and the remainder
    // undefined.
    long long between(long long low, long long high) {
        return low + static_cast<long long>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly. Divided by 2^53 the
    // result is at least 0 and always below 1, so chance(0) never holds and chance(1) always does.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t state_;
};

// SQL literals that both engines read alike. The values are generated here,
// never taken from outside.
QByteArray lit(long long v) { return QByteArray::number(v); }
// The sign is put back at the end because integer division would lose it for small amounts: -5
// gives a = 5, then "0" and "05", and finally -0.05. Without the padding 5 cents would read 0.5.
QByteArray money(long long cents) {
    const long long a = cents < 0 ? -cents : cents;
    QByteArray t = QByteArray::number(a / 100) + '.' + QByteArray::number(a % 100).rightJustified(2, '0');
    return cents < 0 ? '-' + t : t;
}
QByteArray dec(double v, int decimals) { return QByteArray::number(v, 'f', decimals); }
QByteArray str(const QString& text) {
    QByteArray t = text.toUtf8();
    t.replace('\'', "''");
    return '\'' + t + '\'';
}
const QByteArray kNull = QByteArrayLiteral("NULL");

// Day 0 is 01/01/2025.
QByteArray day(long long offset) {
    // Built at the first call and kept: 1200 ready literals for the offsets -400 to 799, so the
    // many rows that need a date do not format it again.
    static std::vector<QByteArray> cache;
    static const long long first = -400;
    if (cache.empty())
        for (long long d = first; d < 800; ++d)
            cache.push_back('\'' + QDate(2025, 1, 1).addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toLatin1()
                            + " 00:00:00'");
    // Offsets outside the table are pulled to its nearest end, so 900 gives day 799. The index is
    // the offset plus 400: day 0 is entry 400, '2025-01-01 00:00:00'.
    return cache.at(size_t(std::clamp(offset, first, 799LL) - first));
}

// Runs statements on a connection it only borrows, so the connection must outlive it. A failure is
// thrown rather than returned, which takes populate() out before its commit.
class Loader {
public:
    explicit Loader(QSqlDatabase& db) : db_(db) {}
    void exec(const QByteArray& sql) {
        QSqlQuery q(db_);
        if (!q.exec(QString::fromUtf8(sql)))
            throw DatabaseError(QStringLiteral("demo data: ") + q.lastError().text() + QStringLiteral(" in ")
                                    + QString::fromUtf8(sql.left(200)),
                                q.lastError().nativeErrorCode(), QString::fromUtf8(sql.left(200)));
    }
    long long rows = 0;

private:
    QSqlDatabase& db_;
};

// Rows of one table, sent as multi-row INSERTs.
class Table {
public:
    Table(Loader& loader, const char* name, const char* columns)
        : loader_(loader), head_(QByteArray("INSERT INTO ") + name + " (" + columns + ") VALUES ") {}
    // Destruction sends nothing. Rows still in the buffer are lost unless flush() ran before,
    // which run() does for the tables in allTables().
    ~Table() = default;
    // The values are finished SQL text, in the number and order of the column list given to the
    // constructor; nothing here checks that they match. Two rows of two values build up as
    // (1,'A'),(2,'B') behind the common head.
    void add(std::initializer_list<QByteArray> values) {
        buffer_ += pending_ == 0 ? "(" : ",(";
        bool first = true;
        for (const QByteArray& v : values) {
            if (!first)
                buffer_ += ',';
            buffer_ += v;
            first = false;
        }
        buffer_ += ')';
        ++count;
        // The 400th row sends the batch, which bounds both the buffer and the statement length.
        // After 401 rows one INSERT has gone out and one row waits.
        if (++pending_ >= kRows)
            flush();
    }
    void flush() {
        if (pending_ == 0)
            return;
        loader_.exec(head_ + buffer_);
        loader_.rows += pending_;
        buffer_.clear();
        pending_ = 0;
    }
    long long count = 0;

private:
    static constexpr int kRows = 400;
    Loader& loader_;
    QByteArray head_;
    QByteArray buffer_;
    int pending_ = 0;
};

// catalog() creates an account for each code, and company() picks one with an index from 0 to 6. A
// longer or shorter list needs that range changed too.
const int kLoanAccounts[] = {49, 362, 1021, 1006, 1008, 1061, 128};

struct Material {
    int code;
    double weight;        // kg per unit
    long long priceCents; // per unit
    const char* boxUnit;  // entry unit of a box, null when none
    int boxFactor;
};

// Everything generated, with the sequences shared by both companies.
class Generator {
public:
    // A scale of zero or less selects the small demo volume, 0.012 of the full one, and sets
    // demo_, which raises the rate of collection instructions. Tables keep a reference to loader_
    // inside this object, so a Generator must stay where it was built: a copy's tables would still
    // write through the original's loader.
    Generator(QSqlDatabase& db, const Options& o)
        : loader_(db), rng_(o.seed), scale_(o.scale > 0 ? o.scale : 0.012), demo_(o.scale <= 0),
          familia_(loader_, "talmo_mat.familia", "codigo_familia, nome"),
          grupo_(loader_, "talmo_mat.grupo", "codigo_familia, codigo_grupo, nome"),
          material_(loader_, "talmo_mat.material",
                    "codigo_material, descricao, codigo_familia, codigo_grupo, tipo_material, aplicacao_direta, "
                    "unidade_estoque"),
          conversao_(loader_, "talmo_mat.conversao_unidade", "codigo_material, unidade, fator"),
          produto_(loader_, "talmo_ven.produto", "codigo_produto, codigo_material, descricao"),
          almoxarifado_(loader_, "talmo_mat.almoxarifado", "codigo_almoxarifado, codigo_empresa, nome"),
          estoque_(loader_, "talmo_mat.estoque", "codigo_almoxarifado, codigo_material"),
          movEstoque_(loader_, "talmo_mat.movimento_estoque",
                      "sequencial_movimento_estoque, codigo_empresa, codigo_almoxarifado, codigo_material, data, "
                      "quantidade, quantidade_estoque, saldo_quantidade, saldo_estoque"),
          conta_(loader_, "talmo_fis.conta_contabil", "conta, descricao"),
          objeto_(loader_, "talmo_ger.objeto_custo", "codigo_objeto_custo, descricao"),
          fornecedor_(loader_, "talmo_mat.fornecedor", "codigo_fornecedor, nome"),
          categoria_(loader_, "talmo_mat.categoria_nota_entrada", "sequencial_categoria_entrada, descricao"),
          notaEntrada_(loader_, "talmo_mat.nota_entrada",
                       "sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, sequencial_categoria_entrada, "
                       "situacao, data_entrada, valor_total"),
          itemEntrada_(loader_, "talmo_mat.item_entrada",
                       "sequencial_item_entrada, sequencial_nota_entrada, codigo_material, quantidade, "
                       "unidade_entrada, valor_mercadoria, valor_ipi, valor_icms_st, valor_frete, "
                       "despesas_acessorias, desconto_nota"),
          notaFiscal_(loader_, "talmo_nfe.nota_fiscal", "id_nota_fiscal, numero"),
          itemNota_(loader_, "talmo_nfe.item_nota",
                    "id_item_nota, id_nota_fiscal, codigo_material, quantidade_volumes, quantidade, total_item"),
          notaSaida_(loader_, "talmo_mat.nota_saida",
                     "sequencial_nota_saida, codigo_empresa, codigo_fornecedor, id_nota_fiscal, situacao, "
                     "data_emissao, valor_total"),
          notaDevolucao_(loader_, "talmo_mat.nota_devolucao",
                         "sequencial_nota_devolucao, sequencial_nota_saida, sequencial_nota_entrada"),
          vencimentos_(loader_, "talmo_mat.vencimentos_nota",
                       "sequencial_vencimento, sequencial_nota_entrada, sequencial_titulo_pagar, valor_pago"),
          cliente_(loader_, "talmo_fin.cliente", "codigo_cliente, nome"),
          boletim_(loader_, "talmo_ven.boletim_ocorrencia_dev",
                   "sequencial_boletim, codigo_cliente, sequencial_nota_entrada"),
          especieCobranca_(loader_, "talmo_fin.especie_cobranca", "id_especie_cobranca, descricao"),
          especieTitulo_(loader_, "talmo_fin.especie_titulo", "sequencial_especie_titulo, descricao"),
          tituloReceber_(loader_, "talmo_fin.titulo_receber",
                         "sequencial_titulo_receber, codigo_empresa, codigo_cliente, id_especie_cobranca, "
                         "sequencial_especie_titulo, codigo_empenho, origem, data_emissao, valor"),
          relacionamento_(loader_, "talmo_fin.relacionamento_titulo_receber",
                          "sequencial_relacionamento, sequencial_titulo_receber, sequencial_nota_saida"),
          tipoBaixa_(loader_, "talmo_fin.tipo_baixa", "codigo_tipo_baixa, tipo, descricao"),
          recebimentoFatura_(loader_, "talmo_fin.recebimento_fatura",
                             "id_recebimento_fatura, sequencial_titulo_receber, codigo_tipo_baixa, data, valor_bruto"),
          instrucaoCobranca_(loader_, "talmo_fin.instrucao_cobranca",
                             "codigo_instrucao_cobranca, descricao, campo_modificacao, tipo_modificacao"),
          instrucaoTitulo_(loader_, "talmo_fin.instrucao_titulo",
                           "id_instrucao_titulo, sequencial_titulo_receber, codigo_instrucao_cobranca, data, "
                           "complemento"),
          contaCorrente_(loader_, "talmo_fin.conta_corrente", "sequencial_conta_corrente, codigo_empresa, descricao"),
          especieMovimento_(loader_, "talmo_fin.especie_movimento", "codigo_especie_movimento, tipo, descricao"),
          historico_(loader_, "talmo_fin.historico_bancario",
                     "codigo_historico_bancario, descricao, transferencia, codigo_empenho"),
          movBancario_(loader_, "talmo_fin.movimento_bancario",
                       "sequencial_movimento_bancario, sequencial_conta_corrente, codigo_especie_movimento, "
                       "codigo_historico, codigo_empenho, codigo_objeto_custo, origem, data, valor"),
          recebimentoTitulo_(loader_, "talmo_fin.recebimento_titulo",
                             "id_recebimento_titulo, sequencial_titulo_receber, codigo_tipo_baixa, "
                             "sequencial_movimento_bancario, data, desconto1, desconto2, acrescimo1, acrescimo2"),
          creditoIndefinido_(loader_, "talmo_fin.credito_indefinido",
                             "id_credito_indefinido, sequencial_movimento_bancario, tipo, valor"),
          creditoIdentificado_(loader_, "talmo_fin.credito_identificado",
                               "id_credito_identificado, id_credito_indefinido, id_recebimento_titulo"),
          tituloPagar_(loader_, "talmo_fin.titulo_pagar",
                       "sequencial_titulo_pagar, codigo_empresa, codigo_fornecedor, sequencial_nota_entrada, origem, "
                       "data_emissao, valor"),
          custo_(loader_, "talmo_fin.custo_titulo_pagar",
                 "id_custo_titulo_pagar, sequencial_titulo_pagar, codigo_empenho, codigo_objeto_custo, valor"),
          pagamentoTitulo_(loader_, "talmo_fin.pagamento_titulo",
                           "id_pagamento_titulo, sequencial_titulo_pagar, sequencial_movimento_bancario, "
                           "codigo_tipo_baixa, data, valor_liquido, desconto1, desconto2, acrescimo1, acrescimo2"),
          pagamentoFatura_(loader_, "talmo_fin.pagamento_fatura",
                           "id_pagamento_fatura, sequencial_titulo_pagar, codigo_tipo_baixa, data, valor_bruto"),
          abatimentoDevolucao_(loader_, "talmo_mat.nota_devolucao_abatimento",
                               "id_nota_devolucao_abatimento, sequencial_nota_devolucao, id_pagamento_fatura"),
          ocorrencia_(loader_, "talmo_fin.ocorrencia_pagar",
                      "id_ocorrencia_pagar, descricao, atualiza_titulo, campo_modificacao, tipo_modificacao"),
          historicoOcorrencia_(loader_, "talmo_fin.historico_ocorrencia",
                               "id_historico_ocorrencia, sequencial_titulo_pagar, id_ocorrencia_pagar, data, "
                               "complemento"),
          adiantamento_(loader_, "talmo_fin.adiantamento_fornecedor",
                        "id_adiantamento_fornecedor, sequencial_titulo_pagar, valor") {}

    Summary run() {
        // reportTables() is ordered with dependent tables first, so the deletions can run in its
        // order. Emptying them first is also what lets the sequences below start at 1 on a second
        // run.
        for (const char* table : reportTables())
            loader_.exec(QByteArray("DELETE FROM ") + table);
        ensureCompanies();
        catalog();
        // Company 1 is the distributor; company 2 a smaller one of its group.
        company(1, 0.85, {4, 8, 5, 9}, {1, 2, 3, 66, 76});
        // The shares add up to 1, so both companies together make the full volume. The first
        // account in a list becomes the main one. Ids continue from company 1, because the
        // sequences are members and are not reset.
        company(2, 0.15, {14, 18}, {11, 12});
        for (Table* t : allTables())
            t->flush();
        Summary s;
        s.rows = loader_.rows;
        s.stockMovements = movEstoque_.count;
        s.receivables = tituloReceber_.count;
        s.payables = tituloPagar_.count;
        s.bankMovements = movBancario_.count;
        s.entryItems = itemEntrada_.count;
        s.materials = material_.count;
        return s;
    }

private:
    // Rounds to the nearest whole number, then applies the floor that later draws rely on to find
    // something to pick. At scale 0.012, scaled(5000, 60) gives 60, while scaled(200, 12) computes
    // 2.4, rounds to 2 and returns 12.
    long long scaled(double atOne, long long minimum) const {
        return std::max(minimum, static_cast<long long>(atOne * scale_ + 0.5));
    }
    // Day offset within 2025.
    long long anyDay() { return rng_.between(0, 364); }
    long long cents(long long low, long long high) { return rng_.between(low, high); }
    // Rounds to the nearest cent: 5% of 1234 is 61.7 and gives 62. Adding 0.5 before the cast
    // rounds properly only from zero upwards, so callers pass no negative values.
    long long percent(long long value, double p) { return static_cast<long long>(double(value) * p + 0.5); }
    // The amount as a text literal rather than a number: 1250 becomes '12.50'.
    QByteArray complemento(long long value) { return '\'' + money(value) + '\''; }

    // Each Table member has to be listed, because run() flushes through this list alone: a table
    // left out would lose its last rows, up to 399 of them.
    std::vector<Table*> allTables() {
        return {&familia_,
                &grupo_,
                &material_,
                &conversao_,
                &produto_,
                &almoxarifado_,
                &estoque_,
                &movEstoque_,
                &conta_,
                &objeto_,
                &fornecedor_,
                &categoria_,
                &notaEntrada_,
                &itemEntrada_,
                &notaFiscal_,
                &itemNota_,
                &notaSaida_,
                &notaDevolucao_,
                &vencimentos_,
                &cliente_,
                &boletim_,
                &especieCobranca_,
                &especieTitulo_,
                &tituloReceber_,
                &relacionamento_,
                &tipoBaixa_,
                &recebimentoFatura_,
                &instrucaoCobranca_,
                &instrucaoTitulo_,
                &contaCorrente_,
                &especieMovimento_,
                &historico_,
                &movBancario_,
                &recebimentoTitulo_,
                &creditoIndefinido_,
                &creditoIdentificado_,
                &tituloPagar_,
                &custo_,
                &pagamentoTitulo_,
                &pagamentoFatura_,
                &abatimentoDevolucao_,
                &ocorrencia_,
                &historicoOcorrencia_,
                &adiantamento_};
    }

    // The company table is not among those emptied, so each insert is guarded: an existing company
    // keeps its row and name, and a second run adds no duplicate.
    void ensureCompanies() {
        loader_.exec("INSERT INTO talmo_fis.empresa (codigo_empresa, razao_social) SELECT 1, 'Empresa 1' "
                     "FROM talmo.dual WHERE NOT EXISTS (SELECT 1 FROM talmo_fis.empresa WHERE codigo_empresa = 1)");
        loader_.exec("INSERT INTO talmo_fis.empresa (codigo_empresa, razao_social) SELECT 2, 'Empresa 2' "
                     "FROM talmo.dual WHERE NOT EXISTS (SELECT 1 FROM talmo_fis.empresa WHERE codigo_empresa = 2)");
    }

    // Codes and attributes follow from counters and remainders, not from rng_, so editing this
    // method does not shift the random sequence itself. It must run before company(), which draws
    // from the materials, suppliers and clients set up here. Several codes are repeated as
    // literals in company(), settle() and receivable(), and have to stay in step with them.
    void catalog() {
        static const char* const families[] = {"BEBIDAS",    "ALIMENTOS",  "LIMPEZA",   "HIGIENE",    "MERCEARIA",
                                               "LATICINIOS", "CONGELADOS", "PAPELARIA", "UTILIDADES", "PET"};
        for (int f = 1; f <= 10; ++f) {
            familia_.add({lit(f), str(QString::fromLatin1(families[f - 1]))});
            for (int g = 1; g <= 10; ++g)
                grupo_.add(
                    {lit(f), lit(g), str(QStringLiteral("%1 GRUPO %2").arg(QLatin1String(families[f - 1])).arg(g))});
        }
        const long long count = scaled(5000, 60);
        for (int i = 1; i <= count; ++i) {
            // Weight cycles through 0.5 to 10.25 kg and price stays between 1.50 and 41.49.
            // Material 1 weighs 0.75 kg and costs 187 cents; material 40 weighs 0.5 kg and costs
            // 1630.
            Material m{i, 0.5 + double(i % 40) * 0.25, 150 + (i * 37LL) % 4000, nullptr, 1};
            if (i % 3 == 0)
                m.boxUnit = "CX", m.boxFactor = 12;
            else if (i % 3 == 1)
                m.boxUnit = "FD", m.boxFactor = 6;
            // The last digit of the code picks the family and the tens digit the group, so 100
            // consecutive codes cover the 100 pairs once. Material 37 falls in family 8, group 4.
            const int family = 1 + i % 10;
            const int group = 1 + (i / 10) % 10;
            const char* type = i % 20 == 0 ? "'M'" : "'P'";
            // Materials 1, 26 and 51 get 1, materials 3 and 53 get NULL, and others like 2 get 0,
            // so readers of the column meet all three cases.
            const QByteArray aplicacao = i % 25 == 1 ? lit(1) : (i % 50 == 3 ? kNull : lit(0));
            material_.add(
                {lit(i), str(QStringLiteral("MATERIAL %1").arg(i)), lit(family), lit(group), type, aplicacao, "'KG'"});
            if (m.boxUnit)
                conversao_.add({lit(i), str(QString::fromLatin1(m.boxUnit)), lit(m.boxFactor)});
            // Every seventh material has no product under its own code, and every eleventh has one
            // under 100000 plus its code. Material 11 therefore has two products, and 77 has only
            // 100077. The offset keeps both series apart up to 100000 materials.
            if (i % 7 != 0)
                produto_.add({lit(i), lit(i), str(QStringLiteral("PRODUTO %1").arg(i))});
            if (i % 11 == 0)
                produto_.add({lit(100000 + i), lit(i), str(QStringLiteral("PRODUTO %1 FARDO").arg(i))});
            // company() keeps pointers to these elements, so the vector must not grow after this
            // loop.
            materials_.push_back(m);
        }
        conta_.add({lit(57), "'FORNECEDORES'"});
        conta_.add({lit(400), "'CLIENTES'"});
        static const char* const expenses[] = {"ALUGUEL",
                                               "ENERGIA ELETRICA",
                                               "AGUA",
                                               "TELEFONE",
                                               "SALARIOS",
                                               "ENCARGOS",
                                               "COMBUSTIVEIS",
                                               "MANUTENCAO",
                                               "FRETES",
                                               "PROPAGANDA",
                                               "MATERIAL DE ESCRITORIO",
                                               "SEGUROS",
                                               "IMPOSTOS E TAXAS",
                                               "TARIFAS BANCARIAS",
                                               "HONORARIOS",
                                               "VIAGENS",
                                               "LIMPEZA",
                                               "SEGURANCA",
                                               "INFORMATICA",
                                               "DIVERSAS"};
        // Accounts 300 to 319. The ranges drawn in company() and the accounts of the bank
        // histories below assume exactly these twenty.
        for (int a = 0; a < 20; ++a)
            conta_.add({lit(300 + a), str(QStringLiteral("DESPESAS COM %1").arg(QLatin1String(expenses[a])))});
        for (int a = 0; a < 6; ++a)
            conta_.add({lit(500 + a), str(QStringLiteral("RECEITAS FINANCEIRAS %1").arg(a + 1))});
        for (int loan : kLoanAccounts)
            conta_.add({lit(loan), str(QStringLiteral("EMPRESTIMOS %1").arg(loan))});
        static const char* const objects[] = {"ADMINISTRATIVO", "COMERCIAL",  "LOGISTICA",    "FINANCEIRO",
                                              "DIRETORIA",      "TECNOLOGIA", "FILIAL NORTE", "FILIAL SUL"};
        for (int o = 1; o <= 8; ++o)
            objeto_.add({lit(o), str(QString::fromLatin1(objects[o - 1]))});
        suppliers_ = int(scaled(200, 12));
        for (int f = 1; f <= suppliers_; ++f)
            fornecedor_.add({lit(f), str(QStringLiteral("FORNECEDOR %1").arg(f))});
        clients_ = int(scaled(2000, 30));
        for (int c = 1; c <= clients_; ++c)
            cliente_.add({lit(c), str(QStringLiteral("CLIENTE %1").arg(c))});
        categoria_.add({lit(1), "'COMPRA PARA REVENDA'"});
        categoria_.add({lit(2), "'DEVOLUCAO DE VENDA'"});
        for (int e = 1; e <= 3; ++e) {
            especieCobranca_.add({lit(e), str(QStringLiteral("COBRANCA %1").arg(e))});
            especieTitulo_.add({lit(e), str(QStringLiteral("ESPECIE %1").arg(e))});
        }
        tipoBaixa_.add({lit(1), "'V'", "'NORMAL'"});
        tipoBaixa_.add({lit(2), "'C'", "'CANCELAMENTO'"});
        tipoBaixa_.add({lit(3), "'D'", "'DEVOLUCAO'"});
        instrucaoCobranca_.add({lit(10), "'CONCEDER ABATIMENTO'", "'A'", "'A'"});
        instrucaoCobranca_.add({lit(12), "'CANCELAR ABATIMENTO'", "'A'", "'A'"});
        instrucaoCobranca_.add({lit(36), "'ABATIMENTO ACORDO COMERCIAL'", "'A'", "'A'"});
        instrucaoCobranca_.add({lit(40), "'PRORROGAR VENCIMENTO'", "'V'", "'A'"});
        ocorrencia_.add({lit(5), "'ABATIMENTO'", lit(1), "'A'", "'S'"});
        ocorrencia_.add({lit(6), "'ACRESCIMO'", lit(1), "'A'", "'S'"});
        especieMovimento_.add({lit(1), "'C'", "'CREDITO'"});
        especieMovimento_.add({lit(2), "'D'", "'DEBITO'"});
        especieMovimento_.add({lit(3), "'S'", "'SALDO'"});
        // The eight ordinary histories get different accounts, since h * 3 modulo 20 does not
        // repeat in this range: 1 gives 303, 7 gives 301 and 8 gives 304.
        for (int h = 1; h <= 8; ++h)
            historico_.add({lit(h), str(QStringLiteral("HISTORICO %1").arg(h)), lit(0), lit(300 + (h * 3) % 20)});
        // Three special cases follow: a transfer between accounts, a history without an account,
        // and 11, which receivable() uses for credits recorded before they are identified.
        historico_.add({lit(9), "'TRANSFERENCIA ENTRE CONTAS'", lit(1), lit(300)});
        historico_.add({lit(10), "'SEM CONTA'", lit(0), kNull});
        historico_.add({lit(11), "'RENDIMENTOS'", lit(0), lit(500)});
    }

    // Writes one movement and returns its id, which the payment or receipt row needs, so callers
    // create the movement first. empenho, objeto and origem arrive as finished SQL, quoted or
    // NULL; the date offset and the cents are converted here.
    long long bankMovement(int cc, int especie, int historico, QByteArray empenho, QByteArray objeto,
                           const char* origem, long long date, long long valueCents) {
        const long long id = ++seqMovBancario_;
        movBancario_.add(
            {lit(id), lit(cc), lit(especie), lit(historico), empenho, objeto, origem, day(date), money(valueCents)});
        return id;
    }

    // Writes the data of one company. The lists need at least one warehouse and two accounts,
    // because the main account is the first and some bank movements pick among the others. The
    // order of the blocks matters: expenses and returns refer to invoices made earlier, returns
    // also to cancellations from settle(), and the final block tops up the bank movements already
    // written.
    void company(int code, double share, std::vector<int> warehouses, std::vector<int> accounts) {
        const int mainAccount = accounts.front();
        for (size_t w = 0; w < warehouses.size(); ++w)
            almoxarifado_.add(
                {lit(warehouses[w]), lit(code), str(QStringLiteral("ALMOXARIFADO %1").arg(warehouses[w]))});
        for (int cc : accounts)
            contaCorrente_.add({lit(cc), lit(code), str(QStringLiteral("CONTA %1 EMPRESA %2").arg(cc).arg(code))});

        // Stock: every material in the first two warehouses, some in the others.
        struct Pair {
            int warehouse;
            const Material* material;
        };
        std::vector<Pair> pairs;
        for (const Material& m : materials_) {
            for (size_t w = 0; w < warehouses.size(); ++w) {
                // With 60 materials, four warehouses hold 60, 60, 30 and 20 of them, 170 pairs in
                // all; with only two warehouses the last two rules never apply.
                const bool kept = w < 2 || (w == 2 && m.code % 2 == 0) || (w == 3 && m.code % 3 == 0);
                if (!kept)
                    continue;
                estoque_.add({lit(warehouses[w]), lit(m.code)});
                pairs.push_back({warehouses[w], &m});
            }
        }
        const long long movements = scaled(1000000 * share, 200);
        // At the demo scale company 1 has 10200 movements for 170 pairs, so 60 for each. At least
        // 2 keeps one movement besides the opening stock. The division drops the remainder, and
        // movements of zero are skipped later, so the total is approximate.
        const long long perPair = std::max<long long>(2, movements / long(pairs.size()));
        struct Movement {
            long long date;
            long long units;
        };
        std::vector<Movement> list;
        for (const Pair& p : pairs) {
            list.clear();
            // Day -17 is 15/12/2024, ahead of the other dates, which start at 0. The sort
            // therefore leaves this entry in front, where the loop below expects it.
            list.push_back({-17, rng_.between(20, 200)}); // opening stock
            for (long long k = 1; k < perPair; ++k)
                list.push_back({rng_.between(0, 370), rng_.between(1, 30)});
            // Balances after each movement, in the order of date and sequence.
            std::stable_sort(list.begin(), list.end(),
                             [](const Movement& a, const Movement& b) { return a.date < b.date; });
            // Issues and receipts keep the stock near its opening level, as a
            // distributor replenishes what it sells; a warehouse never ships
            // more than it holds.
            const long long target = list.front().units;
            long long units = 0;
            bool opening = true;
            for (const Movement& mv : list) {
                long long q = mv.units;
                if (!opening) {
                    // The chance of an issue grows with the stock held. With a target of 100 it is
                    // 0.5 at 100 units, 0.9 from 180 upwards and 0.1 at 20 or fewer. The target is
                    // at least 20, so the division is never by zero.
                    const double issueChance = std::clamp(double(units) / double(2 * target), 0.1, 0.9);
                    // An issue is cut to what is there: 12 asked with 5 in stock becomes -5 and
                    // leaves 0.
                    if (rng_.chance(issueChance))
                        q = -std::min(q, units);
                }
                opening = false;
                // An issue from empty stock ends up as zero; it writes no row and uses no sequence
                // number.
                if (q == 0)
                    continue;
                units += q;
                // Sequence numbers rise in date order within a pair, so sorting by date and
                // sequence gives back the order in which the balances were summed. Two movements
                // on one day could otherwise show balances out of step.
                movEstoque_.add({lit(++seqMovEstoque_), lit(code), lit(p.warehouse), lit(p.material->code),
                                 day(mv.date), lit(q), dec(double(q) * p.material->weight, 3), lit(units),
                                 dec(double(units) * p.material->weight, 3)});
            }
        }

        // The opening inventory: one entry invoice without payables (not a
        // purchase of the year) that gives every material a cost before 2025.
        {
            // The id is taken first because the items carry it, while the note itself waits for
            // their total. With 400 or more materials a batch of items reaches the database before
            // its note, so the load depends on no immediate foreign key check between them.
            const long long id = ++seqNotaEntrada_;
            long long total = 0;
            for (const Material& m : materials_) {
                const long long merc = 50 * m.priceCents;
                total += merc;
                itemEntrada_.add({lit(++seqItemEntrada_), lit(id), lit(m.code), lit(50), "'KG'", money(merc), kNull,
                                  kNull, kNull, kNull, kNull});
            }
            notaEntrada_.add({lit(id), lit(code), lit(1), lit(1), "'F'", day(-20), money(total)});
        }

        // Purchases with their payables, settlements, cancellations and rebates.
        std::vector<std::pair<long long, long long>> invoices; // id, date
        // At least 12 invoices, so the later draws from this list always find one.
        const long long invoiceCount = scaled(10000 * share, 12);
        for (long long n = 0; n < invoiceCount; ++n) {
            const long long id = ++seqNotaEntrada_;
            const long long date = rng_.between(-40, 364);
            const int supplier = int(rng_.between(1, suppliers_));
            const bool finished = rng_.chance(0.95);
            const int items = int(rng_.between(3, 7));
            long long total = 0;
            for (int i = 0; i < items; ++i) {
                const Material& m = materials_[size_t(rng_.between(0, long(materials_.size()) - 1))];
                // The second draw happens only for a material with a box unit, as && stops early.
                // In a boxed line qty counts boxes: 3 boxes of material 3, at 261 cents and 12
                // units, come to 9396 cents.
                const bool boxes = m.boxUnit && rng_.chance(0.15);
                const long long qty = rng_.between(1, 50);
                const long long merc = qty * m.priceCents * (boxes ? m.boxFactor : 1);
                const long long ipi = rng_.chance(0.6) ? percent(merc, 0.05) : 0;
                const long long st = rng_.chance(0.3) ? percent(merc, 0.03) : 0;
                const long long frete = rng_.chance(0.3) ? percent(merc, 0.02) : 0;
                const long long desp = rng_.chance(0.1) ? cents(100, 2000) : 0;
                const long long desc = rng_.chance(0.2) ? percent(merc, 0.01) : 0;
                total += merc + ipi + st + frete + desp - desc;
                itemEntrada_.add({lit(++seqItemEntrada_), lit(id), lit(m.code), lit(qty),
                                  boxes ? str(QString::fromLatin1(m.boxUnit)) : QByteArray("'KG'"), money(merc),
                                  ipi ? money(ipi) : kNull, st ? money(st) : kNull, frete ? money(frete) : kNull,
                                  desp ? money(desp) : kNull, desc ? money(desc) : kNull});
            }
            notaEntrada_.add(
                {lit(id), lit(code), lit(supplier), lit(1), finished ? "'F'" : "'A'", day(date), money(total)});
            invoices.emplace_back(id, date);
            const int titles = int(rng_.between(1, 3));
            long long left = total;
            for (int t = 0; t < titles; ++t) {
                // The last title takes what is left, so rounding loses no cent: 10000 in three
                // gives 3333, 3333 and 3334.
                const long long value = t + 1 == titles ? left : total / titles;
                left -= value;
                const long long titulo = payable(code, supplier, lit(id), "'N'", date, value);
                if (rng_.chance(0.9)) {
                    allocate(titulo, 57, kNull, value);
                } else {
                    // The second part is the difference, not another percentage, so both add up to
                    // the title: 101 cents split into 71 and 30.
                    const long long goods = percent(value, 0.7);
                    allocate(titulo, 57, kNull, goods);
                    allocate(titulo, 300 + int(rng_.between(0, 19)), objectOrNull(), value - goods);
                }
                settle(code, mainAccount, titulo, date, value);
            }
        }

        // Expense payables, a few of them supplier advances set off against invoices.
        const long long expenseCount = scaled(10000 * share, 20);
        for (long long n = 0; n < expenseCount; ++n) {
            const double kind = rng_.unit();
            const char* origem = kind < 0.93 ? "'N'" : (kind < 0.97 ? "'A'" : "NULL");
            const long long date = anyDay();
            const long long value = cents(5000, 100000);
            const int supplier = int(rng_.between(1, suppliers_));
            const long long titulo = payable(code, supplier, kNull, origem, date, value);
            const double account = rng_.unit();
            const int conta = account < 0.85 ? 300 + int(rng_.between(0, 19))
                                             : (account < 0.95 ? kLoanAccounts[rng_.between(0, 6)] : 57);
            if (rng_.chance(0.2)) {
                const long long part = percent(value, 0.6);
                allocate(titulo, conta, objectOrNull(), part);
                allocate(titulo, 300 + int(rng_.between(0, 19)), objectOrNull(), value - part);
            } else {
                allocate(titulo, conta, objectOrNull(), value);
            }
            // Index 1 is the letter behind the opening quote; in NULL it is U, so a missing origin
            // takes the other branch. An advance gets no settlement: 80% of it is set against a
            // random invoice of the same company, 400.00 for one of 500.00.
            if (origem[1] == 'A') {
                adiantamento_.add({lit(++seqAdiantamento_), lit(titulo), money(value)});
                const auto& invoice = invoices[size_t(rng_.between(0, long(invoices.size()) - 1))];
                vencimentos_.add({lit(++seqVencimento_), lit(invoice.first), lit(titulo), money(percent(value, 0.8))});
            } else {
                settle(code, mainAccount, titulo, date, value);
            }
        }

        // Purchase returns: outgoing notes to suppliers.
        const long long returns = scaled(300 * share, 4);
        std::vector<long long> returnNotes;
        for (long long n = 0; n < returns; ++n) {
            const long long ns = ++seqNotaSaida_;
            // A return names a supplier and leaves the fiscal note NULL; a sale does the opposite.
            // The values in a braced list are evaluated left to right, which fixes the order of
            // the draws in the row.
            notaSaida_.add({lit(ns), lit(code), lit(rng_.between(1, suppliers_)), kNull,
                            rng_.chance(0.95) ? "'I'" : "'C'", day(anyDay()), money(cents(5000, 300000))});
            const long long id = ++seqNotaDevolucao_;
            notaDevolucao_.add(
                {lit(id), lit(ns), lit(invoices[size_t(rng_.between(0, long(invoices.size()) - 1))].first)});
            returnNotes.push_back(id);
        }
        // settle() queued these ids during the purchase and expense blocks above. The list is
        // cleared afterwards so that the next company does not tie its returns to these
        // cancellations.
        for (long long pf : cancellationsToReturn_)
            abatimentoDevolucao_.add({lit(++seqAbatimentoDevolucao_),
                                      lit(returnNotes[size_t(rng_.between(0, long(returnNotes.size()) - 1))]),
                                      lit(pf)});
        cancellationsToReturn_.clear();

        // Sales: notes with items and their receivables, and receivables without notes.
        const long long notes = scaled(70000 * share, 40);
        for (long long n = 0; n < notes; ++n) {
            const long long ns = ++seqNotaSaida_;
            const long long nfe = ++seqNotaFiscal_;
            const long long date = anyDay();
            notaFiscal_.add({lit(nfe), lit(nfe)});
            const int items = int(rng_.between(1, 5));
            long long total = 0;
            for (int i = 0; i < items; ++i) {
                const Material& m = materials_[size_t(rng_.between(0, long(materials_.size()) - 1))];
                const long long volumes = rng_.between(1, 20);
                // One and a half times the purchase price, multiplied before dividing to stay in
                // whole numbers: 3 volumes at 187 give 8415 / 10 = 841, the rest dropped.
                const long long value = volumes * m.priceCents * 15 / 10;
                total += value;
                itemNota_.add({lit(++seqItemNota_), lit(nfe), lit(m.code), lit(volumes),
                               dec(double(volumes) * m.weight, 3), money(value)});
            }
            notaSaida_.add(
                {lit(ns), lit(code), kNull, lit(nfe), rng_.chance(0.97) ? "'I'" : "'C'", day(date), money(total)});
            const int parts = rng_.chance(0.2) ? 2 : 1;
            long long left = total;
            for (int p = 0; p < parts; ++p) {
                const long long value = p + 1 == parts ? left : total / 2;
                left -= value;
                const long long titulo = receivable(code, mainAccount, "'F'", date, value);
                // This row is what ties the receivable to its note; the loose ones below have
                // none.
                relacionamento_.add({lit(++seqRelacionamento_), lit(titulo), lit(ns)});
            }
        }
        const struct {
            const char* origem;
            double perNote;
        } loose[] = {{"'F'", 0.06}, {"'D'", 0.05}, {"'O'", 0.04}, {"'T'", 0.04}};
        for (const auto& l : loose) {
            // At the demo scale company 1 has 714 notes, which gives 42, 35, 28 and 28 loose
            // receivables; fewer than 3 are raised to 3.
            const long long count = std::max<long long>(3, static_cast<long long>(double(notes) * l.perNote));
            for (long long n = 0; n < count; ++n)
                receivable(code, mainAccount, l.origem, anyDay(), cents(5000, 400000));
        }

        // Bank movements of the expense statement and bank adjustments.
        const long long target = scaled(200000 * share, 100);
        // Payments and receipts have already made bank movements, and count minus bankBefore_ is
        // this company's part of them. Only the difference to the target is added: with a target
        // of 2040 and 900 present, 1140 more. At least 60 are made even when the target has been
        // passed.
        const long long others = std::max<long long>(60, target - (movBancario_.count - bankBefore_));
        for (long long n = 0; n < others; ++n) {
            const double a = rng_.unit();
            const int cc = a < 0.9 ? mainAccount : accounts[size_t(rng_.between(1, long(accounts.size()) - 1))];
            const double k = rng_.unit();
            const int especie = k < 0.3 ? 1 : (k < 0.95 ? 2 : 3);
            const int historico = int(rng_.between(1, 11));
            QByteArray empenho = kNull;
            if (rng_.chance(0.5))
                empenho = lit(especie == 1 ? 500 + int(rng_.between(0, 5)) : 300 + int(rng_.between(0, 19)));
            const double o = rng_.unit();
            const char* origem = o < 0.9 ? "'M'" : (o < 0.95 ? "'T'" : "NULL");
            bankMovement(cc, especie, historico, empenho, rng_.chance(0.6) ? lit(rng_.between(1, 8)) : kNull, origem,
                         anyDay(), cents(2000, 40000));
        }
        bankBefore_ = movBancario_.count;
    }

    QByteArray objectOrNull() { return rng_.chance(0.7) ? lit(rng_.between(1, 8)) : kNull; }

    // Writes the title alone. The caller still has to allocate its value and, unless it is an
    // advance, settle it. invoice is SQL text, an id or NULL for an expense.
    long long payable(int code, int supplier, const QByteArray& invoice, const char* origem, long long date,
                      long long value) {
        const long long id = ++seqTituloPagar_;
        tituloPagar_.add({lit(id), lit(code), lit(supplier), invoice, origem, day(date), money(value)});
        return id;
    }

    void allocate(long long titulo, int conta, const QByteArray& objeto, long long value) {
        custo_.add({lit(++seqCusto_), lit(titulo), lit(conta), objeto, money(value)});
    }

    // Payment (most), cancellation, rebate of a payable.
    void settle(int code, int cc, long long titulo, long long date, long long value) {
        (void)code;
        // The three draws are independent: a title can be paid and also carry a cancellation or a
        // rebate, or stay open with none of them.
        if (rng_.chance(0.9)) {
            const long long when = date + rng_.between(10, 60);
            const long long d1 = rng_.chance(0.2) ? percent(value, 0.01) : 0;
            const long long d2 = rng_.chance(0.05) ? cents(100, 1000) : 0;
            const long long a1 = rng_.chance(0.1) ? percent(value, 0.02) : 0;
            // Discounts lower the amount paid and the surcharge raises it: 100000 with a discount
            // of 1000 and a surcharge of 2000 pays 101000 cents. The bank movement carries the
            // same figure as the payment.
            const long long liquido = value - d1 - d2 + a1;
            const long long mov = bankMovement(cc, 2, int(rng_.between(1, 8)), kNull, kNull, "'P'", when, liquido);
            pagamentoTitulo_.add({lit(++seqPagamentoTitulo_), lit(titulo), lit(mov), lit(1), day(when), money(liquido),
                                  money(d1), money(d2), money(a1), money(0)});
        }
        if (rng_.chance(0.03)) {
            const long long id = ++seqPagamentoFatura_;
            pagamentoFatura_.add({lit(id), lit(titulo), lit(rng_.chance(0.8) ? 2 : 1), day(date + rng_.between(5, 90)),
                                  money(percent(value, 0.1))});
            // Only queued, because the return notes these ids are tied to do not exist yet.
            if (rng_.chance(0.3))
                cancellationsToReturn_.push_back(id);
        }
        if (rng_.chance(0.03))
            historicoOcorrencia_.add({lit(++seqHistoricoOcorrencia_), lit(titulo), lit(rng_.chance(0.8) ? 5 : 6),
                                      day(date + rng_.between(1, 30)), complemento(percent(value, 0.02))});
    }

    // A receivable with its settlement, cancellation, instruction or return.
    long long receivable(int code, int cc, const char* origem, long long date, long long value) {
        const long long id = ++seqTituloReceber_;
        tituloReceber_.add({lit(id), lit(code), lit(rng_.between(1, clients_)), lit(rng_.between(1, 3)),
                            lit(rng_.between(1, 3)), lit(400), origem, day(date), money(value)});
        if (rng_.chance(0.85)) {
            const long long when = date + rng_.between(5, 60);
            const long long d1 = rng_.chance(0.15) ? percent(value, 0.02) : 0;
            const long long d2 = rng_.chance(0.03) ? cents(100, 500) : 0;
            const long long a1 = rng_.chance(0.1) ? percent(value, 0.01) : 0;
            const long long a2 = rng_.chance(0.03) ? cents(100, 500) : 0;
            const long long received = value - d1 - d2 + a1 + a2;
            // Taken early because the identified credit below refers to the receipt before the
            // receipt's own row is written.
            const long long rt = ++seqRecebimentoTitulo_;
            if (rng_.chance(0.05)) {
                // Through a bank credit first recorded as undefined (or as an advance).
                const long long mov = bankMovement(cc, 1, 11, kNull, kNull, "'M'", when - 2, received);
                const long long ci = ++seqCreditoIndefinido_;
                // About half of the credits are recorded 1 to 500 cents below the amount received,
                // so the two figures need not agree.
                const long long recorded = rng_.chance(0.5) ? received : received - cents(1, 500);
                creditoIndefinido_.add({lit(ci), lit(mov), rng_.chance(0.7) ? "'I'" : "'A'", money(recorded)});
                creditoIdentificado_.add({lit(++seqCreditoIdentificado_), lit(ci), lit(rt)});
                recebimentoTitulo_.add(
                    {lit(rt), lit(id), lit(1), lit(mov), day(when), money(d1), money(d2), money(a1), money(a2)});
            } else {
                const long long mov = bankMovement(cc, 1, int(rng_.between(1, 8)), kNull, kNull, "'R'", when, received);
                recebimentoTitulo_.add({lit(rt), lit(id), lit(rng_.chance(0.9) ? 1 : 3), lit(mov), day(when), money(d1),
                                        money(d2), money(a1), money(a2)});
            }
        }
        if (rng_.chance(0.03))
            recebimentoFatura_.add({lit(++seqRecebimentoFatura_), lit(id), lit(rng_.chance(0.8) ? 2 : 1),
                                    day(date + rng_.between(5, 90)), money(percent(value, 0.2))});
        // The small demo volume doubles the rate, which gives the rarer instruction codes a better
        // chance to appear among few receivables.
        if (rng_.chance(demo_ ? 0.08 : 0.04)) {
            const double k = rng_.unit();
            const int instrucao = k < 0.5 ? 10 : (k < 0.75 ? 36 : (k < 0.9 ? 12 : 40));
            instrucaoTitulo_.add({lit(++seqInstrucao_), lit(id), lit(instrucao), day(date + rng_.between(1, 30)),
                                  complemento(percent(value, 0.05))});
        }
        // A customer return: an entry note of category 2 without a supplier, reached through the
        // boletim_ row. It is not added to the invoices list, so supplier returns and advances
        // never pick it.
        if (rng_.chance(0.01)) {
            const long long ne = ++seqNotaEntrada_;
            notaEntrada_.add({lit(ne), lit(code), kNull, lit(2), "'F'", day(date + 10), money(percent(value, 0.3))});
            boletim_.add({lit(++seqBoletim_), lit(rng_.between(1, clients_)), lit(ne)});
        }
        return id;
    }

    // Has to be declared before the tables: members are built in declaration order, and the tables
    // take a reference to it.
    Loader loader_;
    Rng rng_;
    double scale_;
    bool demo_;
    std::vector<Material> materials_;
    int suppliers_ = 0;
    int clients_ = 0;
    long long bankBefore_ = 0;
    std::vector<long long> cancellationsToReturn_;

    // Last id used in each series, shared by both companies so that ids stay unique. They are
    // raised before use, so the first id is 1.
    long long seqMovEstoque_ = 0, seqNotaEntrada_ = 0, seqItemEntrada_ = 0, seqTituloPagar_ = 0, seqCusto_ = 0,
              seqPagamentoTitulo_ = 0, seqPagamentoFatura_ = 0, seqHistoricoOcorrencia_ = 0, seqAdiantamento_ = 0,
              seqVencimento_ = 0, seqNotaFiscal_ = 0, seqItemNota_ = 0, seqNotaSaida_ = 0, seqTituloReceber_ = 0,
              seqRelacionamento_ = 0, seqRecebimentoTitulo_ = 0, seqRecebimentoFatura_ = 0, seqInstrucao_ = 0,
              seqMovBancario_ = 0, seqCreditoIndefinido_ = 0, seqCreditoIdentificado_ = 0, seqBoletim_ = 0,
              seqNotaDevolucao_ = 0, seqAbatimentoDevolucao_ = 0;

    Table familia_, grupo_, material_, conversao_, produto_, almoxarifado_, estoque_, movEstoque_, conta_, objeto_,
        fornecedor_, categoria_, notaEntrada_, itemEntrada_, notaFiscal_, itemNota_, notaSaida_, notaDevolucao_,
        vencimentos_, cliente_, boletim_, especieCobranca_, especieTitulo_, tituloReceber_, relacionamento_, tipoBaixa_,
        recebimentoFatura_, instrucaoCobranca_, instrucaoTitulo_, contaCorrente_, especieMovimento_, historico_,
        movBancario_, recebimentoTitulo_, creditoIndefinido_, creditoIdentificado_, tituloPagar_, custo_,
        pagamentoTitulo_, pagamentoFatura_, abatimentoDevolucao_, ocorrencia_, historicoOcorrencia_, adiantamento_;
};

} // namespace

// Emptying and refilling happen in a single transaction, and commit() is reached only when no
// statement has thrown.
Summary populate(QSqlDatabase& db, const Options& options) {
    data::Transaction transaction(db);
    Generator generator(db, options);
    const Summary summary = generator.run();
    transaction.commit();
    // Fresh statistics for PostgreSQL's planner after a bulk load. (On
    // SQLite statistics lead its planner to loop over the small code
    // tables outside the date ranges: left out.)
    // VACUUM also marks the pages all-visible, so that index-only scans
    // need not visit the table.
    if (data::engineOf(db) == data::Engine::PostgreSQL) {
        // PostgreSQL refuses VACUUM inside a transaction block, so it has to wait for the commit.
        // Its result is not examined: the rows are already stored by then.
        QSqlQuery analyze(db);
        analyze.exec(QStringLiteral("VACUUM ANALYZE"));
    }
    return summary;
}

// Tables that refer to others come before them, for example the payment rows before titulo_pagar
// and that before fornecedor, so rows can be deleted top to bottom under foreign keys. A new table
// belongs above those it refers to. The list is a local static, so the returned reference stays
// valid.
const std::vector<const char*>& reportTables() {
    static const std::vector<const char*> tables = {
        "talmo_mat.nota_devolucao_abatimento",
        "talmo_fin.historico_ocorrencia",
        "talmo_fin.ocorrencia_pagar",
        "talmo_fin.pagamento_fatura",
        "talmo_fin.pagamento_titulo",
        "talmo_fin.adiantamento_fornecedor",
        "talmo_mat.vencimentos_nota",
        "talmo_fin.custo_titulo_pagar",
        "talmo_fin.titulo_pagar",
        "talmo_fin.credito_identificado",
        "talmo_fin.credito_indefinido",
        "talmo_fin.recebimento_titulo",
        "talmo_fin.movimento_bancario",
        "talmo_fin.historico_bancario",
        "talmo_fin.especie_movimento",
        "talmo_fin.conta_corrente",
        "talmo_fin.instrucao_titulo",
        "talmo_fin.instrucao_cobranca",
        "talmo_fin.recebimento_fatura",
        "talmo_fin.tipo_baixa",
        "talmo_fin.relacionamento_titulo_receber",
        "talmo_fin.titulo_receber",
        "talmo_fin.especie_titulo",
        "talmo_fin.especie_cobranca",
        "talmo_ven.boletim_ocorrencia_dev",
        "talmo_fin.cliente",
        "talmo_mat.nota_devolucao",
        "talmo_mat.nota_saida",
        "talmo_nfe.item_nota",
        "talmo_nfe.nota_fiscal",
        "talmo_mat.item_entrada",
        "talmo_mat.nota_entrada",
        "talmo_mat.categoria_nota_entrada",
        "talmo_mat.fornecedor",
        "talmo_ven.produto",
        "talmo_mat.movimento_estoque",
        "talmo_mat.estoque",
        "talmo_mat.almoxarifado",
        "talmo_mat.conversao_unidade",
        "talmo_mat.material",
        "talmo_mat.grupo",
        "talmo_mat.familia",
        "talmo_ger.objeto_custo",
        "talmo_fis.conta_contabil",
    };
    return tables;
}

} // namespace talmo::income::demo
