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

// Replaces every occurrence with '?', or with $1, $2, ... when numbered
// (PostgreSQL: its driver would turn '?' into those itself, but reading
// quotes without knowing comments, so an apostrophe in a comment would leave
// the markers after it unconverted).
QString toPositional(const QString& sql, const std::vector<ParamOccurrence>& occurrences, bool numbered = false);

// How the server reads the text of a statement.
struct Lexis {
    bool postgres = false;         // E'...' strings and $tag$...$tag$ bodies exist
    bool backslashEscapes = false; // '...' strings take backslash escapes (standard_conforming_strings off)
};

// False when a ';' outside literals, identifiers and comments is followed by
// anything but blanks, comments and further ';': the server would run a
// second statement. Text that the server could read otherwise (an open
// literal or comment) counts as more than one.
bool holdsOneStatement(const QString& sql, Lexis lexis);

} // namespace talmo::data
