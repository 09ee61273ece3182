// A small host of the report module, as the suite's host program would be:
// it opens its own database connection, sets up its session, writes its
// parameter rows for the module, loads the module and calls its exports.
#include "app/application.h"
#include "command_line.h"
#include "data/connection.h"
#include "last_window.h"
#include "data/query.h"
#include "talmo/server/server.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>

using namespace talmo;

namespace {

// Code 2 stands for a wrong call and is the default; callers pass 1 when the work itself fails.
// std::exit does not unwind the stack, so locals of main, such as the connection, are not
// destroyed.
[[noreturn]] void die(const QString& message, int code = 2) {
    programs::printError("talmo-host", message);
    std::exit(code);
}

// The module joins the rows into lines: a line break would start a row of its own.
bool hasLineBreak(const QString& text) {
    // Besides the ASCII breaks this covers next line (U+0085) and the Unicode line and paragraph
    // separators.
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

QString rolePassword() {
    // A variable that is set wins even when it is empty; only an unset one lets talmo.ini beside
    // the program be read. With neither, the password is empty.
    if (qEnvironmentVariableIsSet("TALMO_ROLE_PASSWORD"))
        return qEnvironmentVariable("TALMO_ROLE_PASSWORD");
    const QString ini = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("talmo.ini"));
    if (!QFileInfo::exists(ini))
        return {};
    return QSettings(ini, QSettings::IniFormat).value(QStringLiteral("database/role_password")).toString();
}

// The host's own session set-up: role, national-language settings, company.
void setUpSession(data::Connection& c, double company) {
    // SET ROLE takes no password. The other branch binds it as a parameter, so it does not appear
    // in the statement text.
    if (c.engine() == data::Engine::PostgreSQL)
        c.exec(QStringLiteral("SET ROLE talmo_user"));
    else
        c.exec(QStringLiteral("select set_role('TALMO_USER', ?) from dual"), {rolePassword()});
    c.exec(QStringLiteral("select set_nls_parameters() from dual"));
    c.exec(QStringLiteral("select pkg_talmo_set_empresa(?) from dual"), {company});
}

} // namespace

int main(int argc, char** argv) {
    programs::quietQtMessages();
    programs::CommandLine line(
        QStringLiteral("talmo-host"),
        QStringLiteral("[--db URL] [--language N] [--param NOME=VALOR]... [--modeless] [--no-window] [--window NOME]"),
        QStringLiteral("Abre um banco e executa nele o módulo do demonstrativo do resultado do exercício."));
    line.add({QStringLiteral("db"),
              QStringLiteral("Banco: sqlite:ARQUIVO ou postgresql://usuario@servidor:porta/banco."),
              QStringLiteral("url")});
    line.add({QStringLiteral("language"), QStringLiteral("Idioma do módulo: 1 português, 2 espanhol, 3 inglês."),
              QStringLiteral("n")});
    line.add({QStringLiteral("param"), QStringLiteral("Linha de parâmetro extra NOME=VALOR (pode repetir)."),
              QStringLiteral("nome=valor")});
    line.add({QStringLiteral("modeless"),
              QStringLiteral("Abre a janela do relatório sem modo; termina quando a última janela fecha.")});
    line.add({QStringLiteral("no-window"),
              QStringLiteral("Só a parte da sessão, sem tela: mostra a sessão como o módulo a vê.")});
    line.add({QStringLiteral("window"),
              QStringLiteral("Abre uma janela de demonstração do módulo em vez do relatório; um nome desconhecido "
                             "lista as janelas."),
              QStringLiteral("nome")});
    line.add({QStringLiteral("module"), QStringLiteral("Caminho da biblioteca do módulo."), QStringLiteral("caminho")});
    // Parsing comes before the QApplication exists, because the options decide which platform it
    // is to use.
    if (!line.parse(programs::arguments(argc, argv)))
        die(line.error());
    // Handled before the display check, so the help can also be read on a machine without a
    // screen.
    if (line.helpRequested()) {
        std::fputs(line.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const QCommandLineParser& parser = line.parser();
    const bool noWindow = parser.isSet(QStringLiteral("no-window"));
    // A platform chosen by the user is left alone. Otherwise the lack of a display is reported
    // here, since QApplication would end the process itself when it cannot reach one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The module's objects need a GUI application even when nothing is shown.
        if (noWindow)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            die(QStringLiteral("sem tela para abrir a janela (DISPLAY e WAYLAND_DISPLAY vazios): use --no-window"));
    }
    for (const QString& value : parser.values(QStringLiteral("param")) + parser.values(QStringLiteral("language")))
        if (hasLineBreak(value))
            die(QStringLiteral("--param e --language não aceitam quebra de linha: '%1'").arg(value));
    QApplication qtApp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talmo-host"));

    // The default database is looked up from the current folder, unlike the module and talmo.ini,
    // which are looked up beside the program.
    QString url = parser.value(QStringLiteral("db"));
    if (url.isEmpty())
        url = QStringLiteral("sqlite:") + QDir::current().filePath(QStringLiteral("demo/demo.sqlite"));

    // Parameter rows, in the order the module will read them.
    QStringList rows;
    QString company = QStringLiteral("1");
    for (const QString& p : parser.values(QStringLiteral("param"))) {
        // The first equals sign divides name and value, so A=b=c gives the name A and the value
        // b=c. A missing sign (-1) and an empty name (0) are both refused, while an empty value is
        // accepted.
        const qsizetype eq = p.indexOf(u'=');
        if (eq <= 0)
            die(QStringLiteral("--param espera NOME=VALOR, recebeu '%1'").arg(p));
        // The company is also needed by itself for setUpSession. When the parameter is repeated,
        // the last one counts.
        if (p.left(eq).trimmed().compare(QStringLiteral("DEFAULT COMPANY"), Qt::CaseInsensitive) == 0)
            company = p.mid(eq + 1).trimmed();
        rows << p;
    }
    // Refused alike on both engines: "nan" or "1.5" would reach each server
    // as something it reads its own way.
    const std::optional<int> code = programs::companyCode(company);
    if (!code)
        die(QStringLiteral("DEFAULT COMPANY deve ser um código de empresa (número inteiro), recebeu '%1'").arg(company));
    const double companyCode = *code;
    // Placed ahead of the --param rows, so the module meets the language before them.
    if (parser.isSet(QStringLiteral("language")))
        rows.prepend(QStringLiteral("LANGUAGE=") + parser.value(QStringLiteral("language")));

    std::unique_ptr<data::Connection> connection;
    try {
        // Only SQLite can be checked for a missing file beforehand; a PostgreSQL database that is
        // absent shows up as a failure of open.
        const data::ConnectionUrl parsed = data::parseConnectionUrl(url);
        if (parsed.engine == data::Engine::SQLite && !QFileInfo::exists(parsed.path))
            die(QStringLiteral("banco inexistente: %1 (crie-o com talmo-demo-db)").arg(parsed.path));
        // Registered before open, so that it is in place when the connection is made and
        // setUpSession runs its first statements.
        data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
        connection = data::Connection::open(url);
        setUpSession(*connection, companyCode);
        // Driver settings first, so the module's list reads like the host's.
        QStringList all{QStringLiteral("SERVER NAME=") + data::displayUrl(parsed),
                        QStringLiteral("USER NAME=") + connection->userName(),
                        QStringLiteral("DEFAULT COMPANY=") + company};
        for (const QString& r : rows)
            if (!r.startsWith(QStringLiteral("DEFAULT COMPANY="), Qt::CaseInsensitive))
                all << r;
        // The number keeps the reading order, as a table has none of its own: SERVER NAME gets 1,
        // USER NAME 2, DEFAULT COMPANY 3, and LANGUAGE 4 when given.
        int order = 0;
        for (const QString& r : all) {
            // Each row has an equals sign here: the fixed ones are built with it and the extra
            // ones were checked above. Names are stored with the prefix, as in *BDE*USER NAME.
            const qsizetype eq = r.indexOf(u'=');
            connection->exec(
                QStringLiteral("insert into talmo.talmo_session (name, c_value, n_value) values (?, ?, ?)"),
                {QStringLiteral("*BDE*") + r.left(eq), r.mid(eq + 1), ++order});
        }
    } catch (const Failure& f) {
        die(f.message(), 1);
    }

    QString modulePath = parser.value(QStringLiteral("module"));
    if (modulePath.isEmpty())
        modulePath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libtalmo_dre.so"));
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at some later
    // call. RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded
    // afterwards.
    void* module = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        die(QStringLiteral("não foi possível carregar o módulo: %1").arg(QString::fromLocal8Bit(dlerror())), 1);
    using DBSyncFn = void (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
    using ShowFn = void (*)(std::uintptr_t, std::uint8_t);
    using ExitFn = void (*)();
    using InfoFn = std::size_t (*)(char*, std::size_t);
    using OpenWindowFn = int (*)(const char*);
    // dlsym finds exports by name alone and cannot check their signatures, so the function types
    // above must be changed together with the module's.
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(module, "DBSync"));
    auto show = reinterpret_cast<ShowFn>(dlsym(module, "Ex_F_RDemonstrativoResultadoExercicio"));
    auto libExit = reinterpret_cast<ExitFn>(dlsym(module, "LibExit"));
    auto info = reinterpret_cast<InfoFn>(dlsym(module, "TalmoSessionInfo"));
    // TalmoSessionInfo is left out of this test, as only --no-window uses it; the two window
    // exports are required further down, and only with --window.
    if (!dbSync || !show || !libExit)
        die(QStringLiteral("o módulo não tem as rotinas exportadas"), 1);
    auto openWindow = reinterpret_cast<OpenWindowFn>(dlsym(module, "TalmoOpenWindow"));
    auto windowList = reinterpret_cast<InfoFn>(dlsym(module, "TalmoWindowList"));
    const bool demoWindow = parser.isSet(QStringLiteral("window"));
    const QByteArray windowName = parser.value(QStringLiteral("window")).toUtf8();
    if (demoWindow && (!openWindow || !windowList))
        die(QStringLiteral("o módulo não tem janelas de demonstração"), 1);
    const auto listWindows = [&] {
        // The first call, without a buffer, asks for the size and the second fills it. The result
        // is read as a C string, so the size has to include the closing zero.
        std::vector<char> buffer(windowList(nullptr, 0));
        windowList(buffer.data(), buffer.size());
        std::fputs("janelas disponíveis:\n", stdout);
        for (const QString& entry : QString::fromUtf8(buffer.data()).split(u'\n', Qt::SkipEmptyParts)) {
            // An entry is a name, a tab and a description. The width of -12 pads the name on the
            // right, which lines the descriptions up.
            const QString line =
                QStringLiteral("  %1 %2\n").arg(entry.section(u'\t', 0, 0), -12).arg(entry.section(u'\t', 1));
            std::fputs(line.toLocal8Bit().constData(), stdout);
        }
    };
    if (demoWindow) {
        // The name is checked before the session is handed over.
        std::vector<char> buffer(windowList(nullptr, 0));
        windowList(buffer.data(), buffer.size());
        bool known = false;
        for (const QString& entry : QString::fromUtf8(buffer.data()).split(u'\n', Qt::SkipEmptyParts))
            known = known || entry.section(u'\t', 0, 0).toUtf8() == windowName;
        if (!known) {
            programs::printError("talmo-host",
                                 QStringLiteral("janela desconhecida: '%1'").arg(QString::fromUtf8(windowName)));
            listWindows();
            // This early way out also calls LibExit before unloading, just as the normal end does.
            libExit();
            dlclose(module);
            return 2;
        }
    }

    int status = 0;
    try {
        // The module receives the bare address while the host keeps ownership. The connection is
        // declared outside both try blocks, so it outlives the calls to LibExit and dlclose.
        dbSync(0, reinterpret_cast<std::uintptr_t>(connection.get()), 0);
        if (noWindow) {
            // A module without this export prints nothing, and the status stays 0.
            if (info) {
                std::vector<char> buffer(info(nullptr, 0));
                info(buffer.data(), buffer.size());
                std::fputs(buffer.data(), stdout);
            }
        } else if (demoWindow) {
            if (openWindow(windowName.constData()) != 0)
                status = 2; // checked above: not reached
        } else {
            const bool modeless = parser.isSet(QStringLiteral("modeless"));
            // The second argument is 1 for a modal window. A modeless one needs the event loop
            // below to keep the program running until its last window closes.
            show(0, modeless ? 0 : 1);
            if (modeless)
                programs::execUntilLastWindowCloses(qtApp);
        }
    } catch (const Failure& f) {
        programs::printError("talmo-host", f.message());
        // Only noted, not returned at once, so that a failed call still passes through LibExit and
        // the unloading below.
        status = 1;
    }
    // Must come before dlclose, which may unmap the module's code. The connection and the
    // QApplication are destroyed only after main returns, so the module can still use both here.
    libExit();
    dlclose(module);
    return status;
}
