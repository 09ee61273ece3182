#pragma once
// Builds a report template from its layout resource (JSON): page settings,
// bands, groups, child reports and objects with the names the handlers and
// the run look them up by. Unknown object types, references or enumerated
// values (paper, unit, orientation, line position and style, alignment...)
// fail loudly, naming the layout, so a typo in the layout never prints a
// silently different report.
#include "report_global.h"
#include "report_template.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace talmo::report {

// A pipeline the layout reads: its name in the template, the name the
// engine shows, the statement it reads and the fields it expects, in order.
struct PipelineDef {
    QString name;
    QString userName;
    QString dataset;
    QStringList fields;
};

struct LoadedLayout {
    std::unique_ptr<Report> report;
    std::vector<PipelineDef> pipelines;
    // Settings the engine does not act on (archive file, outline...), kept
    // so the window and exports can read them.
    QJsonObject settings;
};

// Throws talmo::Failure when the text is no valid layout; the message names
// the layout by source (a file or resource name), else by its "name" key.
TALMO_REPORT_API LoadedLayout loadLayout(const QByteArray& json, const QString& source = {});
// Loads a layout from a file or a Qt resource path.
TALMO_REPORT_API LoadedLayout loadLayoutFile(const QString& path);

} // namespace talmo::report
