/*
 * Lets one handler see a key press before the focused control of its window does. The constructor
 * installs the event filter on the window and the widgets below it, and ChildAdded events extend
 * it to later arrivals. eventFilter then passes on a press just at the focused widget, so one that
 * travels up through filtered parents is not handled again. forKeyPress builds a character handler
 * on this, while enterWalksGridRow is a separate helper for grids.
 */
#include "key_preview.h"

#include "application.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace talmo::app {

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {
    watch(window);
}

KeyPreview* KeyPreview::forKeyPress(QWidget* window, std::function<void(QChar& key)> handler) {
    return new KeyPreview(window, [handler = std::move(handler)](QWidget*, QKeyEvent* event) {
        QChar key;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            key = QChar(u'\r');
        else if (event->text().size() == 1)
            key = event->text().at(0);
        // Keys that type no single character, such as arrows and function keys, leave `key` null
        // and go on to the control without reaching the handler.
        if (key.isNull())
            return false;
        Application::instance().guard([&] { handler(key); });
        return key.isNull();
    });
}

void KeyPreview::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            watch(child);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(child);
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // Once per key: at the focused control, or at the window when none has
    // it. An open popup is another window and sees its keys first.
    if (target->window() != window_
        || !(target == QApplication::focusWidget() || (target == window_ && !window_->focusWidget())))
        return false;
    return handler_(target, static_cast<QKeyEvent*>(event));
}

bool enterWalksGridRow(QWidget* focus) {
    auto* grid = enclosingWidget<QAbstractItemView>(focus);
    if (!grid)
        return false;
    QAbstractItemModel* model = grid->model();
    const QModelIndex current = grid->currentIndex();
    if (model && current.isValid()) {
        const int columns = model->columnCount(current.parent());
        // With 4 columns, column 1 moves to 2 and column 3 wraps to 0; the row stays the same.
        const int next = current.column() < columns - 1 ? current.column() + 1 : 0;
        grid->setCurrentIndex(model->index(current.row(), next, current.parent()));
    }
    // Also true when the grid has no current cell: the answer tells where the focus is, not
    // whether the cell moved.
    return true;
}

} // namespace talmo::app
