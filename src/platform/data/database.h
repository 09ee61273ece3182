#pragma once
// Database component: a named alias through which queries reach one
// connection. It either adopts a connection opened elsewhere (a handle) or
// opens one of its own from its parameter list, running after-connect then.
#include "connection.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

namespace talmo::data {

class Dataset;

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    // Alias names are unique per process and matched without regard to case.
    static Database* findByAlias(const QString& alias);
    void setAliasName(const QString& alias);
    const QString& aliasName() const { return alias_; }

    void setDriverName(const QString& driver) { driver_ = driver; }
    const QString& driverName() const { return driver_; }
    void setLoginPrompt(bool prompt) { loginPrompt_ = prompt; }
    bool loginPrompt() const { return loginPrompt_; }
    void setSessionName(const QString& session) { session_ = session; }
    const QString& sessionName() const { return session_; }

    // NAME=VALUE lines. Can change only while the component holds no handle.
    const QStringList& params() const { return params_; }
    void setParams(const QStringList& params);
    // Value of the first line whose name matches without regard to case;
    // found is false when there is none.
    QString paramValue(const QString& name, bool* found = nullptr) const;

    // Runs right after the component opened a connection of its own.
    std::function<void(Database&)> afterConnect;

    // The connection held: adopted or owned; nullptr when none.
    Connection* handle() const { return connection_; }
    // Adopts a connection opened elsewhere (nullptr lets go of the current
    // one). Opens nothing and runs no after-connect; letting go does not close
    // it. Throws DatabaseError for a handle that is not an open connection of
    // this layer or belongs to another session.
    void setHandle(Connection* connection);
    bool adopted() const { return connection_ && !owned_; }

    bool connected() const { return connection_ != nullptr; }
    // Opens a connection of its own from the parameters when it holds none:
    // SERVER NAME (a URL), USER NAME, PASSWORD.
    void open();
    // Closes every open dataset on it, then lets go of an adopted handle or
    // closes its own connection.
    void close();
    // The connection, opening one of its own when needed.
    Connection& connection();

    void closeDatasets();
    void registerDataset(Dataset* dataset);
    void unregisterDataset(Dataset* dataset);
    int openDatasetCount() const { return int(datasets_.size()); }

signals:
    void connectedChanged(bool connected);

private:
    QString alias_;
    QString driver_;
    QString session_ = QStringLiteral("Default");
    bool loginPrompt_ = false;
    QStringList params_;
    Connection* connection_ = nullptr;
    std::unique_ptr<Connection> own_;
    bool owned_ = false;
    QSet<Dataset*> datasets_;
};

} // namespace talmo::data
