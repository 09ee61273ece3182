#pragma once
// The income-statement report ppReport: its layout comes from the resource
// ppReport.json; this class binds the four pipelines and the two print-time
// handlers, and applies the run's cost-object settings and header values.
// It knows no window and no database: the report window hands it datasets
// and the header values it gathered before the run.
#include "report/layout_loader.h"
#include "report/prepared_document.h"
#include "report/report_template.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

namespace talmo::data {
class Dataset;
}
namespace talmo::report_data {
class DatasetCursor;
}

namespace talmo::income::layout {

// The generic pieces the report is built from.
using report::LoadedLayout;
using report::loadLayout;
using report::loadLayoutFile;
using report::PipelineDef;
using report_data::DatasetCursor;

// What the page header shows: gathered by the caller before the run, copied
// into the header at every generation. Nothing here is asked during layout.
struct HeaderValues {
    QImage logo;             // null: the header prints without a logo
    QString company;         // the company as the selector shows it
    QString periodStartText; // the period's ends as the user sees them
    QString periodEndText;
    QString user; // the database user
};

// The four statements the pipelines read; not owned, not opened here.
struct Datasets {
    const data::Dataset* stockAndSales = nullptr; // Qr_Relatorio
    const data::Dataset* expenses = nullptr;      // Qr_DespesaContabil
    const data::Dataset* grossProfit = nullptr;   // Qr_LucroBrutoAtualizado
    const data::Dataset* netProfit = nullptr;     // Qr_LucroLiquido
};

inline constexpr const char* kLayoutResource = ":/income_statement/layout/ppReport.json";

class IncomeStatementReport {
public:
    // Loads the layout resource.
    IncomeStatementReport();
    // Loads another layout text (tests of the loader).
    explicit IncomeStatementReport(const QByteArray& layoutJson);
    ~IncomeStatementReport();
    IncomeStatementReport(const IncomeStatementReport&) = delete;
    IncomeStatementReport& operator=(const IncomeStatementReport&) = delete;

    report::Report& report() { return *layout_.report; }
    const std::vector<PipelineDef>& pipelines() const { return layout_.pipelines; }
    const QJsonObject& settings() const { return layout_.settings; }

    void setHeader(HeaderValues values) { header_ = std::move(values); }

    // Binds each pipeline to its statement's dataset.
    void setDatasets(const Datasets& datasets);
    // Binds one pipeline to any cursor (rows held in memory...); not owned.
    void setPipeline(const QString& name, report::DataCursor* cursor);

    // The run's layout settings: cost-object columns and subtotals shown or
    // hidden, account columns moved into their place when hidden, the header
    // check box, and the group header rule made visible.
    void applyRunSettings(bool breakByCostObject);

    // Handlers, bound by the layout's object names.
    void ppReportBeforePrint();
    void ppGroupFooterBand1BeforePrint();

    // Generates every page.
    std::unique_ptr<report::PreparedDocument> generate();
    // Generates straight into a PDF file; false when it cannot be written.
    bool writePdf(const QString& fileName);
    // The same into an open device the caller checks and closes.
    bool writePdf(QIODevice* device);

private:
    explicit IncomeStatementReport(LoadedLayout layout);
    void bind();

    LoadedLayout layout_;
    HeaderValues header_;
    std::vector<std::unique_ptr<DatasetCursor>> cursors_;
};

// One PDF of the report over the four statements of a run, with the
// cost-object settings of the run: what the figures command writes.
bool writePdf(const Datasets& datasets, const HeaderValues& header, bool breakByCostObject, const QString& fileName);
bool writePdf(const Datasets& datasets, const HeaderValues& header, bool breakByCostObject, QIODevice* device);

} // namespace talmo::income::layout
