/*
 * Lets the user edit one number as text and paints it formatted while the focus is elsewhere. The
 * text is the only store of the value: it is parsed on each read and rewritten in fixed notation
 * when a value is set or the box is entered. A typed key becomes one character that is passed by
 * reference from OnKeyPress through the filter steps, and a step that uses it up or refuses it
 * sets it to null, which ends its way. Three flags tell a real entry or exit from window switches
 * and refused exits.
 */
#include "num_edit.h"

#include <app/application.h>
#include <app/decimal_rounding.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace talmo::framework {

namespace {

// One hook for all boxes of the process, built on first use, so it can be set before a box exists.
std::function<void()>& beepHook() {
    static std::function<void()> hook;
    return hook;
}

// QLineEdit's own horizontal gap between its contents rectangle and the text.
constexpr int kTextMargin = 2;

constexpr char16_t kCtrlC = 3, kBackspace = 8, kCtrlV = 22, kCtrlX = 24;

// The character a key event types, as the edit's key filter sees it; a null
// character for keys that type nothing (navigation, Enter, Esc, Alt chords).
QChar typedChar(const QKeyEvent* event) {
    const auto mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return {};
    if (event->key() == Qt::Key_Backspace)
        return QChar(kBackspace);
    // Ctrl+V gives 86 - 65 + 1 = 22, which is kCtrlV. Ctrl+A becomes 1 and is refused by
    // ValidateKey, while Ctrl with an arrow key gives null and reaches the line edit.
    if (mods & Qt::ControlModifier) {
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            return QChar(char16_t(event->key() - Qt::Key_A + 1));
        return {};
    }
    const QString text = event->text();
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127)
        return {};
    return text[0];
}

QString formatDecimal(Extended x, int decimals, bool thousands) {
    if (std::isnan(x))
        return QStringLiteral("NAN");
    if (std::isinf(x))
        return x < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const auto& fs = app::Application::instance().formatSettings();
    // The module's display rounding on the shortest digits that read back as
    // the value: all 18 and more of an extended value; a double written with
    // up to 15 digits keeps those (2.675 rounds up, as in the reports).
    const Extended ax = std::fabs(x);
    std::array<char, 64> sci{};
    auto written = std::to_chars(sci.begin(), sci.end(), double(ax), std::chars_format::scientific);
    const std::string_view asDouble(sci.data(), written.ptr);
    const std::string_view mantissa = asDouble.substr(0, asDouble.find('e'));
    const auto digitCount = mantissa.size() - (mantissa.find('.') == std::string_view::npos ? 0 : 1);
    // The double nearest to 2.675 lies slightly below it but is written as 2.675, four digits, so
    // two decimals give 2.68. A value that is no exact double, or needs more than 15 digits like
    // the double sum of 0.1 and 0.2, is written again at extended precision.
    if (Extended(double(ax)) != ax || digitCount > std::numeric_limits<double>::digits10)
        written = std::to_chars(sci.begin(), sci.end(), ax, std::chars_format::scientific);
    const app::RoundedDigits rounded =
        ax == 0 ? app::roundForDisplay(0.0, decimals)
                : app::roundScientific(QByteArray(sci.data(), written.ptr - sci.data()), decimals);
    const QString intPart = rounded.integer.isEmpty() ? QStringLiteral("0") : rounded.integer;
    const QString& fracPart = rounded.decimals;
    QString out;
    // A negative value whose digits all round away gets no minus sign: -0.004 with two decimals is
    // shown as plain zero.
    const bool zero = rounded.integer.isEmpty() && fracPart.count(u'0') == fracPart.size();
    if (x < 0 && !zero)
        out += u'-';
    for (qsizetype i = 0; i < intPart.size(); ++i) {
        // A separator goes where a multiple of three digits remains: in 1234567 before the 2 and
        // before the 5.
        if (thousands && i > 0 && (intPart.size() - i) % 3 == 0)
            out += fs.thousandSeparator;
        out += intPart[i];
    }
    if (decimals > 0) {
        out += fs.decimalSeparator;
        out += fracPart;
    }
    return out;
}

} // namespace

// Calls the base setter directly, because setAlignment of this class returns early for right
// justify, the initial FAlignment.
TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) { QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

TNumEdit::~TNumEdit() = default;

void TNumEdit::setBeepHook(std::function<void()> hook) { beepHook() = std::move(hook); }

QChar TNumEdit::decimalSeparator() { return app::Application::instance().formatSettings().decimalSeparator; }

QString TNumEdit::formatFixed(Extended x, int decimals) { return formatDecimal(x, decimals, false); }

QString TNumEdit::formatNumber(Extended x, int decimals) { return formatDecimal(x, decimals, true); }

Extended TNumEdit::textToValue(const QString& text) {
    const QChar sep = decimalSeparator();
    // The leading zero lets a text that starts with the separator parse, and gives an empty text
    // or a lone minus the value 0.
    std::string digits = "0";
    bool hasSep = false;
    for (QChar c : text) {
        if (c == sep) {
            if (!hasSep)
                digits += '.', hasSep = true;
        } else if (c >= u'0' && c <= u'9') {
            digits += char(c.unicode());
        }
    }
    Extended value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits != "0" && text.startsWith(u'-'))
        value = -value;
    return value == 0 ? Extended(0) : value; // no negative zero
}

Extended TNumEdit::TextToValue() const {
    // A box whose text is its own name (as a designer shows it) stands for 0.
    if (!objectName().isEmpty() && text() == objectName())
        return 0;
    return textToValue(text());
}

Extended TNumEdit::Value() const { return TextToValue(); }

// Digits beyond FDecimals are lost here, since no number is kept besides the text.
void TNumEdit::setValue(Extended x) {
    setText(formatFixed(x, FDecimals));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(quint8 decimals) {
    // Must change before setValue, which formats with it. Going from two decimals to none turns
    // 1,75 into 2, and going back gives 2,00.
    FDecimals = decimals;
    setValue(Value());
}

void TNumEdit::setAlignment(TAlignment alignment) {
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    const Qt::Alignment h = alignment == TAlignment::taLeftJustify    ? Qt::AlignLeft
                            : alignment == TAlignment::taRightJustify ? Qt::AlignRight
                                                                      : Qt::AlignHCenter;
    // The base alignment serves the focused box and FAlignment the painting without focus, so both
    // are set together.
    QLineEdit::setAlignment(h | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool show) {
    if (show == FShowSeparator)
        return;
    FShowSeparator = show;
    update();
}

QString TNumEdit::DisplayText() const {
    const Extended v = Value();
    return FShowSeparator ? formatNumber(v, FDecimals) : formatFixed(v, FDecimals);
}

bool TNumEdit::CheckRange() const {
    // With only one bound set the other still counts as 0: a maximum of 100 alone refuses -1.
    if (FMaxValue == 0 && FMinValue == 0)
        return true;
    const Extended v = Value();
    return FMinValue <= v && v <= FMaxValue;
}

// --- key filter -------------------------------------------------------------

bool TNumEdit::allSelected() const { return selectedText().size() == text().size(); }

int TNumEdit::selStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

// setText moves the caret to the end and drops the selection, so the caret is put back for the key
// about to be typed.
void TNumEdit::setTextKeepingCaret(const QString& newText, int caret) {
    setText(newText);
    setCursorPosition(caret);
}

void TNumEdit::refuse(QChar& key) {
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
    // A null key makes keyPressEvent skip its remaining steps.
    key = QChar();
}

void TNumEdit::ValidateKey(QChar& key) {
    const QChar sep = decimalSeparator();
    // Either key types the application's separator, so the keypad works whichever one is set.
    if (key == u',' || key == u'.')
        key = sep;
    static const QString allowed =
        QStringLiteral(",-.0123456789") + QChar(kCtrlC) + QChar(kBackspace) + QChar(kCtrlV) + QChar(kCtrlX);
    if (!allowed.contains(key)) {
        refuse(key);
        return;
    }
    // Nothing may be typed in front of the minus sign.
    if (Value() < 0 && selStart() == 0 && !hasSelectedText() && key != u'-') {
        refuse(key);
        return;
    }
    if (key == sep && FDecimals == 0)
        refuse(key);
}

void TNumEdit::ToggleSign(QChar& key) {
    // Also true for an empty box, where 0 of 0 characters are selected, so a first minus can be
    // typed.
    if (allSelected())
        return; // the minus is typed over the selection
    const int caret = selStart();
    const QString old = text();
    const Extended v = Value();
    QString now = old;
    if (v > 0)
        now.prepend(u'-');
    else if (v < 0)
        now.remove(0, 1);
    // The caret moves with the digits: at 1 in "12" it goes to 2 in "-12". qMax covers removing
    // the minus with the caret at 0, which would give -1.
    setTextKeepingCaret(now, qMax(0, caret + int(now.size() - old.size())));
    key = QChar();
}

void TNumEdit::HandleDecimalSeparator(QChar& key) {
    const QString t = text();
    const int at = int(t.indexOf(decimalSeparator()));
    if (at >= 0 && !allSelected()) {
        deselect();
        setCursorPosition(at + 1);
        key = QChar();
        return;
    }
    const int caret = selStart();
    // Makes room so that the digits behind the new separator fit: with two decimals and the caret
    // at 2, "123456" is cut to "1234" and becomes "12,34".
    if (!allSelected() && caret + FDecimals < t.size())
        setTextKeepingCaret(t.left(caret + FDecimals), caret);
}

void TNumEdit::LimitDecimals(QChar& key) {
    const QString t = text();
    const int p = int(t.indexOf(decimalSeparator())) + 1; // 1-based, 0 = none
    const int caret = selStart();
    if (p == 0 || caret < p || t.size() - p < FDecimals || hasSelectedText())
        return;
    // With two decimals, typing 9 at index 3 of "12,34" first cuts it to "12,3" and ends as
    // "12,93". At the end of the text there is no later digit to give up, so the typed digit is
    // refused.
    if (caret < t.size())
        setTextKeepingCaret(t.left(t.size() - 1), caret); // the typed digit takes the freed place
    else if (key != QChar(kBackspace))
        refuse(key);
}

bool TNumEdit::fitsWidth(QChar key) const {
    if (!isVisible())
        return true;
    QString after = text();
    const int start = selStart();
    // Measures the text as it would be after typing, with the selection already replaced by the
    // key.
    after.replace(start, selectedText().size(), key);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    return fontMetrics().horizontalAdvance(after) <= r.width() - 2 * kTextMargin;
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    QChar key = typedChar(event);
    if (key.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Runs before the filter, so a character put in by the handler must still pass ValidateKey.
    if (OnKeyPress)
        OnKeyPress(this, key);
    if (!key.isNull())
        ValidateKey(key);
    if (key == u'-')
        ToggleSign(key);
    if (!key.isNull() && key == decimalSeparator())
        HandleDecimalSeparator(key);
    if (!key.isNull())
        LimitDecimals(key);
    // Accepted even if the key was refused, so that it does not go on to the parent widget.
    event->accept();
    if (key.isNull())
        return;
    // The control keys need the line edit's own handling of the event. Other characters are
    // inserted from key, because the event still holds the character as typed, before any change
    // by OnKeyPress or ValidateKey.
    switch (key.unicode()) {
    case kCtrlC:
    case kCtrlV:
    case kCtrlX:
    case kBackspace:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        // The box does not scroll: nothing is typed past its visible width.
        if (!fitsWidth(key)) {
            refuse(key);
            return;
        }
        insert(QString(key));
    }
}

// --- focus, mouse -------------------------------------------------------------

void TNumEdit::focusInEvent(QFocusEvent* event) {
    if (entered_) {
        QLineEdit::focusInEvent(event); // window re-activated: the edit goes on
        return;
    }
    // Set before OnEnter runs, so that a window switch during the handler does not count as a
    // second entry.
    entered_ = true;
    selectOnPress_ = event->reason() == Qt::MouseFocusReason;
    setText(formatFixed(Value(), FDecimals));
    QLineEdit::focusInEvent(event);
    if (OnEnter && !refocusing_)
        OnEnter(this);
    // Comes last because OnEnter may set a new text, which drops the selection.
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    // Another window or a popup took the focus: the box is not being left.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    // Cleared first, so that the setFocus after a refusal runs the whole entry again; refocusing_
    // keeps OnEnter silent then.
    entered_ = false;
    selectOnPress_ = false;
    if (CheckRange()) {
        update();
        QLineEdit::focusOutEvent(event);
        if (OnExit)
            OnExit(this);
        return;
    }
    // Refused: the line edit's own focus-out (editingFinished) does not run.
    if (OnOutOfRange)
        OnOutOfRange(this);
    else {
        QChar dummy;
        refuse(dummy);
    }
    refocusing_ = true;
    setFocus(Qt::OtherFocusReason);
    refocusing_ = false;
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    // Qt focuses the box before the press arrives; the press that brought the
    // focus is the first click, which selects everything.
    const bool first = selectOnPress_;
    selectOnPress_ = false;
    // The base class places the caret and clears the selection made on focus-in, so selectAll has
    // to follow it.
    QLineEdit::mousePressEvent(event);
    if (first && event->button() == Qt::LeftButton)
        selectAll();
}

// --- painting ---------------------------------------------------------------------

QMargins TNumEdit::GetTextMargins() const {
    const int i = hasFrame() ? kTextMargin : 0;
    return {i, 0, i, 0};
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Painted by hand because DisplayText() may differ from the text held; putting it into the
    // edit would emit textChanged.
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QString shown = DisplayText();
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance(shown);
    const QMargins margins = GetTextMargins();
    int x = r.left() + margins.left();
    // With r.left() 0, width 100, a text 40 wide and margin 2, the text starts at 57.
    if (FAlignment == TAlignment::taRightJustify)
        x = r.left() + r.width() - width - margins.left() - 1;
    else if (FAlignment == TAlignment::taCenter)
        x = (r.left() + r.left() + r.width() - width) / 2;
    // drawText takes the baseline: a font 14 high with ascent 11 in a height of 20 gives 3 + 11 =
    // 14.
    const int y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
    p.setClipRect(r);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(x, y, shown);
}

} // namespace talmo::framework
