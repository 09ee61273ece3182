// TF_Consult_Form5 (tool bar, title-click sorting) and the export window.
#include <framework/forms/c_consult_form5.h>
#include <framework/forms/u_relatorio_exportar.h>
#include <framework/print/c_print_form5.h>

#include <app/application.h>
#include <data/database.h>
#include <data/query.h>
#include <grid/data_grid.h>

#include "test_databases.h"

#include <QApplication>
#include <QTreeView>
#include <QTranslator>
#include <QLibraryInfo>
#include <QHeaderView>
#include <QFile>
#include <QDir>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace talmo;
using namespace talmo::framework;
using app::Application;

namespace {

// Each case gives the statement's lines, the clicked field and the whole list expected back. What
// stands up to the last order marker is kept and what follows it is replaced by one ORDER BY. When
// no marker is found, the missing markers are appended first, so a lone "select * from t" gains
// the where marker, the order marker and the ORDER BY. In "the last marker counts" the marker is
// recognised in spite of its trailing space, is written back without it, and "y" is dropped.
TEST(SortByTitle, RewritesTheStatementFromTheOrderMarkerOn) {
    const QString where = kMarcaWhere;
    const QString order = kMarcaOrderBy;
    const struct {
        const char* what;
        QStringList sql;
        QString field;
        QStringList expected;
    } cases[] = {
        {"filter, no order yet",
         {"select * from t", where, "where a = 1"},
         "CODIGO",
         {"select * from t", where, "where a = 1", order, "ORDER BY \"CODIGO\""}},
        {"another title replaces the order",
         {"select * from t", where, "where a = 1", order, "ORDER BY \"CODIGO\""},
         "nome",
         {"select * from t", where, "where a = 1", order, "ORDER BY \"nome\""}},
        {"the last marker counts",
         {"select * from t", order, "x", where, order + " ", "y"},
         "n",
         {"select * from t", order, "x", where, order, "ORDER BY \"n\""}},
        {"no markers", {"select * from t"}, "n", {"select * from t", where, order, "ORDER BY \"n\""}},
        {"a double quote in the name is doubled",
         {"select 1", where},
         "a\"b",
         {"select 1", where, order, "ORDER BY \"a\"\"b\""}},
        {"a marker on the first line is not found",
         {order, "select 1"},
         "n",
         {order, "select 1", where, order, "ORDER BY \"n\""}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed
    // text tells which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(sqlOrdenadoPor(c.sql, c.field), c.expected) << c.what;
}

// The smallest usable consult window: a grid as client widget, with its title clicks wired to the
// inherited CliqueTitulo, the sorting under test.
class Consult : public TF_Consult_Form5 {
public:
    Consult() {
        Grid = new grid::DataGrid(this);
        Grid->setObjectName("Grid");
        setClientWidget(Grid);
        // The guard turns an exception from CliqueTitulo into a call of the application's failure
        // handler, where the fixture collects it. Without it the exception would leave a slot and
        // travel through Qt's signal code.
        connect(Grid, &grid::DataGrid::titleClicked, this,
                [this](int column) { Application::instance().guard([&] { CliqueTitulo(Grid, column); }); });
    }
    // Owned by the form through the Qt parent given in the constructor, so nobody deletes it
    // separately.
    grid::DataGrid* Grid;
};

// The parameter is the database engine's name, so the same body runs once for each engine listed
// at the instantiation below.
class ConsultTest : public ::testing::TestWithParam<std::string> {
protected:
    // The handler captures this fixture but is stored in the application singleton, which outlives
    // it; TearDown therefore has to clear it.
    void SetUp() override {
        Application::instance().setFailureHandler(
            [this](std::exception_ptr e) { failures.push_back(app::failureText(e)); });
    }
    // The window goes first, while the handler is still installed, so a failure raised during its
    // destruction is still collected. Deleting a null window is harmless when the body stopped
    // before creating one.
    void TearDown() override {
        delete window;
        Application::instance().setFailureHandler({});
    }
    Consult* window = nullptr;
    std::vector<QString> failures;
};

TEST_P(ConsultTest, TitleClicksSortTheGridsQueryAndFailuresRestoreTheCursor) {
    // Declared first and so destroyed last: the connection, the database and the queries below are
    // gone before the scratch database is.
    test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    auto conn = data::Connection::open(scratch.url());
    data::Database db;
    // This alias is the link between the parts: both queries name it in setDatabaseName and so
    // work on the handle opened above.
    db.setAliasName("Consult_Alias");
    db.setHandle(conn.get());
    data::Query setup;
    setup.setDatabaseName("Consult_Alias");
    setup.setSql("create table item (codigo integer, nome varchar(20))");
    setup.execSql();
    // The names are deliberately out of step with the codes. Sorting by nome gives codes 2, 3, 1,
    // so neither of the two sorts below can pass merely by leaving the rows as they were.
    setup.setSql("insert into item values (1, 'c'), (2, 'a'), (3, 'b')");
    setup.execSql();

    data::Query q;
    q.setDatabaseName("Consult_Alias");
    // The where marker is at index 1, which puts the filter at index 2; the check of
    // q.sql().mid(2) further down relies on that.
    q.setSql(QStringList{"select codigo, nome from item", kMarcaWhere, "where codigo > 0"});
    q.open();
    data::DataSource source;
    source.setDataset(&q);
    Application::instance().createForm(window);
    window->Grid->setDataSource(&source);
    window->show();
    // The button positions below are read from a laid-out window, so it must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // Tool bar: Sair, a divider, Localizar, Detalhes, Imprime; Gráfico hidden.
    EXPECT_EQ(window->B_Sair->x(), 1);
    // Neighbouring buttons start 65 pixels apart (74, 139, 204). Sair to Localizar is 73, the
    // extra 8 being taken up by the divider.
    EXPECT_EQ(window->B_Localiza->x(), 74);
    EXPECT_EQ(window->b_detalhe->x(), 139);
    EXPECT_EQ(window->b_imprime->x(), 204);
    EXPECT_FALSE(window->b_grafico->isVisible());
    EXPECT_EQ(window->B_Sair->toolTip(), "Fechar a janela");

    // Reads the texts through the grid and not the dataset, so the checks cover what the user
    // would see after the query was reopened.
    const auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < window->Grid->model()->rowCount(); ++r)
            out << window->Grid->cellText(r, c);
        return out;
    };
    // Emitting the signal stands in for a mouse click on the title. Sender and receiver share a
    // thread, so the slot has finished when the next line runs.
    emit window->Grid->titleClicked(1);
    EXPECT_EQ(column(1), QStringList({"a", "b", "c"}));
    emit window->Grid->titleClicked(0);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    // After two sorts there is still one marker and one ORDER BY: the second click replaced the
    // order on nome instead of adding to it.
    EXPECT_EQ(q.sql().mid(2), QStringList({"where codigo > 0", kMarcaOrderBy, "ORDER BY \"codigo\""}));
    EXPECT_TRUE(failures.empty());
    // A null override cursor means Qt's cursor stack is empty, so a wait cursor set during the
    // sort was also taken off.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A dataset that is no query is a programming error that reaches the handler.
    data::MemoryDataset memory;
    memory.setColumns({"x"});
    memory.open();
    // The grid stays on the same data source; only the dataset behind it changes, so the next
    // title click meets something that is not a query.
    source.setDataset(&memory);
    emit window->Grid->titleClicked(0);
    // The list was empty just before, so the single entry comes from this click. The cursor check
    // after it covers the path on which sorting fails.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConsultTest, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

// The print base window's export operations, recorded.
class RecordingPrint : public TF_Print_Form5 {
public:
    using TF_Print_Form5::TF_Print_Form5;
    // Records the call and does not go on to the base class, so no file is written and paths such
    // as "C:\x\rel" can be used on any platform.
    void exportar_excel2(data::Dataset* Q_Registro, const QString& caminho) override {
        calls << QStringLiteral("excel2 %1").arg(caminho);
        datasets << Q_Registro;
    }
    void exportar_pdf(report::Report* ppRelatorio, const QString& caminho) override {
        calls << QStringLiteral("pdf %1").arg(caminho);
        reports << ppRelatorio;
    }
    // Both operations append here, so this list keeps their common order, while datasets grows
    // only with Excel exports and reports only with PDF ones.
    QStringList calls;
    QList<data::Dataset*> datasets;
    QList<report::Report*> reports;
};

// Replaces the factory for the hidden print window, so that the export window's Salvar ends up in
// the recorder.
class TestExport : public TF_RelatorioExportar {
public:
    RecordingPrint* print = nullptr;

protected:
    TF_Print_Form5* createPrintWindow() override {
        Application::instance().createForm(print, this);
        // The override also has to set the global F_Print_Form5, which a test below compares with
        // this window.
        F_Print_Form5 = print;
        return print;
    }
};

class ExportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook answers in place of a message box. A real one would wait for a user and block
        // the test.
        Application::instance().setMessageHook([this](const app::MessageRequest& r) {
            messages << r.text;
            return int(app::mrOk);
        });
        Application::instance().createForm(window);
        window->show();
        window->activateWindow();
        // Keyboard focus is only reported in an active window, and the empty-path test checks
        // hasFocus. If this assertion fails the body is skipped, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // The destroy handlers run while the object is still whole; inside a destructor, virtual calls
    // no longer reach the derived class. The message hook is removed last because it captures this
    // fixture.
    void TearDown() override {
        window->runDestroyHandlers();
        delete window;
        Application::instance().setMessageHook({});
    }
    // Sets the format as typed text, not as a list index, so that words outside the list can be
    // tried. In this window B_Localiza is the "&Salvar" button.
    void save(const QString& format, const QString& path) {
        window->cxComboFormaExportar->setEditText(format);
        window->caminho->setText(path);
        window->B_Localiza->click();
    }
    // Runs b_arquivo with a dialog answered by typing `name` in `dir`.
    void chooseFile(const QString& dir, const QString& name) {
        // The timer has to be queued before the click, because the click does not return until the
        // modal dialog closes; the lambda runs inside that dialog's event loop. For the same
        // reason its references to dir and name stay valid.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(dir);
            dialog->selectFile(name);
            // QFileDialog makes accept() protected, while in QDialog it is public. The call
            // through the base is virtual and still reaches the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        });
        window->b_arquivo->click();
    }
    TestExport* window = nullptr;
    QStringList messages;
};

// "Salvar" has a glyph of its own, and a button that cannot be used looks so:
// no navy ink in its glyph or caption.
TEST_F(ExportWindowTest, SalvarHasItsOwnGlyphAndADisabledButtonLooksDisabled) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Icons are compared as rendered pixels, since two QIcon objects can differ and still show the
    // same picture.
    const auto glyph = [](QToolButton* b) { return b->icon().pixmap(16, 16).toImage(); };
    EXPECT_NE(glyph(window->B_Localiza), glyph(window->B_Sair));
    // Counts pixels with blue above 90 and both red and green below 90: (0, 0, 128) counts, while
    // black, white and the greys do not.
    const auto navyInk = [](QToolButton* b) {
        const QImage shot = b->grab().toImage();
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                ink += c.blue() > 90 && c.red() < 90 && c.green() < 90 ? 1 : 0;
            }
        return ink;
    };
    // Ink must be found while the button is enabled; otherwise the zero expected after disabling
    // it would prove nothing.
    EXPECT_GT(navyInk(window->B_Localiza), 20);
    window->B_Localiza->setEnabled(false);
    EXPECT_EQ(navyInk(window->B_Localiza), 0);
    window->B_Localiza->setEnabled(true);
}

// The file dialog's list names kinds in the user's language and dates in the
// user's format, and no column is cut.
TEST_F(ExportWindowTest, TheFileDialogSpeaksTheUsersLanguageAndShowsWholeColumns) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("relatorios")));
    QFile file(dir.filePath(QStringLiteral("dre.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QDateTime when(QDate(2026, 12, 15), QTime(10, 30));
    // Qt can set a file's time only while the file is open, so this comes before close().
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    QTranslator qt;
    ASSERT_TRUE(qt.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&qt);
    auto& fs = Application::instance().formatSettings();
    const QString savedPattern = fs.qtDatePattern();
    QMap<QString, QStringList> rows; // name -> kind, date
    // Starts false, so the check at the end fails if the lambda stops early and no column was
    // measured.
    bool whole = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(dir.path());
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        QAbstractItemModel* model = list->model();
        const QModelIndex root = list->rootIndex();
        // The file model reads a directory in the background, so the rows arrive later; two are
        // expected, the folder and the file.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) == 2; }, 5000));
        whole = true;
        for (int r = 0; r < model->rowCount(root); ++r) {
            rows[model->index(r, 0, root).data().toString()] = {model->index(r, 2, root).data().toString(),
                                                                model->index(r, 3, root).data().toString()};
            // Columns 1 to 3 are size, kind and date. Each must hold its text plus 4 pixels; the
            // name column is not checked.
            for (int c = 1; c < 4; ++c) {
                const QString text = model->index(r, c, root).data().toString();
                whole = whole && list->header()->sectionSize(c) >= list->fontMetrics().horizontalAdvance(text) + 4;
            }
        }
        dialog->reject();
    });
    window->b_arquivo->click();
    QCoreApplication::removeTranslator(&qt);
    // Built from the pattern read before the dialog opened. With day, month and year in that order
    // it gives "15/12/2026 10:30".
    const QString date = when.toString(savedPattern + QStringLiteral(" HH:mm"));
    EXPECT_EQ(rows.value(QStringLiteral("relatorios")).value(0), QStringLiteral("Pasta"));
    EXPECT_EQ(rows.value(QStringLiteral("dre.xlsx")), (QStringList{QStringLiteral("Arquivo xlsx"), date}));
    EXPECT_TRUE(date.startsWith(QStringLiteral("15/12/2026"))) << date.toStdString();
    EXPECT_TRUE(whole);
}

TEST_F(ExportWindowTest, SavesTheChosenFormatToThePathAndRefusesAnEmptyPath) {
    EXPECT_EQ(window->windowTitle(), "Exportar");
    EXPECT_EQ(window->B_Localiza->text(), "&Salvar");
    EXPECT_FALSE(window->b_detalhe->isVisible());
    EXPECT_FALSE(window->b_imprime->isVisible());
    EXPECT_EQ(window->cxComboFormaExportar->currentText(), "Excel");
    EXPECT_EQ(F_Print_Form5, window->print);
    EXPECT_FALSE(window->print->isVisible());

    data::MemoryDataset rows;
    // The recorder only stores the pointer and nothing reads through it, so another object's
    // address is enough to follow it.
    report::Report* report = reinterpret_cast<report::Report*>(&rows); // only passed on
    window->Q_Registro = &rows;
    window->ppRelatorio = report;

    // An empty path gives the message, puts the focus into the path box and reaches neither
    // export.
    save("Excel", "");
    EXPECT_EQ(messages, QStringList({"Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"}));
    EXPECT_TRUE(window->caminho->hasFocus());
    EXPECT_TRUE(window->print->calls.isEmpty());

    // Only "Excel", in either letter case, goes to exportar_excel2, with the path untouched even
    // if it ends in .pdf. Other text goes to exportar_pdf, which gets ".pdf" added unless the path
    // has that ending in some letter case; thus "rel.xlsx" becomes "rel.xlsx.pdf".
    const struct {
        const char* format;
        const char* path;
        const char* call;
    } cases[] = {
        {"Excel", "C:\\x\\rel", "excel2 C:\\x\\rel"},
        {"excel", "/tmp/rel.pdf", "excel2 /tmp/rel.pdf"},
        {"PDF", "C:\\x\\rel", "pdf C:\\x\\rel.pdf"},
        {"PDF", "/tmp/rel.PDF", "pdf /tmp/rel.PDF"},
        {"PDF", "/tmp/rel.xlsx", "pdf /tmp/rel.xlsx.pdf"},
        {"Planilha", "/tmp/rel", "pdf /tmp/rel.pdf"}, // typed text that is no item
    };
    QStringList expected;
    for (const auto& c : cases) {
        save(c.format, c.path);
        expected << QString::fromUtf8(c.call);
    }
    EXPECT_EQ(window->print->calls, expected);
    // The first two rows of the table are the Excel ones and the other four are PDF, hence two
    // datasets here and four reports below.
    EXPECT_EQ(window->print->datasets, QList<data::Dataset*>({&rows, &rows}));
    EXPECT_EQ(window->print->reports.size(), 4);
    EXPECT_EQ(window->print->reports.constFirst(), report);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ExportWindowTest, TheSaveDialogsExtensionFollowsTheFormat) {
    QTemporaryDir dir;
    // Index 1 is PDF and index 0 Excel. The same typed name "rel" gets its extension from the
    // choice in force when the dialog opens.
    window->cxComboFormaExportar->setCurrentIndex(1);
    chooseFile(dir.path(), "rel");
    EXPECT_EQ(window->caminho->text(), dir.filePath("rel.pdf"));
    window->B_Localiza->click();
    EXPECT_EQ(window->print->calls, QStringList({"pdf " + dir.filePath("rel.pdf")}));

    window->cxComboFormaExportar->setCurrentIndex(0);
    chooseFile(dir.path(), "rel");
    EXPECT_EQ(window->caminho->text(), dir.filePath("rel.xlsx"));
}

TEST(ExportRelatorio, OpensTheExportWindowModallyAndReleasesIt) {
    // The runner is static and shared by the tests in this process. It is emptied first to show
    // that exporting without one throws, and again at the end so that it does not leak into other
    // tests.
    TF_Print_Form5::setExportWindowRunner({});
    TF_Print_Form5 print;
    EXPECT_THROW(print.exportar_relatorio(nullptr, nullptr, 0), Failure);

    installExportWindow();
    data::MemoryDataset rows;
    auto* report = reinterpret_cast<report::Report*>(&rows);
    // A QPointer becomes null when its object is destroyed, which is how the end of the test sees
    // that both windows were released.
    QPointer<TF_RelatorioExportar> seen;
    QPointer<TF_Print_Form5> hidden;
    // Looks once the window is on screen (creating it already runs the event loop).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!F_RelatorioExportar || !F_RelatorioExportar->isVisible())
            return;
        // Esc is a window shortcut: it acts only once the window is active,
        // which a loaded machine may take a while to make it.
        if (!F_RelatorioExportar->isActiveWindow()) {
            F_RelatorioExportar->activateWindow();
            return;
        }
        // Stopped before the checks, so that a later tick cannot run them a second time while the
        // key press is handled.
        poll.stop();
        seen = F_RelatorioExportar;
        EXPECT_TRUE(seen->isModal());
        EXPECT_EQ(seen->Q_Registro, &rows);
        EXPECT_EQ(seen->ppRelatorio, report);
        EXPECT_EQ(seen->NumeroTotalColunas, 7);
        hidden = F_Print_Form5;
        EXPECT_NE(hidden, nullptr);
        // Esc ends the modal loop; until then the exportar_relatorio call below does not return.
        QTest::keyClick(seen->caminho, Qt::Key_Escape);
    });
    poll.start(5);
    print.exportar_relatorio(&rows, report, 7);
    EXPECT_TRUE(seen.isNull());
    EXPECT_TRUE(hidden.isNull());
    EXPECT_EQ(F_RelatorioExportar, nullptr);
    TF_Print_Form5::setExportWindowRunner({});
}

} // namespace
