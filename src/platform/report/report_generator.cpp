/*
 * Lays a report out into pages of draw commands. A stack of frames walks the data: a BodyRun steps
 * one body through its title, groups, details and summary, and a BandSegments splits a band around
 * its child reports, pushing a new BodyRun for each child. Impl::step() asks the top frame for the
 * next Piece, lays it out into scratch and either moves the commands to the page or keeps the
 * piece pending for the next page. Each finished page goes to the sink, or to the document if
 * there is none.
 */
#include "report_generator.h"

#include "data_cursor.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLoggingCategory>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace talmo::report {

Q_LOGGING_CATEGORY(lcReport, "talmo.report")

namespace {
// Slack for the fit test in step(), so rounding in the sums does not push a band that just fits to
// the next page.
constexpr double kEpsilon = 0.01; // dots
}

struct BodyRun;
struct BandSegments;

// One thing to place on the page: a band, or a part of a band that holds
// child reports (the part above them, the gap between them, the part below).
struct Piece {
    // A band without child reports is one Whole. With them it becomes Leading, then the children
    // with Spacers between them, then Trailing.
    enum Kind { Whole, Leading, Trailing, Spacer } kind = Whole;
    Band* band = nullptr;
    double x = 0;     // dots from the paper's left edge
    double width = 0; // dots
    double spacer = 0;
    double base = 0; // Trailing: designed bottom (report unit) the objects move up by
    // The walk whose groups level refers to. Page bands have no run, and a level of -1 means the
    // piece belongs to no group.
    BodyRun* run = nullptr;
    int level = -1;
    bool header = false;
    bool footer = false;
    // Counts the detail rows of one run from 0; odd ones are shaded.
    int row = -1;
    // Set on footers of groups that end before the data does. The cursor is already on the next
    // group's first row by then, so fields of this cursor are read from the saved row instead.
    DataCursor* prevCursor = nullptr;
    const std::vector<QVariant>* prevRow = nullptr;
    // Not owned. The frame outlives the piece, because next() is not called again while a piece is
    // pending.
    BandSegments* segments = nullptr;
};

// Emit: the piece is filled in. Push: a new frame lies on top and must be asked next. Done: the
// frame can be popped.
enum class StepResult { Emit, Push, Done };

struct ReportGenerator::Impl {
    struct Frame {
        virtual ~Frame() = default;
        virtual StepResult next(Impl& g, Piece& p) = 0;
    };

    Report& report;
    PreparedDocument doc;
    PageSink sink;
    std::function<void(int)> progress;

    bool started = false;
    bool finished = false;
    // A wish only; step() acts on it before the next page and then sets cancelled.
    bool cancelRequested = false;
    bool cancelled = false;
    int pages = 0;

    double dpu = 72;
    double paperH = 0, leftX = 0, topY = 0, bodyWidth = 0, bottomY = 0;
    QDateTime printTime;

    // The frame at the back is the active one; those below wait until it is done. Outer bodies lie
    // before the children they started.
    std::vector<std::unique_ptr<Frame>> stack;
    // The piece that did not fit. It survives the page change and is laid out anew at its new
    // position.
    std::optional<Piece> pending;

    PreparedPage page;
    // Where the next piece goes, in dots from the top of the paper. limit is the lowest point the
    // body may reach, and pageBodyTop is where it began below the page header and the reprinted
    // group headers.
    double y = 0;
    double limit = 0;
    double pageBodyTop = 0;
    // Whether this page holds body content yet. Page breaks are made only when it does, which
    // keeps a piece taller than a page from breaking forever.
    bool bodyPlaced = false;
    // Commands of the piece just laid out. They join the page only once the piece is known to fit.
    std::vector<DrawCommand> scratch;

    struct FieldRef {
        DataCursor* cursor = nullptr;
        int index = -1;
    };
    std::unordered_map<const DBText*, FieldRef> fieldRefs;
    // bodyCalcs lists the totals fed by each row of a body. The two reset lists divide the same
    // totals by when they go back to the start: with the body, or with their reset group.
    std::unordered_map<const ReportBody*, std::vector<DBCalc*>> bodyCalcs;
    std::unordered_map<const ReportBody*, std::vector<DBCalc*>> bodyResets;
    std::unordered_map<const Group*, std::vector<DBCalc*>> groupResets;
    DataCursor* overrideCursor = nullptr;
    const std::vector<QVariant>* overrideRow = nullptr;
    // Searched from front to back by fontMetrics() and extended there, so a reference it returned
    // may go stale at the next call.
    std::vector<std::pair<QFont, QFontMetricsF>> metrics;

    explicit Impl(Report& r) : report(r) {}

    // ---- data

    FieldRef resolve(const DBText& t) {
        auto it = fieldRefs.find(&t);
        if (it != fieldRefs.end())
            return it->second;
        FieldRef ref;
        QString pipe = t.pipeline();
        // A field without a pipeline of its own reads from the one its body walks.
        if (pipe.isEmpty() && t.band())
            pipe = t.band()->body()->pipeline();
        ref.cursor = report.pipelineCursor(pipe);
        if (ref.cursor)
            ref.index = ref.cursor->fieldIndex(t.field());
        // Counting rows needs no field, so a Count total without one is no reason for a warning.
        const bool needsField =
            t.kind() != ObjectKind::DBCalc || static_cast<const DBCalc&>(t).calcType() != CalcType::Count;
        if (needsField && (!ref.cursor || ref.index < 0))
            qCWarning(lcReport) << "report object" << t.name() << "has no field" << pipe << t.field();
        // Failed lookups are remembered too, so the warning comes once per run and not for each
        // row.
        fieldRefs.emplace(&t, ref);
        return ref;
    }

    QVariant fieldValue(const FieldRef& r) const {
        if (!r.cursor || r.index < 0)
            return {};
        // Only fields of the walked cursor are redirected to the saved row; those of other
        // pipelines still read their current row.
        if (r.cursor == overrideCursor && overrideRow && size_t(r.index) < overrideRow->size())
            return (*overrideRow)[size_t(r.index)];
        return r.cursor->value(r.index);
    }

    void registerCalcs(ReportBody& body, Band& band) {
        for (const auto& o : band.objects()) {
            if (o->kind() == ObjectKind::DBCalc) {
                auto* c = static_cast<DBCalc*>(o.get());
                bodyCalcs[&body].push_back(c);
                if (c->resetGroup())
                    groupResets[c->resetGroup()].push_back(c);
                else
                    bodyResets[&body].push_back(c);
                c->reset();
            } else if (o->kind() == ObjectKind::SubReport) {
                // A child report's totals are registered under its own body, so they grow with the
                // child's rows and not with the parent's.
                registerBody(static_cast<SubReport*>(o.get())->child());
            }
        }
    }

    void registerBody(ReportBody& body) {
        for (Band* b : body.bands())
            registerCalcs(body, *b);
    }

    static void resetAll(const std::vector<DBCalc*>* calcs) {
        if (calcs)
            for (DBCalc* c : *calcs)
                c->reset();
    }
    template <class M, class K>
    static const std::vector<DBCalc*>* lookup(const M& m, K key) {
        // Null when nothing is registered under the key; resetAll() accepts that.
        auto it = m.find(key);
        return it == m.end() ? nullptr : &it->second;
    }

    // ---- frames

    struct BodyRunFrame;
    void pushBody(ReportBody& body, double x, double width);
    StepResult emitBand(Band& band, Piece& p, const Piece& tmpl);

    // ---- paging

    void start();
    bool step();
    void beginPage();
    void endPage(bool last);
    void deliver();
    double layoutPiece(const Piece& p, double top, bool& skipped);
    void layoutObjects(const Band& band, const Piece& p, double top, double& height);
    void placed(const Piece& p, bool skipped);
    double estimateGroup(BodyRun& run, int level);
    const QFontMetricsF& fontMetrics(const QFont& f);
    QString objectText(const ReportObject& o, DrawCommand& cmd);
    void setLink(const ReportObject& o, DrawCommand& cmd);
};

using Impl = ReportGenerator::Impl;

// A walk of one body over its pipeline.
struct BodyRun : Impl::Frame {
    // Open, Detail, AfterDetail and Close repeat for the groups and rows; the other phases are
    // passed once per run.
    enum Phase { Start, AfterTitle, Open, Detail, AfterDetail, Close, Summary, Finished };
    ReportBody* body;
    double x, width;
    DataCursor* cursor = nullptr;
    std::vector<Group*> groups;
    // breakRefs, breakValues and headerPlaced run parallel to groups, outermost group first.
    // headerPlaced marks the groups whose headers beginPage() may print again.
    std::vector<Impl::FieldRef> breakRefs;
    std::vector<QVariant> breakValues;
    std::vector<bool> headerPlaced;
    bool anyBreaks = false;
    Phase phase = Start;
    // Stays true for a body without a pipeline, which therefore prints its detail once.
    bool hasData = true;
    bool atEof = false;
    // Group levels still to do: headers open upwards from openNext, footers close downwards from
    // closeNext to closeTo.
    int openNext = 0, closeNext = 0, closeTo = 0;
    int row = 0;
    std::vector<QVariant> prev;

    BodyRun(Impl& g, ReportBody& b, double x_, double w) : body(&b), x(x_), width(w) {
        if (!b.pipeline().isEmpty()) {
            cursor = g.report.pipelineCursor(b.pipeline());
            // The run goes on after the warning as if the body had no pipeline.
            if (!cursor)
                qCWarning(lcReport) << "report body" << b.name() << "has no pipeline" << b.pipeline();
        }
        for (const auto& grp : b.groups()) {
            groups.push_back(grp.get());
            Impl::FieldRef ref;
            // A group without a usable break field keeps an index of -1. It never changes by
            // itself and closes only with an outer group or at the end.
            if (grp->breaks()) {
                ref.cursor = g.report.pipelineCursor(grp->breakPipeline());
                if (ref.cursor)
                    ref.index = ref.cursor->fieldIndex(grp->breakField());
                if (ref.index >= 0)
                    anyBreaks = true;
            }
            breakRefs.push_back(ref);
        }
        breakValues.resize(groups.size());
        headerPlaced.assign(groups.size(), false);
    }

    Piece base() const {
        Piece p;
        p.x = x;
        p.width = width;
        p.run = const_cast<BodyRun*>(this);
        return p;
    }

    // Finds the outermost group whose break value differs from the one noted when it opened. With
    // country (0) and city (1), a new city gives 1, a new country 0 and no change 2. Everything
    // from that level inwards has to close.
    int changedLevel() const {
        for (size_t i = 0; i < groups.size(); ++i)
            if (breakRefs[i].index >= 0 && breakRefs[i].cursor->value(breakRefs[i].index) != breakValues[i])
                return int(i);
        return int(groups.size());
    }

    // Runs through the phases until there is a band to hand out. The phase is moved on before
    // emitBand(), because that may push a frame, and this function is entered again only after
    // that frame is done.
    StepResult next(Impl& g, Piece& p) override {
        const int n = int(groups.size());
        for (;;) {
            switch (phase) {
            case Start:
                // A child report is walked anew for each parent row, so its ungrouped totals have
                // to start over here.
                Impl::resetAll(Impl::lookup(g.bodyResets, body));
                if (cursor) {
                    cursor->first();
                    hasData = !cursor->eof();
                }
                phase = AfterTitle;
                return g.emitBand(body->title(), p, base());
            case AfterTitle:
                // Without rows, only title and summary are printed.
                if (!hasData) {
                    phase = Summary;
                    continue;
                }
                openNext = 0;
                phase = Open;
                continue;
            case Open:
                if (openNext < n) {
                    const int lvl = openNext++;
                    const auto& ref = breakRefs[size_t(lvl)];
                    // Noted at opening time, as changedLevel() compares later rows with it.
                    breakValues[size_t(lvl)] = ref.index >= 0 ? ref.cursor->value(ref.index) : QVariant();
                    Impl::resetAll(Impl::lookup(g.groupResets, groups[size_t(lvl)]));
                    Piece t = base();
                    t.level = lvl;
                    t.header = true;
                    return g.emitBand(groups[size_t(lvl)]->header(), p, t);
                }
                phase = Detail;
                continue;
            case Detail: {
                // The row is added before the detail is laid out, so a running total in the detail
                // band already includes its own row.
                if (const auto* calcs = Impl::lookup(g.bodyCalcs, body))
                    for (DBCalc* c : *calcs)
                        c->accumulate(g.fieldValue(g.resolve(*c)));
                Piece t = base();
                t.row = row++;
                phase = AfterDetail;
                return g.emitBand(body->detail(), p, t);
            }
            case AfterDetail:
                if (!cursor) {
                    atEof = true;
                    closeTo = 0;
                } else {
                    // The row must be copied before next() moves on, as the footers of a closing
                    // group still show it. Without break fields no group closes before the end, so
                    // the copy is saved.
                    if (anyBreaks) {
                        prev.resize(size_t(cursor->fieldCount()));
                        for (int i = 0; i < int(prev.size()); ++i)
                            prev[size_t(i)] = cursor->value(i);
                    }
                    if (!cursor->next()) {
                        atEof = true;
                        closeTo = 0;
                    } else {
                        // With three groups and a change at level 1, footers 2 and 1 are printed,
                        // then headers 1 and 2; group 0 stays open.
                        closeTo = changedLevel();
                        if (closeTo == n) {
                            phase = Detail;
                            continue;
                        }
                    }
                }
                closeNext = n - 1;
                phase = Close;
                continue;
            case Close:
                if (closeNext >= closeTo) {
                    const int lvl = closeNext--;
                    Piece t = base();
                    t.level = lvl;
                    t.footer = true;
                    // At the end of the data no saved row is set, and the fields read from the
                    // cursor itself.
                    if (!atEof) {
                        t.prevCursor = cursor;
                        t.prevRow = &prev;
                    }
                    return g.emitBand(groups[size_t(lvl)]->footer(), p, t);
                }
                if (atEof) {
                    phase = Summary;
                } else {
                    openNext = closeTo;
                    phase = Open;
                }
                continue;
            case Summary:
                phase = Finished;
                return g.emitBand(body->summary(), p, base());
            case Finished:
                return StepResult::Done;
            }
        }
    }
};

// The parts of a band that holds child reports.
struct BandSegments : Impl::Frame {
    Piece tmpl;
    std::vector<SubReport*> subs;
    // Top of the highest child report, in report units. Objects above it belong to the Leading
    // part.
    double firstTop = 0;
    // Designed bottom of the last child that was printed. The real length of its pages plays no
    // part in it.
    double lastBottom = 0;
    bool printedAny = false;
    // Set by layoutPiece() when the Leading part finds the band hidden; the children and the
    // Trailing part are then dropped.
    bool skip = false;
    int stage = 0; // 0 leading, then 2*i+1 gap before sub i, 2*i+2 sub i
    size_t index = 0;
    bool gapDone = false;

    // Needs a band with at least one child report, since front() is read below; emitBand() checks
    // that first.
    BandSegments(const Piece& t) : tmpl(t) {
        for (const auto& o : t.band->objects())
            if (o->kind() == ObjectKind::SubReport)
                subs.push_back(static_cast<SubReport*>(o.get()));
        // A stable sort keeps children with the same top in the order of the band's objects.
        std::stable_sort(subs.begin(), subs.end(), [](SubReport* a, SubReport* b) { return a->top() < b->top(); });
        firstTop = subs.front()->top();
    }

    StepResult next(Impl& g, Piece& p) override {
        // In practice stage takes three values: 0 before the Leading part, 1 while the children
        // run, and 2 once the Trailing part is handed out.
        if (stage == 0) {
            stage = 1;
            p = tmpl;
            p.kind = Piece::Leading;
            p.segments = this;
            return StepResult::Emit;
        }
        if (skip)
            return StepResult::Done;
        while (index < subs.size()) {
            SubReport* s = subs[index];
            if (!gapDone) {
                // The hook runs just before the child's turn, so it can still hide it. A hidden
                // child takes neither a gap nor a place in lastBottom.
                if (s->beforePrint())
                    s->beforePrint()(*s);
                if (!s->isVisible()) {
                    ++index;
                    continue;
                }
                // Remembers across the Spacer that the hook has run and the gap is handed out, so
                // the next call goes straight to the child.
                gapDone = true;
                // With a child from 1.0 to 1.5 and the next at 1.75 the gap is 0.25. If none was
                // printed yet, it is measured from the highest child's top.
                const double gap = s->top() - (printedAny ? lastBottom : firstTop);
                if (gap > 0) {
                    p = tmpl;
                    p.kind = Piece::Spacer;
                    p.spacer = gap * g.dpu;
                    p.header = p.footer = false;
                    return StepResult::Emit;
                }
            }
            gapDone = false;
            ++index;
            printedAny = true;
            lastBottom = s->top() + s->height();
            // A child without a width gets the rest of the band to the right of its left edge.
            const double w = s->width() > 0 ? s->width() * g.dpu : tmpl.width - s->left() * g.dpu;
            g.pushBody(s->child(), tmpl.x + s->left() * g.dpu, w);
            return StepResult::Push;
        }
        if (stage == 1) {
            stage = 2;
            p = tmpl;
            p.kind = Piece::Trailing;
            p.segments = this;
            // The lower objects move up by this much, so they follow directly after the last child
            // however long that became.
            p.base = printedAny ? lastBottom : firstTop;
            // The group was opened by the Leading part. The footer mark stays, because a footer
            // closes its group only here.
            p.header = false;
            return StepResult::Emit;
        }
        return StepResult::Done;
    }
};

void Impl::pushBody(ReportBody& body, double x, double width) {
    stack.push_back(std::make_unique<BodyRun>(*this, body, x, width));
}

// A band without child reports becomes a single piece. Otherwise a BandSegments frame takes over,
// and the caller returns its Push so that step() asks the new frame.
StepResult Impl::emitBand(Band& band, Piece& p, const Piece& tmpl) {
    bool hasSubs = false;
    for (const auto& o : band.objects())
        if (o->kind() == ObjectKind::SubReport) {
            hasSubs = true;
            break;
        }
    if (!hasSubs) {
        p = tmpl;
        p.band = &band;
        p.kind = Piece::Whole;
        return StepResult::Emit;
    }
    Piece t = tmpl;
    t.band = &band;
    stack.push_back(std::make_unique<BandSegments>(t));
    return StepResult::Push;
}

// ---- layout

const QFontMetricsF& Impl::fontMetrics(const QFont& f) {
    for (auto& m : metrics)
        if (m.first.isCopyOf(f))
            return m.second;
    metrics.emplace_back(f, QFontMetricsF(f));
    return metrics.back().second;
}

void Impl::setLink(const ReportObject& o, DrawCommand& cmd) {
    std::vector<std::pair<QString, QString>> keys;
    const DataCursor* cursor = nullptr;
    // Only data objects have a pipeline to take key values from; other objects get their keys with
    // empty values.
    if (o.kind() == ObjectKind::DBText || o.kind() == ObjectKind::DBMemo || o.kind() == ObjectKind::DBCalc)
        cursor = resolve(static_cast<const DBText&>(o)).cursor;
    for (const QString& field : o.link().keyFields) {
        const int index = cursor ? cursor->fieldIndex(field) : -1;
        const QVariant v = index >= 0 && !cursor->eof() ? cursor->value(index) : QVariant();
        keys.emplace_back(field, v.isNull() ? QString() : v.toString());
    }
    cmd.link = linkText(o.link().target, keys);
    cmd.linkTip = o.link().tip;
}

// Returns the text and, for page variables, marks the command as dynamic so the final text is made
// at painting time. The count is not known during layout, so PageCount returns nothing and
// PageNofM returns its pattern.
QString Impl::objectText(const ReportObject& o, DrawCommand& cmd) {
    const ReportLocale& loc = report.locale();
    switch (o.kind()) {
    case ObjectKind::Label:
        return static_cast<const Label&>(o).text();
    case ObjectKind::DBText:
    case ObjectKind::DBMemo: {
        const auto& t = static_cast<const DBText&>(o);
        return formatValue(fieldValue(resolve(t)), t.displayFormat(), t.blankWhenZero(), loc);
    }
    case ObjectKind::DBCalc: {
        const auto& c = static_cast<const DBCalc&>(o);
        return formatValue(c.value(), c.displayFormat(), c.blankWhenZero(), loc);
    }
    case ObjectKind::SystemVariable: {
        const auto& s = static_cast<const SystemVariable&>(o);
        switch (s.variable()) {
        case SystemVariableType::PrintDateTime:
            return formatDateTime(printTime, s.displayFormat().isEmpty() ? QStringLiteral("c") : s.displayFormat(),
                                  loc);
        case SystemVariableType::PrintDate:
            return formatDateTime(printTime, s.displayFormat().isEmpty() ? loc.shortDateFormat : s.displayFormat(),
                                  loc);
        case SystemVariableType::PrintTime:
            return formatDateTime(printTime, s.displayFormat().isEmpty() ? loc.longTimeFormat : s.displayFormat(), loc);
        case SystemVariableType::PageNumber:
            cmd.dynamic = DrawCommand::PageNumber;
            return QString::number(page.number);
        case SystemVariableType::PageCount:
            cmd.dynamic = DrawCommand::PageCount;
            return {};
        case SystemVariableType::PageNofM:
            cmd.dynamic = DrawCommand::PageNofM;
            return s.displayFormat().isEmpty() ? loc.texts.pageOfPages : s.displayFormat();
        }
        return {};
    }
    default:
        return {};
    }
}

// Adds the commands of the band's objects to scratch. height comes in as the designed height in
// dots and goes out enlarged if the band stretches. Objects are handled in band order, so one that
// shifts with another has to come after it; growth not yet recorded counts as 0.
void Impl::layoutObjects(const Band& band, const Piece& p, double top, double& height) {
    const double designH = height;
    double growth = 0;
    // Growth of the objects laid out so far, for objects that shift below them.
    std::vector<std::pair<const ReportObject*, double>> grown;
    auto growthOf = [&](const ReportObject* o) {
        for (const auto& g : grown)
            if (g.first == o)
                return g.second;
        return 0.0;
    };
    const bool leading = p.kind == Piece::Leading;
    const bool trailing = p.kind == Piece::Trailing;
    const double firstSubTop = (leading || trailing) ? p.segments->firstTop : 0;
    for (const auto& up : band.objects()) {
        ReportObject& o = *up;
        if (o.kind() == ObjectKind::SubReport)
            continue;
        if (leading || trailing) {
            // An object also belongs below when it shifts with a child report, wherever it was
            // designed.
            const bool below =
                o.top() >= firstSubTop || (o.shiftRelativeTo() && o.shiftRelativeTo()->kind() == ObjectKind::SubReport);
            // Leading skips the objects below and Trailing skips those above, so both parts
            // together print each object once.
            if (leading == below)
                continue;
        }
        if (o.beforePrint())
            o.beforePrint()(o);
        if (!o.isVisible())
            continue;
        // An object at 2.0 with a base of 1.5 lands 0.5 below the top of the Trailing part.
        const double unitTop = trailing ? std::max(0.0, o.top() - p.base) : o.top();
        double oy = top + unitTop * dpu;
        if (o.shiftRelativeTo())
            oy += growthOf(o.shiftRelativeTo());
        // Taken without the shift, so a shifted object counts as grown as well. If A grows by 30
        // dots and B follows A, B records 30 too, and C following B moves along.
        const double designBottom = top + (unitTop + o.height()) * dpu;
        QRectF r(p.x + o.left() * dpu, oy, o.width() * dpu, o.height() * dpu);
        DrawCommand cmd;
        cmd.objectName = o.name();
        switch (o.kind()) {
        case ObjectKind::Label:
        case ObjectKind::DBText:
        case ObjectKind::DBMemo:
        case ObjectKind::DBCalc:
        case ObjectKind::SystemVariable: {
            const auto& t = static_cast<const TextObject&>(o);
            cmd.kind = DrawCommand::Text;
            cmd.text = objectText(o, cmd);
            if (cmd.text.isEmpty() && cmd.dynamic == DrawCommand::Static && t.isTransparent())
                break;
            cmd.font = t.layoutFont();
            cmd.color = t.textColor();
            cmd.flags = int(t.alignment()) | Qt::AlignTop | Qt::TextDontClip;
            if (t.wordWrap())
                cmd.flags |= Qt::TextWordWrap;
            if (t.wordWrap() && t.stretch()) {
                // Measured in a box of practically endless height. The object grows to the height
                // needed but never shrinks below its design.
                const double need =
                    fontMetrics(cmd.font).boundingRect(QRectF(0, 0, r.width(), 1e7), cmd.flags, cmd.text).height();
                if (need > r.height())
                    r.setHeight(need);
            } else if (t.autoSize() && (!t.isTransparent() || r.width() <= 0) && cmd.dynamic == DrawCommand::Static) {
                // Only the background and a box of no width depend on it.
                const double w = fontMetrics(cmd.font).horizontalAdvance(cmd.text);
                // The box takes the width of the text while the aligned edge stays put:
                // right-aligned text 80 wide in a box from 100 to 300 gets a box from 220 to 300.
                if (r.width() <= 0)
                    r.setWidth(w);
                else if (t.alignment() & Qt::AlignRight)
                    r.setLeft(r.right() - w);
                else if (t.alignment() & Qt::AlignHCenter)
                    r = QRectF(r.center().x() - w / 2, r.top(), w, r.height());
                else
                    r.setWidth(w);
            }
            if (!t.isTransparent())
                cmd.fill = t.backgroundColor();
            cmd.rect = r;
            if (!o.link().target.isEmpty() && !cmd.text.isEmpty())
                setLink(o, cmd);
            scratch.push_back(std::move(cmd));
            break;
        }
        case ObjectKind::Line: {
            const auto& l = static_cast<const Line&>(o);
            cmd.kind = DrawCommand::Line;
            cmd.color = l.color();
            // Weights are in points, and a point is 720 / 72 = 10 dots.
            cmd.penWidth = l.weight() * kDotsPerInch / 72.0;
            cmd.lineStyle = quint8(l.style());
            // Moves the line in by half its width, so the whole stroke stays inside the object's
            // box.
            const double h = cmd.penWidth / 2;
            switch (l.position()) {
            case LinePosition::Top:
                cmd.line = QLineF(r.left(), r.top() + h, r.right(), r.top() + h);
                break;
            case LinePosition::Bottom:
                cmd.line = QLineF(r.left(), r.bottom() - h, r.right(), r.bottom() - h);
                break;
            case LinePosition::Left:
                cmd.line = QLineF(r.left() + h, r.top(), r.left() + h, r.bottom());
                break;
            case LinePosition::Right:
                cmd.line = QLineF(r.right() - h, r.top(), r.right() - h, r.bottom());
                break;
            }
            cmd.rect = r;
            scratch.push_back(std::move(cmd));
            break;
        }
        case ObjectKind::Shape: {
            const auto& s = static_cast<const Shape&>(o);
            cmd.kind = s.shapeType() == ShapeType::Rectangle   ? DrawCommand::Rect
                       : s.shapeType() == ShapeType::RoundRect ? DrawCommand::RoundRect
                                                               : DrawCommand::Ellipse;
            cmd.fill = s.fillColor();
            cmd.color = s.penColor();
            // Without a pen colour the width becomes 0, which also leaves the shape at its full
            // size below.
            cmd.penWidth = s.penColor().isValid() ? s.penWidth() * kDotsPerInch / 72.0 : 0;
            cmd.radius = s.cornerRadius() * dpu;
            const double h = cmd.penWidth / 2;
            cmd.rect = r.adjusted(h, h, -h, -h);
            scratch.push_back(std::move(cmd));
            break;
        }
        case ObjectKind::Image: {
            const auto& im = static_cast<const Image&>(o);
            if (im.picture().isNull())
                break;
            cmd.kind = DrawCommand::Picture;
            cmd.image = im.picture();
            // Keeping the aspect counts only for stretched pictures; without stretch the natural
            // size wins.
            cmd.imageMode = !im.stretch() ? 2 : im.keepAspect() ? 1 : 0;
            cmd.imageCenter = im.center();
            cmd.rect = r;
            scratch.push_back(std::move(cmd));
            break;
        }
        case ObjectKind::CheckBox: {
            const auto& c = static_cast<const CheckBox&>(o);
            cmd.kind = DrawCommand::Check;
            cmd.checked = c.isChecked();
            cmd.color = c.color();
            // A valid fill is the sign for paintCheck() to draw the box around the tick.
            if (c.showBox())
                cmd.fill = c.color();
            cmd.rect = r;
            scratch.push_back(std::move(cmd));
            break;
        }
        case ObjectKind::SubReport:
            break;
        }
        // How far the object ends below its designed bottom, by its own growth or by its shift.
        const double g = std::max(0.0, r.bottom() - designBottom);
        if (g > 0)
            grown.emplace_back(&o, g);
        // The largest value counts, not the sum: with objects 30 and 50 dots lower, a band of 400
        // becomes 450.
        growth = std::max(growth, g);
    }
    if (band.stretch())
        height = designH + growth;
}

// Lays a piece out at top into scratch and returns its height in dots. A piece that does not fit
// is laid out again on the next page, so the beforePrint hooks of the band and its objects can run
// more than once for it.
double Impl::layoutPiece(const Piece& p, double top, bool& skipped) {
    scratch.clear();
    skipped = false;
    if (p.kind == Piece::Spacer)
        return p.spacer;
    Band& b = *p.band;
    // The Trailing part does not ask again: the hook ran for the Leading part, and a hidden band
    // never gets this far.
    if (p.kind != Piece::Trailing) {
        if (b.beforePrint())
            b.beforePrint()(b);
        if (!b.isVisible()) {
            if (p.segments)
                p.segments->skip = true;
            skipped = true;
            return 0;
        }
    }
    // A band 3 high with a child from 1 to 2 has a Leading and a Trailing part of 1 each.
    double height = b.height();
    if (p.kind == Piece::Leading)
        height = p.segments->firstTop;
    else if (p.kind == Piece::Trailing)
        height = std::max(0.0, b.height() - p.base);
    height *= dpu;
    const bool shade = b.type() == BandType::Detail && b.alternateShading() && p.row % 2 == 1;
    if (shade) {
        // The background goes in first so that it lies under the objects. Its rectangle is set
        // after they are laid out, since they may make the band taller.
        DrawCommand bg;
        bg.kind = DrawCommand::Rect;
        bg.fill = b.shadeColor();
        bg.objectName = b.name();
        scratch.push_back(std::move(bg));
    }
    // Valid for this one piece only; cleared again below so later pieces read the live row.
    overrideCursor = p.prevCursor;
    overrideRow = p.prevRow;
    layoutObjects(b, p, top, height);
    overrideCursor = nullptr;
    overrideRow = nullptr;
    if (shade)
        scratch.front().rect = QRectF(p.x, top, p.width, height);
    return height;
}

// A group is open from its header (or the header's part above its child
// reports) to the end of its footer; open groups reprint their headers.
void Impl::placed(const Piece& p, bool skipped) {
    // Titles, details, summaries and page bands have no group to mark.
    if (!p.run || p.level < 0)
        return;
    if (p.header && (p.kind == Piece::Whole || p.kind == Piece::Leading))
        p.run->headerPlaced[size_t(p.level)] = true;
    // A hidden footer with child reports gets no Trailing part, so its skipped Leading part has to
    // close the group.
    if (p.footer && (p.kind == Piece::Whole || p.kind == Piece::Trailing || (p.kind == Piece::Leading && skipped)))
        p.run->headerPlaced[size_t(p.level)] = false;
}

// Adds up the designed height of the rest of a group after its own header by reading ahead, then
// returns the cursor to its row. Stretching and child reports are not foreseen. Three rows of 200
// and a footer of 150 give 750. Without a current row the answer is -1, meaning unknown.
double Impl::estimateGroup(BodyRun& run, int level) {
    DataCursor* c = run.cursor;
    if (!c || c->position() < 0)
        return -1;
    const int n = int(run.groups.size());
    auto bandH = [&](const Band& b) { return b.isVisible() ? b.height() * dpu : 0.0; };
    const double detailH = bandH(run.body->detail());
    const double capacity = limit - pageBodyTop;
    double h = 0;
    for (int i = level + 1; i < n; ++i)
        h += bandH(run.groups[size_t(i)]->header());
    // A copy, because inner groups change during the look ahead while the run's own values must
    // stay as they are.
    std::vector<QVariant> values = run.breakValues;
    const int start = c->position();
    for (;;) {
        h += detailH;
        // More than a page body is too much anyway, so the look ahead can stop here.
        if (h > capacity)
            break;
        int k = n;
        if (!c->next()) {
            k = 0;
        } else {
            for (int i = 0; i < n; ++i)
                if (run.breakRefs[size_t(i)].index >= 0
                    && run.breakRefs[size_t(i)].cursor->value(run.breakRefs[size_t(i)].index) != values[size_t(i)]) {
                    k = i;
                    break;
                }
        }
        // This group or an outer one ends, or the data does: its own footer and those of the inner
        // groups are added.
        if (k <= level) {
            for (int i = level; i < n; ++i)
                h += bandH(run.groups[size_t(i)]->footer());
            break;
        }
        // Only inner groups change, so the group goes on with their footers and new headers.
        for (int i = k; i < n; ++i) {
            h += bandH(run.groups[size_t(i)]->footer()) + bandH(run.groups[size_t(i)]->header());
            const auto& ref = run.breakRefs[size_t(i)];
            values[size_t(i)] = ref.index >= 0 ? ref.cursor->value(ref.index) : QVariant();
        }
    }
    // The real walk goes on from this row and would lose rows without the step back.
    c->seek(start);
    return h;
}

void Impl::start() {
    started = true;
    // Comes before the layout so that text is measured with the substituted fonts.
    installFontSubstitutions();
    // The hook runs before any size is read, so what it changes in the page setup still takes
    // effect.
    if (report.beforePrint())
        report.beforePrint()(report);
    // Fixed once, so all pages show the same time.
    printTime = report.printDateTime().isValid() ? report.printDateTime() : QDateTime::currentDateTime();
    dpu = report.dotsPerUnit();
    const QSizeF paper = report.orientedPaperSize() * dpu;
    const QMarginsF m = report.page().margins;
    paperH = paper.height();
    leftX = m.left() * dpu;
    topY = m.top() * dpu;
    bottomY = paperH - m.bottom() * dpu;
    bodyWidth = report.printableWidth() * dpu;
    doc.setup(report);
    fieldRefs.clear();
    bodyCalcs.clear();
    bodyResets.clear();
    groupResets.clear();
    // Totals in the page header and footer are fed by the rows of the report's own body.
    registerCalcs(report, report.pageHeader());
    registerCalcs(report, report.pageFooter());
    registerBody(report);
    // Every generation starts from the first row of every pipeline, also of
    // those only read (not walked), so generating again gives the same pages.
    for (DataCursor* c : report.pipelineCursors())
        if (c)
            c->first();
    stack.clear();
    pending.reset();
    // The report itself is the outermost body, at the bottom of the stack.
    pushBody(report, leftX, bodyWidth);
}

void Impl::beginPage() {
    page = PreparedPage();
    page.number = pages + 1;
    y = topY;
    Band& header = report.pageHeader();
    if (page.number > 1 || header.printOnFirstPage()) {
        Piece p;
        p.band = &header;
        p.x = leftX;
        p.width = bodyWidth;
        bool skipped = false;
        const double h = layoutPiece(p, y, skipped);
        if (!skipped) {
            page.commands.insert(page.commands.end(), std::make_move_iterator(scratch.begin()),
                                 std::make_move_iterator(scratch.end()));
            y += h;
        }
    }
    Band& footer = report.pageFooter();
    // The footer is laid out only when the page ends, so its designed height is kept free here.
    limit = bottomY - (footer.isVisible() ? footer.height() * dpu : 0);
    // Headers of the groups still going on, outer report first.
    for (auto& f : stack) {
        // BandSegments frames on the stack have no groups and are passed over.
        auto* run = dynamic_cast<BodyRun*>(f.get());
        if (!run)
            continue;
        for (size_t i = 0; i < run->groups.size(); ++i) {
            if (!run->headerPlaced[i] || !run->groups[i]->reprintHeader())
                continue;
            // base() leaves level and header unset, so a reprinted header is not taken for a new
            // group.
            Piece p = run->base();
            p.band = &run->groups[i]->header();
            bool skipped = false;
            const double h = layoutPiece(p, y, skipped);
            if (!skipped) {
                page.commands.insert(page.commands.end(), std::make_move_iterator(scratch.begin()),
                                     std::make_move_iterator(scratch.end()));
                y += h;
            }
        }
    }
    pageBodyTop = y;
    bodyPlaced = false;
}

// Finishes the page with its footer and hands it on; last tells whether printOnLastPage() decides
// about the footer.
void Impl::endPage(bool last) {
    Band& footer = report.pageFooter();
    if (!last || footer.printOnLastPage()) {
        Piece p;
        p.band = &footer;
        p.x = leftX;
        p.width = bodyWidth;
        bool skipped = false;
        // Lay out once to learn the height, then at the bottom.
        const double h = layoutPiece(p, 0, skipped);
        if (!skipped) {
            // The footer was laid out at 0, so its commands move down by this amount: with bottomY
            // at 7560 and a height of 200, to 7360.
            const double top = bottomY - h;
            for (DrawCommand& c : scratch) {
                c.rect.translate(0, top);
                c.line.translate(0, top);
            }
            page.commands.insert(page.commands.end(), std::make_move_iterator(scratch.begin()),
                                 std::make_move_iterator(scratch.end()));
        }
    }
    // Counted before delivery, so the progress callback hears a number that includes this page.
    ++pages;
    deliver();
}

void Impl::deliver() {
    // With a sink the pages do not enter the document, which then keeps only its page setup.
    if (sink)
        sink(std::move(page));
    else
        doc.addPage(std::move(page));
    page = PreparedPage();
    if (progress)
        progress(pages);
}

// Produces one page and returns true, or returns false when there is nothing more to do.
bool Impl::step() {
    if (finished)
        return false;
    if (!started)
        start();
    // Looked at between pages only, so no page is delivered half done. A request that comes with
    // the last page has no effect, as that same step still finishes the run.
    if (cancelRequested) {
        finished = true;
        cancelled = true;
        doc.setComplete(true);
        return false;
    }
    beginPage();
    for (;;) {
        if (!pending) {
            Piece p;
            bool got = false;
            // After a Push the new top frame is asked next; after a Done the frame below goes on
            // where it stopped.
            while (!stack.empty()) {
                const StepResult r = stack.back()->next(*this, p);
                if (r == StepResult::Emit) {
                    got = true;
                    break;
                }
                if (r == StepResult::Done)
                    stack.pop_back();
            }
            if (!got) {
                // The data is used up. A report without rows gets here as well and still yields
                // one page.
                endPage(true);
                finished = true;
                doc.setComplete(false);
                return true;
            }
            pending = p;
        }
        // Refers to the pending piece itself, so placed() has to be called before the reset.
        const Piece& p = *pending;
        // The gap between two child reports is not carried to the top of a page.
        if (p.kind == Piece::Spacer && !bodyPlaced) {
            pending.reset();
            continue;
        }
        // A new group starts on a new page when asked to, or when it (or at
        // least its header with the first line) would not fit here.
        if (bodyPlaced && p.header && p.kind != Piece::Spacer && p.kind != Piece::Trailing) {
            // The pending piece is kept, so it comes back as the first one of the new page, where
            // bodyPlaced is false and the test does not apply again.
            Group* g = p.run->groups[size_t(p.level)];
            if (g->newPageOnBreak()) {
                endPage(false);
                return true;
            }
        }
        bool skipped = false;
        const double h = layoutPiece(p, y, skipped);
        if (skipped) {
            // A hidden header still opens its group and a hidden footer still closes it.
            placed(p, true);
            pending.reset();
            continue;
        }
        // What must fit below y, which can be more than the piece itself but is not what y moves
        // on by.
        double need = h;
        if (bodyPlaced && p.header && (p.kind == Piece::Whole || p.kind == Piece::Leading)) {
            Group* g = p.run->groups[size_t(p.level)];
            const Band& detail = p.run->body->detail();
            const double firstLine = detail.isVisible() ? detail.height() * dpu : 0;
            double rest = g->keepTogether() ? estimateGroup(*p.run, p.level) : -1;
            // On a page body of 7000 a header of 200 and a rest of 900 need 1100. A rest of 9000
            // fits no page, so only the first detail line is asked for.
            if (rest < 0 || h + rest > limit - pageBodyTop)
                rest = firstLine;
            // If even header and first line are taller than a page body, the header counts alone.
            if (h + rest <= limit - pageBodyTop)
                need = h + rest;
        }
        // The first piece of a page is placed even when it is too tall. Otherwise it stays
        // pending, and scratch is thrown away by its next layout.
        if (bodyPlaced && y + need > limit + kEpsilon) {
            endPage(false);
            return true;
        }
        page.commands.insert(page.commands.end(), std::make_move_iterator(scratch.begin()),
                             std::make_move_iterator(scratch.end()));
        y += h;
        // A piece without height or commands leaves the page empty in this sense, so it cannot
        // cause a page break.
        if (h > 0 || !scratch.empty())
            bodyPlaced = true;
        placed(p, false);
        pending.reset();
    }
}

// ---- public

ReportGenerator::ReportGenerator(Report& report) : d(std::make_unique<Impl>(report)) {}
ReportGenerator::~ReportGenerator() = default;

void ReportGenerator::setPageSink(PageSink sink) { d->sink = std::move(sink); }
void ReportGenerator::setProgress(std::function<void(int)> progress) { d->progress = std::move(progress); }
PreparedDocument& ReportGenerator::document() {
    // Before the run, the page setup is filled in so devices can read sizes and name; start() does
    // it again after the report's hook.
    if (!d->started)
        d->doc.setup(d->report);
    return d->doc;
}
bool ReportGenerator::step() { return d->step(); }
void ReportGenerator::run() {
    while (d->step()) {
    }
}
void ReportGenerator::cancel() { d->cancelRequested = true; }
bool ReportGenerator::isFinished() const { return d->finished; }
bool ReportGenerator::isCancelled() const { return d->cancelled; }
int ReportGenerator::pagesProduced() const { return d->pages; }

std::unique_ptr<PreparedDocument> generateReport(Report& report, std::function<bool(int)> progress) {
    ReportGenerator gen(report);
    if (progress)
        gen.setProgress([&](int pages) {
            if (!progress(pages))
                gen.cancel();
        });
    gen.run();
    // Moved out while the generator is still alive, as it owns the document.
    auto doc = std::make_unique<PreparedDocument>(std::move(gen.document()));
    return doc;
}

} // namespace talmo::report
