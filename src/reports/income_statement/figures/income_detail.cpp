/*
 * Finds and adds up the document lines behind a figure of the income statement. A static catalogue
 * maps each item to its branches and to the keys it can be narrowed by; detailSql builds one
 * statement from the branches' SQL resources. IncomeDetail::prepare checks a request against the
 * catalogue, stores it, and sets and binds two statements made from the same branches: the ordered
 * rows and their count and sum. open then opens the rows, while total runs the sum when asked, so
 * it needs a prepare or an open before it.
 */
#include "income_detail.h"

#include "income_figures.h"

#include "app/exceptions.h"
#include "data/dialect.h"

namespace talmo::income {

namespace {

// The branches that read derived rows; each has a form over the tables.
bool readsDerivedRows(const QString& statement) {
    // A branch named here is read from the tables folder when the tables are asked for; one left
    // out is read from the common folder in both cases. A new branch over derived rows therefore
    // needs its name here and a file in each folder.
    static const QStringList names{QStringLiteral("vendas"),
                                   QStringLiteral("compras"),
                                   QStringLiteral("baixa_cancelamento"),
                                   QStringLiteral("abatimentos"),
                                   QStringLiteral("abatimentos_acordo"),
                                   QStringLiteral("liquidacoes_receber"),
                                   QStringLiteral("liquidacoes_fornecedores"),
                                   QStringLiteral("adiantamentos"),
                                   QStringLiteral("creditos_indefinidos"),
                                   QStringLiteral("despesa_movimento"),
                                   QStringLiteral("despesa_pagamento")};
    return names.contains(statement);
}

DetailItem item(const char* name, const char* caption, DetailScope scope, QList<DetailBranch> branches,
                bool movements = false) {
    return {QLatin1String(name), QString::fromUtf8(caption), scope, std::move(branches), movements};
}

DetailBranch branch(const char* statement, int part = 0) {
    return {QLatin1String(statement), part};
}

} // namespace

const QList<DetailItem>& detailItems() {
    using S = DetailScope;
    // Built once and never changed, so the pointers detailItem hands out, one of which
    // IncomeDetail keeps, stay valid.
    static const QList<DetailItem> items{
        item("RECEITAS_VENDAS", "Receitas de Vendas", S::Group, {branch("vendas")}),
        item("DEVOLUCAO_VENDAS", "Devoluções", S::Total, {branch("devolucao_vendas")}),
        item("ESTOQUE_INICIAL", "Estoque Inicial", S::Group, {branch("estoques")}, true),
        item("COMPRAS", "Compras", S::Group, {branch("compras")}),
        item("DEVOLUCAO_COMPRAS", "Devoluções Compras", S::Total, {branch("devolucao_compras")}),
        item("ESTOQUE_FINAL", "Estoque Final", S::Group, {branch("estoques")}, true),
        item("DESCONTOS_CONCEDIDOS", "Descontos Concedidos a Clientes", S::Total,
             {branch("liquidacoes_receber", 1)}),
        item("JUROS_COBRADOS", "Juros Cobrados de Clientes", S::Total,
             {branch("liquidacoes_receber", 2), branch("adiantamentos")}),
        item("ABATIMENTO_CONCEDIDO", "Abatimentos Concedidos", S::Total, {branch("abatimentos")}),
        item("ABATIMENTO_ACORDO", "Abatimentos Acordo Comercial", S::Total, {branch("abatimentos_acordo")}),
        item("DESCONTOS_OBTIDOS", "Descontos Obtidos de Fornecedores", S::Total,
             {branch("liquidacoes_fornecedores", 1), branch("abatimentos_fornecedores")}),
        item("JUROS_PAGOS", "Juros Pagos a Fornecedores", S::Total, {branch("liquidacoes_fornecedores", 2)}),
        item("BAIXA_CANCELAMENTO", "Baixas de Títulos (Receber)", S::Total, {branch("baixa_cancelamento")}),
        item("BAIXA_CANCELAMENTO_PAGAR", "Baixas de Títulos (Pagar)", S::Total,
             {branch("baixa_cancelamento_pagar")}),
        item("RECEITAS_DIVERSAS", "Receitas Diversas", S::Total, {branch("outras_receitas")}),
        item("AJUSTES_CC", "Ajustes C/C", S::Total, {branch("creditos_indefinidos")}),
        item("SALDO", "Despesas", S::Account,
             {branch("despesa_movimento"), branch("despesa_pagamento"), branch("despesa_adiantamento")}),
    };
    return items;
}

const DetailItem* detailItem(const QString& name) {
    for (const DetailItem& i : detailItems())
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

// The aliases go first, then the items' own names: VALOR_TOTAL gives SALDO, and juros_pagos, which
// has no alias, gives JUROS_PAGOS in the catalogue's spelling.
QString detailItemOfField(const QString& field) {
    static const QList<std::pair<QString, QString>> aliases{
        {QStringLiteral("VENDA_VALOR"), QStringLiteral("RECEITAS_VENDAS")},
        {QStringLiteral("COMPRA_VALOR"), QStringLiteral("COMPRAS")},
        {QStringLiteral("VALOR_ESTOQUE_INICIAL"), QStringLiteral("ESTOQUE_INICIAL")},
        {QStringLiteral("VALOR_ESTOQUE_FINAL"), QStringLiteral("ESTOQUE_FINAL")},
        {QStringLiteral("VALOR_TOTAL"), QStringLiteral("SALDO")},
    };
    for (const auto& [from, to] : aliases)
        if (from.compare(field, Qt::CaseInsensitive) == 0)
            return to;
    const DetailItem* i = detailItem(field);
    return i ? i->name : QString();
}

QStringList detailBranchSql(const QString& statement, bool fromTables) {
    const QString folder = fromTables && readsDerivedRows(statement)
        ? QStringLiteral(":/income_statement/sql/tables/detail/")
        : QStringLiteral(":/income_statement/sql/detail/");
    const QString text = readSqlResource(folder + statement + QStringLiteral(".sql"));
    // readSqlResource returns an empty text for a file it cannot open, so a wrong name ends here.
    if (text.isEmpty())
        throw Failure(QStringLiteral("Instrução desconhecida: ") + statement);
    return text.split(u'\n');
}

// Ordered text is left as it stands; unordered text loses its last ORDER BY so that it can be
// summed in a subquery.
QStringList detailSql(const DetailItem& item, bool fromTables, bool ordered) {
    auto branch = [&](const DetailBranch& b) {
        QStringList lines = detailBranchSql(b.statement, fromTables);
        while (!ordered && !lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        // Removes one line only and compares case: a branch's final ORDER BY must stay on a single
        // line and in capitals, or it remains in the sum's text.
        if (!ordered && !lines.isEmpty() && lines.last().trimmed().startsWith(QLatin1String("ORDER BY")))
            lines.removeLast();
        return lines;
    };
    if (item.branches.size() == 1)
        return branch(item.branches.first());
    // Each branch keeps its own text; the union is ordered by date (the first
    // column), then by branch.
    QStringList lines;
    // Two branches become SELECT * FROM ( first ) r1 UNION ALL SELECT * FROM ( second ) r2. UNION
    // ALL keeps equal lines, which a plain UNION would merge and so change the total. Columns are
    // matched by position, so the branches must list them in the same order.
    int n = 0;
    for (const DetailBranch& b : item.branches) {
        lines << (n == 0 ? QStringLiteral("SELECT * FROM (") : QStringLiteral("UNION ALL SELECT * FROM ("));
        lines << branch(b);
        lines << QStringLiteral(") r%1").arg(++n);
    }
    // By position these are DATA and RAMO, as detailFields lists them.
    if (ordered)
        lines << QStringLiteral("ORDER BY 1, 7");
    return lines;
}

// Checks nothing: an unknown item is shown by the name it was asked with. A group of sales reads
// "Receitas de Vendas - Família 3, Grupo 12 - Empresa 1 - 01/01/2024 a 31/01/2024".
QString detailCaption(const DetailRequest& r, const QString& companyName) {
    const DetailItem* i = detailItem(r.item);
    QString what = i ? i->caption : r.item;
    // Testing the family alone is enough for requests that prepare accepts, since it wants family
    // and group both null or both set.
    if (r.byGroup)
        what += r.family.isNull() ? QStringLiteral(" - TITULOS AVULSOS")
                                  : QStringLiteral(" - Família %1, Grupo %2")
                                        .arg(r.family.toString(), r.group.toString());
    if (r.byAccount) {
        what += QStringLiteral(" - Conta %1").arg(r.account);
        if (r.byCostObject)
            what += r.costObject.isNull() ? QStringLiteral(" - Sem Objeto de Custo")
                                          : QStringLiteral(" - Objeto de Custo %1").arg(r.costObject.toString());
    } else if (i && i->scope == DetailScope::Account) {
        what = QStringLiteral("Total Despesas");
    }
    // The code is a double: without the fixed format, 1234567 would print as 1.23457e+06.
    const QString company = companyName.isEmpty() ? QStringLiteral("Empresa %1").arg(r.company, 0, 'f', 0) : companyName;
    const QString fmt = QStringLiteral("dd/MM/yyyy");
    // One arg call fills the four places at once, so a % sign and digit in a company name is not
    // taken for a place.
    return QStringLiteral("%1 - %2 - %3 a %4")
        .arg(what, company, r.periodStart.date().toString(fmt), r.periodEnd.date().toString(fmt));
}

IncomeDetail::IncomeDetail(const QString& alias, QObject* parent) : QObject(parent) {
    rows_ = new data::Query(this);
    rows_->setObjectName(QStringLiteral("Qr_Detalhe"));
    rows_->setDatabaseName(alias);
    total_ = new data::Query(this);
    total_->setDatabaseName(alias);
}

// Sets only the parameters the statement has, so the same code serves the rows, the sum and
// branches that lack some of the filters. It reads request_ and item_, and the statement's SQL
// must already be set.
void IncomeDetail::bind(data::Query& q) const {
    const DetailRequest& r = request_;
    auto set = [&q](const char* name, auto&& setter) {
        if (data::Param* p = q.findParam(QLatin1String(name)))
            setter(*p);
    };
    // A whole number: PostgreSQL compares an integer column with a floating
    // parameter through a cast, which no index of the dated tables serves.
    set("codigo_empresa", [&](data::Param& p) { p.setAsInteger(qRound64(r.company)); });
    set("data_inicial", [&](data::Param& p) { p.setAsDateTime(data::dayStart(r.periodStart.date())); });
    set("data_final", [&](data::Param& p) { p.setAsDateTime(data::dayStart(r.periodEnd.date())); });
    // Null keys are -1 on the server side (COALESCE(key, -1)): codes are never negative.
    auto code = [](const QVariant& v) { return v.isNull() ? qint64(-1) : v.toLongLong(); };
    set("por_grupo", [&](data::Param& p) { p.setAsInteger(r.byGroup ? 1 : 0); });
    set("codigo_familia", [&](data::Param& p) { p.setAsInteger(code(r.family)); });
    set("codigo_grupo", [&](data::Param& p) { p.setAsInteger(code(r.group)); });
    set("todas_contas", [&](data::Param& p) { p.setAsInteger(r.byAccount ? 0 : 1); });
    set("conta", [&](data::Param& p) { p.setAsInteger(r.account); });
    set("listar_objeto_custo", [&](data::Param& p) { p.setAsInteger(r.byAccount && r.byCostObject ? 1 : 0); });
    set("codigo_objeto_custo", [&](data::Param& p) { p.setAsInteger(code(r.costObject)); });
    // One value serves the whole statement: JUROS_COBRADOS has parts 2 and 0 and binds 2. Two
    // branches of one item must not carry different non-zero parts, as only the larger would be
    // bound.
    int part = 0;
    for (const DetailBranch& b : item_->branches)
        part = std::max(part, b.part);
    set("parcela", [&](data::Param& p) { p.setAsInteger(part); });
}

// A request that prepare refuses throws before the rows are opened.
void IncomeDetail::open(const DetailRequest& request, bool fromTables, bool onDemand) {
    prepare(request, fromTables);
    rows_->setFetchOnDemand(onDemand);
    rows_->open();
}

// The checks come before any change, so a refused request leaves the previous item, request and
// statements as they were.
void IncomeDetail::prepare(const DetailRequest& request, bool fromTables) {
    const DetailItem* i = detailItem(request.item);
    if (!i)
        throw Failure(QStringLiteral("Item desconhecido: ") + request.item);
    if (request.byGroup && i->scope != DetailScope::Group)
        throw Failure(QStringLiteral("O item %1 não se abre por grupo.").arg(i->name));
    if (request.byAccount && i->scope != DetailScope::Account)
        throw Failure(QStringLiteral("O item %1 não se abre por conta.").arg(i->name));
    // Both null is a valid key; family 3 with a null group is not.
    if (request.byGroup && request.family.isNull() != request.group.isNull())
        throw Failure(QStringLiteral("Família e grupo vão juntos."));
    // Stored before the two bind calls, which take their values from here.
    item_ = i;
    request_ = request;
    const QStringList sql = detailSql(*i, fromTables);
    rows_->close();
    rows_->setSql(sql);
    bind(*rows_);
    // The total needs no order: sorting every line only to add them took
    // most of its time, and without the sort the server skips the columns the
    // sum does not read.
    QStringList sum{QStringLiteral("SELECT COUNT(*) AS LINHAS, SUM(d.VALOR) AS TOTAL FROM (")};
    // Built from the same branches and bound to the same values as the rows, so both cover the
    // same lines.
    sum << detailSql(*i, fromTables, false) << QStringLiteral(") d");
    total_->close();
    total_->setSql(sum);
    bind(*total_);
}

IncomeDetail::Total IncomeDetail::total() {
    // Nothing has been prepared yet: zero lines and a zero amount.
    if (!item_)
        return {};
    // Each call runs the sum again, on its own query, so the open rows and their cursor are not
    // touched.
    total_->close();
    total_->open();
    // COUNT and SUM without a GROUP BY give exactly one row, even when no line matches, so there
    // is a row to read.
    Total t{total_->field(QStringLiteral("LINHAS")).asInteger(), total_->field(QStringLiteral("TOTAL")).asFloat()};
    total_->close();
    return t;
}

} // namespace talmo::income
