// The multi-selection search dialog driven through its window on both engines.
#include "framework/search/c_pesquisa_global5_report.h"
#include "search_fixture.h"

#include <app/long_work.h>

#include <QComboBox>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace talmo;
using search::TF_PesquisaGlobal5Report;

namespace {

// Owns one dialog per test. A test fills parametrosPesquisa, registers its steps with whenShown
// and then calls Open, which runs those steps while the dialog is up and returns once it has
// closed. Open also consumes the parameters, so a test that opens the dialog again has to fill
// them again.
class MultiSearch : public test::SearchFixture {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        // A skip or a fatal failure in the base only leaves the base SetUp. Without this check the
        // dialog would be built on a fixture that is not ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        d = std::make_unique<TF_PesquisaGlobal5Report>();
        // Tests that press Return without typing count on an empty box. The first one expects all
        // four rows from such a search.
        d->Word_Search->clear();
    }
    void TearDown() override {
        // Destroys the dialog while the fixture is still up. Left to the destructor, it would
        // outlive the base TearDown.
        d.reset();
        SearchFixture::TearDown();
    }
    // The check box drawn in a row's tick cell, in viewport coordinates.
    QRect tickBox(int gridRow) const {
        // The style derives the rectangle from this option, so the check indicator and the centred
        // alignment must be set for the result to fall on the drawn box. visualRect already gives
        // viewport coordinates, so the result can go straight to a click on the viewport.
        QStyleOptionViewItem opt;
        opt.initFrom(d->cxGrid1);
        opt.rect = d->cxGrid1->visualRect(d->cxGrid1->model()->index(gridRow, 0));
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        opt.displayAlignment = Qt::AlignCenter;
        return d->cxGrid1->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, d->cxGrid1);
    }
    void clickTick(int gridRow) {
        // An item view takes its mouse events on the viewport, and tickBox measures from there as
        // well.
        QTest::mouseClick(d->cxGrid1->viewport(), Qt::LeftButton, {}, tickBox(gridRow).center());
    }
    // Reads field 0 of each record in the dataset, not the grid cells. The order is therefore that
    // of the query even when the grid shows its rows sorted, and the statement must have its tick
    // field first.
    QStringList ticks() {
        QStringList out;
        for (int r = 0; r < d->Query->recordCount(); ++r)
            out << search::textoValor(d->Query->valueAt(r, 0));
        return out;
    }
    std::unique_ptr<TF_PesquisaGlobal5Report> d;
};

TEST_P(MultiSearch, SingleModeReturnsEveryFieldOfTheRowWithNullsEmpty) {
    d->parametrosPesquisa.Sql = R"(select "CODIGO", "NOME", "OBS" from material order by "CODIGO")";
    // These start at the opposite of what is expected, so steps that never ran would fail the
    // test.
    bool panel = true, tickColumn = true;
    int rows = -1;
    whenShown(d.get(), [&] {
        // isVisible depends on the window being shown, so it has to be read inside the steps and
        // not after Open.
        panel = d->pnlAtivo->isVisible() || d->pnlMultiplasSelecao->isVisible();
        tickColumn = !d->cxGrid1->isColumnHidden(0);
        key(d.get(), Qt::Key_Return); // in the text box: search; several rows end the action there
        rows = d->Query->recordCount();
        // A search that finds several rows leaves the focus in the text box. A second Return there
        // would search again, hence the explicit move to the grid.
        EXPECT_EQ(QApplication::focusWidget(), d->Word_Search);
        d->cxGrid1->setFocus();
        key(d.get(), Qt::Key_Return); // in the grid: OK
    });
    const auto list = d->Open();
    // Must be fatal, since the next line dereferences the optional.
    ASSERT_TRUE(list.has_value());
    // No row was chosen, so the first record is returned. Its OBS is null and comes back as an
    // empty text, which keeps one entry for each field.
    EXPECT_EQ(*list, (QStringList{"1", "Parafuso", ""}));
    EXPECT_FALSE(panel);
    EXPECT_FALSE(tickColumn);
    EXPECT_EQ(rows, 4);
}

TEST_P(MultiSearch, TickedRowsGiveTheResultFieldEmptyListIsNotCancel) {
    const QString sql = R"(select 0 as "SEL", "CODIGO", "NOME" from material order by "CODIGO")";
    struct Case {
        std::vector<int> tick; // grid rows clicked in the tick column
        bool confirm;
        std::optional<QStringList> expected;
    };
    // Grid rows count from 0, so rows 1 and 2 are CODIGO 2 and 3. Clicking 1, 2, 1 unticks row 1
    // again and leaves only "3". Confirming with no tick gives a list that is present but empty,
    // while Esc gives no list even though row 0 was ticked.
    const Case cases[] = {
        {{1, 2}, true, QStringList{"2", "3"}},
        {{1, 2, 1}, true, QStringList{"3"}},
        {{}, true, QStringList{}},
        {{0}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        d->parametrosPesquisa.Sql = sql;
        d->parametrosPesquisa.utilizaMultiplasSelecao = true;
        // With the tick as field 0, the value 1 picks CODIGO.
        d->parametrosPesquisa.ResultField = 1;
        whenShown(d.get(), [&] {
            for (int r : c.tick)
                clickTick(r);
            // Return confirms only from the grid. In the text box it would start a search.
            d->cxGrid1->setFocus();
            key(d.get(), c.confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(d->Open(), c.expected);
        // One-shot parameters: back at the defaults, confirmed or not.
        EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());
        EXPECT_FALSE(d->parametrosPesquisa.utilizaMultiplasSelecao);
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

// Each way of ticking turns the tick over once: the grid writes it once and
// nothing writes it back.
TEST_P(MultiSearch, ClickOnTheBoxOrTheCellSpaceAndDoubleClickTickOnce) {
    const QString sql = R"(select 0 as "SEL", "CODIGO", "NOME" from material order by "CODIGO")";
    std::vector<std::pair<int, bool>> writes; // row and tick, as the grid writes them
    // The handler is kept so that the wrapper can pass each write on. Without the forwarding the
    // marks read back through ticks() would no longer follow the clicks.
    auto write = d->cxGrid1->modelo()->aoMarcar;
    d->cxGrid1->modelo()->aoMarcar = [&writes, write](int row, bool ticked) {
        writes.emplace_back(row, ticked);
        write(row, ticked);
    };
    // Captured by reference in the ways below and still null when they are built. The steps fill
    // it in before the first way runs.
    QWidget* cells = nullptr;
    struct Way {
        const char* name;
        std::function<void(int gridRow)> tick;
    };
    const Way ways[] = {
        {"click on the box", [&](int r) { clickTick(r); }},
        {"click beside the box",
         [&](int r) {
             const QRect cell = d->cxGrid1->visualRect(d->cxGrid1->model()->index(r, 0));
             // Two pixels in from the right edge of the tick cell, at half its height.
             const QPoint beside(cell.right() - 2, cell.center().y());
             // Makes sure the click tests the cell and not the box, whatever the style's sizes. A
             // failure here leaves only this lambda, and the remaining steps go on.
             ASSERT_FALSE(tickBox(r).contains(beside));
             QTest::mouseClick(cells, Qt::LeftButton, {}, beside);
         }},
        {"Space on the row",
         [&](int r) {
             d->cxGrid1->setFocus();
             // Column 2 is NOME, so Space has to tick the row from a cell other than the tick
             // cell.
             d->cxGrid1->setCurrentIndex(d->cxGrid1->model()->index(r, 2));
             QTest::keyClick(d->cxGrid1, Qt::Key_Space);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        d->parametrosPesquisa.Sql = sql;
        d->parametrosPesquisa.utilizaMultiplasSelecao = true;
        d->parametrosPesquisa.ResultField = 1;
        // The recorder stays installed for the whole test, so the list is emptied for each way.
        writes.clear();
        QStringList once, twice;
        whenShown(d.get(), [&] {
            cells = d->cxGrid1->viewport();
            // Row 2 is ticked and unticked, with the marks read after each step, then row 1 is
            // ticked and confirmed. That gives the writes (2, true), (2, false), (1, true) and the
            // result "2", the CODIGO of row 1.
            way.tick(2);
            once = ticks();
            way.tick(2);
            twice = ticks();
            way.tick(1);
            d->cxGrid1->setFocus();
            key(d.get(), Qt::Key_Return);
        });
        EXPECT_EQ(d->Open(), QStringList{"2"});
        EXPECT_EQ(once, (QStringList{"0", "0", "1", "0"}));
        EXPECT_EQ(twice, (QStringList{"0", "0", "0", "0"}));
        // The exact list matters more than the final marks: a tick written, undone and written
        // again would end in the right state but show up here as extra entries.
        EXPECT_EQ(writes, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}, {1, true}}));
    }
    // A double click on the box ticks the row once and confirms.
    d->parametrosPesquisa.Sql = sql;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    d->parametrosPesquisa.ResultField = 1;
    writes.clear();
    whenShown(d.get(), [&] {
        // Taken once so that both mouse actions hit the same point.
        const QPoint box = tickBox(3).center();
        QTest::mouseClick(d->cxGrid1->viewport(), Qt::LeftButton, {}, box);
        // Must confirm without turning the tick back. The single write (3, true) and the result
        // "4" show that the click before it is the only one that counted.
        QTest::mouseDClick(d->cxGrid1->viewport(), Qt::LeftButton, {}, box);
    });
    EXPECT_EQ(d->Open(), QStringList{"4"});
    EXPECT_EQ(writes, (std::vector<std::pair<int, bool>>{{3, true}}));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

// Combines a sorted grid with the three selection buttons, to show that marks go to the right
// records and that walking over all of them does not move the current one.
TEST_P(MultiSearch, SelectAllInvertAndNoneKeepTheCurrentRowAndFollowTheShownOrder) {
    d->parametrosPesquisa.Sql = R"(select 0 as "SEL", "CODIGO", "NOME" from material order by "CODIGO")";
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList afterAll, afterInvert, afterOneAndInvert;
    std::vector<int> currents; // before and after each walk
    QStringList shownOrder;
    whenShown(d.get(), [&] {
        clickTitle(d->cxGrid1, d->cxGrid1->horizontalHeader(), 2); // NOME: sorts the shown rows
        // The second click reverses the order to Prego, Porca, Parafuso, Arruela, while the
        // records keep their CODIGO order.
        clickTitle(d->cxGrid1, d->cxGrid1->horizontalHeader(), 2); // descending
        shownOrder = column(d->cxGrid1, 2);
        // Shown row 1 is Porca, which is also record 1. This position alone would not reveal a
        // mix-up of the two orders; the click on Prego below, shown row 0 but record 3, does.
        d->cxGrid1->setCurrentIndex(d->cxGrid1->model()->index(1, 1));
        currents.push_back(d->Query->recNo());
        d->b_SelecionarTodos->click();
        afterAll = ticks();
        // Inverting four ticked rows must clear all four, which also proves that the walk before
        // it missed none.
        d->b_InverterSelecao->click();
        afterInvert = ticks();
        currents.push_back(d->Query->recNo());
        clickTick(0); // Prego, shown first; the click makes it current
        currents.push_back(d->Query->recNo());
        // Only record 3 is ticked at this point, so the inversion gives 1, 1, 1, 0 in record
        // order. Had the click marked record 0 by its shown position, the result would be 0, 1, 1,
        // 1.
        d->b_InverterSelecao->click();
        afterOneAndInvert = ticks();
        currents.push_back(d->Query->recNo());
        d->b_DesmarcarTodos->click();
        key(d.get(), Qt::Key_Escape);
    });
    d->Open();
    EXPECT_EQ(shownOrder, (QStringList{"Prego", "Porca", "Parafuso", "Arruela"}));
    EXPECT_EQ(afterAll, (QStringList{"1", "1", "1", "1"}));
    EXPECT_EQ(afterInvert, (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(afterOneAndInvert, (QStringList{"1", "1", "1", "0"}));
    EXPECT_EQ(currents, (std::vector<int>{1, 1, 3, 3})); // Porca, then Prego
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

// A walk cancelled part-way leaves every mark as it was and the current row
// where it was.
TEST_P(MultiSearch, ACancelledWalkLeavesTheSelectionAsItWas) {
    d->parametrosPesquisa.Sql = R"(select 0 as "SEL", "CODIGO", "NOME" from material order by "CODIGO")";
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList before, afterCancel, afterWhole;
    int current = -1;
    // The hook is told how many steps are done and cancels at 2, part-way through the four rows.
    // At that moment some rows are already behind the walk, so there is something to undo.
    app::LongWork::setStepHook([](app::LongWork& work, qint64 done) {
        if (done == 2)
            work.cancel();
    });
    // The hook is static and would otherwise reach into later tests if this one ended before its
    // steps removed it.
    auto unhook = qScopeGuard([] { app::LongWork::setStepHook({}); });
    whenShown(d.get(), [&] {
        // One tick makes the starting marks uneven: 0, 1, 0, 0. A walk that stopped half-way
        // without undoing its work would leave something else, such as 1, 0, 0, 0.
        clickTick(1);
        before = ticks();
        current = d->Query->recNo();
        d->b_InverterSelecao->click();
        afterCancel = ticks();
        EXPECT_EQ(d->Query->recNo(), current);
        // The hook is now removed by hand, because the next inversion has to run to its end. The
        // guard has nothing left to do.
        unhook.dismiss();
        app::LongWork::setStepHook({});
        // The same button works normally after a cancelled walk and turns 0, 1, 0, 0 into 1, 0, 1,
        // 1.
        d->b_InverterSelecao->click();
        afterWhole = ticks();
        key(d.get(), Qt::Key_Escape);
    });
    d->Open();
    EXPECT_EQ(before, (QStringList{"0", "1", "0", "0"}));
    EXPECT_EQ(afterCancel, before);
    EXPECT_EQ(afterWhole, (QStringList{"1", "0", "1", "1"}));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(MultiSearch, OneRowFoundClosesWithEveryFieldTickFirst) {
    // By a search typed in the text box, and by the first search at show.
    struct Case {
        QString sql, typed;
        QStringList expected;
    };
    // The first statement shows four rows and closes only when "parafuso" narrows them to one, in
    // spite of the different case. The second has one row from the start. Both return the whole
    // row, not just the field named by ResultField, and the leading "0" is the tick that nobody
    // set.
    const Case cases[] = {
        {R"(select 0 as "SEL", "CODIGO", "NOME" from material)", "parafuso", {"0", "1", "Parafuso"}},
        {R"(select 0 as "SEL", "CODIGO", "NOME" from material where "CODIGO" = 4)", "", {"0", "4", "Prego"}},
    };
    for (const Case& c : cases) {
        d->parametrosPesquisa.Sql = c.sql;
        d->parametrosPesquisa.utilizaMultiplasSelecao = true;
        d->parametrosPesquisa.DefaultOperator = 1; // Iniciado
        d->parametrosPesquisa.ResultField = 2;
        whenShown(d.get(), [&] {
            // In the second case the search at show has already closed the dialog, so there is no
            // window left to type into.
            if (!d->isVisible())
                return;
            QTest::keyClicks(d->Word_Search, c.typed);
            key(d.get(), Qt::Key_Return);
        });
        // The expected list is wrapped in an optional, so a cancelled dialog cannot pass for a
        // result.
        EXPECT_EQ(d->Open(), std::optional<QStringList>(c.expected)) << c.sql.toStdString();
        // The same dialog serves both cases, and the typed text must not carry over into the next
        // one.
        d->Word_Search->clear();
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(MultiSearch, F3SearchesFromTheGridWithTheOneRowRule) {
    d->parametrosPesquisa.Sql = R"(select "CODIGO", "NOME" from material order by "CODIGO")";
    d->parametrosPesquisa.DefaultOperator = 3; // Contendo
    int rows = -1;
    QStringList sql;
    whenShown(d.get(), [&] {
        // "o" occurs in Parafuso, Porca and Prego but not in Arruela, which gives the three rows
        // expected below.
        QTest::keyClicks(d->Word_Search, "o");
        d->cxGrid1->setFocus();
        // With the focus in the grid, Return would confirm at once. F3 searches from there
        // instead.
        key(d.get(), Qt::Key_F3); // several rows: the action ends there
        rows = d->Query->recordCount();
        // Copied now, because the second search closes the dialog.
        sql = d->Query->sql();
        d->Word_Search->clear();
        // Only Prego contains "reg", so this search confirms the row by itself, with all its
        // fields.
        QTest::keyClicks(d->Word_Search, "reg");
        key(d.get(), Qt::Key_F3); // one row: confirmed
    });
    EXPECT_EQ(d->Open(), std::optional<QStringList>(QStringList{"4", "Prego"}));
    EXPECT_EQ(rows, 3);
    // Guards the two index accesses below. The marker is expected at index 3 and the filter right
    // after it.
    ASSERT_GE(sql.size(), 5);
    EXPECT_EQ(sql[3], search::kMarcaWhere);
    EXPECT_TRUE(sql[4].contains(QLatin1String("LIKE"))) << sql[4].toStdString();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(MultiSearch, ActiveFilterListsActiveRowsRedInactiveAndWantsOneBox) {
    d->parametrosPesquisa.Sql = R"(select "CODIGO", "NOME", "ATIVO" from material order by "CODIGO")";
    QStringList atShow, both, afterNone;
    QStringList colours;
    QStringList fields;
    // The steps go through the states of the two boxes in turn: active only, both, active only,
    // none, inactive only. Each click starts from the state the one before it left.
    whenShown(d.get(), [&] {
        for (int i = 0; i < d->ComboBox1->count(); ++i)
            fields << d->ComboBox1->itemText(i);
        atShow = column(d->cxGrid1, 2);
        QTest::mouseClick(d->chkInativos, Qt::LeftButton);
        both = column(d->cxGrid1, 2);
        // Row 0 is made current and left out of the loop, so the colours read belong to rows that
        // are not current.
        d->cxGrid1->setCurrentIndex(d->cxGrid1->model()->index(0, 1));
        // With both boxes ticked, rows 1 to 3 are Porca, Arruela and Prego. Only the inactive
        // Arruela is expected in red.
        for (int r = 1; r < 4; ++r)
            colours << d->cxGrid1->model()->index(r, 1).data(Qt::ForegroundRole).value<QColor>().name();
        QTest::mouseClick(d->chkInativos, Qt::LeftButton); // "Ativos" alone again
        QTest::mouseClick(d->chkAtivos, Qt::LeftButton);   // the last ticked box
        // Unticking the last box gives the message and leaves the active rows on show, so this
        // list must equal the one at show.
        afterNone = column(d->cxGrid1, 2);
        // Only "Inativos": one row, so the dialog confirms it and closes.
        QTest::mouseClick(d->chkInativos, Qt::LeftButton);
    });
    // The row closes the dialog under the one-row rule, so all three fields come back, including
    // the flag as "0".
    EXPECT_EQ(d->Open(), std::optional<QStringList>({"3", "Arruela", "0"}));
    // ATIVO is a field of the statement but is not offered as a field to search in.
    EXPECT_EQ(fields, (QStringList{"CODIGO", "NOME"}));
    EXPECT_EQ(atShow, (QStringList{"Parafuso", "Porca", "Prego"}));
    EXPECT_EQ(both, (QStringList{"Parafuso", "Porca", "Arruela", "Prego"}));
    EXPECT_EQ(colours, (QStringList{"#000000", "#ff0000", "#000000"}));
    EXPECT_EQ(afterNone, atShow);
    EXPECT_EQ(messages, QStringList{"Informe uma das situações, \"Ativo\" ou \"Inativo\" !"});

    // The next use opens with only "Ativos" ticked and shows no message.
    messages.clear();
    d->parametrosPesquisa.Sql = R"(select "CODIGO", "NOME", "ATIVO" from material order by "CODIGO")";
    // Hides the two boxes without switching their filter off: the list below still lacks Arruela.
    d->parametrosPesquisa.EscondeCheckAtivoInativo = true;
    bool boxes = true;
    whenShown(d.get(), [&] {
        atShow = column(d->cxGrid1, 2);
        // Either box being visible counts, so the check fails if just one of them was hidden.
        boxes = d->chkAtivos->isVisible() || d->chkInativos->isVisible();
        key(d.get(), Qt::Key_Escape);
    });
    d->Open();
    EXPECT_EQ(atShow, (QStringList{"Parafuso", "Porca", "Prego"}));
    EXPECT_FALSE(boxes);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(MultiSearch, TheFieldListLeavesOutTheTickAndTheActiveFlagWhereverTheyStand) {
    // The two special fields stand first, in the middle and last, so leaving them out by a fixed
    // position would fail at least one case. The other fields keep the order of the statement.
    const struct {
        const char* sql;
        QStringList fields;
    } cases[] = {
        {R"(select 0 as "SEL", "CODIGO", "NOME", "ATIVO" from material)", {"CODIGO", "NOME"}},
        {R"(select "ATIVO", "CODIGO", 0 as "SEL", "NOME" from material)", {"CODIGO", "NOME"}},
        {R"(select "CODIGO", "ATIVO", "NOME", 0 as "SEL" from material)", {"CODIGO", "NOME"}},
        {R"(select "CODIGO", 0 as "SEL", "NOME" from material)", {"CODIGO", "NOME"}},
    };
    for (const auto& c : cases) {
        d->parametrosPesquisa.Sql = QString::fromUtf8(c.sql);
        d->parametrosPesquisa.utilizaMultiplasSelecao = true;
        QStringList fields;
        whenShown(d.get(), [&] {
            for (int i = 0; i < d->ComboBox1->count(); ++i)
                fields << d->ComboBox1->itemText(i);
            key(d.get(), Qt::Key_Escape);
        });
        d->Open();
        EXPECT_EQ(fields, c.fields) << c.sql;
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(MultiSearch, ColumnsFitTheirContentPastThreeFieldsAndTooManyFieldsFail) {
    struct Case {
        QString sql;
        bool multiple;
        bool fitted;
    };
    // Four fields are fitted and three are not. The last case has five; without SEL and ATIVO only
    // three would be left, so those two cannot both be left out of the count.
    const Case cases[] = {
        {R"(select "CODIGO", "NOME", "OBS", "CODIGO" as "C2" from material)", false, true},
        {R"(select "CODIGO", "NOME", "OBS" from material)", false, false},
        {R"(select 0 as "SEL", "CODIGO", "NOME", "OBS", "ATIVO" from material)", true, true},
    };
    for (const Case& c : cases) {
        d->parametrosPesquisa.Sql = c.sql;
        d->parametrosPesquisa.utilizaMultiplasSelecao = c.multiple;
        bool fitted = false;
        whenShown(d.get(), [&] {
            // Interactive is taken as the sign of fitted columns. Section 1 is read because
            // section 0 is the tick column, which is hidden in single mode.
            fitted = d->cxGrid1->horizontalHeader()->sectionResizeMode(1) == QHeaderView::Interactive;
            key(d.get(), Qt::Key_Escape);
        });
        d->Open();
        EXPECT_EQ(fitted, c.fitted) << c.sql.toStdString();
    }
    // Eleven fields in single mode: more than the grid's columns.
    d->parametrosPesquisa.Sql = "select 1 as a, 2 as b, 3 as c, 4 as d, 5 as e, 6 as f, 7 as g, 8 as h, 9 as i, 10 as "
                                "j, 11 as k";
    // No steps are registered here, as Open has to give up before it waits for input. It reports
    // this as no result, shows no message, and still resets the parameters.
    EXPECT_EQ(d->Open(), std::nullopt);
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(MultiSearch, HostileTextsThroughTheFilterAlterNoStatement) {
    // Every text value twice: no search finds exactly one row, which would close the dialog.
    exec(R"(insert into material select "CODIGO" + 10, "NOME", "ATIVO", "OBS" from material)");
    QStringList problems;
    d->parametrosPesquisa.Sql = R"(select "CODIGO", "OBS", "ATIVO" from material)";
    // OBS is the second field of the statement, so this number counts from 1.
    d->parametrosPesquisa.DefaultField = 2; // OBS
    whenShown(d.get(), [&] {
        // Adds the inactive rows to the active ones, so the searches run over all eight.
        d->chkInativos->click();
        for (int op = 0; op < d->ComboBox2->count(); ++op) {
            d->ComboBox2->setCurrentIndex(op);
            for (const QString& text : test::hostileTexts()) {
                d->Word_Search->setText(text);
                d->Word_Search->setFocus();
                key(d.get(), Qt::Key_Return);
                // Keys sent to a closed window would prove nothing, so the run stops here and is
                // reported as a problem.
                if (!d->isVisible()) {
                    problems << "closed by " + text.left(30);
                    return;
                }
                const QStringList sql = d->Query->sql();
                // Builds the expected filter with the function whose own rules are tested in
                // test_search_sql.cpp. Here it only has to be shown that the dialog uses its line
                // and its value unchanged, in upper case as no other case was chosen.
                const search::Filtro filter =
                    search::filtroPesquisa("OBS", search::Caixa::Maiusculas, d->ComboBox2->currentText(), text);
                // The order of the checks matters: the size comes before the indexes, and the
                // parameter is looked up before its value is read. The typed text may appear only
                // in that value; the statement keeps its seven lines, with the filter at index 4
                // and index 6 empty.
                if (sql.size() != 7 || sql.at(4) != filter.linha || !sql.at(6).isEmpty() || !d->Query->active()
                    || !d->Query->findParam(search::kParametroValor)
                    || d->Query->findParam(search::kParametroValor)->value() != filter.valor)
                    problems << d->ComboBox2->currentText() + " " + text.left(30);
            }
        }
        key(d.get(), Qt::Key_Escape);
    });
    d->Open();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(" | ").toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
    // Four rows plus their four copies. A text that ran as a statement of its own could change
    // this number.
    EXPECT_EQ(count("select count(*) from material"), 8);
}

// The word-search rule of the filter holds here too: texts that would end a
// literal where backslashes escape are data, and a backslash is a plain
// character of a pattern.
TEST_P(MultiSearch, BackslashesAreDataInEveryComparison) {
    addBackslashRows();
    // Counted after the extra rows are in, for the comparison at the end.
    const int rows = count("select count(*) from material");
    QStringList problems;
    d->parametrosPesquisa.Sql = R"(select "CODIGO", "OBS" from material)";
    d->parametrosPesquisa.DefaultField = 2; // OBS
    whenShown(d.get(), [&] {
        // Compares column and text in their own case, with no conversion on either side.
        d->RadioIdentico->setChecked(true);
        for (int op = 0; op < d->ComboBox2->count(); ++op) {
            d->ComboBox2->setCurrentIndex(op);
            for (const QString& text : test::backslashTexts()) {
                d->Word_Search->setText(text);
                d->Word_Search->setFocus();
                key(d.get(), Qt::Key_Return);
                if (!d->isVisible()) {
                    problems << "closed by " + text;
                    return;
                }
                // The rows found are compared here, not the text of the statement, because a
                // backslash read as an escape would change the matches while the statement still
                // looked right.
                const QStringList expected = exactRows(d->ComboBox2->currentText(), text);
                if (codigos(*d->Query) != expected)
                    problems << d->ComboBox2->currentText() + " " + text + ": " + codigos(*d->Query).join(",")
                                    + " instead of " + expected.join(",");
            }
        }
        key(d.get(), Qt::Key_Escape);
    });
    d->Open();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(" | ").toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
    EXPECT_EQ(count("select count(*) from material"), rows);
}

// The tests above run only through this line, once for each engine, with the engine in the test
// name.
INSTANTIATE_TEST_SUITE_P(Engines, MultiSearch, ::testing::ValuesIn(test::engines()), test::EngineName());

} // namespace
