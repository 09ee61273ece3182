// A period is calendar days: documents at 00:00 of its first and last days
// count, and the stock dates stay on their days, whatever the time zone of
// the client and of the server session.
#include "figures/figures_json.h"
#include "income_db.h"
#include "time_zone.h"

#include <QSqlQuery>

using namespace talmo::income;
using namespace talmo::income::test;
using talmo::test::ScopedTimeZone;

namespace {

// Sales, a purchase and expenses at 00:00 of the first day (01/02/2025) and
// of the last day (28/02/2025); stock moves at 00:00 of the day before the
// period and of its last day, so that opening and closing stock differ.
const char* const kEdges = R"(
INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2025-02-01 00:00:00', 100);
INSERT INTO talmo_fin.titulo_receber VALUES (21, 1, 1, 1, 1, 400, 'F', '2025-02-28 00:00:00', 200);
INSERT INTO talmo_fin.titulo_receber VALUES (22, 1, 1, 1, 1, 400, 'F', '2025-01-31 00:00:00', 4000);
INSERT INTO talmo_fin.titulo_receber VALUES (23, 1, 1, 1, 1, 400, 'F', '2025-03-01 00:00:00', 8000);
INSERT INTO talmo_mat.nota_entrada VALUES (10, 1, 1, 1, 'F', '2025-02-01 00:00:00', 600);
INSERT INTO talmo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, quantidade, unidade_entrada, valor_mercadoria) VALUES (10, 10, 100, 6, 'KG', 600);
INSERT INTO talmo_fin.titulo_pagar VALUES (10, 1, 1, 10, 'N', '2025-02-01 00:00:00', 600);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (10, 10, 57, NULL, 600);
INSERT INTO talmo_mat.nota_entrada VALUES (11, 1, 1, 1, 'F', '2025-02-28 00:00:00', 50);
INSERT INTO talmo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, quantidade, unidade_entrada, valor_mercadoria) VALUES (11, 11, 102, 5, 'KG', 50);
INSERT INTO talmo_fin.titulo_pagar VALUES (11, 1, 1, 11, 'N', '2025-02-28 00:00:00', 50);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (11, 11, 57, NULL, 50);
INSERT INTO talmo_fin.movimento_bancario VALUES (1, 1, 2, 1, 300, 1, 'M', '2025-02-01 00:00:00', 10);
INSERT INTO talmo_fin.movimento_bancario VALUES (2, 1, 2, 1, 301, 1, 'M', '2025-02-28 00:00:00', 30);
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (4, 100);
INSERT INTO talmo_mat.nota_entrada VALUES (1, 1, 1, 1, 'F', '2024-12-01 00:00:00', 500);
INSERT INTO talmo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, quantidade, unidade_entrada, valor_mercadoria) VALUES (1, 1, 100, 50, 'KG', 500);
INSERT INTO talmo_mat.movimento_estoque VALUES (1, 1, 4, 100, '2025-01-30 00:00:00', 10, 50, 10, 50);
INSERT INTO talmo_mat.movimento_estoque VALUES (2, 1, 4, 100, '2025-01-31 00:00:00', 1, 5, 11, 55);
INSERT INTO talmo_mat.movimento_estoque VALUES (3, 1, 4, 100, '2025-02-01 00:00:00', 2, 10, 13, 65);
INSERT INTO talmo_mat.movimento_estoque VALUES (4, 1, 4, 100, '2025-02-27 00:00:00', 4, 20, 17, 85);
INSERT INTO talmo_mat.movimento_estoque VALUES (5, 1, 4, 100, '2025-02-28 00:00:00', 8, 40, 25, 125);
INSERT INTO talmo_mat.movimento_estoque VALUES (6, 1, 4, 100, '2025-03-01 00:00:00', 16, 80, 41, 205);
)";

void setSessionZone(IncomeDb& db, const char* zone) {
    // The session zone is a PostgreSQL setting, so on another engine the call does nothing and the
    // caller need not ask.
    if (!db.isPostgres())
        return;
    QSqlQuery q(db.sql());
    // SET takes no bound parameters in PostgreSQL, so the zone name is placed in the text. The
    // setting stays for the session until it is changed again.
    ASSERT_TRUE(q.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QLatin1String(zone))));
}

// The run as the report window builds its period from the date editors.
QByteArray figuresOf(IncomeDb& db, QDate inicio, QDate fim) {
    // startOfDay() works in the local zone of the client. The dates are therefore passed in as
    // QDate and converted here, while the caller's ScopedTimeZone is in force. Converting them
    // earlier would fix the instants in another zone.
    RunParameters p{1, inicio.startOfDay(), fim.startOfDay(), true};
    if (!db.figures().run(p))
        return QByteArrayLiteral("no data");
    db.figures().openCompanies();
    return figuresJson(db.figures());
}

} // namespace

class TimeZones : public IncomeTest {
protected:
    void TearDown() override {
        // After a skip or a fatal failure the database may not be usable, so the session is left
        // alone. Otherwise it goes back to UTC, because SET outlasts the test body.
        if (HasFatalFailure() || IsSkipped())
            return;
        setSessionZone(db(), "UTC");
    }
};
INCOME_ENGINES(TimeZones);

TEST_P(TimeZones, FiguresAreTheSameForEveryClientAndSessionZone) {
    db().exec(QString::fromUtf8(kEdges));
    const QDate inicio(2025, 2, 1);
    const QDate fim(2025, 2, 28);

    QByteArray reference;
    {
        const ScopedTimeZone zone("UTC");
        setSessionZone(db(), "UTC");
        reference = figuresOf(db(), inicio, fim);
        // The amounts are chosen so that a shift of one day is easy to recognise. Sales are 100 +
        // 200 = 300, but would read 4300 with 31/01 included or 8300 with 01/03.
        auto& r = db().figures().stockAndSales();
        // Both edge days count, the days around them do not.
        EXPECT_DOUBLE_EQ(num(r, "RECEITAS_VENDAS"), 300);
        EXPECT_DOUBLE_EQ(num(r, "COMPRAS"), 650);
        // The balance at the end of 31/01 is 55 kg, and the price comes from the entry before the
        // period: 500 / 50 kg = 10 per kg.
        EXPECT_DOUBLE_EQ(num(r, "ESTOQUE_INICIAL"), 55 * 10.0);
        // The balance at the end of 28/02 is 125 kg. The price now covers both entries of material
        // 100, (500 + 600) / (50 + 6) = 1100 / 56 per kg, about 2455.36 in total. The quotient has
        // no exact decimal form, hence the tolerance.
        EXPECT_NEAR(num(r, "ESTOQUE_FINAL"), 125 * 1100.0 / 56, 1e-6);
        EXPECT_DOUBLE_EQ(num(db().figures().expenses(), "VALOR_TOTAL"), -40);
    }
    // Client and session zones are combined in full on PostgreSQL. Elsewhere there is no session
    // zone to vary, so a single pass per client zone is enough.
    const std::vector<const char*> sessionZones =
        db().isPostgres()
            ? std::vector<const char*>(std::begin(talmo::test::kTimeZones), std::end(talmo::test::kTimeZones))
            : std::vector<const char*>{"UTC"};
    for (const char* clientZone : talmo::test::kTimeZones) {
        const ScopedTimeZone zone(clientZone);
        for (const char* sessionZone : sessionZones) {
            SCOPED_TRACE(std::string("client ") + clientZone + ", session " + sessionZone);
            setSessionZone(db(), sessionZone);
            // The whole JSON is compared as text, so a change in a figure, a row or a printed date
            // fails for the pair of zones named in the trace.
            EXPECT_EQ(figuresOf(db(), inicio, fim).toStdString(), reference.toStdString());
        }
    }
}

// 04/11/2018 had no 00:00 in São Paulo: the day still starts at 00:00.
TEST_P(TimeZones, ADayWithoutMidnightStartsAtMidnight) {
    db().exec(QStringLiteral(
        "INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2018-11-04 00:00:00', 100);\n"
        "INSERT INTO talmo_fin.titulo_receber VALUES (21, 1, 1, 1, 1, 400, 'F', '2018-11-05 00:00:00', 200);\n"));
    const ScopedTimeZone zone("America/Sao_Paulo");
    setSessionZone(db(), "America/Sao_Paulo");
    // Here startOfDay() gives 01:00, the first moment that existed. Used as an instant it would
    // leave out the document at 00:00 and the run would find nothing. The period is one day long,
    // so the 200 of 05/11 must stay out too and the answer is 100, not 300.
    RunParameters p{1, QDate(2018, 11, 4).startOfDay(), QDate(2018, 11, 4).startOfDay(), false};
    ASSERT_TRUE(db().figures().run(p));
    EXPECT_DOUBLE_EQ(num(db().figures().stockAndSales(), "RECEITAS_VENDAS"), 100);
}
