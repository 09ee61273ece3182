/*
 * A combo box that lists the rows of a dataset and keeps the chosen key apart from the list, so
 * the choice survives a reload. Each item shows the list field and carries the key field as its
 * data. A user's pick and a key set by code both go through setKeyValue, which selects the item
 * and moves the dataset to the same row.
 */
#include "db_lookup_combo.h"

#include "data/dataset.h"

namespace talmo::income {

namespace {

// Keys come back from the server as integers, floats or text depending on
// the engine; two keys are the same company when their numbers are equal.
bool sameKey(const QVariant& a, const QVariant& b) {
    // A null key matches no row, so clearing the key leaves nothing selected.
    if (a.isNull() || b.isNull())
        return false;
    bool okA = false, okB = false;
    const double x = a.toString().trimmed().toDouble(&okA);
    const double y = b.toString().trimmed().toDouble(&okB);
    // Compared as numbers, 7, 7.0 and the text "007" are one key.
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setMaxVisibleItems(12);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (loading_ || index < 0)
            return;
        setKeyValue(itemData(index));
    });
}

void TDBLookupComboBox::setListSource(data::DataSource* source) {
    // Without this, changes in the former source would still reload the list.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &data::DataSource::dataChanged, this, [this] { reload(); });
    reload();
}

void TDBLookupComboBox::reload() {
    loading_ = true;
    clear();
    data::Dataset* ds = source_ ? source_->dataset() : nullptr;
    if (ds && ds->active()) {
        const data::Field* key = ds->findField(keyField_);
        const data::Field* text = ds->findField(listField_);
        // The list stays empty when either field is missing.
        if (key && text) {
            for (int row = 0; row < ds->recordCount(); ++row)
                addItem(ds->valueAt(row, text->index()).toString(), ds->valueAt(row, key->index()));
        }
    }
    loading_ = false;
    // A key absent from the new rows shows as no selection but is kept, so a later reload can find
    // it again.
    showKey();
}

int TDBLookupComboBox::rowOf(const QVariant& key) const {
    for (int i = 0; i < count(); ++i)
        if (sameKey(itemData(i), key))
            return i;
    return -1;
}

void TDBLookupComboBox::showKey() {
    const int row = rowOf(keyValue_);
    loading_ = true;
    setCurrentIndex(row);
    // Items are added in row order, so the item index is also the record number.
    loading_ = false;
    // The list's current row follows the chosen key (the report header reads it).
    if (row >= 0 && source_ && source_->dataset() && source_->dataset()->recNo() != row)
        source_->dataset()->setRecNo(row);
}

void TDBLookupComboBox::setKeyValue(const QVariant& key) {
    const bool changed = !(key.isNull() && keyValue_.isNull()) && key != keyValue_;
    keyValue_ = key;
    // The dataset moves before the signal goes out, so receivers already read the chosen row.
    showKey();
    if (changed)
        emit keyValueChanged(keyValue_);
}

} // namespace talmo::income
