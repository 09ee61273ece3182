#pragma once
// Everything that differs between the engines at the data-layer level lives
// here: URLs, driver names, how values are bound, how values read back map to
// our field types, and how driver errors become DatabaseError.
#include "app/exceptions.h"

#include <QDateTime>
#include <QSqlError>
#include <QString>
#include <QVariant>

namespace talmo::data {

enum class Engine { SQLite, PostgreSQL };

enum class FieldType { Unknown, String, Integer, Float, DateTime, Blob, Boolean };

struct ConnectionUrl {
    Engine engine = Engine::SQLite;
    QString path;      // SQLite file (or ":memory:")
    QString host;      // PostgreSQL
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
// connect_timeout, then bounding lock waits with the session statement.
// Throws DatabaseError when the SQLite file is missing or is no file.
struct DriverSetup {
    QString databaseName;
    QString connectOptions;
    QString sessionStatement; // run right after opening; empty for none
};
DriverSetup driverSetup(const ConnectionUrl& url, int lockTimeoutMs, int connectTimeoutSeconds);

QString qtDriverName(Engine engine);

// Value as it is handed to the driver. Date-times go to SQLite as text
// "yyyy-MM-dd HH:mm:ss", the form our SQLite tables store, so that text
// comparison orders them; PostgreSQL gets typed values.
QVariant bindValue(Engine engine, const QVariant& value);

FieldType fieldTypeOf(const QVariant& value);
FieldType fieldTypeOfMeta(QMetaType type);

// Date-time from a value read back: PostgreSQL date/timestamp, SQLite text
// ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", ISO with 'T'), or a day count.
// Throws ConversionError when the value is not a date.
QDateTime toDateTime(const QVariant& value);

// Days since 30/12/1899 with the time as fraction, and back.
double toDays(const QDateTime& value);
QDateTime fromDays(double days);

DatabaseError toDatabaseError(const QSqlError& error, const QString& statement = {});

} // namespace talmo::data
