/*
 * Installs or updates the database schema by running the engine's embedded SQL scripts in one
 * transaction and then settling the role password. installSchema leads: scriptsOf gathers the
 * scripts, changed derived tables are dropped before they run so that they make them anew, and the
 * triggers on source tables follow once those tables exist. The password is dealt with after the
 * commit, through the settings table that the scripts leave in place. Failures leave as
 * exceptions, with the server's own text and code where a statement was refused.
 */
#include "derived.h"
#include "detail.h"
#include "talmo/server/server.h"

#include "data/dialect.h"
#include "data/transaction.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

namespace talmo::server {

namespace {

using data::Engine;

// One script; the name is both the resource path below :/talmo/server/ and the label an error
// carries.
struct Script {
    QString name; // e.g. postgresql/base/01_schemas_role.sql
    QByteArray text;
};

// The engine's scripts, base/ first and then report/, each in file-name
// order; scripts both engines run alike live in common/ and join by name.
QList<Script> scriptsOf(Engine engine) {
    const QString root = engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    QList<Script> scripts;
    for (const char* folder : {"base", "report"}) {
        // The sorted map merges both folders into one file-name order: a common 01_a.sql runs
        // before an engine's 02_b.sql. On equal names the common file replaces the engine's, being
        // inserted second.
        QMap<QString, QString> files; // file name -> resource path
        for (const QString& top : {root, QStringLiteral("common")}) {
            const QString path = top + QLatin1Char('/') + QLatin1String(folder);
            const QDir dir(QStringLiteral(":/talmo/server/") + path);
            for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
                files.insert(file, path + QLatin1Char('/') + file);
        }
        // Iterating a QMap gives its values, so name holds the path here, not the bare file name.
        for (const QString& name : files) {
            QFile resource(QStringLiteral(":/talmo/server/") + name);
            if (!resource.open(QIODevice::ReadOnly))
                throw Failure(QStringLiteral("cannot read resource ") + resource.fileName());
            scripts.append({name, resource.readAll()});
        }
    }
    // Listing a missing resource folder gives no error, just no files, so the absence of all
    // scripts is caught here.
    if (scripts.isEmpty())
        throw Failure(QStringLiteral("no installation scripts for ") + root);
    return scripts;
}

// The server's text after what we were doing; the code and the statement
// stay beside it.
[[noreturn]] void fail(const QString& what, const QSqlError& error, const QString& statement) {
    const QString text = (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
    throw DatabaseError(what + QStringLiteral(": ") + text, error.nativeErrorCode(), statement);
}

void runSqlite(QSqlDatabase& db, const QList<Script>& scripts) {
    sqlite3* handle = detail::sqliteHandle(db);
    for (const Script& script : scripts)
        detail::runSqliteScript(handle, script.text, script.name);
}

// One exec per script: without bound values the driver sends the text as a
// simple query, which may hold several statements and dollar-quoted bodies.
void runPostgres(QSqlDatabase& db, const QList<Script>& scripts) {
    for (const Script& script : scripts) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromUtf8(script.text)))
            fail(script.name, query.lastError(), script.name);
    }
}

// setRole on SQLite builds the same key from the upper-cased role name; both must change together.
const QString kRoleKey = QStringLiteral("senha_funcao.TALMO_USER");

void storeRolePassword(QSqlDatabase& db, const QString& password) {
    QByteArray salt(16, Qt::Uninitialized);
    // fillRange counts in 32-bit words: 16 bytes are 4 of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into talmo_adm.configuracao (chave, valor) values (:chave, :valor) "
                                 "on conflict (chave) do update set valor = excluded.valor"));
    query.bindValue(QStringLiteral(":chave"), kRoleKey);
    query.bindValue(QStringLiteral(":valor"), detail::hashRolePassword(salt, password));
    if (!query.exec())
        fail(QStringLiteral("cannot store the role password"), query.lastError(), query.lastQuery());
}

bool rolePasswordStored(QSqlDatabase& db) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select count(*) from talmo_adm.configuracao where chave = :chave"));
    query.bindValue(QStringLiteral(":chave"), kRoleKey);
    // count(*) gives one row even for an empty table, so having no row is a failure too.
    if (!query.exec() || !query.next())
        fail(QStringLiteral("cannot read the settings"), query.lastError(), query.lastQuery());
    return query.value(0).toInt() > 0;
}

} // namespace

// The table is looked for first, because before the first installation the query itself would
// fail.
bool hasRolePassword(QSqlDatabase& db) {
    return detail::tableExists(db, QStringLiteral("talmo_adm"), QStringLiteral("configuracao"))
        && rolePasswordStored(db);
}

void installSchema(QSqlDatabase& db, const InstallOptions& options) {
    prepareConnection(db);
    const Engine engine = data::engineOf(db);
    const QList<Script> scripts = scriptsOf(engine);
    // Must be open before the client_min_messages setting below, since "set local" lasts until the
    // transaction ends.
    data::Transaction transaction(db);
    const QStringList rebuild = detail::dropChangedDerivedTables(db, engine);
    if (engine == Engine::SQLite) {
        runSqlite(db, scripts);
    } else {
        // "already exists, skipping" notices of a repeated run are noise.
        runPostgres(db, {{QStringLiteral("notices"), "set local client_min_messages to warning"}});
        runPostgres(db, scripts);
    }
    // Runs even for a site without derived data; removeDerivedTriggers then drops the triggers and
    // records that state.
    detail::installDerivedTriggers(db, engine);
    if (options.derivedData)
        detail::noteDerivedRebuilds(db, engine, rebuild);
    else
        detail::removeDerivedTriggers(db, engine);
    transaction.commit();
    // An empty password keeps the stored one on a repeated run. On a first run it throws with the
    // schema already committed, so a second run with a password completes the installation.
    if (!options.rolePassword.isEmpty())
        storeRolePassword(db, options.rolePassword);
    else if (!rolePasswordStored(db))
        throw Failure(QStringLiteral("the first installation needs the password of the role TALMO_USER"));
}

} // namespace talmo::server
