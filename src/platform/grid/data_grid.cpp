/*
 * Shows a dataset in a table with an optional strip of totals under it. DataGridModel follows the
 * data source to its dataset, turns the dataset's signals into model resets, insertions and cell
 * changes, and works out the footer texts; DataGridFooter paints those under the matching columns.
 * DataGrid joins the two and keeps its current row and the dataset's record in step in both
 * directions, with syncing_ stopping the echo. Edits, fetches, record moves and totals run through
 * the application's guard().
 */
#include "data_grid.h"

#include <algorithm>

#include <app/application.h>
#include <app/decimal_rounding.h>
#include <data/dataset.h>
#include <data/value_text.h>

#include <QAbstractTableModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <cmath>

namespace talmo::grid {

QString formatNumber(const QString& picture, double value) { return data::formatNumber(picture, value); }

namespace {

bool isNumeric(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isNumericType(data::FieldType t) { return t == data::FieldType::Integer || t == data::FieldType::Float; }

// Null is unticked, a number is ticked unless it is 0, and text is compared after trimming and in
// upper case. setData() writes back 1 or 0, "S" or "N", so whatever it writes must stay readable
// here.
bool ticked(const QVariant& v) {
    if (v.isNull())
        return false;
    if (isNumeric(v))
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed().toUpper();
    return s == u"S" || s == u"T" || s == u"Y" || s == u"1" || s == u"TRUE";
}

} // namespace

// ---- model

class DataGridModel : public QAbstractTableModel {
public:
    explicit DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    void setSource(data::DataSource* source) {
        for (const auto& link : sourceLinks_)
            disconnect(link);
        sourceLinks_.clear();
        source_ = source;
        // The source's own signal matters here only when it now points at another dataset; changes
        // within the same one arrive through the links made in bind().
        if (source)
            sourceLinks_ << connect(source, &data::DataSource::dataChanged, this, [this] {
                if (source_ && source_->dataset() != dataset_)
                    bind();
            });
        bind();
    }
    data::DataSource* source() const { return source_; }
    data::Dataset* dataset() const { return dataset_; }

    void setColumns(const QList<GridColumn>& columns) {
        beginResetModel();
        declared_ = columns;
        resolve();
        endResetModel();
    }
    const QList<GridColumn>& columns() const { return shown_; }
    // -1 for a column out of range and for one whose field was not found; text() and data() then
    // give an empty cell.
    int fieldIndex(int column) const { return column >= 0 && column < fieldIndex_.size() ? fieldIndex_[column] : -1; }

    void setSummaries(const QList<GridSummary>& summaries) {
        summaries_ = summaries;
        expectTotals();
        recompute();
    }
    bool hasSummaries() const { return !summaries_.isEmpty(); }
    QString footerText(int column) const { return footer_.value(column); }

    void setStyler(DataGrid::CellStyler styler) {
        styler_ = std::move(styler);
        if (rows_ > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
    // At least one row, so that a fetch asks for something; with 0, canFetchMore() could stay true
    // without any progress.
    void setChunk(int rows) { chunk_ = std::max(1, rows); }

    QString text(int row, int column) const {
        const int f = fieldIndex(column);
        if (!dataset_ || f < 0 || row < 0 || row >= rows_)
            return {};
        const data::Field& field = dataset_->fieldAt(f);
        const QString& picture = shown_[column].format;
        return data::valueText(dataset_->valueAt(row, f), field.dataType(),
                               picture.isEmpty() ? field.displayFormat() : picture);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown_.size()); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !dataset_)
            return {};
        const int row = index.row();
        const int column = index.column();
        const int f = fieldIndex(column);
        if (f < 0)
            return {};
        const GridColumn& c = shown_[column];
        switch (role) {
        case Qt::DisplayRole:
            return c.checkBox ? QVariant() : QVariant(text(row, column));
        case Qt::CheckStateRole:
            if (!c.checkBox)
                return {};
            return ticked(dataset_->valueAt(row, f)) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (c.alignment)
                return QVariant::fromValue(c.alignment);
            if (c.checkBox)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            return QVariant::fromValue(isNumericType(dataset_->fieldAt(f).dataType())
                                           ? Qt::AlignRight | Qt::AlignVCenter
                                           : Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole: {
            if (!styler_)
                return {};
            // The styler runs again for each of these three roles, so painting one cell can call
            // it three times.
            CellStyle style;
            styler_(row, column, style);
            if (role == Qt::BackgroundRole)
                return style.background.isValid() ? QVariant(style.background) : QVariant();
            if (role == Qt::ForegroundRole)
                return style.foreground.isValid() ? QVariant(style.foreground) : QVariant();
            if (!style.bold)
                return {};
            QFont font;
            font.setBold(true);
            return font;
        }
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !dataset_ || !index.isValid() || !shown_[index.column()].checkBox)
            return false;
        const int f = fieldIndex(index.column());
        if (f < 0)
            return false;
        bool ok = false;
        // The record is made current before edit(), because fieldAt(f) reads and writes the
        // current record. ok turns true only once post() has returned, so an edit cut short is
        // reported as false.
        app::Application::instance().guard([&] {
            dataset_->setRecNo(index.row());
            dataset_->edit();
            const bool on = value.toInt() == Qt::Checked;
            const QVariant old = dataset_->fieldAt(f).value();
            // Keep the field's kind of value: text flags stay text.
            QVariant fresh = isNumeric(old) || old.isNull() ? QVariant(on ? 1 : 0)
                                                            : QVariant(on ? QStringLiteral("S") : QStringLiteral("N"));
            dataset_->fieldAt(f).setValue(fresh);
            dataset_->post();
            ok = true;
        });
        return ok;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Lets the delegate toggle the tick on a click through setData(), even though the grid has
        // its edit triggers off.
        if (index.isValid() && shown_[index.column()].checkBox)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= shown_.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return shown_[section].caption;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }

    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && dataset_ && dataset_->canFetchMore();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid() || !dataset_)
            return;
        // The rows are not inserted here: the dataset's rowsAppended signal runs appendRows(),
        // which tells the view.
        app::Application::instance().guard([this] { dataset_->fetchMore(chunk_); });
    }

private:
    // Drops the links to the old dataset before taking the new one, so a dataset no longer shown
    // cannot reset this model. The totals wanted are announced ahead of reload(), whose
    // recompute() asks for them.
    void bind() {
        for (const auto& link : datasetLinks_)
            disconnect(link);
        datasetLinks_.clear();
        dataset_ = source_ ? source_->dataset() : nullptr;
        expectTotals();
        if (dataset_) {
            datasetLinks_ << connect(dataset_, &data::Dataset::dataChanged, this, [this] { reload(); });
            datasetLinks_ << connect(dataset_, &data::Dataset::rowsAppended, this, [this](int, int) { appendRows(); });
            datasetLinks_ << connect(dataset_, &data::Dataset::rowEdited, this, [this](int row) {
                if (rows_ > 0 && row < rows_) // -1: several rows
                    emit dataChanged(index(std::max(row, 0), 0), index(row < 0 ? rows_ - 1 : row, columnCount() - 1));
                recompute();
            });
        }
        reload();
    }

    // Columns and row count change between the begin and the end of the reset, because the
    // modelReset signal makes DataGrid read both to apply widths and find the current row. The
    // totals come last, as recompute() matches summaries to the columns just resolved.
    void reload() {
        beginResetModel();
        resolve();
        rows_ = dataset_ && dataset_->active() ? dataset_->recordCount() : 0;
        endResetModel();
        recompute();
    }

    // Takes the new count from the dataset and not from the signal, so a repeated signal that
    // brings no more rows does nothing. Growing from 256 to 512 rows inserts 256 to 511.
    void appendRows() {
        const int now = dataset_ ? dataset_->recordCount() : 0;
        if (now > rows_) {
            beginInsertRows({}, rows_, now - 1);
            rows_ = now;
            endInsertRows();
        }
    }

    void resolve() {
        shown_.clear();
        fieldIndex_.clear();
        const bool active = dataset_ && dataset_->active();
        if (declared_.isEmpty()) {
            if (!active)
                return;
            for (int i = 0; i < dataset_->fieldCount(); ++i) {
                GridColumn c;
                c.field = dataset_->fieldAt(i).fieldName();
                c.caption = dataset_->fieldAt(i).displayName();
                shown_ << c;
                fieldIndex_ << i;
            }
            return;
        }
        // Works on a copy, so a caption filled in from the field does not stick in declared_ and
        // is looked up again at the next reset. A column whose field is not found stays, with
        // index -1 and empty cells.
        for (GridColumn c : declared_) {
            const data::Field* f = active ? dataset_->findField(c.field) : nullptr;
            if (c.caption.isEmpty())
                c.caption = f ? f->displayName() : c.field;
            shown_ << c;
            fieldIndex_ << (f ? f->index() : -1);
        }
    }

    // One entry per summary in the same order, as recompute() pairs totals[i] with summaries_[i];
    // leaving out the Given ones would shift the rest.
    std::vector<data::Aggregate> totalsWanted() const {
        std::vector<data::Aggregate> wanted;
        // A total given from outside asks the server nothing (no field: 0).
        for (const GridSummary& s : summaries_)
            wanted.push_back({s.kind == SummaryKind::Given ? QString() : s.field,
                              s.kind == SummaryKind::Count ? data::AggregateKind::Count : data::AggregateKind::Sum});
        return wanted;
    }

    // The data set works the totals out as it opens, before its rows.
    void expectTotals() {
        if (dataset_)
            dataset_->expectAggregates(totalsWanted());
    }

    // Only when the data changes (opened, refreshed, a row edited): the
    // totals come from the data set in one go, never from the rows shown.
    void recompute() {
        // Cleared first, so a total that cannot be worked out leaves its cell blank and not with
        // the old figure.
        footer_.clear();
        if (summaries_.isEmpty() || !dataset_ || !dataset_->active()) {
            footerChanged();
            return;
        }
        std::vector<double> totals;
        app::Application::instance().guard([&] { totals = dataset_->aggregate(totalsWanted()); });
        // If aggregate() fails inside guard(), totals stays empty and the size test ends the loop
        // at once.
        for (int i = 0; i < summaries_.size() && size_t(i) < totals.size(); ++i) {
            const GridSummary& s = summaries_[i];
            int column = -1;
            // Runs to the end without stopping, so a field shown in two columns gets its total
            // under the last one.
            for (int c = 0; c < shown_.size(); ++c)
                if (shown_[c].field.compare(s.field, Qt::CaseInsensitive) == 0)
                    column = c;
            // A Given total needs just a shown column; its name need not be a field of the
            // dataset, which the other kinds require below.
            if (column >= 0 && s.kind == SummaryKind::Given) {
                footer_[column] = formatNumber(s.format.isEmpty() ? QStringLiteral(",0") : s.format, s.value);
                continue;
            }
            if (!dataset_->findField(s.field) || column < 0)
                continue;
            footer_[column] = formatNumber(s.format.isEmpty() ? QStringLiteral(",0") : s.format, totals[size_t(i)]);
        }
        footerChanged();
    }

public:
    // A plain callback, as the class has no Q_OBJECT to declare a signal with. It is empty until
    // DataGrid sets it in its constructor, hence the test in footerChanged().
    std::function<void()> onFooterChanged;

private:
    void footerChanged() {
        if (onFooterChanged)
            onFooterChanged();
    }

    // The QPointers turn null when the source or the dataset is destroyed, which the null tests in
    // this model rely on.
    QPointer<data::DataSource> source_;
    QPointer<data::Dataset> dataset_;
    QList<QMetaObject::Connection> sourceLinks_;
    QList<QMetaObject::Connection> datasetLinks_;
    QList<GridColumn> declared_;
    // Same length as fieldIndex_: resolve() adds to both together, and a column number indexes
    // either.
    QList<GridColumn> shown_;
    QList<int> fieldIndex_;
    QList<GridSummary> summaries_;
    QHash<int, QString> footer_;
    DataGrid::CellStyler styler_;
    // Rows announced to the view, which can be fewer than the dataset holds until appendRows()
    // runs. Changed only inside a reset or an insertion, so the view's own count stays in
    // agreement.
    int rows_ = 0;
    int chunk_ = 256;
};

// ---- footer

class DataGridFooter : public QWidget {
public:
    DataGridFooter(DataGrid* grid, DataGridModel* model) : QWidget(grid), grid_(grid), model_(model) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    int preferredHeight() const { return fontMetrics().height() + 6; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QHeaderView* header = grid_->horizontalHeader();
        // Section positions count from the viewport's left edge; the offset turns them into the
        // footer's own coordinates.
        const int offset = grid_->viewport()->x() - x();
        p.setPen(palette().color(QPalette::Mid));
        for (int logical = 0; logical < model_->columnCount(); ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            const QRect cell(offset + header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                             height());
            // A one-pixel pen draws one pixel beyond the rectangle's right and bottom, so both are
            // pulled in.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const QString text = model_->footerText(logical);
            if (text.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
            p.setPen(palette().color(QPalette::Mid));
        }
    }

private:
    DataGrid* grid_;
    DataGridModel* model_;
};

// ---- grid

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent), model_(new DataGridModel(this)), footer_(new DataGridFooter(this, model_)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    footer_->hide();
    model_->onFooterChanged = [this] {
        if (footer_->isVisible() != model_->hasSummaries())
            updateGeometries();
        footer_->update();
    };
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    // The footer draws from the header's positions, so it must repaint when a column is resized or
    // the table scrolls sideways.
    connect(horizontalHeader(), &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    // Connected after setModel(), so it runs once the view has handled the reset itself, which
    // clears the current index; the dataset's record then becomes the current row again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        if (data::Dataset* d = dataset())
            followDataset(d->recNo());
    });
}

DataGrid::~DataGrid() = default;

// The old link is cut even when the same source is set again; otherwise followDataset() would run
// twice for one move.
void DataGrid::setDataSource(data::DataSource* source) {
    if (data::DataSource* old = model_->source())
        disconnect(old, &data::DataSource::currentChanged, this, nullptr);
    model_->setSource(source);
    if (source)
        connect(source, &data::DataSource::currentChanged, this, [this](int row) { followDataset(row); });
}

data::DataSource* DataGrid::dataSource() const { return model_->source(); }

data::Dataset* DataGrid::dataset() const { return model_->dataset(); }

void DataGrid::setColumns(const QList<GridColumn>& columns) { model_->setColumns(columns); }

QList<GridColumn> DataGrid::columns() const { return model_->columns(); }

int DataGrid::columnOfField(const QString& field) const {
    const auto& shown = model_->columns();
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString DataGrid::fieldOfColumn(int column) const {
    const auto& shown = model_->columns();
    return column >= 0 && column < shown.size() ? shown[column].field : QString();
}

// Hides the column in the view alone: the GridColumn keeps its own flag, and applyColumns() puts
// that flag back at the next model reset.
void DataGrid::setColumnVisible(int column, bool visible) { setColumnHidden(column, !visible); }

void DataGrid::setSummaries(const QList<GridSummary>& summaries) { model_->setSummaries(summaries); }

bool DataGrid::footerVisible() const { return model_->hasSummaries(); }

QString DataGrid::footerText(int column) const { return model_->footerText(column); }

void DataGrid::setCellStyler(CellStyler styler) { model_->setStyler(std::move(styler)); }

QString DataGrid::cellText(int row, int column) const { return model_->text(row, column); }

// Uses the column's wholeField when it names a field the dataset has, and the cell's own text
// otherwise. Tooltips and copied rows both read through here.
QString DataGrid::wholeText(int row, int column) const {
    const QList<GridColumn>& shown = model_->columns();
    data::Dataset* d = dataset();
    if (column >= 0 && column < shown.size() && d && !shown[column].wholeField.isEmpty())
        if (const data::Field* f = d->findField(shown[column].wholeField); f && row >= 0 && row < d->recordCount())
            return data::valueText(d->valueAt(row, f->index()), f->dataType(), f->displayFormat());
    return cellText(row, column);
}

QString DataGrid::rowText(int row) const {
    QStringList cells;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!isColumnHidden(c))
            cells << wholeText(row, c);
    return cells.join(u'\t');
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    // Copies the whole current row, where the base class would take the current cell alone. The
    // event is accepted even without a current row, so the base class does not get the copy key.
    if (event->matches(QKeySequence::Copy)) {
        if (currentIndex().isValid())
            QGuiApplication::clipboard()->setText(rowText(currentIndex().row()));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DataGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString shown = index.isValid() ? cellText(index.row(), index.column()) : QString();
    const QString whole = index.isValid() ? wholeText(index.row(), index.column()) : QString();
    // Room for the text: the cell less the item's own margins on both sides.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect cell = visualRect(index);
    // With a width of 100 and a margin of 3 there is room for 94 pixels, so a text of 95 counts as
    // cut.
    const bool cut = fontMetrics().horizontalAdvance(shown) > cell.width() - 2 * margin;
    // A whole text that differs is shown even when the cell's own text fits.
    // convertFromPlainText() escapes it, so a '<' in the data is not read as markup, and lets a
    // long text wrap.
    if (!whole.isEmpty() && (cut || whole != shown))
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal), viewport(), cell);
    else
        QToolTip::hideText();
    return true;
}

void DataGrid::setFetchChunk(int rows) { model_->setChunk(rows); }

void DataGrid::applyColumns() {
    const auto& shown = model_->columns();
    for (int i = 0; i < shown.size(); ++i) {
        setColumnHidden(i, !shown[i].visible);
        if (shown[i].width > 0)
            setColumnWidth(i, shown[i].width);
    }
    footer_->update();
}

// The way from dataset to grid. A row the model has not announced yet is ignored, as there is no
// index for it.
void DataGrid::followDataset(int row) {
    if (syncing_ || row < 0 || row >= model_->rowCount())
        return;
    if (currentIndex().row() == row)
        return;
    syncing_ = true;
    // Stays in the user's column; without a current index that column is -1, and the move goes to
    // column 0.
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model_->index(row, column));
    syncing_ = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The way from grid to dataset. Moving to another cell of the same row leaves the record
    // alone.
    if (syncing_ || !current.isValid() || current.row() == previous.row())
        return;
    data::Dataset* d = dataset();
    if (!d || !d->active() || d->recNo() == current.row())
        return;
    // setRecNo() can come back through the source's currentChanged to followDataset(), which
    // returns at once while this is set.
    syncing_ = true;
    app::Application::instance().guard([&] { d->setRecNo(current.row()); });
    syncing_ = false;
}

void DataGrid::updateGeometries() {
    // Changing the viewport margins resizes the viewport, which calls this again; placing_ cuts
    // that loop. The footer is placed after the base class has set the margins for its headers.
    if (placing_)
        return;
    placing_ = true;
    QTableView::updateGeometries();
    placeFooter();
    placing_ = false;
}

void DataGrid::placeFooter() {
    const bool show = model_->hasSummaries();
    const int height = show ? footer_->preferredHeight() : 0;
    // Changes the bottom margin alone, as the others hold the headers' room. Without summaries the
    // height is 0 and the strip goes back to the rows.
    QMargins margins = viewportMargins();
    if (margins.bottom() != height) {
        margins.setBottom(height);
        setViewportMargins(margins);
    }
    footer_->setVisible(show);
    if (show) {
        const QRect vp = viewport()->geometry();
        // bottom() is the last pixel row inside: a viewport that starts at 20 with a height of 100
        // ends at 119, so the footer starts at 120.
        footer_->setGeometry(frameWidth(), vp.bottom() + 1, width() - 2 * frameWidth(), height);
        footer_->raise();
        footer_->update();
    }
}

} // namespace talmo::grid
