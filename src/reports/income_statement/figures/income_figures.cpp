#include "income_figures.h"

#include "app/exceptions.h"
#include "data/dialect.h"

#include <QFile>

namespace talmo::income {

QStringList statementSql(const QString& name) {
    QFile file(QStringLiteral(":/income_statement/sql/") + name + QStringLiteral(".sql"));
    if (!statementNames().contains(name) || !file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Instrução desconhecida: ") + name);
    QString text = QString::fromUtf8(file.readAll());
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

QString noDataMessage() {
    return QStringLiteral("Atenção! Não há dados para a Impressão do Relatório para os parâmetros informados!.");
}

IncomeFigures::IncomeFigures(const QString& alias, QObject* parent) : QObject(parent) {
    qEmpresa_ = make(QStringLiteral("Q_Empresa"));
    qrRelatorio_ = make(QStringLiteral("Qr_Relatorio"));
    qrDespesaContabil_ = make(QStringLiteral("Qr_DespesaContabil"));
    qrLucroBrutoAtualizado_ = make(QStringLiteral("Qr_LucroBrutoAtualizado"));
    qrLucroLiquido_ = make(QStringLiteral("Qr_LucroLiquido"));
    for (data::Query* q : {qEmpresa_, qrRelatorio_, qrDespesaContabil_, qrLucroBrutoAtualizado_, qrLucroLiquido_})
        q->setDatabaseName(alias);
}

data::Query* IncomeFigures::make(const QString& name) {
    auto* q = new data::Query(this);
    q->setObjectName(name);
    q->setSql(statementSql(name));
    return q;
}

data::Query* IncomeFigures::query(const QString& name) {
    for (data::Query* q : {qEmpresa_, qrRelatorio_, qrDespesaContabil_, qrLucroBrutoAtualizado_, qrLucroLiquido_})
        if (q->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return q;
    return nullptr;
}

void IncomeFigures::openEmpresas() {
    qEmpresa_->close();
    qEmpresa_->open();
}

bool IncomeFigures::run(const RunParameters& p) {
    // A period is calendar days: 00:00 of each day as written, whatever time
    // of day or zone the caller's values carry.
    const QDateTime inicio = data::dayStart(p.dataInicial.date());
    const QDateTime fim = data::dayStart(p.dataFinal.date());
    auto setPeriod = [&](data::Query& q) {
        q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(p.empresa);
        q.param(QStringLiteral("DATA_INICIAL")).setAsDateTime(inicio);
        q.param(QStringLiteral("DATA_FINAL")).setAsDateTime(fim);
    };

    data::Query& relatorio = *qrRelatorio_;
    relatorio.close();
    setPeriod(relatorio);
    relatorio.open();
    if (relatorio.isEmpty())
        return false;

    data::Query& despesa = *qrDespesaContabil_;
    despesa.close();
    setPeriod(despesa);
    despesa.param(QStringLiteral("listar_objeto_custo")).setAsInteger(p.objetoCusto ? 1 : 0);
    despesa.open();

    // The four totals are the same on every row; the current row is the first.
    data::Query& bruto = *qrLucroBrutoAtualizado_;
    bruto.close();
    setPeriod(bruto);
    for (const char* name : {"RECEITAS_VENDAS", "ESTOQUE_INICIAL", "COMPRAS", "ESTOQUE_FINAL"})
        bruto.param(QLatin1String(name)).setAsFloat(relatorio.field(QLatin1String(name)).asFloat());
    bruto.open();

    data::Query& liquido = *qrLucroLiquido_;
    liquido.close();
    liquido.param(QStringLiteral("LUCRO_BRUTO")).setAsFloat(bruto.field(QStringLiteral("LUCRO_BRUTO_ATUALIZADO")).asFloat());
    // No expense row reads as 0, like an absent total.
    liquido.param(QStringLiteral("TOTAL_DESPESAS"))
        .setAsFloat(despesa.isEmpty() ? 0.0 : despesa.field(QStringLiteral("VALOR_TOTAL")).asFloat());
    liquido.param(QStringLiteral("VALOR_VENDA")).setAsFloat(relatorio.field(QStringLiteral("RECEITAS_VENDAS")).asFloat());
    liquido.open();
    return true;
}

} // namespace talmo::income
