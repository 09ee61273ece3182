#pragma once
// Routines that ask the server about the current database session. Each runs
// its own short-lived query on "Data_Base"; nothing is cached.
#include <QImage>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

namespace talmo::shell {

inline const QString kAlias = QStringLiteral("Data_Base");

QString GetNomeEmpresa(double empresa);
// The current company's logo, or nothing (also on any failure).
std::optional<QImage> GetLogotipoEmpresa();
QString GetUsuarioBanco();
// The current company as an integer variant; null on the server gives 0.
QVariant GetEmpresaAtual();
// Server clock in days (see data::toDays).
double GetDataServidor();
// Reads the host's parameter rows as NAME=VALUE lines (CR LF after each) and deletes them.
QString LerParametrosSessaoBDE();

// Every letter in upper case, accented ones included, by the rules of the
// user's language ("Comércio" gives "COMÉRCIO"); the name of a company prints so.
QString upperCaseName(const QString& text, const QLocale& locale = QLocale());

} // namespace talmo::shell
