#pragma once
// TF_PesquisaGlobal5Report: the multi-selection search dialog of report
// filters. The caller fills parametrosPesquisa and calls Open, which returns
// every field of the chosen row or, in multi-selection mode, one field of
// every ticked row; no list when the user did not confirm or Open failed.
#include "c_pesquisa_global2.h"
#include "search_grid.h"

#include <QCheckBox>
#include <optional>

namespace talmo::search {

struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;
    QVariant DefaultField = 2;
    QVariant DefaultOperator = 3;
    QString nomeCampoAtivo;
    // Held for callers: this dialog always opens with its search panel.
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaCampo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);

    std::optional<QStringList> Open();

    TParametrosPesquisa parametrosPesquisa;

    // --- handlers
    void FormCreate();
    void FormShow() override;
    void FormCloseQuery();
    void B_LocalizaClick();
    void Word_SearchChange();
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    // Font colour and fill of a cell of a row (not the selected row, which
    // the grid paints white on dark blue).
    DatasetModel::Cores cxGrid1DBTableView1CustomDrawCell(int linhaDados) const;

    // --- components (the search panel's, the tool bar's and the menus' are the base's)
    SearchGrid* cxGrid1 = nullptr;
    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QToolButton* B_Localiza = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;

    // Grid columns: the tick column, nine data columns, the active flag.
    static constexpr int kColunas = 11;
    static constexpr int kColunaAtivo = 10;

protected:
    void done(int result) override;
    void pesquisar() override { B_LocalizaClick(); }
    QWidget* grade() const override;
    // The search starts again from the base statement; the active flag's line follows the filter.
    void filtrar() override;
    void completarFiltro(QStringList& linhas) override;

private:
    // The base statement; opened unless the caller adds lines first.
    void AbrirConsultaBase(bool abrir = true);
    void ReiniciarParametros();
    enum class Marca { Todos, Nenhum, Inverter };
    void marcar(Marca marca);
    void marcarLinha(int linhaDados, bool marcado);
    bool ativoMostrado_ = false;
    int campoMarca_ = 0;
    int campoAtivo_ = -1;
    bool ajustarAoConteudo_ = false;
    QString nomeAtivo_; // the active flag's name as the result gives it
};

} // namespace talmo::search
