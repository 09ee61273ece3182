#pragma once
// The figures as JSON: each statement a list of rows in the statement's
// order, each row an object keyed by the column names in upper case, in the
// statement's column order; numbers as JSON numbers, absent values as null.
//
// Numbers are written with at most 9 decimals and 12 significant digits: the
// engines compute in exact decimals (PostgreSQL) or binary doubles (SQLite),
// and the digits beyond are noise of the latter (a difference of two large
// amounts, a sum of many).
#include "data/dataset.h"

#include <QByteArray>
#include <QString>

namespace talmo::income {

class IncomeFigures;

// What a statement's value is, for the outputs: absent, a number (also the
// text of a numeric column, as PostgreSQL's numerics may come), a boolean, a
// date-time, or text. *number is set for a number.
enum class ValueKind { Absent, Number, Boolean, DateTime, Text };
ValueKind valueKind(const QVariant& value, data::FieldType type, double* number);

QByteArray jsonNumber(double value);
QByteArray jsonString(const QString& text);
// One value of a dataset as JSON (null, number, boolean or string).
QByteArray jsonValue(const QVariant& value, data::FieldType type);

// "[ {row}, ... ]" of every row of an open dataset; the cursor does not move.
QByteArray datasetJson(const data::Dataset& dataset, int indent = 2);

// One object with the five statements under their names.
QByteArray figuresJson(IncomeFigures& figures);

} // namespace talmo::income
