/*
 * Implements search dialogs that filter the caller's statement by one field, in three layers. The
 * base class owns the query, the panel's widgets and the menus; the middle class adds the data
 * grid and the opening steps; the two concrete dialogs arrange the widgets and choose what a
 * search does. The state they share is the query's list of lines: abrir writes it anew, then
 * searches and title clicks edit it in place and reopen. The field list comes from the opened
 * result, so the query must be open before the panel is filled.
 */
#include "c_pesquisa_global2.h"

#include <app/application.h>
#include <app/wait_cursor.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace talmo::search {

namespace {
using Ampulheta = app::WaitCursor;
} // namespace

// An empty result returns false without confirming. With one row, next reaches the end, passos
// stays 0 and confirmar runs. With two or more, passos becomes 1 on the second row and the
// function leaves by exception, so callers must not expect false there. The loop stops at the
// second row, so a long result is not walked to its end.
bool regraUmaLinha(data::Dataset& dataset, const std::function<void()>& confirmar) {
    if (dataset.isEmpty())
        return false;
    dataset.first();
    int passos = 0;
    while (!dataset.eof()) {
        dataset.next();
        if (dataset.eof())
            break;
        if (++passos == 1) {
            dataset.first();
            throw SilentAbort();
        }
    }
    confirmar();
    return true;
}

// ---- TF_PesquisaCampo

TF_PesquisaCampo::TF_PesquisaCampo(const Textos& textos, QWidget* parent) : SearchDialog(parent) {
    Query = new data::Query(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));
    // A long result shows its first rows at once; the rest come as scrolled.
    Query->setFetchOnDemand(true);

    // The widgets are only created here. Each derived constructor lays them out, which is how the
    // dialogs differ in appearance while sharing the handlers.
    Panel_ToolBar = faixaBarra();
    B_OK = botaoBarra(Panel_ToolBar, "B_OK", QStringLiteral("&OK"), [this] { B_OKClick(); });
    B_Cancela = botaoBarra(Panel_ToolBar, "B_Cancela", QStringLiteral("&Cancela"), [this] { B_CancelaClick(); });
    B_Tabela = botaoBarra(Panel_ToolBar, "B_Tabela", QStringLiteral("&Tabela"), [] {});
    B_Tabela->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(comparacoes(textos.contendoPrimeiro));
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    criarEscolhaCaixa(Panel1, RadioMaiuscula, RadioMinuscula, RadioIdentico);

    // The handlers reach the pure virtual pesquisar and grade only when triggered, after the
    // derived constructor has run. Calling either directly from this constructor would fail.
    Pesquisar1 =
        acao(PopupMenu1, "Pesquisar1", textos.pesquisar1, QKeySequence(Qt::Key_F3), [this] { Pesquisar1Click(); });
    PopupMenu1->addSeparator();
    OK1 = acao(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return), [this] { OK1Click(); });
    Cancela1 = acao(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                    [this] { Cancela1Click(); });
    Localizar1 =
        acao(PopupMenu2, "Localizar1", textos.localizar1, QKeySequence(Qt::Key_Return), [this] { Localizar1Click(); });
}

// Gives five lines; from abrir they are "SELECT * FROM (", the caller's statement, ") T", the
// WHERE marker and the ORDER BY marker. The parentheses keep the caller's own conditions apart
// from the lines added later, and filters can name only columns that the inner statement returns.
QStringList TF_PesquisaCampo::consultaEnvolvida(const QString& abre, const QString& SQL, const QString& fecha) {
    return {abre, SQL, fecha, kMarcaWhere, kMarcaOrderBy};
}

QToolButton* TF_PesquisaCampo::botaoLocalizar(const std::function<void()>& handler) {
    QToolButton* b = botaoBarra(Panel_ToolBar, "B_Localiza", QStringLiteral("&Localizar"), handler);
    b->setToolTip(QStringLiteral("Localiza um registro"));
    b->setEnabled(false);
    return b;
}

// Call once per dialog: a Qt widget takes a single layout. The same holds for painelCaixaADireita
// on Panel1 and for empilhar on the window.
void TF_PesquisaCampo::arrumarBarra(QToolButton* localiza) {
    auto* bar = new QHBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(2, 3, 2, 3);
    bar->setSpacing(0);
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addSpacing(8);
    if (localiza)
        bar->addWidget(localiza);
    bar->addWidget(B_Tabela);
    bar->addStretch(1);
}

QVBoxLayout* TF_PesquisaCampo::painelCaixaADireita() {
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    auto* left = new QVBoxLayout;
    panel->addLayout(left, 1);
    auto* radios = new QVBoxLayout;
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    panel->addLayout(radios);
    return left;
}

QVBoxLayout* TF_PesquisaCampo::empilhar(QWidget* grade) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel1);
    layout->addWidget(grade, 1);
    return layout;
}

// Clearing first keeps a second opening from adding to the old list. Qt selects the first item
// added to an empty combo box, so escolherPadroes has to run after this.
void TF_PesquisaCampo::listarCampos(const QStringList& nomes) {
    ComboBox1->clear();
    ComboBox1->addItems(nomes);
}

void TF_PesquisaCampo::escolherPadroes(qint32 DefaultField, qint32 DefaultOperator) {
    // With 4 fields, a DefaultField of 4 selects index 3, while 0 or 5 gives -1, no selection.
    ComboBox1->setCurrentIndex(DefaultField >= 1 && DefaultField <= ComboBox1->count() ? DefaultField - 1 : -1);
    ComboBox2->setCurrentIndex(DefaultOperator >= 1 && DefaultOperator <= ComboBox2->count() ? DefaultOperator - 1
                                                                                             : -1);
}

// Starts from the query's current lines, so an order line set by a title click is carried into the
// new search. With no field selected, filtroPesquisa receives an empty name.
void TF_PesquisaCampo::filtrar() {
    const Caixa caixa = caixaEscolhida(RadioMinuscula, RadioIdentico);
    const QString campo = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
    const Filtro filtro = filtroPesquisa(campo, caixa, ComboBox2->currentText(), Word_Search->text());
    QStringList linhas = Query->sql();
    inserirFiltro(linhas, filtro.linha);
    completarFiltro(linhas);
    Query->setSql(linhas);
    // The typed value travels as a parameter and not inside the line. It is set after setSql, when
    // the statement holding the new filter is in place.
    Query->param(kParametroValor).setAsString(filtro.valor);
    Query->open();
}

// The inner block ends the wait cursor before the one-row rule runs, since that rule may close the
// dialog or throw.
void TF_PesquisaCampo::localizar() {
    {
        Ampulheta ampulheta;
        filtrar();
    }
    regraUmaLinha(*Query, [this] { B_OKClick(); });
}

void TF_PesquisaCampo::B_OKClick() { concluir(QDialog::Accepted); }
void TF_PesquisaCampo::B_CancelaClick() { concluir(QDialog::Rejected); }
void TF_PesquisaCampo::OK1Click() { B_OKClick(); }
void TF_PesquisaCampo::Cancela1Click() { B_CancelaClick(); }
void TF_PesquisaCampo::Pesquisar1Click() { pesquisar(); }

void TF_PesquisaCampo::Localizar1Click() {
    pesquisar();
    grade()->setFocus();
}

// ---- TF_PesquisaPalavra

TF_PesquisaPalavra::TF_PesquisaPalavra(const Textos& textos, QWidget* parent) : TF_PesquisaCampo(textos, parent) {
    // The grid follows Query through this data source, so the search code only reopens the query
    // and never fills the grid itself.
    DataSource1 = new data::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataset(Query);

    DBGrid1 = new grid::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DataSource1);
    // Columns as wide as the rows read so far show them.
    connect(DBGrid1->model(), &QAbstractItemModel::modelReset, DBGrid1, &QTableView::resizeColumnsToContents);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1, &grid::DataGrid::titleClicked, this,
            [this](int c) { guarded([this, c] { DBGrid1TitleClick(c); }); });
    usaMenu1(DBGrid1);
}

QWidget* TF_PesquisaPalavra::grade() const { return DBGrid1; }

// The statement is rebuilt from the caller's text on each call, so filters and title orders of an
// earlier opening do not carry over.
QVariant TF_PesquisaPalavra::abrir(const QString& SQL, qint32 resultField, qint32 DefaultField, qint32 DefaultOperator,
                                   pgStyle Style, const QString& orderField) {
    Query->close();
    // The derived table needs a name on PostgreSQL; SQLite takes it as well.
    QStringList linhas = consultaEnvolvida(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(") T"));
    if (!orderField.trimmed().isEmpty())
        linhas << linhaOrdem(orderField.trimmed());
    Query->setSql(linhas);
    // Set before the first open so that a failing statement, a cancel and a normal return all
    // close the query. The returned value is computed before the guard runs.
    const auto fecha = qScopeGuard([this] { Query->close(); });
    Query->open();

    // The caller's choice for this opening: with the search panel or the list alone.
    const bool palavra = Style == pgStyle::pgWordSearch;
    // Button, panel and menu item change together; otherwise F3 could still start a search while
    // the panel is hidden.
    mostrarBotaoPesquisa(palavra);
    Panel1->setVisible(palavra);
    Pesquisar1->setEnabled(palavra);
    if (palavra) {
        listarCampos(Query->fieldNames());
        escolherPadroes(DefaultField, DefaultOperator);
        // Runs after the defaults are chosen, so DefaultField counts the statement's fields with
        // ROWID included. For ROWID, NOME, CIDADE a DefaultField of 2 selects NOME, which stays
        // selected when ROWID is removed and it moves to index 0.
        ajustarCampos();
    }
    // FormShow of TF_PesquisaGlobal5 reads Tag to place the focus, so it must be set before exec.
    Tag = palavra ? 1 : 0;

    if (exec() != QDialog::Accepted)
        return {};
    // Numbered from 1 over the caller's columns, which SELECT * passes on in the same order: 2
    // asks for index 1.
    return campoResultado(*Query, resultField - 1, resultField).value();
}

void TF_PesquisaPalavra::DBGrid1DblClick() { B_OKClick(); }

// Only the order part changes; a filter line already in the statement stays, so the sort applies
// to the rows of the current search. A closed query or a column without a field is ignored.
void TF_PesquisaPalavra::DBGrid1TitleClick(int coluna) {
    Ampulheta ampulheta;
    const data::Field* field = Query->active() ? Query->findField(DBGrid1->fieldOfColumn(coluna)) : nullptr;
    if (!field)
        return;
    QStringList linhas = Query->sql();
    substituirOrdem(linhas, linhaOrdem(field->fieldName()));
    Query->setSql(linhas);
    Query->open();
}

// ---- TF_PesquisaGlobal2

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : TF_PesquisaPalavra({QStringLiteral("&Pesquisar"), QStringLiteral("&Localizar"), true}, parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(705, 440);
    // No extra button for the bar, because this dialog's search button sits beside the text box in
    // the panel.
    arrumarBarra(nullptr);

    B_Pesquisa = botaoPesquisar(Panel1, [this] { B_PesquisaClick(); });

    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    auto* row = new QHBoxLayout;
    row->addWidget(ComboBox1, 2);
    row->addWidget(ComboBox2, 1);
    row->addWidget(Word_Search, 3);
    row->addWidget(B_Pesquisa);
    panel->addLayout(row);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    radios->addStretch(1);
    panel->addLayout(radios);

    empilhar(DBGrid1);
    setCarrier2(Panel1);
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, qint32 resultField, qint32 DefaultField, qint32 DefaultOperator,
                                  pgStyle Style) {
    return abrir(SQL, resultField, DefaultField, DefaultOperator, Style, {});
}

void TF_PesquisaGlobal2::mostrarBotaoPesquisa(bool visivel) { B_Pesquisa->setVisible(visivel); }

// Filters without the one-row rule, so even a single match waits for the user to confirm it.
void TF_PesquisaGlobal2::B_PesquisaClick() {
    Ampulheta ampulheta;
    filtrar();
}

void TF_PesquisaGlobal2::FormShow() {
    // isVisibleTo asks whether the box would show along with the dialog, so it is false when abrir
    // hid Panel1, whatever the state of the window itself.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus();
}

// ---- TF_PesquisaGlobal5

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : TF_PesquisaPalavra({QStringLiteral("&Localizar"), QStringLiteral("Localizar"), false}, parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(540, 438);
    B_Localiza = botaoLocalizar([this] { B_LocalizaClick(); });
    arrumarBarra(B_Localiza);

    QVBoxLayout* left = painelCaixaADireita();
    auto* lists = new QHBoxLayout;
    lists->addWidget(ComboBox1, 2);
    lists->addWidget(ComboBox2, 1);
    left->addLayout(lists);
    left->addWidget(Word_Search);

    empilhar(DBGrid1);
    setCarrier2(Word_Search);
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { guarded([this] { Word_SearchChange(); }); });
    // Runs after the grid rebuilt its columns for the new result.
    connect(DBGrid1->model(), &QAbstractItemModel::modelReset, this, [this] { QueryAfterOpen(); });
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, qint32 resultField, qint32 DefaultField, qint32 DefaultOperator,
                                  pgStyle Style, const QString& OrderField) {
    return abrir(SQL, resultField, DefaultField, DefaultOperator, Style, OrderField);
}

// The button lives in the tool bar, outside Panel1, so hiding the panel would not hide it.
void TF_PesquisaGlobal5::mostrarBotaoPesquisa(bool visivel) { B_Localiza->setVisible(visivel); }

void TF_PesquisaGlobal5::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

// Runs on every model reset, because rebuilt columns would show ROWID again. The column is hidden
// and not removed from the query, so resultField keeps its numbering and may still name it.
void TF_PesquisaGlobal5::QueryAfterOpen() {
    const auto cols = DBGrid1->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.toUpper() == QLatin1String("ROWID"))
            DBGrid1->setColumnVisible(i, false);
}

void TF_PesquisaGlobal5::B_LocalizaClick() { localizar(); }

void TF_PesquisaGlobal5::FormShow() {
    if (Tag == 1) {
        Word_Search->setFocus();
        // abrir does not clear the text of an earlier search; selecting it lets the next typing
        // replace it.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::ajustarCampos() {
    // The position is noted first and removed after the loop, so no index shifts during the walk;
    // -1 means the statement has no ROWID.
    int rowid = -1;
    for (int i = 0; i < ComboBox1->count(); ++i)
        if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID"))
            rowid = i;
    if (rowid >= 0)
        ComboBox1->removeItem(rowid);
}

} // namespace talmo::search
