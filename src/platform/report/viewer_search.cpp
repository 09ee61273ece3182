/*
 * Offers a text box with step buttons and keeps the list of matches with the one shown. User
 * actions only emit signals: request compares the box with the last searched text and asks for
 * either a new search or a step. Whoever receives them is expected to call find or step, which
 * move the current match and refresh the label. While there are matches, match_ is a valid index
 * into them; otherwise it is -1.
 */
#include "viewer_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace talmo::report {

SearchBar::SearchBar(QWidget* parent) : QWidget(parent) {
    auto* sl = new QHBoxLayout(this);
    sl->setContentsMargins(4, 2, 4, 2);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("searchText"));
    edit_->setClearButtonEnabled(true);
    edit_->setFocusPolicy(Qt::StrongFocus);
    edit_->installEventFilter(this);
    edit_->setMaximumWidth(260);
    previous_ = new QToolButton(this);
    previous_->setArrowType(Qt::UpArrow);
    // Without focus on the buttons, a click leaves the cursor in the text box.
    previous_->setFocusPolicy(Qt::NoFocus);
    next_ = new QToolButton(this);
    next_->setArrowType(Qt::DownArrow);
    next_->setFocusPolicy(Qt::NoFocus);
    info_ = new QLabel(this);
    sl->addWidget(edit_);
    sl->addWidget(previous_);
    sl->addWidget(next_);
    sl->addWidget(info_);
    sl->addStretch(1);
    // Needs the widgets created above, since it writes to them.
    setTexts(texts_);

    connect(edit_, &QLineEdit::returnPressed, this, [this] { request(true); });
    connect(next_, &QToolButton::clicked, this, [this] { request(true); });
    connect(previous_, &QToolButton::clicked, this, [this] { request(false); });
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
    // Esc empties a box that holds something, before any window shortcut
    // sees it; an empty box lets it go on (the window may close on it).
    if (watched == edit_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Enter steps back, as Shift+F3 does (the line edit would take it as Enter).
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad flag is masked out so that Shift with the keypad's Enter counts too.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
            event->accept();
            // The key arrives twice, as a shortcut override and then as a press. Both are taken,
            // but only the press acts, or one key would step two matches.
            if (event->type() == QEvent::KeyPress)
                request(false);
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier
            && !(edit_->text().isEmpty() && term_.isEmpty())) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                edit_->clear();
                // Must come before showInfo: with the term empty the label goes blank instead of
                // saying that nothing was found.
                clear(false);
                showInfo();
                emit cleared();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchBar::focusBox() {
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void SearchBar::setTexts(const ReportTexts& texts) {
    texts_ = texts;
    edit_->setPlaceholderText(texts_.findPlaceholder);
    previous_->setToolTip(texts_.previousMatch);
    next_->setToolTip(texts_.nextMatch);
    if (!term_.isEmpty())
        showInfo();
}

// The direction is used only when the text is unchanged; a new text starts a new search either
// way.
void SearchBar::request(bool forward) {
    if (edit_->text() != term_)
        emit findRequested(edit_->text());
    else
        emit stepRequested(forward);
}

int SearchBar::find(const PreparedDocument* doc, const QString& text, int pages, int fromPage) {
    term_ = text;
    matches_.clear();
    match_ = -1;
    if (edit_->text() != text)
        edit_->setText(text);
    if (doc)
        matches_ = doc->findText(text, pages);
    // With matches on pages 1, 4 and 7, fromPage 5 picks index 2. For fromPage 8 none qualifies
    // and the search starts over at index 0.
    for (size_t i = 0; i < matches_.size(); ++i)
        if (matches_[i].page >= fromPage) {
            match_ = int(i);
            break;
        }
    if (match_ < 0 && !matches_.empty())
        match_ = 0;
    showInfo();
    return int(matches_.size());
}

bool SearchBar::step(bool forward) {
    if (matches_.empty())
        return false;
    const int n = int(matches_.size());
    // Adding n - 1 steps back without a negative operand: with five matches, index 0 gives 4 % 5 =
    // 4, the last one.
    match_ = (match_ + (forward ? 1 : n - 1)) % n;
    showInfo();
    return true;
}

// The pointer goes into matches_ and is invalid after the next find or clear.
const PreparedDocument::TextMatch* SearchBar::current() const {
    return match_ >= 0 ? &matches_[size_t(match_)] : nullptr;
}

// Does not touch the label, so the Esc path calls showInfo afterwards.
void SearchBar::clear(bool keepTerm) {
    matches_.clear();
    match_ = -1;
    if (!keepTerm)
        term_.clear();
}

void SearchBar::showInfo() {
    if (match_ < 0)
        info_->setText(term_.isEmpty() ? QString() : texts_.notFound);
    else
        info_->setText(texts_.matchOfMatches.arg(match_ + 1).arg(matches_.size()));
}

} // namespace talmo::report
