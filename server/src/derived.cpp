// Derived data of the report (see report/30_derived.sql of each engine): the
// triggers that note changed keys, and the refresh that the report runs first.
#include "derived.h"
#include "detail.h"

#include "app/exceptions.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

namespace talmo::server::detail {

namespace {

// A table the derived rows come from: the keys noted for a changed row, each
// under its own name (a key column left empty notes "all rows", for small
// code tables), and, when only some columns matter, those columns, the keys
// among them (an update that leaves them alone notes nothing).
struct Note {
    const char* fonte;
    const char* key;
};

struct Source {
    const char* schema;
    const char* table;
    QList<Note> notes;
    QStringList watched;
};

const QList<Source>& sources() {
    static const QList<Source> list = {
        {"talmo_fin", "titulo_receber", {{"titulo_receber", "sequencial_titulo_receber"}}, {}},
        {"talmo_fin",
         "relacionamento_titulo_receber",
         {{"relacionamento_titulo_receber", "sequencial_titulo_receber"}},
         {}},
        {"talmo_fin", "recebimento_titulo", {{"recebimento_titulo", "id_recebimento_titulo"}}, {}},
        {"talmo_fin",
         "credito_identificado",
         {{"credito_identificado", "id_recebimento_titulo"}, {"credito_identificado_id", "id_credito_identificado"}},
         {}},
        {"talmo_fin",
         "credito_indefinido",
         {{"credito_indefinido", "sequencial_movimento_bancario"}, {"credito_indefinido_id", "id_credito_indefinido"}},
         {}},
        {"talmo_fin", "recebimento_fatura", {{"recebimento_fatura", "id_recebimento_fatura"}}, {}},
        {"talmo_fin", "instrucao_titulo", {{"instrucao_titulo", "id_instrucao_titulo"}}, {}},
        {"talmo_fin", "instrucao_cobranca", {{"instrucao_cobranca", ""}}, {}},
        {"talmo_fin", "movimento_bancario", {{"movimento_bancario", "sequencial_movimento_bancario"}}, {}},
        {"talmo_fin",
         "titulo_pagar",
         {{"titulo_pagar", "sequencial_nota_entrada"}, {"titulo_pagar_id", "sequencial_titulo_pagar"}},
         {}},
        {"talmo_fin", "custo_titulo_pagar", {{"custo_titulo_pagar", "sequencial_titulo_pagar"}}, {}},
        {"talmo_fin",
         "pagamento_titulo",
         {{"pagamento_titulo", "sequencial_movimento_bancario"}, {"pagamento_titulo_id", "id_pagamento_titulo"}},
         {}},
        {"talmo_fin", "cliente", {{"cliente", "codigo_cliente"}}, {"codigo_cliente"}},
        {"talmo_fin", "tipo_baixa", {{"tipo_baixa", ""}}, {}},
        {"talmo_fin", "conta_corrente", {{"conta_corrente", ""}}, {}},
        {"talmo_fin", "especie_cobranca", {{"especie_cobranca", ""}}, {}},
        {"talmo_fin", "especie_titulo", {{"especie_titulo", ""}}, {}},
        {"talmo_fin", "especie_movimento", {{"especie_movimento", ""}}, {}},
        {"talmo_fin", "historico_bancario", {{"historico_bancario", ""}}, {}},
        {"talmo_mat", "nota_saida", {{"nota_saida", "sequencial_nota_saida"}}, {}},
        {"talmo_mat",
         "material",
         {{"material", "codigo_material"}},
         {"codigo_material", "codigo_familia", "codigo_grupo"}},
        {"talmo_mat", "grupo", {{"grupo", ""}}, {}},
        {"talmo_mat", "familia", {{"familia", ""}}, {"codigo_familia"}},
        {"talmo_mat", "categoria_nota_entrada", {{"categoria_nota_entrada", ""}}, {"sequencial_categoria_entrada"}},
        {"talmo_mat", "fornecedor", {{"fornecedor", "codigo_fornecedor"}}, {"codigo_fornecedor"}},
        {"talmo_mat", "nota_entrada", {{"nota_entrada", "sequencial_nota_entrada"}}, {}},
        {"talmo_mat", "item_entrada", {{"item_entrada", "sequencial_nota_entrada"}}, {}},
        {"talmo_mat", "conversao_unidade", {{"conversao_unidade", "codigo_material"}}, {}},
        {"talmo_nfe", "nota_fiscal", {{"nota_fiscal", "id_nota_fiscal"}}, {}},
        {"talmo_nfe", "item_nota", {{"item_nota", "id_nota_fiscal"}}, {}},
        {"talmo_fis", "conta_contabil", {{"conta_contabil", ""}}, {}},
        {"talmo_ger", "objeto_custo", {{"objeto_custo", ""}}, {}},
    };
    return list;
}

QByteArray refreshScript() {
    QFile file(QStringLiteral(":/talmo/server/common/derived/atualizar.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("missing resource common/derived/atualizar.sql"));
    return file.readAll();
}

// The derived tables, as the refresh script names them.
QStringList derivedTables() {
    QStringList tables;
    static const QRegularExpression insert(QStringLiteral("INSERT INTO (talmo_fin\\.dre_\\w+)"));
    for (auto it = insert.globalMatch(QString::fromUtf8(refreshScript())); it.hasNext();)
        tables << it.next().captured(1);
    return tables;
}

// The refresh as PostgreSQL runs it: the planner learns how many keys each
// table has to make anew (a handful after a day's work, all of them after an
// installation) before it plans the statements that use them.
QString postgresRefreshBody() {
    QString body;
    for (const QString& statement : QString::fromUtf8(refreshScript()).split(QStringLiteral(";\n"))) {
        if (statement.trimmed().isEmpty())
            continue;
        body += statement + QStringLiteral(";\n");
        if (statement.contains(QStringLiteral("INSERT INTO dre_chave")))
            body += QStringLiteral("ANALYZE dre_chave;\n");
    }
    return body;
}

QString sqliteTriggers(const Source& s) {
    const QString table = QLatin1String(s.table);
    const QString name = QStringLiteral("%1.dre_%2_").arg(QLatin1String(s.schema), table);
    auto note = [&](const char* row) {
        QString sql;
        for (const Note& n : s.notes) {
            const QString key =
                *n.key ? QStringLiteral("%1.%2").arg(QLatin1String(row), QLatin1String(n.key)) : QStringLiteral("NULL");
            sql += QStringLiteral(" INSERT INTO dre_pendente (fonte, chave) VALUES ('%1', %2);")
                       .arg(QLatin1String(n.fonte), key);
        }
        return sql;
    };
    // An update notes the old keys and, when they changed, the new ones.
    QString updated = note("OLD");
    for (const Note& n : s.notes)
        if (*n.key)
            updated +=
                QStringLiteral(" INSERT INTO dre_pendente (fonte, chave) SELECT '%1', NEW.%2 WHERE NEW.%2 IS NOT "
                               "OLD.%2;")
                    .arg(QLatin1String(n.fonte), QLatin1String(n.key));
    QString updateOf, when;
    if (!s.watched.isEmpty()) {
        updateOf = QStringLiteral(" OF ") + s.watched.join(QStringLiteral(", "));
        QStringList changed;
        for (const QString& column : s.watched)
            changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
        when = QStringLiteral(" WHEN ") + changed.join(QStringLiteral(" OR "));
    }
    QString sql;
    for (const char* suffix : {"ins", "del", "upd"})
        sql += QStringLiteral("DROP TRIGGER IF EXISTS %1%2;\n").arg(name, QLatin1String(suffix));
    sql += QStringLiteral("CREATE TRIGGER %1ins AFTER INSERT ON %2 BEGIN%3 END;\n").arg(name, table, note("NEW"));
    sql += QStringLiteral("CREATE TRIGGER %1del AFTER DELETE ON %2 BEGIN%3 END;\n").arg(name, table, note("OLD"));
    sql += QStringLiteral("CREATE TRIGGER %1upd AFTER UPDATE%2 ON %3%4 BEGIN%5 END;\n")
               .arg(name, updateOf, table, when, updated);
    return sql;
}

QString postgresTriggers(const Source& s) {
    const QString target = QStringLiteral("%1.%2").arg(QLatin1String(s.schema), QLatin1String(s.table));
    QString args =
        QStringLiteral("'%1.dre_pendente', '%2'").arg(QLatin1String(s.schema), s.watched.join(QStringLiteral(", ")));
    for (const Note& n : s.notes)
        args += QStringLiteral(", '%1', '%2'").arg(QLatin1String(n.fonte), QLatin1String(n.key));
    QString sql;
    for (const char* name : {"dre_ins", "dre_del", "dre_upd", "dre_truncate"})
        sql += QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2;\n").arg(QLatin1String(name), target);
    sql += QStringLiteral("CREATE TRIGGER dre_ins AFTER INSERT ON %1 REFERENCING NEW TABLE AS novas "
                          "FOR EACH STATEMENT EXECUTE FUNCTION talmo.dre_registrar(%2);\n")
               .arg(target, args);
    sql += QStringLiteral("CREATE TRIGGER dre_del AFTER DELETE ON %1 REFERENCING OLD TABLE AS antigas "
                          "FOR EACH STATEMENT EXECUTE FUNCTION talmo.dre_registrar(%2);\n")
               .arg(target, args);
    sql += QStringLiteral("CREATE TRIGGER dre_upd AFTER UPDATE ON %1 REFERENCING OLD TABLE AS antigas "
                          "NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION talmo.dre_registrar(%2);\n")
               .arg(target, args);
    // TRUNCATE has no rows to name: every derived table is made anew.
    sql += QStringLiteral("CREATE TRIGGER dre_truncate AFTER TRUNCATE ON %1 "
                          "FOR EACH STATEMENT EXECUTE FUNCTION talmo.dre_tudo();\n")
               .arg(target);
    return sql;
}

void exec(QSqlDatabase& db, const QString& sql, const QString& what) {
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        const QSqlError error = query.lastError();
        throw DatabaseError(what + QStringLiteral(": ") + error.databaseText().trimmed(), error.nativeErrorCode(),
                            sql.left(300));
    }
}

const char* const kPendingTables[] = {"talmo_fin.dre_pendente", "talmo_mat.dre_pendente", "talmo_nfe.dre_pendente",
                                      "talmo_fis.dre_pendente", "talmo_ger.dre_pendente"};

void atualizarDerivados(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3* db = sqlite3_context_db_handle(context);
    try {
        bool pending = false;
        for (const char* table : kPendingTables) {
            const QByteArray sql = QByteArray("SELECT 1 FROM ") + table + " LIMIT 1";
            sqlite3_stmt* statement = nullptr;
            int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
            if (rc == SQLITE_OK)
                rc = sqlite3_step(statement);
            sqlite3_finalize(statement);
            if (rc == SQLITE_ROW)
                pending = true;
            else if (rc != SQLITE_DONE)
                throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), QString::number(rc));
        }
        if (!pending) {
            sqlite3_result_int(context, 0);
            return;
        }
        static const QByteArray script = refreshScript();
        runSqliteScript(db, "SAVEPOINT dre_atualizar", QStringLiteral("atualizar_derivados"));
        try {
            runSqliteScript(db, script, QStringLiteral("atualizar_derivados"));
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
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            sqlite3_result_error_code(context, code);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

} // namespace

void installDerivedTriggers(QSqlDatabase& db, data::Engine engine) {
    if (engine == data::Engine::SQLite) {
        QString sql;
        for (const Source& s : sources())
            sql += sqliteTriggers(s);
        runSqliteScript(sqliteHandle(db), sql.toUtf8(), QStringLiteral("derived triggers"));
        return;
    }
    QString sql;
    for (const Source& s : sources())
        sql += postgresTriggers(s);
    QString pending;
    for (const char* table : kPendingTables)
        pending += (pending.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(table);
    QStringList empty;
    for (const char* table : kPendingTables)
        empty << QStringLiteral("NOT EXISTS (SELECT 1 FROM %1)").arg(QLatin1String(table));
    // The refresh runs with the installer's rights: the report's role only
    // reads. The lock keeps writers' notes for the next refresh and lets one
    // refresh run at a time.
    // An installation or a TRUNCATE remakes every table: the planner then
    // learns their new size at once instead of at autovacuum's next pass.
    const QString wholesale =
        QStringLiteral("EXISTS (SELECT 1 FROM talmo_fin.dre_pendente WHERE fonte LIKE 'dre!_%' ESCAPE '!')");
    sql += QStringLiteral("CREATE OR REPLACE FUNCTION talmo.atualizar_derivados() RETURNS integer\n"
                          "LANGUAGE plpgsql SECURITY DEFINER\n"
                          "SET search_path = talmo, pg_catalog, pg_temp SET client_min_messages = warning AS $dre$\n"
                          "DECLARE refeitas boolean;\n"
                          "BEGIN\n"
                          "IF %1 THEN RETURN 0; END IF;\n"
                          "LOCK TABLE %2 IN SHARE ROW EXCLUSIVE MODE;\n"
                          "refeitas := %3;\n"
                          "%4\n"
                          "IF refeitas THEN ANALYZE %5; END IF;\n"
                          "RETURN 1;\n"
                          "END $dre$;\n")
               .arg(empty.join(QStringLiteral(" AND ")), pending, wholesale, postgresRefreshBody(),
                    derivedTables().join(QStringLiteral(", ")));
    exec(db, sql, QStringLiteral("derived triggers"));
}

void registerDerivedFunction(sqlite3* db) {
    sqlite3_create_function_v2(db, "atualizar_derivados", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                               atualizarDerivados, nullptr, nullptr, nullptr);
}

} // namespace talmo::server::detail
