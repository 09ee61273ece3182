// The simple search dialog driven through its window on both engines.
#include "framework/search/c_pesquisa_global.h"
#include "search_fixture.h"

#include <QLineEdit>
#include <QRadioButton>

using namespace talmo;
using talmo::search::TF_PesquisaGlobal;

namespace {

// Each test gets a new dialog and sets the statement on its Query directly. These settings are not
// consumed by Open, so the first test can open the same dialog twice without repeating them.
class SimpleSearch : public test::SearchFixture {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        // A return or skip in the base SetUp does not end this one, so the state is checked before
        // the dialog is built.
        if (HasFatalFailure() || IsSkipped())
            return;
        d = std::make_unique<TF_PesquisaGlobal>();
    }
    void TearDown() override {
        // The dialog has to go before the base takes the fixture down.
        d.reset();
        SearchFixture::TearDown();
    }
    std::unique_ptr<TF_PesquisaGlobal> d;
};

TEST_P(SimpleSearch, TypedPatternFiltersEnterMovesToTheGridAndConfirmsTheRow) {
    d->Query->setSql(R"(select "CODIGO", "NOME", "OBS" from material where Upper("NOME") like :WordSearch)");
    // Counts from 1 like GetResults, so 2 is NOME.
    d->ResultField = 2;
    d->WordSearch = true;
    // The mode that gives a pattern for the start of the text: "PA%" below, and a single "%" for
    // the empty box.
    d->RadioButton2->setChecked(true);
    d->Word_Search->setText("left from before");
    QString atShow;
    int rowsAtShow = -1, rowsFound = -1;
    bool gridFocused = false;
    whenShown(d.get(), [&] {
        atShow = d->Query->param("WordSearch").value().toString();
        rowsAtShow = d->Query->recordCount();
        EXPECT_EQ(QApplication::focusWidget(), d->Word_Search);
        // The blanks are trimmed and the text upper-cased to PA%, which matches Upper("NOME") of
        // Parafuso alone.
        QTest::keyClicks(d->Word_Search, "  pa ");
        key(d.get(), Qt::Key_Return);
        rowsFound = d->Query->recordCount();
        // A single row found does not close this dialog. The focus moves to the grid, and it takes
        // the second Return to confirm, so this has to be read before that key.
        gridFocused = QApplication::focusWidget() == d->DBGrid1;
        key(d.get(), Qt::Key_Return);
    });
    const QVariant picked = d->Open();
    EXPECT_EQ(atShow.toStdString(), "%"); // the text box is emptied at show
    EXPECT_EQ(rowsAtShow, 4);
    EXPECT_EQ(rowsFound, 1);
    EXPECT_TRUE(gridFocused);
    EXPECT_EQ(d->Query->param("WordSearch").value().toString().toStdString(), "PA%");
    EXPECT_EQ(picked.toString().toStdString(), "Parafuso");
    // Fatal, because the calls below rely on there being three values.
    ASSERT_EQ(d->Results.size(), 3);
    EXPECT_EQ(d->GetResults(1).toInt(), 1);
    // OBS is null in this row and stays null here; it is not turned into an empty text.
    EXPECT_TRUE(d->GetResults(3).isNull());
    // Valid numbers run from 1 to 3, and the values just outside on both sides must throw.
    EXPECT_THROW(d->GetResults(0), Failure);
    EXPECT_THROW(d->GetResults(4), Failure);
    EXPECT_FALSE(d->Query->active());

    // Cancel with Esc: Null, and the earlier pick stays.
    whenShown(d.get(), [&] { key(d.get(), Qt::Key_Escape); });
    EXPECT_TRUE(d->Open().isNull());
    EXPECT_EQ(d->GetResults(2).toString().toStdString(), "Parafuso");
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(SimpleSearch, TitleClicksAlternateAndKeepParameterValues) {
    // MINIMO is set by the caller and WordSearch by the dialog. A title click rewrites the
    // statement, and either value getting lost would change the rows, which is why both stand in
    // the condition.
    d->Query->setSql(QStringList{R"(select "CODIGO", "NOME" from material)",
                                 R"(where "CODIGO" >= :MINIMO and Upper("NOME") like :WordSearch)"});
    // Leaves out Parafuso, so every list below has three names.
    d->Query->param("MINIMO").setAsInteger(2);
    d->ResultField = 1;
    d->WordSearch = true;
    d->RadioButton1->setChecked(true);
    std::vector<QStringList> seen;
    whenShown(d.get(), [&] {
        auto* header = d->DBGrid1->horizontalHeader();
        // Three clicks on NOME give ascending, descending and ascending order. The click on CODIGO
        // then sorts 2, 3, 4, which reads Porca, Arruela, Prego.
        for (int c : {1, 1, 1, 0}) {
            clickTitle(d->DBGrid1, header, c);
            seen.push_back(column(d->DBGrid1, 1));
        }
    });
    d->Open();
    const std::vector<QStringList> expected{{"Arruela", "Porca", "Prego"},
                                            {"Prego", "Porca", "Arruela"},
                                            {"Arruela", "Porca", "Prego"},
                                            {"Porca", "Arruela", "Prego"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(d->Query->param("MINIMO").value().toInt(), 2);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(SimpleSearch, FailingTitleClickRestoresTheStatementAndEndsSilently) {
    // The first "order by" is inside the sub-select: the rewrite breaks it.
    const QStringList sql{R"(select * from (select "CODIGO", "NOME" from material order by "CODIGO") x)"};
    d->Query->setSql(sql);
    d->ResultField = 1;
    d->WordSearch = false;
    QStringList after;
    int rows = -1;
    whenShown(d.get(), [&] {
        // The rewrite drops everything from that "order by" on, including the closing bracket and
        // the alias, so the server rejects the statement.
        clickTitle(d->DBGrid1, d->DBGrid1->horizontalHeader(), 1);
        after = d->Query->sql();
        rows = d->Query->recordCount();
    });
    d->Open();
    EXPECT_EQ(messages, QStringList{"Erro no filtro!"});
    // The original lines are back and, as the row count shows, the query is open on them again.
    EXPECT_EQ(after, sql);
    EXPECT_EQ(rows, 4);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
    // No override cursor may be left behind on the failing path either.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(SimpleSearch, WithoutWordSearchThePanelIsHiddenAndF3DoesNothing) {
    // No :WordSearch parameter: a search would fail on it.
    d->Query->setSql(R"(select "CODIGO", "NOME" from material order by "CODIGO")");
    d->ResultField = 2;
    d->WordSearch = false;
    bool panelShown = true;
    whenShown(d.get(), [&] {
        panelShown = d->Panel1->isVisible();
        key(d.get(), Qt::Key_F3);
        // F3 has changed nothing, so the grid is still on the first row. Down moves to Porca, and
        // Return picks its NOME.
        d->DBGrid1->setFocus();
        key(d.get(), Qt::Key_Down);
        key(d.get(), Qt::Key_Return);
    });
    EXPECT_EQ(d->Open().toString().toStdString(), "Porca");
    EXPECT_FALSE(panelShown);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(SimpleSearch, HostileTextsGoBoundAndLeaveTheStatementAlone) {
    const QStringList sql{R"(select "CODIGO", "OBS" from material where Upper("OBS") like :WordSearch)"};
    d->Query->setSql(sql);
    d->ResultField = 1;
    d->WordSearch = true;
    QStringList problems;
    int obrien = -1;
    whenShown(d.get(), [&] {
        // Runs each text in each of the three modes, as the mode decides where the percent signs
        // go around it.
        for (QRadioButton* mode : {d->RadioButton1, d->RadioButton2, d->RadioButton3})
            for (const QString& text : test::hostileTexts()) {
                mode->setChecked(true);
                d->Word_Search->setText(text);
                // A search can move the focus to the grid, where the next Return would confirm the
                // row and close the dialog.
                d->Word_Search->setFocus();
                key(d.get(), Qt::Key_Return);
                // The statement must be unchanged line for line, and the query still open after
                // the search.
                if (d->Query->sql() != sql || !d->Query->active())
                    problems << text.left(30);
                // A quote has to take part in the comparison as a plain character, so this text
                // must find its one row.
                if (mode == d->RadioButton1 && text == "O'Brien")
                    obrien = d->Query->recordCount();
            }
    });
    d->Open();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(" | ").toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
    EXPECT_EQ(obrien, 1);
    // Still the four rows of the start, so none of the texts ran as a statement.
    EXPECT_EQ(count("select count(*) from material"), 4);
}

// Runs each test above once for each engine.
INSTANTIATE_TEST_SUITE_P(Engines, SimpleSearch, ::testing::ValuesIn(test::engines()), test::EngineName());

} // namespace
