// The demo database tool on both engines: schema, companies with logos,
// permissions, and a second run that changes nothing.
#include "talmo/server/server.h"
#include "test_databases.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using talmo::test::ScratchDatabase;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TALMO_ROLE_PASSWORD"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qEnvironmentVariable("TALMO_BIN_DIR") + QStringLiteral("/talmo-demo-db"), arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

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
    const QStringList arguments = {QStringLiteral("--db"), scratch.url(), QStringLiteral("--role-password"),
                                   QStringLiteral("DEMO0SENHA")};
    for (int run = 0; run < 2; ++run) {
        const ToolRun result = runTool(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    }

    const QString name = QStringLiteral("demo_db_check");
    {
        QSqlDatabase db = talmo::server::openUrl(scratch.url(), name);
        EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from talmo_fis.empresa")).toInt(), 4);
        EXPECT_EQ(scalar(db, QStringLiteral("select razao_social from talmo_fis.empresa where codigo_empresa = 1")).toString(),
                  QStringLiteral("Comércio de Alimentos Boa Vista Ltda"));
        EXPECT_TRUE(scalar(db, QStringLiteral("select logotipo from talmo_fis.empresa where codigo_empresa = 7")).isNull());
        QImage logo;
        EXPECT_TRUE(logo.loadFromData(
            scalar(db, QStringLiteral("select logotipo from talmo_fis.empresa where codigo_empresa = 2")).toByteArray()));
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

TEST_P(DemoDatabase, RefusesAFirstInstallationWithoutRolePassword) {
    ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    const ToolRun result =
        runTool({QStringLiteral("--db"), scratch.url(), QStringLiteral("--settings"), QStringLiteral("/nonexistent.ini")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.contains(QStringLiteral("TALMO_USER"))) << result.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoDatabase, ::testing::ValuesIn(talmo::test::engines()),
                         talmo::test::EngineName());

} // namespace
