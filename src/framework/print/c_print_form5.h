#pragma once
// TF_Print_Form5: the base of every report window.
//
// A white toolbar (Visualiza, Imprime, hidden Exportar and Envia, Sair) laid
// out by buildToolBar at the top of the window's column layout, Enter moving
// to the next control, a printer set-up dialog, a guard that refuses a second
// view or print while one is running, and Preview, which shows a report in
// the preview window. Descendants place their controls below kToolBarHeight.
//
// Descendants override the virtual handlers (calling the inherited one first)
// and may rebind B_Imprime with bindClick() in their constructor; whatever is
// bound to B_Visualiza and B_Imprime when FormCreate runs is what the guard
// forwards to. Create windows through Application::createForm (it runs
// FormCreate); a window shown without it runs FormCreate on first show.
#include "base_window.h"
#include "spreadsheet_automation.h"
#include "toolbar_glyphs.h"

#include <app/application.h>
#include <xlsx/spreadsheet_writer.h>

#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class QAbstractButton;
class QFrame;
class QPrintDialog;
class QPrinter;
class QToolButton;

namespace talmo::data {
class Dataset;
}
namespace talmo::report {
class Report;
}
namespace talmo::lang {
class LangTable;
}

namespace talmo::framework {

class TF_Print_Form5 : public QDialog, public BaseToolBar {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(QObject* sender)>;

    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    // Runs FormCreate once (inside the application's guard).
    void runCreateHandlers();

    // --- handlers ------------------------------------------------------------
    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    // Enter moves to the next control (set Key to 0 to swallow a key).
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    // Where a descendant produces its report; here they do nothing.
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    virtual void ToolButton6Click(QObject* Sender);
    // Printer set-up dialog with page numbers; the result is ignored.
    virtual void B_ConfiguraClick(QObject* Sender);

    // --- operations ----------------------------------------------------------
    // Shows the report in a new preview window and returns when it closes.
    void Preview(QObject* Sender, report::Report* Report);

    // The preview window class Preview creates. The preview module installs
    // it once, e.g. usePreviewWindow(F_Preview): the window is made by the
    // application's factory into that reference, W::Execute(report) shows it
    // modally, and it is released afterwards, also on failure.
    template <class W>
    static void usePreviewWindow(W*& ref) {
        setPreviewRunner([&ref](report::Report* report) {
            QPointer<W> window;
            auto release = qScopeGuard([&] {
                if (window)
                    window->deleteLater();
            });
            window = app::Application::instance().createForm(ref);
            if constexpr (requires { window->Execute(report); })
                window->Execute(report);
            else
                window->Execute(*report);
        });
    }
    using PreviewRunner = std::function<void(report::Report* report)>;
    static void setPreviewRunner(PreviewRunner runner);

    // Export operations (c_print_form5_export.cpp). exportar_excel fills a
    // new workbook of the spreadsheet application cell by cell (header from
    // the display names, cells typed by parsing the field's text) and saves
    // it, ".xlsx" added to a name without an extension; exportar_excel2
    // writes through XLS and offers to open the file; exportar_pdf prints
    // the report to a PDF file. The first and the last ask before
    // overwriting a file; exportar_excel2 reports its own failures.
    virtual void exportar_excel(data::Dataset* Q_Registro, const QString& caminho, qint32 NumeroTotalColunas);
    virtual void exportar_excel2(data::Dataset* Q_Registro, const QString& caminho);
    virtual void exportar_pdf(report::Report* ppRelatorio, const QString& caminho);
    virtual void exportar_relatorio(data::Dataset* Q_Registro, report::Report* ppRelatorio, qint32 NumeroTotalColunas);
    // What exportar_relatorio runs: the export window, installed by the forms
    // library (which this library cannot link). Without one it fails.
    using ExportWindowRunner = std::function<void(data::Dataset*, report::Report*, qint32)>;
    static void setExportWindowRunner(ExportWindowRunner runner);

    // --- click bindings --------------------------------------------------------
    // The handler a button's click runs (inside the application's guard),
    // with the button as Sender.
    void bindClick(QAbstractButton* button, ClickHandler handler);
    ClickHandler boundClick(QAbstractButton* button) const;

    // The printer that PrintDialog1 sets up.
    QPrinter* Printer();
    // Made on first use: querying the print system is slow.
    QPrintDialog* PrintDialog1();

    // --- components ------------------------------------------------------------
    // Panel_ToolBar, Panel_TopToolBar, ToolBar1 and Bevel_Panel: BaseToolBar.
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Visualiza = nullptr;
    QToolButton* B_Envia = nullptr;
    lang::LangTable* siLang_F_Print_Form5 = nullptr;
    QToolButton* B_Exportar = nullptr;
    QWidget* ToolButton1 = nullptr;
    // The writer of exportar_excel2; it lives as long as the window, so its
    // sheet list grows with every export.
    std::unique_ptr<xlsx::SpreadsheetWriter> XLS = std::make_unique<xlsx::SpreadsheetWriter>();

    // Slots a descendant may fill for its own use; nothing here reads them.
    data::Dataset* MainTable = nullptr;
    report::Report* ppRelatorio = nullptr;
    qint32 QuantidadeColunas = 0;
    qint32 forma_exportar = 0;
    QString caminho;

    // A guarded view or print is running.
    bool busy() const { return BotaoClicado; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The client area below the toolbar starts at this height.
    static constexpr int kToolBarHeight = kBaseToolBarHeight;

private:
    void VisualizaProtegido(QObject* Sender);
    void ImprimeProtegido(QObject* Sender);
    void runGuarded(const ClickHandler& saved, QObject* Sender);
    void buildLayout();
    void buildTranslations();
    void applyDialogTexts(int language);
    QToolButton* makeButton(const char* name, const QString& caption, const QString& hint, ToolbarGlyph glyph);

    bool BotaoClicado = false;
    ClickHandler EventoVisualizaFilho;
    ClickHandler EventoImprimeFilho;

    // Opens a written workbook in the desktop's default program, else in
    // LibreOffice Calc, else warns; never raises. The second text is unused.
    void AbrirPlanilha(const QString& arquivo, const QString& parametro);
    void AbrirPlanilhaExcel(const QString& arquivo, const QString& parametro);
    void AbrirPlanilhaOpenOffice(const QString& arquivo, const QString& parametro);
    // What the last opening started; the programs outlive the window.
    LaunchedProgram ExcelApp;
    QString OpenOffice; // the office program
    LaunchedProgram OpenDesktop;
    QUrl DocOpenOffice;

    std::map<QAbstractButton*, ClickHandler> clicks_;
    WindowShowing showing_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QPrintDialog> printDialog_;
};

// The module-wide reference of the hidden instance the export window uses.
extern TF_Print_Form5* F_Print_Form5;

} // namespace talmo::framework
