/*
 * Builds a modal search dialog over a statement the caller supplies and returns one field of the
 * chosen row. FormShow opens the query, with the typed pattern bound first when word search is on;
 * each later search binds the pattern again and reopens it. The OK paths accept the dialog, and
 * Open then reads the fields of the query's current row before closing it. Sorting by a column
 * title is a free function, so other grids can use it too.
 */
#include "c_pesquisa_global.h"

#include <app/application.h>
#include <app/wait_cursor.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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

// A grid that is null or has no query behind it, a closed query and a column without a field each
// return before the statement is touched.
void OrdenarPorTitulo(grid::DataGrid* grid, int coluna) {
    Ampulheta ampulheta;
    auto* query = grid ? qobject_cast<data::Query*>(grid->dataset()) : nullptr;
    if (!query)
        return;
    const data::Field* field = query->active() ? query->findField(grid->fieldOfColumn(coluna)) : nullptr;
    if (!field)
        return;
    const QString campo = field->fieldName();
    // Kept so that the catch block can put back the statement the grid was showing.
    const QStringList antes = query->sql();
    // Parameters of the same name keep their values across setSql.
    query->setSql(QStringList{reordenarPorTitulo(antes, campo).texto});
    try {
        query->close();
        query->open();
    } catch (const std::exception&) {
        app::Application::instance().messageDlg(QStringLiteral("Erro no filtro!"), app::MessageType::Error, app::mbOK);
        // The old order is restored before the throw, so the grid is filled again when the action
        // ends. If this reopening fails as well, its own exception leaves instead of SilentAbort.
        query->setSql(antes);
        query->close();
        query->open();
        throw SilentAbort();
    }
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : SearchDialog(parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    resize(426, 336);

    Query = new data::Query(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->setDatabaseName(QStringLiteral("Data_Base"));
    // A long result shows its first rows at once; the rest come as scrolled.
    Query->setFetchOnDemand(true);
    DataSource1 = new data::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataset(Query);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = faixaBarra();
    auto* bar = new QHBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(2, 3, 2, 3);
    bar->setSpacing(0);
    B_OK = botaoBarra(Panel_ToolBar, "B_OK", QStringLiteral("&OK"), [this] { B_OKClick(); });
    B_Cancela = botaoBarra(Panel_ToolBar, "B_Cancela", QStringLiteral("&Cancela"), [this] { B_CancelaClick(); });
    B_Tabela = botaoBarra(Panel_ToolBar, "B_Tabela", QStringLiteral("&Tabela"), [] {});
    B_Tabela->hide();
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addSpacing(8);
    bar->addWidget(B_Tabela);
    bar->addStretch(1);
    layout->addWidget(Panel_ToolBar);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    auto* modes = new QHBoxLayout;
    modes->addWidget(new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1));
    // The three buttons share Panel1 as parent, so Qt keeps them exclusive: checking one unchecks
    // the others. With RadioButton1 checked at the start, one mode is in force from the first
    // search.
    auto radio = [this](const char* name, const QString& caption, const QString& hint) {
        auto* r = new QRadioButton(caption, Panel1);
        r->setObjectName(QLatin1String(name));
        r->setToolTip(hint);
        QFont f = r->font();
        f.setItalic(true);
        r->setFont(f);
        return r;
    };
    RadioButton1 = radio("RadioButton1", QStringLiteral("Conteúdo"),
                         QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2 = radio("RadioButton2", QStringLiteral("Iniciado por"),
                         QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = radio("RadioButton3", QStringLiteral("Finalizado por"),
                         QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    modes->addWidget(RadioButton3);
    modes->addStretch(1);
    panel->addLayout(modes);
    auto* row = new QHBoxLayout;
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = botaoPesquisar(Panel1, [this] { B_PesquisaClick(); });
    row->addWidget(Word_Search, 1);
    row->addWidget(B_Pesquisa);
    panel->addLayout(row);
    layout->addWidget(Panel1);

    DBGrid1 = new grid::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QFont bold = DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    DBGrid1->setDataSource(DataSource1);
    layout->addWidget(DBGrid1, 1);
    // Columns as wide as the rows read so far show them.
    connect(DBGrid1->model(), &QAbstractItemModel::modelReset, DBGrid1, &QTableView::resizeColumnsToContents);
    // The handlers run through guarded because a title click can throw SilentAbort, and Qt does
    // not support exceptions leaving a slot.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1, &grid::DataGrid::titleClicked, this,
            [this](int c) { guarded([this, c] { DBGrid1TitleClick(c); }); });

    Pesquisar1 = acao(PopupMenu1, "Pesquisar1", QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3),
                      [this] { Pesquisar1Click(); });
    PopupMenu1->addSeparator();
    OK1 = acao(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return), [this] { OK1Click(); });
    Cancela1 = acao(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                    [this] { Cancela1Click(); });
    // Return is bound in both menus: it confirms in PopupMenu1 and searches here. Which widget
    // carries which menu therefore decides what the key does.
    Pesquisar2 = acao(PopupMenu2, "Pesquisar2", QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return),
                      [this] { Pesquisar2Click(); });
    setCarrier2(Panel1);
    usaMenu1(DBGrid1);
}

// Only binds the parameter, so the query must be opened afterwards for a new pattern to count. The
// statement needs :WordSearch; when word search is off FormShow skips this call, hides the panel
// and disables Pesquisar1.
void TF_PesquisaGlobal::definirPadrao() {
    const ModoPesquisa modo = RadioButton2->isChecked()   ? ModoPesquisa::IniciadoPor
                              : RadioButton3->isChecked() ? ModoPesquisa::FinalizadoPor
                                                          : ModoPesquisa::Conteudo;
    Query->param(QStringLiteral("WordSearch")).setAsString(padraoPesquisa(Word_Search->text(), modo));
}

// The guard closes the query on every way out, a cancel or an exception included. The fields are
// therefore copied while it is still open.
QVariant TF_PesquisaGlobal::Open() {
    const auto fecha = qScopeGuard([this] { Query->close(); });
    if (exec() != QDialog::Accepted)
        return {};
    const int n = Query->fieldCount();
    // ResultField counts from 1, fields from 0: a ResultField of 3 asks for index 2.
    const QVariant result = campoResultado(*Query, ResultField - 1, ResultField).value();
    // Reached only after an accepted dialog, so a cancelled one leaves the values of the previous
    // choice in Results.
    Results.clear();
    for (int i = 0; i < n; ++i)
        Results << Query->fieldAt(i).value();
    return result;
}

// While Results is empty, as before the first accepted Open, every index throws.
QVariant TF_PesquisaGlobal::GetResults(qint32 index) const {
    if (index < 1 || index > Results.size())
        throw Failure(QStringLiteral("Índice de resultado fora da lista: %1").arg(index));
    return Results.at(index - 1);
}

void TF_PesquisaGlobal::FormShow() {
    Pesquisar1->setEnabled(WordSearch);
    // The text of an earlier opening is dropped, but the chosen radio button is kept, so the
    // pattern below is built from an empty text and the last mode.
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        definirPadrao();
    } else {
        Panel1->hide();
        DBGrid1->setFocus();
    }
    // The dialog object can be opened repeatedly, so the query is run afresh here. This comes
    // after definirPadrao, otherwise the rows would answer to the previous pattern.
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::B_PesquisaClick() {
    definirPadrao();
    Query->close();
    Query->open();
}

// The button, the menu item and the double click all end here, so a change to confirming belongs
// in this one place.
void TF_PesquisaGlobal::B_OKClick() { concluir(QDialog::Accepted); }
void TF_PesquisaGlobal::B_CancelaClick() { concluir(QDialog::Rejected); }
void TF_PesquisaGlobal::DBGrid1DblClick() { B_OKClick(); }
void TF_PesquisaGlobal::DBGrid1TitleClick(int coluna) { OrdenarPorTitulo(DBGrid1, coluna); }
void TF_PesquisaGlobal::Pesquisar1Click() { B_PesquisaClick(); }
void TF_PesquisaGlobal::OK1Click() { B_OKClick(); }
void TF_PesquisaGlobal::Cancela1Click() { B_CancelaClick(); }

void TF_PesquisaGlobal::Pesquisar2Click() {
    B_PesquisaClick();
    // Not reached when the search throws, so the focus then stays where the user was typing.
    DBGrid1->setFocus();
}

} // namespace talmo::search
