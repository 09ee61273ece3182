#pragma once
// The session statements of the module. Each is written once in SQL that both
// engines accept (server functions are called unqualified, found through the
// search path on PostgreSQL and registered per connection on SQLite); the
// role statement is the one place where the engines differ.
#include "data/dialect.h"

#include <QString>
#include <QStringList>

namespace talmo::shell::sql {

inline const QString kMarker = QStringLiteral("*BDE*");

QStringList nomeEmpresa();
QStringList logotipoEmpresa();
QStringList usuarioBanco();
QStringList empresaAtual();
QStringList dataServidor();
QStringList lerParametros();
QStringList apagarParametros();
QStringList setEmpresa();
QStringList setNlsParameters();
// PostgreSQL activates the role by membership; SQLite checks the password
// bound as :senha against the database's setting.
QStringList setRole(data::Engine engine);

} // namespace talmo::shell::sql
