// Time until the first rows of a large statement are on screen in the data
// grid, and memory after scrolling to its end; against the same statement read
// whole before the grid shows it. Usage:
//   bench_grid_first_rows [--db URL] [--rows N]
// Without --db a temporary SQLite file. The table bench_grid_rows is made anew.
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "data/transaction.h"
#include "grid/data_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

using namespace talmo;

namespace {

// Resident memory now, in KB, or -1 when statm can't be opened or split. Its second field counts
// resident pages: 5000 pages of 4096 bytes give 5000 * 4 = 20000 KB.
long currentRssKb() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// CPU time of the process: the machine may be shared, so wall time alone says little.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Covers the CPU time of all threads since the process began, so callers subtract two
    // readings.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A high-water mark in KB (the Linux unit) that never falls during the process, so when it is read
// matters as much as what ran before.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Counts the viewport's paints that showed rows.
class PaintWatch : public QObject {
public:
    // Paint events of a scrolling view go to its viewport, not to the view itself, hence the
    // filter there.
    PaintWatch(grid::DataGrid* grid) : grid_(grid) { grid->viewport()->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && grid_->model()->rowCount() > 0)
            painted = true;
        // False passes the event on; true would swallow the paint. The flag is set just before the
        // viewport handles the paint, which is done by the time processEvents returns to the
        // waiting loop.
        return false;
    }

private:
    grid::DataGrid* grid_;
};

// Leaves at least one row even when rows is 0 or negative, because the recursion starts from an
// unconditional select 1.
void fill(data::Connection& c, int rows) {
    c.exec(QStringLiteral("drop table if exists bench_grid_rows"));
    c.exec(QStringLiteral("create table bench_grid_rows (id integer primary key, codigo varchar(20), descricao "
                          "varchar(60), data timestamp, quantidade numeric(15,4), valor numeric(15,2), saldo "
                          "numeric(15,2), empresa integer, conta varchar(20), historico varchar(80))"));
    data::Transaction t(c.database());
    // arg() fills in %1 but leaves %% alone, so the replace afterwards makes it SQL's modulo. Row
    // 7 gets codigo C7, valor 8.75, empresa 1 + 7 % 3 = 2 and conta 3.1.7.
    c.exec(QStringLiteral(
               "insert into bench_grid_rows with recursive s(n) as (select 1 union all select n + 1 from s where n < "
               "%1) select n, 'C' || n, 'Descrição do item ' || n, '2025-01-01 00:00:00', n * 0.5, n * 1.25, "
               "n * 2.5, 1 + n %% 3, '3.1.' || (n %% 97), 'Histórico do lançamento número ' || n from s")
               .arg(rows)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
    t.commit();
}

// The toEnd times start anew after the first rows and don't include them. Sizes are in KB, and
// peakAtEndKb belongs to the whole process, table filling included.
struct Result {
    double firstRowsMs = 0;
    double firstRowsCpuMs = 0;
    double toEndMs = 0;
    double toEndCpuMs = 0;
    long rssAfterFirstKb = 0;
    long rssAtEndKb = 0;
    long peakAtEndKb = 0;
    int rows = 0;
};

// Needs a live Database with the alias Bench and a filled table. Query, source and grid are
// declared in that order so that they are destroyed in reverse, the grid first.
Result run(bool onDemand) {
    Result r;
    data::Query q;
    q.setDatabaseName(QStringLiteral("Bench"));
    q.setFetchOnDemand(onDemand);
    q.setSql(QStringLiteral("select id, codigo, descricao, data, quantidade, valor, saldo, empresa, conta, historico "
                            "from bench_grid_rows"));
    data::DataSource source;
    grid::DataGrid grid;
    grid.resize(1000, 600);
    PaintWatch watch(&grid);
    QElapsedTimer clock;
    clock.start();
    // Both clocks start before open(), so the statement's execution counts towards the first rows.
    double cpu = cpuMs();
    q.open();
    source.setDataset(&q);
    grid.setDataSource(&source);
    grid.show();
    // Ends only once a paint finds rows in the model, so an empty table would keep it waiting.
    while (!watch.painted)
        QCoreApplication::processEvents();
    r.firstRowsMs = double(clock.nsecsElapsed()) / 1e6;
    r.firstRowsCpuMs = cpuMs() - cpu;
    r.rssAfterFirstKb = currentRssKb();
    clock.restart();
    cpu = cpuMs();
    // As a user dragging the scroll bar to the bottom again and again, in
    // larger steps than the default to keep the run short.
    grid.setFetchChunk(4096);
    // Relies on each jump to the maximum making the grid fetch its next chunk. Events run first so
    // that the grid can take in the rows already fetched before the maximum is read again.
    while (q.canFetchMore()) {
        QCoreApplication::processEvents();
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    }
    QCoreApplication::processEvents();
    // The last chunk may have moved the end beyond the last maximum set, so go to the real end and
    // paint it within the measured time.
    grid.scrollToBottom();
    QCoreApplication::processEvents();
    r.toEndMs = double(clock.nsecsElapsed()) / 1e6;
    r.toEndCpuMs = cpuMs() - cpu;
    r.rssAtEndKb = currentRssKb();
    r.peakAtEndKb = peakRssKb();
    r.rows = grid.model()->rowCount();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin on construction. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString url;
    int rows = 1000000;
    const QStringList args = app.arguments();
    // Reads name and value in pairs: an unknown name is skipped with its value, and a last name
    // without one is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--db"))
            url = args[i + 1];
        else if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
    }
    // Deletes its directory on destruction; declared outside the try so that it outlives the
    // connection to the file within.
    QTemporaryDir dir;
    if (url.isEmpty()) {
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        QFile touch(path);
        if (!touch.open(QIODevice::WriteOnly))
            return 1;
        touch.close();
        url = QStringLiteral("sqlite:") + path;
    }
    try {
        // Declared before the Database, which gets only the raw pointer, so the connection is
        // destroyed after it.
        auto connection = data::Connection::open(url);
        data::Database db;
        db.setAliasName(QStringLiteral("Bench"));
        db.setHandle(connection.get());
        QElapsedTimer fillClock;
        fillClock.start();
        fill(*connection, rows);
        std::printf("engine %s, %d rows x 10 columns (table filled in %.1f s)\n",
                    connection->engine() == data::Engine::PostgreSQL ? "postgresql" : "sqlite", rows,
                    double(fillClock.elapsed()) / 1000.0);
        std::printf("resident before: %ld KB\n", currentRssKb());
        std::fflush(stdout);
        {
            // The first window of a process loads fonts and the platform's pieces;
            // a real application has done that long before.
            data::MemoryDataset warm;
            warm.setColumns({QStringLiteral("x")});
            // One row is enough, but needed: PaintWatch ignores paints of an empty grid.
            warm.addRow({1});
            warm.open();
            data::DataSource source;
            source.setDataset(&warm);
            grid::DataGrid grid;
            grid.setDataSource(&source);
            grid.show();
            PaintWatch watch(&grid);
            while (!watch.painted)
                QCoreApplication::processEvents();
        }
        const Result lazy = run(true);
        std::printf("on demand: first rows on screen in %.1f ms (%.1f ms CPU), resident %ld KB\n", lazy.firstRowsMs,
                    lazy.firstRowsCpuMs, lazy.rssAfterFirstKb);
        std::printf("on demand: scrolled to the end (%d rows) in %.1f s (%.1f s CPU), resident %ld KB\n", lazy.rows,
                    lazy.toEndMs / 1000.0, lazy.toEndCpuMs / 1000.0, lazy.rssAtEndKb);
        // Before the whole read below, which holds every row by design.
        std::printf("on demand: peak resident scrolled to the end %ld KB\n", lazy.peakAtEndKb);
        std::fflush(stdout);
        const Result whole = run(false);
        std::printf("read whole: first rows on screen in %.1f ms (%.1f ms CPU), resident %ld KB\n", whole.firstRowsMs,
                    whole.firstRowsCpuMs, whole.rssAfterFirstKb);
        // Covers the whole process, the on-demand run included, not just the whole read.
        std::printf("peak resident: %ld KB\n", peakRssKb());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_grid_first_rows: %s\n", e.what());
        return 1;
    }
    return 0;
}
