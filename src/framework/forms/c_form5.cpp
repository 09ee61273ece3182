/*
 * Builds a sizeable window on the fixed-size base dialog, with an exit button, an Esc shortcut and
 * Enter used to move between controls. Esc and the menu item both trigger Sair1, whose handler
 * clicks the exit button, and that click closes the window. Typed characters reach FormKeyPress
 * through the key preview; keys that arrive at the window itself end in keyPressEvent, which keeps
 * QDialog from acting on Esc and Enter.
 */
#include "c_form5.h"

#include <app/application.h>
#include <app/key_preview.h>
#include <framework/print/toolbar_glyphs.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

namespace talmo::framework {

namespace {

constexpr auto kComponentGrid = "talmoComponentGrid";

// Climbs from w through its parents and stops at the window that holds it, so a mark on an owner
// window does not count. A null w gives false.
bool inComponentGrid(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (w->property(kComponentGrid).toBool())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // The base constructor fixed the size at 398 × 210, so both limits are opened here; otherwise
    // the user could not resize the window.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    B_Sair = addToolButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                           toolbarGlyph(ToolbarGlyph::Exit), [this](QObject* s) { B_SairClick(s); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    // The shortcut acts while the menu is closed too.
    addAction(Sair1);
    connect(Sair1, &QAction::triggered, this,
            [this] { app::Application::instance().guard([this] { Sair1Click(Sair1); }); });

    // Key preview, for the window's own controls, also those added later.
    app::KeyPreview::forKeyPress(this, [this](QChar& key) { FormKeyPress(this, key); });
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::markComponentGrid(QWidget* grid) { grid->setProperty(kComponentGrid, true); }

void TF_Single_Form5::FormCreate(QObject* Sender) {
    TF_Global_Form5::FormCreate(Sender);
    app::Application::instance().processMessages();
}

void TF_Single_Form5::FormShow(QObject* Sender) { TF_Global_Form5::FormShow(Sender); }

void TF_Single_Form5::FormDestroy(QObject* Sender) { TF_Global_Form5::FormDestroy(Sender); }

void TF_Single_Form5::FormKeyPress(QObject*, QChar& Key) {
    // A true result means the key has already been cleared, so the control does not get the Enter
    // that moves the focus away from it.
    if (enterMovesOn(focusWidget(), Key, inComponentGrid))
        focusNextPrevChild(true);
}

void TF_Single_Form5::B_SairClick(QObject*) { close(); }

// Goes through the button, so a disabled B_Sair also stops Esc.
void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->click(); }

void TF_Single_Form5::keyPressEvent(QKeyEvent* event) {
    // Esc closes through Sair1 only, and there is no default button.
    if (!ignoreDialogKeys(event))
        TF_Global_Form5::keyPressEvent(event);
}

void TF_Single_Form5::contextMenuEvent(QContextMenuEvent* event) { PopupMenu3->popup(event->globalPos()); }

} // namespace talmo::framework
