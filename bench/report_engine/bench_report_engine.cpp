// Speed and memory of the report engine on a long expense-statement-like
// list, against a baseline that draws the same lines straight onto a
// QPdfWriter. Usage: bench_report_engine [accounts] [--png file]
#include "report/report_devices.h"
#include "report/report_generator.h"
#include "report/report_template.h"
#include "report/data_cursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

using namespace talmo::report;

namespace {

// Reads the resident size from the second field of statm, which counts pages, and scales it by the
// page size in KiB: with 4096-byte pages the factor is 4, so 2500 pages give 10000. Returns -1
// when the file can't be opened or has too few fields.
long currentRssKb() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// On Linux ru_maxrss is already in KiB. It is a high-water mark for the whole process and never
// falls, so each reading also covers everything that ran before it.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Sets how often the group breaks: expenseRows starts a new cost object after this many rows, and
// main uses it to print the number of groups.
constexpr int kAccountsPerCostObject = 20;

// Builds the same rows on every run, already ordered by cost object. That order matters because
// baselinePdf closes a group as soon as the code differs from the row before.
MemoryCursor expenseRows(int accounts) {
    // Column order is part of the contract: addRow below fills by position, and baselinePdf reads
    // columns 0 to 3 by index.
    MemoryCursor c({"CODIGO_EMPENHO", "CONTA_CONTABIL", "CODIGO_OBJETO_CUSTO", "DESCRICAO_OBJETO_CUSTO", "CREDITO",
                    "DEBITO", "SALDO", "PERCENTUAL"});
    for (int i = 0; i < accounts; ++i) {
        // Integer division makes runs of equal codes: i = 0 to 19 gives 1, i = 20 gives 2.
        const int co = i / kAccountsPerCostObject + 1;
        // The remainders vary the amounts without randomness. For i = 8, credit is 1 * 1234.56 and
        // debit 8 * 987.65 + 10 = 7911.20, so the balance column holds 6676.64 and the percentage
        // 0.8.
        const double credit = (i % 7) * 1234.56;
        const double debit = (i % 11) * 987.65 + 10;
        c.addRow({QStringLiteral("3.1.%1").arg(i + 1), QStringLiteral("Despesa com conta número %1").arg(i + 1), co,
                  QStringLiteral("Objeto de custo %1").arg(co), credit, debit, debit - credit, (i % 100) / 10.0});
    }
    return c;
}

// Positions and widths are inches, relative to the band; baselinePdf multiplies the same figures
// by 720 units per inch.
Label* label(Band& b, const QString& name, const QString& text, double left, double top, double width, double pt,
             bool bold = false, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = b.add<Label>(name);
    l->setText(text);
    l->setGeometry(left, top, width, 0.15);
    l->setFont("Arial", pt, bold);
    l->setAlignment(align);
    return l;
}

// Binds a text box to a column of the "desp" pipeline. Alignment follows the format: a column with
// a display format is treated as an amount and goes right, others go left. Callers override that
// for code columns through the returned pointer.
DBText* field(Band& b, const QString& name, const QString& f, double left, double width, const QString& format = {},
              bool bold = false) {
    auto* t = b.add<DBText>(name);
    t->setDataField("desp", f);
    t->setGeometry(left, 0, width, 0.125);
    t->setFont("Arial", 7, bold);
    t->setDisplayFormat(format);
    t->setAlignment(format.isEmpty() ? Qt::AlignLeft : Qt::AlignRight);
    return t;
}

Line* rule(Band& b, const QString& name, double left, double top, double width) {
    auto* l = b.add<Line>(name);
    l->setGeometry(left, top, width, 0.02);
    return l;
}

// Lays out the statement with the figures baselinePdf uses, so a change to a position, height or
// text here needs the same change there or the two timings stop being comparable. The report is
// given the address of rows, so the cursor has to stay alive while pages are generated from it.
void buildReport(Report& r, MemoryCursor& rows, const QImage& logo) {
    r.setPaper(PaperSize::Letter, Orientation::Landscape);
    r.setMargins(0.25, 0.25, 0.25, 0.25);
    // A fixed time keeps the output the same between runs and matches the literal "07/03/2024
    // 14:05" in the baseline footer.
    r.setPrintDateTime(QDateTime(QDate(2024, 3, 7), QTime(14, 5)));
    r.addPipeline("desp", &rows);
    r.setPipeline("desp");

    Band& h = r.pageHeader();
    h.setHeight(1.4063);
    auto* img = h.add<Image>("logo");
    img->setGeometry(0.1042, 0, 2.0417, 0.8021);
    img->setPicture(logo);
    label(h, "title", "Demonstrativo do Resultado do Exercício", 6.4792, 0.5729, 4.0, 14, true, Qt::AlignRight);
    rule(h, "l4", 0.1042, 0.8125, 10.3715);
    label(h, "emp", "Empresa:", 1.0, 0.8646, 0.6, 8, false, Qt::AlignRight);
    label(h, "empv", "( 1) EMPRESA DEMONSTRACAO LTDA", 1.625, 0.8646, 5, 8);
    label(h, "db", "Data Base:", 1.0, 1.0313, 0.6, 8, false, Qt::AlignRight);
    label(h, "dbv", "01/01/2024 a 31/12/2024", 1.625, 1.0313, 5, 8);
    auto* cb = h.add<CheckBox>("chk");
    cb->setGeometry(1.6042, 1.2187, 0.1146, 0.1563);
    cb->setChecked(true);
    label(h, "chkl", "Quebrar por Objeto de Custo", 1.7604, 1.2187, 2, 8);
    auto* sh = h.add<Shape>("code");
    sh->setGeometry(9.9063, 1.2083, 0.5729, 0.1979);
    sh->setFillColor(QColor(201, 201, 201));
    sh->setPen(QColor(), 0);
    label(h, "codel", "CTB003", 9.948, 1.2396, 0.5, 10, true);

    Band& f = r.pageFooter();
    f.setHeight(0.1771);
    rule(f, "l7", 0.1042, 0, 10.4028);
    label(f, "maker", "QUARNELL Software", 0.1042, 0.0208, 2, 8);
    label(f, "user", "usuario", 3.0625, 0.0208, 2, 8);
    label(f, "em", "Emissão:", 6.6772, 0.0208, 0.5, 8);
    auto* when = f.add<SystemVariable>("when");
    when->setVariable(SystemVariableType::PrintDateTime);
    when->setDisplayFormat("dd/mm/yyyy hh:nn");
    when->setGeometry(7.1771, 0.0208, 1.2, 0.15);
    when->setFont("Arial", 8);
    label(f, "pg", "Página:", 9.948, 0.0208, 0.4, 8);
    auto* pno = f.add<SystemVariable>("pno");
    pno->setVariable(SystemVariableType::PageNumber);
    pno->setGeometry(10.3438, 0.0208, 0.3, 0.15);
    pno->setFont("Arial", 8);

    // No break field is set on this group, unlike "co" below. Its header carries the column
    // headings, which baselinePdf draws at the top of each page.
    Group& all = r.addGroup("all");
    all.header().setHeight(0.4063);
    label(all.header(), "t", "DEMONSTRATIVO DE DESPESAS", 0, 0.0417, 3, 7, true);
    rule(all.header(), "l2", 0, 0.1979, 10.5);
    rule(all.header(), "l3", 0, 0.3854, 10.5);
    const char* heads[] = {"Código",   "Objeto de Custo", "Código", "Conta Contábil",
                           "Créditos", "Débitos",         "Sado",   "Proporção (%)"};
    const double lefts[] = {0.1354, 0.5625, 3.5104, 3.9375, 6.5729, 7.5729, 8.5833, 9.6042};
    for (int i = 0; i < 8; ++i)
        label(all.header(), QStringLiteral("h%1").arg(i), heads[i], lefts[i], 0.2396, 0.8, 7, true,
              i >= 4 || i == 0 || i == 2 ? Qt::AlignRight : Qt::AlignLeft);

    // Rows with the same cost object code form one group, and its footer holds the four subtotals.
    Group& co = r.addGroup("co");
    co.setBreakField("desp", "CODIGO_OBJETO_CUSTO");
    co.footer().setHeight(0.1667);
    const char* sums[] = {"CREDITO", "DEBITO", "SALDO", "PERCENTUAL"};
    const double sumLefts[] = {6.5625, 7.5729, 8.5938, 9.6146};
    for (int i = 0; i < 4; ++i) {
        // The rule is shifted so that it ends flush with the right edge of the amount: 0.4167 +
        // 0.5208 = 0.9375, the width of the box below it.
        rule(co.footer(), QStringLiteral("sl%1").arg(i), sumLefts[i] + 0.4167, 0, 0.5208);
        auto* c = co.footer().add<DBCalc>(QStringLiteral("s%1").arg(i));
        c->setDataField("desp", sums[i]);
        // Ties the sum to this group, making it a subtotal. The calcs in the summary band use the
        // same columns but set no reset group.
        c->setResetGroup(&co);
        c->setGeometry(sumLefts[i], 0.0104, 0.9375, 0.125);
        c->setFont("Arial", 7, true);
        c->setAlignment(Qt::AlignRight);
        c->setDisplayFormat(i == 3 ? "##,#0.000" : "##,#0.00");
    }

    Band& d = r.detail();
    // Row height largely decides how many rows fit on a page; baselinePdf advances y by the same
    // 0.125 inch.
    d.setHeight(0.125);
    field(d, "d0", "CODIGO_OBJETO_CUSTO", 0.1405, 0.3)->setAlignment(Qt::AlignRight);
    field(d, "d1", "DESCRICAO_OBJETO_CUSTO", 0.5676, 2.8);
    field(d, "d2", "CODIGO_EMPENHO", 3.5158, 0.4)->setAlignment(Qt::AlignRight);
    field(d, "d3", "CONTA_CONTABIL", 3.9446, 2.5);
    field(d, "d4", "CREDITO", 6.5623, 0.9375, "##,#0.00");
    field(d, "d5", "DEBITO", 7.5744, 0.9375, "##,#0.00");
    field(d, "d6", "SALDO", 8.5933, 0.9375, "##,#0.00");
    field(d, "d7", "PERCENTUAL", 9.6124, 0.9375, "##,#0.000");

    Band& s = r.summary();
    s.setHeight(0.1667);
    rule(s, "sl", 0, 0, 10.5);
    label(s, "tot", "TOTAL", 0.0709, 0.03, 1, 7, true);
    for (int i = 0; i < 4; ++i) {
        auto* c = s.add<DBCalc>(QStringLiteral("t%1").arg(i));
        c->setDataField("desp", sums[i]);
        c->setGeometry(sumLefts[i], 0.03, 0.9375, 0.125);
        c->setFont("Arial", 7, true);
        c->setAlignment(Qt::AlignRight);
        c->setDisplayFormat(i == 3 ? "##,#0.000" : "##,#0.00");
    }
}

// The same page by hand: same texts, fonts, boxes and rules, no engine.
int baselinePdf(const QString& file, MemoryCursor& rows, const QImage& logo, double& seconds) {
    // Started before the writer exists, so opening the file and setting up the painter count
    // towards the time.
    QElapsedTimer t;
    t.start();
    QPdfWriter w(file);
    // At 720 units per inch a point is exactly 10 units, which is why the font helper uses pt * 10
    // as its pixel size: 8 pt becomes 80.
    w.setResolution(720);
    // The page layout has no margins, so coordinates start at the paper's corner and the 0.25 inch
    // margin is added by hand: left in the text and line helpers, top in header.
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF()));
    QPainter p(&w);
    const double in = 720;
    auto font = [](double pt, bool bold) {
        QFont f("Arial");
        f.setPixelSize(int(pt * 10));
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    };
    const QFont f7 = font(7, false), f7b = font(7, true), f8 = font(8, false), f14b = font(14, true),
                f10b = font(10, true);
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // Brazilian formatting groups with dots and uses a decimal comma: 1234.56 with two decimals
    // becomes 1.234,56.
    auto num = [&](double v, int dec) { return br.toString(v, 'f', dec); };
    // Mixed units: l and w are inches from the left margin, while top is an absolute position in
    // device units. TextDontClip is needed because the 14 pt title is taller than the 0.15 inch
    // box, which is only 10.8 pt high.
    auto text = [&](const QFont& f, double l, double top, double w, const QString& s, bool right = false) {
        p.setFont(f);
        p.drawText(QRectF(0.25 * in + l * in, top, w * in, 0.15 * in),
                   (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextDontClip, s);
    };
    auto line = [&](double l, double top, double w) {
        // The rule is 7.5 units thick, or 0.75 pt. The plain black pen is put back afterwards
        // because text and the check box outline are drawn with the current pen.
        p.setPen(QPen(Qt::black, 7.5));
        p.drawLine(QLineF(0.25 * in + l * in, top, 0.25 * in + (l + w) * in, top));
        p.setPen(Qt::black);
    };
    const double pageBottom = (8.5 - 0.25) * in;
    // Rows must end above the footer strip: 8.5 - 0.25 - 0.1771 = 8.0729 inches from the top of
    // the paper.
    const double limit = pageBottom - 0.1771 * in;
    int page = 0;
    double y = 0;
    // Starts a page and leaves y at the first row position. The writer already has its first page
    // when painting begins, so newPage is called only from the second on. Call footer for the old
    // page first, since it prints the page counter that is raised here.
    auto header = [&] {
        ++page;
        if (page > 1)
            w.newPage();
        const double top = 0.25 * in;
        p.drawImage(QRectF(0.25 * in + 0.1042 * in, top, 2.0417 * in, 0.8021 * in), logo);
        text(f14b, 6.4792, top + 0.5729 * in, 4, "Demonstrativo do Resultado do Exercício", true);
        line(0.1042, top + 0.8125 * in, 10.3715);
        text(f8, 1.0, top + 0.8646 * in, 0.6, "Empresa:", true);
        text(f8, 1.625, top + 0.8646 * in, 5, "( 1) EMPRESA DEMONSTRACAO LTDA");
        text(f8, 1.0, top + 1.0313 * in, 0.6, "Data Base:", true);
        text(f8, 1.625, top + 1.0313 * in, 5, "01/01/2024 a 31/12/2024");
        p.drawRect(QRectF(0.25 * in + 1.6042 * in, top + 1.2187 * in, 0.1146 * in, 0.1146 * in));
        text(f8, 1.7604, top + 1.2187 * in, 2, "Quebrar por Objeto de Custo");
        p.fillRect(QRectF(0.25 * in + 9.9063 * in, top + 1.2083 * in, 0.5729 * in, 0.1979 * in), QColor(201, 201, 201));
        text(f10b, 9.948, top + 1.2396 * in, 0.5, "CTB003");
        y = top + 1.4063 * in;
        text(f7b, 0, y + 0.0417 * in, 3, "DEMONSTRATIVO DE DESPESAS");
        line(0, y + 0.1979 * in, 10.5);
        line(0, y + 0.3854 * in, 10.5);
        const char* heads[] = {"Código",   "Objeto de Custo", "Código", "Conta Contábil",
                               "Créditos", "Débitos",         "Sado",   "Proporção (%)"};
        const double lefts[] = {0.1354, 0.5625, 3.5104, 3.9375, 6.5729, 7.5729, 8.5833, 9.6042};
        for (int i = 0; i < 8; ++i)
            text(f7b, lefts[i], y + 0.2396 * in, 0.8, heads[i], i >= 4 || i == 0 || i == 2);
        y += 0.4063 * in;
    };
    auto footer = [&] {
        const double top = pageBottom - 0.1771 * in;
        line(0.1042, top, 10.4028);
        text(f8, 0.1042, top + 0.0208 * in, 2, "QUARNELL Software");
        text(f8, 3.0625, top + 0.0208 * in, 2, "usuario");
        text(f8, 6.6772, top + 0.0208 * in, 0.5, "Emissão:");
        text(f8, 7.1771, top + 0.0208 * in, 1.2, "07/03/2024 14:05");
        text(f8, 9.948, top + 0.0208 * in, 0.4, "Página:");
        text(f8, 10.3438, top + 0.0208 * in, 0.3, QString::number(page));
    };
    header();
    double sums[4] = {}, totals[4] = {};
    const char* fields[] = {"CREDITO", "DEBITO", "SALDO", "PERCENTUAL"};
    // Amount columns are looked up by name once, outside the loop, so the row loop reads them by
    // index.
    int idx[4];
    for (int i = 0; i < 4; ++i)
        idx[i] = rows.fieldIndex(fields[i]);
    // Rewinds the cursor, so the run doesn't depend on where an earlier user left it.
    rows.first();
    QVariant group = rows.value("CODIGO_OBJETO_CUSTO");
    bool more = !rows.eof();
    while (more) {
        // Rows start 2.0626 inches down, leaving 6.0103 inches. Two full groups take 2 * (20 *
        // 0.125 + 0.1667) = 5.3334, and five more rows reach 5.9584; a sixth would pass the limit,
        // so the first page holds 45 rows when there are enough.
        if (y + 0.125 * in > limit) {
            footer();
            header();
        }
        text(f7, 0.1405, y, 0.3, rows.value(2).toString(), true);
        text(f7, 0.5676, y, 2.8, rows.value(3).toString());
        text(f7, 3.5158, y, 0.4, rows.value(0).toString(), true);
        text(f7, 3.9446, y, 2.5, rows.value(1).toString());
        const double dl[] = {6.5623, 7.5744, 8.5933, 9.6124};
        for (int i = 0; i < 4; ++i) {
            const double v = rows.value(idx[i]).toDouble();
            sums[i] += v;
            totals[i] += v;
            text(f7, dl[i], y, 0.9375, num(v, i == 3 ? 3 : 2), true);
        }
        y += 0.125 * in;
        more = rows.next();
        // The cursor has already moved on, so this compares the next row with the open group.
        // Testing more first makes the last group get its subtotals too.
        if (!more || rows.value("CODIGO_OBJETO_CUSTO") != group) {
            // The subtotal line is taller than a row and needs its own check, so it can open a new
            // page even when the last row still fitted.
            if (y + 0.1667 * in > limit) {
                footer();
                header();
            }
            const double sl[] = {6.5625, 7.5729, 8.5938, 9.6146};
            for (int i = 0; i < 4; ++i) {
                line(sl[i] + 0.4167, y, 0.5208);
                text(f7b, sl[i], y + 0.0104 * in, 0.9375, num(sums[i], i == 3 ? 3 : 2), true);
                sums[i] = 0;
            }
            y += 0.1667 * in;
            group = rows.value("CODIGO_OBJETO_CUSTO");
        }
    }
    line(0, y, 10.5);
    text(f7b, 0.0709, y + 0.03 * in, 1, "TOTAL");
    footer();
    // Ending the painter finishes the PDF, so that work is included in the time taken on the next
    // line.
    p.end();
    seconds = t.nsecsElapsed() / 1e9;
    return page;
}

} // namespace

int main(int argc, char** argv) {
    // Must happen before QApplication is constructed, because Qt picks its platform plugin there.
    // Offscreen lets the benchmark run without a display, and a value already set in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int accounts = 5000;
    QString png;
    // An argument other than --png with its file name is read as the row count, and the last one
    // given wins.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--png" && i + 1 < argc)
            png = QString::fromLocal8Bit(argv[++i]);
        else
            accounts = a.toInt();
    }
    // The directory and the PDFs in it are removed when this goes out of scope; the --png image
    // goes to the path given by the user.
    QTemporaryDir dir;
    QImage logo(400, 160, QImage::Format_RGB32);
    logo.fill(QColor(30, 80, 160));
    MemoryCursor rows = expenseRows(accounts);
    // The group count is rounded up so a partly filled last group counts: 50 accounts give (50 +
    // 19) / 20 = 3.
    std::printf("accounts: %d, cost objects: %d\n", accounts,
                (accounts + kAccountsPerCostObject - 1) / kAccountsPerCostObject);
    std::printf("rss at start: %ld KiB\n", currentRssKb());

    // Warm-up: fonts and the PDF engine's first use.
    {
        Report r;
        // Fifty rows span three cost objects, so group breaks are warmed up as well.
        MemoryCursor few = expenseRows(50);
        buildReport(r, few, logo);
        exportPdf(r, dir.filePath("warm.pdf"));
    }

    double baseSec = 0;
    const int basePages = baselinePdf(dir.filePath("base.pdf"), rows, logo, baseSec);
    std::printf("baseline (QPdfWriter by hand): %d pages in %.3f s = %.1f pages/s, %lld KiB\n", basePages, baseSec,
                basePages / baseSec, QFileInfo(dir.filePath("base.pdf")).size() / 1024);

    Report report;
    buildReport(report, rows, logo);

    // Time to first page.
    {
        QElapsedTimer t;
        t.start();
        // Generator construction and one step are timed, but buildReport is not. The generator is
        // gone at the end of the block, before the memory reading below.
        ReportGenerator gen(report);
        gen.step();
        std::printf("time to first page: %.4f s\n", t.nsecsElapsed() / 1e9);
    }

    // PDF, streamed: pages are painted as they are laid out.
    long rssBefore = currentRssKb();
    // Memory at every 20th page shows whether usage grows with the page count or stays level while
    // pages are streamed.
    std::vector<std::pair<int, long>> samples;
    QElapsedTimer t;
    t.start();
    int pdfPages = 0;
    PdfOptions opt;
    opt.progress = [&](int pages) {
        pdfPages = pages;
        if (pages % 20 == 0)
            samples.emplace_back(pages, currentRssKb());
        return true;
    };
    exportPdf(report, dir.filePath("engine.pdf"), opt);
    const double pdfSec = t.nsecsElapsed() / 1e9;
    // The ratio is engine time over baseline time, so 3 s against 2 s prints 1.50 and values above
    // 1 mean the engine is slower.
    std::printf("engine to PDF: %d pages in %.3f s = %.1f pages/s, %lld KiB; ratio to baseline %.2f\n", pdfPages,
                pdfSec, pdfPages / pdfSec, QFileInfo(dir.filePath("engine.pdf")).size() / 1024, pdfSec / baseSec);
    std::printf("rss during PDF (KiB, from %ld):", rssBefore);
    for (const auto& s : samples)
        std::printf(" p%d=%ld", s.first, s.second);
    std::printf("\npeak rss after PDF: %ld KiB\n", peakRssKb());

    // Generation alone, pages kept in memory (what a viewer holds).
    t.restart();
    // The document stays alive until main returns: the memory figure below is read while it is
    // held, and the screen pass draws from it.
    auto doc = generateReport(report);
    const double genSec = t.nsecsElapsed() / 1e9;
    std::printf("generation to memory: %d pages in %.3f s = %.1f pages/s, rss %ld KiB\n", doc->pageCount(), genSec,
                doc->pageCount() / genSec, currentRssKb());

    // Screen: every page as an image at 96 dpi.
    t.restart();
    for (int i = 0; i < doc->pageCount(); ++i) {
        // Each image is dropped before the next page is drawn, so the loop doesn't pile them up.
        // Saving the first page happens inside the timed loop, so --png adds to the screen time.
        const QImage img = renderPage(*doc, i, 96, 1.0);
        if (i == 0 && !png.isEmpty())
            img.save(png);
    }
    const double scrSec = t.nsecsElapsed() / 1e9;
    // The second rate charges layout as well: 100 pages with 1 s of drawing and 3 s of generation
    // give 100 and then 25 pages/s.
    std::printf("screen images (96 dpi): %d pages in %.3f s = %.1f pages/s (plus generation: %.1f pages/s)\n",
                doc->pageCount(), scrSec, doc->pageCount() / scrSec, doc->pageCount() / (scrSec + genSec));
    std::printf("peak rss at end: %ld KiB\n", peakRssKb());
    return 0;
}
