/*
 * Paints two fixed-size pixmaps in code, a framed panel and an exclamation disc, from shared
 * colour constants. Later shapes cover earlier ones, so the drawing order matters.
 */
#include "erro_pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace talmo::framework {

namespace {
const QColor kFrameLight(0x93, 0xC9, 0xFF);
const QColor kFrameDark(0x00, 0x31, 0x62);
const QColor kBand(0x00, 0x80, 0xFF);
constexpr int kFrame = 5;
constexpr int kBandRight = 152;
} // namespace

QPixmap erroBackground() {
    const int w = 479;
    const int h = 209;
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    // Raised frame: light on the top and left edges, dark on the bottom and
    // right, meeting on the diagonal at the corners.
    for (int i = 0; i < kFrame; ++i) {
        // For i = 0 the light lines reach the corners (478,0) and (0,208); the dark ones start one
        // pixel in, at (478,1) and (1,208), so those corners stay light.
        p.setPen(kFrameLight);
        p.drawLine(i, i, w - 1 - i, i);
        p.drawLine(i, i, i, h - 1 - i);
        p.setPen(kFrameDark);
        p.drawLine(i + 1, h - 1 - i, w - 1 - i, h - 1 - i);
        p.drawLine(w - 1 - i, i + 1, w - 1 - i, h - 1 - i);
    }
    // A QRect built from two points includes both: x runs from 5 to 152 and y from 5 to 203, clear
    // of the frame.
    p.fillRect(QRect(QPoint(kFrame, kFrame), QPoint(kBandRight, h - 1 - kFrame)), kBand);

    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(26);
    f.setBold(true);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(kFrame + 10, kFrame + 10, kBandRight - kFrame - 20, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("TALMO"));
    return pixmap;
}

QPixmap erroExclamation() {
    QPixmap pixmap(48, 49);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kFrameDark);
    p.drawEllipse(QRectF(1, 1.5, 46, 46));
    p.setBrush(Qt::white);
    // The stroke narrows downwards; the dot sits below it.
    QPainterPath stroke;
    // Centred on x = 24 like the disc, 9 wide at the top and 5 at the bottom.
    stroke.moveTo(19.5, 9);
    stroke.lineTo(28.5, 9);
    stroke.lineTo(26.5, 31);
    stroke.lineTo(21.5, 31);
    stroke.closeSubpath();
    p.drawPath(stroke);
    p.drawEllipse(QRectF(19.5, 34, 9, 8));
    return pixmap;
}

} // namespace talmo::framework
