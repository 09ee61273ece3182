#pragma once
// TDateEdit: a date typed as dd/mm/yyyy through an input mask, with a
// calendar that drops down from the button at its right (or Alt+Down, F4).
// Empty at start; an empty or impossible date reads as a null QDate.
//
// An empty editor is filled from its first position wherever it was clicked,
// and a pasted date ("01/01/2025" or "01012025") fills it whole. A separator
// typed after one digit of the day or month completes it ("1/3/2025").
#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace talmo::income {

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    // The date shown; null when the editor is empty or the text is no date.
    QDate date() const;
    void setDate(const QDate& date);
    // No digit typed.
    bool isBlank() const;
    // Every digit typed (the date may still be impossible, as 31/02/2025).
    bool isComplete() const;
    void clearDate();

    // Shows the calendar below the editor.
    void dropDown();
    QCalendarWidget* calendar() const { return calendar_; }

    // Puts the digits of text in the editor from its first position (what a
    // paste does); false, and nothing changes, when text holds no date digits.
    bool pasteText(const QString& text);

signals:
    // The focus left the editor holding an incomplete or impossible date.
    void leftWithoutDate();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString pattern() const;
    void caretToStartIfBlank();
    void completePart();
    void pasteClipboard();
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace talmo::income
