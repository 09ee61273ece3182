#pragma once
// TF_Single_Form5: the base window with an exit button, Esc to close (the
// shortcut of the context menu's only item) and Enter moving to the next
// control. Sizeable, black font, key preview: FormKeyPress sees every key of
// the window before the focused control.
#include "c_global_form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace talmo::framework {

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    // Lets the application process pending window messages.
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender) override;
    // Enter: in a grid of the data grid kind it walks the columns of the
    // current row (and passes on); in a memo or a component grid it passes
    // unchanged; elsewhere it is swallowed and the focus moves on. Set Key
    // to a null character to swallow a key.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void B_SairClick(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);

    // Marks a grid whose keys are its own: Enter passes to it unchanged.
    static void markComponentGrid(QWidget* grid);

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace talmo::framework
