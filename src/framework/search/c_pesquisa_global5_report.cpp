/*
 * Runs a modal search over a SELECT supplied by the caller. Open wraps the statement, runs it once
 * with a condition that matches nothing, and lays out the grid columns and the field list from the
 * fields it learns. Showing the dialog starts the first real search through B_LocalizaClick, and
 * filtrar goes back to the wrapped statement before the filter is added. Ticks are stored in a
 * field of Query, where Open reads them back after exec. parametrosPesquisa has to be filled
 * before each Open, because it is reset on the way out.
 */
#include "c_pesquisa_global5_report.h"

#include <app/application.h>
#include <app/long_work.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace talmo::search {

namespace {
// Walks longer than this show their progress.
constexpr int kPassosSemProgresso = 50000;
} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : TF_PesquisaCampo({QStringLiteral("&Localizar"), QStringLiteral("Localizar"), false}, parent) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    resize(526, 380);

    B_Localiza = botaoLocalizar([this] { B_LocalizaClick(); });
    arrumarBarra(B_Localiza);

    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    auto* ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    ativo->addStretch(1);
    // clicked: a change made by the program runs no handler.
    connect(chkAtivos, &QCheckBox::clicked, this, [this] { guarded([this] { chkAtivosClick(); }); });
    connect(chkInativos, &QCheckBox::clicked, this, [this] { guarded([this] { chkInativosClick(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { guarded([this] { Word_SearchChange(); }); });

    QVBoxLayout* left = painelCaixaADireita();
    auto* row = new QHBoxLayout;
    row->addWidget(ComboBox1, 2);
    row->addWidget(ComboBox2, 1);
    row->addWidget(Word_Search, 3);
    left->addLayout(row);
    left->addWidget(pnlAtivo);

    cxGrid1 = new SearchGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    QPalette gp = cxGrid1->palette();
    gp.setColor(QPalette::Highlight, QColor(10, 36, 106));
    gp.setColor(QPalette::HighlightedText, Qt::white);
    gp.setColor(QPalette::Inactive, QPalette::Highlight, QColor(10, 36, 106));
    gp.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    cxGrid1->setPalette(gp);
    // A provisional layout with only the tick column marked: Open sets the real columns once the
    // statement's fields are known.
    std::vector<DatasetModel::Coluna> cols(kColunas);
    cols[0].marcacao = true;
    cxGrid1->modelo()->setColunas(cols);
    cxGrid1->setDataset(Query);
    cxGrid1->setColumnWidth(0, 41);
    cxGrid1->modelo()->aoMarcar = [this](int linha, bool marcado) {
        guarded([this, linha, marcado] { marcarLinha(linha, marcado); });
    };
    cxGrid1->modelo()->coresCelula = [this](int linha, int) { return cxGrid1DBTableView1CustomDrawCell(linha); };
    // The grid sorts the rows it shows; the statement stays as it is.
    connect(cxGrid1, &SearchGrid::tituloClicado, this, [this](int c) { cxGrid1->modelo()->ordenarPor(c); });
    connect(cxGrid1, &SearchGrid::duploClique, this, [this] { guarded([this] { cxGrid1DBTableView1DblClick(); }); });
    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto glyph = [this](const char* name, const QString& text, const QString& hint, std::function<void()> handler) {
        auto* b = new QToolButton(pnlMultiplasSelecao);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [handler] { guarded(handler); });
        return b;
    };
    b_SelecionarTodos = glyph("b_SelecionarTodos", QStringLiteral("☑"), QStringLiteral("Selecionar Todos"),
                              [this] { b_SelecionarTodosClick(); });
    b_DesmarcarTodos = glyph("b_DesmarcarTodos", QStringLiteral("☐"), QStringLiteral("Desmarcar Todos"),
                             [this] { b_DesmarcarTodosClick(); });
    b_InverterSelecao = glyph("b_InverterSelecao", QStringLiteral("⇄"), QStringLiteral("Inverter Seleção"),
                              [this] { b_InverterSelecaoClick(); });
    auto* strip = new QHBoxLayout(pnlMultiplasSelecao);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(b_SelecionarTodos);
    strip->addWidget(b_DesmarcarTodos);
    strip->addWidget(b_InverterSelecao);
    strip->addStretch(1);

    empilhar(cxGrid1)->addWidget(pnlMultiplasSelecao);

    setCarrier2(Word_Search);
    usaMenu1(cxGrid1);
    FormCreate();
}

void TF_PesquisaGlobal5Report::FormCreate() { ReiniciarParametros(); }

void TF_PesquisaGlobal5Report::ReiniciarParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

// Making the caller's statement the derived table T lets filter lines follow it whatever clauses
// it has inside: select A from B becomes SELECT T.* FROM (select A from B) T. With abrir false the
// query stays closed so that lines can still be added.
void TF_PesquisaGlobal5Report::AbrirConsultaBase(bool abrir) {
    Query->close();
    Query->setSql(consultaEnvolvida(QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T ")));
    if (abrir)
        Query->open();
}

// Prepares the window from the fields, runs it, and collects the answer before the guard closes
// Query. ativoMostrado_, campoAtivo_ and campoMarca_ must be set before exec, since the search at
// show, the row colours and the ticks read them.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    const auto fecha = qScopeGuard([this] { Query->close(); });
    std::optional<QStringList> lista;
    try {
        TParametrosPesquisa& pp = parametrosPesquisa;
        const bool multipla = pp.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        cxGrid1->setColumnHidden(0, !multipla);
        if (pp.nomeCampoAtivo.isEmpty() && pp.Sql.toUpper().contains(QLatin1String("ATIVO")))
            pp.nomeCampoAtivo = QStringLiteral("ATIVO");
        ativoMostrado_ = !pp.nomeCampoAtivo.isEmpty();
        pnlAtivo->setVisible(ativoMostrado_);
        // Hiding the boxes does not lift the restriction: FormShow still leaves only chkAtivos
        // ticked, and completarFiltro reads the boxes whether they are visible or not, so just the
        // rows with flag 1 are asked for.
        chkAtivos->setVisible(!pp.EscondeCheckAtivoInativo);
        chkInativos->setVisible(!pp.EscondeCheckAtivoInativo);

        // Only the fields are needed before the first search at show: an
        // empty result, so no unread rows are left to drain on closing.
        AbrirConsultaBase(false);
        QStringList vazia = Query->sql();
        inserirFiltro(vazia, QStringLiteral("WHERE 1 = 0"));
        Query->setSql(vazia);
        Query->open();
        B_Localiza->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);

        const int campos = Query->fieldCount();
        // In multi-selection mode field i goes to column i, so eleven fields fit. Otherwise it
        // goes to column i + 1, since column 0 is kept for ticks: an eleventh field (i = 10) would
        // need column 11, and the write into cols would run past its end.
        if (campos > (multipla ? kColunas : kColunas - 1))
            throw Failure(QStringLiteral("A pesquisa tem mais campos que a grade: %1").arg(campos));
        std::vector<DatasetModel::Coluna> cols(kColunas);
        cols[0].marcacao = true;
        QStringList nomes;
        int a = -1, s = -1;
        campoAtivo_ = -1;
        for (int i = 0; i < campos; ++i) {
            const QString nome = Query->fieldAt(i).fieldName();
            nomes << nome;
            if (nome.toUpper() == pp.nomeCampoAtivo)
                a = i;
            if (multipla && nome.toUpper() == QLatin1String("SEL"))
                s = i;
            DatasetModel::Coluna& c = cols[size_t(multipla ? i : i + 1)];
            c.campo = i;
            c.titulo = nome;
        }
        if (ativoMostrado_) {
            // completarFiltro quotes the name, so the spelling found in the result is kept in
            // place of the caller's. With no such field campoAtivo_ stays -1.
            const data::Field* f = Query->findField(pp.nomeCampoAtivo);
            campoAtivo_ = f ? f->index() : -1;
            nomeAtivo_ = f ? f->fieldName() : pp.nomeCampoAtivo;
            cols[kColunaAtivo].campo = campoAtivo_;
        }
        campoMarca_ = s >= 0 ? s : 0;
        if (multipla)
            cols[0].titulo.clear();
        cxGrid1->modelo()->setColunas(cols);
        listarCampos(nomes);
        if (a >= 0)
            ComboBox1->removeItem(a);
        const int n = ComboBox1->count();
        // n no longer counts the active flag but still counts SEL. Fields ID, NOME, ATIVO in
        // single mode give n = 2: columns 1 and 2 stay and 3 to 9 are hidden. SEL, ID, NOME, ATIVO
        // in multi-selection mode give n = 3: again 1 and 2 stay, beside the tick column.
        for (int c = 1; c < kColunas - 1; ++c)
            cxGrid1->setColumnHidden(c, c >= (multipla ? n : n + 1));
        cxGrid1->setColumnHidden(kColunaAtivo, true);
        ajustarAoConteudo_ = n > 3;
        cxGrid1->ajustarColunas(ajustarAoConteudo_);
        cxGrid1->setColumnWidth(0, 41);
        // The tick field's entry moved up one if the active flag's stood before it.
        if (s >= 0)
            ComboBox1->removeItem(a >= 0 && a < s ? s - 1 : s);
        escolherPadroes(pp.DefaultField.toInt(), pp.DefaultOperator.toInt());
        Tag = 1;

        if (exec() != QDialog::Accepted)
            return std::nullopt;
        lista.emplace();
        if (multipla) {
            Query->first();
            // A lone row counts as the choice even without a tick, and all its fields are
            // returned; with several rows the list holds one value for each ticked row.
            if (Query->recordCount() == 1) {
                for (int i = 0; i < Query->fieldCount(); ++i)
                    lista->append(Query->fieldAt(i).asString());
            } else {
                const int resultado = pp.ResultField.toInt();
                data::Field& valor = campoResultado(*Query, resultado, resultado);
                data::Field& marca = Query->fieldAt(campoMarca_);
                // Silences currentChanged during the walk; otherwise the grid would move its
                // selection along with each row.
                const QSignalBlocker quiet(Query);
                for (; !Query->eof(); Query->next())
                    if (marca.asInteger() == 1)
                        lista->append(valor.asString());
            }
        } else {
            for (int i = 0; i < Query->fieldCount(); ++i)
                lista->append(Query->fieldAt(i).asString());
        }
        ReiniciarParametros();
        return lista;
    } catch (...) {
        ReiniciarParametros();
        return lista;
    }
}

// On acceptance the parameters must survive, because Open still reads ResultField after exec
// returns; it then resets them itself.
void TF_PesquisaGlobal5Report::done(int result) {
    if (result != QDialog::Accepted)
        FormCloseQuery();
    TF_PesquisaCampo::done(result);
}

void TF_PesquisaGlobal5Report::FormCloseQuery() { ReiniciarParametros(); }

// The boxes are set before the search because completarFiltro reads them. setChecked does not emit
// clicked, so the call at the end is the only search this method starts. Selecting the text lets
// typing replace the previous word.
void TF_PesquisaGlobal5Report::FormShow() {
    Word_Search->setFocus();
    Word_Search->selectAll();
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    B_LocalizaClick();
}

// The button, the two boxes, FormShow and pesquisar all end here. With neither box ticked,
// completarFiltro would take its = 0 branch and ask for the inactive rows, so the user has to
// choose first.
void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    if (ativoMostrado_ && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        app::Application::instance().messageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                                                app::MessageType::Information, app::mbOK);
        return;
    }
    localizar();
}

void TF_PesquisaGlobal5Report::filtrar() {
    // Goes back to the bare statement, so conditions of the previous search do not pile up; it
    // stays closed for the base class to add the filter.
    AbrirConsultaBase(false);
    TF_PesquisaCampo::filtrar();
    // Open learnt the fields from an empty result: fit to the rows found.
    if (ajustarAoConteudo_) {
        cxGrid1->resizeColumnsToContents();
        cxGrid1->setColumnWidth(0, 41);
    }
}

// Adds the line for the active flag, which begins with AND and so relies on a condition standing
// before it. Only chkAtivos ticked gives = 1, only chkInativos gives = 0, and both give an empty
// line that restricts nothing.
void TF_PesquisaGlobal5Report::completarFiltro(QStringList& linhas) {
    if (!ativoMostrado_)
        return;
    const bool ativos = chkAtivos->isChecked(), inativos = chkInativos->isChecked();
    if (ativos && inativos)
        linhas << QString();
    else
        linhas << QStringLiteral("AND %1 = %2").arg(quoteIdentifier(nomeAtivo_), ativos ? u"1" : u"0");
}

QWidget* TF_PesquisaGlobal5Report::grade() const { return cxGrid1; }

void TF_PesquisaGlobal5Report::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5Report::chkAtivosClick() { B_LocalizaClick(); }
void TF_PesquisaGlobal5Report::chkInativosClick() { B_LocalizaClick(); }

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    if (!Query->active() || Query->isEmpty())
        return;
    // The row is ticked before the dialog closes, so Open finds it among the ticked ones; rows
    // ticked earlier are returned with it.
    if (parametrosPesquisa.utilizaMultiplasSelecao)
        marcarLinha(Query->recNo(), true);
    B_OKClick();
}

// linhaDados is a row of Query, not of the grid, and becomes its current record. Outside
// multi-selection mode the call is ignored, because campoMarca_ is then 0 and the tick would
// overwrite an ordinary field.
void TF_PesquisaGlobal5Report::marcarLinha(int linhaDados, bool marcado) {
    if (!Query->active() || linhaDados < 0 || !parametrosPesquisa.utilizaMultiplasSelecao)
        return;
    Query->setRecNo(linhaDados);
    Query->edit();
    Query->fieldAt(campoMarca_).setValue(qint64(marcado ? 1 : 0));
    Query->post();
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() { marcar(Marca::Todos); }
void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() { marcar(Marca::Nenhum); }
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() { marcar(Marca::Inverter); }

// Applies one rule to the marks of the whole result, and puts back what it changed when the user
// cancels. The walk moves the current record, so that is remembered first and restored last.
void TF_PesquisaGlobal5Report::marcar(Marca marca) {
    if (!Query->active() || Query->isEmpty())
        return;
    const int lembrado = Query->recNo();
    DatasetModel* model = cxGrid1->modelo();
    // Marks changed so far, as they were: a cancelled walk puts them back.
    std::vector<std::pair<int, QVariant>> antes;
    {
        // Row by row in the order shown; the grid repaints once at the end.
        const data::ControlsPause pausa(Query);
        app::LongWork trabalho(this, QStringLiteral("Lendo registros..."));
        try {
            // The walk covers the whole result: read what the grid has not shown yet.
            while (Query->canFetchMore()) {
                Query->fetchMore(kPassosSemProgresso);
                trabalho.step(0);
            }
            const int n = model->rowCount();
            trabalho.setText(QStringLiteral("Marcando registros..."));
            trabalho.setTotal(n);
            data::Field& marcaCampo = Query->fieldAt(campoMarca_);
            for (int r = 0; r < n; ++r) {
                trabalho.step(r);
                const int linha = model->linhaDados(r);
                Query->setRecNo(linha);
                const QVariant velho = marcaCampo.value();
                qint64 v = 1;
                if (marca == Marca::Nenhum)
                    v = 0;
                else if (marca == Marca::Inverter)
                    v = marcaCampo.asInteger() != 0 ? 0 : 1;
                // Rows that already have the right mark are not rewritten. A null mark is not
                // taken for 0, so Nenhum still writes 0 over it.
                if (!velho.isNull() && velho.toLongLong() == v)
                    continue;
                antes.emplace_back(linha, velho);
                Query->edit();
                marcaCampo.setValue(v);
                Query->post();
            }
        } catch (const app::Cancelled&) {
            for (auto it = antes.rbegin(); it != antes.rend(); ++it) {
                Query->setRecNo(it->first);
                Query->edit();
                Query->fieldAt(campoMarca_).setValue(it->second);
                Query->post();
            }
        }
        Query->setRecNo(lembrado);
    }
    if (model->rowCount() > 0)
        emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, model->columnCount() - 1));
}

DatasetModel::Cores TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(int linhaDados) const {
    DatasetModel::Cores cores;
    // A row is active when its flag reads as the text 1. Results without the flag are all black;
    // with it, the other rows turn red.
    const bool ativo = campoAtivo_ >= 0 && textoValor(Query->valueAt(linhaDados, campoAtivo_)) == QLatin1String("1");
    cores.texto = (ativo || !ativoMostrado_) ? QColor(Qt::black) : QColor(Qt::red);
    return cores;
}

} // namespace talmo::search
