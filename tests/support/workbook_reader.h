#pragma once
// Reads a workbook back with an independent reader (Debian's openpyxl), so
// tests check what a spreadsheet program sees rather than what we meant.
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace talmo::test {

// One cell as the reader sees it: kind "n" number, "s" text, "b" boolean,
// "d" date (a date number format; text is the ISO date-time), "" blank.
struct ReadCell {
    QString kind;
    QString text; // texts, dates (ISO), booleans ("true"/"false")
    double number = 0;
    QString format; // number format
};

struct ReadSheet {
    QString name;
    QList<QList<ReadCell>> rows; // up to the last row the sheet holds
    QMap<int, double> widths;    // columns (from 0) with a width of their own
};

struct ReadWorkbook {
    QString error; // the reader's complaint, empty when it read the file
    QList<ReadSheet> sheets;
    QStringList names() const;
    // Blank when out of range.
    ReadCell cell(int sheet, int column, int row) const;
};

ReadWorkbook readWorkbook(const QString& path);

} // namespace talmo::test
