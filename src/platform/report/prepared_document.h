#pragma once
// The prepared document: pages of draw commands in dots (1/720 inch) from
// the paper's top left corner. Page numbers and counts are filled in when a
// page is painted. Every device paints through paintPage().
#include "display_format.h"
#include "report_global.h"
#include "report_template.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace talmo::report {

struct TALMO_REPORT_API DrawCommand {
    enum Kind : quint8 { Text, Line, Rect, RoundRect, Ellipse, Picture, Check };
    enum Dynamic : quint8 { Static, PageNumber, PageCount, PageNofM };

    Kind kind = Text;
    Dynamic dynamic = Static;
    bool checked = false;
    quint8 lineStyle = 0; // LineStyle
    int flags = 0;        // Qt alignment and text flags
    QRectF rect;          // Text, shapes, pictures, check boxes
    QLineF line;          // Line
    QString text;         // Text (for PageNofM: the pattern with %1 and %2)
    QFont font;           // at the layout resolution
    QColor color;         // text, pen or line colour
    QColor fill;          // background or fill; invalid: none
    double penWidth = 0;  // dots
    double radius = 0;    // RoundRect, dots
    QImage image;         // Picture
    quint8 imageMode = 0; // 0 stretch, 1 keep aspect, 2 natural size
    bool imageCenter = true;
    QString objectName; // the template object that made it
    QString link;       // Text: what it opens on screen (ObjectLink), empty: nothing
    QString linkTip;
};

struct TALMO_REPORT_API PreparedPage {
    int number = 0; // 1-based
    std::vector<DrawCommand> commands;
};

// Paints one page (painter coordinates in dots). pageCount 0 = unknown.
TALMO_REPORT_API void paintPreparedPage(const PreparedPage& page, QPainter& painter, int pageCount);
// The text a command shows on its page.
TALMO_REPORT_API QString commandText(const DrawCommand& cmd, int pageNumber, int pageCount);

class TALMO_REPORT_API PreparedDocument {
public:
    PreparedDocument() = default;

    // Page size as printed, in dots; portrait paper size and orientation for devices.
    QSizeF pageSize() const { return pageSize_; }
    QSizeF paperSize() const { return paperSize_; }
    Orientation orientation() const { return orientation_; }
    Unit unit() const { return unit_; }
    const QString& documentName() const { return documentName_; }
    void setup(const Report& report);

    // Pages so far; count() is final once isComplete().
    int pageCount() const { return int(pages_.size()); }
    bool isComplete() const { return complete_; }
    bool wasCancelled() const { return cancelled_; }
    // Some page shows the page count: nothing is final before the end.
    bool needsPageCount() const { return needsCount_; }
    // Pages a viewer may show now.
    int readyPageCount() const { return complete_ || !needsCount_ ? pageCount() : 0; }
    const PreparedPage& page(int index) const { return pages_.at(size_t(index)); }

    void addPage(PreparedPage&& page) { pages_.push_back(std::move(page)); }
    void setComplete(bool cancelled);
    void clear();

    // Paints page index (0-based) in dots.
    void paintPage(int index, QPainter& painter) const;

    // Conversion of dots to the report's unit.
    double toUnit(double dots) const { return dots / dotsPerUnit(unit_); }
    QRectF toUnit(const QRectF& r) const;

    // Every command made by the named object: page index and command.
    struct Hit {
        int page;
        const DrawCommand* command;
        QString text;
    };
    std::vector<Hit> find(const QString& objectName) const;
    // All texts of a page in paint order.
    QStringList pageTexts(int index) const;
    // Every text command that contains the text (case-insensitive), in page
    // and paint order, over the first pageLimit pages (-1: all laid out).
    struct TextMatch {
        int page;
        QRectF rect;
    };
    std::vector<TextMatch> findText(const QString& text, int pageLimit = -1) const;

private:
    QSizeF pageSize_, paperSize_;
    Orientation orientation_ = Orientation::Portrait;
    Unit unit_ = Unit::Inch;
    QString documentName_;
    bool needsCount_ = false;
    bool complete_ = false;
    bool cancelled_ = false;
    std::vector<PreparedPage> pages_;
};

} // namespace talmo::report
