// talmo-demo-db --db URL [--settings FILE] [--definir-senha] [--pasta-senha DIR]
// Creates the database when it does not exist (SQLite), installs the server
// objects and loads the demo data set.
//
// The role password of a new database comes from TALMO_ROLE_PASSWORD, else the
// settings file given with --settings ([role] password); without one a random
// password is made and written, readable by the owner only, beside the
// database (SQLite: FILE.role_password) or as DATABASE.role_password in
// --pasta-senha (default: the current folder). An existing database keeps its
// password unless --definir-senha is given: the new one is read from standard
// input, and the file of the old password is removed. A password never comes
// from the command line, where ps shows it.
#include "command_line.h"
#include "demo_data.h"
#include "income_demo.h"
#include "talmo/server/server.h"

#include "app/exceptions.h"
#include "data/dialect.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString configuredPassword(const QString& settingsFile) {
    const QString fromEnvironment = qEnvironmentVariable("TALMO_ROLE_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (settingsFile.isEmpty())
        return {};
    if (!QFileInfo(settingsFile).isFile())
        throw talmo::Failure(QStringLiteral("arquivo de configuração inexistente: ") + settingsFile);
    return QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("role/password")).toString();
}

// 29 upper-case letters and digits, the form of a role password.
QString randomPassword() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString password;
    for (int i = 0; i < 29; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return password;
}

QString readPasswordFromStdin() {
    std::string line;
    std::getline(std::cin, line);
    const QString password = QString::fromLocal8Bit(line).trimmed();
    if (password.isEmpty())
        throw talmo::Failure(QStringLiteral("--definir-senha espera a nova senha na entrada padrão"));
    return password;
}

QString passwordFileFor(const QString& url, const QString& folder) {
    const talmo::data::ConnectionUrl parsed = talmo::data::parseConnectionUrl(url);
    if (parsed.engine == talmo::data::Engine::SQLite)
        return QFileInfo(parsed.path).absoluteFilePath() + QStringLiteral(".role_password");
    // The database's name makes a file name, never a path.
    QString name = parsed.database;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder)
        .absoluteFilePath(name + QStringLiteral(".role_password"));
}

// Written before the password is stored, so it is never lost; an existing
// file is not overwritten (it may belong to another database).
void writePasswordFile(const QString& path, const QString& password) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw talmo::Failure(QStringLiteral("não foi possível criar o arquivo da senha %1: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray bytes = password.toUtf8() + '\n';
    const bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    if (!ok) {
        QFile::remove(path);
        throw talmo::Failure(QStringLiteral("não foi possível gravar o arquivo da senha ") + path);
    }
}

struct PasswordChoice {
    QString settingsFile;
    bool replace = false;
    QString folder;
};

// The derived rows of the report brought up to date here, so that no report
// pays for it: after an installation that is every row.
void refreshDerivedRows(QSqlDatabase& db) {
    std::printf("Dados derivados do relatório: atualizando...\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    const bool any = talmo::server::refreshDerived(db);
    std::printf(any ? "Dados derivados atualizados (%.1f s).\n" : "Dados derivados já estavam em dia (%.1f s).\n",
                double(clock.elapsed()) / 1000.0);
}

// An existing database of an earlier version gets this version's objects
// (tables, indexes, triggers, derived tables made anew); its rows stay.
int upgrade(const QString& url, bool derivedData) {
    const QString connection = QStringLiteral("talmo_demo_db");
    int status = 0;
    {
        QSqlDatabase db = talmo::server::openUrl(url, connection); // creates nothing
        try {
            talmo::server::installSchema(db, {{}, derivedData});
            std::printf("Esquema atualizado; os dados ficaram como estavam.\n");
            if (derivedData)
                refreshDerivedRows(db);
            else
                std::printf("Sem dados derivados: os relatórios leem as tabelas de origem.\n");
        } catch (const std::exception& e) {
            talmo::programs::printError("talmo-demo-db", QString::fromUtf8(e.what()));
            status = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}

int load(const QString& url, const PasswordChoice& choice, double scale, bool derivedData) {
    const QString connection = QStringLiteral("talmo_demo_db");
    int status = 0;
    talmo::server::createDatabase(url);
    {
        QSqlDatabase db = talmo::server::openUrl(url, connection);
        QString writtenFile;
        bool stored = false;
        try {
            QString password;
            if (choice.replace) {
                password = readPasswordFromStdin();
            } else if (talmo::server::hasRolePassword(db)) {
                std::printf("Senha da função TALMO_USER mantida (--definir-senha a troca).\n");
            } else {
                password = configuredPassword(choice.settingsFile);
                if (password.isEmpty()) {
                    password = randomPassword();
                    const QString file = passwordFileFor(url, choice.folder);
                    writePasswordFile(file, password);
                    writtenFile = file;
                }
            }
            talmo::server::installSchema(db, {password, derivedData});
            stored = true;
            if (!writtenFile.isEmpty())
                std::printf("Senha da função TALMO_USER gravada em %s (legível só pelo dono).\n",
                            qPrintable(writtenFile));
            else if (choice.replace) {
                std::printf("Senha da função TALMO_USER trocada.\n");
                // The file this tool wrote holds the old password, which opens
                // nothing any more: it goes (a link or anything else stays).
                const QString old = passwordFileFor(url, choice.folder);
                struct stat st {};
                if (::lstat(QFile::encodeName(old).constData(), &st) == 0 && S_ISREG(st.st_mode)
                    && ::unlink(QFile::encodeName(old).constData()) == 0)
                    std::printf("Arquivo da senha anterior removido: %s\n", qPrintable(old));
            }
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
            if (derivedData)
                refreshDerivedRows(db);
            else
                std::printf("Sem dados derivados: os relatórios leem as tabelas de origem.\n");
        } catch (const std::exception& e) {
            // The password of a failed installation opens nothing; a stored one stays.
            if (!writtenFile.isEmpty() && !stored)
                QFile::remove(writtenFile);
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
        QStringLiteral("talmo-demo-db"),
        QStringLiteral("--db URL [--scale N] [--settings ARQUIVO] [--definir-senha] [--pasta-senha PASTA] "
                       "[--atualizar-esquema] [--sem-derivados]"),
        QStringLiteral("Cria o esquema do módulo e um pequeno conjunto de dados de demonstração."));
    line.add({QStringLiteral("db"),
              QStringLiteral("sqlite:ARQUIVO ou postgresql://usuario[:senha]@servidor:porta/banco"),
              QStringLiteral("url")});
    line.add({QStringLiteral("definir-senha"),
              QStringLiteral("Troca a senha da função TALMO_USER de um banco existente pela lida da entrada padrão.")});
    line.add({QStringLiteral("atualizar-esquema"),
              QStringLiteral("Só traz o esquema de um banco existente a esta versão, sem tocar nos dados.")});
    line.add({QStringLiteral("sem-derivados"),
              QStringLiteral("Não mantém dados derivados (nenhum gatilho nas tabelas): os relatórios leem as tabelas "
                             "de origem, mais devagar, com os mesmos valores. Sem esta opção eles voltam.")});
    line.add({QStringLiteral("pasta-senha"),
              QStringLiteral("Pasta do arquivo da senha gerada de um banco PostgreSQL novo (padrão: a pasta atual)."),
              QStringLiteral("pasta")});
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
    PasswordChoice choice;
    choice.settingsFile = args.value(QStringLiteral("settings"));
    choice.replace = args.isSet(QStringLiteral("definir-senha"));
    choice.folder = args.value(QStringLiteral("pasta-senha"));
    try {
        if (args.isSet(QStringLiteral("atualizar-esquema"))) {
            if (choice.replace || args.isSet(QStringLiteral("scale"))) {
                std::fprintf(stderr, "talmo-demo-db: --atualizar-esquema não carrega dados nem troca a senha\n");
                return 2;
            }
            return upgrade(args.value(QStringLiteral("db")), !args.isSet(QStringLiteral("sem-derivados")));
        }
        double scale = 0;
        if (args.isSet(QStringLiteral("scale"))) {
            bool ok = false;
            scale = args.value(QStringLiteral("scale")).toDouble(&ok);
            if (!ok || scale <= 0) {
                std::fprintf(stderr, "talmo-demo-db: --scale espera um número maior que zero\n");
                return 2;
            }
        }
        return load(args.value(QStringLiteral("db")), choice, scale, !args.isSet(QStringLiteral("sem-derivados")));
    } catch (const std::exception& e) {
        talmo::programs::printError("talmo-demo-db", QString::fromUtf8(e.what()));
        return 1;
    }
}
