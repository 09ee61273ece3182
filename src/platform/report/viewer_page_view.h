#pragma once
// The viewer's scroll box that shows its current page (internal to the engine).
#include <QAbstractScrollArea>
#include <QSize>
#include <QSizeF>
#include <functional>

namespace talmo::report {

class ReportViewer;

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

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int, int) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    ReportViewer* viewer_;
};

} // namespace talmo::report
