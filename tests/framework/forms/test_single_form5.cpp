// TF_Single_Form5: Esc through the context menu, the Enter rule, tool bar.
#include <framework/forms/c_form5.h>
#include <framework/print/c_print_form5.h>

#include <app/application.h>

#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using talmo::app::Application;
using talmo::framework::TF_Print_Form5;
using talmo::framework::TF_Single_Form5;

namespace {

// Counts the two handlers and still runs the base versions, so the window behaves as usual while
// the tests can tell whether each was reached.
class Window : public TF_Single_Form5 {
public:
    void FormShow(QObject* Sender) override {
        TF_Single_Form5::FormShow(Sender);
        ++shows;
    }
    void B_SairClick(QObject* Sender) override {
        // Counted before the base handler runs, since that one closes the window.
        ++exits;
        TF_Single_Form5::B_SairClick(Sender);
    }
    int shows = 0, exits = 0;
};

class SingleFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::instance().createForm(window);
        window->resize(480, 260);
        window->show();
        window->activateWindow();
        // Key and focus checks need an active window; a failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override { delete window; }
    Window* window = nullptr;
};

TEST_F(SingleFormTest, EscAnywhereClosesThroughTheExitButton) {
    auto* edit = new QLineEdit(window);
    edit->setGeometry(10, 50, 100, 22);
    edit->show();
    edit->setFocus();
    EXPECT_EQ(window->shows, 1);
    EXPECT_EQ(window->B_Sair->text(), "&Sair");
    EXPECT_EQ(window->B_Sair->toolTip(), "Fechar a tela");
    EXPECT_EQ(window->Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    // The key goes to the edit, not to the window. It has to travel through the shortcut of Sair1
    // to B_SairClick, which is why one exit is counted as well as the window being hidden.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(window->exits, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SingleFormTest, EnterMovesOnExceptInGridsAndMemos) {
    auto* first = new QLineEdit(window);
    auto* second = new QLineEdit(window);
    auto* memo = new QPlainTextEdit(window);
    auto* grid = new QTableWidget(2, 3, window);
    auto* componentGrid = new QTableWidget(2, 3, window);
    // Both grids are plain QTableWidget objects; this mark alone makes the form treat the second
    // one differently on Enter.
    TF_Single_Form5::markComponentGrid(componentGrid);
    int y = 40;
    // Controls 40 high are placed every 42 pixels, so they do not overlap.
    for (QWidget* c : std::initializer_list<QWidget*>{first, second, memo, grid, componentGrid}) {
        c->setGeometry(10, y, 300, 40);
        c->show();
        y += 42;
    }

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());

    memo->setFocus();
    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    // The line break shows that the memo received Enter itself, and the "b" that followed shows it
    // kept the focus.
    EXPECT_EQ(memo->toPlainText(), "a\nb");

    // A data grid walks the columns of the current row and wraps.
    grid->setFocus();
    // With columns 0 to 2, two Enters from column 1 go to 2 and then round to 0. The row stays 1,
    // so wrapping does not move down.
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentColumn(), 2);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(grid->hasFocus());

    // A component grid gets the key unchanged and keeps the focus.
    componentGrid->setFocus();
    componentGrid->setCurrentCell(0, 1);
    QTest::keyClick(componentGrid, Qt::Key_Return);
    EXPECT_TRUE(componentGrid->hasFocus());
    // The column is still 1: the form's column walk was not applied here.
    EXPECT_EQ(componentGrid->currentColumn(), 1);
    EXPECT_TRUE(window->isVisible());
}

} // namespace

// Both base windows lay out one tool bar; only their buttons' margins differ.
TEST_F(SingleFormTest, ToolBarPartsLieAlikeInBothBaseWindowsAndFollowTheWidth) {
    TF_Print_Form5* print = nullptr;
    Application::instance().createForm(print);
    print->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(print));
    struct Case {
        const char* name;
        QWidget* window;
        QWidget *panel, *top, *bar, *bevel;
        QWidget* firstButton;
        QPoint buttonAt; // in the window
    };
    // The heights add up: the top strip covers 0 to 5, the bar 5 to 34 and the bevel 34 to 37, the
    // panel's full height. The first button sits 2 pixels below the bar's top in the print window
    // and flush with it in the single one, where it is 1 pixel to the right.
    const Case cases[] = {
        {"print", print, print->Panel_ToolBar, print->Panel_TopToolBar, print->ToolBar1, print->Bevel_Panel,
         print->B_Visualiza, QPoint(0, 7)},
        {"single", window, window->Panel_ToolBar, window->Panel_TopToolBar, window->ToolBar1, window->Bevel_Panel,
         window->B_Sair, QPoint(1, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.window->width();
        EXPECT_EQ(c.panel->geometry(), QRect(0, 0, w, 37));
        EXPECT_EQ(c.top->geometry(), QRect(0, 0, w, 5));
        EXPECT_EQ(c.bar->geometry(), QRect(0, 5, w, 29));
        EXPECT_EQ(c.bevel->geometry(), QRect(0, 34, w, 3));
        for (QWidget* white : {c.panel, c.top, c.bar}) {
            EXPECT_TRUE(white->autoFillBackground());
            EXPECT_EQ(white->palette().color(QPalette::Window), QColor(Qt::white));
        }
        // Mapped to the window because the button's own position is relative to its parent and
        // could not be compared across the two windows.
        EXPECT_EQ(c.firstButton->mapTo(c.window, QPoint(0, 0)), c.buttonAt);
    }
    delete print;

    window->resize(640, 300);
    QTest::qWait(0);
    // Applies a pending layout at once, so the geometry below already reflects the new width.
    window->layout()->activate();
    EXPECT_EQ(window->Panel_ToolBar->geometry(), QRect(0, 0, 640, 37));
    EXPECT_EQ(window->Bevel_Panel->geometry(), QRect(0, 34, 640, 3));
}
