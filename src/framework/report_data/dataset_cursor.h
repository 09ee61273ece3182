#pragma once
// A report pipeline over a dataset of the data layer, for any report. It
// reads the rows the dataset holds and never opens, closes or moves it, so
// the report can be generated again (preview pages, printing from the
// preview) without disturbing the window's current rows.
#include "report/data_cursor.h"

#include <QPointer>

namespace talmo::data {
class Dataset;
}

namespace talmo::report_data {

class DatasetCursor : public report::DataCursor {
public:
    explicit DatasetCursor(const data::Dataset* dataset = nullptr);

    void setDataset(const data::Dataset* dataset);
    const data::Dataset* dataset() const { return dataset_; }

    void first() override;
    bool next() override;
    bool eof() const override { return eof_; }
    int fieldIndex(const QString& name) const override;
    int fieldCount() const override;
    QVariant value(int field) const override;
    using report::DataCursor::value;
    int recordCount() const override;
    int position() const override { return pos_; }
    bool seek(int position) override;

private:
    // An inactive or vanished dataset reads as empty.
    int rows() const;

    const data::Dataset* dataset_ = nullptr;
    int pos_ = 0;
    bool eof_ = true;
};

} // namespace talmo::report_data
