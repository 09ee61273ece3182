/*
 * Shows the recorded inconsistencies in a grid and prints the same rows as a report. One query
 * feeds both: DS_Inconsistencia takes it to the grid and Q_Relatorio to the report's pipeline. The
 * constructor only wires the parts; FormCreate opens the query and prepares the header texts, and
 * readDates turns dates held as text into date values when the data changes. RelatorioBeforePrint
 * copies the header texts into the labels, so they must be filled before a print.
 */
#include "u_processar_contabilizacao_inconsistencia.h"

#include "relatorio_inconsistencia.h"

#include "app/application.h"
#include "data/query.h"
#include "framework/print/toolbar_glyphs.h"
#include "grid/data_grid.h"
#include "shell/u_talmo.h"

#include <QHeaderView>
#include <QToolButton>

namespace talmo::framework {

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// The hook is built on first use and shared by the windows of this class; returning a reference
// lets the setter replace it in place.
TF_ProcessarContabilizacaoInconsistencia::PrintOptionsHook& printOptionsHook() {
    static TF_ProcessarContabilizacaoInconsistencia::PrintOptionsHook hook;
    return hook;
}

} // namespace

void TF_ProcessarContabilizacaoInconsistencia::setPrintOptionsHook(PrintOptionsHook hook) {
    printOptionsHook() = std::move(hook);
}

// layout_ is loaded ahead of the body because Relatorio(), used below, dereferences its report.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent), layout_(loadRelatorioInconsistencia()) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));

    Q_Inconsistencia = new data::Query(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setDatabaseName(shell::kAlias);
    // i.* still brings descricao_erro whole beside its cut copy, so the grid can show one and hand
    // out the other.
    Q_Inconsistencia->setSql(QStringList{QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao"),
                                         QStringLiteral("  from talmo_fis.inconsistencia_contabilizacao i"),
                                         QStringLiteral(" order by i.data, i.especie")});
    // Before the data source relays the new rows to the grid.
    connect(Q_Inconsistencia, &data::Dataset::dataChanged, this, [this] { readDates(); });
    DS_Inconsistencia = new data::DataSource(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    // Qt calls directly connected slots in the order of their connection, so this call has to stay
    // below the connect for readDates.
    DS_Inconsistencia->setDataset(Q_Inconsistencia);

    buildLayout();

    Q_Relatorio.setDataset(Q_Inconsistencia);
    Relatorio().addPipeline(QStringLiteral("Q_Relatorio"), &Q_Relatorio);
    Relatorio().setBeforePrint([this](report::Report&) { RelatorioBeforePrint(this); });
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // The module-wide pointer may refer to another window of this class by now, so it is cleared
    // only when it points here.
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
    // The query is a child that the base destructor deletes; its closing must
    // not reach this window's handlers once this part of it is gone.
    QObject::disconnect(Q_Inconsistencia, nullptr, this, nullptr);
    Q_Inconsistencia->close();
}

void TF_ProcessarContabilizacaoInconsistencia::buildLayout() {
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    // The base constructor gave the window a minimize button only; this adds the maximize button
    // and keeps the other flags.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(885, 560);

    ToolButton1 = addToolDivider("ToolButton1", 8);
    B_Imprime = addToolButton("B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                              toolbarGlyph(ToolbarGlyph::PrinterWithSheet), [this](QObject* s) { B_ImprimeClick(s); });

    cxGrid1 = new grid::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(DS_Inconsistencia);
    // The description is cut to 250 characters; its tool tip and Ctrl+C give it whole.
    grid::GridColumn descricao(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 0);
    descricao.wholeField = QStringLiteral("DESCRICAO_ERRO");
    cxGrid1->setColumns({
        {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"), 76},
        {QStringLiteral("DATA"), QStringLiteral("Data"), 74},
        {QStringLiteral("CHAVE"), QStringLiteral("Chave"), 69},
        {QStringLiteral("ESPECIE"), QStringLiteral("Espécie"), 126},
        {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"), 146},
        descricao,
    });
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setSummaries({{QStringLiteral("CODIGO_EMPRESA"), grid::SummaryKind::Count, QStringLiteral("Total:,0")}});
    setClientWidget(cxGrid1);
}

// Rewrites DATA row by row where the value is text. Nulls and values of other types are skipped,
// so a database that delivers real dates causes no edits. A result without a DATA field is left
// untouched.
void TF_ProcessarContabilizacaoInconsistencia::readDates() {
    data::Field* field = Q_Inconsistencia->findField(QStringLiteral("DATA"));
    if (!field)
        return;
    const int column = field->index();
    // Signals stay blocked to the end of the method. Otherwise a dataChanged raised by the edits
    // below would call readDates again from inside its own loop, and listeners would follow the
    // cursor through each row.
    const QSignalBlocker quiet(Q_Inconsistencia);
    for (int row = 0; row < Q_Inconsistencia->recordCount(); ++row) {
        const QVariant v = Q_Inconsistencia->valueAt(row, column);
        if (v.isNull() || v.typeId() != QMetaType::QString)
            continue;
        QDate date;
        try {
            date = data::toDateTime(v).date();
        } catch (const std::exception&) {
            continue; // not a date: shown as stored
        }
        // The edit applies to the current record, so the cursor is moved first; then come edit,
        // setValue and post, in that order.
        Q_Inconsistencia->setRecNo(row);
        Q_Inconsistencia->edit();
        field->setValue(date);
        Q_Inconsistencia->post();
    }
    // The loop leaves the cursor on the last row it converted, so the list is put back to its
    // start. An empty result has no row to go to.
    if (!Q_Inconsistencia->isEmpty())
        Q_Inconsistencia->first();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender) {
    TF_Single_Form5::FormCreate(Sender);
    Q_Inconsistencia->open();
    sEmpresaContabil = shell::GetNomeEmpresa(shell::GetEmpresaAtual().toDouble());
    const QString pattern = app::Application::instance().formatSettings().qtDatePattern();
    // Two server readings: both ends of the period are the server's today.
    const QString inicio = data::fromDays(shell::GetDataServidor()).date().toString(pattern);
    const QString fim = data::fromDays(shell::GetDataServidor()).date().toString(pattern);
    // With the pattern dd/MM/yyyy the text takes the form "dd/MM/yyyy a dd/MM/yyyy".
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject* Sender) { TF_Single_Form5::FormShow(Sender); }

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject* /*Sender*/) {
    report::PrintOptions options;
    options.showDialog = true;
    options.parent = this;
    // The hook comes after the defaults, so its changes are what printReport receives. The test is
    // needed because calling an empty std::function throws.
    if (printOptionsHook())
        printOptionsHook()(options);
    report::printReport(Relatorio(), options);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject* /*Sender*/) {
    // When the layout yields no such label the text is left out and printing goes on.
    if (auto* l = Relatorio().object<report::Label>(QStringLiteral("pplbEmpresa")))
        l->setText(sEmpresaContabil);
    if (auto* l = Relatorio().object<report::Label>(QStringLiteral("pplbPeriodo")))
        l->setText(sPeriodoContabil);
}

} // namespace talmo::framework
