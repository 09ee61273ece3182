#pragma once
// Command-line pieces every program shares: help and errors in the module's
// language, and one line of ours on standard error for an expected failure.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace talmo::programs {

// Qt's own warnings (platform plugin, SQL driver, server notices, painter)
// stay off standard error; TALMO_DEBUG=1 lets them through.
void quietQtMessages();

// "PROGRAM: MESSAGE" on one line of standard error.
void printError(const char* program, const QString& message);

// Standard error pointed at /dev/null for a scope, around a library that
// prints its failures as well as returning them. Only in a program's own
// single thread: inside a host it would swallow other threads' output.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

// A company code as a program takes it: a whole number (blanks around it
// allowed) in the server's 32-bit range. "1.5", "nan" or "1e20" would reach
// the server as something each engine reads its own way.
std::optional<int> companyCode(const QString& text);

// The arguments as Qt reads them, without an application object.
QStringList arguments(int argc, char** argv);

class CommandLine {
public:
    CommandLine(QString program, QString synopsis, QString description);
    void add(const QCommandLineOption& option);
    // False with error() set when the arguments do not parse.
    bool parse(const QStringList& arguments);
    bool helpRequested() const;
    QString helpText() const;
    QString error() const { return error_; }
    const QCommandLineParser& parser() const { return parser_; }

private:
    QString program_;
    QString synopsis_;
    QString description_;
    QList<QCommandLineOption> options_;
    QCommandLineParser parser_;
    QString error_;
};

} // namespace talmo::programs
