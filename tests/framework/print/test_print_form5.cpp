// TF_Print_Form5: layout, guarded view and print, Enter rule, languages, preview.
#include <framework/print/c_print_form5.h>
#include <framework/print/num_edit.h>
#include <framework/print/toolbar_glyphs.h>

#include <app/application.h>
#include <lang/lang_dispatcher.h>
#include <lang/qt_translations.h>
#include <report/report_template.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using talmo::Failure;
using talmo::app::Application;
using talmo::framework::F_Print_Form5;
using talmo::framework::TF_Print_Form5;

namespace {

// A report window as a descendant writes it: its own view handler, calling
// the inherited one first; optionally print bound to that same handler.
class ReportWindow : public TF_Print_Form5 {
public:
    // With printRunsView set, a click on B_Imprime goes to this class's view handler and no longer
    // to B_ImprimeClick; the lambda passes the clicked button on as Sender.
    explicit ReportWindow(bool printRunsView = false) {
        if (printRunsView)
            bindClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
    }
    void B_VisualizaClick(QObject* Sender) override {
        // The inherited handler goes first, so if it throws, the run is neither counted nor
        // recorded.
        TF_Print_Form5::B_VisualizaClick(Sender);
        ++runs;
        senders.push_back(Sender);
        // The step is moved out and the member cleared before it runs, because a moved-from
        // std::function has no guaranteed state. A nested or later view therefore finds nothing to
        // run, even when the step throws. The counter has gone up by then, so a failing step still
        // counts as a run.
        if (during) {
            auto step = std::move(during);
            during = nullptr;
            step();
        }
    }
    void B_ImprimeClick(QObject* Sender) override {
        TF_Print_Form5::B_ImprimeClick(Sender);
        ++prints;
    }
    void FormShow(QObject* Sender) override {
        TF_Print_Form5::FormShow(Sender);
        ++shows;
    }
    int runs = 0, prints = 0, shows = 0;
    std::vector<QObject*> senders;
    std::function<void()> during; // runs inside the next view, once
};

// Sends what the application would show or report into two vectors that the tests can check, and
// owns the window opened by open(). Application is a single shared instance, so whatever a test
// changes on it stays changed for the next test unless it is put back.
class PrintFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::instance().setFailureHandler(
            [this](std::exception_ptr e) { failures.push_back(talmo::app::failureText(e)); });
        // Answering mrOk here keeps message boxes off the screen. Tests that need the real box
        // replace this hook with one that returns mrNone.
        Application::instance().setMessageHook([this](const talmo::app::MessageRequest& r) {
            messages.push_back(r.text);
            return int(talmo::app::mrOk);
        });
    }
    // The window goes first, while the handlers are still in place to take whatever its
    // destruction reports. Both handlers capture the fixture, which is about to die, so they must
    // be emptied before the next test.
    void TearDown() override {
        delete window;
        Application::instance().setFailureHandler({});
        Application::instance().setMessageHook({});
    }
    // Creates the window through the application, hands it to the fixture for deletion, and waits
    // until it is active, since the focus and key checks depend on that. Call it once per test: a
    // second call would overwrite the pointer and leave the first window undeleted.
    template <class W = ReportWindow, class... A>
    W* open(A&&... args) {
        W* w = nullptr;
        Application::instance().createForm(w, std::forward<A>(args)...);
        window = w;
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // Deleted in TearDown. A test that deletes the window itself must set this to null, or it
    // would be deleted twice.
    TF_Print_Form5* window = nullptr;
    std::vector<QString> failures;
    std::vector<QString> messages;
};

TEST_F(PrintFormTest, LayoutToolbarAndClose) {
    auto* w = open();
    EXPECT_EQ(w->objectName(), "F_Print_Form5");
    EXPECT_EQ(w->windowTitle(), "Relatorio");
    EXPECT_EQ(w->size(), QSize(481, 199));
    EXPECT_EQ(w->Panel_ToolBar->geometry(), QRect(0, 0, 481, 37));
    EXPECT_EQ(w->shows, 1);
    // One expected row per toolbar button; a left of -1 means that the position is not checked.
    struct Button {
        QToolButton* button;
        const char* caption;
        const char* hint;
        bool visible;
        int left;
    };
    // Visible buttons are 65 wide and packed without gaps: 0, 65, 130. B_Sair is fifth in the
    // list, yet it stands at 130 rather than 260 because the two hidden buttons before it take no
    // room.
    const Button buttons[] = {
        {w->B_Visualiza, "&Visualiza", "Exibir o relatório em vídeo", true, 0},
        {w->B_Imprime, "&Imprime", "Imprimir o relatório", true, 65},
        {w->B_Exportar, "E&xportar", "Exportar", false, -1},
        {w->B_Envia, "&Envia", "Enviar E-mail", false, -1},
        {w->B_Sair, "&Sair", "Fechar a janela", true, 130}, // hidden buttons give their place
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(b.button->isVisible(), b.visible);
        EXPECT_EQ(b.button->size(), QSize(65, 26));
        if (b.left >= 0) {
            EXPECT_EQ(b.button->x(), b.left);
        }
    }
    EXPECT_THROW(w->exportar_pdf(nullptr, "x.pdf"), Failure);

    // Closing hides the window but must not delete it: w is still read on the next line and
    // deleted in TearDown.
    QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

// The nested clicks are made while the first view is still on the stack, so they test the guard
// itself and not just the state after a run.
TEST_F(PrintFormTest, ViewRunsOnceWhileBusySecondClicksIgnoredSilently) {
    auto* w = open();
    int clicks = 0;
    QObject::connect(w->B_Visualiza, &QToolButton::clicked, [&] { ++clicks; });
    w->during = [&] {
        EXPECT_TRUE(w->busy());
        // The second click of a double click arrives through the message loop
        // while the run is going on, and so does one on print (same guard).
        QMetaObject::invokeMethod(w->B_Visualiza, &QToolButton::click, Qt::QueuedConnection);
        // Both queued clicks wait in the event queue until processEvents delivers them, which
        // happens inside the running view.
        QMetaObject::invokeMethod(w->B_Imprime, &QToolButton::click, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        w->B_Visualiza->click(); // and one straight from inside the handler
    };
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    // The mouse click, the queued click and the direct one all emit clicked, which makes 3. A
    // disabled button would not emit, so the count shows that the button stays enabled and that
    // the guard drops the repeats behind the signal.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(w->runs, 1);
    EXPECT_EQ(w->prints, 0);
    EXPECT_FALSE(w->busy());
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(messages.empty());

    // With the first run over, the guard must let clicks through again. The step was used up, so
    // these runs are plain: runs goes from 1 to 2 and prints from 0 to 1.
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
    EXPECT_EQ(w->runs, 2);
    EXPECT_EQ(w->prints, 1);
    ASSERT_EQ(w->senders.size(), 2u);
    EXPECT_EQ(w->senders[1], w->B_Visualiza);
}

TEST_F(PrintFormTest, PrintBoundToTheViewHandlerGetsItsButtonAsSender) {
    auto* w = open(true);
    QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
    ASSERT_EQ(w->runs, 1);
    EXPECT_EQ(w->senders[0], w->B_Imprime);
    EXPECT_EQ(w->prints, 0);
}

// The step throws inside a click handler. Exceptions must not travel through Qt's event delivery,
// so the form has to catch it, lower the busy flag and pass the failure to the application's
// handler.
TEST_F(PrintFormTest, FailingHandlerResetsTheGuardAndReachesTheFailureHandler) {
    auto* w = open();
    w->during = [] { throw Failure("Falhou a geração"); };
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    EXPECT_FALSE(w->busy());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "Falhou a geração");

    // The throwing step is already gone, so this click runs normally: runs reaches 2 because the
    // failed run counted too, and no second failure is added.
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(w->runs, 2);
    EXPECT_EQ(failures.size(), 1u);
}

// By default a QToolButton does not take the focus on a mouse click, so the field would keep it
// and its OnExit would not fire. The form has to end the edit itself, and a handler can then read
// the finished value.
TEST_F(PrintFormTest, ClickFinishesTheEditOfTheFocusedField) {
    auto* w = open();
    auto* amount = new talmo::framework::TNumEdit(w);
    amount->setGeometry(10, 50, 100, 22);
    amount->show();
    int exits = 0;
    amount->OnExit = [&](QObject*) { ++exits; };
    amount->setFocus();
    ASSERT_TRUE(amount->hasFocus());
    // Checked inside the view, because an exit that came after the handler would be too late even
    // though the final count would look the same.
    w->during = [&] { EXPECT_EQ(exits, 1); };
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(w->runs, 1);
    EXPECT_FALSE(amount->hasFocus());
}

// The controls are created in the order in which Enter should visit them, as Qt's tab chain
// follows creation order: first, amount, memo, grid.
TEST_F(PrintFormTest, EnterMovesToTheNextControlExceptInGridsAndMemos) {
    auto* w = open();
    auto* first = new QLineEdit(w);
    auto* amount = new talmo::framework::TNumEdit(w);
    auto* memo = new QPlainTextEdit(w);
    auto* grid = new QTableWidget(2, 3, w);
    first->setGeometry(10, 45, 100, 22);
    amount->setGeometry(120, 45, 100, 22);
    memo->setGeometry(10, 75, 200, 50);
    grid->setGeometry(220, 75, 250, 100);
    // The casts give the braced list one common element type, which the loop needs to deduce it.
    for (QWidget* c : {static_cast<QWidget*>(first), static_cast<QWidget*>(amount), static_cast<QWidget*>(memo),
                       static_cast<QWidget*>(grid)})
        c->show();
    int beeps = 0;
    // The hook is static and captures a local by reference, so it has to be cleared before the
    // test ends.
    talmo::framework::TNumEdit::setBeepHook([&] { ++beeps; });

    first->setFocus();
    first->setText("abc");
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(first->text(), "abc");
    EXPECT_TRUE(amount->hasFocus());
    // The keypad's Enter is a different key code from Return, so both are tried. The numeric field
    // must pass it on without beeping at it as a character that it refuses.
    QTest::keyClick(amount, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(memo->hasFocus());

    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), "a\nb");

    grid->setFocus();
    // The grid has 3 columns, so from cell (1,1) Enter goes to (1,2) and then wraps to (1,0). The
    // row stays 1 throughout.
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 2);
    QTest::keyClick(grid, Qt::Key_Return); // last column: back to the first
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_TRUE(w->isVisible());
    talmo::framework::TNumEdit::setBeepHook({});
}

TEST_F(PrintFormTest, LanguagesSwitchCaptionsHintsAndDialogTexts) {
    // Switching the language rewrites the application's shared dialog texts, so they are saved
    // here and restored at the end for the tests that follow.
    const auto savedTexts = Application::instance().dialogTexts();
    talmo::lang::LangDispatcher dispatcher;
    dispatcher.setLangNames({"Portuguese", "Spanish", "English"});
    // The window is not handed the dispatcher; this path is what lets its siLang component find
    // it, as the check after opening confirms.
    dispatcher.setPath("DataModule_Library.siLangDispatcher_Main");
    auto* w = open();
    EXPECT_EQ(w->siLang_F_Print_Form5->objectName(), "siLang_F_Print_Form5");
    EXPECT_EQ(w->siLang_F_Print_Form5->dispatcher(), &dispatcher);

    struct Expect {
        // Counts from 1 in the order given to setLangNames: 1 is Portuguese, 2 Spanish and 3
        // English.
        int language;
        const char *title, *view, *print, *send, *exit, *viewHint, *exitHint, *yes, *cancel, *warning;
    };
    // Portuguese comes last so that it is tested as a switch back from another language. Its row
    // expects the dialog texts in English, and the Spanish row keeps the Portuguese captions for
    // print and send.
    const Expect expects[] = {
        {2, "Reporte", "&Ver", "&Imprime", "&Envia", "&Salir", "Vea el informe en video", "Cierre la ventana", "&Sí",
         "Cancelar", "Advertencia"},
        {3, "Report", "&View", "&Print", "&Send", "E&xit", "View the report on video", "Close the window", "&Yes",
         "Cancel", "Warning"},
        {1, "Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair", "Exibir o relatório em vídeo", "Fechar a janela",
         "&Yes", "Cancel", "Warning"},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.language);
        dispatcher.setActiveLanguage(e.language);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(e.title));
        EXPECT_EQ(w->B_Visualiza->text(), QString::fromUtf8(e.view));
        EXPECT_EQ(w->B_Imprime->text(), QString::fromUtf8(e.print));
        EXPECT_EQ(w->B_Envia->text(), QString::fromUtf8(e.send));
        EXPECT_EQ(w->B_Sair->text(), QString::fromUtf8(e.exit));
        EXPECT_EQ(w->B_Visualiza->toolTip(), QString::fromUtf8(e.viewHint));
        EXPECT_EQ(w->B_Sair->toolTip(), QString::fromUtf8(e.exitHint));
        // This caption is the same in all three languages, so it is compared with a constant and
        // has no column.
        EXPECT_EQ(w->B_Exportar->text(), "E&xportar");
        EXPECT_EQ(Application::instance().dialogTexts().yes, QString::fromUtf8(e.yes));
        EXPECT_EQ(Application::instance().dialogTexts().cancel, QString::fromUtf8(e.cancel));
        EXPECT_EQ(Application::instance().dialogTexts().warning, QString::fromUtf8(e.warning));
    }
    // A window opened while English is active starts in English.
    dispatcher.setActiveLanguage(3);
    TF_Print_Form5 later;
    EXPECT_EQ(later.windowTitle(), "Report");
    EXPECT_EQ(later.B_Sair->text(), "E&xit");
    Application::instance().setDialogTexts(savedTexts);
}

// A stand-in for the preview window: Execute shows it "modally" and returns.
class FakePreview : public QDialog {
public:
    // The report is recorded before the throw, so the test can see that the window was reached in
    // the failing case as well.
    void Execute(talmo::report::Report* report) {
        executed = report;
        if (fail)
            throw Failure("Falha na visualização");
    }
    // Static because the preview window is created inside Preview, and the test has no instance to
    // set up beforehand.
    static inline talmo::report::Report* executed = nullptr;
    static inline bool fail = false;
};
// The variable through which the created preview window is reached; usePreviewWindow is given it
// and takes the window's type from it.
FakePreview* F_FakePreview = nullptr;

TEST_F(PrintFormTest, PreviewCreatesExecutesAndReleasesThePreviewWindow) {
    auto* w = open();
    talmo::report::Report report;
    // An empty runner stands for no preview being installed, in which case Preview must throw
    // rather than return quietly.
    TF_Print_Form5::setPreviewRunner({});
    try {
        w->Preview(w, &report);
        FAIL() << "no preview window installed";
    } catch (const Failure& f) {
        EXPECT_EQ(f.message(), "Visualização indisponível.");
    }

    TF_Print_Form5::usePreviewWindow(F_FakePreview);
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        FakePreview::fail = fail;
        FakePreview::executed = nullptr;
        if (fail)
            EXPECT_THROW(w->Preview(w, &report), Failure);
        else
            w->Preview(w, &report);
        EXPECT_EQ(FakePreview::executed, &report);
        // The QPointer turns null when the window is destroyed. It must still be set here, since
        // the release is deferred and not done inside Preview.
        QPointer<FakePreview> made = F_FakePreview;
        ASSERT_TRUE(made);
        // Naming the event type makes Qt carry out the deferred deletion now, without going back
        // to an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(made); // released, also after a failure
    }
    // The runner is static and would otherwise still create FakePreview windows in later tests.
    TF_Print_Form5::setPreviewRunner({});
}

TEST_F(PrintFormTest, PrinterSetupShowsTheDialogWithPageNumbers) {
    auto* w = open();
    bool shown = false;
    // B_ConfiguraClick does not return until the dialog closes, so the check is queued beforehand
    // and runs in the dialog's own event loop. It also closes the dialog, without which the test
    // would hang.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = modal == w->PrintDialog1();
            modal->close();
        }
    });
    w->B_ConfiguraClick(w);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(w->PrintDialog1()->testOption(QAbstractPrintDialog::PrintPageRange));
}

// createForm fills the global variable that it is given, and deleting the window must set that
// variable back to null so that no dangling pointer remains.
TEST_F(PrintFormTest, WindowFactoryKeepsTheReference) {
    TF_Print_Form5* made = Application::instance().createForm(F_Print_Form5);
    window = made;
    EXPECT_EQ(F_Print_Form5, made);
    delete made;
    window = nullptr;
    EXPECT_EQ(F_Print_Form5, nullptr);
}

} // namespace

// --- dialogs, keys and looks ------------------------------------------------------------

TEST_F(PrintFormTest, AWarningOpensCentredModalToItsWindowInTheLanguageChosenBeforeTheWindow) {
    const auto savedTexts = Application::instance().dialogTexts();
    talmo::lang::LangDispatcher dispatcher;
    dispatcher.setLangNames({"Portuguese", "Spanish", "English"});
    dispatcher.setPath("DataModule_Library.siLangDispatcher_Main");
    dispatcher.setActiveLanguage(2); // chosen before any window exists
    // The texts are emptied after the language was chosen, so the Spanish title checked below can
    // come only from the window applying the active language as it opens.
    Application::instance().setDialogTexts({});
    // Returning mrNone leaves the question unanswered, so the real message box is shown; the
    // fixture's mrOk would have answered in its place.
    Application::instance().setMessageHook([](const talmo::app::MessageRequest&) { return int(talmo::app::mrNone); });
    auto* w = open();
    // Moved away from the default spot so that centring on the window can be told from centring on
    // the screen.
    w->move(300, 200);
    const QString text = QString::fromUtf8("A data inicial 31/02/2025 não é uma data válida; informe outra no formato "
                                           "dd/mm/aaaa para continuar.");
    // Filled while the box is open and checked afterwards, because the box is gone once messageDlg
    // returns.
    struct Seen {
        QString title, label;
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        Qt::WindowFlags flags;
        QPoint centre;
        int lines = 0;
    } seen;
    // Looks again every 20 ms until a visible message box is the active modal window. It is a
    // std::function because a plain lambda cannot name itself to be scheduled again.
    std::function<void()> look = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(20, look);
            return;
        }
        QTest::qWait(50); // placed once shown
        seen.title = box->windowTitle();
        seen.parent = box->parentWidget();
        seen.modality = box->windowModality();
        seen.flags = box->windowFlags();
        seen.centre = box->frameGeometry().center();
        // This is the object name that Qt gives to the text label inside a QMessageBox.
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        seen.label = label->text();
        // Whole-number division: a label 20 pixels high with a line spacing of 17 counts as 1
        // line, and one of 34 as 2.
        seen.lines = label->height() / label->fontMetrics().lineSpacing();
        // Ends the box's modal loop; without the click messageDlg would not return.
        box->buttons().first()->click();
    };
    w->during = [&] {
        // Has to be queued before messageDlg, which blocks until the box is closed.
        QTimer::singleShot(0, look);
        Application::instance().messageDlg(text, talmo::app::MessageType::Warning, talmo::app::mbOK);
    };
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(seen.title, QStringLiteral("Advertencia"));
    EXPECT_EQ(seen.parent, w);
    EXPECT_EQ(seen.modality, Qt::WindowModal);
    EXPECT_FALSE(seen.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The tolerance is the horizontal plus the vertical distance: 2 pixels off each way still
    // passes, 3 and 2 does not.
    EXPECT_LE((seen.centre - w->frameGeometry().center()).manhattanLength(), 4);
    EXPECT_EQ(seen.lines, 1) << seen.label.toStdString();
    // U+2060 is the word joiner, an invisible character that forbids a line break. The label may
    // contain it, but the rest of the text must match exactly.
    EXPECT_EQ(QString(seen.label).remove(QChar(0x2060)), text);
    Application::instance().setDialogTexts(savedTexts);
}

// A box is wide enough for its caption, and one raised with no window on
// screen (a dialog just closed) sits at the screen's centre, not its corner.
TEST_F(PrintFormTest, MessageBoxesFitTheirCaptionAndAreCentredWithoutAWindow) {
    Application::instance().setMessageHook([](const talmo::app::MessageRequest&) { return int(talmo::app::mrNone); });
    struct Seen {
        int width = 0, captionWidth = 0;
        QPoint centre;
    } seen;
    std::function<void()> look = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(20, look);
            return;
        }
        QTest::qWait(50); // placed once shown
        // The system draws the title bar and Qt does not report the caption's width, so it is
        // estimated with the box's font in bold.
        QFont bold = box->font();
        bold.setBold(true);
        seen.width = box->width();
        seen.captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        seen.centre = box->frameGeometry().center();
        box->buttons().first()->click();
    };
    // No window is opened in this test, so the box has no parent to be centred on.
    QTimer::singleShot(0, look);
    Application::instance().messageBox(QStringLiteral("Feito."), QString::fromUtf8(".:: Processo Concluído ::."),
                                       talmo::app::MessageType::Information, talmo::app::mbOK);
    // A caption that measures 180 pixels, for instance, needs a box at least 280 wide.
    EXPECT_GE(seen.width, seen.captionWidth + 100) << "room for the caption beside the bar's buttons";
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((seen.centre - screenCentre).manhattanLength(), 4);
    Application::instance().setMessageHook({});
}

TEST_F(PrintFormTest, AnOpenDropDownTakesEscBeforeTheWindowsShortcut) {
    auto* w = open();
    auto* list = new QComboBox(w);
    list->addItems({"um", "dois"});
    list->setGeometry(10, 60, 120, 22);
    list->show();
    int closed = 0;
    auto* esc = new QAction(w);
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    w->addAction(esc);
    QObject::connect(esc, &QAction::triggered, w, [&] { ++closed; });
    list->setFocus();
    list->showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    // The key goes to whatever has the focus while the list is open, as a real key press would,
    // and not straight to the combo box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Retries for a while, since the popup may close only after further events are handled.
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(closed, 0);
    QTest::keyClick(list, Qt::Key_Escape); // nothing open: the shortcut's turn
    EXPECT_EQ(closed, 1);
}

TEST_F(PrintFormTest, ToolbarGlyphsAreLegibleOnLightAndDarkBarsAndTheFocusShowsAtOnce) {
    auto* w = open();
    // Some styles hold back the focus frame until the keyboard has been used in a window, which is
    // what this attribute records. It must be set from the start for the frame to show at once.
    EXPECT_TRUE(w->testAttribute(Qt::WA_KeyboardFocusChange));
    // The ink of each visible button's glyph spans at least 12 of its 16 pixels.
    for (QToolButton* b : {w->B_Visualiza, w->B_Imprime, w->B_Sair}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_GE(b->iconSize().height(), 16);
        const QImage shot = b->grab().toImage();
        // Starting values for an empty result: if no ink is found on a shot 26 pixels high, the
        // span is -1 - 26 + 1 = -26 and the check fails as it should.
        int top = shot.height(), bottom = -1;
        // Rows from 16 down are left out, so ink below the glyph's area cannot stretch the span.
        for (int y = 0; y < 16 && y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // A navy of (0, 0, 128) passes; black, greys and white fail because their three
                // channels are equal.
                if (c.blue() > 90 && c.red() < 90 && c.green() < 90) { // navy ink
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        EXPECT_GE(bottom - top + 1, 12);
    }
    // On a dark bar the glyph is light.
    const QImage dark = talmo::framework::toolbarGlyph(talmo::framework::ToolbarGlyph::Exit, 16, 1.5, Qt::black)
                            .pixmap(16, 16)
                            .toImage();
    // Counts pixels that are both nearly opaque and light, so that faint edge pixels do not add up
    // to a legible glyph; more than 10 of the 256 must qualify.
    int light = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (QColor::fromRgba(dark.pixel(x, y)).alpha() > 200
                && QColor::fromRgba(dark.pixel(x, y)).lightness() > 150)
                ++light;
    EXPECT_GT(light, 10);
}

TEST(QtTranslations, QtsOwnTextsAndTheWeekFollowTheDispatcher) {
    // Without Qt's own translation file the texts would stay English and the comparisons below
    // would fail for a reason unrelated to the code, so the test stops here.
    ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_pt_BR.qm"));
    const QLocale before;
    talmo::lang::LangDispatcher dispatcher;
    // Created before any translator is installed, so its caption can change only if an existing
    // widget is translated again.
    QDialogButtonBox buttons(QDialogButtonBox::Close);
    {
        // Language 3 is left out of the map on purpose of the cases below: an unmapped language
        // must fall back to Qt's English and a week that starts on Sunday.
        talmo::lang::QtTranslations qt(&dispatcher, {{1, "pt_BR"}, {2, "es"}});
        const struct {
            int language;
            const char* close;
            Qt::DayOfWeek firstDay;
        } cases[] = {
            {1, "Fechar", Qt::Sunday},
            {2, "Cerrar", Qt::Monday},
            {3, "Close", Qt::Sunday},
            {1, "Fechar", Qt::Sunday},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.language);
            dispatcher.setActiveLanguage(c.language);
            // Changing translators posts LanguageChange events, and no event loop is running here
            // to deliver them; without this call the button would keep its old caption.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
            EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QString::fromUtf8(c.close));
            // A new calendar for each case, because it takes its first weekday from the default
            // locale when it is constructed.
            QCalendarWidget calendar;
            EXPECT_EQ(calendar.firstDayOfWeek(), c.firstDay);
        }
    }
    // Gone with the module: Qt's English and the locale from before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("Close"));
    EXPECT_EQ(QLocale(), before);
}
