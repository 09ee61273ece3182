#include "viewer_outline.h"

#include "prepared_document.h"
#include "report_template.h"

#include <cmath>
#include <utility>
#include <vector>

namespace talmo::report {

namespace {

// Group-heading objects of a report: name (lower case) → nesting level.
void collectHeadings(const ReportBody& body, int depth, QHash<QString, int>& out) {
    int level = depth;
    for (const auto& g : body.groups()) {
        for (const auto& o : g->header().objects())
            if (o->kind() == ObjectKind::DBText || o->kind() == ObjectKind::DBMemo)
                out.insert(o->name().toLower(), level);
        ++level;
    }
    for (Band* b : body.bands())
        for (const auto& o : b->objects())
            if (auto* sub = dynamic_cast<const SubReport*>(o.get()))
                collectHeadings(sub->child(), level, out);
}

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
    if (report)
        collectHeadings(*report, 0, headings_);
}

void OutlineTree::addPages(const PreparedDocument& doc, int from, int to) {
    for (int i = from; i < to; ++i) {
        auto* pageItem = new QTreeWidgetItem(this, {pageText_.arg(i + 1)});
        pageItem->setData(0, Qt::UserRole, i);
        std::vector<std::pair<int, QTreeWidgetItem*>> stack;
        QTreeWidgetItem* last = nullptr;
        int lastLevel = -1;
        double lastTop = -1;
        for (const DrawCommand& c : doc.page(i).commands) {
            if (c.kind != DrawCommand::Text)
                continue;
            auto h = headings_.constFind(c.objectName.toLower());
            if (h == headings_.constEnd())
                continue;
            const QString text = commandText(c, i + 1, 0).simplified();
            if (text.isEmpty())
                continue;
            // Several fields of one heading line make one entry.
            if (last && lastLevel == *h && std::abs(c.rect.top() - lastTop) < 1.0) {
                last->setText(0, last->text(0) + QStringLiteral(" - ") + text);
                continue;
            }
            while (!stack.empty() && stack.back().first >= *h)
                stack.pop_back();
            QTreeWidgetItem* parent = stack.empty() ? pageItem : stack.back().second;
            last = new QTreeWidgetItem(parent, {text});
            last->setData(0, Qt::UserRole, i);
            last->setData(0, Qt::UserRole + 1, c.rect.top());
            stack.emplace_back(*h, last);
            lastLevel = *h;
            lastTop = c.rect.top();
        }
    }
}

} // namespace talmo::report
