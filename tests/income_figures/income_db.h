#pragma once
// A database with the report's schema on one engine, shared by the tests of
// that engine: each test empties the report's tables, loads the catalog and
// its own rows, and runs the statements through the report's own queries.
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "figures/income_figures.h"
#include "test_databases.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talmo::income::test {

using Params = std::vector<std::pair<QString, QVariant>>;

class IncomeDb {
public:
    // The shared database of an engine, created on first use; nullptr with
    // the reason in *why when the engine is not available.
    static IncomeDb* get(const std::string& engine, QString* why);
    static void dropAll();

    explicit IncomeDb(const std::string& engine);
    ~IncomeDb();

    bool available() const { return scratch_.available() && connection_ != nullptr; }
    QString skipReason() const { return skipReason_; }
    bool isPostgres() const { return scratch_.isPostgres(); }
    const QString& alias() const { return alias_; }
    QString url() const { return scratch_.url(); }

    // Empties the report's tables and loads the shared catalog.
    void reset();
    // Runs statements separated by ";" at line ends; fails the test on error.
    void exec(const QString& script);

    // Opens one statement of the report with the parameters given (a double
    // sets a float, an int an integer, a QDate a date-time at midnight, an
    // invalid QVariant a null).
    data::Query& open(const QString& statement, const Params& params);
    // The error text when opening fails, empty when it does not.
    QString openError(const QString& statement, const Params& params);

    IncomeFigures& figures() { return *figures_; }
    QSqlDatabase sql() const { return connection_->database(); }

private:
    talmo::test::ScratchDatabase scratch_;
    QString skipReason_;
    QString alias_;
    std::unique_ptr<data::Connection> connection_;
    std::unique_ptr<data::Database> database_;
    std::unique_ptr<IncomeFigures> figures_;
};

// A plain connection to the same database, as another program of the suite
// opens it: no functions, no session set-up (SQLite: the schema files
// attached, a 30 s busy timeout).
class PlainConnection {
public:
    explicit PlainConnection(const QString& url);
    ~PlainConnection();
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;
    // Fails the test when the server refuses the statement.
    void exec(const QString& sql);
    // The server's error, empty when the statement ran.
    QString tryExec(const QString& sql);

private:
    QString name_;
    QSqlDatabase db_;
};

// Period parameters of Qr_Relatorio and the profit statement.
Params period(double empresa, QDate inicio, QDate fim);

// Current-row helpers.
double num(data::Query& q, const char* field);
bool isNull(data::Query& q, const char* field);
QString text(data::Query& q, const char* field);

// Moves to the row whose field equals the value; false when none.
bool locate(data::Query& q, const char* field, const QVariant& value);

} // namespace talmo::income::test

// Value-parameterised base: the test body gets db() for its engine.
#include <gtest/gtest.h>

class IncomeTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        QString why;
        db_ = talmo::income::test::IncomeDb::get(GetParam(), &why);
        if (!db_) {
            if (qEnvironmentVariable("TALMO_REQUIRE_PG") == "1")
                FAIL() << why.toStdString();
            GTEST_SKIP() << why.toStdString();
        }
        db_->reset();
    }
    talmo::income::test::IncomeDb& db() { return *db_; }

private:
    talmo::income::test::IncomeDb* db_ = nullptr;
};

#define INCOME_ENGINES(Suite)                                                                                          \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName())
