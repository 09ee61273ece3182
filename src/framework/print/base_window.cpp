#include "base_window.h"

#include "toolbar_glyphs.h"

#include <app/application.h>
#include <app/key_preview.h>

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>

namespace talmo::framework {

QFont baseWindowFont() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    return f;
}

void paintWhite(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Qt::white);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

QToolButton* makeSpeedButton(QToolButton* button, const char* name, const QString& caption, const QString& hint,
                             const QIcon& glyph, int glyphSize, std::function<void()> onClick) {
    button->setObjectName(QLatin1String(name));
    QWidget* window = button->window();
    styleToolbarButton(button, caption, hint, glyph, glyphSize, window ? window->font() : baseWindowFont());
    if (onClick)
        QObject::connect(button, &QToolButton::clicked, button,
                         [onClick = std::move(onClick)] { app::Application::instance().guard([&] { onClick(); }); });
    return button;
}

void WindowShowing::create(const std::function<void()>& create) {
    if (created_)
        return;
    created_ = true;
    app::Application::instance().guard(create);
}

void WindowShowing::shown(QWidget* window, const QShowEvent* event, const std::function<void()>& create,
                          const std::function<void()>& show) {
    if (event->spontaneous())
        return;
    this->create(create);
    if (!centred_) {
        centred_ = true;
        if (QScreen* s = window->screen())
            window->move(s->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
    }
    app::Application::instance().guard(show);
}

bool enterMovesOn(QWidget* focused, QChar& key, const std::function<bool(QWidget*)>& passes) {
    if (key != QChar(u'\r'))
        return false;
    if ((passes && passes(focused)) || app::enclosingWidget<QPlainTextEdit>(focused)
        || app::enclosingWidget<QTextEdit>(focused))
        return false;
    if (app::enterWalksGridRow(focused))
        return false;
    key = QChar();
    return true;
}

bool ignoreDialogKeys(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return true;
    }
    return false;
}

} // namespace talmo::framework
