/*
 * Paints the toolbar pictures from vector strokes and gives the buttons their look. toolbarGlyph
 * turns one shape into an icon with normal and disabled pixmaps at two resolutions,
 * styleToolbarButton puts an icon, caption, font and colours on a button, and ToolbarButton paints
 * glyph and caption itself over the style's panel. The glyph colour is chosen from the background
 * passed in and fixed in the pixmaps, so an icon has to be built again when that background
 * changes.
 */
#include "toolbar_glyphs.h"

#include <QPainter>
#include <QPalette>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace talmo::framework {

namespace {

// Ink of a disabled button, on light and dark bars alike.
constexpr QRgb kDisabledInk = qRgb(140, 140, 140);

// Shapes are laid out on a 16 by 16 grid. With size 24 and ratio 2 the pixmap has 48 by 48 pixels,
// the painter works in 24 logical units and the scale of 1.5 maps the grid onto them. penWidth is
// scaled too: a width of 1 comes out 1.5 units wide.
QPixmap drawGlyph(ToolbarGlyph glyph, int size, qreal ratio, qreal penWidth, const QColor& background,
                  bool enabled) {
    QPixmap pm(int(size * ratio), int(size * ratio));
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    // Navy reads on white; on a dark theme's bars a light blue does.
    const QColor navy = !enabled                          ? QColor(kDisabledInk)
                        : background.lightness() < 128 ? QColor(150, 185, 255)
                                                       : QColor(0, 0, 128);
    p.setPen(QPen(navy, penWidth));
    // x is the left edge of an arrowhead 5 wide and 10 high, whichever way it points. It is filled
    // without an outline, so penWidth does not affect it.
    auto triangle = [&](double x, bool left) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 5, 3);
            path.lineTo(x, 8);
            path.lineTo(x + 5, 13);
        } else {
            path.moveTo(x, 3);
            path.lineTo(x + 5, 8);
            path.lineTo(x, 13);
        }
        path.closeSubpath();
        p.fillPath(path, navy);
    };
    switch (glyph) {
    case ToolbarGlyph::View:
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.drawLine(QPointF(9, 9), QPointF(14, 14));
        break;
    case ToolbarGlyph::Printer:
    case ToolbarGlyph::PrinterWithSheet:
        p.drawRect(QRectF(4, 1.5, 8, 4));
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        // The fill hides the body's lower edge at y 11.5 where the sheet, starting at y 10, covers
        // it. The outline is drawn afterwards so that the fill cannot cut into it.
        if (glyph == ToolbarGlyph::PrinterWithSheet)
            p.fillRect(QRectF(4, 10, 8, 4.5), Qt::white);
        p.drawRect(QRectF(4, 10, 8, 4.5));
        break;
    case ToolbarGlyph::Export:
        p.drawRect(QRectF(2, 1.5, 9, 13));
        p.drawLine(QPointF(7, 8), QPointF(15, 8));
        p.drawLine(QPointF(12, 5), QPointF(15, 8));
        p.drawLine(QPointF(12, 11), QPointF(15, 8));
        break;
    // The braces limit the scope of body; without them the later case labels would jump past its
    // initialization, which C++ rejects.
    case ToolbarGlyph::Save: {
        QPainterPath body;
        body.moveTo(1.5, 1.5);
        body.lineTo(12, 1.5);
        body.lineTo(14.5, 4);
        body.lineTo(14.5, 14.5);
        body.lineTo(1.5, 14.5);
        body.closeSubpath();
        p.drawPath(body);
        p.drawRect(QRectF(4.5, 1.5, 6.5, 4));         // shutter
        p.fillRect(QRectF(8.5, 2.5, 1.5, 2.5), navy); // its window
        p.drawRect(QRectF(4, 9, 8, 5.5));             // label
        break;
    }
    case ToolbarGlyph::Mail:
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
        break;
    case ToolbarGlyph::Exit:
        p.drawRect(QRectF(3, 1.5, 8, 13));
        p.drawLine(QPointF(8, 8), QPointF(15, 8));
        p.drawLine(QPointF(13, 6), QPointF(15, 8));
        p.drawLine(QPointF(13, 10), QPointF(15, 8));
        break;
    case ToolbarGlyph::First:
        p.fillRect(QRectF(3, 3, 1.8, 10), navy);
        triangle(5.5, true);
        triangle(10, true);
        break;
    case ToolbarGlyph::Prior:
        triangle(5.5, true);
        break;
    case ToolbarGlyph::Next:
        triangle(5.5, false);
        break;
    case ToolbarGlyph::Last:
        triangle(1, false);
        triangle(5.5, false);
        p.fillRect(QRectF(11.2, 3, 1.8, 10), navy);
        break;
    }
    return pm;
}

} // namespace

QIcon toolbarGlyph(ToolbarGlyph glyph, int size, qreal penWidth, const QColor& background) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(drawGlyph(glyph, size, ratio, penWidth, background, true));
        // Without a disabled pixmap Qt would derive a greyed one from the normal picture instead
        // of using kDisabledInk.
        icon.addPixmap(drawGlyph(glyph, size, ratio, penWidth, background, false), QIcon::Disabled);
    }
    return icon;
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The style draws the flat panel (hover, pressed); glyph and caption are ours.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap glyph = icon().pixmap(QSize(kGlyphSize, kGlyphSize), devicePixelRatio(), mode);
    const int shift = isDown() ? 1 : 0;
    p.drawPixmap((width() - kGlyphSize) / 2 + shift, shift, glyph);
    // The caption's top overlaps the glyph's empty bottom row, so both fit.
    const QRect caption(shift, kGlyphSize - 3 + shift, width(), height() - kGlyphSize + 3);
    // Both flags strip the & from the caption and differ only in underlining the shortcut letter;
    // with neither, the & itself would be drawn.
    const int mnemonic =
        style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    p.drawItemText(caption, Qt::AlignHCenter | Qt::AlignTop | mnemonic, palette(), isEnabled(), text(),
                   QPalette::ButtonText);
}

void styleToolbarButton(QToolButton* button, const QString& caption, const QString& hint, const QIcon& glyph,
                        int iconSize, const QFont& windowFont) {
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(glyph);
    // ToolbarButton paints its glyph at kGlyphSize whatever is set here; this size and the
    // text-under-icon style shape the drawing of a plain QToolButton.
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(65, 26);
    button->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    QFont f = windowFont;
    f.setBold(true);
    button->setFont(f);
    QPalette pal = button->palette();
    // Active and Inactive get the same colour so that the caption does not change when the window
    // loses activation.
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(kDisabledInk));
    button->setPalette(pal);
}

} // namespace talmo::framework
