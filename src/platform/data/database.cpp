/*
 * Puts a process-wide alias in front of one connection and tracks the datasets open on it. The
 * connection is either borrowed through setHandle or built by open from the parameter lines;
 * connection_ points to it in both cases, while own_ holds just one opened here and owned_ tells
 * the two apart. Letting go follows a fixed order: datasets close while the connection still
 * exists, then the pointer is cleared, an own connection is destroyed and connectedChanged(false)
 * is emitted. connection() opens on demand.
 */
#include "database.h"

#include "dataset.h"

#include <QHash>

namespace talmo::data {

namespace {
QHash<QString, Database*>& aliases() {
    static QHash<QString, Database*> map;
    return map;
}
} // namespace

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() {
    close();
    // The entry can belong to another component, because setAliasName stores the name before it
    // finds it taken. The comparison keeps that component registered.
    if (!alias_.isEmpty() && aliases().value(alias_.toLower()) == this)
        aliases().remove(alias_.toLower());
}

Database* Database::findByAlias(const QString& alias) { return aliases().value(alias.toLower(), nullptr); }

void Database::setAliasName(const QString& alias) {
    if (!alias_.isEmpty() && aliases().value(alias_.toLower()) == this)
        aliases().remove(alias_.toLower());
    alias_ = alias;
    if (!alias_.isEmpty()) {
        Database* other = aliases().value(alias_.toLower(), nullptr);
        if (other && other != this)
            throw Failure(QStringLiteral("O apelido de banco '%1' já está em uso").arg(alias));
        aliases().insert(alias_.toLower(), this);
    }
}

void Database::setParams(const QStringList& params) {
    if (connection_)
        throw Failure(
            QStringLiteral("Os parâmetros do banco '%1' não podem mudar enquanto ele está conectado").arg(alias_));
    params_ = params;
}

QString Database::paramValue(const QString& name, bool* found) const {
    for (const QString& line : params_) {
        // Splits at the first '=' alone, so "PASSWORD=a=b" yields "a=b". The value keeps its
        // spaces, and a line without '=' is a name with an empty value.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line : line.left(eq);
        if (key.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return eq < 0 ? QString() : line.mid(eq + 1);
        }
    }
    if (found)
        *found = false;
    return {};
}

void Database::setHandle(Connection* connection) {
    // Adopting the handle already borrowed is no change, so its datasets stay open.
    if (connection == connection_ && !owned_)
        return;
    if (connection_) {
        closeDatasets();
        connection_ = nullptr;
        own_.reset();
        owned_ = false;
        emit connectedChanged(false);
    }
    if (!connection)
        return;
    // Must come before sessionName(), which reads the object. The previous connection has been let
    // go by now, so a refused handle leaves the component disconnected.
    if (!Connection::isLive(connection))
        throw DatabaseError(QStringLiteral("Handle de banco inválido: não é uma conexão aberta"));
    if (connection->sessionName().compare(session_, Qt::CaseInsensitive) != 0)
        throw DatabaseError(
            QStringLiteral("Handle de banco inválido: pertence à sessão '%1'").arg(connection->sessionName()));
    connection_ = connection;
    owned_ = false;
    emit connectedChanged(true);
}

void Database::open() {
    if (connection_)
        return;
    const QString url = paramValue(QStringLiteral("SERVER NAME"));
    if (url.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Banco '%1' sem servidor configurado (SERVER NAME)").arg(alias_));
    own_ = Connection::open(url.trimmed(), paramValue(QStringLiteral("USER NAME")),
                            paramValue(QStringLiteral("PASSWORD")), session_);
    // Set before afterConnect runs, so queries made by that hook find this connection and do not
    // open another.
    connection_ = own_.get();
    owned_ = true;
    emit connectedChanged(true);
    // A failing set-up leaves the connection open; the failure goes to the
    // code whose query made us connect.
    if (afterConnect)
        afterConnect(*this);
}

void Database::close() {
    closeDatasets();
    if (!connection_)
        return;
    connection_ = nullptr;
    own_.reset();
    owned_ = false;
    emit connectedChanged(false);
}

Connection& Database::connection() {
    if (!connection_)
        open();
    // The host may have closed the connection it handed over.
    if (!Connection::isLive(connection_))
        throw DatabaseError(QStringLiteral("A conexão do banco '%1' foi fechada").arg(alias_));
    return *connection_;
}

void Database::closeDatasets() {
    // Loops over a copy: a dataset that unregisters itself while closing would otherwise change
    // the set during the loop.
    const auto open = datasets_;
    for (Dataset* ds : open)
        ds->close();
    datasets_.clear();
}

void Database::registerDataset(Dataset* dataset) { datasets_.insert(dataset); }
void Database::unregisterDataset(Dataset* dataset) { datasets_.remove(dataset); }

} // namespace talmo::data
