/*
 * Builds and searches the tree that a report is made of, where bodies own bands and groups, bands
 * own objects, and a child report inside a band holds a further body. Back pointers to the band,
 * body, group and root are set while the tree is built, so a node can reach its owner. Lookups by
 * name and the page count test walk down that tree by recursion through the child reports. The
 * rest keeps state for a generation, such as the cached layout font and the running totals, and
 * turns links into text and back.
 */
#include "report_template.h"

#include "data_cursor.h"

#include <QFont>
#include <QUrl>
#include <cmath>
#include <limits>

namespace talmo::report {

// The static local runs the lambda on the first call and later calls do nothing, so callers may
// call this as often as they like without adding the substitutions twice.
void installFontSubstitutions() {
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    (void)done;
}

// ---- objects

ReportObject::~ReportObject() = default;

void ReportObject::setGeometry(double left, double top, double width, double height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

TextObject::TextObject(ObjectKind kind, QString name) : ReportObject(kind, std::move(name)) {
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSizeF(10);
}

// Drops the cached layout font, which layoutFont() rebuilds on its next call. The overload below
// ends here for the same reason.
void TextObject::setFont(const QFont& f) {
    font_ = f;
    layoutFontValid_ = false;
}

void TextObject::setFont(const QString& family, double pointSize, bool bold, bool italic) {
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    setFont(f);
}

const QFont& TextObject::layoutFont() const {
    if (!layoutFontValid_) {
        // The substitutions must be known before the font is used for measuring, or a missing
        // family could resolve to another one with different widths.
        installFontSubstitutions();
        layoutFont_ = font_;
        double pt = font_.pointSizeF();
        // A QFont sized in pixels reports a point size of -1. Its pixels are then read at 96 per
        // inch, so 16 pixels become 12 points; with neither size set, 10 points are used.
        if (pt <= 0)
            pt = font_.pixelSize() > 0 ? font_.pixelSize() * 72.0 / 96.0 : 10.0;
        // Rounds to whole dots and keeps at least 1, since QFont refuses a pixel size of zero or
        // less.
        layoutFont_.setPixelSize(std::max(1, int(std::lround(pt * kDotsPerInch / 72.0))));
        // Linear advances: the same widths at every zoom and on every device.
        layoutFont_.setHintingPreference(QFont::PreferNoHinting);
        layoutFontValid_ = true;
    }
    return layoutFont_;
}

void DBText::setDataField(const QString& pipeline, const QString& field) {
    pipeline_ = pipeline;
    field_ = field;
}

DBMemo::DBMemo(QString name) : DBText(ObjectKind::DBMemo, std::move(name)) {
    setWordWrap(true);
    setStretch(true);
}

// With no values accumulated, Sum and Count give 0, while Minimum, Maximum and Average give an
// invalid QVariant; for Average this also avoids dividing by zero.
QVariant DBCalc::value() const {
    switch (calc_) {
    case CalcType::Sum:
        return sum_;
    case CalcType::Count:
        return count_;
    case CalcType::Minimum:
        return min_ ? QVariant(*min_) : QVariant();
    case CalcType::Maximum:
        return max_ ? QVariant(*max_) : QVariant();
    case CalcType::Average:
        return count_ ? QVariant(sum_ / double(count_)) : QVariant();
    }
    return {};
}

void DBCalc::reset() {
    sum_ = 0;
    count_ = 0;
    min_.reset();
    max_.reset();
}

// Takes one row's value. For the rows 4, null and 10, Sum gives 14, Average 7 and Count 3.
void DBCalc::accumulate(const QVariant& v) {
    // Count comes before the null check because it counts rows, whatever their value is.
    if (calc_ == CalcType::Count) {
        ++count_;
        return;
    }
    if (!v.isValid() || v.isNull())
        return;
    // Text that does not convert to a number is skipped like a null, so it does not enter the
    // divisor of the average.
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return;
    sum_ += d;
    ++count_;
    if (!min_ || d < *min_)
        min_ = d;
    if (!max_ || d > *max_)
        max_ = d;
}

// ---- bands and groups

Band::Band(BandType type, ReportBody* body, Group* group) : type_(type), body_(body), group_(group) {}
Band::~Band() = default;

void Band::setAlternateShading(bool on, const QColor& color) {
    shading_ = on;
    shadeColor_ = color;
}

// Takes ownership and sets the back pointer. Objects are held by pointer, so a raw pointer given
// out earlier stays valid when the vector grows.
void Band::adopt(std::unique_ptr<ReportObject> obj) {
    obj->band_ = this;
    objects_.push_back(std::move(obj));
}

SubReport* Band::addSubReport(const QString& name) {
    // Built here and not through add(), because a child report also needs the root report for its
    // body.
    auto sub = std::make_unique<SubReport>(name, body_->root());
    SubReport* raw = sub.get();
    adopt(std::move(sub));
    return raw;
}

// Searches depth first in the order of insertion. A child report's own name is tested before its
// contents, and the first match wins.
ReportObject* Band::findObject(const QString& name) const {
    for (const auto& o : objects_) {
        if (o->name().compare(name, Qt::CaseInsensitive) == 0)
            return o.get();
        if (o->kind() == ObjectKind::SubReport)
            if (auto* found = static_cast<SubReport*>(o.get())->child().findObject(name))
                return found;
    }
    return nullptr;
}

Group::Group(QString name, ReportBody* body)
    : name_(std::move(name)), body_(body), header_(std::make_unique<Band>(BandType::GroupHeader, body, this)),
      footer_(std::make_unique<Band>(BandType::GroupFooter, body, this)) {}
Group::~Group() = default;

void Group::setBreakField(const QString& pipeline, const QString& field) {
    breakPipeline_ = pipeline;
    breakField_ = field;
}

// ---- bodies

ReportBody::ReportBody(Report* root)
    : root_(root), title_(std::make_unique<Band>(BandType::Title, this)),
      detail_(std::make_unique<Band>(BandType::Detail, this)),
      summary_(std::make_unique<Band>(BandType::Summary, this)) {}
ReportBody::~ReportBody() = default;

// The order of calls sets the nesting, the first group being the outermost. The returned reference
// stays valid when more groups are added.
Group& ReportBody::addGroup(const QString& name) {
    groups_.push_back(std::make_unique<Group>(name, this));
    return *groups_.back();
}

// For groups A and B added in that order: title, A header, B header, detail, B footer, A footer,
// summary. The page header and footer belong to Report and are not in the list.
std::vector<Band*> ReportBody::bands() const {
    std::vector<Band*> out{title_.get()};
    for (const auto& g : groups_)
        out.push_back(&g->header());
    out.push_back(detail_.get());
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
        out.push_back(&(*it)->footer());
    out.push_back(summary_.get());
    return out;
}

ReportObject* ReportBody::findObject(const QString& name) const {
    for (Band* b : bands())
        if (auto* o = b->findObject(name))
            return o;
    return nullptr;
}

Band* ReportBody::findBand(const QString& name) const {
    for (Band* b : bands()) {
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
        for (const auto& o : b->objects())
            if (o->kind() == ObjectKind::SubReport)
                if (Band* found = static_cast<SubReport*>(o.get())->child().findBand(name))
                    return found;
    }
    return nullptr;
}

// This body's own groups are tested before those of child reports, so an outer group wins over a
// nested one of the same name.
Group* ReportBody::findGroup(const QString& name) const {
    for (const auto& g : groups_)
        if (g->name().compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    for (Band* b : bands())
        for (const auto& o : b->objects())
            if (o->kind() == ObjectKind::SubReport)
                if (Group* found = static_cast<SubReport*>(o.get())->child().findGroup(name))
                    return found;
    return nullptr;
}

SubReport::SubReport(QString name, Report* root)
    : ReportObject(ObjectKind::SubReport, std::move(name)), child_(std::make_unique<ReportBody>(root)) {
    // Reads the name back from the base class, because the parameter of the same name has already
    // been moved from.
    child_->setName(this->name());
}
SubReport::~SubReport() = default;

// ---- report

Report::Report()
    : ReportBody(this), pageHeader_(std::make_unique<Band>(BandType::PageHeader, this)),
      pageFooter_(std::make_unique<Band>(BandType::PageFooter, this)) {}
Report::~Report() = default;

// Set the unit before calling this, as the stored size is not converted later. Letter in inches
// gives 215.9 / 25.4 = 8.5 by 11. Custom leaves the stored size as it is.
void Report::setPaper(PaperSize paper, Orientation orientation) {
    page_.paper = paper;
    page_.orientation = orientation;
    const double mm = unit_ == Unit::Inch ? 1.0 / 25.4 : 1.0;
    if (paper == PaperSize::Letter)
        page_.paperSize = QSizeF(215.9 * mm, 279.4 * mm);
    else if (paper == PaperSize::A4)
        page_.paperSize = QSizeF(210.0 * mm, 297.0 * mm);
}

QSizeF Report::orientedPaperSize() const {
    // The stored size stays in portrait form and is swapped on reading, so changing the
    // orientation never touches it.
    const QSizeF s = page_.paperSize;
    return page_.orientation == Orientation::Landscape ? QSizeF(s.height(), s.width()) : s;
}

double Report::printableWidth() const {
    return orientedPaperSize().width() - page_.margins.left() - page_.margins.right();
}

void Report::addPipeline(const QString& name, DataCursor* cursor) {
    for (auto& p : pipelines_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            // A known name gets the new cursor in place, keeping its position and its first
            // spelling.
            p.second = cursor;
            return;
        }
    pipelines_.emplace_back(name, cursor);
}

DataCursor* Report::pipelineCursor(const QString& name) const {
    for (const auto& p : pipelines_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return nullptr;
}

std::vector<DataCursor*> Report::pipelineCursors() const {
    std::vector<DataCursor*> out;
    for (const auto& p : pipelines_)
        out.push_back(p.second);
    return out;
}

// Hides the base version and does not override it, as that one is not virtual. A call through a
// ReportBody reference skips the page header and footer.
ReportObject* Report::findObject(const QString& name) const {
    if (auto* o = pageHeader_->findObject(name))
        return o;
    if (auto* o = pageFooter_->findObject(name))
        return o;
    return ReportBody::findObject(name);
}

Band* Report::findBand(const QString& name) const {
    for (Band* b : {pageHeader_.get(), pageFooter_.get()})
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return ReportBody::findBand(name);
}

Group* Report::findGroup(const QString& name) const { return ReportBody::findGroup(name); }

namespace {
// Goes by the kind of the objects and not by their visibility, so a hidden page count also makes
// the answer true.
bool bandNeedsCount(const Band& b) {
    for (const auto& o : b.objects()) {
        if (o->kind() == ObjectKind::SystemVariable && static_cast<SystemVariable*>(o.get())->needsPageCount())
            return true;
        if (o->kind() == ObjectKind::SubReport)
            for (Band* cb : static_cast<SubReport*>(o.get())->child().bands())
                if (bandNeedsCount(*cb))
                    return true;
    }
    return false;
}
} // namespace

bool Report::needsPageCount() const {
    if (bandNeedsCount(*pageHeader_) || bandNeedsCount(*pageFooter_))
        return true;
    for (Band* b : bands())
        if (bandNeedsCount(*b))
            return true;
    return false;
}

} // namespace talmo::report

namespace talmo::report {

// The first match wins. A missing key and a key with an empty value both return empty text.
QString LinkParts::value(const QString& key) const {
    for (const auto& [k, v] : keys)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Encoding the values keeps a ';' or '=' inside them from being read as a separator: target T with
// A = "x;y" becomes "T;A=x%3By". The target and the key names are written as they are, so they
// must not contain these characters.
QString linkText(const QString& target, const std::vector<std::pair<QString, QString>>& keys) {
    QString out = target;
    for (const auto& [k, v] : keys)
        out += u';' + k + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(v));
    return out;
}

// Reverses linkText(). It splits first and decodes afterwards, so an encoded ';' cannot cut a
// value in two: "T;A=x%3By;B" gives target T and A = "x;y", and B is dropped for want of a '='.
LinkParts linkParts(const QString& link) {
    LinkParts parts;
    const QStringList pieces = link.split(u';');
    parts.target = pieces.value(0);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype eq = pieces[i].indexOf(u'=');
        if (eq < 0)
            continue;
        parts.keys.emplace_back(pieces[i].left(eq),
                                QUrl::fromPercentEncoding(pieces[i].mid(eq + 1).toLatin1()));
    }
    return parts;
}

} // namespace talmo::report
