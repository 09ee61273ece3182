// Pictures of the error window and of the inconsistency window on a demo
// database, raised the way the module raises them (a handler's failure
// through the application's failure handling), for looking at them.
//
//   erro_snapshot --db URL --out DIR
//
// Writes DIR/erro-normal.png, DIR/erro-sem-explicacao.png (screen pictures
// with the failing window behind), DIR/inconsistencia.png and
// DIR/inconsistencia.pdf (the printed list). The role password comes from
// TALMO_ROLE_PASSWORD.
#include "c_erro.h"
#include "u_processar_contabilizacao_inconsistencia.h"
#include "u_rdemonstrativo_resultado_exercicio.h"

#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "talmo/server/server.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QDir>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

using namespace talmo;

namespace {

// Binds the values by position to the ? marks. A refused statement is thrown as a database error,
// which main's catch prints while the session is being prepared.
void exec(data::Connection& c, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(c.database());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw data::toDatabaseError(q.lastError(), sql);
}

void screen(const QString& file) {
    // Window 0 stands for the whole screen, so the windows behind the dialog are in the picture
    // too. A picture that cannot be written is reported on stderr and the run goes on.
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// Runs `look` once a modal window is up, then closes it.
void whenModal(const std::function<void(QWidget*)>& look) {
    // Must be started before the call that opens the dialog: that call blocks in the dialog's own
    // event loop, and the timer fires inside it. Until a modal window is up, each tick returns and
    // waits for the next.
    auto* timer = new QTimer;
    timer->setInterval(300);
    QObject::connect(timer, &QTimer::timeout, [timer, look] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Stopped before look runs, so an event loop inside look cannot trigger a second round.
        // deleteLater is used because the running lambda belongs to the timer's connection and
        // must survive until it returns.
        timer->stop();
        timer->deleteLater();
        look(w);
        // Closing the dialog ends its modal loop, which lets the guarded call in main return and
        // the next step begin.
        w->close();
    });
    timer->start();
}

} // namespace

// Returns 2 when the database cannot be opened or its session prepared, otherwise the exit code of
// the event loop.
int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("db"), QStringLiteral("Database URL."), QStringLiteral("url")},
                       {QStringLiteral("out"), QStringLiteral("Folder of the pictures."), QStringLiteral("dir")}});
    parser.process(qtApp);
    const QDir out(parser.value(QStringLiteral("out")).isEmpty() ? QStringLiteral(".")
                                                                 : parser.value(QStringLiteral("out")));

    // Registered before the connection is opened, so that the preparer is in place when open runs.
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    std::unique_ptr<data::Connection> host;
    try {
        host = data::Connection::open(parser.value(QStringLiteral("db")));
        // Plays the host's part by setting role, NLS parameters and company 1 directly on the
        // connection, in the same order as the shell's Database1AfterConnect.
        if (host->engine() == data::Engine::PostgreSQL)
            exec(*host, QStringLiteral("SET ROLE talmo_user"));
        else
            exec(*host, QStringLiteral("select set_role('TALMO_USER', ?) from dual"),
                 {qEnvironmentVariable("TALMO_ROLE_PASSWORD")});
        exec(*host, QStringLiteral("select set_nls_parameters() from dual"));
        exec(*host, QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {1});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro_snapshot: %s\n", e.what());
        return 2;
    }
    // Declared after host and so destroyed before it; the handle it is given belongs to host.
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    database.setHandle(host.get());

    framework::TF_Erro erro;
    erro.installAsFailureHandler();
    auto& app = app::Application::instance();

    income::TF_RDemonstrativoResultadoExercicio* window = nullptr;
    app.createForm(window);
    window->move(150, 120);
    window->show();
    window->activateWindow();

    // Runs once qtApp.exec below is processing events, half a second after the window was shown.
    // Capturing by reference is valid because main's locals live until exec has returned.
    QTimer::singleShot(500, [&] {
        // 1. A statement the server refuses.
        whenModal([&](QWidget*) {
            screen(out.filePath(QStringLiteral("erro-normal.png")));
            // Triggered while the error window is still open, so that the text it puts on the
            // clipboard can be printed as well.
            erro.Copiarinformaestcnicas1->trigger();
            std::printf("---- clipboard\n%s----\n", qPrintable(QGuiApplication::clipboard()->text()));
        });
        // The division by zero makes the statement fail, and guard passes the exception to the
        // installed failure handler, which shows the window whenModal is waiting for.
        app.guard([] {
            data::Query q;
            q.setDatabaseName(QStringLiteral("Data_Base"));
            q.setSql(QStringLiteral("select dividir(1, 0) from dual"));
            q.open();
        });

        // 2. The server cannot be asked: the fixed text.
        whenModal([&](QWidget*) { screen(out.filePath(QStringLiteral("erro-sem-explicacao.png"))); });
        // Without a handle the alias has no connection to ask for an explanation. It is attached
        // again right after the guarded call, before the third picture.
        database.setHandle(nullptr);
        app.guard([] { throw Failure(QStringLiteral("ORA-03113: end-of-file on communication channel")); });
        database.setHandle(host.get());

        // 3. A failed posting with recorded inconsistencies.
        const char* rows[][4] = {{"2025-03-03", "1042", "NFE", "Conta contábil de estoque não informada"},
                                 {"2025-03-03", "1040", "CTE", "Histórico padrão inexistente: 315"},
                                 {"2025-03-04", "77", "NFS",
                                  "Centro de custo inativo na data do lançamento. O lançamento precisa de um "
                                  "centro de custo ativo; revise o cadastro do centro de custo ou o rateio da "
                                  "nota antes de contabilizar de novo."},
                                 {"2025-03-05", "80", "NFE", "Débito e crédito diferem em R$ 0,01"}};
        const bool pg = host->engine() == data::Engine::PostgreSQL;
        // The four columns of a row are date, number, kind and message. The number is used twice,
        // once alone and once with a prefix: "1042" also gives "NF 1042".
        for (const auto& r : rows)
            exec(*host,
                 QStringLiteral("select registra_pendencia_contabil(1, %1, ?, ?, ?, ?) from dual")
                     .arg(pg ? QStringLiteral("cast(? as date)") : QStringLiteral("?")),
                 {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                  QStringLiteral("NF ") + QString::fromUtf8(r[1]), QString::fromUtf8(r[3])});
        // Set before the failure is raised, since the list is printed while its window is open. It
        // turns the print dialog off and sends the output to the PDF.
        framework::TF_ProcessarContabilizacaoInconsistencia::setPrintOptionsHook([&](report::PrintOptions& o) {
            o.showDialog = false;
            o.outputFile = out.filePath(QStringLiteral("inconsistencia.pdf"));
        });
        whenModal([&](QWidget* w) {
            screen(out.filePath(QStringLiteral("inconsistencia.png")));
            // The cast gives null if some other modal window came up, and then nothing is printed.
            // The click happens before whenModal closes the window.
            if (auto* list = qobject_cast<framework::TF_ProcessarContabilizacaoInconsistencia*>(w))
                list->B_Imprime->click();
            std::printf("%s\n", qPrintable(out.filePath(QStringLiteral("inconsistencia.pdf"))));
        });
        app.guard([] { throw Failure(QStringLiteral("ORA-20100: CTB_ONLINE - a contabilização falhou")); });
        // Closing the window emits finished, which the connection below turns into the end of the
        // event loop.
        window->close();
    });
    QObject::connect(window, &QDialog::finished, &qtApp, &QApplication::quit);
    const int rc = qtApp.exec();
    // Deleted by hand while the database and the error window it may use still exist.
    delete window;
    // The handler refers to erro, a local of main, so it is removed before erro is destroyed on
    // return.
    app.setFailureHandler({});
    return rc;
}
