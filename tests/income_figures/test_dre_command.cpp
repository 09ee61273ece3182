// talmo-dre: arguments, exit status and the JSON it writes.
#include "figures/income_figures.h"
#include "income_db.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace talmo::income::test;

namespace {

struct Outcome {
    int exitCode = -1;
    QString standardError;
};

QString dreProgram() {
    const QString dir = qEnvironmentVariable("TALMO_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/talmo-dre");
}

Outcome runDre(const QStringList& arguments) {
    QProcess p;
    p.start(dreProgram(), arguments);
    Outcome o;
    if (!p.waitForFinished(120000))
        return o;
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.standardError = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return o;
}

const char* const kVenda =
    "INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2025-04-01 00:00:00', 8000);\n"
    "INSERT INTO talmo_fin.movimento_bancario VALUES (1, 1, 2, 1, 300, 1, 'M', '2025-02-01 00:00:00', 1000);\n";

} // namespace

class DreCommand : public IncomeTest {
protected:
    void SetUp() override {
        IncomeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!QFile::exists(dreProgram()))
            GTEST_SKIP() << "talmo-dre is not built";
        ASSERT_TRUE(dir_.isValid());
        output_ = dir_.filePath(QStringLiteral("figuras.json"));
    }
    QStringList args(const QString& empresa, const QString& inicio, const QString& fim) const {
        return {QStringLiteral("--db"), db().url(), QStringLiteral("--empresa"), empresa, QStringLiteral("--inicio"),
                inicio, QStringLiteral("--fim"), fim, QStringLiteral("--json"), output_};
    }
    talmo::income::test::IncomeDb& db() const { return const_cast<DreCommand*>(this)->IncomeTest::db(); }
    QTemporaryDir dir_;
    QString output_;
};
INCOME_ENGINES(DreCommand);

TEST_P(DreCommand, WritesTheFiveStatementsAsJson) {
    db().exec(QString::fromUtf8(kVenda));
    QStringList a = args(QStringLiteral("1"), QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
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
    const QJsonObject relatorio = json[QStringLiteral("Qr_Relatorio")].toArray().at(0).toObject();
    EXPECT_TRUE(relatorio[QStringLiteral("CODIGO_FAMILIA")].isNull());
    EXPECT_EQ(relatorio[QStringLiteral("NOME_GRUPO")].toString(), QStringLiteral("TITULOS AVULSOS"));
    EXPECT_EQ(relatorio[QStringLiteral("VENDA_VALOR")].toDouble(), 8000);
    const QJsonObject despesa = json[QStringLiteral("Qr_DespesaContabil")].toArray().at(0).toObject();
    EXPECT_EQ(despesa[QStringLiteral("CODIGO_OBJETO_CUSTO")].toDouble(), 1);
    const QJsonObject liquido = json[QStringLiteral("Qr_LucroLiquido")].toArray().at(0).toObject();
    EXPECT_EQ(liquido[QStringLiteral("LUCRO_LIQUIDO")].toDouble(), 7000);
    EXPECT_EQ(liquido[QStringLiteral("PERC_SOBRE_FATURAMENTO")].toDouble(), 87.5);
}

TEST_P(DreCommand, NoDataForThePeriodExitsWithThree) {
    db().exec(QString::fromUtf8(kVenda));
    const Outcome o = runDre(args(QStringLiteral("1"), QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024")));
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_TRUE(o.standardError.contains(talmo::income::noDataMessage())) << o.standardError.toStdString();
    EXPECT_FALSE(QFile::exists(output_));
}

TEST_P(DreCommand, BadArgumentsWriteNothing) {
    const QString ok1 = QStringLiteral("01/01/2025");
    const QString ok2 = QStringLiteral("31/12/2025");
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
    };
    for (const auto& c : cases) {
        const Outcome o = runDre(c.arguments);
        EXPECT_NE(o.exitCode, 0) << c.what;
        EXPECT_NE(o.exitCode, 3) << c.what;
        // One line of ours (the toolkit may add its own notices).
        const QStringList ours = o.standardError.split(u'\n').filter(QRegularExpression(QStringLiteral("^talmo-dre: ")));
        EXPECT_EQ(ours.size(), 1) << c.what << ": " << o.standardError.toStdString();
        EXPECT_FALSE(QFile::exists(output_)) << c.what;
    }
}
