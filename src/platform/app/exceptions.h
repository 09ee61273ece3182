#pragma once
// The failures our code raises. Everything derives from Failure so a guard can
// tell our own failures from foreign ones and still show their text. Failure
// is a standard runtime error (what() is the UTF-8 message), so a caller that
// catches standard errors catches ours too.
#include <QString>
#include <stdexcept>

namespace talmo {

class Failure : public std::runtime_error {
public:
    explicit Failure(QString message) : std::runtime_error(message.toStdString()), message_(std::move(message)) {}
    const QString& message() const noexcept { return message_; }
    // Name of the failure's class, shown in technical details.
    virtual QString className() const { return QStringLiteral("Failure"); }

private:
    QString message_;
};

// Stops an operation after the user has been told why; failure handling ignores it.
class SilentAbort : public Failure {
public:
    SilentAbort() : Failure(QStringLiteral("Operation aborted")) {}
    QString className() const override { return QStringLiteral("SilentAbort"); }
};

// A statement the server refused, or a connection that failed. The message is
// the server's own text; the SQLSTATE or native code is kept beside it.
class DatabaseError : public Failure {
public:
    DatabaseError(QString serverText, QString code = {}, QString statement = {})
        : Failure(std::move(serverText)), code_(std::move(code)), statement_(std::move(statement)) {}
    const QString& code() const noexcept { return code_; }
    // First line of the statement that failed, for technical details only.
    const QString& statement() const noexcept { return statement_; }
    QString className() const override { return QStringLiteral("DatabaseError"); }

private:
    QString code_;
    QString statement_;
};

// A value that could not be converted (text to number, date, ...).
class ConversionError : public Failure {
public:
    using Failure::Failure;
    QString className() const override { return QStringLiteral("ConversionError"); }
};

} // namespace talmo
