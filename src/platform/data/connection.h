#pragma once
// An open connection of our data layer. Its address is the opaque handle that
// a host hands to a database component: the component can check that the
// handle is one of ours and still open before it adopts it.
#include "dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QString>
#include <functional>
#include <memory>

namespace talmo::data {

class Connection {
public:
    // Runs on every connection right after it opened (schemas, functions,
    // session settings of the server side). Registered once per key.
    using Preparer = std::function<void(QSqlDatabase&)>;
    static void setPreparer(const QString& key, Preparer preparer);
    static void removePreparer(const QString& key);

    // Opens a connection; user and password, when given, override the URL's.
    // Throws DatabaseError with the server's text when it cannot connect.
    static std::unique_ptr<Connection> open(const QString& url, const QString& user = {},
                                            const QString& password = {},
                                            const QString& sessionName = QStringLiteral("Default"));

    // True when the address is a connection of this layer that is still open.
    static bool isLive(const Connection* connection);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs a statement with positional '?' values, bound through the dialect.
    // A statement without values runs unprepared (PostgreSQL cannot prepare
    // SET). Throws DatabaseError with the server's text.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const;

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
