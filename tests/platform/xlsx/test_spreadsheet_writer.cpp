// Spreadsheet writer: what an independent reader finds in the workbooks it
// writes, the sheet list across saves, and what it refuses.
#include <xlsx/spreadsheet_writer.h>

#include "workbook_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using talmo::Failure;
using talmo::test::readWorkbook;
using talmo::xlsx::SpreadsheetWriter;

// Every call of the process that points standard error elsewhere passes
// here (the executable's definition comes first for the libraries too).
std::atomic<int> g_standardErrorMoves{0};

extern "C" int dup2(int oldfd, int newfd) {
    if (newfd == STDERR_FILENO)
        ++g_standardErrorMoves;
    static const auto next = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "dup2"));
    return next(oldfd, newfd);
}

extern "C" int dup3(int oldfd, int newfd, int flags) {
    if (newfd == STDERR_FILENO)
        ++g_standardErrorMoves;
    static const auto next = reinterpret_cast<int (*)(int, int, int)>(::dlsym(RTLD_NEXT, "dup3"));
    return next(oldfd, newfd, flags);
}

namespace {

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QDateTime wallClock(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

// Every kind of cell, read back: numbers stay numbers, dates are dates with a
// date format (with hh:mm only when there is a time), texts stay texts.
TEST(SpreadsheetWriter, CellsReadBackTyped) {
    QTemporaryDir dir;
    SpreadsheetWriter w;
    w.setFileName(dir.filePath(QStringLiteral("tipos.xlsx")));
    const QString longText(talmo::xlsx::kMaxTextLength + 10, u'x');
    const struct {
        const char* what;
        std::function<void(int column)> write;
        QString kind;
        QString text;
        double number;
        QString format;
    } cases[] = {
        {"number", [&](int c) { w.writeNumber(0, c, 1, -1234.5678); }, "n", {}, -1234.5678, "General"},
        {"integer",
         [&](int c) { w.writeInteger(0, c, 1, 9007199254740991LL); },
         "n",
         {},
         9007199254740991.0,
         "General"},
        {"text like a number", [&](int c) { w.writeText(0, c, 1, QStringLiteral("0101")); }, "s", "0101", 0, "General"},
        {"accented text", [&](int c) { w.writeText(0, c, 1, QStringLiteral("Relatório ação <&>")); }, "s",
         "Relatório ação <&>", 0, "General"},
        // XML has no such character: the file format's escape, which the
        // reader leaves as it is and spreadsheet programs turn back.
        {"control character", [&](int c) { w.writeText(0, c, 1, QStringLiteral("a\u0001b\tc")); }, "s",
         QStringLiteral("a_x0001_b\tc"), 0, "General"},
        {"date", [&](int c) { w.writeDateTime(0, c, 1, wallClock(2026, 2, 28)); }, "d", "2026-02-28T00:00:00", 0,
         "dd/mm/yyyy"},
        {"date-time", [&](int c) { w.writeDateTime(0, c, 1, wallClock(2025, 12, 31, 23, 59, 30)); }, "d",
         "2025-12-31T23:59:30", 0, "dd/mm/yyyy hh:mm"},
        {"date before the format's days", [&](int c) { w.writeDateTime(0, c, 1, wallClock(1850, 5, 1)); }, "s",
         "01/05/1850", 0, "General"},
        {"boolean", [&](int c) { w.writeBoolean(0, c, 1, true); }, "b", "true", 0, "General"},
        {"not a number",
         [&](int c) { w.writeNumber(0, c, 1, std::numeric_limits<double>::quiet_NaN()); },
         "",
         {},
         0,
         "General"},
        {"invalid date", [&](int c) { w.writeDateTime(0, c, 1, QDateTime()); }, "", {}, 0, "General"},
        {"text past the cell's limit", [&](int c) { w.writeText(0, c, 1, longText); }, "s",
         longText.left(talmo::xlsx::kMaxTextLength), 0, "General"},
    };
    const int n = int(std::size(cases));
    // Header row written after the first cells of row 1 would be out of
    // order: row 0 first, then row 1 in any column order.
    for (int c = 0; c < n; ++c)
        w.writeText(0, c, 0, QString::fromLatin1(cases[c].what));
    for (int c = n - 1; c >= 0; --c)
        cases[c].write(c);
    w.setColumnWidth(0, 2, 25);
    w.save();

    const auto book = readWorkbook(w.fileName());
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    ASSERT_EQ(book.names(), QStringList{QStringLiteral("Planilha1")});
    for (int c = 0; c < n; ++c) {
        const auto& x = cases[c];
        EXPECT_EQ(book.cell(0, c, 0).text, QString::fromLatin1(x.what));
        const auto cell = book.cell(0, c, 1);
        EXPECT_EQ(cell.kind, x.kind) << x.what;
        EXPECT_EQ(cell.text, x.text) << x.what;
        EXPECT_EQ(cell.number, x.number) << x.what;
        EXPECT_EQ(cell.format, x.format) << x.what;
    }
    EXPECT_EQ(book.sheets[0].widths.value(2), 25 + 0.7109375) << "the library's padding of a width";
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("tipos.xlsx")});
}

// The writer keeps its sheet list: clearing sheet 0, adding a sheet and naming
// sheet 0 on every export gives "Relatório" and one more empty sheet each
// time, and sheet 0 holds only the last export's cells.
// An amount keeps every digit of its value and carries a number format with
// thousands separators and its decimals; a plain number stays General.
TEST(SpreadsheetWriter, AmountsKeepTheirValueAndShowTheirDecimals) {
    QTemporaryDir dir;
    SpreadsheetWriter w;
    const struct {
        double value;
        int decimals;
        const char* format;
    } cases[] = {
        {9750.49880000833, 2, "#,##0.00"}, {-1234567.125, 2, "#,##0.00"}, {0.123456, 3, "#,##0.000"},
        {1e6 + 0.5, 0, "#,##0"},           {9750.49880000833, -1, "General"}, {42, 2, "#,##0.00"},
    };
    for (int r = 0; r < int(std::size(cases)); ++r)
        w.writeNumber(0, 0, r, cases[r].value, cases[r].decimals);
    w.setFileName(dir.filePath(QStringLiteral("valores.xlsx")));
    w.save();
    const auto book = readWorkbook(dir.filePath(QStringLiteral("valores.xlsx")));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    for (int r = 0; r < int(std::size(cases)); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(book.cell(0, 0, r).kind, "n");
        EXPECT_EQ(book.cell(0, 0, r).number, cases[r].value);
        EXPECT_EQ(book.cell(0, 0, r).format, QString::fromLatin1(cases[r].format));
    }
}

TEST(SpreadsheetWriter, SheetListGrowsAcrossSaves) {
    QTemporaryDir dir;
    SpreadsheetWriter w;
    for (int round = 1; round <= 3; ++round) {
        w.clearSheet(0);
        w.setFileName(dir.filePath(QStringLiteral("r%1.xlsx").arg(round)));
        w.addSheet();
        w.setSheetName(0, QStringLiteral("Relatório"));
        for (int row = 0; row < round; ++row)
            w.writeInteger(0, 0, row, round * 10 + row);
        w.save();

        const auto book = readWorkbook(w.fileName());
        ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
        QStringList expected{QStringLiteral("Relatório")};
        for (int i = 2; i <= round + 1; ++i)
            expected << QStringLiteral("Planilha%1").arg(i);
        EXPECT_EQ(book.names(), expected);
        ASSERT_EQ(book.sheets[0].rows.size(), round);
        EXPECT_EQ(book.cell(0, 0, round - 1).number, round * 10 + round - 1);
        for (int s = 1; s < book.sheets.size(); ++s)
            EXPECT_TRUE(book.sheets[s].rows.isEmpty() || book.cell(s, 0, 0).kind.isEmpty()) << s;
    }
}

TEST(SpreadsheetWriter, RefusesWhatTheFormatOrTheStreamCannotTake) {
    SpreadsheetWriter w;
    w.addSheet();
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"name too long", [&] { w.setSheetName(0, QString(32, u'a')); }},
        {"empty name", [&] { w.setSheetName(0, QString()); }},
        {"forbidden character", [&] { w.setSheetName(0, QStringLiteral("a/b")); }},
        {"apostrophe at the start", [&] { w.setSheetName(0, QStringLiteral("'a")); }},
        {"name taken, other case", [&] { w.setSheetName(0, QStringLiteral("PLANILHA2")); }},
        {"no such sheet", [&] { w.writeText(2, 0, 0, QStringLiteral("x")); }},
        {"row past the last", [&] { w.writeText(0, 0, talmo::xlsx::kMaxRows, QStringLiteral("x")); }},
        {"negative column", [&] { w.writeNumber(0, -1, 0, 1); }},
        {"row already written",
         [&] {
             w.writeNumber(1, 0, 5, 1);
             w.writeNumber(1, 3, 5, 1); // same row: any column order
             w.writeNumber(1, 0, 4, 1);
         }},
        {"rename while its cells are being written", [&] { w.setSheetName(1, QStringLiteral("Outra")); }},
        {"clear while its cells are being written", [&] { w.clearSheet(1); }},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.act(), Failure) << c.what;
    EXPECT_EQ(w.sheetName(0), QStringLiteral("Planilha1"));
    w.discard();
    EXPECT_NO_THROW(w.setSheetName(1, QStringLiteral("Outra")));
}

// Complete or absent: a save that fails leaves the old file as it was and no
// temporary file behind; a save that works replaces it whole.
TEST(SpreadsheetWriter, SaveIsCompleteOrAbsent) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saida.xlsx"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("anterior");
    }
    SpreadsheetWriter w;
    w.setFileName(dir.filePath(QStringLiteral("nada/saida.xlsx")));
    try {
        // The temporary file beside the target is made with the first cell.
        w.writeText(0, 0, 0, QStringLiteral("x"));
        w.save();
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const talmo::xlsx::WriteFailure& f) {
        EXPECT_EQ(f.reason(), QStringLiteral("No such file or directory"));
        EXPECT_TRUE(f.message().startsWith(QStringLiteral("não foi possível gravar "))) << f.message().toStdString();
    }

    w.setFileName(dir.filePath(QStringLiteral("pasta.xlsx")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.xlsx")));
    w.writeText(0, 0, 0, QStringLiteral("x"));
    EXPECT_THROW(w.save(), talmo::xlsx::WriteFailure) << "a folder in the way";

    w.setFileName(target);
    w.writeText(0, 0, 0, QStringLiteral("novo"));
    w.save();
    EXPECT_EQ(readWorkbook(target).cell(0, 0, 0).text, QStringLiteral("novo"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("saida.xlsx")});
}

namespace {

// Sets the process's umask for one scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// A saved workbook is a file colleagues can open: a new one takes the mode
// the umask gives, an existing one (also through a link to another folder)
// keeps its own. Standard error stays where it is throughout: inside a host
// other threads write there.
TEST(SpreadsheetWriter, SavedWorkbookTakesTheUmaskModeOrKeepsTheOld) {
    QTemporaryDir dir, other;
    const struct {
        const char* what;
        mode_t umask;
        mode_t before; // 0: no file yet
        bool linked;   // saved through a link to a file in another folder
        mode_t expected;
    } cases[] = {
        {"new, 022", 022, 0, false, 0644},
        {"new, 027", 027, 0, false, 0640},
        {"new, 002", 002, 0, false, 0664},
        {"existing 0660", 022, 0660, false, 0660},
        {"existing 0604", 077, 0604, false, 0604},
        {"existing through a link", 077, 0644, true, 0644},
    };
    int moves = 0;
    int n = 0;
    for (const auto& c : cases) {
        const ScopedUmask mask(c.umask);
        const QString name = QStringLiteral("m%1.xlsx").arg(++n);
        const QString file = (c.linked ? other : dir).filePath(name);
        if (c.before) {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.before), 0);
        }
        QString target = file;
        if (c.linked) {
            target = dir.filePath(QStringLiteral("atalho-") + name);
            ASSERT_TRUE(QFile::link(file, target));
        }
        // Counted around the writer only: a reader started as a process
        // shares the test's memory until it runs.
        const int before = g_standardErrorMoves;
        SpreadsheetWriter w;
        w.setFileName(target);
        w.writeText(0, 0, 0, QStringLiteral("x"));
        w.save();
        moves += g_standardErrorMoves - before;
        EXPECT_EQ(modeOf(file), c.expected) << c.what;
        EXPECT_EQ(readWorkbook(file).cell(0, 0, 0).text, QStringLiteral("x")) << c.what;
    }
    EXPECT_EQ(moves, 0);
}
