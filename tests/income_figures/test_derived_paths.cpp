// The two ways to the same figures: the derived rows the server keeps and the
// statements over the tables they come from. Tables are the oracle: both give
// the same JSON byte for byte; a run that cannot trust the derived rows reads
// the tables and says why; a bad row that no period reads fails nothing.
#include "figures/figures_json.h"
#include "income_db.h"
#include "income_demo.h"
#include "talmo/server/server.h"

#include "derived.h"

#include "data/dialect.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace talmo;
using namespace talmo::income;
using namespace talmo::income::test;

namespace {

// The figures of one run as JSON, "no data", or the server's message.
QByteArray runOn(IncomeDb& db, FiguresPath path, const RunParameters& p) {
    db.figures().setPath(path);
    QByteArray out;
    try {
        out = db.figures().run(p) ? (db.figures().openCompanies(), figuresJson(db.figures()))
                                  : QByteArrayLiteral("no data");
    } catch (const DatabaseError& e) {
        out = QByteArrayLiteral("error: ") + e.message().toUtf8();
    }
    db.figures().setPath(FiguresPath::Automatic);
    return out;
}

RunParameters params(double company, QDate from, QDate to, bool costObject = false) {
    return {company, from.startOfDay(), to.startOfDay(), costObject};
}

QString scalar(IncomeDb& db, const QString& sql) {
    QSqlQuery q(db.sql());
    if (!q.exec(sql) || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << "\n" << q.lastError().text().toStdString();
        return {};
    }
    return q.value(0).toString();
}

// talmo-dre started for the demo year of company 1, not waited for.
std::unique_ptr<QProcess> startRun(const QString& url, const QString& json) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TALMO_DEBUG"));
    p->setProcessEnvironment(environment);
    p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/talmo-dre"),
             {QStringLiteral("--db"), url, QStringLiteral("--empresa"), QStringLiteral("1"), QStringLiteral("--inicio"),
              QStringLiteral("01/01/2025"), QStringLiteral("--fim"), QStringLiteral("31/12/2025"),
              QStringLiteral("--json"), json});
    return p;
}

const char* const kChangeASale =
    "UPDATE talmo_fin.titulo_receber SET valor = valor + 250 WHERE sequencial_titulo_receber = (SELECT "
    "MIN(sequencial_titulo_receber) FROM talmo_fin.titulo_receber WHERE codigo_empresa = 1 AND origem = 'F' AND "
    "data_emissao >= '2025-01-01 00:00:00')";

class DerivedPaths : public IncomeTest {};
INCOME_ENGINES(DerivedPaths);

TEST_P(DerivedPaths, DerivedRowsAndTablesGiveTheSameFigures) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    struct Period {
        const char* what;
        QDate from, to;
    };
    const Period periods[] = {
        {"year", {2025, 1, 1}, {2025, 12, 31}},
        {"month", {2025, 3, 1}, {2025, 3, 31}},
        {"reversed", {2025, 12, 31}, {2025, 1, 1}},
        {"empty", {2030, 1, 1}, {2030, 12, 31}},
    };
    int withData = 0;
    for (const double company : {1.0, 2.0, 0.0})
        for (const bool costObject : {false, true})
            for (const Period& period : periods) {
                SCOPED_TRACE(testing::Message()
                             << "company " << company << ", cost object " << costObject << ", " << period.what);
                const RunParameters p = params(company, period.from, period.to, costObject);
                const QByteArray derived = runOn(db(), FiguresPath::Derived, p);
                EXPECT_FALSE(derived.startsWith("error")) << derived.toStdString();
                EXPECT_EQ(derived.toStdString(), runOn(db(), FiguresPath::Tables, p).toStdString());
                withData += derived.startsWith('{') ? 1 : 0;
            }
    EXPECT_GE(withData, 8) << "the cases should reach figures";
}

// A zero divisor or a text that is not a number: in a row outside the period
// nothing fails, on either path; inside it the statement fails on both.
TEST_P(DerivedPaths, ABadRowFailsOnlyThePeriodsThatReadIt) {
    struct Case {
        const char* what;
        const char* rows; // dated 2024-06-01
    };
    const Case cases[] = {
        {"entry invoice of total 0",
         R"(INSERT INTO talmo_mat.nota_entrada VALUES (30, 1, 1, 1, 'F', '2024-06-01 00:00:00', 0);
            INSERT INTO talmo_mat.item_entrada VALUES (30, 30, 100, 1, 'KG', 10, NULL, NULL, NULL, NULL, NULL);
            INSERT INTO talmo_fin.titulo_pagar VALUES (30, 1, 1, 30, 'N', '2024-06-01 00:00:00', 10);
            INSERT INTO talmo_fin.custo_titulo_pagar VALUES (30, 30, 57, NULL, 10);
)"},
        {"payable of value 0",
         R"(INSERT INTO talmo_mat.nota_entrada VALUES (30, 1, 1, 1, 'F', '2024-06-01 00:00:00', 10);
            INSERT INTO talmo_mat.item_entrada VALUES (30, 30, 100, 1, 'KG', 10, NULL, NULL, NULL, NULL, NULL);
            INSERT INTO talmo_fin.titulo_pagar VALUES (30, 1, 1, 30, 'N', '2024-06-01 00:00:00', 0);
            INSERT INTO talmo_fin.custo_titulo_pagar VALUES (30, 30, 57, NULL, 10);
)"},
        {"outgoing note of total 0",
         R"(INSERT INTO talmo_nfe.nota_fiscal (id_nota_fiscal, numero) VALUES (30, 30);
            INSERT INTO talmo_nfe.item_nota VALUES (30, 30, 100, 1, 1, 10);
            INSERT INTO talmo_mat.nota_saida VALUES (30, 1, NULL, 30, 'I', '2024-06-01 00:00:00', 0);
            INSERT INTO talmo_fin.titulo_receber VALUES (30, 1, 1, 1, 1, 400, 'F', '2024-06-01 00:00:00', 10);
            INSERT INTO talmo_fin.relacionamento_titulo_receber VALUES (30, 30, 30);
)"},
    };
    const char* const sale2025 =
        "INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2025-04-01 00:00:00', 8000);\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().reset();
        db().exec(QString::fromUtf8(sale2025));
        const RunParameters year2025 = params(1, {2025, 1, 1}, {2025, 12, 31});
        const QByteArray clean = runOn(db(), FiguresPath::Derived, year2025);
        ASSERT_TRUE(clean.startsWith('{')) << clean.toStdString();
        db().exec(QString::fromUtf8(c.rows));
        for (const FiguresPath path : {FiguresPath::Derived, FiguresPath::Tables, FiguresPath::Automatic})
            EXPECT_EQ(clean.toStdString(), runOn(db(), path, year2025).toStdString());
        const RunParameters year2024 = params(1, {2024, 1, 1}, {2024, 12, 31});
        const QByteArray derived = runOn(db(), FiguresPath::Derived, year2024);
        EXPECT_TRUE(derived.startsWith("error")) << derived.toStdString();
        EXPECT_EQ(derived.toStdString(), runOn(db(), FiguresPath::Tables, year2024).toStdString());
    }
}

// Triggers dropped or disabled stop the notes: the run sees it, reads the
// tables (same figures as a recomputation would give) and says so; the check
// lists the derived rows left stale.
TEST_P(DerivedPaths, ASilencedTriggerSendsTheRunToTheTablesAndTheCheckFindsTheStaleRows) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    const RunParameters year = params(1, {2025, 1, 1}, {2025, 12, 31});
    const QByteArray before = runOn(db(), FiguresPath::Automatic, year);
    EXPECT_TRUE(db().figures().readDerived());
    EXPECT_TRUE(db().figures().notice().isEmpty());
    EXPECT_TRUE(server::checkDerived(sql).isEmpty());

    const bool pg = db().isPostgres();
    db().exec(pg ? QStringLiteral("ALTER TABLE talmo_fin.titulo_receber DISABLE TRIGGER dre_upd")
                 : QStringLiteral("DROP TRIGGER talmo_fin.dre_titulo_receber_upd"));
    EXPECT_NE(server::derivedState(sql).toStdString().find("titulo_receber"), std::string::npos);
    db().exec(QStringLiteral(
        "UPDATE talmo_fin.titulo_receber SET valor = valor + 1000 WHERE sequencial_titulo_receber = (SELECT "
        "MIN(sequencial_titulo_receber) FROM talmo_fin.dre_venda WHERE codigo_empresa = 1 AND data_emissao >= "
        "'2025-01-01 00:00:00')"));
    const QByteArray after = runOn(db(), FiguresPath::Automatic, year);
    EXPECT_FALSE(db().figures().readDerived());
    EXPECT_NE(db().figures().notice().indexOf(QStringLiteral("titulo_receber")), -1)
        << db().figures().notice().toStdString();
    EXPECT_NE(before, after);
    EXPECT_EQ(after.toStdString(), runOn(db(), FiguresPath::Tables, year).toStdString());
    EXPECT_NE(after, runOn(db(), FiguresPath::Derived, year)) << "the derived rows were left stale";

    const QList<server::DerivedDifference> stale = server::checkDerived(sql, {2025, 1, 1}, {2025, 12, 31});
    ASSERT_EQ(stale.size(), 1);
    EXPECT_EQ(stale.first().table.toStdString(), "talmo_fin.dre_venda");
    EXPECT_FALSE(stale.first().missing.isEmpty());
    EXPECT_FALSE(stale.first().extra.isEmpty());
    EXPECT_TRUE(server::checkDerived(sql, {2030, 1, 1}, {2030, 12, 31}).isEmpty()) << "nothing stale in 2030";
    EXPECT_EQ(stale.size(), server::checkDerived(sql).size()) << "the check changes nothing";
    // The same check for a site's administrator: the stale rows listed, exit 1.
    QProcess check;
    check.start(QCoreApplication::applicationDirPath() + QStringLiteral("/talmo-derivados"),
                {QStringLiteral("--db"), db().url(), QStringLiteral("--verificar"), QStringLiteral("--inicio"),
                 QStringLiteral("01/01/2025"), QStringLiteral("--fim"), QStringLiteral("31/12/2025")});
    ASSERT_TRUE(check.waitForFinished(120000));
    const QString report = QString::fromLocal8Bit(check.readAllStandardOutput());
    EXPECT_EQ(check.exitCode(), 1) << report.toStdString() << check.readAllStandardError().toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("talmo_fin.dre_venda: "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Gatilhos ausentes ou desativados"))) << report.toStdString();

    // Installing again puts the trigger back; the derived rows catch up once noted.
    server::installSchema(sql, {});
    EXPECT_TRUE(server::derivedState(sql).isEmpty());
    db().exec(QStringLiteral("INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES ('dre_venda', NULL)"));
    EXPECT_EQ(after.toStdString(), runOn(db(), FiguresPath::Automatic, year).toStdString());
    EXPECT_TRUE(db().figures().readDerived());
    EXPECT_TRUE(server::checkDerived(sql).isEmpty());
}

// A connection that may not write, with changes noted and not yet applied
// (a read-only file, a hot standby): the right figures from the tables.
TEST_P(DerivedPaths, AReadOnlyConnectionWithPendingNotesReadsTheTables) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    const RunParameters year = params(1, {2025, 1, 1}, {2025, 12, 31});
    const QByteArray before = runOn(db(), FiguresPath::Automatic, year);
    db().exec(
        QStringLiteral("UPDATE talmo_fin.titulo_receber SET valor = valor + 1000 WHERE "
                       "sequencial_titulo_receber = (SELECT MIN(sequencial_titulo_receber) FROM "
                       "talmo_fin.dre_venda WHERE codigo_empresa = 1 AND data_emissao >= '2025-01-01 00:00:00')"));
    const bool pg = db().isPostgres();
    db().exec(pg ? QStringLiteral("SET default_transaction_read_only = on") : QStringLiteral("PRAGMA query_only = 1"));
    const QByteArray readOnly = runOn(db(), FiguresPath::Automatic, year);
    const bool readDerived = db().figures().readDerived();
    const QString notice = db().figures().notice();
    db().exec(pg ? QStringLiteral("SET default_transaction_read_only = off") : QStringLiteral("PRAGMA query_only = 0"));
    EXPECT_FALSE(readDerived);
    EXPECT_NE(notice.indexOf(QStringLiteral("somente leitura")), -1) << notice.toStdString();
    EXPECT_NE(before, readOnly);
    EXPECT_EQ(readOnly.toStdString(), runOn(db(), FiguresPath::Automatic, year).toStdString());
    EXPECT_TRUE(db().figures().readDerived());
}

// Only the module's role may run the refresh (it runs with the owner's rights
// and takes the refresh's turn): a login with no rights gets nothing.
TEST_P(DerivedPaths, OnlyTheModulesRoleMayRefresh) {
    if (!db().isPostgres())
        GTEST_SKIP() << "SQLite has no roles";
    db().exec(QStringLiteral(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'talmo_sem_direitos') THEN CREATE ROLE "
        "talmo_sem_direitos NOLOGIN; END IF; END $$"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT has_function_privilege('talmo_sem_direitos', "
                                          "'talmo.atualizar_derivados()', 'EXECUTE')")),
              QStringLiteral("false"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT has_function_privilege('talmo_user', "
                                          "'talmo.atualizar_derivados()', 'EXECUTE')")),
              QStringLiteral("true"));
}

// Runs right after a change, beside writers. PostgreSQL: a writer with an open
// transaction on a stock table, reports running, the writer then writes a
// financial table and commits: nothing waits for the reports, nothing is
// aborted. SQLite: four runs at once after a change all succeed, and a writer
// inserting meanwhile keeps its row.
TEST_P(DerivedPaths, RunsBesideWritersNeitherFailNorHoldThem) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        PlainConnection outsider(db().url());
        EXPECT_EQ(outsider.tryExec(QString::fromLatin1(kChangeASale)), QString());
    }
    PlainConnection writer(db().url());
    const bool pg = db().isPostgres();
    if (pg) {
        EXPECT_EQ(writer.tryExec(QStringLiteral("BEGIN")), QString());
        EXPECT_EQ(writer.tryExec(QStringLiteral("UPDATE talmo_mat.nota_entrada SET valor_total = valor_total + 1 WHERE "
                                                "sequencial_nota_entrada = (SELECT MIN(sequencial_nota_entrada) FROM "
                                                "talmo_mat.nota_entrada)")),
                  QString());
    }
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < (pg ? 2 : 4); ++i)
        runs.push_back(startRun(db().url(), dir.filePath(QStringLiteral("f%1.json").arg(i))));
    for (auto& run : runs)
        EXPECT_TRUE(run->waitForStarted());
    if (pg) {
        EXPECT_EQ(writer.tryExec(QString::fromLatin1(kChangeASale)), QString());
        EXPECT_EQ(writer.tryExec(QStringLiteral("COMMIT")), QString());
    } else {
        EXPECT_EQ(writer.tryExec(QStringLiteral(
                      "INSERT INTO talmo_fin.movimento_bancario (sequencial_movimento_bancario, "
                      "sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho, "
                      "codigo_objeto_custo, origem, data, valor) SELECT sequencial_movimento_bancario + 1000000, "
                      "sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho, "
                      "codigo_objeto_custo, origem, data, valor FROM talmo_fin.movimento_bancario WHERE "
                      "sequencial_movimento_bancario = (SELECT MIN(sequencial_movimento_bancario) FROM "
                      "talmo_fin.movimento_bancario)")),
                  QString());
    }
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
    if (!pg) {
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM talmo_fin.movimento_bancario WHERE "
                                              "sequencial_movimento_bancario > 1000000")),
                  QStringLiteral("1"));
    }
    // Whatever the order, the derived rows end as a recomputation's.
    const RunParameters year = params(1, {2025, 1, 1}, {2025, 12, 31});
    EXPECT_EQ(runOn(db(), FiguresPath::Automatic, year).toStdString(),
              runOn(db(), FiguresPath::Tables, year).toStdString());
    EXPECT_TRUE(server::checkDerived(sql).isEmpty());
}

// Every table a derived table is made from is watched: a table read by a
// defining statement of the refresh without triggers would leave its changes
// unnoticed, and the figures stale.
TEST_P(DerivedPaths, EveryTableOfEveryDefiningQueryIsWatched) {
    QFile script(QStringLiteral(":/talmo/server/common/derived/atualizar.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    QStringList sources;
    static const QRegularExpression table(QStringLiteral("\\b(talmo_(?:fin|mat|nfe|fis|ger)\\.\\w+)"));
    for (const QString& statement : QString::fromUtf8(script.readAll()).split(QStringLiteral(";\n"))) {
        if (!statement.contains(QStringLiteral("INSERT INTO talmo_fin.dre_")))
            continue;
        for (auto it = table.globalMatch(statement); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!name.section(u'.', 1).startsWith(QStringLiteral("dre_")) && !sources.contains(name))
                sources << name;
        }
    }
    ASSERT_GE(sources.size(), 20) << "the defining statements should be found";
    for (const QString& source : sources) {
        const QString schema = source.section(u'.', 0, 0);
        const QString name = source.section(u'.', 1);
        const QString count =
            db().isPostgres()
                ? scalar(db(), QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgrelid = '%1'::regclass AND "
                                              "tgname IN ('dre_ins', 'dre_upd', 'dre_del') AND tgenabled = 'A'")
                                   .arg(source))
                : scalar(db(), QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'trigger' AND "
                                              "tbl_name = '%2' AND name IN ('dre_%2_ins', 'dre_%2_upd', "
                                              "'dre_%2_del', 'dre_%2_rep')")
                                   .arg(schema, name));
        EXPECT_EQ(count, db().isPostgres() ? QStringLiteral("3") : QStringLiteral("4")) << source.toStdString();
    }
}

// An update is noted when it changes a column some defining statement reads,
// and only then: the triggers watch what the statements read. (A table whose
// own key makes derived rows, as a receivable, notes every updated row on
// PostgreSQL: one key each, cheaper than comparing values at every write.)
TEST_P(DerivedPaths, AnUpdateIsNotedWhenItChangesAColumnTheDerivedRowsRead) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    struct Case {
        const char* update;
        bool noted;
    } cases[] = {
        {"UPDATE talmo_mat.nota_saida SET situacao = situacao || '' WHERE sequencial_nota_saida = (SELECT "
         "MIN(sequencial_nota_saida) FROM talmo_mat.nota_saida)",
         false}, // the same value
        {"UPDATE talmo_mat.nota_saida SET codigo_empresa = codigo_empresa + 7 WHERE sequencial_nota_saida = (SELECT "
         "MIN(sequencial_nota_saida) FROM talmo_mat.nota_saida)",
         false}, // no derived row holds it
        {"UPDATE talmo_mat.nota_saida SET valor_total = valor_total + 1 WHERE sequencial_nota_saida = (SELECT "
         "MIN(sequencial_nota_saida) FROM talmo_mat.nota_saida)",
         true},
        {"UPDATE talmo_mat.material SET descricao = descricao || 'x' WHERE codigo_material = (SELECT "
         "MIN(codigo_material) FROM talmo_mat.material)",
         false},
        {"UPDATE talmo_mat.material SET codigo_grupo = codigo_grupo WHERE codigo_material = (SELECT "
         "MIN(codigo_material) FROM talmo_mat.material)",
         false},
        {"UPDATE talmo_fin.titulo_receber SET codigo_empenho = codigo_empenho + 1 WHERE sequencial_titulo_receber = "
         "(SELECT MIN(sequencial_titulo_receber) FROM talmo_fin.titulo_receber)",
         true},
        {"UPDATE talmo_mat.grupo SET nome = nome || 'x' WHERE codigo_grupo = (SELECT MIN(codigo_grupo) FROM "
         "talmo_mat.grupo)",
         true},
    };
    const QString pending = QStringLiteral(
        "SELECT (SELECT count(*) FROM talmo_fin.dre_pendente) + (SELECT count(*) FROM talmo_mat.dre_pendente) + "
        "(SELECT count(*) FROM talmo_nfe.dre_pendente) + (SELECT count(*) FROM talmo_fis.dre_pendente) + "
        "(SELECT count(*) FROM talmo_ger.dre_pendente)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        server::refreshDerived(sql);
        ASSERT_EQ(scalar(db(), pending), QStringLiteral("0"));
        QSqlQuery q(sql);
        ASSERT_TRUE(q.exec(QString::fromLatin1(c.update))) << q.lastError().text().toStdString();
        ASSERT_GE(q.numRowsAffected(), 1);
        EXPECT_EQ(scalar(db(), pending) != QStringLiteral("0"), c.noted);
    }
    // Whatever was noted or not, the derived rows still equal a recomputation.
    EXPECT_TRUE(server::checkDerived(sql).isEmpty());
}

// A derived table noted whole while it holds rows is compared with what its
// statement makes now, and the keys whose rows differ are made anew, however
// small the difference: a value, a row held twice, a row missing or left
// over, a NULL, a letter's case, two values swapped between a key's rows
// (same sums per column). An untouched table is not rewritten.
TEST_P(DerivedPaths, ATableNotedWholeIsMendedWhereverItDiffers) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    server::refreshDerived(sql);
    ASSERT_TRUE(server::checkDerived(sql).isEmpty());
    const bool pg = db().isPostgres();
    // Rows written from here on: those of a later transaction (PostgreSQL), the
    // connection's count of rows changed (SQLite; a few are the notes' own).
    auto mark = [&](const QString&) {
        return scalar(db(), pg ? QStringLiteral("SELECT txid_current()") : QStringLiteral("SELECT total_changes()"))
            .toLongLong();
    };
    auto writtenSince = [&](const QString& table, qlonglong since) {
        return pg ? scalar(db(), QStringLiteral("SELECT COUNT(*) FROM talmo_fin.%1 WHERE xmin::text::bigint > %2")
                                     .arg(table)
                                     .arg(since))
                        .toLongLong()
                  : mark(table) - since;
    };
    // A key of dre_venda with two rows of different amounts.
    const QString twoRows = QStringLiteral(
        "(SELECT MIN(sequencial_titulo_receber) FROM (SELECT sequencial_titulo_receber FROM talmo_fin.dre_venda "
        "GROUP BY sequencial_titulo_receber HAVING COUNT(*) = 2 AND MIN(total_item) < MAX(total_item)) x)");
    const QString key = scalar(db(), QStringLiteral("SELECT ") + twoRows);
    ASSERT_FALSE(key.isEmpty());
    struct Case {
        const char* what;
        const char* table;
        QString tamper;
    } cases[] = {
        {"a value", "dre_venda",
         QStringLiteral("UPDATE talmo_fin.dre_venda SET valor_titulo = valor_titulo + 0.01 WHERE "
                        "sequencial_titulo_receber = (SELECT MIN(sequencial_titulo_receber) FROM talmo_fin.dre_venda)")},
        {"a row held twice", "dre_compra",
         QStringLiteral("INSERT INTO talmo_fin.dre_compra SELECT * FROM talmo_fin.dre_compra WHERE "
                        "id_custo_titulo_pagar = (SELECT MIN(id_custo_titulo_pagar) FROM talmo_fin.dre_compra)")},
        {"a row missing", "dre_venda",
         QStringLiteral("DELETE FROM talmo_fin.dre_venda WHERE sequencial_titulo_receber = %1 AND id_item_nota = "
                        "(SELECT MIN(id_item_nota) FROM talmo_fin.dre_venda WHERE sequencial_titulo_receber = %1)")
             .arg(key)},
        {"a row of no source", "dre_recebimento",
         QStringLiteral("INSERT INTO talmo_fin.dre_recebimento (codigo_empresa, data, id_recebimento_titulo, "
                        "descontos, acrescimos) VALUES (1, '2025-03-01 00:00:00', 987654321, 0, 0)")},
        {"a NULL", "dre_venda",
         QStringLiteral("UPDATE talmo_fin.dre_venda SET nome_grupo = NULL WHERE sequencial_titulo_receber = (SELECT "
                        "MIN(sequencial_titulo_receber) FROM talmo_fin.dre_venda WHERE nome_grupo IS NOT NULL)")},
        {"a letter's case", "dre_despesa_movimento",
         QStringLiteral("UPDATE talmo_fin.dre_despesa_movimento SET conta_descricao = LOWER(conta_descricao) WHERE "
                        "sequencial_movimento_bancario = (SELECT MIN(sequencial_movimento_bancario) FROM "
                        "talmo_fin.dre_despesa_movimento WHERE conta_descricao <> LOWER(conta_descricao))")},
        {"two values swapped", "dre_venda",
         QStringLiteral("UPDATE talmo_fin.dre_venda SET total_item = (SELECT MIN(total_item) + MAX(total_item) FROM "
                        "talmo_fin.dre_venda WHERE sequencial_titulo_receber = %1) - total_item WHERE "
                        "sequencial_titulo_receber = %1")
             .arg(key)},
        {"nothing", "dre_custo_entrada", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QString::fromLatin1(c.table);
        if (!c.tamper.isEmpty()) {
            QSqlQuery q(sql);
            ASSERT_TRUE(q.exec(c.tamper)) << q.lastError().text().toStdString();
            ASSERT_GE(q.numRowsAffected(), 1);
            const QList<server::DerivedDifference> seen = server::checkDerived(sql);
            ASSERT_EQ(seen.size(), 1) << "the check sees the difference";
            EXPECT_EQ(seen.first().table, QStringLiteral("talmo_fin.") + table);
        }
        const qlonglong since = mark(table);
        db().exec(QStringLiteral("INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES ('%1', NULL)").arg(table));
        server::refreshDerived(sql);
        const qlonglong written = writtenSince(table, since);
        EXPECT_TRUE(server::checkDerived(sql).isEmpty());
        const qlonglong rows = scalar(db(), QStringLiteral("SELECT COUNT(*) FROM talmo_fin.%1").arg(table)).toLongLong();
        if (c.tamper.isEmpty()) {
            EXPECT_LE(written, pg ? 0 : 5);
        } else if (QLatin1String(c.what) != QLatin1String("a row of no source")) {
            EXPECT_GE(written, 1);
        }
        EXPECT_LT(written * 20, rows) << "only the keys that differ are made anew";
    }
    // Every key differing: the table is made whole instead, to the same rows.
    db().exec(QStringLiteral("UPDATE talmo_fin.dre_venda SET valor_titulo = valor_titulo + 1"));
    db().exec(QStringLiteral("INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES ('dre_venda', NULL)"));
    server::refreshDerived(sql);
    EXPECT_TRUE(server::checkDerived(sql).isEmpty());
}

// The refresh and the triggers are made from the defining statements alone; a
// statement that reads a table whose changes could not reach its keys is
// refused, naming it.
TEST(DerivedRefresh, AStatementReadingATableNoNoteReachesIsRefused) {
    QFile file(QStringLiteral(":/talmo/server/common/derived/atualizar.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(file.readAll());
    const QByteArray refresh = server::detail::refreshFromDefinitions(script.toUtf8());
    // Every table's rows of its noted keys go before it is made again.
    static const QRegularExpression insert(QStringLiteral("INSERT INTO talmo_fin\\.(dre_\\w+)"));
    int tables = 0;
    for (auto it = insert.globalMatch(script); it.hasNext(); ++tables) {
        const QString table = it.next().captured(1);
        const qsizetype away = refresh.indexOf(QStringLiteral("DELETE FROM talmo_fin.%1 WHERE").arg(table).toUtf8());
        EXPECT_GE(away, 0) << table.toStdString();
        EXPECT_LT(away, refresh.indexOf(QStringLiteral("INSERT INTO talmo_fin.%1").arg(table).toUtf8()));
    }
    EXPECT_GE(tables, 10);

    const QString sales =
        QStringLiteral("  LEFT JOIN talmo_mat.material m ON m.codigo_material = inf.codigo_material\n");
    ASSERT_TRUE(script.contains(sales));
    struct Case {
        const char* what;
        QString joined; // added after the sales statement's join of materials
        const char* named;
    } cases[] = {
        {"a table without triggers",
         QStringLiteral("  JOIN talmo_adm.configuracao cfg ON cfg.valor = m.codigo_material\n"),
         "talmo_adm.configuracao"},
        {"joined on a column its notes do not carry",
         QStringLiteral("  JOIN talmo_mat.fornecedor fo ON fo.nome = m.codigo_grupo\n"), "talmo_mat.fornecedor"},
        {"joined to nothing", QStringLiteral("  CROSS JOIN talmo_fin.cliente cl\n"), "cl"},
        {"a column named without its table, whose updates would go unnoted",
         QStringLiteral("  LEFT JOIN talmo_mat.grupo g2 ON g2.codigo_grupo = m.codigo_grupo AND descricao <> ''\n"),
         "descricao"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString changed = script;
        changed.replace(sales, sales + c.joined);
        try {
            server::detail::refreshFromDefinitions(changed.toUtf8());
            ADD_FAILURE() << "made a refresh that misses changes";
        } catch (const Failure& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.named))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("dre_venda"))) << e.message().toStdString();
        }
    }
}

// Installing again leaves the derived rows alone; a table whose definition
// changed (here: its kept fingerprint) or that is missing is made anew and
// noted for filling, and only that one.
TEST_P(DerivedPaths, AnInstallationRemakesOnlyTheDerivedTablesWhoseDefinitionChanged) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    db().figures().refreshDerived();
    const QString sales = scalar(db(), QStringLiteral("SELECT count(*) FROM talmo_fin.dre_venda"));
    const QString pending = QStringLiteral("SELECT count(*) FROM talmo_fin.dre_pendente");
    server::installSchema(sql, {});
    EXPECT_EQ(scalar(db(), pending), QStringLiteral("0"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT count(*) FROM talmo_fin.dre_venda")), sales);

    db().exec(QStringLiteral("UPDATE talmo_adm.configuracao SET valor = 'antiga' WHERE chave = 'derivado.dre_compra'"));
    db().exec(QStringLiteral("DROP TABLE talmo_fin.dre_abatimento"));
    server::installSchema(sql, {});
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT count(*) FROM talmo_fin.dre_compra")), QStringLiteral("0"));
    QSqlQuery noted(sql);
    ASSERT_TRUE(noted.exec(QStringLiteral("SELECT fonte FROM talmo_fin.dre_pendente ORDER BY fonte")));
    QStringList sources;
    while (noted.next())
        sources << noted.value(0).toString();
    EXPECT_EQ(sources, (QStringList{QStringLiteral("dre_abatimento"), QStringLiteral("dre_compra")}));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT count(*) FROM talmo_fin.dre_venda")), sales);
    const RunParameters year = params(1, {2025, 1, 1}, {2025, 12, 31});
    EXPECT_EQ(runOn(db(), FiguresPath::Automatic, year).toStdString(),
              runOn(db(), FiguresPath::Tables, year).toStdString());
    EXPECT_TRUE(db().figures().readDerived());
    EXPECT_TRUE(server::checkDerived(sql).isEmpty());
}

// A site that allows no triggers on its tables installs without derived data:
// its reports read the tables, say nothing of it, and give the same figures;
// installing with them again brings the derived rows back, whole.
TEST_P(DerivedPaths, WithoutDerivedDataReportsReadTheTables) {
    QSqlDatabase sql = db().sql();
    demo::populate(sql, demo::Options{});
    const RunParameters year = params(1, {2025, 1, 1}, {2025, 12, 31});
    const QByteArray expected = runOn(db(), FiguresPath::Tables, year);
    server::installSchema(sql, {{}, false});
    EXPECT_EQ(server::derivedState(sql), QStringLiteral("desligado"));
    db().exec(QString::fromLatin1(kChangeASale));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT count(*) FROM talmo_fin.dre_pendente")), QStringLiteral("0"))
        << "nothing is noted";
    const QByteArray without = runOn(db(), FiguresPath::Automatic, year);
    EXPECT_FALSE(db().figures().readDerived());
    EXPECT_TRUE(db().figures().notice().isEmpty()) << db().figures().notice().toStdString();
    EXPECT_NE(expected, without);
    EXPECT_EQ(without.toStdString(), runOn(db(), FiguresPath::Tables, year).toStdString());

    server::installSchema(sql, {});
    EXPECT_TRUE(server::derivedState(sql).isEmpty());
    EXPECT_EQ(without.toStdString(), runOn(db(), FiguresPath::Automatic, year).toStdString());
    EXPECT_TRUE(db().figures().readDerived());
    EXPECT_TRUE(server::checkDerived(sql).isEmpty());
}

} // namespace
