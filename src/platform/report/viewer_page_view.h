#pragma once
// The viewer's scroll box that shows its current page (internal to the engine).
#include <QAbstractScrollArea>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

namespace talmo::report {

class ReportViewer;
struct DrawCommand;

class PageView : public QAbstractScrollArea {
public:
    explicit PageView(ReportViewer* viewer, QWidget* parent);

    // Called after the box changed size.
    std::function<void()> onResize;
    // Ctrl + wheel: +1 (zoom in) a notch up, -1 a notch down; the box does not scroll.
    std::function<void(int)> onZoomStep;

    // Page size in dots: the document's, else the report's paper, else Letter.
    QSizeF pageSizeDots() const;
    QSize pagePixels() const;
    QSize contentSize() const;
    // Top left of the page in viewport coordinates.
    QPoint pageOrigin() const;
    void updateBars();

    // Links of the current page (the report has a link handler): the pointer
    // turns into a hand over one and its tool tip says what it opens; a double
    // click opens it. With the focus in the box, Tab and Shift+Tab step
    // through them (a frame shows the one reached) and Enter opens it.
    bool linksOffered() const;
    // The page's links in reading order (top to bottom, left to right).
    std::vector<const DrawCommand*> pageLinks() const;
    // Where a link is on screen (viewport coordinates).
    QRect linkRect(const DrawCommand& link) const;
    // The link reached by the keyboard, -1 none; set clamps to the page's.
    int focusedLink() const { return focused_; }
    void setFocusedLink(int index);
    // Opens a link through the report's handler.
    void openLink(const QString& link);
    // A new page or document: no link reached.
    void resetLinks();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int, int) override;
    void wheelEvent(QWheelEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    const DrawCommand* linkAt(const QPoint& pos) const;

    ReportViewer* viewer_;
    int focused_ = -1;
};

} // namespace talmo::report
