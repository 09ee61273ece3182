// The print base window's exports: workbooks read back by an independent
// reader, the questions and messages, opening the file, and PDF.
#include <framework/print/c_print_form5.h>
#include <framework/print/spreadsheet_automation.h>

#include "test_databases.h"
#include "workbook_reader.h"

#include <app/application.h>
#include <data/connection.h>
#include <data/database.h>
#include <data/dataset.h>
#include <data/query.h>
#include <report/data_cursor.h>
#include <app/long_work.h>
#include <report/report_template.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using talmo::app::Application;
using talmo::app::MessageRequest;
using talmo::data::FieldType;
using talmo::data::MemoryDataset;
using talmo::framework::LaunchedProgram;
using talmo::framework::TF_Print_Form5;
using talmo::test::readWorkbook;

namespace {

// Builds the time in UTC, so the zone and daylight-saving rules of the machine cannot shift an
// expected date. With hour and minute left out it is midnight, which the exports are expected to
// show as a bare dd/mm/yyyy.
QDateTime wallClock(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// A file that cannot be opened reads as empty bytes, so a missing file and an empty one look alike
// here. Tests that care about the difference check QFileInfo::exists or list the directory.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed open leaves this function and marks the
// test failed, but the calling test goes on. The file is closed when f goes out of scope, so the
// bytes are on disk before the export under test runs.
void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Records what it is asked to start; each program may refuse.
class FakeLauncher : public talmo::framework::SpreadsheetLauncher {
public:
    LaunchedProgram openWithDefaultApplication(const QString& path) override {
        // Recorded before the refusal, so an attempt that fails still appears in calls. That is
        // how a test sees the order default program, then Calc.
        calls << QStringLiteral("default ") + path;
        // A program that does not start is signalled by an exception, not by a return value.
        if (!defaultStarts)
            throw talmo::Failure(QStringLiteral("no default application"));
        return {QStringLiteral("xdg-open"), {path}, 1};
    }
    LaunchedProgram startCalc(const QString& path) override {
        calls << QStringLiteral("calc ") + path;
        if (!calcStarts)
            throw talmo::Failure(QStringLiteral("no calc"));
        return {QStringLiteral("libreoffice"), {QStringLiteral("--calc"), path}, 2};
    }
    // Both programs start unless a test says otherwise.
    bool defaultStarts = true;
    bool calcStarts = true;
    QStringList calls;
};

// Fixture with a directory of its own for each test. Messages, failures and launches go to hooks
// that record them, so no dialog waits for a user and no real program starts. A test queues its
// answers, calls an export on window, then compares the recorded lists and the files on disk.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Application::instance().setFailureHandler(
            [this](std::exception_ptr e) { failures << talmo::app::failureText(e); });
        Application::instance().setMessageHook([this](const MessageRequest& r) {
            messages.push_back(r);
            // With no answer queued a message gets mrOk, so plain notices need no entry. A test
            // expecting a Yes/No question has to fill answers before the export.
            if (answers.empty())
                return int(talmo::app::mrOk);
            // An answer serves one message, in order of showing. With only mrYes queued, an
            // overwrite question takes it and the success message after it gets mrOk.
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        // The fixture keeps its own pointer to the fake, so a test can change its flags and read
        // its calls between exports.
        talmo::framework::setSpreadsheetLauncher(launcher);
        Application::instance().createForm(window);
    }
    void TearDown() override {
        // The window goes first, while the launcher and the hooks are still in place. The handlers
        // capture this and the Application outlives the test, so they must be cleared before the
        // fixture is destroyed.
        delete window;
        talmo::framework::setSpreadsheetLauncher(nullptr);
        Application::instance().setFailureHandler({});
        Application::instance().setMessageHook({});
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // The texts in the order shown. Comparing the whole list also proves that no further message
    // appeared.
    QStringList texts() const {
        QStringList out;
        for (const auto& m : messages)
            out << m.text;
        return out;
    }

    // Deletes itself and its files when the fixture is destroyed, which is after TearDown.
    QTemporaryDir dir;
    TF_Print_Form5* window = nullptr;
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    std::vector<MessageRequest> messages;
    std::deque<int> answers;
    // Filled by the application's failure handler. Tests whose export must swallow its errors, or
    // not fail at all, expect this to stay empty.
    QStringList failures;
};

// Every type of field, nulls among them, and a display name of its own.
void fillTypes(MemoryDataset& d) {
    // Two DateTime columns, because the format depends on the value: DATA holds midnights, MOMENTO
    // holds times of day.
    d.setColumns({"VALOR", "QTD", "DATA", "MOMENTO", "CODIGO", "ATIVO"},
                 {FieldType::Float, FieldType::Integer, FieldType::DateTime, FieldType::DateTime, FieldType::String,
                  FieldType::Boolean});
    d.addRow({1234.56, 7, wallClock(2025, 3, 15), wallClock(2025, 3, 15, 14, 30), QStringLiteral("0101"), true});
    // A row of nulls between two full ones shows that blanks do not shift the rows after them.
    d.addRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    d.addRow({-0.5, -3, wallClock(1999, 12, 31), wallClock(2000, 1, 1, 0, 1), QStringLiteral("Açúcar"), false});
    d.open();
    // Differs from the field name VALOR, so the header row reveals which of the two an export
    // writes.
    d.fieldAt(0).setDisplayName(QStringLiteral("Valor (R$)"));
}

// The tests compare these texts character by character, including the blank before the line break.
// kDone is a question and closes the writer export; kExported is a notice and closes the
// automation and PDF exports.
const QString kDone = QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?");
const QString kError =
    QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
const QString kExported = QStringLiteral("Relatório exportado com sucesso");
const QString kOverwrite = QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?");

} // namespace

// The writer export: header of display names, cells typed by the field's
// type (dates shown as dates, nulls blank), and "Relatório" first with one
// more empty sheet per export from the same window.
TEST_F(ExportTest, WriterExportTypesCellsAndGrowsTheSheetList) {
    MemoryDataset d;
    fillTypes(d);
    // One answer for the closing question of each export.
    answers = {talmo::app::mrNo, talmo::app::mrNo};
    window->exportar_excel2(&d, path("um.xlsx"));
    window->exportar_excel2(&d, path("dois.xlsx"));
    EXPECT_EQ(texts(), (QStringList{kDone, kDone}));
    EXPECT_EQ(messages[0].caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(messages[0].type, talmo::app::MessageType::Confirmation);
    EXPECT_TRUE(launcher->calls.isEmpty()) << "answered No";

    const auto book = readWorkbook(path("dois.xlsx"));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.names(), (QStringList{"Relatório", "Planilha2", "Planilha3"}));
    // The window carries its sheet count from one export to the next: the first file has one extra
    // sheet, the second has two. The first file is read after the second export, so it also shows
    // that the later export left it alone.
    EXPECT_EQ(readWorkbook(path("um.xlsx")).names(), (QStringList{"Relatório", "Planilha2"}));
    const QStringList header{"Valor (R$)", "QTD", "DATA", "MOMENTO", "CODIGO", "ATIVO"};
    // The arguments of cell are sheet, column and row, all from 0. Row 0 is the header, so the
    // first data row is row 1.
    for (int c = 0; c < header.size(); ++c) {
        EXPECT_EQ(book.cell(0, c, 0).kind, "s");
        EXPECT_EQ(book.cell(0, c, 0).text, header[c]);
    }
    // Kind "n" is a number, "d" a date, "s" a text and an empty kind a blank cell. Only "n" cells
    // carry a number; the others are expected to read 0. The Boolean arrives as the text "true",
    // and the null row 2 has neither value nor special format.
    const struct {
        int column, row;
        QString kind, text;
        double number;
        QString format;
    } cells[] = {
        {0, 1, "n", {}, 1234.56, "#,##0.00"}, // an amount: whole value, shown as the report does
        {1, 1, "n", {}, 7, "General"},
        {2, 1, "d", "2025-03-15T00:00:00", 0, "dd/mm/yyyy"},
        {3, 1, "d", "2025-03-15T14:30:00", 0, "dd/mm/yyyy hh:mm"},
        {4, 1, "s", "0101", 0, "General"},
        {5, 1, "s", "true", 0, "General"},
        {0, 2, "", {}, 0, "General"},
        {2, 2, "", {}, 0, "General"},
        {4, 2, "", {}, 0, "General"},
        {0, 3, "n", {}, -0.5, "#,##0.00"},
        {1, 3, "n", {}, -3, "General"},
        {2, 3, "d", "1999-12-31T00:00:00", 0, "dd/mm/yyyy"},
        {4, 3, "s", "Açúcar", 0, "General"},
    };
    for (const auto& c : cells) {
        const auto got = book.cell(0, c.column, c.row);
        const std::string where = QStringLiteral("column %1 row %2").arg(c.column).arg(c.row).toStdString();
        EXPECT_EQ(got.kind, c.kind) << where;
        EXPECT_EQ(got.text, c.text) << where;
        // Compared without tolerance: 1234.56 has to survive writing and reading exactly, whatever
        // its format displays.
        EXPECT_EQ(got.number, c.number) << where;
        EXPECT_EQ(got.format, c.format) << where;
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// Yes opens the written file: the desktop's default program, else Calc,
// else the warning; nothing escapes.
TEST_F(ExportTest, WriterExportOpensTheFileOnYes) {
    // No rows are needed, since only the closing question and the launching matter here.
    MemoryDataset d;
    d.setColumns({"A"}, {FieldType::Integer});
    d.open();
    const QString file = path("abre.xlsx");
    // The expected calls grow with each refusal. When both programs refuse, the same two attempts
    // are made and a warning follows.
    const struct {
        bool defaultStarts, calcStarts;
        QStringList calls;
        bool warned;
    } cases[] = {
        {true, true, {"default " + file}, false},
        {false, true, {"default " + file, "calc " + file}, false},
        {false, false, {"default " + file, "calc " + file}, true},
    };
    for (const auto& c : cases) {
        launcher->defaultStarts = c.defaultStarts;
        launcher->calcStarts = c.calcStarts;
        // The launcher, the window and the message list serve all the cases, so the records are
        // emptied before each one.
        launcher->calls.clear();
        messages.clear();
        answers = {talmo::app::mrYes};
        // The path is the same in every case, so from the second case on the file already exists.
        // The message counts below therefore also show that the writer export asks no overwrite
        // question.
        window->exportar_excel2(&d, file);
        EXPECT_EQ(launcher->calls, c.calls);
        // Stops the test on a wrong count, because messages[1] is read next.
        ASSERT_EQ(messages.size(), c.warned ? 2u : 1u);
        if (c.warned) {
            EXPECT_EQ(messages[1].caption, QStringLiteral(".:: Advertência ::."));
            EXPECT_EQ(messages[1].type, talmo::app::MessageType::Warning);
            EXPECT_EQ(messages[1].text, QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\n"
                                                       "Verifique se algum destes softwares estão instalado!"));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// A failing writer export says so and raises nothing; the window's next
// export works.
TEST_F(ExportTest, WriterExportFailureIsReportedAndSwallowed) {
    MemoryDataset d;
    fillTypes(d);
    // The directory "nada" does not exist, so the file cannot be created. No answer is queued,
    // since the error is a plain notice.
    window->exportar_excel2(&d, path("nada/saida.xlsx"));
    EXPECT_EQ(texts(), QStringList{kError});
    EXPECT_EQ(messages[0].type, talmo::app::MessageType::Information);
    // The export must not create the missing directory by itself.
    EXPECT_FALSE(QFileInfo::exists(path("nada")));

    messages.clear();
    answers = {talmo::app::mrNo};
    window->exportar_excel2(&d, path("depois.xlsx"));
    EXPECT_EQ(texts(), QStringList{kDone});
    EXPECT_EQ(readWorkbook(path("depois.xlsx")).cell(0, 0, 1).number, 1234.56);
    // Hidden files are listed too, so a leftover temporary file would show up whether it came from
    // the failed export or from the good one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"depois.xlsx"});
}

// An empty data set: the writer export writes the header row only, the
// automation export an empty workbook.
TEST_F(ExportTest, EmptyDataSet) {
    MemoryDataset d;
    d.setColumns({"A", "B"}, {FieldType::Float, FieldType::String});
    d.open();
    // Taken by the writer export's question. The automation export's notice then finds the queue
    // empty and gets mrOk.
    answers = {talmo::app::mrNo};
    window->exportar_excel2(&d, path("cabecalho.xlsx"));
    window->exportar_excel(&d, path("vazio.xlsx"), 0);
    EXPECT_EQ(texts(), (QStringList{kDone, kExported}));

    const auto header = readWorkbook(path("cabecalho.xlsx"));
    // value(0) yields an empty sheet when there is none, so an unreadable workbook fails here on
    // its row count and the test ends.
    ASSERT_EQ(header.sheets.value(0).rows.size(), 1);
    EXPECT_EQ(header.cell(0, 1, 0).text, "B");
    const auto empty = readWorkbook(path("vazio.xlsx"));
    ASSERT_TRUE(empty.error.isEmpty()) << empty.error.toStdString();
    EXPECT_EQ(empty.sheets.size(), 1);
    // Either form counts as empty: no rows at all, or a first cell without content.
    EXPECT_TRUE(empty.sheets[0].rows.isEmpty() || empty.cell(0, 0, 0).kind.isEmpty());
}

// The automation export types a cell by parsing the field's text with the
// module's settings; codes keep their leading zeros.
TEST_F(ExportTest, AutomationExportTypesCellsByTheirText) {
    MemoryDataset d;
    // SOBRA is there to be left out: the export below is told to take 3 fields.
    d.setColumns({"TEXTO", "VALOR", "DATA", "SOBRA"}, {FieldType::String, FieldType::Float, FieldType::DateTime});
    // The comma is the decimal separator and dates are day first. "0" and "0,5" are numbers, but a
    // zero followed by another digit, as in "0101", marks a code and stays text. "31/02/2025"
    // looks like a date but is no real day, so it stays text as well. For "n" cells readText is
    // empty; for the others number is 0.
    const struct {
        QString text;
        QString kind;
        QString readText;
        double number;
    } cases[] = {
        {"1234,5", "n", {}, 1234.5},
        {"-0,25", "n", {}, -0.25},
        {"42", "n", {}, 42},
        {"0", "n", {}, 0},
        {"0,5", "n", {}, 0.5},
        {"15/03/2025", "d", "2025-03-15T00:00:00", 0},
        {"01310100", "s", "01310100", 0}, // a postal code
        {"0101", "s", "0101", 0},         // a ledger code
        {"1.234,56", "s", "1.234,56", 0}, // grouping is no number
        {"12.5", "s", "12.5", 0},         // nor the wrong separator
        {"31/02/2025", "s", "31/02/2025", 0},
        {"abc", "s", "abc", 0},
    };
    for (const auto& c : cases)
        d.addRow({c.text, 2.5, wallClock(2024, 2, 29), QStringLiteral("fora")});
    d.open();
    // The name has no extension, and the file is read back below as automacao.xlsx.
    window->exportar_excel(&d, path("automacao"), 3);
    EXPECT_EQ(texts(), QStringList{kExported});

    const auto book = readWorkbook(path("automacao.xlsx"));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.cell(0, 0, 0).text, "TEXTO");
    EXPECT_EQ(book.cell(0, 2, 0).text, "DATA");
    EXPECT_TRUE(book.cell(0, 3, 0).kind.isEmpty()) << "only the first 3 fields";
    // Case i was added as data row i and lies on sheet row i + 1, below the header.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        const auto got = book.cell(0, 0, i + 1);
        EXPECT_EQ(got.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(got.text, c.readText) << c.text.toStdString();
        EXPECT_EQ(got.number, c.number) << c.text.toStdString();
        // The format follows the field's type, not the cell's: 1234,5 from the String field is
        // General, while 2.5 from the Float field in the next column gets the amount format.
        if (c.kind == "n") {
            EXPECT_EQ(got.format, "General") << "a number in a text field is no amount";
        }
        EXPECT_EQ(book.cell(0, 1, i + 1).number, 2.5);
        EXPECT_EQ(book.cell(0, 1, i + 1).format, "#,##0.00") << "an amount, shown as the report does";
        EXPECT_EQ(book.cell(0, 2, i + 1).text, "2024-02-29T00:00:00");
        EXPECT_TRUE(book.cell(0, 3, i + 1).kind.isEmpty());
    }
    // Widths: the header's length + 3, or the longest text's + 10.
    EXPECT_NEAR(book.sheets[0].widths.value(0), 10 + 10, 1); // "31/02/2025"
    // The header "DATA" would give 4 + 3 = 7 and the ten-character date gives 10 + 10 = 20, so the
    // date decides. The reader may differ by up to 1.
    EXPECT_NEAR(book.sheets[0].widths.value(2), 10 + 10, 1); // "29/02/2024"
}

// A count of 0 stands for all fields, any other for that many from the left. With three fields, 0
// still writes column C, while 2 leaves the third column without even a header.
TEST_F(ExportTest, AutomationExportEveryFieldWhenTheCountIsZero) {
    MemoryDataset d;
    d.setColumns({"A", "B", "C"}, {FieldType::Integer, FieldType::Integer, FieldType::Integer});
    d.addRow({1, 2, 3});
    d.open();
    window->exportar_excel(&d, path("todas.xlsx"), 0);
    window->exportar_excel(&d, path("duas.xlsx"), 2);
    const auto all = readWorkbook(path("todas.xlsx"));
    const auto two = readWorkbook(path("duas.xlsx"));
    EXPECT_EQ(all.cell(0, 2, 0).text, "C");
    EXPECT_EQ(all.cell(0, 2, 1).number, 3);
    EXPECT_EQ(two.cell(0, 1, 1).number, 2);
    EXPECT_TRUE(two.cell(0, 2, 0).kind.isEmpty());
}

// The overwrite question of the automation and PDF exports: No leaves the
// file as it was and shows nothing more; Yes replaces it.
TEST_F(ExportTest, OverwriteQuestion) {
    MemoryDataset d;
    d.setColumns({"N"}, {FieldType::Integer});
    d.addRow({1});
    d.open();
    talmo::report::Report report;
    talmo::report::MemoryCursor rows({"N"}, {{1}});
    // The report is handed the address of rows, so the cursor has to stay alive for as long as the
    // exports below run.
    report.addPipeline("P", &rows);
    report.setPipeline("P");
    report.detail().setHeight(0.3);
    auto* n = report.detail().add<talmo::report::DBText>("n");
    n->setDataField("P", "N");
    n->setGeometry(0, 0, 1, 0.2);

    const struct {
        const char* what;
        const char* file;
        std::function<void(const QString&)> exportTo;
        std::function<bool(const QByteArray&)> written;
    } cases[] = {
        {"automation", "a.xlsx", [&](const QString& f) { window->exportar_excel(&d, f, 0); },
         [](const QByteArray& b) { return b.startsWith("PK"); }},
        {"automation, name without extension", "b", [&](const QString& f) { window->exportar_excel(&d, f, 0); },
         [](const QByteArray&) { return false; }},
        {"PDF", "c.pdf", [&](const QString& f) { window->exportar_pdf(&report, f); },
         [](const QByteArray& b) { return b.startsWith("%PDF-"); }},
    };
    for (const auto& c : cases) {
        const QString file = path(c.file);
        // The file the export would replace ("b" is saved as "b.xlsx").
        const QString target = QFileInfo(file).suffix().isEmpty() ? file + ".xlsx" : file;
        // Plants known bytes at the path the export will really write, so that the question is due
        // and any change can be seen.
        put(target, "antigo");
        messages.clear();
        answers = {talmo::app::mrNo};
        c.exportTo(file);
        // The question is the only message: after No there is neither a success notice nor an
        // error.
        EXPECT_EQ(texts(), QStringList{kOverwrite}) << c.what;
        EXPECT_EQ(messages[0].type, talmo::app::MessageType::Warning) << c.what;
        EXPECT_EQ(contents(target), "antigo") << c.what;

        messages.clear();
        answers = {talmo::app::mrYes};
        c.exportTo(file);
        // The queued Yes goes to the question; the success notice that follows gets the default
        // mrOk.
        EXPECT_EQ(texts(), (QStringList{kOverwrite, kExported})) << c.what;
        const QByteArray now = contents(target);
        // "PK" opens a ZIP archive, which is what an xlsx file is, and "%PDF-" opens a PDF. Either
        // one shows that "antigo" has been replaced.
        EXPECT_TRUE(now.startsWith("PK") || now.startsWith("%PDF-")) << c.what;
        // Applies to "b" alone. The question was raised by an existing b.xlsx, and the export must
        // not leave a second file under the bare name.
        if (target != file) {
            EXPECT_FALSE(QFileInfo::exists(file)) << c.what;
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

// The report printed to PDF holds its text; a report that fails while it is
// laid out raises and leaves the old file whole, without a success message.
TEST_F(ExportTest, PdfExportOfAReport) {
    // Three exports to one path: a good one, one that fails and one that is cancelled. The first
    // writes the file that the other two must leave unchanged.
    talmo::report::Report report;
    talmo::report::MemoryCursor rows({"CONTA", "VALOR"});
    // The values are 100.5, 201 and 301.5. With two decimals and a decimal comma, the first and
    // the last are looked for below as "100,50" and "301,50".
    for (int i = 1; i <= 3; ++i)
        rows.addRow({QStringLiteral("Conta %1").arg(i), 100.5 * i});
    report.addPipeline("P", &rows);
    report.setPipeline("P");
    report.detail().setHeight(0.3);
    auto* conta = report.detail().add<talmo::report::DBText>("conta");
    conta->setDataField("P", "CONTA");
    conta->setGeometry(0, 0, 2, 0.2);
    auto* valor = report.detail().add<talmo::report::DBText>("valor");
    valor->setDataField("P", "VALOR");
    valor->setDisplayFormat("##,#0.00");
    valor->setGeometry(2.5, 0, 1.5, 0.2);

    const QString file = path("relatorio.pdf");
    window->exportar_pdf(&report, file);
    EXPECT_EQ(texts(), QStringList{kExported});
    // The skip returns from the test, so the failing and cancelled exports below run only where
    // pdftotext is installed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QProcess text;
    // The final "-" sends the text to standard output, and -layout keeps the columns of a row on
    // one line.
    text.start("pdftotext", {"-layout", file, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"Conta 1", "Conta 3", "100,50", "301,50"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << "\n" << shown.toStdString();

    // Throws when the detail band is about to print, that is, after the overwrite question has
    // been answered with Yes.
    report.detail().setBeforePrint([](talmo::report::Band&) { throw talmo::Failure("falha no relatório"); });
    const QByteArray before = contents(file);
    messages.clear();
    answers = {talmo::app::mrYes};
    // Unlike the writer export, which reports a failure and swallows it, the PDF export passes it
    // on to its caller.
    EXPECT_THROW(window->exportar_pdf(&report, file), talmo::Failure);
    EXPECT_EQ(texts(), QStringList{kOverwrite});
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"relatorio.pdf"});

    // Cancelled while laid out: no message, the old file as it was.
    report.detail().setBeforePrint({});
    // The hook is shared by the whole process. This one cancels at the first step it is told of.
    talmo::app::LongWork::setStepHook([](talmo::app::LongWork& work, qint64) { work.cancel(); });
    // Clears the hook however the test ends. If it stayed, exports in later tests would be
    // cancelled too.
    const auto unhook = qScopeGuard([] { talmo::app::LongWork::setStepHook({}); });
    messages.clear();
    answers = {talmo::app::mrYes};
    // A cancelled export returns normally. An exception here would fail the test.
    window->exportar_pdf(&report, file);
    EXPECT_EQ(texts(), QStringList{kOverwrite});
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"relatorio.pdf"});
}

// A cancelled export (either kind) leaves no file and an old one as it was,
// says nothing, and a grid over the rows hears of the walk once, at its end.
TEST_F(ExportTest, ACancelledExportLeavesTheOldFileAlone) {
    MemoryDataset d;
    d.setColumns({"CODIGO", "NOME"}, {FieldType::Integer, FieldType::String});
    for (int i = 0; i < 50; ++i)
        d.addRow({i, QStringLiteral("linha %1").arg(i)});
    d.open();
    int moves = 0;
    // Stands in for a grid: it counts how often the data set announces a new current row.
    QObject::connect(&d, &talmo::data::Dataset::currentChanged, [&](int) { ++moves; });
    const QString file = path("antigo.xlsx");
    put(file, "conteúdo antigo");
    // The hook captures this by reference, so changing it later alters the behaviour without
    // installing a new hook.
    qint64 cancelAt = 10;
    qint64 furthest = -1;
    talmo::app::LongWork::setStepHook([&](talmo::app::LongWork& work, qint64 done) {
        furthest = std::max(furthest, done);
        // Cancels at step 10 of a 50-row export. If work went on after that, furthest would pass
        // 10 and the check below would fail.
        if (done == cancelAt)
            work.cancel();
    });
    const auto unhook = qScopeGuard([] { talmo::app::LongWork::setStepHook({}); });
    for (const bool automation : {false, true}) {
        SCOPED_TRACE(automation ? "automation" : "writer");
        messages.clear();
        moves = 0;
        furthest = -1;
        // Only the automation export uses this answer, as the writer export does not ask before
        // replacing a file.
        answers = {talmo::app::mrYes}; // overwrite, when asked
        if (automation)
            window->exportar_excel(&d, file, 0);
        else
            window->exportar_excel2(&d, file);
        EXPECT_EQ(furthest, cancelAt) << "stopped at the step it was cancelled";
        EXPECT_EQ(contents(file), QByteArray("conteúdo antigo"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"antigo.xlsx"});
        EXPECT_FALSE(texts().contains(kDone));
        EXPECT_FALSE(texts().contains(kExported));
        EXPECT_TRUE(failures.isEmpty());
        // Ten steps had been passed, yet a single signal is expected, so the row-by-row moves must
        // stay silent even when the walk is broken off.
        EXPECT_EQ(moves, 1) << "observers hear of the walk once";
    }
    // Not cancelled: the export is whole, and the next one starts anew.
    cancelAt = -1;
    // cancelAt is now -1, which no reported step matches, so the hook stays installed but cancels
    // nothing.
    messages.clear();
    answers = {talmo::app::mrNo};
    window->exportar_excel2(&d, path("inteiro.xlsx"));
    EXPECT_EQ(texts(), QStringList{kDone});
    // Row 0 is the header, so the last of the 50 records, i = 49, lies on row 50.
    EXPECT_EQ(readWorkbook(path("inteiro.xlsx")).cell(0, 1, 50).text, "linha 49");
}

// A query on each engine: numbers stay numbers, texts stay texts, codes keep
// their zeros, nulls are blank.
class ExportQueryTest : public ExportTest, public ::testing::WithParamInterface<std::string> {};

// Runs once for each engine. The query finds the connection through the alias, so the names given
// to database and q must be the same.
TEST_P(ExportQueryTest, WriterExportOfAQuery) {
    talmo::test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    const auto connection = talmo::data::Connection::open(scratch.url());
    talmo::data::Database database;
    database.setAliasName(QStringLiteral("Export_Base"));
    // The database gets a plain pointer, so the connection must outlive it. Declared in this
    // order, the query is destroyed first, then the database, then the connection.
    database.setHandle(connection.get());
    talmo::data::Query q;
    q.setDatabaseName(QStringLiteral("Export_Base"));
    for (const char* line : {"CREATE TABLE conta (codigo VARCHAR(10), nome VARCHAR(40), saldo NUMERIC(15,2), "
                             "lancamentos INTEGER)",
                             "INSERT INTO conta VALUES ('0101', 'Caixa', 1500.25, 3)",
                             "INSERT INTO conta VALUES ('0202', NULL, -20.5, NULL)"}) {
        q.setSql(QString::fromUtf8(line));
        q.execSql();
    }
    // The fixed order puts '0101' on sheet row 1 and '0202' on row 2, as the table below expects.
    q.setSql(QStringLiteral("SELECT codigo, nome, saldo, lancamentos FROM conta ORDER BY codigo"));
    q.open();
    answers = {talmo::app::mrNo};
    window->exportar_excel2(&q, path("contas.xlsx"));
    EXPECT_EQ(texts(), QStringList{kDone});

    const auto book = readWorkbook(path("contas.xlsx"));
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    // Lowered because engines may report the column name in different case.
    EXPECT_EQ(book.cell(0, 0, 0).text.toLower(), "codigo");
    // The codes are VARCHAR, so '0101' has to arrive as text with its zero. The NULL name and the
    // NULL count must be blank cells, not an empty text or a 0.
    const struct {
        int column, row;
        QString kind, text;
        double number;
    } cells[] = {
        {0, 1, "s", "0101", 0}, {1, 1, "s", "Caixa", 0}, {2, 1, "n", {}, 1500.25}, {3, 1, "n", {}, 3},
        {0, 2, "s", "0202", 0}, {1, 2, "", {}, 0},       {2, 2, "n", {}, -20.5},   {3, 2, "", {}, 0},
    };
    for (const auto& c : cells) {
        const auto got = book.cell(0, c.column, c.row);
        EXPECT_EQ(got.kind, c.kind) << c.column << "," << c.row;
        EXPECT_EQ(got.text, c.text) << c.column << "," << c.row;
        EXPECT_EQ(got.number, c.number) << c.column << "," << c.row;
    }
}

// A DATE or TIMESTAMP column is a date cell on both engines, through either
// export: SQLite keeps dates as text, the declared type says what they are.
TEST_P(ExportQueryTest, DeclaredDateColumnsAreDateCells) {
    talmo::test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    const auto connection = talmo::data::Connection::open(scratch.url());
    talmo::data::Database database;
    database.setAliasName(QStringLiteral("Export_Base"));
    database.setHandle(connection.get());
    talmo::data::Query q;
    q.setDatabaseName(QStringLiteral("Export_Base"));
    for (const char* line : {"CREATE TABLE movimento (dia DATE, momento TIMESTAMP, historico VARCHAR(20))",
                             "INSERT INTO movimento VALUES ('2025-03-15', '2025-03-15 14:30:00', 'Venda')",
                             "INSERT INTO movimento VALUES (NULL, '1999-12-31 00:00:00', 'Compra')"}) {
        q.setSql(QString::fromUtf8(line));
        q.execSql();
    }
    // The MAX column is an expression and has no declared type of its own in SQLite, yet it must
    // become a date as well. Descending order puts 'Venda' on row 1 and 'Compra' on row 2.
    q.setSql(QStringLiteral("SELECT dia, momento, historico, MAX(momento) OVER () AS ultimo FROM movimento "
                            "ORDER BY historico DESC"));
    // The format depends on the value, not on the column: in momento 14:30 is shown with its time,
    // while 1999-12-31 00:00 on the next row gets the bare date format.
    const struct {
        int column, row;
        QString kind, text, format;
    } cells[] = {
        {0, 1, "d", "2025-03-15T00:00:00", "dd/mm/yyyy"},
        {1, 1, "d", "2025-03-15T14:30:00", "dd/mm/yyyy hh:mm"},
        {2, 1, "s", "Venda", "General"},
        {3, 1, "d", "2025-03-15T14:30:00", "dd/mm/yyyy hh:mm"},
        {0, 2, "", {}, "General"},
        {1, 2, "d", "1999-12-31T00:00:00", "dd/mm/yyyy"},
    };
    for (const bool automation : {false, true}) {
        SCOPED_TRACE(automation ? "automation" : "writer");
        // Opened again for each pass, so the second export does not start from where the first one
        // left the query.
        q.close();
        q.open();
        EXPECT_EQ(q.field(QStringLiteral("dia")).dataType(), FieldType::DateTime);
        EXPECT_EQ(q.field(QStringLiteral("momento")).dataType(), FieldType::DateTime);
        const QString file = path(automation ? "automacao.xlsx" : "escritor.xlsx");
        // Answers the writer's closing question. The automation export meets no existing file
        // under its name, so there it merely goes to the success notice.
        answers = {talmo::app::mrNo};
        if (automation)
            window->exportar_excel(&q, file, 0);
        else
            window->exportar_excel2(&q, file);
        const auto book = readWorkbook(file);
        ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
        for (const auto& c : cells) {
            const auto got = book.cell(0, c.column, c.row);
            EXPECT_EQ(got.kind, c.kind) << c.column << "," << c.row;
            EXPECT_EQ(got.text, c.text) << c.column << "," << c.row;
            EXPECT_EQ(got.format, c.format) << c.column << "," << c.row;
        }
    }
}

// Runs both query tests on each engine the helper lists and puts the engine into the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ExportQueryTest, ::testing::ValuesIn(talmo::test::engines()),
                         talmo::test::EngineName());
