#include "transaction.h"

#include "connection.h"
#include "dialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>

namespace talmo::data {

namespace {

// The driver gives no text when the connection is not open.
DatabaseError transactionError(const QSqlDatabase& db, const QString& statement, const QString& fallback) {
    const DatabaseError error = toDatabaseError(db.lastError(), statement);
    if (!error.message().isEmpty())
        return error;
    return DatabaseError(fallback, error.code(), statement);
}

// ---- SQLite: a stale page cache let go before a lock is taken ---------------
//
// In a file with a rollback journal, a connection that takes its read lock
// after another one committed finds the file changed and drops its whole page
// cache while holding that lock; a report's cache is hundreds of megabytes,
// and a writer wanting to commit waits the while (about 0.1 s at four times
// the demo year). The file's change counter (header bytes 24 to 27, read
// without a lock) tells beforehand: when it moved since this connection last
// ended a transaction, the file's cache is emptied first, which needs no lock.
// A commit in between is no worse than before: the cache is then dropped
// under the lock, as always. WAL files keep their counter, so nothing happens.
// This connection's own writes outside a transaction (the host's, on the
// connection it lent) move the counter too but leave the cache valid. Every
// commit moves the counter by one; the file's data version (per file, read
// without a lock) moves by one for each commit this connection made or saw.
// The cache is let go only when the counter moved by more: some other
// connection's commit was not seen. Letting go of a valid cache costs the
// next read its pages, never a figure.

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (engineOf(db) != Engine::SQLite || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Per attached file: the change counter in its header, and the data version
// of this connection's pager.
struct FileState {
    unsigned counter = 0;
    unsigned version = 0;
};

// The attached files by schema name, and their states as read now.
std::map<std::string, FileState> changeCounters(sqlite3* db) {
    std::map<std::string, FileState> out;
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &list, nullptr) != SQLITE_OK) {
        sqlite3_finalize(list);
        return out;
    }
    while (sqlite3_step(list) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
        const auto* file = reinterpret_cast<const char*>(sqlite3_column_text(list, 2));
        if (!name || !file || !*file || std::string(name) == "temp")
            continue;
        sqlite3_file* handle = nullptr;
        if (sqlite3_file_control(db, name, SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK || !handle
            || !handle->pMethods)
            continue;
        unsigned char bytes[4] = {};
        if (handle->pMethods->xRead(handle, bytes, 4, 24) != SQLITE_OK)
            continue; // an empty file, or one that cannot be read: its lock will say
        FileState state;
        state.counter = unsigned(bytes[0]) << 24 | unsigned(bytes[1]) << 16 | unsigned(bytes[2]) << 8 | bytes[3];
        if (sqlite3_file_control(db, name, SQLITE_FCNTL_DATA_VERSION, &state.version) != SQLITE_OK)
            continue;
        out[name] = state;
    }
    sqlite3_finalize(list);
    return out;
}

std::mutex countersMutex;
std::map<sqlite3*, std::map<std::string, FileState>> lastSeen; // per connection, at its last transaction's end

void runPragma(sqlite3* db, const std::string& sql) {
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

void releaseStaleCaches(sqlite3* db) {
    std::map<std::string, FileState> before;
    {
        std::lock_guard lock(countersMutex);
        const auto it = lastSeen.find(db);
        if (it == lastSeen.end())
            return;
        before = it->second;
    }
    for (const auto& [schema, now] : changeCounters(db)) {
        const auto seen = before.find(schema);
        // Unknown, or every commit since made or seen by this connection.
        if (seen == before.end() || now.counter - seen->second.counter <= now.version - seen->second.version)
            continue;
        // The cache size as set, read without touching the file; emptied, then set back.
        std::string quoted = "\"";
        for (const char c : schema)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += '"';
        sqlite3_stmt* get = nullptr;
        int size = 0;
        const std::string read = "PRAGMA " + quoted + ".cache_size";
        if (sqlite3_prepare_v2(db, read.c_str(), -1, &get, nullptr) == SQLITE_OK && sqlite3_step(get) == SQLITE_ROW)
            size = sqlite3_column_int(get, 0);
        sqlite3_finalize(get);
        if (size == 0)
            continue;
        runPragma(db, "PRAGMA " + quoted + ".cache_size = 0");
        runPragma(db, "PRAGMA " + quoted + ".cache_size = " + std::to_string(size));
    }
}

void rememberCounters(const QSqlDatabase& db) {
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return;
    auto seen = changeCounters(handle);
    std::lock_guard lock(countersMutex);
    lastSeen[handle] = std::move(seen);
}

} // namespace

Transaction::Transaction(const QSqlDatabase& db, TransactionKind kind) : db_(db) {
    Connection::finishPendingReads(db_.connectionName());
    if (sqlite3* handle = sqliteHandle(db_))
        releaseStaleCaches(handle);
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
    rememberCounters(db_);
}

void Transaction::commit() {
    Connection::finishPendingReads(db_.connectionName());
    if (!db_.commit())
        throw transactionError(db_, QStringLiteral("commit"), QStringLiteral("Não foi possível gravar a transação"));
    committed_ = true;
    rememberCounters(db_);
}

} // namespace talmo::data
