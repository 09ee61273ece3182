#include "base_window.h"

#include "toolbar_glyphs.h"

#include <app/application.h>
#include <app/key_preview.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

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

void setUpBaseWindow(QWidget* window, const QSize& size, const QColor& text) {
    window->setFixedSize(size);
    window->setFont(baseWindowFont());
    QPalette p = window->palette();
    p.setColor(QPalette::WindowText, text);
    window->setPalette(p);
}

BaseToolBar buildToolBar(QWidget* window, const QMargins& rowMargins) {
    BaseToolBar t;
    t.column = new QVBoxLayout(window);
    t.column->setContentsMargins(0, 0, 0, 0);
    t.column->setSpacing(0);

    t.panel = new QWidget(window);
    t.panel->setObjectName(QStringLiteral("Panel_ToolBar"));
    t.panel->setFixedHeight(kBaseToolBarHeight);
    paintWhite(t.panel);
    auto* parts = new QVBoxLayout(t.panel);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(0);
    t.top = new QWidget(t.panel);
    t.top->setObjectName(QStringLiteral("Panel_TopToolBar"));
    t.top->setFixedHeight(5);
    paintWhite(t.top);
    t.bar = new QWidget(t.panel);
    t.bar->setObjectName(QStringLiteral("ToolBar1"));
    t.bar->setFixedHeight(kBaseToolBarHeight - 5 - 3);
    paintWhite(t.bar);
    t.bevel = new QFrame(t.panel);
    t.bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    t.bevel->setFrameShape(QFrame::HLine);
    t.bevel->setFrameShadow(QFrame::Sunken);
    t.bevel->setFixedHeight(3);
    parts->addWidget(t.top);
    parts->addWidget(t.bar);
    parts->addWidget(t.bevel);

    t.row = new QHBoxLayout(t.bar);
    t.row->setContentsMargins(rowMargins);
    t.row->setSpacing(0);
    t.row->addStretch(1);

    t.column->addWidget(t.panel);
    t.column->addStretch(1);
    return t;
}

void addToToolBar(const BaseToolBar& toolBar, QWidget* widget) {
    toolBar.row->insertWidget(toolBar.row->count() - 1, widget);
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
