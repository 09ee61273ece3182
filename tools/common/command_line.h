#pragma once
// Command-line pieces every program shares: help and errors in the module's
// language, and one line of ours on standard error for an expected failure.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace talmo::programs {

// Qt's own warnings (platform plugin, SQL driver, server notices, painter)
// stay off standard error; TALMO_DEBUG=1 lets them through.
void quietQtMessages();

// "PROGRAM: MESSAGE" on one line of standard error.
void printError(const char* program, const QString& message);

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
