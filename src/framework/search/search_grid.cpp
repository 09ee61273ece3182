/*
 * Shows a Dataset in a table and keeps the two on the same row. The model caches the row count and
 * translates between grid rows and dataset rows through order_ and inverse_, which are empty until
 * ordenarPor sorts. Signals of the dataset make the model reload, append or repaint rows.
 * SearchGrid follows the dataset's current record and moves it when the user selects a row, with
 * syncing_ breaking the loop between the two. Ticks go out through aoMarcar; the model does not
 * write them itself.
 */
#include "search_grid.h"

#include <app/application.h>
#include <data/value_text.h>

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <numeric>
#include <utility>

namespace talmo::search {

QString textoValor(const QVariant& v) { return data::valueText(v); }

// ---- DatasetModel

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(data::Dataset* dataset) {
    for (const auto& link : links_)
        disconnect(link);
    links_.clear();
    dataset_ = dataset;
    if (dataset) {
        links_ << connect(dataset, &data::Dataset::dataChanged, this, &DatasetModel::recarregar);
        links_ << connect(dataset, &data::Dataset::rowEdited, this, &DatasetModel::linhaAlterada);
        links_ << connect(dataset, &data::Dataset::rowsAppended, this, &DatasetModel::linhasLidas);
    }
    recarregar();
}

void DatasetModel::setColunas(std::vector<Coluna> colunas) {
    beginResetModel();
    colunas_ = std::move(colunas);
    endResetModel();
}

namespace {
std::vector<DatasetModel::Coluna> columnsOf(const data::Dataset* dataset) {
    std::vector<DatasetModel::Coluna> cols;
    if (dataset)
        for (int i = 0; i < dataset->fieldCount(); ++i)
            cols.push_back({i, dataset->fieldAt(i).fieldName(), false});
    return cols;
}
} // namespace

void DatasetModel::colunasDosCampos() { setColunas(columnsOf(dataset_)); }

// Starts over after the dataset's content changed. The sort is dropped because its row numbers
// belong to the old rows, and rows_ is set between begin and end so the view sees the count change
// only with the reset.
void DatasetModel::recarregar() {
    beginResetModel();
    if (automaticas_ && dataset_ && dataset_->active()) {
        auto cols = columnsOf(dataset_);
        // Automatic columns are replaced only when their number or titles differ, so a reload of
        // the same statement keeps the columns as they were set.
        const bool same = std::equal(cols.begin(), cols.end(), colunas_.begin(), colunas_.end(),
                                     [](const Coluna& a, const Coluna& b) { return a.titulo == b.titulo; });
        if (!same)
            colunas_ = std::move(cols);
    }
    order_.clear();
    inverse_.clear();
    sortColumn_ = -1;
    sortDescending_ = false;
    rows_ = dataset_ && dataset_->active() ? dataset_->recordCount() : 0;
    endResetModel();
}

// rows_ still holds the old count: with 256 rows shown and 512 read, rows 256 to 511 are inserted.
// When nothing was added it returns, as Qt needs a last row not before the first.
void DatasetModel::linhasLidas() {
    const int total = dataset_ && dataset_->active() ? dataset_->recordCount() : 0;
    if (total <= rows_)
        return;
    // A sorted view holds every row already; rows read later are shown at the end.
    beginInsertRows({}, rows_, total - 1);
    for (int r = rows_; r < total && !order_.empty(); ++r) {
        order_.push_back(r);
        inverse_.push_back(int(order_.size()) - 1);
    }
    rows_ = total;
    endInsertRows();
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && dataset_ && dataset_->active() && dataset_->canFetchMore();
}

// The view asks for more as the user scrolls down. The read runs inside the guard because Qt makes
// this call; the rows enter the grid through linhasLidas when the dataset reports them, not here.
void DatasetModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !dataset_)
        return;
    app::Application::instance().guard([this] { dataset_->fetchMore(256); });
}

void DatasetModel::linhaAlterada(int linhaDados) {
    if (linhaDados < 0 && rowCount() > 0) { // several rows
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    const int r = linhaGrade(linhaDados);
    if (r >= 0)
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
}

// Grid row to dataset row, -1 when out of range. Values C, A, B sorted upwards give order_ {1, 2,
// 0} and inverse_ {2, 0, 1}: grid row 0 shows dataset row 1, and linhaGrade(1) leads back to 0.
int DatasetModel::linhaDados(int linhaGrade) const {
    if (linhaGrade < 0 || linhaGrade >= rowCount())
        return -1;
    return order_.empty() ? linhaGrade : order_[size_t(linhaGrade)];
}

int DatasetModel::linhaGrade(int linhaDados) const {
    if (linhaDados < 0 || linhaDados >= rowCount())
        return -1;
    return inverse_.empty() ? linhaDados : inverse_[size_t(linhaDados)];
}

// The first click on a title sorts upwards, another on the same title turns the direction, and a
// different column starts upwards again. Only the two maps change; the dataset keeps its order.
void DatasetModel::ordenarPor(int coluna) {
    if (!dataset_ || coluna < 0 || size_t(coluna) >= colunas_.size() || colunas_[size_t(coluna)].campo < 0)
        return;
    // Sorting needs every row.
    dataset_->fetchAll();
    const bool descending = coluna == sortColumn_ && !sortDescending_;
    const int field = colunas_[size_t(coluna)].campo;
    const int n = rowCount();
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Values read once: comparing through the dataset would read each many times.
    std::vector<QVariant> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = dataset_->valueAt(i, field);
    // Null sorts below any value and two nulls are equal, so nulls come first upwards and last
    // downwards.
    auto less = [&](int a, int b) {
        const QVariant& x = keys[size_t(a)];
        const QVariant& y = keys[size_t(b)];
        if (x.isNull() || y.isNull())
            return x.isNull() && !y.isNull();
        return QVariant::compare(x, y) == QPartialOrdering::Less;
    };
    // Swapping the arguments, rather than reversing the result, lets the stable sort keep equal
    // rows in dataset order in both directions.
    if (descending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(order.begin(), order.end(), less);
    beginResetModel();
    order_ = std::move(order);
    inverse_.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        inverse_[size_t(order_[size_t(i)])] = i;
    sortColumn_ = coluna;
    sortDescending_ = descending;
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(colunas_.size()); }

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataset_)
        return {};
    const Coluna& c = colunas_.at(size_t(index.column()));
    const int row = linhaDados(index.row());
    if (row < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (c.campo < 0 || c.marcacao)
            return {};
        {
            const data::Field& f = dataset_->fieldAt(c.campo);
            return data::valueText(dataset_->valueAt(row, c.campo), f.dataType(), f.displayFormat());
        }
    case Qt::CheckStateRole:
        if (!c.marcacao || c.campo < 0)
            return {};
        return textoValor(dataset_->valueAt(row, c.campo)) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return c.marcacao ? QVariant(Qt::AlignCenter) : QVariant();
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
        // The callback gets the dataset row, not the grid row. An invalid colour leaves the choice
        // to the view's palette.
        if (coresCelula) {
            const Cores cores = coresCelula(row, index.column());
            const QColor& color = role == Qt::ForegroundRole ? cores.texto : cores.fundo;
            if (color.isValid())
                return color;
        }
        return {};
    default:
        return {};
    }
}

// True means the tick was handed to aoMarcar with the dataset row, not that a value was stored.
// Without a handler the tick is refused.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || !colunas_.at(size_t(index.column())).marcacao || !aoMarcar)
        return false;
    aoMarcar(linhaDados(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Not user-checkable: the grid turns ticks over itself, so the item
    // delegate's own toggle on the indicator cannot add a second one.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && size_t(section) < colunas_.size()) {
        if (role == Qt::DisplayRole)
            return colunas_[size_t(section)].titulo;
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignCenter);
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return {};
}

// ---- SearchGrid

SearchGrid::SearchGrid(QWidget* parent) : QTableView(parent), model_(new DatasetModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setFixedWidth(12);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SearchGrid::tituloClicado);
    // Connected after setModel, so it runs after the view's own reset, which clears the current
    // cell; the dataset's record is then selected again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (data::Dataset* d = model_->dataset())
            seguirDataset(d->recNo());
    });
}

void SearchGrid::setDataset(data::Dataset* dataset) {
    if (model_->dataset())
        disconnect(model_->dataset(), nullptr, this, nullptr);
    model_->setDataset(dataset);
    if (dataset)
        connect(dataset, &data::Dataset::currentChanged, this, &SearchGrid::seguirDataset);
}

// Selects the grid row of the dataset's record. syncing_ stops the currentChanged this causes from
// moving the dataset in turn.
void SearchGrid::seguirDataset(int linhaDados) {
    if (syncing_)
        return;
    const int r = model_->linhaGrade(linhaDados);
    if (r < 0)
        return;
    syncing_ = true;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    int visible = column;
    // Looks for a visible cell from the current column to the right: with no current cell and
    // column 0 hidden it takes column 1 if that is shown. With none left it falls back to 0.
    while (visible < model_->columnCount() && isColumnHidden(visible))
        ++visible;
    if (visible >= model_->columnCount())
        visible = 0;
    setCurrentIndex(model_->index(r, visible));
    syncing_ = false;
}

int SearchGrid::linhaFocada() const {
    data::Dataset* d = model_->dataset();
    return d ? model_->linhaGrade(d->recNo()) : -1;
}

void SearchGrid::focarLinha(int linhaGrade) {
    data::Dataset* d = model_->dataset();
    const int row = model_->linhaDados(linhaGrade);
    if (d && row >= 0)
        d->setRecNo(row);
    // The dataset may already be on that row: the grid follows anyway.
    seguirDataset(row);
}

// The other direction of seguirDataset: a row selected in the grid becomes the dataset's record.
// Here syncing_ keeps the dataset's own signal from setting the cell again.
void SearchGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid())
        return;
    data::Dataset* d = model_->dataset();
    const int row = model_->linhaDados(current.row());
    if (d && row >= 0 && row != d->recNo()) {
        syncing_ = true;
        d->setRecNo(row);
        syncing_ = false;
    }
}

void SearchGrid::ajustarColunas(bool aoConteudo) {
    if (aoConteudo) {
        // Stretch mode would override measured widths, so the header goes back to Interactive
        // first.
        horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        horizontalHeader()->setStretchLastSection(false);
        // Only the rows in view are measured: a long result stays cheap.
        resizeColumnsToContents();
    } else {
        horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
}

// Turns over the tick of the first tick column bound to a field, reading it with data and passing
// the opposite to setData. False when there is no such column.
bool DatasetModel::alternarMarca(int linhaGrade) {
    for (size_t c = 0; c < colunas_.size(); ++c)
        if (colunas_[c].marcacao && colunas_[c].campo >= 0) {
            const QModelIndex cell = index(linhaGrade, int(c));
            const bool marcado = data(cell, Qt::CheckStateRole).toInt() == Qt::Checked;
            return setData(cell, marcado ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
    return false;
}

void SearchGrid::mousePressEvent(QMouseEvent* event) {
    // The tick turns over on release, and only over the cell remembered here; dragging to another
    // cell or using another button does nothing.
    pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QTableView::mousePressEvent(event);
}

void SearchGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // Qt sends press, release, double click, release: the first release has already turned the
    // tick, so the second is skipped and a double click turns it once. exchange also clears the
    // flag for the next click.
    const bool secondOfDouble = std::exchange(doubleClicked_, false);
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || secondOfDouble || !at.isValid() || at != pressed_)
        return;
    if (model_->colunas().at(size_t(at.column())).marcacao)
        model_->alternarMarca(at.row());
}

void SearchGrid::keyPressEvent(QKeyEvent* event) {
    // When alternarMarca finds no tick column it returns false, and Space keeps its usual meaning
    // in the view.
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && currentIndex().isValid() && model_->alternarMarca(currentIndex().row())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SearchGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    doubleClicked_ = true;
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit duploClique();
}

} // namespace talmo::search
