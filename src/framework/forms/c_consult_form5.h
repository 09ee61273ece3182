#pragma once
// TF_Consult_Form5: a consultation screen. Tool bar: Sair, a divider,
// Localizar, Detalhes, Imprime and a hidden Gráfico; descendants give them
// their meaning. CliqueTitulo sorts a grid's query by a clicked column,
// through the two marker lines that statements of the suite carry.
#include "c_form5.h"

#include <QPointer>
#include <QStringList>

class QPrintDialog;

namespace talmo::grid {
class DataGrid;
}

namespace talmo::framework {

// Marker lines that open the filter and the ordering parts of a statement.
inline constexpr auto kMarcaWhere = "/* Clausula WHERE */";
inline constexpr auto kMarcaOrderBy = "/* Clausula ORDER BY */";

// The statement sorted ascending by one field: everything from the last
// ORDER BY marker on (a marker on the first line does not count) is replaced
// by the marker and "ORDER BY" with the field's name quoted; a statement
// without the ORDER BY marker gets the WHERE marker first unless it has one.
QStringList sqlOrdenadoPor(const QStringList& sql, const QString& fieldName);

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    // Takes the focus off the active control, so that its edit finishes.
    // Descendants call it first and then search.
    virtual void B_LocalizaClick(QObject* Sender);
    // Sorts the grid's query by the field of the clicked column and opens it
    // again; meant for DataGrid::titleClicked. Fails when the grid's dataset
    // is not a query.
    virtual void CliqueTitulo(grid::DataGrid* Grid, int Column);

    // Made on first use: querying the print system is slow.
    QPrintDialog* PrintDialog1();

    QWidget* ToolButton1 = nullptr;
    QToolButton* B_Localiza = nullptr;
    QToolButton* b_detalhe = nullptr;
    QToolButton* b_imprime = nullptr;
    QToolButton* b_grafico = nullptr;

private:
    QPointer<QPrintDialog> printDialog_;
};

} // namespace talmo::framework
