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
    companies_ = make(QStringLiteral("Q_Empresa"));
    stockAndSales_ = make(QStringLiteral("Qr_Relatorio"));
    expenses_ = make(QStringLiteral("Qr_DespesaContabil"));
    grossProfit_ = make(QStringLiteral("Qr_LucroBrutoAtualizado"));
    netProfit_ = make(QStringLiteral("Qr_LucroLiquido"));
    refresh_ = new data::Query(this);
    refresh_->setSql({QStringLiteral("select atualizar_derivados() as atualizados from talmo.dual")});
    for (data::Query* q : {companies_, stockAndSales_, expenses_, grossProfit_, netProfit_, refresh_})
        q->setDatabaseName(alias);
}

void IncomeFigures::refreshDerived() {
    refresh_->close();
    refresh_->open();
    refresh_->close();
}

data::Query* IncomeFigures::make(const QString& name) {
    auto* q = new data::Query(this);
    q->setObjectName(name);
    q->setSql(statementSql(name));
    return q;
}

data::Query* IncomeFigures::query(const QString& name) {
    for (data::Query* q : {companies_, stockAndSales_, expenses_, grossProfit_, netProfit_})
        if (q->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return q;
    return nullptr;
}

void IncomeFigures::openCompanies() {
    companies_->close();
    companies_->open();
}

bool IncomeFigures::run(const RunParameters& p) {
    // A period is calendar days: 00:00 of each day as written, whatever time
    // of day or zone the caller's values carry.
    const QDateTime start = data::dayStart(p.periodStart.date());
    const QDateTime end = data::dayStart(p.periodEnd.date());
    auto setPeriod = [&](data::Query& q) {
        q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(p.company);
        q.param(QStringLiteral("DATA_INICIAL")).setAsDateTime(start);
        q.param(QStringLiteral("DATA_FINAL")).setAsDateTime(end);
    };

    refreshDerived();

    data::Query& stockAndSales = *stockAndSales_;
    stockAndSales.close();
    setPeriod(stockAndSales);
    stockAndSales.open();
    if (stockAndSales.isEmpty())
        return false;

    data::Query& expenses = *expenses_;
    expenses.close();
    setPeriod(expenses);
    expenses.param(QStringLiteral("listar_objeto_custo")).setAsInteger(p.byCostObject ? 1 : 0);
    expenses.open();

    // The four totals are the same on every row; the current row is the first.
    data::Query& grossProfit = *grossProfit_;
    grossProfit.close();
    setPeriod(grossProfit);
    for (const char* name : {"RECEITAS_VENDAS", "ESTOQUE_INICIAL", "COMPRAS", "ESTOQUE_FINAL"})
        grossProfit.param(QLatin1String(name)).setAsFloat(stockAndSales.field(QLatin1String(name)).asFloat());
    grossProfit.open();

    data::Query& netProfit = *netProfit_;
    netProfit.close();
    netProfit.param(QStringLiteral("LUCRO_BRUTO"))
        .setAsFloat(grossProfit.field(QStringLiteral("LUCRO_BRUTO_ATUALIZADO")).asFloat());
    // No expense row reads as 0, like an absent total.
    netProfit.param(QStringLiteral("TOTAL_DESPESAS"))
        .setAsFloat(expenses.isEmpty() ? 0.0 : expenses.field(QStringLiteral("VALOR_TOTAL")).asFloat());
    netProfit.param(QStringLiteral("VALOR_VENDA"))
        .setAsFloat(stockAndSales.field(QStringLiteral("RECEITAS_VENDAS")).asFloat());
    netProfit.open();
    return true;
}

} // namespace talmo::income
