/*
 * Turns program arguments into parsed options or one Portuguese error line, and keeps library
 * chatter off standard error. add() hands an option both to the Qt parser and to options_, because
 * helpText() lays out the help itself from that list. Options must be added before parse(), and
 * parse() must run before helpRequested() or parser() can answer. Messages written to standard
 * error are first squeezed onto one line.
 */
#include "command_line.h"

#include <QRegularExpression>
#include <QtGlobal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace talmo::programs {

namespace {

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // A fatal message is the last thing the program says: keep it, on one line.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.simplified().toLocal8Bit().constData());
}

} // namespace

void quietQtMessages() {
    if (qEnvironmentVariable("TALMO_DEBUG") == QLatin1String("1"))
        return;
    qInstallMessageHandler(quietHandler);
}

void printError(const char* program, const QString& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.simplified().toLocal8Bit().constData());
    std::fflush(stderr);
}

QuietStandardError::QuietStandardError() {
    if (qEnvironmentVariable("TALMO_DEBUG") == QLatin1String("1"))
        return;
    // Text still buffered belongs to the time before the switch, so it goes out to the real stream
    // first.
    std::fflush(stderr);
    // The duplicate is what the destructor restores. If either descriptor cannot be had, standard
    // error stays as it was.
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0)
        ::dup2(null, STDERR_FILENO);
    if (null >= 0)
        ::close(null);
}

QuietStandardError::~QuietStandardError() {
    // What was buffered during the scope must drain into /dev/null before the old descriptor
    // returns, or it would show up afterwards.
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
}

std::optional<int> companyCode(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString code = text.trimmed();
    bool ok = false;
    // The pattern admits only signed decimal digits and toInt() then checks the range: "+7" gives
    // 7, while "2147483648" matches but overflows, leaving ok false and the result empty.
    const int value = whole.match(code).hasMatch() ? code.toInt(&ok) : 0;
    return ok ? std::optional<int>(value) : std::nullopt;
}

QStringList arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

CommandLine::CommandLine(QString program, QString synopsis, QString description)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), description_(std::move(description)) {
    // With this mode "-help" means --help instead of the letters h, e, l and p.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    add(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda.")));
}

void CommandLine::add(const QCommandLineOption& option) {
    options_ << option;
    parser_.addOption(option);
}

bool CommandLine::parse(const QStringList& arguments) {
    if (parser_.parse(arguments)) {
        // A request for help wins over a stray argument.
        if (!helpRequested() && !parser_.positionalArguments().isEmpty()) {
            error_ = QStringLiteral("argumento inesperado: ") + parser_.positionalArguments().first();
            return false;
        }
        return true;
    }
    // The parser's own texts are English; say the same in ours.
    if (!parser_.unknownOptionNames().isEmpty()) {
        const QString name = parser_.unknownOptionNames().first();
        error_ = QStringLiteral("opção desconhecida: %1%2 (veja --help)")
                     .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
        return false;
    }
    const QString text = parser_.errorText();
    // Qt quotes the option in its message, so the name is what stands between the first and last
    // quote; without a pair it stays empty.
    const qsizetype open = text.indexOf(u'\'');
    const qsizetype close = text.lastIndexOf(u'\'');
    const QString name = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
    if (text.startsWith(QLatin1String("Missing value")))
        error_ = QStringLiteral("falta o valor de %1").arg(name);
    else if (text.startsWith(QLatin1String("Unexpected value")))
        error_ = QStringLiteral("%1 não aceita valor").arg(name);
    else
        error_ = QStringLiteral("argumentos inválidos: ") + text;
    return false;
}

bool CommandLine::helpRequested() const { return parser_.isSet(QStringLiteral("help")); }

QString CommandLine::helpText() const {
    QStringList names;
    int width = 0;
    for (const QCommandLineOption& o : options_) {
        QStringList forms;
        for (const QString& n : o.names())
            forms << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString name = forms.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            name += QStringLiteral(" <%1>").arg(o.valueName());
        // The widest name sets the column, so descriptions line up in the second pass.
        width = std::max(width, int(name.size()));
        names << name;
    }
    QString text = QStringLiteral("Uso: %1 %2\n%3\n\nOpções:\n").arg(program_, synopsis_, description_);
    for (qsizetype i = 0; i < options_.size(); ++i)
        text += QStringLiteral("  %1  %2\n").arg(names[i].leftJustified(width), options_[i].description());
    return text;
}

} // namespace talmo::programs
