#pragma once
// TF_Global_Form5: the root of the base window family, a white tool-bar strip
// at the top and nothing else. Layout only.
//
// Descendants add their speed buttons with addToolButton (left to right,
// after the one-pixel margin Panel_Separator_1) and put their client area
// under the tool bar with setClientWidget, or place controls at fixed
// positions on the window. Create windows through Application::createForm
// (it runs FormCreate); a window shown without it runs FormCreate on first
// show. Every handler runs inside the application's guard.
#include <framework/print/base_window.h>

#include <QDialog>
#include <functional>

class QFrame;
class QToolButton;

namespace talmo::framework {

class TF_Global_Form5 : public QDialog, public BaseToolBar {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

    // Runs FormCreate once; runDestroyHandlers runs FormDestroy once (the
    // opener calls it before releasing the window).
    void runCreateHandlers();
    void runDestroyHandlers();

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);

    // The widget filling the window under the tool bar.
    void setClientWidget(QWidget* widget);

    // Panel_ToolBar, Panel_TopToolBar, ToolBar1 and Bevel_Panel: BaseToolBar.
    QWidget* Panel_Separator_1 = nullptr;

    static constexpr int kToolBarHeight = kBaseToolBarHeight;

protected:
    // A flat speed button of the tool bar, 65 × 26, glyph on top, navy bold
    // caption; its click runs `handler` inside the application's guard.
    QToolButton* addToolButton(const char* name, const QString& caption, const QString& hint, const QIcon& glyph,
                               std::function<void(QObject*)> handler = {});
    // A divider of the tool bar.
    QWidget* addToolDivider(const char* name, int width);
    void showEvent(QShowEvent* event) override;

private:
    WindowShowing showing_;
    bool destroyed_ = false;
};

} // namespace talmo::framework
