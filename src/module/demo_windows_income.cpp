// Demo windows of the income statement: the documents behind a figure.
#include "demo_windows.h"

#include "app/exceptions.h"
#include "data/dialect.h"
#include "figures/income_figures.h"
#include "shell/u_talmo.h"
#include "u_detalhe_demonstrativo.h"

#include <QDate>

namespace talmo::module {

namespace {

// The demo data's year.
constexpr int kDemoYear = 2025;

// The figures of the year decide the path the documents are read from, as
// the report's links do.
void openDetail(const QString& item) {
    income::IncomeFigures figures;
    income::RunParameters run;
    run.company = shell::GetEmpresaAtual().toDouble();
    run.periodStart = data::dayStart(QDate(kDemoYear, 1, 1));
    run.periodEnd = data::dayStart(QDate(kDemoYear, 12, 31));
    if (!figures.run(run))
        throw Failure(income::noDataMessage());
    income::DetailRequest request;
    request.item = item;
    request.company = run.company;
    request.periodStart = run.periodStart;
    request.periodEnd = run.periodEnd;
    income::window::abrirDetalhe(request, !figures.readDerived(), shell::GetNomeEmpresa(run.company));
}

} // namespace

void registerDemoWindowsIncome() {
    registerDemoWindow(QStringLiteral("detalhe"),
                       QStringLiteral("Documentos das receitas de vendas da empresa da sessão em %1; Enter mostra a "
                                      "linha inteira")
                           .arg(kDemoYear),
                       [] { openDetail(QStringLiteral("RECEITAS_VENDAS")); });
    registerDemoWindow(QStringLiteral("detalhe-despesas"),
                       QStringLiteral("Documentos do total das despesas da empresa da sessão em %1").arg(kDemoYear),
                       [] { openDetail(QStringLiteral("SALDO")); });
}

} // namespace talmo::module
