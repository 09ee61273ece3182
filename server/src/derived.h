#pragma once
// Triggers and refresh of the report's derived tables.
#include "data/dialect.h"

#include <QSqlDatabase>

struct sqlite3;

namespace talmo::server::detail {

// Creates (anew) the triggers that note changed keys on every source table;
// on PostgreSQL also the refresh function atualizar_derivados().
void installDerivedTriggers(QSqlDatabase& db, data::Engine engine);

// SQLite's atualizar_derivados(): runs the refresh on the same connection.
void registerDerivedFunction(sqlite3* db);

} // namespace talmo::server::detail
