#pragma once
// The engine reads rows through this cursor. A cursor does not open or
// close its data: it reads what is there.
#include "report_global.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace talmo::report {

class TALMO_REPORT_API DataCursor {
public:
    virtual ~DataCursor();

    // Moves to the first row; with no rows eof() becomes true.
    virtual void first() = 0;
    // Moves to the next row. Past the last row it returns false, eof()
    // becomes true and the values stay those of the last row (group footers
    // and closing events read them).
    virtual bool next() = 0;
    virtual bool eof() const = 0;
    // Field position by name, without regard to case; -1 when unknown.
    virtual int fieldIndex(const QString& name) const = 0;
    virtual int fieldCount() const = 0;
    virtual QVariant value(int field) const = 0;

    // Optional: -1 when unknown.
    virtual int recordCount() const { return -1; }
    // Optional bookmark support, used to look ahead for keep-together.
    virtual int position() const { return -1; }
    virtual bool seek(int /*position*/) { return false; }

    QVariant value(const QString& field) const;
};

// Rows kept in memory: tests, benchmarks, small computed lists.
class TALMO_REPORT_API MemoryCursor : public DataCursor {
public:
    explicit MemoryCursor(const QStringList& columns, QList<QVariantList> rows = {});

    void addRow(QVariantList row);
    void clear();
    const QStringList& columns() const { return columns_; }

    void first() override;
    bool next() override;
    bool eof() const override { return eof_; }
    int fieldIndex(const QString& name) const override;
    int fieldCount() const override { return int(columns_.size()); }
    QVariant value(int field) const override;
    using DataCursor::value;
    int recordCount() const override { return int(rows_.size()); }
    int position() const override { return pos_; }
    bool seek(int position) override;

private:
    QStringList columns_;
    QHash<QString, int> index_;
    QList<QVariantList> rows_;
    int pos_ = 0;
    bool eof_ = false;
};

} // namespace talmo::report
