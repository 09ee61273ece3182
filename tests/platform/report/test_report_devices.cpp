// Devices: PDF text, printing a page range, screen images, fonts.
#include "report/report_devices.h"
#include "report/report_job.h"
#include "report_test_util.h"

#include <QEventLoop>
#include <QFontInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace talmo::report;
using namespace talmo::report::test;

namespace {

// Pages count from 1, and 0 takes the whole file. The final "-" sends the text to standard output.
// When the program cannot start or runs past 30 seconds the result is empty, so a check for
// contained text fails.
QString pdfText(const QString& file, int page = 0) {
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << file << "-";
    QProcess p;
    p.start("pdftotext", args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Picks the number after "Pages:" in the output of pdfinfo, or gives -1 when there is no such
// line, for example because the program did not run.
int pdfPages(const QString& file) {
    QProcess p;
    p.start("pdfinfo", {file});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Landscape Letter (29 lines a page), a title, a list of 50 values and "page N of M".
struct ListReport {
    // The report is given the address of rows, so a ListReport has to stay where it was built.
    Report r;
    MemoryCursor rows{{"NAME", "VALUE"}};
    ListReport() {
        r.setPaper(PaperSize::Letter, Orientation::Landscape);
        r.setMargins(0.25, 0.25, 0.25, 0.25);
        r.addPipeline("P", &rows);
        r.setPipeline("P");
        // Row i holds i times 1234.5, so row 1 prints 1.234,50 and row 50 prints 61.725,00.
        for (int i = 1; i <= 50; ++i)
            rows.addRow({QStringLiteral("Conta %1").arg(i), 1234.5 * i});
        r.pageHeader().setHeight(0.5);
        auto* t = addLabel(r.pageHeader(), "title", "Demonstrativo do Resultado do Exercício", 4, 0, 6);
        t->setFont("Arial", 14, true);
        r.pageFooter().setHeight(0.2);
        auto* n = r.pageFooter().add<SystemVariable>("pages");
        n->setVariable(SystemVariableType::PageNofM);
        n->setGeometry(9, 0, 1.5, 0.15);
        // The body is 8.5 less 0.5 for margins, 0.5 for the header and 0.2 for the footer, which
        // leaves 7.3 in. That holds 29 lines of 0.25, so 50 rows take two pages: 29 and 21.
        r.detail().setHeight(0.25);
        addField(r.detail(), "name", "P", "NAME", 0, 0, 3);
        auto* v = addField(r.detail(), "value", "P", "VALUE", 3, 0, 1.5, "##,#0.00");
        v->setAlignment(Qt::AlignRight);
    }
};

TEST(Pdf, CaptionsAndValuesAreSelectableText) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath("list.pdf");
    ListReport l;
    std::vector<int> progress;
    PdfOptions opt;
    // Returning true lets the export go on. The recorded page counts later show how many passes
    // were made.
    opt.progress = [&](int pages) {
        progress.push_back(pages);
        return true;
    };
    ASSERT_TRUE(exportPdf(l.r, file, opt));
    EXPECT_EQ(pdfPages(file), 2);
    // Two passes for "of M": the counting pass and the writing pass.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 1, 2}));
    const QString page1 = pdfText(file, 1);
    EXPECT_TRUE(page1.contains("Demonstrativo do Resultado do Exercício")) << page1.toStdString();
    // The blank after the number keeps Conta 10 to Conta 19 from satisfying the check.
    EXPECT_TRUE(page1.contains("Conta 1 ")) << page1.toStdString();
    EXPECT_TRUE(page1.contains("1.234,50"));
    EXPECT_TRUE(page1.contains("Página 1 de 2"));
    const QString page2 = pdfText(file, 2);
    EXPECT_TRUE(page2.contains("61.725,00")); // row 50
    EXPECT_TRUE(page2.contains("Página 2 de 2"));

    // Bold survives and fonts are embedded.
    QProcess fonts;
    fonts.start("pdffonts", {file});
    fonts.waitForFinished(30000);
    const QString fontList = QString::fromUtf8(fonts.readAllStandardOutput());
    // The title is the bold text of this report, set in Arial and written with the substitute
    // font.
    EXPECT_TRUE(fontList.contains("LiberationSans-Bold")) << fontList.toStdString();
    for (const QString& line : fontList.split('\n')) {
        const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
        if (line.startsWith("Liberation") && cols.size() >= 5) {
            // Columns are counted from the end because the font type may itself contain blanks.
            // The last five are embedded, subset, unicode and the two numbers of the object ID.
            EXPECT_EQ(cols[cols.size() - 5], "yes") << line.toStdString(); // embedded
        }
    }

    // The PDF of a prepared document says the same.
    auto doc = generateReport(l.r);
    const QString again = dir.filePath("again.pdf");
    ASSERT_TRUE(writePdf(*doc, again));
    // Writing from a finished document must give the same page text as the direct export,
    // including the total page count.
    EXPECT_EQ(pdfText(again, 2), page2);
}

TEST(Printer, PrintsThePageRangeIntoAFile) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QTemporaryDir dir;
    ListReport l;
    auto doc = generateReport(l.r);
    PrintOptions o;
    o.outputFile = dir.filePath("printed.pdf");
    // The range counts from 1 and includes both ends, so 2 to 2 prints one page. The text keeps
    // its place in the whole document and still reads "2 de 2".
    o.fromPage = 2;
    o.toPage = 2;
    ASSERT_TRUE(printDocument(*doc, o));
    EXPECT_EQ(pdfPages(o.outputFile), 1);
    const QString text = pdfText(o.outputFile);
    EXPECT_TRUE(text.contains("Página 2 de 2")) << text.toStdString();
    EXPECT_FALSE(text.contains("Página 1 de 2"));
}

TEST(Screen, RendersAPageAtTheRequestedResolution) {
    ListReport l;
    auto doc = generateReport(l.r);
    // The page index counts from 0 here, unlike the print range.
    const QImage img = renderPage(*doc, 0, 96, 0.5);
    EXPECT_EQ(img.size(), QSize(528, 408)); // 11 x 8.5 in at 48 dpi
    // Something was drawn in the title's box (right part of the header).
    int dark = 0;
    // At 48 dpi the title's box starts 4.25 in from the left, at pixel 204, and 0.25 in from the
    // top, at pixel 12. The scanned area covers the title's line and leaves out the rows below the
    // header.
    for (int y = 12; y < 30; ++y)
        for (int x = 200; x < 500; ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ++dark;
    EXPECT_GT(dark, 50);
}

TEST(Fonts, ArialIsMeasuredWithItsMetricCompatibleFont) {
    Label l("x");
    l.setFont("Arial", 8);
    const QFont& f = l.layoutFont();
    EXPECT_EQ(f.pixelSize(), 80); // 8 pt at 720 dots per inch
    // QFontInfo tells which font is really in use, where QFont would only repeat the family asked
    // for. The check needs Liberation Sans installed.
    EXPECT_EQ(QFontInfo(f).family(), "Liberation Sans");
}

TEST(Viewer, JobShowsPageOneAtOnceAndFinishesInTheEventLoop) {
    Report r;
    smallPage(r, 8.5, 4);
    MemoryCursor rows({"N"});
    // The body is 3.5 in high and holds 14 lines of 0.25, so 2000 rows need 143 pages, the last
    // one partly filled.
    for (int i = 0; i < 2000; ++i)
        rows.addRow({i});
    r.addPipeline("P", &rows);
    r.setPipeline("P");
    r.detail().setHeight(0.25);
    addField(r.detail(), "n", "P", "N", 0, 0);

    ReportJob job(r);
    job.setSliceMs(0); // one page per tick
    std::vector<int> ready;
    // Starts as true so that only a finished signal carrying false can satisfy the check below.
    bool cancelled = true;
    QObject::connect(&job, &ReportJob::pagesReady, [&](int n) { ready.push_back(n); });
    QEventLoop loop;
    QObject::connect(&job, &ReportJob::finished, [&](bool c) {
        cancelled = c;
        loop.quit();
    });
    // The first page is laid out inside start itself; the remaining pages need the event loop.
    job.start();
    ASSERT_GE(job.document().readyPageCount(), 1); // before any event is processed
    ASSERT_TRUE(job.isRunning());
    EXPECT_EQ(job.document().pageCount(), 1);
    loop.exec();
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(job.document().pageCount(), 143); // 14 lines a page
    // The signal carries a running count of pages and comes more than once; its last value is the
    // full count.
    EXPECT_GT(ready.size(), 1u);
    EXPECT_EQ(ready.back(), 143);
    EXPECT_EQ(job.document().find("n").back().text, "1999");
}

// A report of 100 one-line rows whose 40th line fails while it is laid out.
void failOnLine40(Report& r, MemoryCursor& rows, int& lines) {
    smallPage(r, 8.5, 4);
    for (int i = 0; i < 100; ++i)
        rows.addRow({i});
    r.addPipeline("P", &rows);
    r.setPipeline("P");
    r.detail().setHeight(0.25);
    addField(r.detail(), "n", "P", "N", 0, 0);
    r.detail().setBeforePrint([&lines](Band&) {
        if (++lines == 40)
            throw std::runtime_error("falha na linha 40");
    });
}

TEST(Viewer, JobReportsAFailureOnALaterPageWithoutThrowingIntoTheEventLoop) {
    Report r;
    MemoryCursor rows({"N"});
    int lines = 0;
    failOnLine40(r, rows, lines);

    ReportJob job(r);
    job.setSliceMs(0);
    QString failure;
    bool finished = false;
    QEventLoop loop;
    // An exception pointer can only be read by throwing it again, so the slot rethrows and catches
    // locally; nothing may leave the slot for the event loop.
    QObject::connect(&job, &ReportJob::failed, [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            failure = QString::fromUtf8(ex.what());
        }
        loop.quit();
    });
    // This handler also ends the loop, so a job that wrongly reports success fails the checks
    // below and does not hang the test.
    QObject::connect(&job, &ReportJob::finished, [&](bool) {
        finished = true;
        loop.quit();
    });
    job.start();
    loop.exec();
    EXPECT_EQ(failure, QStringLiteral("falha na linha 40"));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(job.isRunning());
    // The pages laid out before the failure remain available.
    EXPECT_GE(job.document().readyPageCount(), 1);
}

TEST(Viewer, JobThatFailsWhileRunToTheEndStopsAndTheCallerGetsTheFailure) {
    Report r;
    MemoryCursor rows({"N"});
    int lines = 0;
    failOnLine40(r, rows, lines);

    ReportJob job(r);
    job.setSliceMs(0);
    std::vector<int> laidOut;
    QObject::connect(&job, &ReportJob::pagesLaidOut, [&](int n) { laidOut.push_back(n); });
    job.start();
    // Start has laid out page 1 only, so the failing line is still ahead when runToEnd takes over.
    ASSERT_TRUE(job.isRunning());
    // Here the caller drives the job directly, so the exception reaches it as thrown and not
    // through the failed signal.
    EXPECT_THROW(job.runToEnd(), std::runtime_error);
    EXPECT_FALSE(job.isRunning()) << "a job whose generation failed is over";
    ASSERT_FALSE(laidOut.empty());
    // The last count announced matches the document even though the job broke off, so a listener
    // is not left with an old number.
    EXPECT_EQ(laidOut.back(), job.document().pageCount());
}

TEST(PreparedDocumentText, FindTextMatchesCommandsCaseInsensitivelyUpToAPageLimit) {
    Report r;
    smallPage(r, 8.5, 4);
    MemoryCursor rows({"N"});
    for (int i = 0; i < 30; ++i)
        rows.addRow({QStringLiteral("Linha %1").arg(i)});
    r.addPipeline("P", &rows);
    r.setPipeline("P");
    // With the footer the body is 3.25 in high, or 13 lines, so the 30 rows fill three pages: 13,
    // 13 and 4.
    r.detail().setHeight(0.25);
    addField(r.detail(), "n", "P", "N", 0, 0);
    r.pageFooter().setHeight(0.25);
    auto* nofm = r.pageFooter().add<SystemVariable>("nofm");
    nofm->setVariable(SystemVariableType::PageNofM);
    nofm->setGeometry(3, 0, 2, 0.2);

    ReportGenerator gen(r);
    // One step lays out one page, so just one footer exists when the text is searched.
    ASSERT_TRUE(gen.step());
    // "of M" is unknown before the end: the count reads "?".
    EXPECT_EQ(gen.document().findText("de ?").size(), 1u);
    gen.run();
    const PreparedDocument& doc = gen.document();
    ASSERT_GE(doc.pageCount(), 3);

    const auto all = doc.findText("LINHA 2"); // Linha 2, Linha 20..29
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all.front().page, 0);
    // The first match has to be the third row printed, Linha 2, with the same rectangle as the
    // command that drew it.
    EXPECT_EQ(all.front().rect, doc.find("n")[2].command->rect);
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].page, all[i].page);
    // Page 1 holds Linha 0 to Linha 12, so of the eleven matches only Linha 2 is within a limit of
    // one page.
    EXPECT_EQ(doc.findText("linha 2", 1).size(), 1u);
    // After the run the "?" has been replaced, so the search sees the final count.
    EXPECT_EQ(doc.findText(QStringLiteral("Página 3 de %1").arg(doc.pageCount())).size(), 1u);
    // An empty search text matches nothing, not every command.
    EXPECT_TRUE(doc.findText("").empty());
    EXPECT_TRUE(doc.findText("nada disso").empty());
}

TEST(ReportTexts, PageNOfMFollowsTheReportLocale) {
    struct Case {
        ReportLocale locale;
        QString expected;
    };
    ReportLocale custom;
    // %1 takes the page number and %2 the page count.
    custom.texts.pageOfPages = QStringLiteral("%1/%2");
    const Case cases[] = {
        {ReportLocale::brazilian(), QStringLiteral("Página 1 de 1")},
        {ReportLocale::c(), QStringLiteral("Page 1 of 1")},
        {custom, QStringLiteral("1/1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Report r;
        smallPage(r, 8.5, 4);
        r.setLocale(c.locale);
        r.pageFooter().setHeight(0.25);
        auto* nofm = r.pageFooter().add<SystemVariable>("nofm");
        nofm->setVariable(SystemVariableType::PageNofM);
        nofm->setGeometry(3, 0, 2, 0.2);
        const auto doc = generateReport(r);
        // A report with no pipeline and no rows still gives one page with its footer.
        ASSERT_EQ(doc->find("nofm").size(), 1u);
        EXPECT_EQ(doc->find("nofm").front().text, c.expected);
    }
}

} // namespace
