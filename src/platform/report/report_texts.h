#pragma once
// The words the engine itself shows: the default "page N of M" pattern and
// the viewer's captions and status lines. A report's locale carries a set
// (the Brazilian locale the Brazilian Portuguese one); a caller may hand the
// viewer its own. Defaults are neutral English.
#include "report_global.h"

#include <QString>

namespace talmo::report {

struct TALMO_REPORT_API ReportTexts {
    // %1 page number, %2 page count.
    QString pageOfPages = QStringLiteral("Page %1 of %2");
    // %1 page number: outline entries and thumbnail tips.
    QString page = QStringLiteral("Page %1");
    QString thumbnails = QStringLiteral("Thumbnails");
    QString outline = QStringLiteral("Outline");
    QString findPlaceholder = QStringLiteral("Find in the report");
    QString previousMatch = QStringLiteral("Previous match");
    QString nextMatch = QStringLiteral("Next match");
    QString notFound = QStringLiteral("Not found");
    // %1 match shown, %2 matches.
    QString matchOfMatches = QStringLiteral("%1 of %2");
    // %1 the page being laid out.
    QString generating = QStringLiteral("Generating page %1...");
    // %1 page shown, %2 pages laid out.
    QString stopped = QStringLiteral("Generation stopped: page %1 of %2");
    QString noPages = QStringLiteral("No pages");
    QString failed = QStringLiteral("The report could not be generated.");

    static ReportTexts english() { return {}; }
    static ReportTexts brazilianPortuguese();
};

} // namespace talmo::report
