// The error window on both engines: the server's text for a failure, the
// inconsistency path with its two server blocks, the copy command, and the
// inconsistency window with its report from fixture rows.
#include "c_erro.h"
#include "test_databases.h"
#include "u_processar_contabilizacao_inconsistencia.h"

#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "framework/print/c_print_form5.h"
#include "grid/data_grid.h"
#include "report/prepared_document.h"
#include "report/report_generator.h"
#include "report/report_template.h"
#include "talmo/server/server.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSqlDriver>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace talmo;
using framework::TF_Erro;
using framework::TF_ProcessarContabilizacaoInconsistencia;

namespace {

// The same value is given to installSchema and later to set_role, so the host session can take on
// its role on the engine that asks for a password.
const QString kRolePassword = QStringLiteral("T3HZB2AEYOXUD0ZH7314602582QJV");

// What the error window showed, each time it was shown.
struct Shown {
    QString memo;
    QString technical;
};

// Closes the modal window once it shows and notes what it showed.
struct ModalCloser {
    // Translate blocks while its modal window is open, so the timer does its work from inside that
    // nested event loop. Create the closer before the call that opens the window; created
    // afterwards it would come too late, and the test would hang.
    ModalCloser() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Ticks before or between modal windows find nothing and are skipped.
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            // The name and the row count are read before close(), because closing ends the modal
            // loop and may release the window. A second window, or one that stays open, adds
            // another entry, which the tests notice because they compare the whole list.
            seen << w->objectName();
            // Other modal windows leave their name but no row count.
            if (auto* list = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w))
                gridRows << list->cxGrid1->model()->rowCount();
            w->close();
        });
        timer.start();
    }
    // The timer is the sender of the connection, so the lambda and its captured this end together
    // with the struct.
    QTimer timer;
    QStringList seen;
    QList<int> gridRows;
};

// Replacements of the server's functions, to make them fail or answer null.
enum class Answer { Null, Zero, Fail };

// One callback serves every replaced function. What it answers comes from the user data pointer
// given at registration, so that Answer must live as long as the function can be called.
void sqliteAnswer(sqlite3_context* context, int, sqlite3_value**) {
    switch (*static_cast<Answer*>(sqlite3_user_data(context))) {
    case Answer::Null:
        sqlite3_result_null(context);
        break;
    case Answer::Zero:
        sqlite3_result_int(context, 0);
        break;
    case Answer::Fail:
        // The length -1 makes SQLite read up to the terminating zero. The words equal those raised
        // by the PostgreSQL replacement, so one expectation fits both engines.
        sqlite3_result_error(context, "função substituída falhou", -1);
        break;
    }
}

// Each test gets its own scratch database with two connections. admin installs the schema and
// changes server objects, while host runs with the application's role, and the error window's
// lookups go through it by way of database.
class ErroTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        scratch = std::make_unique<talmo::test::ScratchDatabase>(GetParam());
        TALMO_REQUIRE_DB(*scratch);
        server::createDatabase(scratch->url());
        // Registered before the first open, so that neither admin nor host is opened without it.
        data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
        admin = data::Connection::open(scratch->url());
        {
            // The block drops this QSqlDatabase copy at once; Qt expects no copies to be left in
            // use when a connection is removed.
            QSqlDatabase db = admin->database();
            server::installSchema(db, server::InstallOptions{kRolePassword});
        }
        // The one explanation the tests rely on: a text containing "falha de teste" matches the
        // pattern, and {erro} is filled with the failure text.
        admin->exec(QStringLiteral("insert into talmo_adm.mensagem_erro (id, padrao, prioridade, mensagem) "
                                   "values ('teste', '%falha de teste%', 1, 'Explicação do servidor: {erro}')"));
        host = data::Connection::open(scratch->url());
        // On PostgreSQL a real role is taken on with SET ROLE; the other engine does it through a
        // function that wants the password.
        if (host->engine() == data::Engine::PostgreSQL)
            host->exec(QStringLiteral("SET ROLE talmo_user"));
        else
            host->exec(QStringLiteral("select set_role('TALMO_USER', ?) from dual"), {kRolePassword});
        // Company 1 is the session's company. The report tests later switch to 0, which the report
        // header shows as "<Todas>".
        host->exec(QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {1});
        database = std::make_unique<data::Database>();
        database->setAliasName(QStringLiteral("Data_Base"));
        // The handle is a raw pointer and host keeps the ownership, so database has to be closed
        // before host is reset, as TearDown does.
        database->setHandle(host.get());

        erro = std::make_unique<TF_Erro>();
        // With this hook set, Translate returns without a window having to be closed, so tests
        // need no ModalCloser for the error window itself. The texts are copied, and later calls
        // don't change earlier entries.
        TF_Erro::setShowHook([this](TF_Erro& w) { shown.push_back({w.Memo1->toPlainText(), w.sMensagemTecnica}); });
        // Catches plain message boxes. Tests expect the list to stay empty, which shows that the
        // failure went to the error window instead.
        app::Application::instance().setMessageHook([this](const app::MessageRequest& r) {
            messages << r.text;
            return int(app::mrOk);
        });
    }

    void TearDown() override {
        auto& app = app::Application::instance();
        // The hooks belong to the application or to classes, not to this fixture, and their
        // lambdas capture this or test locals. They are cleared first so that none outlives what
        // it refers to.
        app.setFailureHandler({});
        app.setMessageHook({});
        TF_Erro::setShowHook({});
        TF_ProcessarContabilizacaoInconsistencia::setPrintOptionsHook({});
        erro.reset();
        // Windows released with deleteLater are destroyed here, while their connection still
        // exists. Without a running event loop they would otherwise remain.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // SetUp may end before database is created, and googletest still runs TearDown after that.
        if (database)
            database->close();
        database.reset();
        host.reset();
        admin.reset();
    }

    bool postgres() const { return host->engine() == data::Engine::PostgreSQL; }

    // Makes a server function of no argument or one text argument answer as told.
    void replaceFunction(const QString& name, int arguments, Answer answer) {
        // The replacement goes through admin. CREATE OR REPLACE refuses another return type or
        // parameter name, so the signature must repeat the installed one: text and p_texto for the
        // pkg_erro function, integer for the others.
        if (postgres()) {
            const QString schema =
                name.startsWith(QLatin1String("pkg_erro")) ? QStringLiteral("talmo") : QStringLiteral("talmo_fis");
            const QString body = answer == Answer::Null   ? QStringLiteral("begin return null; end")
                                 : answer == Answer::Zero ? QStringLiteral("begin return 0; end")
                                                          : QStringLiteral("begin raise exception 'função substituída "
                                                                           "falhou'; end");
            const QString type =
                name.startsWith(QLatin1String("pkg_erro")) ? QStringLiteral("text") : QStringLiteral("integer");
            // This form of arg() fills its places in one pass, so a percent sign in an inserted
            // text would not be taken for another place.
            admin->exec(QStringLiteral("create or replace function %1.%2(%3) returns %4 language plpgsql as $$ %5 $$")
                            .arg(schema, name, arguments ? QStringLiteral("p_texto text") : QString(), type, body));
            return;
        }
        // SQLite keeps the bare address of the Answer. Allocating it separately keeps that address
        // valid when the vector grows, and replacing a function twice leaves the first Answer in
        // place.
        answers_.push_back(std::make_unique<Answer>(answer));
        const QVariant handle = host->database().driver()->handle();
        // The driver hands out its sqlite3 pointer inside a QVariant, so constData() points to
        // that pointer. SQLite functions belong to one connection, hence the replacement is made
        // on host, and admin does not see it.
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        // SQLite tells functions apart by name and argument count. The count must equal that of
        // the real call, or the installed function would still answer.
        ASSERT_EQ(sqlite3_create_function(db, name.toUtf8().constData(), arguments, SQLITE_UTF8, answers_.back().get(),
                                          &sqliteAnswer, nullptr, nullptr),
                  SQLITE_OK);
    }

    void registerProblem(int empresa, const QString& data, int chave, const QString& especie,
                         const QString& descricao) {
        // The document text is built from the key: key 11 gives "NF 11". PostgreSQL needs the cast
        // to match a date parameter with bound text; SQLite has no date type and takes the ISO
        // text as it is.
        host->exec(QStringLiteral("select registra_pendencia_contabil(?, %1, ?, ?, ?, ?) from dual")
                       .arg(postgres() ? QStringLiteral("cast(? as date)") : QStringLiteral("?")),
                   {empresa, data, chave, especie, QStringLiteral("NF %1").arg(chave), descricao});
    }
    // The table name is joined into the statement, so pass literals. The -1 for a missing row
    // cannot be mistaken for an expected count.
    int count(const QString& table) {
        QSqlQuery q = host->exec(QStringLiteral("select count(*) from ") + table);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Reads through admin, a second connection, and so sees what host has committed rather than
    // work still open there.
    int pending() {
        QSqlQuery q = admin->exec(QStringLiteral("select count(*) from talmo_fis.contabilizacao_pendencia"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Asks the same function over the same connection as the window does, so a replacement made by
    // the test applies here too. A null answer becomes an empty string.
    QString serverAnswer(const QString& raw) {
        QSqlQuery q = host->exec(QStringLiteral("select pkg_erro_mensagem_erro(?) from dual"), {raw});
        return q.next() ? q.value(0).toString() : QString();
    }

    // Members are destroyed in reverse order, so the scratch database outlives the connections
    // even if TearDown left them open.
    std::unique_ptr<talmo::test::ScratchDatabase> scratch;
    std::unique_ptr<data::Connection> admin;
    std::unique_ptr<data::Connection> host;
    std::unique_ptr<data::Database> database;
    std::unique_ptr<TF_Erro> erro;
    std::vector<Shown> shown;
    QStringList messages;
    std::vector<std::unique_ptr<Answer>> answers_;
};

// Each TEST_P below runs once for each engine listed by engines().
INSTANTIATE_TEST_SUITE_P(Engines, ErroTest, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

TEST_P(ErroTest, NormalPathShowsOnlyTheServersText) {
    const QString raw = QStringLiteral("  \nUma falha de teste   na linha\nsegunda linha");
    erro->Translate(nullptr, raw);
    ASSERT_EQ(shown.size(), 1u);
    // The explanation holds the first line that isn't blank, with its three spaces reduced to one,
    // and drops "segunda linha". The technical text keeps the raw input with its leading blanks
    // and line breaks.
    EXPECT_EQ(shown[0].memo, QStringLiteral("Explicação do servidor: Uma falha de teste na linha"));
    EXPECT_EQ(shown[0].technical, raw);

    // The marker in another letter case is no marker; the text reaches the
    // server unchanged, as a bound value.
    for (const QString& other : {QStringLiteral("erro ctb_online 1"), QStringLiteral("Ctb_Online'); drop x; --")}) {
        erro->Translate(nullptr, other);
        // serverAnswer binds the text itself, so equal answers show that the quote in the second
        // case was not read as SQL.
        EXPECT_EQ(shown.back().memo, serverAnswer(other));
        EXPECT_EQ(shown.back().technical, other);
    }
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(ErroTest, NullAnswerShowsAnEmptyWindowAndAFailedLookupTheFixedText) {
    replaceFunction(QStringLiteral("pkg_erro_mensagem_erro"), 1, Answer::Null);
    erro->Translate(nullptr, QStringLiteral("qualquer falha"));
    ASSERT_EQ(shown.size(), 1u);
    // A null answer is still an answer: the memo stays empty and does not fall back to
    // kSemExplicacao, which is kept for a lookup that fails.
    EXPECT_EQ(shown[0].memo, QString());
    EXPECT_EQ(shown[0].technical, QStringLiteral("qualquer falha"));

    // The lookup itself fails: the failure still shows, with both raw texts
    // in the technical information.
    replaceFunction(QStringLiteral("pkg_erro_mensagem_erro"), 1, Answer::Fail);
    erro->Translate(nullptr, QStringLiteral("falha original"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].memo, TF_Erro::kSemExplicacao);
    // The original failure comes first and ends with CR LF; the lookup's own error follows it.
    EXPECT_TRUE(shown[1].technical.startsWith(QStringLiteral("falha original\r\n")))
        << shown[1].technical.toStdString();
    EXPECT_TRUE(shown[1].technical.contains(QStringLiteral("função substituída falhou")))
        << shown[1].technical.toStdString();
    EXPECT_TRUE(erro->informacoesTecnicas().contains(QStringLiteral("função substituída falhou")));
}

TEST_P(ErroTest, InconsistencyPathListsTheRowsAndClearsThemAfterwards) {
    // "A" and "B" are markers. This path must leave the error window's last contents alone, and
    // they are compared again at the end.
    erro->Memo1->setPlainText(QStringLiteral("A"));
    erro->sMensagemTecnica = QStringLiteral("B");
    // The problems belong to companies 1 and 7 while the session is set to 1; the listing is
    // expected to hold both.
    registerProblem(1, QStringLiteral("2025-03-02"), 11, QStringLiteral("NFE"), QStringLiteral("conta inexistente"));
    registerProblem(7, QStringLiteral("2025-03-01"), 12, QStringLiteral("CTE"), QStringLiteral("histórico vazio"));
    {
        ModalCloser closer;
        // The marker may stand in the middle of the text. The path then records the pending
        // problems, lists them in a modal window and clears both tables once it is closed.
        erro->Translate(nullptr, QStringLiteral("ORA-20001: contabilização CTB_ONLINE falhou"));
        EXPECT_EQ(closer.seen, QStringList{QStringLiteral("F_ProcessarContabilizacaoInconsistencia")});
        EXPECT_EQ(closer.gridRows, QList<int>{2});
    }
    EXPECT_TRUE(shown.empty()) << "the error window itself is not shown";
    EXPECT_EQ(count(QStringLiteral("talmo_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(erro->Memo1->toPlainText(), QStringLiteral("A"));
    EXPECT_EQ(erro->sMensagemTecnica, QStringLiteral("B"));
    // The window is released with a deferred delete, which Qt carries out when an event loop takes
    // control again. The test sends it by hand before looking at the global pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(framework::F_ProcessarContabilizacaoInconsistencia, nullptr) << "the window was released";

    // Nothing recorded: no window at all, and the clearing block still runs
    // (it takes the pending row the replaced recording left behind).
    replaceFunction(QStringLiteral("pkg_inconsistencia_contabil_grava_inconsistencia"), 0, Answer::Zero);
    registerProblem(1, QStringLiteral("2025-03-03"), 13, QStringLiteral("NFE"), QStringLiteral("sem conta"));
    {
        ModalCloser closer;
        erro->Translate(nullptr, QStringLiteral("CTB_ONLINE"));
        EXPECT_TRUE(closer.seen.isEmpty());
    }
    EXPECT_EQ(pending(), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_P(ErroTest, FailingRecordingEndsThePathAndIsShownAsAnyFailure) {
    replaceFunction(QStringLiteral("pkg_inconsistencia_contabil_grava_inconsistencia"), 0, Answer::Fail);
    registerProblem(1, QStringLiteral("2025-03-03"), 13, QStringLiteral("NFE"), QStringLiteral("sem conta"));
    // No window is expected here. If one opened all the same, the closer would end it, and the
    // check of seen would fail instead of the test hanging.
    ModalCloser closer;
    EXPECT_THROW(erro->Translate(nullptr, QStringLiteral("x CTB_ONLINE")), DatabaseError);
    EXPECT_TRUE(closer.seen.isEmpty());
    EXPECT_EQ(framework::F_ProcessarContabilizacaoInconsistencia, nullptr) << "no window was created";
    EXPECT_EQ(pending(), 1) << "the clearing block did not run";

    // Through the application's failure handling the recording's failure
    // reaches the user as the server explains it.
    erro->installAsFailureHandler();
    // guard passes the failure to the handler, which calls Translate; the recording then fails
    // too. That second error has no marker, so it takes the normal path and is what the user sees
    // instead of "x CTB_ONLINE".
    app::Application::instance().guard([] { throw Failure(QStringLiteral("x CTB_ONLINE")); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].technical.contains(QStringLiteral("função substituída falhou")))
        << shown[0].technical.toStdString();
    EXPECT_EQ(shown[0].memo, serverAnswer(shown[0].technical));
    EXPECT_TRUE(messages.isEmpty());
}

// The clearing block failing (a lost connection, a lock, missing rights) is
// a failure like any other: it leaves Translate with the listing window
// released and the process alive, and through the failure handling it
// reaches the user as the server explains it.
TEST_P(ErroTest, FailingClearingReachesTheCallerAndTheProcessGoesOn) {
    replaceFunction(QStringLiteral("pkg_inconsistencia_contabil_zera_inconsistencia"), 0, Answer::Fail);
    registerProblem(1, QStringLiteral("2025-03-03"), 13, QStringLiteral("NFE"), QStringLiteral("sem conta"));
    {
        ModalCloser closer;
        // The clearing runs after the listing is closed, so the exception arrives with one window
        // already seen. In the recording's case above the list stays empty.
        EXPECT_THROW(erro->Translate(nullptr, QStringLiteral("x CTB_ONLINE")), DatabaseError);
        EXPECT_EQ(closer.seen, QStringList{QStringLiteral("F_ProcessarContabilizacaoInconsistencia")});
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(framework::F_ProcessarContabilizacaoInconsistencia, nullptr) << "the window was released";
    EXPECT_TRUE(shown.empty());

    erro->installAsFailureHandler();
    {
        // The path opens the listing again before it fails, so guard would block here without a
        // closer.
        ModalCloser closer;
        app::Application::instance().guard([] { throw Failure(QStringLiteral("x CTB_ONLINE")); });
    }
    // The direct call above threw to its caller and showed nothing, so this entry comes from guard
    // alone.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].technical.contains(QStringLiteral("função substituída falhou")))
        << shown[0].technical.toStdString();
    EXPECT_EQ(count(QStringLiteral("dual")), 1) << "the connection still answers";
}

TEST_P(ErroTest, InconsistencyReportFromFixtureRows) {
    // The word and its blank are 15 characters, and 20 times 15 gives 300. That is well above the
    // 250 at which the grid cuts.
    const QString longText = QString(QStringLiteral("inconsistência ")).repeated(20); // 300 characters
    ASSERT_EQ(longText.size(), 300);
    // The rows go in with keys 5, 2, 3, 4, 1, so the expected order can't come about just from
    // insertion.
    registerProblem(7, QStringLiteral("2025-03-02"), 5, QStringLiteral("NFE"), QStringLiteral("quinta"));
    registerProblem(1, QStringLiteral("2025-03-01"), 2, QStringLiteral("NFS"), QStringLiteral("segunda"));
    registerProblem(7, QStringLiteral("2025-03-01"), 3, QStringLiteral("CTE"), longText);
    registerProblem(1, QStringLiteral("2025-03-02"), 4, QStringLiteral("CTE"), QStringLiteral("quarta"));
    registerProblem(1, QStringLiteral("2025-02-28"), 1, QStringLiteral("NFE"), QStringLiteral("primeira"));
    // Recording is called directly instead of through Translate, so nothing clears the rows while
    // the window and its report are examined.
    host->exec(QStringLiteral("select pkg_inconsistencia_contabil_grava_inconsistencia() from dual"));
    host->exec(QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {0});

    TF_ProcessarContabilizacaoInconsistencia* w = nullptr;
    app::Application::instance().createForm(w);
    // createForm sets w and the test takes it over. As a local it is deleted before TearDown
    // closes the connection its query uses.
    std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> owner(w);
    ASSERT_TRUE(w->Q_Inconsistencia->active());

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(w->size(), QSize(885, 560));
    EXPECT_EQ(w->B_Imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(w->B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    const QList<grid::GridColumn> columns = w->cxGrid1->columns();
    ASSERT_EQ(columns.size(), 6);
    const QStringList captions{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"};
    // Five widths for six columns: the width of the description is left unchecked.
    const QList<int> widths{76, 74, 69, 126, 146};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(columns[c].caption, captions[c]);
        if (c < 5) {
            EXPECT_EQ(w->cxGrid1->columnWidth(c), widths[c]) << c;
        }
    }

    // The grid: ordered by date and kind, the description cut to 250.
    const QAbstractItemModel* grid = w->cxGrid1->model();
    ASSERT_EQ(grid->rowCount(), 5);
    QStringList keys;
    for (int r = 0; r < 5; ++r)
        keys << grid->index(r, 2).data().toString();
    // Key 1 is from 28/02. On 01/03 CTE (3) comes before NFS (2), and on 02/03 CTE (4) before NFE
    // (5). The companies run 1, 7, 1, 1, 7, so they play no part in the order.
    EXPECT_EQ(keys, (QStringList{"1", "3", "2", "4", "5"}));
    EXPECT_EQ(grid->index(0, 1).data().toString(), QStringLiteral("28/02/2025"));
    EXPECT_EQ(grid->index(1, 5).data().toString(), longText.left(250));
    EXPECT_EQ(w->cxGrid1->footerText(0), QStringLiteral("Total:5"));

    // The report: header, rows in the same order, the description whole.
    const auto doc = report::generateReport(w->Relatorio());
    QStringList texts;
    for (int i = 0; i < doc->pageCount(); ++i)
        texts += doc->pageTexts(i);
    EXPECT_EQ(doc->pageCount(), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("<Todas>")));
    // The period in the header is today on both ends, whatever the dates of the rows.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_TRUE(texts.contains(today + QStringLiteral(" a ") + today)) << texts.join(u'|').toStdString();
    for (const char* label : {"Relação Inconsistências Contabilização", "Empresa:", "Período:", "Descrição",
                              "Talmo - Sistemas Corporativos - RB", "Emissão:", "Pag.:"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(label))) << label;
    QStringList order;
    for (const QString& t : texts)
        if (QStringList{"primeira", "segunda", "quarta", "quinta"}.contains(t) || t.startsWith(u"inconsist"))
            order << (t.startsWith(u"inconsist") ? QStringLiteral("longa") : t);
    // This is the grid's order 1, 3, 2, 4, 5. Five entries are compared, so later pieces of the
    // long text would not disturb it.
    EXPECT_EQ(order.first(5), (QStringList{"primeira", "longa", "segunda", "quarta", "quinta"}))
        << order.join(u',').toStdString();
    QString printed;
    for (const QString& t : texts)
        if (t.startsWith(u"inconsist"))
            printed += t + u' ';
    // The pieces are joined with a blank and both sides simplified, so the place of a line break
    // doesn't matter but a missing word does.
    EXPECT_EQ(printed.simplified(), longText.simplified()) << "all 300 characters, wrapped";
    EXPECT_TRUE(texts.contains(QStringLiteral("01/03/2025")));

    // Imprime sends the same report to the printer, header values included.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    // Sends the print to a file without a dialog. The lambda refers to the local pdf; TearDown
    // removes the hook.
    TF_ProcessarContabilizacaoInconsistencia::setPrintOptionsHook([&](report::PrintOptions& o) {
        o.showDialog = false;
        o.outputFile = pdf;
    });
    // Spoils the header on purpose: it reads "<Todas>" again afterwards only if the click fills in
    // the header values before printing.
    w->Relatorio().object<report::Label>(QStringLiteral("pplbEmpresa"))->setText(QStringLiteral("-"));
    w->B_Imprime->click();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_EQ(w->Relatorio().object<report::Label>(QStringLiteral("pplbEmpresa"))->text(), QStringLiteral("<Todas>"));
}

// Ctrl+C in the grid copies the current row, cells separated by tabs, the
// description whole; a cut description shows whole in its tool tip.
TEST_P(ErroTest, InconsistencyRowsCopyWholeAndACutDescriptionShowsInATooltip) {
    // Trimming leaves 299 characters, still more than 250, and no blank at the end that
    // simplified() would remove from one side of the comparison.
    const QString longText = QString(QStringLiteral("inconsistência ")).repeated(20).trimmed();
    registerProblem(1, QStringLiteral("2025-03-01"), 2, QStringLiteral("NFS"), QStringLiteral("curta"));
    registerProblem(7, QStringLiteral("2025-03-02"), 3, QStringLiteral("CTE"), longText);
    host->exec(QStringLiteral("select pkg_inconsistencia_contabil_grava_inconsistencia() from dual"));
    host->exec(QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {0});

    TF_ProcessarContabilizacaoInconsistencia* w = nullptr;
    app::Application::instance().createForm(w);
    std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> owner(w);
    w->show();
    // Focus, key input and cell rectangles need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    grid::DataGrid* g = w->cxGrid1;
    ASSERT_EQ(g->model()->rowCount(), 2);
    const struct {
        int row;
        QString description; // whole
        bool tooltip;        // the cell is cut
    } cases[] = {{0, QStringLiteral("curta"), false}, {1, longText, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QStringList cells;
        for (int col = 0; col < 5; ++col)
            cells << g->model()->index(c.row, col).data().toString();
        // The first five cells are expected as displayed. The sixth is the whole description,
        // since the model's display text is cut.
        cells << c.description;
        g->setFocus();
        // The current cell is the date, yet the whole row is expected on the clipboard.
        g->setCurrentIndex(g->model()->index(c.row, 1));
        // Cleared so that the previous row's text can't pass for this one.
        QApplication::clipboard()->clear();
        QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), cells.join(u'\t'));

        QToolTip::hideText();
        const QRect cell = g->visualRect(g->model()->index(c.row, 5));
        // The help event is sent straight to the viewport, so the test doesn't depend on the mouse
        // or on the hover delay.
        QHelpEvent help(QEvent::ToolTip, cell.center(), g->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(g->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible(), c.tooltip);
        if (c.tooltip) {
            // The tip is rich text. QTextDocument gives back its plain words, and simplified()
            // removes the line breaks.
            QTextDocument shown;
            shown.setHtml(QToolTip::text());
            EXPECT_EQ(shown.toPlainText().simplified(), c.description);
        }
    }
    QToolTip::hideText();
}

TEST(ErroWindow, CopyPutsTheFiveLinesOnTheClipboardByteForByte) {
    TF_Erro erro;
    erro.Memo1->setPlainText(QStringLiteral("Primeira linha\nsegunda"));
    erro.sMensagemTecnica = QStringLiteral("ORA-01476: divisor é zero");
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    erro.Copiarinformaestcnicas1->trigger();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The line break inside the memo stays a bare LF, while the lines added around it end in CR
    // LF. The literal is split after \xa9 because a hex escape takes in all hex digits that
    // follow, and the c of "cnica" is one.
    const QByteArray expected = "****** Mensagem Exibida ******\r\n"
                                "Primeira linha\nsegunda\r\n"
                                "\r\n"
                                "****** Mensagem T\xc3\xa9"
                                "cnica ******\r\n"
                                "ORA-01476: divisor \xc3\xa9 zero\r\n";
    EXPECT_EQ(mime->data(QStringLiteral("text/plain")), expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(expected));
}

// The menu names its shortcut in the user's language; both Enter keys close.
TEST(ErroWindow, TheMenuNamesItsShortcutInTheUsersLanguage) {
    const struct {
        const char* locale; // Qt's catalogue; empty: Qt's English
        const char* shown;
    } cases[] = {{"pt_BR", "Enter"}, {"es", "Intro"}, {"", "Enter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Declared before the window and therefore destroyed after it. The key name is looked up
        // when toString runs, so the catalogue must be installed by then.
        QTranslator qt;
        if (*c.locale) {
            ASSERT_TRUE(qt.load(QStringLiteral("qtbase_") + QLatin1String(c.locale),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
            QCoreApplication::installTranslator(&qt);
        }
        TF_Erro erro;
        // What the menu writes after the caption.
        EXPECT_EQ(erro.Fechar1->shortcut().toString(QKeySequence::NativeText), QString::fromUtf8(c.shown));
        // Removed within the round, so the next language starts without this catalogue.
        QCoreApplication::removeTranslator(&qt);
        // Qt has separate codes for the main Return key and the keypad's Enter, and a shortcut on
        // one does not react to the other.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            erro.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&erro));
            // Sent to the memo, the place where a text editor could otherwise take the key for
            // itself.
            QTest::keyClick(erro.Memo1, key);
            EXPECT_FALSE(erro.isVisible()) << key;
        }
    }
}

TEST(ErroWindow, SilentAbortShowsNothing) {
    TF_Erro erro;
    int shownCount = 0;
    TF_Erro::setShowHook([&](TF_Erro&) { ++shownCount; });
    erro.installAsFailureHandler();
    // From a report window's handler, as a run that found no data ends.
    framework::TF_Print_Form5 window;
    // Qt does not support exceptions passing through its signal delivery, so bindClick has to
    // catch this one before click() returns.
    window.bindClick(window.B_Imprime, [](QObject*) { throw SilentAbort(); });
    window.B_Imprime->click();
    app::Application::instance().guard([] { throw SilentAbort(); });
    EXPECT_EQ(shownCount, 0);
    // The show hook counts into a local variable, so both hooks are removed before the test ends.
    app::Application::instance().setFailureHandler({});
    TF_Erro::setShowHook({});
}

TEST(ErroWindow, ShowsCentredOverTheFailingWindowAndModal) {
    TF_Erro erro;
    EXPECT_EQ(erro.size(), QSize(479, 208));
    EXPECT_TRUE(erro.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(erro.Memo1->geometry(), QRect(159, 71, 305, 90));
    EXPECT_EQ(erro.SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    EXPECT_EQ(erro.Image2->geometry(), QRect(164, 14, 53, 57));
    QDialog failing;
    failing.setGeometry(100, 120, 600, 400);
    failing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&failing));
    // The error window centres over the window that is active when the failure occurs.
    failing.activateWindow();
    QRect where;
    bool modal = false;
    int result = -1;
    // Fires inside the modal loop that Translate starts, the one moment when position and modality
    // can be read. The click then ends the loop and lets Translate return.
    QTimer::singleShot(20, [&] {
        where = erro.frameGeometry();
        modal = QApplication::activeModalWidget() == &erro;
        erro.SpeedButton1->click();
    });
    // No database: the lookup fails and the fixed text shows.
    erro.Translate(nullptr, QStringLiteral("falha sem banco"));
    result = erro.result();
    EXPECT_TRUE(modal);
    EXPECT_EQ(result, int(app::mrOk));
    // The sum of both distances may be 2 pixels: a window 479 wide has no exact centre over one
    // 600 wide.
    EXPECT_LE((where.center() - failing.frameGeometry().center()).manhattanLength(), 2)
        << where.x() << "," << where.y();
    EXPECT_EQ(erro.Memo1->toPlainText(), TF_Erro::kSemExplicacao);
    EXPECT_FALSE(erro.isVisible());

    // Enter in the memo closes it too (the shortcut of "Fechar").
    bool focused = false;
    QTimer::singleShot(20, [&] {
        focused = erro.Memo1->hasFocus();
        QTest::keyClick(erro.Memo1, Qt::Key_Return);
    });
    // If Enter didn't close the window, Translate would not return; done(-1) ends it, and the
    // result check then fails. With erro as context the timer is dropped along with it.
    QTimer::singleShot(2000, &erro, [&] { erro.done(-1); }); // a safety net, not a measure
    erro.Translate(nullptr, QStringLiteral("outra falha"));
    EXPECT_TRUE(focused);
    EXPECT_EQ(erro.result(), int(app::mrOk));
}

} // namespace
