/*
 * Fills the income-statement layout with one run's data and settings and exports it as pages or
 * PDF. Construction loads the layout and hooks up the handlers and empty cursors; datasets, header
 * values and cost-object settings must then be given before generation starts. While the report
 * prints, one handler copies the header values into the page header and another adjusts a group
 * footer from the current expense row. Layout objects are found by name, so the code and the
 * layout must agree on these names.
 */
#include "income_report.h"

#include "dataset_cursor.h"

#include "app/exceptions.h"
#include "report/report_devices.h"
#include "report/report_generator.h"

namespace talmo::income::layout {

using namespace talmo::report;

namespace {

const QString kExpensePipeline = QStringLiteral("ppBDEPipeline_DespesaContabil");

// Looks an object up by name and type, and throws Failure with the name when the lookup gives
// null, so callers can use the reference without a check.
template <class T>
T& need(Report& r, const QString& name) {
    T* o = r.object<T>(name);
    if (!o)
        throw Failure(QStringLiteral("Report layout: no %1").arg(name));
    return *o;
}

Band& needBand(Report& r, const QString& name) {
    Band* b = r.findBand(name);
    if (!b)
        throw Failure(QStringLiteral("Report layout: no band %1").arg(name));
    return *b;
}

// Positions and heights set at run time are single-precision values.
double single(double v) { return double(float(v)); }

} // namespace

IncomeStatementReport::IncomeStatementReport()
    : IncomeStatementReport(loadLayoutFile(QString::fromLatin1(kLayoutResource))) {}

IncomeStatementReport::IncomeStatementReport(const QByteArray& layoutJson)
    : IncomeStatementReport(loadLayout(layoutJson)) {}

// The layout must be moved into the member before bind() runs, because bind() reads the report and
// the pipeline list from it.
IncomeStatementReport::IncomeStatementReport(LoadedLayout layout) : layout_(std::move(layout)) { bind(); }

// Defined here, where DatasetCursor is a complete type: the header only declares it, and the
// unique_ptr elements of cursors_ need the full type to be destroyed.
IncomeStatementReport::~IncomeStatementReport() = default;

void IncomeStatementReport::bind() {
    Report& r = report();
    r.setBeforePrint([this](Report&) { ppReportBeforePrint(); });
    needBand(r, QStringLiteral("ppGroupFooterBand1")).setBeforePrint([this](Band&) {
        ppGroupFooterBand1BeforePrint();
    });
    // Every pipeline exists from the start, empty until a run binds it.
    for (const PipelineDef& p : layout_.pipelines) {
        // One cursor per pipeline in the same order, so cursors_[i] belongs to
        // layout_.pipelines[i]; setDatasets relies on this.
        cursors_.push_back(std::make_unique<DatasetCursor>());
        r.addPipeline(p.name, cursors_.back().get());
    }
}

void IncomeStatementReport::setDatasets(const Datasets& d) {
    for (size_t i = 0; i < layout_.pipelines.size(); ++i) {
        const PipelineDef& p = layout_.pipelines[i];
        // A pipeline with any other name gets a null dataset, just as one whose statement was left
        // null in Datasets does.
        const data::Dataset* ds = p.dataset == u"Qr_Relatorio"              ? d.stockAndSales
                                  : p.dataset == u"Qr_DespesaContabil"      ? d.expenses
                                  : p.dataset == u"Qr_LucroBrutoAtualizado" ? d.grossProfit
                                  : p.dataset == u"Qr_LucroLiquido"         ? d.netProfit
                                                                            : nullptr;
        cursors_[i]->setDataset(ds);
        // Registers the report's own cursor under the name again, so a cursor given through
        // setPipeline has to be set after this call.
        report().addPipeline(p.name, cursors_[i].get());
    }
}

void IncomeStatementReport::setPipeline(const QString& name, DataCursor* cursor) { report().addPipeline(name, cursor); }

// Both states are written out in full, so the same report can be switched from one setting to the
// other and back.
void IncomeStatementReport::applyRunSettings(bool breakByCostObject) {
    Report& r = report();
    const bool c = breakByCostObject;
    for (const char* name : {"pplblCodigoObjetoCusto", "pplblDescricaoObjetoCusto", "ppDBTextCodigoObjetoCusto",
                             "ppDBTextDescricaoObjetoCusto"})
        need<ReportObject>(r, QString::fromLatin1(name)).setVisible(c);
    needBand(r, QStringLiteral("ppGroupFooterBand3")).setVisible(c);

    // Without cost objects the account columns take the place of the hidden ones.
    auto& codeHeading = need<ReportObject>(r, QStringLiteral("ppLblCodigoConta"));
    auto& descriptionHeading = need<ReportObject>(r, QStringLiteral("ppLblDescricaoConta"));
    codeHeading.setLeft(single(c ? 3.5158 : 0.0937));
    descriptionHeading.setLeft(single(c ? 3.9446 : 0.5226));
    // The data columns copy the left edge of their headings, so each stays aligned with its
    // heading: without cost objects the code column moves from 3.5158 to 0.0937 and the
    // description from 3.9446 to 0.5226.
    need<ReportObject>(r, QStringLiteral("ppDBTextDescricaoConta")).setLeft(descriptionHeading.left());
    need<ReportObject>(r, QStringLiteral("ppDBTextCodigoConta")).setLeft(codeHeading.left());

    need<CheckBox>(r, QStringLiteral("myCheckBoxQuebrarObjetoCusto")).setChecked(c);
    needBand(r, QStringLiteral("ppGroupHeaderBand2")).setVisible(true);
}

void IncomeStatementReport::ppReportBeforePrint() {
    Report& r = report();
    // Only copies: the values were gathered before the run.
    auto& logo = need<Image>(r, QStringLiteral("ppImage1"));
    // A null logo clears the picture explicitly; otherwise the one from the layout or an earlier
    // generation would stay.
    if (header_.logo.isNull())
        logo.clearPicture();
    else
        logo.setPicture(header_.logo);
    need<Label>(r, QStringLiteral("ppEmpresa")).setText(header_.company);
    need<Label>(r, QStringLiteral("ppDataBase"))
        .setText(header_.periodStartText + QStringLiteral(" a ") + header_.periodEndText);
    need<Label>(r, QStringLiteral("ppNomeUsuario")).setText(header_.user);
}

// Decides from LINHA_OBJETO_CUSTO whether the cost-object subtotals print. At 2 or more they show
// at full height; at 1 they are hidden and the band shrinks, as a single line needs no subtotal. A
// missing cursor or a null value counts as 0: hidden, at full height.
void IncomeStatementReport::ppGroupFooterBand1BeforePrint() {
    Report& r = report();
    // The footer prints after the last row: the pipeline still shows it.
    double lineInCostObject = 0;
    if (DataCursor* c = r.pipelineCursor(kExpensePipeline)) {
        const QVariant v = c->value(QStringLiteral("LINHA_OBJETO_CUSTO"));
        if (!v.isNull())
            lineInCostObject = v.toDouble();
    }
    const bool show = lineInCostObject > 1;
    for (const char* name :
         {"ppDBCalcValorObjetoCusto", "ppLineValor", "ppDBCalcPercentualObjetoCusto", "ppLinePercentual",
          "ppLineCredito", "ppLineDebito", "ppDBCalcCreditoObjetoCusto", "ppDBCalcDebitoObjetoCusto"})
        need<ReportObject>(r, QString::fromLatin1(name)).setVisible(show);
    Band& band = needBand(r, QStringLiteral("ppGroupFooterBand1"));
    // The full height is restored first, because the band keeps its height between groups and a
    // one-line group before this one would have left it short.
    band.setHeight(single(0.1979));
    if (lineInCostObject == 1)
        band.setHeight(single(0.065966666));
}

std::unique_ptr<PreparedDocument> IncomeStatementReport::generate() { return generateReport(report()); }

namespace {

PdfOptions pdfOptions() {
    PdfOptions options;
    options.title = QStringLiteral("Demonstrativo do Resultado do Exercício");
    return options;
}

// Target is either a file name or a device, and its type picks the writePdf overload. The report
// lives only for this call, so the datasets need to stay valid no longer than that.
template <class Target>
bool writeRun(const Datasets& datasets, const HeaderValues& header, bool breakByCostObject, Target target) {
    IncomeStatementReport report;
    report.setHeader(header);
    report.setDatasets(datasets);
    report.applyRunSettings(breakByCostObject);
    return report.writePdf(target);
}

} // namespace

bool IncomeStatementReport::writePdf(const QString& fileName) { return exportPdf(report(), fileName, pdfOptions()); }

bool IncomeStatementReport::writePdf(QIODevice* device) { return exportPdf(report(), device, pdfOptions()); }

bool writePdf(const Datasets& datasets, const HeaderValues& header, bool breakByCostObject, const QString& fileName) {
    return writeRun(datasets, header, breakByCostObject, fileName);
}

bool writePdf(const Datasets& datasets, const HeaderValues& header, bool breakByCostObject, QIODevice* device) {
    return writeRun(datasets, header, breakByCostObject, device);
}

} // namespace talmo::income::layout
