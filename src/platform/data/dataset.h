#pragma once
// A dataset holds the rows of a result in memory with a cursor over them:
// fields by name without regard to case, navigation with Bof/Eof, and cached
// edits of the current row that stay in memory until the dataset closes.
#include "dialect.h"
#include "row_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace talmo::data {

class Dataset;

class Field {
public:
    Field(Dataset* owner, int index, QString name, FieldType type)
        : owner_(owner), index_(index), name_(std::move(name)), displayName_(name_), type_(type) {}

    const QString& fieldName() const { return name_; }
    const QString& displayName() const { return displayName_; }
    void setDisplayName(const QString& text) { displayName_ = text; }
    FieldType dataType() const { return type_; }
    int index() const { return index_; }

    // How the value reads as text (valueText): a number picture such as ",0.00".
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& picture) { displayFormat_ = picture; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;     // valueText: null gives empty text
    double asFloat() const;       // null gives 0; text that is no number throws ConversionError
    qint64 asInteger() const;     // likewise; a fraction is rounded
    QDateTime asDateTime() const; // null gives an invalid date-time
    QByteArray asBytes() const;

    // Cached edit of the current row; the dataset must be in edit state.
    void setValue(const QVariant& value);

private:
    friend class Dataset;
    Dataset* owner_;
    int index_;
    QString name_;
    QString displayName_;
    QString displayFormat_;
    FieldType type_;
};

enum class DatasetState { Inactive, Browse, Edit };

// A total over every row of a dataset: the count of a field's non-null values,
// or their sum.
enum class AggregateKind { Count, Sum };
struct Aggregate {
    QString field;
    AggregateKind kind = AggregateKind::Count;
    bool operator==(const Aggregate&) const = default;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    void open();
    void close();
    bool active() const { return state_ != DatasetState::Inactive; }
    DatasetState state() const { return state_; }

    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    // The rows read so far; the total once canFetchMore() is false.
    int recordCount() const { return passed_ + int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }

    // On-demand reading (Query::setFetchOnDemand): the statement may hold
    // rows not read yet. next() past the last row read, last() and setRecNo()
    // read what they need; fetchMore reads up to `count` further rows and
    // returns how many it read.
    virtual bool canFetchMore() const { return false; }
    int fetchMore(int count);
    void fetchAll();
    // Current row, from 0; -1 when there is none.
    int recNo() const { return rows_.empty() ? -1 : passed_ + current_; }
    void setRecNo(int row);

    // One-way reading, for walks over statements of any size (exports): with
    // on-demand rows, next() lets go of the rows already passed before it
    // reads further ones, so the walk holds one chunk. Going back to a row
    // let go of (first, prior, setRecNo) raises. Not for grids.
    void setUnidirectional(bool on) { unidirectional_ = on; }
    bool unidirectional() const { return unidirectional_; }

    int fieldCount() const { return int(fields_.size()); }
    Field& fieldAt(int index) { return *fields_.at(size_t(index)); }
    const Field& fieldAt(int index) const { return *fields_.at(size_t(index)); }
    // Throws Failure when the dataset has no such field.
    Field& field(const QString& name);
    const Field& field(const QString& name) const;
    Field* findField(const QString& name);
    const Field* findField(const QString& name) const;
    QStringList fieldNames() const;

    // Value of any row without moving the cursor (grids, report pipelines).
    QVariant valueAt(int row, int column) const;

    void edit();
    void post();
    void cancel();

    // A walk over a dataset shown in a grid: while controls are disabled
    // (calls nest) observers hear nothing, so no grid follows each step; the
    // last enable tells them once what changed (the data, rows read, rows
    // edited, the current row).
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // Totals over every row, cached edits included, in the order asked; a
    // field the dataset does not have totals 0. A query asks its server (one
    // statement over the same query) and reads no row for it; other datasets
    // walk their rows.
    std::vector<double> aggregate(const std::vector<Aggregate>& wanted);
    // Totals to work out whenever the dataset opens, before its rows are read:
    // while a statement is read on demand nothing else can run on its
    // connection without reading the rest first.
    void expectAggregates(std::vector<Aggregate> wanted) { expected_ = std::move(wanted); }
    const std::vector<Aggregate>& expectedAggregates() const { return expected_; }

signals:
    // The rows were replaced (opened, closed, refreshed).
    void dataChanged();
    // The cursor moved to another row.
    void currentChanged(int row);
    // A cached edit was posted to the current row; -1: to several rows.
    void rowEdited(int row);
    // Rows first..last were read on demand and added at the end.
    void rowsAppended(int first, int last);

protected:
    // Fills the fields and rows; called by open().
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Reads up to `count` more rows with appendRow; returns how many.
    virtual int doFetchMore(int count);
    void defineFields(const QStringList& names, const std::vector<FieldType>& types);
    void appendRow(std::vector<QVariant> row) { rows_.push_back(std::move(row)); }
    // Rows read on demand: only a bounded number of them stay in memory.
    void setRowsBounded(bool on) { rows_.setBounded(on); }
    // The totals as the rows stood when read (no cached edits); nullopt: the
    // dataset walks its rows instead.
    virtual std::optional<std::vector<double>> storedAggregates(const std::vector<Aggregate>&) { return std::nullopt; }
    void reserveRows(size_t) {}

private:
    friend class Field;
    const QVariant& currentValue(int column) const;
    void moveTo(int row);
    void refuseGoingBack(int row) const;

    DatasetState state_ = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> fields_;
    // Bounded in memory: rows read long ago wait in a temporary file.
    RowStore rows_;
    std::vector<QVariant> editBuffer_;
    // Rows edited, as they were read: what the stored totals still count.
    std::map<int, std::vector<QVariant>> originals_;
    std::vector<Aggregate> expected_;
    // What observers were not told while controls were disabled.
    int disabled_ = 0;
    struct Deferred {
        bool data = false;
        bool current = false;
        int appendedFrom = -1;
        int editedRow = -2; // -2: none; -1: several
    } deferred_;
    void notifyData();
    void notifyCurrent();
    void notifyAppended(int first, int last);
    void notifyEdited(int row);
    int current_ = 0;
    // Rows let go of by one-way reading, before rows_[0].
    int passed_ = 0;
    bool unidirectional_ = false;
    bool eof_ = true;
    bool bof_ = true;
};

// Disables the controls of a dataset for the life of the object.
class ControlsPause {
public:
    explicit ControlsPause(Dataset* dataset) : dataset_(dataset) {
        if (dataset_)
            dataset_->disableControls();
    }
    ~ControlsPause() {
        if (dataset_)
            dataset_->enableControls();
    }
    ControlsPause(const ControlsPause&) = delete;
    ControlsPause& operator=(const ControlsPause&) = delete;

private:
    QPointer<Dataset> dataset_;
};

// Rows given by the program: fixtures, figures held in memory.
class MemoryDataset : public Dataset {
    Q_OBJECT
public:
    explicit MemoryDataset(QObject* parent = nullptr) : Dataset(parent) {}
    void setColumns(const QStringList& names, const std::vector<FieldType>& types = {});
    void addRow(const QVariantList& values);
    void clearRows() { pending_.clear(); }

protected:
    void doOpen() override;

private:
    QStringList names_;
    std::vector<FieldType> types_;
    std::vector<std::vector<QVariant>> pending_;
};

// What controls and report pipelines observe: the dataset it points to, and
// its changes. Several observers may share one data source.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}
    Dataset* dataset() const { return dataset_.data(); }
    void setDataset(Dataset* dataset);

signals:
    void dataChanged();
    void currentChanged(int row);
    void rowsAppended(int first, int last);

private:
    QPointer<Dataset> dataset_;
    QList<QMetaObject::Connection> links_;
};

} // namespace talmo::data
