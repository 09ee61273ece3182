/*
 * Shows the pages as a column of small pictures and reports the page the user picks. The model's
 * row count is set by grow and clearPages, apart from the document's own count, so pages can be
 * added as they appear. A picture is rendered when the view first asks for it and then kept until
 * the cache is dropped by invalidate or clearPages. Moves of the highlight made by showPage are
 * flagged, which keeps them from coming back as user choices.
 */
#include "viewer_thumbnails.h"

#include "prepared_document.h"
#include "report_devices.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>

namespace talmo::report {

class ThumbnailModel : public QAbstractListModel {
public:
    ThumbnailModel(std::function<const PreparedDocument*()> document, QObject* parent)
        : QAbstractListModel(parent), document_(std::move(document)) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_)
            return {};
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::ToolTipRole)
            return tip_.arg(index.row() + 1);
        if (role == Qt::DecorationRole) {
            auto it = cache_.find(index.row());
            if (it == cache_.end()) {
                const PreparedDocument* doc = document_();
                // Nothing is cached here, so a later request tries again once the page exists.
                if (!doc || index.row() >= doc->pageCount())
                    return {};
                // Resolution that makes the page kWidth pixels wide: 8.5 inches give 120 / 8.5,
                // about 14.1 per inch. The lower bound of one inch avoids a division by zero and
                // limits the result to 120.
                const double ppi = ThumbnailList::kWidth / std::max(1.0, doc->pageSize().width() / kDotsPerInch);
                it = cache_.emplace(index.row(), QPixmap::fromImage(renderPage(*doc, index.row(), ppi, 1.0, paper_)))
                         .first;
            }
            return it->second;
        }
        return {};
    }

    // Rows are only added, never removed: going from 3 to 5 inserts rows 3 to 4, as Qt takes the
    // last row inclusively. Smaller counts are ignored; starting over needs reset.
    void grow(int n) {
        if (n <= rows_)
            return;
        beginInsertRows({}, rows_, n - 1);
        rows_ = n;
        endInsertRows();
    }
    void reset() {
        beginResetModel();
        rows_ = 0;
        cache_.clear();
        endResetModel();
    }
    // Without rows there is no valid index range to announce, so the signal is left out.
    void invalidate() {
        cache_.clear();
        if (rows_ > 0)
            emit dataChanged(index(0), index(rows_ - 1), {Qt::DecorationRole});
    }

    // Drawn into the cached pictures, so a change shows only after invalidate. The tip below is
    // read at each request and needs no such step.
    QColor paper_ = Qt::white;
    QString tip_ = QStringLiteral("%1");

private:
    // Asked again for each picture to be drawn, so no document pointer is stored that could go
    // stale.
    std::function<const PreparedDocument*()> document_;
    int rows_ = 0;
    // Page index to picture; mutable because data() is const but fills it.
    mutable std::map<int, QPixmap> cache_;
};

ThumbnailList::ThumbnailList(std::function<const PreparedDocument*()> document, QWidget* parent)
    : QListView(parent), model_(new ThumbnailModel(std::move(document), this)) {
    setObjectName(QStringLiteral("thumbnails"));
    setModel(model_);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(6);
    // Gives a box of 120 by 160 pixels.
    setIconSize(QSize(kWidth, kWidth * 4 / 3));
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { emit pageClicked(i.row()); });
    connect(this, &QListView::activated, this, [this](const QModelIndex& i) { emit pageClicked(i.row()); });
}

void ThumbnailList::setPaperColor(const QColor& color) {
    model_->paper_ = color;
    model_->invalidate();
}

void ThumbnailList::setPageTip(const QString& pattern) { model_->tip_ = pattern; }

void ThumbnailList::grow(int count) { model_->grow(count); }
void ThumbnailList::clearPages() { model_->reset(); }
void ThumbnailList::invalidate() { model_->invalidate(); }

void ThumbnailList::showPage(int index) {
    // pageClicked comes from the user only, so the selection may signal (and repaint).
    const QModelIndex i = model_->index(index);
    if (!i.isValid() || currentIndex() == i)
        return;
    // setCurrentIndex calls currentChanged before it returns, so the flag has to be set around
    // exactly this call.
    following_ = true;
    setCurrentIndex(i);
    following_ = false;
    scrollTo(i);
}

// The focus check keeps highlight changes quiet while the user works elsewhere, such as those that
// follow a model change.
void ThumbnailList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // The arrow keys (and Home, End, Page Up, Page Down) move the page with the highlight.
    if (!following_ && current.isValid() && hasFocus())
        emit pageClicked(current.row());
}

void ThumbnailList::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // With the focus, a frame around the current page shows where the keys act.
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DotLine));
    // Drawn after the base class so that it lies over the picture, and pulled in so that the two
    // pixel pen stays inside the item.
    p.drawRect(visualRect(current).adjusted(1, 1, -2, -2));
}

// The frame depends on the focus, so gaining or losing it needs a repaint.
void ThumbnailList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    viewport()->update();
}

void ThumbnailList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update();
}

} // namespace talmo::report
