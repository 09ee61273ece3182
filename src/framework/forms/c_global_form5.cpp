#include "c_global_form5.h"

#include <app/application.h>
#include <framework/print/toolbar_glyphs.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace talmo::framework {

TF_Global_Form5::TF_Global_Form5(QWidget* parent)
    : QDialog(parent ? parent : app::Application::instance().ensureMainWindow()) {
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(398, 210);
    setFont(baseWindowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(kToolBarHeight);
    paintWhite(Panel_ToolBar);
    auto* column = new QVBoxLayout(Panel_ToolBar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    paintWhite(Panel_TopToolBar);
    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    paintWhite(ToolBar1);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    column->addWidget(Panel_TopToolBar);
    column->addWidget(ToolBar1);
    column->addWidget(Bevel_Panel);

    toolRow_ = new QHBoxLayout(ToolBar1);
    toolRow_->setContentsMargins(0, 0, 0, 3);
    toolRow_->setSpacing(0);
    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    toolRow_->addWidget(Panel_Separator_1);
    toolRow_->addStretch(1);

    layout_->addWidget(Panel_ToolBar);
    layout_->addStretch(1);
}

TF_Global_Form5::~TF_Global_Form5() = default;

QToolButton* TF_Global_Form5::addToolButton(const char* name, const QString& caption, const QString& hint,
                                            const QIcon& glyph, std::function<void(QObject*)> handler) {
    auto* b = new QToolButton(ToolBar1);
    std::function<void()> onClick;
    if (handler)
        onClick = [b, handler = std::move(handler)] { handler(b); };
    makeSpeedButton(b, name, caption, hint, glyph, 10, std::move(onClick));
    toolRow_->insertWidget(toolRow_->count() - 1, b);
    return b;
}

QWidget* TF_Global_Form5::addToolDivider(const char* name, int width) {
    auto* w = new QWidget(ToolBar1);
    w->setObjectName(QLatin1String(name));
    w->setFixedSize(width, 26);
    toolRow_->insertWidget(toolRow_->count() - 1, w);
    return w;
}

void TF_Global_Form5::setClientWidget(QWidget* widget) {
    // Replaces the stretch under the tool bar.
    QLayoutItem* last = layout_->itemAt(layout_->count() - 1);
    if (last && last->spacerItem())
        delete layout_->takeAt(layout_->count() - 1);
    layout_->addWidget(widget, 1);
}

void TF_Global_Form5::runCreateHandlers() {
    showing_.create([this] { FormCreate(this); });
}

void TF_Global_Form5::runDestroyHandlers() {
    if (destroyed_)
        return;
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
