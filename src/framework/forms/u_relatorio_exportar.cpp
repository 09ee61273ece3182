/*
 * Lets the user choose a format and a path, then hands the export to a print window created for
 * that purpose. installExportWindow registers the opener with TF_Print_Form5; it creates this
 * window, gives it the data set and the report, and runs it modally. FormCreate has to make the
 * print window before Salvar can export: PDF takes the report, Excel the data set. Both remain the
 * opener's, and this window keeps plain pointers to them.
 */
#include "u_relatorio_exportar.h"

#include <app/application.h>
#include <framework/print/c_print_form5.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

namespace talmo::framework {

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

// The test ignores case: "lista.PDF" comes back unchanged, "lista" becomes "lista.pdf" and
// "lista.xlsx" becomes "lista.xlsx.pdf".
QString caminhoPdf(const QString& caminho) {
    if (caminho.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return caminho;
    return caminho + QStringLiteral(".pdf");
}

namespace {

// The dialog's kinds and dates in the user's language and date format (Qt's
// file list names kinds in English and dates by the system's locale).
class UserFileTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Supplies its own text only for the display role of the kind and date columns. Other
    // requests, and a source that is no QFileSystemModel, get the wrapped model's answer.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != kKind && index.column() != kModified))
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy and must be mapped to the source before the file model
        // can use it.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == kModified) {
            const auto& formats = app::Application::instance().formatSettings();
            return info.lastModified().toString(formats.qtDatePattern() + QStringLiteral(" HH:mm"));
        }
        // Folders are tested before the suffix, since a folder named "dados.old" has one too and
        // would otherwise read "old File". The texts are looked up in the QFileDialog context, so
        // an installed Qt translation applies; without one they stay English.
        if (info.isDir())
            return QCoreApplication::translate("QFileDialog", "Folder");
        if (info.suffix().isEmpty())
            return QCoreApplication::translate("QFileDialog", "File");
        return QCoreApplication::translate("QFileDialog", "%1 File").arg(info.suffix());
    }

private:
    // Column numbers of QFileSystemModel, where 0 is the name and 1 the size.
    static constexpr int kKind = 2, kModified = 3;
};

} // namespace

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* parent) : TF_Consult_Form5(parent) {
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);
    // The inherited search button serves as the save button, and B_LocalizaClick is overridden to
    // match.
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    B_Localiza->setIcon(toolbarGlyph(ToolbarGlyph::Save));
    b_detalhe->hide();
    b_imprime->hide();

    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    // The box also accepts typed text. NoInsert keeps that text from becoming an item, so "Excel"
    // stays item 0, which pdfEscolhido relies on.
    cxComboFormaExportar->setEditable(true);
    cxComboFormaExportar->setInsertPolicy(QComboBox::NoInsert);
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(75, 74, 219, 21);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // The proxy model and the tree view that b_arquivoClick looks up work only with Qt's own
    // dialog, not with the system's.
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));
    SaveDialog1->setProxyModel(new UserFileTexts(SaveDialog1));
    SaveDialog1->setViewMode(QFileDialog::Detail);
    SaveDialog1->resize(760, 460);

    caminho = new QLineEdit(this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(75, 104, 331, 21);

    b_arquivo = new QToolButton(this);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b_arquivo->setGeometry(412, 103, 20, 22);
    connect(b_arquivo, &QToolButton::clicked, this,
            [this] { app::Application::instance().guard([this] { b_arquivoClick(b_arquivo); }); });

    Label11 = new QLabel(QStringLiteral("Caminho"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label11->setGeometry(10, 104, 60, 21);
    Label1 = new QLabel(QStringLiteral("Formato"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(10, 74, 60, 21);
    setTabOrder(cxComboFormaExportar, caminho);
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
    // printWindow_ is a QPointer and turns null when its window is deleted, so this does nothing
    // after FormDestroy. It covers a window destroyed without its destroy handler.
    delete printWindow_;
    if (F_RelatorioExportar == this)
        F_RelatorioExportar = nullptr;
}

TF_Print_Form5* TF_RelatorioExportar::createPrintWindow() {
    return app::Application::instance().createForm(F_Print_Form5, this);
}

void TF_RelatorioExportar::FormCreate(QObject* Sender) {
    TF_Consult_Form5::FormCreate(Sender);
    // Called here and not in the constructor, where a descendant's override of createPrintWindow
    // would not be reached.
    printWindow_ = createPrintWindow();
}

void TF_RelatorioExportar::FormDestroy(QObject* Sender) {
    TF_Consult_Form5::FormDestroy(Sender);
    delete printWindow_;
}

void TF_RelatorioExportar::FormShow(QObject* Sender) {
    TF_Consult_Form5::FormShow(Sender);
    cxComboFormaExportar->setCurrentIndex(0);
}

// MatchFixedString ignores case: "excel" is found at 0 and gives false, "PDF" is found at 1, and
// unknown or empty text gives -1, so both of these give true.
bool TF_RelatorioExportar::pdfEscolhido() const {
    return cxComboFormaExportar->findText(cxComboFormaExportar->currentText(), Qt::MatchFixedString) != 0;
}

void TF_RelatorioExportar::b_arquivoClick(QObject*) {
    // The default extension follows the format, so a PDF never ends in ".xlsx.pdf".
    const bool pdf = pdfEscolhido();
    SaveDialog1->setDefaultSuffix(pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx"));
    SaveDialog1->setNameFilters({pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("Excel (*.xlsx)"),
                                 QStringLiteral("Todos os arquivos (*)")});
    // No column cut: kind, size and date as wide as their texts, the name the rest.
    if (auto* list = SaveDialog1->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Cancelling keeps the path already in the edit.
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return;
    caminho->setText(SaveDialog1->selectedFiles().constFirst());
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender) {
    // Must come first: it takes the focus off the active control, so an edit in progress is
    // finished before the path and format are read.
    TF_Consult_Form5::B_LocalizaClick(Sender);
    if (caminho->text().isEmpty()) {
        app::Application::instance().messageDlg(
            QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
            app::MessageType::Information, app::mbOK);
        caminho->setFocus();
        return;
    }
    // Null before FormCreate, after FormDestroy, or once the print window has been deleted
    // elsewhere.
    if (!printWindow_)
        throw Failure(QStringLiteral("Exportação indisponível."));
    // Only the PDF path is given an extension here; the Excel path is passed on as it stands in
    // the edit.
    if (pdfEscolhido())
        printWindow_->exportar_pdf(ppRelatorio, caminhoPdf(caminho->text()));
    else
        printWindow_->exportar_excel2(Q_Registro, caminho->text());
}

void installExportWindow() {
    TF_Print_Form5::setExportWindowRunner(
        [](data::Dataset* Q_Registro, report::Report* ppRelatorio, qint32 NumeroTotalColunas) {
            QPointer<TF_RelatorioExportar> window;
            // Set up before the window exists, so it is released on every way out, also when
            // exec() throws; if creation fails, window is still null and nothing is done. The
            // destroy handlers must run before the delete, while the object is still whole and
            // FormDestroy reaches the override.
            const auto release = qScopeGuard([&] {
                if (window) {
                    window->runDestroyHandlers();
                    delete window;
                }
            });
            window = app::Application::instance().createForm(F_RelatorioExportar);
            // createForm has already run FormCreate, so that handler cannot use these fields. They
            // are set before exec(), which returns only when the window closes.
            window->Q_Registro = Q_Registro;
            window->ppRelatorio = ppRelatorio;
            window->NumeroTotalColunas = NumeroTotalColunas;
            window->exec();
        });
}

} // namespace talmo::framework
