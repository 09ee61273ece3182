// The programs as a newcomer meets them: no display, help and messages in
// the module's language, one line on standard error when something is wrong.
#include "app/application.h"
#include "last_window.h"
#include "test_databases.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Passed to each child by run(), replacing whatever value the developer's own environment holds.
const QString kRolePassword = QStringLiteral("PR0GRAMASTESTE0123456789ABCDE");

// When a program fails to start or outlasts the wait in run(), exitCode also stays -1 and both
// texts stay empty; after a crash the texts hold what was written before it.
struct Outcome {
    int exitCode = -1; // -1: ended by a signal
    QString out;
    QString err;
};

// Without a display, a runtime folder or a chosen platform plugin (unless
// `platform` names one).
Outcome run(const char* program, const QStringList& arguments, const QString& platform = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child starts from a copy of this process's environment, in which the shared test main
    // sets QT_QPA_PLATFORM when it is empty. Without the removal that offscreen setting would
    // reach the programs and hide how they behave with no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "TALMO_DEBUG"})
        environment.remove(QString::fromLatin1(name));
    // Has to come after the removal loop, which would otherwise drop the chosen platform again.
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("TALMO_ROLE_PASSWORD"), kRolePassword);
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QDir(qEnvironmentVariable("TALMO_BIN_DIR")).filePath(QString::fromLatin1(program)), arguments);
    Outcome r;
    // Five minutes at most. The wait also returns false when the program could not be started.
    // After kill() the second wait lets the process end before p is destroyed.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // exitCode() means something only after a normal exit, so a crash keeps -1 and cannot pass for
    // an expected 0 or 2.
    if (p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    // Trimming drops the final line break, so expectOneLine counts only breaks between lines.
    // Standard output stays as written, because the tests match its line breaks exactly.
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

std::string show(const Outcome& r) {
    return (QStringLiteral("exit %1, stderr: ").arg(r.exitCode) + r.err).toStdString();
}

// No break in trimmed text means one line or none, and the prefix check rules out none:
// "talmo-host: x" passes, while an empty text or "talmo-host: x\ny" fails.
void expectOneLine(const Outcome& r, const char* program, const std::string& what) {
    EXPECT_EQ(r.err.count(u'\n'), 0) << what << ": " << show(r);
    EXPECT_TRUE(r.err.startsWith(QString::fromLatin1(program) + QStringLiteral(": "))) << what << ": " << show(r);
}

TEST(Programs, HelpAndArgumentErrorsInPortugueseWithoutDisplay) {
    for (const char* program : {"talmo-host", "talmo-dre", "talmo-demo-db"}) {
        const Outcome help = run(program, {QStringLiteral("--help")});
        ASSERT_EQ(help.exitCode, 0) << program << ": " << show(help);
        EXPECT_TRUE(help.err.isEmpty()) << program << ": " << show(help);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Uso: ") + QString::fromLatin1(program))) << program;
        EXPECT_TRUE(help.out.contains(QStringLiteral("Opções:"))) << program;
        EXPECT_TRUE(help.out.contains(QStringLiteral("Mostra esta ajuda."))) << program;
        // Words that help text left in English would contain. The match is case-sensitive and also
        // finds them inside longer words, so any help text with "file" in it fails.
        for (const char* english : {"Usage:", "Options:", "Displays", "Database", "file"})
            EXPECT_FALSE(help.out.contains(QString::fromLatin1(english))) << program << ": " << english;

        const Outcome unknown = run(program, {QStringLiteral("--xml")});
        EXPECT_EQ(unknown.exitCode, 2) << program;
        expectOneLine(unknown, program, program);
        EXPECT_TRUE(unknown.err.contains(QStringLiteral("opção desconhecida: --xml"))) << show(unknown);
    }
}

// The parameter is an engine name from engines(), handed unchanged to ScratchDatabase.
class HostProgram : public ::testing::TestWithParam<std::string> {};

// The steps share one scratch database and depend on their order: talmo-demo-db fills it, a plain
// session proves it usable, and only then are refusals tried, so that a refusal comes from the
// argument under test and not from an empty database.
TEST_P(HostProgram, RunsWithoutDisplayAndRefusesWhatItCannotDo) {
    talmo::test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    // Twice: the second run meets every object already there (server notices).
    for (int i = 0; i < 2; ++i) {
        const Outcome demo = run("talmo-demo-db", {QStringLiteral("--db"), scratch.url()});
        ASSERT_EQ(demo.exitCode, 0) << show(demo);
        EXPECT_TRUE(demo.err.isEmpty()) << show(demo);
    }
    const QStringList db{QStringLiteral("--db"), scratch.url()};

    const Outcome session =
        run("talmo-host",
            db + QStringList{QStringLiteral("--no-window"), QStringLiteral("--param"), QStringLiteral("X=a")});
    ASSERT_EQ(session.exitCode, 0) << show(session);
    EXPECT_TRUE(session.err.isEmpty()) << show(session);
    // The break after the 1 pins the whole value: company=10 would not match.
    EXPECT_TRUE(session.out.contains(QStringLiteral("(1)\ncompany=1\n"))) << session.out.toStdString();

    // Each entry adds one fault to arguments that are otherwise accepted. The first simply lacks
    // --no-window, and run() offers no display. In "X=a\nLANGUAGE=3" the text after the break
    // looks like a second assignment, which must be refused and not read as one.
    const struct {
        const char* what;
        QStringList arguments;
    } refused[] = {
        {"a window without a display", db},
        {"CR LF in a value", db + QStringList{"--no-window", "--param", "X=a\r\nLANGUAGE=3"}},
        {"LF in a value", db + QStringList{"--no-window", "--param", "X=a\nLANGUAGE=3"}},
        {"CR in a name", db + QStringList{"--no-window", "--param", "X\rLANGUAGE=3"}},
        {"line break in the language", db + QStringList{"--no-window", "--language", "1\r\nX=2"}},
        {"missing database", {"--db", "sqlite:" + QDir::temp().filePath("talmo-nada/nada.sqlite"), "--no-window"}},
        // A company code is a whole number, refused alike on both engines.
        {"DEFAULT COMPANY nan", db + QStringList{"--no-window", "--param", "DEFAULT COMPANY=nan"}},
        {"DEFAULT COMPANY inf", db + QStringList{"--no-window", "--param", "DEFAULT COMPANY=-inf"}},
        {"DEFAULT COMPANY 1.5", db + QStringList{"--no-window", "--param", "DEFAULT COMPANY=1.5"}},
        {"DEFAULT COMPANY 1e20", db + QStringList{"--no-window", "--param", "DEFAULT COMPANY=1e20"}},
    };
    // The checks do not stop the loop, so one run reports every case that fails; c.what tells them
    // apart.
    for (const auto& c : refused) {
        const Outcome r = run("talmo-host", c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.what << ": " << show(r);
        expectOneLine(r, "talmo-host", c.what);
    }

    // A demo window of an unknown name: the windows there are, on standard output.
    const Outcome window = run("talmo-host", db + QStringList{"--window", "nada"}, QStringLiteral("offscreen"));
    // This run gets the offscreen platform, so a missing display cannot be the cause of the exit
    // code 2.
    EXPECT_EQ(window.exitCode, 2) << show(window);
    expectOneLine(window, "talmo-host", "unknown window");
    EXPECT_TRUE(window.err.contains(QStringLiteral("janela desconhecida: 'nada'"))) << show(window);
    // The break, the indent and the trailing space pin a whole name at the start of its own line.
    // The list goes to standard output, which keeps standard error at one line.
    EXPECT_TRUE(window.out.contains(QStringLiteral("\n  exportar "))) << window.out.toStdString();
    EXPECT_TRUE(window.out.contains(QStringLiteral("\n  consulta "))) << window.out.toStdString();
}

// Runs the suite once per engine, with the engine name as the suffix of the test name; googletest
// needs those suffixes to be unique and free of punctuation such as hyphens.
INSTANTIATE_TEST_SUITE_P(Engines, HostProgram, ::testing::ValuesIn(talmo::test::engines()), talmo::test::EngineName());

// The module's windows belong to the application's hidden main window, so
// Qt's own quit-on-last-window never fires for them.
TEST(ModelessRun, EndsWhenTheLastWindowCloses) {
    // Needs the QApplication made by the test main; with a plain QCoreApplication the cast gives
    // null.
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    QWidget* main = talmo::app::Application::instance().ensureMainWindow();
    // Deleted once closed, as is preview below, so neither pointer may be used after the event
    // loop has run.
    auto* report = new QDialog(main);
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->show();
    auto* preview = new QDialog(main);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();

    bool hung = false;
    // Zero timeouts wait for the event loop, so both windows close inside
    // execUntilLastWindowCloses and not before it starts.
    QTimer::singleShot(0, preview, &QWidget::close);
    QTimer::singleShot(0, report, [&] {
        // One window left: still running.
        EXPECT_TRUE(report->isVisible());
        report->close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    // Turns an endless loop into a failure after 60 seconds: exit(1) spoils the expected 0, and
    // hung tells this ending from another non-zero result. The guard is declared after hung, so it
    // is destroyed first and cannot fire into a dead variable.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        hung = true;
        app.exit(1);
    });
    guard.start(60000);
    EXPECT_EQ(talmo::programs::execUntilLastWindowCloses(app), 0);
    EXPECT_FALSE(hung) << "the event loop kept running with no window shown";
}

} // namespace
