#pragma once
// DataGrid: a table view over the dataset of a data source.
//
// Rows are read as they are scrolled into view when the dataset reads on
// demand (Query::setFetchOnDemand), so a large statement shows its first rows
// at once. The grid's current row and the dataset's follow each other both
// ways. Columns name a field each (or every field when none are set), headers
// are centred, a footer can show summaries, and a click on a title is
// reported with titleClicked (sorting is the owner's business).
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>

namespace talmo::data {
class Dataset;
class DataSource;
} // namespace talmo::data

namespace talmo::grid {

struct GridColumn {
    GridColumn(QString field = {}, QString caption = {}, int width = 0, bool visible = true)
        : field(std::move(field)), caption(std::move(caption)), width(width), visible(visible) {}
    QString field;
    QString caption; // empty: the field's display name
    int width = 0;   // pixels; 0: the grid's default
    bool visible = true;
    Qt::Alignment alignment = {}; // none: numbers right, the rest left
    bool checkBox = false;        // a tick column: a click toggles the field between 1 and 0
    QString format;               // numbers through a picture (",0.00"); empty: as read
    QString wholeField;           // the whole text of a cell whose field is cut (tool tip, copy)
};

enum class SummaryKind { Count, Sum, Given };

// A footer cell under the column of `field`: the count of its non-null values
// or their sum, shown through a number format such as "Total:,0". Given shows
// `value` (a total the server summed), so the footer reads no rows.
struct GridSummary {
    QString field;
    SummaryKind kind = SummaryKind::Count;
    QString format;
    double value = 0;
};

// Colours of one cell, filled in by a styler; invalid colours keep the default.
struct CellStyle {
    QColor background;
    QColor foreground;
    bool bold = false;
};

// Formats a number with a picture of literal text around "0", "#", "," (thousands
// grouping) and "." (decimals), with the module's separators: "Total:,0" gives
// "Total:1.234" for 1234.
QString formatNumber(const QString& picture, double value);

class DataGridModel;
class DataGridFooter;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSource(data::DataSource* source);
    data::DataSource* dataSource() const;
    data::Dataset* dataset() const;

    // The columns; an empty list shows every field of the dataset.
    void setColumns(const QList<GridColumn>& columns);
    // The columns shown now (the fields' own when none were set).
    QList<GridColumn> columns() const;
    int columnOfField(const QString& field) const; // -1 when no column shows it
    QString fieldOfColumn(int column) const;
    void setColumnVisible(int column, bool visible);

    void setSummaries(const QList<GridSummary>& summaries); // empty: no footer
    bool footerVisible() const;
    // The footer text under a column (empty when it has no summary). The
    // totals come from the dataset (Dataset::aggregate: a query asks its
    // server, reading no row) and are counted again only when its data change.
    QString footerText(int column) const;

    using CellStyler = std::function<void(int row, int column, CellStyle& style)>;
    void setCellStyler(CellStyler styler);

    // What a cell shows.
    QString cellText(int row, int column) const;
    // The whole text of a cell: its whole field's, else what it shows.
    QString wholeText(int row, int column) const;
    // The current row's cells, whole, separated by tabs (what Ctrl+C copies).
    QString rowText(int row) const;
    // Rows read per step while scrolling (default 256).
    void setFetchChunk(int rows);

signals:
    // A column title was clicked (column index in columns()).
    void titleClicked(int column);

protected:
    // Ctrl+C copies the whole current row; a cut cell shows whole in a tool tip.
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followDataset(int row);
    void applyColumns();
    void placeFooter();

    DataGridModel* model_;
    DataGridFooter* footer_;
    bool syncing_ = false;
    bool placing_ = false;
};

} // namespace talmo::grid
