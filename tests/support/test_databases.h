#pragma once
// Throwaway databases for tests, on every engine we support.
//
// SQLite: an empty file in a temporary folder. PostgreSQL: a new database on the
// cluster named by TALMO_TEST_PG (an admin URL such as
// postgresql://postgres@127.0.0.1:54329/postgres), dropped at the end.
// Without TALMO_TEST_PG the PostgreSQL cases skip, unless
// TALMO_REQUIRE_PG=1 (set by ./test), where they fail instead.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace talmo::test {

// "sqlite" and "postgresql": use as the parameter of a value-parameterised test.
std::vector<std::string> engines();

// Name for INSTANTIATE_TEST_SUITE_P.
struct EngineName {
    template <class P>
    std::string operator()(const P& info) const {
        return info.param;
    }
};

class ScratchDatabase {
public:
    // Creates an empty database on the engine; on PostgreSQL it skips or
    // fails (see above) through available()/skipReason().
    explicit ScratchDatabase(const std::string& engine);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool available() const { return available_; }
    QString skipReason() const { return skipReason_; }
    // URL understood by our data layer and tools: sqlite:PATH or postgresql://...
    QString url() const { return url_; }
    bool isPostgres() const { return engine_ == "postgresql"; }
    const std::string& engine() const { return engine_; }

private:
    std::string engine_;
    bool available_ = false;
    QString skipReason_;
    QString url_;
    QString pgName_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// Skips (or fails when PostgreSQL is required) the current test if the
// scratch database is not available. Use as the first line of a test body.
#define TALMO_REQUIRE_DB(db)                                                                                           \
    do {                                                                                                               \
        if (!(db).available()) {                                                                                       \
            if (qEnvironmentVariable("TALMO_REQUIRE_PG") == "1")                                                       \
                FAIL() << (db).skipReason().toStdString();                                                             \
            GTEST_SKIP() << (db).skipReason().toStdString();                                                           \
        }                                                                                                              \
    } while (0)

// Admin URL of the test cluster, empty when none is configured.
QString postgresAdminUrl();

} // namespace talmo::test
