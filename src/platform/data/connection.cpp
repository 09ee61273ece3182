#include "connection.h"

#include <QAtomicInteger>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <vector>

namespace talmo::data {

namespace {
QSet<const Connection*>& liveConnections() {
    static QSet<const Connection*> live;
    return live;
}
std::vector<std::pair<QString, Connection::Preparer>>& preparers() {
    static std::vector<std::pair<QString, Connection::Preparer>> list;
    return list;
}
QAtomicInteger<quint64> counter;
} // namespace

void Connection::setPreparer(const QString& key, Preparer preparer) {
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

std::unique_ptr<Connection> Connection::open(const QString& urlText, const QString& user, const QString& password,
                                             const QString& sessionName) {
    const ConnectionUrl url = parseConnectionUrl(urlText);
    std::unique_ptr<Connection> c(new Connection);
    c->engine_ = url.engine;
    c->sessionName_ = sessionName;
    c->name_ = QStringLiteral("talmo_conn_%1").arg(++counter);
    c->user_ = user.isEmpty() ? url.user : user;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(qtDriverName(url.engine), c->name_);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(c->name_);
            throw DatabaseError(QStringLiteral("Driver de banco %1 não disponível").arg(qtDriverName(url.engine)));
        }
        if (url.engine == Engine::SQLite) {
            db.setDatabaseName(url.path);
            db.setUserName(c->user_);
        } else {
            db.setHostName(url.host);
            db.setPort(url.port);
            db.setDatabaseName(url.database);
            db.setUserName(c->user_);
            db.setPassword(password.isEmpty() ? url.password : password);
            QString options = url.options;
            if (!options.contains(QStringLiteral("connect_timeout")))
                options = (options.isEmpty() ? QString() : options + u';') + QStringLiteral("connect_timeout=10");
            db.setConnectOptions(options);
        }
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!db.open())
            error = toDatabaseError(db.lastError()).message();
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(c->name_);
        throw DatabaseError(QStringLiteral("Não foi possível conectar a %1: %2").arg(displayUrl(url), error));
    }
    liveConnections().insert(c.get());
    try {
        QSqlDatabase db = c->database();
        for (auto& entry : preparers())
            entry.second(db);
    } catch (const Failure&) {
        c.reset();
        throw;
    } catch (const std::exception& e) {
        // The server side reports its set-up failures as standard exceptions.
        c.reset();
        throw DatabaseError(QString::fromUtf8(e.what()));
    }
    return c;
}

QSqlQuery Connection::exec(const QString& sql, const QVariantList& values) const {
    QSqlQuery q(database());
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
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

} // namespace talmo::data
