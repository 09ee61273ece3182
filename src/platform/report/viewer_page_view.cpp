#include "viewer_page_view.h"

#include "report_template.h"
#include "report_viewer.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace talmo::report {

PageView::PageView(ReportViewer* viewer, QWidget* parent) : QAbstractScrollArea(parent), viewer_(viewer) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    // Always there, so fitting the page width does not move the bar in and out.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
}

QSizeF PageView::pageSizeDots() const {
    if (const PreparedDocument* doc = viewer_->document(); doc && !doc->pageSize().isEmpty())
        return doc->pageSize();
    if (const Report* r = viewer_->report())
        return r->orientedPaperSize() * r->dotsPerUnit();
    return QSizeF(8.5 * kDotsPerInch, 11 * kDotsPerInch);
}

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

QPoint PageView::pageOrigin() const {
    const QSize p = pagePixels();
    const int gap = viewer_->pageGap();
    const int vw = viewport()->width();
    const int x = p.width() + 2 * gap <= vw ? (vw - p.width()) / 2 : gap - horizontalScrollBar()->value();
    return QPoint(x, gap - verticalScrollBar()->value());
}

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
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (viewer_->currentMatchPage() == current) {
        const double k = ppi / kDotsPerInch;
        const QRectF m = viewer_->currentMatchRect();
        const QRectF hr(o.x() + m.x() * k - 1, o.y() + m.y() * k - 1, m.width() * k + 2, m.height() * k + 2);
        p.fillRect(hr, QColor(255, 230, 0, 110));
        p.setPen(QColor(230, 120, 0));
        p.drawRect(hr);
    }
}

void PageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    if (onResize)
        onResize();
}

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
    if (dy < 0 && vb->value() == vb->maximum() && current + 1 < viewer_->pageCount()) {
        viewer_->nextPage();
        e->accept();
        return;
    }
    if (dy > 0 && vb->value() == 0 && current > 0) {
        viewer_->priorPage();
        vb->setValue(vb->maximum());
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

} // namespace talmo::report
