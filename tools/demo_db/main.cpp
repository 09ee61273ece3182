// talmo-demo-db --db URL [--role-password X] [--settings FILE]
// Installs the server objects on the database and loads the demo data set.
// The role password comes from --role-password, else TALMO_ROLE_PASSWORD,
// else the settings file (default: talmo-demo-db.ini beside the executable).
#include "command_line.h"
#include "demo_data.h"
#include "income_demo.h"
#include "talmo/server/server.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QSqlDatabase>

#include <cstdio>
#include <stdexcept>

namespace {

QString rolePassword(const QCommandLineParser& args, const QString& settingsFile) {
    if (args.isSet(QStringLiteral("role-password")))
        return args.value(QStringLiteral("role-password"));
    const QString fromEnvironment = qEnvironmentVariable("TALMO_ROLE_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!QFileInfo::exists(settingsFile))
        return {};
    return QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("role/password")).toString();
}

int load(const QString& url, const QString& password, double scale) {
    const QString connection = QStringLiteral("talmo_demo_db");
    int status = 0;
    {
        QSqlDatabase db = talmo::server::openUrl(url, connection);
        try {
            talmo::server::installSchema(db, {password});
            const talmo::demo::DemoSummary summary = talmo::demo::loadDemoData(db);
            std::printf("Esquema instalado e dados de demonstração carregados.\n");
            std::printf("Empresas: %d\nUsuário desta conexão: %s\nPermissões por usuário:\n", summary.companies,
                        qPrintable(summary.demoUser));
            for (const QString& line : summary.permissionLines)
                std::printf("  %s\n", qPrintable(line));
            // The year of the income statement: the demo year, or --scale N.
            const auto figures = talmo::income::demo::populate(db, {scale});
            std::printf("Movimento de 2025: %lld linhas (%lld movimentos de estoque, %lld títulos a receber, "
                        "%lld títulos a pagar, %lld movimentos bancários).\n",
                        figures.rows, figures.stockMovements, figures.receivables, figures.payables,
                        figures.bankMovements);
        } catch (const std::exception& e) {
            talmo::programs::printError("talmo-demo-db", QString::fromUtf8(e.what()));
            status = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    talmo::programs::quietQtMessages();
    talmo::programs::CommandLine line(
        QStringLiteral("talmo-demo-db"), QStringLiteral("--db URL [--role-password SENHA] [--scale N] [--settings ARQUIVO]"),
        QStringLiteral("Cria o esquema do módulo e um pequeno conjunto de dados de demonstração."));
    line.add({QStringLiteral("db"), QStringLiteral("sqlite:ARQUIVO ou postgresql://usuario[:senha]@servidor:porta/banco"),
              QStringLiteral("url")});
    line.add({QStringLiteral("role-password"), QStringLiteral("Senha da função TALMO_USER."), QStringLiteral("senha")});
    line.add({QStringLiteral("scale"), QStringLiteral("Ano de uma distribuidora de porte médio, N vezes (N >= 1)."),
              QStringLiteral("N")});
    line.add({QStringLiteral("settings"), QStringLiteral("Arquivo de configuração com [role] password."),
              QStringLiteral("arquivo")});
    if (!line.parse(talmo::programs::arguments(argc, argv))) {
        talmo::programs::printError("talmo-demo-db", line.error());
        return 2;
    }
    if (line.helpRequested()) {
        std::fputs(line.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const QCommandLineParser& args = line.parser();
    // Logos are drawn with fonts, which need a GUI application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talmo-demo-db"));

    if (!args.isSet(QStringLiteral("db"))) {
        std::fprintf(stderr, "talmo-demo-db: informe --db\n");
        return 2;
    }
    const QString settingsFile = args.isSet(QStringLiteral("settings"))
                                     ? args.value(QStringLiteral("settings"))
                                     : QCoreApplication::applicationDirPath() + QStringLiteral("/talmo-demo-db.ini");
    try {
        double scale = 0;
        if (args.isSet(QStringLiteral("scale"))) {
            bool ok = false;
            scale = args.value(QStringLiteral("scale")).toDouble(&ok);
            if (!ok || scale <= 0) {
                std::fprintf(stderr, "talmo-demo-db: --scale espera um número maior que zero\n");
                return 2;
            }
        }
        return load(args.value(QStringLiteral("db")), rolePassword(args, settingsFile), scale);
    } catch (const std::exception& e) {
        talmo::programs::printError("talmo-demo-db", QString::fromUtf8(e.what()));
        return 1;
    }
}
