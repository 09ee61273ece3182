// talmo-dre: arguments, exit status and the JSON it writes.
#include "data/connection.h"
#include "figures/income_detail.h"
#include "figures/income_figures.h"
#include "talmo/server/server.h"
#include "income_db.h"
#include "workbook_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace talmo::income::test;

namespace {

// Runs the talmo-dre program as a separate process and judges it by what a caller can see: exit
// status, standard error, standard output and the files it leaves. A test fills the database,
// builds arguments with args() or writing(), and passes them to runDre(), which returns an
// Outcome. The exit codes expected here are 0 for success, 2 for refused input, 3 for a period
// without data and 4 for a failed write or a lock. Files live in a temporary folder owned by the
// test's fixture object, and much of the checking concerns what must still be there after a
// failure.
struct Outcome {
    int exitCode = -1;
    QString standardError;
    QByteArray standardOutput;
};

// TALMO_BIN_DIR overrides the folder; by default the program is expected beside the test binary.
QString dreProgram() {
    const QString dir = qEnvironmentVariable("TALMO_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/talmo-dre");
}

// As a newcomer runs it: no display settings, no runtime folder, system
// messages in English.
Outcome runDre(const QStringList& arguments, const std::function<void()>& inChild = {}) {
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "TALMO_DEBUG"})
        environment.remove(QString::fromLatin1(name));
    // The C locale keeps the system's reasons in English, which the failed-write tests compare
    // word for word, and its UTF-8 form keeps the accents of the program's own messages.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(environment);
    // The modifier runs in the child between fork and exec, so limits set there bind the program
    // and not the test. Only async-signal-safe calls are allowed at that point.
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(dreProgram(), arguments);
    Outcome o;
    // A program that does not start or runs longer than two minutes returns the default Outcome,
    // whose exit code -1 matches none of the expected ones. A crash is reported as -1 too.
    if (!p.waitForFinished(120000))
        return o;
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Trimming removes the final line break, so a one-line message contains no '\n' and the tests
    // can count them.
    o.standardError = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    o.standardOutput = p.readAllStandardOutput();
    return o;
}

// A file that cannot be read gives the same empty result as an empty file; tests that care about
// the difference ask QFile::exists() as well.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here returns from this helper only. The test is marked as failed but carries on.
void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Temporary files a writer left in a folder.
QStringList leftovers(const QString& folder) {
    // Names starting with a dot are listed only with Hidden, and System takes in special files
    // such as FIFOs. The filter then drops the tests' own files, which have no leading dot.
    return QDir(folder)
        .entryList(QDir::Hidden | QDir::Files | QDir::System | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

// Tells a complete output from a truncated one by looking at its end as well as its beginning.
bool wholeOutput(const QString& option, const QByteArray& bytes) {
    if (option == QLatin1String("--pdf"))
        return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
    if (option == QLatin1String("--xlsx")) {
        // A zip archive ends in its end-of-directory record.
        const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
        return bytes.startsWith("PK\x03\x04") && end >= 0 && end + 22 <= bytes.size();
    }
    // A JSON document cut short does not parse, so parsing to an object proves it whole.
    QJsonParseError error;
    return QJsonDocument::fromJson(bytes, &error).isObject() && error.error == QJsonParseError::NoError;
}

const char* const kVenda =
    "INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2025-04-01 00:00:00', 8000);\n"
    "INSERT INTO talmo_fin.movimento_bancario VALUES (1, 1, 2, 1, 300, 1, 'M', '2025-02-01 00:00:00', 1000);\n";

} // namespace

// Gives each test its own temporary folder, removed with the fixture object, and a default JSON
// target inside it that does not exist at the start. That is why the absence of output_ proves
// that nothing was written.
class DreCommand : public IncomeTest {
protected:
    void SetUp() override {
        IncomeTest::SetUp();
        // A skip or a fatal failure in the base SetUp() returns only from that function, so it has
        // to be asked for before going on without a database.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!QFile::exists(dreProgram()))
            GTEST_SKIP() << "talmo-dre is not built";
        ASSERT_TRUE(dir_.isValid());
        output_ = dir_.filePath(QStringLiteral("figuras.json"));
    }
    // A complete, valid command line for the given company and dates. The URL stays at index 1,
    // where some tests replace it.
    QStringList args(const QString& empresa, const QString& inicio, const QString& fim) const {
        return {QStringLiteral("--db"),     db().url(), QStringLiteral("--empresa"), empresa,
                QStringLiteral("--inicio"), inicio,     QStringLiteral("--fim"),     fim,
                QStringLiteral("--json"),   output_};
    }
    // The year of kVenda, written by one option to one target.
    QStringList writing(const QString& option, const QString& target) const {
        // The first eight entries, up to the end date, are common to all outputs; the test of
        // several outputs cuts the list there and adds its own pairs.
        return {QStringLiteral("--db"),
                db().url(),
                QStringLiteral("--empresa"),
                QStringLiteral("1"),
                QStringLiteral("--inicio"),
                QStringLiteral("01/01/2025"),
                QStringLiteral("--fim"),
                QStringLiteral("31/12/2025"),
                option,
                target};
    }
    // Lets the const helpers above reach the database of the base class for its URL.
    talmo::income::test::IncomeDb& db() const { return const_cast<DreCommand*>(this)->IncomeTest::db(); }
    QTemporaryDir dir_;
    QString output_;
};
INCOME_ENGINES(DreCommand);

TEST_P(DreCommand, WritesTheFiveStatementsAsJson) {
    db().exec(QString::fromUtf8(kVenda));
    QStringList a = args(QStringLiteral("1"), QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
    // Asks for the breakdown by cost object, without which the expense line below would have a
    // null code instead of 1.
    a << QStringLiteral("--objeto-custo");
    const Outcome o = runDre(a);
    ASSERT_EQ(o.exitCode, 0) << o.standardError.toStdString();
    QFile file(output_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(json.keys().size(), 5);
    for (const QString& name : talmo::income::statementNames())
        EXPECT_TRUE(json.value(name).isArray()) << name.toStdString();
    // A receivable that belongs to no product group appears under a null family, with a group name
    // of its own.
    const QJsonObject relatorio = json[QStringLiteral("Qr_Relatorio")].toArray().at(0).toObject();
    EXPECT_TRUE(relatorio[QStringLiteral("CODIGO_FAMILIA")].isNull());
    EXPECT_EQ(relatorio[QStringLiteral("NOME_GRUPO")].toString(), QStringLiteral("TITULOS AVULSOS"));
    EXPECT_EQ(relatorio[QStringLiteral("VENDA_VALOR")].toDouble(), 8000);
    const QJsonObject despesa = json[QStringLiteral("Qr_DespesaContabil")].toArray().at(0).toObject();
    EXPECT_EQ(despesa[QStringLiteral("CODIGO_OBJETO_CUSTO")].toDouble(), 1);
    const QJsonObject liquido = json[QStringLiteral("Qr_LucroLiquido")].toArray().at(0).toObject();
    // 8000 of sales less 1000 of expenses, and the share of that in the sales: 7000 / 8000.
    EXPECT_EQ(liquido[QStringLiteral("LUCRO_LIQUIDO")].toDouble(), 7000);
    EXPECT_EQ(liquido[QStringLiteral("PERC_SOBRE_FATURAMENTO")].toDouble(), 87.5);
}

TEST_P(DreCommand, NoDataForThePeriodExitsWithThree) {
    db().exec(QString::fromUtf8(kVenda));
    // The data is all in 2025, so the year 2024 is a valid request that finds nothing. It has its
    // own exit code, apart from bad arguments.
    const Outcome o = runDre(args(QStringLiteral("1"), QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024")));
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_TRUE(o.standardError.contains(talmo::income::noDataMessage())) << o.standardError.toStdString();
    EXPECT_FALSE(QFile::exists(output_));
}

TEST_P(DreCommand, BadArgumentsWriteNothing) {
    const QString ok1 = QStringLiteral("01/01/2025");
    const QString ok2 = QStringLiteral("31/12/2025");
    // Most cases add one mistake to an otherwise valid command line, so the refusal can only come
    // from that mistake. The numeric ones matter because a lenient conversion would accept them:
    // 0.9999999 could round to company 1, and 1e0 equals 1 as a number but is not a whole code.
    const struct {
        const char* what;
        QStringList arguments;
    } cases[] = {
        {"company not a number", args(QStringLiteral("abc"), ok1, ok2)},
        {"no such day", args(QStringLiteral("1"), QStringLiteral("31/02/2025"), ok2)},
        {"ISO date", args(QStringLiteral("1"), ok1, QStringLiteral("2025-12-31"))},
        {"unreachable database",
         QStringList{QStringLiteral("--db"), QStringLiteral("postgresql://ninguem@127.0.0.1:1/nada"),
                     QStringLiteral("--empresa"), QStringLiteral("1"), QStringLiteral("--inicio"), ok1,
                     QStringLiteral("--fim"), ok2, QStringLiteral("--json"), output_}},
        {"no output", QStringList{QStringLiteral("--db"), db().url(), QStringLiteral("--empresa"), QStringLiteral("1"),
                                  QStringLiteral("--inicio"), ok1, QStringLiteral("--fim"), ok2}},
        {"empty JSON path", args(QStringLiteral("1"), ok1, ok2) << QStringLiteral("--json") << QString()},
        {"empty PDF path", args(QStringLiteral("1"), ok1, ok2) << QStringLiteral("--pdf") << QString()},
        {"empty workbook path", args(QStringLiteral("1"), ok1, ok2) << QStringLiteral("--xlsx") << QString()},
        {"workbook and JSON to one file", args(QStringLiteral("1"), ok1, ok2) << QStringLiteral("--xlsx") << output_},
        {"unknown option", args(QStringLiteral("1"), ok1, ok2) << QStringLiteral("--xml")},
        // Only the companies the report window lists, by whole codes.
        {"company the user may not see", args(QStringLiteral("3"), ok1, ok2)},
        {"company not in the list", args(QStringLiteral("0"), ok1, ok2)},
        {"fractional company", args(QStringLiteral("1.5"), ok1, ok2)},
        {"company just under one", args(QStringLiteral("0.9999999"), ok1, ok2)},
        {"company as an exponent", args(QStringLiteral("1e0"), ok1, ok2)},
        {"company nan", args(QStringLiteral("nan"), ok1, ok2)},
    };
    std::vector<std::pair<const char*, QStringList>> more;
    // The user is given in the URL here, which this case does on SQLite only.
    if (!db().isPostgres()) {
        QStringList a = args(QStringLiteral("1"), ok1, ok2);
        a[1] += QStringLiteral("?user=ESTAGIARIO"); // a user with no company
        more.emplace_back("user with no company", a);
    }
    // With data in place, a wrongly accepted company 1 would succeed with exit 0 instead of hiding
    // behind an empty period.
    db().exec(QString::fromUtf8(kVenda));
    for (const auto& [what, arguments] : more) {
        const Outcome o = runDre(arguments);
        EXPECT_EQ(o.exitCode, 2) << what << ": " << o.standardError.toStdString();
        EXPECT_TRUE(o.standardError.endsWith(QStringLiteral("usuário ESTAGIARIO pode consultar: nenhuma")))
            << o.standardError.toStdString();
        EXPECT_EQ(o.standardError.count(u'\n'), 0) << what;
        EXPECT_FALSE(QFile::exists(output_)) << what;
    }
    // The refusal lists the companies the window would offer.
    const Outcome listed = runDre(args(QStringLiteral("3"), ok1, ok2));
    EXPECT_TRUE(listed.standardError.endsWith(QStringLiteral("pode consultar: 1, 2, 120")))
        << listed.standardError.toStdString();
    for (const auto& c : cases) {
        const Outcome o = runDre(c.arguments);
        // The code must be 2 also for the unreachable database: the connection is part of what was
        // asked for.
        EXPECT_EQ(o.exitCode, 2) << c.what;
        // One line, ours: the toolkit's and the server's notices stay out.
        EXPECT_EQ(o.standardError.count(u'\n'), 0) << c.what << ": " << o.standardError.toStdString();
        EXPECT_TRUE(o.standardError.startsWith(QStringLiteral("talmo-dre: "))) << c.what;
        EXPECT_FALSE(QFile::exists(output_)) << c.what;
    }
}

// A write that fails: exit 4, one line naming the file and the system's
// reason, and the file that was there before is still there.
TEST_P(DreCommand, FailedWriteKeepsTheOldFile) {
    db().exec(QString::fromUtf8(kVenda));
    const QString full = dir_.filePath(QStringLiteral("cheio"));
    // Character device 1,7 is what Linux offers as /dev/full: opening it works, and each write
    // fails for lack of space. This tests a failure during writing, not on opening.
    const bool haveFull = ::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    // Passing the size limit raises SIGXFSZ, which would kill the program. With the signal
    // ignored, the write fails with an error it can report instead. Both the ignored signal and
    // the limit survive exec.
    const auto smallFiles = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // 512 bytes, meant to be less than any of the three outputs needs, so the write breaks off
        // partway.
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const struct {
        const char* what;
        QString target;
        const char* reason;
        std::function<void()> inChild;
    } cases[] = {
        {"device with no space", full, "No space left on device", {}},
        {"file-size limit", dir_.filePath(QStringLiteral("anterior.out")), "File too large", smallFiles},
        {"missing folder", dir_.filePath(QStringLiteral("nada/saida.out")), "No such file or directory", {}},
        {"folder", dir_.path(), "Is a directory", {}},
    };
    const QByteArray old = "o arquivo anterior\n";
    for (const char* option : {"--json", "--pdf", "--xlsx"}) {
        for (const auto& c : cases) {
            if (c.target == full && !haveFull)
                continue; // making a device node needs root
            const QFileInfo info(c.target);
            // An old file can be kept only where the target is a regular file, or a free name in
            // an existing folder. That leaves out the device, the folder given as a target and the
            // missing folder.
            const bool keepsOld = (info.isFile() || !info.exists()) && info.dir().exists();
            // The old file is written again for each option, so one round does not depend on what
            // the round before left.
            if (keepsOld)
                put(c.target, old);
            const Outcome o = runDre(writing(QString::fromLatin1(option), c.target), c.inChild);
            const QString what =
                QStringLiteral("%1, %2: ").arg(QString::fromLatin1(option), QString::fromLatin1(c.what));
            EXPECT_EQ(o.exitCode, 4) << what.toStdString() << o.standardError.toStdString();
            // The whole text is compared, which also shows that there is no second line.
            EXPECT_EQ(o.standardError, QStringLiteral("talmo-dre: não foi possível gravar %1: %2")
                                           .arg(c.target, QString::fromLatin1(c.reason)))
                << what.toStdString();
            if (keepsOld) {
                // The old bytes must be intact, not truncated or partly overwritten by the failed
                // attempt.
                EXPECT_EQ(contents(c.target), old) << what.toStdString();
            }
            EXPECT_EQ(leftovers(dir_.path()), QStringList()) << what.toStdString();
        }
    }
    // The skip comes last so that it reports the missing case only after the others have run;
    // failures already recorded still count.
    if (!haveFull)
        GTEST_SKIP() << "no device node (needs root): the other cases ran";
}

// Written whole wherever it goes: a regular file replaced with its mode and
// links kept, a FIFO and standard output written in place.
TEST_P(DreCommand, WritesWholeToFilesPipesAndStandardOutput) {
    db().exec(QString::fromUtf8(kVenda));
    for (const char* optionName : {"--json", "--pdf", "--xlsx"}) {
        const QString option = QString::fromLatin1(optionName);
        const std::string what = optionName;

        const QString file = dir_.filePath(QStringLiteral("restrito.out"));
        put(file, "antigo");
        // Mode 0640 differs from what a new file or a private temporary file would usually get, so
        // a replacement that forgets to copy the mode shows up.
        ASSERT_TRUE(
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        const QString link = dir_.filePath(QStringLiteral("atalho.out"));
        // Removes the link of the previous round, not the file it points to; QFile::link() fails
        // when the name is taken.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(file, link));
        // The target is the link. The new contents must arrive in the file behind it, and the link
        // must remain a link.
        Outcome o = runDre(writing(option, link));
        ASSERT_EQ(o.exitCode, 0) << what << ": " << o.standardError.toStdString();
        EXPECT_TRUE(o.standardError.isEmpty()) << what << ": " << o.standardError.toStdString();
        EXPECT_TRUE(wholeOutput(option, contents(file))) << what;
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << what;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask 07777 keeps the permission and special bits and drops the file type, leaving
        // 0640.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << what;

        // A dash means standard output. The check further down makes sure it was not taken as a
        // file name in the working folder, which the program shares with the test.
        o = runDre(writing(option, QStringLiteral("-")));
        ASSERT_EQ(o.exitCode, 0) << what << ": " << o.standardError.toStdString();
        EXPECT_TRUE(wholeOutput(option, o.standardOutput)) << what;
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("-")))) << what;

        const QString fifo = dir_.filePath(QStringLiteral("fila"));
        // Each option starts with a fresh pipe, as mkfifo() fails if the name exists.
        QFile::remove(fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess reader;
        reader.setStandardOutputFile(dir_.filePath(QStringLiteral("lido")));
        // The reader has to be there before the program runs: opening a FIFO for writing blocks
        // until someone opens it for reading. cat ends by itself when the writer closes its end.
        reader.start(QStringLiteral("cat"), {fifo});
        ASSERT_TRUE(reader.waitForStarted());
        o = runDre(writing(option, fifo));
        // If the program never opened the pipe, cat would wait in its own open for ever, so it is
        // killed after 30 seconds.
        if (!reader.waitForFinished(30000))
            reader.kill(); // the writer never opened the pipe
        reader.waitForFinished();
        EXPECT_EQ(o.exitCode, 0) << what << ": " << o.standardError.toStdString();
        EXPECT_TRUE(wholeOutput(option, contents(dir_.filePath(QStringLiteral("lido"))))) << what;
        struct stat fs {};
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &fs), 0);
        // Replacing the target by renaming a temporary file would have turned the pipe into a
        // regular file.
        EXPECT_TRUE(S_ISFIFO(fs.st_mode)) << what;
        EXPECT_EQ(leftovers(dir_.path()), QStringList()) << what;
    }
}

// The workbook holds what the JSON holds: a sheet per statement in order,
// the column names as the header, numbers as numbers, texts as texts,
// nulls blank.
TEST_P(DreCommand, WorkbookHoldsTheValuesOfTheJson) {
    db().exec(QString::fromUtf8(kVenda));
    const QString book = dir_.filePath(QStringLiteral("figuras.xlsx"));
    QStringList a = args(QStringLiteral("1"), QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
    // One run writes both files, so any difference comes from the writers and not from reading the
    // database twice.
    a << QStringLiteral("--objeto-custo") << QStringLiteral("--xlsx") << book;
    const Outcome o = runDre(a);
    ASSERT_EQ(o.exitCode, 0) << o.standardError.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(contents(output_)).object();
    const auto read = talmo::test::readWorkbook(book);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    // Compares the names as a list, so the order of the sheets counts too.
    ASSERT_EQ(read.names(), talmo::income::statementNames());
    int values = 0, amounts = 0;
    for (int s = 0; s < read.sheets.size(); ++s) {
        const QJsonArray rows = json[read.sheets[s].name].toArray();
        // An empty statement has no JSON object to take keys from, so there is nothing to compare.
        if (rows.isEmpty())
            continue;
        // QJsonObject sorts its keys, so the original column order is lost here. The header is
        // therefore checked by membership and not by position.
        const QStringList keys = rows.at(0).toObject().keys();
        // One more than the JSON rows, for the header; JSON row r is sheet row r + 1.
        ASSERT_EQ(read.sheets[s].rows.size(), rows.size() + 1) << read.sheets[s].name.toStdString();
        for (int c = 0; c < read.sheets[s].rows[0].size(); ++c) {
            const QString key = read.cell(s, c, 0).text;
            EXPECT_TRUE(keys.contains(key)) << key.toStdString();
            for (int r = 0; r < rows.size(); ++r) {
                const QJsonValue expected = rows.at(r).toObject().value(key);
                const auto cell = read.cell(s, c, r + 1);
                const std::string where =
                    QStringLiteral("%1 %2 row %3").arg(read.sheets[s].name, key).arg(r).toStdString();
                // A blank cell has no kind at all, which sets a null apart from a 0 or an empty
                // text.
                if (expected.isNull()) {
                    EXPECT_EQ(cell.kind, QString()) << where;
                } else if (expected.isDouble()) {
                    EXPECT_EQ(cell.kind, QStringLiteral("n")) << where;
                    // The stored number must be equal without rounding; the format changes only
                    // how it is shown.
                    EXPECT_EQ(cell.number, expected.toDouble()) << where;
                    // Codes stay plain numbers; amounts keep their whole value and show
                    // as the report does: thousands separators, its decimals.
                    const double x = expected.toDouble();
                    // The order of these tests decides the expected format. A code is settled by
                    // its name first, then a percentage. PERC_SOBRE_FATURAMENTO does not contain
                    // PERCENTUAL, so its 87.5 falls to the last branch and is expected with two
                    // decimals. The format of whole amounts such as 8000 is not checked.
                    if (key.startsWith(QStringLiteral("CODIGO"))) {
                        EXPECT_EQ(cell.format, QStringLiteral("General")) << where;
                    } else if (key.contains(QStringLiteral("PERCENTUAL"))) {
                        EXPECT_EQ(cell.format, QStringLiteral("#,##0.000")) << where;
                    } else if (x != std::trunc(x)) {
                        EXPECT_EQ(cell.format, QStringLiteral("#,##0.00")) << where;
                        ++amounts;
                    }
                } else {
                    EXPECT_EQ(cell.kind, QStringLiteral("s")) << where;
                    EXPECT_EQ(cell.text, expected.toString()) << where;
                }
                ++values;
            }
        }
    }
    // Guards against a pass that compared nothing: enough cells were visited, and at least one of
    // them was a fractional amount.
    EXPECT_GT(values, 20);
    EXPECT_GT(amounts, 0);
}

namespace {

// Gives the permission bits, or 0 when the file cannot be examined. The modes expected below are
// not 0, so a missing file fails the comparison.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// A run replaces every output it was asked for or none: whichever output
// cannot be written (a missing folder, a file no one may write), the others
// keep their old contents and no temporary file stays behind.
TEST_P(DreCommand, OutputsAreReplacedAllOrNone) {
    db().exec(QString::fromUtf8(kVenda));
    const QStringList options{QStringLiteral("--json"), QStringLiteral("--pdf"), QStringLiteral("--xlsx")};
    const QByteArray old = "o arquivo anterior\n";
    const struct {
        const char* what;
        const char* reason;
    } faults[] = {
        {"missing folder", "No such file or directory"},
        {"read-only file", "Permission denied"},
    };
    for (const auto& fault : faults) {
        // Puts the faulty output first, in the middle and last, since an output finished before
        // the fault is found is the one most at risk of being replaced.
        for (int broken = 0; broken < options.size(); ++broken) {
            // Keeps the eight common arguments and drops the option and its target, which are
            // added below for each output.
            QStringList a = writing(options[0], QString()).mid(0, 8);
            QStringList targets;
            for (int i = 0; i < options.size(); ++i) {
                QString target = dir_.filePath(QStringLiteral("anterior%1.out").arg(i));
                put(target, old);
                ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
                // The old file stays in the folder but is no longer a target: the path now leads
                // into a folder that does not exist.
                if (i == broken && std::strcmp(fault.what, "missing folder") == 0) {
                    target = dir_.filePath(QStringLiteral("nada/saida.out"));
                } else if (i == broken) {
                    // Replacing a file by rename needs write permission on the folder only, and
                    // root may open it regardless. The program is still expected to respect the
                    // file's mode and refuse.
                    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
                }
                targets << target;
                a << options[i] << target;
            }
            const std::string what = std::string(fault.what) + " in " + options[broken].toStdString();
            const Outcome o = runDre(a);
            EXPECT_EQ(o.exitCode, 4) << what << ": " << o.standardError.toStdString();
            EXPECT_EQ(o.standardError, QStringLiteral("talmo-dre: não foi possível gravar %1: %2")
                                           .arg(targets[broken], QString::fromLatin1(fault.reason)))
                << what;
            for (const QString& target : targets) {
                // The target in the missing folder does not exist and has no old contents to
                // compare.
                if (QFile::exists(target)) {
                    EXPECT_EQ(contents(target), old) << what << ": " << target.toStdString();
                }
            }
            // The file keeps its own mode as well: 0444 where it was made read-only, 0600 where
            // the fault lay in the path.
            EXPECT_EQ(modeOf(dir_.filePath(QStringLiteral("anterior%1.out").arg(broken))),
                      std::strcmp(fault.what, "read-only file") == 0 ? 0444u : 0600u)
                << what;
            EXPECT_EQ(leftovers(dir_.path()), QStringList()) << what;
            // Makes the files writable again, or put() could not open the read-only one in the
            // next round.
            for (int i = 0; i < options.size(); ++i)
                QFile::setPermissions(dir_.filePath(QStringLiteral("anterior%1.out").arg(i)),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    // All written: each output whole in its file.
    QStringList a = writing(options[0], QString()).mid(0, 8);
    for (int i = 0; i < options.size(); ++i)
        a << options[i] << dir_.filePath(QStringLiteral("anterior%1.out").arg(i));
    const Outcome o = runDre(a);
    ASSERT_EQ(o.exitCode, 0) << o.standardError.toStdString();
    for (int i = 0; i < options.size(); ++i) {
        EXPECT_TRUE(wholeOutput(options[i], contents(dir_.filePath(QStringLiteral("anterior%1.out").arg(i)))))
            << options[i].toStdString();
    }
}

// Two outputs that reach one file are refused before anything is written,
// however the second names it; a dangling link is written through, and
// stays a link.
TEST_P(DreCommand, OneFileOneOutputAndLinksStayLinks) {
    db().exec(QString::fromUtf8(kVenda));
    const QString a = dir_.filePath(QStringLiteral("a.out"));
    const QString hard = dir_.filePath(QStringLiteral("duro.out"));
    const QString soft = dir_.filePath(QStringLiteral("atalho.out"));
    const QString dangling = dir_.filePath(QStringLiteral("solto.out"));
    const QString absent = dir_.filePath(QStringLiteral("ainda-nao.out"));
    // The folder has to exist for sub/../a.out to resolve to a.out.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
    put(a, "antigo");
    // A hard link is a second name for the same file, with no path leading from one to the other.
    // Only the identity of the file, its device and inode, shows that they are one.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_TRUE(QFile::link(a, soft));
    // The link's target does not exist yet, and must not until the last run of this test creates
    // it.
    ASSERT_TRUE(QFile::link(absent, dangling));
    // The last two cases name a file that is not on disk, so there is no inode to compare. They
    // can be recognised only by resolving the paths.
    const struct {
        const char* what;
        QString first, second;
    } cases[] = {
        {"symbolic link", a, soft},
        {"hard link", a, hard},
        {"another spelling", a, dir_.filePath(QStringLiteral("sub/../a.out"))},
        {"another spelling of a new file", absent, dir_.path() + QStringLiteral("/./ainda-nao.out")},
        {"a dangling link and the file it names", dangling, absent},
    };
    for (const auto& c : cases) {
        QStringList args = writing(QStringLiteral("--json"), c.first);
        args << QStringLiteral("--pdf") << c.second;
        const Outcome o = runDre(args);
        EXPECT_EQ(o.exitCode, 2) << c.what << ": " << o.standardError.toStdString();
        EXPECT_TRUE(o.standardError.contains(QStringLiteral("não podem ir para o mesmo destino"))) << c.what;
        EXPECT_EQ(contents(a), QByteArray("antigo")) << c.what;
        // The refusal must not leave an empty file behind, as opening the target to test it would.
        EXPECT_FALSE(QFile::exists(absent)) << c.what;
    }

    // Comes after the loop because it creates the file that the cases above need to be absent.
    const Outcome o = runDre(writing(QStringLiteral("--json"), dangling));
    ASSERT_EQ(o.exitCode, 0) << o.standardError.toStdString();
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_TRUE(wholeOutput(QStringLiteral("--json"), contents(absent)));
    EXPECT_EQ(leftovers(dir_.path()), QStringList());
}

// Another session's lock outlasting the wait is the server's answer on both
// engines (exit 4), whether opening or the first statement meets it.
TEST_P(DreCommand, ALockOfAnotherSessionExitsWithFour) {
    db().exec(QString::fromUtf8(kVenda));
    // A second connection, kept open while the program runs, because the lock lasts only as long
    // as its transaction.
    auto holder = talmo::data::Connection::open(db().url());
    if (db().isPostgres()) {
        // If the test stops halfway, the server ends the idle transaction after a minute and frees
        // the table.
        holder->exec(QStringLiteral("set idle_in_transaction_session_timeout = '60s'"));
        holder->exec(QStringLiteral("begin"));
        // This is the strongest table lock in PostgreSQL and blocks even plain reads.
        holder->exec(QStringLiteral("lock table talmo_fis.empresa in access exclusive mode"));
    } else {
        holder->exec(QStringLiteral("begin exclusive"));
    }
    // Set in the test's own environment, which runDre() copies for the child. The short wait keeps
    // the test quick, and the variable is removed right after the run so later tests keep the
    // default.
    qputenv("TALMO_LOCK_TIMEOUT", "0.3");
    const Outcome o = runDre(args(QStringLiteral("1"), QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025")));
    qunsetenv("TALMO_LOCK_TIMEOUT");
    // Released before the checks, so the lock does not outlive them whatever their result.
    holder->exec(QStringLiteral("rollback"));
    EXPECT_EQ(o.exitCode, 4) << o.standardError.toStdString();
    // The message has to name the cause, another session, and not just report a failed query.
    EXPECT_TRUE(o.standardError.contains(QStringLiteral("outra sessão está bloqueando"))) << o.standardError.toStdString();
    EXPECT_EQ(o.standardError.count(u'\n'), 0);
    EXPECT_FALSE(QFile::exists(output_));
}

// A file that is no database, and a schema file that lost its contents, are
// named in the one line: not an attachment's error.
TEST_P(DreCommand, NotADatabaseAndAnEmptySchemaFileAreNamed) {
    if (db().isPostgres())
        GTEST_SKIP() << "files of an SQLite database";
    const QString text = dir_.filePath(QStringLiteral("texto.sqlite"));
    put(text, "isto não é um banco\n");
    const QString base = dir_.filePath(QStringLiteral("copia.sqlite"));
    // A real database with its schema installed, separate from the fixture's, because one of its
    // files is about to be emptied.
    talmo::server::createDatabase(QStringLiteral("sqlite:") + base);
    {
        const QString name = QStringLiteral("dre_copia");
        {
            // The inner block destroys the handle before removeDatabase() is called; Qt warns that
            // a connection is still in use if a handle to it is alive.
            QSqlDatabase copy = talmo::server::openUrl(QStringLiteral("sqlite:") + base, name);
            talmo::server::installSchema(copy, {QStringLiteral("SENHA0DA0COPIA0000000000000001")});
            copy.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QString schema = talmo::server::sqliteSchemaFile(base, QStringLiteral("talmo_mat"));
    // SQLite takes a file of zero bytes for a valid, empty database. Attaching it would succeed,
    // and the trouble would only show later as a missing table, so the program has to check for
    // it.
    ASSERT_TRUE(QFile::resize(schema, 0));
    const struct {
        const char* what;
        QString url;
        QString expected;
    } cases[] = {
        {"text file", QStringLiteral("sqlite:") + text, QStringLiteral("O arquivo %1 não é um banco de dados SQLite").arg(text)},
        {"empty schema file", QStringLiteral("sqlite:") + base,
         QStringLiteral("O arquivo do esquema talmo_mat do banco está vazio: %1").arg(schema)},
    };
    for (const auto& c : cases) {
        QStringList a = args(QStringLiteral("1"), QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
        // Index 1 is the URL in the list that args() builds.
        a[1] = c.url;
        const Outcome o = runDre(a);
        EXPECT_EQ(o.exitCode, 2) << c.what << ": " << o.standardError.toStdString();
        // The end of the line is compared, as the message follows the program's own prefix.
        EXPECT_TRUE(o.standardError.endsWith(c.expected)) << c.what << ": " << o.standardError.toStdString();
        EXPECT_EQ(o.standardError.count(u'\n'), 0) << c.what;
    }
}

// --detalhe: the documents behind one figure, in JSON or a workbook, under the
// figures' rules; their total is the figure.
TEST_P(DreCommand, DetailWritesTheDocumentsOfAFigure) {
    db().exec(QString::fromUtf8(kVenda));
    const QStringList year = args(QStringLiteral("1"), QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
    // A request that finds no documents is still a success, with 0 lines and a total of 0, unlike
    // a report without data. Amounts carry the sign they have in the figure: the debit of 1000
    // counts as -1000 in SALDO. The first item is in lower case to show that case does not matter.
    const struct {
        const char* what;
        QStringList keys;
        int lines;
        double total;
    } cases[] = {
        {"sales", {QStringLiteral("--detalhe"), QStringLiteral("receitas_vendas")}, 1, 8000},
        {"sales of the loose receivables",
         {QStringLiteral("--detalhe"), QStringLiteral("RECEITAS_VENDAS"), QStringLiteral("--familia"), QString(),
          QStringLiteral("--grupo"), QString()},
         1,
         8000},
        {"sales of a group with none",
         {QStringLiteral("--detalhe"), QStringLiteral("RECEITAS_VENDAS"), QStringLiteral("--familia"),
          QStringLiteral("1"), QStringLiteral("--grupo"), QStringLiteral("1")},
         0,
         0},
        {"an account's cost object",
         {QStringLiteral("--detalhe"), QStringLiteral("SALDO"), QStringLiteral("--conta"), QStringLiteral("300"),
          QStringLiteral("--objeto-custo-codigo"), QStringLiteral("1")},
         1,
         -1000},
        {"an account's part without cost object",
         {QStringLiteral("--detalhe"), QStringLiteral("SALDO"), QStringLiteral("--conta"), QStringLiteral("300"),
          QStringLiteral("--objeto-custo-codigo"), QString()},
         0,
         0},
        {"a figure with no documents", {QStringLiteral("--detalhe"), QStringLiteral("DEVOLUCAO_VENDAS")}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a run that wrote nothing would be judged by the file of the case before.
        QFile::remove(output_);
        // Works on a copy, so the keys of one case do not reach the next.
        const Outcome o = runDre(QStringList(year) << c.keys);
        ASSERT_EQ(o.exitCode, 0) << o.standardError.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(contents(output_)).object();
        EXPECT_EQ(json[QStringLiteral("LINHAS")].toInt(), c.lines);
        EXPECT_EQ(json[QStringLiteral("TOTAL")].toDouble(), c.total);
        const QJsonArray lines = json[QStringLiteral("DOCUMENTOS")].toArray();
        ASSERT_EQ(lines.size(), c.lines);
        double sum = 0;
        for (const QJsonValue& line : lines)
            sum += line[QStringLiteral("VALOR")].toDouble();
        // The amounts are whole numbers, which doubles hold exactly, so plain equality is enough.
        EXPECT_EQ(sum, c.total);
        EXPECT_TRUE(json[QStringLiteral("TITULO")].toString().endsWith(QStringLiteral("01/01/2025 a 31/12/2025")));
    }
    // Looks at the single receivable field by field: its date in ISO form, its kind, its number as
    // text and its branch.
    const Outcome sales = runDre(QStringList(year) << QStringLiteral("--detalhe") << QStringLiteral("RECEITAS_VENDAS"));
    ASSERT_EQ(sales.exitCode, 0) << sales.standardError.toStdString();
    const QJsonObject line = QJsonDocument::fromJson(contents(output_))[QStringLiteral("DOCUMENTOS")][0].toObject();
    EXPECT_EQ(line[QStringLiteral("DATA")].toString(), QStringLiteral("2025-04-01"));
    EXPECT_EQ(line[QStringLiteral("DOCUMENTO")].toString(), QStringLiteral("TITULO A RECEBER"));
    EXPECT_EQ(line[QStringLiteral("NUMERO")].toString(), QStringLiteral("20"));
    EXPECT_EQ(line[QStringLiteral("RAMO")].toString(), QStringLiteral("VENDAS"));

    // The same lines in a workbook, with the total under the amounts.
    const QString book = dir_.filePath(QStringLiteral("detalhe.xlsx"));
    QStringList a = writing(QStringLiteral("--xlsx"), book);
    a << QStringLiteral("--detalhe") << QStringLiteral("SALDO");
    const Outcome o = runDre(a);
    ASSERT_EQ(o.exitCode, 0) << o.standardError.toStdString();
    const auto read = talmo::test::readWorkbook(book);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.names(), QStringList{QStringLiteral("Detalhe")});
    // Rows count from 0: the caption is row 0, the names row 1, the document row 2 and the total
    // row 3. The arguments of cell() are sheet, column and row.
    ASSERT_EQ(read.sheets[0].rows.size(), 4); // caption, names, one line, total
    EXPECT_EQ(read.cell(0, 0, 1).text, QStringLiteral("DATA"));
    // The date is stored as a date cell and not as text.
    EXPECT_EQ(read.cell(0, 0, 2).kind, QStringLiteral("d"));
    EXPECT_EQ(read.cell(0, 5, 2).number, -1000);
    // The label stands in column 4, just left of the amounts in column 5, where the total closes
    // the column.
    EXPECT_EQ(read.cell(0, 4, 3).text, QStringLiteral("Total:"));
    EXPECT_EQ(read.cell(0, 5, 3).number, -1000);
}

TEST_P(DreCommand, DetailArgumentsAreCheckedBeforeAnythingIsWritten) {
    // The question mark lists the items without a database or an output being given, so it works
    // before anything else is set up.
    const Outcome list = runDre({QStringLiteral("--detalhe"), QStringLiteral("?")});
    EXPECT_EQ(list.exitCode, 0);
    // The tab after the name makes sure that a whole name was found, and not the beginning of a
    // longer one.
    for (const talmo::income::DetailItem& i : talmo::income::detailItems())
        EXPECT_TRUE(list.standardOutput.contains(i.name.toUtf8() + '\t')) << i.name.toStdString();
    db().exec(QString::fromUtf8(kVenda));
    const QStringList year = args(QStringLiteral("1"), QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
    // Builds the start of an argument list for one item; the cases append the key or option that
    // makes it invalid.
    const auto d = [](const char* item) { return QStringList{QStringLiteral("--detalhe"), QLatin1String(item)}; };
    // The keys depend on one another: family and group go together, a cost object needs an
    // account, an account belongs to SALDO and not to sales, and none of them means anything
    // without --detalhe. LUCRO_BRUTO is refused because it is computed from other figures and has
    // no documents.
    const struct {
        const char* what;
        QStringList extra;
    } cases[] = {
        {"unknown item", d("LUCRO_BRUTO")},
        {"a report in PDF", d("COMPRAS") << QStringLiteral("--pdf") << dir_.filePath(QStringLiteral("d.pdf"))},
        {"family without group", d("COMPRAS") << QStringLiteral("--familia") << QStringLiteral("1")},
        {"one key empty", d("COMPRAS") << QStringLiteral("--familia") << QStringLiteral("1") << QStringLiteral("--grupo")
                                       << QString()},
        {"group of an item without groups", d("DEVOLUCAO_VENDAS") << QStringLiteral("--familia") << QStringLiteral("1")
                                                                  << QStringLiteral("--grupo") << QStringLiteral("1")},
        {"account of sales", d("RECEITAS_VENDAS") << QStringLiteral("--conta") << QStringLiteral("300")},
        {"cost object without account", d("SALDO") << QStringLiteral("--objeto-custo-codigo") << QStringLiteral("1")},
        {"account not a number", d("SALDO") << QStringLiteral("--conta") << QStringLiteral("x")},
        {"account without --detalhe", QStringList{QStringLiteral("--conta"), QStringLiteral("300")}},
    };
    for (const auto& c : cases) {
        const Outcome o = runDre(QStringList(year) << c.extra);
        EXPECT_EQ(o.exitCode, 2) << c.what << ": " << o.standardError.toStdString();
        EXPECT_EQ(o.standardError.count(u'\n'), 0) << c.what;
        // The arguments before the faulty ones are valid and name this file, so its absence shows
        // that the check came before the writing.
        EXPECT_FALSE(QFile::exists(output_)) << c.what;
    }
}
