#include "date_edit.h"

#include "app/application.h"

#include <QAction>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

namespace talmo::income {

namespace {

QIcon calendarGlyph() {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    p.drawRect(1, 2, 12, 11);
    p.fillRect(1, 2, 13, 3, QColor(0, 0, 128));
    for (int y = 7; y <= 11; y += 2)
        for (int x = 3; x <= 11; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
    // Digits only, separators fixed: "__/__/____" while empty.
    setInputMask(QStringLiteral("99/99/9999;_"));
    QAction* drop = addAction(calendarGlyph(), QLineEdit::TrailingPosition);
    drop->setToolTip(QStringLiteral("Calendário"));
    connect(drop, &QAction::triggered, this, &TDateEdit::dropDown);
}

QString TDateEdit::pattern() const { return app::Application::instance().formatSettings().qtDatePattern(); }

QDate TDateEdit::date() const {
    if (isBlank())
        return {};
    return QDate::fromString(text(), pattern());
}

void TDateEdit::setDate(const QDate& date) {
    if (date.isValid())
        setText(date.toString(pattern()));
    else
        clearDate();
}

bool TDateEdit::isBlank() const {
    for (QChar c : text())
        if (c.isDigit())
            return false;
    return true;
}

bool TDateEdit::isComplete() const {
    int digits = 0;
    for (QChar c : text())
        digits += c.isDigit() ? 1 : 0;
    return digits == 8;
}

void TDateEdit::clearDate() { setText(QString()); }

void TDateEdit::caretToStartIfBlank() {
    if (isBlank()) {
        deselect();
        setCursorPosition(0);
    }
}

// The mask keeps the caret where the click fell; in an empty editor digits
// typed from there would drop off its end, so it starts at the first place.
void TDateEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    caretToStartIfBlank();
}

void TDateEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    caretToStartIfBlank();
}

void TDateEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The line edit selects or places the caret after this returns.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            caretToStartIfBlank();
    });
}

void TDateEdit::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (event->key() == Qt::Key_F4 || (alt && event->key() == Qt::Key_Down)) {
        dropDown();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteClipboard();
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && (typed[0] == u'/' || typed[0] == u'.' || typed[0] == u'-')) {
        completePart();
        return;
    }
    if (!typed.isEmpty() && typed.at(0).isDigit())
        caretToStartIfBlank();
    QLineEdit::keyPressEvent(event);
}

// A separator typed in the day or the month ends that part: one digit becomes
// "0d" and the caret goes to the next part ("1/3/2025" gives 01/03/2025). In a
// part with no digit, or in the year, it types nothing.
void TDateEdit::completePart() {
    const int caret = cursorPosition();
    if (caret > 5)
        return;
    const int start = caret <= 2 ? 0 : 3;
    // What was typed of this part is what stands before the caret: after the
    // separator (the mask moved past a whole part) nothing, so the next part
    // is never skipped; one place, a digit that becomes "0d", whatever old
    // digit stood after it.
    const int typed = caret - start;
    if (typed == 0)
        return;
    // The text as shown: every place of the mask, blanks included (text()
    // leaves unfilled places out, so it can be shorter than the mask).
    QString t = displayText();
    if (t.size() < start + 2)
        return;
    if (typed == 1) {
        if (!t.at(start).isDigit())
            return;
        t[start + 1] = t.at(start);
        t[start] = u'0';
        setText(t);
    }
    setCursorPosition(start + 3);
}

void TDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window or a popup (the calendar) took the focus: not a leave.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!isBlank() && !date().isValid())
        emit leftWithoutDate();
}

void TDateEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // Paste goes through the date rule, as Ctrl+V does.
    if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, &TDateEdit::pasteClipboard);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TDateEdit::pasteClipboard() {
    if (isReadOnly())
        return;
    pasteText(QGuiApplication::clipboard()->text());
}

bool TDateEdit::pasteText(const QString& text) {
    const QString t = text.trimmed();
    QString digits;
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})$"));
    static const QRegularExpression plain(QStringLiteral("^\\d{1,8}$"));
    if (const auto m = separated.match(t); m.hasMatch())
        digits = m.captured(1).rightJustified(2, u'0') + m.captured(2).rightJustified(2, u'0') + m.captured(3);
    else if (plain.match(t).hasMatch())
        digits = t;
    else
        return false; // not a date: the editor keeps what it had
    const QString filled = digits.leftJustified(8, u'_');
    setText(filled.left(2) + u'/' + filled.mid(2, 2) + u'/' + filled.mid(4));
    // The caret after the last digit placed.
    const int n = int(digits.size());
    setCursorPosition(n <= 2 ? n : n <= 4 ? n + 1 : n + 2);
    return true;
}

void TDateEdit::dropDown() {
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setGridVisible(true);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
            setDate(d);
            calendar_->hide();
            setFocus();
        });
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) {
            setDate(d);
            calendar_->hide();
            setFocus();
        });
    }
    // The calendar speaks the module's language (the first day of the week too).
    calendar_->setLocale(QLocale());
    calendar_->setFirstDayOfWeek(QLocale().firstDayOfWeek());
    const QDate current = date();
    calendar_->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    calendar_->adjustSize();
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus();
}

} // namespace talmo::income
