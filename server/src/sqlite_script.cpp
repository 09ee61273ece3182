/*
 * Runs a text of several SQL statements one by one on an open connection, discarding rows, and
 * throws a DatabaseError at the first failure. Earlier statements keep their effect unless an
 * enclosing transaction is rolled back.
 */
#include "detail.h"

#include "app/exceptions.h"

#include <sqlite3.h>

namespace talmo::server::detail {

void runSqliteScript(sqlite3* db, const QByteArray& script, const QString& scriptName) {
    const char* tail = script.constData();
    const char* const end = tail + script.size();
    while (tail < end) {
        sqlite3_stmt* statement = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &statement, &next);
        // A stretch of blanks or comments compiles to SQLITE_OK with a null statement, leaving
        // nothing to step.
        if (rc == SQLITE_OK && statement) {
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK) {
            // Copy the message before sqlite3_finalize, which can replace it.
            const QString error = QString::fromUtf8(sqlite3_errmsg(db));
            const QString where =
                QString::fromUtf8(tail, static_cast<int>(qMin<qsizetype>(end - tail, 300))).simplified().left(200);
            sqlite3_finalize(statement);
            throw DatabaseError(QStringLiteral("%1: %2 (at: %3)").arg(scriptName, error, where), QString::number(rc),
                                where);
        }
        sqlite3_finalize(statement);
        if (!next || next == tail)
            break;
        tail = next;
    }
}

} // namespace talmo::server::detail
