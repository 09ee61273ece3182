#pragma once
// A transaction that rolls back unless committed. Begins in the constructor;
// leaving the scope without commit(), by an exception or an early return,
// rolls back, so a half-done piece of work never stays behind.
#include "dialect.h"

#include <QSqlDatabase>

class QSqlQuery;

namespace talmo::data {

class Transaction {
public:
    // Throws DatabaseError when the connection cannot begin a transaction.
    explicit Transaction(const QSqlDatabase& db, TransactionKind kind = TransactionKind::Plain);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DatabaseError with the server's text when the commit fails; the
    // work is then rolled back when the scope ends (SQLite keeps a
    // transaction open after a refused commit).
    void commit();

private:
    void holdEveryFile(QSqlQuery& query);

    QSqlDatabase db_;
    bool committed_ = false;
};

} // namespace talmo::data
