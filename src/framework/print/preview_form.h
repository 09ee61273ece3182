#pragma once
// TF_Preview: the preview window of the module's reports.
//
// Wraps the engine's viewer with a toolbar (Sair, Imprime), a paging group
// whose page box NumEdit1 drives the viewer from the keyboard, a zoom list,
// a status line and a context menu with shortcuts (Ctrl+P, Ctrl+G, Ctrl+Z,
// Esc). Execute(report) shows it modally; the pages are generated once per
// showing, when the page box first takes the focus. Texts stay Portuguese.
#include "toolbar_glyphs.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QToolButton;

namespace talmo::report {
class Report;
class ReportViewer;
} // namespace talmo::report

namespace talmo::framework {

class TNumEdit;

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    // Attaches the report and shows the window modally; returns once it is
    // closed. The caller owns the report and releases the window.
    void Execute(report::Report* Report);

    // --- handlers ------------------------------------------------------------
    virtual void FormShow(QObject* Sender);
    virtual void SpeedButton1Click(QObject* Sender); // print (layouts that have it)
    virtual void SpeedButton2Click(QObject* Sender); // close (layouts that have it)
    virtual void SpeedButton3Click(QObject* Sender);
    virtual void SpeedButton4Click(QObject* Sender);
    virtual void SpeedButton5Click(QObject* Sender);
    virtual void SpeedButton6Click(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    virtual void Imprime1Click(QObject* Sender);
    virtual void Irparapgina1Click(QObject* Sender);
    virtual void Zoom1Click(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);
    virtual void NumEdit1Enter(QObject* Sender);
    virtual void NumEdit1Exit(QObject* Sender);
    // Key is a virtual-key code (Qt key); Shift the modifiers.
    virtual void NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    virtual void AdrockComboBox1Change(QObject* Sender);
    virtual void ppViewer1PageChange(QObject* Sender);
    virtual void ppViewer1StatusChange(QObject* Sender);

    // --- components ------------------------------------------------------------
    report::ReportViewer* ppViewer1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* L_Status = nullptr;
    QFrame* ToolBar1 = nullptr;
    QToolButton* B_Imprime = nullptr;
    QFrame* ToolButton7 = nullptr;
    QToolButton* B_Sair = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    TNumEdit* NumEdit1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label3 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Irparapgina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Sair1 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;
    // Search keys of the window (not in the context menu): Ctrl+F, F3, Shift+F3.
    QAction* Localizar1 = nullptr;
    QAction* LocalizarProximo1 = nullptr;
    QAction* LocalizarAnterior1 = nullptr;
    // Zoom keys of the window: Ctrl++ and Ctrl+- (keypad too).
    QAction* AumentarZoom1 = nullptr;
    QAction* DiminuirZoom1 = nullptr;

    // The pages have been generated during this showing.
    bool executed() const { return Executed; }

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // Ctrl + wheel over the page and the zoom keys: the next larger (+1) or
    // smaller (-1) percentage of the zoom list from the scale shown.
    void stepZoom(int step);
    QToolButton* makeSpeedButton(QWidget* parent, const char* name, int left, const QString& hint, ToolbarGlyph glyph);
    template <class F>
    void handle(F&& f);

    bool Executed = false;
};

// The module-wide reference to the preview window on screen.
extern TF_Preview* F_Preview;

// Makes TF_Preview the window of TF_Print_Form5::Preview; called at start-up.
void installPreviewWindow();

} // namespace talmo::framework
