#include "u_rdemonstrativo_resultado_exercicio.h"

#include "column_set.h"
#include "figures/column_runs.h"
#include "u_detalhe_demonstrativo.h"

#include "figures/income_figures.h"
#include "income_columns_report.h"
#include "income_report.h"

#include "app/application.h"
#include "app/exceptions.h"
#include "app/wait_cursor.h"
#include "data/dataset.h"
#include "data/dialect.h"
#include "data/query.h"
#include "shell/u_talmo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QSettings>
#include <QScopeGuard>
#include <QToolButton>

namespace talmo::income {

namespace {

TF_RDemonstrativoResultadoExercicio::PrintOptionsHook& printOptionsHook() {
    static TF_RDemonstrativoResultadoExercicio::PrintOptionsHook hook;
    return hook;
}

const QString kReportTitle = QStringLiteral("Demonstrativo do Resultado do Exercício");

// The last period and cost-object choice, per user of the machine; the
// company always comes from the session.
QSettings choices() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("talmo"),
                     QStringLiteral("demonstrativo_resultado"));
}

// The company code as the statements bind it. Nothing chosen is no number.
double companyCode(const QVariant& key) {
    const QString text = key.isNull() ? QString() : key.toString().trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor numérico válido").arg(text));
    return value;
}

} // namespace

void TF_RDemonstrativoResultadoExercicio::setPrintOptionsHook(PrintOptionsHook hook) {
    printOptionsHook() = std::move(hook);
}

TF_RDemonstrativoResultadoExercicio::TF_RDemonstrativoResultadoExercicio(QWidget* parent) : TF_Print_Form5(parent) {
    setObjectName(QStringLiteral("F_RDemonstrativoResultadoExercicio"));
    setWindowTitle(kReportTitle);
    setFixedSize(622, 198);

    // The five statements belong to the window, each with its data source.
    figures_ = new IncomeFigures(shell::kAlias, this);
    figures_->setObjectName(QStringLiteral("Figures"));
    Q_Empresa = &figures_->companies();
    Qr_Relatorio = &figures_->stockAndSales();
    Qr_DespesaContabil = &figures_->expenses();
    Qr_LucroBrutoAtualizado = &figures_->grossProfit();
    Qr_LucroLiquido = &figures_->netProfit();
    auto source = [this](const char* name, data::Query* query) {
        auto* ds = new data::DataSource(this);
        ds->setObjectName(QLatin1String(name));
        ds->setDataset(query);
        return ds;
    };
    DS_Empresa = source("DS_Empresa", Q_Empresa);
    DS_Relatorio = source("DS_Relatorio", Qr_Relatorio);
    DS_DespesaContabil = source("DS_DespesaContabil", Qr_DespesaContabil);
    DS_LucroBrutoAtualizado = source("DS_LucroBrutoAtualizado", Qr_LucroBrutoAtualizado);
    DS_LucroLiquido = source("DS_LucroLiquido", Qr_LucroLiquido);

    // The pipelines read the statements through their data sources and never
    // open them: the run does.
    ppReport_ = std::make_unique<layout::IncomeStatementReport>();
    ppReport_->setDatasets({DS_Relatorio->dataset(), DS_DespesaContabil->dataset(), DS_LucroBrutoAtualizado->dataset(),
                            DS_LucroLiquido->dataset()});

    buildControls();
    // Print runs the same handler as view; the guard forwards whatever is
    // bound here when FormCreate runs.
    bindClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
}

TF_RDemonstrativoResultadoExercicio::~TF_RDemonstrativoResultadoExercicio() {
    // The report's pipelines point at the statements: the report goes first.
    ppReport_.reset();
    columnsReport_.reset();
}

void TF_RDemonstrativoResultadoExercicio::buildControls() {
    QFont controlFont(QStringLiteral("MS Sans Serif"));
    controlFont.setPixelSize(11);

    // Right-aligned labels keep their right edge: a wider font than the
    // one they were laid out for grows them to the left, not under the field.
    auto label = [this](const char* name, const QString& text, QRect box) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int needed = l->fontMetrics().horizontalAdvance(text) + 2;
        if (needed > box.width())
            box.setLeft(box.right() + 1 - needed);
        l->setGeometry(box);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("Empresa"), QRect(122, 77, 41, 13));
    Label7 = label("Label7", QStringLiteral("Período"), QRect(125, 101, 38, 13));

    cbxEmpresa = new TDBLookupComboBox(this);
    cbxEmpresa->setObjectName(QStringLiteral("cbxEmpresa"));
    cbxEmpresa->setGeometry(168, 71, 356, 21);
    cbxEmpresa->setFont(controlFont);
    QPalette black = cbxEmpresa->palette();
    black.setColor(QPalette::Text, Qt::black);
    black.setColor(QPalette::ButtonText, Qt::black);
    cbxEmpresa->setPalette(black);
    cbxEmpresa->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    cbxEmpresa->setListField(QStringLiteral("RAZAO_SOCIAL"));
    cbxEmpresa->setListSource(DS_Empresa);

    Edt_DataInicial = new TDateEdit(this);
    Edt_DataInicial->setObjectName(QStringLiteral("Edt_DataInicial"));
    Edt_DataInicial->setGeometry(168, 98, 122, 21);

    Edt_DataFinal = new TDateEdit(this);
    Edt_DataFinal->setObjectName(QStringLiteral("Edt_DataFinal"));
    Edt_DataFinal->setGeometry(296, 98, 122, 21);

    ChkBxQuebrarObjetoCusto = new QCheckBox(QStringLiteral("Quebrar por Objeto de Custo"), this);
    ChkBxQuebrarObjetoCusto->setObjectName(QStringLiteral("ChkBxQuebrarObjetoCusto"));
    ChkBxQuebrarObjetoCusto->setGeometry(168, 138, 217, 17);
    ChkBxQuebrarObjetoCusto->setChecked(false);

    // Below the cost-object box: the period alone, beside a comparison
    // period, or split by month or quarter.
    LblColunas = label("LblColunas", QStringLiteral("Colunas"), QRect(122, 164, 41, 13));
    CbxColunas = new QComboBox(this);
    CbxColunas->setObjectName(QStringLiteral("CbxColunas"));
    CbxColunas->setGeometry(168, 160, 356, 21); // as wide as the company list: the longest choice shows whole
    CbxColunas->setFont(controlFont);
    for (ColumnChoice c : {ColumnChoice::Period, ColumnChoice::PreviousPeriod, ColumnChoice::PreviousYear,
                           ColumnChoice::Monthly, ColumnChoice::Quarterly})
        CbxColunas->addItem(columnChoiceCaption(c), int(c));

    // Says so when a run could not trust the server's derived rows and read
    // the tables instead (same figures, slower); hidden otherwise. One line
    // under the choices; the whole text in its tool tip.
    LblOrigemDados = new QLabel(this);
    LblOrigemDados->setObjectName(QStringLiteral("LblOrigemDados"));
    LblOrigemDados->setGeometry(12, 183, 598, 14);
    LblOrigemDados->setWordWrap(false);
    LblOrigemDados->setFont(controlFont);
    LblOrigemDados->hide();

    // A date that cannot be one is named as the user leaves its editor (the
    // focus goes on: the run refuses it again).
    auto nameOnLeave = [this](TDateEdit* editor, const QString& which) {
        connect(editor, &TDateEdit::leftWithoutDate, this, [editor, which] {
            app::Application::instance().guard([&] {
                app::Application::instance().messageDlg(dateProblem(editor, which), app::MessageType::Warning,
                                                        app::mbOK);
            });
        });
    };
    nameOnLeave(Edt_DataInicial, QStringLiteral("inicial"));
    nameOnLeave(Edt_DataFinal, QStringLiteral("final"));
    setTabOrder(cbxEmpresa, Edt_DataInicial);
    setTabOrder(Edt_DataInicial, Edt_DataFinal);
    setTabOrder(Edt_DataFinal, ChkBxQuebrarObjetoCusto);
    setTabOrder(ChkBxQuebrarObjetoCusto, CbxColunas);
    cbxEmpresa->setFocus();
}

void TF_RDemonstrativoResultadoExercicio::FormShow(QObject* Sender) {
    TF_Print_Form5::FormShow(Sender);
    if (!Q_Empresa->active())
        Q_Empresa->open();
    cbxEmpresa->setKeyValue(shell::GetEmpresaAtual());
    restoreChoices();
}

void TF_RDemonstrativoResultadoExercicio::restoreChoices() {
    const QSettings s = choices();
    Edt_DataInicial->setDate(QDate::fromString(s.value(QStringLiteral("periodo/inicial")).toString(), Qt::ISODate));
    Edt_DataFinal->setDate(QDate::fromString(s.value(QStringLiteral("periodo/final")).toString(), Qt::ISODate));
    ChkBxQuebrarObjetoCusto->setChecked(s.value(QStringLiteral("quebrarObjetoCusto"), false).toBool());
    // An unknown spelling (another version's) is the period alone.
    const QString columns = s.value(QStringLiteral("periodo/colunas")).toString();
    int index = 0;
    for (int i = 0; i < CbxColunas->count(); ++i)
        if (columnChoiceOption(ColumnChoice(CbxColunas->itemData(i).toInt())) == columns)
            index = i;
    CbxColunas->setCurrentIndex(index);
}

void TF_RDemonstrativoResultadoExercicio::saveChoices() {
    QSettings s = choices();
    for (auto [editor, key] : {std::pair{Edt_DataInicial, QStringLiteral("periodo/inicial")},
                               std::pair{Edt_DataFinal, QStringLiteral("periodo/final")}}) {
        if (editor->isBlank())
            s.setValue(key, QString());
        else if (editor->date().isValid())
            s.setValue(key, editor->date().toString(Qt::ISODate));
    }
    s.setValue(QStringLiteral("quebrarObjetoCusto"), ChkBxQuebrarObjetoCusto->isChecked());
    s.setValue(QStringLiteral("periodo/colunas"),
               columnChoiceOption(ColumnChoice(CbxColunas->currentData().toInt())));
}

void TF_RDemonstrativoResultadoExercicio::closeEvent(QCloseEvent* event) {
    TF_Print_Form5::closeEvent(event);
    if (event->isAccepted())
        saveChoices();
}

layout::HeaderValues TF_RDemonstrativoResultadoExercicio::headerValues() {
    layout::HeaderValues header;
    // The logo loads once in the window's life: one added meanwhile shows
    // when the window is opened again.
    if (!logo_)
        logo_ = shell::GetLogotipoEmpresa().value_or(QImage());
    header.logo = *logo_;
    const data::Dataset* companies = DS_Empresa->dataset();
    if (companies && companies->active() && !companies->isEmpty())
        header.company = companies->field(QStringLiteral("RAZAO_SOCIAL")).asString();
    header.periodStartText = Edt_DataInicial->text();
    header.periodEndText = Edt_DataFinal->text();
    header.user = shell::GetUsuarioBanco();
    return header;
}

QString TF_RDemonstrativoResultadoExercicio::dateProblem(const TDateEdit* editor, const QString& which) {
    if (editor->date().isValid())
        return {};
    QString typed = editor->text();
    typed.remove(u'_');
    return editor->isBlank()      ? QStringLiteral("Informe a data %1 no formato dd/mm/aaaa.").arg(which)
           : editor->isComplete() ? QStringLiteral("A data %1 %2 não é uma data válida.").arg(which, typed)
                                  : QStringLiteral("A data %1 \"%2\" está incompleta: informe-a no "
                                                   "formato dd/mm/aaaa.")
                                        .arg(which, typed);
}

QDate TF_RDemonstrativoResultadoExercicio::requireDate(TDateEdit* editor, const QString& which) {
    const QString problem = dateProblem(editor, which);
    if (problem.isEmpty())
        return editor->date();
    app::Application::instance().messageDlg(problem, app::MessageType::Warning, app::mbOK);
    editor->setFocus();
    throw SilentAbort();
}

void TF_RDemonstrativoResultadoExercicio::B_VisualizaClick(QObject* Sender) {
    TF_Print_Form5::B_VisualizaClick(Sender);

    // Everything is checked before the first statement is touched: a refused
    // run leaves the previous run's rows as they were.
    RunParameters p;
    p.company = companyCode(cbxEmpresa->keyValue());
    const QDate start = requireDate(Edt_DataInicial, QStringLiteral("inicial"));
    const QDate end = requireDate(Edt_DataFinal, QStringLiteral("final"));
    p.periodStart = data::dayStart(start);
    p.periodEnd = data::dayStart(end);
    p.byCostObject = ChkBxQuebrarObjetoCusto->isChecked();
    saveChoices();
    if (ColumnChoice(CbxColunas->currentData().toInt()) != ColumnChoice::Period) {
        runColumns(Sender, p, start, end);
        return;
    }

    // A wait cursor while the statements run, restored however the run ends.
    bool found = false;
    {
        const app::WaitCursor waiting;
        found = figures_->run(p);
    }
    showNotice(figures_->notice());
    // Qr_Relatorio decides: no row, nothing to report.
    if (!found) {
        app::Application::instance().messageDlg(noDataMessage(), app::MessageType::Information, app::mbOK);
        throw SilentAbort();
    }

    ppReport_->setHeader(headerValues());
    // The print dialog's file and the PDF are named after the report.
    ppReport_->report().setDocumentName(kReportTitle);
    ppReport_->applyRunSettings(p.byCostObject);
    // Every figure that comes from documents opens them, read as the figures
    // of this run were.
    const bool fromTables = !figures_->readDerived();
    const QString company = headerValues().company;
    ppReport_->report().setLinkHandler([p, fromTables, company](const QString& link) {
        app::Application::instance().guard(
            [&] { window::abrirDetalhe(window::pedidoDoVinculo(link, p), fromTables, company); });
    });
    output(Sender, ppReport_->report());
}

void TF_RDemonstrativoResultadoExercicio::showNotice(const QString& notice) {
    LblOrigemDados->setText(notice);
    LblOrigemDados->setToolTip(notice);
    LblOrigemDados->setVisible(!notice.isEmpty());
}

void TF_RDemonstrativoResultadoExercicio::runColumns(QObject* Sender, const RunParameters& p, const QDate& start,
                                                     const QDate& end) {
    const ColumnPlan plan = planColumns(start, end, ColumnChoice(CbxColunas->currentData().toInt()));
    if (!plan.error.isEmpty()) {
        app::Application::instance().messageDlg(plan.error, app::MessageType::Warning, app::mbOK);
        CbxColunas->setFocus();
        throw SilentAbort();
    }
    auto runs = std::make_unique<ColumnRuns>(shell::kAlias);
    bool found = false;
    {
        const app::WaitCursor waiting;
        found = runs->run(p, plan);
    }
    showNotice(runs->notice());
    if (!found) {
        app::Application::instance().messageDlg(noDataMessage(), app::MessageType::Information, app::mbOK);
        throw SilentAbort();
    }
    // The report reads the runs' statements: the old report goes before them.
    columnsReport_.reset();
    columnRuns_ = std::move(runs);
    columnsReport_ =
        std::make_unique<layout::IncomeColumnsReport>(layout::columnSet(*columnRuns_), headerValues(), p.byCostObject);
    output(Sender, columnsReport_->report());
}

void TF_RDemonstrativoResultadoExercicio::output(QObject* Sender, report::Report& report) {
    if (Sender == B_Imprime) {
        allowPrintToFile_ = true;
        device_ = Device::Printer;
        report::PrintOptions options;
        options.showDialog = true;
        options.parent = this;
        options.allowPrintToFile = allowPrintToFile_;
        if (printOptionsHook())
            printOptionsHook()(options);
        // A cancelled print dialog prints nothing and says nothing.
        if (report::printReportResult(report, options) == report::PrintResult::Failed)
            throw Failure(
                QStringLiteral("Não foi possível imprimir: a impressora ou o arquivo de saída não pôde ser aberto."));
        return;
    }
    device_ = Device::Screen;
    Preview(Sender, &report);
}

} // namespace talmo::income
