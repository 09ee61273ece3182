// The JSON layout loader: enumerated keys take only their known names; any
// other value is a failure naming the layout, the key and the value.
#include "app/exceptions.h"
#include "report/layout_loader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace talmo;
using namespace talmo::report;

namespace {

// A layout with one line in the detail band; %1 goes into the root, %2 into the line.
QByteArray layout(const char* root, const char* line) {
    // The root piece must end with a comma and the line piece must begin with one, so that an
    // empty piece still leaves valid JSON. The two-argument arg fills both places in one pass, so
    // text put in for %1 is not searched for %2.
    return QStringLiteral(R"({"name": "lay", %1 "detail": {"name": "d", "height": 0.2, "objects": [
                                {"type": "line", "name": "rule", "width": 1 %2}]}})")
        .arg(QString::fromUtf8(root), QString::fromUtf8(line))
        .toUtf8();
}

// Gives the failure's message, or an empty string when the layout loads. Any exception other than
// Failure passes through and fails the calling test.
QString failureOf(const QByteArray& json, const QString& source = {}) {
    try {
        loadLayout(json, source);
    } catch (const Failure& f) {
        return f.message();
    }
    return {};
}

TEST(LayoutLoader, UnknownEnumeratedValuesFailNamingLayoutKeyAndValue) {
    // A row sets either root or line and leaves the other empty, so the one bad key is the only
    // reason for the failure.
    struct Case {
        const char* root;
        const char* line;
        const char* key;
        const char* value;
    };
    // A number where a name belongs is reported by its text, so 1 appears as "1". An empty string
    // counts as an unknown value and not as an absent key.
    const Case cases[] = {
        {R"("paper": "A5",)", "", "paper", "A5"},
        {R"("paper": "letter",)", "", "paper", "letter"}, // names are exact
        {R"("unit": "cm",)", "", "unit", "cm"},
        {R"("orientation": "sideways",)", "", "orientation", "sideways"},
        {R"("orientation": 1,)", "", "orientation", "1"},
        {"", R"(, "position": "middle")", "position", "middle"},
        {"", R"(, "style": "wavy")", "style", "wavy"},
        {"", R"(, "style": "")", "style", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        const QString message = failureOf(layout(c.root, c.line));
        // The fatal form ends the test here, since the checks below would only repeat that there
        // is no message.
        ASSERT_FALSE(message.isEmpty()) << "loaded without a failure";
        EXPECT_TRUE(message.contains(QStringLiteral("lay"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.key))) << message.toStdString();
        // The quotes are part of the search: the empty style must show up as "", where a search
        // for the bare value would match any message.
        const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.value));
        EXPECT_TRUE(message.contains(quoted)) << message.toStdString();
    }
    // An alignment outside the list fails the same way.
    const QString align = failureOf(R"({"name": "lay", "detail": {"name": "d", "objects": [
                                        {"type": "label", "name": "x", "align": "justify"}]}})");
    EXPECT_TRUE(align.contains(QStringLiteral("align \"justify\" of x"))) << align.toStdString();
}

TEST(LayoutLoader, KnownNamesAndAbsentKeysLoad) {
    {
        // With the keys left out the loader falls back to inch, Letter, portrait, a line at the
        // top and a solid stroke.
        const LoadedLayout l = loadLayout(layout("", ""));
        EXPECT_EQ(l.report->unit(), Unit::Inch);
        EXPECT_EQ(l.report->page().paper, PaperSize::Letter);
        EXPECT_EQ(l.report->page().orientation, Orientation::Portrait);
        auto* rule = l.report->object<Line>(QStringLiteral("rule"));
        // The lookup gives null for a missing name, so the test has to stop before the pointer is
        // used.
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->position(), LinePosition::Top);
        EXPECT_EQ(rule->style(), LineStyle::Solid);
    }
    // The values chosen here all differ from the defaults checked above, so a key that was read
    // but not applied would show.
    const LoadedLayout l = loadLayout(layout(R"("unit": "mm", "paper": "A4", "orientation": "landscape",)",
                                             R"(, "position": "right", "style": "dashed")"));
    EXPECT_EQ(l.report->unit(), Unit::Millimetre);
    EXPECT_EQ(l.report->page().paper, PaperSize::A4);
    EXPECT_EQ(l.report->page().orientation, Orientation::Landscape);
    auto* rule = l.report->object<Line>(QStringLiteral("rule"));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->position(), LinePosition::Right);
    EXPECT_EQ(rule->style(), LineStyle::Dashed);
}

TEST(LayoutLoader, FailuresNameTheSourceOrFile) {
    const QByteArray bad = layout(R"("paper": "A5",)", "");
    EXPECT_TRUE(failureOf(bad, QStringLiteral(":/x/second.json")).contains(QStringLiteral(":/x/second.json")));
    // The root is an array and carries no layout name, so the source is the only thing that can
    // identify it.
    EXPECT_TRUE(failureOf("[]", QStringLiteral("second.json")).contains(QStringLiteral("second.json")));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("broken.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
    // Closing writes out the buffered bytes; the loader opens the file by its path and would
    // otherwise find it empty.
    f.close();
    try {
        // Caught by hand because the message must be examined: it has to contain the full path.
        // The last check needs only the exception type.
        loadLayoutFile(path);
        ADD_FAILURE() << "loaded without a failure";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    EXPECT_THROW(loadLayoutFile(dir.filePath(QStringLiteral("missing.json"))), Failure);
}

} // namespace

// A text object's link: target, key fields and tip; a link without a target,
// or on an object that shows no text, fails naming the object.
TEST(LayoutLoaderLinks, ALinkLoadsWithItsKeysAndABadOneFails) {
    const LoadedLayout l = loadLayout(R"({"name": "lay", "detail": {"name": "d", "objects": [
        {"type": "label", "name": "x", "text": "1", "link": {"target": "T", "keys": ["A", "B"], "tip": "abre"}}]}})");
    auto* x = l.report->object<Label>(QStringLiteral("x"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->link().target, QStringLiteral("T"));
    EXPECT_EQ(x->link().keyFields, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(x->link().tip, QStringLiteral("abre"));
    // Keys alone do not make a link; the message must name the object that carries it.
    EXPECT_TRUE(failureOf(R"({"name": "lay", "detail": {"name": "d", "objects": [
        {"type": "label", "name": "x", "link": {"keys": ["A"]}}]}})")
                    .contains(QStringLiteral("link of x")));
    // The layout's line object shows no text, so even a link with a target is refused on it.
    EXPECT_TRUE(failureOf(layout("", R"(, "link": {"target": "T"})")).contains(QStringLiteral("link of rule")));
    // What the generator writes and the screen reads back.
    const QString text = linkText(QStringLiteral("T"), {{QStringLiteral("A"), QStringLiteral("1;2=3 %")},
                                                        {QStringLiteral("B"), QString()}});
    // The value of A holds a semicolon, an equals sign, a blank and a percent sign, and all must
    // survive the round trip. Asking for a in lower case finds A.
    const LinkParts parts = linkParts(text);
    EXPECT_EQ(parts.target, QStringLiteral("T"));
    EXPECT_EQ(parts.value(QStringLiteral("a")), QStringLiteral("1;2=3 %"));
    EXPECT_EQ(parts.value(QStringLiteral("B")), QString());
    // A null string equals an empty one, so the check on B cannot tell an empty key from a lost
    // one; the count of two shows that it was kept.
    EXPECT_EQ(parts.keys.size(), 2U);
}
