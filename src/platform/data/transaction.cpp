#include "transaction.h"

#include "connection.h"
#include "dialect.h"

#include <QSqlError>
#include <QSqlQuery>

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

Transaction::Transaction(const QSqlDatabase& db, TransactionKind kind) : db_(db) {
    Connection::finishPendingReads(db_.connectionName());
    const QString begin = beginStatement(engineOf(db_), kind);
    if (begin.isEmpty()) {
        if (!db_.transaction())
            throw transactionError(db_, QStringLiteral("begin"),
                                   QStringLiteral("Não foi possível iniciar a transação"));
        return;
    }
    // The drivers end a transaction with plain COMMIT / ROLLBACK whoever began it.
    QSqlQuery query(db_);
    if (!query.exec(begin)) {
        const DatabaseError error = toDatabaseError(query.lastError(), begin);
        throw error.message().isEmpty()
            ? DatabaseError(QStringLiteral("Não foi possível iniciar a transação"), error.code(), begin)
            : error;
    }
    if (kind == TransactionKind::Snapshot && engineOf(db_) == Engine::SQLite)
        holdEveryFile(query);
}

// An SQLite snapshot over attached files: the read lock of each file is taken
// at once, in the order the files were attached, which is the order in which
// a committing writer locks them. Taken one by one as statements happen to
// read them, a reader could hold one file and wait for another that a writer
// holds while the writer waits for the first, both until the busy timeout.
void Transaction::holdEveryFile(QSqlQuery& query) {
    QStringList reads;
    if (query.exec(QStringLiteral("PRAGMA database_list")))
        while (query.next())
            if (query.value(1).toString() != QLatin1String("temp") && !query.value(2).toString().isEmpty())
                reads << QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master")
                             .arg(query.value(1).toString().replace(u'"', QStringLiteral("\"\"")));
    query.finish();
    if (reads.isEmpty())
        return;
    const QString sql = reads.join(QStringLiteral(" UNION ALL "));
    if (!query.exec(sql)) {
        const DatabaseError error = toDatabaseError(query.lastError(), sql);
        db_.rollback();
        throw error;
    }
    while (query.next()) {
    }
    query.finish();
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
