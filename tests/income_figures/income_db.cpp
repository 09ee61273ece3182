/*
 * Keeps one scratch database per engine for the whole test run, with the server's schema installed
 * and the report's queries tied to it by an alias. The intended path is to get the shared
 * database, reset it to the catalog, load fixture scripts with exec, open a statement with its
 * parameters and read the current row through the small field helpers. Connection, database object
 * and figures build on one another, so they are made in that order and taken down in reverse.
 * PlainConnection reaches the same database through a second, independent connection.
 */
#include "income_db.h"

#include "app/exceptions.h"
#include "data/dialect.h"
#include "income_demo.h"
#include "talmo/server/server.h"

#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <map>

namespace talmo::income::test {

namespace {

// The report's tables, and then the companies and their users, which the
// fixtures load too.
const char* const kCompanyTables[] = {"talmo_adm.usuario_empresa", "talmo_fis.empresa"};

// The catalog every test starts from: two companies, families and groups,
// warehouses 4 and 8 of company 1 and others, accounts, kinds and codes.
const char* const kCatalog = R"(
INSERT INTO talmo_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'ALFA DISTRIBUIDORA');
INSERT INTO talmo_fis.empresa (codigo_empresa, razao_social) VALUES (2, 'BETA COMERCIO');
INSERT INTO talmo_fis.empresa (codigo_empresa, razao_social) VALUES (3, 'GAMA SEM PERMISSAO');
INSERT INTO talmo_fis.empresa (codigo_empresa, razao_social) VALUES (120, 'OMEGA CODIGO LONGO');
INSERT INTO talmo_adm.usuario_empresa (usuario, codigo_empresa) SELECT usuario_banco(), 1 FROM talmo.dual;
INSERT INTO talmo_adm.usuario_empresa (usuario, codigo_empresa) SELECT usuario_banco(), 2 FROM talmo.dual;
INSERT INTO talmo_adm.usuario_empresa (usuario, codigo_empresa) SELECT usuario_banco(), 120 FROM talmo.dual;
INSERT INTO talmo_mat.familia (codigo_familia, nome) VALUES (10, 'BEBIDAS');
INSERT INTO talmo_mat.familia (codigo_familia, nome) VALUES (20, 'ALIMENTOS');
INSERT INTO talmo_mat.grupo (codigo_familia, codigo_grupo, nome) VALUES (10, 1, 'REFRIGERANTES');
INSERT INTO talmo_mat.grupo (codigo_familia, codigo_grupo, nome) VALUES (10, 2, 'SUCOS');
INSERT INTO talmo_mat.grupo (codigo_familia, codigo_grupo, nome) VALUES (20, 1, 'GRAOS');
INSERT INTO talmo_mat.material (codigo_material, descricao, codigo_familia, codigo_grupo, tipo_material, aplicacao_direta, unidade_estoque) VALUES (100, 'REFRI 2L', 10, 1, 'P', 0, 'KG');
INSERT INTO talmo_mat.material (codigo_material, descricao, codigo_familia, codigo_grupo, tipo_material, aplicacao_direta, unidade_estoque) VALUES (101, 'SUCO 1L', 10, 2, 'P', 0, 'KG');
INSERT INTO talmo_mat.material (codigo_material, descricao, codigo_familia, codigo_grupo, tipo_material, aplicacao_direta, unidade_estoque) VALUES (102, 'ARROZ 5KG', 20, 1, 'P', 0, 'KG');
INSERT INTO talmo_mat.material (codigo_material, descricao, codigo_familia, codigo_grupo, tipo_material, aplicacao_direta, unidade_estoque) VALUES (103, 'FEIJAO APLICACAO DIRETA', 20, 1, 'P', 1, 'KG');
INSERT INTO talmo_mat.material (codigo_material, descricao, codigo_familia, codigo_grupo, tipo_material, aplicacao_direta, unidade_estoque) VALUES (104, 'MILHO SEM APLICACAO', 20, 1, 'P', NULL, 'KG');
INSERT INTO talmo_mat.material (codigo_material, descricao, codigo_familia, codigo_grupo, tipo_material, aplicacao_direta, unidade_estoque) VALUES (105, 'EMBALAGEM', 10, 1, 'M', 0, 'UN');
INSERT INTO talmo_mat.conversao_unidade (codigo_material, unidade, fator) VALUES (100, 'CX', 12);
INSERT INTO talmo_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, nome) VALUES (4, 1, 'CENTRAL');
INSERT INTO talmo_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, nome) VALUES (8, 1, 'FILIAL');
INSERT INTO talmo_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, nome) VALUES (5, 1, 'AVARIAS');
INSERT INTO talmo_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, nome) VALUES (14, 2, 'BETA CENTRAL');
INSERT INTO talmo_fis.conta_contabil (conta, descricao) VALUES (57, 'FORNECEDORES');
INSERT INTO talmo_fis.conta_contabil (conta, descricao) VALUES (49, 'EMPRESTIMOS');
INSERT INTO talmo_fis.conta_contabil (conta, descricao) VALUES (300, 'ALUGUEL');
INSERT INTO talmo_fis.conta_contabil (conta, descricao) VALUES (301, 'ENERGIA');
INSERT INTO talmo_fis.conta_contabil (conta, descricao) VALUES (302, 'RECEITAS FINANCEIRAS');
INSERT INTO talmo_fis.conta_contabil (conta, descricao) VALUES (400, 'CLIENTES');
INSERT INTO talmo_ger.objeto_custo (codigo_objeto_custo, descricao) VALUES (1, 'ADMINISTRATIVO');
INSERT INTO talmo_ger.objeto_custo (codigo_objeto_custo, descricao) VALUES (2, 'COMERCIAL');
INSERT INTO talmo_mat.fornecedor (codigo_fornecedor, nome) VALUES (1, 'FORNECEDOR UM');
INSERT INTO talmo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao) VALUES (1, 'COMPRA');
INSERT INTO talmo_fin.cliente (codigo_cliente, nome) VALUES (1, 'CLIENTE UM');
INSERT INTO talmo_fin.especie_cobranca (id_especie_cobranca, descricao) VALUES (1, 'CARTEIRA');
INSERT INTO talmo_fin.especie_titulo (sequencial_especie_titulo, descricao) VALUES (1, 'DUPLICATA');
INSERT INTO talmo_fin.tipo_baixa (codigo_tipo_baixa, tipo, descricao) VALUES (1, 'V', 'NORMAL');
INSERT INTO talmo_fin.tipo_baixa (codigo_tipo_baixa, tipo, descricao) VALUES (2, 'C', 'CANCELAMENTO');
INSERT INTO talmo_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, campo_modificacao, tipo_modificacao) VALUES (10, 'ABATIMENTO', 'A', 'A');
INSERT INTO talmo_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, campo_modificacao, tipo_modificacao) VALUES (12, 'ABATIMENTO EXCLUIDO', 'A', 'A');
INSERT INTO talmo_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, campo_modificacao, tipo_modificacao) VALUES (36, 'ACORDO COMERCIAL', 'A', 'A');
INSERT INTO talmo_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, campo_modificacao, tipo_modificacao) VALUES (40, 'PRORROGACAO', 'V', 'A');
INSERT INTO talmo_fin.ocorrencia_pagar (id_ocorrencia_pagar, descricao, atualiza_titulo, campo_modificacao, tipo_modificacao) VALUES (5, 'ABATIMENTO', 1, 'A', 'S');
INSERT INTO talmo_fin.ocorrencia_pagar (id_ocorrencia_pagar, descricao, atualiza_titulo, campo_modificacao, tipo_modificacao) VALUES (6, 'ACRESCIMO', 1, 'A', 'S');
INSERT INTO talmo_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, descricao) VALUES (1, 1, 'BANCO ALFA');
INSERT INTO talmo_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, descricao) VALUES (66, 1, 'APURACAO');
INSERT INTO talmo_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, descricao) VALUES (2, 2, 'BANCO BETA');
INSERT INTO talmo_fin.especie_movimento (codigo_especie_movimento, tipo, descricao) VALUES (1, 'C', 'CREDITO');
INSERT INTO talmo_fin.especie_movimento (codigo_especie_movimento, tipo, descricao) VALUES (2, 'D', 'DEBITO');
INSERT INTO talmo_fin.especie_movimento (codigo_especie_movimento, tipo, descricao) VALUES (3, 'S', 'SALDO');
INSERT INTO talmo_fin.historico_bancario (codigo_historico_bancario, descricao, transferencia, codigo_empenho) VALUES (1, 'DESPESA', 0, 300);
INSERT INTO talmo_fin.historico_bancario (codigo_historico_bancario, descricao, transferencia, codigo_empenho) VALUES (2, 'TRANSFERENCIA', 1, 300);
INSERT INTO talmo_fin.historico_bancario (codigo_historico_bancario, descricao, transferencia, codigo_empenho) VALUES (3, 'SEM CONTA', 0, NULL);
)";

// A static inside the function is built at its first use, so it does not depend on the order in
// which the globals of different sources are set up.
std::map<std::string, std::unique_ptr<IncomeDb>>& registry() {
    static std::map<std::string, std::unique_ptr<IncomeDb>> dbs;
    return dbs;
}

// Drops the shared databases while the application still runs.
class DropEnvironment : public ::testing::Environment {
public:
    // Left to the static's own destructor, the connections would close after main has ended, when
    // the Qt application and its SQL drivers may already be gone.
    void TearDown() override { IncomeDb::dropAll(); }
};
// The registration happens while globals are initialised, before the tests start. The framework
// owns the environment and deletes it, so this pointer must not be deleted; it exists only to run
// the call.
[[maybe_unused]] ::testing::Environment* const dropEnvironment =
    ::testing::AddGlobalTestEnvironment(new DropEnvironment);

} // namespace

// Builds the database at the first request and hands out the same one afterwards. A set-up that
// failed stays in the registry too, so later calls give the same reason without trying again. why
// is written only when null is returned. The registry keeps the ownership, and the pointer dies
// with dropAll.
IncomeDb* IncomeDb::get(const std::string& engine, QString* why) {
    auto& dbs = registry();
    auto it = dbs.find(engine);
    if (it == dbs.end())
        it = dbs.emplace(engine, std::make_unique<IncomeDb>(engine)).first;
    if (!it->second->available()) {
        *why = it->second->skipReason();
        return nullptr;
    }
    return it->second.get();
}

void IncomeDb::dropAll() { registry().clear(); }

// Ends in one of three states: no engine, which only leaves a reason to skip; a failed set-up,
// which leaves a reason and fails the test; or all members ready. In the first two database_ and
// figures_ stay null, which the destructor has to allow for.
IncomeDb::IncomeDb(const std::string& engine) : scratch_(engine) {
    if (!scratch_.available()) {
        skipReason_ = scratch_.skipReason();
        return;
    }
    // Has to be in place before the connection below is opened, if that connection is to be
    // prepared by it.
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    // One alias per engine lets the databases of several engines live side by side in the
    // registry.
    alias_ = QStringLiteral("Data_Base_") + QString::fromStdString(engine);
    try {
        // The database must exist before it can be opened, and the schema is installed through the
        // open connection.
        server::createDatabase(scratch_.url());
        connection_ = data::Connection::open(scratch_.url());
        QSqlDatabase qdb = connection_->database();
        server::installSchema(qdb, server::InstallOptions{QStringLiteral("senha-de-teste")});
    } catch (const std::exception& e) {
        skipReason_ = QStringLiteral("cannot set up the database: ") + QString::fromUtf8(e.what());
        connection_.reset();
        // An engine that is present but cannot be set up counts as a failure, so a broken schema
        // script is not mistaken for a skipped engine.
        ADD_FAILURE() << skipReason_.toStdString();
        return;
    }
    database_ = std::make_unique<data::Database>();
    database_->setAliasName(alias_);
    // The database object gets a bare pointer, so connection_ must outlive it. The figures come
    // last because they are given only the alias and reach the database through it.
    database_->setHandle(connection_.get());
    figures_ = std::make_unique<IncomeFigures>(alias_);
}

// The users go before what they use: the figures, then the database object with its bare handle,
// then the connection. scratch_ is a member, so it is destroyed after this body, when nothing
// shown here holds the database open any longer.
IncomeDb::~IncomeDb() {
    figures_.reset();
    if (database_)
        database_->close();
    database_.reset();
    connection_.reset();
}

void IncomeDb::exec(const QString& script) {
    // One transaction: on SQLite each commit syncs every attached file.
    QSqlDatabase qdb = connection_->database();
    qdb.transaction();
    // A statement ends at a semicolon followed by a line break, so two statements on one line
    // would be sent as one, and a text value must not have a semicolon at the end of a line. The
    // piece after the last semicolon is blank and is skipped below.
    const QStringList statements = script.split(QRegularExpression(QStringLiteral(";\\s*\\n")), Qt::SkipEmptyParts);
    for (const QString& raw : statements) {
        const QString sql = raw.trimmed();
        if (sql.isEmpty())
            continue;
        QSqlQuery q(qdb);
        // A failure is reported and the loop goes on. On PostgreSQL a failed statement aborts the
        // transaction, so the ones after it fail as well and the commit keeps nothing; the first
        // message is the one to read.
        if (!q.exec(sql))
            ADD_FAILURE() << "fixture statement failed: " << sql.toStdString() << "\n"
                          << q.lastError().text().toStdString();
    }
    qdb.commit();
}

void IncomeDb::reset() {
    // Closes the results left by the test before, so that none stays open over tables that are
    // about to be emptied.
    for (data::Query* q : {&figures_->companies(), &figures_->stockAndSales(), &figures_->expenses(),
                           &figures_->grossProfit(), &figures_->netProfit()})
        q->close();
    QString script;
    // Each line ends in a semicolon and a line break because exec splits there.
    for (const char* table : demo::reportTables())
        script += QStringLiteral("DELETE FROM %1;\n").arg(QLatin1String(table));
    // The companies go after the report's rows that carry their codes, and the users' permissions
    // before the companies they name.
    for (const char* table : kCompanyTables)
        script += QStringLiteral("DELETE FROM %1;\n").arg(QLatin1String(table));
    // Two calls make two transactions, so the deletions are committed before the catalog is
    // loaded.
    exec(script);
    exec(QString::fromUtf8(kCatalog));
}

namespace {

// Picks the setter by the type held in the variant, so the caller's C++ type decides how the value
// is sent: 1.0 goes as a float, 1 as an integer.
void bind(data::Query& q, const Params& params) {
    for (const auto& [name, value] : params) {
        data::Param& p = q.param(name);
        switch (value.metaType().id()) {
        case QMetaType::Double:
            p.setAsFloat(value.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            p.setAsInteger(value.toLongLong());
            break;
        case QMetaType::QDate:
            // The parameter is a date with a time, so a plain date is first turned into one by
            // dayStart.
            p.setAsDateTime(data::dayStart(value.toDate()));
            break;
        case QMetaType::QDateTime:
            p.setAsDateTime(value.toDateTime());
            break;
        case QMetaType::QString:
            p.setAsString(value.toString());
            break;
        default:
            // An empty variant ends here and binds a null. So does a type without a case above,
            // which means that a new kind of parameter needs its own case.
            p.clear();
        }
    }
}

} // namespace

data::Query& IncomeDb::open(const QString& statement, const Params& params) {
    data::Query* q = figures_->query(statement);
    // Closed before the parameters change, so that the open below runs the statement again with
    // the new values. The caller gets a reference to the query held by the figures, not a copy of
    // its rows.
    q->close();
    figures_->refreshDerived(); // as a run does first
    bind(*q, params);
    q->open();
    return *q;
}

// An empty result means that the statement opened, so an error without a message is given a text
// of its own to remain an error. Only DatabaseError is caught; other exceptions reach the test.
// After a success the query stays open.
QString IncomeDb::openError(const QString& statement, const Params& params) {
    try {
        open(statement, params);
    } catch (const DatabaseError& e) {
        return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
    }
    return {};
}

// The company is a double, so bind sends it as a float, while the two dates take the QDate branch.
Params period(double empresa, QDate inicio, QDate fim) {
    return {{QStringLiteral("codigo_empresa"), empresa},
            {QStringLiteral("data_inicial"), inicio},
            {QStringLiteral("data_final"), fim}};
}

// These three read the row the query stands on, so open or locate has to come first. isNull is
// there to tell a missing value from a number or a text.
double num(data::Query& q, const char* field) { return q.field(QLatin1String(field)).asFloat(); }
bool isNull(data::Query& q, const char* field) { return q.field(QLatin1String(field)).isNull(); }
QString text(data::Query& q, const char* field) { return q.field(QLatin1String(field)).asString(); }

// Searches from the first row and leaves the query on the first match, ready for the readers
// above; after a false it stands at the end.
bool locate(data::Query& q, const char* field, const QVariant& value) {
    for (q.first(); !q.eof(); q.next()) {
        const QVariant v = q.field(QLatin1String(field)).value();
        // Compared as text, because the engines may deliver one column in different number types:
        // 57 as an integer and 57.0 as a double both read "57".
        if (!v.isNull() && v.toString() == value.toString())
            return true;
        // An empty variant asks for the row whose field is null, such as a line without an
        // account.
        if (v.isNull() && value.isNull())
            return true;
    }
    return false;
}

PlainConnection::PlainConnection(const QString& url) {
    // Qt keeps connections by name and replaces one when its name is used again, so each object
    // takes a new number: plain_1, plain_2 and so on.
    static int serial = 0;
    name_ = QStringLiteral("plain_%1").arg(++serial);
    const data::ConnectionUrl u = data::parseConnectionUrl(url);
    if (u.engine == data::Engine::SQLite) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(u.path);
        // Waits up to 30 seconds for a lock held by another connection, such as the shared one,
        // before a statement fails as busy.
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(u.host);
        db_.setPort(u.port);
        db_.setDatabaseName(u.database);
        db_.setUserName(u.user);
        db_.setPassword(u.password);
    }
    if (!db_.open())
        ADD_FAILURE() << db_.lastError().text().toStdString();
    // On SQLite each schema is a file of its own, attached per connection, and names like
    // talmo_fin.titulo_pagar resolve only after that. A statement on a schema outside this list
    // needs it added here. On PostgreSQL the schemas are part of the database.
    if (u.engine == data::Engine::SQLite)
        for (const char* schema : {"talmo_fis", "talmo_mat", "talmo_fin", "talmo_nfe", "talmo_ger"})
            exec(QStringLiteral("ATTACH DATABASE '%1' AS %2")
                     .arg(server::sqliteSchemaFile(u.path, QLatin1String(schema)), QLatin1String(schema)));
}

PlainConnection::~PlainConnection() {
    db_.close();
    // Qt wants no handle left on a connection when its name is removed, so the member is replaced
    // by an empty one first.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

// For statements that must succeed: an error fails the test but does not stop it. Where the error
// itself is of interest, tryExec returns it.
void PlainConnection::exec(const QString& sql) {
    const QString error = tryExec(sql);
    if (!error.isEmpty())
        ADD_FAILURE() << sql.toStdString() << "\n" << error.toStdString();
}

QString PlainConnection::tryExec(const QString& sql) {
    // The query is local, so it is finished before the destructor removes the connection.
    QSqlQuery q(db_);
    return q.exec(sql) ? QString() : q.lastError().text();
}

} // namespace talmo::income::test
