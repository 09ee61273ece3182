#include "transaction.h"

#include "connection.h"
#include "dialect.h"

namespace talmo::data {

namespace {

// The driver gives no text when the connection is not open.
DatabaseError transactionError(const QSqlDatabase& db, const QString& statement, const QString& fallback) {
    const DatabaseError error = toDatabaseError(db.lastError(), statement);
    if (!error.message().isEmpty())
        return error;
    return DatabaseError(fallback, error.code(), statement);
}

} // namespace

Transaction::Transaction(const QSqlDatabase& db) : db_(db) {
    Connection::finishPendingReads(db_.connectionName());
    if (!db_.transaction())
        throw transactionError(db_, QStringLiteral("begin"), QStringLiteral("Não foi possível iniciar a transação"));
}

Transaction::~Transaction() {
    if (committed_)
        return;
    try {
        Connection::finishPendingReads(db_.connectionName());
    } catch (...) { // NOLINT(bugprone-empty-catch): a destructor rolls back whatever happens
    }
    db_.rollback();
}

void Transaction::commit() {
    Connection::finishPendingReads(db_.connectionName());
    if (!db_.commit())
        throw transactionError(db_, QStringLiteral("commit"), QStringLiteral("Não foi possível gravar a transação"));
    committed_ = true;
}

} // namespace talmo::data
