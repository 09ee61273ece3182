#pragma once
// The grid of the search dialogs: a read-only table view over a dataset
// whose columns are bound to fields by position, with an optional tick
// column, clickable titles, an order of its own for the displayed rows and
// cell colours given by the window. The current row follows the dataset's.
#include <data/dataset.h>

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

namespace talmo::search {

// Text of a value as the grid shows it (the field's text form).
QString textoValor(const QVariant& value);

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        int campo = -1; // field index; -1 when no field is bound
        QString titulo;
        bool marcacao = false; // tick column: "1" ticked, "0" not
    };

    explicit DatasetModel(QObject* parent = nullptr);

    void setDataset(data::Dataset* dataset);
    data::Dataset* dataset() const { return dataset_.data(); }

    void setColunas(std::vector<Coluna> colunas);
    const std::vector<Coluna>& colunas() const { return colunas_; }
    // One column per field, titled by the field's name.
    void colunasDosCampos();
    // Rebuild the columns from the fields whenever a result brings other fields.
    void setColunasAutomaticas(bool on) { automaticas_ = on; }

    // Dataset row shown at a grid row, and back (-1 when not shown).
    int linhaDados(int linhaGrade) const;
    int linhaGrade(int linhaDados) const;

    // Orders the displayed rows by a column (ascending, or descending when
    // it was ascending by it); a new result drops the order.
    void ordenarPor(int coluna);
    int colunaOrdem() const { return sortColumn_; }
    bool ordemDescendente() const { return sortDescending_; }

    // Writes a tick: the window decides how (an edit of the dataset).
    std::function<void(int linhaDados, bool marcado)> aoMarcar;
    // Turns the tick of a grid row over; false when there is no tick column.
    bool alternarMarca(int linhaGrade);
    // Font colour and fill of a cell; empty optional colours draw the default.
    struct Cores {
        QColor texto, fundo;
    };
    std::function<Cores(int linhaDados, int coluna)> coresCelula;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Rows of an on-demand dataset are read as the view asks for them.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The rows of the dataset were replaced or a row was edited.
    void recarregar();
    void linhaAlterada(int linhaDados);
    void linhasLidas();

private:
    QPointer<data::Dataset> dataset_;
    std::vector<Coluna> colunas_;
    std::vector<int> order_; // empty: the dataset's order
    std::vector<int> inverse_;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    bool automaticas_ = false;
    int rows_ = 0; // rows the view knows of
    QList<QMetaObject::Connection> links_;
};

class SearchGrid : public QTableView {
    Q_OBJECT
public:
    explicit SearchGrid(QWidget* parent = nullptr);

    DatasetModel* modelo() const { return model_; }
    void setDataset(data::Dataset* dataset);
    data::Dataset* dataset() const { return model_->dataset(); }

    // Focus navigation over the displayed rows: the grid row of the current
    // dataset row; move to a grid row (the dataset follows).
    int linhaFocada() const;
    void focarLinha(int linhaGrade);

    // Column widths to their content (over the rows in view) or shared
    // across the grid's width.
    void ajustarColunas(bool aoConteudo);

signals:
    void tituloClicado(int coluna);
    void duploClique();

protected:
    // A click anywhere in the tick cell and Space on a row turn its tick over
    // once; the second click of a double click does not.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void seguirDataset(int linhaDados);
    DatasetModel* model_;
    bool syncing_ = false;
    QPersistentModelIndex pressed_;
    bool doubleClicked_ = false;
};

} // namespace talmo::search
