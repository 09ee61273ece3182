#include "u_processar_contabilizacao_inconsistencia.h"

#include "relatorio_inconsistencia.h"

#include "app/application.h"
#include "data/query.h"
#include "framework/print/toolbar_glyphs.h"
#include "shell/u_talmo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace talmo::framework {

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

const QColor kNavy(0, 0, 128);

TF_ProcessarContabilizacaoInconsistencia::PrintOptionsHook& printOptionsHook() {
    static TF_ProcessarContabilizacaoInconsistencia::PrintOptionsHook hook;
    return hook;
}

struct Column {
    const char* field;
    const char* caption;
    int width; // 0: the rest
    Qt::Alignment align;
};
const Column kColumns[] = {{"CODIGO_EMPRESA", "Empresa", 76, Qt::AlignRight},
                           {"DATA", "Data", 74, Qt::AlignLeft},
                           {"CHAVE", "Chave", 69, Qt::AlignRight},
                           {"ESPECIE", "Espécie", 126, Qt::AlignLeft},
                           {"DOCUMENTO", "Documento", 146, Qt::AlignLeft},
                           {"DESCRICAO", "Descrição", 0, Qt::AlignLeft}};

QString shownValue(const QVariant& v, bool isDate) {
    if (v.isNull())
        return {};
    if (isDate && v.typeId() == QMetaType::QString) {
        // SQLite keeps the date as text.
        try {
            return shownValue(data::toDateTime(v), true);
        } catch (const std::exception&) {
            return v.toString();
        }
    }
    const QString pattern = app::Application::instance().formatSettings().qtDatePattern();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(pattern);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(pattern);
    return v.toString();
}

} // namespace

void TF_ProcessarContabilizacaoInconsistencia::setPrintOptionsHook(PrintOptionsHook hook) {
    printOptionsHook() = std::move(hook);
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : QDialog(parent ? parent : app::Application::instance().ensureMainWindow()),
      layout_(loadRelatorioInconsistencia()), cursor_(std::make_unique<InconsistenciaCursor>()) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));

    Q_Inconsistencia = new data::Query(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->setDatabaseName(shell::kAlias);
    Q_Inconsistencia->setSql(QStringList{QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao"),
                                         QStringLiteral("  from talmo_fis.inconsistencia_contabilizacao i"),
                                         QStringLiteral(" order by i.data, i.especie")});
    DS_Inconsistencia = new data::DataSource(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->setDataset(Q_Inconsistencia);

    buildLayout();

    cursor_->setDataset(Q_Inconsistencia);
    Relatorio().addPipeline(QStringLiteral("Q_Relatorio"), cursor_.get());
    Relatorio().setBeforePrint([this](report::Report&) { RelatorioBeforePrint(nullptr); });
    connect(DS_Inconsistencia, &data::DataSource::dataChanged, this, [this] { refreshGrid(); });
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::buildLayout() {
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(885, 560);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    Panel_ToolBar->setAutoFillBackground(true);
    outer->addWidget(Panel_ToolBar);

    auto makeButton = [this](const char* name, const QString& caption, const QString& hint, ToolbarGlyph glyph,
                             int left) {
        auto* b = new QToolButton(Panel_ToolBar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(toolbarGlyph(glyph));
        b->setIconSize(QSize(10, 10));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setGeometry(left, 5, 65, 26);
        b->setFocusPolicy(Qt::NoFocus);
        QFont bold = font();
        bold.setBold(true);
        b->setFont(bold);
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, kNavy);
        b->setPalette(pal);
        return b;
    };
    B_Sair = makeButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), ToolbarGlyph::Exit, 0);
    ToolButton1 = new QWidget(Panel_ToolBar);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setGeometry(66, 5, 8, 26);
    B_Imprime = makeButton("B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                           ToolbarGlyph::PrinterWithSheet, 74);
    connect(B_Sair, &QToolButton::clicked, this,
            [this] { app::Application::instance().guard([this] { B_SairClick(B_Sair); }); });
    connect(B_Imprime, &QToolButton::clicked, this,
            [this] { app::Application::instance().guard([this] { B_ImprimeClick(B_Imprime); }); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] { close(); });

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    model_ = new QStandardItemModel(0, int(std::size(kColumns)), cxGrid1);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        model_->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumns[c].caption));
    cxGrid1->setModel(model_);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        if (kColumns[c].width > 0)
            cxGrid1->setColumnWidth(c, kColumns[c].width);
    outer->addWidget(cxGrid1, 1);

    cxGridFooter = new QLabel(this);
    cxGridFooter->setObjectName(QStringLiteral("cxGridFooter"));
    cxGridFooter->setContentsMargins(4, 2, 4, 2);
    outer->addWidget(cxGridFooter);
    refreshGrid();
}

void TF_ProcessarContabilizacaoInconsistencia::refreshGrid() {
    model_->setRowCount(0);
    int count = 0;
    if (Q_Inconsistencia->active()) {
        std::vector<int> indexes;
        for (const Column& c : kColumns) {
            const data::Field* field = Q_Inconsistencia->findField(QLatin1String(c.field));
            indexes.push_back(field ? field->index() : -1);
        }
        for (int row = 0; row < Q_Inconsistencia->recordCount(); ++row) {
            QList<QStandardItem*> items;
            for (size_t c = 0; c < indexes.size(); ++c) {
                const QVariant v = indexes[c] < 0 ? QVariant() : Q_Inconsistencia->valueAt(row, indexes[c]);
                auto* item = new QStandardItem(shownValue(v, c == 1));
                item->setTextAlignment(kColumns[c].align | Qt::AlignVCenter);
                items << item;
            }
            model_->appendRow(items);
            if (indexes[0] >= 0 && !Q_Inconsistencia->valueAt(row, indexes[0]).isNull())
                ++count;
        }
    }
    // The count of CODIGO_EMPRESA through the format "Total:,0".
    cxGridFooter->setText(QStringLiteral("Total:") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(count));
}

void TF_ProcessarContabilizacaoInconsistencia::runCreateHandlers() {
    if (created_)
        return;
    created_ = true;
    app::Application::instance().guard([this] { FormCreate(this); });
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* /*Sender*/) {
    Q_Inconsistencia->open();
    sEmpresaContabil = shell::GetNomeEmpresa(shell::GetEmpresaAtual().toDouble());
    const QString pattern = app::Application::instance().formatSettings().qtDatePattern();
    // Two server readings: both ends of the period are the server's today.
    const QString inicio = data::fromDays(shell::GetDataServidor()).date().toString(pattern);
    const QString fim = data::fromDays(shell::GetDataServidor()).date().toString(pattern);
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!created_)
        runCreateHandlers();
    if (!shown_) {
        shown_ = true;
        app::Application::instance().guard([this] { FormShow(this); });
    }
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject* /*Sender*/) {}

void TF_ProcessarContabilizacaoInconsistencia::B_SairClick(QObject* /*Sender*/) { close(); }

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject* /*Sender*/) {
    report::PrintOptions options;
    options.showDialog = true;
    options.parent = this;
    if (printOptionsHook())
        printOptionsHook()(options);
    report::printReport(Relatorio(), options);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject* /*Sender*/) {
    if (auto* l = Relatorio().object<report::Label>(QStringLiteral("pplbEmpresa")))
        l->setText(sEmpresaContabil);
    if (auto* l = Relatorio().object<report::Label>(QStringLiteral("pplbPeriodo")))
        l->setText(sPeriodoContabil);
}

} // namespace talmo::framework
