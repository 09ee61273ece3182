// DataGrid: columns and texts, footer summaries, current row in step with the
// dataset, title clicks, tick columns, rows read as they are scrolled into view.
#include <grid/data_grid.h>

#include <app/application.h>
#include <data/database.h>
#include <data/query.h>

#include "test_databases.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace talmo;
using grid::DataGrid;
using grid::GridColumn;
using grid::GridSummary;

namespace {

// Builds a UTC time that defaults to midnight, which the grid shows as a bare date.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); }

// A shown grid over four rows in memory, joined by a data source. The rows include empty values, a
// negative number and dates with and without a time, and the tests count on these exact values.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings belong to the shared Application instance and outlast a test, so the
        // separators are set anew each time.
        auto& fs = app::Application::instance().formatSettings();
        fs.decimalSeparator = u',';
        fs.thousandSeparator = u'.';
        rows.setColumns({"CODIGO", "NOME", "VALOR", "DATA", "MARCA"},
                        {data::FieldType::Integer, data::FieldType::String, data::FieldType::Float,
                         data::FieldType::DateTime, data::FieldType::Integer});
        rows.addRow({1, "Ana", 10.5, at(2025, 3, 1), 0});
        rows.addRow({2, QVariant(), 1234.25, at(2025, 3, 2, 14, 30), 1});
        rows.addRow({3, "Caio", QVariant(), QVariant(), 0});
        rows.addRow({4, "Dora", -2.0, at(2025, 12, 31), 0});
        rows.open();
        source.setDataset(&rows);
        grid.resize(500, 200);
        grid.setDataSource(&source);
        grid.show();
        // Clicks, keys and scrolling need a window that is really on screen and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // The grid is destroyed first, then the source, then the rows, so neither outlives what it
    // points to. Keep this order.
    data::MemoryDataset rows;
    data::DataSource source;
    DataGrid grid;
};

// Checks number pictures apart from any grid: text around the digits is copied, a comma in the
// picture turns on grouping, and the separators come from the application's settings.
TEST(GridNumberPicture, FormatsWithTheModuleSeparators) {
    auto& fs = app::Application::instance().formatSettings();
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    // Halves round away from zero, so 2.25 gives 2,3. As a double 2.675 lies just below its
    // written value, yet it gives 2,68 because the decimal digits are rounded. -0.4 shows as 0
    // without a minus sign, and a picture with no digit place returns its text alone.
    const struct {
        const char* picture;
        double value;
        const char* expected;
    } cases[] = {
        {"Total:,0", 5, "Total:5"},
        {"Total:,0", 1234567, "Total:1.234.567"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"0.0 kg", 2.25, "2,3 kg"},
        {"0", -0.4, "0"},
        {"sem dígitos", 3, "sem dígitos"},
        {",0.00", 2.675, "2,68"}, // on the digits written, as the reports round
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid::formatNumber(QString::fromUtf8(c.picture), c.value), QString::fromUtf8(c.expected))
            << c.picture;
}

TEST_F(GridTest, ShowsTheDeclaredColumnsWithTheirCaptionsTextsAndFooter) {
    // Without columns: every field, captions from the display names.
    ASSERT_EQ(grid.model()->columnCount(), 5);
    // The headers are centred whatever the type of the column's values.
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "NOME");
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignCenter);

    // Field names match without regard to case. An empty caption falls back to the field's own
    // name, so "Valor" is titled VALOR. The hidden NOME keeps its place as column 3, and "falta",
    // which has no field, stays as a column of empty cells.
    grid.setColumns({{"codigo", "Código", 60},
                     {"data", "Data"},
                     {"Valor", {}, 80},
                     {"NOME", "Nome", 0, false},
                     {"falta", "Falta"}});
    grid.setSummaries(
        {{"CODIGO", grid::SummaryKind::Count, "Total:,0"}, {"VALOR", grid::SummaryKind::Sum, "#,##0.00"}});
    ASSERT_EQ(grid.model()->columnCount(), 5);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Código");
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "VALOR");
    EXPECT_EQ(grid.columnWidth(0), 60);
    EXPECT_TRUE(grid.isColumnHidden(3));
    EXPECT_EQ(grid.columnOfField("nome"), 3);
    // The name comes back as it was declared, "data", and not as the dataset spells it.
    EXPECT_EQ(grid.fieldOfColumn(1), "data");

    // Midnight drops the time, while 14:30 is shown with seconds. Without a picture 1234.25 gets a
    // decimal comma but no grouping. Null values and the column without a field show empty text.
    const struct {
        int row, column;
        const char* text;
    } cells[] = {
        {0, 0, "1"},    {0, 1, "01/03/2025"}, {1, 1, "02/03/2025 14:30:00"},
        {0, 2, "10,5"}, {1, 2, "1234,25"},    {2, 2, ""},
        {2, 1, ""},     {1, 3, ""},           {0, 4, ""},
    };
    for (const auto& c : cells)
        EXPECT_EQ(grid.cellText(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
    // Masks out the vertical part so that only left or right is compared.
    const auto align = [&](int column) {
        return grid.model()->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>()
               & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(align(0), Qt::AlignRight);
    EXPECT_EQ(align(1), Qt::AlignLeft);

    EXPECT_TRUE(grid.footerVisible());
    EXPECT_EQ(grid.footerText(0), "Total:4");
    // 10,5 + 1234,25 - 2 = 1.242,75; the row with a null value adds nothing.
    EXPECT_EQ(grid.footerText(2), "1.242,75");
    EXPECT_EQ(grid.footerText(1), "");
    // The footer follows the rows.
    rows.close();
    // The row is added while the dataset is closed, and reopening it makes the footer count again,
    // from 4 to 5.
    rows.addRow({5, "Eva", 1.0, QVariant(), 0});
    rows.open();
    EXPECT_EQ(grid.footerText(0), "Total:5");
    EXPECT_EQ(grid.model()->rowCount(), 5);
}

// A column with a number picture shows every value with its decimals, as a
// report would; the others show the value as read.
TEST_F(GridTest, AColumnWithAPictureShowsAFixedNumberOfDecimals) {
    GridColumn valor("VALOR", "Saldo", 90);
    valor.format = QStringLiteral(",0.00");
    grid.setColumns({{"CODIGO"}, valor, {"NOME"}});
    // The picture adds grouping and pads decimals, so 10.5 becomes 10,50, but a null stays empty
    // and does not become 0,00.
    const char* const expected[][3] = {
        {"1", "10,50", "Ana"},
        {"2", "1.234,25", ""},
        {"3", "", "Caio"},
        {"4", "-2,00", "Dora"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(grid.cellText(r, c), QString::fromUtf8(expected[r][c])) << r << "," << c;
}

TEST(GridTexts, DateTimesStoredAsTextShowAsDates) {
    // A text is rewritten only when it reads as a real date. Month 13 with day 45 and the short
    // "0101" come back unchanged, and a midnight time is dropped as it is for true date fields.
    const char* cases[][2] = {
        {"2025-03-02 14:30:00", "02/03/2025 14:30:00"},
        {"2025-03-02 00:00:00", "02/03/2025"},
        {"2025-03-02", "02/03/2025"},
        {"2025-13-45 00:00:00", "2025-13-45 00:00:00"},
        {"0101", "0101"},
    };
    data::MemoryDataset texts;
    texts.setColumns({"T"}, {data::FieldType::String});
    for (const auto& c : cases)
        texts.addRow({QString::fromUtf8(c[0])});
    texts.open();
    data::DataSource source;
    source.setDataset(&texts);
    DataGrid grid;
    grid.setDataSource(&source);
    // The grid is never shown: cellText works without a window, and with no columns declared the
    // single field T is column 0.
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(grid.cellText(i, 0), QString::fromUtf8(cases[i][1])) << cases[i][0];
}

TEST_F(GridTest, CurrentRowFollowsTheDatasetBothWays) {
    EXPECT_EQ(grid.currentIndex().row(), 0);
    // Record numbers count from 0, so 2 is the third row, the same number as the grid's row.
    rows.setRecNo(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    rows.next();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    // Choosing a cell moves the dataset to that row; the column plays no part in the record
    // number.
    grid.setCurrentIndex(grid.model()->index(1, 2));
    EXPECT_EQ(rows.recNo(), 1);
    // The name in row 1 is null, which reads as an empty string.
    EXPECT_EQ(rows.field("NOME").asString(), "");
    // Keys go to the viewport, as real ones do. Moving down takes the dataset from record 1 to 2.
    QTest::keyClick(grid.viewport(), Qt::Key_Down);
    EXPECT_EQ(rows.recNo(), 2);
    EXPECT_EQ(rows.field("nome").asString(), "Caio");
    // Reopening puts the grid on the dataset's first row again.
    rows.close();
    rows.open();
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(GridTest, TitleClicksTickColumnsAndCellColours) {
    // The checkBox flag makes the column show a tick from the field's number: 0 is unchecked and 1
    // is checked.
    GridColumn tickColumn("MARCA", "", 40);
    tickColumn.checkBox = true;
    grid.setColumns({{"CODIGO"}, tickColumn, {"NOME"}});
    QSignalSpy clicks(&grid, &DataGrid::titleClicked);
    QHeaderView* header = grid.horizontalHeader();
    // The click position is relative to the header's viewport: 5 pixels right of the left edge of
    // section 2, at half height. The signal must then carry column 2.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);

    const QModelIndex tick = grid.model()->index(2, 1);
    EXPECT_EQ(tick.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Ticking a row that is not current first moves the dataset there and then stores 1 in MARCA,
    // so a tick also changes the current record.
    EXPECT_TRUE(grid.model()->setData(tick, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rows.recNo(), 2);
    EXPECT_EQ(rows.field("MARCA").asInteger(), 1);
    EXPECT_EQ(grid.model()->index(2, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Row 1 was ticked from the start, which shows that the change did not disturb another row.
    EXPECT_EQ(grid.model()->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The styler is asked per cell and changes what it wants. A cell it leaves alone gives no
    // background at all, so the view's own colour remains.
    grid.setCellStyler([](int row, int, grid::CellStyle& s) {
        if (row == 1)
            s.background = Qt::red;
    });
    EXPECT_EQ(grid.model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(grid.model()->index(0, 0).data(Qt::BackgroundRole).isValid());
}

// A walk with the controls disabled leaves the grid where it was until the
// walk ends; then the grid shows the edits and follows the dataset once.
TEST_F(GridTest, AWalkWithControlsDisabledMovesTheGridOnceAtTheEnd) {
    grid.setSummaries({{"VALOR", grid::SummaryKind::Sum, ",0.00"}});
    // The spy is created after the grid has settled on row 0, so it counts just the moves of the
    // walk.
    QSignalSpy moves(grid.selectionModel(), &QItemSelectionModel::currentRowChanged);
    {
        // The inner pause ends first, and the grid must stay still until the outer one goes too.
        const data::ControlsPause outer(&rows);
        const data::ControlsPause inner(&rows); // pauses nest
        // The walk writes 1.0 into all four rows, the null one included, and ends on the last row;
        // hence row 3 and a total of 4,00 afterwards.
        for (rows.first(); !rows.eof(); rows.next()) {
            rows.edit();
            rows.field("VALOR").setValue(1.0);
            rows.post();
            EXPECT_EQ(grid.currentIndex().row(), 0);
        }
        // Cell texts are read from the dataset when asked for, so the edit is visible even during
        // the pause, unlike the footer.
        EXPECT_EQ(grid.cellText(3, 2), "1");
        EXPECT_EQ(grid.footerText(2), "1.242,75") << "counted again only when the walk ends";
    }
    // One jump from row 0 to row 3 is reported, not one per record.
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.footerText(2), "4,00");
}

// Holds nothing but the engine parameter; each test opens its own scratch database, since reading
// on demand needs a real query.
class OnDemandGridTest : public ::testing::TestWithParam<std::string> {};

// Follows the number of rows read through scrolling, a jump to the last row and two kinds of
// footer summary. The model's row count must equal the rows read so far.
TEST_P(OnDemandGridTest, ReadsRowsAsTheyAreScrolledIntoView) {
    test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    auto conn = data::Connection::open(scratch.url());
    data::Database db;
    db.setAliasName("Grid_Alias");
    // The database gets a bare pointer, so conn is declared before db and outlives it. The query
    // finds the database by its alias name.
    db.setHandle(conn.get());
    data::Query q;
    q.setDatabaseName("Grid_Alias");
    // On-demand reading is set before opening; rows then arrive in parts of 200 out of 5000.
    q.setFetchOnDemand(true, 200);
    q.setSql("with recursive s(n) as (select 1 union all select n + 1 from s where n < 5000) select n, 'linha ' || n "
             "as nome from s");
    q.open();
    data::DataSource source;
    source.setDataset(&q);
    DataGrid grid;
    grid.setFetchChunk(200);
    grid.resize(300, 200);
    grid.setDataSource(&source);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_LT(grid.model()->rowCount(), 5000);
    EXPECT_EQ(grid.model()->rowCount(), q.recordCount());
    const int before = grid.model()->rowCount();
    // Pending events are handled first because the scroll bar's maximum grows only once the new
    // rows are laid out. With the old maximum, setting the value again would change nothing and
    // fetch nothing.
    const auto scrollToEnd = [&] {
        QCoreApplication::processEvents(); // the view lays out the rows added
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    };
    scrollToEnd();
    EXPECT_GT(grid.model()->rowCount(), before);
    EXPECT_EQ(grid.model()->rowCount(), q.recordCount());
    // In steps of 200 the 5000 rows need about 25 rounds; the limit of 100 stops the loop if
    // fetching stalls.
    for (int i = 0; i < 100 && q.canFetchMore(); ++i)
        scrollToEnd();
    EXPECT_FALSE(q.canFetchMore());
    ASSERT_EQ(grid.model()->rowCount(), 5000);
    EXPECT_EQ(grid.cellText(4999, 1), "linha 5000");
    // Moving the dataset to its last row reads it and the grid follows.
    q.close();
    q.open();
    q.last();
    EXPECT_EQ(grid.model()->rowCount(), 5000);
    EXPECT_EQ(grid.currentIndex().row(), 4999);
    // A summary needs every row.
    q.close();
    q.open();
    // The query has just been reopened and is partly read, so a footer of 5.000 shows that
    // counting fetched the rest.
    grid.setSummaries({{"n", grid::SummaryKind::Count, "Total:,0"}});
    EXPECT_EQ(grid.footerText(0), "Total:5.000");
    // A total the server gave reads nothing more.
    grid.setSummaries({{"n", grid::SummaryKind::Given, "Total:,0.00", 12502500}});
    // Reopening drops the rows the count above had read; otherwise there would be nothing left to
    // fetch and the check would prove nothing.
    q.close();
    q.open();
    // Taken before the footer is asked for its text, so the comparison at the end shows that
    // asking fetched no rows.
    const int read = q.recordCount();
    EXPECT_EQ(grid.footerText(0), "Total:12.502.500,00");
    EXPECT_TRUE(q.canFetchMore());
    EXPECT_EQ(q.recordCount(), read);
}

// The footer's totals come from the server as the query opens: no row is read
// for them, an edit counts at once, a refresh counts again.
TEST_P(OnDemandGridTest, FooterTotalsComeFromTheServerWithoutReadingTheRows) {
    test::ScratchDatabase scratch(GetParam());
    TALMO_REQUIRE_DB(scratch);
    auto conn = data::Connection::open(scratch.url());
    data::Database db;
    db.setAliasName("Grid_Alias");
    db.setHandle(conn.get());
    data::Query q;
    q.setDatabaseName("Grid_Alias");
    q.setSql("create table lanc (n integer, valor numeric(15,2), marca integer)");
    q.execSql();
    // Every third marca is null, which leaves 2000 of 3000 filled. The values add up to 0.5 * 3000
    // * 3001 / 2 = 2.250.750.
    q.setSql("insert into lanc with recursive s(n) as (select 1 union all select n + 1 from s where n < 3000) "
             "select n, n * 0.5, case when n % 3 = 0 then null else 1 end from s");
    q.execSql();
    q.setFetchOnDemand(true, 100);
    // The order by n makes record 0 the row with n = 1, which the edit below relies on.
    q.setSql("select n, valor, marca from lanc order by n");
    data::DataSource source;
    source.setDataset(&q);
    DataGrid grid;
    grid.resize(300, 200);
    grid.setDataSource(&source);
    grid.setColumns({{"N"}, {"VALOR"}, {"MARCA"}});
    // The summaries are in place before the query opens, because the totals are fetched at that
    // moment.
    grid.setSummaries({{"marca", grid::SummaryKind::Count, "Total:,0"}, {"VALOR", grid::SummaryKind::Sum, ",0.00"}});
    q.open();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.footerText(0), "");
    EXPECT_EQ(grid.footerText(1), "2.250.750,00");
    // Count skips nulls, so it gives 2.000 and not the 3.000 rows of the table.
    EXPECT_EQ(grid.footerText(2), "Total:2.000");
    // Rows are still unread here, so the full totals above can't have been added up from the rows
    // in memory.
    EXPECT_TRUE(q.canFetchMore());
    EXPECT_LT(q.recordCount(), 3000);

    q.setRecNo(0);
    q.edit();
    // The old value was 0.5, so the total rises by 100 to 2.250.850,00. Clearing marca lowers the
    // count from 2.000 to 1.999.
    q.field("valor").setValue(100.5);
    q.field("marca").setValue(QVariant());
    q.post();
    EXPECT_EQ(grid.footerText(1), "2.250.850,00");
    EXPECT_EQ(grid.footerText(2), "Total:1.999");

    // A separate query does the insert, so the grid's dataset learns of the new row only by being
    // reopened.
    data::Query ins;
    ins.setDatabaseName("Grid_Alias");
    ins.setSql("insert into lanc values (3001, 1000, 1)");
    ins.execSql();
    q.close();
    q.open();
    // The totals start again from the table: 2.250.750 + 1.000 = 2.251.750 and 2.000 + 1 = 2.001.
    // The edit posted above is not in them, as it stayed in the dataset and was dropped by
    // closing.
    EXPECT_EQ(grid.footerText(1), "2.251.750,00");
    EXPECT_EQ(grid.footerText(2), "Total:2.001");
}

// Just the on-demand tests run per engine; the GridTest ones work on rows in memory.
INSTANTIATE_TEST_SUITE_P(Engines, OnDemandGridTest, ::testing::ValuesIn(talmo::test::engines()),
                         talmo::test::EngineName());

} // namespace
