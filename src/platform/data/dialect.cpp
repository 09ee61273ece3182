/*
 * Bridges SQLite and PostgreSQL under Qt's SQL classes, from the address of a database to the text
 * of its errors. parseConnectionUrl splits and checks the address, and driverSetup turns the
 * result into what the driver needs, relying on the option checks already made. Values go in
 * through bindValue and come out through readValue and toDateTime, with date-times treated as wall
 * clocks rather than moments in a zone. Where Qt has no call for something, the code reaches
 * through the driver's handle to libpq or sqlite3, checking the handle's type name first. Nothing
 * is kept between calls except constants.
 */
#include "dialect.h"

#include <QSqlDriver>
#include <QSqlResult>
#include <QUrl>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace talmo::data {

namespace {

// The driver joins the options into one libpq string, where ';' and blanks
// separate options and quotes and backslashes change how a value reads: a
// decoded value holding one of them could add options of its own. The URL's
// own parts (server, port, database, user, password) are not options.
void checkOption(const QString& key, const QString& value) {
    // Only lower-case keys pass, so the case-sensitive lookup in urlParts is enough: "HOST"
    // already fails the pattern and "host" fails the list.
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z][a-z_]*$"));
    // These would compete with the server, port, database and user taken from the URL itself, and
    // the connection could then go somewhere other than displayUrl shows.
    static const QStringList urlParts = {
        QStringLiteral("host"), QStringLiteral("hostaddr"), QStringLiteral("port"),     QStringLiteral("dbname"),
        QStringLiteral("user"), QStringLiteral("password"), QStringLiteral("passfile"), QStringLiteral("service")};
    if (!keyPattern.match(key).hasMatch() || urlParts.contains(key))
        throw ConversionError(QStringLiteral("Endereço de banco inválido: opção \"%1\" não aceita").arg(key));
    // An empty value is refused too, so each option that passes reads as key=value with something
    // on both sides.
    const bool unsafe = value.isEmpty() || std::any_of(value.begin(), value.end(), [](QChar c) {
                            return c.isSpace() || !c.isPrint() || c == u';' || c == u'\'' || c == u'\\';
                        });
    if (unsafe)
        throw ConversionError(QStringLiteral("Endereço de banco inválido: valor não aceito na opção \"%1\"").arg(key));
}

} // namespace

// Throws ConversionError for an address it can't use, so a returned value has a file path (SQLite)
// or a database name (PostgreSQL). Whether the file or server exists is not looked at here;
// driverSetup checks the file.
ConnectionUrl parseConnectionUrl(const QString& text) {
    ConnectionUrl out;
    if (text.startsWith(QStringLiteral("sqlite:"), Qt::CaseInsensitive)) {
        out.engine = Engine::SQLite;
        out.path = text.mid(7);
        if (out.path.startsWith(QStringLiteral("//")))
            out.path = out.path.mid(2);
        // "?user=NAME": the database user the session reports on SQLite.
        const qsizetype userAt = out.path.lastIndexOf(QStringLiteral("?user="));
        // The last "?user=" counts, so an earlier one stays part of the file name.
        // "a.db?user=ANA%20B" gives the user "ANA B" and the path "a.db"; only the user is
        // percent-decoded, the path is taken as written. The user must be cut out before the path
        // is shortened.
        if (userAt >= 0) {
            out.user = QUrl::fromPercentEncoding(out.path.mid(userAt + 6).toUtf8());
            out.path = out.path.left(userAt);
        }
        if (out.path.isEmpty())
            throw ConversionError(
                QStringLiteral("Endereço de banco inválido: falta o arquivo SQLite em \"%1\"").arg(text));
        return out;
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("postgresql") && scheme != QStringLiteral("postgres")))
        throw ConversionError(QStringLiteral(
            "Endereço de banco inválido: use sqlite:ARQUIVO ou postgresql://usuario@servidor:porta/banco"));
    out.engine = Engine::PostgreSQL;
    out.host = url.host().isEmpty() ? QStringLiteral("127.0.0.1") : url.host();
    out.port = url.port(5432);
    // The URL's path starts with a slash: "/sales" gives "sales". A missing path or a lone "/"
    // leaves the name empty, which is refused below, after the options have been checked.
    out.database = url.path().mid(1);
    out.user = url.userName();
    out.password = url.password();
    QStringList options;
    // Fully decoded, so that checkOption sees the characters the driver would get: "%3B" arrives
    // here as ';' and is refused. Since no value can hold ';', the joined text can be split at ';'
    // again in driverSetup.
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        checkOption(key, value);
        options << key + u'=' + value;
    }
    out.options = options.join(u';');
    if (out.database.isEmpty())
        throw ConversionError(QStringLiteral("Endereço de banco inválido: falta o nome do banco"));
    return out;
}

// The address in a form fit to be shown: the password and the options are left out, so parsing
// this text again does not give back the whole ConnectionUrl.
QString displayUrl(const ConnectionUrl& url) {
    if (url.engine == Engine::SQLite)
        return QStringLiteral("sqlite:") + url.path
               + (url.user.isEmpty() ? QString() : QStringLiteral("?user=") + url.user);
    return QStringLiteral("postgresql://%1%2:%3/%4")
        .arg(url.user.isEmpty() ? QString() : url.user + u'@', url.host)
        .arg(url.port)
        .arg(url.database);
}

// Works out the settings without opening anything. lockTimeoutMs is in milliseconds for both
// engines: a session statement on PostgreSQL, the busy timeout on SQLite. connectTimeoutSeconds is
// used for PostgreSQL only, and gives way to a connect_timeout in the URL.
DriverSetup driverSetup(const ConnectionUrl& url, int lockTimeoutMs, int connectTimeoutSeconds) {
    DriverSetup setup;
    if (url.engine == Engine::PostgreSQL) {
        setup.databaseName = url.database;
        QStringList options = url.options.isEmpty() ? QStringList() : url.options.split(u';');
        if (!url.options.contains(QStringLiteral("connect_timeout=")))
            options << QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds);
        // '...' read as the standard says from the first statement on: the
        // driver learns at opening whether to double backslashes in the
        // values it writes into its EXECUTE, and never asks again. (An
        // option's value holds no blank or quote: checkOption.)
        const QString standard = QStringLiteral("-cstandard_conforming_strings=on");
        const auto given = std::find_if(options.begin(), options.end(),
                                        [](const QString& o) { return o.startsWith(QLatin1String("options=")); });
        // libpq takes one "options" value, so an existing one is extended rather than followed by
        // a second. "options=-cgeqo=off" becomes "options='-cgeqo=off
        // -cstandard_conforming_strings=on'": mid(8) skips "options=", and the quotes are needed
        // because of the blank between the two settings. Coming last, the setting added here also
        // wins over the same one given in the URL.
        if (given == options.end())
            options << QStringLiteral("options=") + standard;
        else
            *given = QStringLiteral("options='%1 %2'").arg(given->mid(8), standard);
        setup.connectOptions = options.join(u';');
        // Has to be run on the session once it is open; the connect options do not carry the lock
        // timeout.
        setup.sessionStatements = {QStringLiteral("set lock_timeout = %1").arg(lockTimeoutMs)};
        return setup;
    }
    setup.connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockTimeoutMs);
    // A database in memory has no file, so it must leave before the existence check.
    if (url.path == QLatin1String(":memory:")) {
        setup.databaseName = url.path;
        return setup;
    }
    // SQLite would otherwise create an empty database for a mistyped path, and the mistake would
    // show up only later as missing tables.
    const QFileInfo file(url.path);
    if (!file.exists())
        throw DatabaseError(QStringLiteral("Não há banco de dados em %1").arg(url.path));
    if (!file.isFile())
        throw DatabaseError(QStringLiteral("%1 não é um arquivo de banco de dados").arg(url.path));
    // A file that vanishes after the check is not made anew either.
    setup.databaseName =
        QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
    // Without this option SQLite would take the "file:" address, "?mode=rw" included, as a plain
    // file name. It is appended, so the busy timeout set above stays.
    setup.connectOptions += QStringLiteral(";QSQLITE_OPEN_URI");
    return setup;
}

namespace {
// The driver's libpq connection, or null.
PGconn* postgresConnection(const QSqlDatabase& db) {
    if (db.driverName() != qtDriverName(Engine::PostgreSQL))
        return nullptr;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is compared before the cast because the handle is an untyped variant; both
    // spellings of the same pointer type are accepted.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // constData() points to the variant's copy of the pointer, hence the one dereference. The
    // connection still belongs to the driver: callers must not close it or keep it beyond the
    // driver's life.
    return *static_cast<PGconn* const*>(handle.constData());
}
} // namespace

// True only for a PostgreSQL connection with no transaction open and no command running. Another
// engine, a handle that can't be read, a failed transaction and a broken connection all give
// false.
bool postgresIdle(const QSqlDatabase& db) {
    const PGconn* conn = postgresConnection(db);
    return conn && PQtransactionStatus(conn) == PQTRANS_IDLE;
}

// True means the request was sent, not that the statement has stopped: it may still finish
// normally, or end with an error where it was being run.
bool cancelPostgresStatement(const QSqlDatabase& db) {
    PGconn* conn = postgresConnection(db);
    PGcancel* cancel = conn ? PQgetCancel(conn) : nullptr;
    if (!cancel)
        return false;
    char error[256];
    const bool asked = PQcancel(cancel, error, int(sizeof error)) == 1;
    // The cancel object is separate from the connection and owned here, so it is freed whether or
    // not the request went out.
    PQfreeCancel(cancel);
    return asked;
}

// Tells whether a backslash inside '...' is an escape on this connection, and so must be doubled
// in literal text. SQLite never reads it so.
bool backslashEscapes(const QSqlDatabase& db) {
    if (db.driverName() != qtDriverName(Engine::PostgreSQL))
        return false;
    // Unknown counts as the unsafe reading.
    const PGconn* conn = postgresConnection(db);
    if (!conn)
        return true;
    const char* value = conn ? PQparameterStatus(conn, "standard_conforming_strings") : nullptr;
    // libpq answers from what the server last reported, without a statement, so this can be asked
    // while another result is being read.
    return !value || qstrcmp(value, "on") != 0;
}

QString qtDriverName(Engine engine) {
    return engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

// The reverse of qtDriverName; a driver it does not name throws instead of being taken for one of
// the two engines.
Engine engineOf(const QSqlDatabase& db) {
    const QString driver = db.driverName();
    if (driver == qtDriverName(Engine::SQLite))
        return Engine::SQLite;
    if (driver == qtDriverName(Engine::PostgreSQL))
        return Engine::PostgreSQL;
    throw DatabaseError(QStringLiteral("Driver de banco de dados não suportado: %1").arg(driver));
}

// UTC is only a label here: it has no daylight saving, so every date and time exists once and
// differences come out in whole 24-hour days.
QDateTime wallClock(const QDate& date, const QTime& time) { return QDateTime(date, time, Qt::UTC); }

namespace {
QString wallClockText(const QDate& date, const QTime& time) {
    QString text = date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    // Milliseconds are written only when there are some: "2024-03-05 08:30:00" or "2024-03-05
    // 08:30:00.250". Both are forms that isStoredDateTime recognises and toDateTime reads back.
    if (time.msec() != 0)
        text += time.toString(QStringLiteral(".zzz"));
    return text;
}
} // namespace

// Date-times and dates are bound as text for both engines. Null leaves first with its type
// unchanged, so the conversions below see only real values.
QVariant bindValue(Engine engine, const QVariant& value) {
    if (value.isNull())
        return value;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        // The fields as written: no conversion through any time zone.
        const QDateTime at = value.toDateTime();
        // An invalid date-time is bound as a null of text type, the type a valid one would have
        // had.
        if (!at.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return wallClockText(at.date(), at.time());
    }
    case QMetaType::QDate:
        // A date gets a midnight time, so it has the same shape as a bound date-time and compares
        // with it correctly as text.
        return wallClockText(value.toDate(), QTime(0, 0));
    case QMetaType::Bool:
        // SQLite has no boolean storage and keeps 1 or 0; for PostgreSQL the value stays a
        // boolean.
        if (engine == Engine::SQLite)
            return value.toBool() ? 1 : 0;
        break;
    default:
        break;
    }
    return value;
}

// Timestamps without time zone are read from the server's own text, so no local zone can shift
// them or refuse an hour skipped by daylight saving. All other columns, and any case where the
// result can't be reached, take the driver's value.
QVariant readValue(Engine engine, const QSqlQuery& query, int column) {
    if (engine == Engine::PostgreSQL) {
        constexpr Oid timestampOid = 1114; // timestamp without time zone
        const QVariant handle = query.result() ? query.result()->handle() : QVariant();
        if (handle.isValid()
            && (qstrcmp(handle.typeName(), "PGresult*") == 0 || qstrcmp(handle.typeName(), "pg_result*") == 0)) {
            const PGresult* result = *static_cast<PGresult* const*>(handle.constData());
            // Forward-only results hold one row at a time.
            const int row = query.isForwardOnly() ? 0 : query.at();
            // libpq is asked only for a column and row it holds: at() is negative while the query
            // is not on a row.
            if (result && column < PQnfields(result) && PQftype(result, column) == timestampOid && row >= 0
                && row < PQntuples(result)) {
                // The null keeps the date-time type, so fieldTypeOf still reports DateTime for it.
                if (PQgetisnull(result, row, column))
                    return QVariant(QMetaType::fromType<QDateTime>());
                QString text = QString::fromLatin1(PQgetvalue(result, row, column));
                // The server gives up to six decimals of a second, without
                // trailing zeros; the layer keeps milliseconds.
                const qsizetype dot = text.indexOf(u'.');
                // toDateTime accepts exactly three decimals: ".5" becomes ".500", and ".123987"
                // becomes ".123", cut rather than rounded.
                if (dot >= 0)
                    text = text.left(dot + 1) + text.mid(dot + 1, 3).leftJustified(3, u'0');
                try {
                    return toDateTime(text);
                } catch (const ConversionError&) {
                    // Not the ISO form (an infinity): the driver's value.
                }
            }
        }
    }
    return query.value(column);
}

FieldType fieldTypeOfMeta(QMetaType type) {
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return FieldType::String;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::Bool:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

FieldType fieldTypeOf(const QVariant& value) { return fieldTypeOfMeta(value.metaType()); }

// Tests run in order and the first match wins. The length is cut off first: "VARCHAR(40)" is
// tested as "VARCHAR" and gives String, "NUMERIC(15,2)" gives Float. Because INT is looked for
// anywhere in the name, "BIGINT" and "TINYINT(1)" are both Integer.
FieldType fieldTypeOfDeclared(const QString& declared) {
    const QString t = declared.section(u'(', 0, 0).trimmed().toUpper();
    if (t.isEmpty())
        return FieldType::Unknown;
    if (t == u"DATE" || t == u"DATETIME" || t.startsWith(u"TIMESTAMP") || t == u"TIME")
        return FieldType::DateTime;
    if (t.startsWith(u"BOOL"))
        return FieldType::Boolean;
    if (t.contains(u"INT"))
        return FieldType::Integer;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT"))
        return FieldType::String;
    if (t.contains(u"BLOB"))
        return FieldType::Blob;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB") || t.startsWith(u"NUMERIC")
        || t.startsWith(u"DECIMAL"))
        return FieldType::Float;
    return FieldType::Unknown;
}

// Gives one entry per column, in column order, with empty text for a column that is an expression
// and so has no declaration; fieldTypeOfDeclared turns that into Unknown. An empty list means the
// declarations can't be had, as with PostgreSQL.
QStringList declaredTypes(Engine engine, const QSqlQuery& query) {
    QStringList out;
    if (engine != Engine::SQLite)
        return out;
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return out;
    sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    if (!statement)
        return out;
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
        const char* declared = sqlite3_column_decltype(statement, i);
        out << (declared ? QString::fromUtf8(declared) : QString());
    }
    return out;
}

bool isStoredDateTime(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2}(\\.\\d+)?)?$"));
    // The length test spares most other texts the pattern match. Only the shape is checked:
    // "2024-13-45" passes here, while toDateTime throws for it.
    return (text.size() == 10 || text.size() >= 19) && form.match(text).hasMatch();
}

// Counted on wall clocks: local time would add daylight-saving hours and the
// zone's historic offsets (minutes of local mean time in 1899).
double toDays(const QDateTime& value) {
    static const QDateTime epoch = wallClock(QDate(1899, 12, 30));
    // Day 0 is 1899-12-30, so 1900-01-01 18:00 gives 2.75; earlier dates are negative. The value's
    // fields are relabelled by wallClock, so its own time zone plays no part.
    const qint64 ms = epoch.msecsTo(wallClock(value.date(), value.time()));
    return double(ms) / 86400000.0;
}

QDateTime fromDays(double days) {
    static const QDateTime epoch = wallClock(QDate(1899, 12, 30));
    // Rounded to the nearest millisecond, because a fraction such as 8 hours (0.3333...) has no
    // exact double and cutting it off could lose one. 2.75 gives 1900-01-01 18:00 again.
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

// Null and an invalid date-time give an invalid result, while text that can't be read throws
// ConversionError, blank text included. Numbers count as days in the sense of fromDays.
QDateTime toDateTime(const QVariant& value) {
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        // The driver's fields are the wall clock the server wrote.
        const QDateTime at = value.toDateTime();
        return at.isValid() ? wallClock(at.date(), at.time()) : QDateTime();
    }
    case QMetaType::QDate:
        return dayStart(value.toDate());
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return fromDays(value.toDouble());
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    // Date and time parsed apart: a local date-time parser would refuse or
    // move a time that daylight saving skips.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        if (text.size() == 10)
            return dayStart(date);
        // Longer than ten characters by now: a shorter text gives no valid date and one of exactly
        // ten has returned.
        const QChar separator = text.at(10);
        const QString rest = text.mid(11);
        if (separator == u' ' || separator == u'T') {
            // Each pattern must fit the whole rest, so their order does not matter: "08:30" fits
            // only the last, and "08:30:00-03" fits none and is refused.
            for (const char* pattern : {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm"}) {
                const QTime time = QTime::fromString(rest, QString::fromLatin1(pattern));
                if (time.isValid())
                    return wallClock(date, time);
            }
        }
    }
    throw ConversionError(QStringLiteral("'%1' não é uma data válida").arg(text));
}

// Codes of both engines in one test: the PostgreSQL SQLSTATE for a lock not available, and
// SQLite's busy and locked results as decimal text.
bool isLockTimeout(const QString& code) {
    return code == QLatin1String("55P03") || code == QLatin1String("5") || code == QLatin1String("6");
}

DatabaseError toDatabaseError(const QSqlError& error, const QString& statement) {
    // The database's own message comes first; the driver's and then the combined text stand in
    // when it is empty.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    const QString code = error.nativeErrorCode();
    // PostgreSQL gives the SQLSTATE, SQLite its primary result code.
    if (isLockTimeout(code))
        text =
            QStringLiteral("Tempo de espera esgotado: outra sessão está bloqueando os dados; tente de novo mais tarde");
    else if (code == QLatin1String("10") || code == QLatin1String("11") || code == QLatin1String("26"))
        text = QStringLiteral("O arquivo do banco está danificado ou foi alterado por outro programa: %1").arg(text);
    // The code goes along unchanged even where the text was replaced, so isLockTimeout can still
    // be asked about it. Only the first line of the statement is kept.
    return DatabaseError(text, code, statement.section(u'\n', 0, 0).trimmed());
}

// The quotes around the alias keep it in upper case on PostgreSQL, which would fold it to lower
// case. A ctid names a row version, so the value no longer finds the row once it has been updated.
QString rowIdColumn(Engine engine) {
    return engine == Engine::PostgreSQL ? QStringLiteral("CAST(ctid AS TEXT) AS \"ROWID\"")
                                        : QStringLiteral("CAST(rowid AS TEXT) AS \"ROWID\"");
}

// Empty text means there is no statement to run for that kind.
QString beginStatement(Engine engine, TransactionKind kind) {
    switch (kind) {
    case TransactionKind::Plain:
        return {};
    case TransactionKind::Write:
        // SQLite has one writer at a time, and IMMEDIATE takes that place at the start: waiting
        // happens here and not halfway, when a transaction that has already read tries to write.
        // PostgreSQL locks rows as they are written, so a plain BEGIN is enough.
        return engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    case TransactionKind::Snapshot:
        // SQLite: a deferred transaction reads one moment from its first read on.
        return engine == Engine::SQLite ? QStringLiteral("BEGIN")
                                        : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    return {};
}

} // namespace talmo::data
