/*
 * Merges the rows of one statement from several runs into a single list by key, gives each figure
 * of a row a line with a value per column, and works out the variance between two values. A shape
 * from columnShapes names the statement, its key fields and its figures. lineUp takes that dataset
 * from each column, merges the keys while noting which record holds each key in each column, then
 * reads the values through those notes. A column without an active dataset adds no rows and gives
 * null values.
 */
#include "income_columns.h"

#include "data/dataset.h"

#include <QHash>

#include <cmath>
#include <vector>

namespace talmo::income::layout {

// The report takes shapes by position (0 for stock and sales, 1 for expenses) and figures by their
// offset in a row's block of lines, so neither order can change alone: expense rows read credit,
// debit, balance and share at offsets 0 to 3, and the twelve stock figures run in threes of
// quantity, weight and value.
const QList<StatementShape>& columnShapes() {
    static const QList<StatementShape> shapes{
        {QStringLiteral("Qr_Relatorio"),
         {QStringLiteral("CODIGO_FAMILIA"), QStringLiteral("CODIGO_GRUPO"), QStringLiteral("NOME_GRUPO")},
         {QStringLiteral("QUANTIDADE_ESTOQUE_INICIAL"), QStringLiteral("PESO_ESTOQUE_INICIAL"),
          QStringLiteral("VALOR_ESTOQUE_INICIAL"), QStringLiteral("COMPRA_QUANTIDADE"), QStringLiteral("COMPRA_PESO"),
          QStringLiteral("COMPRA_VALOR"), QStringLiteral("VENDA_QUANTIDADE"), QStringLiteral("VENDA_PESO"),
          QStringLiteral("VENDA_VALOR"), QStringLiteral("QUANTIDADE_ESTOQUE_FINAL"),
          QStringLiteral("PESO_ESTOQUE_FINAL"), QStringLiteral("VALOR_ESTOQUE_FINAL")}},
        {QStringLiteral("Qr_DespesaContabil"),
         {QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("DESCRICAO_OBJETO_CUSTO"),
          QStringLiteral("CODIGO_EMPENHO"), QStringLiteral("CONTA_CONTABIL")},
         {QStringLiteral("CREDITO"), QStringLiteral("DEBITO"), QStringLiteral("SALDO"), QStringLiteral("PERCENTUAL")}},
        {QStringLiteral("Qr_LucroBrutoAtualizado"),
         {},
         {QStringLiteral("RECEITAS_VENDAS"), QStringLiteral("DEVOLUCAO_VENDAS"), QStringLiteral("RECEITA_LIQUIDA"),
          QStringLiteral("ESTOQUE_INICIAL"), QStringLiteral("COMPRAS"), QStringLiteral("DEVOLUCAO_COMPRAS"),
          QStringLiteral("ESTOQUE_FINAL"), QStringLiteral("CMV"), QStringLiteral("LUCRO_BRUTO"),
          QStringLiteral("DESCONTOS_CONCEDIDOS"), QStringLiteral("JUROS_COBRADOS"),
          QStringLiteral("ABATIMENTO_CONCEDIDO"), QStringLiteral("ABATIMENTO_ACORDO"),
          QStringLiteral("BAIXA_CANCELAMENTO"), QStringLiteral("BAIXA_CANCELAMENTO_PAGAR"),
          QStringLiteral("DESCONTOS_OBTIDOS"), QStringLiteral("JUROS_PAGOS"), QStringLiteral("RECEITAS_DIVERSAS"),
          QStringLiteral("AJUSTES_CC"), QStringLiteral("LUCRO_BRUTO_ATUALIZADO")}},
        {QStringLiteral("Qr_LucroLiquido"),
         {},
         {QStringLiteral("LUCRO_BRUTO"), QStringLiteral("LUCRO_LIQUIDO"), QStringLiteral("TRANSF_LUCROS_PREJUIZOS"),
          QStringLiteral("SALDO_APURADO_PERIODO"), QStringLiteral("PERC_SOBRE_FATURAMENTO")}},
    };
    return shapes;
}

namespace {

// A null part becomes the character 0x01, so it differs from an empty string, and the 0x1f between
// parts keeps "1","23" apart from "12","3". A shape without keys gives the empty text for its row,
// which is how the single-row statements meet across columns.
QString keyText(const QVariantList& key) {
    QStringList parts;
    for (const QVariant& v : key)
        parts << (v.isNull() ? QStringLiteral("\x01") : v.toString());
    return parts.join(QChar(0x1f));
}

const data::Dataset* statement(const Datasets& d, const QString& name) {
    return name == u"Qr_Relatorio"              ? d.stockAndSales
           : name == u"Qr_DespesaContabil"      ? d.expenses
           : name == u"Qr_LucroBrutoAtualizado" ? d.grossProfit
           : name == u"Qr_LucroLiquido"         ? d.netProfit
                                                : nullptr;
}

} // namespace

QList<ColumnLine> lineUp(const ColumnSet& set, const StatementShape& shape) {
    const qsizetype columns = set.columns.size();
    std::vector<const data::Dataset*> datasets;
    for (const Datasets& d : set.columns)
        datasets.push_back(statement(d, shape.statement));
    // Rows in a stable order across the columns, each with its row per column.
    QList<QVariantList> keys;
    // Position in keys by key text; each insertion into keys has to be mirrored here.
    QHash<QString, qsizetype> where;
    std::vector<QHash<QString, int>> rowOf(static_cast<size_t>(columns));
    for (qsizetype c = 0; c < columns; ++c) {
        const data::Dataset* q = datasets[size_t(c)];
        if (!q || !q->active())
            continue;
        QList<int> keyIndex;
        for (const QString& k : shape.keys)
            keyIndex << q->field(k).index();
        // Rows new to this column wait for the next row already placed and go
        // just before it (at the end when none follows): lists ordered alike
        // merge in their order.
        QList<QVariantList> pending;
        // With A and C placed and a column listing A, B, C, B waits until C is found at 1; C then
        // moves to 2 and B goes in at 1. The position is taken by value because the loop changes
        // the very entry it was read from.
        auto place = [&](qsizetype at) {
            for (const QVariantList& key : pending) {
                if (at < keys.size()) {
                    for (auto it = where.begin(); it != where.end(); ++it)
                        if (*it >= at)
                            ++*it;
                }
                keys.insert(at, key);
                where.insert(keyText(key), at);
                ++at;
            }
            pending.clear();
        };
        for (int r = 0; r < q->recordCount(); ++r) {
            QVariantList key;
            for (int k : keyIndex)
                key << q->valueAt(r, k);
            const QString text = keyText(key);
            if (rowOf[size_t(c)].contains(text))
                continue; // a key twice in one column: its first row counts
            rowOf[size_t(c)].insert(text, r);
            const auto found = where.constFind(text);
            if (found != where.constEnd())
                place(*found);
            else
                pending << key;
        }
        // Rows still waiting share no later row with the earlier columns. For the first column
        // with data that is all its rows, in their own order.
        place(keys.size());
    }
    // The lines of one row stand together in the order of shape.figures, so callers can walk the
    // result in steps of figures.size().
    QList<ColumnLine> lines;
    for (const QVariantList& key : keys) {
        const QString text = keyText(key);
        for (const QString& figure : shape.figures) {
            ColumnLine line{key, figure, {}};
            for (qsizetype c = 0; c < columns; ++c) {
                const data::Dataset* q = datasets[size_t(c)];
                const auto row = rowOf[size_t(c)].constFind(text);
                if (!q || !q->active() || row == rowOf[size_t(c)].constEnd())
                    line.values << QVariant();
                else
                    line.values << q->valueAt(*row, q->field(figure).index());
            }
            lines << line;
        }
    }
    return lines;
}

double variance(double value, double base) { return value - base; }

// Dividing by the base's size keeps the direction of the change: from -200 to -150 gives +25, not
// -25. When it returns false, percent is left untouched.
bool variancePercent(double value, double base, double* percent) {
    // The figures' zero: what rounds to zero at the statements' precision.
    if (std::fabs(base) < 0.0000005)
        return false;
    *percent = (value - base) / std::fabs(base) * 100.0;
    return true;
}

} // namespace talmo::income::layout
