// The tables are written once per engine: every table, column, type family,
// nullability, primary key and foreign key must be the same on both, so that
// the two scripts cannot drift apart unnoticed.
#include "talmo/server/server.h"
#include "test_databases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

namespace {

using talmo::test::ScratchDatabase;

struct Column {
    QString type; // family: integer, number, text, datetime, blob
    bool notNull = false;
    bool operator==(const Column&) const = default;
};

struct Table {
    std::map<QString, Column> columns;
    std::vector<QString> primaryKey;                   // in key order
    std::set<std::pair<QString, QString>> foreignKeys; // "cols" -> "schema.table(cols)"
};

using Catalog = std::map<QString, Table>; // "schema.table"

// Intended differences, each with its reason: SQLite keeps the host's
// session rows in a per-connection in-memory table; PostgreSQL keeps them in
// a shared table behind a view filtered by session, and keys every
// per-session row by its backend too, so that rows of dead backends can be
// purged. The one-row dual is a table on SQLite and a view on PostgreSQL.
const std::set<QString> kOnlyOnOneEngine = {
    QStringLiteral("talmo.dual"),
    QStringLiteral("talmo.talmo_session"),
    QStringLiteral("talmo_adm.sessao_parametro"),
};
const std::set<QString> kColumnsOnlyOnPostgres = {
    QStringLiteral("talmo_fis.contabilizacao_pendencia.sessao_pid"),
    QStringLiteral("talmo_fis.inconsistencia_contabilizacao_geral.sessao_pid"),
};

QList<QVariantList> rows(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

QString family(QString type) {
    type = type.toLower();
    if (type.contains(QLatin1String("int")))
        return QStringLiteral("integer");
    if (type.contains(QLatin1String("numeric")) || type.contains(QLatin1String("real"))
        || type.contains(QLatin1String("double")) || type.contains(QLatin1String("float")))
        return QStringLiteral("number");
    if (type.startsWith(QLatin1String("timestamp")) || type == QLatin1String("date"))
        return QStringLiteral("datetime");
    if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text")))
        return QStringLiteral("text");
    if (type.contains(QLatin1String("blob")) || type.contains(QLatin1String("bytea")))
        return QStringLiteral("blob");
    return type;
}

Catalog postgresCatalog(QSqlDatabase& db) {
    Catalog catalog;
    const QString ours = QStringLiteral("table_schema LIKE 'talmo%'");
    for (const auto& r : rows(db, QStringLiteral("SELECT c.table_schema, c.table_name, c.column_name, c.data_type, "
                                                 "c.is_nullable FROM information_schema.columns c "
                                                 "JOIN information_schema.tables t USING (table_schema, table_name) "
                                                 "WHERE t.table_type = 'BASE TABLE' AND c.")
                                      + ours)) {
        Column& c = catalog[r[0].toString() + u'.' + r[1].toString()].columns[r[2].toString()];
        c.type = family(r[3].toString());
        c.notNull = r[4].toString() == QLatin1String("NO");
    }
    for (const auto& r :
         rows(db, QStringLiteral("SELECT n.nspname, t.relname, a.attname FROM pg_constraint k "
                                 "JOIN pg_class t ON t.oid = k.conrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                                 "CROSS JOIN LATERAL unnest(k.conkey) WITH ORDINALITY AS u(attnum, pos) "
                                 "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = u.attnum "
                                 "WHERE k.contype = 'p' AND n.nspname LIKE 'talmo%' ORDER BY 1, 2, u.pos")))
        catalog[r[0].toString() + u'.' + r[1].toString()].primaryKey.push_back(r[2].toString());
    for (const auto& r :
         rows(db,
              QStringLiteral("SELECT n.nspname, t.relname, "
                             "  (SELECT string_agg(a.attname, ',' ORDER BY u.pos) FROM unnest(k.conkey) "
                             "     WITH ORDINALITY u(attnum, pos) JOIN pg_attribute a "
                             "     ON a.attrelid = k.conrelid AND a.attnum = u.attnum), "
                             "  fn.nspname || '.' || f.relname, "
                             "  (SELECT string_agg(a.attname, ',' ORDER BY u.pos) FROM unnest(k.confkey) "
                             "     WITH ORDINALITY u(attnum, pos) JOIN pg_attribute a "
                             "     ON a.attrelid = k.confrelid AND a.attnum = u.attnum) "
                             "FROM pg_constraint k JOIN pg_class t ON t.oid = k.conrelid "
                             "JOIN pg_namespace n ON n.oid = t.relnamespace "
                             "JOIN pg_class f ON f.oid = k.confrelid JOIN pg_namespace fn ON fn.oid = f.relnamespace "
                             "WHERE k.contype = 'f' AND n.nspname LIKE 'talmo%'")))
        catalog[r[0].toString() + u'.' + r[1].toString()].foreignKeys.insert(
            {r[2].toString(), r[3].toString() + u'(' + r[4].toString() + u')'});
    return catalog;
}

Catalog sqliteCatalog(QSqlDatabase& db) {
    Catalog catalog;
    for (const auto& schemaRow : rows(db, QStringLiteral("PRAGMA database_list"))) {
        const QString schema = schemaRow[1].toString();
        if (!schema.startsWith(QLatin1String("talmo")))
            continue;
        for (const auto& t : rows(db, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' "
                                                     "AND name NOT LIKE 'sqlite%'")
                                          .arg(schema))) {
            const QString name = t[0].toString();
            Table& table = catalog[schema + u'.' + name];
            std::map<int, QString> key;
            for (const auto& c : rows(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, name))) {
                // cid, name, type, notnull, default, pk
                Column& column = table.columns[c[1].toString()];
                column.type = family(c[2].toString());
                column.notNull = c[3].toInt() != 0 || c[5].toInt() > 0;
                if (c[5].toInt() > 0)
                    key[c[5].toInt()] = c[1].toString();
            }
            for (const auto& [position, column] : key)
                table.primaryKey.push_back(column);
            // id, seq, table, from, to: one row per column of each key.
            std::map<int, std::pair<QStringList, QStringList>> keys;
            std::map<int, QString> targets;
            for (const auto& f : rows(db, QStringLiteral("PRAGMA %1.foreign_key_list(%2)").arg(schema, name))) {
                keys[f[0].toInt()].first << f[3].toString();
                keys[f[0].toInt()].second << f[4].toString();
                targets[f[0].toInt()] = schema + u'.' + f[2].toString();
            }
            for (auto& [id, columns] : keys) {
                QStringList to = columns.second;
                if (to.join(QString()).isEmpty()) // REFERENCES table: its primary key
                    to.clear();
                table.foreignKeys.insert({columns.first.join(u','), targets[id] + u'(' + to.join(u',') + u')'});
            }
        }
    }
    return catalog;
}

std::string describe(const std::set<std::pair<QString, QString>>& keys) {
    std::string out;
    for (const auto& [from, to] : keys)
        out += from.toStdString() + " -> " + to.toStdString() + "; ";
    return out;
}

} // namespace

TEST(SchemaParity, EveryTableIsTheSameOnBothEngines) {
    ScratchDatabase lite("sqlite");
    ScratchDatabase pg("postgresql");
    TALMO_REQUIRE_DB(lite);
    TALMO_REQUIRE_DB(pg);
    const QString password = QStringLiteral("TESTE0SENHA0FUNCAO0TALMO00001");
    talmo::server::createDatabase(lite.url());
    QSqlDatabase a = talmo::server::openUrl(lite.url(), QStringLiteral("parity_sqlite"));
    QSqlDatabase b = talmo::server::openUrl(pg.url(), QStringLiteral("parity_pg"));
    talmo::server::installSchema(a, {password});
    talmo::server::installSchema(b, {password});
    const Catalog sqlite = sqliteCatalog(a);
    Catalog postgres = postgresCatalog(b);
    a.close();
    b.close();
    a = b = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("parity_sqlite"));
    QSqlDatabase::removeDatabase(QStringLiteral("parity_pg"));

    ASSERT_GT(sqlite.size(), 30u);
    std::set<QString> names;
    for (const auto& [name, table] : sqlite)
        names.insert(name);
    for (const auto& [name, table] : postgres)
        names.insert(name);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        if (kOnlyOnOneEngine.contains(name))
            continue;
        const auto s = sqlite.find(name);
        const auto p = postgres.find(name);
        if (s == sqlite.end() || p == postgres.end()) {
            ADD_FAILURE() << "only on " << (s == sqlite.end() ? "PostgreSQL" : "SQLite");
            continue;
        }
        // A PostgreSQL foreign key names the target's columns; SQLite may
        // leave them to the target's primary key.
        std::set<std::pair<QString, QString>> pgKeys;
        for (auto [from, to] : p->second.foreignKeys) {
            const QString target = to.section(u'(', 0, 0);
            const auto t = postgres.find(target);
            if (t != postgres.end()
                && QStringList(t->second.primaryKey.begin(), t->second.primaryKey.end()).join(u',')
                       == to.section(u'(', 1).chopped(1)
                && s->second.foreignKeys.contains({from, target + QStringLiteral("()")}))
                to = target + QStringLiteral("()");
            pgKeys.insert({from, to});
        }
        for (const auto& [column, c] : p->second.columns) {
            const auto sc = s->second.columns.find(column);
            if (kColumnsOnlyOnPostgres.contains(name + u'.' + column))
                continue;
            if (sc == s->second.columns.end()) {
                ADD_FAILURE() << column.toStdString() << ": only on PostgreSQL";
                continue;
            }
            // SQLite stores date-times as text.
            const bool sameType = sc->second.type == c.type || (c.type == u"datetime" && sc->second.type == u"text");
            EXPECT_TRUE(sameType) << column.toStdString() << ": " << sc->second.type.toStdString() << " on SQLite, "
                                  << c.type.toStdString() << " on PostgreSQL";
            EXPECT_EQ(sc->second.notNull, c.notNull) << column.toStdString() << " nullability";
        }
        for (const auto& [column, c] : s->second.columns)
            EXPECT_TRUE(p->second.columns.contains(column)) << column.toStdString() << ": only on SQLite";
        EXPECT_EQ(s->second.primaryKey, p->second.primaryKey) << "primary key";
        EXPECT_EQ(s->second.foreignKeys, pgKeys)
            << "foreign keys: SQLite " << describe(s->second.foreignKeys) << " PostgreSQL " << describe(pgKeys);
    }
}
