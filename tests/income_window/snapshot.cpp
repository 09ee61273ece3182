// Pictures of the income-statement window and its preview on a database,
// taken the way a user would get there: the window opens with the session's
// company, the period is typed, Visualiza opens the preview.
//
//   income_window_snapshot --db URL --out DIR [--inicio ddmmyyyy --fim ddmmyyyy] [--objeto-custo]
//                          [--colunas N] (N: the item of "Colunas", 0 the period alone)
//
// Writes DIR/window.png, DIR/preview-page-width.png, DIR/preview-outline.png,
// DIR/preview-whole-page.png.
// The role password comes from TALMO_ROLE_PASSWORD.
#include "u_rdemonstrativo_resultado_exercicio.h"

#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "framework/print/preview_form.h"
#include "report/report_viewer.h"
#include "talmo/server/server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

using namespace talmo;

namespace {

// Runs one statement on the connection's Qt database, with the values bound by position to the
// question marks. A failed statement throws, so main can set up the whole session inside one try
// block.
void exec(data::Connection& c, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(c.database());
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ok = q.exec();
    }
    if (!ok)
        throw data::toDatabaseError(q.lastError(), sql);
}

// Renders the widget itself, not the screen, so windows lying over it do not show. A picture that
// cannot be written is reported on stderr and the run goes on with the same exit code.
void save(QWidget* w, const QString& file) {
    if (!w->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("db"), QStringLiteral("Database URL."), QStringLiteral("url")},
                       {QStringLiteral("out"), QStringLiteral("Folder of the pictures."), QStringLiteral("dir")},
                       {QStringLiteral("inicio"), QStringLiteral("Start date as typed."), QStringLiteral("ddmmyyyy")},
                       {QStringLiteral("fim"), QStringLiteral("End date as typed."), QStringLiteral("ddmmyyyy")},
                       {QStringLiteral("objeto-custo"), QStringLiteral("Tick the cost-object box.")},
                       {QStringLiteral("colunas"), QStringLiteral("Item of the columns choice."), QStringLiteral("n")}});
    parser.process(qtApp);
    // QDir treats "." as the current folder, so without --out the pictures land where the program
    // was started.
    const QDir out(parser.value(QStringLiteral("out")).isEmpty() ? QStringLiteral(".")
                                                                 : parser.value(QStringLiteral("out")));

    // Registered before open() so that it is in place when the connection is made.
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    std::unique_ptr<data::Connection> host;
    try {
        host = data::Connection::open(parser.value(QStringLiteral("db")));
        // The role comes before the other session statements. PostgreSQL switches with SET ROLE,
        // the other engine calls a function that takes the password.
        if (host->engine() == data::Engine::PostgreSQL)
            exec(*host, QStringLiteral("SET ROLE talmo_user"));
        else
            exec(*host, QStringLiteral("select set_role('TALMO_USER', ?) from dual"),
                 {qEnvironmentVariable("TALMO_ROLE_PASSWORD")});
        exec(*host, QStringLiteral("select set_nls_parameters() from dual"));
        exec(*host, QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {1});
    } catch (const std::exception& e) {
        // A failed connection or session statement ends the program here with code 2, before a
        // window exists.
        std::fprintf(stderr, "income_window_snapshot: %s\n", e.what());
        return 2;
    }
    // Declared after host, so it is destroyed first: it holds a plain pointer to the connection
    // that host owns.
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    database.setHandle(host.get());
    framework::installPreviewWindow();

    income::TF_RDemonstrativoResultadoExercicio* window = nullptr;
    app::Application::instance().createForm(window);
    window->show();
    window->activateWindow();

    // Runs once the event loop has been going for 300 ms, so the window has had time to appear.
    // The captured locals belong to main and outlive the loop.
    QTimer::singleShot(300, [&] {
        window->Edt_DataInicial->setText(parser.value(QStringLiteral("inicio")).isEmpty()
                                             ? QStringLiteral("01/01/2025")
                                             : parser.value(QStringLiteral("inicio")));
        window->Edt_DataFinal->setText(parser.value(QStringLiteral("fim")).isEmpty()
                                           ? QStringLiteral("31/12/2025")
                                           : parser.value(QStringLiteral("fim")));
        window->ChkBxQuebrarObjetoCusto->setChecked(parser.isSet(QStringLiteral("objeto-custo")));
        // Without --colunas the value is an empty string, toInt() gives 0 and the period alone is
        // chosen.
        window->CbxColunas->setCurrentIndex(parser.value(QStringLiteral("colunas")).toInt());
        window->Edt_DataFinal->setFocus();
        save(window, out.filePath(QStringLiteral("window.png")));

        // Pictures of the preview once its pages are laid out.
        auto* watch = new QTimer(window);
        watch->setInterval(100);
        int step = 0;
        // The step is copied into the mutable lambda and counts there from tick to tick, because
        // the outer variable is gone once the enclosing lambda returns. Ticks before the document
        // is complete return early and are not counted.
        QObject::connect(watch, &QTimer::timeout, [&, watch, step]() mutable {
            framework::TF_Preview* p = framework::F_Preview;
            if (!p || !p->isVisible() || !p->ppViewer1->document() || !p->ppViewer1->document()->isComplete())
                return;
            if (step == 0) {
                save(p, out.filePath(QStringLiteral("preview-page-width.png")));
                // The outline beside the pages, then back to the thumbnails.
                if (auto* tabs = p->findChild<QTabWidget*>()) {
                    tabs->setCurrentIndex(1);
                    save(p, out.filePath(QStringLiteral("preview-outline.png")));
                    tabs->setCurrentIndex(0);
                }
                p->AdrockComboBox1->setCurrentText(QString::fromUtf8("Página Inteira"));
                p->AdrockComboBox1Change(p->AdrockComboBox1);
            } else if (step == 3) {
                // Step 0 changed the zoom and steps 1 and 2 did nothing, so about 300 ms have
                // passed for the preview to repaint.
                save(p, out.filePath(QStringLiteral("preview-whole-page.png")));
                p->B_Sair->click();
                watch->stop();
                // The close waits 200 ms so that the Visualiza click, which the preview was opened
                // from, can return first.
                QTimer::singleShot(200, window, [&] { window->close(); });
            }
            ++step;
        });
        // Started before the click, since the preview runs inside that click and the pictures must
        // be taken meanwhile.
        watch->start();
        window->B_Visualiza->click();
    });
    // Closing the window finishes the dialog, which ends exec() below.
    QObject::connect(window, &QDialog::finished, &qtApp, &QApplication::quit);
    const int rc = qtApp.exec();
    // The window goes before the database and the connection it works on, which are destroyed when
    // main returns.
    delete window;
    return rc;
}
