// The report in columns against a single run, on a database loaded with the
// scale data (talmo-demo-db --scale N, or bench_income_figures):
//
//   bench_income_columns --db URL [--repeat N]
//
// Times, for company 1 and 2025, a single run of the year, the year beside
// the year before, and the year by month and by quarter (each column a run of
// its own, the total a run of the whole year), and prints the medians and the
// ratios to the single run.
#include "data/connection.h"
#include "data/database.h"
#include "figures/column_runs.h"
#include "figures/income_figures.h"
#include "talmo/server/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace talmo;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timed(const std::function<void()>& run, int repeats) {
    run(); // warm-up: caches, prepared plans
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString url;
    int repeats = 3;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--db"))
            url = args[i + 1];
        else if (args[i] == QLatin1String("--repeat"))
            repeats = std::max(1, args[i + 1].toInt());
    }
    if (url.isEmpty()) {
        std::fprintf(stderr, "usage: bench_income_columns --db URL [--repeat N]\n");
        return 2;
    }
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    auto connection = data::Connection::open(url);
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    database.setHandle(connection.get());

    const QDate start(2025, 1, 1), end(2025, 12, 31);
    const income::RunParameters year{1, start.startOfDay(), end.startOfDay(), true};
    income::IncomeFigures single;
    const double one = timed([&] { single.run(year); }, repeats);
    auto columns = [&](income::ColumnChoice choice,
                       income::ColumnsMethod method = income::ColumnsMethod::Automatic) {
        return timed(
            [&] {
                income::ColumnRuns runs;
                runs.setMethod(method);
                runs.run(year, income::planColumns(start, end, choice));
            },
            repeats);
    };
    // The one statement over the periods against a run per column, on these
    // rows: the JSON of both, byte for byte (on SQLite a sum of doubles may
    // differ in its last digits).
    auto agree = [&](income::ColumnChoice choice) {
        QByteArray json[2];
        for (int i = 0; i < 2; ++i) {
            income::ColumnRuns runs;
            runs.setMethod(i == 0 ? income::ColumnsMethod::OneStatement : income::ColumnsMethod::SeparateRuns);
            runs.run(year, income::planColumns(start, end, choice));
            json[i] = income::columnsJson(runs);
        }
        // Where they differ, both stay for a look.
        if (json[0] != json[1] && !qEnvironmentVariableIsEmpty("TALMO_BENCH_KEEP"))
            for (int i = 0; i < 2; ++i) {
                QFile out(qEnvironmentVariable("TALMO_BENCH_KEEP") + QStringLiteral("/%1-%2.json")
                                                                        .arg(income::columnChoiceOption(choice))
                                                                        .arg(i == 0 ? "one" : "runs"));
                if (out.open(QIODevice::WriteOnly))
                    out.write(json[i]);
            }
        return json[0] == json[1];
    };
    // Where a part's time goes: a run of one month, forced on the derived rows
    // (no trigger check), and the statement of the stocks alone.
    const income::RunParameters january{1, start.startOfDay(), QDate(2025, 1, 31).startOfDay(), true};
    const double month = timed([&] { single.run(january); }, repeats);
    single.setPath(income::FiguresPath::Derived);
    const double monthDerived = timed([&] { single.run(january); }, repeats);
    single.setPath(income::FiguresPath::Automatic);
    const double previousYear = columns(income::ColumnChoice::PreviousYear);
    const double previousPeriod = columns(income::ColumnChoice::PreviousPeriod);
    const double monthly = columns(income::ColumnChoice::Monthly);
    const double quarterly = columns(income::ColumnChoice::Quarterly);
    const double previousYearOne = columns(income::ColumnChoice::PreviousYear, income::ColumnsMethod::OneStatement);
    const double previousYearSeparate =
        columns(income::ColumnChoice::PreviousYear, income::ColumnsMethod::SeparateRuns);
    const double monthlyOne = columns(income::ColumnChoice::Monthly, income::ColumnsMethod::OneStatement);
    const double quarterlyOne = columns(income::ColumnChoice::Quarterly, income::ColumnsMethod::OneStatement);
    const double monthlySeparate = columns(income::ColumnChoice::Monthly, income::ColumnsMethod::SeparateRuns);
    const double quarterlySeparate = columns(income::ColumnChoice::Quarterly, income::ColumnsMethod::SeparateRuns);
    const bool monthlyAgree = agree(income::ColumnChoice::Monthly);
    const bool quarterlyAgree = agree(income::ColumnChoice::Quarterly);
    const bool yearAgree = agree(income::ColumnChoice::PreviousYear);

    std::printf("Income statement in columns, company 1, 2025, %s (median of %d, ms)\n",
                qPrintable(connection->engine() == data::Engine::PostgreSQL ? QStringLiteral("postgresql")
                                                                            : QStringLiteral("sqlite")),
                repeats);
    std::printf("%-34s%12.1f\n", "single run of the year", one);
    std::printf("%-34s%12.1f%10.2f x\n", "single run of January", month, month / one);
    std::printf("%-34s%12.1f%10.2f x\n", "January, derived rows forced", monthDerived, monthDerived / one);
    std::printf("%-34s%12.1f%10.2f x\n", "beside the year before", previousYear, previousYear / one);
    std::printf("%-34s%12.1f%10.2f x\n", "beside the previous 365 days", previousPeriod, previousPeriod / one);
    std::printf("%-34s%12.1f%10.2f x\n", "by month (12 + total)", monthly, monthly / one);
    std::printf("%-34s%12.1f%10.2f x\n", "by quarter (4 + total)", quarterly, quarterly / one);
    std::printf("%-34s%12.1f%10.2f x\n", "beside the year before, one stmt", previousYearOne, previousYearOne / one);
    std::printf("%-34s%12.1f%10.2f x\n", "beside the year before, runs", previousYearSeparate,
                previousYearSeparate / one);
    std::printf("%-34s%12.1f%10.2f x\n", "by month, one statement", monthlyOne, monthlyOne / one);
    std::printf("%-34s%12.1f%10.2f x\n", "by quarter, one statement", quarterlyOne, quarterlyOne / one);
    std::printf("%-34s%12.1f%10.2f x\n", "by month, a run per column", monthlySeparate, monthlySeparate / one);
    std::printf("%-34s%12.1f%10.2f x\n", "by quarter, a run per column", quarterlySeparate, quarterlySeparate / one);
    std::printf("one statement = runs per column (JSON): by month %s, by quarter %s, beside the year before %s\n",
                monthlyAgree ? "yes" : "no", quarterlyAgree ? "yes" : "no", yearAgree ? "yes" : "no");
    database.close();
    return 0;
}
