#pragma once
// TF_DetalheDemonstrativo: the documents behind one figure of the income
// statement, a consultation window. One row per document line (date, company,
// kind and number of the document, counterpart, the amount as the figure
// counts it, the branch), read as they are scrolled into view; a click on a
// title sorts by that column; the footer shows the total the server summed,
// which is the figure. Enter (or a double click, or "Detalhes") shows the
// whole line; "Localizar" finds a document; "Imprime" opens the export window
// (workbook or PDF). Texts reach the user through the application's message
// dialogs.
#include "framework/forms/c_consult_form5.h"

#include "data/query.h"
#include "dataset_cursor.h"
#include "figures/income_detail.h"
#include "figures/income_figures.h"
#include "report/layout_loader.h"

#include <functional>

class QLabel;

namespace talmo::grid {
class DataGrid;
}

namespace talmo::income::window {

class TF_DetalheDemonstrativo : public framework::TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_DetalheDemonstrativo(QWidget* parent = nullptr);
    ~TF_DetalheDemonstrativo() override;

    // Opens the documents of a figure, read the way the figure was read
    // (fromTables), under a caption naming the figure, company and period.
    void Abrir(const DetailRequest& request, bool fromTables, const QString& companyName = {});

    // "Localizar": asks for a text and moves to the next line whose
    // document, number or counterpart holds it.
    void B_LocalizaClick(QObject* Sender) override;
    // "Detalhes" and Enter: the whole current line.
    virtual void b_detalheClick(QObject* Sender);
    // "Imprime": the export window over the lines and their report.
    virtual void b_imprimeClick(QObject* Sender);

    // The next line from the current one on (wrapping around) whose
    // document, number or counterpart holds the text, without regard to case;
    // false when none does. Reads the lines not yet read.
    bool Localizar(const QString& text);
    // The current line's fields, one "caption: value" a line.
    QString LinhaCompleta() const;

    // Line count and total of the lines, summed by the server (Abrir asks
    // for them before it opens the lines).
    void AtualizarTotal();
    const IncomeDetail::Total& Total() const { return total_; }
    IncomeDetail& Detalhe() { return detail_; }

    grid::DataGrid* Grid = nullptr;
    QLabel* lbVazio = nullptr; // says that the figure has no documents

    // The text "Localizar" searches for (an input box by default; tests give it).
    using Asker = std::function<bool(QWidget* parent, QString* text)>;
    static void setAsker(Asker asker);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IncomeDetail detail_;
    data::DataSource* source_ = nullptr;
    IncomeDetail::Total total_;
    report::LoadedLayout layout_;
    report_data::DatasetCursor cursor_;
    QString caption_;
};

// The request a link of the report opens ("RECEITAS_VENDAS;CODIGO_FAMILIA=1;
// CODIGO_GRUPO=2", "SALDO;CODIGO_EMPENHO=300;CODIGO_OBJETO_CUSTO="), for the
// company, period and cost-object choice of the run that laid it out.
DetailRequest pedidoDoVinculo(const QString& link, const RunParameters& run);

// Opens the window modally over the documents of a figure; returns when it
// closes.
void abrirDetalhe(const DetailRequest& request, bool fromTables, const QString& companyName = {});

} // namespace talmo::income::window
