/*
 * Supplies the session statements as lists of SQL lines. Column aliases such as NOME, "USER" and
 * "Data" are the names the callers in u_talmo.cpp use to fetch the fields, so both sides must
 * change together.
 */
#include "session_sql.h"

namespace talmo::shell::sql {

QStringList nomeEmpresa() {
    return {QStringLiteral("select RAZAO_SOCIAL NOME from TALMO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")};
}

QStringList logotipoEmpresa() {
    return {QStringLiteral("SELECT LOGOTIPO FROM TALMO_FIS.EMPRESA"),
            QStringLiteral(" WHERE CODIGO_EMPRESA = pkg_talmo_get_empresa()")};
}

QStringList usuarioBanco() { return {QStringLiteral("select usuario_banco() \"USER\" from dual")}; }

QStringList empresaAtual() { return {QStringLiteral("select pkg_talmo_get_empresa() EMPRESA from dual")}; }

QStringList dataServidor() { return {QStringLiteral("SELECT data_servidor() \"Data\" FROM DUAL")}; }

// In LIKE only % is a wildcard here; the asterisks are literal, so a name such as *BDE*LANGUAGE
// matches. The filter must stay equal to the one in apagarParametros, which deletes what was read.
QStringList lerParametros() {
    return {QStringLiteral("select * from talmo.talmo_session where name like '*BDE*%' order by n_value")};
}

QStringList apagarParametros() { return {QStringLiteral("delete from talmo.talmo_session where name like '*BDE*%'")}; }

QStringList setEmpresa() { return {QStringLiteral("select pkg_talmo_set_empresa(:empresa) from dual")}; }

QStringList setNlsParameters() { return {QStringLiteral("select set_nls_parameters() from dual")}; }

QStringList setRole(data::Engine engine) {
    if (engine == data::Engine::PostgreSQL)
        return {QStringLiteral("SET ROLE talmo_user")};
    return {QStringLiteral("select set_role('TALMO_USER', :senha) from dual")};
}

} // namespace talmo::shell::sql
