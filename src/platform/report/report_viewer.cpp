#include "report_viewer.h"

#include "report_devices.h"
#include "report_generator.h"
#include "report_template.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <list>
#include <map>

namespace talmo::report {

namespace {

constexpr int kCachedImages = 6;
constexpr int kThumbWidth = 120;

// Group-heading objects of a report: name (lower case) → nesting level.
void collectHeadings(const ReportBody& body, int depth, QHash<QString, int>& out) {
    int level = depth;
    for (const auto& g : body.groups()) {
        for (const auto& o : g->header().objects())
            if (o->kind() == ObjectKind::DBText || o->kind() == ObjectKind::DBMemo)
                out.insert(o->name().toLower(), level);
        ++level;
    }
    for (Band* b : body.bands())
        for (const auto& o : b->objects())
            if (auto* sub = dynamic_cast<const SubReport*>(o.get()))
                collectHeadings(sub->child(), level, out);
}

} // namespace

// The scroll box that shows the current page.
class PageView : public QAbstractScrollArea {
public:
    explicit PageView(ReportViewer* viewer) : QAbstractScrollArea(viewer), v(viewer) {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::ClickFocus);
        // Always there, so fitting the page width does not move the bar in and out.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
    }

    QSizeF pageSizeDots() const;
    QSize pagePixels() const {
        const QSizeF s = pageSizeDots() * (v->pixelsPerInch() / kDotsPerInch);
        // Rounded down: a page fitted to the width must not bring up the horizontal bar.
        return QSize(std::max(1, int(s.width() + 1e-6)), std::max(1, int(s.height() + 1e-6)));
    }
    QSize contentSize() const {
        const QSize p = pagePixels();
        return QSize(p.width() + 2 * v->gap_, p.height() + 2 * v->gap_);
    }
    // Top left of the page in viewport coordinates.
    QPoint pageOrigin() const {
        const QSize p = pagePixels();
        const int vw = viewport()->width();
        const int x = p.width() + 2 * v->gap_ <= vw ? (vw - p.width()) / 2 : v->gap_ - horizontalScrollBar()->value();
        return QPoint(x, v->gap_ - verticalScrollBar()->value());
    }

    void updateBars() {
        const QSize c = contentSize();
        const QSize vp = viewport()->size();
        QScrollBar* vb = verticalScrollBar();
        QScrollBar* hb = horizontalScrollBar();
        vb->setRange(0, std::max(0, c.height() - vp.height()));
        vb->setPageStep(std::max(1, vp.height()));
        vb->setSingleStep(v->increment_);
        hb->setRange(0, std::max(0, c.width() - vp.width()));
        hb->setPageStep(std::max(1, vp.width()));
        hb->setSingleStep(v->increment_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), v->background_);
        const PreparedDocument* doc = v->document();
        if (!doc || v->current_ < 0 || v->current_ >= doc->pageCount())
            return;
        const QPoint o = pageOrigin();
        const QImage img = v->pageImage(v->current_, v->pixelsPerInch());
        const QRect r(o, img.size());
        p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 90));
        p.drawImage(o, img);
        p.setPen(QColor(64, 64, 64));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (v->currentMatchPage() == v->current_) {
            const double k = v->pixelsPerInch() / kDotsPerInch;
            const QRectF m = v->currentMatchRect();
            const QRectF hr(o.x() + m.x() * k - 1, o.y() + m.y() * k - 1, m.width() * k + 2, m.height() * k + 2);
            p.fillRect(hr, QColor(255, 230, 0, 110));
            p.setPen(QColor(230, 120, 0));
            p.drawRect(hr);
        }
    }
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        v->relayout();
    }
    void scrollContentsBy(int, int) override { viewport()->update(); }
    void wheelEvent(QWheelEvent* e) override {
        // Scrolling on past the end of a page turns it.
        QScrollBar* vb = verticalScrollBar();
        const int dy = e->angleDelta().y();
        if (dy < 0 && vb->value() == vb->maximum() && v->current_ + 1 < v->pageCount()) {
            v->nextPage();
            e->accept();
            return;
        }
        if (dy > 0 && vb->value() == 0 && v->current_ > 0) {
            v->priorPage();
            vb->setValue(vb->maximum());
            e->accept();
            return;
        }
        QAbstractScrollArea::wheelEvent(e);
    }

private:
    ReportViewer* v;
};

// Thumbnails, rendered when the list asks for them.
class ThumbModel : public QAbstractListModel {
public:
    explicit ThumbModel(ReportViewer* viewer) : QAbstractListModel(viewer), v(viewer) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows)
            return {};
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Página %1").arg(index.row() + 1);
        if (role == Qt::DecorationRole) {
            auto it = cache.find(index.row());
            if (it == cache.end()) {
                const PreparedDocument* doc = v->document();
                const double ppi = kThumbWidth / std::max(1.0, doc->pageSize().width() / kDotsPerInch);
                it = cache.emplace(index.row(), QPixmap::fromImage(renderPage(*doc, index.row(), ppi))).first;
            }
            return it->second;
        }
        return {};
    }
    void grow(int n) {
        if (n <= rows)
            return;
        beginInsertRows({}, rows, n - 1);
        rows = n;
        endInsertRows();
    }
    void reset() {
        beginResetModel();
        rows = 0;
        cache.clear();
        endResetModel();
    }
    void invalidate() {
        cache.clear();
        if (rows > 0)
            emit dataChanged(index(0), index(rows - 1), {Qt::DecorationRole});
    }

private:
    ReportViewer* v;
    int rows = 0;
    mutable std::map<int, QPixmap> cache;
};

struct ReportViewer::Private {
    PageView* view = nullptr;
    QSplitter* splitter = nullptr;
    QTabWidget* side = nullptr;
    QListView* thumbs = nullptr;
    ThumbModel* thumbModel = nullptr;
    QTreeWidget* outline = nullptr;
    QWidget* searchBar = nullptr;
    QLineEdit* searchEdit = nullptr;
    QLabel* searchInfo = nullptr;
    QTimer timer;
    bool thumbsOn = true, outlineOn = true;

    struct CachedImage {
        int page;
        int key;
        QImage image;
    };
    mutable std::list<CachedImage> cache;

    QHash<QString, int> headings;
    struct Match {
        int page;
        QRectF rect;
    };
    QString term;
    std::vector<Match> matches;
    int match = -1;

    void updateSide() {
        side->setTabVisible(0, thumbsOn);
        side->setTabVisible(1, outlineOn);
        side->setVisible(thumbsOn || outlineOn);
    }
};

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    background_ = palette().color(QPalette::Dark);
    pageColor_ = palette().color(QPalette::Base);

    d->splitter = new QSplitter(Qt::Horizontal, this);
    d->side = new QTabWidget(d->splitter);
    d->side->setDocumentMode(true);
    d->side->setFocusPolicy(Qt::NoFocus);

    d->thumbs = new QListView;
    d->thumbs->setObjectName(QStringLiteral("thumbnails"));
    d->thumbModel = new ThumbModel(this);
    d->thumbs->setModel(d->thumbModel);
    d->thumbs->setViewMode(QListView::IconMode);
    d->thumbs->setFlow(QListView::TopToBottom);
    d->thumbs->setWrapping(false);
    d->thumbs->setMovement(QListView::Static);
    d->thumbs->setResizeMode(QListView::Adjust);
    d->thumbs->setUniformItemSizes(true);
    d->thumbs->setSpacing(6);
    d->thumbs->setIconSize(QSize(kThumbWidth, kThumbWidth * 4 / 3));
    d->thumbs->setFocusPolicy(Qt::ClickFocus);
    d->side->addTab(d->thumbs, QStringLiteral("Miniaturas"));

    d->outline = new QTreeWidget;
    d->outline->setObjectName(QStringLiteral("outline"));
    d->outline->setHeaderHidden(true);
    d->outline->setFocusPolicy(Qt::ClickFocus);
    d->side->addTab(d->outline, QStringLiteral("Estrutura"));

    auto* right = new QWidget(d->splitter);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    d->searchBar = new QWidget(right);
    auto* sl = new QHBoxLayout(d->searchBar);
    sl->setContentsMargins(4, 2, 4, 2);
    d->searchEdit = new QLineEdit(d->searchBar);
    d->searchEdit->setObjectName(QStringLiteral("searchText"));
    d->searchEdit->setPlaceholderText(QStringLiteral("Localizar no relatório"));
    d->searchEdit->setClearButtonEnabled(true);
    d->searchEdit->setFocusPolicy(Qt::ClickFocus);
    d->searchEdit->setMaximumWidth(260);
    auto* prev = new QToolButton(d->searchBar);
    prev->setArrowType(Qt::UpArrow);
    prev->setToolTip(QStringLiteral("Ocorrência anterior"));
    prev->setFocusPolicy(Qt::NoFocus);
    auto* next = new QToolButton(d->searchBar);
    next->setArrowType(Qt::DownArrow);
    next->setToolTip(QStringLiteral("Próxima ocorrência"));
    next->setFocusPolicy(Qt::NoFocus);
    d->searchInfo = new QLabel(d->searchBar);
    sl->addWidget(d->searchEdit);
    sl->addWidget(prev);
    sl->addWidget(next);
    sl->addWidget(d->searchInfo);
    sl->addStretch(1);
    rl->addWidget(d->searchBar);
    d->view = new PageView(this);
    d->view->setParent(right);
    rl->addWidget(d->view, 1);

    d->splitter->setStretchFactor(0, 0);
    d->splitter->setStretchFactor(1, 1);
    d->splitter->setSizes({kThumbWidth + 50, 800});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->splitter);

    d->timer.setInterval(0);
    connect(&d->timer, &QTimer::timeout, this, [this] {
        // No caller here to take a failure: stop and hand it on.
        try {
            tick();
        } catch (...) {
            d->timer.stop();
            setStatus(QStringLiteral("Erro ao gerar o relatório."));
            if (failureHandler_)
                failureHandler_(std::current_exception());
        }
    });

    connect(d->thumbs, &QListView::clicked, this, [this](const QModelIndex& i) { gotoPage(i.row() + 1); });
    connect(d->outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        gotoPage(item->data(0, Qt::UserRole).toInt() + 1);
        const double y = item->data(0, Qt::UserRole + 1).toDouble();
        if (y > 0)
            d->view->verticalScrollBar()->setValue(int(y * pixelsPerInch() / kDotsPerInch));
    });
    auto search = [this] {
        if (d->searchEdit->text() != d->term)
            find(d->searchEdit->text());
        else
            findNext();
    };
    connect(d->searchEdit, &QLineEdit::returnPressed, this, search);
    connect(next, &QToolButton::clicked, this, search);
    connect(prev, &QToolButton::clicked, this, [this] {
        if (d->searchEdit->text() != d->term)
            find(d->searchEdit->text());
        else
            findPrevious();
    });
}

ReportViewer::~ReportViewer() { d->timer.stop(); }

// --- generation -----------------------------------------------------------------

void ReportViewer::setReport(Report* report) {
    d->timer.stop();
    gen_.reset();
    report_ = report;
    d->headings.clear();
    if (report_)
        collectHeadings(*report_, 0, d->headings);
    shown_ = 0;
    current_ = -1;
    pending_ = -1;
    d->cache.clear();
    d->thumbModel->reset();
    d->outline->clear();
    d->matches.clear();
    d->match = -1;
    relayout();
}

const PreparedDocument* ReportViewer::document() const { return gen_ ? &gen_->document() : nullptr; }

bool ReportViewer::isGenerating() const { return gen_ && d->timer.isActive(); }

void ReportViewer::printToDevices() {
    if (!report_)
        return;
    d->timer.stop();
    gen_ = std::make_unique<ReportGenerator>(*report_);
    ++generations_;
    shown_ = 0;
    current_ = -1;
    pending_ = -1;
    completeSeen_ = false;
    d->cache.clear();
    d->thumbModel->reset();
    d->outline->clear();
    d->matches.clear();
    d->match = -1;
    d->term.clear();
    setStatus(QStringLiteral("Gerando a página 1..."));
    d->timer.start(); // before the first slice: it may finish the work and stop it
    try {
        tick();
    } catch (...) {
        d->timer.stop();
        setStatus(QStringLiteral("Erro ao gerar o relatório."));
        throw;
    }
}

void ReportViewer::tick() {
    if (!gen_)
        return;
    QElapsedTimer t;
    t.start();
    bool more = true;
    do {
        more = gen_->step();
    } while (more && t.elapsed() < sliceMs_);
    pagesArrived();
    if (!more)
        stepsFinished();
    else
        updateStatus();
}

void ReportViewer::finishGeneration() {
    if (!isGenerating())
        return;
    d->timer.stop();
    gen_->run();
    pagesArrived();
    stepsFinished();
}

void ReportViewer::cancelGeneration() {
    if (!isGenerating())
        return;
    gen_->cancel();
    gen_->step();
    pagesArrived();
    stepsFinished();
}

void ReportViewer::pagesArrived() {
    const int n = gen_->document().pageCount();
    if (n <= shown_)
        return;
    const int from = shown_;
    shown_ = n;
    d->thumbModel->grow(n);
    // Outline: one entry per page, under it the group headings printed there.
    const PreparedDocument& doc = gen_->document();
    for (int i = from; i < n; ++i) {
        auto* pageItem = new QTreeWidgetItem(d->outline, {QStringLiteral("Página %1").arg(i + 1)});
        pageItem->setData(0, Qt::UserRole, i);
        std::vector<std::pair<int, QTreeWidgetItem*>> stack;
        QTreeWidgetItem* last = nullptr;
        int lastLevel = -1;
        double lastTop = -1;
        for (const DrawCommand& c : doc.page(i).commands) {
            if (c.kind != DrawCommand::Text)
                continue;
            auto h = d->headings.constFind(c.objectName.toLower());
            if (h == d->headings.constEnd())
                continue;
            const QString text = commandText(c, i + 1, 0).simplified();
            if (text.isEmpty())
                continue;
            // Several fields of one heading line make one entry.
            if (last && lastLevel == *h && std::abs(c.rect.top() - lastTop) < 1.0) {
                last->setText(0, last->text(0) + QStringLiteral(" - ") + text);
                continue;
            }
            while (!stack.empty() && stack.back().first >= *h)
                stack.pop_back();
            QTreeWidgetItem* parent = stack.empty() ? pageItem : stack.back().second;
            last = new QTreeWidgetItem(parent, {text});
            last->setData(0, Qt::UserRole, i);
            last->setData(0, Qt::UserRole + 1, c.rect.top());
            stack.emplace_back(*h, last);
            lastLevel = *h;
            lastTop = c.rect.top();
        }
    }
    if (current_ < 0) {
        relayout(); // the page size is known now
        setCurrent(0, true);
    }
    if (pending_ >= 0 && pending_ != INT_MAX && pending_ < n) {
        setCurrent(pending_);
        pending_ = -1;
    }
    emit pagesReady(n);
}

void ReportViewer::stepsFinished() {
    d->timer.stop();
    const PreparedDocument& doc = gen_->document();
    if (!completeSeen_) {
        completeSeen_ = true;
        if (doc.needsPageCount()) {
            // "Page n of ?" becomes "of N".
            d->cache.clear();
            d->thumbModel->invalidate();
            d->view->viewport()->update();
        }
    }
    if (pending_ >= 0) {
        const int target = std::min(pending_, shown_ - 1);
        pending_ = -1;
        setCurrent(target);
    }
    updateStatus();
    emit generationFinished(doc.wasCancelled());
}

// --- paging -------------------------------------------------------------------------

int ReportViewer::pageCount() const { return shown_; }

void ReportViewer::setCurrent(int index, bool emitAlways) {
    if (shown_ == 0)
        return;
    index = std::clamp(index, 0, shown_ - 1);
    if (index == current_ && !emitAlways)
        return;
    current_ = index;
    d->view->verticalScrollBar()->setValue(0);
    d->view->viewport()->update();
    {
        const QSignalBlocker block(d->thumbs->selectionModel());
        d->thumbs->setCurrentIndex(d->thumbModel->index(index));
    }
    emit pageChanged(current_ + 1);
    updateStatus();
}

void ReportViewer::firstPage() {
    pending_ = -1;
    setCurrent(0);
}

void ReportViewer::priorPage() {
    pending_ = -1;
    setCurrent(current_ - 1);
}

void ReportViewer::nextPage() {
    pending_ = -1;
    setCurrent(current_ + 1);
}

void ReportViewer::lastPage() {
    pending_ = isGenerating() ? INT_MAX : -1;
    setCurrent(shown_ - 1);
}

void ReportViewer::gotoPage(int absolutePage) {
    pending_ = -1;
    const int index = absolutePage - 1;
    if (index >= shown_ && isGenerating()) {
        pending_ = index;
        return;
    }
    setCurrent(index);
}

// --- zoom, scroll box --------------------------------------------------------------

QSizeF PageView::pageSizeDots() const {
    if (const PreparedDocument* doc = v->document(); doc && !doc->pageSize().isEmpty())
        return doc->pageSize();
    if (v->report_)
        return v->report_->orientedPaperSize() * v->report_->dotsPerUnit();
    return QSizeF(8.5 * kDotsPerInch, 11 * kDotsPerInch);
}

double ReportViewer::pixelsPerInch() const {
    const double screen = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    const QSizeF page = d->view->pageSizeDots() / kDotsPerInch;
    const double vw = d->view->viewport()->width() - 2 * gap_;
    const double vh = d->view->viewport()->height() - 2 * gap_;
    double ppi = screen * zoomPercentage_ / 100.0;
    if (zoomSetting_ == ZoomSetting::zsPageWidth)
        ppi = vw / page.width();
    else if (zoomSetting_ == ZoomSetting::zsWholePage)
        ppi = std::min(vw / page.width(), vh / page.height());
    return std::max(2.0, ppi);
}

void ReportViewer::setZoomSetting(ZoomSetting setting) {
    zoomSetting_ = setting;
    relayout();
}

void ReportViewer::setZoomPercentage(int percent) {
    zoomPercentage_ = std::max(1, percent);
    zoomSetting_ = ZoomSetting::zsPercentage;
    relayout();
}

void ReportViewer::relayout() {
    QScrollBar* vb = d->view->verticalScrollBar();
    const double rel = vb->maximum() > 0 ? double(vb->value()) / vb->maximum() : 0.0;
    d->view->updateBars();
    vb->setValue(int(std::lround(rel * vb->maximum())));
    d->view->viewport()->update();
}

QScrollBar* ReportViewer::verticalBar() const { return d->view->verticalScrollBar(); }
QScrollBar* ReportViewer::horizontalBar() const { return d->view->horizontalScrollBar(); }
int ReportViewer::clientHeight() const { return d->view->viewport()->height(); }
int ReportViewer::clientWidth() const { return d->view->viewport()->width(); }
int ReportViewer::verticalRange() const { return std::max(d->view->contentSize().height(), clientHeight()); }
int ReportViewer::horizontalRange() const { return std::max(d->view->contentSize().width(), clientWidth()); }

// --- appearance ----------------------------------------------------------------------

void ReportViewer::setBackgroundColor(const QColor& c) {
    background_ = c;
    d->view->viewport()->update();
}

void ReportViewer::setPageColor(const QColor& c) {
    pageColor_ = c;
    d->cache.clear();
    d->view->viewport()->update();
}

void ReportViewer::setPageGap(int pixels) {
    gap_ = std::max(0, pixels);
    relayout();
}

void ReportViewer::setThumbnailsVisible(bool visible) {
    d->thumbsOn = visible;
    d->updateSide();
}
bool ReportViewer::thumbnailsVisible() const { return d->thumbsOn; }

void ReportViewer::setOutlineVisible(bool visible) {
    d->outlineOn = visible;
    d->updateSide();
}
bool ReportViewer::outlineVisible() const { return d->outlineOn; }

void ReportViewer::setSearchVisible(bool visible) { d->searchBar->setVisible(visible); }
bool ReportViewer::searchVisible() const { return !d->searchBar->isHidden(); }

QImage ReportViewer::pageImage(int index, double ppi) const {
    const int key = int(std::lround(ppi * 100));
    for (auto it = d->cache.begin(); it != d->cache.end(); ++it)
        if (it->page == index && it->key == key) {
            d->cache.splice(d->cache.begin(), d->cache, it);
            return d->cache.front().image;
        }
    const PreparedDocument* doc = document();
    if (!doc || index < 0 || index >= doc->pageCount())
        return {};
    const double scale = ppi / kDotsPerInch;
    const QSize px(std::max(1, int(std::ceil(doc->pageSize().width() * scale))),
                   std::max(1, int(std::ceil(doc->pageSize().height() * scale))));
    QImage img(px, QImage::Format_RGB32);
    img.fill(pageColor_);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(scale, scale);
        doc->paintPage(index, p);
    }
    d->cache.push_front({index, key, img});
    if (int(d->cache.size()) > kCachedImages)
        d->cache.pop_back();
    return img;
}

// --- search ------------------------------------------------------------------------------

int ReportViewer::find(const QString& text) {
    d->term = text;
    d->matches.clear();
    d->match = -1;
    if (d->searchEdit->text() != text)
        d->searchEdit->setText(text);
    const PreparedDocument* doc = document();
    if (doc && !text.isEmpty()) {
        const int total = doc->isComplete() ? doc->pageCount() : 0;
        for (int i = 0; i < shown_; ++i)
            for (const DrawCommand& c : doc->page(i).commands)
                if (c.kind == DrawCommand::Text &&
                    commandText(c, doc->page(i).number, total).contains(text, Qt::CaseInsensitive))
                    d->matches.push_back({i, c.rect});
    }
    for (size_t i = 0; i < d->matches.size(); ++i)
        if (d->matches[i].page >= current_) {
            d->match = int(i);
            break;
        }
    if (d->match < 0 && !d->matches.empty())
        d->match = 0;
    showMatch();
    return int(d->matches.size());
}

bool ReportViewer::findNext() {
    if (d->matches.empty())
        return false;
    d->match = (d->match + 1) % int(d->matches.size());
    showMatch();
    return true;
}

bool ReportViewer::findPrevious() {
    if (d->matches.empty())
        return false;
    d->match = (d->match + int(d->matches.size()) - 1) % int(d->matches.size());
    showMatch();
    return true;
}

int ReportViewer::currentMatchPage() const { return d->match >= 0 ? d->matches[size_t(d->match)].page : -1; }
QRectF ReportViewer::currentMatchRect() const { return d->match >= 0 ? d->matches[size_t(d->match)].rect : QRectF(); }

void ReportViewer::showMatch() {
    if (d->match < 0) {
        d->searchInfo->setText(d->term.isEmpty() ? QString() : QStringLiteral("Não encontrado"));
        d->view->viewport()->update();
        return;
    }
    d->searchInfo->setText(QStringLiteral("%1 de %2").arg(d->match + 1).arg(d->matches.size()));
    const auto& m = d->matches[size_t(d->match)];
    pending_ = -1;
    setCurrent(m.page);
    // Bring the match into view, a third down the box.
    const double k = pixelsPerInch() / kDotsPerInch;
    d->view->verticalScrollBar()->setValue(int(gap_ + m.rect.top() * k - clientHeight() / 3));
    const int x = int(gap_ + m.rect.left() * k);
    QScrollBar* hb = d->view->horizontalScrollBar();
    if (x < hb->value() || x > hb->value() + clientWidth() - 40)
        hb->setValue(x - clientWidth() / 3);
    d->view->viewport()->update();
}

// --- status, print --------------------------------------------------------------------------

void ReportViewer::setStatus(const QString& text) {
    if (text == status_)
        return;
    status_ = text;
    emit statusChanged(status_);
}

void ReportViewer::updateStatus() {
    if (!gen_)
        return;
    if (d->timer.isActive())
        setStatus(QStringLiteral("Gerando a página %1...").arg(gen_->document().pageCount() + 1));
    else if (gen_->document().wasCancelled())
        setStatus(QStringLiteral("Geração interrompida: página %1 de %2").arg(current_ + 1).arg(shown_));
    else if (shown_ > 0)
        setStatus(QStringLiteral("Página %1 de %2").arg(current_ + 1).arg(shown_));
    else
        setStatus(QStringLiteral("Nenhuma página"));
}

bool ReportViewer::print() {
    if (!gen_)
        printToDevices();
    if (!gen_)
        return false;
    finishGeneration();
    const PreparedDocument& doc = gen_->document();
    if (doc.pageCount() == 0)
        return false;
    if (printHandler_)
        return printHandler_(doc, this);
    PrintOptions options;
    options.showDialog = true;
    options.parent = this;
    options.allowPrintToFile = true;
    return printDocument(doc, options);
}

} // namespace talmo::report
