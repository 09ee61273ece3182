// bench_income_figures [--scale N] [--sqlite FILE] [--pg ADMIN_URL] [--reuse]
//
// Loads the scale data (talmo-demo-db --scale N) on SQLite and PostgreSQL and
// times the five statements of the income statement for company 1 and the
// year 2025, in the order and with the parameters of a run. The baseline is
// one aggregate scan of each table the statements read: the least work any
// plan must do. Prints per engine the time of each statement, the total, the
// baseline and total / baseline. PostgreSQL comes from --pg or TALMO_TEST_PG
// (an admin URL; the database talmo_bench_figures is created there).
#include "app/exceptions.h"
#include "data/connection.h"
#include "data/database.h"
#include "figures/income_figures.h"
#include "income_demo.h"
#include "talmo/server/server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace talmo;

namespace {

// Each table the statements read, with a column that an index does not carry
// whole, so that the scan reads the rows.
const char* const kBaseline[][2] = {
    {"talmo_fis.empresa", "razao_social"},
    {"talmo_fis.conta_contabil", "descricao"},
    {"talmo_ger.objeto_custo", "descricao"},
    {"talmo_mat.familia", "nome"},
    {"talmo_mat.grupo", "nome"},
    {"talmo_mat.material", "descricao"},
    {"talmo_mat.conversao_unidade", "fator"},
    {"talmo_mat.almoxarifado", "nome"},
    {"talmo_mat.estoque", "codigo_material"},
    {"talmo_mat.movimento_estoque", "quantidade"},
    {"talmo_ven.produto", "descricao"},
    {"talmo_mat.fornecedor", "nome"},
    {"talmo_mat.categoria_nota_entrada", "descricao"},
    {"talmo_mat.nota_entrada", "codigo_fornecedor"},
    {"talmo_mat.item_entrada", "valor_mercadoria"},
    {"talmo_nfe.nota_fiscal", "numero"},
    {"talmo_nfe.item_nota", "total_item"},
    {"talmo_mat.nota_saida", "valor_total"},
    {"talmo_mat.nota_devolucao", "sequencial_nota_entrada"},
    {"talmo_mat.vencimentos_nota", "valor_pago"},
    {"talmo_fin.cliente", "nome"},
    {"talmo_ven.boletim_ocorrencia_dev", "codigo_cliente"},
    {"talmo_fin.especie_cobranca", "descricao"},
    {"talmo_fin.especie_titulo", "descricao"},
    {"talmo_fin.titulo_receber", "valor"},
    {"talmo_fin.relacionamento_titulo_receber", "sequencial_nota_saida"},
    {"talmo_fin.tipo_baixa", "descricao"},
    {"talmo_fin.recebimento_fatura", "valor_bruto"},
    {"talmo_fin.instrucao_cobranca", "descricao"},
    {"talmo_fin.instrucao_titulo", "complemento"},
    {"talmo_fin.conta_corrente", "descricao"},
    {"talmo_fin.especie_movimento", "descricao"},
    {"talmo_fin.historico_bancario", "descricao"},
    {"talmo_fin.movimento_bancario", "valor"},
    {"talmo_fin.recebimento_titulo", "desconto1"},
    {"talmo_fin.credito_indefinido", "valor"},
    {"talmo_fin.credito_identificado", "id_credito_indefinido"},
    {"talmo_fin.titulo_pagar", "valor"},
    {"talmo_fin.custo_titulo_pagar", "valor"},
    {"talmo_fin.pagamento_titulo", "valor_liquido"},
    {"talmo_fin.pagamento_fatura", "valor_bruto"},
    {"talmo_mat.nota_devolucao_abatimento", "sequencial_nota_devolucao"},
    {"talmo_fin.ocorrencia_pagar", "descricao"},
    {"talmo_fin.historico_ocorrencia", "complemento"},
    {"talmo_fin.adiantamento_fornecedor", "valor"},
};

constexpr int kRepeats = 3;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Result {
    QString engine;
    std::vector<double> statements; // ms, in the order of statementNames()
    double total = 0;
    double baseline = 0;
    double tables = 0;        // a run over the tables (the fallback), ms
    double afterChanges = 0;  // a run right after a day's changes, ms
    double rebuild = 0;       // every derived table noted whole and made right again, ms
    double fill = 0;          // every derived table filled from empty, ms
    double bulkWith = 0;      // 100,000 sales rows in one transaction, with the triggers, ms
    double bulkWithout = 0;   // the same without them
    double updatesWith = 0;   // 10,000 single-row updates, with the triggers, ms
    double updatesWithout = 0;
    double longestWait = 0;   // a writer's longest statement while a day's changes are applied, ms
    double longestAlone = 0;  // the same writer's longest statement alone just before, ms
};

// Opens the statements as a run does, timing each.
std::vector<double> timeRun(income::IncomeFigures& f) {
    std::vector<double> ms;
    QElapsedTimer t;
    auto timed = [&](auto&& open) {
        t.start();
        open();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    };
    const QDateTime inicio = QDate(2025, 1, 1).startOfDay();
    const QDateTime fim = QDate(2025, 12, 31).startOfDay();
    auto period = [&](data::Query& q) {
        q.close();
        q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
        q.param(QStringLiteral("DATA_INICIAL")).setAsDateTime(inicio);
        q.param(QStringLiteral("DATA_FINAL")).setAsDateTime(fim);
    };
    timed([&] { f.openCompanies(); });
    timed([&] {
        f.refreshDerived();
        period(f.stockAndSales());
        f.stockAndSales().open();
    });
    timed([&] {
        period(f.expenses());
        f.expenses().param(QStringLiteral("listar_objeto_custo")).setAsInteger(1);
        f.expenses().open();
    });
    timed([&] {
        auto& q = f.grossProfit();
        period(q);
        for (const char* n : {"RECEITAS_VENDAS", "ESTOQUE_INICIAL", "COMPRAS", "ESTOQUE_FINAL"})
            q.param(QLatin1String(n)).setAsFloat(f.stockAndSales().field(QLatin1String(n)).asFloat());
        q.open();
    });
    timed([&] {
        auto& q = f.netProfit();
        q.close();
        q.param(QStringLiteral("LUCRO_BRUTO"))
            .setAsFloat(f.grossProfit().field(QStringLiteral("LUCRO_BRUTO_ATUALIZADO")).asFloat());
        q.param(QStringLiteral("TOTAL_DESPESAS"))
            .setAsFloat(f.expenses().field(QStringLiteral("VALOR_TOTAL")).asFloat());
        q.param(QStringLiteral("VALOR_VENDA"))
            .setAsFloat(f.stockAndSales().field(QStringLiteral("RECEITAS_VENDAS")).asFloat());
        q.open();
    });
    return ms;
}

double timeBaseline(QSqlDatabase db) {
    QElapsedTimer t;
    t.start();
    for (const auto& entry : kBaseline) {
        QSqlQuery q(db);
        const QString sql =
            QStringLiteral("SELECT COUNT(*), MAX(%1) FROM %2").arg(QLatin1String(entry[1]), QLatin1String(entry[0]));
        if (!q.exec(sql) || !q.next())
            throw DatabaseError(q.lastError().text(), {}, sql);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void refresh(data::Connection* connection);

const income::RunParameters& yearOfCompany1() {
    static const income::RunParameters p{1, QDate(2025, 1, 1).startOfDay(), QDate(2025, 12, 31).startOfDay(), true};
    return p;
}

double timeWholeRun(income::IncomeFigures& f, income::FiguresPath path) {
    f.setPath(path);
    QElapsedTimer t;
    t.start();
    f.run(yearOfCompany1());
    const double ms = double(t.nsecsElapsed()) / 1e6;
    f.setPath(income::FiguresPath::Automatic);
    return ms;
}

void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text(), {}, sql);
}

// A day's work of a mid-size distributor: about 400 receivables changed, with
// their notes.
void aDaysChanges(QSqlDatabase db) {
    exec(db, QStringLiteral("UPDATE talmo_fin.titulo_receber SET valor = valor + 1 WHERE sequencial_titulo_receber IN "
                            "(SELECT sequencial_titulo_receber FROM talmo_fin.titulo_receber WHERE codigo_empresa = 1 "
                            "ORDER BY sequencial_titulo_receber DESC LIMIT 400)"));
}

// What the triggers cost a writer: the same work with and without them, each
// rolled back.
void timeWriters(QSqlDatabase db, bool sqlite, Result& r) {
    const QString bulk = QStringLiteral(
        "INSERT INTO talmo_nfe.item_nota (id_item_nota, id_nota_fiscal, codigo_material, quantidade_volumes, "
        "quantidade, total_item) SELECT 900000000 + n, 1 + n %% 50, 1, 1, 1, 10 FROM (WITH RECURSIVE c(n) AS "
        "(SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 100000) SELECT n FROM c) x").replace(QStringLiteral("%%"), QStringLiteral("%"));
    QStringList ids;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT sequencial_titulo_receber FROM talmo_fin.titulo_receber ORDER BY 1 LIMIT 10000"));
        while (q.next())
            ids << q.value(0).toString();
    }
    auto timed = [&](bool withTriggers, const std::function<void()>& work) {
        exec(db, sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        if (!withTriggers) {
            if (sqlite) {
                for (const char* t : {"talmo_nfe.dre_item_nota_ins", "talmo_nfe.dre_item_nota_rep",
                                      "talmo_fin.dre_titulo_receber_upd"})
                    exec(db, QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(t)));
            } else {
                exec(db, QStringLiteral("ALTER TABLE talmo_nfe.item_nota DISABLE TRIGGER USER"));
                exec(db, QStringLiteral("ALTER TABLE talmo_fin.titulo_receber DISABLE TRIGGER USER"));
            }
        }
        QElapsedTimer t;
        t.start();
        work();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        exec(db, QStringLiteral("ROLLBACK"));
        return ms;
    };
    auto insert = [&] { exec(db, bulk); };
    auto updates = [&] {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE talmo_fin.titulo_receber SET valor = valor + 1 WHERE sequencial_titulo_receber = ?"));
        for (const QString& id : ids) {
            q.addBindValue(id.toLongLong());
            if (!q.exec())
                throw DatabaseError(q.lastError().text());
        }
    };
    // Alternated and the median of each taken, so that neither side pays for a cold cache.
    std::vector<double> bulkWith, bulkWithout, updatesWith, updatesWithout;
    for (int i = 0; i < kRepeats; ++i) {
        bulkWithout.push_back(timed(false, insert));
        bulkWith.push_back(timed(true, insert));
        updatesWithout.push_back(timed(false, updates));
        updatesWith.push_back(timed(true, updates));
    }
    r.bulkWith = median(bulkWith);
    r.bulkWithout = median(bulkWithout);
    r.updatesWith = median(updatesWith);
    r.updatesWithout = median(updatesWithout);
}

// A writer on its own connection keeps committing single-row changes, first
// alone for a second, then while the main connection applies a day's changes:
// its longest statement in each phase. Alone it shows what the writer meets
// without any refresh (a commit waiting for the disk to take what the work
// before wrote), the floor under the wait the refresh causes.
struct WriterWait {
    double alone = 0;
    double during = 0;
};

WriterWait longestWriterWait(const QString& url, income::IncomeFigures& figures, QSqlDatabase db) {
    aDaysChanges(db);
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> refreshing{false};
    WriterWait longest;
    QString writerError; // a writer that failed: its wait says nothing
    std::thread writer([&] {
        try {
            QSqlDatabase own = server::openUrl(url, QStringLiteral("bench_writer"));
            QSqlQuery q(own);
            QElapsedTimer t;
            const QString write = QStringLiteral(
                "UPDATE talmo_fin.movimento_bancario SET valor = valor WHERE sequencial_movimento_bancario = (SELECT "
                "MIN(sequencial_movimento_bancario) FROM talmo_fin.movimento_bancario)");
            // Its first write reads the schema and compiles the triggers: the
            // writer's own start, not a wait.
            if (!q.exec(write))
                writerError = q.lastError().text();
            ready = true;
            while (!stop && writerError.isEmpty()) {
                t.start();
                if (!q.exec(write)) {
                    writerError = q.lastError().text();
                    break;
                }
                const double ms = double(t.nsecsElapsed()) / 1e6;
                // A statement that ends once the refresh has begun may have waited on it.
                double& phase = refreshing ? longest.during : longest.alone;
                phase = std::max(phase, ms);
            }
            q.finish();
            own.close();
        } catch (const std::exception& e) {
            writerError = QString::fromLocal8Bit(e.what());
        }
        ready = true;
        QSqlDatabase::removeDatabase(QStringLiteral("bench_writer"));
    });
    while (!ready)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    refreshing = true;
    // The writer is stopped whatever the refresh does, so that a failure of
    // either is reported rather than ending the program.
    try {
        figures.refreshDerived();
    } catch (...) {
        stop = true;
        writer.join();
        throw;
    }
    stop = true;
    writer.join();
    if (!writerError.isEmpty())
        throw DatabaseError(QStringLiteral("writer beside the refresh: ") + writerError);
    return longest;
}

void load(const QString& url, double scale) {
    server::createDatabase(url);
    auto connection = data::Connection::open(url);
    QSqlDatabase db = connection->database();
    server::installSchema(db, server::InstallOptions{QStringLiteral("bench")});
    QElapsedTimer t;
    t.start();
    const auto s = income::demo::populate(db, income::demo::Options{scale});
    std::printf("  loaded %lld rows in %.1f s\n", s.rows, double(t.elapsed()) / 1000.0);
    refresh(connection.get());
}

// Fills the derived tables after a load or an upgrade (a report would do it on
// its first run), timed apart.
void refresh(data::Connection* connection) {
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base_Refresh"));
    database.setHandle(connection);
    income::IncomeFigures figures(QStringLiteral("Data_Base_Refresh"));
    QElapsedTimer t;
    t.start();
    figures.refreshDerived();
    std::printf("  derived data brought up to date in %.1f s\n", double(t.elapsed()) / 1000.0);
    database.close();
}

// Data kept from an earlier run gets the server objects of this build (new
// indexes, derived tables and their triggers), as an upgrade would.
void upgrade(const QString& url) {
    auto connection = data::Connection::open(url);
    QSqlDatabase db = connection->database();
    QElapsedTimer t;
    t.start();
    server::installSchema(db, server::InstallOptions{QStringLiteral("bench")});
    std::printf("  schema brought up to date in %.1f s\n", double(t.elapsed()) / 1000.0);
    refresh(connection.get());
}

Result measure(const QString& engine, const QString& url) {
    auto connection = data::Connection::open(url);
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    database.setHandle(connection.get());
    income::IncomeFigures figures;
    timeRun(figures); // warm-up: caches, prepared plans
    timeBaseline(connection->database());
    Result r;
    r.engine = engine;
    std::vector<std::vector<double>> runs(income::statementNames().size());
    std::vector<double> baselines;
    for (int i = 0; i < kRepeats; ++i) {
        const auto ms = timeRun(figures);
        for (size_t s = 0; s < ms.size(); ++s)
            runs[s].push_back(ms[s]);
        baselines.push_back(timeBaseline(connection->database()));
    }
    for (const auto& v : runs) {
        r.statements.push_back(median(v));
        r.total += r.statements.back();
    }
    r.baseline = median(baselines);

    std::vector<double> tables, after;
    for (int i = 0; i < kRepeats; ++i) {
        tables.push_back(timeWholeRun(figures, income::FiguresPath::Tables));
        aDaysChanges(connection->database());
        after.push_back(timeWholeRun(figures, income::FiguresPath::Derived));
    }
    r.tables = median(tables);
    r.afterChanges = median(after);
    {
        static const char* const derived[] = {"dre_venda",
                                              "dre_compra",
                                              "dre_recebimento",
                                              "dre_despesa_movimento",
                                              "dre_despesa_pagamento",
                                              "dre_credito_diferenca",
                                              "dre_liquidacao_pagar",
                                              "dre_custo_entrada",
                                              "dre_baixa_receber",
                                              "dre_abatimento",
                                              "dre_adiantamento"};
        QSqlQuery q(connection->database());
        auto noteAllWhole = [&] {
            for (const char* table : derived)
                q.exec(QStringLiteral("INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES ('%1', NULL)")
                           .arg(QLatin1String(table)));
        };
        // Noted whole while full (a code table edited, an upgrade): compared and mended.
        noteAllWhole();
        QElapsedTimer t;
        t.start();
        figures.refreshDerived();
        r.rebuild = double(t.nsecsElapsed()) / 1e6;
        // Emptied first (a first installation): every row written.
        for (const char* table : derived)
            q.exec(QStringLiteral("DELETE FROM talmo_fin.%1").arg(QLatin1String(table)));
        noteAllWhole();
        t.start();
        figures.refreshDerived();
        r.fill = double(t.nsecsElapsed()) / 1e6;
    }
    timeWriters(connection->database(), engine == QLatin1String("sqlite"), r);
    const WriterWait wait = longestWriterWait(url, figures, connection->database());
    r.longestWait = wait.during;
    r.longestAlone = wait.alone;
    database.close();
    return r;
}

QString dropAndCreate(const QString& adminUrl, const QString& name, bool reuse) {
    QUrl admin(adminUrl);
    {
        auto connection = data::Connection::open(adminUrl, {}, {}, QStringLiteral("bench_admin"));
        QSqlQuery q(connection->database());
        q.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name));
        const bool exists = q.next();
        if (!(reuse && exists)) {
            if (exists && !q.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name)))
                throw DatabaseError(q.lastError().text());
            if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
                throw DatabaseError(q.lastError().text());
        }
    }
    admin.setPath(QStringLiteral("/") + name);
    return admin.toString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("scale"), QStringLiteral("Scale of the data (default 1)."), QStringLiteral("N"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("sqlite"), QStringLiteral("SQLite file (default /tmp/talmo_bench_figures.db)."),
                      QStringLiteral("FILE"), QStringLiteral("/tmp/talmo_bench_figures.db")});
    parser.addOption(
        {QStringLiteral("pg"), QStringLiteral("PostgreSQL admin URL (default TALMO_TEST_PG)."), QStringLiteral("URL")});
    parser.addOption({QStringLiteral("reuse"), QStringLiteral("Keep data loaded by an earlier run.")});
    parser.process(app);
    const double scale = parser.value(QStringLiteral("scale")).toDouble();
    const bool reuse = parser.isSet(QStringLiteral("reuse"));
    const QString pgAdmin =
        parser.isSet(QStringLiteral("pg")) ? parser.value(QStringLiteral("pg")) : qEnvironmentVariable("TALMO_TEST_PG");

    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    std::vector<Result> results;
    try {
        const QString file = parser.value(QStringLiteral("sqlite"));
        const QString sqliteUrl = QStringLiteral("sqlite:") + file;
        if (!reuse || !QFile::exists(file)) {
            for (const QString& f : {file, file + QStringLiteral(".*")})
                QFile::remove(f);
            QFile::remove(file);
            for (const char* schema :
                 {"talmo_adm", "talmo_fis", "talmo_mat", "talmo_fin", "talmo_ven", "talmo_nfe", "talmo_ger"})
                QFile::remove(server::sqliteSchemaFile(file, QLatin1String(schema)));
            std::printf("sqlite: loading scale %g into %s\n", scale, qPrintable(file));
            load(sqliteUrl, scale);
        } else {
            upgrade(sqliteUrl);
        }
        results.push_back(measure(QStringLiteral("sqlite"), sqliteUrl));
        if (pgAdmin.isEmpty()) {
            std::printf("postgresql: skipped (no --pg and no TALMO_TEST_PG)\n");
        } else {
            // One database per scale, so that --reuse keeps each scale's data.
            const QString pgUrl = dropAndCreate(
                pgAdmin, QStringLiteral("talmo_bench_figures_s%1").arg(QString::number(scale).replace(u'.', u'_')),
                reuse);
            auto probe = data::Connection::open(pgUrl, {}, {}, QStringLiteral("bench_probe"));
            QSqlQuery q(probe->database());
            const bool loaded =
                q.exec(QStringLiteral("SELECT COUNT(*) FROM talmo_mat.material")) && q.next() && q.value(0).toInt() > 0;
            probe.reset();
            if (!reuse || !loaded) {
                std::printf("postgresql: loading scale %g\n", scale);
                load(pgUrl, scale);
            } else {
                upgrade(pgUrl);
            }
            results.push_back(measure(QStringLiteral("postgresql"), pgUrl));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_income_figures: %s\n", e.what());
        return 1;
    }

    std::printf("\nIncome statement figures, company 1, 01/01/2025 to 31/12/2025, scale %g (median of %d, ms)\n", scale,
                kRepeats);
    std::printf("%-26s", "");
    for (const Result& r : results)
        std::printf("%14s", qPrintable(r.engine));
    std::printf("\n");
    const QStringList& names = income::statementNames();
    for (int s = 0; s < names.size(); ++s) {
        std::printf("%-26s", qPrintable(names[s]));
        for (const Result& r : results)
            std::printf("%14.1f", r.statements[size_t(s)]);
        std::printf("\n");
    }
    std::printf("%-26s", "total");
    for (const Result& r : results)
        std::printf("%14.1f", r.total);
    std::printf("\n%-26s", "baseline (table scans)");
    for (const Result& r : results)
        std::printf("%14.1f", r.baseline);
    std::printf("\n%-26s", "total / baseline");
    for (const Result& r : results)
        std::printf("%14.2f", r.total / r.baseline);
    auto line = [&](const char* name, const std::function<double(const Result&)>& value, const char* format) {
        std::printf("\n%-26s", name);
        for (const Result& r : results)
            std::printf(format, value(r));
    };
    line("after a day / baseline", [](const Result& r) { return r.afterChanges / r.baseline; }, "%14.2f");
    line("over tables (ms)", [](const Result& r) { return r.tables; }, "%14.1f");
    line("over tables / baseline", [](const Result& r) { return r.tables / r.baseline; }, "%14.2f");
    line("full rebuild (ms)", [](const Result& r) { return r.rebuild; }, "%14.1f");
    line("rebuild / over tables", [](const Result& r) { return r.rebuild / r.tables; }, "%14.2f");
    line("fill from empty (ms)", [](const Result& r) { return r.fill; }, "%14.1f");
    line("fill / over tables", [](const Result& r) { return r.fill / r.tables; }, "%14.2f");
    line("100k rows with/without", [](const Result& r) { return r.bulkWith / r.bulkWithout; }, "%14.2f");
    line("10k updates with/without", [](const Result& r) { return r.updatesWith / r.updatesWithout; }, "%14.2f");
    line("writer longest wait (ms)", [](const Result& r) { return r.longestWait; }, "%14.1f");
    line("writer longest alone (ms)", [](const Result& r) { return r.longestAlone; }, "%14.1f");
    std::printf("\n");
    return 0;
}
