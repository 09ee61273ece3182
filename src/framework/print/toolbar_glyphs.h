#pragma once
// The small navy pictures of the print windows' tool bars, drawn in one place
// so that every window shows the same picture for the same action.
#include <QColor>
#include <QIcon>
#include <QToolButton>

namespace talmo::framework {

enum class ToolbarGlyph {
    View,             // magnifying glass
    Printer,          // printer in outline
    PrinterWithSheet, // printer with a white sheet coming out
    Export,           // sheet with an arrow leaving it
    Save,             // diskette with its shutter and label
    Mail,             // envelope
    Exit,             // door with an arrow leaving it
    First,            // bar and two triangles pointing left
    Prior,            // triangle pointing left
    Next,             // triangle pointing right
    Last,             // two triangles pointing right and a bar
};

// The glyph drawn on a 16-unit grid and scaled to size pixels (also at twice
// that for dense screens); the pen width is in grid units. Navy on a light
// background, a light blue on a dark one; grey when disabled, with a grey
// caption, so a button that cannot be used looks so.
QIcon toolbarGlyph(ToolbarGlyph glyph, int size = 16, qreal penWidth = 1.5, const QColor& background = Qt::white);

// A flat tool-bar button with its glyph above its caption, packed so that a
// 16-pixel glyph and a one-line caption share a 26-pixel-high button.
class ToolbarButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    static constexpr int kGlyphSize = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The look of a tool-bar button: caption under its glyph (iconSize pixels),
// 65 x 26, flat, never taking the focus, the caption in bold navy of the
// window's font.
void styleToolbarButton(QToolButton* button, const QString& caption, const QString& hint, const QIcon& glyph,
                        int iconSize, const QFont& windowFont);

} // namespace talmo::framework
