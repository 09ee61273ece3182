/*
 * Runs the application's event loop and ends it once a hide or close leaves no visible top-level
 * window, tool tips and popups aside, using an event filter on the application that lives only for
 * that run.
 */
#include "last_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace talmo::programs {

namespace {

bool anyWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !(w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup))
            return true;
    return false;
}

class LastWindowWatch : public QObject {
public:
    explicit LastWindowWatch(QApplication& app) : app_(app) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t == QEvent::Hide || t == QEvent::Close) && object->isWidgetType()
            && static_cast<QWidget*>(object)->isWindow())
            // Decided once the event is done: the window may be shown again.
            QTimer::singleShot(0, this, [this] {
                if (!anyWindowShown())
                    app_.quit();
            });
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }

private:
    QApplication& app_;
};

} // namespace

int execUntilLastWindowCloses(QApplication& app) {
    // With nothing shown, no hide or close would come to end the loop.
    if (!anyWindowShown())
        return 0;
    LastWindowWatch watch(app);
    app.installEventFilter(&watch);
    const int status = app.exec();
    app.removeEventFilter(&watch);
    return status;
}

} // namespace talmo::programs
