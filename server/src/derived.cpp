// Derived data of the report (see report/30_derived.sql of each engine): the
// triggers that note changed keys, and the refresh that the report runs first.
#include "derived.h"
#include "detail.h"
#include "talmo/server/server.h"

#include "data/transaction.h"

#include "app/exceptions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talmo::server::detail {

namespace {

// A table the derived rows come from, as the defining statements read it:
// the keys a changed row notes, each under its own name (an empty column
// notes "all rows", for the small code tables below), and the columns an
// update must change to be noted (those the statements read).
struct Note {
    QString fonte;
    QString key;
};

struct Source {
    QString schema, table;
    QList<Note> notes;
    QStringList watched;
    // Whether a row's own key is what some derived table is made by: its
    // notes are then one key each, and PostgreSQL notes every updated row
    // rather than pay for comparing the old and new values at every write.
    // The notes of any other table reach keys through joins (a customer: all
    // its receivables), so only a change of a watched column is noted.
    bool keyed = false;
    QString qualified() const { return schema + u'.' + table; }
};

// Small code tables: a change of one of their rows notes every key of the
// derived tables that read them (a handful of rows, each reaching thousands).
const QStringList kWholeTables = {
    QStringLiteral("talmo_fin.instrucao_cobranca"),
    QStringLiteral("talmo_fin.tipo_baixa"),
    QStringLiteral("talmo_fin.conta_corrente"),
    QStringLiteral("talmo_fin.especie_cobranca"),
    QStringLiteral("talmo_fin.especie_titulo"),
    QStringLiteral("talmo_fin.especie_movimento"),
    QStringLiteral("talmo_fin.historico_bancario"),
    QStringLiteral("talmo_mat.grupo"),
    QStringLiteral("talmo_mat.familia"),
    QStringLiteral("talmo_mat.categoria_nota_entrada"),
    QStringLiteral("talmo_fis.conta_contabil"),
    QStringLiteral("talmo_ger.objeto_custo"),
};

const char* const kPendingTables[] = {"talmo_fin.dre_pendente", "talmo_mat.dre_pendente", "talmo_nfe.dre_pendente",
                                      "talmo_fis.dre_pendente", "talmo_ger.dre_pendente"};

// Refreshes of one database take turns on this advisory lock (PostgreSQL).
constexpr int kRefreshLock = 74240019;

// The temporary copy a PostgreSQL refresh works from: "talmo_fin.dre_pendente"
// becomes "pg_temp.dre_nota_fin".
QString noteCopy(const QString& pendingTable) {
    return QStringLiteral("pg_temp.dre_nota_") + pendingTable.section(u'.', 0, 0).mid(6);
}

const char* const kSqliteTriggerSuffixes[] = {"ins", "del", "upd", "rep"};
const char* const kPostgresTriggers[] = {"dre_ins", "dre_del", "dre_upd", "dre_truncate"};

// The defining statements: per derived table, the INSERT that makes the rows
// of the keys in dre_chave ("AND alias.column = k.chave" names the key).
QByteArray definitionScript() {
    QFile file(QStringLiteral(":/talmo/server/common/derived/atualizar.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("missing resource common/derived/atualizar.sql"));
    return file.readAll();
}

// ---- The refresh, made from the defining statements -------------------------
// Which changes reach which keys is read off each defining statement: its
// tables, and the equalities that join them, as a tree grown from the key's
// table. A change of a row of another table is noted (by its trigger) with
// the column that joins it toward the key's table; from there the keys are
// found through the same joins. A table whose changes could not reach the
// keys that way fails the refresh's making, so no path is ever forgotten.

struct JoinPair {
    QString mine, theirs; // columns: this alias's, the parent's
};

struct Hop {
    QString parent;
    QList<JoinPair> pairs;
};

struct Definition {
    QString table;                      // dre_venda
    QString root, key;                  // alias and column compared with k.chave
    QMap<QString, QString> tables;      // alias → schema.table
    QMap<QString, Hop> up;              // alias → its step toward the key's table
    QMap<QString, QStringList> columns; // alias → the columns the statement reads
};

// An alias's step, by reference into the map (a const QMap's [] gives a copy,
// and pointers into a copy would not outlive the statement).
const Hop& stepOf(const Definition& d, const QString& alias) {
    const auto it = d.up.constFind(alias);
    if (it == d.up.constEnd())
        throw Failure(QStringLiteral("derived tables: %1 joins %2 to nothing").arg(d.table, alias));
    return *it;
}

Definition readDefinition(const QString& statement) {
    Definition d;
    static const QRegularExpression into(QStringLiteral("^INSERT INTO talmo_fin\\.(dre_\\w+)"));
    static const QRegularExpression key(QStringLiteral("\\b(\\w+)\\.(\\w+) = k\\.chave\\b"));
    static const QRegularExpression table(QStringLiteral("\\b(?:FROM|JOIN)\\s+(talmo_\\w+\\.\\w+)\\s+(\\w+)"));
    static const QRegularExpression equal(QStringLiteral("\\b(\\w+)\\.(\\w+)\\s*=\\s*(\\w+)\\.(\\w+)\\b"));
    d.table = into.match(statement).captured(1);
    const QRegularExpressionMatch k = key.match(statement);
    if (d.table.isEmpty() || !k.hasMatch())
        throw Failure(QStringLiteral("derived tables: a defining statement without its table or key: ")
                      + statement.left(200));
    d.root = k.captured(1);
    d.key = k.captured(2);
    for (auto it = table.globalMatch(statement); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        d.tables.insert(m.captured(2), m.captured(1));
    }
    static const QRegularExpression column(QStringLiteral("\\b(\\w+)\\.(\\w+)\\b"));
    for (auto it = column.globalMatch(statement); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (d.tables.contains(m.captured(1)) && !d.columns[m.captured(1)].contains(m.captured(2)))
            d.columns[m.captured(1)] << m.captured(2);
    }
    struct Edge {
        QString a, colA, b, colB;
    };
    QList<Edge> edges;
    for (auto it = equal.globalMatch(statement); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (d.tables.contains(m.captured(1)) && d.tables.contains(m.captured(3)) && m.captured(1) != m.captured(3))
            edges.append({m.captured(1), m.captured(2), m.captured(3), m.captured(4)});
    }
    // Grown breadth first from the key's table: each alias's step is the
    // first alias it meets, with every equality between the two.
    QStringList queue{d.root};
    while (!queue.isEmpty()) {
        const QString parent = queue.takeFirst();
        for (const Edge& e : edges) {
            const bool forward = e.a == parent, backward = e.b == parent;
            const QString child = forward ? e.b : backward ? e.a : QString();
            if (child.isEmpty() || child == d.root || d.up.contains(child))
                continue;
            Hop hop{parent, {}};
            for (const Edge& f : edges) {
                if (f.a == child && f.b == parent)
                    hop.pairs.append({f.colA, f.colB});
                else if (f.b == child && f.a == parent)
                    hop.pairs.append({f.colB, f.colA});
            }
            d.up.insert(child, hop);
            queue << child;
        }
    }
    return d;
}

// The keys reached from a change noted with `column` of `alias`'s table: the
// statement that finds them, with %1 for its notes' table and %2 for their
// source's name. Empty when the noted value is the key itself.
QString keysFrom(const Definition& d, const QString& alias, const QString& column) {
    QString x = alias, col = column;
    QStringList joins, conditions;
    QString select;
    bool first = true;
    while (x != d.root) {
        const Hop& hop = stepOf(d, x);
        QString y = hop.parent;
        QList<JoinPair> pairs;
        if (first) { // the noted column of the changed table, not its other joins
            for (const JoinPair& p : hop.pairs)
                if (p.mine == col)
                    pairs.append(p);
        } else {
            pairs = hop.pairs;
        }
        // A value passed on unchanged through a table needs no row of it.
        while (y != d.root && pairs.size() == 1) {
            const JoinPair* next = nullptr;
            for (const JoinPair& p : stepOf(d, y).pairs)
                if (p.mine == pairs.front().theirs)
                    next = &p;
            if (!next)
                break;
            pairs = {{pairs.front().mine, next->theirs}};
            y = stepOf(d, y).parent;
        }
        if (first) {
            first = false;
            if (y == d.root && pairs.size() == 1 && pairs.front().theirs == d.key)
                return QString(); // the key itself
            // Start from the table the noted value leads to.
            x = y;
            col = pairs.front().theirs;
            joins << QStringLiteral("%1 %2").arg(d.tables[x], x);
            conditions << QStringLiteral("%1.%2 = p.chave").arg(x, col);
            continue;
        }
        bool intoKey = false;
        for (const JoinPair& p : pairs)
            if (y == d.root && p.theirs == d.key) {
                select = QStringLiteral("%1.%2").arg(x, p.mine);
                intoKey = true;
            }
        if (intoKey)
            break;
        joins << QStringLiteral("%1 %2").arg(d.tables[y], y);
        for (const JoinPair& p : pairs)
            conditions << QStringLiteral("%1.%2 = %3.%4").arg(y, p.theirs, x, p.mine);
        x = y;
    }
    if (select.isEmpty())
        select = QStringLiteral("%1.%2").arg(d.root, d.key);
    return QStringLiteral("SELECT %1\n  FROM %2 p\n CROSS JOIN %3\n WHERE p.fonte IN (%4) AND %5")
        .arg(select, QStringLiteral("%1"), joins.join(QStringLiteral("\n CROSS JOIN ")), QStringLiteral("%2"),
             conditions.join(QStringLiteral("\n   AND ")));
}

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names)
        quoted << u'\'' + n + u'\'';
    return quoted.join(QStringLiteral(", "));
}

// The statements before a defining one: its noted keys into dre_chave and
// their rows away.
QString keySearch(const Definition& d, const QList<Source>& sources) {
    QMap<QString, QStringList> direct;                // notes' schema → sources noting the key
    QMap<QString, QStringList> whole;                 // notes' schema → sources that take every key
    QMap<QPair<QString, QString>, QStringList> paths; // (schema, statement) → sources
    whole[QStringLiteral("talmo_fin")] << d.table;    // the table itself noted whole
    for (auto it = d.tables.constBegin(); it != d.tables.constEnd(); ++it) {
        const QString& alias = it.key();
        const Source* s = nullptr;
        for (const Source& candidate : sources)
            if (candidate.qualified() == it.value())
                s = &candidate;
        if (!s)
            throw Failure(
                QStringLiteral("derived tables: %1 reads %2, which no trigger watches").arg(d.table, it.value()));
        const QString& schema = s->schema;
        bool reached = false;
        for (const Note& n : s->notes) {
            const QString& fonte = n.fonte;
            if (n.key.isEmpty()) { // a small code table: every key
                if (!whole[schema].contains(fonte))
                    whole[schema] << fonte;
                reached = true;
                continue;
            }
            const QString& column = n.key;
            if (alias == d.root) {
                if (column == d.key) {
                    direct[schema] << fonte;
                    reached = true;
                }
                continue;
            }
            bool joins = false; // stepOf refuses an alias joined to nothing
            for (const JoinPair& p : stepOf(d, alias).pairs)
                joins = joins || p.mine == column;
            if (!joins)
                continue;
            reached = true;
            const QString path = keysFrom(d, alias, column);
            if (path.isEmpty()) {
                if (!direct[schema].contains(fonte))
                    direct[schema] << fonte;
            } else if (!paths[{schema, path}].contains(fonte)) {
                paths[{schema, path}] << fonte;
            }
        }
        if (!reached)
            throw Failure(QStringLiteral("derived tables: no note of %1 reaches the keys of %2 (alias %3)")
                              .arg(it.value(), d.table, alias));
    }
    QStringList parts;
    for (auto it = direct.constBegin(); it != direct.constEnd(); ++it)
        parts << QStringLiteral("SELECT p.chave FROM %1.dre_pendente p\n WHERE p.fonte IN (%2) AND p.chave IS NOT NULL")
                     .arg(it.key(), quotedList(it.value()));
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it)
        parts << it.key().second.arg(it.key().first + QStringLiteral(".dre_pendente"), quotedList(it.value()));
    QStringList any;
    for (auto it = whole.constBegin(); it != whole.constEnd(); ++it)
        any << QStringLiteral("SELECT 1 FROM %1.dre_pendente p WHERE p.fonte IN (%2)")
                   .arg(it.key(), quotedList(it.value()));
    parts << QStringLiteral("SELECT %1.%2\n  FROM (%3 LIMIT 1) marca\n CROSS JOIN %4 %1")
                 .arg(d.root, d.key, any.join(QStringLiteral("\n        UNION ALL\n        ")), d.tables[d.root]);
    // Rows whose sources are gone, when the table is remade whole.
    parts << QStringLiteral("SELECT d.%1\n  FROM (SELECT 1 FROM talmo_fin.dre_pendente p WHERE p.fonte = '%2' LIMIT 1) "
                            "marca\n CROSS JOIN talmo_fin.%2 d")
                 .arg(d.key, d.table);
    return QStringLiteral("DELETE FROM dre_chave;\nINSERT INTO dre_chave (chave)\n%1;\n"
                          "DELETE FROM talmo_fin.%2 WHERE %3 IN (SELECT chave FROM dre_chave);\n")
        .arg(parts.join(QStringLiteral("\nUNION\n")), d.table, d.key);
}

// A defining statement names every column with its table's alias: the
// columns an update must change to be noted are read off those names, so a
// bare name would be a column whose changes go unnoticed.
void refuseBareColumns(const Definition& d, const QString& statement) {
    // SQL's own words and type names, in any case; every other name is a column
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w : {"SELECT",   "FROM",    "JOIN",    "LEFT",   "RIGHT",   "FULL",      "INNER", "OUTER",
                              "CROSS",    "ON",      "USING",   "AND",    "OR",      "WHERE",     "IN",    "NOT",
                              "IS",       "NULL",    "CASE",    "WHEN",   "THEN",    "ELSE",      "END",   "AS",
                              "DISTINCT", "ALL",     "BETWEEN", "LIKE",   "ESCAPE",  "UNION",     "GROUP", "BY",
                              "ORDER",    "ASC",     "DESC",    "HAVING", "LIMIT",   "TRUE",      "FALSE", "INTEGER",
                              "BIGINT",   "NUMERIC", "REAL",    "TEXT",   "VARCHAR", "TIMESTAMP", "DATE",  "DRE_CHAVE"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    QString text = statement.mid(statement.indexOf(QStringLiteral("\nSELECT ")));
    static const QRegularExpression literal(QStringLiteral("'[^']*'|--[^\n]*"));
    text.remove(literal);
    static const QRegularExpression name(QStringLiteral("(?<![\\w.])([A-Za-z_]\\w*)(?![\\w.])(?!\\s*\\()"));
    QStringList bare;
    for (auto it = name.globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured(1);
        if (!words.contains(word.toUpper()) && !d.tables.contains(word) && word != QLatin1String("k")
            && !bare.contains(word))
            bare << word;
    }
    if (!bare.isEmpty())
        throw Failure(QStringLiteral("derived tables: %1 names %2 without its table's alias")
                          .arg(d.table, bare.join(QStringLiteral(", "))));
}

// The defining statements of a script, with the comment lines before each.
struct Chunk {
    QString comment, statement;
};

QList<Chunk> chunksOf(const QByteArray& script) {
    QList<Chunk> out;
    for (const QString& chunk : QString::fromUtf8(script).split(QStringLiteral(";\n"))) {
        if (chunk.trimmed().isEmpty())
            continue;
        QStringList lines = chunk.split(u'\n');
        QStringList comment;
        while (!lines.isEmpty()
               && (lines.front().startsWith(QStringLiteral("--")) || lines.front().trimmed().isEmpty()))
            comment << lines.takeFirst();
        out.append({comment.join(u'\n'), lines.join(u'\n')});
    }
    return out;
}

bool isDefinition(const QString& statement) {
    return statement.startsWith(QStringLiteral("INSERT INTO talmo_fin.dre_"));
}

// What each source table's triggers note, read off the defining statements:
// the key's own table notes the key; another table the column that joins it
// toward the key's table; a small code table every key. An update is noted
// when it changes a column some statement reads.
QList<Source> sourcesOf(const QList<Definition>& definitions) {
    static const QRegularExpression keyColumn(QStringLiteral("^(codigo|sequencial|id)_\\w+$"));
    QStringList schemas;
    for (const char* table : kPendingTables)
        schemas << QString::fromLatin1(table).section(u'.', 0, 0);
    QList<Source> out;
    for (const Definition& d : definitions) {
        for (auto it = d.tables.constBegin(); it != d.tables.constEnd(); ++it) {
            const QString& alias = it.key();
            const QString& qualified = it.value();
            if (!schemas.contains(qualified.section(u'.', 0, 0)))
                throw Failure(
                    QStringLiteral("derived tables: %1 reads %2, whose schema keeps no notes").arg(d.table, qualified));
            Source* s = nullptr;
            for (Source& candidate : out)
                if (candidate.qualified() == qualified)
                    s = &candidate;
            if (!s) {
                out.append({qualified.section(u'.', 0, 0), qualified.section(u'.', 1), {}, {}});
                s = &out.last();
            }
            const bool whole = kWholeTables.contains(qualified);
            QString key; // empty for a small code table: every key
            if (!whole && alias == d.root) {
                key = d.key;
                s->keyed = true;
            } else if (!whole) {
                // the first equality toward the key's table on a key column
                // (notes hold integers; a composite join is reached by one part)
                const Hop& hop = stepOf(d, alias);
                for (const JoinPair& p : hop.pairs)
                    if (key.isEmpty() && keyColumn.match(p.mine).hasMatch())
                        key = p.mine;
                if (key.isEmpty())
                    throw Failure(QStringLiteral("derived tables: %1 joins %2 (%3) on no key column a note could carry")
                                      .arg(d.table, qualified, alias));
            }
            bool known = false;
            for (const Note& n : s->notes)
                known = known || n.key == key;
            if (!known)
                s->notes.append({QString(), key});
            for (const QString& c : d.columns.value(alias))
                if (!s->watched.contains(c))
                    s->watched << c;
        }
    }
    // Each note named after its table, and after its column too when the
    // table notes more than one.
    for (Source& s : out) {
        std::sort(s.notes.begin(), s.notes.end(), [](const Note& a, const Note& b) { return a.key < b.key; });
        for (Note& n : s.notes)
            n.fonte = s.notes.size() == 1 ? s.table : s.table + u'.' + n.key;
        for (const Note& n : s.notes)
            if (!n.key.isEmpty() && !s.watched.contains(n.key))
                s.watched << n.key;
        s.watched.sort();
    }
    return out;
}

QList<Definition> definitionsOf(const QList<Chunk>& chunks) {
    QList<Definition> out;
    for (const Chunk& c : chunks)
        if (isDefinition(c.statement)) {
            out << readDefinition(c.statement);
            refuseBareColumns(out.last(), c.statement);
        }
    return out;
}

const QList<Source>& sources() {
    static const QList<Source> list = sourcesOf(definitionsOf(chunksOf(definitionScript())));
    return list;
}

} // namespace

QByteArray refreshFromDefinitions(const QByteArray& definitions) {
    const QList<Chunk> chunks = chunksOf(definitions);
    const QList<Definition> read = definitionsOf(chunks);
    const QList<Source> watched = sourcesOf(read);
    QString out;
    qsizetype next = 0;
    for (const Chunk& c : chunks) {
        if (!c.comment.isEmpty())
            out += c.comment + u'\n';
        if (isDefinition(c.statement))
            out += keySearch(read.at(next++), watched);
        out += c.statement + QStringLiteral(";\n");
    }
    return out.toUtf8();
}

namespace {

// The refresh: each defining statement after the statements that find its
// noted keys and take their rows away.
QByteArray refreshScript() {
    static const QByteArray script = refreshFromDefinitions(definitionScript());
    return script;
}

// The derived tables, as the refresh script names them.
QStringList derivedTables() {
    QStringList tables;
    static const QRegularExpression insert(QStringLiteral("INSERT INTO (talmo_fin\\.dre_\\w+)"));
    for (auto it = insert.globalMatch(QString::fromUtf8(refreshScript())); it.hasNext();)
        tables << it.next().captured(1);
    return tables;
}

// The refresh as it runs: when every derived table is to be remade whole (an
// installation, a TRUNCATE, a load), the key notes are moot and go first, so
// that a load of millions of rows does not map each of its notes to keys.
QByteArray refreshWithPrelude() {
    QStringList whole;
    for (const QString& table : derivedTables())
        whole << QStringLiteral("EXISTS (SELECT 1 FROM talmo_fin.dre_pendente WHERE fonte = '%1' AND chave IS NULL)")
                     .arg(table.section(u'.', 1));
    const QString all = whole.join(QStringLiteral(" AND "));
    QString prelude;
    for (const char* table : kPendingTables)
        prelude += QStringLiteral("DELETE FROM %1 WHERE %2 AND fonte NOT LIKE 'dre!_%' ESCAPE '!';\n")
                       .arg(QLatin1String(table), all);
    return prelude.toUtf8() + refreshScript();
}

// The refresh in parts: the prelude, then per derived table the statements
// that make its noted keys anew and, beside them, the same table made whole
// (its rows away, and the defining statement without the keys: one pass
// instead of a probe per key), for when it is noted whole; then the rest.
// A table noted whole that holds rows is compared with its defining
// statement instead, and only the keys whose rows differ are made anew: a
// code table edited or a schema upgraded changes few rows, and rewriting a
// table with its indexes costs several times reading it.
struct RefreshPart {
    QString table;       // "dre_venda"; empty for the prelude and the end
    QStringList byKeys;  // statements
    QStringList whole;   // statements
    QString key;         // the derived table's key column
    QStringList columns; // its columns, as the defining statement fills them
    QString select;      // the defining statement over every key
    QStringList apply;   // the rows of the keys in dre_chave away, and made anew
};

QList<RefreshPart> refreshParts() {
    QList<RefreshPart> parts(1);
    static const QRegularExpression insertInto(QStringLiteral("^INSERT INTO talmo_fin\\.(dre_\\w+)"));
    static const QRegularExpression byKey(QStringLiteral("\\n\\s*AND [\\w.]+ = k\\.chave"));
    for (const QString& raw : QString::fromUtf8(refreshWithPrelude()).split(QStringLiteral(";\n"))) {
        QString statement = raw.trimmed();
        // comments of their own lines go with the statement after them
        while (statement.startsWith(QStringLiteral("--")))
            statement = statement.section(u'\n', 1).trimmed();
        if (statement.isEmpty())
            continue;
        if (statement.startsWith(QStringLiteral("DELETE FROM dre_chave")) && !parts.last().byKeys.isEmpty())
            parts.append(RefreshPart{}); // the next table's part, or the end
        parts.last().byKeys << statement;
        const QRegularExpressionMatch m = insertInto.match(statement);
        if (m.hasMatch()) {
            RefreshPart& part = parts.last();
            part.table = m.captured(1);
            QString all = statement;
            all.replace(QStringLiteral("FROM dre_chave k\n  CROSS JOIN "), QStringLiteral("FROM "));
            all.remove(byKey);
            part.whole = {QStringLiteral("DELETE FROM talmo_fin.") + part.table, all};
            static const QRegularExpression rowsAway(
                QStringLiteral("^DELETE FROM talmo_fin\\.dre_\\w+ WHERE (\\w+) IN \\(SELECT chave FROM dre_chave\\)$"));
            static const QRegularExpression columnList(QStringLiteral("^INSERT INTO talmo_fin\\.dre_\\w+\\s*\\(([^)]*)\\)\\s*"));
            const QRegularExpressionMatch away = rowsAway.match(part.byKeys.value(part.byKeys.size() - 2));
            const QRegularExpressionMatch list = columnList.match(all);
            if (!away.hasMatch() || !list.hasMatch())
                throw Failure(QStringLiteral("derived tables: the refresh of %1 is not in its usual form").arg(part.table));
            part.key = away.captured(1);
            for (const QString& column : list.captured(1).split(u','))
                part.columns << column.trimmed();
            part.select = all.mid(list.capturedLength());
            part.apply = part.byKeys.mid(part.byKeys.size() - 2);
            if (!part.columns.contains(part.key))
                throw Failure(QStringLiteral("derived tables: %1 does not hold its key %2").arg(part.table, part.key));
            parts.append(RefreshPart{});
        }
    }
    return parts;
}

// The refresh as PostgreSQL runs it: the planner learns how many keys each
// table has to make anew (a handful after a day's work, all of them after an
// installation) before it plans the statements that use them.
QString postgresRefreshBody() {
    auto copies = [](QString statement) {
        for (const char* table : kPendingTables)
            statement.replace(QLatin1String(table), noteCopy(QLatin1String(table)));
        return statement;
    };
    QString body;
    for (const RefreshPart& part : refreshParts()) {
        QString byKeys;
        for (const QString& statement : part.byKeys) {
            byKeys += copies(statement) + QStringLiteral(";\n");
            if (statement.contains(QStringLiteral("INSERT INTO dre_chave")))
                byKeys += QStringLiteral("ANALYZE dre_chave;\n");
        }
        if (part.table.isEmpty()) {
            body += byKeys;
            continue;
        }
        // A table made whole is analysed at once only when its rows moved as
        // much as autovacuum's own rule asks (filled at an installation, a
        // source emptied, most keys mended): with about the rows it had, its
        // statistics still hold, and autovacuum sees the change soon enough.
        // Holding rows, the table is compared with its defining statement, and
        // the keys whose rows differ in number or in any value are made anew;
        // empty, it is filled.
        const QString columns = part.columns.join(QStringLiteral(", "));
        // When the keys that differ are many (a third of the rows the
        // statistics count), making them one by one costs more than making
        // the table whole, which it then is.
        const QString changed =
            QStringLiteral("DELETE FROM dre_chave;\n"
                           "INSERT INTO dre_chave (chave)\nSELECT DISTINCT x.%1\n"
                           "  FROM (SELECT %2, 1 AS dre_lado FROM talmo_fin.%3\n"
                           "        UNION ALL\n"
                           "        SELECT n.*, -1 FROM (%4) n) x\n"
                           " GROUP BY %2\nHAVING sum(x.dre_lado) <> 0;\n"
                           "GET DIAGNOSTICS linhas = ROW_COUNT;\n"
                           "IF linhas * 3 > antes THEN\n%7;\n%8;\nGET DIAGNOSTICS linhas = ROW_COUNT;\n"
                           "ELSE\n"
                           "ANALYZE dre_chave;\n%5;\nGET DIAGNOSTICS apagadas = ROW_COUNT;\n%6;\n"
                           "GET DIAGNOSTICS linhas = ROW_COUNT;\nlinhas := linhas + apagadas;\n"
                           "END IF;\n")
                .arg(part.key, columns, part.table, copies(part.select), copies(part.apply.at(0)),
                     copies(part.apply.at(1)), copies(part.whole.at(0)), copies(part.whole.at(1)));
        body += QStringLiteral("IF EXISTS (SELECT 1 FROM %1 WHERE fonte = '%2' AND chave IS NULL) THEN\n"
                               "SELECT reltuples INTO antes FROM pg_class WHERE oid = 'talmo_fin.%2'::regclass;\n"
                               "IF EXISTS (SELECT 1 FROM talmo_fin.%2) THEN\n%3"
                               "ELSE\n%4;\n"
                               "GET DIAGNOSTICS linhas = ROW_COUNT;\n"
                               "linhas := abs(linhas - antes);\n"
                               "END IF;\n"
                               "IF antes < 0 OR linhas > 50 + 0.1 * antes THEN ANALYZE talmo_fin.%2; "
                               "END IF;\n"
                               "ELSE\n%5END IF;\n")
                    .arg(noteCopy(QStringLiteral("talmo_fin.dre_pendente")), part.table, changed,
                         copies(part.whole.at(1)), byKeys);
    }
    return body;
}

// Whether a statement gives a row (its errors thrown as the database's).
bool hasRow(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), QString::number(rc));
    return rc == SQLITE_ROW;
}

// A column's affinity, by SQLite's rules on its declared type; only what
// turns an integer into a real or back matters here.
enum class Affinity { Real, Integer, Other };

Affinity affinityOf(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"))
        || t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Other;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Integer; // NUMERIC: a real with an integer's value is kept as that integer
}

// The current row as the table holds it (or would, once stored: a value about
// to be stored takes its column's affinity first), in bytes: each value its
// storage class and its exact content, so that two rows are equal exactly
// when every stored value is (a real by its bits: -0 is not 0 here).
void storedRow(sqlite3_stmt* st, const std::vector<Affinity>& affinity, bool convert, std::string& out) {
    out.clear();
    auto put = [&out](const void* data, size_t size) { out.append(static_cast<const char*>(data), size); };
    for (int i = 0; i < int(affinity.size()); ++i) {
        int type = sqlite3_column_type(st, i);
        sqlite3_int64 integer = 0;
        double real = 0;
        if (type == SQLITE_INTEGER) {
            integer = sqlite3_column_int64(st, i);
            if (convert && affinity[size_t(i)] == Affinity::Real) {
                type = SQLITE_FLOAT;
                real = double(integer);
            }
        } else if (type == SQLITE_FLOAT) {
            real = sqlite3_column_double(st, i);
            if (convert && affinity[size_t(i)] == Affinity::Integer && real >= -9.0e15 && real <= 9.0e15
                && double(sqlite3_int64(real)) == real) {
                type = SQLITE_INTEGER;
                integer = sqlite3_int64(real);
            }
        }
        out.push_back(char(type));
        switch (type) {
        case SQLITE_INTEGER: put(&integer, sizeof integer); break;
        case SQLITE_FLOAT: put(&real, sizeof real); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, i))
                                                   : sqlite3_column_blob(st, i);
            const int size = sqlite3_column_bytes(st, i);
            put(&size, sizeof size);
            put(data, size_t(size));
            break;
        }
        default: break;
        }
    }
}

// The keys whose rows in the derived table differ from those its defining
// statement makes now (in number or in any stored value), into dre_chave:
// both read in the order of the key and compared key by key, so that the
// memory is one key's rows. Any doubt (a text where a number was) counts as
// a difference, which only costs the rewrite of that key. False when a key
// is not an integer, as the refresh never writes one, or when a third of the
// keys or more differ (made one by one, they would cost more): the table is
// then made whole.
bool sqliteChangedKeys(sqlite3* db, const RefreshPart& part) {
    auto fail = [db](int rc) {
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), QString::number(rc));
    };
    auto prepare = [&](const QString& sql) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            fail(rc);
        }
        return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(st, sqlite3_finalize);
    };
    QMap<QString, Affinity> declared;
    {
        auto info = prepare(QStringLiteral("PRAGMA talmo_fin.table_info(%1)").arg(part.table));
        while (sqlite3_step(info.get()) == SQLITE_ROW)
            declared[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)))] =
                affinityOf(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2))));
    }
    std::vector<Affinity> affinity;
    for (const QString& column : part.columns)
        affinity.push_back(declared.value(column, Affinity::Other));
    const int n = int(part.columns.size());
    const int keyAt = int(part.columns.indexOf(part.key));
    const QString order = QStringLiteral("\n ORDER BY %1").arg(keyAt + 1);
    auto stored = prepare(QStringLiteral("SELECT %1 FROM talmo_fin.%2").arg(part.columns.join(QStringLiteral(", ")),
                                                                             part.table)
                          + order);
    auto made = prepare(part.select + order);
    if (sqlite3_column_count(made.get()) != n)
        throw Failure(QStringLiteral("derived tables: the statement of %1 makes %2 columns for %3")
                          .arg(part.table)
                          .arg(sqlite3_column_count(made.get()))
                          .arg(n));
    runSqliteScript(db, "DELETE FROM dre_chave", QStringLiteral("atualizar_derivados"));
    auto note = prepare(QStringLiteral("INSERT INTO dre_chave (chave) VALUES (?)"));

    // Each side as a cursor over its rows, with the rows of the key at hand
    // (their buffers kept from key to key).
    struct Side {
        sqlite3_stmt* st;
        bool convert;
        bool atEnd = false;
        std::vector<std::string> rows;
        size_t count = 0;
    };
    auto step = [&](Side& side) {
        const int rc = sqlite3_step(side.st);
        if (rc == SQLITE_DONE)
            side.atEnd = true;
        else if (rc != SQLITE_ROW)
            fail(rc);
    };
    auto integerKey = [&](const Side& side) {
        return side.atEnd || sqlite3_column_type(side.st, keyAt) == SQLITE_INTEGER;
    };
    auto keyOf = [&](const Side& side) { return sqlite3_column_int64(side.st, keyAt); };
    auto rowsOf = [&](Side& side, sqlite3_int64 key) {
        side.count = 0;
        while (!side.atEnd && sqlite3_column_type(side.st, keyAt) == SQLITE_INTEGER && keyOf(side) == key) {
            if (side.count == side.rows.size())
                side.rows.emplace_back();
            storedRow(side.st, affinity, side.convert, side.rows[side.count++]);
            step(side);
        }
        std::sort(side.rows.begin(), side.rows.begin() + std::ptrdiff_t(side.count));
    };
    Side old{stored.get(), false, false, {}, 0};
    Side now{made.get(), true, false, {}, 0};
    step(old);
    step(now);
    qint64 keys = 0, differing = 0;
    while (!old.atEnd || !now.atEnd) {
        ++keys;
        if (!integerKey(old) || !integerKey(now))
            return false;
        sqlite3_int64 key = 0;
        if (old.atEnd)
            key = keyOf(now);
        else if (now.atEnd)
            key = keyOf(old);
        else
            key = std::min(keyOf(old), keyOf(now));
        rowsOf(old, key);
        rowsOf(now, key);
        if (old.count != now.count
            || !std::equal(old.rows.begin(), old.rows.begin() + std::ptrdiff_t(old.count), now.rows.begin())) {
            ++differing;
            sqlite3_bind_int64(note.get(), 1, key);
            const int rc = sqlite3_step(note.get());
            if (rc != SQLITE_DONE)
                fail(rc);
            sqlite3_reset(note.get());
        }
    }
    return differing * 3 < keys;
}

// The same on SQLite, run statement by statement on the connection.
void runSqliteRefresh(sqlite3* db) {
    static const QList<RefreshPart> parts = refreshParts();
    for (const RefreshPart& part : parts) {
        const QByteArray table = part.table.toUtf8();
        const bool whole = !part.table.isEmpty()
                           && hasRow(db, "SELECT 1 FROM talmo_fin.dre_pendente WHERE fonte = '" + table
                                             + "' AND chave IS NULL LIMIT 1");
        QStringList statements = whole ? part.whole : part.byKeys;
        if (whole && hasRow(db, "SELECT 1 FROM talmo_fin." + table + " LIMIT 1") && sqliteChangedKeys(db, part))
            statements = part.apply;
        runSqliteScript(db, (statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toUtf8(),
                        QStringLiteral("atualizar_derivados"));
    }
}

// The column sets that identify a row of an SQLite table: its primary key and
// each unique index. REPLACE removes the rows that share one of them with the
// new row, and fires no delete trigger for them (recursive triggers are off in
// other programs' connections).
QList<QStringList> sqliteRowIdentities(sqlite3* db, const Source& s) {
    auto column = [](sqlite3_stmt* st, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
    };
    auto pragma = [&](const QString& sql, const std::function<void(sqlite3_stmt*)>& each) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                each(st);
        sqlite3_finalize(st);
    };
    const QString& schema = s.schema;
    QList<QStringList> out;
    QStringList pk;
    pragma(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, s.table), [&](sqlite3_stmt* st) {
        if (sqlite3_column_int(st, 5) > 0)
            pk << column(st, 1);
    });
    if (!pk.isEmpty())
        out << pk;
    QStringList unique;
    pragma(QStringLiteral("PRAGMA %1.index_list(%2)").arg(schema, s.table), [&](sqlite3_stmt* st) {
        if (sqlite3_column_int(st, 2) == 1 && column(st, 3) != QLatin1String("pk"))
            unique << column(st, 1);
    });
    for (const QString& index : unique) {
        QStringList columns;
        pragma(QStringLiteral("PRAGMA %1.index_info(%2)").arg(schema, index),
               [&](sqlite3_stmt* st) { columns << column(st, 2); });
        if (!columns.isEmpty() && !columns.contains(QString()))
            out << columns;
    }
    return out;
}

QString sqliteTriggers(const Source& s, const QList<QStringList>& identities) {
    const QString& table = s.table;
    const QString name = QStringLiteral("%1.dre_%2_").arg(s.schema, table);
    auto note = [&](const char* row) {
        QString sql;
        for (const Note& n : s.notes) {
            const QString key =
                !n.key.isEmpty() ? QStringLiteral("%1.%2").arg(QLatin1String(row), n.key) : QStringLiteral("NULL");
            sql += QStringLiteral(" INSERT INTO dre_pendente (fonte, chave) VALUES ('%1', %2);").arg(n.fonte, key);
        }
        return sql;
    };
    // An update notes the old keys and, when they changed, the new ones.
    QString updated = note("OLD");
    for (const Note& n : s.notes)
        if (!n.key.isEmpty())
            updated +=
                QStringLiteral(" INSERT INTO dre_pendente (fonte, chave) SELECT '%1', NEW.%2 WHERE NEW.%2 IS NOT "
                               "OLD.%2;")
                    .arg(n.fonte, n.key);
    // A table is read through at least the column that joins it: the list is
    // never empty.
    const QString updateOf = QStringLiteral(" OF ") + s.watched.join(QStringLiteral(", "));
    QStringList changed;
    for (const QString& column : s.watched)
        changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
    const QString when = QStringLiteral(" WHEN ") + changed.join(QStringLiteral(" OR "));
    QString sql;
    for (const char* suffix : kSqliteTriggerSuffixes)
        sql += QStringLiteral("DROP TRIGGER IF EXISTS %1%2;\n").arg(name, QLatin1String(suffix));
    sql += QStringLiteral("CREATE TRIGGER %1ins AFTER INSERT ON %2 BEGIN%3 END;\n").arg(name, table, note("NEW"));
    sql += QStringLiteral("CREATE TRIGGER %1del AFTER DELETE ON %2 BEGIN%3 END;\n").arg(name, table, note("OLD"));
    sql += QStringLiteral("CREATE TRIGGER %1upd AFTER UPDATE%2 ON %3%4 BEGIN%5 END;\n")
               .arg(name, updateOf, table, when, updated);
    // Before a row goes in, the rows REPLACE would remove for it.
    QStringList same;
    for (const QStringList& identity : identities) {
        QStringList equal;
        for (const QString& column : identity)
            equal << QStringLiteral("o.%1 = NEW.%1").arg(column);
        same << QStringLiteral("(") + equal.join(QStringLiteral(" AND ")) + u')';
    }
    QString replaced;
    for (const Note& n : s.notes) {
        const QString key = !n.key.isEmpty() ? QStringLiteral("o.%1").arg(n.key) : QStringLiteral("NULL");
        replaced +=
            QStringLiteral(" INSERT INTO dre_pendente (fonte, chave) SELECT '%1', %2 FROM %3 o WHERE %4;")
                .arg(n.fonte, key, table, same.isEmpty() ? QStringLiteral("0") : same.join(QStringLiteral(" OR ")));
    }
    sql += QStringLiteral("CREATE TRIGGER %1rep BEFORE INSERT ON %2 BEGIN%3 END;\n").arg(name, table, replaced);
    return sql;
}

// The notes of one table's changed rows as static statements, so that the
// server plans them once per session instead of at every write.
QString postgresNoteFunction(const Source& s, const QString& function) {
    const QString pending = QStringLiteral("%1.dre_pendente").arg(s.schema);
    auto keyOf = [](const Note& n) { return !n.key.isEmpty() ? n.key : QStringLiteral("NULL::bigint"); };
    QString inserted, deleted, updated;
    for (const Note& n : s.notes) {
        const QString& fonte = n.fonte;
        inserted += QStringLiteral("    INSERT INTO %1 (fonte, chave) SELECT DISTINCT '%2', %3 FROM novas;\n")
                        .arg(pending, fonte, keyOf(n));
        deleted += QStringLiteral("    INSERT INTO %1 (fonte, chave) SELECT DISTINCT '%2', %3 FROM antigas;\n")
                       .arg(pending, fonte, keyOf(n));
        if (s.keyed) {
            updated += QStringLiteral("    INSERT INTO %1 (fonte, chave) SELECT '%2', %3 FROM antigas UNION SELECT "
                                      "'%2', %3 FROM novas;\n")
                           .arg(pending, fonte, keyOf(n));
        } else {
            // only rows whose watched columns changed: the rows the old and
            // the new sides do not hold alike (one grouping is cheaper for a
            // writer than two EXCEPTs)
            const QString columns = s.watched.join(QStringLiteral(", "));
            updated +=
                QStringLiteral("    INSERT INTO %1 (fonte, chave) SELECT DISTINCT '%2', %3 FROM (SELECT 0 AS dre_lado, "
                               "%4 FROM antigas UNION ALL SELECT 1, %4 FROM novas) m GROUP BY %4 HAVING "
                               "count(*) FILTER (WHERE dre_lado = 0) <> count(*) FILTER (WHERE dre_lado = 1);\n")
                    .arg(pending, fonte, keyOf(n), columns);
        }
    }
    // SECURITY DEFINER: a writer needs no right on the notes.
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger\n"
                          "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $nota$\n"
                          "BEGIN\n"
                          "  IF TG_OP = 'INSERT' THEN\n%2"
                          "  ELSIF TG_OP = 'DELETE' THEN\n%3"
                          "  ELSE\n%4"
                          "  END IF;\n"
                          "  RETURN NULL;\n"
                          "END $nota$;\n")
        .arg(function, inserted, deleted, updated);
}

QString postgresTriggers(const Source& s) {
    const QString target = QStringLiteral("%1.%2").arg(s.schema, s.table);
    const QString function = QStringLiteral("talmo.dre_nota_%1_%2").arg(s.schema.mid(6), s.table);
    QString sql;
    for (const char* name : kPostgresTriggers)
        sql += QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2;\n").arg(QLatin1String(name), target);
    sql += postgresNoteFunction(s, function);
    sql += QStringLiteral("CREATE TRIGGER dre_ins AFTER INSERT ON %1 REFERENCING NEW TABLE AS novas "
                          "FOR EACH STATEMENT EXECUTE FUNCTION %2();\n")
               .arg(target, function);
    sql += QStringLiteral("CREATE TRIGGER dre_del AFTER DELETE ON %1 REFERENCING OLD TABLE AS antigas "
                          "FOR EACH STATEMENT EXECUTE FUNCTION %2();\n")
               .arg(target, function);
    sql += QStringLiteral("CREATE TRIGGER dre_upd AFTER UPDATE ON %1 REFERENCING OLD TABLE AS antigas "
                          "NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION %2();\n")
               .arg(target, function);
    // TRUNCATE has no rows to name: every derived table is made anew.
    sql += QStringLiteral("CREATE TRIGGER dre_truncate AFTER TRUNCATE ON %1 "
                          "FOR EACH STATEMENT EXECUTE FUNCTION talmo.dre_tudo();\n")
               .arg(target);
    // Restores and replication write with session_replication_role = replica,
    // where ordinary triggers stay silent: these fire whatever the role.
    QStringList always;
    for (const char* name : kPostgresTriggers)
        always << QStringLiteral("ENABLE ALWAYS TRIGGER %1").arg(QLatin1String(name));
    sql += QStringLiteral("ALTER TABLE %1 %2;\n").arg(target, always.join(QStringLiteral(", ")));
    return sql;
}

// talmo.derivados_estado(): empty when every trigger that notes changes is
// there and fires always; else the missing or silenced ones, for the run to
// say why it read the tables.
QString postgresStateFunction() {
    QStringList expected;
    for (const Source& s : sources())
        for (const char* name : kPostgresTriggers)
            expected << QStringLiteral("('%1.%2', '%3')").arg(s.schema, s.table, QLatin1String(name));
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION talmo.derivados_estado() RETURNS text\n"
               "LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $est$\n"
               "SELECT CASE WHEN EXISTS (SELECT 1 FROM talmo_adm.configuracao WHERE chave = 'derivado.desligado') "
               "THEN 'desligado' ELSE (\n"
               "SELECT COALESCE(string_agg(e.alvo || ' ' || e.gatilho || CASE WHEN t.oid IS NULL THEN ' ausente' "
               "ELSE ' desativado' END, ', ' ORDER BY e.alvo, e.gatilho), '')\n"
               "  FROM (VALUES %1) e (alvo, gatilho)\n"
               "  LEFT JOIN pg_trigger t ON t.tgrelid = to_regclass(e.alvo) AND t.tgname = e.gatilho\n"
               " WHERE t.oid IS NULL OR t.tgenabled <> 'A') END\n"
               "$est$;\n")
        .arg(expected.join(QStringLiteral(", ")));
}

void exec(QSqlDatabase& db, const QString& sql, const QString& what) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        const QSqlError error = query.lastError();
        throw DatabaseError(what + QStringLiteral(": ") + error.databaseText().trimmed(), error.nativeErrorCode(),
                            sql.left(300));
    }
}

void atualizarDerivados(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3* db = sqlite3_context_db_handle(context);
    try {
        bool pending = false;
        for (const char* table : kPendingTables)
            pending = hasRow(db, QByteArray("SELECT 1 FROM ") + table + " LIMIT 1") || pending;
        if (!pending) {
            sqlite3_result_int(context, 0);
            return;
        }
        runSqliteScript(db, "SAVEPOINT dre_atualizar", QStringLiteral("atualizar_derivados"));
        try {
            runSqliteRefresh(db);
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK TO dre_atualizar; RELEASE dre_atualizar", nullptr, nullptr, nullptr);
            throw;
        }
        runSqliteScript(db, "RELEASE dre_atualizar", QStringLiteral("atualizar_derivados"));
        sqlite3_result_int(context, 1);
    } catch (const DatabaseError& e) {
        sqlite3_result_error(context, e.what(), -1);
        // A writer's lock stays a lock for the caller, which says so in its words.
        const int code = e.code().toInt();
        // So does a read-only file, for which the run reads the tables instead.
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED || (code & 0xff) == SQLITE_READONLY)
            sqlite3_result_error_code(context, code & 0xff);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

// derivados_estado(): empty when every trigger that notes changes is there;
// else the missing ones (an SQLite trigger cannot be disabled, only lost, as
// in a table rebuilt by hand).
void derivadosEstado(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3* db = sqlite3_context_db_handle(context);
    {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM talmo_adm.configuracao WHERE chave = 'derivado.desligado'", -1,
                                    &statement, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (rc == SQLITE_ROW) {
            sqlite3_result_text(context, "desligado", -1, SQLITE_STATIC);
            return;
        }
    }
    QStringList missing;
    for (const Source& s : sources()) {
        const QByteArray sql =
            "SELECT name FROM " + s.schema.toUtf8() + ".sqlite_master WHERE type = 'trigger' AND tbl_name = ?1";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            missing << QStringLiteral("%1.%2 (esquema ausente)").arg(s.schema, s.table);
            continue;
        }
        const QByteArray table = s.table.toUtf8();
        sqlite3_bind_text(statement, 1, table.constData(), int(table.size()), SQLITE_STATIC);
        QStringList present;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            present << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) { // a lock, not a missing trigger
            sqlite3_result_error(context, sqlite3_errstr(rc), -1);
            sqlite3_result_error_code(context, rc & 0xff);
            return;
        }
        for (const char* suffix : kSqliteTriggerSuffixes) {
            const QString name = QStringLiteral("dre_%1_%2").arg(s.table, QLatin1String(suffix));
            if (!present.contains(name, Qt::CaseInsensitive))
                missing << QStringLiteral("%1.%2 %3 ausente").arg(s.schema, s.table, name);
        }
    }
    const QByteArray text = missing.join(QStringLiteral(", ")).toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

QByteArray engineScript(data::Engine engine) {
    QFile file(engine == data::Engine::SQLite ? QStringLiteral(":/talmo/server/sqlite/report/30_derived.sql")
                                              : QStringLiteral(":/talmo/server/postgresql/report/30_derived.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("missing resource report/30_derived.sql"));
    return file.readAll();
}

// A fingerprint of each derived table's definition on this engine: the
// statements that make it and the parts of the refresh that name it.
QMap<QString, QString> fingerprints(data::Engine engine) {
    const QStringList made = QString::fromUtf8(engineScript(engine)).split(QStringLiteral(";\n"));
    const QStringList filled = QString::fromUtf8(refreshScript()).split(QStringLiteral(";\n"));
    QMap<QString, QString> out;
    for (const QString& table : derivedTables()) {
        const QString name = table.section(u'.', 1);
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(name));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString& statement : made)
            if (statement.contains(word) && !statement.contains(QStringLiteral("dre_pendente")))
                hash.addData(statement.trimmed().toUtf8());
        for (const QString& statement : filled)
            if (statement.contains(word))
                hash.addData(statement.trimmed().toUtf8());
        out.insert(name, QString::fromLatin1(hash.result().toHex()));
    }
    return out;
}

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(db);
    bool ok = false;
    if (values.isEmpty()) { // PostgreSQL prepares no DDL
        ok = query.exec(sql);
    } else {
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        ok = query.exec();
    }
    if (!ok) {
        const QSqlError error = query.lastError();
        throw DatabaseError(QStringLiteral("derived tables: ") + error.databaseText().trimmed(),
                            error.nativeErrorCode(), sql.left(300));
    }
    return query;
}

const QString kFingerprintKey = QStringLiteral("derivado.");

} // namespace

QStringList dropChangedDerivedTables(QSqlDatabase& db, data::Engine engine) {
    QMap<QString, QString> kept;
    if (tableExists(db, QStringLiteral("talmo_adm"), QStringLiteral("configuracao"))) {
        QSqlQuery stored = run(db, QStringLiteral("select chave, valor from talmo_adm.configuracao where chave like ?"),
                               {kFingerprintKey + u'%'});
        while (stored.next())
            kept.insert(stored.value(0).toString().mid(kFingerprintKey.size()), stored.value(1).toString());
    }
    QStringList changed;
    const QMap<QString, QString> now = fingerprints(engine);
    for (auto it = now.begin(); it != now.end(); ++it) {
        const bool exists = tableExists(db, QStringLiteral("talmo_fin"), it.key());
        // A table that is not there (lost, or new) is filled whole as well.
        if (exists && kept.value(it.key()) == it.value())
            continue;
        changed << it.key();
        if (exists)
            run(db, QStringLiteral("DROP TABLE talmo_fin.%1").arg(it.key()));
    }
    return changed;
}

void noteDerivedRebuilds(QSqlDatabase& db, data::Engine engine, const QStringList& tables) {
    // Turned on again after a time without: every table is filled anew.
    QSqlQuery off = run(db, QStringLiteral("select count(*) from talmo_adm.configuracao where chave = "
                                           "'derivado.desligado'"));
    const bool wasOff = off.next() && off.value(0).toInt() > 0;
    off.finish();
    if (wasOff) {
        run(db, QStringLiteral("delete from talmo_adm.configuracao where chave like 'derivado.%'"));
        const QStringList all = derivedTables();
        for (const QString& table : all)
            if (!tables.contains(table.section(u'.', 1)))
                run(db, QStringLiteral("INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES (?, NULL)"),
                    {table.section(u'.', 1)});
    }
    for (const QString& table : tables)
        run(db, QStringLiteral("INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES (?, NULL)"), {table});
    const QMap<QString, QString> now = fingerprints(engine);
    for (auto it = now.begin(); it != now.end(); ++it) {
        run(db, QStringLiteral("delete from talmo_adm.configuracao where chave = ?"), {kFingerprintKey + it.key()});
        run(db, QStringLiteral("insert into talmo_adm.configuracao (chave, valor) values (?, ?)"),
            {kFingerprintKey + it.key(), it.value()});
    }
}

void installDerivedTriggers(QSqlDatabase& db, data::Engine engine) {
    if (engine == data::Engine::SQLite) {
        QString sql;
        for (const Source& s : sources())
            sql += sqliteTriggers(s, sqliteRowIdentities(sqliteHandle(db), s));
        runSqliteScript(sqliteHandle(db), sql.toUtf8(), QStringLiteral("derived triggers"));
        return;
    }
    QString sql;
    for (const Source& s : sources())
        sql += postgresTriggers(s);
    QStringList empty;
    for (const char* table : kPendingTables)
        empty << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1)").arg(QLatin1String(table));
    // The refresh runs with the installer's rights; only the module's role may
    // call it. Refreshes exclude each other through an advisory lock, never
    // through a lock a writer takes: the notes committed so far are moved
    // into temporary copies (a writer that has not committed keeps its notes
    // for the next refresh) and the refresh works from the copies.
    QString take = QStringLiteral("PERFORM pg_advisory_xact_lock(%1);\n").arg(kRefreshLock);
    for (const char* table : kPendingTables) {
        const QString copy = noteCopy(QLatin1String(table));
        take += QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (fonte text, chave bigint);\n"
                               "DELETE FROM %1;\n"
                               "WITH m AS (DELETE FROM %2 RETURNING fonte, chave) INSERT INTO %1 SELECT fonte, chave "
                               "FROM m;\n")
                    .arg(copy, QLatin1String(table));
    }
    sql += QStringLiteral("CREATE OR REPLACE FUNCTION talmo.atualizar_derivados() RETURNS integer\n"
                          "LANGUAGE plpgsql SECURITY DEFINER\n"
                          "SET search_path = talmo, pg_catalog, pg_temp SET client_min_messages = warning AS $dre$\n"
                          "DECLARE linhas bigint; apagadas bigint; antes real;\n"
                          "BEGIN\n"
                          "IF %1 THEN RETURN 0; END IF;\n"
                          "%2"
                          "%3\n"
                          "RETURN 1;\n"
                          "END $dre$;\n"
                          "REVOKE ALL ON FUNCTION talmo.atualizar_derivados() FROM PUBLIC;\n"
                          "GRANT EXECUTE ON FUNCTION talmo.atualizar_derivados() TO talmo_user;\n")
               .arg(empty.join(QStringLiteral(" AND ")), take, postgresRefreshBody());
    sql += postgresStateFunction();
    // The one generic noting function of earlier versions, planned at every write.
    sql += QStringLiteral("DROP FUNCTION IF EXISTS talmo.dre_registrar();\n");
    exec(db, sql, QStringLiteral("derived triggers"));
}

void removeDerivedTriggers(QSqlDatabase& db, data::Engine engine) {
    QString sql;
    for (const Source& s : sources()) {
        if (engine == data::Engine::SQLite) {
            for (const char* suffix : kSqliteTriggerSuffixes)
                sql += QStringLiteral("DROP TRIGGER IF EXISTS %1.dre_%2_%3;\n")
                           .arg(s.schema, s.table, QLatin1String(suffix));
        } else {
            for (const char* name : kPostgresTriggers)
                sql +=
                    QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2.%3;\n").arg(QLatin1String(name), s.schema, s.table);
        }
    }
    for (const char* table : kPendingTables)
        sql += QStringLiteral("DELETE FROM %1;\n").arg(QLatin1String(table));
    for (const QString& table : derivedTables())
        sql += QStringLiteral("DELETE FROM %1;\n").arg(table);
    sql += QStringLiteral("DELETE FROM talmo_adm.configuracao WHERE chave LIKE 'derivado.%';\n"
                          "INSERT INTO talmo_adm.configuracao (chave, valor) VALUES ('derivado.desligado', '1');\n");
    if (engine == data::Engine::SQLite)
        runSqliteScript(sqliteHandle(db), sql.toUtf8(), QStringLiteral("derived triggers"));
    else
        exec(db, sql, QStringLiteral("derived triggers"));
}

void registerDerivedFunction(sqlite3* db) {
    sqlite3_create_function_v2(db, "atualizar_derivados", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                               atualizarDerivados, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "derivados_estado", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, derivadosEstado,
                               nullptr, nullptr, nullptr);
}

} // namespace talmo::server::detail

namespace talmo::server {

namespace {

QString rowText(const QSqlQuery& q) {
    QStringList values;
    const int columns = q.record().count();
    for (int c = 0; c < columns; ++c)
        values << (q.isNull(c) ? QStringLiteral("null") : q.value(c).toString());
    return values.join(u'|');
}

QStringList rows(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q = detail::run(db, sql, values);
    QStringList out;
    while (q.next())
        out << rowText(q);
    out.sort();
    return out;
}

} // namespace

bool refreshDerived(QSqlDatabase& db) {
    data::Transaction write(db, data::TransactionKind::Write);
    bool any = false;
    {
        QSqlQuery q = detail::run(db, QStringLiteral("select atualizar_derivados() from talmo.dual"));
        any = q.next() && q.value(0).toInt() != 0;
    }
    write.commit();
    return any;
}

QString derivedState(QSqlDatabase& db) {
    QSqlQuery q = detail::run(db, QStringLiteral("select derivados_estado() from talmo.dual"));
    return q.next() ? q.value(0).toString() : QString();
}

QList<DerivedDifference> checkDerived(QSqlDatabase& db, const QDate& from, const QDate& to) {
    refreshDerived(db);
    const data::Engine engine = data::engineOf(db);
    QList<DerivedDifference> out;
    // Everything below is rolled back: the recomputation is only looked at.
    data::Transaction work(db, data::TransactionKind::Write);
    const QStringList tables = detail::derivedTables();
    for (const QString& table : tables) {
        const QString name = table.section(u'.', 1);
        detail::run(db, QStringLiteral("CREATE TEMP TABLE guardado_%1 AS SELECT * FROM %2").arg(name, table));
        // Emptied, so that the recomputation fills it from the tables alone
        // rather than mend what differs (the refresh's way with a full table).
        detail::run(db, QStringLiteral("DELETE FROM %1").arg(table));
        detail::run(db, QStringLiteral("INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES (?, NULL)"), {name});
    }
    detail::run(db, QStringLiteral("select atualizar_derivados() from talmo.dual"));
    const bool period = from.isValid() && to.isValid();
    const QVariantList bounds = period ? QVariantList{data::bindValue(engine, data::dayStart(from)),
                                                      data::bindValue(engine, data::dayStart(to))}
                                       : QVariantList{};
    for (const QString& table : tables) {
        const QString name = table.section(u'.', 1);
        QString where;
        if (period) {
            const QSqlRecord columns =
                detail::run(db, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).record();
            for (const char* column : {"data_emissao", "data_entrada", "data"})
                if (columns.indexOf(QLatin1String(column)) >= 0) {
                    where = QStringLiteral(" WHERE %1 BETWEEN ? AND ?").arg(QLatin1String(column));
                    break;
                }
        }
        const QVariantList twice = where.isEmpty() ? QVariantList{} : bounds + bounds;
        // Rows with how many times each is there: a row held twice doubles a figure.
        QStringList names;
        const QSqlRecord record = detail::run(db, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).record();
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
        const QString columns = names.join(QStringLiteral(", "));
        auto counted = [&](const QString& from) {
            return QStringLiteral("SELECT %1, COUNT(*) AS vezes FROM %2%3 GROUP BY %1").arg(columns, from, where);
        };
        const QString saved = QStringLiteral("guardado_") + name;
        DerivedDifference d;
        d.table = table;
        d.missing = rows(db, counted(table) + QStringLiteral(" EXCEPT ") + counted(saved), twice);
        d.extra = rows(db, counted(saved) + QStringLiteral(" EXCEPT ") + counted(table), twice);
        if (!d.missing.isEmpty() || !d.extra.isEmpty())
            out << d;
    }
    return out;
}

} // namespace talmo::server
