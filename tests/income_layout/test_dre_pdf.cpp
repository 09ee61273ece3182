// talmo-dre --pdf on the demo year, on both engines: the PDF holds the
// report's captions and the figures of the same run.
#include "income_demo.h"
#include "test_databases.h"

#include "talmo/server/server.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <chrono>
#include <sys/types.h>
#include <thread>

namespace {

// Runs the talmo-dre program as a child process against a scratch database filled with the demo
// year, and judges it by the files it leaves. JSON and PDF come from the same run: the JSON
// supplies the expected figures, which are formatted the Brazilian way and searched for in the
// text that pdftotext extracts. No amounts are therefore written into the tests. Another test
// interrupts the program while it writes and checks that the earlier PDF survives. The database
// has to be loaded before the program starts, and the program is looked up through TALMO_BIN_DIR.
class DrePdf : public ::testing::TestWithParam<std::string> {};

QString brazilian(double v) {
    // "##,#0.00" with Brazilian separators.
    QString s = QString::number(std::abs(v), 'f', 2);
    QString whole = s.left(s.indexOf(u'.'));
    // Works from the right, so a separator already inserted does not move the positions still to
    // come. For 1234567.89 the whole part has 7 digits: a point goes in at 4, then at 1, giving
    // 1.234.567,89. With three digits the loop does not start, so 100 gets no point.
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, u'.');
    return (v < 0 ? QStringLiteral("-") : QString()) + whole + u',' + s.mid(s.indexOf(u'.') + 1);
}

// The demo year on a new database of the engine; the user of its URL may
// see company 1, as talmo-dre requires.
void loadDemo(const talmo::test::ScratchDatabase& scratch) {
    talmo::server::createDatabase(scratch.url());
    {
        // The inner block destroys the query and the connection handle before removeDatabase is
        // called. Qt requires that no handle is still using a connection when it is removed.
        QSqlDatabase db = talmo::server::openUrl(scratch.url(), QStringLiteral("layout_dre_demo"));
        talmo::server::installSchema(db, {QStringLiteral("senha-de-teste")});
        talmo::income::demo::populate(db, {});
        QSqlQuery grant(db);
        ASSERT_TRUE(grant.exec(QStringLiteral("insert into talmo_adm.usuario_empresa (usuario, codigo_empresa) "
                                              "select usuario_banco(), 1 from talmo.dual")))
            << grant.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("layout_dre_demo"));
}

TEST_P(DrePdf, WritesTheReportOfTheRun) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Checked before the database is created, so a machine without the tool skips without that
    // cost.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    talmo::test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    loadDemo(scratch);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("dre.pdf"));
    const QString json = dir.filePath(QStringLiteral("dre.json"));
    const QString tool = QDir(qEnvironmentVariable("TALMO_BIN_DIR")).filePath(QStringLiteral("talmo-dre"));
    QProcess dre;
    dre.start(tool, {"--db", scratch.url(), "--empresa", "1", "--inicio", "01/01/2025", "--fim", "31/12/2025",
                     "--objeto-custo", "--json", json, "--pdf", pdf});
    ASSERT_TRUE(dre.waitForFinished(300000));
    // On failure the program's own error output is printed, since the exit code alone would not
    // say what went wrong.
    ASSERT_EQ(dre.exitCode(), 0) << dre.readAllStandardError().toStdString();

    QFile jf(json);
    ASSERT_TRUE(jf.open(QIODevice::ReadOnly));
    const QJsonObject figures = QJsonDocument::fromJson(jf.readAll()).object();
    const QJsonObject bruto = figures.value("Qr_LucroBrutoAtualizado").toArray().first().toObject();
    const QJsonObject liquido = figures.value("Qr_LucroLiquido").toArray().first().toObject();
    const QJsonArray despesas = figures.value("Qr_DespesaContabil").toArray();
    ASSERT_FALSE(despesas.isEmpty());

    QProcess p;
    // -layout keeps the words of one printed line together, so captions of several words can be
    // found as one string. The final "-" sends the text to standard output.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QStringList expected{QString::fromUtf8("Demonstrativo do Resultado do Exercício"),
                         "01/01/2025 a 31/12/2025",
                         "RECEITA LIQUIDA",
                         "LUCRO BRUTO ATUALIZADO",
                         "DEMONSTRATIVO POR FAMILIA E GRUPO",
                         "DEMONSTRATIVO DE DESPESAS",
                         "Objeto de Custo",
                         "QUARNELL Software"};
    for (const char* f : {"RECEITAS_VENDAS", "CMV", "LUCRO_BRUTO_ATUALIZADO"})
        expected << brazilian(bruto.value(f).toDouble());
    expected << brazilian(liquido.value("LUCRO_LIQUIDO").toDouble());
    expected << brazilian(despesas.first().toObject().value("VALOR_TOTAL").toDouble());
    expected << despesas.first().toObject().value("CONTA_CONTABIL").toString();
    // This proves that a text is somewhere in the document, not where. The figures are compared as
    // printed, with two decimals.
    for (const QString& s : expected)
        EXPECT_TRUE(text.contains(s)) << s.toStdString();
}

// The report in columns: landscape, every column's heading says its
// period, and each column prints the figures of its own period (the JSON's).
TEST_P(DrePdf, WritesTheReportInColumns) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "poppler's tools not installed";
    talmo::test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    loadDemo(scratch);
    const QString tool = QDir(qEnvironmentVariable("TALMO_BIN_DIR")).filePath(QStringLiteral("talmo-dre"));
    struct Case {
        const char* option;
        const char* value;
        const char* extra; // a heading only this kind of column has
    };
    // All three runs read the same database, since the program only reports on it, while each has
    // its own directory and output files. The last case looks for a percentage heading instead of
    // a total.
    for (const Case& c : {Case{"--colunas", "mes", "Total"}, Case{"--colunas", "trimestre", "Total"},
                          Case{"--comparar", "ano-anterior", "Variação %"}}) {
        SCOPED_TRACE(c.value);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("dre.pdf"));
        const QString json = dir.filePath(QStringLiteral("dre.json"));
        QProcess dre;
        dre.start(tool, {"--db", scratch.url(), "--empresa", "1", "--inicio", "01/01/2025", "--fim", "31/12/2025",
                         "--objeto-custo", c.option, c.value, "--json", json, "--pdf", pdf});
        ASSERT_TRUE(dre.waitForFinished(300000));
        ASSERT_EQ(dre.exitCode(), 0) << dre.readAllStandardError().toStdString();
        QFile jf(json);
        ASSERT_TRUE(jf.open(QIODevice::ReadOnly));
        const QJsonArray periods = QJsonDocument::fromJson(jf.readAll()).object().value("PERIODOS").toArray();
        ASSERT_FALSE(periods.isEmpty());

        QProcess info;
        info.start(pdfinfo, {pdf});
        ASSERT_TRUE(info.waitForFinished(60000));
        // pdfinfo gives the page size in points, width first. 792 x 612 at 72 points to the inch
        // is 11 x 8.5 inches, a letter page on its side; upright it would read 612 x 792.
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("792 x 612")));
        QProcess p;
        p.start(pdftotext, {pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QStringList expected{QString::fromUtf8("Demonstrativo do Resultado do Exercício"), "LUCRO BRUTO ATUALIZADO",
                             "DEMONSTRATIVO POR FAMILIA E GRUPO", "DEMONSTRATIVO DE DESPESAS",
                             QString::fromUtf8(c.extra)};
        for (const QJsonValue& v : periods) {
            const QJsonObject period = v.toObject();
            const QDate start = QDate::fromString(period.value("INICIO").toString(), Qt::ISODate);
            const QDate end = QDate::fromString(period.value("FIM").toString(), Qt::ISODate);
            // The JSON holds ISO dates and the report prints day first, so 2025-01-31 is looked
            // for as 31/01/2025. Start and end are separate entries, so a heading that breaks
            // between them still matches.
            expected << start.toString(QStringLiteral("dd/MM/yyyy")) << end.toString(QStringLiteral("dd/MM/yyyy"));
            const QJsonArray bruto = period.value("Qr_LucroBrutoAtualizado").toArray();
            const QJsonArray liquido = period.value("Qr_LucroLiquido").toArray();
            // A period without movement has no gross profit row. Its dates must still appear as a
            // heading, but there are no figures to look for, and first() must not be called on an
            // empty array.
            if (bruto.isEmpty())
                continue;
            for (const char* f : {"RECEITAS_VENDAS", "CMV", "LUCRO_BRUTO_ATUALIZADO"})
                expected << brazilian(bruto.first().toObject().value(f).toDouble());
            expected << brazilian(liquido.first().toObject().value("LUCRO_LIQUIDO").toDouble());
        }
        for (const QString& s : expected)
            EXPECT_TRUE(text.contains(s)) << s.toStdString();
    }
}

// Stopped while the PDF is being written: the file that was there stays as
// it was and nothing is left beside it.
TEST_P(DrePdf, StoppedMidWriteLeavesTheOldFile) {
    talmo::test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    loadDemo(scratch);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("dre.pdf"));
    const QByteArray old = "o relatório anterior";
    const auto put = [&] {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
    };
    const auto contents = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString tool = QDir(qEnvironmentVariable("TALMO_BIN_DIR")).filePath(QStringLiteral("talmo-dre"));
    // The signal has to land while the file is open: tried until it does.
    int stopped = 0;
    // Each attempt tries both signals, and the count of stopped runs is looked at only between
    // attempts. The limit of 20 keeps a very fast writer from holding the test in the loop.
    for (int attempt = 0; attempt < 20 && stopped < 2; ++attempt) {
        // QProcess has no call that sends SIGINT, so the signal goes out through ::kill with the
        // child's process id.
        for (const int signal : {SIGTERM, SIGINT}) {
            // The old content is written again before each run, because a run that completes
            // replaces the file.
            put();
            QProcess dre;
            dre.start(tool, {"--db", scratch.url(), "--empresa", "1", "--inicio", "01/01/2025", "--fim", "31/12/2025",
                             "--objeto-custo", "--pdf", pdf});
            ASSERT_TRUE(dre.waitForStarted());
            // Not reaped before waitForFinished says so: the id stays the child's.
            const pid_t pid = pid_t(dre.processId());
            ASSERT_GT(pid, 0);
            // The writer's file appears beside the target once writing starts.
            bool finished = false;
            // The directory holds just dre.pdf until the writer adds its own file, so a second
            // entry means that writing has begun. Hidden files are listed because that second file
            // may be one. The pause is short, since a longer one could miss the moment between
            // opening and finishing.
            while (!(finished = dre.waitForFinished(0))
                   && QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).size() < 2)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (!finished)
                ::kill(pid, signal);
            ASSERT_TRUE(dre.waitForFinished(300000));
            const QStringList left = QDir(dir.path()).entryList(QDir::Hidden | QDir::Files);
            // Checked whichever way the run ended: the target must exist under its name and no
            // partial file may remain next to it.
            EXPECT_EQ(left, QStringList{QStringLiteral("dre.pdf")});
            // On Unix, QProcess reports CrashExit when a child dies of a signal. A program that
            // caught the signal and returned an error code would land in the other branch and fail
            // on its exit code.
            if (dre.exitStatus() == QProcess::CrashExit) {
                EXPECT_EQ(contents(), old);
                ++stopped;
            } else {
                // Finished before the signal: then the new file is whole.
                EXPECT_EQ(dre.exitCode(), 0);
                // A PDF closes with the %%EOF marker, so a file cut short would lack it. trimmed()
                // drops the line end that may follow.
                EXPECT_TRUE(contents().trimmed().endsWith("%%EOF"));
            }
        }
    }
    // Without this check the test could pass with the interrupted case never having been seen.
    EXPECT_GT(stopped, 0) << "no run was stopped while writing";
}

// The engine name is both the parameter and the suffix of the test name, so it may hold only
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Engines, DrePdf, ::testing::ValuesIn(talmo::test::engines()),
                         [](const auto& info) { return info.param; });

} // namespace
