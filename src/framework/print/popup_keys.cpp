#include "popup_keys.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace talmo::framework {

namespace {

constexpr auto kProperty = "talmoKeysToPopupsFirst";

// One filter for the process; it acts only for popups of marked windows.
class PopupKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != popup)
            return false;
        QWidget* owner = popup->parentWidget() ? popup->parentWidget()->window() : nullptr;
        if (!owner || !owner->property(kProperty).toBool())
            return false;
        // Accepting the override delivers the key to the popup as a plain key.
        event->accept();
        return true;
    }
};

} // namespace

void keysGoToOpenPopupsFirst(QWidget* window) {
    static QPointer<PopupKeys> filter;
    window->setProperty(kProperty, true);
    if (!filter && qApp) {
        filter = new PopupKeys(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace talmo::framework
