#include "demo_data.h"

#include "app/exceptions.h"
#include "data/transaction.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <map>

namespace talmo::demo {

namespace {

struct Company {
    int code;
    const char* name;
    const char* tradeName;
    const char* cnpj;
    const char* city;
    const char* state;
    const char* initials; // null: no logo
    QColor colour;
};

const Company kCompanies[] = {
    {1, "Comércio de Alimentos Boa Vista Ltda", "Boa Vista Alimentos", "12.345.678/0001-95", "Boa Vista", "RR", "BV",
     QColor(0x1f, 0x5f, 0xbf)},
    {2, "Distribuidora de Bebidas São João S.A.", "São João Bebidas", "23.456.789/0001-06", "São João del-Rei", "MG",
     "SJ", QColor(0x2e, 0x8b, 0x57)},
    {3, "Indústria Metalúrgica Araçá Ltda", "Metalúrgica Araçá", "34.567.890/0001-17", "Joinville", "SC", "MA",
     QColor(0xd2, 0x69, 0x1e)},
    {7, "Transportes Céu Azul Eireli", "Céu Azul Transportes", "45.678.901/0001-28", "Curitiba", "PR", nullptr, {}},
};

// A coloured square with the company's initials, as PNG bytes.
QByteArray logo(const char* initials, const QColor& colour) {
    QImage image(160, 160, QImage::Format_ARGB32);
    image.fill(colour);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour.darker(140), 8));
        painter.drawRect(QRectF(4, 4, 152, 152));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(64);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8(initials));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Failure(QStringLiteral("cannot encode a logo as PNG"));
    return bytes;
}

[[noreturn]] void fail(const QSqlError& error, const QString& sql) {
    throw DatabaseError(error.text(), error.nativeErrorCode(), sql.section(u'\n', 0, 0));
}

void run(QSqlDatabase& db, const QString& sql, const QVariantMap& values) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        fail(query.lastError(), sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec())
        fail(query.lastError(), sql);
}

QString databaseUser(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select usuario_banco() from dual")) || !query.next())
        fail(query.lastError(), query.lastQuery());
    return query.value(0).toString();
}

} // namespace

DemoSummary loadDemoData(QSqlDatabase& db) {
    DemoSummary summary;
    data::Transaction transaction(db);
    for (const Company& c : kCompanies) {
        run(db,
            QStringLiteral("insert into talmo_fis.empresa"
                           " (codigo_empresa, razao_social, nome_fantasia, cnpj, cidade, uf, logotipo)"
                           " values (:codigo, :razao, :fantasia, :cnpj, :cidade, :uf, :logotipo)"
                           " on conflict (codigo_empresa) do update set razao_social = excluded.razao_social,"
                           " nome_fantasia = excluded.nome_fantasia, cnpj = excluded.cnpj,"
                           " cidade = excluded.cidade, uf = excluded.uf, logotipo = excluded.logotipo"),
            {{QStringLiteral("codigo"), c.code},
             {QStringLiteral("razao"), QString::fromUtf8(c.name)},
             {QStringLiteral("fantasia"), QString::fromUtf8(c.tradeName)},
             {QStringLiteral("cnpj"), QString::fromUtf8(c.cnpj)},
             {QStringLiteral("cidade"), QString::fromUtf8(c.city)},
             {QStringLiteral("uf"), QString::fromUtf8(c.state)},
             {QStringLiteral("logotipo"),
              c.initials ? QVariant(logo(c.initials, c.colour)) : QVariant(QMetaType(QMetaType::QByteArray))}});
        ++summary.companies;
    }

    // The user of this connection (and the SQLite default user) sees 1, 2
    // and 7 but not 3; a manager sees all; a clerk only 1. ESTAGIARIO has
    // no permission at all.
    summary.demoUser = databaseUser(db);
    std::map<QString, QList<int>> permissions = {
        {QStringLiteral("TALMO"), {1, 2, 7}},
        {summary.demoUser, {1, 2, 7}},
        {QStringLiteral("GERENTE"), {1, 2, 3, 7}},
        {QStringLiteral("CONSULTA"), {1}},
    };
    for (const auto& [user, codes] : permissions) {
        QStringList listed;
        for (int code : codes) {
            run(db,
                QStringLiteral("insert into talmo_adm.usuario_empresa (usuario, codigo_empresa) values (:u, :c)"
                               " on conflict (usuario, codigo_empresa) do nothing"),
                {{QStringLiteral("u"), user}, {QStringLiteral("c"), code}});
            listed << QString::number(code);
        }
        summary.permissionLines << user + QStringLiteral(": ") + listed.join(QStringLiteral(", "));
    }
    summary.permissionLines << QStringLiteral("ESTAGIARIO: (nenhuma)");
    transaction.commit();
    return summary;
}

} // namespace talmo::demo
