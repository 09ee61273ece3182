#pragma once
// TF_RDemonstrativoResultadoExercicio: the income-statement report window.
//
// The user picks a company, a period and whether the expense statement is
// broken down by cost object; Visualiza shows the report in the preview
// window, Imprime sends it to a printer. Both buttons reach B_VisualizaClick
// through the print base window's guard, which tells them apart by Sender.
#include "db_lookup_combo.h"
#include "date_edit.h"

#include "framework/print/c_print_form5.h"
#include "report/report_devices.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace talmo::data {
class DataSource;
class Query;
} // namespace talmo::data

namespace talmo::income {

struct RunParameters;
class ColumnRuns;
class IncomeFigures;
namespace layout {
class IncomeColumnsReport;
class IncomeStatementReport;
struct HeaderValues;
} // namespace layout

class TF_RDemonstrativoResultadoExercicio : public framework::TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RDemonstrativoResultadoExercicio(QWidget* parent = nullptr);
    ~TF_RDemonstrativoResultadoExercicio() override;

    // --- handlers ------------------------------------------------------------
    void FormShow(QObject* Sender) override;
    // One run of the report; Sender is B_Visualiza or B_Imprime.
    void B_VisualizaClick(QObject* Sender) override;

    // --- controls --------------------------------------------------------------
    QLabel* Label1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* LblOrigemDados = nullptr; // why a run read the tables, when it did
    TDBLookupComboBox* cbxEmpresa = nullptr;
    TDateEdit* Edt_DataInicial = nullptr;
    TDateEdit* Edt_DataFinal = nullptr;
    QCheckBox* ChkBxQuebrarObjetoCusto = nullptr;
    QLabel* LblColunas = nullptr;
    // "Colunas": the period alone (default), beside a comparison period, or
    // split by month or quarter; items in ColumnChoice order.
    QComboBox* CbxColunas = nullptr;

    // --- statements and their data sources (alias "Data_Base") -----------------
    data::Query* Q_Empresa = nullptr;
    data::Query* Qr_Relatorio = nullptr;
    data::Query* Qr_DespesaContabil = nullptr;
    data::Query* Qr_LucroBrutoAtualizado = nullptr;
    data::Query* Qr_LucroLiquido = nullptr;
    data::DataSource* DS_Empresa = nullptr;
    data::DataSource* DS_Relatorio = nullptr;
    data::DataSource* DS_DespesaContabil = nullptr;
    data::DataSource* DS_LucroBrutoAtualizado = nullptr;
    data::DataSource* DS_LucroLiquido = nullptr;

    // The report and its pipelines over the data sources.
    layout::IncomeStatementReport& ppReport() { return *ppReport_; }
    // The runs of the last run in columns (empty after a run of the period alone).
    ColumnRuns* columnRuns() { return columnRuns_.get(); }
    // The report in columns of the last such run; nullptr before one.
    layout::IncomeColumnsReport* columnsReport() { return columnsReport_.get(); }

    // Where the last run sent the report.
    enum class Device { Screen, Printer };
    Device device() const { return device_; }
    bool allowPrintToFile() const { return allowPrintToFile_; }

    // Changes the print options just before printing (tests print to a PDF
    // file without the dialog); empty restores the real printer and dialog.
    using PrintOptionsHook = std::function<void(report::PrintOptions&)>;
    static void setPrintOptionsHook(PrintOptionsHook hook);

protected:
    // The period on screen as the window closes is the one offered next time.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // The period's dates; refuses an empty or impossible date with a message
    // and the focus in its editor.
    QDate requireDate(TDateEdit* editor, const QString& which);
    // What is wrong with an editor's date: nothing typed, digits missing, or
    // no such day; empty when it holds a date.
    static QString dateProblem(const TDateEdit* editor, const QString& which);
    // What the report's header shows, read from the controls and the session
    // before the report is generated.
    layout::HeaderValues headerValues();
    // The period and cost-object choice of the user's last run (none: empty dates).
    void restoreChoices();
    // The choices on screen; a date that is not one keeps the one remembered.
    void saveChoices();

    // A run in columns: every column the figures of a run of its period, all
    // read in one snapshot, then the report in columns. The period alone keeps the single run below.
    void runColumns(QObject* Sender, const RunParameters& p, const QDate& start, const QDate& end);
    // Shows the run's notice (why it read the tables) under the boxes.
    void showNotice(const QString& notice);
    // Sends a report to the printer (Imprime) or the preview.
    void output(QObject* Sender, report::Report& report);

    IncomeFigures* figures_ = nullptr;
    std::unique_ptr<ColumnRuns> columnRuns_;
    std::unique_ptr<layout::IncomeColumnsReport> columnsReport_;
    std::unique_ptr<layout::IncomeStatementReport> ppReport_;
    std::optional<QImage> logo_; // loaded by the first run that reaches the report
    Device device_ = Device::Screen;
    bool allowPrintToFile_ = false;
};

} // namespace talmo::income
