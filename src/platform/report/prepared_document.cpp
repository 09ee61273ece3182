/*
 * Paints prepared pages and searches their content. A layout run fills a PreparedDocument through
 * setup(), addPage() and setComplete(); a device then calls paintPage(), which hands one page's
 * commands to paintPreparedPage() in the order they were added, so later ones lie on top. Page
 * numbers and counts are not stored as finished text: commandText() works them out for painting
 * and for the text searches alike, so both see the same words. Until setComplete() the count is
 * passed on as 0, meaning unknown.
 */
#include "prepared_document.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talmo::report {

// The PageNofM pattern takes the page number first and the count second: "%1 / %2" on page 3 of 12
// gives "3 / 12", and "3 / ?" while the count is 0. A lone PageCount stays blank in that case.
QString commandText(const DrawCommand& cmd, int pageNumber, int pageCount) {
    switch (cmd.dynamic) {
    case DrawCommand::Static:
        return cmd.text;
    case DrawCommand::PageNumber:
        return QString::number(pageNumber);
    case DrawCommand::PageCount:
        return pageCount > 0 ? QString::number(pageCount) : QString();
    case DrawCommand::PageNofM:
        return cmd.text.arg(pageNumber).arg(pageCount > 0 ? QString::number(pageCount) : QStringLiteral("?"));
    }
    return cmd.text;
}

namespace {

Qt::PenStyle penStyle(quint8 style) {
    // A stored number that matches no case falls through to a solid line.
    switch (LineStyle(style)) {
    case LineStyle::Solid:
        return Qt::SolidLine;
    case LineStyle::Dotted:
        return Qt::DotLine;
    case LineStyle::Dashed:
        return Qt::DashLine;
    case LineStyle::DashDot:
        return Qt::DashDotLine;
    }
    return Qt::SolidLine;
}

void setupPen(QPainter& p, const DrawCommand& c) {
    // Qt draws a pen of width 0 as a line one pixel wide, so "no width" has to become NoPen.
    if (!c.color.isValid() || c.penWidth <= 0) {
        p.setPen(Qt::NoPen);
        return;
    }
    // Flat caps end a line exactly at its end points; square caps would add half the pen width at
    // both ends.
    QPen pen(c.color, c.penWidth, penStyle(c.lineStyle), Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
}

void paintPicture(QPainter& p, const DrawCommand& c) {
    if (c.image.isNull())
        return;
    QRectF target = c.rect;
    const QSizeF img = c.image.size();
    // Mode 1 scales until the first side meets the box: 200 x 100 pixels in a box of 1000 x 1000
    // dots become 1000 x 500. Mode 0 keeps the whole box as target.
    if (c.imageMode == 1) {
        QSizeF s = img.scaled(c.rect.size(), Qt::KeepAspectRatio);
        target = QRectF(c.rect.topLeft(), s);
    } else if (c.imageMode == 2) {
        // Natural size at the picture's own resolution (96 dpi when unset).
        const double dpm = c.image.dotsPerMeterX() > 0 ? c.image.dotsPerMeterX() : 96 / 0.0254;
        // Dots per pixel: at 96 dpi this is 720 / 96 = 7.5, so 96 pixels span 720 dots, one inch.
        const double scale = kDotsPerInch / (dpm * 0.0254);
        target = QRectF(c.rect.topLeft(), img * scale);
    }
    if (c.imageCenter && c.imageMode != 0)
        target.moveCenter(c.rect.center());
    p.drawImage(target, c.image);
}

void paintCheck(QPainter& p, const DrawCommand& c) {
    const QRectF r = c.rect;
    const double side = std::min(r.width(), r.height());
    QRectF box(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    // A twelfth of the side, but at least 5 dots: a side of 120 gives 10, a side of 48 gives 5
    // instead of 4.
    const double w = std::max(side / 12, 5.0);
    p.setBrush(Qt::NoBrush);
    // The fill only tells whether the box is drawn; its colour is not painted.
    if (c.fill.isValid()) // box drawn
        p.setPen(QPen(c.color, w));
    else
        p.setPen(Qt::NoPen);
    // Moved in by half the pen width, so the outer edge of the stroke stays within the square.
    if (c.fill.isValid())
        p.drawRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    if (c.checked) {
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
        tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.74);
        tick.lineTo(box.left() + side * 0.80, box.top() + side * 0.26);
        p.setPen(QPen(c.color, w * 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
}

} // namespace

// The caller's painter state is saved and restored. In between, current and pen remember what the
// last text command set, so runs of texts in one font and colour do not set them again.
void paintPreparedPage(const PreparedPage& page, QPainter& p, int pageCount) {
    p.save();
    QFont current;
    bool fontSet = false;
    QColor pen;
    for (const DrawCommand& c : page.commands) {
        switch (c.kind) {
        case DrawCommand::Text: {
            if (c.fill.isValid())
                p.fillRect(c.rect, c.fill);
            // isCopyOf() compares shared data, not attributes; an equal font built separately is
            // merely set once more.
            if (!fontSet || !c.font.isCopyOf(current)) {
                p.setFont(c.font);
                current = c.font;
                fontSet = true;
            }
            if (c.color != pen || p.pen().style() != Qt::SolidLine) {
                p.setPen(c.color);
                pen = c.color;
            }
            p.drawText(c.rect, c.flags,
                       c.dynamic == DrawCommand::Static ? c.text : commandText(c, page.number, pageCount));
            break;
        }
        case DrawCommand::Line:
            setupPen(p, c);
            // The shape has changed the painter's pen. Forgetting the remembered colour makes the
            // next text set its own pen again.
            pen = QColor();
            p.drawLine(c.line);
            break;
        case DrawCommand::Rect:
        case DrawCommand::RoundRect:
        case DrawCommand::Ellipse:
            setupPen(p, c);
            pen = QColor();
            p.setBrush(c.fill.isValid() ? QBrush(c.fill) : QBrush(Qt::NoBrush));
            if (c.kind == DrawCommand::Rect) {
                if (p.pen().style() == Qt::NoPen)
                    p.fillRect(c.rect, c.fill);
                else
                    p.drawRect(c.rect);
            } else if (c.kind == DrawCommand::RoundRect) {
                p.drawRoundedRect(c.rect, c.radius, c.radius);
            } else {
                p.drawEllipse(c.rect);
            }
            p.setBrush(Qt::NoBrush);
            break;
        case DrawCommand::Picture:
            // Drawing an image leaves the pen alone, so the remembered colour still holds here.
            paintPicture(p, c);
            break;
        case DrawCommand::Check:
            paintCheck(p, c);
            pen = QColor();
            break;
        }
    }
    p.restore();
}

// Starts the document over: pages and end flags are dropped, and the sizes are turned from the
// report's unit into dots. Pages added before this call are lost.
void PreparedDocument::setup(const Report& report) {
    const double dpu = report.dotsPerUnit();
    unit_ = report.unit();
    orientation_ = report.page().orientation;
    paperSize_ = report.page().paperSize * dpu;
    pageSize_ = report.orientedPaperSize() * dpu;
    documentName_ = report.documentName();
    needsCount_ = report.needsPageCount();
    complete_ = false;
    cancelled_ = false;
    pages_.clear();
}

// A cancelled document counts as complete too, so the pages it got become its page count.
void PreparedDocument::setComplete(bool cancelled) {
    complete_ = true;
    cancelled_ = cancelled;
}

void PreparedDocument::clear() {
    pages_.clear();
    complete_ = false;
    cancelled_ = false;
}

// page() uses at(), so an index out of range throws.
void PreparedDocument::paintPage(int index, QPainter& painter) const {
    paintPreparedPage(page(index), painter, complete_ ? pageCount() : 0);
}

QRectF PreparedDocument::toUnit(const QRectF& r) const {
    const double k = 1.0 / dotsPerUnit(unit_);
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// The hits point into the document's own pages and go stale once clear() or setup() drops these.
std::vector<PreparedDocument::Hit> PreparedDocument::find(const QString& objectName) const {
    std::vector<Hit> hits;
    const int total = complete_ ? pageCount() : 0;
    for (size_t i = 0; i < pages_.size(); ++i)
        for (const DrawCommand& c : pages_[i].commands)
            if (c.objectName.compare(objectName, Qt::CaseInsensitive) == 0)
                hits.push_back(
                    {int(i), &c, c.kind == DrawCommand::Text ? commandText(c, pages_[i].number, total) : QString()});
    return hits;
}

QStringList PreparedDocument::pageTexts(int index) const {
    QStringList out;
    const PreparedPage& pg = page(index);
    for (const DrawCommand& c : pg.commands)
        if (c.kind == DrawCommand::Text)
            out << commandText(c, pg.number, complete_ ? pageCount() : 0);
    return out;
}

std::vector<PreparedDocument::TextMatch> PreparedDocument::findText(const QString& text, int pageLimit) const {
    std::vector<TextMatch> out;
    // An empty string is contained in every text and would match all of them.
    if (text.isEmpty())
        return out;
    const int total = complete_ ? pageCount() : 0;
    const int pages = pageLimit < 0 ? pageCount() : std::min(pageLimit, pageCount());
    for (int i = 0; i < pages; ++i) {
        const PreparedPage& pg = page(i);
        for (const DrawCommand& c : pg.commands)
            if (c.kind == DrawCommand::Text && commandText(c, pg.number, total).contains(text, Qt::CaseInsensitive))
                out.push_back({i, c.rect});
    }
    return out;
}

} // namespace talmo::report
