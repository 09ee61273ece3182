// bench_search_dialogs [--rows N] [--sqlite FILE] [--pg ADMIN_URL]
//
// Opens each search dialog on a statement of N rows (default 1,000,000) and
// measures: the time from Open until the dialog is shown with its first rows,
// the process's resident memory before opening and after scrolling to the
// last row, and in the multi-selection dialog the time of select all and of
// invert over the whole result. Runs on SQLite (a file in a temporary folder
// unless --sqlite) and on PostgreSQL when --pg or TALMO_TEST_PG gives an admin
// URL (the database talmo_bench_search is created there). Runs offscreen.
#include "app/application.h"
#include "app/exceptions.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "framework/search/c_pesquisa_global.h"
#include "framework/search/c_pesquisa_global5_report.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>
#include <functional>

using namespace talmo;

namespace {

// VmRSS is given in kB, so dividing by 1024 yields MB: a line of "VmRSS: 204800 kB" loses its
// six-character label and becomes 200.0. The result is 0 when the file cannot be opened or has no
// such line.
double residentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The statement reaches its connection through the alias Data_Base, so main must have given a
// Database of that name its handle before run is called.
void exec(const QString& sql) {
    data::Query q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.setSql(sql);
    q.execSql();
}

// Creates the table without dropping an older one, so it needs a database that has no table big
// yet; main provides that by starting each engine with a new file or database.
void fill(data::Engine engine, int rows) {
    // The column names are quoted, which keeps them in upper case on PostgreSQL, so every later
    // statement has to quote them as well.
    exec(QStringLiteral(R"(create table big ("CODIGO" integer, "NOME" varchar(60), "ATIVO" integer))"));
    // Both forms number the rows from 1 to N and set ATIVO to 0 on every seventh: 1,000,000 rows
    // hold 142,857 inactive ones. The blank in "g % 7" matters, because arg would take a percent
    // sign followed directly by a digit for a place marker.
    const QString series =
        engine == data::Engine::PostgreSQL
            ? QStringLiteral("select g, 'Material ' || g, case when g % 7 = 0 then 0 else 1 end from "
                             "generate_series(1, %1) g")
            : QStringLiteral("with recursive s(g) as (select 1 union all select g + 1 from s where g < %1) "
                             "select g, 'Material ' || g, case when g % 7 = 0 then 0 else 1 end from s");
    exec(QStringLiteral(R"(insert into big ("CODIGO", "NOME", "ATIVO") )") + series.arg(rows));
}

// Times are in milliseconds and memory in MB. selectAllMs stays 0 for dialogs without a selection
// test, and report leaves both selection times out then.
struct Figures {
    double firstRowsMs = 0, scrollMs = 0, memBeforeMb = 0, memAfterMb = 0, selectAllMs = 0, invertMs = 0;
    int rowsShown = 0, rowsAtEnd = 0;
};

// Runs `open` (which shows the dialog modally); `shown` runs inside its loop.
Figures measure(QDialog* dialog, QAbstractItemView* grid, const std::function<void()>& open,
                const std::function<void(Figures&)>& extra = {}) {
    Figures f;
    // The caller has already constructed the dialog, so its widgets count as memory before
    // opening.
    f.memBeforeMb = residentMb();
    QElapsedTimer clock;
    // Queued before open() blocks, the lambda runs once the dialog's own event loop turns. It
    // captures locals by reference, which holds because open() does not return until the reject at
    // its end.
    QTimer::singleShot(0, dialog, [&] {
        QApplication::processEvents(); // the first paint
        f.firstRowsMs = double(clock.nsecsElapsed()) / 1e6;
        // Taken before anything more is fetched, so it tells how many rows opening alone has read.
        f.rowsShown = grid->model()->rowCount();
        // Scroll to the end as the view does: read on until nothing is left.
        QAbstractItemModel* m = grid->model();
        QElapsedTimer scroll;
        scroll.start();
        while (m->canFetchMore({}))
            m->fetchMore({});
        // Scrolling and painting the last page are part of the measured time, not just the
        // fetching.
        grid->scrollToBottom();
        QApplication::processEvents();
        f.scrollMs = double(scroll.nsecsElapsed()) / 1e6;
        f.rowsAtEnd = m->rowCount();
        f.memAfterMb = residentMb();
        // The extra step needs the dialog still open and all rows read, so it comes after the
        // scroll and before reject. It may overwrite figures already set.
        if (extra)
            extra(f);
        // Ends the modal loop; without it open() would wait forever, as no user is there to close
        // the dialog.
        dialog->reject();
    });
    // Started after the timer is queued and right before open(), so the first-rows time covers the
    // whole opening and the first paint.
    clock.start();
    open();
    return f;
}

void report(const char* engine, const char* dialog, const Figures& f) {
    std::printf("%-10s %-10s first rows %7.1f ms (%d read)  to the end %8.1f ms (%d rows)  memory %6.1f -> %6.1f MB",
                engine, dialog, f.firstRowsMs, f.rowsShown, f.scrollMs, f.rowsAtEnd, f.memBeforeMb, f.memAfterMb);
    if (f.selectAllMs > 0)
        std::printf("  select all %8.1f ms  invert %8.1f ms", f.selectAllMs, f.invertMs);
    std::printf("\n");
    // Shows each line as soon as its dialog is done, even when the output goes to a pipe or file
    // and is buffered in blocks.
    std::fflush(stdout);
}

// Fills the table once for all four dialogs. Each dialog lives in its own block and is destroyed
// before the next one is built, so two results are never held at once.
void run(const char* name, data::Engine engine, int rows) {
    fill(engine, rows);
    const QString base = QStringLiteral(R"(select "CODIGO", "NOME", "ATIVO" from big)");
    {
        search::TF_PesquisaGlobal d;
        d.Query->setSql(base + QStringLiteral(R"( where Upper("NOME") like :WordSearch)"));
        d.ResultField = 1;
        d.WordSearch = true;
        report(name, "pesquisa", measure(&d, d.DBGrid1, [&] { d.Open(); }));
    }
    {
        search::TF_PesquisaGlobal2 d;
        report(name, "pesquisa2",
               measure(&d, d.DBGrid1, [&] { d.Open(base, 1, 2, 1, search::pgStyle::pgWordSearch); }));
    }
    {
        search::TF_PesquisaGlobal5 d;
        report(name, "pesquisa5",
               measure(&d, d.DBGrid1, [&] { d.Open(base, 1, 2, 1, search::pgStyle::pgWordSearch, {}); }));
    }
    {
        search::TF_PesquisaGlobal5Report d;
        // No active flag: every row is listed.
        d.parametrosPesquisa.Sql = QStringLiteral(R"(select 0 as "SEL", "CODIGO", "NOME" from big)");
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        // Both clicks work on a result that the scroll has already read in full, so no fetching is
        // left to distort their times. Invert starts from the state that select all leaves.
        report(name, "multipla", measure(&d, d.cxGrid1, [&] { d.Open(); }, [&](Figures& f) {
                   QElapsedTimer t;
                   t.start();
                   d.b_SelecionarTodos->click();
                   f.selectAllMs = double(t.nsecsElapsed()) / 1e6;
                   t.restart();
                   d.b_InverterSelecao->click();
                   f.invertMs = double(t.nsecsElapsed()) / 1e6;
                   // Replaces the figure taken after scrolling, so for this dialog the final
                   // memory also includes what the two selection steps added.
                   f.memAfterMb = residentMb();
               }));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Has to precede the QApplication, which picks its platform plugin when constructed. It also
    // overrides a value set by the user.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rows"), QStringLiteral("Rows of the statement."), QStringLiteral("N"),
                      QStringLiteral("1000000")});
    parser.addOption({QStringLiteral("sqlite"), QStringLiteral("SQLite file to use."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("pg"), QStringLiteral("PostgreSQL admin URL."), QStringLiteral("URL")});
    parser.process(qapp);
    const int rows = parser.value(QStringLiteral("rows")).toInt();
    auto& app = app::Application::instance();
    // Answers every message with OK, since nobody could press a button offscreen and the run would
    // stand still.
    app.setMessageHook([](const app::MessageRequest&) { return int(app::mrOk); });
    app.setFailureHandler([](std::exception_ptr e) {
        std::fprintf(stderr, "falha: %s\n", qPrintable(app::failureText(e)));
    });
    try {
        QTemporaryDir dir;
        const QString file = parser.isSet(QStringLiteral("sqlite")) ? parser.value(QStringLiteral("sqlite"))
                                                                     : dir.filePath(QStringLiteral("bench.sqlite"));
        // A file named with --sqlite is deleted too, with all it holds: fill can only create its
        // table in an empty database.
        QFile::remove(file);
        {
            // An empty file is a valid SQLite database, and the connection then opens it as an
            // existing one.
            QFile create(file);
            create.open(QIODevice::WriteOnly);
        }
        {
            auto conn = data::Connection::open(QStringLiteral("sqlite:") + file);
            data::Database db;
            db.setAliasName(QStringLiteral("Data_Base"));
            db.setHandle(conn.get());
            run("sqlite", data::Engine::SQLite, rows);
            // Detaches the Database before the connection goes; the alias is then free for the
            // PostgreSQL run below.
            db.setHandle(nullptr);
        }
        QString admin = parser.value(QStringLiteral("pg"));
        // A non-empty --pg wins over the environment variable; when both are empty the PostgreSQL
        // part is skipped.
        if (admin.isEmpty())
            admin = qEnvironmentVariable("TALMO_TEST_PG");
        if (!admin.isEmpty()) {
            {
                // The admin connection stays on another database, because PostgreSQL cannot drop
                // the one a session is connected to. The block closes it before the benchmark
                // connects.
                auto conn = data::Connection::open(admin);
                conn->exec(QStringLiteral("drop database if exists talmo_bench_search"));
                conn->exec(QStringLiteral("create database talmo_bench_search"));
            }
            QUrl url(admin);
            // Only the database name changes; user, host, port and options of the admin URL are
            // kept.
            url.setPath(QStringLiteral("/talmo_bench_search"));
            auto conn = data::Connection::open(url.toString());
            data::Database db;
            db.setAliasName(QStringLiteral("Data_Base"));
            db.setHandle(conn.get());
            run("postgresql", data::Engine::PostgreSQL, rows);
            db.setHandle(nullptr);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
