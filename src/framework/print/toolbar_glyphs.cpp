#include "toolbar_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace talmo::framework {

QIcon toolbarGlyph(ToolbarGlyph glyph, int size, qreal penWidth) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    const QColor navy(0, 0, 128);
    p.setPen(QPen(navy, penWidth));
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
    return QIcon(pm);
}

} // namespace talmo::framework
