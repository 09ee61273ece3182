#include "data/database.h"
#include "data/query.h"
#include "data/transaction.h"
#include "test_databases.h"
#include "time_zone.h"

#include <QSqlDriver>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <algorithm>
#include <functional>

using namespace talmo::data;
using talmo::test::ScratchDatabase;

namespace {

class QueryTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        scratch = std::make_unique<ScratchDatabase>(GetParam());
        TALMO_REQUIRE_DB(*scratch);
        conn = Connection::open(scratch->url());
        db = std::make_unique<Database>();
        db->setAliasName(QStringLiteral("Test_Alias"));
        db->setHandle(conn.get());
        exec("create table item (id integer primary key, nome varchar(40), valor numeric(15,4), data timestamp, foto "
             "bytea)");
        if (!scratch->isPostgres()) {
            // SQLite keeps whatever type it is given; the declared type is what matters.
        }
    }
    void TearDown() override {
        db.reset();
        conn.reset();
    }
    int exec(const QString& sql) {
        Query q;
        q.setDatabaseName(QStringLiteral("test_alias"));
        QString text = sql;
        if (!scratch->isPostgres())
            text.replace(QStringLiteral("bytea"), QStringLiteral("blob"));
        q.setSql(text);
        return q.execSql();
    }
    // The first field of the first row of a statement, as a whole number.
    qint64 scalar(const QString& sql) {
        Query q;
        q.setDatabaseName(QStringLiteral("test_alias"));
        q.setSql(sql);
        q.open();
        return q.fieldAt(0).asInteger();
    }
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<Connection> conn;
    std::unique_ptr<Database> db;
};

TEST_P(QueryTest, BindsTypedParametersAndReadsTypedFields) {
    Query ins;
    ins.setDatabaseName(QStringLiteral("TEST_ALIAS"));
    ins.setSql(QStringList{QStringLiteral("insert into item (id, nome, valor, data, foto)"),
                           QStringLiteral("values (:ID, :nome, :Valor, :data, :foto)")});
    ASSERT_EQ(ins.paramCount(), 5);
    ins.param(QStringLiteral("id")).setAsInteger(1);
    ins.param(QStringLiteral("NOME")).setAsString(QStringLiteral("Comércio 'A'"));
    ins.param(QStringLiteral("valor")).setAsFloat(1234.5);
    ins.param(QStringLiteral("data")).setAsDateTime(QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    ins.param(QStringLiteral("foto")).setAsBytes(QByteArray("\x89PNG\0x", 6));
    EXPECT_EQ(ins.execSql(), 1);
    ins.param(QStringLiteral("id")).setAsInteger(2);
    ins.param(QStringLiteral("nome")).clear();
    ins.param(QStringLiteral("valor")).clear();
    ins.param(QStringLiteral("data")).clear();
    ins.param(QStringLiteral("foto")).clear();
    ins.execSql();

    Query q;
    q.setDatabaseName(QStringLiteral("Test_Alias"));
    q.setSql(QStringLiteral(
        "select id, nome, valor, data, foto from item where data between :d and :d or id = :ID order by id"));
    q.param(QStringLiteral("D")).setAsDateTime(QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    q.param(QStringLiteral("id")).setAsFloat(2);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("Comércio 'A'"));
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("Valor")).asFloat(), 1234.5);
    EXPECT_EQ(q.field(QStringLiteral("id")).asInteger(), 1);
    EXPECT_EQ(q.field(QStringLiteral("data")).asDateTime(), QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    EXPECT_EQ(q.field(QStringLiteral("foto")).asBytes(), QByteArray("\x89PNG\0x", 6));
    q.next();
    EXPECT_TRUE(q.field(QStringLiteral("nome")).isNull());
    EXPECT_EQ(q.field(QStringLiteral("nome")).asString(), QString());
    EXPECT_EQ(q.field(QStringLiteral("valor")).asFloat(), 0.0);
    EXPECT_FALSE(q.field(QStringLiteral("data")).asDateTime().isValid());
}

// Comments are the server's to skip, whatever they hold: an apostrophe or a
// question mark in one changes nothing about the parameters around it (the
// PostgreSQL driver's own conversion of '?' reads no comments).
TEST_P(QueryTest, ParametersAroundCommentsWithQuotesAndQuestionMarks) {
    exec(QStringLiteral("insert into item (id, nome) values (1, 'um'), (2, 'dois'), (3, 'tres')"));
    Query q;
    q.setDatabaseName(QStringLiteral("Test_Alias"));
    q.setSql(QStringList{QStringLiteral("select id, nome /* the item's name */ from item"),
                         QStringLiteral("-- why? the first one's kept"),
                         QStringLiteral("where id >= :de /* it's */ and id <= :ate"),
                         QStringLiteral("  and nome <> '?' and nome <> :nao -- ':nao' isn't one"),
                         QStringLiteral("order by id")});
    q.param(QStringLiteral("de")).setAsInteger(1);
    q.param(QStringLiteral("ate")).setAsInteger(3);
    q.param(QStringLiteral("nao")).setAsString(QStringLiteral("dois"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.valueAt(0, 1).toString(), QStringLiteral("um"));
    EXPECT_EQ(q.valueAt(1, 1).toString(), QStringLiteral("tres"));
}

// A field's type comes from the column's declared type on both engines: a
// DATE or TIMESTAMP column is a date-time on SQLite too, where the driver reads
// text; an expression takes the type of its first value.
TEST_P(QueryTest, FieldTypesFollowTheDeclaredColumnTypes) {
    exec("create table tipos (dia date, momento timestamp, preco numeric(15,2), qtd integer, nome varchar(20))");
    exec("insert into tipos values ('2025-03-15', '2025-03-15 14:30:00', 3, 7, 'Ana')");
    Query q;
    q.setDatabaseName(QStringLiteral("test_alias"));
    q.setSql(QStringLiteral("select dia, momento, preco, qtd, nome, max(momento) over () as ultimo from tipos"));
    for (const bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand ? "on demand" : "whole");
        q.close();
        q.setFetchOnDemand(onDemand, 1);
        q.open();
        const struct {
            const char* field;
            FieldType type;
            QString text;
        } cases[] = {
            {"dia", FieldType::DateTime, "15/03/2025"}, {"momento", FieldType::DateTime, "15/03/2025 14:30:00"},
            {"preco", FieldType::Float, "3"},           {"qtd", FieldType::Integer, "7"},
            {"nome", FieldType::String, "Ana"},         {"ultimo", FieldType::DateTime, "15/03/2025 14:30:00"},
        };
        for (const auto& c : cases) {
            const Field& f = q.field(QString::fromLatin1(c.field));
            EXPECT_EQ(f.dataType(), c.type) << c.field;
            EXPECT_EQ(f.asString(), c.text) << c.field;
        }
        EXPECT_EQ(q.field(QStringLiteral("dia")).value().metaType().id(),
                  scratch->isPostgres() ? QMetaType::QDate : QMetaType::QDateTime);
        EXPECT_EQ(q.field(QStringLiteral("momento")).value().toDateTime(),
                  QDateTime(QDate(2025, 3, 15), QTime(14, 30), Qt::UTC));
    }
}

// Rows read on demand beyond what is held in memory come back whole from the
// temporary file (typed nulls, dates, cached edits), and the totals come from
// the server without reading the rows, cached edits counted.
TEST_P(QueryTest, RowsPastTheMemoryBoundComeBackAndTotalsComeFromTheServer) {
    const int total = RowStore::kChunkRows * RowStore::kChunksInMemory + 3000;
    exec(
        QStringLiteral("insert into item (id, nome, valor, data) with recursive s(n) as (select 1 union all select n + "
                       "1 from s where n < %1) select n, case when n % 3 = 0 then null else 'n' || n end, n * 0.5, "
                       "'2025-03-15 10:00:00' from s")
            .arg(total));
    Query q;
    q.setDatabaseName(QStringLiteral("test_alias"));
    q.setFetchOnDemand(true, 100);
    q.setSql(QStringLiteral("select id, nome, valor, data from item order by id"));
    const std::vector<Aggregate> wanted{{QStringLiteral("NOME"), AggregateKind::Count},
                                        {QStringLiteral("valor"), AggregateKind::Sum}};
    q.expectAggregates(wanted);
    q.open();
    const double sum = 0.5 * total * (total + 1) / 2;
    const int withoutName = total / 3; // every third row
    const double named = total - withoutName;
    EXPECT_EQ(q.aggregate(wanted), (std::vector<double>{named, sum}));
    EXPECT_TRUE(q.canFetchMore()) << "the totals read no row";
    EXPECT_EQ(q.recordCount(), 100);

    q.setRecNo(2); // id 3: no name
    q.edit();
    q.field(QStringLiteral("nome")).setValue(QStringLiteral("novo"));
    q.field(QStringLiteral("valor")).setValue(100.0);
    q.post();
    EXPECT_EQ(q.aggregate(wanted), (std::vector<double>{named + 1, sum - 1.5 + 100}));
    q.last();
    ASSERT_EQ(q.recordCount(), total);
    EXPECT_EQ(q.aggregate({{QStringLiteral("sem_campo"), AggregateKind::Sum}}), std::vector<double>{0});
    for (const int row : {total - 1, 0, 2, 5, RowStore::kChunkRows, total / 2, total - 1}) {
        SCOPED_TRACE(row);
        q.setRecNo(row);
        EXPECT_EQ(q.field(QStringLiteral("id")).asInteger(), row + 1);
        EXPECT_EQ(q.field(QStringLiteral("nome")).isNull(), row != 2 && (row + 1) % 3 == 0);
        EXPECT_EQ(q.field(QStringLiteral("nome")).asString(), row == 2 ? QStringLiteral("novo")
                                                              : (row + 1) % 3 == 0
                                                                  ? QString()
                                                                  : QStringLiteral("n%1").arg(row + 1));
        EXPECT_DOUBLE_EQ(q.field(QStringLiteral("valor")).asFloat(), row == 2 ? 100.0 : (row + 1) * 0.5);
        EXPECT_EQ(q.field(QStringLiteral("data")).value(),
                  QVariant(QDateTime(QDate(2025, 3, 15), QTime(10, 0), Qt::UTC)));
    }
    EXPECT_EQ(q.valueAt(5, 1).metaType(), q.valueAt(RowStore::kChunkRows + 1, 1).metaType())
        << "a typed null stays typed";
    // Reopened: counted again, without the edits.
    q.close();
    q.open();
    EXPECT_EQ(q.aggregate(wanted), (std::vector<double>{named, sum}));
}

// Totals given from outside (no field) ask the server nothing: the statement
// is not run a second time just to count nothing. Each row the server makes
// calls nextval once (on SQLite a counting function of that name).
TEST_P(QueryTest, TotalsGivenFromOutsideRunNoStatement) {
    static long long made = 0;
    made = 0;
    if (scratch->isPostgres()) {
        exec(QStringLiteral("create temporary sequence linhas_feitas"));
    } else {
        const QVariant handle = conn->database().driver()->handle();
        sqlite3* lite = *static_cast<sqlite3* const*>(handle.constData());
        ASSERT_EQ(sqlite3_create_function(
                      lite, "nextval", 1, SQLITE_UTF8, nullptr,
                      [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int64(c, ++made); }, nullptr,
                      nullptr),
                  SQLITE_OK);
    }
    const int rows = 5000;
    Query q;
    q.setDatabaseName(QStringLiteral("test_alias"));
    q.setFetchOnDemand(true, 100);
    q.setSql(QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < %1) "
                            "select n from s where nextval('linhas_feitas') > 0")
                 .arg(rows));
    const std::vector<Aggregate> given{{QString(), AggregateKind::Sum}, {QString(), AggregateKind::Count}};
    q.expectAggregates(given);
    q.open();
    EXPECT_EQ(q.aggregate(given), (std::vector<double>{0, 0}));
    EXPECT_EQ(q.recordCount(), 100);
    q.close();
    if (scratch->isPostgres()) {
        made = scalar(QStringLiteral("select last_value from linhas_feitas"));
    }
    EXPECT_GE(made, 100);
    EXPECT_LE(made, rows) << "the rows were made more than once";
}

// Totals asked before the rows, by a name the server folds differently, fail
// and are asked again once the fields are known; inside the host's open
// transaction that failure must not abort it.
TEST_P(QueryTest, TotalsThatFailBeforeTheRowsLeaveTheHostsTransactionWorking) {
    Transaction t(conn->database());
    exec(QStringLiteral("insert into item (id, nome, valor) values (1, 'a', 2.5)"));
    Query q;
    q.setDatabaseName(QStringLiteral("test_alias"));
    q.setFetchOnDemand(true, 100);
    q.setSql(QStringLiteral("select id, valor as \"Valor\" from item"));
    const std::vector<Aggregate> wanted{{QStringLiteral("Valor"), AggregateKind::Sum}};
    q.expectAggregates(wanted);
    q.open();
    EXPECT_EQ(q.aggregate(wanted), std::vector<double>{2.5});
    q.close();
    exec(QStringLiteral("insert into item (id, nome, valor) values (2, 'b', 1)"));
    t.commit();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from item")), 2);
}

// A read closed before its end: outside a transaction the server is told to
// stop (the rows not read are never made); inside the host's transaction the
// rest is read instead, so that the transaction goes on.
TEST_P(QueryTest, ClosingAnUnfinishedReadStopsTheServerOnlyOutsideATransaction) {
    const bool pg = scratch->isPostgres();
    if (pg)
        exec(QStringLiteral("create sequence feitas"));
    // On PostgreSQL each row made advances the sequence.
    const QString rows = pg ? QStringLiteral("select g, nextval('feitas') from generate_series(1, :n) g")
                            : QStringLiteral("with recursive s(g) as (select 1 union all select g + 1 from s "
                                             "where g < :n) select g, g from s");
    auto made = [&] {
        Query q;
        q.setDatabaseName(QStringLiteral("test_alias"));
        q.setSql(QStringLiteral("select last_value from feitas"));
        q.open();
        return q.fieldAt(0).asInteger();
    };
    auto readSome = [&](qint64 n) {
        Query q;
        q.setDatabaseName(QStringLiteral("test_alias"));
        q.setFetchOnDemand(true, 100);
        q.setSql(rows);
        q.param(QStringLiteral("n")).setAsInteger(n);
        q.open();
        EXPECT_EQ(q.fieldAt(0).asInteger(), 1);
        q.close();
    };
    const qint64 many = pg ? 5000000 : 200000;
    readSome(many);
    if (pg) {
        EXPECT_LT(made(), many) << "the server made every row of a read closed after its first ones";
    }
    {
        Transaction t(conn->database());
        exec(QStringLiteral("insert into item (id, nome) values (1, 'a')"));
        const qint64 before = pg ? made() : 0;
        readSome(20000);
        if (pg) {
            EXPECT_EQ(made() - before, 20000) << "read out inside the transaction";
        }
        exec(QStringLiteral("insert into item (id, nome) values (2, 'b')"));
        t.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from item")), 2);
}

TEST_P(QueryTest, NavigatesWithBofAndEofAndKeepsCachedEditsUntilClose) {
    for (int i = 1; i <= 3; ++i)
        exec(QStringLiteral("insert into item (id, nome) values (%1, 'n%1')").arg(i));
    Query q;
    q.setDatabaseName(QStringLiteral("Test_Alias"));
    q.setSql(QStringLiteral("select id, nome from item order by id"));
    q.open();
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 0);
    q.next();
    q.next();
    EXPECT_EQ(q.field(QStringLiteral("id")).asInteger(), 3);
    EXPECT_FALSE(q.eof());
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.field(QStringLiteral("id")).asInteger(), 3);
    q.first();
    q.edit();
    q.field(QStringLiteral("nome")).setValue(QStringLiteral("mudou"));
    q.post();
    EXPECT_EQ(q.field(QStringLiteral("nome")).asString(), QStringLiteral("mudou"));
    q.close();
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("nome")).asString(), QStringLiteral("n1"));

    Query empty;
    empty.setDatabaseName(QStringLiteral("Test_Alias"));
    empty.setSql(QStringLiteral("select id from item where id < 0"));
    empty.open();
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.bof());
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_THROW(empty.edit(), talmo::Failure);
}

TEST_P(QueryTest, ServerErrorsKeepTheServerTextAndCode) {
    Query q;
    q.setDatabaseName(QStringLiteral("Test_Alias"));
    q.setSql(QStringLiteral("insert into item (id) values (1)"));
    q.execSql();
    try {
        q.execSql();
        FAIL() << "duplicate key accepted";
    } catch (const talmo::DatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        if (scratch->isPostgres())
            EXPECT_EQ(e.code(), QStringLiteral("23505"));
        else
            EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive)) << e.what();
    }
    q.setSql(QStringLiteral("select nada from tabela_que_nao_existe"));
    EXPECT_THROW(q.open(), talmo::DatabaseError);
    EXPECT_FALSE(q.active());
    EXPECT_THROW(q.param(QStringLiteral("x")), talmo::Failure);
}

TEST_P(QueryTest, ColumnNamesFollowTheEngineButLookupIgnoresCase) {
    Query q;
    q.setDatabaseName(QStringLiteral("Test_Alias"));
    q.setSql(QStringLiteral("select 1 as EMPRESA, 2 as \"Data\""));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("empresa")).asInteger(), 1);
    EXPECT_EQ(q.field(QStringLiteral("DATA")).asInteger(), 2);
    EXPECT_EQ(q.field(QStringLiteral("Data")).fieldName(), QStringLiteral("Data"));
}

// A date-time reaches the server and comes back as the wall clock written,
// whatever the client's and the session's time zones; 2018-11-04 had no
// midnight in São Paulo.
TEST_P(QueryTest, DateTimesTravelAsWrittenWhateverTheTimeZones) {
    const std::vector<QString> sessionZones =
        scratch->isPostgres() ? std::vector<QString>{QStringLiteral("UTC"), QStringLiteral("America/Sao_Paulo"),
                                                     QStringLiteral("Asia/Tokyo")}
                              : std::vector<QString>{QString()};
    const QDateTime written[] = {
        dayStart(QDate(2018, 11, 4)), wallClock(QDate(2025, 1, 31), QTime(23, 59, 59)),
        QDateTime(QDate(2025, 6, 30), QTime(0, 0)), // local, as a caller may build it
    };
    for (const char* clientZone : talmo::test::kTimeZones) {
        const talmo::test::ScopedTimeZone zone(clientZone);
        for (const QString& sessionZone : sessionZones) {
            SCOPED_TRACE(std::string(clientZone) + " / " + sessionZone.toStdString());
            if (!sessionZone.isEmpty())
                exec(QStringLiteral("set time zone '%1'").arg(sessionZone));
            exec(QStringLiteral("delete from item"));
            Query ins;
            ins.setDatabaseName(QStringLiteral("Test_Alias"));
            ins.setSql(QStringLiteral("insert into item (id, data) values (:id, :data)"));
            for (int i = 0; i < 3; ++i) {
                ins.param(QStringLiteral("id")).setAsInteger(i);
                ins.param(QStringLiteral("data")).setAsDateTime(written[i]);
                ins.execSql();
            }
            Query q;
            q.setDatabaseName(QStringLiteral("Test_Alias"));
            q.setSql(QStringLiteral("select id, data from item where data between :de and :ate order by id"));
            for (int i = 0; i < 3; ++i) {
                q.close();
                q.param(QStringLiteral("de")).setAsDateTime(written[i]);
                q.param(QStringLiteral("ate")).setAsDateTime(written[i]);
                q.open();
                ASSERT_EQ(q.recordCount(), 1) << i;
                EXPECT_EQ(q.field(QStringLiteral("id")).asInteger(), i);
                const QDateTime back = q.field(QStringLiteral("data")).asDateTime();
                EXPECT_EQ(back.date(), written[i].date()) << i;
                EXPECT_EQ(back.time(), written[i].time()) << i;
                EXPECT_EQ(toDays(back), toDays(written[i])) << i;
            }
        }
    }
}

// A fetch that fails on a later row leaves no dataset registered: the query
// may go, and closing the database later touches nothing freed.
TEST_P(QueryTest, AFetchThatFailsPartWayLeavesNothingRegistered) {
    auto q = std::make_unique<Query>();
    q->setDatabaseName(QStringLiteral("Test_Alias"));
    if (scratch->isPostgres())
        q->setSql(QStringLiteral("select 1 / x as v from (values (1), (0)) t(x)"));
    else
        q->setSql(QStringLiteral("select abs(x) as v from (select 1 as x union all select -9223372036854775807 - 1)"));
    EXPECT_THROW(q->open(), talmo::DatabaseError);
    EXPECT_FALSE(q->active());
    EXPECT_EQ(db->openDatasetCount(), 0);
    q.reset();
    db->close();
    EXPECT_FALSE(db->connected());
}

TEST(DayCount, CountsWallClockDaysInEveryZone) {
    for (const char* clientZone : talmo::test::kTimeZones) {
        const talmo::test::ScopedTimeZone zone(clientZone);
        SCOPED_TRACE(clientZone);
        EXPECT_EQ(toDays(dayStart(QDate(1899, 12, 31))), 1.0);
        EXPECT_EQ(toDays(dayStart(QDate(2018, 11, 4))), 43408.0);
        EXPECT_EQ(toDays(wallClock(QDate(2018, 11, 4), QTime(12, 0))), 43408.5);
        const QDateTime back = fromDays(43408.25);
        EXPECT_EQ(back.date(), QDate(2018, 11, 4));
        EXPECT_EQ(back.time(), QTime(6, 0));
        const QDateTime parsed = toDateTime(QStringLiteral("2018-11-04 00:00:00"));
        EXPECT_EQ(parsed.date(), QDate(2018, 11, 4));
        EXPECT_EQ(parsed.time(), QTime(0, 0));
        EXPECT_EQ(toDateTime(QStringLiteral("2018-11-04T00:30")).time(), QTime(0, 30));
        EXPECT_THROW(toDateTime(QStringLiteral("2018-02-30 00:00:00")), talmo::ConversionError);
    }
}

namespace {
// 1..n in order, written once for both engines; `fail` makes row `fail` raise
// an error while the statement streams (abs of the smallest 64-bit integer).
QString numbers(int n, int fail = 0) {
    return QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < %1) "
                          "select case when n = %2 then abs(-9223372036854775807 - (n - n) - 1) else n end as n, "
                          "'linha ' || n as nome from s")
        .arg(n)
        .arg(fail);
}
} // namespace

TEST_P(QueryTest, OnDemandReadsInChunksAndAnotherStatementFirstReadsTheRest) {
    // What runs on the same connection while the rows are half read.
    const std::vector<std::pair<const char*, std::function<void()>>> interruptions = {
        {"a statement", [&] { exec(QStringLiteral("insert into item (id, nome) values (7, 'x')")); }},
        {"a transaction",
         [&] {
             Transaction t(conn->database());
             exec(QStringLiteral("insert into item (id, nome) values (8, 'y')"));
             t.commit();
         }},
        {"navigation to the last row", {}},
    };
    for (const auto& [what, interrupt] : interruptions) {
        SCOPED_TRACE(what);
        Query q;
        q.setDatabaseName(QStringLiteral("Test_Alias"));
        q.setFetchOnDemand(true, 100);
        q.setSql(numbers(1000));
        std::vector<std::pair<int, int>> appended;
        QObject::connect(&q, &Dataset::rowsAppended, [&](int a, int b) { appended.emplace_back(a, b); });
        q.open();
        EXPECT_EQ(q.recordCount(), 100);
        EXPECT_TRUE(q.canFetchMore());
        EXPECT_EQ(q.fetchMore(50), 50);
        ASSERT_EQ(appended.size(), 1u);
        EXPECT_EQ(appended[0], std::make_pair(100, 149));
        if (interrupt)
            interrupt();
        else
            q.last();
        EXPECT_FALSE(q.canFetchMore());
        ASSERT_EQ(q.recordCount(), 1000);
        for (int row : {0, 149, 150, 999})
            EXPECT_EQ(q.valueAt(row, 0).toInt(), row + 1);
        EXPECT_EQ(db->openDatasetCount(), 1);
        q.close();
        EXPECT_EQ(db->openDatasetCount(), 0);
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from item")), 2);
}

TEST_P(QueryTest, OnDemandNavigationReadsWhatItNeeds) {
    Query q;
    q.setDatabaseName(QStringLiteral("Test_Alias"));
    q.setFetchOnDemand(true, 10);
    q.setSql(numbers(25));
    q.open();
    q.setRecNo(14);
    EXPECT_EQ(q.recNo(), 14);
    EXPECT_EQ(q.field(QStringLiteral("n")).asInteger(), 15);
    int seen = 15;
    for (q.next(); !q.eof(); q.next())
        EXPECT_EQ(q.field(QStringLiteral("n")).asInteger(), ++seen);
    EXPECT_EQ(seen, 25);
    EXPECT_FALSE(q.canFetchMore());
    // Without the opt-in a query reads everything at once, as before.
    Query all;
    all.setDatabaseName(QStringLiteral("Test_Alias"));
    all.setSql(numbers(25));
    all.open();
    EXPECT_EQ(all.recordCount(), 25);
    EXPECT_FALSE(all.canFetchMore());
}

TEST_P(QueryTest, OneWayReadingHoldsOneChunkAndRefusesToGoBack) {
    // Chunks of 10 and then of 4096: 5000 rows, and 10 rows, a statement that
    // ends on the first chunk's edge.
    for (int total : {5000, 10}) {
        SCOPED_TRACE(total);
        Query q;
        q.setDatabaseName(QStringLiteral("Test_Alias"));
        q.setFetchOnDemand(true, 10);
        q.setUnidirectional(true);
        q.setSql(numbers(total));
        q.open();
        q.first();
        int seen = 0;
        int most = 0;
        for (; !q.eof(); q.next()) {
            EXPECT_EQ(q.field(QStringLiteral("n")).asInteger(), ++seen);
            EXPECT_EQ(q.recNo(), seen - 1);
            most = std::max(most, q.recordCount() - q.recNo());
        }
        EXPECT_EQ(seen, total);
        // Rows are let go of as the walk goes on: never more than a chunk ahead.
        EXPECT_LE(most, 4096);
        EXPECT_EQ(q.recordCount(), total);
        EXPECT_EQ(q.field(QStringLiteral("n")).asInteger(), total) << "the cursor stays on the last row";
        EXPECT_FALSE(q.valueAt(0, 0).isValid()) << "the first row was let go of";
        EXPECT_THROW(q.first(), talmo::Failure);
        EXPECT_THROW(q.setRecNo(0), talmo::Failure);
        q.close();
        q.open();
        EXPECT_EQ(q.field(QStringLiteral("n")).asInteger(), 1) << "opening again starts over";
    }
}

TEST_P(QueryTest, AFailedFetchKeepsTheRowsReadAndLeavesTheConnectionUsable) {
    Query q;
    q.setDatabaseName(QStringLiteral("Test_Alias"));
    q.setFetchOnDemand(true, 100);
    q.setSql(numbers(1000, 150));
    q.open();
    EXPECT_EQ(q.recordCount(), 100);
    EXPECT_THROW(q.fetchAll(), talmo::DatabaseError);
    EXPECT_FALSE(q.canFetchMore());
    EXPECT_GE(q.recordCount(), 100);
    EXPECT_LT(q.recordCount(), 150);
    EXPECT_TRUE(q.active());
    EXPECT_EQ(db->openDatasetCount(), 1);
    EXPECT_EQ(exec(QStringLiteral("insert into item (id, nome) values (9, 'z')")), 1);
    q.close();
    EXPECT_EQ(db->openDatasetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryTest, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

} // namespace
