#include "functions_report.h"

namespace talmo::server {

void registerReportFunctions(sqlite3* /*db*/) {}

} // namespace talmo::server
