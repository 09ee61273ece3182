/*
 * Sends prepared pages to an image, a printer or a PDF file. All of them paint in dots of 1/720
 * inch; images and printers scale the painter, while the PDF writer runs at 720 dpi and needs no
 * scale. Printing and writePdf() work on a finished PreparedDocument, whereas exportPdf() drives a
 * ReportGenerator and writes each page as it arrives. The variants that take a file name go
 * through intoFile(), which owns the file and reports write errors.
 */
#include "report_devices.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace talmo::report {

namespace {

// Expects the portrait size; the orientation turns it. 6120 x 7920 dots become 8.5 x 11 inches.
// The margins are zero because the commands are already placed from the paper's corner.
QPageLayout pageLayout(const QSizeF& paperDots, Orientation o) {
    const QPageSize size(QSizeF(paperDots.width() / kDotsPerInch, paperDots.height() / kDotsPerInch), QPageSize::Inch);
    return QPageLayout(size, o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

void setupWriter(QPdfWriter& w, const QSizeF& paperDots, Orientation o, const QString& title, const PdfOptions& opt) {
    // One device unit is then one dot, so pages can be painted without a transform.
    w.setResolution(int(kDotsPerInch));
    w.setPageLayout(pageLayout(paperDots, o));
    w.setTitle(opt.title.isEmpty() ? title : opt.title);
    if (!opt.creator.isEmpty())
        w.setCreator(opt.creator);
}

// The file the print dialog proposes: the document's name in the user's
// documents folder. The name never leaves that folder.
QString proposedFile(const QString& documentName) {
    QString name = documentName.trimmed();
    // Separators, characters reserved in file names and control characters become underscores;
    // leading dots go next. "../a" first turns into ".._a" and ends as "_a".
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Report");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when there is no documents folder or it does not exist yet.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

// The PDF engine does not report failed writes: the file we own does.
template <class Write>
bool intoFile(const QString& fileName, Write write) {
    // Opening empties an existing file, even if the write then fails.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = write(&file);
    // Buffered bytes reach the disk only here, so a full disk shows up at this check and not
    // inside write(). The error is asked again after close().
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return false;
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

} // namespace

QImage renderPage(const PreparedDocument& doc, int index, double dpi, double zoom, const QColor& paper) {
    // Pixels per dot: 96 dpi at zoom 1 gives 96 / 720 = 0.133, so a page 6120 dots wide becomes
    // 816 pixels.
    const double scale = dpi * zoom / kDotsPerInch;
    // Rounded up so a fraction of a pixel at the edge is not cut off, and at least 1 so the image
    // is never empty.
    const QSize px(std::max(1, int(std::ceil(doc.pageSize().width() * scale))),
                   std::max(1, int(std::ceil(doc.pageSize().height() * scale))));
    QImage img(px, QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi * zoom / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(paper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    doc.paintPage(index, p);
    return img;
}

void setupPrinter(QPrinter& printer, const PreparedDocument& doc) {
    // Puts the origin at the paper's corner instead of the printable area's, where the dots are
    // measured from.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(doc.paperSize(), doc.orientation()));
    printer.setDocName(doc.documentName());
}

bool printDocument(const PreparedDocument& doc, QPrinter& printer, int fromPage, int toPage) {
    const int count = doc.pageCount();
    // Open ends and ranges that are too long are clipped: with 5 pages, 3 to 0 prints 3 to 5 and 1
    // to 9 prints 1 to 5. A start of 7 leaves nothing and returns false.
    const int first = fromPage > 0 ? fromPage : 1;
    const int last = toPage > 0 ? std::min(toPage, count) : count;
    if (first > last)
        return false;
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // A printer that makes the copies itself gets the pages once; otherwise the outer loop paints
    // the whole range again per copy, which keeps copies collated.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const double scale = printer.resolution() / kDotsPerInch;
    bool firstPage = true;
    for (int c = 0; c < copies; ++c)
        for (int i = first; i <= last; ++i) {
            // begin() has already opened the first sheet. The flag runs on across copies, so the
            // second copy starts on a new sheet.
            if (!firstPage && !printer.newPage())
                return false;
            firstPage = false;
            // Without the reset the scale would multiply from page to page.
            p.resetTransform();
            p.scale(scale, scale);
            doc.paintPage(i - 1, p);
        }
    return p.end();
}

bool printDocument(const PreparedDocument& doc, const PrintOptions& o) {
    return printDocumentResult(doc, o) == PrintResult::Printed;
}

PrintResult printDocumentResult(const PreparedDocument& doc, const PrintOptions& o) {
    QPrinter printer(QPrinter::HighResolution);
    if (!o.printerName.isEmpty())
        printer.setPrinterName(o.printerName);
    if (!o.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(o.outputFile);
    }
    setupPrinter(printer, doc);
    // The printer itself writes PDF here and no file was named, so the dialog gets a proposal.
    if (o.showDialog && o.outputFile.isEmpty() && printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(proposedFile(doc.documentName()));
    printer.setCopyCount(std::max(1, o.copies));
    // An open end is filled in for the dialog: from 4 with no end becomes 4 to the page count.
    if (o.fromPage > 0 || o.toPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(std::max(1, o.fromPage), o.toPage > 0 ? o.toPage : doc.pageCount());
    }
    if (o.showDialog) {
        QPrintDialog dialog(&printer, o.parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, o.allowPrintToFile);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setMinMax(1, std::max(1, doc.pageCount()));
        if (dialog.exec() != QDialog::Accepted)
            return PrintResult::Cancelled;
    }
    // Read back from the printer, since the user may have changed the range in the dialog. 0
    // stands for an open end.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    const int last = to > 0 ? std::min(to, doc.pageCount()) : doc.pageCount();
    // Checked before printing because printDocument() returns false for an empty range as well,
    // which would be reported as Failed.
    if (std::max(from, 1) > last)
        return PrintResult::Cancelled;
    return printDocument(doc, printer, from, to) ? PrintResult::Printed : PrintResult::Failed;
}

bool printReport(Report& report, const PrintOptions& options) {
    return printReportResult(report, options) == PrintResult::Printed;
}

PrintResult printReportResult(Report& report, const PrintOptions& options) {
    auto doc = generateReport(report);
    if (doc->wasCancelled())
        return PrintResult::Cancelled;
    return printDocumentResult(*doc, options);
}

bool exportPdf(Report& report, const QString& fileName, const PdfOptions& options) {
    return intoFile(fileName, [&](QIODevice* device) { return exportPdf(report, device, options); });
}

bool exportPdf(Report& report, QIODevice* device, const PdfOptions& options) {
    int total = 0;
    if (report.needsPageCount()) {
        ReportGenerator counter(report);
        // The counting pass throws its pages away; only their number is needed.
        counter.setPageSink([](PreparedPage&&) {});
        // The callback runs in both passes, so its page number starts again from 1 in the second.
        if (options.progress)
            counter.setProgress([&](int pages) {
                if (!options.progress(pages))
                    counter.cancel();
            });
        counter.run();
        if (counter.isCancelled())
            return false;
        total = counter.pagesProduced();
    }
    ReportGenerator gen(report);
    // document() fills in paper size and name before the first page is laid out, so the writer can
    // be set up ahead of the run.
    const PreparedDocument& doc = gen.document();
    QPdfWriter writer(device);
    setupWriter(writer, doc.paperSize(), doc.orientation(), doc.documentName(), options);
    QPainter painter;
    bool ok = true;
    bool first = true;
    gen.setPageSink([&](PreparedPage&& page) {
        // After a failed page the generator still runs on, but nothing more is painted.
        if (!ok)
            return;
        if (first) {
            ok = painter.begin(&writer);
            first = false;
        } else {
            ok = writer.newPage();
        }
        if (ok)
            paintPreparedPage(page, painter, total);
    });
    if (options.progress)
        gen.setProgress([&](int pages) {
            if (!options.progress(pages))
                gen.cancel();
        });
    gen.run();
    if (first)
        ok = painter.begin(&writer); // an empty report still makes a valid file
    // end() stands on the left so that it runs even when a page has failed.
    if (painter.isActive())
        ok = painter.end() && ok;
    return ok && !gen.isCancelled();
}

bool writePdf(const PreparedDocument& doc, const QString& fileName, const PdfOptions& options) {
    return intoFile(fileName, [&](QIODevice* device) { return writePdf(doc, device, options); });
}

bool writePdf(const PreparedDocument& doc, QIODevice* device, const PdfOptions& options) {
    QPdfWriter writer(device);
    setupWriter(writer, doc.paperSize(), doc.orientation(), doc.documentName(), options);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // begin() opened page one, so newPage() is called from the second on. Progress is told after
    // each page and ends the writing by returning false.
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0 && !writer.newPage())
            return false;
        doc.paintPage(i, painter);
        if (options.progress && !options.progress(i + 1))
            return false;
    }
    return painter.end();
}

} // namespace talmo::report
