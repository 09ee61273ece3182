#pragma once
// The rows a dataset has read, in chunks. A bounded number of chunks stays in
// memory; the others are written once to a temporary file and read back when
// a row of theirs is asked for, so scrolling through a million rows holds a
// few thousand of them whatever the statement's size.
#include <QVariant>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace talmo::data {

class RowStore {
public:
    using Row = std::vector<QVariant>;

    RowStore();
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear();
    void push_back(Row row);
    // Valid until another row of another chunk is asked for, unless the row is
    // the kept one (see keep).
    const Row& at(int row) const;
    const Row& back() const { return at(count_ - 1); }
    void set(int row, Row values);
    // Bounded: past kChunksInMemory chunks the least used go to the file.
    // Unbounded (the default) everything stays in memory, as rows read whole
    // were held anyway while they were read.
    void setBounded(bool on) { bounded_ = on; }
    // The chunk of this row stays in memory (a dataset's current row).
    void keep(int row) const { kept_ = row < 0 ? -1 : row / kChunkRows; }

    // Rows per chunk and chunks held in memory at most.
    static constexpr int kChunkRows = 1024;
    static constexpr int kChunksInMemory = 16;

private:
    struct Chunk {
        std::vector<Row> rows;
        bool loaded = true;
        bool dirty = true; // differs from what the file holds (or is not in it)
        qint64 offset = -1;
        qint64 length = 0;
        quint64 lastUse = 0;
    };
    Chunk& load(int chunk) const;
    void evict() const;
    void write(Chunk& chunk) const;
    void read(Chunk& chunk) const;

    mutable std::vector<Chunk> chunks_;
    mutable std::unique_ptr<QTemporaryFile> spill_;
    mutable int loaded_ = 0;
    mutable int kept_ = -1;
    mutable quint64 clock_ = 0;
    int count_ = 0;
    bool bounded_ = false;
};

} // namespace talmo::data
