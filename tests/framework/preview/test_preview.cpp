// TF_Preview and the report viewer: opening, paging from the page box,
// zoom list, shortcuts, one generation per showing, pages shown while the
// rest is laid out.
#include <framework/print/c_print_form5.h>
#include <framework/print/num_edit.h>
#include <framework/print/preview_form.h>

#include <app/application.h>
#include <report/data_cursor.h>
#include <report/report_template.h>
#include <report/report_viewer.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QWheelEvent>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// GoogleTest finds this by argument-dependent lookup, so it must stand in QString's own namespace,
// the global one. With it a failed comparison prints readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using talmo::app::Application;
using talmo::app::MessageRequest;
using talmo::framework::F_Preview;
using talmo::framework::TF_Preview;
using namespace talmo::report;

namespace {

// A letter page of about 45 lines, a group heading every 20 rows and
// "Página n de m" in the footer.
struct LongReport {
    Report report;
    MemoryCursor rows{{QStringLiteral("grp"), QStringLiteral("linha")}};
    // Raised by the report's before-print handler, so it counts how often the report was started,
    // not how many pages it has.
    int generations = 0;

    // Row 45 gets "Grupo 002" and "Linha 0045": the group is i / 20 padded to three digits, the
    // line number is padded to four. The padding keeps each line's text unique for the searches.
    explicit LongReport(int count) {
        for (int i = 0; i < count; ++i)
            rows.addRow({QStringLiteral("Grupo %1").arg(i / 20, 3, 10, QChar(u'0')),
                         QStringLiteral("Linha %1").arg(i, 4, 10, QChar(u'0'))});
        // Letter paper is 11 inches high; half-inch margins leave 10, and the 0.4 header and 0.3
        // footer leave 9.3 for rows. Twenty rows and their group heading take 20 * 0.2 + 0.3 = 4.3
        // inches, so the first page holds about 42 rows.
        report.setPaper(PaperSize::Letter, Orientation::Portrait);
        report.setMargins(0.5, 0.5, 0.5, 0.5);
        report.addPipeline(QStringLiteral("dados"), &rows);
        report.setPipeline(QStringLiteral("dados"));
        // The lambda keeps the address of this object, so a LongReport must stay where it was
        // built.
        report.setBeforePrint([this](Report&) { ++generations; });
        auto* title = report.pageHeader().add<Label>(QStringLiteral("lblTitulo"));
        title->setText(QStringLiteral("Relatório de teste"));
        title->setGeometry(0, 0, 4, 0.25);
        title->setFont(QStringLiteral("Arial"), 12, true);
        report.pageHeader().setHeight(0.4);
        Group& g = report.addGroup(QStringLiteral("Grupo"));
        g.setBreakField(QStringLiteral("dados"), QStringLiteral("grp"));
        g.header().setHeight(0.3);
        auto* head = g.header().add<DBText>(QStringLiteral("txtGrupo"));
        head->setDataField(QStringLiteral("dados"), QStringLiteral("grp"));
        head->setGeometry(0, 0.05, 2, 0.2);
        head->setFont(QStringLiteral("Arial"), 10, true);
        report.detail().setHeight(0.2);
        auto* line = report.detail().add<DBText>(QStringLiteral("txtLinha"));
        line->setDataField(QStringLiteral("dados"), QStringLiteral("linha"));
        line->setGeometry(0.3, 0.02, 2, 0.16);
        line->setFont(QStringLiteral("Arial"), 9);
        report.pageFooter().setHeight(0.3);
        auto* nofm = report.pageFooter().add<SystemVariable>(QStringLiteral("varPagina"));
        // The "de m" part needs the total, which is only known once the last page has been laid
        // out.
        nofm->setVariable(SystemVariableType::PageNofM);
        nofm->setGeometry(5, 0.05, 2, 0.2);
        nofm->setFont(QStringLiteral("Arial"), 8);
    }
};

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages are collected and answered with OK, so a failure shown to the user cannot block
        // a test.
        Application::instance().setMessageHook([this](const MessageRequest& m) {
            messages << m.text;
            return int(talmo::app::mrOk);
        });
    }
    void TearDown() override {
        Application::instance().setMessageHook({});
        window.reset();
    }

    // Shows the window as Execute does, without its modal loop; the page box
    // takes the focus on activation and starts the generation.
    TF_Preview* open(LongReport& fixture, int sliceMs = 30) {
        window = std::make_unique<TF_Preview>();
        // The slice bounds how long the viewer works on pages before giving the event loop a turn.
        // It and the report are set before show(), because becoming active is what starts the
        // generation.
        window->ppViewer1->setGenerationSlice(sliceMs);
        window->ppViewer1->setReport(&fixture.report);
        window->resize(900, 700);
        window->show();
        // EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window.get();
    }
    // Lays out the remaining pages at once, so that page counts and the last page are settled
    // before a test uses them.
    void finish() { window->ppViewer1->finishGeneration(); }
    // Sends the key to the page box wherever the focus is, so it goes through the box's and the
    // window's key handling.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window->NumEdit1, Qt::Key(k), mods);
    }
    void typePage(const QString& digits) {
        // The typed digits replace the old number only because it is selected first.
        window->NumEdit1->selectAll();
        QTest::keyClicks(window->NumEdit1, digits);
    }

    std::unique_ptr<TF_Preview> window;
    QStringList messages;
};

TEST_F(Preview, OpensOnPageOneAtPageWidthWithThePageBoxFocused) {
    LongReport r(300);
    TF_Preview* w = open(r);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Visualização"));
    EXPECT_EQ(w->AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
    EXPECT_EQ(w->ppViewer1->zoomSetting(), ZoomSetting::zsPageWidth);
    EXPECT_EQ(QApplication::focusWidget(), w->NumEdit1);
    EXPECT_TRUE(w->executed());
    // Showing, activation and the focus on the page box together start one generation, not one
    // each.
    EXPECT_EQ(r.generations, 1);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 1);
    EXPECT_EQ(w->NumEdit1->Value(), 1);
    // Page width: the page and its two gaps fill the scroll box's width.
    EXPECT_NEAR(w->ppViewer1->pixelsPerInch() * 8.5, w->ppViewer1->clientWidth() - 2 * 30, 1.0);
    EXPECT_EQ(w->ppViewer1->pageGap(), 30);
    EXPECT_EQ(w->ppViewer1->backgroundColor(), w->palette().color(QPalette::Dark));
}

TEST_F(Preview, EnterOrLeavingTheBoxGoesToTheTypedPage) {
    LongReport r(300);
    TF_Preview* w = open(r);
    finish();
    // The pages typed below must exist; 300 rows at a little over 40 to a page give more than six.
    ASSERT_GE(w->ppViewer1->pageCount(), 6);

    typePage(QStringLiteral("3"));
    key(Qt::Key_Return);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 3);
    EXPECT_EQ(QApplication::focusWidget(), w->NumEdit1);

    typePage(QStringLiteral("5"));
    QTest::keyClick(w->NumEdit1, Qt::Key_Z, Qt::ControlModifier); // Zoom1: focus to the zoom list
    EXPECT_EQ(QApplication::focusWidget(), w->AdrockComboBox1);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 5);

    // Past the last page: the viewer shows the last one.
    w->NumEdit1->setFocus();
    // A number past the end is brought back to the last page, and the box is rewritten to match.
    typePage(QStringLiteral("99"));
    key(Qt::Key_Return);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), w->ppViewer1->pageCount());
    EXPECT_EQ(w->NumEdit1->Value(), w->ppViewer1->pageCount());
}

// Leaving the page box, or Enter on the page shown, goes to that page again;
// the place on it stays. A zoom keeps the line at the top of the box.
TEST_F(Preview, GoingToThePageShownKeepsThePlaceOnIt) {
    LongReport r(300);
    TF_Preview* w = open(r);
    finish();
    ReportViewer* v = w->ppViewer1;
    QScrollBar* bar = v->verticalBar();
    // Qt puts a scroll bar in a small container widget inside its scroll area, so the area is two
    // parents up.
    auto* pages = qobject_cast<QAbstractScrollArea*>(bar->parentWidget()->parentWidget());
    ASSERT_NE(pages, nullptr);
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"click on the page", [&] { QTest::mouseClick(pages->viewport(), Qt::LeftButton); }},
        {"Ctrl+Z", [&] { key(Qt::Key_Z, Qt::ControlModifier); }},
        {"Ctrl+F", [&] { key(Qt::Key_F, Qt::ControlModifier); }},
        {"Tab", [&] { key(Qt::Key_Tab); }},
        {"Enter", [&] { key(Qt::Key_Return); }},
        {"Enter on the typed page shown", [&] {
             typePage(QStringLiteral("2"));
             key(Qt::Key_Enter, Qt::KeypadModifier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->NumEdit1->setFocus();
        // Puts the page at a place that is not its top: seven steps down. An action that reset the
        // scroll would show as 0 instead of seven increments.
        v->gotoPage(2);
        key(Qt::Key_Home);
        for (int i = 0; i < 7; ++i)
            key(Qt::Key_Down);
        const int place = bar->value();
        ASSERT_EQ(place, 7 * v->scrollIncrement());
        c.act();
        EXPECT_EQ(v->absolutePageNo(), 2);
        EXPECT_EQ(bar->value(), place);
        EXPECT_EQ(w->NumEdit1->Value(), 2);
    }

    // Zoom choices: the line of the page at the top of the box stays there.
    w->NumEdit1->setFocus();
    key(Qt::Key_PageDown);
    const int gap = v->pageGap();
    // The distance in inches from the page's top edge to the top of the box. With a gap of 30, a
    // scroll of 222 at 96 pixels per inch is 2 inches; at 144 the same line needs a scroll of 318.
    const double line = (bar->value() - gap) / v->pixelsPerInch();
    for (const char* zoom : {"150%", "Tamanho Normal", "100%", "Largura da Página"}) {
        SCOPED_TRACE(zoom);
        w->AdrockComboBox1->setCurrentText(QString::fromUtf8(zoom));
        // Choosing an entry from code is not a user action in Qt's sense, so the handler is called
        // directly.
        w->AdrockComboBox1Change(w->AdrockComboBox1);
        // The scroll position is a whole number, so the line may be off by up to one pixel,
        // expressed here in inches.
        EXPECT_NEAR((bar->value() - gap) / v->pixelsPerInch(), line, 1.0 / v->pixelsPerInch());
        EXPECT_EQ(v->absolutePageNo(), 2);
    }
}

TEST_F(Preview, APageNumberBeyondAnIntegerFailsAndThePageStays) {
    LongReport r(300);
    TF_Preview* w = open(r);
    finish();
    key(Qt::Key_Down); // any key: nothing moves pages
    w->ppViewer1->gotoPage(2);
    // Eleven digits exceed the largest 32-bit integer, 2147483647, so the text cannot become a
    // page number.
    w->NumEdit1->setText(QStringLiteral("99999999999"));
    key(Qt::Key_Return);
    // The failure comes before the viewer moves: page 2 stays and the user gets one message that
    // quotes the text.
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("99999999999"))) << messages.first().toStdString();
}

TEST_F(Preview, PageUpAndDownScrollThenCrossPages) {
    LongReport r(300);
    TF_Preview* w = open(r);
    finish();
    ReportViewer* v = w->ppViewer1;
    QScrollBar* bar = v->verticalBar();
    // The largest scroll value: the height of the content less the part that is visible.
    const int bottom = v->verticalRange() - v->clientHeight();
    // Without ten increments of room, one PageDown would already reach the bottom and the steps
    // below would mean something else.
    ASSERT_GT(bottom, 10 * v->scrollIncrement()) << "the page must be taller than the box";
    v->gotoPage(2);

    key(Qt::Key_PageDown); // inside the page: ten increments
    // The first PageDown only scrolls. The page changes only when the key is pressed at the very
    // bottom, as the step after End shows.
    EXPECT_EQ(bar->value(), 10 * v->scrollIncrement());
    EXPECT_EQ(v->absolutePageNo(), 2);
    key(Qt::Key_End); // bottom of this page
    EXPECT_EQ(bar->value(), bottom);
    EXPECT_EQ(v->absolutePageNo(), 2);
    key(Qt::Key_PageDown); // at the bottom: top of the next page
    EXPECT_EQ(v->absolutePageNo(), 3);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(w->NumEdit1->Value(), 3);
    key(Qt::Key_PageUp); // at the top: bottom of the prior page
    EXPECT_EQ(v->absolutePageNo(), 2);
    EXPECT_EQ(bar->value(), bottom);
    key(Qt::Key_PageUp); // inside: ten increments up
    EXPECT_EQ(bar->value(), bottom - 10 * v->scrollIncrement());
    key(Qt::Key_Up);
    // One line up after the ten of PageUp, hence eleven increments from the bottom.
    EXPECT_EQ(bar->value(), bottom - 11 * v->scrollIncrement());
    key(Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(v->absolutePageNo(), 2);
}

TEST_F(Preview, CtrlEndAndCtrlHomePageOnlyWithCtrlAlone) {
    LongReport r(300);
    TF_Preview* w = open(r);
    finish();
    ReportViewer* v = w->ppViewer1;
    const int last = v->pageCount();
    // With Shift added the key acts like plain End: it goes to the bottom of page 1 and the page
    // number stays.
    key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier); // scrolls, does not page
    EXPECT_EQ(v->absolutePageNo(), 1);
    EXPECT_EQ(v->verticalBar()->value(), v->verticalRange() - v->clientHeight());
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v->absolutePageNo(), last);
    EXPECT_EQ(w->NumEdit1->Value(), last);
    // One arg() call fills both places, because QString::arg replaces each occurrence of the
    // lowest-numbered marker.
    EXPECT_EQ(w->L_Status->text(), QStringLiteral("Página %1 de %1").arg(last));
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v->absolutePageNo(), 1);
}

TEST_F(Preview, ZoomChoicesApplyAndGiveTheFocusBack) {
    LongReport r(100);
    TF_Preview* w = open(r);
    finish();
    ReportViewer* v = w->ppViewer1;
    // The screen's logical resolution is 100%. At 96 dots per inch, 150% gives 144 pixels per inch
    // and 10% gives 9.6.
    const double screen = v->logicalDpiX();
    struct Case {
        const char* text;
        ZoomSetting setting;
        double ppi; // 0: fitted
    };
    const Case cases[] = {
        {"Página Inteira", ZoomSetting::zsWholePage, 0},    {"Tamanho Normal", ZoomSetting::zsPercentage, screen},
        {"10%", ZoomSetting::zsPercentage, screen * 0.1},   {"25%", ZoomSetting::zsPercentage, screen * 0.25},
        {"50%", ZoomSetting::zsPercentage, screen * 0.5},   {"75%", ZoomSetting::zsPercentage, screen * 0.75},
        {"100%", ZoomSetting::zsPercentage, screen},        {"150%", ZoomSetting::zsPercentage, screen * 1.5},
        {"Largura da Página", ZoomSetting::zsPageWidth, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        w->AdrockComboBox1->setFocus();
        w->AdrockComboBox1->setCurrentText(QString::fromUtf8(c.text));
        w->AdrockComboBox1Change(w->AdrockComboBox1);
        EXPECT_EQ(v->zoomSetting(), c.setting);
        // The fitted choices depend on the box's size, so only their setting is checked here.
        if (c.ppi > 0) {
            EXPECT_DOUBLE_EQ(v->pixelsPerInch(), c.ppi);
        }
        EXPECT_EQ(QApplication::focusWidget(), w->NumEdit1);
    }
    // Whole page: the page's height fits the box.
    w->AdrockComboBox1->setCurrentIndex(1);
    w->AdrockComboBox1Change(w->AdrockComboBox1);
    // The page is 11 inches high and must leave both 30-pixel gaps free; the extra 1 allows for
    // rounding.
    EXPECT_LE(v->pixelsPerInch() * 11, v->clientHeight() - 2 * 30 + 1);
    // The range equals the visible height, so there is nothing to scroll.
    EXPECT_EQ(v->verticalRange(), v->clientHeight());

    // From the keyboard: Ctrl+Z, then an arrow picks the next choice.
    w->AdrockComboBox1->setCurrentIndex(0);
    QTest::keyClick(w->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), w->AdrockComboBox1);
    // The arrow key reaches the change handler through the list itself, without the direct call
    // used above, and the focus then returns to the page box.
    QTest::keyClick(w->AdrockComboBox1, Qt::Key_Down);
    EXPECT_EQ(v->zoomSetting(), ZoomSetting::zsWholePage);
    EXPECT_EQ(QApplication::focusWidget(), w->NumEdit1);
    EXPECT_EQ(r.generations, 1) << "changing the zoom does not generate again";
    EXPECT_EQ(v->generationCount(), 1);
}

TEST_F(Preview, FirstPageShowsWhileTheRestIsLaidOutAndGenerationRunsOnce) {
    LongReport r(3000);
    TF_Preview* w = open(r, 0); // one page per turn of the event loop
    ReportViewer* v = w->ppViewer1;
    // With 3000 rows, about 70 pages, the layout cannot be over yet, so the checks below see the
    // viewer in the middle of its work.
    ASSERT_TRUE(v->isGenerating());
    EXPECT_GE(v->pageCount(), 1);
    EXPECT_LT(v->pageCount(), 10);
    EXPECT_EQ(v->absolutePageNo(), 1);
    // The status names the page in progress, one more than the pages already finished.
    EXPECT_EQ(w->L_Status->text(), QStringLiteral("Gerando a página %1...").arg(v->pageCount() + 1));
    // Page 1 is painted: it holds dark pixels of text.
    const QImage shown = v->grab().toImage();
    const QImage page = v->pageImage(0, v->pixelsPerInch());
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    // Every second pixel in both directions is sampled, a quarter of the image, which is still
    // enough to find the text.
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            dark += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(dark, 100);
    EXPECT_FALSE(shown.isNull());

    // The window answers while pages arrive; focus moves do not restart.
    QTest::keyClick(w->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+G leads back to the page box. The box gaining the focus started the generation at
    // opening, so this also tests that gaining it again does not start another.
    QTest::keyClick(w->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->NumEdit1);
    // These waits keep the event loop turning, which is what lets further pages arrive.
    QTRY_VERIFY_WITH_TIMEOUT(v->pageCount() > 3, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!v->isGenerating(), 300000);
    EXPECT_GT(v->pageCount(), 50);
    EXPECT_EQ(r.generations, 1);
    EXPECT_EQ(v->generationCount(), 1);
    EXPECT_EQ(w->L_Status->text(), QStringLiteral("Página 1 de %1").arg(v->pageCount()));
}

TEST_F(Preview, CtrlEndWhileGeneratingFollowsToTheLastPage) {
    LongReport r(1000);
    TF_Preview* w = open(r, 0);
    ReportViewer* v = w->ppViewer1;
    ASSERT_TRUE(v->isGenerating());
    // The last page is not known yet. The request is kept until the layout ends, and then both the
    // viewer and the page box show the true last page.
    key(Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!v->isGenerating(), 300000);
    EXPECT_EQ(v->absolutePageNo(), v->pageCount());
    EXPECT_EQ(w->NumEdit1->Value(), v->pageCount());
}

TEST_F(Preview, CtrlPPrintsEveryPageThroughTheViewer) {
    LongReport r(1000);
    TF_Preview* w = open(r, 0);
    // Stays -1 if the handler is not called and becomes 0 if it gets an unfinished document, so
    // either failure can be told from a real page count.
    int printed = -1;
    w->ppViewer1->setPrintHandler([&](const PreparedDocument& doc, QWidget*) {
        printed = doc.isComplete() ? doc.pageCount() : 0;
        return true;
    });
    // Pressed while pages are still being laid out, so the document has to be completed before it
    // is handed to the handler.
    QTest::keyClick(w->NumEdit1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_GT(printed, 20);
    EXPECT_EQ(printed, w->ppViewer1->pageCount());
}

TEST_F(Preview, EscClosesTheModalWindowAndTheBaseWindowReleasesIt) {
    LongReport r(100);
    talmo::framework::installPreviewWindow();
    TF_Preview* seen = nullptr;
    bool generated = false;
    // Queued beforehand because Preview() blocks in its modal loop; the lambda runs inside that
    // loop.
    QTimer::singleShot(0, [&] {
        seen = F_Preview;
        // Keeps the event loop running until the window is active, since Esc is delivered to the
        // widget that has the focus.
        QTRY_VERIFY(seen && seen->isActiveWindow());
        generated = seen->executed();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    auto* base = new talmo::framework::TF_Print_Form5;
    base->Preview(nullptr, &r.report); // returns once Esc closed the preview
    // If the lambda never saw the window there is nothing to judge, so the test stops here. After
    // this, only the pointer's value is used, not the window behind it.
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(generated);
    EXPECT_EQ(r.generations, 1);
    QTRY_COMPARE(F_Preview, nullptr); // released after Execute
    delete base;
}

TEST_F(Preview, ZoomChoicesAreKnownByTheirDataNotTheirCaption) {
    LongReport r(100);
    TF_Preview* w = open(r);
    finish();
    ReportViewer* v = w->ppViewer1;
    const double screen = v->logicalDpiX();
    // Captions in another language leave each choice's zoom as it was.
    for (int i = 0; i < w->AdrockComboBox1->count(); ++i)
        w->AdrockComboBox1->setItemText(i, QStringLiteral("choice %1").arg(i));
    struct Case {
        int index;
        ZoomSetting setting;
        double ppi; // 0: fitted
    };
    // Index 0 is page width, 1 the whole page, 2 normal size, and 3 to 8 are 10, 25, 50, 75, 100
    // and 150%.
    const Case cases[] = {
        {1, ZoomSetting::zsWholePage, 0},
        {2, ZoomSetting::zsPercentage, screen},
        {3, ZoomSetting::zsPercentage, screen * 0.1},
        {8, ZoomSetting::zsPercentage, screen * 1.5},
        {0, ZoomSetting::zsPageWidth, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        w->AdrockComboBox1->setCurrentIndex(c.index);
        // All captions have been overwritten by now, so a handler that read the text would find no
        // percentage in "choice 8".
        w->AdrockComboBox1Change(w->AdrockComboBox1);
        EXPECT_EQ(v->zoomSetting(), c.setting);
        if (c.ppi > 0) {
            EXPECT_DOUBLE_EQ(v->pixelsPerInch(), c.ppi);
        }
    }
}

TEST_F(Preview, TheWindowShowsItsOwnWordsWhateverTheReportLocale) {
    LongReport r(100);
    // With this locale the report's own words are English, yet the status line and the outline
    // must still read "Página".
    r.report.setLocale(ReportLocale::c());
    TF_Preview* w = open(r);
    finish();
    EXPECT_EQ(w->L_Status->text(), QStringLiteral("Página 1 de %1").arg(w->ppViewer1->pageCount()));
    auto* outline = w->ppViewer1->findChild<QTreeWidget*>(QStringLiteral("outline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->topLevelItem(0)->text(0), QStringLiteral("Página 1"));
}

// --- the keyboard alone ------------------------------------------------------------------

TEST_F(Preview, EscGoesToTheOpenZoomListOrSearchBoxBeforeClosingTheWindow) {
    LongReport r(100);
    TF_Preview* w = open(r);
    finish();
    auto* search = w->ppViewer1->findChild<QLineEdit*>(QStringLiteral("searchText"));
    ASSERT_NE(search, nullptr);

    // A dropped list takes the key first: the list closes, the window stays.
    w->AdrockComboBox1->setFocus();
    // The open list is a popup window of its own; Qt reports it as the active popup, and null once
    // it is closed.
    w->AdrockComboBox1->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(w->isVisible());

    // Esc in the search box clears the search and keeps the window.
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("Linha 0050"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_EQ(w->ppViewer1->currentMatchPage(), 1);
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(search->text(), QString());
    // -1 means that no match is shown. The first Esc was used up by clearing the search and so did
    // not reach the window.
    EXPECT_EQ(w->ppViewer1->currentMatchPage(), -1);
    EXPECT_TRUE(w->isVisible());

    // With nothing open or typed, Esc closes the window.
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

// An open zoom list closes on Enter (taking the highlighted choice), F4 and
// Alt+Up (keeping the choice), as on Esc; the window stays.
TEST_F(Preview, EnterF4AndAltUpCloseTheOpenZoomList) {
    LongReport r(100);
    TF_Preview* w = open(r);
    finish();
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        int index; // zoom choice after the list closed
        ZoomSetting setting;
    };
    // The rows build on one another. The list starts at 0, Enter takes the highlighted 1 and the
    // keypad's Enter takes 2. The last three highlight 3 but close without taking it, so the index
    // stays 2.
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, 1, ZoomSetting::zsWholePage},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 2, ZoomSetting::zsPercentage},
        {"F4", Qt::Key_F4, Qt::NoModifier, 2, ZoomSetting::zsPercentage},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, 2, ZoomSetting::zsPercentage},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, 2, ZoomSetting::zsPercentage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), w->AdrockComboBox1);
        QTest::keyClick(w->AdrockComboBox1, Qt::Key_Down, Qt::AltModifier); // opens the list
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // highlights the next choice
        // Sent to whatever has the focus, which is the open list at this point and not the combo
        // box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key), c.mods);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 2000));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->AdrockComboBox1->currentIndex(), c.index);
        EXPECT_EQ(w->ppViewer1->zoomSetting(), c.setting);
        // The next round opens with Ctrl+Z from the page box, so the focus has to be back there.
        w->NumEdit1->setFocus();
    }
}

TEST_F(Preview, CtrlFAndF3SearchFromAnywhereAndTabReachesTheSideParts) {
    LongReport r(300);
    TF_Preview* w = open(r);
    finish();
    auto* search = w->ppViewer1->findChild<QLineEdit*>(QStringLiteral("searchText"));
    auto* thumbs = w->ppViewer1->findChild<QListView*>(QStringLiteral("thumbnails"));
    ASSERT_TRUE(search && thumbs);

    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), search);
    // 300 rows make the groups 000 to 014. The text matches 000 to 009, so there are several
    // matches and the last one is on a later page than the first.
    QTest::keyClicks(search, QStringLiteral("Grupo 00"));
    // F3 searches the typed text, then steps; Shift+F3 and Shift+Enter step back, round.
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int page; // 0-based page of the match shown
    };
    // Taken from the document itself, so the expected page follows the layout instead of being
    // fixed in the test.
    const int lastGroupPage = [&] {
        const auto m = w->ppViewer1->document()->findText(QStringLiteral("Grupo 00"), w->ppViewer1->pageCount());
        return m.back().page;
    }();
    // The first F3 runs the search and shows the first match. Going back from there wraps to the
    // last one and going forward wraps to the first again, so the expected page alternates.
    const Step steps[] = {
        {Qt::Key_F3, Qt::NoModifier, 0},
        {Qt::Key_F3, Qt::ShiftModifier, lastGroupPage},
        {Qt::Key_F3, Qt::NoModifier, 0},
        {Qt::Key_Return, Qt::ShiftModifier, lastGroupPage},
        {Qt::Key_Return, Qt::NoModifier, 0},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, lastGroupPage},
    };
    for (const Step& s : steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(s.key), s.mods);
        EXPECT_EQ(w->ppViewer1->currentMatchPage(), s.page);
    }
    // From the page box too.
    w->NumEdit1->setFocus();
    key(Qt::Key_F3);
    EXPECT_GE(w->ppViewer1->currentMatchPage(), 0);

    // Tab walks the page box, the zoom list, the search box and the thumbnails.
    w->NumEdit1->setFocus();
    QList<QWidget*> reached;
    // Six presses are enough to pass the four stops and come round to the start. Only membership
    // is checked, so the order may change.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_TRUE(reached.contains(w->AdrockComboBox1));
    EXPECT_TRUE(reached.contains(search));
    EXPECT_TRUE(reached.contains(thumbs));
    EXPECT_TRUE(reached.contains(w->NumEdit1)); // and round again
}

TEST_F(Preview, ThePageBoxAndTheSidePartsShowThePageTheViewerIsOn) {
    LongReport r(300);
    TF_Preview* w = open(r);
    finish();
    ReportViewer* v = w->ppViewer1;
    const int last = v->pageCount();
    auto* thumbs = v->findChild<QListView*>(QStringLiteral("thumbnails"));
    auto* outline = v->findChild<QTreeWidget*>(QStringLiteral("outline"));
    ASSERT_TRUE(thumbs && outline);
    // However the page was reached, an out-of-range number never stays in the box.
    struct Case {
        const char* typed; // into the page box; empty: a page button
        // A pointer to member, so the table can name a button before a window exists; it is
        // applied to the current window at the click.
        QToolButton* TF_Preview::*button;
        bool leave; // leave the box instead of Enter
        int page;
    };
    // The rows depend on their order. "999" is entered when the last page is already shown, so no
    // page change comes to refresh the box, and it must still be rewritten. "0" becomes 1, from
    // where SpeedButton5 goes on to 2.
    const Case cases[] = {
        {"3", nullptr, false, 3},
        {nullptr, &TF_Preview::SpeedButton6, false, last},
        {"999", nullptr, false, last}, // already on the last page
        {"999", nullptr, true, last},
        {"0", nullptr, false, 1},
        {nullptr, &TF_Preview::SpeedButton5, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "button");
        w->NumEdit1->setFocus();
        if (c.typed) {
            typePage(QString::fromLatin1(c.typed));
            if (c.leave)
                w->AdrockComboBox1->setFocus();
            else
                key(Qt::Key_Return);
        } else {
            QTest::mouseClick(w->*c.button, Qt::LeftButton);
        }
        EXPECT_EQ(v->absolutePageNo(), c.page);
        // The text is compared, not the value, so a leftover "999" would be noticed.
        EXPECT_EQ(w->NumEdit1->text(), QString::number(c.page));
        EXPECT_EQ(thumbs->currentIndex().row(), c.page - 1);
        ASSERT_NE(outline->currentItem(), nullptr);
        // Items carry their page, counted from 0, in the user role, so the check holds whether a
        // page or a group under it is current.
        EXPECT_EQ(outline->currentItem()->data(0, Qt::UserRole).toInt(), c.page - 1);
    }
}

// Ctrl + wheel and Ctrl++ / Ctrl+- (keypad too) step along the zoom scale
// from the scale shown, whatever the order of the list; the page box never
// takes the keys as text.
// In the thumbnail list the arrow keys move the page with the highlight, and
// a focus frame shows where the keys act.
TEST_F(Preview, ArrowKeysInTheThumbnailsMoveThePageAndTheFocusShows) {
    LongReport r(300);
    TF_Preview* w = open(r);
    finish();
    ReportViewer* v = w->ppViewer1;
    auto* thumbs = v->findChild<QListView*>(QStringLiteral("thumbnails"));
    ASSERT_NE(thumbs, nullptr);
    const int last = v->pageCount();
    ASSERT_GE(last, 4);
    const QColor frame = thumbs->palette().color(QPalette::Highlight);
    // Looks along one row of pixels just inside the item's top edge and calls the item framed when
    // more than a quarter of them have the highlight colour. A dashed line therefore counts as
    // well.
    auto framed = [&] {
        const QImage shot = thumbs->viewport()->grab().toImage();
        const QRect around = thumbs->visualRect(thumbs->currentIndex());
        int dots = 0;
        for (int x = around.left(); x <= around.right(); ++x)
            dots += shot.pixelColor(x, around.top() + 1) == frame ? 1 : 0;
        return dots > around.width() / 4;
    };
    EXPECT_FALSE(framed()) << "no frame without the focus";
    thumbs->setFocus(Qt::TabFocusReason);
    const struct {
        int key;
        int page;
    } steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2}, {Qt::Key_End, last}, {Qt::Key_Home, 1}};
    // Each key must move three things together: the viewer's page, the list's current row, which
    // is one less, and the number in the page box.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.page);
        QTest::keyClick(thumbs, Qt::Key(s.key));
        EXPECT_EQ(v->absolutePageNo(), s.page);
        EXPECT_EQ(thumbs->currentIndex().row(), s.page - 1);
        EXPECT_EQ(w->NumEdit1->Value(), s.page);
        EXPECT_TRUE(framed());
    }
}

TEST_F(Preview, CtrlWheelAndCtrlPlusMinusStepAlongTheZoomScale) {
    LongReport r(100);
    TF_Preview* w = open(r);
    finish();
    ReportViewer* v = w->ppViewer1;
    auto* pages = qobject_cast<QAbstractScrollArea*>(v->verticalBar()->parentWidget()->parentWidget());
    ASSERT_NE(pages, nullptr);
    QWidget* viewport = pages->viewport();
    const QPoint at = viewport->rect().center();
    // 120 is one notch of a usual mouse wheel. The event is built by hand to carry the Ctrl key,
    // and goes to the viewport, where real wheel events arrive.
    auto wheel = [&](int dy) {
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    };
    const double fitted = v->pixelsPerInch() / v->logicalDpiX() * 100; // page width, as opened
    ASSERT_GT(fitted, 25);
    ASSERT_LT(fitted, 100);
    // The next entry of the scale above the fitted width: 63% leads to 75. The two assertions
    // above keep the width between 25 and 100, which is all this expression handles.
    const int afterFitted = fitted < 50 ? 50 : fitted < 75 ? 75 : 100;
    struct Step {
        const char* name;
        std::function<void()> act;
        int percent; // zoom shown afterwards
    };
    // Each step starts from the zoom the one before it left. From 75 two steps down give 25, six
    // more stop at 10, then come 25 and 50, six steps up stop at 150, and the last two give 100
    // and 150.
    const Step steps[] = {
        {"wheel up from page width", [&] { wheel(120); }, afterFitted},
        {"Ctrl+- twice", [&] { key(Qt::Key_Minus, Qt::ControlModifier); key(Qt::Key_Minus, Qt::ControlModifier); },
         afterFitted == 50 ? 10 : afterFitted == 75 ? 25 : 50},
        {"wheel down to the smallest", [&] { for (int i = 0; i < 6; ++i) wheel(-120); }, 10},
        {"wheel up", [&] { wheel(120); }, 25},
        {"keypad Ctrl++", [&] { key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); }, 50},
        {"Ctrl++ to the largest", [&] { for (int i = 0; i < 6; ++i) key(Qt::Key_Plus, Qt::ControlModifier); }, 150},
        {"keypad Ctrl+-", [&] { key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier); }, 100},
        {"Ctrl+= (the plus key unshifted)", [&] { key(Qt::Key_Equal, Qt::ControlModifier); }, 150},
    };
    // Kept to show that plus, minus and equals act as zoom keys and do not end up as text in the
    // page box.
    const QString page = w->NumEdit1->text();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(v->zoomSetting(), ZoomSetting::zsPercentage);
        EXPECT_EQ(v->zoomPercentage(), s.percent);
        EXPECT_EQ(w->AdrockComboBox1->currentText(), QStringLiteral("%1%").arg(s.percent));
        EXPECT_EQ(w->NumEdit1->text(), page);
    }
    // From the whole page, wheel up goes to the next percentage above it.
    w->AdrockComboBox1->setCurrentIndex(1);
    w->AdrockComboBox1Change(w->AdrockComboBox1);
    // The whole page has no percentage of its own, so it is worked out from the resolution; the
    // wheel must go to a larger one.
    const double whole = v->pixelsPerInch() / v->logicalDpiX() * 100;
    wheel(120);
    EXPECT_GT(v->zoomPercentage(), whole);
    EXPECT_EQ(v->zoomSetting(), ZoomSetting::zsPercentage);
    EXPECT_EQ(v->verticalBar()->value(), 0) << "the box does not scroll";
}

// --- the viewer beside the pages ------------------------------------------------------

TEST(ReportViewerSide, ThumbnailsOutlineAndSearchFollowThePages) {
    LongReport r(200);
    ReportViewer v;
    v.resize(900, 700);
    v.setReport(&r.report);
    v.show();
    // Returns with the first page laid out; finishGeneration() then does the rest without an event
    // loop.
    v.printToDevices();
    v.finishGeneration();
    const int pages = v.pageCount();
    ASSERT_GT(pages, 3);

    auto* thumbs = v.findChild<QListView*>(QStringLiteral("thumbnails"));
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->model()->rowCount(), pages);
    auto* outline = v.findChild<QTreeWidget*>(QStringLiteral("outline"));
    ASSERT_NE(outline, nullptr);
    // One top-level entry for each page, with the groups that appear on it below, so the first
    // child is "Grupo 000".
    ASSERT_EQ(outline->topLevelItemCount(), pages);
    EXPECT_EQ(outline->topLevelItem(0)->text(0), QStringLiteral("Página 1"));
    ASSERT_GT(outline->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(outline->topLevelItem(0)->child(0)->text(0), QStringLiteral("Grupo 000"));

    // "Linha 0150" is on a later page; the search goes there.
    EXPECT_EQ(v.find(QStringLiteral("linha 0150")), 1);
    EXPECT_GT(v.absolutePageNo(), 1);
    EXPECT_EQ(v.currentMatchPage(), v.absolutePageNo() - 1);
    // The title stands in the page header and so occurs once on each page.
    EXPECT_EQ(v.find(QStringLiteral("Relatório de teste")), pages);
    EXPECT_TRUE(v.findNext());
    // A search without a match returns 0 and also drops the match shown before.
    EXPECT_EQ(v.find(QStringLiteral("não existe")), 0);
    EXPECT_EQ(v.currentMatchPage(), -1);

    // Page "n of m" is final once the last page is laid out.
    const QImage before = v.pageImage(0, 96);
    EXPECT_FALSE(before.isNull());

    v.setThumbnailsVisible(false);
    v.setOutlineVisible(false);
    v.setSearchVisible(false);
    EXPECT_FALSE(thumbs->isVisibleTo(&v));
    EXPECT_FALSE(outline->isVisibleTo(&v));
    EXPECT_FALSE(v.searchVisible());
}

TEST(ReportViewerSide, AFailureOnALaterPageReachesTheHandlerAndStops) {
    LongReport r(600);
    int calls = 0;
    r.report.detail().setBeforePrint([&](Band&) {
        // The exception comes at the 200th row. The first page takes about 42, so printToDevices()
        // has returned by then and the failure arises in the event loop.
        if (++calls == 200)
            throw std::runtime_error("falha na página");
    });
    ReportViewer v;
    v.setGenerationSlice(0);
    v.setReport(&r.report);
    QString failure;
    v.setFailureHandler([&](std::exception_ptr e) {
        try {
            // An exception_ptr cannot be read directly; it has to be thrown again to get at its
            // message.
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            failure = QString::fromUtf8(ex.what());
        }
    });
    v.printToDevices();
    EXPECT_EQ(v.pageCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!v.isGenerating(), 60000);
    EXPECT_EQ(failure, QStringLiteral("falha na página"));
    EXPECT_EQ(v.statusText(), QStringLiteral("Erro ao gerar o relatório."));
    // The pages finished before the failure are kept.
    EXPECT_GE(v.pageCount(), 1);
}

TEST(ReportViewerSide, WordsComeFromTheCallerElseTheReportLocale) {
    LongReport r(100);
    r.report.setLocale(ReportLocale::c());
    ReportViewer v;
    v.resize(900, 700);
    v.setReport(&r.report);
    v.printToDevices();
    v.finishGeneration();
    auto* outline = v.findChild<QTreeWidget*>(QStringLiteral("outline"));
    auto* side = v.findChild<QTabWidget*>();
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(side, nullptr);
    // No texts have been set, so the words follow the report's locale, here the English ones.
    EXPECT_EQ(v.statusText(), QStringLiteral("Page 1 of %1").arg(v.pageCount()));
    EXPECT_EQ(outline->topLevelItem(0)->text(0), QStringLiteral("Page 1"));
    EXPECT_EQ(side->tabText(0), QStringLiteral("Thumbnails"));
    EXPECT_TRUE(v.document()->pageTexts(0).contains(QStringLiteral("Page 1 of %1").arg(v.pageCount())));

    ReportTexts words;
    words.pageOfPages = QStringLiteral("Seite %1 von %2");
    words.page = QStringLiteral("Seite %1");
    words.thumbnails = QStringLiteral("Miniaturen");
    v.setTexts(words);
    // The status and the tab change as soon as the texts are set. The outline is checked after the
    // second generation, which builds its entries anew.
    EXPECT_EQ(v.statusText(), QStringLiteral("Seite 1 von %1").arg(v.pageCount()));
    EXPECT_EQ(side->tabText(0), QStringLiteral("Miniaturen"));
    v.printToDevices();
    v.finishGeneration();
    EXPECT_EQ(outline->topLevelItem(0)->text(0), QStringLiteral("Seite 1"));
}

TEST(ReportViewerSide, ThumbnailsAreDrawnLikeThePagesOnThePageColour) {
    LongReport r(100);
    ReportViewer v;
    v.resize(900, 700);
    // Not white, so a thumbnail painted on a default background would be noticed.
    const QColor paper(255, 250, 200);
    v.setPageColor(paper);
    v.setReport(&r.report);
    v.show();
    v.printToDevices();
    v.finishGeneration();
    auto* thumbs = v.findChild<QListView*>(QStringLiteral("thumbnails"));
    ASSERT_NE(thumbs, nullptr);
    const QVariant decoration = thumbs->model()->data(thumbs->model()->index(0, 0), Qt::DecorationRole);
    // Both images are converted to one format, because QImage compares the format as well as the
    // pixels.
    const QImage thumb = decoration.value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(thumb.isNull());
    // One pixel in from the corner is inside the page's half-inch margin, so it shows bare paper.
    EXPECT_EQ(thumb.pixelColor(1, 1), paper);
    // 120 / 8.5 is about 14.1 pixels per inch, which makes the page 120 pixels wide, the
    // thumbnail's size.
    const QImage page = v.pageImage(0, 120 / 8.5).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(thumb.size(), page.size());
    EXPECT_TRUE(thumb == page) << "a thumbnail is the page drawn small";
}

TEST(ReportViewerSide, AFailureOnTheFirstPageGoesToTheCallerOnly) {
    LongReport r(100);
    r.report.pageHeader().setBeforePrint([](Band&) { throw std::runtime_error("falha no cabeçalho"); });
    ReportViewer v;
    v.setReport(&r.report);
    int handled = 0;
    v.setFailureHandler([&](std::exception_ptr) { ++handled; });
    // The first page is laid out inside this call, so its failure is thrown here. The handler must
    // not be told as well, or the same failure would be reported twice.
    EXPECT_THROW(v.printToDevices(), std::runtime_error);
    EXPECT_FALSE(v.isGenerating());
    EXPECT_EQ(v.statusText(), QStringLiteral("Erro ao gerar o relatório."));
    QTest::qWait(20); // nothing more arrives from the event loop
    EXPECT_EQ(handled, 0);
}

} // namespace

namespace {

// Every line of LongReport opens "LINHA" with its text as the key.
void linkLines(LongReport& fixture, QStringList* opened) {
    auto* line = fixture.report.object<DBText>(QStringLiteral("txtLinha"));
    // The three parts are the target, the fields whose values form the key, and the tool tip.
    line->setLink({QStringLiteral("LINHA"), {QStringLiteral("linha")}, QStringLiteral("Duplo clique: a linha")});
    // The pointer is copied into the handler, so the caller's list has to live as long as links
    // can be opened.
    fixture.report.setLinkHandler([opened](const QString& link) { *opened << link; });
}

// A link is one string; linkParts() splits it, and the value of "linha" tells which row it came
// from.
QString keyOf(const QString& link) { return linkParts(link).value(QStringLiteral("linha")); }

} // namespace

// Links in the page: a hand and a tool tip over one, a double click opens it;
// Tab and Shift+Tab step through the page's links and Enter opens the one
// reached; a report without a handler offers none.
TEST_F(Preview, LinksOpenByDoubleClickOrByTabAndEnter) {
    LongReport fixture(90);
    QStringList opened;
    linkLines(fixture, &opened);
    TF_Preview* w = open(fixture);
    finish();
    ReportViewer* v = w->ppViewer1;
    // The first page holds about 42 lines, each one a link, so 25 leaves room for differences in
    // layout.
    ASSERT_GE(v->linkCount(), 25);
    EXPECT_EQ(v->linkTipAt(0), QStringLiteral("Duplo clique: a linha"));
    EXPECT_EQ(keyOf(v->linkAt(0)), QStringLiteral("Linha 0000"));
    EXPECT_EQ(keyOf(v->linkAt(1)), QStringLiteral("Linha 0001"));
    QWidget* page = v->pageViewport();

    // The pointer over a link, then beside it.
    const QRect first = v->linkRect(0);
    QTest::mouseMove(page, first.center());
    EXPECT_EQ(page->cursor().shape(), Qt::PointingHandCursor);
    // Sent directly, because a real tool tip appears only after the pointer has rested for a
    // while.
    QHelpEvent tip(QEvent::ToolTip, first.center(), page->mapToGlobal(first.center()));
    QApplication::sendEvent(page, &tip);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Duplo clique: a linha"));
    QTest::mouseMove(page, QPoint(first.right() + 200, first.center().y()));
    EXPECT_NE(page->cursor().shape(), Qt::PointingHandCursor);

    // A double click on the third line opens it.
    const QRect third = v->linkRect(2);
    // A real double click begins with a single one, so that is sent first; the list then holding
    // one entry shows that the single click opened nothing.
    QTest::mouseClick(page, Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(page, Qt::LeftButton, {}, third.center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(linkParts(opened.last()).target, QStringLiteral("LINHA"));
    EXPECT_EQ(keyOf(opened.last()), QStringLiteral("Linha 0002"));

    // The keyboard: the page box has the focus, Tab reaches the links in order.
    v->setFocusedLink(-1);
    v->pageBox()->setFocus();
    ASSERT_TRUE(v->pageBox()->hasFocus());
    QTest::keyClick(v->pageBox(), Qt::Key_Tab);
    EXPECT_EQ(v->focusedLink(), 0);
    QTest::keyClick(v->pageBox(), Qt::Key_Tab);
    QTest::keyClick(v->pageBox(), Qt::Key_Tab);
    // Three Tabs in all reach index 2. Shift+Tab then goes back to 1, which is the link Enter
    // opens.
    EXPECT_EQ(v->focusedLink(), 2);
    QTest::keyClick(v->pageBox(), Qt::Key_Backtab);
    EXPECT_EQ(v->focusedLink(), 1);
    QTest::keyClick(v->pageBox(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(keyOf(opened.last()), QStringLiteral("Linha 0001"));
    // Another page: no link reached yet.
    ASSERT_GT(v->pageCount(), 1);
    // The focused link belongs to the page it is on, so it does not carry over to the next.
    v->nextPage();
    EXPECT_EQ(v->focusedLink(), -1);
    EXPECT_TRUE(messages.isEmpty());

    // Without a handler nothing is a link.
    fixture.report.setLinkHandler({});
    // Removing the handler takes effect at once on the page already shown, without generating
    // again.
    EXPECT_EQ(v->linkCount(), 0);
    QTest::mouseMove(page, v->pageViewport()->rect().center());
    EXPECT_NE(page->cursor().shape(), Qt::PointingHandCursor);
}
