#pragma once
// The viewer's outline (internal to the engine): one entry per page, under
// it the group headings printed there, nested as the groups are, and the
// objects the report names as outline entries, at their levels.
#include <QHash>
#include <QString>
#include <QTreeWidget>

namespace talmo::report {

class PreparedDocument;
class Report;

class OutlineTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit OutlineTree(QWidget* parent = nullptr);

    // Finds the report's heading objects; null: none.
    void setReport(const Report* report);
    // Page entries' text with %1 for the page number.
    void setPageText(const QString& pattern) { pageText_ = pattern; }
    // Adds entries for pages from..to-1 of the document.
    void addPages(const PreparedDocument& doc, int from, int to);
    // Makes the page's entry current (a heading of that page stays current).
    void showPage(int index);

signals:
    // A page or a heading was clicked: page index, heading top in dots (0: page top).
    void entryClicked(int page, double top);

private:
    struct Heading {
        int level = 0;
        QString text; // %1: the printed text; empty: as printed
        bool eachRow = false;
    };
    QHash<QString, Heading> headings_; // object name (lower case) → entry
    QString pageText_ = QStringLiteral("%1");
};

} // namespace talmo::report
