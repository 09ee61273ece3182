#pragma once
// Triggers and refresh of the report's derived tables.
#include "data/dialect.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>

struct sqlite3;

namespace talmo::server::detail {

// Before the installation scripts: drops every derived table whose definition
// (its table and indexes, its part of the refresh) changed since it was made,
// so that the scripts make it anew. Returns the tables to fill.
QStringList dropChangedDerivedTables(QSqlDatabase& db, data::Engine engine);

// After them: notes those tables for a whole rebuild at the next refresh and
// keeps the fingerprints of every definition.
void noteDerivedRebuilds(QSqlDatabase& db, data::Engine engine, const QStringList& tables);

// Creates (anew) the triggers that note changed keys on every source table;
// on PostgreSQL also the refresh function atualizar_derivados().
void installDerivedTriggers(QSqlDatabase& db, data::Engine engine);

// Drops those triggers and records that the site keeps no derived rows;
// derivados_estado() then says 'desligado'.
void removeDerivedTriggers(QSqlDatabase& db, data::Engine engine);

// The refresh made from the defining statements (common/derived/atualizar.sql):
// before each, the keys its noted changes reach and their rows away. The
// triggers' notes come from the same statements. Throws talmo::Failure when a
// statement reads a table whose changes could not reach its keys (no notes
// kept in its schema, joined to nothing or on no key column) or names a
// column without its table's alias.
QByteArray refreshFromDefinitions(const QByteArray& definitions);

// SQLite's atualizar_derivados(): runs the refresh on the same connection.
void registerDerivedFunction(sqlite3* db);

} // namespace talmo::server::detail
