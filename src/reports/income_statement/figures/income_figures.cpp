#include "income_figures.h"

#include "app/exceptions.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/transaction.h"

#include <QFile>

namespace talmo::income {

namespace {

// The statements that read derived rows; each has a form over the tables.
bool readsDerivedRows(const QString& name) {
    return name == QLatin1String("Qr_Relatorio") || name == QLatin1String("Qr_DespesaContabil")
        || name == QLatin1String("Qr_LucroBrutoAtualizado");
}

bool isReadOnly(const DatabaseError& e) {
    // SQLite's SQLITE_READONLY; PostgreSQL's read_only_sql_transaction (a hot standby).
    return e.code() == QLatin1String("8") || e.code() == QLatin1String("25006");
}

} // namespace

QStringList statementSql(const QString& name, bool fromTables) {
    const QString folder = fromTables && readsDerivedRows(name) ? QStringLiteral(":/income_statement/sql/tables/")
                                                                : QStringLiteral(":/income_statement/sql/");
    const QString text = statementNames().contains(name) ? readSqlResource(folder + name + QStringLiteral(".sql"))
                                                         : QString();
    if (text.isEmpty())
        throw Failure(QStringLiteral("Instrução desconhecida: ") + name);
    return text.split(u'\n');
}

QString readSqlResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QString noDataMessage() {
    return QStringLiteral("Atenção! Não há dados para a Impressão do Relatório para os parâmetros informados!.");
}

IncomeFigures::IncomeFigures(const QString& alias, QObject* parent) : QObject(parent), alias_(alias) {
    companies_ = make(QStringLiteral("Q_Empresa"));
    stockAndSales_ = make(QStringLiteral("Qr_Relatorio"));
    expenses_ = make(QStringLiteral("Qr_DespesaContabil"));
    grossProfit_ = make(QStringLiteral("Qr_LucroBrutoAtualizado"));
    netProfit_ = make(QStringLiteral("Qr_LucroLiquido"));
    refresh_ = helper(QStringLiteral("select atualizar_derivados() as atualizados from talmo.dual"));
    pending_ = helper(QStringLiteral(
        "select case when exists (select 1 from talmo_fin.dre_pendente) or exists (select 1 from "
        "talmo_mat.dre_pendente) or exists (select 1 from talmo_nfe.dre_pendente) or exists (select 1 from "
        "talmo_fis.dre_pendente) or exists (select 1 from talmo_ger.dre_pendente) then 1 else 0 end as pendente "
        "from talmo.dual"));
    state_ = helper(QStringLiteral("select derivados_estado() as estado from talmo.dual"));
    for (data::Query* q : {companies_, stockAndSales_, expenses_, grossProfit_, netProfit_})
        q->setDatabaseName(alias);
}

data::Query* IncomeFigures::helper(const QString& sql) {
    auto* q = new data::Query(this);
    q->setSql(QStringList{sql});
    q->setDatabaseName(alias_);
    return q;
}

QSqlDatabase IncomeFigures::database() const {
    data::Database* db = data::Database::findByAlias(alias_);
    if (!db)
        throw Failure(QStringLiteral("Banco de dados desconhecido: ") + alias_);
    return db->connection().database();
}

bool IncomeFigures::pendingNotes() {
    pending_->close();
    pending_->open();
    const bool any = pending_->field(QStringLiteral("pendente")).asInteger() != 0;
    pending_->close();
    return any;
}

// Empty when the derived rows can be trusted: every trigger that notes
// changes is in place and fires. Else why not, in the user's words.
QString IncomeFigures::derivedProblem() {
    QString problem;
    try {
        state_->close();
        state_->open();
        problem = state_->field(QStringLiteral("estado")).asString();
        state_->close();
    } catch (const DatabaseError& e) {
        state_->close();
        // A database without the check has no derived rows either; any
        // other failure is the run's.
        if (e.code() != QLatin1String("42883") && !e.message().contains(QLatin1String("no such function")))
            throw;
        return QStringLiteral("Dados derivados não instalados: valores lidos das tabelas de origem.");
    }
    if (problem.isEmpty())
        return {};
    // The site keeps no derived rows: the tables, as it chose, without a word.
    if (problem == QLatin1String("desligado"))
        return QStringLiteral("desligado");
    // A lost schema loses dozens of triggers: the first few name it.
    QStringList named = problem.split(QStringLiteral(", "));
    constexpr int kNamed = 3;
    if (named.size() > kNamed) {
        const qsizetype more = named.size() - kNamed;
        named = named.mid(0, kNamed);
        named << QStringLiteral("e mais %1").arg(more);
    }
    return QStringLiteral("Gatilhos dos dados derivados ausentes ou desativados (%1): valores lidos das tabelas "
                          "de origem.")
        .arg(named.join(QStringLiteral(", ")));
}

void IncomeFigures::refreshDerived() {
    // The write lock up front: a refresh never waits for a read lock to grow.
    data::Transaction write(database(), data::TransactionKind::Write);
    refresh_->close();
    refresh_->open();
    refresh_->close();
    write.commit();
}

void IncomeFigures::readFrom(bool tables) {
    if (tables == fromTables_)
        return;
    for (data::Query* q : {stockAndSales_, expenses_, grossProfit_})
        q->setSql(statementSql(q->objectName(), tables));
    fromTables_ = tables;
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
    // Read as a run reads: SQLite then holds every file it may touch from the
    // start, so the statement never waits on a writer that waits on it.
    data::Transaction snapshot(database(), data::TransactionKind::Snapshot);
    companies_->open();
    snapshot.commit();
}

bool IncomeFigures::run(const RunParameters& p) {
    return inSnapshot([&](bool derived) { return runInside(p, derived); });
}

bool IncomeFigures::runInside(const RunParameters& p, bool derived) {
    readFrom(!derived);
    const bool any = runStatements(p);
    readDerived_ = derived;
    return any;
}

bool IncomeFigures::inSnapshot(const std::function<bool(bool derived)>& body) {
    notice_.clear();
    bool derived = path_ != FiguresPath::Tables;
    bool checked = path_ != FiguresPath::Automatic;
    for (int attempt = 1;; ++attempt) {
        {
            // One moment for the checks, the derived rows and every statement.
            data::Transaction snapshot(database(), data::TransactionKind::Snapshot);
            if (!checked) {
                notice_ = derivedProblem();
                derived = notice_.isEmpty();
                if (notice_ == QLatin1String("desligado"))
                    notice_.clear();
                checked = true;
            }
            // Changes noted and not yet applied: apply them and look again; a
            // writer that keeps committing meanwhile leaves the tables of this
            // moment to be read after a few tries.
            const bool stale = derived && pendingNotes();
            if (!stale || attempt == 3) {
                if (stale && path_ == FiguresPath::Automatic)
                    derived = false;
                const bool any = body(derived);
                snapshot.commit();
                return any;
            }
        }
        try {
            refreshDerived();
        } catch (const DatabaseError& e) {
            if (path_ != FiguresPath::Automatic || !isReadOnly(e))
                throw;
            derived = false;
            notice_ = QStringLiteral("Conexão somente leitura com alterações ainda não aplicadas aos dados "
                                     "derivados: valores lidos das tabelas de origem.");
        }
    }
}

bool IncomeFigures::runStatements(const RunParameters& p) {
    data::Query& stockAndSales = *stockAndSales_;
    stockAndSales.close();
    setPeriod(stockAndSales, p);
    stockAndSales.open();
    if (stockAndSales.isEmpty())
        return false;
    runAfterStock(p, stockAndSales);
    return true;
}

bool IncomeFigures::runInsideWith(const RunParameters& p, bool derived, data::Dataset& stockAndSales) {
    readFrom(!derived);
    readDerived_ = derived;
    stockAndSales_->close();
    if (stockAndSales.isEmpty())
        return false;
    runAfterStock(p, stockAndSales);
    return true;
}

// A period is calendar days: 00:00 of each day as written, whatever time of
// day or zone the caller's values carry.
void IncomeFigures::setPeriod(data::Query& q, const RunParameters& p) {
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(p.company);
    q.param(QStringLiteral("DATA_INICIAL")).setAsDateTime(data::dayStart(p.periodStart.date()));
    q.param(QStringLiteral("DATA_FINAL")).setAsDateTime(data::dayStart(p.periodEnd.date()));
}

void IncomeFigures::runAfterStock(const RunParameters& p, data::Dataset& stockAndSales) {
    data::Query& expenses = *expenses_;
    expenses.close();
    setPeriod(expenses, p);
    expenses.param(QStringLiteral("listar_objeto_custo")).setAsInteger(p.byCostObject ? 1 : 0);
    expenses.open();

    // The four totals are the same on every row; the current row is the first.
    data::Query& grossProfit = *grossProfit_;
    grossProfit.close();
    setPeriod(grossProfit, p);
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
}

} // namespace talmo::income
