/*
 * Provides what the base windows share: font and colours, the tool-bar strip, the rules for
 * running create and show handlers, and the handling of Enter and Esc. buildToolBar has to run
 * before addToToolBar, because it makes the row the widgets go into. WindowShowing keeps two
 * flags, so creation and centring happen once while the show handler runs at each showing the
 * program asks for.
 */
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
    // Without this a child widget does not paint its Window colour, and the white would not
    // appear.
    widget->setAutoFillBackground(true);
}

void setUpBaseWindow(QWidget* window, const QSize& size, const QColor& text) {
    // Sets the minimum and the maximum size together, so a window meant to be sizeable has to lift
    // both afterwards.
    window->setFixedSize(size);
    window->setFont(baseWindowFont());
    QPalette p = window->palette();
    p.setColor(QPalette::WindowText, text);
    window->setPalette(p);
}

void BaseToolBar::buildToolBar(QWidget* window, const QMargins& rowMargins) {
    column_ = new QVBoxLayout(window);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    Panel_ToolBar = new QWidget(window);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(kBaseToolBarHeight);
    paintWhite(Panel_ToolBar);
    auto* parts = new QVBoxLayout(Panel_ToolBar);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(0);
    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    paintWhite(Panel_TopToolBar);
    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The buttons get what the 5 pixels above and the 3 of the bevel leave, so the three fixed
    // heights add up to the strip's height.
    ToolBar1->setFixedHeight(kBaseToolBarHeight - 5 - 3);
    paintWhite(ToolBar1);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    parts->addWidget(Panel_TopToolBar);
    parts->addWidget(ToolBar1);
    parts->addWidget(Bevel_Panel);

    row_ = new QHBoxLayout(ToolBar1);
    row_->setContentsMargins(rowMargins);
    row_->setSpacing(0);
    row_->addStretch(1);

    column_->addWidget(Panel_ToolBar);
    // Keeps the strip at the top while nothing else fills the window.
    column_->addStretch(1);
}

// The row's last item is its stretch, which pushes the widgets to the left. With two buttons
// count() is 3, so a new widget goes in at index 2, just before the stretch.
void BaseToolBar::addToToolBar(QWidget* widget) { row_->insertWidget(row_->count() - 1, widget); }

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
    // Set before the handler, so a create handler that shows the window does not start itself
    // again.
    created_ = true;
    app::Application::instance().guard(create);
}

void WindowShowing::shown(QWidget* window, const QShowEvent* event, const std::function<void()>& create,
                          const std::function<void()>& show) {
    // A spontaneous event comes from the window system, as when a minimized window is restored; it
    // is no new showing for the handlers.
    if (event->spontaneous())
        return;
    this->create(create);
    // Centred once, so later showings keep the place the user chose. For a screen centre of (960,
    // 520) and a window of 398 × 210 the corner goes to (761, 415).
    if (!centred_) {
        centred_ = true;
        if (QScreen* s = window->screen())
            window->move(s->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
    }
    app::Application::instance().guard(show);
}

// False leaves the key for the focused control. True clears it, and the caller must then move the
// focus. An empty passes counts as a no.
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

// QDialog would close on Esc and press a default button on Enter. True tells the caller not to
// hand the event to it.
bool ignoreDialogKeys(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return true;
    }
    return false;
}

} // namespace talmo::framework
