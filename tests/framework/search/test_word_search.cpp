// The word-search dialogs driven through their windows on both engines.
#include "framework/search/c_pesquisa_global2.h"
#include "search_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace talmo;
using search::pgStyle;
using search::TF_PesquisaGlobal2;
using search::TF_PesquisaGlobal5;

namespace {

// Quoted names keep their capitals on PostgreSQL, which folds unquoted ones to lower case. There
// is no ORDER BY, so any order seen in the tests comes from the dialog. Grid columns count from 0,
// so NOME is column 1.
const QString kMateriais = R"(select "CODIGO", "NOME", "OBS" from material)";

class WordSearch : public test::SearchFixture {};

// Every hostile text through every comparison: the statement is the wrapper,
// the markers and one filter line whose value is bound; nothing fails and the
// table is still there.
TEST_P(WordSearch, HostileTextsThroughEveryComparisonAlterNoStatement) {
    const QStringList hostile = test::hostileTexts();
    // The steps given to whenShown are set up before Open and run while its window is up. They
    // gather their findings in locals, which are checked once Open has returned.
    TF_PesquisaGlobal2 d;
    QStringList problems;
    int obrien = -1;
    whenShown(&d, [&] {
        d.ComboBox1->setCurrentText("OBS");
        // The radio must agree with the Caixa::Identico given to filtroPesquisa below, or the
        // expected filter would be built for another case mode.
        d.RadioIdentico->setChecked(true);
        for (int op = 0; op < d.ComboBox2->count(); ++op) {
            d.ComboBox2->setCurrentIndex(op);
            for (const QString& value : hostile) {
                d.Word_Search->setText(value);
                // A search leaves the focus in the grid, where Enter confirms the row and closes
                // the dialog. Without this line the second text would never be searched.
                d.Word_Search->setFocus();
                key(&d, Qt::Key_Return);
                const QStringList sql = d.Query->sql();
                const search::Filtro expected =
                    search::filtroPesquisa("OBS", search::Caixa::Identico, d.ComboBox2->currentText(), value);
                if (sql.size() != 6 || sql.at(4) != expected.linha || sql.at(1) != kMateriais || !d.Query->active()
                    || !d.Query->findParam(search::kParametroValor)
                    || d.Query->findParam(search::kParametroValor)->value() != expected.valor)
                    problems << d.ComboBox2->currentText() + " " + value.left(30);
                // Entry 0 is Contendo. The count starts at -1, so the check after Open also fails
                // if this text was never searched.
                if (op == 0 && value == "O'Brien")
                    obrien = d.Query->recordCount();
            }
        }
    });
    d.Open(kMateriais, 1, 3, 1, pgStyle::pgWordSearch);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(" | ").toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
    EXPECT_EQ(obrien, 1);
    EXPECT_EQ(count("select count(*) from material"), 4);
}

// Where the server reads backslashes in literals as escapes, texts that would
// end a literal are data: every comparison finds exactly the rows that
// compare with the text as typed, and the table keeps its rows. A backslash
// is a plain character of a pattern on both engines; '%' and '_' match.
TEST_P(WordSearch, BackslashesAreDataInEveryComparison) {
    addBackslashRows();
    // Counted after the extra rows are in, so the last check compares with the real number and not
    // with the usual 4.
    const int rows = count("select count(*) from material");
    TF_PesquisaGlobal2 d;
    QStringList problems;
    whenShown(&d, [&] {
        d.ComboBox1->setCurrentText("OBS");
        d.RadioIdentico->setChecked(true);
        for (int op = 0; op < d.ComboBox2->count(); ++op) {
            d.ComboBox2->setCurrentIndex(op);
            for (const QString& text : test::backslashTexts()) {
                d.Word_Search->setText(text);
                d.Word_Search->setFocus();
                key(&d, Qt::Key_Return);
                // The expected codes come from the fixture, worked out from the comparison and the
                // raw text, and not from the dialog's own filter.
                const QStringList expected = exactRows(d.ComboBox2->currentText(), text);
                if (codigos(*d.Query) != expected)
                    problems << d.ComboBox2->currentText() + " " + text + ": " + codigos(*d.Query).join(",")
                                    + " instead of " + expected.join(",");
            }
        }
    });
    d.Open(kMateriais, 1, 3, 1, pgStyle::pgWordSearch);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(" | ").toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
    EXPECT_EQ(count("select count(*) from material"), rows);
}

// Inside a quoted name two quotes stand for one, so the first field is really called A"; DROP
// TABLE material; --. A title click puts that name into the ORDER BY, where its quote has to be
// doubled again to stay one identifier.
TEST_P(WordSearch, HostileFieldNamesSortAsOneQuotedIdentifier) {
    TF_PesquisaGlobal2 d;
    QStringList firsts;
    whenShown(&d, [&] {
        for (int c = 0; c < 2; ++c) {
            clickTitle(d.DBGrid1, d.DBGrid1->horizontalHeader(), c);
            // Column 1 is read after both clicks. Sorted by the code the first row is Parafuso,
            // sorted by the name it is Arruela, so the two values prove that each click sorted by
            // its own field.
            firsts << d.DBGrid1->model()->index(0, 1).data().toString();
        }
    });
    d.Open(R"(select "CODIGO" as "A""; DROP TABLE material; --", "NOME" as "/* x */ B" from material)", 1, 1, 1,
           pgStyle::pgWordSearch);
    EXPECT_EQ(firsts, (QStringList{"Parafuso", "Arruela"}));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
    EXPECT_EQ(count("select count(*) from material"), 4);
}

TEST_P(WordSearch, ComparisonsCaseModesAndOneFilterLineWithTheOrderKept) {
    struct Case {
        int op; // entry of the comparison list (Contendo, Iniciado, Finalizado, =, <, <=, >, >=, <>)
        const char* radio;
        QString text;
        QStringList names; // rows found, by the last title click (NOME)
    };
    // With Iniciado, " PR " in lower case finds only Prego, so the outer spaces are dropped and
    // "pr" is compared; Parafuso begins with "pa". Identico tells "ca" from "CA". An empty text
    // finds every row with Contendo and none with =. With <, only Arruela sorts before "P", since
    // Parafuso is longer than "P" and sorts after it.
    const Case cases[] = {
        {0, "RadioMaiuscula", "r", {"Arruela", "Parafuso", "Porca", "Prego"}},
        {0, "RadioMaiuscula", "", {"Arruela", "Parafuso", "Porca", "Prego"}},
        {1, "RadioMinuscula", " PR ", {"Prego"}},
        {2, "RadioIdentico", "ca", {"Porca"}},
        {2, "RadioIdentico", "CA", {}},
        {3, "RadioIdentico", "", {}},
        {4, "RadioIdentico", "P", {"Arruela"}},
        {8, "RadioMaiuscula", "porca", {"Arruela", "Parafuso", "Prego"}},
    };
    TF_PesquisaGlobal2 d;
    QStringList problems;
    whenShown(&d, [&] {
        // Sorting by NOME first fixes the order of every expected list and gives the ORDER BY that
        // the later searches must keep.
        clickTitle(d.DBGrid1, d.DBGrid1->horizontalHeader(), 1);
        for (const Case& c : cases) {
            d.ComboBox2->setCurrentIndex(c.op);
            // The button is found by its object name, so the strings in the table must match the
            // names set in the dialog; findChild returns null for an unknown one.
            d.findChild<QRadioButton*>(c.radio)->setChecked(true);
            d.Word_Search->setText(c.text);
            d.Word_Search->setFocus();
            key(&d, Qt::Key_Return);
            const QStringList names = column(d.DBGrid1, 1);
            if (names != c.names)
                problems << QString("%1 '%2': %3").arg(c.op).arg(c.text, names.join(","));
            if (QApplication::focusWidget() != d.DBGrid1)
                problems << "focus not in the grid";
        }
    });
    d.Open(kMateriais, 1, 2, 1, pgStyle::pgWordSearch);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(" | ").toStdString();
    const QStringList sql = d.Query->sql(); // the statement stays after Open
    // Eight searches have run by now, so a filter that was added and not replaced would show as
    // more than one marker or WHERE line.
    EXPECT_EQ(sql.count(search::kMarcaWhere), 1);
    EXPECT_EQ(std::count_if(sql.begin(), sql.end(), [](const QString& l) { return l.startsWith("WHERE "); }), 1);
    EXPECT_EQ(sql.last().toStdString(), R"(ORDER BY "NOME")");
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(WordSearch, KeysActOnceEnterInTheGridConfirmsEscCancels) {
    TF_PesquisaGlobal2 d;
    int opens = 0;
    // Only signals that arrive while the query is active count, so the closing before a new
    // opening adds nothing.
    QObject::connect(d.Query, &data::Dataset::dataChanged, [&] { opens += d.Query->active() ? 1 : 0; });
    int opensAfterEnter = -1;
    whenShown(&d, [&] {
        // Drops the openings made by Open itself, before the first key.
        opens = 0;
        d.RadioMinuscula->setFocus(); // inside the search panel
        key(&d, Qt::Key_Return);
        // Kept at once, since the next keys belong to the grid. A value of 2 would mean that both
        // the radio's panel and the dialog had acted on the same Enter.
        opensAfterEnter = opens;
        key(&d, Qt::Key_Down);
        key(&d, Qt::Key_Return);
    });
    // The first number is the column whose value Open returns, counted from 1, so 2 gives NOME.
    // One Down has moved the grid to the row below.
    const QVariant v = d.Open(kMateriais, 2, 2, 1, pgStyle::pgWordSearch);
    EXPECT_EQ(opensAfterEnter, 1);
    EXPECT_EQ(v.toString().toStdString(), "Porca");

    // The same dialog is opened a second time, so the null result also shows that the value of the
    // first run is not kept.
    whenShown(&d, [&] {
        d.DBGrid1->setFocus();
        key(&d, Qt::Key_Escape);
    });
    EXPECT_TRUE(d.Open(kMateriais, 2, 2, 1, pgStyle::pgWordSearch).isNull());
}

TEST_P(WordSearch, OneRowRuleOfTheSecondDialog) {
    struct Case {
        QString text;
        bool closes;
        // A function and not a widget, because each case builds its own dialog after the table
        // exists. It is null where the dialog is meant to close, as there is no focus left to
        // check.
        QWidget* (*focus)(TF_PesquisaGlobal5&);
        QVariant value;
    };
    // "parafuso" finds one row, so the dialog closes with it. "p" finds Parafuso, Porca and Prego,
    // so it stays open on row 0 with the focus in the text. "zzz" finds nothing, so recNo is -1
    // and the focus goes to the grid.
    const Case cases[] = {
        {"parafuso", true, nullptr, "Parafuso"},
        {"p", false, [](TF_PesquisaGlobal5& d) -> QWidget* { return d.Word_Search; }, {}},
        {"zzz", false, [](TF_PesquisaGlobal5& d) -> QWidget* { return d.DBGrid1; }, {}},
    };
    for (const Case& c : cases) {
        TF_PesquisaGlobal5 d;
        // enabledBefore starts as true and row as -2, values that the checks reject, so steps that
        // never ran cannot pass unnoticed.
        bool open = false, focusOk = false, enabledBefore = true;
        int row = -2;
        whenShown(&d, [&] {
            enabledBefore = d.B_Localiza->isEnabled();
            EXPECT_EQ(QApplication::focusWidget(), d.Word_Search);
            QTest::keyClicks(d.Word_Search, c.text);
            key(&d, Qt::Key_Return); // Iniciado on NOME, upper case
            // Lets pending events run before the visibility is read.
            QApplication::processEvents();
            open = d.isVisible();
            if (open) {
                row = d.Query->recNo();
                focusOk = QApplication::focusWidget() == c.focus(d);
            }
        });
        d.Word_Search->clear();
        const QVariant v = d.Open(kMateriais, 2, 2, 1, pgStyle::pgWordSearch, "");
        EXPECT_FALSE(enabledBefore);
        EXPECT_EQ(open, !c.closes) << c.text.toStdString();
        if (c.closes) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_TRUE(focusOk) << c.text.toStdString();
            EXPECT_EQ(row, c.text == "p" ? 0 : -1);
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(WordSearch, RowIdHiddenInTheSecondDialogAndDefaultFieldCountsIt) {
    TF_PesquisaGlobal5 d;
    QStringList entries;
    QString selected;
    bool rowIdShown = true;
    QString first;
    whenShown(&d, [&] {
        for (int i = 0; i < d.ComboBox1->count(); ++i)
            entries << d.ComboBox1->itemText(i);
        selected = d.ComboBox1->currentText();
        rowIdShown = !d.DBGrid1->isColumnHidden(d.DBGrid1->columnOfField("ROWID"));
        // Column 2 is NOME, because the hidden row id still takes column 0 of the model.
        first = d.DBGrid1->model()->index(0, 2).data().toString();
        clickTitle(d.DBGrid1, d.DBGrid1->horizontalHeader(), 1); // CODIGO
        // The sort must not bring the column back; the OR keeps an earlier showing from being
        // overwritten.
        rowIdShown = rowIdShown || !d.DBGrid1->isColumnHidden(d.DBGrid1->columnOfField("ROWID"));
    });
    const QString sql = "select " + data::rowIdColumn(engine()) + R"(, "CODIGO", "NOME" from material)";
    // The default field 2 counts the row id: 1 is ROWID, 2 is CODIGO, although the list of fields
    // begins at CODIGO. The spaces around NOME must not stop it from being the first order.
    d.Open(sql, 3, 2, 1, pgStyle::pgWordSearch, " NOME ");
    EXPECT_EQ(entries, (QStringList{"CODIGO", "NOME"}));
    EXPECT_EQ(selected.toStdString(), "CODIGO");
    EXPECT_FALSE(rowIdShown);
    EXPECT_EQ(first.toStdString(), "Arruela"); // the initial order field
    EXPECT_TRUE(failures.isEmpty()) << failures.join("; ").toStdString();
}

TEST_P(WordSearch, ListOnlyStyleHasNoPanelAndF3DoesNothing) {
    TF_PesquisaGlobal5 d;
    bool panel = true;
    int opens = 0;
    whenShown(&d, [&] {
        panel = d.Panel1->isVisible();
        // Connected only now, after the opening made by Open, so any count above 0 would come from
        // the keys below.
        QObject::connect(d.Query, &data::Dataset::dataChanged, [&] { opens += d.Query->active() ? 1 : 0; });
        EXPECT_EQ(QApplication::focusWidget(), d.DBGrid1);
        key(&d, Qt::Key_F3);
        key(&d, Qt::Key_Down);
        key(&d, Qt::Key_Down);
        key(&d, Qt::Key_Return);
    });
    // The statement brings its own order, so two Downs from the first row reach the third, whose
    // code is 3.
    EXPECT_EQ(d.Open(kMateriais + R"( order by "CODIGO")", 1, 1, 1, pgStyle::pgSingle, "").toInt(), 3);
    EXPECT_FALSE(panel);
    EXPECT_EQ(opens, 0);
}

// Runs each test once per engine, with the engine's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, WordSearch, ::testing::ValuesIn(test::engines()), test::EngineName());

} // namespace
