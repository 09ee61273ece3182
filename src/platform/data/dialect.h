#pragma once
// Everything that differs between the engines at the data-layer level lives
// here: URLs, driver names, how values are bound, how values read back map to
// our field types, and how driver errors become DatabaseError.
#include "app/exceptions.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace talmo::data {

enum class Engine { SQLite, PostgreSQL };

enum class FieldType { Unknown, String, Integer, Float, DateTime, Blob, Boolean };

struct ConnectionUrl {
    Engine engine = Engine::SQLite;
    QString path; // SQLite file (or ":memory:")
    QString host; // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // PostgreSQL connection options from the query ("?sslmode=require&..."),
    // as "key=value" joined by ';'.
    QString options;
};

// "sqlite:PATH[?user=NAME]" or
// "postgresql://[user[:password]@]host[:port]/database[?option=value&...]".
// Throws ConversionError with a clear text on anything else.
ConnectionUrl parseConnectionUrl(const QString& url);

// The URL without its password, for messages.
QString displayUrl(const ConnectionUrl& url);

// How the Qt driver opens a URL. SQLite: an existing regular file only,
// through a "file:" URI with mode=rw so that the engine itself creates
// nothing, waiting for a busy database at most lockTimeoutMs. PostgreSQL:
// giving up connecting after connectTimeoutSeconds unless the URL sets
// connect_timeout, reading '...' as the standard says from the start
// (standard_conforming_strings on, whatever the server, database or role
// sets), then bounding lock waits with the session statements.
// Throws DatabaseError when the SQLite file is missing or is no file.
struct DriverSetup {
    QString databaseName;
    QString connectOptions;
    QStringList sessionStatements; // run right after opening, one at a time
};
DriverSetup driverSetup(const ConnectionUrl& url, int lockTimeoutMs, int connectTimeoutSeconds);

// True when the PostgreSQL session reads backslashes in '...' as escapes
// (standard_conforming_strings off); the driver learns the setting from the
// server with no round trip. False on SQLite.
bool backslashEscapes(const QSqlDatabase& db);

// True when a PostgreSQL session is outside any transaction block and runs
// nothing: a statement started now may be stopped without touching anyone's
// transaction. False on SQLite and when unknown.
bool postgresIdle(const QSqlDatabase& db);
// Asks the PostgreSQL server to stop the statement the session is running
// (the rows not yet sent are never made). A request that arrives after the
// statement ended is ignored by the server. False when it could not be asked.
bool cancelPostgresStatement(const QSqlDatabase& db);

QString qtDriverName(Engine engine);
// The engine of a Qt connection, by its driver. Throws DatabaseError for a
// driver we do not support.
Engine engineOf(const QSqlDatabase& db);

// Date-times are wall-clock values: the date and time as written, in no time
// zone. The layer carries them as UTC date-times, which have no daylight-saving
// gaps (a local 00:00 may not exist: São Paulo, 2018-11-04), and never converts
// them between zones.
QDateTime wallClock(const QDate& date, const QTime& time = QTime(0, 0));
// 00:00 of the day as written.
inline QDateTime dayStart(const QDate& date) { return wallClock(date); }

// Value as it is handed to the driver. Date-times go as their wall-clock text
// "yyyy-MM-dd HH:mm:ss[.zzz]": SQLite stores that form, and PostgreSQL takes
// it as the timestamp written whatever the client's or the session's time
// zone (a typed date-time would go as a UTC instant and be shifted).
QVariant bindValue(Engine engine, const QVariant& value);

// The value of a column of the current row. A PostgreSQL timestamp is read
// from the server's text: the driver would make it a local date-time, which
// does not exist in a daylight-saving gap.
QVariant readValue(Engine engine, const QSqlQuery& query, int column);

FieldType fieldTypeOf(const QVariant& value);
FieldType fieldTypeOfMeta(QMetaType type);
// A column's type from the type it was declared with ("varchar(20)",
// "numeric(15,2)", "timestamp"), by SQLite's affinity rules, where the Qt
// driver would make every date a string: DATE, DATETIME, TIMESTAMP and TIME
// are date-times. Unknown when nothing was declared (an expression).
FieldType fieldTypeOfDeclared(const QString& declared);
// The declared types of a result's columns as the engine gives them: SQLite's
// from the statement (empty for expressions); none on PostgreSQL, whose driver
// types every column from the server's own type.
QStringList declaredTypes(Engine engine, const QSqlQuery& query);
// Whether the text is in the form the SQLite tables store date-times:
// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss[.zzz]".
bool isStoredDateTime(const QString& text);

// Wall-clock date-time from a value read back: PostgreSQL date/timestamp,
// SQLite text ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", ISO with 'T'), or a day
// count. Throws ConversionError when the value is not a date.
QDateTime toDateTime(const QVariant& value);

// Days since 30/12/1899 with the time as fraction, from the wall-clock fields,
// and back to a wall-clock value.
double toDays(const QDateTime& value);
QDateTime fromDays(double days);

DatabaseError toDatabaseError(const QSqlError& error, const QString& statement = {});

// Whether a failure's code says that another session's lock outlasted the
// wait (PostgreSQL's lock timeout, SQLite's busy or locked).
bool isLockTimeout(const QString& code);

// A select-list item giving each row's identifier as the text column ROWID:
// SQLite's rowid, PostgreSQL's ctid. Valid only in a select on one table.
QString rowIdColumn(Engine engine);

// How a transaction begins. Plain: the driver's own. Write: takes the write
// lock at once (SQLite waits for it with the busy timeout instead of failing
// when a read lock would have to grow into one). Snapshot: a read-only view
// of one moment for every statement until the end.
enum class TransactionKind { Plain, Write, Snapshot };
// The statement that begins it; empty for Plain.
QString beginStatement(Engine engine, TransactionKind kind);

} // namespace talmo::data
