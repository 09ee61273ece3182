/*
 * Gives each ScratchDatabase object an empty database of its own and removes it with the object.
 * The constructor does all the work: "sqlite" gets a file in a temporary folder, and any other
 * engine name takes the PostgreSQL path. Failures do not throw; they leave available_ false and a
 * reason for TALMO_REQUIRE_DB to report. Creating and dropping on PostgreSQL both go through
 * runAdmin, which opens a new connection for each statement.
 */
#include "test_databases.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace talmo::test {

std::vector<std::string> engines() { return {"sqlite", "postgresql"}; }

QString postgresAdminUrl() { return qEnvironmentVariable("TALMO_TEST_PG"); }

namespace {

// Runs one admin statement on the cluster through a private connection.
QString runAdmin(const QUrl& admin, const QString& sql) {
    // A unique name, because adding a connection under a name in use replaces the earlier one.
    const QString name = QStringLiteral("talmo_test_admin_") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(admin.host());
        db.setPort(admin.port(5432));
        db.setUserName(admin.userName());
        db.setPassword(admin.password());
        // Drops the leading slash of the URL path: "/postgres" becomes "postgres".
        db.setDatabaseName(admin.path().mid(1));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(sql))
                error = q.lastError().text();
            db.close();
        }
    }
    // Comes after the inner block, since db and q must be destroyed before Qt can remove the
    // connection without warning that it is still in use.
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

ScratchDatabase::ScratchDatabase(const std::string& engine) : engine_(engine) {
    if (engine == "sqlite") {
        dir_ = std::make_unique<QTemporaryDir>();
        available_ = dir_->isValid();
        url_ = QStringLiteral("sqlite:") + dir_->filePath(QStringLiteral("test.db"));
        // An empty file is an empty database, as CREATE DATABASE gives on
        // PostgreSQL: opening creates nothing.
        QFile file(dir_->filePath(QStringLiteral("test.db")));
        available_ = available_ && file.open(QIODevice::WriteOnly);
        if (!available_)
            skipReason_ = QStringLiteral("no temporary folder");
        return;
    }
    const QString adminText = postgresAdminUrl();
    if (adminText.isEmpty()) {
        skipReason_ = QStringLiteral("TALMO_TEST_PG is not set: no PostgreSQL cluster for tests");
        return;
    }
    const QUrl admin(adminText);
    // Id128 gives hex digits without braces or hyphens, so the name can stand unquoted in the SQL.
    pgName_ = QStringLiteral("talmo_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QString error = runAdmin(admin, QStringLiteral("CREATE DATABASE ") + pgName_);
    if (!error.isEmpty()) {
        skipReason_ = QStringLiteral("cannot create a PostgreSQL test database: ") + error;
        return;
    }
    // Host, port and login stay those of the admin URL; only the database changes.
    QUrl url = admin;
    url.setPath(QStringLiteral("/") + pgName_);
    url_ = url.toString();
    available_ = true;
}

ScratchDatabase::~ScratchDatabase() {
    // pgName_ is set before CREATE DATABASE is tried, so available_ must also hold before there is
    // anything to drop.
    if (!pgName_.isEmpty() && available_) {
        // Connections of the test are closed by now; FORCE ends any left over.
        runAdmin(QUrl(postgresAdminUrl()),
                 QStringLiteral("DROP DATABASE IF EXISTS ") + pgName_ + QStringLiteral(" WITH (FORCE)"));
    }
}

} // namespace talmo::test
