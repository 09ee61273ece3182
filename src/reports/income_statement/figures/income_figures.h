#pragma once
// The figures of the income-statement report: its five statements on the
// alias "Data_Base" and the run that opens them in order, each fed with
// figures of the ones before. No user interface here: the report window and
// the figures command both drive this class and read its queries.
#include "data/query.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace talmo::income {

// Statement names, in the order the run opens them after the company list.
inline const QStringList& statementNames() {
    static const QStringList names{QStringLiteral("Q_Empresa"), QStringLiteral("Qr_Relatorio"),
                                   QStringLiteral("Qr_DespesaContabil"), QStringLiteral("Qr_LucroBrutoAtualizado"),
                                   QStringLiteral("Qr_LucroLiquido")};
    return names;
}

// Which rows the statements read. Derived: the rows the server keeps for the
// widest joins. Tables: the same statements over the tables those rows come
// from (slower, needs nothing kept). Automatic: the derived rows when they can
// be trusted and brought up to date, else the tables, saying why.
enum class FiguresPath { Automatic, Derived, Tables };

// Lines of a statement kept in the report's resources, in the form that reads
// the derived rows or the one that reads the tables (the same for the
// statements that read no derived rows); throws Failure for an unknown name.
QStringList statementSql(const QString& name, bool fromTables = false);

// The text of a statement file of the report's resources without its final
// line breaks; empty when there is no such file.
QString readSqlResource(const QString& path);

// The message shown when the period has nothing to report.
QString noDataMessage();

struct RunParameters {
    double company = 0;        // company code, bound as a floating-point number
    QDateTime periodStart;     // first day of the period; only its date counts
    QDateTime periodEnd;       // last day of the period; only its date counts
    bool byCostObject = false; // expense statement broken down by cost object
};

class IncomeFigures : public QObject {
    Q_OBJECT
public:
    explicit IncomeFigures(const QString& alias = QStringLiteral("Data_Base"), QObject* parent = nullptr);

    data::Query& companies() { return *companies_; }         // Q_Empresa
    data::Query& stockAndSales() { return *stockAndSales_; } // Qr_Relatorio
    data::Query& expenses() { return *expenses_; }           // Qr_DespesaContabil
    data::Query& grossProfit() { return *grossProfit_; }     // Qr_LucroBrutoAtualizado
    data::Query& netProfit() { return *netProfit_; }         // Qr_LucroLiquido
    // By statement name; nullptr for an unknown one.
    data::Query* query(const QString& name);

    // Opens the company list.
    void openCompanies();

    // Brings the server's derived tables up to date with the rows changed
    // since the last time (a run does it first; the statements read them).
    void refreshDerived();

    void setPath(FiguresPath path) { path_ = path; }
    FiguresPath path() const { return path_; }
    // After a run: whether it read the derived rows, and, when an automatic
    // run read the tables instead, why (one line for the user); empty else.
    bool readDerived() const { return readDerived_; }
    const QString& notice() const { return notice_; }

    // One run: Qr_Relatorio, and unless it is empty Qr_DespesaContabil,
    // Qr_LucroBrutoAtualizado and Qr_LucroLiquido. Returns false when
    // Qr_Relatorio has no row; the other three then keep their state. A
    // statement the server rejects throws DatabaseError and stops the run.
    bool run(const RunParameters& parameters);

private:
    friend class ColumnRuns;
    // One snapshot for the checks, the derived rows and whatever body reads:
    // pending notes are applied first (in a write transaction of their own),
    // or the tables chosen, then body runs with whether it reads the derived
    // rows. The notice and the path are this object's.
    bool inSnapshot(const std::function<bool(bool derived)>& body);
    // The statements of one run inside an open snapshot.
    bool runInside(const RunParameters& parameters, bool derived);
    data::Query* make(const QString& name);
    data::Query* helper(const QString& sql);
    QSqlDatabase database() const;
    bool pendingNotes();
    QString derivedProblem();
    void readFrom(bool tables);
    bool runStatements(const RunParameters& parameters);
    // The statements after Qr_Relatorio inside an open snapshot, fed with
    // rows of Qr_Relatorio read elsewhere (the columns' one statement); false
    // without rows, the statements then keep their state.
    bool runInsideWith(const RunParameters& parameters, bool derived, data::Dataset& stockAndSales);
    void runAfterStock(const RunParameters& parameters, data::Dataset& stockAndSales);
    static void setPeriod(data::Query& query, const RunParameters& parameters);

    data::Query* companies_;
    data::Query* stockAndSales_;
    data::Query* expenses_;
    data::Query* grossProfit_;
    data::Query* netProfit_;
    data::Query* refresh_;
    data::Query* pending_;
    data::Query* state_;
    QString alias_;
    FiguresPath path_ = FiguresPath::Automatic;
    bool fromTables_ = false; // the form of the statements now loaded
    bool readDerived_ = false;
    QString notice_;
};

} // namespace talmo::income
