// The documents behind every figure add up to it: for each figure of the demo
// year and of the statements' fixtures, companies 1, 2 and 0, with and without
// cost objects, a year and a month, on both paths, the detail's total equals
// the figure to the last decimal the report prints; a figure with no
// documents has no rows and a total of 0.
#include "app/decimal_rounding.h"
#include "figures/income_detail.h"
#include "fixtures.h"
#include "income_db.h"
#include "income_demo.h"

#include <cmath>
#include <set>

using namespace talmo;
using namespace talmo::income;
using namespace talmo::income::test;

namespace {

// A value as the report prints it, sign included ("-0.00" prints as "0.00").
std::string printed(double value, int decimals) {
    // The magnitude is rounded first and the sign put back afterwards, unless nothing but zeros is
    // left: with two decimals -0.004 gives "0.00", while -0.006 gives "-0.01".
    const app::RoundedDigits d = app::roundForDisplay(std::fabs(value), decimals);
    const QString integer = d.integer.isEmpty() ? QStringLiteral("0") : d.integer;
    const bool zero = d.integer.isEmpty() && d.decimals.count(u'0') == d.decimals.size();
    return ((value < 0 && !zero) ? "-" : "") + (integer + u'.' + d.decimals).toStdString();
}

// A date range with the label that names it in a failure message.
struct Period {
    const char* what;
    QDate from, to;
};

// Compares figures with their documents for one run. A single IncomeDetail is reopened for each
// request, so its rows and total are those of the latest open(); the counters add up over the life
// of the object.
class Checker {
public:
    Checker(const QString& alias, FiguresPath path, const RunParameters& p) : path_(path), p_(p), detail_(alias) {}

    // Fills in the item, company and period of the run. Callers add the group or account keys that
    // narrow it.
    DetailRequest request(const QString& item) const {
        DetailRequest r;
        r.item = item;
        r.company = p_.company;
        r.periodStart = p_.periodStart;
        r.periodEnd = p_.periodEnd;
        return r;
    }

    // The detail of a request against the figure it must add up to.
    void expect(const DetailRequest& r, double figure, int decimals, const std::string& what) {
        SCOPED_TRACE(what);
        IncomeDetail::Total total;
        // An exception becomes a failure of this figure alone, so the caller goes on to the next
        // one. Such a figure is not counted as checked.
        try {
            detail_.open(r, path_ == FiguresPath::Tables);
            total = detail_.total();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            return;
        }
        // Comparing printed text forgives the last binary digits, which depend on the order of
        // summing, but not a difference of one cent.
        EXPECT_EQ(printed(total.amount, decimals), printed(figure, decimals));
        // Without documents the total must be exactly 0, not just a value that rounds to it.
        if (total.lines == 0) {
            EXPECT_EQ(total.amount, 0.0);
        }
        // The rows read are the rows summed.
        data::Query& rows = detail_.rows();
        // Adds up the rows again here, so a total computed apart from the listed rows cannot drift
        // from them unnoticed.
        double sum = 0;
        qint64 n = 0;
        for (rows.first(); !rows.eof(); rows.next(), ++n)
            sum += rows.field(QStringLiteral("VALOR")).asFloat();
        EXPECT_EQ(n, total.lines);
        EXPECT_EQ(printed(sum, decimals), printed(total.amount, decimals));
        ++checked_;
        // Counts figures that have documents, even when those cancel out to 0.
        nonZero_ += total.lines > 0 ? 1 : 0;
    }

    int checked() const { return checked_; }
    int nonZero() const { return nonZero_; }

private:
    FiguresPath path_;
    RunParameters p_;
    IncomeDetail detail_;
    int checked_ = 0;
    int nonZero_ = 0;
};

// A query without rows reads as 0, the amount that a detail without documents must have.
double field(data::Query& q, const char* name) {
    return q.isEmpty() ? 0.0 : q.field(QLatin1String(name)).asFloat();
}

// Every figure of one run against its detail.
void checkRun(IncomeDb& db, FiguresPath path, const RunParameters& p, int* checked, int* nonZero) {
    // The path has to be chosen before run(), which reads the figures through it.
    IncomeFigures& f = db.figures();
    f.setPath(path);
    Checker c(db.alias(), path, p);
    const bool any = f.run(p);
    // Confirms that the run took the requested path; otherwise both rounds could check the same
    // one and still pass.
    ASSERT_EQ(f.readDerived(), path == FiguresPath::Derived);

    // The income block and the group statement. An empty report shows none of
    // its figures; the profit statement still has them (with no goods moved).
    data::Query& groups = f.stockAndSales();
    data::Query& profit = f.grossProfit();
    // Without a report the profit statement is opened here by hand, with the four goods figures
    // set to 0.
    if (!any) {
        profit.close();
        profit.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(p.company);
        profit.param(QStringLiteral("DATA_INICIAL")).setAsDateTime(data::dayStart(p.periodStart.date()));
        profit.param(QStringLiteral("DATA_FINAL")).setAsDateTime(data::dayStart(p.periodEnd.date()));
        for (const char* name : {"RECEITAS_VENDAS", "ESTOQUE_INICIAL", "COMPRAS", "ESTOQUE_FINAL"})
            profit.param(QLatin1String(name)).setAsFloat(0);
        profit.open();
    }
    // Stays 0 when there is no report, so the stock movements must then total 0 as well.
    double stockChange = 0;
    if (any)
        for (groups.first(); !groups.eof(); groups.next())
            stockChange += field(groups, "PESO_ESTOQUE_FINAL") - field(groups, "PESO_ESTOQUE_INICIAL");
    for (const DetailItem& item : detailItems()) {
        // Items of account scope are compared further down, against the expense statement.
        if (item.scope == DetailScope::Account)
            continue;
        // An item's name is also its column in the profit statement. Items made of movements are
        // weights instead, compared to three decimals with closing minus opening stock summed over
        // the groups; amounts use two.
        const double figure = item.movements ? stockChange : field(profit, item.name.toLatin1().constData());
        c.expect(c.request(item.name), figure, item.movements ? 3 : 2, item.name.toStdString());
    }
    if (any)
        for (groups.first(); !groups.eof(); groups.next()) {
            DetailRequest r = c.request(QStringLiteral("RECEITAS_VENDAS"));
            // The flag is needed because a null family and group is itself a key, the row of loose
            // receivables. Without it, null keys could not be told from a request for all groups.
            r.byGroup = true;
            r.family = groups.field(QStringLiteral("CODIGO_FAMILIA")).value();
            r.group = groups.field(QStringLiteral("CODIGO_GRUPO")).value();
            const std::string key = " of group " + r.family.toString().toStdString() + "." +
                                    r.group.toString().toStdString();
            c.expect(r, field(groups, "VENDA_VALOR"), 2, "sales" + key);
            // The same request is reused: only the item changes, the group keys stay.
            r.item = QStringLiteral("COMPRAS");
            c.expect(r, field(groups, "COMPRA_VALOR"), 2, "purchases" + key);
            // The row without a family has sales and purchases to compare, but its stock is left
            // out.
            if (r.family.isNull())
                continue;
            r.item = QStringLiteral("ESTOQUE_FINAL");
            c.expect(r, field(groups, "PESO_ESTOQUE_FINAL") - field(groups, "PESO_ESTOQUE_INICIAL"), 3, "stock" + key);
        }

    // The expense statement stands without the others (company 0 has no
    // report but has expenses): opened here as a run opens it.
    data::Query& expenses = f.expenses();
    // Closed before the parameters are set, as a run may have left it open with other values.
    expenses.close();
    expenses.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(p.company);
    expenses.param(QStringLiteral("DATA_INICIAL")).setAsDateTime(data::dayStart(p.periodStart.date()));
    expenses.param(QStringLiteral("DATA_FINAL")).setAsDateTime(data::dayStart(p.periodEnd.date()));
    expenses.param(QStringLiteral("listar_objeto_custo")).setAsInteger(p.byCostObject ? 1 : 0);
    expenses.open();
    // The total is the same on each row, so the current row after opening is enough; with no rows
    // field() gives 0.
    c.expect(c.request(QStringLiteral("SALDO")), field(expenses, "VALOR_TOTAL"), 2, "total expenses");
    for (expenses.first(); !expenses.eof(); expenses.next()) {
        DetailRequest r = c.request(QStringLiteral("SALDO"));
        r.byAccount = true;
        r.account = int(expenses.field(QStringLiteral("CODIGO_EMPENHO")).asInteger());
        // The cost object is null both for the part without one and when no breakdown was asked
        // for. This flag tells the two apart.
        r.byCostObject = p.byCostObject;
        r.costObject = expenses.field(QStringLiteral("CODIGO_OBJETO_CUSTO")).value();
        c.expect(r, field(expenses, "SALDO"), 2,
                 "account " + std::to_string(r.account) + " cost object " + r.costObject.toString().toStdString());
    }
    expenses.close();
    *checked += c.checked();
    *nonZero += c.nonZero();
}

// Goes through 24 runs: two paths, three companies, with and without cost objects, a year and a
// month. The minimum guards against a pass in which nearly all figures are 0 on both sides for
// want of data.
void checkEveryFigure(IncomeDb& db, int minimumWithRows) {
    const Period periods[] = {{"year", {2025, 1, 1}, {2025, 12, 31}}, {"month", {2025, 6, 1}, {2025, 6, 30}}};
    int checked = 0;
    int nonZero = 0;
    for (const FiguresPath path : {FiguresPath::Derived, FiguresPath::Tables})
        for (const double company : {1.0, 2.0, 0.0})
            for (const bool costObject : {false, true})
                for (const Period& period : periods) {
                    SCOPED_TRACE(testing::Message()
                                 << (path == FiguresPath::Tables ? "tables" : "derived") << ", company " << company
                                 << ", cost object " << costObject << ", " << period.what);
                    checkRun(db, path, {company, period.from.startOfDay(), period.to.startOfDay(), costObject},
                             &checked, &nonZero);
                }
    // Puts the automatic choice of path back. This is reached even after a failed ASSERT in
    // checkRun(), which leaves only that function.
    db.figures().setPath(FiguresPath::Automatic);
    EXPECT_GE(nonZero, minimumWithRows) << "of " << checked << " figures checked";
}

class DetailTotals : public IncomeTest {};
INCOME_ENGINES(DetailTotals);

TEST_P(DetailTotals, EveryFigureOfTheFixturesIsTheSumOfItsDocuments) {
    // The fixture sets are loaded together, so the figures of one block are checked with the
    // documents of the others present.
    for (const char* rows : {fixture::kEstoque, fixture::kCompras, fixture::kVendas, fixture::kFinanceiro,
                             fixture::kDespesas})
        db().exec(QString::fromUtf8(rows));
    checkEveryFigure(db(), 40);
}

TEST_P(DetailTotals, EveryFigureOfTheDemoYearIsTheSumOfItsDocuments) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    checkEveryFigure(db(), 100);
}

// Every item names a branch statement that exists on both paths; the items
// the report's fields open are known items.
TEST(DetailItems, EveryBranchHasItsStatementAndEveryLinkedFieldAnItem) {
    std::set<QString> seen;
    for (const DetailItem& item : detailItems())
        for (const DetailBranch& b : item.branches)
            for (const bool tables : {false, true}) {
                const QStringList sql = detailBranchSql(b.statement, tables);
                // The period's end parameter shows that the text found is a real statement bound
                // to the run's dates.
                EXPECT_TRUE(sql.join(u'\n').contains(QStringLiteral(":data_final"))) << b.statement.toStdString();
                seen.insert(b.statement);
            }
    // A set counts a statement once, however many items or paths share it. Adding or removing a
    // branch statement means changing this number.
    EXPECT_EQ(seen.size(), 18U);
    for (const char* f : {"VENDA_VALOR", "COMPRA_VALOR", "VALOR_ESTOQUE_INICIAL", "VALOR_ESTOQUE_FINAL", "VALOR_TOTAL",
                          "SALDO", "AJUSTES_CC"})
        EXPECT_NE(detailItem(detailItemOfField(QLatin1String(f))), nullptr) << f;
    // These are computed from other figures and have no documents of their own, so they lead to no
    // item.
    for (const char* f : {"CMV", "LUCRO_BRUTO", "RECEITA_LIQUIDA", "LUCRO_LIQUIDO", "PERCENTUAL"})
        EXPECT_TRUE(detailItemOfField(QLatin1String(f)).isEmpty()) << f;
    // An unknown name must throw; an empty list would look like a figure without documents.
    EXPECT_THROW(detailBranchSql(QStringLiteral("nenhum"), false), Failure);
}

} // namespace
