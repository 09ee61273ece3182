/*
 * Provides lookup by field name on top of a cursor's index lookup, and a cursor over rows held in
 * memory. Column names are matched in upper case, so their case does not matter.
 */
#include "data_cursor.h"

namespace talmo::report {

DataCursor::~DataCursor() = default;

QVariant DataCursor::value(const QString& field) const {
    const int i = fieldIndex(field);
    return i < 0 ? QVariant() : value(i);
}

MemoryCursor::MemoryCursor(const QStringList& columns, QList<QVariantList> rows)
    : columns_(columns), rows_(std::move(rows)) {
    for (int i = 0; i < columns_.size(); ++i)
        index_.insert(columns_[i].toUpper(), i);
    eof_ = rows_.isEmpty();
}

void MemoryCursor::addRow(QVariantList row) {
    rows_.append(std::move(row));
    // Only the first row positions the cursor; later appends leave it where it is.
    if (rows_.size() == 1) {
        pos_ = 0;
        eof_ = false;
    }
}

void MemoryCursor::clear() {
    rows_.clear();
    pos_ = 0;
    eof_ = true;
}

void MemoryCursor::first() {
    pos_ = 0;
    eof_ = rows_.isEmpty();
}

bool MemoryCursor::next() {
    if (pos_ + 1 < rows_.size()) {
        ++pos_;
        return true;
    }
    // The position stays on the last row, so value() still reads that row after the end.
    eof_ = true;
    return false;
}

int MemoryCursor::fieldIndex(const QString& name) const { return index_.value(name.toUpper(), -1); }

QVariant MemoryCursor::value(int field) const {
    if (rows_.isEmpty() || field < 0)
        return {};
    const QVariantList& row = rows_[pos_];
    // A row shorter than the column list gives an invalid QVariant for its missing cells.
    return field < row.size() ? row[field] : QVariant();
}

bool MemoryCursor::seek(int position) {
    if (position < 0 || position >= rows_.size())
        return false;
    pos_ = position;
    eof_ = false;
    return true;
}

} // namespace talmo::report
