#pragma once
// What the two base windows (the print base window and the single-form
// family) share: their font, tool bar, white panels and speed buttons, running
// FormCreate once and centring on the first show, Enter moving the focus on,
// and Esc and Enter neither closing the window nor pressing a default button.
// The print library sits below the forms library, so it lives here.
#include <QFont>
#include <QMargins>
#include <QString>
#include <functional>

class QColor;
class QFrame;
class QHBoxLayout;
class QIcon;
class QKeyEvent;
class QShowEvent;
class QSize;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace talmo::framework {

// MS Sans Serif, 11 pixels.
QFont baseWindowFont();
void paintWhite(QWidget* widget);
// A base window's fixed size, font and text colour.
void setUpBaseWindow(QWidget* window, const QSize& size, const QColor& text);

// A speed button of a tool bar: named, styled (glyph on top, navy bold
// caption), its click running `onClick` inside the application's guard.
QToolButton* makeSpeedButton(QToolButton* button, const char* name, const QString& caption, const QString& hint,
                             const QIcon& glyph, int glyphSize, std::function<void()> onClick);

// The tool bar at the top of a base window, its parts under the names both
// windows give them: Panel_ToolBar (white, kBaseToolBarHeight high) holding
// Panel_TopToolBar (a white 5-pixel strip), ToolBar1 (white, 29 pixels, the
// speed buttons left to right) and the sunken Bevel_Panel (3 pixels) at its foot.
inline constexpr int kBaseToolBarHeight = 37;
class BaseToolBar {
public:
    QWidget* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;

protected:
    // Builds the tool bar on `window`, at the top of a column layout across
    // its width. `rowMargins` frame the buttons inside ToolBar1.
    void buildToolBar(QWidget* window, const QMargins& rowMargins);
    // Puts a speed button or divider at the end of the row.
    void addToToolBar(QWidget* widget);
    // The window's column: the tool bar, then a stretch.
    QVBoxLayout* toolBarColumn() const { return column_; }

private:
    QHBoxLayout* row_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

// Create once, centre on the first show, the show handler on every show the
// program makes (not the system's restores).
class WindowShowing {
public:
    // Runs `create` inside the guard the first time only.
    void create(const std::function<void()>& create);
    void shown(QWidget* window, const QShowEvent* event, const std::function<void()>& create,
               const std::function<void()>& show);

private:
    bool created_ = false;
    bool centred_ = false;
};

// Enter on `focused`: passes unchanged in a memo (a new line) or where
// `passes` says; walks the columns of a data grid's current row; elsewhere it
// is swallowed (Key made null) and the focus moves to the next control.
// Returns true when the focus should move on.
bool enterMovesOn(QWidget* focused, QChar& key, const std::function<bool(QWidget*)>& passes = {});

// Esc and Enter reach no default button and close nothing: the event is
// ignored and true returned, so the window's shortcuts decide.
bool ignoreDialogKeys(QKeyEvent* event);

} // namespace talmo::framework
