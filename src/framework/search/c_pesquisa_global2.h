#pragma once
// The dialogs that filter by one field. Open wraps the caller's statement as
// a sub-select between two marker lines; a search puts one filter line after
// the WHERE marker, a title click one order line after the ORDER BY marker.
// The multi-selection dialog (c_pesquisa_global5_report.h) shares the base.
//
// TF_PesquisaGlobal5 adds an initial order field, hides row identifiers
// (ROWID), enables its search button only while there is text and confirms at
// once when a search finds exactly one row.
#include "search_dialog.h"
#include <grid/data_grid.h>
#include "search_sql.h"

#include <data/dataset.h>
#include <data/query.h>
#include <functional>

#include <QVariant>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace talmo::search {

enum class pgStyle { pgSingle = 0, pgWordSearch = 1 };

// What every dialog that filters by one field shares: the statement on
// "Data_Base", the tool bar's OK, Cancela and Tabela, the panel's field list,
// comparisons, typed value and letter case, the menus and the search flow.
class TF_PesquisaCampo : public SearchDialog {
    Q_OBJECT
public:
    // 1 when opened with the search panel, 0 otherwise.
    int Tag = 0;

    // --- handlers
    void B_OKClick();
    void B_CancelaClick();
    void OK1Click();
    void Cancela1Click();
    void Pesquisar1Click();
    void Localizar1Click();

    // --- components
    data::Query* Query = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel_ToolBar = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Tabela = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QAction* Localizar1 = nullptr;

protected:
    // What each dialog names its own way.
    struct Textos {
        QString pesquisar1;    // the window menu's search item
        QString localizar1;    // the text box menu's search item
        bool contendoPrimeiro; // the order of the comparisons
    };
    TF_PesquisaCampo(const Textos& textos, QWidget* parent);

    // The search button's handler of each dialog.
    virtual void pesquisar() = 0;
    // The grid the text box menu's search moves to.
    virtual QWidget* grade() const = 0;

    // The caller's statement as a sub-select between the two marker lines.
    static QStringList consultaEnvolvida(const QString& abre, const QString& SQL, const QString& fecha);
    // The tool bar "Localizar" button, disabled until there is text.
    QToolButton* botaoLocalizar(const std::function<void()>& handler);
    // The tool bar's buttons left to right; `localiza` before Tabela when given.
    void arrumarBarra(QToolButton* localiza);
    // The panel with the letter-case choices in a column at its right; the
    // column at its left is returned for the rest.
    QVBoxLayout* painelCaixaADireita();
    // The window's column: tool bar, panel, grid; returned for what follows.
    QVBoxLayout* empilhar(QWidget* grade);
    // The field list of the filter line, and the caller's defaults (from 1;
    // out of the list selects nothing).
    void listarCampos(const QStringList& nomes);
    void escolherPadroes(qint32 DefaultField, qint32 DefaultOperator);

    // Steps 1 to 6 of the search: one filter line from the panel, reopened.
    virtual void filtrar();
    // Lines a dialog puts after the filter line.
    virtual void completarFiltro(QStringList& linhas) { Q_UNUSED(linhas); }
    // The filter under the wait cursor, then the one-row rule.
    void localizar();
};

// The word-search dialogs, over the data grid.
class TF_PesquisaPalavra : public TF_PesquisaCampo {
    Q_OBJECT
public:
    QString Predicado(const QString& operador, const QString& valor) const {
        return search::Predicado(operador, valor);
    }

    // Held for callers; the dialog never reads them.
    qint32 ResultField = 0;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

    // --- handlers
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int coluna);

    // --- components
    data::DataSource* DataSource1 = nullptr;
    grid::DataGrid* DBGrid1 = nullptr;

protected:
    TF_PesquisaPalavra(const Textos& textos, QWidget* parent);
    QWidget* grade() const override;
    // The field list of the filter line, once filled from the statement.
    virtual void ajustarCampos() {}
    // Open's common steps; orderField is used only when not empty.
    QVariant abrir(const QString& SQL, qint32 ResultField, qint32 DefaultField, qint32 DefaultOperator, pgStyle Style,
                   const QString& orderField);
    virtual void mostrarBotaoPesquisa(bool visivel) = 0;
};

class TF_PesquisaGlobal2 : public TF_PesquisaPalavra {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
    QVariant Open(const QString& SQL, qint32 ResultField, qint32 DefaultField, qint32 DefaultOperator, pgStyle Style);

    void B_PesquisaClick();
    void FormShow() override;

    QToolButton* B_Pesquisa = nullptr;

protected:
    void pesquisar() override { B_PesquisaClick(); }
    void mostrarBotaoPesquisa(bool visivel) override;
};

class TF_PesquisaGlobal5 : public TF_PesquisaPalavra {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    QVariant Open(const QString& SQL, qint32 ResultField, qint32 DefaultField, qint32 DefaultOperator, pgStyle Style,
                  const QString& OrderField);

    void B_LocalizaClick();
    void Word_SearchChange();
    void QueryAfterOpen();
    void FormShow() override;

    QToolButton* B_Localiza = nullptr;

protected:
    void pesquisar() override { B_LocalizaClick(); }
    void mostrarBotaoPesquisa(bool visivel) override;
    // The row identifier is no field to search by.
    void ajustarCampos() override;
};

// The one-row rule: a result of exactly one row is confirmed; with two or
// more the cursor goes back to the first row and the user's action ends
// silently. Steps at most two rows. Returns true when the row was confirmed.
bool regraUmaLinha(data::Dataset& dataset, const std::function<void()>& confirmar);

} // namespace talmo::search
