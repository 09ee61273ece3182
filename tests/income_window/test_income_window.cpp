// The income-statement window on the demo database, on both engines: the
// host's session with its current company, the run to the preview and to a
// PDF printer, and every way a run is refused.
#include "demo_data.h"
#include "income_demo.h"
#include "figures/column_runs.h"
#include "income_report.h"
#include "test_databases.h"
#include "u_detalhe_demonstrativo.h"
#include "u_rdemonstrativo_resultado_exercicio.h"

#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "figures/income_figures.h"
#include "grid/data_grid.h"
#include "framework/print/preview_form.h"
#include "report/report_viewer.h"
#include "report/prepared_document.h"
#include "report/report_generator.h"
#include "talmo/server/server.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <map>

using namespace talmo;
using talmo::income::TF_RDemonstrativoResultadoExercicio;

namespace {

// Goes to installSchema, to the environment variable and to set_role. The three have to agree, or
// a session cannot take the role.
const QString kRolePassword = QStringLiteral("T3HZB2AEYOXUD0ZH7314602582QJV");
// Compared for equality with the message shown, so its accents and its closing "!." count.
const QString kNoData =
    QString::fromUtf8("Atenção! Não há dados para a Impressão do Relatório para os parâmetros informados!.");

// One demo database per engine, loaded once for the whole run.
struct DemoDatabase {
    // Creates the database, installs the schema, loads the general demo data and then the income
    // rows, in that order because each step builds on the one before. An engine that is not
    // available leaves loaded false and touches nothing.
    explicit DemoDatabase(const std::string& engine) : scratch(engine) {
        if (!scratch.available())
            return;
        // Qt keeps connections in one global list by name, so each engine gets a name of its own.
        const QString name = QStringLiteral("window_demo_") + QString::fromStdString(engine);
        server::createDatabase(scratch.url());
        {
            // The handle lives in a block of its own: Qt wants no QSqlDatabase object left on a
            // connection when removeDatabase() is called for it.
            QSqlDatabase db = server::openUrl(scratch.url(), name);
            server::installSchema(db, {kRolePassword});
            demo::loadDemoData(db);
            income::demo::populate(db, {});
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // Set last, so it is true only when each step above ended without an exception.
        loaded = true;
    }
    talmo::test::ScratchDatabase scratch;
    bool loaded = false;
};

// The map is built at its first use, which keeps it independent of the order in which static
// objects of different files are set up.
std::map<std::string, std::unique_ptr<DemoDatabase>>& demoDatabases() {
    static std::map<std::string, std::unique_ptr<DemoDatabase>> dbs;
    return dbs;
}

class DropEnvironment : public ::testing::Environment {
public:
    // Runs after the last test, still inside the test run, so the scratch databases are released
    // there and not during the destruction of static objects.
    void TearDown() override { demoDatabases().clear(); }
};
// Nothing reads this pointer; its initialisation is what registers the environment. googletest
// owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const dropEnvironment =
    ::testing::AddGlobalTestEnvironment(new DropEnvironment);

// What the application object was asked to show or handle.
struct Seen {
    std::vector<app::MessageRequest> messages;
    // Texts of the exceptions that reached the application's failure handler. Most tests print
    // them when they expect none.
    QStringList failures;
    int previews = 0;
    // Pages of the latest preview. The next run replaces them, and they stay null until a preview
    // has been generated.
    std::unique_ptr<report::PreparedDocument> document;
};

// Each test gets a fresh session, settings folder and record of what was shown, while the demo
// database of its engine is shared. A test that changes data or schema therefore has to put it
// back before it ends.
class IncomeWindow : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        auto& dbs = demoDatabases();
        // The first test of an engine pays for loading its database; later tests find it in the
        // map.
        auto it = dbs.find(GetParam());
        if (it == dbs.end())
            it = dbs.emplace(GetParam(), std::make_unique<DemoDatabase>(GetParam())).first;
        demo_ = it->second.get();
        TALMO_REQUIRE_DB(demo_->scratch);
        // A fatal failure in SetUp makes googletest skip the test body but still call TearDown,
        // which therefore copes with members that are still null.
        ASSERT_TRUE(demo_->loaded);

        // The host's connection and session, adopted under the alias the
        // window's statements name.
        qputenv("TALMO_ROLE_PASSWORD", kRolePassword.toUtf8());
        // As in the host program, the preparer is registered before the connection is opened and
        // the role is taken before the session's other statements.
        data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
        host_ = data::Connection::open(demo_->scratch.url());
        if (host_->engine() == data::Engine::PostgreSQL)
            host_->exec(QStringLiteral("SET ROLE talmo_user"));
        else
            host_->exec(QStringLiteral("select set_role('TALMO_USER', ?) from dual"), {kRolePassword});
        host_->exec(QStringLiteral("select set_nls_parameters() from dual"));
        // Company 1 is the session's company unless a test calls setCompany() again before open().
        setCompany(1);
        database_ = std::make_unique<data::Database>();
        database_->setAliasName(QStringLiteral("Data_Base"));
        // The database borrows the connection through a plain pointer; host_ remains the owner and
        // must outlive it.
        database_->setHandle(host_.get());

        // The user's remembered choices live in a folder of this test.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());

        auto& app = app::Application::instance();
        // Answers OK at once and keeps the request, so no modal message box can block the run.
        app.setMessageHook([this](const app::MessageRequest& r) {
            seen_.messages.push_back(r);
            return int(app::mrOk);
        });
        app.setFailureHandler([this](std::exception_ptr e) { seen_.failures << app::failureText(e); });
        // The preview generates the pages it is handed; the test keeps them.
        framework::TF_Print_Form5::setPreviewRunner([this](report::Report* r) {
            ++seen_.previews;
            if (onPreview_)
                onPreview_();
            seen_.document = report::generateReport(*r);
        });
    }

    // The window goes first, since it uses the database and the connection. The hooks hold
    // pointers to this fixture and would dangle in the next test, so they are emptied before the
    // fixture dies.
    void TearDown() override {
        delete window_;
        auto& app = app::Application::instance();
        app.setMessageHook({});
        app.setFailureHandler({});
        framework::TF_Print_Form5::setPreviewRunner({});
        // The hook is static and outlives the window, so a test that set one must not leave it to
        // the next.
        TF_RDemonstrativoResultadoExercicio::setPrintOptionsHook({});
        // Null when SetUp stopped early. Otherwise it is closed and released before the connection
        // it borrows.
        if (database_)
            database_->close();
        database_.reset();
        host_.reset();
    }

    // Changes the current company of the host's session, not the choice in a window's list. A
    // window takes it over as it opens, so call this before open() to see it preselected.
    void setCompany(double company) {
        host_->exec(QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {company});
    }

    // createForm() fills window_. A test that opens a second window deletes the first and sets
    // window_ to null beforehand, because the pointer is overwritten here.
    TF_RDemonstrativoResultadoExercicio& open() {
        app::Application::instance().createForm(window_);
        window_->show();
        // An EXPECT and not an ASSERT, since the fatal form returns without a value and cannot be
        // used in a function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
        return *window_;
    }

    // Types the period as a user would, through the editors' masks.
    void typePeriod(const QString& inicio, const QString& fim) {
        // Each editor is emptied and the caret sent to its first place, then bare digits are typed
        // and the mask supplies the separators: "01012025" shows as 01/01/2025. An empty text
        // leaves the editor blank.
        for (auto [editor, text] :
             {std::pair{window_->Edt_DataInicial, inicio}, std::pair{window_->Edt_DataFinal, fim}}) {
            editor->clearDate();
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_Home);
            QTest::keyClicks(editor, text);
        }
    }

    // Sends mouse events to the button, so a disabled or covered state counts as it would for a
    // user, unlike a call of click().
    void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Joins the texts of the pages in page order; without a document the list is empty. Its
    // contains() matches whole texts, not parts of them.
    QStringList texts() const {
        QStringList all;
        if (seen_.document)
            for (int i = 0; i < seen_.document->pageCount(); ++i)
                all += seen_.document->pageTexts(i);
        return all;
    }

    // Formats a number as the report prints it, for comparison with page texts. For -1234567.891
    // the rounded text is 1234567.89; dots go in at positions 4 and then 1 of the whole part,
    // giving 1.234.567, and the sign and the decimals after a comma complete it: -1.234.567,89.
    static QString brazilian(double v) {
        QString s = QString::number(std::abs(v), 'f', 2);
        QString whole = s.left(s.indexOf(u'.'));
        // Working from the right keeps the positions still to come valid after each insertion. The
        // loop stops above 0, so 999 gets no leading dot.
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, u'.');
        return (v < 0 ? QStringLiteral("-") : QString()) + whole + u',' + s.mid(s.indexOf(u'.') + 1);
    }

    // Borrowed from the map of demo databases, never deleted here.
    DemoDatabase* demo_ = nullptr;
    QTemporaryDir settingsDir_;
    std::unique_ptr<data::Connection> host_;
    std::unique_ptr<data::Database> database_;
    // Owned by the fixture and deleted in TearDown; deleting null is harmless when no window was
    // opened.
    TF_RDemonstrativoResultadoExercicio* window_ = nullptr;
    Seen seen_;
    // Optional step that a test runs between the statements and the page layout.
    std::function<void()> onPreview_;
};

// Runs each TEST_P once for each engine that engines() returns, and the last argument makes the
// engine part of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, IncomeWindow, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

TEST_P(IncomeWindow, ShowsTheControlsAndPreselectsTheCurrentCompany) {
    // Different from the 1 set in SetUp, so a window with a fixed default company would fail here.
    setCompany(2);
    auto& w = open();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Demonstrativo do Resultado do Exercício"));
    EXPECT_EQ(w.size(), QSize(622, 198));
    EXPECT_EQ(w.cbxEmpresa->geometry(), QRect(168, 71, 356, 21));
    EXPECT_EQ(w.Edt_DataInicial->geometry(), QRect(168, 98, 122, 21));
    EXPECT_EQ(w.Edt_DataFinal->geometry(), QRect(296, 98, 122, 21));
    EXPECT_EQ(w.ChkBxQuebrarObjetoCusto->text(), QStringLiteral("Quebrar por Objeto de Custo"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Empresa"));
    EXPECT_EQ(w.Label7->text(), QString::fromUtf8("Período"));
    // Tab order: the next control that takes the focus by Tab.
    auto nextTab = [](QWidget* from) {
        // Follows Qt's focus chain past labels and other widgets that Tab does not stop at. It
        // ends at the starting widget if no other takes the focus, so the loop cannot run for
        // ever.
        QWidget* n = from->nextInFocusChain();
        while (n != from && !(n->focusPolicy() & Qt::TabFocus))
            n = n->nextInFocusChain();
        return n;
    };
    EXPECT_EQ(nextTab(w.cbxEmpresa), w.Edt_DataInicial);
    EXPECT_EQ(nextTab(w.Edt_DataInicial), w.Edt_DataFinal);
    EXPECT_EQ(nextTab(w.Edt_DataFinal), w.ChkBxQuebrarObjetoCusto);

    // The permitted companies, the session's one chosen and current in the list.
    ASSERT_TRUE(w.Q_Empresa->active());
    EXPECT_GE(w.cbxEmpresa->count(), 2);
    // The list's key, the current row of its query and the text shown must name the same company.
    // Checking one alone would miss a list that shows one company while the query stands on
    // another.
    EXPECT_EQ(w.cbxEmpresa->keyValue().toInt(), 2);
    EXPECT_EQ(w.Q_Empresa->field(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 2);
    EXPECT_EQ(w.cbxEmpresa->currentText(), w.Q_Empresa->field(QStringLiteral("RAZAO_SOCIAL")).asString());
    EXPECT_FALSE(w.cbxEmpresa->currentText().isEmpty());
    EXPECT_TRUE(w.Edt_DataInicial->isBlank());
    EXPECT_TRUE(w.Edt_DataFinal->isBlank());
    EXPECT_FALSE(w.ChkBxQuebrarObjetoCusto->isChecked());

    // Picking another company moves the list's row; a key not in the list
    // shows no text and is kept.
    w.cbxEmpresa->setKeyValue(1);
    EXPECT_EQ(w.Q_Empresa->field(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 1);
    // No row has this key: the text must go empty while the key itself stays readable.
    w.cbxEmpresa->setKeyValue(999);
    EXPECT_EQ(w.cbxEmpresa->currentText(), QString());
    EXPECT_EQ(w.cbxEmpresa->keyValue().toInt(), 999);
    EXPECT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
}

// The open company list: Enter takes the highlighted company and closes the
// list; F4, Alt+Up and Esc close it keeping the company; the window stays.
TEST_P(IncomeWindow, EnterF4AndAltUpCloseTheOpenCompanyList) {
    setCompany(1);
    auto& w = open();
    ASSERT_GE(w.cbxEmpresa->count(), 2);
    // The row also selects the arrow key pressed in the open list: 0 presses Up, 1 presses Down.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        int row; // list row chosen after the list closed
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, 1},        {"F4", Qt::Key_F4, Qt::NoModifier, 1},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, 1},          {"Esc", Qt::Key_Escape, Qt::NoModifier, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 0},
    };
    // The cases build on one another. From row 0, Down and Enter take row 1; F4, Alt+Up and Esc
    // then close the list after another Down and must leave row 1; the last case presses Up and
    // takes row 0 with the keypad's Enter.
    w.cbxEmpresa->setCurrentIndex(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.cbxEmpresa->setFocus();
        QTest::keyClick(w.cbxEmpresa, Qt::Key_Down, Qt::AltModifier); // opens the list
        // Fatal, because without an open list the next keys would go to the window itself.
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        // While the list is open the keys must go to the widget that holds the focus, not to the
        // closed combo box.
        QTest::keyClick(QApplication::focusWidget(), c.row == 0 ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key), c.mods);
        // The popup may close a moment after the key, so the test waits up to two seconds for it.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 2000));
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.cbxEmpresa->currentIndex(), c.row);
        // The position is looked up without regard to case, so the check holds whichever case the
        // engine reports for column names.
        const int key = int(w.Q_Empresa->fieldNames().indexOf(
            QRegularExpression(QStringLiteral("^codigo_empresa$"), QRegularExpression::CaseInsensitiveOption)));
        // The chosen key must be the one in the query's row of the same number, which shows that
        // list rows and query rows stay in step.
        EXPECT_EQ(w.cbxEmpresa->keyValue().toInt(), w.Q_Empresa->valueAt(c.row, key).toInt());
    }
    EXPECT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
}

TEST_P(IncomeWindow, ViewRunsTheStatementsAndPreviewsTheFigures) {
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    // Confirms that the mask placed the separators, before the run depends on the typed date.
    EXPECT_EQ(w.Edt_DataInicial->text(), QStringLiteral("01/01/2025"));
    click(w.B_Visualiza);
    // Failures are checked before messages and previews, so that a run that broke reports its own
    // error text and not just a missing preview.
    ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(seen_.messages.empty()) << seen_.messages.front().text.toStdString();
    ASSERT_EQ(seen_.previews, 1);
    EXPECT_EQ(w.device(), TF_RDemonstrativoResultadoExercicio::Device::Screen);
    EXPECT_FALSE(w.busy());

    // The statements stay open with the run's rows.
    for (data::Query* q : {w.Qr_Relatorio, w.Qr_DespesaContabil, w.Qr_LucroBrutoAtualizado, w.Qr_LucroLiquido}) {
        EXPECT_TRUE(q->active()) << q->objectName().toStdString();
        EXPECT_FALSE(q->isEmpty()) << q->objectName().toStdString();
    }
    EXPECT_EQ(w.Qr_Relatorio->param(QStringLiteral("CODIGO_EMPRESA")).value().toDouble(), 1.0);

    // The preview's pages: header, the three statements, the figures of the run.
    const QStringList all = texts();
    ASSERT_FALSE(all.isEmpty());
    // The header texts are fixed or come from the chosen company, and the figures come from the
    // queries left open by the run. The pages are thus compared with the data they were made from,
    // not with numbers written into the test.
    QStringList expected{QStringLiteral("01/01/2025 a 31/12/2025"),
                         w.Q_Empresa->field(QStringLiteral("RAZAO_SOCIAL")).asString(),
                         QStringLiteral("RECEITA LIQUIDA"), QStringLiteral("LUCRO BRUTO ATUALIZADO"),
                         QStringLiteral("DEMONSTRATIVO POR FAMILIA E GRUPO")};
    for (const char* f : {"RECEITAS_VENDAS", "CMV", "LUCRO_BRUTO_ATUALIZADO"})
        expected << brazilian(w.Qr_LucroBrutoAtualizado->field(QLatin1String(f)).asFloat());
    expected << brazilian(w.Qr_LucroLiquido->field(QStringLiteral("LUCRO_LIQUIDO")).asFloat());
    // Each one must equal a complete text on some page, since the list's contains() does not look
    // for parts.
    for (const QString& s : expected)
        EXPECT_TRUE(all.contains(s)) << s.toStdString();
}

// A run that cannot trust the server's derived rows reads the tables (same
// figures) and says why under the cost-object box; a run that can says nothing.
TEST_P(IncomeWindow, ARunThatReadsTheTablesSaysWhy) {
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    click(w.B_Visualiza);
    ASSERT_EQ(seen_.previews, 1);
    // The first run gives the reference: no explanation is shown, and its net profit is kept for
    // comparison.
    EXPECT_FALSE(w.LblOrigemDados->isVisible());
    const double net = w.Qr_LucroLiquido->field(QStringLiteral("LUCRO_LIQUIDO")).asFloat();

    // The owner of the tables silences a trigger, as a restore or a rebuild by hand would.
    const QString owner = QStringLiteral("window_owner");
    // Results are kept in these variables and checked after the block, so that no fatal check can
    // leave the test while the trigger is still missing from the shared database.
    bool shown = false;
    QString said;
    double netFromTables = 0;
    {
        // A second connection, because the host's session runs under the restricted role and
        // altering a trigger takes the owner's rights.
        QSqlDatabase db = server::openUrl(demo_->scratch.url(), owner);
        QSqlQuery q(db);
        // PostgreSQL can switch the trigger off and keep it; on the other engine it is dropped.
        // Either way installSchema() has to bring it back.
        EXPECT_TRUE(q.exec(host_->engine() == data::Engine::PostgreSQL
                               ? QStringLiteral("ALTER TABLE talmo_fin.titulo_receber DISABLE TRIGGER dre_upd")
                               : QStringLiteral("DROP TRIGGER talmo_fin.dre_titulo_receber_upd")))
            << q.lastError().text().toStdString();
        // Ends the statement before the window reads the same database over its own connection.
        q.finish();
        click(w.B_Visualiza);
        shown = w.LblOrigemDados->isVisible();
        said = w.LblOrigemDados->text();
        netFromTables = w.Qr_LucroLiquido->field(QStringLiteral("LUCRO_LIQUIDO")).asFloat();
        server::installSchema(db, {}); // the trigger back, for the next tests
        db.close();
    }
    QSqlDatabase::removeDatabase(owner);
    ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
    EXPECT_EQ(seen_.previews, 2);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(said.contains(QStringLiteral("tabelas de origem"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("titulo_receber"))) << said.toStdString();
    // Exact equality of two doubles: the tables have to give the same figure as the derived rows,
    // not merely a close one.
    EXPECT_EQ(net, netFromTables);

    // With the trigger back, the label must disappear again, so the explanation belongs to one run
    // and does not stick to the window.
    click(w.B_Visualiza);
    EXPECT_FALSE(w.LblOrigemDados->isVisible());
}

TEST_P(IncomeWindow, ViewShowsThePagesInThePreviewWindow) {
    // Takes the place of the runner set in SetUp. The pages are therefore read from F_Preview, and
    // seen_ gets neither a count nor a document.
    framework::installPreviewWindow();
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    // Once the preview has laid out every page, read them and close it.
    QStringList pages;
    // Stays false when the preview was closed without the watch having found a complete document.
    bool ownedByUs = false;
    QTimer watch;
    watch.setInterval(20);
    // Ticks while the click further down is still inside the preview's own loop. Nothing is read
    // until the preview is visible and its document complete, as earlier pages could be missing.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        framework::TF_Preview* p = framework::F_Preview;
        if (!p || !p->isVisible() || !p->ppViewer1->document() || !p->ppViewer1->document()->isComplete())
            return;
        ownedByUs = true;
        const report::PreparedDocument* doc = p->ppViewer1->document();
        for (int i = 0; i < doc->pageCount(); ++i)
            pages += doc->pageTexts(i);
        // Pressed after the pages were copied, since closing the preview is what lets the click
        // return.
        p->B_Sair->click();
    });
    watch.start();
    // A way out after 60 seconds: a layout that does not finish would otherwise keep the test in
    // the preview. It can fire after the test has ended, so it captures nothing and checks the
    // global pointer first.
    QTimer::singleShot(60000, [] {
        if (framework::F_Preview)
            framework::F_Preview->close();
    });
    // Returns when the preview has been closed, by the watch or by the 60-second timer.
    click(w.B_Visualiza);
    watch.stop();
    ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
    EXPECT_TRUE(ownedByUs) << "the preview never finished its pages";
    EXPECT_TRUE(pages.contains(QStringLiteral("01/01/2025 a 31/12/2025")));
    EXPECT_TRUE(pages.contains(brazilian(w.Qr_LucroLiquido->field(QStringLiteral("LUCRO_LIQUIDO")).asFloat())));
    EXPECT_FALSE(w.busy());
}

TEST_P(IncomeWindow, TheHeaderShowsTheChoicesTheRunStartedWith) {
    auto& w = open();
    w.cbxEmpresa->setKeyValue(1);
    const QString company = w.Q_Empresa->field(QStringLiteral("RAZAO_SOCIAL")).asString();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    // Controls changed while the pages are laid out do not reach them.
    QString otherCompany;
    // Runs after the statements and before the pages are generated, the moment when a header read
    // straight from the controls would pick up the wrong choices.
    onPreview_ = [&] {
        w.cbxEmpresa->setKeyValue(2);
        otherCompany = w.Q_Empresa->field(QStringLiteral("RAZAO_SOCIAL")).asString();
        w.Edt_DataInicial->clearDate();
        w.Edt_DataFinal->setDate(QDate(2025, 6, 30));
    };
    click(w.B_Visualiza);
    ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
    ASSERT_EQ(seen_.previews, 1);
    // Guards the checks below: if both companies had the same name, finding one and not the other
    // would prove nothing.
    ASSERT_NE(otherCompany, company);
    const QStringList all = texts();
    EXPECT_TRUE(all.contains(company)) << company.toStdString();
    EXPECT_FALSE(all.contains(otherCompany)) << otherCompany.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("01/01/2025 a 31/12/2025")));
}

TEST_P(IncomeWindow, TheLogoLoadsOnceInTheWindowsLife) {
    // A logo counts as printed when the generated document holds an object named ppImage1.
    auto logoPrinted = [this] { return seen_.document && !seen_.document->find(QStringLiteral("ppImage1")).empty(); };
    setCompany(7); // no logo
    auto& w = open();
    // The list stands on company 1 while the session stays on 7. No logo is expected, so the logo
    // follows the session's company and not the one chosen in the list.
    w.cbxEmpresa->setKeyValue(1);
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    click(w.B_Visualiza);
    ASSERT_EQ(seen_.previews, 1);
    EXPECT_FALSE(logoPrinted());

    // The session's company now has a logo: this window keeps its first answer.
    setCompany(1);
    click(w.B_Visualiza);
    ASSERT_EQ(seen_.previews, 2);
    EXPECT_FALSE(logoPrinted());

    // A window opened again asks again.
    delete window_;
    // open() overwrites the pointer, and TearDown would delete the old window twice if open()
    // failed before that.
    window_ = nullptr;
    auto& again = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    click(again.B_Visualiza);
    ASSERT_EQ(seen_.previews, 3);
    EXPECT_TRUE(logoPrinted());
    EXPECT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
}

TEST_P(IncomeWindow, PrintSendsTheSameReportToThePrinter) {
    // The tool may be missing on a machine. The test then ends after checking the file itself and
    // skips its text.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("dre.pdf"));
    report::PrintOptions asked;
    TF_RDemonstrativoResultadoExercicio::setPrintOptionsHook([&](report::PrintOptions& o) {
        // Copied before the changes, so the checks below see the options as the window proposed
        // them.
        asked = o;
        o.showDialog = false; // a PDF printer in place of the dialog's choice
        o.outputFile = pdf;
    });
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    // Ticked so that the "Objeto de Custo" heading has to appear in the printed text.
    w.ChkBxQuebrarObjetoCusto->setChecked(true);
    click(w.B_Imprime);
    ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
    // Printing must not pass through the preview.
    EXPECT_EQ(seen_.previews, 0);
    EXPECT_TRUE(asked.showDialog);
    EXPECT_TRUE(asked.allowPrintToFile);
    EXPECT_EQ(asked.parent, &w);
    EXPECT_EQ(w.device(), TF_RDemonstrativoResultadoExercicio::Device::Printer);
    EXPECT_TRUE(w.allowPrintToFile());
    ASSERT_TRUE(QFile::exists(pdf));
    // A rough lower bound that tells a real document from an empty or broken file.
    EXPECT_GT(QFile(pdf).size(), 1000);
    if (pdftotext.isEmpty())
        return;
    QProcess p;
    // The final "-" sends the text to standard output, so no second file is needed.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Here contains() searches one long text, so each string may be a part of a line, unlike in
    // the checks on the list from texts().
    for (const QString& s : {QStringLiteral("01/01/2025 a 31/12/2025"), QStringLiteral("LUCRO BRUTO ATUALIZADO"),
                             QStringLiteral("Objeto de Custo"),
                             brazilian(w.Qr_LucroLiquido->field(QStringLiteral("LUCRO_LIQUIDO")).asFloat())})
        EXPECT_TRUE(text.contains(s)) << s.toStdString();
}

TEST_P(IncomeWindow, APrintThatFailsIsToldACancelledOneIsSilentAndThePdfCarriesTheTitle) {
    const QString title = QString::fromUtf8("Demonstrativo do Resultado do Exercício");
    QTemporaryDir dir;
    // The order counts: the last case leaves the PDF whose title is read after the loop.
    const struct {
        const char* name;
        QString file; // empty: the dialog is shown and cancelled
        bool told;
    } cases[] = {
        {"a file in a folder that does not exist", dir.filePath(QStringLiteral("nao/existe/dre.pdf")), true},
        {"the dialog cancelled", QString(), false},
        {"a file that can be written", dir.filePath(QStringLiteral("dre.pdf")), false},
    };
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen_.failures.clear();
        QString proposed;
        // Set anew for each case: an empty file name leaves the dialog on and no output file, a
        // given one prints straight to that file.
        TF_RDemonstrativoResultadoExercicio::setPrintOptionsHook([&](report::PrintOptions& o) {
            o.showDialog = c.file.isEmpty();
            o.outputFile = c.file;
        });
        // A std::function so that it can schedule itself. Until the print dialog is the active
        // modal window it looks again every 20 ms; then it notes the proposed file name and
        // cancels.
        std::function<void()> cancelDialog = [&] {
            if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                // Read before reject(), while the dialog is still open.
                proposed = d->printer()->outputFileName();
                d->reject();
            } else
                QTimer::singleShot(20, cancelDialog);
        };
        // Queued before the click, because the click does not return while the dialog is open and
        // the timer fires in the dialog's loop.
        if (c.file.isEmpty())
            QTimer::singleShot(0, cancelDialog);
        click(w.B_Imprime);
        // Only the folder that does not exist counts as a failure; cancelling is the user's choice
        // and stays silent.
        ASSERT_EQ(seen_.failures.size(), c.told ? 1 : 0) << seen_.failures.join(u'\n').toStdString();
        if (c.told) {
            EXPECT_TRUE(seen_.failures[0].startsWith(QString::fromUtf8("Não foi possível imprimir")))
                << seen_.failures[0].toStdString();
        }
        if (c.file.isEmpty()) {
            // The dialog suggests a file named after the report's title, and the leading slash
            // shows that the title is the whole file name.
            EXPECT_TRUE(proposed.endsWith(u'/' + title + QStringLiteral(".pdf"))) << proposed.toStdString();
        }
        EXPECT_FALSE(w.busy());
    }
    // The PDF's title is the report's, not the engine's default.
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        return;
    QProcess p;
    p.start(pdfinfo, {dir.filePath(QStringLiteral("dre.pdf"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // The tool pads the label with spaces, hence \s+. The title is escaped so that its characters
    // are matched literally.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+") + QRegularExpression::escape(title))))
        << info.toStdString();
}

TEST_P(IncomeWindow, TheLastPeriodAndCostObjectChoiceAreOfferedNextTimeTheCompanyComesFromTheSession) {
    auto& first = open();
    EXPECT_TRUE(first.Edt_DataInicial->isBlank()); // a new user
    EXPECT_TRUE(first.Edt_DataFinal->isBlank());
    EXPECT_FALSE(first.ChkBxQuebrarObjetoCusto->isChecked());
    // Digits in the order day, month, year: 1 February to 30 April 2025.
    typePeriod(QStringLiteral("01022025"), QStringLiteral("30042025"));
    first.ChkBxQuebrarObjetoCusto->setChecked(true);
    click(first.B_Visualiza);
    ASSERT_EQ(seen_.previews, 1);
    delete window_;
    window_ = nullptr;

    // The session moves to another company between the two windows. The period and the box come
    // from the settings, whereas the company has to come from the session.
    setCompany(2);
    auto& next = open();
    EXPECT_EQ(next.Edt_DataInicial->date(), QDate(2025, 2, 1));
    EXPECT_EQ(next.Edt_DataFinal->date(), QDate(2025, 4, 30));
    EXPECT_TRUE(next.ChkBxQuebrarObjetoCusto->isChecked());
    EXPECT_EQ(next.cbxEmpresa->keyValue().toInt(), 2);
}

// The period offered next time is the one on screen as the window closed,
// not the last run's; a date that is not one keeps the one remembered.
TEST_P(IncomeWindow, ThePeriodOnScreenAtClosingIsTheOneRemembered) {
    // Each case starts from what the one before left. The first stores March; "0105" is no
    // complete date, so 1 March stays while the end moves to 30 June; an emptied start is a choice
    // of its own and is remembered as empty, hence the null QDate.
    const struct {
        const char* inicio;
        const char* fim;
        QDate start, end; // offered next time
    } cases[] = {
        {"01032025", "31032025", QDate(2025, 3, 1), QDate(2025, 3, 31)},
        {"0105", "30062025", QDate(2025, 3, 1), QDate(2025, 6, 30)},
        {"", "30092025", QDate(), QDate(2025, 9, 30)},
    };
    auto& first = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31012025"));
    // Runs January first, so a window that remembered its last run instead of its editors would
    // offer 31/01/2025 in the first case.
    click(first.B_Visualiza);
    ASSERT_EQ(seen_.previews, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inicio);
        typePeriod(QString::fromLatin1(c.inicio), QString::fromLatin1(c.fim));
        window_->ChkBxQuebrarObjetoCusto->setChecked(true);
        // Leaves through the window's own button, without a run. The window object still exists
        // after closing, which is why it can be asked for its visibility and is deleted by hand.
        click(window_->B_Sair);
        EXPECT_FALSE(window_->isVisible());
        delete window_;
        window_ = nullptr;
        auto& next = open();
        EXPECT_EQ(next.Edt_DataInicial->date(), c.start);
        EXPECT_EQ(next.Edt_DataFinal->date(), c.end);
        EXPECT_TRUE(next.ChkBxQuebrarObjetoCusto->isChecked());
    }
}

TEST_P(IncomeWindow, APeriodWithoutRowsTellsSoAndKeepsThePreviousFigures) {
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    click(w.B_Visualiza);
    ASSERT_EQ(seen_.previews, 1);
    // The figure of the good run, kept to see whether the empty run disturbs it.
    const double lucro = w.Qr_LucroLiquido->field(QStringLiteral("LUCRO_LIQUIDO")).asFloat();

    typePeriod(QStringLiteral("01011990"), QStringLiteral("31121990"));
    click(w.B_Visualiza);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_EQ(seen_.messages[0].text, kNoData);
    EXPECT_EQ(seen_.messages[0].type, app::MessageType::Information);
    EXPECT_EQ(seen_.messages[0].buttons, unsigned(app::mbOK));
    EXPECT_TRUE(seen_.failures.isEmpty()); // a silent abort shows nothing more
    EXPECT_EQ(seen_.previews, 1);
    // The first statement was opened for 1990 and has no rows, yet the net profit still shows the
    // figure for 2025. The run thus stops after the first statement and leaves the others as they
    // were.
    EXPECT_TRUE(w.Qr_Relatorio->active());
    EXPECT_TRUE(w.Qr_Relatorio->isEmpty());
    EXPECT_EQ(w.Qr_LucroLiquido->field(QStringLiteral("LUCRO_LIQUIDO")).asFloat(), lucro);
    EXPECT_FALSE(w.busy());
}

TEST_P(IncomeWindow, NoCompanyChosenFailsInTheConversion) {
    auto& w = open();
    // An invalid QVariant stands for no choice at all, unlike 999 in the earlier test, which is a
    // key without a row.
    w.cbxEmpresa->setKeyValue(QVariant());
    EXPECT_EQ(w.cbxEmpresa->currentText(), QString());
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    click(w.B_Visualiza);
    ASSERT_EQ(seen_.failures.size(), 1);
    EXPECT_TRUE(seen_.failures[0].contains(QStringLiteral("não é um valor numérico válido")))
        << seen_.failures[0].toStdString();
    // The failure has to come before the first statement is opened.
    EXPECT_FALSE(w.Qr_Relatorio->active());
    EXPECT_EQ(seen_.previews, 0);
    EXPECT_FALSE(w.busy());
}

TEST_P(IncomeWindow, EmptyOrInvalidDatesAreRefusedWithTheFocusInTheirEditor) {
    const struct {
        const char* inicio;
        const char* fim;
        // When both editors are empty the start date is the one refused, as the last case shows.
        bool inicial; // the refused editor
        const char* says;
        bool format; // the message asks for the format (not for a day that does not exist)
    } cases[] = {
        {"", "31122025", true, "Informe a data inicial no formato dd/mm/aaaa.", true},
        {"01012025", "", false, "Informe a data final no formato dd/mm/aaaa.", true},
        {"31022025", "31122025", true, "A data inicial 31/02/2025 não é uma data válida.", false},
        {"01012025", "3112", false, "\"31/12/\" está incompleta", true},
        {"", "", true, "data inicial", true},
    };
    auto& w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inicio) + " - " + c.fim);
        seen_.messages.clear();
        // Both are emptied before the focus moves. Digits left by the previous case, such as
        // "3112", would otherwise raise their own message when their editor loses the focus.
        w.Edt_DataInicial->clearDate();
        w.Edt_DataFinal->clearDate();
        typePeriod(QString::fromLatin1(c.inicio), QString::fromLatin1(c.fim));
        w.cbxEmpresa->setFocus();
        // Leaving an editor with digits that make no date names it at once.
        const bool named = !c.format || std::string_view(c.fim).size() == 4;
        ASSERT_EQ(seen_.messages.size(), named ? 1u : 0u);
        if (named) {
            EXPECT_TRUE(seen_.messages[0].text.contains(QString::fromUtf8(c.says)));
            EXPECT_EQ(seen_.messages[0].type, app::MessageType::Warning);
        }
        // Dropped so that the message of the click is counted by itself.
        seen_.messages.clear();
        click(w.B_Visualiza);
        ASSERT_EQ(seen_.messages.size(), 1u);
        EXPECT_EQ(seen_.messages[0].type, app::MessageType::Warning);
        EXPECT_TRUE(seen_.messages[0].text.contains(QString::fromUtf8(c.says))) << seen_.messages[0].text.toStdString();
        EXPECT_EQ(seen_.messages[0].text.contains(QStringLiteral("formato dd/mm/aaaa")), c.format);
        // The focus must land in the refused editor, so the user can type the correction straight
        // away.
        EXPECT_EQ(w.focusWidget(), c.inicial ? w.Edt_DataInicial : w.Edt_DataFinal);
        EXPECT_FALSE(w.Qr_Relatorio->active());
        EXPECT_EQ(seen_.previews, 0);
        EXPECT_TRUE(seen_.failures.isEmpty());
    }
}

TEST_P(IncomeWindow, EachRunTakesItsLayoutFromTheCheckBox) {
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    // The same report object serves the three runs, so a layout left by one would show in the
    // next.
    report::Report& r = w.ppReport().report();
    auto visible = [&](const char* name) { return r.findObject(QLatin1String(name))->isVisible(); };
    auto left = [&](const char* name) { return r.findObject(QLatin1String(name))->left(); };
    // On, off and on again, to prove that the layout is set in both directions. Without the
    // cost-object columns the account columns move left by about 3.42 (3.5158 to 0.0937, and
    // 3.9446 to 0.5226), which keeps the gap between them.
    const struct {
        bool checked;
        double codigo, descricao;
    } runs[] = {{true, 3.5158, 3.9446}, {false, 0.0937, 0.5226}, {true, 3.5158, 3.9446}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.checked);
        w.ChkBxQuebrarObjetoCusto->setChecked(run.checked);
        click(w.B_Visualiza);
        ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
        // The box has to reach the statement as well as the layout, as 1 or 0.
        EXPECT_EQ(w.Qr_DespesaContabil->param(QStringLiteral("listar_objeto_custo")).value().toInt(),
                  run.checked ? 1 : 0);
        for (const char* name : {"pplblCodigoObjetoCusto", "pplblDescricaoObjetoCusto", "ppDBTextCodigoObjetoCusto",
                                 "ppDBTextDescricaoObjetoCusto"})
            EXPECT_EQ(visible(name), run.checked) << name;
        EXPECT_EQ(r.findBand(QStringLiteral("ppGroupFooterBand3"))->isVisible(), run.checked);
        EXPECT_TRUE(r.findBand(QStringLiteral("ppGroupHeaderBand2"))->isVisible());
        // Compared as floats, which absorbs the last digits lost when a position is stored with
        // less precision than the literals here.
        EXPECT_FLOAT_EQ(float(left("ppLblCodigoConta")), float(run.codigo));
        EXPECT_FLOAT_EQ(float(left("ppLblDescricaoConta")), float(run.descricao));
        // The data fields must start exactly where their labels do, whichever layout is in use.
        EXPECT_EQ(left("ppDBTextCodigoConta"), left("ppLblCodigoConta"));
        EXPECT_EQ(left("ppDBTextDescricaoConta"), left("ppLblDescricaoConta"));
        EXPECT_EQ(r.object<report::CheckBox>(QStringLiteral("myCheckBoxQuebrarObjetoCusto"))->isChecked(), run.checked);
        // The pages show the cost-object columns only when asked for.
        EXPECT_EQ(seen_.document->find(QStringLiteral("ppDBTextCodigoObjetoCusto")).empty(), !run.checked);
    }
    EXPECT_EQ(seen_.previews, 3);
}

TEST_P(IncomeWindow, AClickWhileARunIsGoingOnIsRefused) {
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    bool busyInside = false;
    // Called in the middle of the first run. Had either click started a run, the counts checked
    // below would differ.
    onPreview_ = [&] {
        busyInside = w.busy();
        // Clicks that reach the window through the preview's message loop.
        w.B_Visualiza->click();
        w.B_Imprime->click();
    };
    click(w.B_Visualiza);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(seen_.previews, 1);
    // The refusal is silent: neither a message nor a failure.
    EXPECT_TRUE(seen_.messages.empty());
    EXPECT_TRUE(seen_.failures.isEmpty());
    EXPECT_FALSE(w.busy());
    // Afterwards the next click runs again.
    onPreview_ = {};
    click(w.B_Visualiza);
    EXPECT_EQ(seen_.previews, 2);
}

// The wait cursor is up while the statements run and gone once the run ends, whichever way it
// ends: before the preview, before the message of an empty period, and after a statement fails.
// On SQLite a progress handler looks at the cursor in the middle of the statements.
TEST_P(IncomeWindow, AWaitCursorShowsWhileTheStatementsRunAndGoesAfterwards) {
    struct Case {
        const char* name;
        // The last three numbers are the previews, messages and failures expected from the run;
        // each case has exactly one of them.
        QString inicio, fim;
        bool failing;
        int previews, messages, failures;
    };
    const Case cases[] = {
        {"preview", QStringLiteral("01012025"), QStringLiteral("31122025"), false, 1, 0, 0},
        {"empty period", QStringLiteral("01011990"), QStringLiteral("31121990"), false, 0, 1, 0},
        {"failing statement", QStringLiteral("01012025"), QStringLiteral("31122025"), true, 0, 0, 1},
    };
    auto& w = open();
    // Checks the shape too, since another override cursor would not tell the user to wait.
    auto waiting = [] {
        return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    // SQLite hands its callback a single plain pointer, so what the callback needs and counts is
    // gathered in one object.
    struct Probe {
        int steps = 0, waitingSteps = 0;
        bool interrupt = false;
        std::function<bool()> waiting;
    } probe{0, 0, false, waiting};
    sqlite3* handle = nullptr;
    // Qt gives out the driver's own handle as a variant. The type name is checked before the cast,
    // so that handle stays null on PostgreSQL.
    const QVariant v = host_->database().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        handle = *static_cast<sqlite3* const*>(v.constData());
    // SQLite calls the handler about once per 50 steps of its virtual machine, in the middle of a
    // statement. Returning a non-zero value makes that statement fail as interrupted.
    if (handle)
        sqlite3_progress_handler(
            handle, 50,
            [](void* p) {
                // The lambda captures nothing, as it must to become a C function pointer, and so
                // gets its state from p.
                auto* probe = static_cast<Probe*>(p);
                ++probe->steps;
                probe->waitingSteps += probe->waiting() ? 1 : 0;
                return probe->interrupt ? 1 : 0;
            },
            &probe);
    // Counts the hooks that were entered with an override cursor still set. It has to stay 0,
    // because each hook stands for something the user sees or answers.
    int cursorsInHooks = 0;
    onPreview_ = [&] { cursorsInHooks += QGuiApplication::overrideCursor() ? 1 : 0; };
    auto& app = app::Application::instance();
    // Replaces the fixture's hook with one that looks at the cursor as well. It refers to locals
    // of this test and is removed in TearDown before the next test starts.
    app.setMessageHook([&](const app::MessageRequest& r) {
        cursorsInHooks += QGuiApplication::overrideCursor() ? 1 : 0;
        seen_.messages.push_back(r);
        return int(app::mrOk);
    });
    app.setFailureHandler([&](std::exception_ptr e) {
        cursorsInHooks += QGuiApplication::overrideCursor() ? 1 : 0;
        seen_.failures << app::failureText(e);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the messages, failures, preview count and pages at once, so each case is counted
        // from zero.
        seen_ = Seen{};
        probe.steps = probe.waitingSteps = 0;
        typePeriod(c.inicio, c.fim);
        if (c.failing) {
            // SQLite: the progress handler interrupts the statement; PostgreSQL: the
            // statements' functions are not on the search path.
            probe.interrupt = true;
            if (!handle)
                host_->exec(QStringLiteral("SET search_path TO public"));
        }
        click(w.B_Visualiza);
        // Switched off right after the run, or the handler would also interrupt the statements
        // that follow.
        probe.interrupt = false;
        if (c.failing && !handle) {
            QSqlDatabase db = host_->database();
            // Prepares the session again after its search path was narrowed to public.
            server::prepareConnection(db);
        }
        EXPECT_EQ(seen_.previews, c.previews);
        EXPECT_EQ(int(seen_.messages.size()), c.messages);
        EXPECT_EQ(seen_.failures.size(), c.failures) << seen_.failures.join(u'\n').toStdString();
        // Null means that as many cursors were restored as were set, also after the failed
        // statement.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(cursorsInHooks, 0);
        if (handle) {
            // Without this check the next one would hold trivially, as 0 equals 0, if the handler
            // had not been called.
            EXPECT_GT(probe.steps, 0);
            EXPECT_EQ(probe.waitingSteps, probe.steps);
        }
    }
    // The handler points to a local object, while the connection lives on until TearDown, so it is
    // taken off before probe goes out of scope.
    if (handle)
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
}

} // namespace

// --- the date editor on its own ---------------------------------------------------------

TEST(DateEditor, AnEmptyEditorFillsFromItsFirstPlaceWhereverItIsClickedOrPasted) {
    // Needs neither database nor fixture: a bare window is enough to give the editor focus and
    // mouse events. The window owns the editor.
    QWidget window;
    auto* editor = new income::TDateEdit(&window);
    editor->setGeometry(10, 10, 122, 21);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Typed after a click at the start, the middle or the end of an empty editor.
    for (int x : {3, 60, 115}) {
        SCOPED_TRACE(x);
        editor->clearDate();
        // The click then has to bring the focus itself, as it does when a user enters the editor
        // with the mouse.
        editor->clearFocus();
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(x, 10));
        QTest::keyClicks(editor, QStringLiteral("01012025"));
        EXPECT_EQ(editor->text(), QStringLiteral("01/01/2025"));
        EXPECT_EQ(editor->date(), QDate(2025, 1, 1));
    }

    // Pasted with Ctrl+V into an empty editor, caret anywhere.
    const struct {
        // The shown results give the rules. Surrounding spaces are dropped and single digits
        // padded, a part of a date fills its places, and a text without a date or with nine digits
        // is refused whole, not cut to eight.
        const char* clipboard;
        const char* shows;
    } pastes[] = {
        {"01/01/2025", "01/01/2025"}, {"01012025", "01/01/2025"}, {" 1/2/2025 ", "01/02/2025"},
        {"3112", "31/12/____"},       {"janeiro", "__/__/____"},  {"010120251", "__/__/____"},
    };
    for (const auto& p : pastes) {
        SCOPED_TRACE(p.clipboard);
        editor->clearDate();
        editor->setFocus();
        // In the middle of the mask, so a paste that began at the caret would put the digits in
        // the wrong places.
        editor->setCursorPosition(5);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(p.clipboard));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        // displayText() keeps the mask's blanks as underscores, which makes half-filled dates
        // comparable.
        EXPECT_EQ(editor->displayText(), QString::fromLatin1(p.shows));
    }

    // A separator typed after one digit of the day or the month completes it.
    const struct {
        // A separator completes the day or the month: "1/" becomes "01/". After two digits it adds
        // nothing, leading and doubled ones are ignored, and the year is not completed, so
        // "1/3/25/" stays at 25__.
        const char* typed;
        const char* shows;
    } typings[] = {
        {"1/3/2025", "01/03/2025"},  {"01/03/2025", "01/03/2025"}, {"1.12.2025", "01/12/2025"},
        {"15-3-2025", "15/03/2025"}, {"/1//3/2025", "01/03/2025"}, {"01032025", "01/03/2025"},
        {"1/3/", "01/03/____"},      {"1/3/25/", "01/03/25__"},
    };
    for (const auto& t : typings) {
        SCOPED_TRACE(t.typed);
        editor->clearDate();
        editor->setFocus();
        editor->setCursorPosition(0);
        QTest::keyClicks(editor, QString::fromLatin1(t.typed));
        EXPECT_EQ(editor->displayText(), QString::fromLatin1(t.shows));
    }
    // Typed over a date already there, separators and all, from its first place.
    const struct {
        const char* typed;
        const char* shows;
    } overTyped[] = {{"31/12/2024", "31/12/2024"}, {"1/3/2024", "01/03/2024"}, {"01032024", "01/03/2024"}};
    for (const auto& t : overTyped) {
        SCOPED_TRACE(t.typed);
        // Each case starts from a full date, so a digit has to replace the one under the caret
        // rather than be rejected by a full mask.
        editor->setDate(QDate(2025, 12, 31));
        editor->setFocus();
        editor->setCursorPosition(0);
        QTest::keyClicks(editor, QString::fromLatin1(t.typed));
        EXPECT_EQ(editor->displayText(), QString::fromLatin1(t.shows));
    }

    // Alt+Down and F4 open the calendar.
    for (auto [key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
        editor->setFocus();
        QTest::keyClick(editor, key, Qt::KeyboardModifiers(mods));
        // The calendar must exist before it can be asked for its visibility, hence the fatal
        // check.
        ASSERT_NE(editor->calendar(), nullptr);
        EXPECT_TRUE(editor->calendar()->isVisible());
        // Hidden again so that the second key has to open it by itself.
        editor->calendar()->hide();
    }
}

// "Colunas" sits below the cost-object box with the period alone first; the
// choice is remembered with the period.
TEST_P(IncomeWindow, ColumnsChoiceIsBelowTheCostObjectBoxAndRemembered) {
    auto& w = open();
    EXPECT_EQ(w.LblColunas->text(), QStringLiteral("Colunas"));
    // Positions are compared with each other and with the window's height, not with fixed pixels.
    EXPECT_GE(w.CbxColunas->geometry().top(), w.ChkBxQuebrarObjetoCusto->geometry().bottom());
    EXPECT_EQ(w.CbxColunas->geometry().left(), w.ChkBxQuebrarObjetoCusto->geometry().left());
    EXPECT_LE(w.CbxColunas->geometry().bottom(), w.height());
    QStringList items;
    for (int i = 0; i < w.CbxColunas->count(); ++i)
        items << w.CbxColunas->itemText(i);
    // The order is part of the check, because other tests and the settings choose by index: 0 the
    // period alone, 1 the previous period, 2 the same period a year before, 3 by month, 4 by
    // quarter.
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("Período"), QString::fromUtf8("Comparar com período anterior"),
                                  QString::fromUtf8("Comparar com o mesmo período do ano anterior"),
                                  QString::fromUtf8("Mês a mês"), QString::fromUtf8("Trimestre a trimestre")}));
    EXPECT_EQ(w.CbxColunas->currentIndex(), 0);
    // Each choice shows whole in the closed list, beside its arrow.
    QStyleOptionComboBox option;
    // Fills in size, font and state from the widget, so that the style reports the text area of
    // this very combo box, without its frame and arrow.
    option.initFrom(w.CbxColunas);
    const QRect text = w.CbxColunas->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, w.CbxColunas);
    for (const QString& item : items)
        EXPECT_LE(w.CbxColunas->fontMetrics().horizontalAdvance(item), text.width()) << item.toStdString();

    // Ends with 0, the default, to show that going back to it is stored too and does not leave the
    // earlier choice in place.
    for (int choice : {3, 2, 0}) {
        SCOPED_TRACE(choice);
        typePeriod(QStringLiteral("01012025"), QStringLiteral("31032025"));
        window_->CbxColunas->setCurrentIndex(choice);
        click(window_->B_Sair);
        delete window_;
        window_ = nullptr;
        auto& next = open();
        EXPECT_EQ(next.CbxColunas->currentIndex(), choice);
        EXPECT_EQ(next.Edt_DataFinal->date(), QDate(2025, 3, 31));
    }
}

// A column heading is a few lines in one text: whether one of them is this.
bool headingShown(const QStringList& texts, const QString& line) {
    for (const QString& t : texts)
        if (t.split(u'\n').contains(line))
            return true;
    return false;
}

// Each choice shows the report in columns in the preview: a heading per
// period and every column's net profit, the one of a run of that period.
TEST_P(IncomeWindow, ColumnsRunShowsEveryPeriodInThePreview) {
    const struct {
        // For the year 2025 the comparisons have two columns, the months 12 and one more for the
        // total, and the quarters 4 and one more: 2, 2, 13 and 5.
        int choice;
        int columns;
        const char* heading; // what only this kind of report shows
    } cases[] = {
        {1, 2, "Variação"}, {2, 2, "Variação %"}, {3, 13, "Total"}, {4, 5, "Total"}};
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    // The expected running count, raised once per run, because seen_ is not reset between the
    // cases.
    int previews = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        w.CbxColunas->setCurrentIndex(c.choice);
        click(w.B_Visualiza);
        ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
        ASSERT_EQ(seen_.previews, ++previews);
        ASSERT_NE(w.columnRuns(), nullptr);
        ASSERT_EQ(w.columnRuns()->count(), c.columns);
        const QStringList all = texts();
        EXPECT_TRUE(headingShown(all, QString::fromUtf8(c.heading)));
        for (int col = 0; col < c.columns; ++col) {
            // Looks for the column's start date inside the page texts, since a heading holds
            // several lines in one text.
            const QString heading = all.filter(w.columnRuns()->period(col).start.toString(QStringLiteral("dd/MM/yyyy")))
                                        .join(u' ');
            EXPECT_FALSE(heading.isEmpty()) << col;
            // A column without rows has no net profit to compare; its heading was still required
            // above.
            if (!w.columnRuns()->hasData(col))
                continue;
            // Computes the same period by itself, over the same database alias and without cost
            // objects, so a column is checked against an independent single run.
            income::IncomeFigures separate(QStringLiteral("Data_Base"));
            ASSERT_TRUE(separate.run({1, w.columnRuns()->period(col).start.startOfDay(),
                                      w.columnRuns()->period(col).end.startOfDay(), false}));
            EXPECT_TRUE(all.contains(brazilian(separate.netProfit().field(QStringLiteral("LUCRO_LIQUIDO")).asFloat())))
                << col;
        }
    }
    // Back to the period alone: the single report again.
    w.CbxColunas->setCurrentIndex(0);
    click(w.B_Visualiza);
    ASSERT_EQ(seen_.previews, ++previews);
    EXPECT_TRUE(texts().contains(QStringLiteral("01/01/2025 a 31/12/2025")));
    EXPECT_FALSE(headingShown(texts(), QStringLiteral("Total")));
}

// More than twelve parts: a clear message and no run.
TEST_P(IncomeWindow, ASplitOfMoreThanTwelvePartsIsRefused) {
    auto& w = open();
    // Two full years make 24 months, twice the limit.
    typePeriod(QStringLiteral("01012024"), QStringLiteral("31122025"));
    w.CbxColunas->setCurrentIndex(3);
    click(w.B_Visualiza);
    ASSERT_EQ(seen_.messages.size(), 1u);
    EXPECT_TRUE(seen_.messages[0].text.contains(QStringLiteral("mais de 12 meses")))
        << seen_.messages[0].text.toStdString();
    EXPECT_TRUE(seen_.failures.isEmpty());
    EXPECT_EQ(seen_.previews, 0);
    // Still null, so the split was refused before the runs of the columns were created.
    EXPECT_EQ(w.columnRuns(), nullptr);
}

// The documents behind a figure: the window lists them as they are scrolled
// into view, its footer total is the figure, a title click sorts, Enter and a
// double click show the whole line, "Localizar" finds a document, and a
// figure without documents says so.
TEST_P(IncomeWindow, TheDetailWindowListsTheDocumentsOfAFigureAndItsFooterIsTheFigure) {
    using income::window::TF_DetalheDemonstrativo;
    // Calculated without the income window. The sales figure found here is what the detail
    // window's footer has to match.
    income::IncomeFigures figures;
    income::RunParameters run{1, QDate(2025, 1, 1).startOfDay(), QDate(2025, 12, 31).startOfDay(), false};
    ASSERT_TRUE(figures.run(run));
    const double sales = figures.grossProfit().field(QStringLiteral("RECEITAS_VENDAS")).asFloat();
    income::DetailRequest request;
    request.item = QStringLiteral("RECEITAS_VENDAS");
    request.company = 1;
    request.periodStart = run.periodStart;
    request.periodEnd = run.periodEnd;

    TF_DetalheDemonstrativo* w = nullptr;
    app::Application::instance().createForm(w);
    // Deletes the window at the end of the test, also when a fatal check returns early.
    const std::unique_ptr<TF_DetalheDemonstrativo> owner(w);
    // The second argument passes on where the figures were read from, so that the documents can be
    // taken from the matching source.
    w->Abrir(request, !figures.readDerived(), QStringLiteral("EMPRESA UM"));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Receitas de Vendas - EMPRESA UM - 01/01/2025 a 31/12/2025"));
    grid::DataGrid* g = w->Grid;
    const int valor = g->columnOfField(QStringLiteral("VALOR"));
    EXPECT_EQ(g->footerText(valor), QStringLiteral("Total: ") + brazilian(sales));
    EXPECT_FALSE(w->lbVazio->isVisible());
    // Only what was scrolled into view is read.
    const qint64 lines = w->Total().lines;
    // Makes the next check meaningful: with few lines the grid could read them all for a single
    // screen.
    ASSERT_GT(lines, 300);
    EXPECT_LT(g->dataset()->recordCount(), lines);

    // Enter on a row: the whole line.
    g->setFocus();
    // Moves from the first row to row 1, which is the row compared below.
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_EQ(seen_.messages.size(), 1U);
    EXPECT_EQ(seen_.messages.back().caption, QStringLiteral("Linha do documento"));
    const int row = g->currentIndex().row();
    EXPECT_EQ(row, 1);
    const QString number = g->cellText(row, g->columnOfField(QStringLiteral("NUMERO")));
    EXPECT_TRUE(seen_.messages.back().text.contains(QStringLiteral("Número: ") + number)) << number.toStdString();
    EXPECT_TRUE(seen_.messages.back().text.contains(QStringLiteral("Ramo do demonstrativo: VENDAS")));
    EXPECT_TRUE(seen_.messages.back().text.contains(QStringLiteral("Linha do documento:\n    Titulo ")))
        << seen_.messages.back().text.toStdString();
    // A double click on a cell does the same.
    const QRect cell = g->visualRect(g->model()->index(2, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    // One more message, not two: the single click sent before the double click must open nothing.
    EXPECT_EQ(seen_.messages.size(), 2U);

    // A click on the counterpart's title sorts by it; the total stays.
    const int contraparte = g->columnOfField(QStringLiteral("CONTRAPARTE"));
    QHeaderView* header = g->horizontalHeader();
    // The click is aimed at the middle of the title, away from the edges where a header lets
    // columns be resized. The viewport position takes horizontal scrolling into account.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(contraparte) + header->sectionSize(contraparte) / 2,
                             header->height() / 2));
    ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
    QStringList shown;
    // Forty rows are enough to show the order, and are compared with a sorted copy of themselves.
    for (int r = 0; r < 40; ++r)
        shown << g->cellText(r, contraparte);
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);
    EXPECT_EQ(g->footerText(valor), QStringLiteral("Total: ") + brazilian(sales));

    // "Localizar" moves to a counterpart further down; a text that no line has is told.
    TF_DetalheDemonstrativo::setAsker([](QWidget*, QString* text) {
        *text = QStringLiteral("cliente 2");
        return true;
    });
    // The search text came in small letters and the match is in capitals, so the search ignores
    // case. The hook answers in place of the input dialog, and true means that the user confirmed.
    QTest::mouseClick(w->B_Localiza, Qt::LeftButton);
    EXPECT_TRUE(g->cellText(g->currentIndex().row(), contraparte).startsWith(QStringLiteral("CLIENTE 2")));
    TF_DetalheDemonstrativo::setAsker([](QWidget*, QString* text) {
        *text = QStringLiteral("ninguem");
        return true;
    });
    QTest::mouseClick(w->B_Localiza, Qt::LeftButton);
    // Static like the other hooks, so it is emptied before a fatal check could leave it set.
    TF_DetalheDemonstrativo::setAsker({});
    // The earlier two came from Enter and the double click, so the successful search added none.
    ASSERT_EQ(seen_.messages.size(), 3U);
    EXPECT_EQ(seen_.messages.back().text, QStringLiteral("Nenhum documento com \"ninguem\"."));

    // A figure without documents: no lines, a total of 0, and a word saying so.
    request.item = QStringLiteral("DEVOLUCAO_VENDAS");
    // A year beyond the demo documents, asked for in the same window, which also shows that a
    // second request replaces the first one's lines and total.
    request.periodStart = QDate(2030, 1, 1).startOfDay();
    request.periodEnd = QDate(2030, 12, 31).startOfDay();
    w->Abrir(request, !figures.readDerived());
    EXPECT_EQ(g->dataset()->recordCount(), 0);
    EXPECT_EQ(g->footerText(valor), QStringLiteral("Total: 0,00"));
    EXPECT_TRUE(w->lbVazio->isVisible());
    // Called while the window still exists; owner deletes it only afterwards.
    w->runDestroyHandlers();
}

// The income report's figures are links in the preview: a double click on
// the sales opens their documents, whose footer is the figure.
TEST_P(IncomeWindow, AFigureInThePreviewOpensItsDocuments) {
    // The links are in the real preview's viewer, which the runner from SetUp does not open.
    framework::installPreviewWindow();
    auto& w = open();
    typePeriod(QStringLiteral("01012025"), QStringLiteral("31122025"));
    QStringList targets;
    QString detailTitle, detailFooter;
    bool clicked = false;
    QTimer watch;
    watch.setInterval(20);
    // Works in turns, one per tick. The first ready tick collects the links and starts the double
    // click, later ticks read and close the detail window, and a tick that then finds only the
    // preview closes that too.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The detail window, once open: read it and close it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<income::window::TF_DetalheDemonstrativo*>(top); d && d->isVisible()) {
                // Title and total are copied before the window is closed.
                detailTitle = d->windowTitle();
                detailFooter = d->Grid->footerText(d->Grid->columnOfField(QStringLiteral("VALOR")));
                d->B_Sair->click();
                return;
            }
        framework::TF_Preview* p = framework::F_Preview;
        if (!p || !p->isVisible() || !p->ppViewer1->document() || !p->ppViewer1->document()->isComplete())
            return;
        report::ReportViewer* v = p->ppViewer1;
        // Reached when the double click was already sent and no detail window is visible, so the
        // preview can go and the run can end.
        if (clicked) {
            p->B_Sair->click();
            return;
        }
        // A link holds a target and optional keys; linkParts() separates them, and the target is
        // the name of the figure.
        for (int i = 0; i < v->linkCount(); ++i)
            targets << report::linkParts(v->linkAt(i)).target;
        const int sales = int(targets.indexOf(QStringLiteral("RECEITAS_VENDAS")));
        // Without the link there is nothing to click. The preview is closed so that the test fails
        // in its checks instead of waiting for the timeout.
        if (sales < 0) {
            p->B_Sair->click();
            return;
        }
        clicked = true;
        // From a timer of its own: the detail window's modal loop runs in
        // that click, and this watch must go on firing to close it.
        QTimer::singleShot(0, v, [v, sales] {
            // The rectangle is taken when the click is sent, in the coordinates of the viewport
            // that receives it.
            const QPoint at = v->linkRect(sales).center();
            QTest::mouseClick(v->pageViewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(v->pageViewport(), Qt::LeftButton, {}, at);
        });
    });
    watch.start();
    // Closes a preview that got stuck, for instance when the expected window does not open, so the
    // click below returns in the end.
    QTimer::singleShot(60000, [] {
        if (framework::F_Preview)
            framework::F_Preview->close();
    });
    click(w.B_Visualiza);
    // Stopped before the checks, as the timer refers to the locals of this test.
    watch.stop();
    ASSERT_TRUE(seen_.failures.isEmpty()) << seen_.failures.join(u'\n').toStdString();
    // Every figure of the first page that comes from documents is a link.
    for (const char* item : {"RECEITAS_VENDAS", "DEVOLUCAO_VENDAS", "COMPRAS", "ESTOQUE_FINAL", "JUROS_COBRADOS",
                             "AJUSTES_CC", "SALDO"})
        EXPECT_TRUE(targets.contains(QLatin1String(item))) << item;
    EXPECT_TRUE(detailTitle.startsWith(QStringLiteral("Receitas de Vendas - "))) << detailTitle.toStdString();
    EXPECT_TRUE(detailTitle.endsWith(QStringLiteral("01/01/2025 a 31/12/2025")));
    // The documents' total has to equal the figure that was clicked, taken here from the query
    // behind the report.
    EXPECT_EQ(detailFooter, QStringLiteral("Total: ") +
                                brazilian(w.Qr_LucroBrutoAtualizado->field(QStringLiteral("RECEITAS_VENDAS")).asFloat()));
}

TEST(DetailLinks, ALinkOfTheReportBecomesTheRequestOfItsFigure) {
    // Company 2, March 2025, by cost object: what a link does not say is taken over from these
    // parameters of the run.
    income::RunParameters run{2, QDate(2025, 3, 1).startOfDay(), QDate(2025, 3, 31).startOfDay(), true};
    const auto group = income::window::pedidoDoVinculo(
        QStringLiteral("COMPRAS;CODIGO_FAMILIA=3;CODIGO_GRUPO=14"), run);
    EXPECT_EQ(group.item, QStringLiteral("COMPRAS"));
    EXPECT_EQ(group.company, 2);
    EXPECT_EQ(group.periodEnd, run.periodEnd);
    EXPECT_TRUE(group.byGroup);
    // The keys become 64-bit numbers in a QVariant, so the type has to match as well as the value.
    EXPECT_EQ(group.family, QVariant(qlonglong(3)));
    EXPECT_EQ(group.group, QVariant(qlonglong(14)));
    const auto loose = income::window::pedidoDoVinculo(QStringLiteral("RECEITAS_VENDAS;CODIGO_FAMILIA=;CODIGO_GRUPO="), run);
    // A key that is present but empty still narrows the request: it asks for the documents without
    // family and group. A missing key would ask for the figure over the whole range.
    EXPECT_TRUE(loose.byGroup);
    EXPECT_TRUE(loose.family.isNull() && loose.group.isNull());
    const auto account = income::window::pedidoDoVinculo(QStringLiteral("SALDO;CODIGO_EMPENHO=300;CODIGO_OBJETO_CUSTO="), run);
    // Both keys are present and the run was split by cost object, so the request is narrowed by
    // both; the empty cost object is null, the one for documents that have none.
    EXPECT_TRUE(account.byAccount && account.byCostObject);
    EXPECT_EQ(account.account, 300);
    EXPECT_TRUE(account.costObject.isNull());
    // The same link now gives a request for the whole account: the cost-object key counts only
    // when the run itself was split that way.
    run.byCostObject = false;
    const auto whole = income::window::pedidoDoVinculo(QStringLiteral("SALDO;CODIGO_EMPENHO=300;CODIGO_OBJETO_CUSTO="), run);
    EXPECT_FALSE(whole.byCostObject);
    const auto total = income::window::pedidoDoVinculo(QStringLiteral("SALDO"), run);
    // A bare target stands for the total of the figure, with no narrowing.
    EXPECT_FALSE(total.byAccount || total.byGroup);
}
