/*
 * Shows the document lines behind one figure of the statement in a modal window. A report link
 * becomes a request in pedidoDoVinculo; abrirDetalhe creates the window, and Abrir prepares the
 * request, has the total summed and then opens the lines on demand. Grid, search, whole-line view
 * and printing all work on the one dataset held by detail_, so a step that needs every line first
 * fetches the rest. Abrir has to run before the other actions have lines to work on.
 */
#include "u_detalhe_demonstrativo.h"

#include "app/application.h"
#include "app/exceptions.h"
#include "app/wait_cursor.h"
#include "framework/print/c_print_form5.h"
#include "grid/data_grid.h"
#include "report/report_template.h"

#include <QEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace talmo::income::window {

namespace {

// One hook shared by all windows of this class. It is empty until setAsker fills it, and
// B_LocalizaClick then falls back to an input box.
TF_DetalheDemonstrativo::Asker& asker() {
    static TF_DetalheDemonstrativo::Asker a;
    return a;
}

// The field names are plain ASCII and are compared as Latin-1; the captions hold accented letters
// such as "Número" and must be decoded as UTF-8.
struct Column {
    const char* field;
    const char* caption;
    int width;
};

// What the grid shows; LINHA (the whole line) only on Enter.
const Column kColumns[] = {
    {"DATA", "Data", 80},          {"CODIGO_EMPRESA", "Empresa", 60}, {"DOCUMENTO", "Documento", 180},
    {"NUMERO", "Número", 70},      {"CONTRAPARTE", "Contraparte", 200}, {"VALOR", "Valor", 110},
    {"RAMO", "Ramo do demonstrativo", 260}, {"LINHA", "Linha do documento", 300},
};

// The detail wrapped so that a title click can order it: the columns under
// quoted upper-case names (PostgreSQL folds the unquoted ones), and the two
// marker lines the consultation windows rewrite.
QStringList sortable(const QStringList& sql) {
    // The field DATA becomes d.DATA AS "DATA". The markers go after the closing parenthesis, so
    // whatever replaces them applies to the wrapped result and cannot collide with clauses inside
    // the inner statement.
    QStringList names;
    for (const QString& f : detailFields())
        names << QStringLiteral("d.%1 AS \"%1\"").arg(f);
    QStringList out{QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM (")};
    out << sql << QStringLiteral(") d") << QString::fromLatin1(framework::kMarcaWhere)
        << QString::fromLatin1(framework::kMarcaOrderBy);
    return out;
}

} // namespace

void TF_DetalheDemonstrativo::setAsker(Asker a) { asker() = std::move(a); }

TF_DetalheDemonstrativo::TF_DetalheDemonstrativo(QWidget* parent) : TF_Consult_Form5(parent) {
    setObjectName(QStringLiteral("F_DetalheDemonstrativo"));
    setWindowTitle(QStringLiteral("Documentos do valor"));
    resize(1000, 520);
    source_ = new data::DataSource(this);
    source_->setDataset(&detail_.rows());

    auto* body = new QWidget(this);
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 0);
    lbVazio = new QLabel(QStringLiteral("Nenhum documento compõe este valor: o total é 0."), body);
    lbVazio->setObjectName(QStringLiteral("lbVazio"));
    lbVazio->setContentsMargins(8, 4, 8, 4);
    lbVazio->hide();
    Grid = new grid::DataGrid(body);
    Grid->setObjectName(QStringLiteral("Grid"));
    QList<grid::GridColumn> columns;
    // The grid gets its columns in the order of kColumns, hidden LINHA included. LinhaCompleta
    // relies on this when it uses an index into kColumns as the grid's column number.
    for (const Column& c : kColumns) {
        grid::GridColumn g(QLatin1String(c.field), QString::fromUtf8(c.caption), c.width);
        if (QLatin1String(c.field) == QLatin1String("VALOR"))
            g.format = QStringLiteral(",0.00");
        if (QLatin1String(c.field) == QLatin1String("LINHA"))
            g.visible = false;
        columns << g;
    }
    Grid->setColumns(columns);
    Grid->setDataSource(source_);
    // Enter is the grid's: it shows the whole line.
    markComponentGrid(Grid);
    Grid->installEventFilter(this);
    box->addWidget(lbVazio);
    box->addWidget(Grid, 1);
    setClientWidget(body);

    // Turns a member handler into a slot that runs under the application's guard. The call goes
    // through a member pointer, so an override of a virtual handler in a derived class is the one
    // that runs.
    auto guarded = [this](auto handler) {
        return [this, handler] { app::Application::instance().guard([&] { (this->*handler)(this); }); };
    };
    connect(Grid, &grid::DataGrid::titleClicked, this,
            [this](int column) { app::Application::instance().guard([&] { CliqueTitulo(Grid, column); }); });
    connect(Grid, &QAbstractItemView::doubleClicked, this, guarded(&TF_DetalheDemonstrativo::b_detalheClick));
    connect(b_detalhe, &QToolButton::clicked, this, guarded(&TF_DetalheDemonstrativo::b_detalheClick));
    connect(b_imprime, &QToolButton::clicked, this, guarded(&TF_DetalheDemonstrativo::b_imprimeClick));

    layout_ = report::loadLayoutFile(QStringLiteral(":/income_statement/window/Detalhe.json"));
    cursor_.setDataset(&detail_.rows());
    layout_.report->addPipeline(QStringLiteral("Q_Detalhe"), &cursor_);
    // The callback reads caption_ when the report prints, not now, so the title is the one Abrir
    // sets later. A layout without ppTitulo prints unchanged.
    layout_.report->setBeforePrint([this](report::Report& r) {
        if (auto* l = r.object<report::Label>(QStringLiteral("ppTitulo")))
            l->setText(caption_);
    });
}

// Grid and source_ are child objects, deleted by the base destructor after the member detail_ is
// already gone. Without the detach the grid would still be tied to destroyed rows in between.
TF_DetalheDemonstrativo::~TF_DetalheDemonstrativo() {
    // The grid lets go of the rows before they close.
    Grid->setDataSource(nullptr);
}

void TF_DetalheDemonstrativo::Abrir(const DetailRequest& request, bool fromTables, const QString& companyName) {
    const app::WaitCursor hourglass;
    caption_ = detailCaption(request, companyName);
    setWindowTitle(caption_);
    // Comes before the total and the wrapping below, since both work from the request prepared
    // here.
    detail_.prepare(request, fromTables);
    // The server sums every line, so the footer never reads them all. First:
    // on PostgreSQL a list read on demand holds the connection until it is
    // read whole, and a statement after it would read it all.
    AtualizarTotal();
    data::Query& rows = detail_.rows();
    rows.setSql(sortable(rows.sql()));
    rows.setFetchOnDemand(true);
    rows.open();
    // Stock values are balances: their lines are movements, each the change
    // it made to the stock.
    const DetailItem* item = detailItem(request.item);
    // Works on a copy of the columns, so the new caption takes effect through setColumns. An item
    // that is not found keeps the plain "Valor".
    QList<grid::GridColumn> columns = Grid->columns();
    for (grid::GridColumn& c : columns)
        if (c.field == QLatin1String("VALOR"))
            c.caption = item && item->movements ? QStringLiteral("Variação do estoque") : QStringLiteral("Valor");
    Grid->setColumns(columns);
}

void TF_DetalheDemonstrativo::AtualizarTotal() {
    const app::WaitCursor hourglass;
    total_ = detail_.total();
    Grid->setSummaries({{QStringLiteral("DOCUMENTO"), grid::SummaryKind::Given, QStringLiteral("Linhas: ,0"),
                         double(total_.lines)},
                        {QStringLiteral("VALOR"), grid::SummaryKind::Given, QStringLiteral("Total: ,0.00"),
                         total_.amount}});
    // Decided by the line count, not the amount: lines of 50 and -50 total 0 but still are
    // documents, so the label stays hidden.
    lbVazio->setVisible(total_.lines == 0);
}

bool TF_DetalheDemonstrativo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            app::Application::instance().guard([this] { b_detalheClick(this); });
            // Consumes the key, so the grid does not handle Enter as well.
            return true;
        }
    }
    return TF_Consult_Form5::eventFilter(watched, event);
}

QString TF_DetalheDemonstrativo::LinhaCompleta() const {
    const data::Query& rows = const_cast<IncomeDetail&>(detail_).rows();
    const int row = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : -1;
    // Without a current row the result is empty, which b_detalheClick takes as nothing to show.
    if (row < 0 || row >= rows.recordCount())
        return {};
    QStringList lines;
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        QString text = Grid->cellText(row, c);
        // LINHA is read from the dataset because its column is hidden; a cell that shows no text
        // also falls back to the stored value.
        if (QLatin1String(kColumns[c].field) == QLatin1String("LINHA") || text.isEmpty()) {
            const data::Field* f = rows.findField(QLatin1String(kColumns[c].field));
            text = f ? rows.valueAt(row, f->index()).toString() : QString();
        }
        // The whole line names its parts one a line.
        const QString caption = QString::fromUtf8(kColumns[c].caption);
        // A line "A, B" comes out as the caption, then A and B each on an indented line of its
        // own.
        if (QLatin1String(kColumns[c].field) == QLatin1String("LINHA"))
            lines << caption + QStringLiteral(":\n    ") + text.replace(QStringLiteral(", "), QStringLiteral("\n    "));
        else
            lines << caption + QStringLiteral(": ") + text;
    }
    return lines.join(u'\n');
}

void TF_DetalheDemonstrativo::b_detalheClick(QObject*) {
    const QString text = LinhaCompleta();
    if (text.isEmpty())
        return;
    app::Application::instance().messageBox(text, QStringLiteral("Linha do documento"), app::MessageType::Information,
                                            app::mbOK);
}

bool TF_DetalheDemonstrativo::Localizar(const QString& text) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return false;
    data::Query& rows = detail_.rows();
    // Must precede the count: the wrap-around below is right only when the count covers every
    // line.
    rows.fetchAll();
    const int count = rows.recordCount();
    if (count == 0)
        return false;
    const int start = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : -1;
    QList<int> fields;
    for (const char* name : {"DOCUMENTO", "NUMERO", "CONTRAPARTE"})
        if (const data::Field* f = rows.findField(QLatin1String(name)))
            fields << f->index();
    for (int step = 1; step <= count; ++step) {
        // With 5 lines and row 3 current the order is 4, 0, 1, 2, 3, so the current line is tried
        // last and a repeated search moves on. With no current row, start is -1 and the search
        // begins at row 0.
        const int row = (start + step) % count;
        for (int f : fields)
            if (rows.valueAt(row, f).toString().contains(wanted, Qt::CaseInsensitive)) {
                Grid->setCurrentIndex(Grid->model()->index(row, Grid->currentIndex().isValid()
                                                                     ? Grid->currentIndex().column()
                                                                     : 0));
                return true;
            }
    }
    return false;
}

void TF_DetalheDemonstrativo::B_LocalizaClick(QObject* Sender) {
    TF_Consult_Form5::B_LocalizaClick(Sender);
    QString text;
    const bool given = asker() ? asker()(this, &text) : [&] {
        bool ok = false;
        text = QInputDialog::getText(this, QStringLiteral("Localizar"),
                                     QStringLiteral("Documento, número ou contraparte:"), QLineEdit::Normal, {}, &ok);
        return ok;
    }();
    if (!given || text.trimmed().isEmpty())
        return;
    if (!Localizar(text))
        app::Application::instance().messageDlg(QStringLiteral("Nenhum documento com \"%1\".").arg(text.trimmed()),
                                                app::MessageType::Information, app::mbOK);
    Grid->setFocus();
}

void TF_DetalheDemonstrativo::b_imprimeClick(QObject*) {
    // The report walks the lines the dataset holds.
    {
        // The block ends the wait cursor before the export window opens.
        const app::WaitCursor hourglass;
        detail_.rows().fetchAll();
    }
    framework::TF_Print_Form5 opener;
    opener.exportar_relatorio(&detail_.rows(), layout_.report.get(), detail_.rows().fieldCount());
}

DetailRequest pedidoDoVinculo(const QString& link, const RunParameters& run) {
    const report::LinkParts parts = report::linkParts(link);
    DetailRequest r;
    r.item = parts.target;
    r.company = run.company;
    r.periodStart = run.periodStart;
    r.periodEnd = run.periodEnd;
    // An empty value gives a null variant, not 0: "CODIGO_OBJETO_CUSTO=" leaves the cost object
    // null.
    auto code = [&](const char* key) {
        const QString v = parts.value(QLatin1String(key));
        return v.isEmpty() ? QVariant() : QVariant(v.toLongLong());
    };
    for (const auto& [key, value] : parts.keys) {
        if (key == QLatin1String("CODIGO_FAMILIA")) {
            // The group is looked up together with the family, so the order of the two keys in the
            // link does not matter.
            r.byGroup = true;
            r.family = code("CODIGO_FAMILIA");
            r.group = code("CODIGO_GRUPO");
        } else if (key == QLatin1String("CODIGO_EMPENHO")) {
            r.byAccount = true;
            r.account = int(value.toLongLong());
            // The cost-object choice comes from the run, since the link carries only the code.
            r.byCostObject = run.byCostObject;
            r.costObject = code("CODIGO_OBJETO_CUSTO");
        }
    }
    return r;
}

void abrirDetalhe(const DetailRequest& request, bool fromTables, const QString& companyName) {
    TF_DetalheDemonstrativo* window = nullptr;
    // Set up before the window exists and captures the pointer by reference, so the window is also
    // destroyed when Abrir throws.
    const auto release = qScopeGuard([&] {
        if (window) {
            window->runDestroyHandlers();
            delete window;
        }
    });
    app::Application::instance().createForm(window);
    window->Abrir(request, fromTables, companyName);
    window->exec();
}

} // namespace talmo::income::window
