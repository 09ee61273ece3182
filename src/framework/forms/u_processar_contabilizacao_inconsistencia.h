#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the list of the inconsistencies
// a failed accounting posting recorded on the server, in a grid and as an A4
// report. The error window opens it, once, and has the list cleared after.
#include "c_form5.h"

#include "dataset_cursor.h"
#include "report/layout_loader.h"
#include "report/report_devices.h"

#include <functional>

class QToolButton;

namespace talmo::data {
class DataSource;
class Query;
} // namespace talmo::data
namespace talmo::grid {
class DataGrid;
}

namespace talmo::framework {

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // --- handlers ------------------------------------------------------------
    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    // Prints the report; the print dialog comes first.
    virtual void B_ImprimeClick(QObject* Sender);
    // Copies the header values into the report before each print.
    virtual void RelatorioBeforePrint(QObject* Sender);

    // Filled at creation, read when the report prints.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // --- components ------------------------------------------------------------
    QWidget* ToolButton1 = nullptr;
    QToolButton* B_Imprime = nullptr;
    data::Query* Q_Inconsistencia = nullptr;
    data::DataSource* DS_Inconsistencia = nullptr;
    grid::DataGrid* cxGrid1 = nullptr;
    report::Report& Relatorio() { return *layout_.report; }

    // Changes the print options just before printing (tests print to a PDF
    // file without the dialog); empty restores the real printer and dialog.
    using PrintOptionsHook = std::function<void(report::PrintOptions&)>;
    static void setPrintOptionsHook(PrintOptionsHook hook);

private:
    void buildLayout();
    // SQLite keeps DATA as text: the rows read it as a date, as on PostgreSQL.
    void readDates();

    report::LoadedLayout layout_;
    report_data::DatasetCursor Q_Relatorio;
};

// The module-wide reference the error window creates the window into.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace talmo::framework
