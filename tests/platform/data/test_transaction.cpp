// The transaction guard: what stays after each way of leaving its scope, and
// the failures of beginning and committing. The engine of a Qt connection.
#include "data/connection.h"
#include "data/transaction.h"
#include "test_databases.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace talmo::data;
using talmo::test::ScratchDatabase;

namespace {

// Runs every test against the engine named by the parameter, on a fresh scratch database with a
// parent and a child table.
class TransactionTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        scratch = std::make_unique<ScratchDatabase>(GetParam());
        TALMO_REQUIRE_DB(*scratch);
        connection = Connection::open(scratch->url());
        // A child row may point nowhere until the commit checks it.
        if (connection->engine() == Engine::SQLite)
            connection->exec(QStringLiteral("pragma foreign_keys = on"));
        // The parent table comes first because the child table refers to it.
        connection->exec(QStringLiteral("create table parent (id integer primary key)"));
        connection->exec(QStringLiteral("create table child (id integer primary key, parent_id integer "
                                        "references parent (id) deferrable initially deferred)"));
    }
    // Gives -1 when the count yields no row, so a failed read can't pass for an empty table.
    int rows(const char* table) const {
        QSqlQuery q = connection->exec(QStringLiteral("select count(*) from ") + QLatin1String(table));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Members are destroyed in reverse order, so the connection goes before the scratch database
    // it was opened on. Keep this order.
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<Connection> connection;
};

// Leaves the guard's scope in three ways after the same insert and counts what is left: 1 row
// after a commit, 0 after an exception or a plain exit.
TEST_P(TransactionTest, OnlyACommitKeepsTheWork) {
    enum class End { Commit, Exception, Return };
    const struct {
        End end;
        int kept;
    } cases[] = {{End::Commit, 1}, {End::Exception, 0}, {End::Return, 0}};
    for (const auto& c : cases) {
        // Runs outside the guard and clears the row the commit case kept; otherwise the next
        // insert of id 1 would break the primary key.
        connection->exec(QStringLiteral("delete from parent"));
        try {
            // The guard lives inside the try block, so it is already destroyed when the rows are
            // counted below.
            Transaction transaction(connection->database());
            connection->exec(QStringLiteral("insert into parent (id) values (1)"));
            if (c.end == End::Exception)
                throw talmo::Failure(QStringLiteral("falha no meio"));
            if (c.end == End::Commit)
                transaction.commit();
        } catch (const talmo::Failure&) {
        }
        EXPECT_EQ(rows("parent"), c.kept) << int(c.end);
    }
}

TEST_P(TransactionTest, ARefusedCommitThrowsAndLeavesNothingOpen) {
    try {
        Transaction transaction(connection->database());
        // The insert itself succeeds although parent 99 does not exist, because the foreign key is
        // deferred; the commit is what fails.
        connection->exec(QStringLiteral("insert into child (id, parent_id) values (1, 99)"));
        transaction.commit();
        ADD_FAILURE() << "committed a child without its parent";
    } catch (const talmo::DatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(rows("child"), 0);
    // SQLite keeps the transaction open after refusing the commit: without
    // the rollback the next one could not begin.
    Transaction next(connection->database());
    // Child 1 can be inserted again because the refused one was rolled back, and with parent 99
    // present this commit passes.
    connection->exec(QStringLiteral("insert into parent (id) values (99)"));
    connection->exec(QStringLiteral("insert into child (id, parent_id) values (1, 99)"));
    next.commit();
    EXPECT_EQ(rows("child"), 1);
}

TEST_P(TransactionTest, AClosedConnectionCannotBegin) {
    // A QSqlDatabase copy refers to the same underlying connection, so closing it closes the
    // fixture's connection too.
    QSqlDatabase db = connection->database();
    db.close();
    try {
        // The transaction begins in the constructor, so that is where the error is thrown; the
        // next line runs only if nothing was thrown.
        Transaction transaction(db);
        ADD_FAILURE() << "began on a closed connection";
    } catch (const talmo::DatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST_P(TransactionTest, TheEngineComesFromTheDriver) {
    EXPECT_EQ(engineOf(connection->database()), connection->engine());
    // The connection is never opened: engineOf has to reject it by its driver alone.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("engine_of_other"));
    EXPECT_THROW(engineOf(other), talmo::DatabaseError);
    // Qt warns that a connection is still in use if a QSqlDatabase object refers to it on removal,
    // so this one is emptied first.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("engine_of_other"));
}

// SQLite: another connection's commit makes this connection's page cache of
// that file stale. A transaction lets it go before taking any lock (a writer
// would otherwise wait while it is dropped under the read lock), and keeps it
// when nothing was written, or when this connection wrote (its cache holds).
TEST_P(TransactionTest, AStaleSqliteCacheIsLetGoBeforeAnyLock) {
    if (connection->engine() != Engine::SQLite)
        GTEST_SKIP() << "a page cache of the connection's own is SQLite's";
    // A negative cache_size is in KiB, so this allows 64 MiB, enough to keep the whole table below
    // in memory.
    connection->exec(QStringLiteral("pragma cache_size = -65536"));
    connection->exec(QStringLiteral("create table big (id integer primary key, pad text)"));
    // Writes 20000 rows of 200 digits, about 4 MB of text, which puts a warm cache well above the
    // 2 MiB asserted below.
    connection->exec(QStringLiteral("insert into big select value, printf('%0200d', value) from "
                                    "(with recursive r(value) as (select 1 union all select value + 1 from r "
                                    "where value < 20000) select value from r)"));
    // The driver's handle is a QVariant holding a sqlite3 pointer; constData gives the address of
    // that pointer, hence the extra dereference.
    sqlite3* handle = *static_cast<sqlite3* const*>(connection->database().driver()->handle().constData());
    // Returns the bytes now held by this connection's page caches. The last argument of 0 leaves
    // SQLite's high-water mark alone.
    auto cacheUsed = [&] {
        int used = 0, highest = 0;
        sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        return used;
    };
    // Summing the length of every pad makes SQLite read the whole table, which fills the cache.
    // The commit ends the read before anyone writes.
    auto readAll = [&] {
        Transaction read(connection->database(), TransactionKind::Snapshot);
        connection->exec(QStringLiteral("select sum(length(pad)) from big"));
        read.commit();
    };
    auto other = Connection::open(scratch->url(), {}, {}, QStringLiteral("other_writer"));
    enum class Writer { None, Other, Own, OwnThenOther };
    for (const Writer writer : {Writer::None, Writer::Other, Writer::Own, Writer::OwnThenOther}) {
        SCOPED_TRACE(int(writer));
        readAll();
        const int warm = cacheUsed();
        ASSERT_GT(warm, 2 * 1024 * 1024);
        // The next id is the row count plus one. Through the rounds the ids are 1 (not inserted),
        // 1, 2 and 3, and the last round then empties the table.
        const QString insert = QStringLiteral("insert into parent (id) values (%1)").arg(rows("parent") + 1);
        if (writer == Writer::Own || writer == Writer::OwnThenOther)
            connection->exec(insert);
        // The other connection writes last, so in the OwnThenOther round the cache is stale
        // despite this connection's own write.
        if (writer == Writer::Other || writer == Writer::OwnThenOther)
            other->exec(writer == Writer::Other ? insert : QStringLiteral("delete from parent"));
        Transaction next(connection->database()); // deferred: takes no lock by itself
        // No statement runs between beginning and measuring, so a drop can come only from the
        // Transaction constructor. The reading of parent above may add pages, so the kept cache is
        // tested with "at least".
        if (writer == Writer::Other || writer == Writer::OwnThenOther)
            EXPECT_LT(cacheUsed(), warm / 4);
        else
            EXPECT_GE(cacheUsed(), warm);
        // Ends this transaction so that readAll can begin another in the next round.
        next.commit();
    }
}

// Repeats the whole suite for each engine the helper lists.
INSTANTIATE_TEST_SUITE_P(Engines, TransactionTest, ::testing::ValuesIn(talmo::test::engines()),
                         talmo::test::EngineName());

} // namespace
