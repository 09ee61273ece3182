#include "date_edit.h"

#include "app/application.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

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

void TDateEdit::clearDate() { setText(QString()); }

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
    const QDate current = date();
    calendar_->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    calendar_->adjustSize();
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus();
}

} // namespace talmo::income
