#pragma once
// The demo data set: companies with logos and company permissions of a few
// database users. Safe to load again: rows are updated, not duplicated.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace talmo::demo {

struct DemoSummary {
    int companies = 0;
    QString demoUser;            // the user of the loading connection
    QStringList permissionLines; // "USER: 1, 2, 7"
};

// Runs in one transaction; throws DatabaseError with the server's text.
DemoSummary loadDemoData(QSqlDatabase& db);

} // namespace talmo::demo
