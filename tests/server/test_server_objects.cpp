// Server-side objects on both engines, reached through the names that the
// module's shared SQL uses.
#include "talmo/server/server.h"
#include "test_databases.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using talmo::test::ScratchDatabase;

const QString kRolePassword = QStringLiteral("TESTE0SENHA0FUNCAO0TALMO00001");

// One prepared connection, closed and removed at the end of its scope.
class Session {
public:
    explicit Session(const QString& url) : name_(QStringLiteral("server_test_%1").arg(++counter_)) {
        db_ = talmo::server::openUrl(url, name_);
    }
    ~Session() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QSqlDatabase& db() { return db_; }

    // Runs a statement with named values; its error text, empty on success.
    QString error(const QString& sql, const QVariantMap& values = {}) {
        QSqlQuery query(db_);
        run(query, sql, values);
        return query.lastError().isValid() ? query.lastError().text() : QString();
    }
    void exec(const QString& sql, const QVariantMap& values = {}) {
        QSqlQuery query(db_);
        if (!run(query, sql, values))
            throw std::runtime_error((sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
    }
    QVariant scalar(const QString& sql, const QVariantMap& values = {}) {
        const QList<QVariantList> result = rows(sql, values);
        if (result.isEmpty())
            throw std::runtime_error(("no row: " + sql).toStdString());
        return result.first().value(0);
    }
    QList<QVariantList> rows(const QString& sql, const QVariantMap& values = {}) {
        QSqlQuery query(db_);
        if (!run(query, sql, values))
            throw std::runtime_error((sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
        QList<QVariantList> result;
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            result << row;
        }
        if (query.lastError().isValid())
            throw std::runtime_error((sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
        return result;
    }

private:
    bool run(QSqlQuery& query, const QString& sql, const QVariantMap& values) {
        if (values.isEmpty())
            return query.exec(sql);
        if (!query.prepare(sql))
            return false;
        for (auto it = values.begin(); it != values.end(); ++it)
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
        return query.exec();
    }

    static inline int counter_ = 0;
    QString name_;
    QSqlDatabase db_;
};

class ServerObjects : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        scratch_ = std::make_unique<ScratchDatabase>(GetParam());
        TALMO_REQUIRE_DB(*scratch_);
        talmo::server::createDatabase(url());
        Session installer(url());
        talmo::server::installSchema(installer.db(), {kRolePassword});
    }

    QString url() const { return scratch_->url(); }
    bool postgres() const { return scratch_->isPostgres(); }
    std::unique_ptr<Session> session() { return std::make_unique<Session>(url()); }

    std::unique_ptr<ScratchDatabase> scratch_;
};

QStringList names(const QList<QVariantList>& rows) {
    QStringList result;
    for (const QVariantList& row : rows)
        result << row.value(0).toString();
    return result;
}

// --- installation ---------------------------------------------------------

TEST_P(ServerObjects, InstallingAgainKeepsDataAndLocalChanges) {
    auto s = session();
    const int messages = s->scalar(QStringLiteral("select count(*) from talmo_adm.mensagem_erro")).toInt();
    EXPECT_GT(messages, 40);
    s->exec(QStringLiteral("insert into talmo_adm.usuario_empresa (usuario, codigo_empresa) values ('FULANO', 5)"));
    s->exec(QStringLiteral("insert into talmo_fis.empresa (codigo_empresa, razao_social) values (5, 'Loja Cinco')"));
    s->exec(QStringLiteral("update talmo_adm.mensagem_erro set mensagem = 'Falha: {erro}' where id = 'generico'"));

    // Second run, without a password: the stored one stays.
    talmo::server::installSchema(s->db(), {});

    auto fresh = session();
    EXPECT_EQ(fresh->scalar(QStringLiteral("select count(*) from talmo_adm.mensagem_erro")).toInt(), messages);
    EXPECT_EQ(fresh->scalar(QStringLiteral("select count(*) from talmo_adm.usuario_empresa")).toInt(), 1);
    EXPECT_EQ(
        fresh->scalar(QStringLiteral("select razao_social from talmo_fis.empresa where codigo_empresa = 5")).toString(),
        QStringLiteral("Loja Cinco"));
    EXPECT_EQ(fresh->scalar(QStringLiteral("select pkg_erro_mensagem_erro('oops') from dual")).toString(),
              QStringLiteral("Falha: oops"));
    EXPECT_EQ(fresh
                  ->scalar(QStringLiteral("select set_role('TALMO_USER', :senha) from dual"),
                           {{QStringLiteral("senha"), kRolePassword}})
                  .toInt(),
              1);

    if (!postgres()) {
        const QString main = url().mid(7);
        for (const char* schema : {"talmo_adm", "talmo_fis", "talmo_mat", "talmo_ger"})
            EXPECT_TRUE(QFileInfo::exists(talmo::server::sqliteSchemaFile(main, QLatin1String(schema)))) << schema;
    }
}

TEST_P(ServerObjects, FirstInstallationNeedsTheRolePassword) {
    ScratchDatabase other(GetParam());
    TALMO_REQUIRE_DB(other);
    talmo::server::createDatabase(other.url());
    Session s(other.url());
    try {
        talmo::server::installSchema(s.db(), {});
        FAIL() << "installed without a role password";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("TALMO_USER"), std::string::npos) << e.what();
    }
}

// What the server refuses arrives as the data layer's DatabaseError with the
// server's code; a URL it does not understand as a ConversionError.
TEST_P(ServerObjects, FailuresCarryTheDataLayersTypes) {
    ScratchDatabase other(GetParam());
    TALMO_REQUIRE_DB(other);
    talmo::server::createDatabase(other.url());
    Session s(other.url());
    const QString readOnly = other.isPostgres() ? QStringLiteral("set default_transaction_read_only = on")
                                                : QStringLiteral("pragma query_only = on");
    s.exec(readOnly);
    try {
        talmo::server::installSchema(s.db(), {kRolePassword});
        FAIL() << "installed on a read-only session";
    } catch (const talmo::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("base/"))) << e.what();
        EXPECT_FALSE(e.code().isEmpty()) << e.what();
    }
    EXPECT_THROW(talmo::server::openUrl(QStringLiteral("oracle://u@h/db"), QStringLiteral("other_url")),
                 talmo::ConversionError);
}

// --- session state --------------------------------------------------------

TEST_P(ServerObjects, CurrentCompanyBelongsToEachConnection) {
    auto first = session();
    auto second = session();
    EXPECT_TRUE(first->scalar(QStringLiteral("select pkg_talmo_get_empresa() from dual")).isNull());

    // Bound as a floating-point number, as the module binds it.
    EXPECT_EQ(first
                  ->scalar(QStringLiteral("select pkg_talmo_set_empresa(:empresa) from dual"),
                           {{QStringLiteral("empresa"), 7.0}})
                  .toInt(),
              7);
    second->exec(QStringLiteral("select pkg_talmo_set_empresa(:empresa) from dual"),
                 {{QStringLiteral("empresa"), 2.0}});

    EXPECT_EQ(first->scalar(QStringLiteral("select pkg_talmo_get_empresa() empresa from dual")).toInt(), 7);
    EXPECT_EQ(second->scalar(QStringLiteral("select pkg_talmo_get_empresa() empresa from dual")).toInt(), 2);

    // Preparing the same connection again keeps its session.
    talmo::server::prepareConnection(first->db());
    EXPECT_EQ(first->scalar(QStringLiteral("select pkg_talmo_get_empresa() from talmo.dual")).toInt(), 7);

    first->exec(QStringLiteral("select pkg_talmo_set_empresa(null) from dual"));
    EXPECT_TRUE(first->scalar(QStringLiteral("select pkg_talmo_get_empresa() from dual")).isNull());
}

TEST_P(ServerObjects, SessionRowsBelongToTheirConnection) {
    auto first = session();
    auto second = session();
    const QString insert =
        QStringLiteral("insert into talmo.talmo_session (name, c_value, n_value) values (:n, :c, :v)");
    first->exec(insert, {{"n", "*BDE*LANGUAGE"}, {"c", "2"}, {"v", 1}});
    first->exec(insert, {{"n", "*BDE*USER NAME"}, {"c", "x"}, {"v", 2}});
    second->exec(insert, {{"n", "*BDE*LANGUAGE"}, {"c", "3"}, {"v", 1}});

    const QString select =
        QStringLiteral("select * from talmo.talmo_session where name like '*BDE*%' order by n_value");
    const QString remove = QStringLiteral("delete from talmo.talmo_session where name like '*BDE*%'");
    EXPECT_EQ(first->rows(select).size(), 2);
    const QList<QVariantList> seen = second->rows(select);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].value(1).toString(), QStringLiteral("3"));

    second->exec(remove);
    EXPECT_TRUE(second->rows(select).isEmpty());
    EXPECT_EQ(names(first->rows(select)), QStringList({"*BDE*LANGUAGE", "*BDE*USER NAME"}));

    // A connection opened later starts empty.
    EXPECT_EQ(session()->scalar(QStringLiteral("select count(*) from talmo.talmo_session")).toInt(), 0);
}

TEST_P(ServerObjects, MarkerMatchesOnlyInUpperCaseAtTheStart) {
    auto s = session();
    const QString insert =
        QStringLiteral("insert into talmo.talmo_session (name, c_value, n_value) values (:n, :c, :v)");
    s->exec(insert, {{"n", "*BDE*USER NAME"}, {"c", "x"}, {"v", 2}});
    s->exec(insert, {{"n", "*bde*LOWER"}, {"c", "y"}, {"v", 0}});
    s->exec(insert, {{"n", "X*BDE*INSIDE"}, {"c", "z"}, {"v", 3}});
    s->exec(insert, {{"n", "*BDE*LANGUAGE"}, {"c", QVariant()}, {"v", 1}});

    EXPECT_EQ(
        names(s->rows(QStringLiteral("select * from talmo.talmo_session where name like '*BDE*%' order by n_value"))),
        QStringList({"*BDE*LANGUAGE", "*BDE*USER NAME"}));
    s->exec(QStringLiteral("delete from talmo.talmo_session where name like '*BDE*%'"));
    EXPECT_EQ(names(s->rows(QStringLiteral("select name from talmo.talmo_session order by n_value"))),
              QStringList({"*bde*LOWER", "X*BDE*INSIDE"}));
}

TEST_P(ServerObjects, StaleSessionRowsArePurgedOnInsert) {
    if (!postgres())
        GTEST_SKIP() << "SQLite keeps session rows in a per-connection in-memory schema";
    auto dying = session();
    dying->exec(QStringLiteral("insert into talmo.talmo_session (name) values ('*BDE*GONE')"));
    const int pid = dying->scalar(QStringLiteral("select pg_backend_pid()")).toInt();

    auto survivor = session();
    ASSERT_TRUE(survivor->scalar(QStringLiteral("select pg_terminate_backend(:pid, 10000)"), {{"pid", pid}}).toBool());
    const QString left = QStringLiteral("select count(*) from talmo_adm.sessao_parametro where sessao_pid = :pid");
    EXPECT_EQ(survivor->scalar(left, {{"pid", pid}}).toInt(), 1);
    survivor->exec(QStringLiteral("insert into talmo.talmo_session (name) values ('*BDE*HERE')"));
    EXPECT_EQ(survivor->scalar(left, {{"pid", pid}}).toInt(), 0);
    EXPECT_EQ(survivor->scalar(QStringLiteral("select count(*) from talmo.talmo_session")).toInt(), 1);
}

TEST_P(ServerObjects, UserClockAndNationalSettings) {
    auto first = session();
    auto second = session();
    const QString user = postgres() ? QStringLiteral("POSTGRES") : QStringLiteral("TALMO");
    EXPECT_EQ(first->scalar(QStringLiteral("select usuario_banco() \"USER\" from dual")).toString(), user);
    EXPECT_EQ(first->scalar(QStringLiteral("select set_nls_parameters() from dual")).toInt(), 0);
    if (postgres()) {
        EXPECT_EQ(first->scalar(QStringLiteral("show DateStyle")).toString(), QStringLiteral("ISO, DMY"));
    }

    const QString clock = QStringLiteral("select data_servidor() \"Data\" from dual");
    const QDateTime before = first->scalar(clock).toDateTime();
    ASSERT_TRUE(before.isValid());
    if (!postgres()) {
        EXPECT_LT(qAbs(before.secsTo(QDateTime::currentDateTime())), 120);
    }

    // A server three hours ahead, for this connection only.
    first->exec(QStringLiteral("select teste_deslocar_relogio(:s) from dual"), {{"s", 3 * 3600}});
    const QDateTime shifted = first->scalar(clock).toDateTime();
    const QDateTime other = second->scalar(clock).toDateTime();
    EXPECT_NEAR(other.secsTo(shifted), 3 * 3600, 60);
    first->exec(QStringLiteral("select teste_deslocar_relogio(null) from dual"));
    EXPECT_NEAR(other.secsTo(first->scalar(clock).toDateTime()), 0, 60);
}

TEST(ServerUrl, SqliteUserAndRejectedUrls) {
    ScratchDatabase scratch("sqlite");
    TALMO_REQUIRE_DB(scratch);
    talmo::server::createDatabase(scratch.url());
    {
        Session s(scratch.url() + QStringLiteral("?user=maria"));
        EXPECT_EQ(s.scalar(QStringLiteral("select usuario_banco() from dual")).toString(), QStringLiteral("MARIA"));
    }
    EXPECT_THROW(talmo::server::openUrl(QStringLiteral("oracle://u:secret@h/db"), QStringLiteral("bad_url")),
                 std::runtime_error);
    try {
        talmo::server::openUrl(QStringLiteral("postgresql://nobody:secret@127.0.0.1:1/none"), QStringLiteral("bad_pg"));
        FAIL() << "opened a server that does not exist";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("cannot open the database"), std::string::npos) << text;
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    }
}

// --- companies and permissions -------------------------------------------

TEST_P(ServerObjects, CompanyPermissionFollowsTheSessionUserInAnyCase) {
    auto s = session();
    const QString user = s->scalar(QStringLiteral("select usuario_banco() from dual")).toString();
    const QString insert =
        QStringLiteral("insert into talmo_adm.usuario_empresa (usuario, codigo_empresa) values (:u, :e)");
    s->exec(insert, {{"u", user.toLower()}, {"e", 1}});
    s->exec(insert, {{"u", user}, {"e", 7}});
    s->exec(insert, {{"u", "OUTRO"}, {"e", 3}});

    const struct {
        QVariant empresa;
        int expected;
    } cases[] = {{1.0, 1}, {7, 1}, {7.0, 1}, {3.0, 0}, {99.0, 0}, {QVariant(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(s->scalar(QStringLiteral("select permissao_empresa(:e) from dual"), {{"e", c.empresa}}).toInt(),
                  c.expected)
            << c.empresa.toString().toStdString();
    }
}

// --- messages -------------------------------------------------------------

const QString kGeneric = QStringLiteral("Erro no banco de dados: ");

TEST_P(ServerObjects, MessageTranslationByCodePatternAndFallback) {
    auto s = session();
    const struct {
        const char* raw;
        QString expected; // a part of the answer; a full answer when it starts with kGeneric
    } cases[] = {
        {"ORA-00001: unique constraint (TALMO.PK_EMPRESA) violated", QStringLiteral("Registro duplicado")},
        {"Unique Constraint Failed: t.a", QStringLiteral("Registro duplicado")},
        {"ORA-01476: divisor is equal to zero", QStringLiteral("Divisão por zero")},
        {"ERROR:  division by zero\n(22012) QPSQL: Unable to create query", QStringLiteral("Divisão por zero")},
        {"ERRO:  divisão por zero", QStringLiteral("Divisão por zero")},
        {"ORA-01400: cannot insert NULL into (\"T\".\"X\")", QStringLiteral("Campo obrigatório")},
        {"ORA-02292: integrity constraint violated - child record found", QStringLiteral("Operação não permitida")},
        {"ORA-12899: value too large for column", QStringLiteral("Valor maior que o permitido")},
        {"ORA-01722: invalid number", QStringLiteral("Número inválido")},
        {"ERROR: permission denied for table x\n(42501)", QStringLiteral("permissão")},
        // Connection loss outranks whatever else the text says.
        {"duplicate key value\nserver closed the connection unexpectedly",
         QStringLiteral("conexão com o banco de dados foi perdida")},
        // A code inside a longer number is no code.
        {"nota 122012 rejeitada", kGeneric + QStringLiteral("nota 122012 rejeitada")},
        {"\n   \nERROR:   relation \"x\"   does not exist\nLINE 1: select",
         kGeneric + QStringLiteral("ERROR: relation \"x\" does not exist")},
        {"", kGeneric + QStringLiteral("(sem descrição)")},
    };
    for (const auto& c : cases) {
        const QString answer = s->scalar(QStringLiteral("select pkg_erro_mensagem_erro(:t) mensagem from dual"),
                                         {{"t", QString::fromUtf8(c.raw)}})
                                   .toString();
        if (c.expected.startsWith(kGeneric))
            EXPECT_EQ(answer, c.expected) << c.raw;
        else
            EXPECT_TRUE(answer.contains(c.expected)) << c.raw << " -> " << answer.toStdString();
    }
    EXPECT_TRUE(s->scalar(QStringLiteral("select pkg_erro_mensagem_erro(null) from dual")).isNull());
}

TEST_P(ServerObjects, RealFailuresOfTheEngineReachTheirMessages) {
    auto s = session();
    s->exec(postgres()
                ? QStringLiteral("create table talmo_fis.teste_falha (id integer primary key, nome varchar(2) not null,"
                                 " pai integer references talmo_fis.teste_falha (id))")
                : QStringLiteral("create table talmo_fis.teste_falha (id integer primary key, nome text not null,"
                                 " pai integer references teste_falha (id))"));
    s->exec(QStringLiteral("insert into talmo_fis.teste_falha (id, nome) values (1, 'a')"));

    struct Case {
        QString sql;
        QString expected;
    };
    QList<Case> cases = {
        {QStringLiteral("insert into talmo_fis.teste_falha (id, nome) values (1, 'b')"),
         QStringLiteral("Registro duplicado")},
        {QStringLiteral("insert into talmo_fis.teste_falha (id, nome) values (2, null)"),
         QStringLiteral("Campo obrigatório")},
        {QStringLiteral("insert into talmo_fis.teste_falha (id, nome, pai) values (3, 'c', 99)"),
         QStringLiteral("Operação não permitida")},
        {QStringLiteral("select dividir(1, 0) from dual"), QStringLiteral("Divisão por zero")},
        {QStringLiteral("select to_number_strict('12abc') from dual"), QStringLiteral("Número inválido")},
        {QStringLiteral("select set_role('TALMO_USER', 'errada') from dual"), QStringLiteral("senha da função")},
    };
    if (postgres()) {
        cases.append({QStringLiteral("insert into talmo_fis.teste_falha (id, nome) values (4, 'abc')"),
                      QStringLiteral("Valor maior que o permitido")});
        cases.append({QStringLiteral("select 1 / 0"), QStringLiteral("Divisão por zero")});
    }
    for (const Case& c : cases) {
        const QString raw = s->error(c.sql);
        ASSERT_FALSE(raw.isEmpty()) << "did not fail: " << c.sql.toStdString();
        const QString answer =
            s->scalar(QStringLiteral("select pkg_erro_mensagem_erro(:t) from dual"), {{"t", raw}}).toString();
        EXPECT_TRUE(answer.contains(c.expected)) << raw.toStdString() << " -> " << answer.toStdString();
    }
}

// --- arithmetic -----------------------------------------------------------

TEST_P(ServerObjects, DivisionAndNumberConversionFailLoudly) {
    auto s = session();
    EXPECT_DOUBLE_EQ(s->scalar(QStringLiteral("select dividir(7, 2) from dual")).toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(s->scalar(QStringLiteral("select dividir(:a, :b) from dual"), {{"a", 1.5}, {"b", 0.5}}).toDouble(),
                     3.0);
    EXPECT_TRUE(s->scalar(QStringLiteral("select dividir(null, 0) from dual")).isNull());
    EXPECT_TRUE(
        s->error(QStringLiteral("select dividir(1, 0) from dual")).contains(QStringLiteral("division by zero")));
    EXPECT_FALSE(s->error(QStringLiteral("select dividir(:a, :b) from dual"), {{"a", 5.0}, {"b", 0.0}}).isEmpty());

    const struct {
        const char* text;
        QVariant expected; // invalid: must fail
    } cases[] = {
        {"12.5", 12.5}, {" 42 ", 42}, {"-3e2", -300}, {"+.5", 0.5}, {"", QVariant(QMetaType(QMetaType::Double))},
        {"abc", {}},    {"12,5", {}}, {"1.2.3", {}},  {"NaN", {}},  {"1 2", {}},
    };
    for (const auto& c : cases) {
        const QString sql = QStringLiteral("select to_number_strict(:t) from dual");
        const QVariantMap values{{"t", QString::fromLatin1(c.text)}};
        if (!c.expected.isValid()) {
            EXPECT_TRUE(s->error(sql, values).contains(QStringLiteral("invalid number"))) << c.text;
        } else if (c.expected.isNull()) {
            EXPECT_TRUE(s->scalar(sql, values).isNull()) << c.text;
        } else {
            EXPECT_DOUBLE_EQ(s->scalar(sql, values).toDouble(), c.expected.toDouble()) << c.text;
        }
    }
}

// Every session reads '...' as the standard says even where the database
// says otherwise; the server functions and a backslash written as chr(92)
// between literals read alike when a session does take backslashes as
// escapes.
TEST_P(ServerObjects, LiteralsReadAlikeWhateverTheBackslashSetting) {
    if (postgres()) {
        auto admin = session();
        admin->exec(QStringLiteral("alter database \"%1\" set standard_conforming_strings = off")
                        .arg(admin->scalar(QStringLiteral("select current_database()")).toString()));
        EXPECT_EQ(session()->scalar(QStringLiteral("show standard_conforming_strings")).toString().toStdString(), "on");
    }
    auto s = session();
    if (postgres())
        s->exec(QStringLiteral("set standard_conforming_strings = off"));
    const struct {
        const char* sql;
        QVariant expected;
    } cases[] = {
        {"select to_number_strict(' 12 ') from dual", 12},
        {"select to_number_strict('-1.5e1') from dual", -15},
        {"select pkg_erro_mensagem_erro('  falha   sem\tnome') from dual", ": falha sem nome"},
        {"select ('a' || chr(92) || '''; delete from dual; --') from dual", R"(a\'; delete from dual; --)"},
        {"select ('' || chr(92) || '') from dual", R"(\)"},
    };
    for (const auto& c : cases) {
        const QVariant value = s->scalar(QString::fromUtf8(c.sql));
        if (c.expected.typeId() == QMetaType::Int)
            EXPECT_DOUBLE_EQ(value.toDouble(), c.expected.toDouble()) << c.sql;
        else // the message's head is the server's own
            EXPECT_TRUE(value.toString().endsWith(c.expected.toString())) << c.sql << ": " << value.toString().toStdString();
    }
    EXPECT_EQ(s->scalar(QStringLiteral("select count(*) from dual")).toInt(), 1);
}

// --- role -----------------------------------------------------------------

TEST_P(ServerObjects, RolePasswordIsCheckedAgainstAStoredHash) {
    auto s = session();
    const QString stored =
        s->scalar(QStringLiteral("select valor from talmo_adm.configuracao where chave = 'senha_funcao.TALMO_USER'"))
            .toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("sha256:")));
    EXPECT_FALSE(stored.contains(kRolePassword));

    const QString setRole = QStringLiteral("select set_role('TALMO_USER', :senha) from dual");
    EXPECT_TRUE(
        s->error(setRole, {{"senha", "ERRADA"}}).contains(QStringLiteral("invalid password for role TALMO_USER")));
    EXPECT_TRUE(s->error(setRole, {{"senha", kRolePassword.toLower()}}).contains(QStringLiteral("invalid password")));
    EXPECT_EQ(s->scalar(setRole, {{"senha", kRolePassword}}).toInt(), 1);

    // A new installation with another password replaces it.
    talmo::server::installSchema(session()->db(), {QStringLiteral("OUTRA0SENHA")});
    auto fresh = session();
    EXPECT_FALSE(fresh->error(setRole, {{"senha", kRolePassword}}).isEmpty());
    EXPECT_EQ(fresh->scalar(setRole, {{"senha", "OUTRA0SENHA"}}).toInt(), 1);
}

// The module's statements, run after the role is set: on PostgreSQL this
// checks that the role holds every right they need.
TEST_P(ServerObjects, ModuleStatementsRunUnderTheRole) {
    auto s = session();
    s->exec(QStringLiteral("insert into talmo_fis.empresa (codigo_empresa, razao_social, logotipo) values (7, :r, :l)"),
            {{"r", QStringLiteral("Comércio Ltda")}, {"l", QByteArray("\x89PNG-bytes", 10)}});
    const QString user = s->scalar(QStringLiteral("select usuario_banco() from dual")).toString();
    s->exec(QStringLiteral("insert into talmo_adm.usuario_empresa (usuario, codigo_empresa) values (:u, 7)"),
            {{"u", user}});

    s->exec(QStringLiteral("select set_role('TALMO_USER', :senha) from dual"), {{"senha", kRolePassword}});
    if (postgres()) {
        EXPECT_EQ(s->scalar(QStringLiteral("select current_user")).toString(), QStringLiteral("talmo_user"));
        EXPECT_TRUE(s->error(QStringLiteral("select valor from talmo_adm.configuracao"))
                        .contains(QStringLiteral("permission denied")));
    }
    EXPECT_EQ(s->scalar(QStringLiteral("select usuario_banco() \"USER\" from dual")).toString(), user);
    s->exec(QStringLiteral("select set_nls_parameters() from dual"));
    s->exec(QStringLiteral("select pkg_talmo_set_empresa(:empresa) from dual"), {{"empresa", 7.0}});
    EXPECT_EQ(
        s->scalar(QStringLiteral("select razao_social nome from talmo_fis.empresa where codigo_empresa = :empresa"),
                  {{"empresa", 7.0}})
            .toString(),
        QStringLiteral("Comércio Ltda"));
    EXPECT_EQ(s->scalar(QStringLiteral(
                            "select logotipo from talmo_fis.empresa\n where codigo_empresa = pkg_talmo_get_empresa()"))
                  .toByteArray(),
              QByteArray("\x89PNG-bytes", 10));
    EXPECT_EQ(s->scalar(QStringLiteral("select permissao_empresa(7) from dual")).toInt(), 1);
    EXPECT_TRUE(s->scalar(QStringLiteral("select data_servidor() \"Data\" from talmo.dual")).toDateTime().isValid());
    EXPECT_FALSE(s->scalar(QStringLiteral("select pkg_erro_mensagem_erro(:t) mensagem from dual"), {{"t", "x"}})
                     .toString()
                     .isEmpty());

    s->exec(
        QStringLiteral("insert into talmo.talmo_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)"));
    EXPECT_EQ(
        s->rows(QStringLiteral("select * from talmo.talmo_session where name like '*BDE*%' order by n_value")).size(),
        1);
    s->exec(QStringLiteral("delete from talmo.talmo_session where name like '*BDE*%'"));

    s->exec(QStringLiteral("select registra_pendencia_contabil(7, :d, 1, 'NF', '1', 'falta conta') from dual"),
            {{"d", QDate(2024, 3, 5)}});
    EXPECT_EQ(s->scalar(QStringLiteral("select pkg_inconsistencia_contabil_grava_inconsistencia() from dual")).toInt(),
              1);
    EXPECT_EQ(s->rows(QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao"
                                     " from talmo_fis.inconsistencia_contabilizacao i order by i.data, i.especie"))
                  .size(),
              1);
    s->exec(QStringLiteral("select pkg_inconsistencia_contabil_zera_inconsistencia() from dual"));
    s->exec(QStringLiteral("delete from talmo_fis.inconsistencia_contabilizacao"));
}

// --- accounting inconsistencies ------------------------------------------

TEST_P(ServerObjects, InconsistenciesAreRecordedListedAndClearedPerSession) {
    auto first = session();
    auto second = session();
    const QString record = QStringLiteral("select registra_pendencia_contabil(:e, :d, :k, :esp, :doc, :txt) from dual");
    const QString longText = QString(300, QLatin1Char('x'));
    first->exec(record, {{"e", 1},
                         {"d", QDate(2024, 3, 5)},
                         {"k", 101},
                         {"esp", "NF Entrada"},
                         {"doc", "000123"},
                         {"txt", QStringLiteral("Conta contábil não informada")}});
    first->exec(
        record,
        {{"e", 2}, {"d", QDate(2024, 3, 4)}, {"k", 102}, {"esp", "NF Saída"}, {"doc", "000456"}, {"txt", longText}});
    first->exec(record, {{"e", 1},
                         {"d", QDate(2024, 3, 5)},
                         {"k", 103},
                         {"esp", "Duplicata"},
                         {"doc", "9/1"},
                         {"txt", "Histórico inexistente"}});
    second->exec(record, {{"e", 7}, {"d", QDate(2024, 3, 1)}, {"k", 1}, {"esp", "NF"}, {"doc", "1"}, {"txt", "x"}});

    const QString list = QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao"
                                        " from talmo_fis.inconsistencia_contabilizacao i order by i.data, i.especie");
    const QString count = QStringLiteral("select count(*) from talmo_fis.inconsistencia_contabilizacao");
    const QString grava = QStringLiteral("select pkg_inconsistencia_contabil_grava_inconsistencia() from dual");
    const QString zera = QStringLiteral("select pkg_inconsistencia_contabil_zera_inconsistencia() from dual");
    EXPECT_EQ(first->scalar(count).toInt(), 0);

    EXPECT_EQ(first->scalar(grava).toInt(), 3);
    const QList<QVariantList> rows = first->rows(list);
    ASSERT_EQ(rows.size(), 3);
    // Columns: codigo_empresa, data, chave, especie, documento, descricao_erro, descricao.
    EXPECT_EQ(rows[0].value(3).toString(), QStringLiteral("NF Saída"));
    EXPECT_EQ(rows[0].value(1).toDate(), QDate(2024, 3, 4));
    EXPECT_EQ(rows[0].value(5).toString().size(), 300);
    EXPECT_EQ(rows[0].value(6).toString().size(), 250);
    EXPECT_EQ(rows[1].value(3).toString(), QStringLiteral("Duplicata"));
    EXPECT_EQ(rows[2].value(0).toInt(), 1);
    EXPECT_EQ(rows[2].value(2).toInt(), 101);
    EXPECT_EQ(rows[2].value(4).toString(), QStringLiteral("000123"));

    EXPECT_EQ(second->scalar(count).toInt(), 0);
    EXPECT_EQ(second->scalar(grava).toInt(), 1);
    EXPECT_EQ(first->scalar(grava).toInt(), 0); // pending rows were taken once
    EXPECT_EQ(first->scalar(count).toInt(), 3);

    EXPECT_EQ(first->scalar(zera).toInt(), 3);
    EXPECT_EQ(first->scalar(count).toInt(), 0);
    EXPECT_EQ(second->scalar(count).toInt(), 1);
    second->exec(QStringLiteral("delete from talmo_fis.inconsistencia_contabilizacao"));
    EXPECT_EQ(second->scalar(count).toInt(), 0);

    // Clearing also drops problems recorded but not yet listed.
    first->exec(record, {{"e", 1}, {"d", QDate(2024, 3, 6)}, {"k", 9}, {"esp", "NF"}, {"doc", "9"}, {"txt", "y"}});
    first->exec(zera);
    EXPECT_EQ(first->scalar(grava).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerObjects, ::testing::ValuesIn(talmo::test::engines()),
                         talmo::test::EngineName());

} // namespace
