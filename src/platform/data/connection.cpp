/*
 * Opens Qt SQL connections with one common set-up and runs statements on them. Connection::open
 * parses the URL, lets openQtConnection register and open a uniquely named Qt connection, enters
 * the object in the live set and then runs the preparers in the order they were registered.
 * Statements go through exec, which first drains readers still holding rows of the same
 * connection; execStreamed ends there too, after writing values into the text where the engine
 * calls for it. The live set, the preparers and the pending readers are process-wide and have no
 * lock, so they must be used from one thread.
 */
#include "connection.h"
#include "sql_params.h"

#include <QAtomicInteger>
#include <QMap>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <algorithm>
#include <cmath>
#include <vector>

namespace talmo::data {

namespace {
// Filled by open and emptied by the destructor. isLive just looks an address up here and does not
// follow it, so it can be asked about a connection that has been destroyed.
QSet<const Connection*>& liveConnections() {
    static QSet<const Connection*> live;
    return live;
}
std::vector<std::pair<QString, Connection::Preparer>>& preparers() {
    static std::vector<std::pair<QString, Connection::Preparer>> list;
    return list;
}
// Numbers the Qt connection names from talmo_conn_1 on. A name must not repeat while in use,
// because addDatabase replaces an existing connection of the same name.
QAtomicInteger<quint64> counter;
} // namespace

void Connection::setPreparer(const QString& key, Preparer preparer) {
    // A known key is replaced in place, so it keeps its turn in the running order.
    for (auto& entry : preparers()) {
        if (entry.first == key) {
            entry.second = std::move(preparer);
            return;
        }
    }
    preparers().emplace_back(key, std::move(preparer));
}

void Connection::removePreparer(const QString& key) {
    auto& list = preparers();
    std::erase_if(list, [&](const auto& entry) { return entry.first == key; });
}

namespace {

// Seconds from a setting, or `fallback` when unset or not a positive number.
double secondsSetting(const char* name, double fallback) {
    bool ok = false;
    const double seconds = qEnvironmentVariable(name).trimmed().toDouble(&ok);
    // The upper bound of one day also keeps the milliseconds within an int: 86400 s is 86,400,000
    // ms. "0.5" is accepted, while "0", "abc" and "100000" give the fallback.
    return ok && std::isfinite(seconds) && seconds > 0 && seconds <= 86400 ? seconds : fallback;
}

} // namespace

// Never 0: PostgreSQL reads a lock_timeout of 0 as no limit at all.
int lockTimeoutMs() { return std::max(1, int(std::lround(secondsSetting("TALMO_LOCK_TIMEOUT", 30) * 1000))); }

// Rounds to whole seconds: 2.6 gives 3, and 0.3 rounds to 0 and is raised to 1.
int connectTimeoutSeconds() { return std::max(1, int(std::lround(secondsSetting("TALMO_CONNECT_TIMEOUT", 10)))); }

QSqlDatabase openQtConnection(const ConnectionUrl& url, const QString& name, const QString& user,
                              const QString& password) {
    const DriverSetup setup = driverSetup(url, lockTimeoutMs(), connectTimeoutSeconds());
    // Kept outside the block so the text outlives the handle and queries inside it; removeDatabase
    // expects them all to be gone.
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(qtDriverName(url.engine), name);
        if (!db.isValid()) {
            // Drops our own handle first, for the same reason as the block around it.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DatabaseError(QStringLiteral("Driver de banco %1 não disponível").arg(qtDriverName(url.engine)));
        }
        db.setHostName(url.host);
        db.setPort(url.port);
        db.setDatabaseName(setup.databaseName);
        db.setUserName(user.isEmpty() ? url.user : user);
        db.setPassword(password.isEmpty() ? url.password : password);
        db.setConnectOptions(setup.connectOptions);
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!db.open()) {
            error = toDatabaseError(db.lastError()).message();
        } else {
            // These statements count as part of opening: the first that fails closes and removes
            // the connection, as a refused login does.
            for (const QString& sql : setup.sessionStatements) {
                QSqlQuery statement(db);
                if (!statement.exec(sql)) {
                    error = toDatabaseError(statement.lastError()).message();
                    break;
                }
            }
        }
        if (!error.isEmpty())
            db.close();
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        throw DatabaseError(QStringLiteral("Não foi possível conectar a %1: %2").arg(displayUrl(url), error));
    }
    // The false keeps Qt from trying to open the connection again on this lookup.
    return QSqlDatabase::database(name, false);
}

std::unique_ptr<Connection> Connection::open(const QString& urlText, const QString& user, const QString& password,
                                             const QString& sessionName) {
    const ConnectionUrl url = parseConnectionUrl(urlText);
    std::unique_ptr<Connection> c(new Connection);
    c->engine_ = url.engine;
    c->sessionName_ = sessionName;
    c->name_ = QStringLiteral("talmo_conn_%1").arg(++counter);
    c->user_ = user.isEmpty() ? url.user : user;
    openQtConnection(url, c->name_, user, password);
    liveConnections().insert(c.get());
    try {
        QSqlDatabase db = c->database();
        for (auto& entry : preparers())
            entry.second(db);
    } catch (const Failure&) {
        // Destroying the object closes the Qt connection and takes it off the live set before the
        // failure travels on.
        c.reset();
        throw;
    } catch (const std::exception& e) {
        // A preparer outside our failure types still fails the opening the same way.
        c.reset();
        throw DatabaseError(QString::fromUtf8(e.what()));
    }
    return c;
}

namespace {
// `key` serves as an identity to compare, and `finish` reads the remaining rows.
struct PendingReader {
    QString connectionName;
    const void* key;
    std::function<void()> finish;
};
std::vector<PendingReader>& pendingReaders() {
    static std::vector<PendingReader> readers;
    return readers;
}
} // namespace

void Connection::addPendingReader(const QString& connectionName, const void* key, std::function<void()> finish) {
    // Keeps one entry per key: registering a reader again replaces its earlier entry.
    removePendingReader(key);
    pendingReaders().push_back({connectionName, key, std::move(finish)});
}

void Connection::removePendingReader(const void* key) {
    auto& readers = pendingReaders();
    std::erase_if(readers, [key](const PendingReader& r) { return r.key == key; });
}

void Connection::finishPendingReads(const QString& connectionName) {
    // A reader removes itself once it has read everything (or failed); take
    // them one at a time, since finishing one changes the list.
    for (;;) {
        auto& readers = pendingReaders();
        const auto it = std::find_if(readers.begin(), readers.end(),
                                     [&](const PendingReader& r) { return r.connectionName == connectionName; });
        if (it == readers.end())
            return;
        // Copied out of the list because finish() may remove this very entry, which would
        // invalidate `it` and destroy the function while it runs.
        const void* key = it->key;
        const std::function<void()> finish = it->finish;
        try {
            finish();
        } catch (...) {
            // Without this, the next statement on the connection would meet the same failing
            // reader again.
            removePendingReader(key);
            throw;
        }
        // Removing the entry here, even if the reader has done so itself, makes sure the loop gets
        // ahead.
        removePendingReader(key);
    }
}

QSqlQuery Connection::execStreamed(const QString& sql, const std::vector<ParamOccurrence>& occurrences,
                                   const QVariantList& values) const {
    if (occurrences.empty())
        return exec(sql);
    if (engine_ != Engine::PostgreSQL)
        return exec(toPositional(sql, occurrences), values);
    const QSqlDatabase db = database();
    QString text;
    text.reserve(sql.size());
    // End of the last placeholder handled. The loop copies the text between placeholders, so
    // occurrences must be in ascending order without overlap: "a = :x and b = :y" with 1 and 2
    // becomes "a = 1 and b = 2".
    qsizetype pos = 0;
    for (size_t i = 0; i < occurrences.size(); ++i) {
        const ParamOccurrence& occ = occurrences[i];
        text += QStringView(sql).mid(pos, occ.start - pos);
        // An occurrence with no matching value is sent as null.
        const QVariant value = bindValue(engine_, i < size_t(values.size()) ? values[qsizetype(i)] : QVariant());
        QSqlField field(QString(), value.metaType());
        field.setValue(value);
        text += db.driver()->formatValue(field);
        pos = occ.start + occ.length;
    }
    text += QStringView(sql).mid(pos);
    // exec puts the session back to the quoting the literals were written for.
    return exec(text);
}

QSqlQuery Connection::exec(const QString& sql, const QVariantList& values) const {
    finishPendingReads(name_);
    QSqlDatabase db = database();
    if (engine_ == Engine::PostgreSQL) {
        // The driver writes bound values into its EXECUTE as literals, for
        // the reading it found at opening (standard): a session switched to
        // backslash escapes since is switched back before anything else runs.
        if (backslashEscapes(db)) {
            QSqlQuery standard(db);
            if (!standard.exec(QStringLiteral("set standard_conforming_strings = on")))
                throw toDatabaseError(standard.lastError(), standard.lastQuery());
        }
        // The driver sends the text (or its PREPARE) as a simple query, which
        // runs every statement in it; the SQLite driver refuses a second one.
        if (!holdsOneStatement(sql, Lexis{.postgres = true, .backslashEscapes = backslashEscapes(db)}))
            throw DatabaseError(QStringLiteral("Só uma instrução por vez pode ser executada"), {},
                                sql.section(u'\n', 0, 0).trimmed());
    }
    QSqlQuery q(db);
    // Has to be set before the query is prepared or run to take effect. Callers can then walk the
    // result in one direction only.
    q.setForwardOnly(true);
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        if (!q.prepare(sql))
            throw toDatabaseError(q.lastError(), sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, bindValue(engine_, values[i]));
        ok = q.exec();
    }
    if (!ok)
        throw toDatabaseError(q.lastError(), sql);
    return q;
}

bool Connection::isLive(const Connection* connection) { return connection && liveConnections().contains(connection); }

QSqlDatabase Connection::database() const { return QSqlDatabase::database(name_, false); }

Connection::~Connection() {
    liveConnections().remove(this);
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        // The name may be unregistered by now: when openQtConnection fails inside open, it has
        // removed the name before this object is destroyed.
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

} // namespace talmo::data
