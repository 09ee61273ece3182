// The report in columns on the demo year: every column is a run of its own
// period, the total of a split is the run of the whole period, and without
// the options talmo-dre writes what a single run gives.
#include "figures/column_runs.h"
#include "figures/figures_json.h"
#include "income_db.h"
#include "income_demo.h"
#include "workbook_reader.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cmath>
#include <thread>

using namespace talmo::income;
using namespace talmo::income::test;

namespace {

// TALMO_BIN_DIR takes precedence when it is set; otherwise the program is looked for beside the
// test executable.
QString dreProgram() {
    return qEnvironmentVariable("TALMO_BIN_DIR", QCoreApplication::applicationDirPath()) + QStringLiteral("/talmo-dre");
}

// talmo-dre's exit code, its standard error on failure.
int runDre(const QStringList& arguments, QString* error) {
    QProcess p;
    // Starts from the test's own environment, so the program keeps its variables, and replaces
    // only the Qt platform, which lets it run on a machine without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(environment);
    p.start(dreProgram(), arguments);
    // Waits up to five minutes. A program that never started or did not finish gives -1 and leaves
    // *error as it was.
    if (!p.waitForFinished(300000))
        return -1;
    *error = QString::fromLocal8Bit(p.readAllStandardError());
    // After a crash the exit code means nothing, so that also counts as -1, which no test here
    // expects.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed comparison
// in the caller.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QDate d(const char* text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd/MM/yyyy")); }

// The four statements of the report of one separate run of a period, as
// talmo-dre's JSON holds them; all empty when the period has no data.
QJsonObject separateRun(IncomeDb& db, const QDate& start, const QDate& end) {
    // A fresh object on the same connection, so nothing carries over from an earlier run. Company
    // 1 and the cost objects switched on must match what Columns::args() passes to the program, or
    // the two sides would differ for reasons unrelated to columns.
    IncomeFigures figures(db.alias());
    const bool any = figures.run({1, start.startOfDay(), end.startOfDay(), true});
    const QJsonObject all = QJsonDocument::fromJson(figuresJson(figures)).object();
    QJsonObject four;
    // Q_Empresa is left out because it is not one of the period's figures. When the run finds no
    // data, each statement gets an empty array, the form a column without data must have.
    for (const QString& name : statementNames())
        if (name != QLatin1String("Q_Empresa"))
            four.insert(name, any ? all.value(name) : QJsonArray());
    return four;
}

// Cuts a period of the columns' JSON to the same keys as separateRun(), so that the two objects
// can be compared whole. A statement the period lacks gives an undefined value, which QJsonObject
// does not store, so it does not pass for an empty array.
QJsonObject statementsOf(const QJsonObject& period) {
    QJsonObject four;
    for (const QString& name : statementNames())
        if (name != QLatin1String("Q_Empresa"))
            four.insert(name, period.value(name));
    return four;
}

// Reads one field of a statement's first row. A missing statement, row or field gives 0 and no
// error, so a test that only compares such values needs a check that they are not all zero.
double figure(const QJsonObject& period, const char* statement, const char* field) {
    return period.value(QLatin1String(statement)).toArray().at(0).toObject().value(QLatin1String(field)).toDouble();
}

// Runs on each engine with the demo data loaded anew for every test, since the base class empties
// the tables first. Tests may therefore change rows, as the one with the concurrent sale does.
class Columns : public IncomeTest {
protected:
    void SetUp() override {
        IncomeTest::SetUp();
        // A skip or failure in the base SetUp() returns only from that function. Without this
        // check the code below would go on and call db() on a null pointer.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!QFile::exists(dreProgram()))
            GTEST_SKIP() << "talmo-dre is not built";
        QSqlDatabase sql = db().sql();
        demo::populate(sql, demo::Options{});
        ASSERT_TRUE(dir_.isValid());
    }
    QStringList args(const char* start, const char* end) const {
        // db() is not a const method of the base class, hence the cast; only the URL is read.
        return {QStringLiteral("--db"),     const_cast<Columns*>(this)->db().url(),
                QStringLiteral("--empresa"), QStringLiteral("1"),
                QStringLiteral("--inicio"), QString::fromLatin1(start),
                QStringLiteral("--fim"),    QString::fromLatin1(end),
                QStringLiteral("--objeto-custo")};
    }
    // Created with each test and deleted with its contents, so a file found here was written by
    // the same test.
    QTemporaryDir dir_;
};
INCOME_ENGINES(Columns);

struct ColumnCase {
    const char* name;
    const char* start;
    const char* end;
    const char* option;
    const char* value;
    // Must name the same choice as option and value: those two go to the program, this one to
    // planColumns() for the expected periods.
    ColumnChoice choice;
};

// The second half of 2025 has 184 days, so its previous period runs from 29/12/2024 to 30/06/2025
// and not from 1 January. The quarters from 29/02/2024 to 15/05/2025 make six parts, both ends
// cut, and the total as a seventh column.
const ColumnCase kColumnCases[] = {
    {"demo year against the year before", "01/01/2025", "31/12/2025", "--comparar", "ano-anterior",
     ColumnChoice::PreviousYear},
    {"second half against the first", "01/07/2025", "31/12/2025", "--comparar", "anterior",
     ColumnChoice::PreviousPeriod},
    {"demo year by month", "01/01/2025", "31/12/2025", "--colunas", "mes", ColumnChoice::Monthly},
    {"demo year by quarter", "01/01/2025", "31/12/2025", "--colunas", "trimestre", ColumnChoice::Quarterly},
    {"from 29/02 by quarter", "29/02/2024", "15/05/2025", "--colunas", "trimestre", ColumnChoice::Quarterly},
    {"from 29/02 against the year before", "29/02/2024", "30/06/2025", "--comparar", "ano-anterior",
     ColumnChoice::PreviousYear},
};

// Each period of the JSON holds exactly the figures of a run of that period
// alone; a split ends with the whole period.
TEST_P(Columns, EveryColumnIsASeparateRunOfItsPeriod) {
    for (const ColumnCase& c : kColumnCases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same path. The assertion on the exit code ends the test when a
        // run fails, so the output of the case before is not read by mistake.
        const QString out = dir_.filePath(QStringLiteral("colunas.json"));
        QString error;
        ASSERT_EQ(runDre(args(c.start, c.end) << QString::fromLatin1(c.option) << QString::fromLatin1(c.value)
                                              << QStringLiteral("--json") << out,
                         &error),
                  0)
            << error.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(contents(out)).object();
        EXPECT_EQ(json.value(QStringLiteral("COLUNAS")).toString(), QString::fromLatin1(c.value));
        const QJsonArray periods = json.value(QStringLiteral("PERIODOS")).toArray();
        const ColumnPlan plan = planColumns(d(c.start), d(c.end), c.choice);
        // The expected columns are the plan's periods in order; a split adds the whole period
        // last, a comparison has no total.
        QList<ColumnPeriod> expected = plan.periods;
        if (plan.split())
            expected << plan.whole;
        // An assertion rather than an expectation, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(periods.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QJsonObject period = periods.at(i).toObject();
            EXPECT_EQ(period.value(QStringLiteral("INICIO")).toString(), expected[i].start.toString(Qt::ISODate));
            EXPECT_EQ(period.value(QStringLiteral("FIM")).toString(), expected[i].end.toString(Qt::ISODate));
            EXPECT_EQ(period.value(QStringLiteral("TOTAL")).toBool(), plan.split() && i + 1 == expected.size());
            // Compares all four statements at once, rows and order included, with a run made
            // through the library in this process.
            EXPECT_EQ(statementsOf(period), separateRun(db(), expected[i].start, expected[i].end))
                << "column " << i << " " << expected[i].start.toString(Qt::ISODate).toStdString();
        }
    }
}

// The one statement over the periods gives every column what a run per
// column gives, byte for byte: companies with and without data, the cost
// objects on and off, parts without data (before the demo's first day), a
// comparison.
TEST_P(Columns, OneStatementOverThePeriodsEqualsARunPerColumn) {
    struct Case {
        const char* name;
        double company;
        bool byCostObject;
        const char* start;
        const char* end;
        ColumnChoice choice;
    };
    const Case cases[] = {
        {"company 1 by month", 1, true, "01/01/2025", "31/12/2025", ColumnChoice::Monthly},
        {"company 1 by month, no cost objects", 1, false, "01/01/2025", "31/12/2025", ColumnChoice::Monthly},
        {"company 2 by quarter", 2, true, "01/01/2025", "31/12/2025", ColumnChoice::Quarterly},
        {"a company without data", 99, true, "01/01/2025", "31/12/2025", ColumnChoice::Quarterly},
        {"parts before the first day", 1, true, "15/08/2024", "10/03/2025", ColumnChoice::Monthly},
        {"against the year before", 1, true, "01/03/2025", "31/08/2025", ColumnChoice::PreviousYear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnPlan plan = planColumns(d(c.start), d(c.end), c.choice);
        ASSERT_TRUE(plan.error.isEmpty());
        QByteArray json[2];
        bool found[2] = {};
        // Pass 0 reads all periods with one statement, pass 1 makes a run per column; each gets
        // its own ColumnRuns so that no result is shared.
        for (int i = 0; i < 2; ++i) {
            ColumnRuns runs(db().alias());
            runs.setMethod(i == 0 ? ColumnsMethod::OneStatement : ColumnsMethod::SeparateRuns);
            // The two dates stay empty in the parameters: the periods come from the plan alone.
            found[i] = runs.run({c.company, {}, {}, c.byCostObject}, plan);
            json[i] = columnsJson(runs);
        }
        // Only agreement is required, not data, so that company 99 can go through the same check.
        EXPECT_EQ(found[0], found[1]);
        EXPECT_EQ(json[0], json[1]);
    }
}

// The parts of a split chain their stocks, and the total column's stocks are
// the first part's initial and the last part's final; flows add up.
TEST_P(Columns, SplitPartsAddUpToTheTotalColumn) {
    // Twelve months and the total make thirteen columns, with the total at index 12.
    ColumnRuns runs(db().alias());
    ASSERT_TRUE(runs.run({1, {}, {}, false}, planColumns(d("01/01/2025"), d("31/12/2025"), ColumnChoice::Monthly)));
    ASSERT_EQ(runs.count(), 13);
    const QJsonArray periods =
        QJsonDocument::fromJson(columnsJson(runs)).object().value(QStringLiteral("PERIODOS")).toArray();
    const QJsonObject total = periods.at(12).toObject();
    const char* gross = "Qr_LucroBrutoAtualizado";
    double purchases = 0, sales = 0;
    // Starting from the total's initial stock lets one check in the loop serve twice: in January
    // it ties the first part to the year, and from February on it ties each part to the final
    // stock of the month before.
    double previousFinal = figure(total, gross, "ESTOQUE_INICIAL");
    for (int c = 0; c < 12; ++c) {
        ASSERT_TRUE(runs.hasData(c)) << c;
        const QJsonObject part = periods.at(c).toObject();
        EXPECT_NEAR(figure(part, gross, "ESTOQUE_INICIAL"), previousFinal, 0.005) << c;
        previousFinal = figure(part, gross, "ESTOQUE_FINAL");
        purchases += figure(part, gross, "COMPRAS");
        sales += figure(part, gross, "RECEITAS_VENDAS");
    }
    EXPECT_NEAR(previousFinal, figure(total, gross, "ESTOQUE_FINAL"), 0.005);
    // Twelve amounts are added up here, so the tolerance is wider than for a single stock.
    EXPECT_NEAR(purchases, figure(total, gross, "COMPRAS"), 0.01);
    EXPECT_NEAR(sales, figure(total, gross, "RECEITAS_VENDAS"), 0.01);
    // Without this, figures that were all zero, which is also what figure() gives for a missing
    // field, would satisfy every comparison above.
    EXPECT_GT(sales, 0);
}

// A sale changed by another connection while the columns are read, after the
// first: every column still shows the moment the columns began (PostgreSQL:
// the change is committed before the next column; SQLite: the writer waits
// for the columns' read lock and commits after). The next report shows it.
TEST_P(Columns, ColumnsShowOneMomentAndTheNextReportTheWrite) {
    const ColumnPlan plan = planColumns(d("01/01/2025"), d("31/12/2025"), ColumnChoice::Monthly);
    const RunParameters base{1, {}, {}, true};
    // Makes a complete report with a new ColumnRuns each time. The check inside is an EXPECT
    // because a fatal assertion returns without a value and cannot be used in a function that
    // returns one.
    auto json = [&](const std::function<void(int, int)>& progress) {
        ColumnRuns runs(db().alias());
        runs.setProgress(progress);
        EXPECT_TRUE(runs.run(base, plan));
        return columnsJson(runs);
    };
    const QByteArray before = json({});
    const QString url = db().url();
    const bool pg = db().isPostgres();
    std::thread writer;
    // The starting text makes the later check fail if the writer never ran, since success is an
    // empty string.
    QString written = QStringLiteral("not run");
    int calls = 0;
    const QByteArray during = json([&](int done, int total) {
        EXPECT_EQ(total, 13);
        EXPECT_EQ(done, ++calls);
        // The write starts once, after the first column, when the report has begun reading and
        // still has columns to go.
        if (done != 1)
            return;
        // The connection is opened inside the thread because a Qt SQL connection may be used only
        // in the thread that created it. The lambda refers to the test's local variables, so the
        // thread has to be joined before they go out of scope.
        writer = std::thread([&] {
            PlainConnection other(url);
            // Adds 250 to a single sale of company 1, the one with the lowest number among those
            // dated 01/03/2025 or later, so January's figures cannot change.
            written = other.tryExec(QStringLiteral(
                "UPDATE talmo_fin.titulo_receber SET valor = valor + 250 WHERE sequencial_titulo_receber = (SELECT "
                "MIN(sequencial_titulo_receber) FROM talmo_fin.titulo_receber WHERE codigo_empresa = 1 AND "
                "origem = 'F' AND data_emissao >= '2025-03-01 00:00:00')"));
        });
        // Joining here puts the commit before the second column. On SQLite it would block the
        // report on a writer that is itself waiting for the report's read lock, until the 30 s
        // timeout ran out.
        if (pg)
            writer.join();
    });
    // On SQLite the writer can finish only now that the columns have released their lock. The join
    // must also come before written is read, as the other thread sets it.
    if (writer.joinable())
        writer.join();
    EXPECT_EQ(calls, 13);
    EXPECT_EQ(written, QString());
    EXPECT_EQ(during, before);

    const QByteArray after = json({});
    // Shows that the write does reach the figures; otherwise the equality above would prove
    // nothing.
    EXPECT_NE(after, before);
    const QJsonArray periods = QJsonDocument::fromJson(after).object().value(QStringLiteral("PERIODOS")).toArray();
    ASSERT_EQ(periods.size(), 13);
    EXPECT_EQ(statementsOf(periods.at(12).toObject()), separateRun(db(), d("01/01/2025"), d("31/12/2025")));
    const QJsonArray old = QJsonDocument::fromJson(before).object().value(QStringLiteral("PERIODOS")).toArray();
    EXPECT_EQ(old.at(0), periods.at(0)) << "January has no sale after 01/03";
}

// The workbook: a sheet per statement, a column per period, the JSON's
// values; a comparison adds the variance and its percentage.
TEST_P(Columns, WorkbookHasAColumnPerPeriod) {
    const QString json = dir_.filePath(QStringLiteral("c.json")), xlsx = dir_.filePath(QStringLiteral("c.xlsx"));
    QString error;
    ASSERT_EQ(runDre(args("01/07/2025", "31/12/2025") << QStringLiteral("--comparar") << QStringLiteral("anterior")
                                                    << QStringLiteral("--json") << json << QStringLiteral("--xlsx")
                                                    << xlsx,
                     &error),
              0)
        << error.toStdString();
    const QJsonArray periods =
        QJsonDocument::fromJson(contents(json)).object().value(QStringLiteral("PERIODOS")).toArray();
    ASSERT_EQ(periods.size(), 2);
    const talmo::test::ReadWorkbook book = talmo::test::readWorkbook(xlsx);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
    EXPECT_EQ(book.names(), (QStringList{QStringLiteral("Qr_Relatorio"), QStringLiteral("Qr_DespesaContabil"),
                                         QStringLiteral("Qr_LucroBrutoAtualizado"), QStringLiteral("Qr_LucroLiquido")}));
    // In the calls below, cell() takes the sheet, then the column, then the row, all counted from
    // 0; row 0 holds the headings.
    const int sheet = 3; // Qr_LucroLiquido: no key, the figure's name first
    EXPECT_EQ(book.cell(sheet, 1, 0).text, QStringLiteral("01/07/2025 a 31/12/2025"));
    EXPECT_EQ(book.cell(sheet, 2, 0).text, QStringLiteral("29/12/2024 a 30/06/2025"));
    EXPECT_EQ(book.cell(sheet, 3, 0).text, QStringLiteral("VARIACAO"));
    // The row is found by the figure's name, so its position may change within rows 1 to 7; the
    // flag turns a missing row into a failure instead of a loop that checks nothing.
    bool seen = false;
    for (int row = 1; row < 8; ++row) {
        if (book.cell(sheet, 0, row).text != QLatin1String("LUCRO_LIQUIDO"))
            continue;
        seen = true;
        const double now = figure(periods.at(0).toObject(), "Qr_LucroLiquido", "LUCRO_LIQUIDO");
        const double before = figure(periods.at(1).toObject(), "Qr_LucroLiquido", "LUCRO_LIQUIDO");
        EXPECT_NEAR(book.cell(sheet, 1, row).number, now, 0.005);
        EXPECT_NEAR(book.cell(sheet, 2, row).number, before, 0.005);
        EXPECT_NEAR(book.cell(sheet, 3, row).number, now - before, 0.01);
        // The percentage is taken over the absolute earlier value, so its sign follows the
        // direction of the change: from -200 to -100 is +50. With an earlier value of 0 there is
        // no percentage to check.
        if (before != 0) {
            EXPECT_NEAR(book.cell(sheet, 4, row).number, (now - before) / std::fabs(before) * 100, 0.001);
        }
    }
    EXPECT_TRUE(seen);
}

// Without the options the JSON is byte for byte what a single run gives.
TEST_P(Columns, WithoutTheOptionsTheJsonIsTheSingleRun) {
    const QString out = dir_.filePath(QStringLiteral("um.json"));
    QString error;
    ASSERT_EQ(runDre(args("01/01/2025", "31/12/2025") << QStringLiteral("--json") << out, &error), 0)
        << error.toStdString();
    IncomeFigures figures(db().alias());
    ASSERT_TRUE(figures.run({1, d("01/01/2025").startOfDay(), d("31/12/2025").startOfDay(), true}));
    // Unlike separateRun(), this test compares the whole file and does not drop Q_Empresa, so the
    // companies are opened before the JSON is built.
    figures.openCompanies();
    EXPECT_EQ(contents(out), figuresJson(figures));
}

// A split of more than twelve parts is refused before anything runs.
TEST_P(Columns, TooManyPartsAreRefusedWithAMessage) {
    QString error;
    // Two years by month would be 24 parts. Exit code 2 tells the refusal apart from a crash or a
    // timeout, which runDre() reports as -1.
    EXPECT_EQ(runDre(args("01/01/2024", "31/12/2025") << QStringLiteral("--colunas") << QStringLiteral("mes")
                                                    << QStringLiteral("--json") << dir_.filePath(QStringLiteral("x")),
                     &error),
              2);
    EXPECT_TRUE(error.contains(QStringLiteral("mais de 12 meses"))) << error.toStdString();
    // The directory is new for this test, so the file's absence shows that the refusal came before
    // any output was written.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("x"))));
}

} // namespace
