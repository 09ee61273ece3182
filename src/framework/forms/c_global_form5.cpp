/*
 * Lays out a dialog with a tool-bar strip on top and runs its create, show and destroy handlers.
 * WindowShowing remembers whether FormCreate has run, so runCreateHandlers and the first showEvent
 * share a single run, whichever comes first; FormDestroy has its own flag. Tool-bar widgets line
 * up in the order of the calls that add them.
 */
#include "c_global_form5.h"

#include <app/application.h>
#include <framework/print/toolbar_glyphs.h>

#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace talmo::framework {

TF_Global_Form5::TF_Global_Form5(QWidget* parent)
    : QDialog(parent ? parent : app::Application::instance().ensureMainWindow()) {
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setUpBaseWindow(this, QSize(398, 210), Qt::white);

    buildToolBar(this, QMargins(0, 0, 0, 3));
    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    addToToolBar(Panel_Separator_1);
}

TF_Global_Form5::~TF_Global_Form5() = default;

QToolButton* TF_Global_Form5::addToolButton(const char* name, const QString& caption, const QString& hint,
                                            const QIcon& glyph, std::function<void(QObject*)> handler) {
    auto* b = new QToolButton(ToolBar1);
    std::function<void()> onClick;
    // Without a handler onClick stays empty and makeSpeedButton connects nothing. Otherwise the
    // handler receives the button as its Sender.
    if (handler)
        onClick = [b, handler = std::move(handler)] { handler(b); };
    makeSpeedButton(b, name, caption, hint, glyph, 10, std::move(onClick));
    addToToolBar(b);
    return b;
}

QWidget* TF_Global_Form5::addToolDivider(const char* name, int width) {
    auto* w = new QWidget(ToolBar1);
    w->setObjectName(QLatin1String(name));
    w->setFixedSize(width, 26);
    addToToolBar(w);
    return w;
}

void TF_Global_Form5::setClientWidget(QWidget* widget) {
    // Replaces the stretch under the tool bar.
    QVBoxLayout* column = toolBarColumn();
    QLayoutItem* last = column->itemAt(column->count() - 1);
    // Only a closing spacer is removed. On a second call the last item is a widget, so the new one
    // is added below it.
    if (last && last->spacerItem())
        delete column->takeAt(column->count() - 1);
    column->addWidget(widget, 1);
}

void TF_Global_Form5::runCreateHandlers() {
    showing_.create([this] { FormCreate(this); });
}

void TF_Global_Form5::runDestroyHandlers() {
    if (destroyed_)
        return;
    // Set before the handler runs, so neither a nested call nor a failure in FormDestroy leads to
    // a second run.
    destroyed_ = true;
    app::Application::instance().guard([this] { FormDestroy(this); });
}

void TF_Global_Form5::FormCreate(QObject*) {}

void TF_Global_Form5::FormShow(QObject*) {}

void TF_Global_Form5::FormDestroy(QObject*) {}

void TF_Global_Form5::showEvent(QShowEvent* event) {
    showing_.shown(
        this, event, [this] { FormCreate(this); }, [this] { FormShow(this); });
    QDialog::showEvent(event);
}

} // namespace talmo::framework
