// The documents behind the largest figure of a year (sales of company 1):
// time from the request to the first rows painted in the detail window, then
// time and memory to scroll to the end; and the same lines written as JSON
// (talmo-dre --detalhe) in flat memory. Usage:
//   bench_income_detail --db URL [--empresa N] [--ano AAAA] [--item ITEM] [--json-only]
// The database is a demo database (talmo-demo-db --scale N).
#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "figures/detail_json.h"
#include "figures/income_figures.h"
#include "grid/data_grid.h"
#include "talmo/server/server.h"
#include "u_detalhe_demonstrativo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace talmo;

namespace {

long currentRssKb() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Tells when the grid's viewport first painted rows.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(grid::DataGrid* grid) : grid_(grid) { grid->viewport()->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && grid_->model()->rowCount() > 0)
            painted = true;
        return false;
    }

private:
    grid::DataGrid* grid_;
};

QString argument(const QStringList& args, const QString& name, const QString& fallback = {}) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString url = argument(args, QStringLiteral("--db"));
    if (url.isEmpty()) {
        std::fprintf(stderr, "uso: bench_income_detail --db URL [--empresa N] [--ano AAAA] [--item ITEM] [--json-only]\n");
        return 2;
    }
    const double company = argument(args, QStringLiteral("--empresa"), QStringLiteral("1")).toDouble();
    const int year = argument(args, QStringLiteral("--ano"), QStringLiteral("2025")).toInt();
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    auto connection = data::Connection::open(url);
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    database.setHandle(connection.get());

    // The figures decide the path, as the report's run does before the click.
    income::IncomeFigures figures;
    income::RunParameters run{company, QDate(year, 1, 1).startOfDay(), QDate(year, 12, 31).startOfDay(), false};
    QElapsedTimer t;
    t.start();
    figures.run(run);
    const double figureMs = double(t.nsecsElapsed()) / 1e6;
    const bool fromTables = !figures.readDerived();
    income::DetailRequest request;
    request.item = argument(args, QStringLiteral("--item"), QStringLiteral("RECEITAS_VENDAS"));
    request.company = company;
    request.periodStart = run.periodStart;
    request.periodEnd = run.periodEnd;
    std::printf("engine %s, %s, figures run %.0f ms, rss before %ld kB\n",
                url.startsWith(QLatin1String("sqlite")) ? "sqlite" : "postgresql",
                fromTables ? "tables" : "derived rows", figureMs, currentRssKb());

    {
        // The two statements the window runs, apart.
        income::IncomeDetail parts;
        parts.prepare(request, fromTables);
        t.restart();
        const income::IncomeDetail::Total total = parts.total();
        const double totalMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        parts.rows().setFetchOnDemand(true);
        parts.rows().open();
        std::printf("server total (%lld lines) %.0f ms; first chunk of lines %.0f ms\n", total.lines, totalMs,
                    double(t.nsecsElapsed()) / 1e6);
        // Closed after a look at the first lines: what the next statement on
        // the connection waits for.
        t.restart();
        parts.rows().close();
        parts.total();
        std::printf("closed after the first chunk, then the total again: %.0f ms\n", double(t.nsecsElapsed()) / 1e6);
    }
    if (!args.contains(QStringLiteral("--json-only"))) {
        income::window::TF_DetalheDemonstrativo w;
        w.resize(1000, 600);
        PaintWatch watch(w.Grid);
        t.restart();
        w.Abrir(request, fromTables);
        const double openMs = double(t.nsecsElapsed()) / 1e6;
        w.show();
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double firstRowsMs = double(t.nsecsElapsed()) / 1e6;
        const long rssFirst = currentRssKb();
        // Scrolls to the end as a user dragging the bar down would.
        t.restart();
        data::Dataset* rows = w.Grid->dataset();
        while (rows->canFetchMore()) {
            QApplication::processEvents();
            w.Grid->verticalScrollBar()->setValue(w.Grid->verticalScrollBar()->maximum());
        }
        QApplication::processEvents();
        const double scrollMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("window: %lld lines, total %.2f; open %.0f ms, first rows painted %.0f ms; rss at first rows %ld "
                    "kB; scrolled to the end in %.0f ms, rss %ld kB, peak %ld kB\n",
                    w.Total().lines, w.Total().amount, openMs, firstRowsMs, rssFirst, scrollMs, currentRssKb(),
                    peakRssKb());
        w.runDestroyHandlers();
    }

    // The same lines streamed as JSON.
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("detalhe.json")));
    out.open(QIODevice::WriteOnly);
    const long rssBefore = currentRssKb();
    t.restart();
    income::IncomeDetail detail;
    income::writeDetailJson(detail, request, fromTables, QStringLiteral("bench"), out);
    out.close();
    std::printf("json: %lld bytes in %.0f ms, rss %ld kB before, %ld kB after, peak %ld kB\n", out.size(),
                double(t.nsecsElapsed()) / 1e6, rssBefore, currentRssKb(), peakRssKb());
    return 0;
}
