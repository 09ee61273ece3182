/*
 * Builds a fixed-size report window with a row of speed buttons and keeps its view and print
 * actions from overlapping. A click looks its handler up in clicks_ at that moment. The
 * constructor binds the virtual handlers there, a descendant may rebind them, and FormCreate then
 * saves what it finds and puts guarded wrappers in their place, so bindings must be ready before
 * it runs. The preview and export windows are opened by functions installed from outside and
 * shared by all instances. The window also hands translated message dialog captions to the
 * application when the language changes.
 */
#include "c_print_form5.h"

#include "popup_keys.h"

#include <app/key_preview.h>
#include <lang/lang_dispatcher.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QChildEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>

namespace talmo::framework {

TF_Print_Form5* F_Print_Form5 = nullptr;

namespace {

constexpr auto kDispatcherPath = "DataModule_Library.siLangDispatcher_Main";
// Pseudo object of the translation table that holds the captions of the
// standard message dialogs; no control carries this name.
constexpr auto kDialogTexts = "DialogTexts";

// A static inside the function is built on first use, so a runner can be installed even while
// other static objects are still being set up.
TF_Print_Form5::PreviewRunner& previewRunner() {
    static TF_Print_Form5::PreviewRunner runner;
    return runner;
}

TF_Print_Form5::ExportWindowRunner& exportWindowRunner() {
    static TF_Print_Form5::ExportWindowRunner runner;
    return runner;
}

} // namespace

void TF_Print_Form5::setPreviewRunner(PreviewRunner runner) { previewRunner() = std::move(runner); }

// Without a parent the window belongs to the main window, which is created if need be. FormCreate
// is not called here: a virtual call from this constructor would not reach an override, and the
// descendant's constructor has yet to make its own bindings.
TF_Print_Form5::TF_Print_Form5(QWidget* parent)
    : QDialog(parent ? parent : app::Application::instance().ensureMainWindow()) {
    // The object names set here and in makeButton are the keys used in buildTranslations, so a
    // renamed control needs its table entries renamed too.
    setObjectName(QStringLiteral("F_Print_Form5"));
    buildLayout();
    buildTranslations();
    // Key preview: the window sees every key before the focused control. It
    // watches its own controls only, including those added later.
    app::KeyPreview::forKeyPress(this, [this](QChar& key) { FormKeyPress(this, key); });
    // An open drop-down list or calendar takes its keys before the window's shortcuts.
    keysGoToOpenPopupsFirst(this);
}

// The module-wide reference may point to another instance, so it is cleared only when it names
// this one; otherwise it would be left dangling or wrongly emptied.
TF_Print_Form5::~TF_Print_Form5() {
    if (F_Print_Form5 == this)
        F_Print_Form5 = nullptr;
}

QToolButton* TF_Print_Form5::makeButton(const char* name, const QString& caption, const QString& hint,
                                        ToolbarGlyph glyph) {
    auto* b = new ToolbarButton(ToolBar1);
    // The handler bound when clicked: FormCreate rebinds B_Visualiza and B_Imprime.
    return makeSpeedButton(b, name, caption, hint, toolbarGlyph(glyph), ToolbarButton::kGlyphSize, [this, b] {
        // The handler is a copy, so it stays alive even if it rebinds its own button while
        // running. A button with nothing bound ignores the click.
        if (const ClickHandler handler = boundClick(b))
            handler(b);
    });
}

void TF_Print_Form5::buildLayout() {
    setWindowTitle(QStringLiteral("Relatorio"));
    // CustomizeWindowHint drops the default decorations; only those listed remain, which leaves
    // out the minimise and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setUpBaseWindow(this, QSize(481, 199), Qt::black);

    // The buttons sit 2 pixels down in ToolBar1, as they always have here.
    buildToolBar(this, QMargins(0, 2, 0, 1));

    B_Sair = makeButton("B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), ToolbarGlyph::Exit);
    B_Imprime = makeButton("B_Imprime", QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                           ToolbarGlyph::Printer);
    B_Visualiza = makeButton("B_Visualiza", QStringLiteral("&Visualiza"), QStringLiteral("Exibir o relatório em vídeo"),
                             ToolbarGlyph::View);
    B_Envia = makeButton("B_Envia", QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"), ToolbarGlyph::Mail);
    B_Exportar =
        makeButton("B_Exportar", QStringLiteral("E&xportar"), QStringLiteral("Exportar"), ToolbarGlyph::Export);
    ToolButton1 = new QWidget(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFixedWidth(8);

    // Left to right; hidden buttons give their place to the next ones.
    for (QWidget* w :
         {static_cast<QWidget*>(B_Visualiza), static_cast<QWidget*>(B_Imprime), static_cast<QWidget*>(B_Exportar),
          static_cast<QWidget*>(B_Envia), static_cast<QWidget*>(B_Sair), ToolButton1})
        addToToolBar(w);
    // Nothing is bound to these two here: a descendant that shows one must also call bindClick for
    // it, or its click does nothing.
    B_Exportar->hide();
    B_Envia->hide();

    // The lambdas call virtual methods, so an override in a descendant runs without any rebinding.
    bindClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    bindClick(B_Imprime, [this](QObject* s) { B_ImprimeClick(s); });
    bindClick(B_Sair, [this](QObject* s) { B_SairClick(s); });
}

void TF_Print_Form5::buildTranslations() {
    auto* t = new lang::LangTable(this);
    t->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    siLang_F_Print_Form5 = t;
    // The texts come in the order Portuguese, Spanish, English, and that order must be kept in
    // each call.
    auto add = [t](const char* object, const char* property, const char* pt, const char* es, const char* en) {
        t->add(QString::fromUtf8(object), property,
               {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)});
    };
    add("F_Print_Form5", "windowTitle", "Relatorio", "Reporte", "Report");
    add("B_Visualiza", "text", "&Visualiza", "&Ver", "&View");
    add("B_Imprime", "text", "&Imprime", "&Imprime", "&Print");
    add("B_Envia", "text", "&Envia", "&Envia", "&Send");
    add("B_Sair", "text", "&Sair", "&Salir", "E&xit");
    add("B_Visualiza", "toolTip", "Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video");
    add("B_Imprime", "toolTip", "Imprimir o relatório", "Imprimir el informe", "Print the report");
    add("B_Envia", "toolTip", "Enviar E-mail", "Enviar correo", "Send E-mail");
    add("B_Sair", "toolTip", "Fechar a janela", "Cierre la ventana", "Close the window");

    // The property names of these entries are lookup keys: applyDialogTexts asks for them with the
    // same spelling.
    add(kDialogTexts, "Warning", "Warning", "Advertencia", "Warning");
    add(kDialogTexts, "Error", "Error", "Error", "Error");
    add(kDialogTexts, "Information", "Information", "Información", "Information");
    add(kDialogTexts, "Confirm", "Confirm", "Confirmar", "Confirm");
    add(kDialogTexts, "Yes", "&Yes", "&Sí", "&Yes");
    add(kDialogTexts, "No", "&No", "&No", "&No");
    add(kDialogTexts, "OK", "OK", "OK", "OK");
    add(kDialogTexts, "Cancel", "Cancel", "Cancelar", "Cancel");
    add(kDialogTexts, "Abort", "&Abort", "&Abortar", "&Abort");
    add(kDialogTexts, "Retry", "&Retry", "&Reintente", "&Retry");
    add(kDialogTexts, "Ignore", "&Ignore", "&Pasar por alto", "&Ignore");
    add(kDialogTexts, "All", "&All", "&Todo", "&All");
    add(kDialogTexts, "NoToAll", "N&o to All", "N&o a todo", "N&o to All");
    add(kDialogTexts, "YesToAll", "Yes to &All", "Sí &a todo", "Yes to &All");
    add(kDialogTexts, "Help", "&Help", "&Ayudar", "&Help");

    t->link(QString::fromLatin1(kDispatcherPath));
    // With no dispatcher found, nothing is connected and the application's dialog captions stay as
    // they were.
    if (lang::LangDispatcher* d = t->dispatcher()) {
        connect(d, &lang::LangDispatcher::activeLanguageChanged, this, [this](int l) { applyDialogTexts(l); });
        // The captions follow the language as soon as a window carries them,
        // not only after a change.
        applyDialogTexts(d->activeLanguage());
    }
}

// The captions go to the application, not to this window, so they apply to its message dialogs
// everywhere and stay in force after the window is gone.
void TF_Print_Form5::applyDialogTexts(int language) {
    auto caption = [&](const char* key) {
        return siLang_F_Print_Form5->text(QString::fromLatin1(kDialogTexts), key, language);
    };
    app::Application::DialogTexts texts;
    texts.warning = caption("Warning");
    texts.error = caption("Error");
    texts.information = caption("Information");
    texts.confirmation = caption("Confirm");
    texts.yes = caption("Yes");
    texts.no = caption("No");
    texts.ok = caption("OK");
    texts.cancel = caption("Cancel");
    texts.abort = caption("Abort");
    texts.retry = caption("Retry");
    texts.ignore = caption("Ignore");
    app::Application::instance().setDialogTexts(texts);
}

// Replaces any earlier handler of the button. Rebinding B_Visualiza or B_Imprime after FormCreate
// overwrites the guarded wrapper, and the new handler then runs without the busy check.
void TF_Print_Form5::bindClick(QAbstractButton* button, ClickHandler handler) { clicks_[button] = std::move(handler); }

TF_Print_Form5::ClickHandler TF_Print_Form5::boundClick(QAbstractButton* button) const {
    const auto it = clicks_.find(button);
    return it == clicks_.end() ? ClickHandler() : it->second;
}

// Uses the same showing_ as showEvent, so a window created this way does not run FormCreate again
// when it is shown.
void TF_Print_Form5::runCreateHandlers() {
    showing_.create([this] { FormCreate(this); });
}

// --- handlers -----------------------------------------------------------------

void TF_Print_Form5::FormCreate(QObject*) {
    app::Application::instance().processMessages();
    // Save first, then rebind. This must happen once only: a second pass would save the wrapper
    // itself, and each click would then enter runGuarded twice, find the flag already set and
    // abort before reaching the real handler.
    EventoVisualizaFilho = boundClick(B_Visualiza);
    EventoImprimeFilho = boundClick(B_Imprime);
    bindClick(B_Visualiza, [this](QObject* s) { VisualizaProtegido(s); });
    bindClick(B_Imprime, [this](QObject* s) { ImprimeProtegido(s); });
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject*) {}

void TF_Print_Form5::FormKeyPress(QObject*, QChar& Key) {
    // True means the key was swallowed and the focus is to move; a memo keeps its Enter and the
    // focus stays.
    if (enterMovesOn(focusWidget(), Key))
        focusNextPrevChild(true);
}

void TF_Print_Form5::B_VisualizaClick(QObject*) {}

void TF_Print_Form5::B_ImprimeClick(QObject*) {}

void TF_Print_Form5::B_SairClick(QObject*) { close(); }

void TF_Print_Form5::ToolButton6Click(QObject*) { close(); }

// Made on first use and owned by the window; callers must not delete it.
QPrinter* TF_Print_Form5::Printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return printer_.get();
}

QPrintDialog* TF_Print_Form5::PrintDialog1() {
    if (!printDialog_) {
        // The dialog works on the printer that Printer() returns, so what the user picks there is
        // in force for later printing through it.
        printDialog_ = new QPrintDialog(Printer(), this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
        printDialog_->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return printDialog_;
}

void TF_Print_Form5::B_ConfiguraClick(QObject*) { PrintDialog1()->exec(); }

// --- guard ----------------------------------------------------------------------

void TF_Print_Form5::runGuarded(const ClickHandler& saved, QObject* Sender) {
    // The field being edited finishes its edit (its exit handling runs) first.
    if (QWidget* active = focusWidget())
        active->clearFocus();
    // This test comes before the reset guard is set up. If Visualiza is still running and Imprime
    // is clicked, the second call throws here and leaves the flag true for the first; with the
    // guard set earlier, the refused click would clear it and a third click would get through.
    if (BotaoClicado)
        throw SilentAbort();
    BotaoClicado = true;
    // Clears the flag on a normal return and on an exception alike, so a failed report does not
    // leave both buttons blocked.
    const auto reset = qScopeGuard([this] { BotaoClicado = false; });
    if (saved)
        saved(Sender);
}

void TF_Print_Form5::VisualizaProtegido(QObject* Sender) { runGuarded(EventoVisualizaFilho, Sender); }

void TF_Print_Form5::ImprimeProtegido(QObject* Sender) { runGuarded(EventoImprimeFilho, Sender); }

// --- operations -------------------------------------------------------------------

void TF_Print_Form5::Preview(QObject*, report::Report* Report) {
    // A copy, so installing another runner while this one is still showing its window does not
    // destroy the function being run.
    const PreviewRunner runner = previewRunner();
    if (!runner)
        throw Failure(QStringLiteral("Visualização indisponível."));
    runner(Report);
}

// exportar_excel, exportar_excel2 and exportar_pdf: c_print_form5_export.cpp.

void TF_Print_Form5::setExportWindowRunner(ExportWindowRunner runner) { exportWindowRunner() = std::move(runner); }

// Opens the export window modally for the data set and the report.
void TF_Print_Form5::exportar_relatorio(data::Dataset* Q_Registro, report::Report* ppRelatorio,
                                        qint32 NumeroTotalColunas) {
    // Copied for the same reason as in Preview. The column count is passed on unchanged; in
    // exportar_excel a count of 0 means every field.
    const ExportWindowRunner runner = exportWindowRunner();
    if (!runner)
        throw Failure(QStringLiteral("Exportação indisponível."));
    runner(Q_Registro, ppRelatorio, NumeroTotalColunas);
}

// --- events -------------------------------------------------------------------------

void TF_Print_Form5::showEvent(QShowEvent* event) {
    // FormCreate, when still due, has to come before FormShow, and both are called virtually, so
    // overrides take part.
    showing_.shown(
        this, event, [this] { FormCreate(this); }, [this] { FormShow(this); });
    // The control that has the focus shows it from the start, as after a Tab.
    if (!event->spontaneous())
        setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

void TF_Print_Form5::keyPressEvent(QKeyEvent* event) {
    // No Esc-closes and no default button here: descendants decide.
    if (!ignoreDialogKeys(event))
        QDialog::keyPressEvent(event);
}

} // namespace talmo::framework
