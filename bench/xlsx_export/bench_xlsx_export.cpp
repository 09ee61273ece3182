// bench_xlsx_export [--rows N] [--pg ADMIN_URL] [--out FOLDER]
//
// The writer export of a query (exportar_excel2 of the print base window)
// against a raw libxlsxwriter loop that writes the same cells, with the same
// types, from the same open query in the same run. The table has N rows
// (default 1,000,000) of 10 columns: 4 numbers, 2 integers, 2 date-times and
// 2 texts. SQLite by default (a file in /tmp; its dates are text there, as
// the data layer reads them); with --pg the table is made on that cluster
// (database talmo_bench_xlsx) and its date-times are date cells.
//
// Prints rows per CPU second of each (the machine may be shared; the wall
// time is printed beside), export / raw, and memory: the resident
// size before each run and its peak during it, sampled every 5 ms by a
// thread of the benchmark, so the writer's own memory is the difference.
#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "framework/print/c_print_form5.h"
#include "grid/data_grid.h"

#include <xlsxwriter.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace talmo;

namespace {

double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Peak resident size while it lives.
class PeakSampler {
public:
    PeakSampler()
        : peak_(residentMb()), thread_([this] {
              while (!stop_) {
                  const double now = residentMb();
                  double seen = peak_.load();
                  while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~PeakSampler() { stopNow(); }
    double stopNow() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_;
    std::thread thread_;
};

void exec(data::Connection& c, const QString& sql) {
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        throw Failure(QStringLiteral("falhou: ") + sql);
}

void makeTable(data::Connection& c, int rows) {
    const bool pg = c.engine() == data::Engine::PostgreSQL;
    exec(c, QStringLiteral("DROP TABLE IF EXISTS bench_export"));
    exec(c,
         pg ? QStringLiteral("CREATE TABLE bench_export (n1 DOUBLE PRECISION, n2 DOUBLE PRECISION, n3 DOUBLE "
                             "PRECISION, n4 DOUBLE PRECISION, i1 INTEGER, i2 INTEGER, d1 TIMESTAMP, d2 TIMESTAMP, "
                             "s1 VARCHAR(40), s2 VARCHAR(40))")
            : QStringLiteral("CREATE TABLE bench_export (n1 REAL, n2 REAL, n3 REAL, n4 REAL, i1 INTEGER, i2 INTEGER, "
                             "d1 TEXT, d2 TEXT, s1 TEXT, s2 TEXT)"));
    const QString body = QStringLiteral("SELECT x * 1.25, x / 7.0, -x * 0.5, x * 1000.125, x %% 1000, x * 3, %1, %2, "
                                        "'Conta ' || x, 'Texto ' || (x %% 97)");
    if (pg) {
        exec(c, QStringLiteral("INSERT INTO bench_export ")
                    + body.arg(QStringLiteral("TIMESTAMP '2025-01-01' + x * INTERVAL '1 minute'"),
                               QStringLiteral("TIMESTAMP '2025-01-01' + (x %% 365) * INTERVAL '1 day'"))
                          .replace(QStringLiteral("%%"), QStringLiteral("%"))
                    + QStringLiteral(" FROM generate_series(1, %1) AS x").arg(rows));
    } else {
        exec(c, QStringLiteral("WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < %1) "
                               "INSERT INTO bench_export ")
                        .arg(rows)
                    + body.arg(QStringLiteral("datetime('2025-01-01', '+' || x || ' minutes')"),
                               QStringLiteral("date('2025-01-01', '+' || (x %% 365) || ' days')"))
                          .replace(QStringLiteral("%%"), QStringLiteral("%"))
                    + QStringLiteral(" FROM s"));
    }
}

// The same cells as the export, straight through libxlsxwriter.
void rawLoop(data::Dataset& d, const QString& file) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatório");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy hh:mm");
    const int fields = d.fieldCount();
    for (int c = 0; c < fields; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), d.fieldAt(c).displayName().toUtf8().constData(), nullptr);
    int r = 0;
    for (d.first(); !d.eof(); d.next(), ++r) {
        for (int c = 0; c < fields; ++c) {
            const QVariant v = d.fieldAt(c).value();
            if (v.isNull())
                continue;
            switch (d.fieldAt(c).dataType()) {
            case data::FieldType::Float:
            case data::FieldType::Integer:
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
                break;
            case data::FieldType::DateTime: {
                const QDateTime dt = v.toDateTime();
                lxw_datetime x{dt.date().year(), dt.date().month(),  dt.date().day(),
                               dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &x, date);
                break;
            }
            default:
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            }
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw Failure(QStringLiteral("o laço direto não gravou ") + file);
}

// CPU time of the calling thread: the machine is shared, wall time is not ours.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Run {
    double cpu;
    double seconds;
    double before;
    double peak;
    qint64 bytes;
};

template <class F>
Run measure(const QString& file, F&& write) {
    QFile::remove(file);
    const double before = residentMb();
    PeakSampler sampler;
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    write();
    const double used = cpuSeconds() - cpu;
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    return {used, seconds, before, sampler.stopNow(), QFileInfo(file).size()};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines as they come, also into a file
    QCommandLineParser parser;
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Rows."), QStringLiteral("N"),
                                        QStringLiteral("1000000"));
    const QCommandLineOption pgOption(QStringLiteral("pg"), QStringLiteral("PostgreSQL admin URL."),
                                      QStringLiteral("URL"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder of the workbooks."),
                                       QStringLiteral("FOLDER"));
    parser.addOptions({rowsOption, pgOption, outOption});
    parser.process(qt);
    const int rows = parser.value(rowsOption).toInt();
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/bench_xlsx_XXXXXX"));
    const QString out = parser.isSet(outOption) ? parser.value(outOption) : scratch.path();

    try {
        std::unique_ptr<data::Connection> connection;
        QString engine;
        if (parser.isSet(pgOption)) {
            engine = QStringLiteral("PostgreSQL");
            auto admin = data::Connection::open(parser.value(pgOption));
            exec(*admin, QStringLiteral("DROP DATABASE IF EXISTS talmo_bench_xlsx"));
            exec(*admin, QStringLiteral("CREATE DATABASE talmo_bench_xlsx"));
            QUrl url(parser.value(pgOption));
            url.setPath(QStringLiteral("/talmo_bench_xlsx"));
            connection = data::Connection::open(url.toString());
        } else {
            engine = QStringLiteral("SQLite");
            // The layer opens databases, it does not make them: an empty file is one.
            QFile(scratch.filePath(QStringLiteral("b.db"))).open(QIODevice::WriteOnly);
            connection = data::Connection::open(QStringLiteral("sqlite:") + scratch.filePath(QStringLiteral("b.db")));
        }
        QElapsedTimer t;
        t.start();
        makeTable(*connection, rows);
        std::printf("%s: %d rows made in %.1f s\n", qPrintable(engine), rows, double(t.elapsed()) / 1000);

        data::Database database;
        database.setAliasName(QStringLiteral("Bench_Base"));
        database.setHandle(connection.get());
        // Read one way and on demand, as an export of a large statement should
        // open it: the walk holds one chunk of rows, not the whole result.
        data::Query q;
        q.setDatabaseName(QStringLiteral("Bench_Base"));
        q.setSql(QStringLiteral("SELECT n1, n2, n3, n4, i1, i2, d1, d2, s1, s2 FROM bench_export ORDER BY i2"));
        q.setFetchOnDemand(true);
        q.setUnidirectional(true);
        const double beforeOpen = residentMb();
        t.restart();
        q.open();
        std::printf("query opened in %.1f s: resident %.0f MB -> %.0f MB\n", double(t.elapsed()) / 1000, beforeOpen,
                    residentMb());
        const auto again = [&q] {
            q.close();
            q.open();
        };

        app::Application::instance().setMessageHook([](const app::MessageRequest& r) {
            if (r.buttons & app::mbYes)
                return int(app::mrNo);
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
            return int(app::mrOk);
        });
        framework::TF_Print_Form5* window = nullptr;
        app::Application::instance().createForm(window);

        const QString rawFile = out + QStringLiteral("/raw.xlsx");
        const QString exportFile = out + QStringLiteral("/export.xlsx");
        // Alternated, twice each, so that neither gains from the other's cache.
        Run raw{1e9, 1e9, 0, 0, 0}, exported{1e9, 1e9, 0, 0, 0};
        for (int round = 0; round < 2; ++round) {
            again();
            const Run r = measure(rawFile, [&] { rawLoop(q, rawFile); });
            again();
            const Run e = measure(exportFile, [&] { window->exportar_excel2(&q, exportFile); });
            if (r.cpu < raw.cpu)
                raw = r;
            if (e.cpu < exported.cpu)
                exported = e;
        }
        const auto show = [&](const char* name, const Run& r) {
            std::printf("%-8s cpu %6.2f s (%8.0f rows/s), wall %6.2f s  resident %.0f MB, peak %.0f MB (+%.1f MB)  "
                        "file %.1f MB\n",
                        name, r.cpu, rows / r.cpu, r.seconds, r.before, r.peak, r.peak - r.before,
                        double(r.bytes) / (1024.0 * 1024.0));
        };
        show("raw", raw);
        show("export", exported);
        std::printf("export / raw (rows per CPU second): %.2f\n", raw.cpu / exported.cpu);

        // The first 100,000 rows exported from a query a visible grid shows:
        // the walk pauses the grid, so it costs about what it does without one.
        const int gridRows = std::min(rows, 100000);
        data::Query shown;
        shown.setDatabaseName(QStringLiteral("Bench_Base"));
        shown.setSql(QStringLiteral("SELECT n1, n2, n3, n4, i1, i2, d1, d2, s1, s2 FROM bench_export ORDER BY i2 "
                                    "LIMIT %1")
                         .arg(gridRows));
        shown.setFetchOnDemand(true);
        data::DataSource source;
        source.setDataset(&shown);
        grid::DataGrid view;
        view.resize(900, 500);
        view.setDataSource(&source);
        const QString gridFile = out + QStringLiteral("/grid.xlsx");
        for (const bool visible : {false, true}) {
            shown.close();
            shown.open();
            view.setVisible(visible);
            QCoreApplication::processEvents();
            const Run g = measure(gridFile, [&] { window->exportar_excel2(&shown, gridFile); });
            std::printf("%d rows %s a visible grid: cpu %.2f s, wall %.2f s\n", gridRows,
                        visible ? "with" : "without", g.cpu, g.seconds);
        }
        delete window;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_xlsx_export: %s\n", e.what());
        return 1;
    }
    return 0;
}
