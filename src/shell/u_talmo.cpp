/*
 * Asks the server for company, user, clock and parameter data, each time through a local query on
 * the shared alias. The alias must therefore have a usable connection; failures reach the caller
 * as exceptions, except in GetLogotipoEmpresa, which turns them into an empty result.
 */
#include "u_talmo.h"

#include "data/query.h"
#include "session_sql.h"

namespace talmo::shell {

using data::Query;

QString upperCaseName(const QString& text, const QLocale& locale) { return locale.toUpper(text); }

QString GetNomeEmpresa(double empresa) {
    // Zero and negative codes stand for all companies and are answered without a query.
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    Query q;
    q.setDatabaseName(kAlias);
    q.setSql(sql::nomeEmpresa());
    q.param(QStringLiteral("empresa")).setAsFloat(empresa);
    q.open();
    return upperCaseName(q.field(QStringLiteral("NOME")).asString());
}

std::optional<QImage> GetLogotipoEmpresa() {
    try {
        Query q;
        q.setDatabaseName(kAlias);
        q.setSql(sql::logotipoEmpresa());
        q.open();
        if (q.isEmpty() || q.field(QStringLiteral("LOGOTIPO")).isNull())
            return std::nullopt;
        QImage image;
        // Bytes that Qt cannot decode as an image count as no logo.
        if (!image.loadFromData(q.field(QStringLiteral("LOGOTIPO")).asBytes()))
            return std::nullopt;
        return image;
    } catch (...) {
        return std::nullopt;
    }
}

QString GetUsuarioBanco() {
    Query q;
    q.setDatabaseName(kAlias);
    q.setSql(sql::usuarioBanco());
    q.open();
    return q.field(QStringLiteral("USER")).asString();
}

QVariant GetEmpresaAtual() {
    Query q;
    q.setDatabaseName(kAlias);
    q.setSql(sql::empresaAtual());
    q.open();
    return QVariant(qint32(q.field(QStringLiteral("EMPRESA")).asInteger()));
}

double GetDataServidor() {
    Query q;
    q.setDatabaseName(kAlias);
    q.setSql(sql::dataServidor());
    q.open();
    const double value = data::toDays(q.field(QStringLiteral("Data")).asDateTime());
    q.close();
    return value;
}

// Can be called once per set of rows, because it deletes them after reading.
QString LerParametrosSessaoBDE() {
    Query q;
    q.setDatabaseName(QStringLiteral("data_base"));
    q.setSql(sql::lerParametros());
    q.open();
    QString text;
    for (; !q.eof(); q.next()) {
        QString name = q.field(QStringLiteral("name")).asString();
        // A row named *BDE*LANGUAGE with c_value 2 becomes "LANGUAGE=2" plus CR LF, the separator
        // DBSync splits on.
        name.remove(sql::kMarker, Qt::CaseSensitive);
        text += name + u'=' + q.field(QStringLiteral("c_value")).asString() + QStringLiteral("\r\n");
    }
    q.close();
    q.setSql(sql::apagarParametros());
    q.execSql();
    return text;
}

} // namespace talmo::shell
