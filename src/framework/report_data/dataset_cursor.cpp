/*
 * Walks the rows a dataset already holds with its own row number and end flag, leaving the
 * dataset's current row alone. The row count is asked again each time, so a null or inactive
 * dataset reads as empty.
 */
#include "dataset_cursor.h"

#include "data/dataset.h"

namespace talmo::report_data {

DatasetCursor::DatasetCursor(const data::Dataset* dataset) { setDataset(dataset); }

void DatasetCursor::setDataset(const data::Dataset* dataset) {
    dataset_ = dataset;
    pos_ = 0;
    eof_ = rows() == 0;
}

int DatasetCursor::rows() const { return dataset_ && dataset_->active() ? dataset_->recordCount() : 0; }

void DatasetCursor::first() {
    pos_ = 0;
    eof_ = rows() == 0;
}

bool DatasetCursor::next() {
    // With 3 rows the position goes 0, 1, 2; a further call returns false and raises the end flag
    // but stays at 2.
    if (pos_ + 1 < rows()) {
        ++pos_;
        return true;
    }
    eof_ = true;
    return false;
}

int DatasetCursor::fieldIndex(const QString& name) const {
    if (!dataset_)
        return -1;
    const data::Field* f = dataset_->findField(name);
    return f ? f->index() : -1;
}

int DatasetCursor::fieldCount() const { return dataset_ ? dataset_->fieldCount() : 0; }

QVariant DatasetCursor::value(int field) const {
    if (field < 0 || field >= fieldCount() || pos_ >= rows())
        return {};
    return dataset_->valueAt(pos_, field);
}

int DatasetCursor::recordCount() const { return rows(); }

bool DatasetCursor::seek(int position) {
    if (position < 0 || position >= rows())
        return false;
    pos_ = position;
    eof_ = false;
    return true;
}

} // namespace talmo::report_data
