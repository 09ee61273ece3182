#pragma once
// What the four search dialogs share: the white tool bar band with flat
// buttons, the two context menus whose shortcuts the window dispatches
// itself (the text box's carrier first, then the window's menu, once per
// key press), handlers inside the application's guard, and closing with a
// modal result even from inside the show handler.
#include "search_sql.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QAction;
class QHBoxLayout;
class QMenu;
class QRadioButton;
class QToolButton;

namespace talmo::data {
class Dataset;
class Field;
} // namespace talmo::data

namespace talmo::search {

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit SearchDialog(QWidget* parent = nullptr);

    // Runs a handler inside the application's guard.
    static void guarded(const std::function<void()>& handler);

    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;

protected:
    // Closes with the result; from inside the show handler the close waits
    // for the modal loop to start (closing before it would leave it running).
    void concluir(int result);

    // The white tool bar band (Panel_ToolBar) of every search dialog.
    QWidget* faixaBarra();
    // The field ResultField names (`indice` counted from 0; `mostrado` as the
    // caller numbered it, for the message). Throws when it is out of the list.
    static data::Field& campoResultado(data::Dataset& dataset, int indice, int mostrado);
    // A flat tool bar button with a bold navy caption.
    QToolButton* botaoBarra(QWidget* bar, const char* name, const QString& caption,
                            const std::function<void()>& handler);
    // The search panel's flat "Pesquisar" button (B_Pesquisa).
    QToolButton* botaoPesquisar(QWidget* panel, const std::function<void()>& handler);
    // A menu action with a shortcut that only this window's key dispatch runs.
    QAction* acao(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                  const std::function<void()>& handler);
    // The control that carries PopupMenu2: its shortcuts act while the focus is in it.
    void setCarrier2(QWidget* carrier);
    // The window's menu pops up on these controls too.
    void usaMenu1(QWidget* widget);
    // The three letter-case choices under the parent (RadioMaiuscula,
    // RadioMinuscula, RadioIdentico), upper case checked; and the case they ask for.
    static void criarEscolhaCaixa(QWidget* parent, QRadioButton*& maiuscula, QRadioButton*& minuscula,
                                  QRadioButton*& identico);
    static Caixa caixaEscolhida(const QRadioButton* minuscula, const QRadioButton* identico);

    virtual void FormShow() {}

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool dispatch(QWidget* focus, QKeyEvent* event);
    QPointer<QWidget> carrier2_;
    bool inShow_ = false;
    bool centred_ = false;
};

} // namespace talmo::search
