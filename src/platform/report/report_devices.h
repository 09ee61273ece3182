#pragma once
// Devices: they only translate prepared pages, all through paintPage().
#include "prepared_document.h"
#include "report_generator.h"
#include "report_global.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

class QIODevice;
class QPrinter;
class QWidget;
class QPagedPaintDevice;

namespace talmo::report {

// Screen: page index (0-based) as an image at dpi × zoom on paper of the
// given colour. The viewer's pages and thumbnails are drawn through it.
TALMO_REPORT_API QImage renderPage(const PreparedDocument& doc, int index, double dpi = 96, double zoom = 1.0,
                                   const QColor& paper = Qt::white);

struct TALMO_REPORT_API PrintOptions {
    bool showDialog = false;
    QWidget* parent = nullptr;
    bool allowPrintToFile = true;
    int fromPage = 0; // 1-based, 0 = from the first
    int toPage = 0;   // 1-based, 0 = to the last
    int copies = 1;
    QString printerName; // empty: the default printer
    QString outputFile;  // non-empty: print into this PDF file
};

// Page size, orientation and full-page mode of the document.
TALMO_REPORT_API void setupPrinter(QPrinter& printer, const PreparedDocument& doc);
// Paints pages fromPage..toPage (1-based, 0 = open end) on a printer that is
// set up; copies the printer cannot make itself are painted again.
TALMO_REPORT_API bool printDocument(const PreparedDocument& doc, QPrinter& printer, int fromPage = 0, int toPage = 0);
// What became of a print: done, given up (the dialog cancelled, no page in
// the range) or failed (the printer or the file could not be opened or written).
enum class PrintResult { Printed, Cancelled, Failed };

// Sets up a printer from the options, shows the print dialog if asked
// (false when the user cancels it) and prints. The dialog proposes the
// document's name as the file name in the user's documents folder.
TALMO_REPORT_API bool printDocument(const PreparedDocument& doc, const PrintOptions& options);
TALMO_REPORT_API PrintResult printDocumentResult(const PreparedDocument& doc, const PrintOptions& options);
// Generates every page and prints them.
TALMO_REPORT_API bool printReport(Report& report, const PrintOptions& options);
TALMO_REPORT_API PrintResult printReportResult(Report& report, const PrintOptions& options);

struct TALMO_REPORT_API PdfOptions {
    QString title;
    QString creator;
    // Pages so far; return false to cancel.
    std::function<bool(int)> progress;
};

// Writes the report to a PDF file as pages are laid out; no page is kept.
// With "page N of M" the pages are laid out twice (the first pass counts).
// Text stays text (selectable, fonts embedded as subsets). False when the
// file could not be written whole.
TALMO_REPORT_API bool exportPdf(Report& report, const QString& fileName, const PdfOptions& options = {});
// The same into an open device; the caller checks and closes the device.
TALMO_REPORT_API bool exportPdf(Report& report, QIODevice* device, const PdfOptions& options = {});
// Writes a prepared document to a PDF file.
TALMO_REPORT_API bool writePdf(const PreparedDocument& doc, const QString& fileName, const PdfOptions& options = {});
TALMO_REPORT_API bool writePdf(const PreparedDocument& doc, QIODevice* device, const PdfOptions& options = {});

} // namespace talmo::report
