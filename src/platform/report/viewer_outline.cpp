#include "viewer_outline.h"

#include "prepared_document.h"
#include "report_template.h"

#include <cmath>
#include <utility>
#include <vector>

namespace talmo::report {

namespace {

// Group-heading objects of a report: name (lower case) → nesting level.
template <class Map>
void collectHeadings(const ReportBody& body, int depth, Map& out) {
    int level = depth;
    for (const auto& g : body.groups()) {
        for (const auto& o : g->header().objects())
            if (o->kind() == ObjectKind::DBText || o->kind() == ObjectKind::DBMemo)
                out.insert(o->name().toLower(), {level, QString(), false});
        ++level;
    }
    for (Band* b : body.bands())
        for (const auto& o : b->objects())
            if (auto* sub = dynamic_cast<const SubReport*>(o.get()))
                collectHeadings(sub->child(), level, out);
}

// One outline line of a page: the parts of one heading printed on one line
// make one line.
struct HeadingLine {
    int level;
    double top;
    QString text;
    bool eachRow;
    size_t command; // index of its last part among the page's commands
};

struct OpenEntry {
    int level;
    QTreeWidgetItem* item;
    bool eachRow;
    double top; // where it was last printed
};

} // namespace

OutlineTree::OutlineTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("outline"));
    setHeaderHidden(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        emit entryClicked(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
    });
    // Enter on an entry goes there, as a click does.
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        emit entryClicked(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
    });
}

void OutlineTree::showPage(int index) {
    if (QTreeWidgetItem* item = currentItem(); item && item->data(0, Qt::UserRole).toInt() == index)
        return;
    if (QTreeWidgetItem* page = topLevelItem(index)) {
        setCurrentItem(page);
        scrollToItem(page);
    }
}

void OutlineTree::setReport(const Report* report) {
    headings_.clear();
    if (!report)
        return;
    collectHeadings(*report, 0, headings_);
    for (const Report::OutlineEntry& e : report->outlineEntries())
        headings_.insert(e.object.toLower(), {e.level, e.text, e.eachRow});
}

void OutlineTree::addPages(const PreparedDocument& doc, int from, int to) {
    for (int i = from; i < to; ++i) {
        auto* pageItem = new QTreeWidgetItem(this, {pageText_.arg(i + 1)});
        pageItem->setData(0, Qt::UserRole, i);

        // Parts of a heading printed next to each other on one line (a code
        // and its name) make one line.
        std::vector<HeadingLine> lines;
        const auto& commands = doc.page(i).commands;
        for (size_t k = 0; k < commands.size(); ++k) {
            const DrawCommand& c = commands[k];
            if (c.kind != DrawCommand::Text)
                continue;
            auto h = headings_.constFind(c.objectName.toLower());
            if (h == headings_.constEnd())
                continue;
            const QString printed = commandText(c, i + 1, 0).simplified();
            if (printed.isEmpty())
                continue;
            HeadingLine* prev = lines.empty() ? nullptr : &lines.back();
            if (prev && prev->command + 1 == k && prev->level == h->level && std::abs(prev->top - c.rect.top()) < 1.0) {
                prev->text += QStringLiteral(" - ") + printed;
                prev->command = k;
                continue;
            }
            QString text = h->text.isEmpty()                       ? printed
                           : h->text.contains(QLatin1String("%1")) ? h->text.arg(printed)
                                                                   : h->text;
            lines.push_back({h->level, c.rect.top(), std::move(text), h->eachRow, k});
        }

        std::vector<OpenEntry> stack;
        for (const HeadingLine& line : lines) {
            while (!stack.empty() && stack.back().level > line.level)
                stack.pop_back();
            if (!stack.empty() && stack.back().level == line.level) {
                // A heading repeated on every row is one entry over its rows.
                if (stack.back().eachRow && stack.back().item->text(0) == line.text) {
                    stack.back().top = line.top;
                    continue;
                }
                stack.pop_back();
            }
            // A row without its own row heading (loose receivables after the
            // last family) is not under the heading of earlier rows.
            while (!stack.empty() && stack.back().eachRow && std::abs(stack.back().top - line.top) >= 1.0)
                stack.pop_back();
            QTreeWidgetItem* parent = stack.empty() ? pageItem : stack.back().item;
            auto* item = new QTreeWidgetItem(parent, {line.text});
            item->setToolTip(0, line.text); // the side panel is narrow
            item->setData(0, Qt::UserRole, i);
            item->setData(0, Qt::UserRole + 1, line.top);
            stack.push_back({line.level, item, line.eachRow, line.top});
        }
        // A page opens on its top entries (the statements printed there).
        pageItem->setExpanded(true);
    }
}

} // namespace talmo::report
