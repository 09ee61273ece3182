#include "popup_keys.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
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
        // Alt+Up closes a drop-down list as Alt+Down opened it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto* combo = qobject_cast<QComboBox*>(popup->parentWidget());
            combo && key->key() == Qt::Key_Up && (key->modifiers() & Qt::AltModifier)) {
            combo->hidePopup();
            event->accept();
            return true;
        }
        // Accepting the override delivers the key to the popup as a plain key.
        // The popup's own filters still see the override: a drop-down list
        // takes Enter, F4 and Alt+Up there.
        event->accept();
        return false;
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
