#pragma once
// TF_RelatorioExportar: the export window the print base window's
// exportar_relatorio opens. The user picks "Excel" or "PDF" and a path; Salvar
// hands the data set or the report to the export operations of a hidden print
// base window, which show their own messages. The window stays open until
// Sair or Esc.
#include "c_consult_form5.h"

#include <QPointer>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;

namespace talmo::data {
class Dataset;
}
namespace talmo::report {
class Report;
}

namespace talmo::framework {

class TF_Print_Form5;

// The PDF file for a typed path: ".pdf" is added unless the path ends in it
// already (in any case).
QString caminhoPdf(const QString& caminho);

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;

    // Inherited, then the hidden print base window into F_Print_Form5.
    void FormCreate(QObject* Sender) override;
    // Inherited, then releases the hidden print base window.
    void FormDestroy(QObject* Sender) override;
    // Inherited, then selects "Excel".
    void FormShow(QObject* Sender) override;
    // The save dialog; its default extension follows the chosen format.
    virtual void b_arquivoClick(QObject* Sender);
    // Saves the export.
    void B_LocalizaClick(QObject* Sender) override;

    QComboBox* cxComboFormaExportar = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QLineEdit* caminho = nullptr;
    QToolButton* b_arquivo = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label1 = nullptr;

    // Set by the opener before the window is shown.
    data::Dataset* Q_Registro = nullptr;
    report::Report* ppRelatorio = nullptr;
    qint32 NumeroTotalColunas = 0;

    // "PDF" is chosen: the item "PDF" or any typed text that is no item.
    bool pdfEscolhido() const;

protected:
    // Creates the hidden print base window through the application's window
    // factory into F_Print_Form5 (tests give a stand-in).
    virtual TF_Print_Form5* createPrintWindow();

private:
    QPointer<TF_Print_Form5> printWindow_;
};

// The module-wide reference of the export window while it is open.
extern TF_RelatorioExportar* F_RelatorioExportar;

// Makes TF_RelatorioExportar the window of TF_Print_Form5::exportar_relatorio;
// called at start-up.
void installExportWindow();

} // namespace talmo::framework
