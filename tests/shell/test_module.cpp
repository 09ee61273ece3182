// The module as a host sees it: loaded with dlopen, driven through its
// exports, on both engines.
#include "app/application.h"
#include "c_erro.h"
#include "data/connection.h"
#include "data/query.h"
#include "talmo/server/server.h"
#include "shell/module.h"
#include "shell/u_talmo.h"
#include "test_databases.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace talmo;
using talmo::test::ScratchDatabase;

namespace {

// Used for the environment variable, the schema installation and the host's set_role call. The
// three have to agree, or taking the role with a password is refused.
const QString kRolePassword = QStringLiteral("T3HZB2AEYOXUD0ZH7314602582QJV");

// Entry points looked up by name in the loaded library. Connections cross this boundary as plain
// integers, so callers cast the pointer themselves. The handle stays open after LibExit because
// TearDown still calls sessionInfo through it.
struct ModuleExports {
    void* handle = nullptr;
    void (*dbSync)(std::uintptr_t, std::uintptr_t, std::uintptr_t) = nullptr;
    void (*show)(std::uintptr_t, std::uint8_t) = nullptr;
    void (*libExit)() = nullptr;
    std::size_t (*sessionInfo)(char*, std::size_t) = nullptr;
};
ModuleExports module;

// Loads the module once before the first test and runs LibExit after the last one. All tests
// therefore share one data module, one error window and one set of search dialogs, and what a test
// changes in them lasts until something resets it.
class ModuleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("TALMO_ROLE_PASSWORD", kRolePassword.toUtf8());
        const QString path = QDir(qEnvironmentVariable("TALMO_BIN_DIR")).filePath(QStringLiteral("libtalmo_dre.so"));
        // RTLD_NOW makes an unresolved symbol fail here, with a dlerror text, and not at the first
        // call. RTLD_LOCAL keeps the library's symbols out of the global lookup, so the exports
        // are reached through dlsym.
        module.handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module.handle, nullptr) << dlerror();
        module.dbSync = reinterpret_cast<decltype(module.dbSync)>(dlsym(module.handle, "DBSync"));
        module.show =
            reinterpret_cast<decltype(module.show)>(dlsym(module.handle, "Ex_F_RDemonstrativoResultadoExercicio"));
        module.libExit = reinterpret_cast<decltype(module.libExit)>(dlsym(module.handle, "LibExit"));
        module.sessionInfo = reinterpret_cast<decltype(module.sessionInfo)>(dlsym(module.handle, "TalmoSessionInfo"));
        ASSERT_TRUE(module.dbSync && module.show && module.libExit && module.sessionInfo);
        // The test answers the module's dialogs.
        app::Application::instance().setMessageHook([this](const app::MessageRequest& r) {
            // Recording the text and answering at once keeps a message from waiting for a click
            // that no one will make.
            messages << r.text;
            return int(app::mrOk);
        });
    }
    void TearDown() override {
        // Has to come after all tests, since the data module and the error window are gone from
        // here on. The checks that follow depend on that state.
        module.libExit();
        EXPECT_EQ(shell::DataModule_Library, nullptr);
        EXPECT_EQ(shell::F_Erro, nullptr);
        // The handler DBSync installed stays; with the error window freed a
        // failure falls back to the plain message.
        messages.clear();
        // guard catches what the callable throws and reports it. The list was emptied just before,
        // so exactly one text proves that the failure was reported once and by message only.
        app::Application::instance().guard([] { throw Failure(QStringLiteral("depois do LibExit")); });
        EXPECT_EQ(messages, QStringList{QStringLiteral("depois do LibExit")});
        app::Application::instance().setFailureHandler({});
        for (QDialog* search : {shell::F_PesquisaGlobal, shell::F_PesquisaGlobal2, shell::F_PesquisaGlobal5,
                                shell::F_PesquisaGlobal5Report})
            EXPECT_EQ(search, nullptr);
        // The diagnostic refuses to run on the freed data module.
        char buffer[64];
        EXPECT_THROW(module.sessionInfo(buffer, sizeof buffer), talmo::Failure);
        // The hook captures this, so it is taken off before googletest deletes the environment.
        app::Application::instance().setMessageHook({});
    }
    // Texts received since the last clear. The fixture empties the list before each test; a test
    // that checks several calls clears it between them.
    QStringList messages;
};
// googletest owns the object once it is registered; this pointer only lets the tests reach its
// messages.
ModuleEnvironment* environment = nullptr;

// Gives each test a fresh database on the engine named by the parameter, with the schema, two
// companies and one open host connection. The module itself is not fresh: its globals survive from
// test to test, so SetUp and TearDown reset the local clock, the messages and the connection it
// holds.
class ModuleTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        scratch = std::make_unique<ScratchDatabase>(GetParam());
        TALMO_REQUIRE_DB(*scratch);
        server::createDatabase(scratch->url());
        host = openHost();
        {
            // Qt warns when a connection is removed while copies of its QSqlDatabase exist, so
            // this copy lives only inside the block.
            QSqlDatabase db = host->database();
            server::installSchema(db, server::InstallOptions{kRolePassword});
        }
        // Company 1 has an accented name and no logo, company 7 has a logo; the session routine
        // tests rely on both. The rows go in before the role is switched, so they are written with
        // the rights of the connecting user.
        run(*host,
            QStringLiteral("insert into talmo_fis.empresa (codigo_empresa, razao_social, logotipo) values "
                           "(1, 'Comércio Ltda', null), (7, 'Sete Distribuidora', ?)"),
            {pngBytes()});
        setUpHostSession(*host);
        environment->messages.clear();
        shell::setLocalClock({});
    }
    void TearDown() override {
        // The module must let go of its connection before host is destroyed below, or it would
        // keep a pointer to a freed object.
        if (shell::DataModule_Library) {
            shell::DataModule_Library->Database1->close();
        }
        shell::setLocalClock({});
        host.reset();
    }

    std::unique_ptr<data::Connection> openHost() {
        data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
        return data::Connection::open(scratch->url());
    }
    // Encodes a small image in memory. The 8 by 4 size is what the logo test expects to read back
    // from company 7.
    static QByteArray pngBytes() {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // Does what a host does before it hands its connection over: takes the role, then sets the
    // company. PostgreSQL switches with SET ROLE, the other engine through a function that wants
    // the password. The module does not do this for an adopted connection, so a test that skips it
    // sees company 0.
    void setUpHostSession(data::Connection& c, double company = 1) {
        if (c.engine() == data::Engine::PostgreSQL)
            run(c, QStringLiteral("SET ROLE talmo_user"));
        else
            run(c, QStringLiteral("select set_role('TALMO_USER', ?) from dual"), {kRolePassword});
        run(c, QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {company});
    }
    // Returns the first column of the first row for a query and the number of affected rows for
    // other statements. A null or a text that is no number reads as 0. A query without rows falls
    // through to numRowsAffected, which says nothing useful there, so take a value only from
    // queries sure to return a row, such as count(*).
    static int run(data::Connection& c, const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = c.exec(sql, values);
        if (q.isSelect() && q.next())
            return q.value(0).toInt();
        return q.numRowsAffected();
    }
    // Rows as (n_value, name, c_value).
    void writeRows(data::Connection& c, const std::vector<std::tuple<int, QString, QVariant>>& rows) {
        // The tuple starts with n_value but the statement ends with it, hence the changed order of
        // the bound values.
        for (const auto& [n, name, value] : rows)
            run(c, QStringLiteral("insert into talmo.talmo_session (name, c_value, n_value) values (?, ?, ?)"),
                {name, value, n});
    }
    // Counts the rows that connection c sees. Sessions do not see each other's rows, so the count
    // differs from one connection to the next.
    int sessionRows(data::Connection& c) { return run(c, QStringLiteral("select count(*) from talmo.talmo_session")); }
    // The connection travels as the second argument. The test keeps ownership, so it must outlive
    // the module's use of it or be released with Database1->close().
    void dbSync(data::Connection* c) { module.dbSync(0, reinterpret_cast<std::uintptr_t>(c), 0); }
    QStringList params() const { return shell::DataModule_Library->Database1->params(); }
    // 1 is Portuguese, 2 Spanish and 3 English.
    int language() const { return shell::DataModule_Library->siLangDispatcher_Main->activeLanguage(); }

    // Members are destroyed in reverse order, so the connection goes before the database it is
    // connected to.
    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<data::Connection> host;
};

TEST_P(ModuleTest, DBSyncTakesOverTheHostRowsInOrderAndDeletesThem) {
    // Written out of order on purpose: the list must follow n_value. The marker is removed
    // wherever it occurs, so "*BDE*A*BDE*B" becomes "AB", and a null value leaves "NULO=". Both
    // LANGUAGE rows are kept in the list. The marker is case-sensitive, so "*bde*LOWER" is neither
    // taken nor deleted.
    writeRows(*host, {{2, QStringLiteral("*BDE*USER NAME"), QStringLiteral("x")},
                      {1, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2")},
                      {3, QStringLiteral("*BDE*A*BDE*B"), QStringLiteral("y")},
                      {4, QStringLiteral("*BDE*NULO"), QVariant()},
                      {5, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3")},
                      {6, QStringLiteral("*bde*LOWER"), QStringLiteral("z")}});
    dbSync(host.get());
    EXPECT_EQ(params(), (QStringList{QStringLiteral("LANGUAGE=2"), QStringLiteral("USER NAME=x"),
                                     QStringLiteral("AB=y"), QStringLiteral("NULO="), QStringLiteral("LANGUAGE=3")}));
    EXPECT_EQ(language(), 2) << "the first of two equal names wins";
    EXPECT_EQ(sessionRows(*host), 1) << "only the lower-case marker row stays";
    EXPECT_TRUE(shell::DataModule_Library->Database1->adopted());
    EXPECT_EQ(shell::DataModule_Library->Database1->handle(), host.get());

    // A second call with no new rows empties the list and falls back to Portuguese.
    dbSync(host.get());
    EXPECT_TRUE(params().isEmpty());
    EXPECT_EQ(language(), 1);
}

TEST_P(ModuleTest, LanguageValuesSelectTheDispatcherLanguage) {
    struct Case {
        QVariant value;
        int expected;
        QString name;
    };
    // A text that is no number, an empty text and a null all end at 1. "abc" follows the Spanish
    // case, so a bad value that merely left the language alone would show up as 2.
    const Case cases[] = {{QStringLiteral("3"), 3, QStringLiteral("English")},
                          {QStringLiteral("2"), 2, QStringLiteral("Spanish")},
                          {QStringLiteral("abc"), 1, QStringLiteral("Portuguese")},
                          {QStringLiteral(""), 1, QStringLiteral("Portuguese")},
                          {QVariant(), 1, QStringLiteral("Portuguese")}};
    for (const auto& c : cases) {
        writeRows(*host, {{1, QStringLiteral("*BDE*LANGUAGE"), c.value}});
        dbSync(host.get());
        EXPECT_EQ(language(), c.expected) << c.value.toString().toStdString();
        EXPECT_EQ(shell::DataModule_Library->siLangDispatcher_Main->langName(), c.name);
    }
}

TEST_P(ModuleTest, TwoConnectionsKeepTheirOwnParameterRows) {
    auto other = openHost();
    setUpHostSession(*other, 7);
    writeRows(*host, {{1, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2")}});
    writeRows(*other, {{1, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3")}});
    // The module follows whichever connection came last: language 3 and company 7 from this one,
    // then 2 and 1 from host. Only the rows of the session handed over are read and deleted.
    dbSync(other.get());
    EXPECT_EQ(language(), 3);
    EXPECT_EQ(shell::GetEmpresaAtual().toInt(), 7);
    EXPECT_EQ(sessionRows(*host), 1) << "the other session's rows are untouched";
    dbSync(host.get());
    EXPECT_EQ(language(), 2);
    EXPECT_EQ(shell::GetEmpresaAtual().toInt(), 1);
    shell::DataModule_Library->Database1->close();
}

TEST_P(ModuleTest, SessionRoutinesAnswerFromTheServer) {
    dbSync(host.get());
    EXPECT_EQ(shell::GetEmpresaAtual().toInt(), 1);
    // The type is checked as well, because toInt would also accept the number as text.
    EXPECT_EQ(shell::GetEmpresaAtual().metaType().id(), QMetaType::Int);
    EXPECT_EQ(shell::GetNomeEmpresa(1), QStringLiteral("COMÉRCIO LTDA")); // accented letters too
    // A company without a row gives an empty name, not a failure.
    EXPECT_EQ(shell::GetNomeEmpresa(99), QString());
    EXPECT_FALSE(shell::GetUsuarioBanco().isEmpty());
    EXPECT_FALSE(shell::GetLogotipoEmpresa().has_value()) << "company 1 has a null logo";
    shell::DataModule_Library->SetEmpresa(7);
    EXPECT_EQ(shell::GetEmpresaAtual().toInt(), 7);
    const auto logo = shell::GetLogotipoEmpresa();
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(8, 4));
    // No row exists for 42, yet the session accepts it as the current company; only the logo
    // lookup comes back empty.
    shell::DataModule_Library->SetEmpresa(42);
    EXPECT_FALSE(shell::GetLogotipoEmpresa().has_value()) << "a current company without a row has no logo";
    const double server = shell::GetDataServidor();
    // Both times are in days, so the bound is one hour plus about 0.09 seconds.
    EXPECT_LT(std::abs(server - data::toDays(QDateTime::currentDateTime())), 1.0 / 24 + 1e-6);
}

TEST_P(ModuleTest, NoCompanyNameQueryForZeroOrLess) {
    // Holding no connection and no server configured: a query would fail.
    shell::DataModule_Library->Database1->close();
    // Database1 outlives this test, so its parameters are saved here and put back at the end.
    const QStringList saved = shell::DataModule_Library->Database1->params();
    shell::DataModule_Library->Database1->setParams({});
    EXPECT_EQ(shell::GetNomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(shell::GetNomeEmpresa(-1), QStringLiteral("<Todas>"));
    EXPECT_THROW(shell::GetNomeEmpresa(1), DatabaseError);
    EXPECT_FALSE(shell::GetLogotipoEmpresa().has_value()) << "the logo never reports a failure";
    shell::DataModule_Library->Database1->setParams(saved);
}

TEST_P(ModuleTest, AdoptedHandleGetsNoSessionSetUpFromTheModule) {
    // Opened without setUpHostSession. Had the module run its own set-up on it, the company would
    // read 1, the default, and not 0.
    auto bare = data::Connection::open(scratch->url());
    dbSync(bare.get());
    EXPECT_EQ(shell::GetEmpresaAtual().toInt(), 0) << "the module set no company on the host's connection";
    // bare is destroyed when this body ends, before TearDown runs, so the module has to release it
    // here.
    shell::DataModule_Library->Database1->close();
}

TEST_P(ModuleTest, OwnConnectionRunsTheSetUpWithTheDefaultCompany) {
    data::Database* db = shell::DataModule_Library->Database1;
    db->close();
    const QString user = QUrl(scratch->url()).userName();
    struct Case {
        QStringList extra;
        int company;
    };
    // nan and inf read as numbers and 1e20 is past the server's integer: none
    // is a company, so the default applies alike on both engines.
    const Case cases[] = {{{}, 1},
                          {{QStringLiteral("DEFAULT COMPANY=7")}, 7},
                          {{QStringLiteral("DEFAULT COMPANY=x")}, 1},
                          {{QStringLiteral("DEFAULT COMPANY=nan")}, 1},
                          {{QStringLiteral("DEFAULT COMPANY=inf")}, 1},
                          {{QStringLiteral("DEFAULT COMPANY=-inf")}, 1},
                          {{QStringLiteral("DEFAULT COMPANY=1e20")}, 1},
                          {{QStringLiteral("DEFAULT COMPANY=-1e20")}, 1}};
    for (const auto& c : cases) {
        // New parameters count only for a new connection. Closing first makes the GetEmpresaAtual
        // call below open one from the list, run the set-up and answer with the company that the
        // set-up chose.
        db->close();
        db->setParams(QStringList{QStringLiteral("SERVER NAME=") + scratch->url(), QStringLiteral("USER NAME=") + user}
                      + c.extra);
        EXPECT_EQ(shell::GetEmpresaAtual().toInt(), c.company) << c.extra.join(u',').toStdString();
        EXPECT_FALSE(db->adopted());
    }
    db->close();
    // Left out on PostgreSQL, where the fixture too takes the role without a password. The
    // connection was closed just above, so the next call has to connect again and meets the
    // changed password.
    if (!scratch->isPostgres()) {
        // A wrong role password stops the set-up at its first statement.
        qputenv("TALMO_ROLE_PASSWORD", "WRONG");
        EXPECT_THROW(shell::GetEmpresaAtual(), DatabaseError);
        EXPECT_TRUE(db->connected()) << "the connection stays open";
        // The variable belongs to the whole process, so later tests would fail to take the role if
        // it stayed wrong.
        qputenv("TALMO_ROLE_PASSWORD", kRolePassword.toUtf8());
        db->close();
    }
}

TEST_P(ModuleTest, RefusedHandleLeavesNoHandle) {
    dbSync(host.get());
    auto gone = data::Connection::open(scratch->url());
    data::Connection* dangling = gone.get();
    gone.reset();
    // The host connection adopted before must not come back into use: a refused handle leaves
    // Database1 unconnected. A failing deletion differs, as it keeps the handle.
    EXPECT_THROW(dbSync(dangling), DatabaseError);
    EXPECT_FALSE(shell::DataModule_Library->Database1->connected());
}

TEST_P(ModuleTest, FailingDeletionKeepsTheHandleTheOldParametersAndLanguage) {
    writeRows(*host, {{1, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3")}});
    dbSync(host.get());
    ASSERT_EQ(language(), 3);
    // A second connection that keeps the rights of the connecting user, since host has already
    // switched to the restricted role.
    auto admin = data::Connection::open(scratch->url());
    if (scratch->isPostgres()) {
        run(*admin, QStringLiteral("create function talmo_adm.recusa() returns trigger language plpgsql as "
                                   "$$ begin raise exception 'exclusão recusada'; end $$"));
        run(*admin, QStringLiteral("create trigger recusa before delete on talmo_adm.sessao_parametro "
                                   "for each row execute function talmo_adm.recusa()"));
    } else {
        // A temporary trigger exists only for the connection that creates it, so it has to be made
        // on host, the one that DBSync will delete through.
        run(*host, QStringLiteral("create temp trigger recusa before delete on talmo.talmo_session "
                                  "begin select raise(abort, 'exclusão recusada'); end"));
    }
    // The trigger fires per deleted row, so without a new row the second call would succeed. The
    // value 2 must show up nowhere afterwards: parameters and language stay at 3 because the
    // deletion failed.
    writeRows(*host, {{1, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2")}});
    EXPECT_THROW(dbSync(host.get()), DatabaseError);
    EXPECT_EQ(shell::DataModule_Library->Database1->handle(), host.get());
    EXPECT_EQ(params(), QStringList{QStringLiteral("LANGUAGE=3")});
    EXPECT_EQ(language(), 3);
}

int reportWindows() {
    int n = 0;
    // topLevelWidgets also lists hidden windows, so a report window that was created but never
    // shown counts too.
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == QStringLiteral("F_RDemonstrativoResultadoExercicio");
    return n;
}

// Closes the modal window once it shows, noting that it was shown. The
// window's creation lets pending events run before it shows, so this keeps
// looking until the returned timer is dropped.
std::unique_ptr<QTimer> closeModalSoon(bool* shown) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(5);
    QObject::connect(timer.get(), &QTimer::timeout, [shown] {
        // Runs inside the event loop of the modal window, which is what gets control while show is
        // blocked. If the clock rule stops the window, nothing modal is found and *shown stays
        // false. The flag has to outlive the timer.
        if (QWidget* w = QApplication::activeModalWidget()) {
            *shown = true;
            w->close();
        }
    });
    timer->start();
    return timer;
}

TEST_P(ModuleTest, ModalWindowFollowsTheClockRule) {
    dbSync(host.get());
    const double hour = 1.0 / 24;
    struct Case {
        double localMinusServer;
        bool shown;
    };
    // Near the boundary by a minute: the server clock ticks while we run.
    const Case cases[] = {{0, true},
                          {3 * hour - 1.0 / 1440, true},
                          {-3 * hour + 1.0 / 1440, true},
                          {3 * hour + 1.0 / 1440, false},
                          {-3 * hour - 1.0 / 1440, false}};
    for (const auto& c : cases) {
        environment->messages.clear();
        // The server time is read once per case and the local clock is set at a fixed distance
        // from it. Three hours are 0.125 days and the minute is 1/1440, so the verdict holds as
        // long as the server moves on by less than a minute before the module compares.
        const double server = shell::GetDataServidor();
        // The lambda refers to variables of this round, so it must be replaced before the local
        // time is asked for again; the next round or TearDown does that.
        shell::setLocalClock([&] { return server + c.localMinusServer; });
        bool shown = false;
        // Has to stay alive until show returns, or nothing closes the window and the call blocks.
        // Declared after shown, it is destroyed before the flag it writes to.
        const auto closer = closeModalSoon(&shown);
        module.show(0, 2); // any non-zero byte is modal
        EXPECT_EQ(shown, c.shown) << c.localMinusServer;
        EXPECT_EQ(environment->messages.contains(shell::kClockMessage), !c.shown);
        // Counted before any events are processed, so the window has to be gone by the time show
        // returns.
        EXPECT_EQ(reportWindows(), 0) << "the modal window is freed in both cases";
        QCoreApplication::processEvents();
    }
}

TEST_P(ModuleTest, ModelessWindowsShowWithoutClockCheckAndStay) {
    dbSync(host.get());
    // A full day ahead breaks the three-hour rule, so the windows can only appear if a modeless
    // call skips the check.
    shell::setLocalClock([] { return data::toDays(QDateTime::currentDateTime()) + 1; });
    module.show(0, 0);
    // The global holds just the latest window. Each one is copied before the next call replaces
    // it, and QPointer turns null when its window is deleted.
    QPointer<QDialog> first = shell::F_RDemonstrativoResultadoExercicio;
    module.show(0, 0);
    QPointer<QDialog> second = shell::F_RDemonstrativoResultadoExercicio;
    EXPECT_TRUE(environment->messages.isEmpty());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    first->close();
    second->close();
    // Closing only schedules the deletion. No event loop runs here, so the deferred deletes are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "a closed modeless window disposes of itself";
}

TEST_P(ModuleTest, FailingServerClockLeavesTheWindowCreatedButNotShown) {
    auto temporary = openHost();
    dbSync(temporary.get());
    temporary.reset(); // the host closed the connection it handed over
    // The window is created first and the server clock is asked next, over a connection that no
    // longer exists. The failure therefore leaves a hidden window in the global.
    EXPECT_THROW(module.show(0, 1), DatabaseError);
    QPointer<QDialog> window = shell::F_RDemonstrativoResultadoExercicio;
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    // The failed call left the window behind, and reportWindows would count it in a later test.
    delete window.data();
    // Database1 still holds the connection freed above and must drop it before anything else uses
    // it.
    shell::DataModule_Library->Database1->close();
}

TEST_P(ModuleTest, DBSyncMakesTheErrorWindowTheFailureHandler) {
    auto* erro = qobject_cast<framework::TF_Erro*>(shell::F_Erro);
    ASSERT_NE(erro, nullptr) << "the start-up block created the error window";
    EXPECT_FALSE(erro->isVisible());
    QStringList shown;
    // The hook writes to a local list, so it is removed again before the test ends.
    framework::TF_Erro::setShowHook([&](framework::TF_Erro& w) { shown << w.Memo1->toPlainText(); });
    auto& app = app::Application::instance();
    // Emptied first, so that the handler found after dbSync can only be the one that call
    // installed.
    app.setFailureHandler({});
    dbSync(host.get());
    ASSERT_TRUE(app.failureHandler());
    // The database text must reach the window as a Portuguese sentence. The SilentAbort that
    // follows must show nothing at all, which is why the count stays at 1.
    app.guard([] { throw DatabaseError(QStringLiteral("division by zero")); });
    app.guard([] { throw SilentAbort(); });
    framework::TF_Erro::setShowHook({});
    app.setFailureHandler({});
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.value(0), QStringLiteral("Divisão por zero no cálculo. Verifique os valores informados."));
    EXPECT_TRUE(environment->messages.isEmpty());
}

// The four search dialogs exist from load on, created first to fourth, hidden.
TEST(ModuleLoad, CreatesTheFourSearchDialogsInOrder) {
    // Read without calling an export first: loading the library alone has to create all four.
    const QList<QDialog*> made{shell::F_PesquisaGlobal, shell::F_PesquisaGlobal2, shell::F_PesquisaGlobal5,
                               shell::F_PesquisaGlobal5Report};
    QStringList names;
    for (QDialog* d : made) {
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->isVisible());
        names << d->objectName();
    }
    EXPECT_EQ(names, (QStringList{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5", "F_PesquisaGlobal5Report"}));
    QStringList order;
    // children() keeps the order in which objects were added to the main window, so filtering it
    // for the four dialogs gives their order of creation. Other children are skipped, and a child
    // that is no dialog casts to null, which the list does not contain.
    for (QObject* child : app::Application::instance().mainWindow()->children())
        if (made.contains(qobject_cast<QDialog*>(child)))
            order << child->objectName();
    EXPECT_EQ(order, names);
}

// Runs each ModuleTest once per engine. The loaded module is shared between the engines, so state
// left behind by one run reaches the next.
INSTANTIATE_TEST_SUITE_P(Engines, ModuleTest, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

} // namespace

// Registered before main runs the tests.
static const bool registered = [] {
    environment = new ModuleEnvironment;
    ::testing::AddGlobalTestEnvironment(environment);
    // The value itself does not matter; initialising the variable is what makes the registration
    // run.
    return true;
}();
