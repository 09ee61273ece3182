#pragma once
// An open connection of our data layer. Its address is the opaque handle that
// a host hands to a database component: the component can check that the
// handle is one of ours and still open before it adopts it.
#include "dialect.h"
#include "sql_params.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QString>
#include <functional>
#include <memory>

namespace talmo::data {

// How long a statement waits for a lock held by another session before it
// fails: TALMO_LOCK_TIMEOUT in seconds (fractions allowed), else 30 s.
int lockTimeoutMs();
// How long opening a PostgreSQL connection may take: TALMO_CONNECT_TIMEOUT
// in whole seconds, else 10 s. A connect_timeout option of the URL wins.
int connectTimeoutSeconds();

// Adds and opens the Qt connection `name` the way all our programs open one:
// an SQLite file must exist already (opening creates nothing), PostgreSQL
// gives up connecting after connectTimeoutSeconds(), and on both statements
// wait for locks at most lockTimeoutMs(). User and password, when given,
// override the URL's. Throws DatabaseError and removes the Qt connection on
// failure; the message never holds the password.
QSqlDatabase openQtConnection(const ConnectionUrl& url, const QString& name, const QString& user = {},
                              const QString& password = {});

class Connection {
public:
    // Runs on every connection right after it opened (schemas, functions,
    // session settings of the server side). Registered once per key.
    using Preparer = std::function<void(QSqlDatabase&)>;
    static void setPreparer(const QString& key, Preparer preparer);
    static void removePreparer(const QString& key);

    // Opens a connection; user and password, when given, override the URL's.
    // Throws DatabaseError with the server's text when it cannot connect.
    static std::unique_ptr<Connection> open(const QString& url, const QString& user = {}, const QString& password = {},
                                            const QString& sessionName = QStringLiteral("Default"));

    // True when the address is a connection of this layer that is still open.
    static bool isLive(const Connection* connection);

    // A reader still holding the unread rows of a statement on the Qt
    // connection `connectionName` (a query read on demand). PostgreSQL
    // streams one result per connection and a new statement would discard
    // it, so every statement and transaction step first lets such readers
    // read the rest (`finish`). The same holds on SQLite, so that both
    // engines behave alike. `key` identifies the reader for removal.
    static void addPendingReader(const QString& connectionName, const void* key, std::function<void()> finish);
    static void removePendingReader(const void* key);
    static void finishPendingReads(const QString& connectionName);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs a statement with positional '?' values, bound through the dialect.
    // A statement without values runs unprepared (PostgreSQL cannot prepare
    // SET). Text holding a second statement is refused before it is sent.
    // Throws DatabaseError with the server's text.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const;
    // The same for a statement read as the server sends its rows, with
    // ':name' values at `occurrences`. The PostgreSQL driver streams only a
    // statement it does not prepare, so there each value goes in as the
    // literal the driver would write into its EXECUTE; elsewhere it is bound.
    QSqlQuery execStreamed(const QString& sql, const std::vector<ParamOccurrence>& occurrences,
                           const QVariantList& values) const;

    Engine engine() const { return engine_; }
    const QString& sessionName() const { return sessionName_; }
    QSqlDatabase database() const;
    const QString& connectionName() const { return name_; }
    // The user the connection logged in as (SQLite: the configured name).
    const QString& userName() const { return user_; }

private:
    Connection() = default;
    Engine engine_ = Engine::SQLite;
    QString name_;
    QString sessionName_;
    QString user_;
};

} // namespace talmo::data
