#pragma once
// A statement on a database alias: SQL as lines, named parameters ":name"
// set without regard to case, and its rows as a dataset.
//
// Binding: every occurrence of a name takes the one value set. Values are
// bound, never pasted into the text. On SQLite, date-times are bound as text
// "yyyy-MM-dd HH:mm:ss" (the form our SQLite tables store); on PostgreSQL as
// timestamps. Where a parameter's type cannot be inferred by PostgreSQL from
// its context, the statement must say it (a CAST or a typed function).
#include "database.h"
#include "dataset.h"

#include <QPointer>
#include <QSqlQuery>
#include <QStringList>
#include <memory>
#include <vector>

namespace talmo::data {

enum class ParamType { Unknown, Float, Integer, String, DateTime, Blob };

class Param {
public:
    explicit Param(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }
    ParamType dataType() const { return type_; }
    const QVariant& value() const { return value_; }
    bool isNull() const { return value_.isNull(); }

    void setAsFloat(double v) { set(ParamType::Float, v); }
    void setAsInteger(qint64 v) { set(ParamType::Integer, v); }
    void setAsString(const QString& v) { set(ParamType::String, v); }
    void setAsDateTime(const QDateTime& v) { set(ParamType::DateTime, v); }
    void setAsDateTime(double days) { set(ParamType::DateTime, fromDays(days)); }
    void setAsBytes(const QByteArray& v) { set(ParamType::Blob, v); }
    // Null of the type already set (or untyped).
    void clear() { value_ = QVariant(); }
    // Any value; the type follows the value.
    void setValue(const QVariant& v);

private:
    void set(ParamType type, const QVariant& v) {
        type_ = type;
        value_ = v;
    }
    QString name_;
    ParamType type_ = ParamType::Unknown;
    QVariant value_;
};

class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    void setDatabaseName(const QString& alias) { alias_ = alias; }
    const QString& databaseName() const { return alias_; }

    // The statement's lines. Changing them closes the query; parameters of
    // the same name keep their values.
    const QStringList& sql() const { return sql_; }
    void setSql(const QStringList& lines);
    void setSql(const QString& text) { setSql(text.split(u'\n')); }
    void addSql(const QString& line);
    void clearSql() { setSql(QStringList{}); }
    QString text() const { return sql_.join(u'\n'); }

    // Throws Failure when the statement has no such parameter.
    Param& param(const QString& name);
    Param* findParam(const QString& name);
    int paramCount() const { return int(params_.size()); }
    Param& paramAt(int i) { return params_.at(size_t(i)); }

    // Opt-in on-demand reading: open() reads the first `chunk` rows and the
    // rest come as they are asked for (Dataset::fetchMore, navigation), so a
    // statement of a million rows opens at once. Any other statement or
    // transaction step on the same connection first reads the rest (see
    // Connection::addPendingReader). Column types of SQLite expressions are
    // taken from the first chunk. Takes effect at the next open.
    void setFetchOnDemand(bool onDemand, int chunk = 256);
    bool fetchOnDemand() const { return onDemand_; }
    bool canFetchMore() const override { return pending_ != nullptr; }

    // Runs a statement that returns no rows; returns the rows affected.
    int execSql();
    int rowsAffected() const { return rowsAffected_; }

    // The database component the alias names; throws when there is none.
    Database& database() const;

protected:
    void doOpen() override;
    void doClose() override;
    int doFetchMore(int count) override;
    std::optional<std::vector<double>> storedAggregates(const std::vector<Aggregate>& wanted) override;

private:
    void reparse();
    QSqlQuery run(bool select) { return run(text(), select); }
    QSqlQuery run(const QString& statement, bool select);
    // One statement over this one: SELECT COUNT(a), SUM(b) FROM (...) t.
    std::vector<double> serverAggregates(const std::vector<Aggregate>& wanted, const QStringList& columns);
    // Reads up to `limit` rows (all when negative) of q into rows.
    bool readRows(QSqlQuery& q, int limit, std::vector<std::vector<QVariant>>& rows);
    // SQLite keeps date-times as text: a date-time column carries them typed.
    void typeValues(std::vector<QVariant>& row) const;
    void releasePending();

    QString alias_;
    QStringList sql_;
    std::vector<Param> params_;
    QPointer<Database> registeredWith_;
    int rowsAffected_ = 0;
    bool onDemand_ = false;
    int chunk_ = 256;
    Engine engine_ = Engine::SQLite;
    std::vector<FieldType> types_;
    std::vector<Aggregate> aggregated_;
    std::vector<double> totals_;
    std::unique_ptr<QSqlQuery> pending_;
    // Opened outside any transaction block: closed early, the server is
    // told to stop instead of the rest being read.
    bool stopOnClose_ = false;
};

} // namespace talmo::data
