// Demo entries of the error window for talmo-host --window NAME: each raises
// its failure through the real path (a UI handler's guard, the application's
// failure handling, Translate) on the session's database.
#include "demo_windows.h"

#include "app/application.h"
#include "app/exceptions.h"
#include "data/query.h"
#include "shell/u_talmo.h"

#include <QDate>

namespace talmo::module {

namespace {

// Records four sample inconsistencies for companies 1 and 2, one server call per row. The whole
// set is sent again each time the demo window is opened.
void recordDemoInconsistencies() {
    struct Row {
        int empresa;
        QDate data;
        int chave;
        const char* especie;
        const char* documento;
        const char* descricao;
    };
    const Row rows[] = {
        {1, QDate(2025, 3, 3), 1042, "NFE", "NF 1042", "Conta contábil de estoque não informada para o produto 7"},
        {1, QDate(2025, 3, 3), 1040, "CTE", "CT 88", "Histórico padrão inexistente: 315"},
        {2, QDate(2025, 3, 4), 77, "NFS", "NF 77",
         "Centro de custo inativo na data do lançamento. O lançamento precisa de um centro de custo ativo em "
         "04/03/2025; revise o cadastro do centro de custo ou o rateio da nota antes de contabilizar de novo."},
        {2, QDate(2025, 3, 5), 80, "NFE", "NF 80", "Débito e crédito diferem em R$ 0,01"},
    };
    data::Query q;
    q.setDatabaseName(shell::kAlias);
    // The recording is done by a server function called from a select, so opening the query is
    // what runs it; the result is not read.
    q.setSql(QStringLiteral("select registra_pendencia_contabil(:empresa, :data, :chave, :especie, :documento, "
                            ":descricao) from dual"));
    for (const Row& r : rows) {
        // The same query serves all the rows: it is closed before the parameters change, and the
        // open at the end of the pass sends the new values.
        q.close();
        q.param(QStringLiteral("empresa")).setAsFloat(r.empresa);
        // The date goes as midnight UTC, so the machine's time zone has no part in the value.
        q.param(QStringLiteral("data")).setAsDateTime(QDateTime(r.data, QTime(0, 0), Qt::UTC));
        q.param(QStringLiteral("chave")).setAsFloat(r.chave);
        // The texts are narrow literals with accented letters, so they are decoded as UTF-8; a
        // Latin-1 reading would garble them.
        q.param(QStringLiteral("especie")).setAsString(QString::fromUtf8(r.especie));
        q.param(QStringLiteral("documento")).setAsString(QString::fromUtf8(r.documento));
        q.param(QStringLiteral("descricao")).setAsString(QString::fromUtf8(r.descricao));
        q.open();
    }
}

} // namespace

void registerDemoWindowsErrors() {
    registerDemoWindow(QStringLiteral("erro"),
                       QStringLiteral("Janela de erro: uma divisão por zero recusada pelo servidor"), [] {
                           // The query lives inside the guarded lambda, so it is destroyed while
                           // the exception unwinds, before guard returns.
                           app::Application::instance().guard([] {
                               data::Query q;
                               q.setDatabaseName(shell::kAlias);
                               q.setSql(QStringLiteral("select dividir(1, 0) from dual"));
                               q.open();
                           });
                       });
    registerDemoWindow(
        QStringLiteral("inconsistencia"), QStringLiteral("Inconsistências contábeis de uma contabilização que falhou"),
        [] {
            app::Application::instance().guard([] {
                // The rows are recorded before the failure is raised, so they are there when it is
                // handled. If the recording itself throws, that error leaves the lambda and the
                // Failure below is not reached.
                recordDemoInconsistencies();
                throw Failure(QStringLiteral("ORA-20100: CTB_ONLINE - a contabilização encontrou inconsistências"));
            });
        });
}

} // namespace talmo::module
