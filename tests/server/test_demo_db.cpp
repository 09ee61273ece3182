// The demo database tool on both engines: schema, companies with logos,
// permissions, a second run that changes nothing, and the role password.
#include "talmo/server/server.h"
#include "test_databases.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using talmo::test::ScratchDatabase;

// Runs the talmo-demo-db program as a child process against a scratch database and judges it by
// exit code, by output and by what a separate connection then finds in the database. The
// parameterised tests do this once per engine; a last plain test points the tool at a socket that
// never replies. runTool turns arguments and a ToolOptions into one finished run and hands back a
// ToolRun, while scalar and setRole ask the database itself. Each test finishes with its named
// connection, and removes it, before it starts the tool again.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

// The setters return the object itself, so a test can chain them on a temporary inside the runTool
// call; that temporary lives until the call is over.
struct ToolOptions {
    QString rolePassword; // TALMO_ROLE_PASSWORD, unset when empty
    QByteArray input;     // standard input
    QString folder;       // working folder
    // Entries of the form NAME=value, applied after the password, so an entry with the same name
    // would win.
    QStringList environment;

    ToolOptions& password(const QString& value) {
        rolePassword = value;
        return *this;
    }
    ToolOptions& stdinText(const QByteArray& value) {
        input = value;
        return *this;
    }
    ToolOptions& in(const QString& value) {
        folder = value;
        return *this;
    }
    ToolOptions& env(const QString& entry) {
        environment << entry;
        return *this;
    }
};

// The tool must end by itself; a run that hangs counts as a failure (-1).
ToolRun runTool(const QStringList& arguments, const ToolOptions& options = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password set in the environment of whoever runs the tests must not reach the tool, or the
    // case without a configured password would not be tested.
    environment.remove(QStringLiteral("TALMO_ROLE_PASSWORD"));
    if (!options.rolePassword.isEmpty())
        environment.insert(QStringLiteral("TALMO_ROLE_PASSWORD"), options.rolePassword);
    // Split at the first equals sign only: A=b=c gives the name A and the value b=c.
    for (const QString& entry : options.environment)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(environment);
    // Standard error joins standard output, so a check that the password is not shown covers both
    // streams.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!options.folder.isEmpty())
        process.setWorkingDirectory(options.folder);
    process.start(qEnvironmentVariable("TALMO_BIN_DIR") + QStringLiteral("/talmo-demo-db"), arguments);
    process.write(options.input);
    // Sends end of file after the input; without it a tool that reads standard input to its end
    // would wait until the time limit.
    process.closeWriteChannel();
    // Two minutes, in milliseconds. A program that could not be started also comes out here as -1.
    // The second wait collects the killed process, and what it printed until then is kept for the
    // failure message.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAll())};
    }
    // After a crash the exit code has no meaning, so it becomes -1 too.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// First column of the first row. A failed statement or an empty result throws, which fails the
// test with the statement in the message; a NULL in the row does not throw but comes back as a
// null QVariant.
QVariant scalar(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        throw std::runtime_error((sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
    return query.value(0);
}

class DemoDatabase : public ::testing::TestWithParam<std::string> {};

TEST_P(DemoDatabase, LoadsCompaniesLogosAndPermissionsTwice) {
    ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    const QStringList arguments = {QStringLiteral("--db"), scratch.url()};
    for (int run = 0; run < 2; ++run) {
        // The checks come after both runs, so rows added a second time would show in the counts,
        // for example 8 companies instead of 4.
        const ToolRun result = runTool(arguments, ToolOptions().password(QStringLiteral("DEMO0SENHA")));
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    }

    const QString name = QStringLiteral("demo_db_check");
    {
        // The handle lives in its own block because removeDatabase needs every QSqlDatabase and
        // query of that connection gone first.
        QSqlDatabase db = talmo::server::openUrl(scratch.url(), name);
        EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from talmo_fis.empresa")).toInt(), 4);
        EXPECT_EQ(scalar(db, QStringLiteral("select razao_social from talmo_fis.empresa where codigo_empresa = 1"))
                      .toString(),
                  QStringLiteral("Comércio de Alimentos Boa Vista Ltda"));
        // Passes only if company 7 exists and its logo is NULL: a missing row would throw in
        // scalar.
        EXPECT_TRUE(
            scalar(db, QStringLiteral("select logotipo from talmo_fis.empresa where codigo_empresa = 7")).isNull());
        QImage logo;
        // Decoding the bytes shows that a readable image was stored, which a check for NULL would
        // not.
        EXPECT_TRUE(logo.loadFromData(
            scalar(db, QStringLiteral("select logotipo from talmo_fis.empresa where codigo_empresa = 2"))
                .toByteArray()));
        EXPECT_FALSE(logo.isNull());

        // The loading user sees 1, 2 and 7, not 3.
        for (const auto& [code, expected] : {std::pair{1, 1}, {2, 1}, {7, 1}, {3, 0}}) {
            EXPECT_EQ(scalar(db, QStringLiteral("select permissao_empresa(%1) from dual").arg(code)).toInt(), expected)
                << code;
        }
        EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from talmo_adm.usuario_empresa")).toInt(),
                  scratch.isPostgres() ? 11 : 8);
        EXPECT_EQ(scalar(db, QStringLiteral("select set_role('TALMO_USER', 'DEMO0SENHA') from dual")).toInt(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A database of an earlier version (here: without the derived tables and one
// of its triggers) gets this version's objects and keeps its rows; a missing
// database is not made.
TEST_P(DemoDatabase, SchemaUpgradeKeepsTheRows) {
    ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    const QStringList db = {QStringLiteral("--db"), scratch.url()};
    ASSERT_EQ(runTool(db, ToolOptions().password(QStringLiteral("DEMO0SENHA"))).exitCode, 0);
    const QString name = QStringLiteral("demo_db_upgrade");
    const QString receivables = QStringLiteral("select count(*) from talmo_fin.titulo_receber");
    int before = 0;
    {
        QSqlDatabase sql = talmo::server::openUrl(scratch.url(), name);
        before = scalar(sql, receivables).toInt();
        QSqlQuery query(sql);
        // Makes the data differ from a fresh load: with 100 receivables before, 99 must be left
        // after the upgrade, and a tool that loaded the demo rows again could bring the lost one
        // back.
        EXPECT_TRUE(
            query.exec(QStringLiteral("delete from talmo_fin.titulo_receber where sequencial_titulo_receber = "
                                      "(select min(sequencial_titulo_receber) from talmo_fin.titulo_receber)")));
        EXPECT_TRUE(query.exec(QStringLiteral("drop table talmo_fin.dre_venda")));
        // PostgreSQL names a trigger within its table, SQLite within its schema, hence two
        // statements.
        EXPECT_TRUE(query.exec(scratch.isPostgres() ? QStringLiteral("drop trigger dre_ins on talmo_fin.titulo_receber")
                                                    : QStringLiteral("drop trigger talmo_fin.dre_titulo_receber_ins")));
        sql.close();
    }
    QSqlDatabase::removeDatabase(name);

    const ToolRun result = runTool(db + QStringList{QStringLiteral("--atualizar-esquema")});
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    {
        QSqlDatabase sql = talmo::server::openUrl(scratch.url(), name);
        EXPECT_EQ(scalar(sql, receivables).toInt(), before - 1); // the rows as they were
        // The upgrade filled the derived rows itself: no report pays for it.
        EXPECT_TRUE(result.output.contains(QStringLiteral("Dados derivados atualizados"))) << result.output.toStdString();
        // Zero means the upgrade left nothing to derive; the count after it shows that the dropped
        // table is not just back but filled.
        EXPECT_EQ(scalar(sql, QStringLiteral("select atualizar_derivados() from dual")).toInt(), 0);
        EXPECT_GT(scalar(sql, QStringLiteral("select count(*) from talmo_fin.dre_venda")).toInt(), 0);
        // The trigger is back: a new receivable is noted.
        QSqlQuery query(sql);
        EXPECT_TRUE(query.exec(QStringLiteral("update talmo_fin.titulo_receber set valor = valor + 1 where "
                                              "sequencial_titulo_receber = (select max(sequencial_titulo_receber) "
                                              "from talmo_fin.titulo_receber)")));
        EXPECT_EQ(scalar(sql, QStringLiteral("select count(*) from talmo_fin.dre_pendente")).toInt(), 1);
        sql.close();
    }
    QSqlDatabase::removeDatabase(name);

    // Only SQLite keeps the database in a file whose absence can be checked; the fresh temporary
    // folder guarantees that the path does not exist yet.
    if (!scratch.isPostgres()) {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("nada.sqlite"));
        EXPECT_NE(runTool({QStringLiteral("--db"), QStringLiteral("sqlite:") + missing,
                           QStringLiteral("--atualizar-esquema")})
                      .exitCode,
                  0);
        EXPECT_FALSE(QFile::exists(missing));
    }
}

// Opens a new connection for each attempt, so a role gained earlier cannot influence the answer.
// Gives what set_role returns, or 0 when the query fails; the inner block ends the query before
// the connection closes.
int setRole(const QString& url, const QString& password) {
    const QString name = QStringLiteral("demo_db_role");
    int result = -1;
    {
        QSqlDatabase db = talmo::server::openUrl(url, name);
        {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("select set_role('TALMO_USER', ?) from dual"));
            query.addBindValue(password);
            result = query.exec() && query.next() ? query.value(0).toInt() : 0;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// A new database without a configured password gets a random one, kept
// beside it for its owner only; later runs leave it alone unless told to
// change it, and then take the new one from standard input and remove the
// file of the old one.
TEST_P(DemoDatabase, RolePasswordIsMadeOnceAndChangedOnlyOnRequest) {
    ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList db = {QStringLiteral("--db"), scratch.url()};

    // The working folder matters on PostgreSQL, where the password file is expected there.
    const ToolRun first = runTool(db, ToolOptions().in(folder.path()));
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    // On PostgreSQL a URL path of /demo gives demo.role_password in the working folder. On SQLite
    // the 7 characters of "sqlite:" are cut off, so sqlite:/tmp/a.sqlite gives
    // /tmp/a.sqlite.role_password.
    const QString file = scratch.isPostgres()
                             ? folder.filePath(QUrl(scratch.url()).path().mid(1) + QStringLiteral(".role_password"))
                             : scratch.url().mid(7) + QStringLiteral(".role_password");
    EXPECT_TRUE(first.output.contains(file)) << "the tool says where: " << first.output.toStdString();
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << file.toStdString();
    // The mask keeps the owner, user, group and other digits. Mode 0600 reads as 0x6600, since Qt
    // reports the owner's rights again for the current user; a single group or other bit fails the
    // check.
    EXPECT_EQ(stored.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const QString password = QString::fromUtf8(stored.readAll()).trimmed();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{29}$")).match(password).hasMatch())
        << password.toStdString();
    EXPECT_FALSE(first.output.contains(password)) << "the password is never shown";
    EXPECT_EQ(setRole(scratch.url(), password), 1);

    // A configured password does not replace the stored one.
    const ToolRun again = runTool(db, ToolOptions().password(QStringLiteral("OUTRA0SENHA")).in(folder.path()));
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    // Both answers are needed: the old password still works and the configured one was not
    // accepted beside it.
    EXPECT_EQ(setRole(scratch.url(), password), 1);
    EXPECT_EQ(setRole(scratch.url(), QStringLiteral("OUTRA0SENHA")), 0);

    // Only on request, and never from the command line.
    EXPECT_NE(runTool(db + QStringList{QStringLiteral("--role-password"), QStringLiteral("OUTRA0SENHA")}).exitCode, 0);
    // The line break only ends the input; the password checked below is without it.
    const ToolRun changed = runTool(db + QStringList{QStringLiteral("--definir-senha")},
                                    ToolOptions().stdinText("NOVA0SENHA\n").in(folder.path()));
    ASSERT_EQ(changed.exitCode, 0) << changed.output.toStdString();
    EXPECT_EQ(setRole(scratch.url(), QStringLiteral("NOVA0SENHA")), 1);
    EXPECT_EQ(setRole(scratch.url(), password), 0);
    EXPECT_FALSE(QFileInfo::exists(file)) << "the old password's file is gone";
}

// A PostgreSQL server that accepts the connection but never answers: the
// tool gives up after the connect timeout instead of waiting for ever.
TEST(DemoDatabaseConnect, GivesUpOnAServerThatNeverAnswers) {
    // The kernel completes the handshake of a listening socket nobody accepts on.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    // The port stays 0, so the kernel picks a free one at bind and getsockname reads it back for
    // the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without listen the connection would be refused at once and the timeout would not be
    // exercised.
    ASSERT_EQ(::listen(silent, 8), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString url = QStringLiteral("postgresql://ninguem@127.0.0.1:%1/nenhum").arg(ntohs(address.sin_port));
    const ToolRun result =
        runTool({QStringLiteral("--db"), url}, ToolOptions().env(QStringLiteral("TALMO_CONNECT_TIMEOUT=1")));
    ::close(silent);
    // Exactly 1, not merely non-zero: a tool that went on waiting would be killed by runTool and
    // give -1.
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoDatabase, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

} // namespace
