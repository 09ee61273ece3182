#pragma once
// The viewer's thumbnail strip (internal to the engine). Thumbnails are
// drawn by the same page renderer as the pages, when the list asks for them.
#include <QColor>
#include <QListView>
#include <QString>
#include <functional>

namespace talmo::report {

class PreparedDocument;
class ThumbnailModel;

class ThumbnailList : public QListView {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;

    // document gives the pages to draw (null: none).
    ThumbnailList(std::function<const PreparedDocument*()> document, QWidget* parent = nullptr);

    // Paper colour of the pages; tip text with %1 for the page number.
    void setPaperColor(const QColor& color);
    void setPageTip(const QString& pattern);

    // Pages 0..count-1 exist now.
    void grow(int count);
    // No pages (reset() is the view's own slot).
    void clearPages();
    // The pages must be drawn again ("of M" became known, new colour).
    void invalidate();
    // Selects the page without emitting pageClicked.
    void showPage(int index);

signals:
    void pageClicked(int index);

private:
    ThumbnailModel* model_;
};

} // namespace talmo::report
