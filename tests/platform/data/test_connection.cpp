// Opening connections: what a URL may carry, what opening may touch on disk,
// and how long a statement waits for another session's lock.
#include "data/connection.h"
#include "test_databases.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace talmo::data;
using talmo::test::ScratchDatabase;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(ConnectionUrl, OptionValuesAreDecodedAndCannotAddOptions) {
    const QString base = QStringLiteral("postgresql://ana@127.0.0.1:5432/erp?");
    struct Case {
        const char* query;
        const char* options; // nullptr: refused
    };
    const Case cases[] = {
        {"sslmode=require", "sslmode=require"},
        {"application_name=caixa%2F1&connect_timeout=3", "application_name=caixa/1;connect_timeout=3"},
        {"sslmode=require%3Bhost%3Doutro", nullptr}, // encoded ';' would start an option
        {"sslmode=require%20host=outro", nullptr},   // so would a blank
        {"application_name=%27x%27", nullptr},       // quotes change how libpq reads a value
        {"application_name=a%5Cb", nullptr},         // and so does a backslash
        {"application_name=a%0Ab", nullptr},
        {"sslmode=", nullptr},   // an empty value takes the next option as its value
        {"host=outro", nullptr}, // the URL's own parts are not options
        {"dbname=outro", nullptr},
        {"password=x", nullptr},
        {"Ssl-Mode=require", nullptr},
    };
    for (const Case& c : cases) {
        const QString url = base + QLatin1String(c.query);
        if (c.options) {
            EXPECT_EQ(parseConnectionUrl(url).options, QLatin1String(c.options)) << c.query;
        } else {
            EXPECT_THROW(parseConnectionUrl(url), talmo::ConversionError) << c.query;
        }
    }
}

TEST(ConnectionOpen, SqliteOpensOnlyAnExistingFileAndCreatesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta")));
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dir.filePath(QStringLiteral("nada.db")), QStringLiteral("Não há banco de dados em")},
        {dir.filePath(QStringLiteral("pasta")), QStringLiteral("não é um arquivo de banco de dados")},
    };
    for (const auto& c : cases) {
        try {
            Connection::open(QStringLiteral("sqlite:") + c.path);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const talmo::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pasta")});
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("pasta"))).isEmpty());
}

class LockTimeout : public ::testing::TestWithParam<std::string> {};

// The other session holds a lock and keeps it; a statement of ours gives up
// after the configured time with a message that says why.
TEST_P(LockTimeout, AStatementGivesUpWaitingForAnotherSessionsLock) {
    ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    auto holder = Connection::open(scratch.url());
    holder->exec(QStringLiteral("create table conta (id integer primary key)"));
    if (scratch.isPostgres()) {
        // Without a lock timeout the waiter would wait for ever: end the
        // holder's transaction after a while, so the test fails instead.
        holder->exec(QStringLiteral("set idle_in_transaction_session_timeout = '5s'"));
        holder->exec(QStringLiteral("begin"));
        holder->exec(QStringLiteral("lock table conta in access exclusive mode"));
    } else {
        holder->exec(QStringLiteral("begin exclusive"));
    }

    const ScopedEnv timeout("TALMO_LOCK_TIMEOUT", "0.3");
    auto waiter = Connection::open(scratch.url());
    try {
        waiter->exec(QStringLiteral("select count(*) from conta"));
        ADD_FAILURE() << "the statement did not give up";
    } catch (const talmo::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("outra sessão está bloqueando"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(u'\n'));
    }
    holder->exec(QStringLiteral("rollback"));
    EXPECT_NO_THROW(waiter->exec(QStringLiteral("select count(*) from conta"))) << "the lock is gone";
}

class OneStatement : public ::testing::TestWithParam<std::string> {};

// No call sends a second statement, with or without values, however the text
// hides it; a session reads '...' as the standard says even where the
// database says otherwise or the session was switched since, so bound values
// and literals with backslashes stay data. The table keeps its rows.
TEST_P(OneStatement, NoCallRunsASecondStatement) {
    ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    if (scratch.isPostgres()) {
        auto admin = Connection::open(scratch.url());
        auto name = admin->exec(QStringLiteral("select current_database()"));
        ASSERT_TRUE(name.next());
        admin->exec(QStringLiteral("alter database \"%1\" set standard_conforming_strings = off")
                        .arg(name.value(0).toString()));
    }
    auto c = Connection::open(scratch.url());
    c->exec(QStringLiteral("create table conta (id integer, nome varchar(20))"));
    c->exec(QStringLiteral("insert into conta values (1, 'a;b')"));
    const struct {
        const char* sql;
        bool refused;
    } cases[] = {
        {"select 1; delete from conta", true},
        {"select 1 /* x */ ;delete from conta --", true},
        {"select 'x\\'; delete from conta; --'", true},
        {"select ?; delete from conta", true},
        {"select 'x\\'' ; delete from conta; --'", false},
        {"select count(*) from conta where nome = ? or nome = ';'", false},
    };
    for (const auto& k : cases) {
        for (bool switched : {false, true}) {
            if (switched && scratch.isPostgres())
                c->exec(QStringLiteral("set standard_conforming_strings = off"));
            const QString sql = QString::fromUtf8(k.sql);
            const QVariantList values = sql.contains(u'?') ? QVariantList{QStringLiteral("x\\'; delete from conta; --")}
                                                           : QVariantList{};
            if (k.refused)
                EXPECT_THROW(c->exec(sql, values), talmo::DatabaseError) << k.sql;
            else
                EXPECT_NO_THROW(c->exec(sql, values)) << k.sql;
        }
    }
    auto n = c->exec(QStringLiteral("select count(*) from conta where nome = ?"), {QStringLiteral("a;b")});
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.value(0).toInt(), 1);
    if (scratch.isPostgres()) {
        c->exec(QStringLiteral("set standard_conforming_strings = off"));
        auto text = c->exec(QStringLiteral("select ?"), {QStringLiteral("a\\b'c")});
        ASSERT_TRUE(text.next());
        EXPECT_EQ(text.value(0).toString().toStdString(), "a\\b'c");
        auto setting = c->exec(QStringLiteral("show standard_conforming_strings"));
        ASSERT_TRUE(setting.next());
        EXPECT_EQ(setting.value(0).toString().toStdString(), "on");
    }
    // Read as the server sends it (values written in as literals on
    // PostgreSQL): the same values, nothing run beside the statement.
    const QString tricky = QStringLiteral("x\\'; delete from conta; --");
    const QString sql = QStringLiteral("select count(*), :v, :d, :z from conta where nome = :v or nome = :n");
    for (bool switched : {false, true}) {
        if (switched && scratch.isPostgres())
            c->exec(QStringLiteral("set standard_conforming_strings = off"));
        auto q = c->execStreamed(sql, findParams(sql),
                                 {tricky, QDateTime(QDate(2025, 2, 28), QTime(13, 5)), QVariant(), tricky,
                                  QStringLiteral("a;b")});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_EQ(q.value(1).toString(), tricky);
        EXPECT_TRUE(q.value(2).toString().startsWith(QStringLiteral("2025-02-28"))) << q.value(2).toString().toStdString();
        EXPECT_TRUE(q.value(3).isNull());
    }
    auto left = c->exec(QStringLiteral("select count(*) from conta"));
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, OneStatement, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

INSTANTIATE_TEST_SUITE_P(Engines, LockTimeout, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

} // namespace
