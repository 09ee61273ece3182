#pragma once
// TF_PesquisaGlobal: the simple search dialog. The caller writes the
// statement into Query (with a parameter :WordSearch where the typed pattern
// is compared, when word search is on), sets ResultField and WordSearch and
// calls Open, which returns the chosen row's field or Null.
#include "search_dialog.h"
#include <grid/data_grid.h>
#include "search_sql.h"

#include <data/dataset.h>
#include <data/query.h>

#include <QVariant>

class QLineEdit;
class QRadioButton;
class QWidget;

namespace talmo::search {

// Sorts a grid's query by the clicked column: the statement keeps its head
// and condition, loses its order clause and is ordered by the column,
// ascending, then descending on the next click. Works on any data grid
// whose dataset is a database query; parameters keep their values. When the
// new statement fails: "Erro no filtro!", the old one is reopened and the
// action ends silently.
void OrdenarPorTitulo(grid::DataGrid* grid, int coluna);

class TF_PesquisaGlobal : public SearchDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    QVariant Open();
    // Element index - 1 of Results; throws Failure outside 1 .. Results' size.
    QVariant GetResults(qint32 index) const;

    QVariantList Results;
    qint32 ResultField = 0;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

    // --- handlers
    void FormShow() override;
    void B_PesquisaClick();
    void B_OKClick();
    void B_CancelaClick();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int coluna);
    void Pesquisar1Click();
    void OK1Click();
    void Cancela1Click();
    void Pesquisar2Click();

    // --- components
    data::Query* Query = nullptr;
    data::DataSource* DataSource1 = nullptr;
    grid::DataGrid* DBGrid1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel_ToolBar = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Tabela = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QAction* Pesquisar2 = nullptr;

private:
    void definirPadrao();
};

} // namespace talmo::search
