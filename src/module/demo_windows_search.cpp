// Demo entries of the four search dialogs for talmo-host --window NAME, on
// the demo database's materials and customers.
#include "demo_windows.h"

#include "app/application.h"
#include "data/database.h"
#include "framework/search/c_pesquisa_global.h"
#include "framework/search/c_pesquisa_global5_report.h"
#include "shell/module.h"

namespace talmo::module {

namespace {

// Goes through messageDlg, so an installed message hook can answer in place of the user; the
// answer is dropped because OK is the sole button.
void mostrarResultado(const QString& texto) {
    app::Application::instance().messageDlg(texto, app::MessageType::Information, app::mbOK);
}

// Asks the session's connection on each call, so the engine matches whatever Database1 is
// connected to when the demo opens; the data module must exist by then.
data::Engine motor() { return shell::DataModule_Library->Database1->connection().engine(); }

} // namespace

// The lambdas capture nothing and read the shell's window pointers when they run. Registration can
// therefore come before those windows exist, as it does at load, where registerModuleParts runs
// ahead of InicializarModulo.
void registerDemoWindowsSearch() {
    registerDemoWindow(QStringLiteral("pesquisa"), QStringLiteral("Pesquisa simples de materiais"), [] {
        // The cast is unchecked: it relies on the creator set in registerModuleParts, which makes
        // exactly this type. Changing the class there means changing it here too.
        auto* d = static_cast<search::TF_PesquisaGlobal*>(shell::F_PesquisaGlobal);
        d->Query->setSql(QStringList{
            QStringLiteral(R"(SELECT codigo_material AS "CODIGO", descricao AS "DESCRICAO", unidade_estoque AS "UN")"),
            QStringLiteral("FROM talmo_mat.material"), QStringLiteral("WHERE Upper(descricao) LIKE :WordSearch")});
        d->ResultField = 2;
        d->WordSearch = true;
        const QVariant v = d->Open();
        // A null result means nothing was picked; a value that is empty but not null would still
        // be reported as chosen.
        mostrarResultado(v.isNull() ? QStringLiteral("Nenhum material escolhido.")
                                    : QStringLiteral("Material escolhido: %1").arg(v.toString()));
    });
    registerDemoWindow(QStringLiteral("pesquisa2"), QStringLiteral("Pesquisa por palavra de clientes"), [] {
        auto* d = static_cast<search::TF_PesquisaGlobal2*>(shell::F_PesquisaGlobal2);
        const QVariant v =
            d->Open(QStringLiteral(R"(SELECT codigo_cliente AS "CODIGO", nome AS "NOME" FROM talmo_fin.cliente)"), 2, 2,
                    1, search::pgStyle::pgWordSearch);
        mostrarResultado(v.isNull() ? QStringLiteral("Nenhum cliente escolhido.")
                                    : QStringLiteral("Cliente escolhido: %1").arg(v.toString()));
    });
    registerDemoWindow(QStringLiteral("pesquisa5"), QStringLiteral("Pesquisa de materiais com localização direta"), [] {
        auto* d = static_cast<search::TF_PesquisaGlobal5*>(shell::F_PesquisaGlobal5);
        // Built at run time because the row-id expression depends on the engine. It comes first
        // and moves the other columns one place right: DESCRICAO, second in the plain search, is
        // third here, so the positions given to Open have to follow any change to this list.
        const QString sql = QStringLiteral("SELECT ") + data::rowIdColumn(motor())
                            + QStringLiteral(R"(, codigo_material AS "CODIGO", descricao AS "DESCRICAO",)"
                                             R"( unidade_estoque AS "UN" FROM talmo_mat.material)");
        const QVariant v = d->Open(sql, 3, 3, 1, search::pgStyle::pgWordSearch, QStringLiteral("DESCRICAO"));
        mostrarResultado(v.isNull() ? QStringLiteral("Nenhum material escolhido.")
                                    : QStringLiteral("Material escolhido: %1").arg(v.toString()));
    });
    registerDemoWindow(QStringLiteral("multipla"), QStringLiteral("Seleção múltipla de materiais"), [] {
        auto* d = static_cast<search::TF_PesquisaGlobal5Report*>(shell::F_PesquisaGlobal5Report);
        // SEL starts at 0 on every row. ATIVO is 0 for codes divisible by 5 and 1 for the rest, so
        // material 10 gets 0 and material 12 gets 1, which gives the list rows of both kinds.
        d->parametrosPesquisa.Sql = QStringLiteral(
            R"(SELECT 0 AS "SEL", codigo_material AS "CODIGO", descricao AS "DESCRICAO", unidade_estoque AS "UN",)"
            R"( CASE WHEN codigo_material % 5 = 0 THEN 0 ELSE 1 END AS "ATIVO")"
            R"( FROM talmo_mat.material ORDER BY codigo_material)");
        d->parametrosPesquisa.utilizaMultiplasSelecao = true;
        d->parametrosPesquisa.ResultField = 1;
        // No list and an empty list differ: the first is reported as a cancelled selection, the
        // second as marked materials with nothing after the colon.
        const auto lista = d->Open();
        mostrarResultado(!lista ? QStringLiteral("Seleção cancelada.")
                                : QStringLiteral("Materiais marcados: %1").arg(lista->join(QStringLiteral(", "))));
    });
}

} // namespace talmo::module
