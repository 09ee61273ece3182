#pragma once
// The viewer's text search bar and its matches (internal to the engine).
// The matching itself is the prepared document's findText.
#include "prepared_document.h"
#include "report_texts.h"

#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

namespace talmo::report {

class SearchBar : public QWidget {
    Q_OBJECT
public:
    explicit SearchBar(QWidget* parent = nullptr);

    void setTexts(const ReportTexts& texts);

    // Searches the first pages of the document (null: nothing) and picks the
    // first match on or after page fromPage, else the first; returns the matches.
    int find(const PreparedDocument* doc, const QString& text, int pages, int fromPage);
    // Moves to the next or previous match, round; false when there is none.
    bool step(bool forward);
    // The match shown; null when none.
    const PreparedDocument::TextMatch* current() const;
    // Forgets the matches (and the searched text unless keepTerm).
    void clear(bool keepTerm);
    // The box takes the focus with its text selected.
    void focusBox();
    // As Enter (forward) in the box: a new text is searched, the same one steps.
    void request(bool forward);

signals:
    // The user asks for a search of a new text.
    void findRequested(const QString& text);
    // The user asks for the next or previous match of the same text.
    void stepRequested(bool forward);
    // Esc emptied the box: no match is shown any more.
    void cleared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInfo();

    QLineEdit* edit_;
    QToolButton* previous_;
    QToolButton* next_;
    QLabel* info_;
    ReportTexts texts_;
    QString term_;
    std::vector<PreparedDocument::TextMatch> matches_;
    int match_ = -1;
};

} // namespace talmo::report
