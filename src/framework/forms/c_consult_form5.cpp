/*
 * Builds a query form's toolbar and re-sorts its grid when a column title is clicked. The sort
 * order lives in the query's own SQL text: CliqueTitulo reads the lines, sqlOrdenadoPor swaps the
 * ordering at their end, and the query is opened again with the result.
 */
#include "c_consult_form5.h"

#include <app/application.h>
#include <app/wait_cursor.h>
#include <data/query.h>
#include <framework/print/toolbar_glyphs.h>
#include <grid/data_grid.h>

#include <QApplication>
#include <QPrintDialog>
#include <QScopeGuard>
#include <QToolButton>
#include <algorithm>

namespace talmo::framework {

QStringList sqlOrdenadoPor(const QStringList& sql, const QString& fieldName) {
    QStringList out = sql;
    const QString orderMarker = QString::fromLatin1(kMarcaOrderBy);
    qsizetype found = 0;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (out[i].contains(orderMarker))
            found = i;
    // Cutting from the last marker drops the previous ordering, so repeated sorts don't pile up.
    // Three lines ending in kMarcaWhere grow to five on the first sort; the next one cuts at index
    // 3 and adds two, leaving five again.
    if (found > 0) {
        out.erase(out.begin() + found, out.end());
    } else if (!std::any_of(out.cbegin(), out.cend(),
                            [](const QString& line) { return line.contains(QLatin1String(kMarcaWhere)); })) {
        // A later filter has its place; a statement that has one keeps just it.
        out << QString::fromLatin1(kMarcaWhere);
    }
    QString quoted = fieldName;
    // Doubling embedded quotes keeps the name a single SQL identifier: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    out << orderMarker << QStringLiteral("ORDER BY \"%1\"").arg(quoted);
    return out;
}

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent) {
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    ToolButton1 = addToolDivider("ToolButton1", 8);
    B_Localiza = addToolButton("B_Localiza", QStringLiteral("&Localizar"), QStringLiteral("Localiza um registro"),
                               toolbarGlyph(ToolbarGlyph::View), [this](QObject* s) { B_LocalizaClick(s); });
    // Unlike B_Localiza, the next three buttons are created without a click handler here.
    b_detalhe = addToolButton("b_detalhe", QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"), toolbarGlyph(ToolbarGlyph::Next));
    b_imprime = addToolButton("b_imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir os dados da consulta"),
                              toolbarGlyph(ToolbarGlyph::Printer));
    b_grafico =
        addToolButton("b_grafico", QStringLiteral("&Gráfico"), QStringLiteral("Exibir o gráfico da consulta"), QIcon());
    b_grafico->hide();
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

// The dialog is created on first use and then reused, so its settings last between calls; the form
// owns it as parent.
QPrintDialog* TF_Consult_Form5::PrintDialog1() {
    if (!printDialog_) {
        printDialog_ = new QPrintDialog(this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return printDialog_;
}

void TF_Consult_Form5::B_LocalizaClick(QObject*) {
    // focusWidget is null when no child has held the focus. Clearing it sends the child a
    // focus-out event.
    if (QWidget* active = focusWidget())
        active->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(grid::DataGrid* Grid, int Column) {
    const app::WaitCursor hourglass;
    const QString field = Grid->fieldOfColumn(Column);
    auto* query = qobject_cast<data::Query*>(Grid->dataset());
    // The cast also gives null for a grid without a dataset; throwing here leaves the SQL
    // untouched.
    if (!query)
        throw Failure(QStringLiteral("%1: o conjunto de dados da grade não é uma consulta").arg(Grid->objectName()));
    query->setSql(sqlOrdenadoPor(query->sql(), field));
    query->open();
}

} // namespace talmo::framework
