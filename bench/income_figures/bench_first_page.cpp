// bench_first_page --db URL [--repeat N]
//
// Time from a click on "Visualiza" in the income-statement window to the first
// page of the preview on screen, driving the real window (run it with
// QT_QPA_PLATFORM=offscreen): company 1, 01/01/2025 to 31/12/2025, by cost
// object. The first page counts as on screen once the preview window is
// visible, has laid out page 1 and has painted itself. Prints each run and
// the median, in ms, beside the time to the last page.
#include "u_rdemonstrativo_resultado_exercicio.h"

#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "framework/print/preview_form.h"
#include "report/report_viewer.h"
#include "talmo/server/server.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace talmo;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions(
        {{QStringLiteral("db"), QStringLiteral("Database URL (data of bench_income_figures)."), QStringLiteral("url")},
         {QStringLiteral("repeat"), QStringLiteral("Runs after a warm-up (default 3)."), QStringLiteral("N"),
          QStringLiteral("3")}});
    parser.process(qtApp);
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());

    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    std::unique_ptr<data::Connection> host;
    try {
        host = data::Connection::open(parser.value(QStringLiteral("db")));
        QSqlQuery q(host->database());
        if (!q.exec(QStringLiteral("select pkg_talmo_set_empresa(1) from dual")))
            throw data::toDatabaseError(q.lastError(), q.lastQuery());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_first_page: %s\n", e.what());
        return 2;
    }
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    database.setHandle(host.get());
    framework::installPreviewWindow();

    income::TF_RDemonstrativoResultadoExercicio* window = nullptr;
    app::Application::instance().createForm(window);
    window->show();

    std::vector<double> firstPage;
    std::vector<double> lastPage;
    QTimer::singleShot(0, [&] {
        window->Edt_DataInicial->setText(QStringLiteral("01/01/2025"));
        window->Edt_DataFinal->setText(QStringLiteral("31/12/2025"));
        window->ChkBxQuebrarObjetoCusto->setChecked(true);
        for (int run = 0; run <= repeat; ++run) {
            QElapsedTimer clock;
            double first = -1;
            QTimer watch;
            watch.setInterval(1);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                framework::TF_Preview* p = framework::F_Preview;
                if (!p || !p->isVisible() || !p->ppViewer1->document())
                    return;
                const report::PreparedDocument* doc = p->ppViewer1->document();
                if (first < 0 && doc->pageCount() > 0) {
                    p->grab(); // paints the window with its first page
                    first = double(clock.nsecsElapsed()) / 1e6;
                }
                if (first >= 0 && doc->isComplete()) {
                    if (run > 0) {
                        firstPage.push_back(first);
                        lastPage.push_back(double(clock.nsecsElapsed()) / 1e6);
                        std::printf("run %d: first page %.1f ms, last page %.1f ms (%d pages)\n", run, first,
                                    lastPage.back(), doc->pageCount());
                    }
                    p->B_Sair->click();
                }
            });
            watch.start();
            clock.start();
            window->B_Visualiza->click(); // returns when the preview closes
            watch.stop();
        }
        window->close();
    });
    QObject::connect(window, &QDialog::finished, &qtApp, &QApplication::quit);
    qtApp.exec();
    delete window;
    if (firstPage.empty()) {
        std::fprintf(stderr, "bench_first_page: the preview never showed a page\n");
        return 1;
    }
    std::printf("median of %zu: first page %.1f ms, last page %.1f ms\n", firstPage.size(), median(firstPage),
                median(lastPage));
    return 0;
}
