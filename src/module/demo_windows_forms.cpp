// Demo windows of the base window family: the export window over the income
// statement's expense statement and report, and a consultation window.
#include "demo_windows.h"

#include "app/application.h"
#include "app/exceptions.h"
#include "data/dialect.h"
#include "data/query.h"
#include "figures/income_figures.h"
#include "framework/forms/c_consult_form5.h"
#include "framework/print/c_print_form5.h"
#include "grid/data_grid.h"
#include "income_report.h"
#include "shell/u_talmo.h"

#include <QDate>
#include <QScopeGuard>

namespace talmo::module {

namespace {

// The demo data's year.
constexpr int kDemoYear = 2025;

// Runs the income figures for the current company over the whole demo year, fills the report from
// them and hands both to the export window. A run without figures ends in a Failure before any
// report is built.
void openExportWindow() {
    income::IncomeFigures figures;
    figures.openCompanies();
    income::RunParameters run;
    run.company = shell::GetEmpresaAtual().toDouble();
    run.periodStart = data::dayStart(QDate(kDemoYear, 1, 1));
    run.periodEnd = data::dayStart(QDate(kDemoYear, 12, 31));
    if (!figures.run(run))
        throw Failure(income::noDataMessage());
    // Declared after figures, so it is destroyed first: the report holds pointers to datasets that
    // belong to figures.
    income::layout::IncomeStatementReport report;
    income::layout::HeaderValues header;
    header.logo = shell::GetLogotipoEmpresa().value_or(QImage());
    header.company = shell::GetNomeEmpresa(run.company);
    // The header's period is formatted from the run's own dates, so the printed text cannot differ
    // from the period calculated.
    header.periodStartText = run.periodStart.date().toString(QStringLiteral("dd/MM/yyyy"));
    header.periodEndText = run.periodEnd.date().toString(QStringLiteral("dd/MM/yyyy"));
    header.user = shell::GetUsuarioBanco();
    report.setHeader(header);
    report.setDatasets({&figures.stockAndSales(), &figures.expenses(), &figures.grossProfit(), &figures.netProfit()});
    report.applyRunSettings(false);
    // The export window's opener is a print base window that is never shown.
    framework::TF_Print_Form5 opener;
    // The window gets the expense dataset for the spreadsheet together with the finished report,
    // and the dataset's full field count.
    opener.exportar_relatorio(&figures.expenses(), &report.report(), figures.expenses().fieldCount());
}

// Stock movements with their materials, read as they are scrolled into view;
// a click on a title sorts by that column.
class StockMovements : public framework::TF_Consult_Form5 {
public:
    // Sets up the query, the grid and the title click without reading any data; the query is
    // opened in FormShow.
    StockMovements() {
        setWindowTitle(QStringLiteral("Movimentos de estoque"));
        resize(760, 460);
        query_.setDatabaseName(QStringLiteral("Data_Base"));
        query_.setFetchOnDemand(true);
        query_.setSql(QStringList{
            QStringLiteral("select mv.sequencial_movimento_estoque, mv.data, mv.codigo_material, mt.descricao,"),
            QStringLiteral("       mv.quantidade, mv.saldo_estoque"),
            QStringLiteral("from talmo_mat.movimento_estoque mv"),
            QStringLiteral("join talmo_mat.material mt on mt.codigo_material = mv.codigo_material"),
            QString::fromLatin1(framework::kMarcaWhere),
            QStringLiteral("where mv.codigo_empresa = :empresa"),
        });
        // The parameter is named in the statement, so the SQL is set first. The company is read
        // once here, and the window keeps it for as long as it lives.
        query_.param(QStringLiteral("empresa")).setAsFloat(shell::GetEmpresaAtual().toDouble());
        source_.setDataset(&query_);
        Grid = new grid::DataGrid(this);
        Grid->setObjectName(QStringLiteral("Grid"));
        Grid->setColumns({{QStringLiteral("sequencial_movimento_estoque"), QStringLiteral("Sequencial"), 80},
                          {QStringLiteral("data"), QStringLiteral("Data"), 90},
                          {QStringLiteral("codigo_material"), QStringLiteral("Material"), 70},
                          {QStringLiteral("descricao"), QStringLiteral("Descrição"), 260},
                          {QStringLiteral("quantidade"), QStringLiteral("Quantidade"), 90},
                          {QStringLiteral("saldo_estoque"), QStringLiteral("Saldo"), 100}});
        // The balance with a fixed number of decimals, right-aligned as figures.
        QList<grid::GridColumn> columns = Grid->columns();
        // columns is a copy, so the format takes effect only through the second setColumns. last()
        // is the balance because saldo_estoque closes the list above; a column added after it
        // would take the format instead.
        columns.last().format = QStringLiteral(",0.00");
        Grid->setColumns(columns);
        Grid->setDataSource(&source_);
        setClientWidget(Grid);
        // The click runs inside guard, so an exception from the reordering is dealt with there
        // instead of escaping through Qt's signal delivery.
        connect(Grid, &grid::DataGrid::titleClicked, this,
                [this](int column) { app::Application::instance().guard([&] { CliqueTitulo(Grid, column); }); });
    }
    void FormShow(QObject* Sender) override {
        TF_Consult_Form5::FormShow(Sender);
        query_.open();
    }
    grid::DataGrid* Grid = nullptr;

private:
    // Members are destroyed in reverse order, so source_, which points at query_, goes first; keep
    // this order.
    data::Query query_;
    data::DataSource source_;
};

// Creates the consultation window, shows it modally and destroys it on every way out.
void openConsultation() {
    StockMovements* window = nullptr;
    // The guard is set before the window exists, so it also covers an exception from createForm or
    // exec. window starts null, and if it was never assigned there is nothing to release.
    const auto release = qScopeGuard([&] {
        if (window) {
            // The destroy handlers run while the object is still a complete StockMovements; once
            // its destructor has finished, overrides in this class could no longer be reached.
            window->runDestroyHandlers();
            delete window;
        }
    });
    app::Application::instance().createForm(window);
    window->exec();
}

} // namespace

void registerDemoWindowsForms() {
    // The description takes its year from kDemoYear, the constant that also sets the exported
    // period, so the two change together.
    registerDemoWindow(QStringLiteral("exportar"),
                       QStringLiteral("Janela de exportação: despesas do demonstrativo (%1) em planilha e o "
                                      "relatório em PDF")
                           .arg(kDemoYear),
                       openExportWindow);
    registerDemoWindow(QStringLiteral("consulta"),
                       QStringLiteral("Consulta dos movimentos de estoque; um clique no título ordena pela coluna"),
                       openConsultation);
}

} // namespace talmo::module
