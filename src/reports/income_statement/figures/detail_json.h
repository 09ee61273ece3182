#pragma once
// The documents behind a figure as JSON: the item, the caption, the line count
// and total (summed by the server), and the lines in the detail's order, each
// an object keyed by the detail's fields; dates as "yyyy-MM-dd", numbers and
// texts as in the figures' JSON. The lines are streamed: any number of them
// takes flat memory.
#include <QIODevice>

namespace talmo::income {

class IncomeDetail;
struct DetailRequest;

// Opens the request's lines (fromTables: the path the figures read) and
// writes them; false when the device refused a write.
bool writeDetailJson(IncomeDetail& detail, const DetailRequest& request, bool fromTables, const QString& caption,
                     QIODevice& out);

} // namespace talmo::income
