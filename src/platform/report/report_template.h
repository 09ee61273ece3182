#pragma once
// The report template: page settings, bands, groups, child reports and the
// printable objects. Positions and sizes are in the report's unit, measured
// from the band's top left corner (left from the page margin). Everything
// can be changed between generations and by before-print events.
#include "display_format.h"
#include "report_global.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talmo::report {

class Band;
class DataCursor;
class Group;
class Report;
class ReportBody;
class ReportObject;

enum class ObjectKind { Label, DBText, DBMemo, SystemVariable, DBCalc, Line, Shape, Image, CheckBox, SubReport };

// What a text object's value opens on screen (a double click, or Enter on the
// link the keyboard reached). The generator writes the target with the values
// of the key fields at the row laid out into the draw command's link
// ("target;FIELD=value;..." , a null value empty; see linkParts). Printers and
// PDF files ignore it.
struct ObjectLink {
    QString target; // empty: no link
    QStringList keyFields;
    QString tip; // what a double click opens, for the pointer's tool tip
};

class TALMO_REPORT_API ReportObject {
public:
    virtual ~ReportObject();
    ReportObject(const ReportObject&) = delete;
    ReportObject& operator=(const ReportObject&) = delete;

    ObjectKind kind() const { return kind_; }
    const QString& name() const { return name_; }
    Band* band() const { return band_; }

    double left() const { return left_; }
    double top() const { return top_; }
    double width() const { return width_; }
    double height() const { return height_; }
    bool isVisible() const { return visible_; }
    void setLeft(double v) { left_ = v; }
    void setTop(double v) { top_ = v; }
    void setWidth(double v) { width_ = v; }
    void setHeight(double v) { height_ = v; }
    void setGeometry(double left, double top, double width, double height);
    void setVisible(bool v) { visible_ = v; }

    // Moves down by the growth of another object of the same band printed
    // above it (for child reports: stacks below the sibling).
    ReportObject* shiftRelativeTo() const { return shiftRelativeTo_; }
    void setShiftRelativeTo(ReportObject* o) { shiftRelativeTo_ = o; }

    // Free use of the application (a layout may keep a flag here).
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    const ObjectLink& link() const { return link_; }
    void setLink(ObjectLink link) { link_ = std::move(link); }

    // Runs each time the object is about to be laid out; it may change the
    // object (visibility, position, text...).
    void setBeforePrint(std::function<void(ReportObject&)> f) { beforePrint_ = std::move(f); }
    const std::function<void(ReportObject&)>& beforePrint() const { return beforePrint_; }

protected:
    ReportObject(ObjectKind kind, QString name) : kind_(kind), name_(std::move(name)) {}

private:
    friend class Band;
    ObjectKind kind_;
    QString name_;
    Band* band_ = nullptr;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    int tag_ = 0;
    ReportObject* shiftRelativeTo_ = nullptr;
    std::function<void(ReportObject&)> beforePrint_;
    ObjectLink link_;
};

// Common text settings. Alignment is horizontal; text starts at the top.
class TALMO_REPORT_API TextObject : public ReportObject {
public:
    QFont font() const { return font_; }
    void setFont(const QFont& f);
    void setFont(const QString& family, double pointSize, bool bold = false, bool italic = false);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor& c) { color_ = c; }
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a) { alignment_ = a & Qt::AlignHorizontal_Mask; }
    // Transparent objects draw no background.
    bool isTransparent() const { return transparent_; }
    void setTransparent(bool t) { transparent_ = t; }
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& c) { background_ = c; }
    // Width follows the text: the edge opposite the alignment moves; a box
    // of no width starts at left.
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool a) { autoSize_ = a; }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool w) { wordWrap_ = w; }
    // Height grows to show every wrapped line.
    bool stretch() const { return stretch_; }
    void setStretch(bool s) { stretch_ = s; }

    // Font at the layout resolution (pixel size in dots); cached.
    const QFont& layoutFont() const;

protected:
    TextObject(ObjectKind kind, QString name);

private:
    QFont font_;
    QColor color_ = Qt::black;
    QColor background_ = Qt::white;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool transparent_ = true;
    bool autoSize_ = false;
    bool wordWrap_ = false;
    bool stretch_ = false;
    mutable QFont layoutFont_;
    mutable bool layoutFontValid_ = false;
};

class TALMO_REPORT_API Label : public TextObject {
public:
    explicit Label(QString name) : TextObject(ObjectKind::Label, std::move(name)) {}
    const QString& text() const { return text_; }
    void setText(const QString& t) { text_ = t; }

private:
    QString text_;
};

// Value of a field of a pipeline.
class TALMO_REPORT_API DBText : public TextObject {
public:
    explicit DBText(QString name) : DBText(ObjectKind::DBText, std::move(name)) {}
    const QString& pipeline() const { return pipeline_; }
    const QString& field() const { return field_; }
    void setDataField(const QString& pipeline, const QString& field);
    const QString& displayFormat() const { return format_; }
    void setDisplayFormat(const QString& f) { format_ = f; }
    bool blankWhenZero() const { return blankWhenZero_; }
    void setBlankWhenZero(bool b) { blankWhenZero_ = b; }

protected:
    DBText(ObjectKind kind, QString name) : TextObject(kind, std::move(name)) {}

private:
    QString pipeline_, field_, format_;
    bool blankWhenZero_ = false;
};

// A field's text that wraps and stretches the band.
class TALMO_REPORT_API DBMemo : public DBText {
public:
    explicit DBMemo(QString name);
};

enum class CalcType { Sum, Count, Minimum, Maximum, Average };

// A running calculation over the rows of its band's child report or report.
// Reset at the start of the list, or at each start of resetGroup().
class TALMO_REPORT_API DBCalc : public DBText {
public:
    explicit DBCalc(QString name) : DBText(ObjectKind::DBCalc, std::move(name)) {}
    CalcType calcType() const { return calc_; }
    void setCalcType(CalcType c) { calc_ = c; }
    Group* resetGroup() const { return resetGroup_; }
    void setResetGroup(Group* g) { resetGroup_ = g; }
    // Current value (valid during and after a generation).
    QVariant value() const;

    // Generation state.
    void reset();
    void accumulate(const QVariant& v);

private:
    CalcType calc_ = CalcType::Sum;
    Group* resetGroup_ = nullptr;
    double sum_ = 0;
    long long count_ = 0;
    std::optional<double> min_, max_;
};

enum class SystemVariableType { PrintDateTime, PrintDate, PrintTime, PageNumber, PageCount, PageNofM };

class TALMO_REPORT_API SystemVariable : public TextObject {
public:
    explicit SystemVariable(QString name) : TextObject(ObjectKind::SystemVariable, std::move(name)) {}
    SystemVariableType variable() const { return var_; }
    void setVariable(SystemVariableType v) { var_ = v; }
    // Date-time pattern ("dd/mm/yyyy hh:nn"); for PageNofM the text with %1
    // (page) and %2 (count), by default the report locale's pageOfPages.
    const QString& displayFormat() const { return format_; }
    void setDisplayFormat(const QString& f) { format_ = f; }
    bool needsPageCount() const {
        return var_ == SystemVariableType::PageCount || var_ == SystemVariableType::PageNofM;
    }

private:
    SystemVariableType var_ = SystemVariableType::PrintDateTime;
    QString format_;
};

enum class LinePosition { Top, Bottom, Left, Right };
enum class LineStyle { Solid, Dotted, Dashed, DashDot };

// A rule along one edge of its box: Top/Bottom are horizontal, Left/Right vertical.
class TALMO_REPORT_API Line : public ReportObject {
public:
    explicit Line(QString name) : ReportObject(ObjectKind::Line, std::move(name)) {}
    LinePosition position() const { return position_; }
    void setPosition(LinePosition p) { position_ = p; }
    bool isVertical() const { return position_ == LinePosition::Left || position_ == LinePosition::Right; }
    LineStyle style() const { return style_; }
    void setStyle(LineStyle s) { style_ = s; }
    // In points.
    double weight() const { return weight_; }
    void setWeight(double w) { weight_ = w; }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }

private:
    LinePosition position_ = LinePosition::Top;
    LineStyle style_ = LineStyle::Solid;
    double weight_ = 0.75;
    QColor color_ = Qt::black;
};

enum class ShapeType { Rectangle, RoundRect, Ellipse };

class TALMO_REPORT_API Shape : public ReportObject {
public:
    explicit Shape(QString name) : ReportObject(ObjectKind::Shape, std::move(name)) {}
    ShapeType shapeType() const { return type_; }
    void setShapeType(ShapeType t) { type_ = t; }
    // Invalid colour: no fill.
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& c) { fill_ = c; }
    // Invalid colour or zero width: no border. Width in points.
    QColor penColor() const { return pen_; }
    double penWidth() const { return penWidth_; }
    void setPen(const QColor& c, double widthPt = 0.75) {
        pen_ = c;
        penWidth_ = widthPt;
    }
    // Corner radius of a round rectangle, in the report's unit.
    double cornerRadius() const { return radius_; }
    void setCornerRadius(double r) { radius_ = r; }

private:
    ShapeType type_ = ShapeType::Rectangle;
    QColor fill_ = Qt::white;
    QColor pen_ = Qt::black;
    double penWidth_ = 0.75;
    double radius_ = 0.05;
};

class TALMO_REPORT_API Image : public ReportObject {
public:
    explicit Image(QString name) : ReportObject(ObjectKind::Image, std::move(name)) {}
    const QImage& picture() const { return image_; }
    void setPicture(const QImage& i) { image_ = i; }
    void setPicture(const QPixmap& p) { image_ = p.toImage(); }
    void clearPicture() { image_ = QImage(); }
    // Stretch fills the box; with keepAspect it fits inside it.
    bool stretch() const { return stretch_; }
    void setStretch(bool s) { stretch_ = s; }
    bool keepAspect() const { return keepAspect_; }
    void setKeepAspect(bool k) { keepAspect_ = k; }
    bool center() const { return center_; }
    void setCenter(bool c) { center_ = c; }

private:
    QImage image_;
    bool stretch_ = true;
    bool keepAspect_ = false;
    bool center_ = true;
};

class TALMO_REPORT_API CheckBox : public ReportObject {
public:
    explicit CheckBox(QString name) : ReportObject(ObjectKind::CheckBox, std::move(name)) {}
    bool isChecked() const { return checked_; }
    void setChecked(bool c) { checked_ = c; }
    QColor color() const { return color_; }
    void setColor(const QColor& c) { color_ = c; }
    bool showBox() const { return box_; }
    void setShowBox(bool b) { box_ = b; }

private:
    bool checked_ = false;
    QColor color_ = Qt::black;
    bool box_ = true;
};

enum class BandType { PageHeader, PageFooter, Title, Detail, Summary, GroupHeader, GroupFooter };

class TALMO_REPORT_API Band {
public:
    Band(BandType type, ReportBody* body, Group* group = nullptr);
    ~Band();
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandType type() const { return type_; }
    ReportBody* body() const { return body_; }
    Group* group() const { return group_; }
    const QString& name() const { return name_; }
    void setName(const QString& n) { name_ = n; }

    double height() const { return height_; }
    void setHeight(double h) { height_ = h; }
    // Grows with stretching content (and with the child reports it holds).
    bool stretch() const { return stretch_; }
    void setStretch(bool s) { stretch_ = s; }
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    // Page header and footer only.
    bool printOnFirstPage() const { return onFirst_; }
    void setPrintOnFirstPage(bool b) { onFirst_ = b; }
    bool printOnLastPage() const { return onLast_; }
    void setPrintOnLastPage(bool b) { onLast_ = b; }

    // Detail only: every second line gets this background.
    bool alternateShading() const { return shading_; }
    void setAlternateShading(bool on, const QColor& color = QColor(192, 192, 192));
    QColor shadeColor() const { return shadeColor_; }

    void setBeforePrint(std::function<void(Band&)> f) { beforePrint_ = std::move(f); }
    const std::function<void(Band&)>& beforePrint() const { return beforePrint_; }

    template <class T>
    T* add(const QString& name) {
        auto obj = std::make_unique<T>(name);
        T* raw = obj.get();
        adopt(std::move(obj));
        return raw;
    }
    // Adds a child report printed inside this band.
    class SubReport* addSubReport(const QString& name);
    void adopt(std::unique_ptr<ReportObject> obj);

    const std::vector<std::unique_ptr<ReportObject>>& objects() const { return objects_; }
    ReportObject* findObject(const QString& name) const;

private:
    BandType type_;
    ReportBody* body_;
    Group* group_;
    QString name_;
    double height_ = 0;
    bool stretch_ = false;
    bool visible_ = true;
    bool onFirst_ = true;
    bool onLast_ = true;
    bool shading_ = false;
    QColor shadeColor_ = QColor(192, 192, 192);
    std::function<void(Band&)> beforePrint_;
    std::vector<std::unique_ptr<ReportObject>> objects_;
};

// A group of rows of its report's pipeline that share the break field's
// value. Without a break pipeline or field it never breaks: one group
// around the whole list.
class TALMO_REPORT_API Group {
public:
    Group(QString name, ReportBody* body);
    ~Group();
    const QString& name() const { return name_; }
    ReportBody* body() const { return body_; }
    Band& header() { return *header_; }
    Band& footer() { return *footer_; }
    const Band& header() const { return *header_; }
    const Band& footer() const { return *footer_; }

    const QString& breakPipeline() const { return breakPipeline_; }
    const QString& breakField() const { return breakField_; }
    void setBreakField(const QString& pipeline, const QString& field);
    bool breaks() const { return !breakPipeline_.isEmpty() && !breakField_.isEmpty(); }

    // Starts the group on a new page when it would not fit on this one.
    bool keepTogether() const { return keepTogether_; }
    void setKeepTogether(bool k) { keepTogether_ = k; }
    // Prints the header again at the top of each page the group goes on to.
    bool reprintHeader() const { return reprint_; }
    void setReprintHeader(bool r) { reprint_ = r; }
    bool newPageOnBreak() const { return newPage_; }
    void setNewPageOnBreak(bool n) { newPage_ = n; }

private:
    QString name_;
    ReportBody* body_;
    QString breakPipeline_, breakField_;
    bool keepTogether_ = false;
    bool reprint_ = true;
    bool newPage_ = false;
    std::unique_ptr<Band> header_, footer_;
};

// The bands and groups that walk one pipeline: the main report, or a child
// report printed inside a band of its parent.
class TALMO_REPORT_API ReportBody {
public:
    explicit ReportBody(Report* root);
    virtual ~ReportBody();
    ReportBody(const ReportBody&) = delete;
    ReportBody& operator=(const ReportBody&) = delete;

    Report* root() const { return root_; }
    const QString& name() const { return name_; }
    void setName(const QString& n) { name_ = n; }
    // Without a pipeline the detail band prints once.
    const QString& pipeline() const { return pipeline_; }
    void setPipeline(const QString& p) { pipeline_ = p; }

    Band& title() { return *title_; }
    Band& detail() { return *detail_; }
    Band& summary() { return *summary_; }

    // Groups from the outermost to the innermost.
    Group& addGroup(const QString& name);
    const std::vector<std::unique_ptr<Group>>& groups() const { return groups_; }

    // Bands of this body, in print order (groups outer to inner).
    std::vector<Band*> bands() const;

    ReportObject* findObject(const QString& name) const;
    Band* findBand(const QString& name) const;
    Group* findGroup(const QString& name) const;

protected:
    Report* root_;

private:
    QString name_, pipeline_;
    std::unique_ptr<Band> title_, detail_, summary_;
    std::vector<std::unique_ptr<Group>> groups_;
};

class TALMO_REPORT_API SubReport : public ReportObject {
public:
    SubReport(QString name, Report* root);
    ~SubReport() override;
    ReportBody& child() { return *child_; }
    const ReportBody& child() const { return *child_; }

private:
    std::unique_ptr<ReportBody> child_;
};

enum class Orientation { Portrait, Landscape };
enum class PaperSize { Letter, A4, Custom };

struct TALMO_REPORT_API PageSetup {
    PaperSize paper = PaperSize::Letter;
    // Portrait width and height, in the report's unit.
    QSizeF paperSize{8.5, 11.0};
    Orientation orientation = Orientation::Portrait;
    // Left, top, right, bottom, in the report's unit.
    QMarginsF margins{0.25, 0.25, 0.25, 0.25};
};

class TALMO_REPORT_API Report : public ReportBody {
public:
    Report();
    ~Report() override;

    // Changes the unit that every stored value is read in (no conversion).
    Unit unit() const { return unit_; }
    void setUnit(Unit u) { unit_ = u; }
    double dotsPerUnit() const { return talmo::report::dotsPerUnit(unit_); }

    PageSetup& page() { return page_; }
    const PageSetup& page() const { return page_; }
    // Sets the paper size of a known kind in the current unit.
    void setPaper(PaperSize paper, Orientation orientation);
    void setMargins(double left, double top, double right, double bottom) {
        page_.margins = {left, top, right, bottom};
    }
    // Page size as printed (orientation applied), in the report's unit.
    QSizeF orientedPaperSize() const;
    double printableWidth() const;

    Band& pageHeader() { return *pageHeader_; }
    Band& pageFooter() { return *pageFooter_; }

    const ReportLocale& locale() const { return locale_; }
    void setLocale(const ReportLocale& l) { locale_ = l; }

    const QString& documentName() const { return documentName_; }
    void setDocumentName(const QString& n) { documentName_ = n; }

    // Named pipelines (names without regard to case). Not owned.
    void addPipeline(const QString& name, DataCursor* cursor);
    DataCursor* pipelineCursor(const QString& name) const;
    std::vector<DataCursor*> pipelineCursors() const;

    // Date-time shown by print date/time variables; current time when unset.
    void setPrintDateTime(const QDateTime& dt) { printDateTime_ = dt; }
    const QDateTime& printDateTime() const { return printDateTime_; }

    // Runs at the start of every generation.
    void setBeforePrint(std::function<void(Report&)> f) { beforePrint_ = std::move(f); }
    const std::function<void(Report&)>& beforePrint() const { return beforePrint_; }

    // What the screen does with a link the user opens (an object's link as
    // laid out, see ObjectLink); without a handler links are not offered.
    using LinkHandler = std::function<void(const QString& link)>;
    void setLinkHandler(LinkHandler h) { linkHandler_ = std::move(h); }
    const LinkHandler& linkHandler() const { return linkHandler_; }

    // Anything named so, in every band and child report.
    ReportObject* findObject(const QString& name) const;
    Band* findBand(const QString& name) const;
    Group* findGroup(const QString& name) const;
    template <class T>
    T* object(const QString& name) const {
        return dynamic_cast<T*>(findObject(name));
    }

    // True when some object shows the page count (pages then wait for the end).
    bool needsPageCount() const;

    // Printed objects the viewer's outline lists besides group headings: the
    // object, its nesting level, and the entry's text (%1: the printed text;
    // empty: the printed text itself). An entry printed on every detail row
    // (a family column) holds the deeper entries of its own rows only.
    struct OutlineEntry {
        QString object;
        int level = 0;
        QString text;
        bool eachRow = false;
    };
    const std::vector<OutlineEntry>& outlineEntries() const { return outlineEntries_; }
    void setOutlineEntries(std::vector<OutlineEntry> entries) { outlineEntries_ = std::move(entries); }

private:
    std::vector<OutlineEntry> outlineEntries_;
    Unit unit_ = Unit::Inch;
    PageSetup page_;
    std::unique_ptr<Band> pageHeader_, pageFooter_;
    ReportLocale locale_;
    QString documentName_ = QStringLiteral("Report");
    std::vector<std::pair<QString, DataCursor*>> pipelines_;
    QDateTime printDateTime_;
    std::function<void(Report&)> beforePrint_;
    LinkHandler linkHandler_;
};

// A laid-out link split into its target and key values ("RECEITAS_VENDAS",
// {CODIGO_FAMILIA: "1", ...}); a null key value is an empty text.
struct TALMO_REPORT_API LinkParts {
    QString target;
    std::vector<std::pair<QString, QString>> keys;
    QString value(const QString& key) const;
};
TALMO_REPORT_API LinkParts linkParts(const QString& link);
TALMO_REPORT_API QString linkText(const QString& target, const std::vector<std::pair<QString, QString>>& keys);

} // namespace talmo::report
