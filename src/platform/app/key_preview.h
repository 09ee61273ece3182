#pragma once
// Key preview: a window sees each key press of its own controls once, before
// the control does, as the key of the focused control (or of the window when
// no control has the focus). Controls added later are watched as they arrive.
#include <QChar>
#include <QObject>
#include <QWidget>
#include <functional>

class QKeyEvent;

namespace talmo::app {

class KeyPreview : public QObject {
public:
    // Returns true to swallow the key.
    using Handler = std::function<bool(QWidget* target, QKeyEvent* event)>;
    // Owned by the window.
    KeyPreview(QWidget* window, Handler handler);
    // For a window's FormKeyPress: Enter comes as '\r', other keys as the
    // character they type; the handler runs inside the application's guard
    // and swallows the key by setting it to null.
    static KeyPreview* forKeyPress(QWidget* window, std::function<void(QChar& key)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);

    QWidget* window_;
    Handler handler_;
};

// The nearest widget of type T from w up to its window; nullptr when none.
template <class T>
T* enclosingWidget(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (auto* t = qobject_cast<T*>(w))
            return t;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Enter in a grid: the next column of the current row, wrapping to the first.
// False when the focus is in no grid.
bool enterWalksGridRow(QWidget* focus);

} // namespace talmo::app
