#pragma once
// TDateEdit: a date typed as dd/mm/yyyy through an input mask, with a
// calendar that drops down from the button at its right. Empty at start; an
// empty or impossible date reads as a null QDate.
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
    void clearDate();

    // Shows the calendar below the editor.
    void dropDown();

private:
    QString pattern() const;
    QCalendarWidget* calendar_ = nullptr;
};

} // namespace talmo::income
