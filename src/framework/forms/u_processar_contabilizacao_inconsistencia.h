#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the list of the inconsistencies
// a failed accounting posting recorded on the server, in a grid and as an A4
// report. The error window opens it, once, and has the list cleared after.
#include "report/layout_loader.h"
#include "report/report_devices.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QStandardItemModel;
class QTableView;
class QToolButton;

namespace talmo::data {
class DataSource;
class Query;
} // namespace talmo::data

namespace talmo::framework {

class InconsistenciaCursor;

class TF_ProcessarContabilizacaoInconsistencia : public QDialog {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // Runs FormCreate once (inside the application's guard).
    void runCreateHandlers();

    // --- handlers ------------------------------------------------------------
    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    // Prints the report; the print dialog comes first.
    virtual void B_ImprimeClick(QObject* Sender);
    // Copies the header values into the report before each print.
    virtual void RelatorioBeforePrint(QObject* Sender);

    // Filled at creation, read when the report prints.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // --- components ------------------------------------------------------------
    QWidget* Panel_ToolBar = nullptr;
    QToolButton* B_Sair = nullptr;
    QWidget* ToolButton1 = nullptr;
    QToolButton* B_Imprime = nullptr;
    data::Query* Q_Inconsistencia = nullptr;
    data::DataSource* DS_Inconsistencia = nullptr;
    QTableView* cxGrid1 = nullptr;
    QLabel* cxGridFooter = nullptr;
    report::Report& Relatorio() { return *layout_.report; }

    // Changes the print options just before printing (tests print to a PDF
    // file without the dialog); empty restores the real printer and dialog.
    using PrintOptionsHook = std::function<void(report::PrintOptions&)>;
    static void setPrintOptionsHook(PrintOptionsHook hook);

    // The description as the grid shows it: at most this many characters.
    static constexpr int kDescricaoGrade = 250;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void refreshGrid();

    report::LoadedLayout layout_;
    std::unique_ptr<InconsistenciaCursor> cursor_;
    QStandardItemModel* model_ = nullptr;
    bool created_ = false;
    bool shown_ = false;
};

// The module-wide reference the error window creates the window into.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace talmo::framework
