#pragma once
// Server-side objects of the module on SQLite and PostgreSQL: connection
// preparation, installation of the schema and opening a database by URL.
// Shared SQL names these objects the same way on both engines (server/README.md).
//
// Failures are the data layer's: DatabaseError for what the server refused or
// a connection that cannot be used, with the server's text after what was
// being done and its code beside it; Failure for the rest. Both are standard
// runtime errors too.
#include <app/exceptions.h>

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace talmo::server {

// Run on every connection right after it opens. SQLite: attaches the schema
// files beside the main file (a missing one is an error, never made anew)
// and the per-connection schema talmo, turns on case-sensitive LIKE and
// foreign keys, registers the functions. PostgreSQL: sets the search path.
// Preparing a connection twice does nothing more.
// Throws DatabaseError with the server's text on failure.
void prepareConnection(QSqlDatabase& db);

struct InstallOptions {
    // Password of the role TALMO_USER, from the deployment settings. Empty
    // keeps the stored one; the first installation needs it.
    QString rolePassword;
    // False for a site that allows no triggers on its tables: no derived rows
    // are kept and reports read the tables (slower, same figures).
    bool derivedData = true;
};

// Creates or completes the schema: the engine's scripts of base/ and then of
// report/, each folder in file-name order. Safe to run again. Prepares the
// connection first. The scripts run in one transaction: a failing one leaves
// none of them behind. Throws DatabaseError naming the script that failed, Failure
// when the first installation has no role password.
void installSchema(QSqlDatabase& db, const InstallOptions& options);

// Makes what a new database needs before installSchema can run on it. SQLite:
// the main file and the schema files beside it, when none of those exists
// (a database with some of its schema files missing is refused: it lost
// data). PostgreSQL: nothing, the database is created by its administrator.
// Throws DatabaseError, ConversionError for a URL it does not understand.
void createDatabase(const QString& url);

// True when the database holds a password of the role TALMO_USER (false too
// before the first installation).
bool hasRolePassword(QSqlDatabase& db);

// Opens and prepares a connection from "sqlite:PATH" (optionally
// "sqlite:PATH?user=NAME", the database user that the session reports) or
// "postgresql://user[:password]@host[:port]/database[?option=value&...]".
// Creates nothing: the SQLite file and its schema files must exist. Gives up
// connecting and waiting for locks after the data layer's timeouts. Throws
// DatabaseError (and removes the connection) on failure, ConversionError for
// a URL it does not understand; the message never holds the password.
QSqlDatabase openUrl(const QString& url, const QString& connectionName);

// Name of the file that holds a persistent schema of an SQLite database.
QString sqliteSchemaFile(const QString& mainFile, const QString& schema);

// Derived rows of the report. Applies the changes noted since the last time
// (the write lock up front; refreshes take turns); returns false when
// nothing was noted. Throws DatabaseError.
bool refreshDerived(QSqlDatabase& db);

// Empty when every trigger that notes changes is in place and fires; else
// the missing or silenced ones.
QString derivedState(QSqlDatabase& db);

// One derived table whose rows differ from a recomputation from the tables.
struct DerivedDifference {
    QString table;
    QStringList missing; // rows a recomputation gives and the table lacks (or holds stale)
    QStringList extra;   // rows the table holds and a recomputation does not give
};

// Compares the derived rows (those dated in [from, to] when both are valid)
// with a recomputation of every derived row from the tables, and changes
// nothing: the recomputation is rolled back. Pending notes are applied
// first, as a run would. Throws DatabaseError.
QList<DerivedDifference> checkDerived(QSqlDatabase& db, const QDate& from = {}, const QDate& to = {});

} // namespace talmo::server
