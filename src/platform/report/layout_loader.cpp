/*
 * Builds a Report from a JSON layout, and throws a Failure naming the layout and the offending
 * part when one of its checks fails. loadLayout sets up the page, then a Loader walks the JSON
 * tree: body loads bands and groups, band loads its objects, and a subreport object leads back
 * into body. References between objects wait in fixups until the tree is complete. After that the
 * outline entries and the field references are checked against what was built, so these steps must
 * stay in this order.
 */
#include "layout_loader.h"

#include "app/exceptions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace talmo::report {

namespace {

// Being noreturn, it lets callers such as choice end on it without a return value, and lets object
// use obj after its last branch without a null test.
[[noreturn]] void fail(const QString& layout, const QString& what) {
    throw Failure(QStringLiteral("Report layout %1: %2").arg(layout, what));
}

// One value of an enumerated key. An absent key takes the default; anything
// else that is not one of the names fails, naming the key and the value.
template <class T>
T choice(const QString& layout, const QJsonObject& o, const char* key,
         std::initializer_list<std::pair<const char*, T>> names, T absent, const QString& owner) {
    const QString k = QString::fromLatin1(key);
    if (!o.contains(k))
        return absent;
    const QJsonValue v = o.value(k);
    for (const auto& [name, value] : names)
        if (v.isString() && v.toString() == QLatin1String(name))
            return value;
    const QString shown = v.isString() ? v.toString() : v.toVariant().toString();
    fail(layout, QStringLiteral("%1 \"%2\" of %3").arg(k, shown, owner));
}

// Holds what the recursive walk shares. layout, report and family must be set before the first
// band loads. The fixups capture this, so the Loader has to stay in place until they have run.
struct Loader {
    QString layout; // how failures name the layout
    Report* report = nullptr;
    QString family = QStringLiteral("Arial");
    // References resolved once every object exists.
    std::vector<std::function<void()>> fixups;

    // "8 bold italic": size in points, then styles.
    struct FontSpec {
        double size = 7;
        bool bold = false;
        bool italic = false;
    };
    FontSpec parseFont(const QString& text, const QString& owner) {
        FontSpec f;
        // The first word must be a number and the styles may follow in either order, so "8 italic
        // bold" is 8 points with both styles. Empty text fails.
        const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
        bool ok = !parts.isEmpty();
        if (ok)
            f.size = parts.front().toDouble(&ok);
        if (!ok)
            fail(layout, QStringLiteral("font \"%1\" of %2").arg(text, owner));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (parts[i] == u"bold")
                f.bold = true;
            else if (parts[i] == u"italic")
                f.italic = true;
            else
                fail(layout, QStringLiteral("font style \"%1\" of %2").arg(parts[i], owner));
        }
        return f;
    }
    // Height of one line of text at 96 dots per inch, as the designer sizes
    // labels: 7 pt 0.1146, 8 pt 0.1354, 10 pt 0.1667, 14 pt 0.2292.
    static double lineHeight(double points) { return std::ceil(points * 96.0 / 72.0 * 1.17) / 96.0; }

    // An invalid QColor means no colour and is returned for "none" alone. An absent key reads as
    // empty text and fails, so callers with an optional colour test contains first, while a
    // shape's fill and pen and a checkbox's color are required.
    QColor color(const QJsonValue& v, const QString& owner) {
        const QString s = v.toString();
        if (s == u"none")
            return QColor();
        QColor c = QColor::fromString(s);
        if (!c.isValid())
            fail(layout, QStringLiteral("colour \"%1\" of %2").arg(s, owner));
        return c;
    }

    void text(TextObject& t, const QJsonObject& o, bool hasHeight) {
        const FontSpec f = parseFont(o.value(u"font").toString(QStringLiteral("7")), t.name());
        t.setFont(family, f.size, f.bold, f.italic);
        // The geometry set in object has height 0 when the key is absent, so the font supplies
        // one. For 7 points: 7 * 96 / 72 * 1.17 is 10.92 dots, rounded up to 11, and 11 / 96 is
        // 0.1146.
        if (!hasHeight)
            t.setHeight(lineHeight(f.size));
        t.setAlignment(choice<Qt::Alignment>(
            layout, o, "align", {{"left", Qt::AlignLeft}, {"right", Qt::AlignRight}, {"center", Qt::AlignHCenter}},
            Qt::AlignLeft, t.name()));
        if (o.contains(u"color"))
            t.setTextColor(color(o.value(u"color"), t.name()));
        t.setTransparent(true);
    }

    void dataField(DBText& t, const QJsonObject& o) {
        t.setDataField(o.value(u"pipeline").toString(), o.value(u"field").toString());
        // Here the field just has to be present. An empty pipeline is allowed and means that of
        // the enclosing body; loadLayout looks both up once the tree is built.
        if (t.field().isEmpty())
            fail(layout, QStringLiteral("%1 has no field").arg(t.name()));
        t.setDisplayFormat(o.value(u"format").toString());
        t.setBlankWhenZero(o.value(u"blankWhenZero").toBool(false));
    }

    // Takes o by value because the band's defaults are merged into it. The object is added to the
    // band first and filled in afterwards; geometry comes before text, which may replace the
    // height.
    void object(Band& band, QJsonObject o, const QJsonObject& defaults) {
        const QString type = o.value(u"type").toString();
        const QString name = o.value(u"name").toString();
        if (name.isEmpty())
            fail(layout, QStringLiteral("an object of %1 has no name").arg(band.name()));
        // Fixups and outline entries find objects by name, so a name must point to one object. The
        // test has to come before add, or the new object would find itself.
        if (report->findObject(name))
            fail(layout, QStringLiteral("object name %1 is used twice").arg(name));
        // Defaults are kept per type and fill just the missing keys: with {"dbtext": {"font":
        // "8"}} a dbtext with font "7" keeps 7 and one without gets 8. type and name were read
        // before, so defaults can't supply them.
        const QJsonObject d = defaults.value(type).toObject();
        for (auto it = d.begin(); it != d.end(); ++it)
            if (!o.contains(it.key()))
                o.insert(it.key(), it.value());

        ReportObject* obj = nullptr;
        if (type == u"label") {
            auto* l = band.add<Label>(name);
            l->setText(o.value(u"text").toString());
            obj = l;
        } else if (type == u"dbtext") {
            auto* t = band.add<DBText>(name);
            dataField(*t, o);
            obj = t;
        } else if (type == u"dbmemo") {
            auto* m = band.add<DBMemo>(name);
            dataField(*m, o);
            obj = m;
        } else if (type == u"dbcalc") {
            auto* c = band.add<DBCalc>(name);
            dataField(*c, o);
            c->setCalcType(CalcType::Sum);
            const QString reset = o.value(u"resetGroup").toString();
            // The group may not exist yet, for a title loads before the groups, so the lookup
            // waits. The lambda copies reset because the local is gone by the time it runs.
            if (!reset.isEmpty())
                fixups.push_back([this, c, reset] {
                    Group* g = report->findGroup(reset);
                    if (!g)
                        fail(layout, QStringLiteral("%1 resets on unknown group %2").arg(c->name(), reset));
                    c->setResetGroup(g);
                });
            obj = c;
        } else if (type == u"sysvar") {
            auto* s = band.add<SystemVariable>(name);
            const QString v = o.value(u"variable").toString();
            if (v == u"printDateTime")
                s->setVariable(SystemVariableType::PrintDateTime);
            else if (v == u"pageNumber")
                s->setVariable(SystemVariableType::PageNumber);
            else if (v == u"pageCount")
                s->setVariable(SystemVariableType::PageCount);
            else
                fail(layout, QStringLiteral("system variable \"%1\" of %2").arg(v, name));
            s->setDisplayFormat(o.value(u"format").toString());
            obj = s;
        } else if (type == u"line") {
            auto* l = band.add<Line>(name);
            l->setPosition(choice(layout, o, "position",
                                  {{"top", LinePosition::Top},
                                   {"bottom", LinePosition::Bottom},
                                   {"left", LinePosition::Left},
                                   {"right", LinePosition::Right}},
                                  LinePosition::Top, name));
            l->setStyle(
                choice(layout, o, "style",
                       {{"solid", LineStyle::Solid}, {"dotted", LineStyle::Dotted}, {"dashed", LineStyle::Dashed}},
                       LineStyle::Solid, name));
            l->setWeight(o.value(u"weight").toDouble(0.75));
            obj = l;
        } else if (type == u"shape") {
            auto* s = band.add<Shape>(name);
            s->setShapeType(ShapeType::Rectangle);
            s->setFillColor(color(o.value(u"fill"), name));
            const QColor pen = color(o.value(u"pen"), name);
            s->setPen(pen, pen.isValid() ? 0.75 : 0);
            obj = s;
        } else if (type == u"image") {
            auto* im = band.add<Image>(name);
            im->setStretch(o.value(u"stretch").toBool(true));
            im->setKeepAspect(o.value(u"keepAspect").toBool(false));
            im->setCenter(o.value(u"center").toBool(true));
            obj = im;
        } else if (type == u"checkbox") {
            auto* c = band.add<CheckBox>(name);
            c->setColor(color(o.value(u"color"), name));
            obj = c;
        } else if (type == u"subreport") {
            SubReport* s = band.addSubReport(name);
            // The child body, with any bands, groups and nested subreports of its own, is loaded
            // before this object gets its geometry.
            body(s->child(), o.value(u"child").toObject());
            const QString shift = o.value(u"shiftRelativeTo").toString();
            if (!shift.isEmpty())
                fixups.push_back([this, s, shift] {
                    ReportObject* other = report->findObject(shift);
                    if (!other)
                        fail(layout, QStringLiteral("%1 shifts below unknown %2").arg(s->name(), shift));
                    s->setShiftRelativeTo(other);
                });
            obj = s;
        } else {
            fail(layout, QStringLiteral("object type \"%1\" of %2").arg(type, name));
        }

        // obj is set here, since the branches either assign it or fail. Missing numbers read as 0.
        obj->setGeometry(o.value(u"left").toDouble(), o.value(u"top").toDouble(), o.value(u"width").toDouble(),
                         o.value(u"height").toDouble());
        obj->setVisible(o.value(u"visible").toBool(true));
        if (o.contains(u"link")) {
            const QJsonObject lo = o.value(u"link").toObject();
            ObjectLink link;
            link.target = lo.value(u"target").toString();
            for (const QJsonValue& k : lo.value(u"keys").toArray())
                link.keyFields << k.toString();
            link.tip = lo.value(u"tip").toString();
            if (link.target.isEmpty() || !dynamic_cast<TextObject*>(obj))
                fail(layout, QStringLiteral("the link of %1 needs a target and a text object").arg(name));
            obj->setLink(std::move(link));
        }
        if (auto* t = dynamic_cast<TextObject*>(obj))
            text(*t, o, o.contains(u"height"));
    }

    void band(Band& b, const QJsonObject& o) {
        // The name goes in first because failures in objects are reported under band.name(). An
        // absent page header or footer arrives as an empty object and gets height 0 and no
        // objects.
        b.setName(o.value(u"name").toString());
        b.setHeight(o.value(u"height").toDouble());
        b.setStretch(o.value(u"stretch").toBool(false));
        b.setVisible(o.value(u"visible").toBool(true));
        if (o.contains(u"shading"))
            b.setAlternateShading(true, color(o.value(u"shading"), b.name()));
        const QJsonObject defaults = o.value(u"defaults").toObject();
        for (const QJsonValue& v : o.value(u"objects").toArray())
            object(b, v.toObject(), defaults);
    }

    // Serves the report itself and each subreport child. title, detail and summary are touched
    // when the layout names them, while a group's header and footer are loaded in either case.
    void body(ReportBody& body, const QJsonObject& o) {
        body.setName(o.value(u"name").toString());
        body.setPipeline(o.value(u"pipeline").toString());
        if (o.contains(u"title"))
            band(body.title(), o.value(u"title").toObject());
        for (const QJsonValue& gv : o.value(u"groups").toArray()) {
            const QJsonObject go = gv.toObject();
            Group& g = body.addGroup(go.value(u"name").toString());
            g.setBreakField(go.value(u"breakPipeline").toString(), go.value(u"breakField").toString());
            g.setKeepTogether(go.value(u"keepTogether").toBool(false));
            g.setReprintHeader(go.value(u"reprintHeader").toBool(true));
            band(g.header(), go.value(u"header").toObject());
            band(g.footer(), go.value(u"footer").toObject());
        }
        if (o.contains(u"detail"))
            band(body.detail(), o.value(u"detail").toObject());
        if (o.contains(u"summary"))
            band(body.summary(), o.value(u"summary").toObject());
    }
};

} // namespace

LoadedLayout loadLayout(const QByteArray& json, const QString& source) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // No name can be read from text that does not parse, so this failure uses source or "(text)".
    const QString unnamed = source.isEmpty() ? QStringLiteral("(text)") : source;
    if (doc.isNull() || !doc.isObject())
        fail(unnamed, QStringLiteral("not a JSON object (%1 at %2)").arg(err.errorString()).arg(err.offset));
    const QJsonObject root = doc.object();

    LoadedLayout out;
    out.report = std::make_unique<Report>();
    Report& r = *out.report;
    Loader l;
    // The source wins over the layout's own name, so failures point at the file when there is one.
    l.layout = source.isEmpty() ? root.value(u"name").toString(unnamed) : source;
    l.report = &r;
    l.family = root.value(u"fontFamily").toString(QStringLiteral("Arial"));

    const QString page = QStringLiteral("the page");
    r.setUnit(choice(l.layout, root, "unit", {{"inch", Unit::Inch}, {"mm", Unit::Millimetre}}, Unit::Inch, page));
    const PaperSize paper = choice(l.layout, root, "paper", {{"Letter", PaperSize::Letter}, {"A4", PaperSize::A4}},
                                   PaperSize::Letter, page);
    const Orientation orientation = choice(l.layout, root, "orientation",
                                           {{"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}},
                                           Orientation::Portrait, page);
    r.setPaper(paper, orientation);
    const QJsonObject m = root.value(u"margins").toObject();
    r.setMargins(m.value(u"left").toDouble(), m.value(u"top").toDouble(), m.value(u"right").toDouble(),
                 m.value(u"bottom").toDouble());
    r.setDocumentName(root.value(u"documentName").toString(QStringLiteral("Report")));
    out.settings = root.value(u"settings").toObject();

    for (const QJsonValue& pv : root.value(u"pipelines").toArray()) {
        const QJsonObject p = pv.toObject();
        PipelineDef pipe;
        pipe.name = p.value(u"name").toString();
        pipe.userName = p.value(u"userName").toString();
        pipe.dataset = p.value(u"dataset").toString();
        for (const QJsonValue& f : p.value(u"fields").toArray())
            pipe.fields << f.toString();
        out.pipelines.push_back(std::move(pipe));
    }

    l.band(r.pageHeader(), root.value(u"pageHeader").toObject());
    // The report is itself a body, so root doubles as the body object: title, groups, detail and
    // summary sit at the top level beside the page keys.
    l.body(r, root);
    l.band(r.pageFooter(), root.value(u"pageFooter").toObject());
    r.setName(root.value(u"name").toString());
    // The page footer has loaded by now, so a reference may name an object that stands later in
    // the JSON than the one that needs it.
    for (auto& f : l.fixups)
        f();

    // Outline entries name printed objects; a misspelt one would silently
    // drop its part of the outline.
    std::vector<Report::OutlineEntry> entries;
    for (const QJsonValue& ev : out.settings.value(u"outline").toObject().value(u"entries").toArray()) {
        const QJsonObject e = ev.toObject();
        // The default of -1 makes a missing or non-integer level fail below, while level 0 passes.
        Report::OutlineEntry entry{e.value(u"object").toString(), e.value(u"level").toInt(-1),
                                   e.value(u"text").toString(), e.value(u"eachRow").toBool()};
        if (!r.findObject(entry.object))
            fail(l.layout, QStringLiteral("outline entry names no object: \"%1\"").arg(entry.object));
        if (entry.level < 0)
            fail(l.layout, QStringLiteral("outline entry \"%1\" has no level").arg(entry.object));
        entries.push_back(std::move(entry));
    }
    r.setOutlineEntries(std::move(entries));

    // Every field reference must name a declared pipeline and one of its fields.
    auto known = [&](const QString& pipe, const QString& field) {
        // The first pipeline of that name decides, and a later one with the same name is not
        // looked at. Case is ignored, as DataCursor::fieldIndex does when rows are read.
        for (const PipelineDef& p : out.pipelines)
            if (p.name.compare(pipe, Qt::CaseInsensitive) == 0)
                return p.fields.contains(field, Qt::CaseInsensitive);
        return false;
    };
    // A std::function, because a lambda held in auto can't call itself by name. It captures locals
    // by reference and is used within this call.
    std::function<void(const ReportBody&)> check = [&](const ReportBody& b) {
        for (Band* band : b.bands())
            for (const auto& o : band->objects()) {
                // DBMemo and DBCalc pass this cast too, being handed to dataField as DBText. With
                // an empty pipeline the reference goes to the body in hand: field "total" in a
                // body on "orders" is looked up as orders.total.
                if (auto* t = dynamic_cast<const DBText*>(o.get())) {
                    const QString pipe = t->pipeline().isEmpty() ? b.pipeline() : t->pipeline();
                    if (!known(pipe, t->field()))
                        fail(l.layout, QStringLiteral("%1 reads unknown field %2.%3").arg(t->name(), pipe, t->field()));
                }
                // A child is checked as a body of its own, so its empty pipelines resolve to the
                // child's pipeline, not the parent's.
                if (o->kind() == ObjectKind::SubReport)
                    check(static_cast<const SubReport*>(o.get())->child());
            }
    };
    check(r);
    return out;
}

LoadedLayout loadLayoutFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(path, QStringLiteral("cannot be read"));
    // The path becomes the source, so later failures name the file.
    return loadLayout(f.readAll(), path);
}

} // namespace talmo::report
