/*
 * Builds the print preview window and connects its controls to a report viewer. Execute hands over
 * the report and runs the window modally; showing it resets the state and focuses the page box,
 * and the box's first entry starts the generation. Navigation goes from buttons, menu and keys to
 * the viewer, whose signals then bring the page number and status text back into the window. The
 * page box keeps the focus most easily because the buttons never take it, and an event filter on
 * it turns its keys into scrolling and page changes.
 */
#include "preview_form.h"

#include "c_print_form5.h"
#include "num_edit.h"
#include "popup_keys.h"

#include <app/application.h>
#include <app/exceptions.h>
#include <report/report_viewer.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talmo::framework {

// Starts out null. The destructor resets it when it points to the window being destroyed, so it
// does not dangle.
TF_Preview* F_Preview = nullptr;

void installPreviewWindow() { TF_Print_Form5::usePreviewWindow(F_Preview); }

namespace {

// Zoom list item data that is no percentage.
constexpr int kZoomPageWidth = -1;
// Both fits are negative, so they cannot collide with a percentage, and stepZoom can skip them by
// their sign.
constexpr int kZoomWholePage = -2;

// The preview's glyphs have a lighter pen than the print window's.
constexpr qreal kPenWidth = 1.3;

QFrame* loweredPanel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(geometry);
    return f;
}

// The label is in no layout, so adjustSize has to give it the size of its caption. The palette is
// copied and changed in one role, which leaves the other colours as they are.
QLabel* navyLabel(QWidget* parent, const char* name, const QString& caption, const QPoint& at) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(pal);
    l->move(at);
    l->adjustSize();
    return l;
}

} // namespace

// Exceptions must not leave a slot and run into Qt's event dispatch, so handlers that can throw,
// such as a Failure on printing, are called through the application's guard.
template <class F>
void TF_Preview::handle(F&& f) {
    app::Application::instance().guard(std::forward<F>(f));
}

// Without a parent the main window is used, created first if need be, so that the dialog has an
// owner.
TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent ? parent : app::Application::instance().ensureMainWindow()) {
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    // Replaces the flags QDialog sets by itself; a plain dialog would not offer the minimize and
    // maximize buttons on every platform.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // The window's font is 11 pixels high; the zoom list's texts fit its width.
    QFont f = font();
    // Must be set before buildLayout: the child controls inherit this font, and the labels take
    // their size from it while they are built.
    f.setPixelSize(11);
    setFont(f);
    buildLayout();
    // The size the window returns to when the user restores it, since Execute opens it maximized.
    resize(979, 692);
}

TF_Preview::~TF_Preview() {
    if (F_Preview == this)
        F_Preview = nullptr;
}

// Places a small button by hand under the panel's label; only the left edge differs between the
// four page buttons.
QToolButton* TF_Preview::makeSpeedButton(QWidget* parent, const char* name, int left, const QString& hint,
                                         ToolbarGlyph glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(toolbarGlyph(glyph, 16, kPenWidth, palette().color(QPalette::Window)));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    // Without this a click would take the focus from the page box, and its OnExit would go to the
    // typed page before the button's own action runs.
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, 19, 25, 25);
    return b;
}

// Creates the controls, then the actions, then the connections, because each part uses pointers
// set by the one before. Widgets and actions get a parent that deletes them, so the destructor has
// none to free.
void TF_Preview::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Tool bar first: the page box must be the first control to take the focus.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    // The rule names the object, so the border is drawn for this bar alone and not for the frames
    // inside it. It stops matching if the object name changes.
    ToolBar1->setStyleSheet(QStringLiteral("QFrame#ToolBar1 { border-bottom: 1px solid palette(dark); }"));
    layout->addWidget(ToolBar1);

    // The two large buttons and the divider stand side by side by their left edges: 0, then 65,
    // then 130, each button being 65 wide.
    auto bigButton = [this](const char* name, const QString& caption, const QString& hint, ToolbarGlyph glyph,
                            int left) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(toolbarGlyph(glyph, 24, kPenWidth, palette().color(QPalette::Window)));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(left, 2, 65, 50);
        return b;
    };
    B_Sair = bigButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), ToolbarGlyph::Exit, 0);
    B_Imprime = bigButton("B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                          ToolbarGlyph::PrinterWithSheet, 65);
    ToolButton7 = new QFrame(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setFrameShape(QFrame::VLine);
    ToolButton7->setFrameShadow(QFrame::Sunken);
    ToolButton7->setGeometry(130, 4, 8, 46);

    Panel4 = new QFrame(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setGeometry(138, 2, 543, 50);

    Panel2 = loweredPanel(Panel4, "Panel2", QRect(0, 0, 155, 49));
    Label2 = navyLabel(Panel2, "Label2", QStringLiteral("Paginação"), QPoint(7, 3));
    SpeedButton3 = makeSpeedButton(Panel2, "SpeedButton3", 7, QStringLiteral("Primeira página"), ToolbarGlyph::First);
    SpeedButton4 = makeSpeedButton(Panel2, "SpeedButton4", 34, QStringLiteral("Página anterior"), ToolbarGlyph::Prior);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(61, 20, 34, 24);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(TAlignment::taCenter);
    // With no decimals the box refuses a separator and formats its value as a whole number, which
    // NumEdit1Exit needs to read a page number.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    {
        QFont f = NumEdit1->font();
        f.setBold(true);
        f.setPixelSize(13);
        NumEdit1->setFont(f);
    }
    NumEdit1->setValue(1);
    SpeedButton5 = makeSpeedButton(Panel2, "SpeedButton5", 98, QStringLiteral("Próxima página"), ToolbarGlyph::Next);
    SpeedButton6 = makeSpeedButton(Panel2, "SpeedButton6", 125, QStringLiteral("Última página"), ToolbarGlyph::Last);

    Panel3 = loweredPanel(Panel4, "Panel3", QRect(155, 0, 138, 49));
    Label3 = navyLabel(Panel3, "Label3", QStringLiteral("Zoom"), QPoint(7, 3));
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setGeometry(7, 20, 124, 22);
    {
        // The list keeps its width; a slightly smaller font lets the longest
        // choice fit beside the arrow.
        QFont small = AdrockComboBox1->font();
        small.setPixelSize(10);
        AdrockComboBox1->setFont(small);
    }
    // Each choice carries its zoom as item data: a percentage, or a fit.
    AdrockComboBox1->addItem(QStringLiteral("Largura da Página"), kZoomPageWidth);
    AdrockComboBox1->addItem(QStringLiteral("Página Inteira"), kZoomWholePage);
    // Carries the same 100 as the "100%" entry below; stepZoom tells the two apart by the percent
    // sign in the text.
    AdrockComboBox1->addItem(QStringLiteral("Tamanho Normal"), 100);
    for (int percent : {10, 25, 50, 75, 100, 150})
        AdrockComboBox1->addItem(QStringLiteral("%1%").arg(percent), percent);

    ppViewer1 = new report::ReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setBackgroundColor(palette().color(QPalette::Dark));
    ppViewer1->setPageColor(palette().color(QPalette::Base));
    ppViewer1->setPageGap(30);
    // Must agree with the first entry of the zoom list, which FormShow selects without touching
    // the viewer.
    ppViewer1->setZoomSetting(report::ZoomSetting::zsPageWidth);
    // Failures the viewer reports itself arrive as an exception pointer and go to the same
    // application object that guards the handlers.
    ppViewer1->setFailureHandler([](std::exception_ptr e) { app::Application::instance().handleException(e); });
    // The viewer's captions and status lines in the window's language.
    ppViewer1->setTexts(report::ReportTexts::brazilianPortuguese());
    layout->addWidget(ppViewer1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto* pl = new QHBoxLayout(Panel1);
    pl->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    {
        QFont f = L_Status->font();
        f.setBold(true);
        L_Status->setFont(f);
        QPalette pal = L_Status->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        L_Status->setPalette(pal);
    }
    pl->addWidget(L_Status);
    layout->addWidget(Panel1);

    // Context menu; its shortcuts work anywhere in the window.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action goes into the menu and also onto the window. The second step is what lets its
    // shortcut work while the menu is closed.
    auto item = [this](const char* name, const QString& caption, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        PopupMenu1->addAction(a);
        addAction(a);
        return a;
    };
    Imprime1 = item("Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = PopupMenu1->addSeparator();
    Irparapgina1 = item("Irparapgina1", QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = item("Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    N3 = PopupMenu1->addSeparator();
    Sair1 = item("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    // The whole preview from the keyboard: search keys anywhere in the window.
    auto windowKey = [this](const char* name, const QKeySequence& key) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        addAction(a);
        return a;
    };
    Localizar1 = windowKey("Localizar1", QKeySequence(Qt::CTRL | Qt::Key_F));
    LocalizarProximo1 = windowKey("LocalizarProximo1", QKeySequence(Qt::Key_F3));
    LocalizarAnterior1 = windowKey("LocalizarAnterior1", QKeySequence(Qt::SHIFT | Qt::Key_F3));
    AumentarZoom1 = windowKey("AumentarZoom1", QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Replaces the single shortcut given above. Plus may need Shift, may share a key with the
    // equals sign or may sit on the keypad, and each of these is a different key combination to
    // Qt.
    AumentarZoom1->setShortcuts(QList<QKeySequence>{
        QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus), QKeySequence(QKeyCombination(
                                                               Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))});
    DiminuirZoom1 = windowKey("DiminuirZoom1", QKeySequence(Qt::CTRL | Qt::Key_Minus));
    DiminuirZoom1->setShortcuts(QList<QKeySequence>{
        QKeySequence(Qt::CTRL | Qt::Key_Minus),
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))});
    // Not wrapped in handle, because stepZoom guards the part that runs the change handler itself.
    connect(AumentarZoom1, &QAction::triggered, this, [this] { stepZoom(1); });
    connect(DiminuirZoom1, &QAction::triggered, this, [this] { stepZoom(-1); });
    connect(Localizar1, &QAction::triggered, this, [this] { ppViewer1->focusSearch(); });
    connect(LocalizarProximo1, &QAction::triggered, this, [this] { handle([&] { ppViewer1->searchAgain(true); }); });
    connect(LocalizarAnterior1, &QAction::triggered, this, [this] { handle([&] { ppViewer1->searchAgain(false); }); });
    connect(ppViewer1, &report::ReportViewer::zoomStepRequested, this, [this](int step) { stepZoom(step); });
    // An open zoom list (or menu) takes Esc before Sair1 does.
    keysGoToOpenPopupsFirst(this);

    // Bindings.
    connect(B_Sair, &QToolButton::clicked, this, [this] { handle([&] { B_SairClick(B_Sair); }); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { handle([&] { B_ImprimeClick(B_Imprime); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { handle([&] { SpeedButton3Click(SpeedButton3); }); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { handle([&] { SpeedButton4Click(SpeedButton4); }); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { handle([&] { SpeedButton5Click(SpeedButton5); }); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { handle([&] { SpeedButton6Click(SpeedButton6); }); });
    connect(Imprime1, &QAction::triggered, this, [this] { handle([&] { Imprime1Click(Imprime1); }); });
    connect(Irparapgina1, &QAction::triggered, this, [this] { handle([&] { Irparapgina1Click(Irparapgina1); }); });
    connect(Zoom1, &QAction::triggered, this, [this] { handle([&] { Zoom1Click(Zoom1); }); });
    connect(Sair1, &QAction::triggered, this, [this] { handle([&] { Sair1Click(Sair1); }); });
    // A choice of the user; FormShow's own selection does not run the handler.
    connect(AdrockComboBox1, &QComboBox::activated, this,
            [this] { handle([&] { AdrockComboBox1Change(AdrockComboBox1); }); });
    // Page changes made by any route, whether buttons, keys or the viewer's own, reach the page
    // box through this signal.
    connect(ppViewer1, &report::ReportViewer::pageChanged, this,
            [this] { handle([&] { ppViewer1PageChange(ppViewer1); }); });
    connect(ppViewer1, &report::ReportViewer::statusChanged, this,
            [this] { handle([&] { ppViewer1StatusChange(ppViewer1); }); });
    // These are plain callbacks of the box and not Qt signals, so they are assigned, and a second
    // assignment would replace the first.
    NumEdit1->OnEnter = [this](QObject* s) { handle([&] { NumEdit1Enter(s); }); };
    NumEdit1->OnExit = [this](QObject* s) { handle([&] { NumEdit1Exit(s); }); };
    NumEdit1->installEventFilter(this);
}

// exec returns only when the window is closed. The report is generated while it runs, so the
// report must stay alive at least that long.
void TF_Preview::Execute(report::Report* Report) {
    ppViewer1->setReport(Report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TF_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window. It must not reset Executed, or the report could be generated again.
    if (event->spontaneous())
        return;
    // Has to come before the focus is set: it clears Executed, which NumEdit1Enter checks when the
    // box is entered.
    handle([&] { FormShow(this); });
    // The page box shows its focus from the start, as after a Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
}

void TF_Preview::contextMenuEvent(QContextMenuEvent* event) { PopupMenu1->popup(event->globalPos()); }

// Sees the page box's events before the box does. It keeps the box from claiming the window's
// shortcuts and runs the preview's own keys first.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NumEdit1) {
        if (event->type() == QEvent::ShortcutOverride) {
            // The menu's shortcuts win over the box's own (Ctrl+Z is not undo here).
            auto* ke = static_cast<QKeyEvent*>(event);
            const QKeySequence pressed(ke->keyCombination());
            for (QAction* a : {Imprime1, Irparapgina1, Zoom1, Sair1, Localizar1, LocalizarProximo1, LocalizarAnterior1,
                               AumentarZoom1, DiminuirZoom1})
                if (a->shortcuts().contains(pressed)) {
                    // Ignoring the event and returning true keeps it from the line edit, which
                    // would accept Ctrl+Z as undo; Qt then looks for a shortcut and finds the
                    // window's action. Other combinations go on to the box.
                    event->ignore();
                    return true;
                }
        } else if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            // A copy, because the handler takes the key by reference; a change to it does not
            // reach the event.
            int key = ke->key();
            handle([&] { NumEdit1KeyDown(NumEdit1, key, ke->modifiers()); });
            return false; // the box receives the key as well
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- handlers -------------------------------------------------------------------------

void TF_Preview::FormShow(QObject*) {
    // Lets the next entry of the page box generate the report.
    Executed = false;
    // Silences the list while its first entry, the page width, is selected, so that no listener
    // takes this for a choice.
    const QSignalBlocker block(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

namespace {

// A cancelled dialog prints nothing and says nothing; a printer or file that
// cannot be written is told.
void printThrough(report::ReportViewer* viewer) {
    // Only Failed throws; the other results return quietly. The callers run inside handle, which
    // receives the exception.
    if (viewer->printPages() == report::PrintResult::Failed)
        throw Failure(
            QStringLiteral("Não foi possível imprimir: a impressora ou o arquivo de saída não pôde ser aberto."));
}

} // namespace

void TF_Preview::SpeedButton1Click(QObject*) { printThrough(ppViewer1); }
void TF_Preview::SpeedButton2Click(QObject*) { close(); }
// The page handlers do not write the page box; its number follows from the viewer's pageChanged
// signal.
void TF_Preview::SpeedButton3Click(QObject*) { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click(QObject*) { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click(QObject*) { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click(QObject*) { ppViewer1->lastPage(); }
void TF_Preview::B_ImprimeClick(QObject*) { printThrough(ppViewer1); }
void TF_Preview::B_SairClick(QObject*) { close(); }
// Goes through the button, so menu and button share one path, and a disabled button would disable
// the menu entry's effect too.
void TF_Preview::Imprime1Click(QObject*) { B_Imprime->click(); }
// Entering the box selects its text, so a page number can be typed at once. Enter, or leaving the
// box, then goes to that page.
void TF_Preview::Irparapgina1Click(QObject*) { NumEdit1->setFocus(Qt::ShortcutFocusReason); }
// Takes the focus from the page box, so its OnExit runs first and goes to the page typed there.
void TF_Preview::Zoom1Click(QObject*) { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Sair1Click(QObject*) { B_Sair->click(); }

void TF_Preview::NumEdit1Enter(QObject*) {
    if (Executed)
        return;
    // Set before the generation starts, because the box can be entered again while it runs, for
    // example after a zoom choice.
    Executed = true; // once per showing, even when the generation fails
    ppViewer1->printToDevices();
}

void TF_Preview::NumEdit1Exit(QObject*) {
    // Value → text → whole number, as typed; a number that is not a 32-bit
    // integer fails here and the page stays.
    const QString text = QString::number(double(NumEdit1->Value()), 'g', 15);
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!ok)
        throw Failure(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
    ppViewer1->gotoPage(page);
}

// Gives the page box the keys of a scrolling view, so the whole report can be read without leaving
// it. Scroll bars clamp what they are given, so the steps need no limit of their own.
void TF_Preview::NumEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {
    QScrollBar* vb = ppViewer1->verticalBar();
    QScrollBar* hb = ppViewer1->horizontalBar();
    const int inc = ppViewer1->scrollIncrement();
    // The scroll position that shows the page's end: a range of 1200 with 700 visible gives 500.
    const int bottom = ppViewer1->verticalRange() - ppViewer1->clientHeight();
    // Keypad keys carry a flag of their own; without masking it, Ctrl+End on the keypad would not
    // count as Ctrl alone.
    const bool onlyCtrl = (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Goes to the typed page as leaving the box would, but the focus stays.
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        if (vb->value() == 0) {
            ppViewer1->priorPage();
            // Reading backwards continues at the end of the previous page. The range is read again
            // because that page may have another height than the one bottom was computed for.
            vb->setValue(ppViewer1->verticalRange() - ppViewer1->clientHeight());
        } else
            vb->setValue(vb->value() - 10 * inc);
        break;
    case Qt::Key_PageDown:
        // At the end of a page the next one opens at its top; before that, the view moves down by
        // ten increments.
        if (vb->value() == bottom) {
            ppViewer1->nextPage();
            vb->setValue(0);
        } else
            vb->setValue(vb->value() + 10 * inc);
        break;
    case Qt::Key_End:
        if (onlyCtrl)
            ppViewer1->lastPage();
        else
            vb->setValue(bottom);
        break;
    case Qt::Key_Home:
        if (onlyCtrl)
            ppViewer1->firstPage();
        else
            vb->setValue(0);
        break;
    case Qt::Key_Left:
        hb->setValue(hb->value() - inc);
        break;
    case Qt::Key_Up:
        vb->setValue(vb->value() - inc);
        break;
    case Qt::Key_Right:
        hb->setValue(hb->value() + inc);
        break;
    case Qt::Key_Down:
        vb->setValue(vb->value() + inc);
        break;
    default:
        break;
    }
}

void TF_Preview::AdrockComboBox1Change(QObject*) {
    bool ok = false;
    // With no entry selected the data is invalid and ok is false, so the zoom stays as it is.
    const int zoom = AdrockComboBox1->currentData().toInt(&ok);
    if (ok) {
        if (zoom == kZoomPageWidth)
            ppViewer1->setZoomSetting(report::ZoomSetting::zsPageWidth);
        else if (zoom == kZoomWholePage)
            ppViewer1->setZoomSetting(report::ZoomSetting::zsWholePage);
        else
            ppViewer1->setZoomPercentage(zoom);
    }
    // Returns to the page box so that its scrolling keys work again after a choice. This entry
    // generates nothing once Executed is set.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Moves the zoom to the nearest list percentage above the shown scale for a positive step, or
// below it otherwise. It starts from what is on screen and not from the selected entry, so it also
// works from a fitted size.
void TF_Preview::stepZoom(int step) {
    // The scale shown, as a percentage of the normal size (fitted settings too).
    const double screen = ppViewer1->logicalDpiX() > 0 ? ppViewer1->logicalDpiX() : 96.0;
    // 120 pixels per inch on a 96 dpi screen are shown as 125, from which a step up leads to 150
    // and a step down to 100.
    const double shown = ppViewer1->pixelsPerInch() / screen * 100.0;
    int target = -1;
    for (int i = 0; i < AdrockComboBox1->count(); ++i) {
        bool ok = false;
        const int percent = AdrockComboBox1->itemData(i).toInt(&ok);
        // "Tamanho Normal" and "100%" are one step: the percentage's own entry counts.
        if (!ok || percent <= 0 || !AdrockComboBox1->itemText(i).endsWith(u'%'))
            continue;
        // The half percent absorbs rounding of the scale: at 74.8 the entry 75 counts as already
        // reached, so a step up goes to 100.
        const bool beyond = step > 0 ? percent > shown + 0.5 : percent < shown - 0.5;
        if (!beyond)
            continue;
        const int best = target < 0 ? 0 : AdrockComboBox1->itemData(target).toInt();
        // Keeps the candidate closest to the shown scale, the smallest one going up and the
        // largest going down, so the order of the list does not matter.
        if (target < 0 || (step > 0 ? percent < best : percent > best))
            target = i;
    }
    // Past the last percentage in that direction nothing changes.
    if (target < 0)
        return;
    // Selecting by code does not emit activated, so the change handler is called by hand
    // afterwards; it reads the zoom from the entry just selected.
    AdrockComboBox1->setCurrentIndex(target);
    handle([&] { AdrockComboBox1Change(AdrockComboBox1); });
}

// Setting the value does not run the box's OnExit, so the number shown does not send the viewer to
// a page again.
void TF_Preview::ppViewer1PageChange(QObject*) { NumEdit1->setValue(ppViewer1->absolutePageNo()); }

void TF_Preview::ppViewer1StatusChange(QObject*) { L_Status->setText(ppViewer1->statusText()); }

} // namespace talmo::framework
