/*
 * Draws the viewer's current page in a scrollable box and lets the mouse and the keyboard reach
 * its links. Positions come in report dots; pagePixels and pageOrigin turn them into viewport
 * pixels from the viewer's resolution and the scroll bars, and painting, hit testing and link
 * scrolling share that mapping. The page number, document, colours and search match are read from
 * the viewer when needed, so little is held here beyond the index of the focused link. That index
 * counts in the sorted list from pageLinks and means nothing once the page changes, so it has to
 * be reset then.
 */
#include "viewer_page_view.h"

#include "report_template.h"
#include "report_viewer.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace talmo::report {

PageView::PageView(ReportViewer* viewer, QWidget* parent) : QAbstractScrollArea(parent), viewer_(viewer) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    // Move events must arrive without a pressed button, or the cursor would not change over links.
    viewport()->setMouseTracking(true);
    // Always there, so fitting the page width does not move the bar in and out.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the whole viewport itself, so Qt need not do it first.
    viewport()->setAutoFillBackground(false);
}

// A document with an empty page size falls through to the report's paper, so the layout has a
// usable size before there are pages.
QSizeF PageView::pageSizeDots() const {
    if (const PreparedDocument* doc = viewer_->document(); doc && !doc->pageSize().isEmpty())
        return doc->pageSize();
    if (const Report* r = viewer_->report())
        return r->orientedPaperSize() * r->dotsPerUnit();
    return QSizeF(8.5 * kDotsPerInch, 11 * kDotsPerInch);
}

// The small addend keeps a product such as 815.9999999 at 816 instead of losing a pixel to
// truncation. The lower bound of 1 keeps the size valid at tiny scales.
QSize PageView::pagePixels() const {
    const QSizeF s = pageSizeDots() * (viewer_->pixelsPerInch() / kDotsPerInch);
    // Rounded down: a page fitted to the width must not bring up the horizontal bar.
    return QSize(std::max(1, int(s.width() + 1e-6)), std::max(1, int(s.height() + 1e-6)));
}

QSize PageView::contentSize() const {
    const QSize p = pagePixels();
    const int gap = viewer_->pageGap();
    return QSize(p.width() + 2 * gap, p.height() + 2 * gap);
}

// A page that fits with its gaps is centred: with a gap of 10, a page of 816 pixels in a viewport
// of 1000 starts at x = 92. A wider one starts at the gap and moves left by the scroll value.
// Vertically the page hangs from the top gap even when there is room below.
QPoint PageView::pageOrigin() const {
    const QSize p = pagePixels();
    const int gap = viewer_->pageGap();
    const int vw = viewport()->width();
    const int x = p.width() + 2 * gap <= vw ? (vw - p.width()) / 2 : gap - horizontalScrollBar()->value();
    return QPoint(x, gap - verticalScrollBar()->value());
}

// Has to run again after a change of viewport size, zoom, gap or page size, since the ranges are
// computed from these. Content 1076 high in a viewport of 600 gives 0 to 476; content that fits
// gives 0 to 0.
void PageView::updateBars() {
    const QSize c = contentSize();
    const QSize vp = viewport()->size();
    QScrollBar* vb = verticalScrollBar();
    QScrollBar* hb = horizontalScrollBar();
    vb->setRange(0, std::max(0, c.height() - vp.height()));
    vb->setPageStep(std::max(1, vp.height()));
    vb->setSingleStep(viewer_->scrollIncrement());
    hb->setRange(0, std::max(0, c.width() - vp.width()));
    hb->setPageStep(std::max(1, vp.width()));
    hb->setSingleStep(viewer_->scrollIncrement());
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), viewer_->backgroundColor());
    const PreparedDocument* doc = viewer_->document();
    // The viewer counts pages from 1, the document from 0.
    const int current = viewer_->absolutePageNo() - 1;
    if (!doc || current < 0 || current >= doc->pageCount())
        return;
    const QPoint o = pageOrigin();
    const double ppi = viewer_->pixelsPerInch();
    const QImage img = viewer_->pageImage(current, ppi);
    const QRect r(o, img.size());
    p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 90));
    p.drawImage(o, img);
    p.setPen(QColor(64, 64, 64));
    // A one pixel pen draws the right and bottom lines just outside the rectangle, so it is shrunk
    // by one to keep the frame on the image.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (viewer_->currentMatchPage() == current) {
        const double k = ppi / kDotsPerInch;
        const QRectF m = viewer_->currentMatchRect();
        const QRectF hr(o.x() + m.x() * k - 1, o.y() + m.y() * k - 1, m.width() * k + 2, m.height() * k + 2);
        p.fillRect(hr, QColor(255, 230, 0, 110));
        p.setPen(QColor(230, 120, 0));
        p.drawRect(hr);
    }
    // The link the keyboard reached.
    const std::vector<const DrawCommand*> links = pageLinks();
    if (focused_ >= 0 && focused_ < int(links.size())) {
        QPen pen(hasFocus() ? palette().color(QPalette::Highlight) : QColor(128, 128, 128), 2, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(linkRect(*links[size_t(focused_)]).adjusted(-2, -1, 2, 1));
    }
}

bool PageView::linksOffered() const {
    const Report* r = viewer_->report();
    return r && r->linkHandler();
}

// The pointers refer to the document's own commands, so use them before anything lays the pages
// out again. Without a handler or a valid page the list is empty, which turns off hit testing and
// Tab stops alike.
std::vector<const DrawCommand*> PageView::pageLinks() const {
    std::vector<const DrawCommand*> links;
    const PreparedDocument* doc = viewer_->document();
    const int current = viewer_->absolutePageNo() - 1;
    if (!linksOffered() || !doc || current < 0 || current >= doc->pageCount())
        return links;
    for (const DrawCommand& c : doc->page(current).commands)
        if (!c.link.isEmpty())
            links.push_back(&c);
    std::stable_sort(links.begin(), links.end(), [](const DrawCommand* a, const DrawCommand* b) {
        // One printed line: the same top within a point.
        if (std::abs(a->rect.top() - b->rect.top()) > kDotsPerInch / 72.0)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    return links;
}

// Rounds outwards to whole pixels, so a link also covers the pixels it only partly fills.
QRect PageView::linkRect(const DrawCommand& link) const {
    const double k = viewer_->pixelsPerInch() / kDotsPerInch;
    const QPoint o = pageOrigin();
    return QRectF(o.x() + link.rect.x() * k, o.y() + link.rect.y() * k, link.rect.width() * k,
                  link.rect.height() * k)
        .toAlignedRect();
}

const DrawCommand* PageView::linkAt(const QPoint& pos) const {
    for (const DrawCommand* c : pageLinks())
        if (linkRect(*c).contains(pos))
            return c;
    return nullptr;
}

// Accepts out of range values: with three links, 7 becomes 2 and -4 becomes -1, which means none.
void PageView::setFocusedLink(int index) {
    const int count = int(pageLinks().size());
    focused_ = count == 0 ? -1 : std::clamp(index, -1, count - 1);
    if (focused_ >= 0) {
        // The link reached is on screen.
        const QRect r = linkRect(*pageLinks()[size_t(focused_)]);
        // Leaves a margin of 20 pixels: a link top at -50 with the bar at 300 sets 230, which puts
        // the link at 20. The bar itself limits values outside its range.
        QScrollBar* vb = verticalScrollBar();
        if (r.top() < 0)
            vb->setValue(vb->value() + r.top() - 20);
        else if (r.bottom() > viewport()->height())
            vb->setValue(vb->value() + r.bottom() - viewport()->height() + 20);
    }
    viewport()->update();
}

void PageView::resetLinks() {
    focused_ = -1;
    viewport()->update();
}

void PageView::openLink(const QString& link) {
    if (const Report* r = viewer_->report(); r && r->linkHandler() && !link.isEmpty())
        r->linkHandler()(link);
}

bool PageView::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (const DrawCommand* c = linkAt(help->pos()); c && !c->linkTip.isEmpty())
            QToolTip::showText(help->globalPos(), c->linkTip, viewport(), linkRect(*c));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void PageView::mouseMoveEvent(QMouseEvent* e) {
    if (linkAt(e->position().toPoint()))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QAbstractScrollArea::mouseMoveEvent(e);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        if (const DrawCommand* c = linkAt(e->position().toPoint())) {
            // The position in reading order becomes the keyboard's, so Tab goes on from the link
            // that was clicked.
            const std::vector<const DrawCommand*> links = pageLinks();
            focused_ = int(std::find(links.begin(), links.end(), c) - links.begin());
            viewport()->update();
            const QString link = c->link; // the page may be laid out again meanwhile
            e->accept();
            openLink(link);
            return;
        }
    QAbstractScrollArea::mouseDoubleClickEvent(e);
}

void PageView::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && e->modifiers() == Qt::NoModifier && focused_ >= 0) {
        const std::vector<const DrawCommand*> links = pageLinks();
        // The index is checked against a fresh list, since the page may have changed after it was
        // set.
        if (focused_ < int(links.size())) {
            const QString link = links[size_t(focused_)]->link;
            e->accept();
            openLink(link);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(e);
}

bool PageView::focusNextPrevChild(bool next) {
    // Tab walks the page's links; past the last (before the first) it leaves.
    const int count = int(pageLinks().size());
    if (hasFocus() && count > 0) {
        // Without a focused link, Tab enters at the first and Shift+Tab at the last. With three
        // links, Tab from index 2 gives 3, which is out of range, so the frame is dropped and the
        // base class passes the focus on.
        const int to = focused_ < 0 ? (next ? 0 : count - 1) : focused_ + (next ? 1 : -1);
        if (to >= 0 && to < count) {
            setFocusedLink(to);
            return true;
        }
        focused_ = -1;
        viewport()->update();
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// The link frame turns from the highlight colour to grey without the focus, so it is painted
// again.
void PageView::focusOutEvent(QFocusEvent* e) {
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(e);
}

void PageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (onResize)
        onResize();
}

// paintEvent takes the page position from the bars, so a scroll needs a repaint and the distances
// are not used.
void PageView::scrollContentsBy(int, int) { viewport()->update(); }

void PageView::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (e->modifiers() & Qt::ControlModifier) {
        if (dy != 0 && onZoomStep)
            onZoomStep(dy > 0 ? 1 : -1);
        e->accept();
        return;
    }
    // Scrolling on past the end of a page turns it.
    QScrollBar* vb = verticalScrollBar();
    const int current = viewer_->absolutePageNo() - 1;
    // A page that fits has the range 0 to 0, which counts as both ends, so a single notch turns
    // it. The page checks leave the first and last page to the base class.
    if (dy < 0 && vb->value() == vb->maximum() && current + 1 < viewer_->pageCount()) {
        viewer_->nextPage();
        e->accept();
        return;
    }
    if (dy > 0 && vb->value() == 0 && current > 0) {
        viewer_->priorPage();
        // Reading backwards goes on from the foot of the earlier page, so this comes after the
        // page turn.
        vb->setValue(vb->maximum());
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

} // namespace talmo::report
