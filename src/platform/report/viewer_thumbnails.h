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
    // The user chose the page: a click, Enter, or a key that moved the highlight.
    void pageClicked(int index);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ThumbnailModel* model_;
    bool following_ = false; // showPage moves the highlight, not the user
};

} // namespace talmo::report
