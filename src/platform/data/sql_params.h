#pragma once
// Finds the named parameters (":name") of a statement, outside string
// literals, quoted identifiers, comments and "::" casts.
#include <QString>
#include <QStringList>
#include <vector>

namespace talmo::data {

struct ParamOccurrence {
    qsizetype start;  // index of ':'
    qsizetype length; // ':' plus the name
    QString name;     // as written
};

std::vector<ParamOccurrence> findParams(const QString& sql);

// Replaces every occurrence with '?' and returns the names in order of use.
QString toPositional(const QString& sql, const std::vector<ParamOccurrence>& occurrences);

} // namespace talmo::data
