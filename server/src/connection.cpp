#include "derived.h"
#include "detail.h"
#include "functions_report.h"
#include "talmo/server/server.h"

#include "data/connection.h"
#include "data/dialect.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace talmo::server {

namespace detail {

const QStringList& persistentSchemas() {
    static const QStringList schemas = {
        QStringLiteral("talmo_adm"), QStringLiteral("talmo_fis"), QStringLiteral("talmo_mat"),
        QStringLiteral("talmo_fin"), QStringLiteral("talmo_ven"), QStringLiteral("talmo_nfe"),
        QStringLiteral("talmo_ger"),
    };
    return schemas;
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        if (sqlite3* raw = *static_cast<sqlite3* const*>(handle.constData()))
            return raw;
    }
    throw DatabaseError(QStringLiteral("the SQLite connection has no open handle"));
}

bool tableExists(QSqlDatabase& db, const QString& schema, const QString& table) {
    QSqlQuery query(db);
    const QString sql = data::engineOf(db) == data::Engine::SQLite
        ? QStringLiteral("select count(*) from \"%1\".sqlite_master where type = 'table' and name = ?").arg(schema)
        : QStringLiteral("select count(*) from pg_catalog.pg_tables where schemaname = ? and tablename = ?");
    query.prepare(sql);
    if (data::engineOf(db) != data::Engine::SQLite)
        query.addBindValue(schema);
    query.addBindValue(table);
    if (!query.exec() || !query.next()) {
        const QSqlError error = query.lastError();
        throw DatabaseError(QStringLiteral("cannot read the catalog: ") + error.databaseText().trimmed(),
                            error.nativeErrorCode(), sql);
    }
    const bool exists = query.value(0).toInt() > 0;
    query.finish(); // an SQLite statement left open forbids DROP on its connection
    return exists;
}

} // namespace detail

namespace {

using data::Engine;

[[noreturn]] void fail(const QString& what, const QSqlError& error) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    throw DatabaseError(what + QStringLiteral(": ") + text.trimmed(), error.nativeErrorCode(), what);
}

void exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        fail(sql, query.lastError());
}

// PRAGMA database_list: schema name -> file ("" for in-memory).
QHash<QString, QString> attachedDatabases(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("pragma database_list")))
        fail(QStringLiteral("pragma database_list"), query.lastError());
    QHash<QString, QString> result;
    while (query.next())
        result.insert(query.value(1).toString(), query.value(2).toString());
    return result;
}

void attach(QSqlDatabase& db, const QString& file, const QString& schema) {
    QSqlQuery query(db);
    // The schema name is one of our constants; the file name is bound.
    query.prepare(QStringLiteral("attach database ? as ") + schema);
    query.addBindValue(file);
    if (!query.exec())
        fail(QStringLiteral("attach ") + schema, query.lastError());
}

// SQLite reads a file only when a statement needs it: a file that is no
// database would fail later, as an attachment's "file is not a database".
void checkDatabaseFile(QSqlDatabase& db, const QString& schema, const QString& file) {
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("select count(*) from %1.sqlite_master").arg(schema)))
        return;
    const QSqlError error = query.lastError();
    if (error.nativeErrorCode() == QString::number(SQLITE_NOTADB))
        throw DatabaseError(QStringLiteral("O arquivo %1 não é um banco de dados SQLite").arg(file),
                            error.nativeErrorCode());
    throw data::toDatabaseError(error, query.lastQuery());
}

void prepareSqlite(QSqlDatabase& db) {
    const QHash<QString, QString> attached = attachedDatabases(db);
    if (attached.contains(QStringLiteral("talmo")))
        return;
    const QString mainFile = attached.value(QStringLiteral("main"));
    if (!mainFile.isEmpty())
        checkDatabaseFile(db, QStringLiteral("main"), mainFile);
    // A database that has its objects has them in every schema file: an empty
    // one lost its contents (a new database starts with every file empty).
    bool installed = false;
    for (const QString& schema : detail::persistentSchemas())
        installed = installed || (!mainFile.isEmpty() && QFileInfo(sqliteSchemaFile(mainFile, schema)).size() > 0);
    for (const QString& schema : detail::persistentSchemas()) {
        if (attached.contains(schema))
            continue;
        if (mainFile.isEmpty()) {
            attach(db, QStringLiteral(":memory:"), schema);
            continue;
        }
        // ATTACH creates a missing file: a lost schema file would come back
        // empty and the database would look like one without data.
        const QString file = sqliteSchemaFile(mainFile, schema);
        if (!QFileInfo(file).isFile())
            throw DatabaseError(QStringLiteral("Falta o arquivo do esquema %1 do banco: %2").arg(schema, file));
        if (installed && QFileInfo(file).size() == 0)
            throw DatabaseError(QStringLiteral("O arquivo do esquema %1 do banco está vazio: %2").arg(schema, file));
        attach(db, file, schema);
        checkDatabaseFile(db, schema, file);
    }
    attach(db, QStringLiteral(":memory:"), QStringLiteral("talmo"));
    // LIKE compares case as the other engine does ('*bde*' is not '*BDE*').
    exec(db, QStringLiteral("pragma case_sensitive_like = on"));
    exec(db, QStringLiteral("pragma foreign_keys = on"));

    sqlite3* handle = detail::sqliteHandle(db);
    const QString user = db.userName().isEmpty() ? QStringLiteral("TALMO") : db.userName();
    detail::registerBaseFunctions(handle, user);

    QFile script(QStringLiteral(":/talmo/server/sqlite/connection.sql"));
    if (!script.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("missing resource sqlite/connection.sql"));
    detail::runSqliteScript(handle, script.readAll(), QStringLiteral("sqlite/connection.sql"));

    registerReportFunctions(handle);
    detail::registerDerivedFunction(handle);
}

void preparePostgres(QSqlDatabase& db) {
    exec(db, QStringLiteral("set search_path to talmo, talmo_fis, talmo_mat, talmo_fin, talmo_ven, talmo_nfe, "
                            "talmo_ger, public"));
    // The report statements call small SQL functions that the planner inlines;
    // that raises their estimated cost past the JIT threshold, and compiling
    // costs more than the query itself.
    exec(db, QStringLiteral("set jit = off"));
}

} // namespace

void prepareConnection(QSqlDatabase& db) {
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("cannot prepare a connection that is not open"));
    switch (data::engineOf(db)) {
    case Engine::SQLite:
        prepareSqlite(db);
        break;
    case Engine::PostgreSQL:
        preparePostgres(db);
        break;
    }
}

QString sqliteSchemaFile(const QString& mainFile, const QString& schema) {
    return mainFile + QLatin1Char('.') + schema;
}

namespace {

data::ConnectionUrl parseUrl(const QString& url) {
    // One URL grammar for the whole system: the data layer's.
    try {
        return data::parseConnectionUrl(url);
    } catch (const Failure& f) {
        // The URL may hold a password: the message does not repeat the URL.
        throw ConversionError(QStringLiteral("unsupported database URL: ") + f.message());
    }
}

} // namespace

void createDatabase(const QString& url) {
    const data::ConnectionUrl parsed = parseUrl(url);
    if (parsed.engine != Engine::SQLite || parsed.path == QLatin1String(":memory:"))
        return;
    const QString mainFile = QFileInfo(parsed.path).absoluteFilePath();
    QStringList schemaFiles, missing;
    for (const QString& schema : detail::persistentSchemas())
        schemaFiles << sqliteSchemaFile(mainFile, schema);
    for (const QString& file : schemaFiles)
        if (!QFileInfo::exists(file))
            missing << file;
    // Some schema files but not all: a database that lost files, not a new one.
    if (!missing.isEmpty() && missing.size() < schemaFiles.size())
        throw DatabaseError(QStringLiteral("Falta o arquivo do esquema do banco: %1").arg(missing.first()));
    for (const QString& file : QStringList{mainFile} + missing) {
        if (QFileInfo::exists(file))
            continue;
        // Opening with SQLITE_OPEN_CREATE leaves an empty file: an empty database.
        sqlite3* handle = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const QString error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_close(handle);
        if (rc != SQLITE_OK || !QFileInfo(file).isFile())
            throw DatabaseError(QStringLiteral("Não foi possível criar %1: %2").arg(file, error), QString::number(rc));
    }
}

QSqlDatabase openUrl(const QString& url, const QString& connectionName) {
    const data::ConnectionUrl parsed = parseUrl(url);
    QSqlDatabase db;
    try {
        db = data::openQtConnection(parsed, connectionName);
    } catch (const DatabaseError& e) {
        throw DatabaseError(QStringLiteral("cannot open the database: ") + e.message(), e.code(), e.statement());
    } catch (const Failure& f) {
        throw DatabaseError(QStringLiteral("cannot open the database: ") + f.message());
    }

    auto discard = [&] {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
    };
    try {
        prepareConnection(db);
    } catch (...) {
        discard();
        throw;
    }
    return db;
}

} // namespace talmo::server
