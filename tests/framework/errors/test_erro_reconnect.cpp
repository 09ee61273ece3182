// A report run whose connection is lost: the user sees the error window, and
// once the host hands over a new connection the next run works.
#include "c_erro.h"
#include "demo_data.h"
#include "income_demo.h"
#include "test_databases.h"
#include "u_rdemonstrativo_resultado_exercicio.h"

#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "report/report_generator.h"
#include "talmo/server/server.h"

#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace talmo;
using framework::TF_Erro;
using income::TF_RDemonstrativoResultadoExercicio;

namespace {

// Used for the schema, the host's role and the environment variable, which must agree.
const QString kRolePassword = QStringLiteral("T3HZB2AEYOXUD0ZH7314602582QJV");

class ErroReconnect : public ::testing::TestWithParam<std::string> {
protected:
    // Role, number and date settings and company belong to the session and are lost with it. Both
    // the first connection and its replacement come from here, so they start out the same. The
    // caller owns the result; scratch must already exist.
    std::unique_ptr<data::Connection> openHost() {
        auto c = data::Connection::open(scratch->url());
        if (c->engine() == data::Engine::PostgreSQL)
            c->exec(QStringLiteral("SET ROLE talmo_user"));
        else
            c->exec(QStringLiteral("select set_role('TALMO_USER', ?) from dual"), {kRolePassword});
        c->exec(QStringLiteral("select set_nls_parameters() from dual"));
        c->exec(QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {1});
        return c;
    }
    void typePeriod(TF_RDemonstrativoResultadoExercicio& w) {
        for (auto* editor : {w.Edt_DataInicial, w.Edt_DataFinal}) {
            editor->setFocus();
            // Home puts the cursor in front, so the eight digits fill the field from the start.
            // They are day, month and year without separators: 31122025 is 31/12/2025.
            QTest::keyClick(editor, Qt::Key_Home);
            QTest::keyClicks(editor,
                             editor == w.Edt_DataInicial ? QStringLiteral("01012025") : QStringLiteral("31122025"));
        }
    }

    std::unique_ptr<talmo::test::ScratchDatabase> scratch;
};

INSTANTIATE_TEST_SUITE_P(Engines, ErroReconnect, ::testing::ValuesIn(talmo::test::engines()),
                         talmo::test::EngineName());

TEST_P(ErroReconnect, LostConnectionShowsTheErrorWindowAndTheNextRunWorksAfterReconnecting) {
    scratch = std::make_unique<talmo::test::ScratchDatabase>(GetParam());
    TALMO_REQUIRE_DB(*scratch);
    qputenv("TALMO_ROLE_PASSWORD", kRolePassword.toUtf8());
    server::createDatabase(scratch->url());
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    auto admin = data::Connection::open(scratch->url());
    {
        QSqlDatabase db = admin->database();
        server::installSchema(db, {kRolePassword});
        demo::loadDemoData(db);
        income::demo::populate(db, {});
    }
    auto host = openHost();
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    // A raw pointer; host is declared first and so outlives database.
    database.setHandle(host.get());

    // The module after DBSync: the error window handles failures.
    TF_Erro erro;
    struct Shown {
        QString memo, technical;
    };
    std::vector<Shown> shown;
    TF_Erro::setShowHook([&](TF_Erro& w) { shown.push_back({w.Memo1->toPlainText(), w.sMensagemTecnica}); });
    erro.installAsFailureHandler();
    QStringList messages;
    auto& app = app::Application::instance();
    app.setMessageHook([&](const app::MessageRequest& r) {
        messages << r.text;
        return int(app::mrOk);
    });
    int previews = 0;
    framework::TF_Print_Form5::setPreviewRunner([&](report::Report* r) {
        // Counted before the report is generated, so a run that got this far and then failed would
        // still be noticed.
        ++previews;
        report::generateReport(*r);
    });
    // Also runs when an ASSERT leaves the test early. It is declared after the locals that the
    // hooks refer to, so the hooks go before those do.
    auto restore = qScopeGuard([&] {
        TF_Erro::setShowHook({});
        app.setFailureHandler({});
        app.setMessageHook({});
        framework::TF_Print_Form5::setPreviewRunner({});
    });

    TF_RDemonstrativoResultadoExercicio* w = nullptr;
    app.createForm(w);
    std::unique_ptr<TF_RDemonstrativoResultadoExercicio> owner(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    typePeriod(*w);
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    // Proves that the run works before the connection is cut, so the later failure can be put down
    // to the loss.
    ASSERT_EQ(previews, 1);
    ASSERT_TRUE(shown.empty()) << shown.front().technical.toStdString();

    // The connection dies right before the next run's statements.
    if (scratch->isPostgres()) {
        QSqlQuery pid = host->exec(QStringLiteral("select pg_backend_pid()"));
        ASSERT_TRUE(pid.next());
        // host reports its own backend, and admin, being another session, ends it. host finds out
        // at its next statement.
        QSqlQuery ended = admin->exec(QStringLiteral("select pg_terminate_backend(?)"), {pid.value(0)});
        ASSERT_TRUE(ended.next() && ended.value(0).toBool());
    } else {
        // SQLite has no server session to end. The QSqlDatabase copy shares the underlying
        // connection, so closing it closes host's.
        host->database().close();
    }
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    // Still 1: the run failed before it reached the preview.
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(shown.size(), 1u) << "the failure reached the error window";
    EXPECT_FALSE(shown[0].memo.trimmed().isEmpty());
    EXPECT_FALSE(shown[0].technical.trimmed().isEmpty());
    // The lookup runs on the same lost connection: the fixed text, with
    // both raw texts to copy.
    if (shown[0].memo == TF_Erro::kSemExplicacao) {
        // section() gives what follows the first separator, or an empty string if the separator is
        // absent, so this also checks that the lookup's error was appended.
        const QString lookup = shown[0].technical.section(QStringLiteral("Falha ao consultar a mensagem: "), 1);
        EXPECT_FALSE(lookup.trimmed().isEmpty()) << shown[0].technical.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // A window left busy by the failure could not start the run below.
    EXPECT_FALSE(w->busy());

    // The host reconnects and hands the new connection over, as DBSync does.
    auto again = openHost();
    // The old handle is let go before the new one is set. The window stays open with its period
    // typed in and reaches the new connection through the same database object.
    database.close();
    database.setHandle(again.get());
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(shown.size(), 1u) << shown.back().technical.toStdString();
    // The window goes first, since its queries use database. database is closed next because again
    // was declared later and is destroyed earlier, which would leave a dangling handle.
    owner.reset();
    database.close();
}

} // namespace
