/*
 * Gives a search window its keyboard, menu and opening behaviour. acao files actions with
 * shortcuts in a popup menu, and a KeyPreview passes keys to dispatch, which triggers the first
 * enabled action that matches. showEvent centres the window on its first show and calls FormShow
 * with inShow_ raised, which is how concluir knows whether to close at once or queue the close.
 * Handlers of buttons and actions run through guarded.
 */
#include "search_dialog.h"

#include <data/dataset.h>

#include <app/application.h>
#include <app/key_preview.h>

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QScopeGuard>
#include <QShowEvent>
#include <QToolButton>

namespace talmo::search {

SearchDialog::SearchDialog(QWidget* parent)
    : QDialog(parent ? parent : app::Application::instance().ensureMainWindow()) {
    setWindowTitle(QStringLiteral("Pesquisa "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    usaMenu1(this);
    new app::KeyPreview(this, [this](QWidget* target, QKeyEvent* event) { return dispatch(target, event); });
}

// The buttons share one parent, so Qt keeps just one of them checked; caixaEscolhida relies on
// that.
void SearchDialog::criarEscolhaCaixa(QWidget* parent, QRadioButton*& maiuscula, QRadioButton*& minuscula,
                                     QRadioButton*& identico) {
    auto radio = [parent](const char* name, const QString& caption) {
        auto* r = new QRadioButton(caption, parent);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    maiuscula = radio("RadioMaiuscula", QStringLiteral("&Maiúsculas"));
    minuscula = radio("RadioMinuscula", QStringLiteral("Mi&núsculas"));
    identico = radio("RadioIdentico", QStringLiteral("&Idêntico"));
    maiuscula->setChecked(true);
}

// Upper case needs no test of its own: it is the answer when neither of the other two is checked,
// which is why its button is not passed.
Caixa SearchDialog::caixaEscolhida(const QRadioButton* minuscula, const QRadioButton* identico) {
    return minuscula->isChecked() ? Caixa::Minusculas : identico->isChecked() ? Caixa::Identico : Caixa::Maiusculas;
}

void SearchDialog::guarded(const std::function<void()>& handler) { app::Application::instance().guard(handler); }

// The queued call is bound to this, so it is dropped if the dialog is destroyed before the event
// loop gets to it.
void SearchDialog::concluir(int result) {
    if (inShow_)
        QMetaObject::invokeMethod(
            this, [this, result] { done(result); }, Qt::QueuedConnection);
    else
        done(result);
}

QWidget* SearchDialog::faixaBarra() {
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("Panel_ToolBar"));
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    // A plain child widget paints no background by default, so without this the white set above
    // would not show.
    w->setAutoFillBackground(true);
    return w;
}

data::Field& SearchDialog::campoResultado(data::Dataset& dataset, int indice, int mostrado) {
    if (indice < 0 || indice >= dataset.fieldCount())
        throw Failure(QStringLiteral("Campo de resultado fora da lista: %1").arg(mostrado));
    return dataset.fieldAt(indice);
}

QToolButton* SearchDialog::botaoBarra(QWidget* bar, const char* name, const QString& caption,
                                      const std::function<void()>& handler) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setAutoRaise(true);
    // Clicking must not take the focus from the text box: dispatch looks at the focused widget to
    // choose the menu.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(65, 26);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(pal);
    connect(b, &QToolButton::clicked, this, [handler] { guarded(handler); });
    return b;
}

QToolButton* SearchDialog::botaoPesquisar(QWidget* panel, const std::function<void()>& handler) {
    auto* b = new QToolButton(panel);
    b->setObjectName(QStringLiteral("B_Pesquisa"));
    b->setText(QStringLiteral("&Pesquisar"));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [handler] { guarded(handler); });
    return b;
}

QAction* SearchDialog::acao(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                            const std::function<void()>& handler) {
    auto* a = new QAction(caption, menu);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    // Shown in the menu; the window's dispatch runs it, so Qt must not as well.
    a->setShortcutContext(Qt::WidgetShortcut);
    // A click in the menu and trigger() in dispatch both arrive here as triggered, so either way
    // the handler runs guarded.
    connect(a, &QAction::triggered, this, [handler] { guarded(handler); });
    menu->addAction(a);
    return a;
}

void SearchDialog::setCarrier2(QWidget* carrier) {
    carrier2_ = carrier;
    // Takes the place of the widget's own context menu, such as the editing menu of a line edit.
    carrier->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(carrier, &QWidget::customContextMenuRequested, this,
            [this, carrier](const QPoint& p) { PopupMenu2->popup(carrier->mapToGlobal(p)); });
}

void SearchDialog::usaMenu1(QWidget* widget) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this,
            [this, widget](const QPoint& p) { PopupMenu1->popup(widget->mapToGlobal(p)); });
}

void SearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Later shows keep the place the user moved the window to. On a free area of 1920 by 1040 at
    // the origin the centre is (959, 519), so a 526 by 380 window goes to (696, 329).
    if (!centred_) {
        centred_ = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    inShow_ = true;
    // Lowered on any way out, so a later concluir closes directly again.
    const auto reset = qScopeGuard([this] { inShow_ = false; });
    guarded([this] { FormShow(); });
}

void SearchDialog::keyPressEvent(QKeyEvent* event) {
    // No Esc-rejects and no default button: the menus decide.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool SearchDialog::dispatch(QWidget* focus, QKeyEvent* event) {
    QKeySequence key(event->keyCombination());
    // The keypad's Enter is Enter as well.
    if (event->key() == Qt::Key_Enter)
        key = QKeySequence(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key_Return));
    // Stops at the first match, so one key press runs at most one action of a menu. A disabled
    // action does not use up the key: one in PopupMenu2 lets PopupMenu1 have its turn.
    auto run = [&](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == key) {
                a->trigger();
                return true;
            }
        return false;
    };
    // carrier2_ turns null by itself when its widget is destroyed, and PopupMenu1 then answers
    // alone.
    if (carrier2_ && (focus == carrier2_ || carrier2_->isAncestorOf(focus)) && run(PopupMenu2))
        return true;
    return run(PopupMenu1);
}

} // namespace talmo::search
