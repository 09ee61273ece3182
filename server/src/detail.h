#pragma once
// Internals shared by the connection, installer and SQLite function sources.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace talmo::server::detail {

// Schemas kept in files beside an SQLite main file, attached on every connection.
const QStringList& persistentSchemas();

sqlite3* sqliteHandle(const QSqlDatabase& db);

// True when the table exists in the schema (asked of the catalog, so a
// missing table is no error that would spoil a PostgreSQL transaction).
// Throws DatabaseError.
bool tableExists(QSqlDatabase& db, const QString& schema, const QString& table);

// Runs every statement of an SQLite script on the raw handle, in order;
// the parser of SQLite finds where each statement ends (strings, comments,
// trigger bodies). Throws DatabaseError naming the script, with SQLite's
// result code and the start of the statement that failed.
void runSqliteScript(sqlite3* db, const QByteArray& script, const QString& scriptName);

// Registers the base functions and the per-connection state on an SQLite
// connection whose database user is `user`. Throws DatabaseError.
void registerBaseFunctions(sqlite3* db, const QString& user);

// Stored form of a role password: sha256:<salt hex>:<hash hex>.
QString hashRolePassword(const QByteArray& salt, const QString& password);
bool checkRolePassword(const QString& stored, const QString& password);

// Message translation pieces shared with the tests of the SQLite function.
QString firstLine(const QString& text);
bool likeMatchInsensitive(const QString& text, const QString& pattern);
bool containsCode(const QString& text, const QString& code);

} // namespace talmo::server::detail
