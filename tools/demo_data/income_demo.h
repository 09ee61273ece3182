#pragma once
// Demo and scale data for the income statement: a year (2025) of a goods
// distributor, generated from a fixed seed so that every run gives the same
// rows. Fills the report's tables of a database whose schema is installed;
// the companies themselves are expected (codes 1 and 2 are added when
// missing). The report's earlier rows are removed first.
#include <QSqlDatabase>
#include <vector>

namespace talmo::income::demo {

struct Options {
    // 0: the demo year, small but reaching every line of the report for
    // companies 1 and 2. N >= 1: a mid-size distributor, at N = 1 about
    // 5,000 materials in four warehouses, 50,000 entry items, 100,000
    // receivables with notes and items, 30,000 payables, 200,000 bank
    // movements and 1,000,000 stock movements; counts grow linearly with N.
    double scale = 0;
    unsigned long long seed = 2025;
};

struct Summary {
    long long rows = 0; // rows inserted in all
    long long stockMovements = 0;
    long long receivables = 0;
    long long payables = 0;
    long long bankMovements = 0;
    long long entryItems = 0;
    long long materials = 0;
};

// Runs in one transaction; throws DatabaseError with the server's text.
Summary populate(QSqlDatabase& db, const Options& options);

// The report's tables that populate empties first, children first.
const std::vector<const char*>& reportTables();

} // namespace talmo::income::demo
