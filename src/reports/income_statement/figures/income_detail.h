#pragma once
// The documents behind a figure of the income statement: one detail statement
// per branch of the five statements (sql/detail/, and sql/tables/detail/ for
// the branches that read derived rows), with the branch's filters, signs and
// mends, one row per document line: date, company, kind and number of the
// document, counterpart, the amount as the figure counts it, the branch, and
// the whole line as text. The rows of a figure add up to it.
#include "data/query.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace talmo::income {

// What a figure can be narrowed to.
enum class DetailScope {
    Total,   // the figure of the income block
    Group,   // also a group's figure (family and group; both null: the loose receivables)
    Account, // an expense account's balance, optionally of one cost object; no account: the total
};

struct DetailBranch {
    QString statement; // file name under sql/detail (without .sql)
    int part = 0;      // :parcela of the statements that give two figures (1 discounts, 2 additions)
};

struct DetailItem {
    QString name;    // the figure's field in the profit statement ("RECEITAS_VENDAS") or "SALDO"
    QString caption; // as the report prints it
    DetailScope scope = DetailScope::Total;
    QList<DetailBranch> branches;
    // Stock values are balances: their rows are the movements of the period and
    // add up to the change of the stock (final weight minus initial weight).
    bool movements = false;
};

// Every figure that comes from documents, in the report's order.
const QList<DetailItem>& detailItems();
// By name, without regard to case; nullptr for an unknown one.
const DetailItem* detailItem(const QString& name);
// The item a field of the report opens ("VENDA_VALOR" of a group opens
// "RECEITAS_VENDAS"); empty when the field comes from no documents.
QString detailItemOfField(const QString& field);

// The lines of one branch's statement, over derived rows or over the tables
// (the same text for the branches that read no derived rows); throws Failure
// for an unknown name.
QStringList detailBranchSql(const QString& statement, bool fromTables);
// The item's statement: its one branch, or its branches one after another,
// ordered by date; without `ordered`, in no order (each statement's last line
// is its ORDER BY).
QStringList detailSql(const DetailItem& item, bool fromTables, bool ordered = true);

struct DetailRequest {
    QString item;
    double company = 0;
    QDateTime periodStart; // only the date counts
    QDateTime periodEnd;   // only the date counts
    // A group (DetailScope::Group): null family and group are the loose receivables.
    bool byGroup = false;
    QVariant family;
    QVariant group;
    // An account (DetailScope::Account); without one, every account.
    bool byAccount = false;
    int account = 0;
    // The cost-object breakdown: one cost object's part of the account (null:
    // the part without cost object); off, the whole account.
    bool byCostObject = false;
    QVariant costObject;
};

// The caption of the detail window: figure, company and period.
QString detailCaption(const DetailRequest& request, const QString& companyName = {});

// Fields of the rows, in order.
inline const QStringList& detailFields() {
    static const QStringList fields{QStringLiteral("DATA"),        QStringLiteral("CODIGO_EMPRESA"),
                                    QStringLiteral("DOCUMENTO"),   QStringLiteral("NUMERO"),
                                    QStringLiteral("CONTRAPARTE"), QStringLiteral("VALOR"),
                                    QStringLiteral("RAMO"),        QStringLiteral("LINHA")};
    return fields;
}

class IncomeDetail : public QObject {
    Q_OBJECT
public:
    explicit IncomeDetail(const QString& alias = QStringLiteral("Data_Base"), QObject* parent = nullptr);

    // The rows of the last open.
    data::Query& rows() { return *rows_; }

    // Opens the rows of a figure, over the tables or the derived rows (the
    // path the figures read); onDemand reads them as they are asked for.
    // Throws Failure for an unknown item or a key its scope does not take,
    // DatabaseError when the server refuses.
    void open(const DetailRequest& request, bool fromTables, bool onDemand = false);
    // What open does before it opens the rows: their statement and the
    // total's, with the request's values bound (a caller may wrap the rows'
    // statement; values of the same names stay bound).
    void prepare(const DetailRequest& request, bool fromTables);

    // Line count and sum of the amounts of the last request, summed by the
    // server over every row (the rows themselves may be read on demand).
    struct Total {
        qint64 lines = 0;
        double amount = 0;
    };
    Total total();

private:
    void bind(data::Query& q) const;

    data::Query* rows_;
    data::Query* total_;
    DetailRequest request_;
    const DetailItem* item_ = nullptr;
};

} // namespace talmo::income
