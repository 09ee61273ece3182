#pragma once
// TNumEdit: a line edit for one decimal number.
//
// Typed keys are filtered so that only digits, one decimal separator and a
// leading minus sign get in, with at most Decimals() digits after the
// separator. Without the focus the box paints the parsed value formatted
// (thousands separators optional); with the focus it shows the raw text.
// Leaving the box can be refused while the value is outside MinValue..MaxValue.
// Separators come from the application's format settings.
#include <QLineEdit>
#include <QString>
#include <functional>

namespace talmo::framework {

// Extended-precision number, as the value is kept by the edit.
using Extended = long double;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(QObject* sender)>;
    using KeyPressEvent = std::function<void(QObject* sender, QChar& key)>;

    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    // The number the text stands for; recomputed from the text on every read.
    Extended Value() const;
    // Text becomes the value in fixed notation with Decimals() digits.
    void setValue(Extended x);

    TAlignment Alignment() const { return FAlignment; }
    void setAlignment(TAlignment alignment);
    quint8 Decimals() const { return FDecimals; }
    void setDecimals(quint8 decimals);
    Extended MaxValue() const { return FMaxValue; }
    void setMaxValue(Extended v) { FMaxValue = v; }
    Extended MinValue() const { return FMinValue; }
    void setMinValue(Extended v) { FMinValue = v; }
    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool show);

    // Events. OnKeyPress sees each typed character before the filter and may
    // change it or set it to 0. OnEnter / OnExit follow the focus as the box
    // sees it: OnExit does not fire while leaving is refused. The other
    // events of a line edit are its Qt signals (textChanged, ...).
    NotifyEvent OnOutOfRange;
    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    KeyPressEvent OnKeyPress;

    // What the box shows while unfocused.
    QString DisplayText() const;
    // Is the value within MinValue..MaxValue (both 0: no range)?
    bool CheckRange() const;

    // The refusal sound; tests replace it to count refusals.
    static void setBeepHook(std::function<void()> hook);

    // Fixed notation ("1234,50") and number notation ("1.234,50") of a value
    // with the application's separators, rounded half away from zero.
    static QString formatFixed(Extended x, int decimals);
    static QString formatNumber(Extended x, int decimals);
    // Text to value: digits and the first decimal separator count, a leading
    // "-" negates, everything else is skipped.
    static Extended textToValue(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Extended TextToValue() const;
    void ValidateKey(QChar& key);
    void ToggleSign(QChar& key);
    void HandleDecimalSeparator(QChar& key);
    void LimitDecimals(QChar& key);
    QMargins GetTextMargins() const;

    void setTextKeepingCaret(const QString& text, int caret);
    bool allSelected() const;
    int selStart() const;
    bool fitsWidth(QChar key) const;
    void refuse(QChar& key);
    static QChar decimalSeparator();

    TAlignment FAlignment = TAlignment::taRightJustify;
    quint8 FDecimals = 2;
    Extended FMaxValue = 0;
    Extended FMinValue = 0;
    bool FShowSeparator = true;

    bool entered_ = false;       // focus-in handling done, focus-out not yet
    bool selectOnPress_ = false; // focus came by a click that is still to arrive
    bool refocusing_ = false;    // taking the focus back after a refused exit
};

} // namespace talmo::framework
