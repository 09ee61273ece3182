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
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public SearchDialog {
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
    void Pesquisar1Click();
    void Localizar1Click();
    void Word_SearchChange();
    void chkAtivosClick();
    void chkInativosClick();
    void B_OKClick();
    void B_CancelaClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    // Font colour and fill of a cell of a row (not the selected row, which
    // the grid paints white on dark blue).
    DatasetModel::Cores cxGrid1DBTableView1CustomDrawCell(int linhaDados) const;

    // --- components
    data::Query* Query = nullptr;
    SearchGrid* cxGrid1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel_ToolBar = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Localiza = nullptr;
    QToolButton* B_Tabela = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QAction* Localizar1 = nullptr;
    int Tag = 0;

    // Grid columns: the tick column, nine data columns, the active flag.
    static constexpr int kColunas = 11;
    static constexpr int kColunaAtivo = 10;

protected:
    void done(int result) override;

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
