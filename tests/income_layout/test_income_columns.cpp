// The report in columns over statements held in memory: rows lined up across
// the columns, variance and its percentage, and figures that always fit their
// column, however many columns and however wide the figures.
#include "income_columns_report.h"

#include "data/dataset.h"
#include "report/prepared_document.h"
#include "report/report_generator.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace talmo;
using namespace talmo::income::layout;

namespace {

// The four statements of one column, with the rows given.
struct Column {
    data::MemoryDataset stockAndSales, expenses, grossProfit, netProfit;

    explicit Column(double scale, const std::vector<std::pair<QString, double>>& accounts) {
        const StatementShape& family = columnShapes()[0];
        stockAndSales.setColumns(family.keys + family.figures);
        QVariantList group{1, 2, QStringLiteral("GRUPO")};
        for (qsizetype i = 0; i < family.figures.size(); ++i)
            group << scale * double(i + 1);
        stockAndSales.addRow(group);
        stockAndSales.open();

        QStringList expenseColumns = columnShapes()[1].keys + columnShapes()[1].figures;
        expenseColumns << QStringLiteral("VALOR_TOTAL");
        expenses.setColumns(expenseColumns);
        double total = 0;
        for (const auto& a : accounts)
            total += a.second * scale;
        for (const auto& a : accounts)
            expenses.addRow({QVariant(), QVariant(), a.first, QStringLiteral("CONTA ") + a.first, 0, a.second * scale,
                             a.second * scale, total == 0 ? 0 : a.second * scale / total * 100, total});
        expenses.open();

        grossProfit.setColumns(columnShapes()[2].figures);
        QVariantList gross;
        for (qsizetype i = 0; i < columnShapes()[2].figures.size(); ++i)
            gross << scale * 1000.0 * double(i + 1);
        grossProfit.addRow(gross);
        grossProfit.open();

        netProfit.setColumns(columnShapes()[3].figures);
        netProfit.addRow({scale, -scale * 7, 0, 0, scale == 0 ? 0.0 : 12.5});
        netProfit.open();
    }
    Datasets datasets() const { return {&stockAndSales, &expenses, &grossProfit, &netProfit}; }
};

ColumnSet columnsOf(const std::vector<std::unique_ptr<Column>>& columns, bool comparison) {
    ColumnSet set;
    set.comparison = comparison;
    for (size_t c = 0; c < columns.size(); ++c) {
        set.columns << columns[c]->datasets();
        set.headings << QStringLiteral("01/%1/2025\n28/%1/2025").arg(c + 1, 2, 10, QLatin1Char('0'));
    }
    set.caption = QStringLiteral("Mês a mês");
    return set;
}

TEST(IncomeColumns, RowsLineUpAcrossColumnsInTheOrderTheyAppear) {
    std::vector<std::unique_ptr<Column>> columns;
    columns.push_back(std::make_unique<Column>(1, std::vector<std::pair<QString, double>>{{"A", 1}, {"B", 2}, {"D", 4}}));
    columns.push_back(std::make_unique<Column>(2, std::vector<std::pair<QString, double>>{{"A", 1}, {"C", 3}, {"D", 4}}));
    columns.push_back(std::make_unique<Column>(3, std::vector<std::pair<QString, double>>{{"E", 5}}));
    const QList<ColumnLine> lines = lineUp(columnsOf(columns, false), columnShapes()[1]);
    QStringList order;
    for (const ColumnLine& l : lines)
        if (l.figure == QLatin1String("SALDO"))
            order << l.key.value(2).toString() + QLatin1Char(':') +
                         QStringLiteral("%1/%2/%3").arg(l.values[0].toString(), l.values[1].toString(),
                                                         l.values[2].toString());
    // C goes just before D, the next row it shares with the columns before
    // it; a row missing from a column is null there; E, sharing nothing, last.
    EXPECT_EQ(order, (QStringList{"A:1/2/", "B:2//", "C:/6/", "D:4/8/", "E://15"}));
}

TEST(IncomeColumns, VariancePercentIsBlankOnAZeroBase) {
    double percent = -1;
    EXPECT_FALSE(variancePercent(10, 0, &percent));
    EXPECT_FALSE(variancePercent(10, 0.0000001, &percent));
    EXPECT_DOUBLE_EQ(variance(150, 100), 50);
    ASSERT_TRUE(variancePercent(150, 100, &percent));
    EXPECT_DOUBLE_EQ(percent, 50);
    // A loss that shrinks is an improvement: measured against the base's size.
    ASSERT_TRUE(variancePercent(-50, -100, &percent));
    EXPECT_DOUBLE_EQ(percent, 50);

    // In the report: a base column of zeros leaves the percentages blank.
    std::vector<std::unique_ptr<Column>> columns;
    columns.push_back(std::make_unique<Column>(1, std::vector<std::pair<QString, double>>{{"A", 1}}));
    columns.push_back(std::make_unique<Column>(0, std::vector<std::pair<QString, double>>{{"A", 0}}));
    IncomeColumnsReport report(columnsOf(columns, true), {}, false);
    report::MemoryCursor rows = report.rows();
    bool seen = false;
    for (rows.first(); !rows.eof(); rows.next()) {
        if (rows.value(QStringLiteral("CAPTION")).toString() != QLatin1String("(+) Receitas de Vendas"))
            continue;
        seen = true;
        EXPECT_EQ(rows.value(QStringLiteral("V0")).toString(), QStringLiteral("1.000,00"));
        EXPECT_EQ(rows.value(QStringLiteral("V1")).toString(), QStringLiteral("0,00"));
        EXPECT_EQ(rows.value(QStringLiteral("V2")).toString(), QStringLiteral("1.000,00"));
        EXPECT_EQ(rows.value(QStringLiteral("V3")).toString(), QString());
    }
    EXPECT_TRUE(seen);
}

// Every figure printed fits the box of its column at the font it is printed
// with; wide figures over many columns get smaller digits.
TEST(IncomeColumns, FiguresFitTheirColumns) {
    struct Case {
        int columns;
        bool comparison;
        double scale;
        bool smaller; // the digits had to shrink
    } cases[] = {{2, true, 1, false}, {13, false, 1, false}, {13, false, 1e8, true}, {2, true, 1e10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        SCOPED_TRACE(c.scale);
        std::vector<std::unique_ptr<Column>> columns;
        for (int i = 0; i < c.columns; ++i)
            columns.push_back(std::make_unique<Column>(
                -c.scale * (i + 1), std::vector<std::pair<QString, double>>{{"A", 123456.78}, {"B", 1}}));
        IncomeColumnsReport report(columnsOf(columns, c.comparison), {}, false);
        EXPECT_EQ(report.valuePointSize() < 7, c.smaller);
        const auto document = report::generateReport(report.report());
        int checked = 0;
        for (int v = 0; v < c.columns + (c.comparison ? 2 : 0); ++v) {
            for (const auto& hit : document->find(QStringLiteral("Valor%1").arg(v))) {
                const double width = QFontMetricsF(hit.command->font).horizontalAdvance(hit.command->text);
                EXPECT_LE(width, hit.command->rect.width() + 0.5) << hit.command->text.toStdString();
                ++checked;
            }
        }
        EXPECT_GT(checked, 20);
    }
}

} // namespace
