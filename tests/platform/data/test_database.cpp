#include "data/database.h"
#include "data/query.h"
#include "test_databases.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace talmo::data;
using talmo::test::ScratchDatabase;

namespace {

class DatabaseTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        scratch = std::make_unique<ScratchDatabase>(GetParam());
        TALMO_REQUIRE_DB(*scratch);
    }
    QStringList ownParams() const {
        QUrl url(scratch->url());
        return {QStringLiteral("SERVER NAME=") + scratch->url(), QStringLiteral("USER NAME=") + url.userName()};
    }
    std::unique_ptr<ScratchDatabase> scratch;
};

TEST_P(DatabaseTest, AdoptingAHandleOpensNothingAndLettingGoKeepsItOpen) {
    auto host = Connection::open(scratch->url());
    Database db;
    db.setAliasName(QStringLiteral("Data_Base"));
    int afterConnect = 0;
    db.afterConnect = [&](Database&) { ++afterConnect; };
    EXPECT_EQ(Database::findByAlias(QStringLiteral("data_base")), &db);
    db.setHandle(host.get());
    EXPECT_TRUE(db.connected());
    EXPECT_EQ(afterConnect, 0);
    EXPECT_THROW(db.setParams({QStringLiteral("A=1")}), talmo::Failure);

    Query q;
    q.setDatabaseName(QStringLiteral("DATA_BASE"));
    q.setSql(QStringLiteral("select 1 as um"));
    q.open();
    EXPECT_EQ(db.openDatasetCount(), 1);
    db.setHandle(nullptr);
    EXPECT_FALSE(q.active()) << "letting go closes the datasets on it";
    EXPECT_TRUE(host->database().isOpen()) << "the host's connection stays open";
    db.setParams({QStringLiteral("LANGUAGE=2")});
    EXPECT_EQ(db.paramValue(QStringLiteral("language")), QStringLiteral("2"));
}

TEST_P(DatabaseTest, OwnConnectionRunsAfterConnectOnceAndClosesWithTheComponent) {
    Database db;
    db.setAliasName(QStringLiteral("Own_Base"));
    db.setParams(ownParams());
    int afterConnect = 0;
    db.afterConnect = [&](Database& sender) {
        EXPECT_EQ(&sender, &db);
        ++afterConnect;
    };
    Query q;
    q.setDatabaseName(QStringLiteral("own_base"));
    q.setSql(QStringLiteral("select 1 as um"));
    q.open();
    q.close();
    q.open();
    EXPECT_EQ(afterConnect, 1);
    EXPECT_FALSE(db.adopted());
    const QString name = db.handle()->connectionName();
    db.close();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(QSqlDatabase::contains(name)) << "closing closes an own connection";
}

TEST_P(DatabaseTest, FailingAfterConnectLeavesTheConnectionOpenAndReachesTheQuery) {
    Database db;
    db.setAliasName(QStringLiteral("Own_Base"));
    db.setParams(ownParams());
    db.afterConnect = [](Database&) { throw talmo::DatabaseError(QStringLiteral("role refused")); };
    Query q;
    q.setDatabaseName(QStringLiteral("Own_Base"));
    q.setSql(QStringLiteral("select 1 as um"));
    EXPECT_THROW(q.open(), talmo::DatabaseError);
    EXPECT_TRUE(db.connected());
}

TEST_P(DatabaseTest, RefusesHandlesThatAreNotOpenConnectionsOfTheSession) {
    Database db;
    db.setAliasName(QStringLiteral("Data_Base"));
    auto closed = Connection::open(scratch->url());
    Connection* dangling = closed.get();
    closed.reset();
    EXPECT_THROW(db.setHandle(dangling), talmo::DatabaseError);
    EXPECT_FALSE(db.connected());
    auto other = Connection::open(scratch->url(), {}, {}, QStringLiteral("Other"));
    EXPECT_THROW(db.setHandle(other.get()), talmo::DatabaseError);
    EXPECT_FALSE(db.connected());
}

TEST(DatabaseAlias, AliasesAreUniqueWithoutRegardToCase) {
    Database a;
    a.setAliasName(QStringLiteral("Data_Base"));
    Database b;
    EXPECT_THROW(b.setAliasName(QStringLiteral("DATA_BASE")), talmo::Failure);
    Query q;
    q.setDatabaseName(QStringLiteral("nowhere"));
    q.setSql(QStringLiteral("select 1"));
    EXPECT_THROW(q.open(), talmo::DatabaseError);
}

TEST(ConnectionUrl, RejectsUnknownForms) {
    EXPECT_THROW(parseConnectionUrl(QStringLiteral("mysql://x/y")), talmo::ConversionError);
    EXPECT_THROW(parseConnectionUrl(QStringLiteral("sqlite:")), talmo::ConversionError);
    const auto pg = parseConnectionUrl(QStringLiteral("postgresql://ana:segredo@db.local:6543/erp"));
    EXPECT_EQ(pg.port, 6543);
    EXPECT_EQ(pg.database, QStringLiteral("erp"));
    EXPECT_FALSE(displayUrl(pg).contains(QStringLiteral("segredo")));
    EXPECT_THROW(Connection::open(QStringLiteral("postgresql://nobody@127.0.0.1:1/none")), talmo::DatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseTest, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

} // namespace
