#pragma once
// SQLite functions that the report statements need; registered on every
// connection after the base functions.
struct sqlite3;

namespace talmo::server {

void registerReportFunctions(sqlite3* db);

} // namespace talmo::server
