// The files of an SQLite database: made only on purpose, never remade behind
// the user's back, and a file changed under an open connection fails the
// statement instead of the process. PostgreSQL keeps no files of ours.
#include "data/connection.h"
#include "talmo/server/server.h"
#include "test_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using talmo::test::ScratchDatabase;

class SqliteFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.available());
        talmo::server::createDatabase(scratch.url());
        {
            QSqlDatabase db = talmo::server::openUrl(scratch.url(), QStringLiteral("files_install"));
            talmo::server::installSchema(db, {QStringLiteral("SENHA0DE0TESTE")});
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("files_install"));
        talmo::data::Connection::setPreparer(QStringLiteral("talmo.server"), &talmo::server::prepareConnection);
    }
    void TearDown() override { talmo::data::Connection::removePreparer(QStringLiteral("talmo.server")); }

    QString mainFile() const { return scratch.url().mid(7); }
    QString schemaFile(const char* schema) const {
        return talmo::server::sqliteSchemaFile(mainFile(), QLatin1String(schema));
    }

    ScratchDatabase scratch{"sqlite"};
};

TEST_F(SqliteFiles, AMissingSchemaFileIsAnErrorAndIsNotMadeAnew) {
    ASSERT_TRUE(QFile::remove(schemaFile("talmo_mat")));
    try {
        talmo::server::openUrl(scratch.url(), QStringLiteral("files_missing"));
        ADD_FAILURE() << "opened a database without its stock schema";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("talmo_mat"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("files_missing")));
    EXPECT_THROW(talmo::data::Connection::open(scratch.url()), talmo::DatabaseError);
    // Not even the installer's creation fills the gap: the data is gone.
    EXPECT_THROW(talmo::server::createDatabase(scratch.url()), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(schemaFile("talmo_mat")));
}

// A report's statement reads for a long time: the files are cut down while
// it steps through the rows, as the data layer reads them.
TEST_F(SqliteFiles, FilesTruncatedUnderARunningStatementFailIt) {
    talmo::data::Connection::open(scratch.url())
        ->exec(QStringLiteral("insert into talmo_fis.empresa (codigo_empresa, razao_social) "
                              "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                              "select i, printf('Empresa %06d com um nome comprido o bastante', i) from n"));
    // A connection of its own, whose page cache holds none of the rows.
    auto c = talmo::data::Connection::open(scratch.url());
    QSqlQuery q(c->database());
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec(QStringLiteral("select razao_social from talmo_fis.empresa order by codigo_empresa")));
    for (int row = 0; row < 10; ++row)
        ASSERT_TRUE(q.next());

    // Another process cuts every file down to its first page.
    const QDir folder = QFileInfo(mainFile()).absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.size() > 4096) {
            ASSERT_TRUE(file.resize(4096)) << name.toStdString();
        }
    }
    int rows = 10;
    while (q.next())
        ++rows;
    EXPECT_LT(rows, 3000);
    ASSERT_TRUE(q.lastError().isValid());
    const talmo::DatabaseError error = talmo::data::toDatabaseError(q.lastError());
    EXPECT_TRUE(error.message().contains(QStringLiteral("danificado"))) << error.message().toStdString();
}

} // namespace
