// TNumEdit: key filter, text to value, focus rules, first click, display.
#include <framework/print/num_edit.h>

#include <app/application.h>
#include <report/display_format.h>

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using talmo::framework::Extended;
using talmo::framework::TAlignment;
using talmo::framework::TNumEdit;

namespace {

// Each test gets its own window holding the number box and a plain line edit, so focus has
// somewhere to go. Beeps are counted through a hook instead of being heard, and the separators are
// set to comma and dot because the expected texts below are written that way.
class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& fs = talmo::app::Application::instance().formatSettings();
        fs.decimalSeparator = u',';
        fs.thousandSeparator = u'.';
        beeps = 0;
        // The hook belongs to the class, not to one box, and it captures this fixture. TearDown
        // has to clear it, or it would outlive the counter it increments.
        TNumEdit::setBeepHook([this] { ++beeps; });
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Both fields are children of the window, which deletes them. The box is created first, so
        // Tab leads from it to the other field.
        edit = new TNumEdit(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window->resize(300, 100);
        window->show();
        window->activateWindow();
        // A widget only reports focus while its window is active, so the tests cannot start before
        // that. A failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { TNumEdit::setBeepHook({}); }

    // The assertion returns from this helper alone; the calling test carries on after a failure.
    // If the box already has the focus, the call does nothing: no new focus-in, hence no rewriting
    // or selecting.
    void focusEdit() {
        edit->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(edit->hasFocus());
    }
    // Types keys: "\b" is Backspace, "^a" Ctrl+A, anything else its character.
    void type(const QString& keys) {
        // A caret mark consumes the following character, which must be a lower-case letter because
        // its distance from 'a' is added to Key_A. At the end of the string the mark is typed as
        // itself.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys[i] == u'\b')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else if (keys[i] == u'^' && i + 1 < keys.size())
                QTest::keyClick(edit, Qt::Key(Qt::Key_A + (keys[++i].unicode() - u'a')), Qt::ControlModifier);
            else
                QTest::keyClicks(edit, QString(keys[i]));
        }
    }

    int beeps = 0;
    std::unique_ptr<QWidget> window;
    TNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

// One row: the state of the box before typing, the keys, and the text, caret and beep count
// expected afterwards.
struct KeyCase {
    const char* name;
    int decimals;
    QString text;   // text before typing
    int caret;      // caret before typing; -1 selects all
    QString keys;   // typed keys
    QString after;  // resulting text
    int caretAfter; // -1: not checked
    int beeps;
};

TEST_F(NumEditTest, KeyFilterTable) {
    // With 2 decimals, "1,23" with the caret at 2 and a typed 9 first loses the 3, then takes the
    // 9: "1,92". A comma typed at 1 in "12345" keeps two of the digits behind it: "1,23". In
    // "12,5" a comma typed at 1 only moves the caret to 3, so the 7 lands there and gives "12,75".
    // Only refused keys beep; a minus that changes nothing on "0" stays silent.
    const KeyCase cases[] = {
        {"extra decimal digit refused", 2, "", 0, "1,234", "1,23", 4, 1},
        {"digit inside full decimals drops the last", 2, "1,23", 2, "9", "1,92", 3, 0},
        {"full stop becomes the separator", 2, "12", 2, ".", "12,", 3, 0},
        {"no separator with 0 decimals", 0, "12", 2, ",.", "12", 2, 2},
        {"letters refused", 2, "12", 2, "a ", "12", 2, 2},
        {"Ctrl+A refused, Ctrl+C allowed", 2, "12", 2, "^a^c", "12", 2, 1},
        {"minus toggles on, caret keeps its digit", 2, "15", 1, "-", "-15", 2, 0},
        {"minus toggles off", 2, "-15", 3, "-", "15", 2, 0},
        {"minus twice gives the text back", 2, "15", 2, "--", "15", 2, 0},
        {"minus on zero changes nothing", 2, "0", 1, "-", "0", 1, 0},
        {"nothing typed in front of the minus", 2, "-15", 0, "3", "-15", 0, 1},
        {"minus in front of the minus toggles", 2, "-15", 0, "-", "15", 0, 0},
        {"minus over a full selection is typed", 2, "15", -1, "-", "-", 1, 0},
        {"minus in an empty box is typed", 2, "", 0, "-5", "-5", 2, 0},
        {"second separator jumps behind the first", 2, "12,5", 1, ",7", "12,75", 4, 0},
        {"separator cuts to the decimals it may keep", 2, "12345", 1, ",", "1,23", 2, 0},
        {"separator over a full selection", 2, "1,5", -1, ",", ",", 1, 0},
        {"backspace at the end of full decimals", 2, "1,23", 4, "\b", "1,2", 3, 0},
        {"backspace inside full decimals drops the last first", 2, "1,23", 3, "\b", "1,", 2, 0},
        {"digits before the separator are free", 2, "1,23", 1, "45", "145,23", 3, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        edit->setDecimals(quint8(c.decimals));
        focusEdit();
        // Text and caret come after the decimals and the focus, since setDecimals reformats the
        // text and gaining the focus rewrites and selects it.
        edit->setText(c.text);
        if (c.caret < 0)
            edit->selectAll();
        else
            edit->setCursorPosition(c.caret);
        // Reset last, so that only the typed keys are counted.
        beeps = 0;
        type(c.keys);
        EXPECT_EQ(edit->text(), c.after);
        if (c.caretAfter >= 0) {
            EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
        }
        EXPECT_EQ(beeps, c.beeps);
    }
}

// The handler receives the key by reference and before the filter. Setting it to a null character
// drops the key without a beep, unlike a key the filter refuses.
TEST_F(NumEditTest, OnKeyPressSeesTheKeyFirstAndMaySwallowIt) {
    focusEdit();
    edit->setText(QString());
    QString seen;
    edit->OnKeyPress = [&](QObject* sender, QChar& key) {
        EXPECT_EQ(sender, edit);
        seen += key;
        if (key == u'7')
            key = QChar();
    };
    type("172");
    // The swallowed 7 was still reported: the handler saw three keys, the text got two.
    EXPECT_EQ(seen, "172");
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(beeps, 0);
}

// The conversions are static and need no window. Without the fixture the test sets the separators
// itself rather than rely on what ran before.
TEST(NumEditConversion, TextToValueAndFormats) {
    auto& fs = talmo::app::Application::instance().formatSettings();
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    // Reading is lenient: thousands separators and foreign characters are skipped, a second
    // decimal separator is ignored while its digits still count ("12,3,4" is 12.34), and a minus
    // counts only in front, so "5-" is 5. Without digits the value is 0.
    const std::pair<const char*, Extended> values[] = {
        {"1.234,56", 1234.56L}, {"-12,5", -12.5L}, {"-", 0},  {"", 0},
        {"12,3,4", 12.34L},     {"x1 2y", 12},     {"5-", 5}, {"-0,0", 0},
    };
    for (const auto& [text, value] : values) {
        SCOPED_TRACE(text);
        EXPECT_NEAR(double(TNumEdit::textToValue(QString::fromUtf8(text))), double(value), 1e-12);
    }
    // Negative zero compares equal to zero, so the check above cannot tell them apart; the sign
    // bit can.
    EXPECT_FALSE(std::signbit(TNumEdit::textToValue("-0,0")));

    struct Format {
        Extended value;
        int decimals;
        const char* fixed;
        const char* number;
    };
    // Each value goes through both notations, which differ only in the thousands separators.
    // Rounding may lengthen the number: 99999999999999.995 carries through every digit to
    // 100000000000000,00.
    const Format formats[] = {
        {1234567.5L, 2, "1234567,50", "1.234.567,50"},
        {-1234, 0, "-1234", "-1.234"},
        {0.125L, 2, "0,13", "0,13"},          // half away from zero
        {999.995L, 2, "1000,00", "1.000,00"}, // carry into a new digit
        {-0.001L, 2, "0,00", "0,00"},         // no negative zero
        {123, 0, "123", "123"},
        {0, 3, "0,000", "0,000"},
        {1e-20L, 2, "0,00", "0,00"},
        {2.675L, 2, "2,68", "2,68"}, // on the digits written, not the binary value
        {99999999999999.995L, 2, "100000000000000,00", "100.000.000.000.000,00"},
        {100000, 1, "100000,0", "100.000,0"},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.fixed);
        EXPECT_EQ(TNumEdit::formatFixed(f.value, f.decimals), QString::fromUtf8(f.fixed));
        EXPECT_EQ(TNumEdit::formatNumber(f.value, f.decimals), QString::fromUtf8(f.number));
    }
    // Other separators follow the settings.
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    EXPECT_EQ(TNumEdit::formatNumber(1234.5L, 2), "1,234.50");
    EXPECT_NEAR(double(TNumEdit::textToValue("1,234.5")), 1234.5, 1e-12);
    // The settings are shared with other code in the process, so the usual separators go back.
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
}

// The edit box and the reports round alike: half away from zero on the 15
// digits a double holds, so a value written 2.675 shows as 2,68 in both.
TEST(NumEditConversion, RoundsAsTheReportsDo) {
    auto& fs = talmo::app::Application::instance().formatSettings();
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    // These are doubles, so their binary error comes along: 2.675 is stored slightly below itself
    // and 1.005 too, and rounding the exact binary value would give 2,67 and 1,00. The sum 0.1 +
    // 0.2 lies slightly above 0.3 and must still show as 0,30.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {2.675, "2,68"},  {-2.675, "-2,68"},   {1.005, "1,01"},
        {0.125, "0,13"},  {0.1 + 0.2, "0,30"}, {1234567.891, "1.234.567,89"},
        {-0.004, "0,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TNumEdit::formatNumber(Extended(c.value), 2), QString::fromUtf8(c.expected));
        // Comma and dot in the pattern are placeholders; the characters in the result come from
        // the locale passed in, not from the application settings.
        EXPECT_EQ(talmo::report::formatNumber(c.value, u"##,#0.00", talmo::report::ReportLocale::brazilian()),
                  QString::fromUtf8(c.expected));
    }
}

// Up to 18 significant digits survive typing, leaving the box, coming back and
// the formats: the value is never rounded to what a double holds.
TEST_F(NumEditTest, EighteenDigitsSurviveFocusAndFormats) {
    // A double fails these rows: near 10 to the 16th its neighbours are 2 apart, so
    // 9999999999999999,99 would turn into 10000000000000000,00.
    const struct {
        int decimals;
        const char* typed;
        const char* fixed;
        const char* shown; // unfocused, with thousands separators
    } cases[] = {
        {2, "12345678901234,56", "12345678901234,56", "12.345.678.901.234,56"},
        {2, "99999999999999,99", "99999999999999,99", "99.999.999.999.999,99"},
        {2, "-1234567890123456,78", "-1234567890123456,78", "-1.234.567.890.123.456,78"},
        {2, "9999999999999999,99", "9999999999999999,99", "9.999.999.999.999.999,99"},
        {2, "1234567890123456,75", "1234567890123456,75", "1.234.567.890.123.456,75"},
        {0, "123456789012345678", "123456789012345678", "123.456.789.012.345.678"},
        {4, "12345678901234,5678", "12345678901234,5678", "12.345.678.901.234,5678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setDecimals(quint8(c.decimals));
        focusEdit();
        // From the second row on the box still has the focus and the old text. Selecting it all
        // makes typing replace it, and lets the leading minus of the third row be typed instead of
        // toggling the old sign.
        edit->selectAll();
        type(QString::fromLatin1(c.typed));
        // Taken before the focus leaves, as the reference for the value after the round trip.
        const Extended typed = edit->Value();
        QTest::keyClick(edit, Qt::Key_Tab); // focus out
        ASSERT_FALSE(edit->hasFocus());
        EXPECT_EQ(edit->DisplayText(), QString::fromLatin1(c.shown));
        focusEdit(); // focus in rewrites the text in fixed notation
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.fixed));
        EXPECT_EQ(TNumEdit::formatFixed(typed, c.decimals), QString::fromLatin1(c.fixed));
        // The value can only be expected to match when the rewritten text is the typed one; the
        // text itself is checked above.
        if (QString::fromLatin1(c.typed) == edit->text()) {
            EXPECT_EQ(edit->Value(), typed) << "the value itself stays";
        }
        edit->setValue(typed);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.fixed));
    }
    // A text equal to the box's name stands for 0; any other text is read.
    edit->setObjectName(QStringLiteral("NumEdit1"));
    // The reader skips letters, so without the name rule this text would give 1, just as the
    // longer one below gives 12.
    edit->setText(QStringLiteral("NumEdit1"));
    EXPECT_EQ(edit->Value(), 0);
    edit->setText(QStringLiteral("NumEdit12"));
    EXPECT_EQ(edit->Value(), 12);
}

TEST_F(NumEditTest, ValueDecimalsAndFocusInFormatting) {
    edit->setValue(12.345L);
    EXPECT_EQ(edit->text(), "12,35");
    edit->setDecimals(0);
    EXPECT_EQ(edit->text(), "12");
    // The value is taken from the text as it stands, so decimals dropped earlier do not return:
    // after "12" the result is 12,000, not 12,345.
    edit->setDecimals(3);
    EXPECT_EQ(edit->text(), "12,000");
    // Focus in rewrites the text in fixed notation and selects it all.
    other->setFocus();
    // The focus was moved away first, so that the next call causes a real focus-in. The dot is
    // skipped as a thousands separator, which leaves 12,5.
    edit->setText("1.2,5");
    focusEdit();
    EXPECT_EQ(edit->text(), "12,500");
    EXPECT_EQ(edit->selectedText(), edit->text());
    // A value written while focused is selected.
    edit->setValue(7);
    EXPECT_EQ(edit->selectedText(), "7,000");
}

TEST_F(NumEditTest, LeavingOutOfRangeKeepsTheFocus) {
    int exits = 0, finished = 0, outOfRange = 0;
    edit->OnExit = [&](QObject*) { ++exits; };
    QObject::connect(edit, &QLineEdit::editingFinished, [&] { ++finished; });
    edit->setMinValue(1);
    edit->setMaxValue(10);

    focusEdit();
    edit->setText("11");
    QTest::keyClick(edit, Qt::Key_Tab);
    // The widget, the application and the window each keep their own notion of the focus, and all
    // three must still name the box.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(window->focusWidget(), edit);
    EXPECT_EQ(beeps, 1);
    // The refused text is rewritten with the box's decimals and selected, ready to be typed over.
    EXPECT_EQ(edit->selectedText(), "11,00");
    // Staying in the box means neither the exit event nor Qt's editingFinished may fire.
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(finished, 0);

    // With a handler there is no beep; the handler is told instead.
    edit->OnOutOfRange = [&](QObject* sender) {
        EXPECT_EQ(sender, edit);
        ++outOfRange;
    };
    // The range also holds when the focus is moved by code with a mouse reason, not just by Tab.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(beeps, 1);

    // In range: the focus leaves and the exit event fires.
    edit->setText("10");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(finished, 1);
}

TEST_F(NumEditTest, RangeLimitsBothApply) {
    struct Range {
        Extended min, max, value;
        bool leaves;
    };
    // Limits of 0 and 0 mean no check at all. Once either is set, both apply, and a 0 is then a
    // real limit: -5 to 0 refuses 2, and 1 to 0 refuses 5 as well as 0.5. Both ends are inclusive.
    const Range ranges[] = {
        {0, 0, -1e9L, true}, {0, 0, 5, true},  {-5, 0, -3, true}, {-5, 0, 2, false},     {1, 0, 0.5L, false},
        {1, 0, 5, false},    {1, 10, 1, true}, {1, 10, 10, true}, {1, 10, 0.99L, false},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(double(r.value));
        edit->setMinValue(r.min);
        edit->setMaxValue(r.max);
        edit->setValue(r.value);
        focusEdit();
        other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(other->hasFocus(), r.leaves);
        // Clearing both limits switches the check off, so the focus can leave and the next row
        // starts outside the box.
        if (!r.leaves) { // let it go for the next case
            edit->setMinValue(0);
            edit->setMaxValue(0);
            other->setFocus(Qt::TabFocusReason);
        }
    }
}

TEST_F(NumEditTest, FirstClickSelectsAllLaterClicksPlaceTheCaret) {
    edit->setValue(1234.5L);
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    const QPoint middle = edit->rect().center();
    QTest::mouseClick(edit, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(edit->hasFocus());
    // The selection covers the fixed notation, without the thousands separator shown while
    // unfocused.
    EXPECT_EQ(edit->selectedText(), "1234,50");
    QTest::mouseClick(edit, Qt::LeftButton, {}, middle);
    // A second click at the same point finds the box focused, so it sets the caret and drops the
    // selection.
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(NumEditTest, UnfocusedDisplayUsesThousandsSeparatorsAndAlignment) {
    edit->setValue(1234567.5L);
    other->setFocus();
    EXPECT_EQ(edit->DisplayText(), "1.234.567,50");
    // The separators exist only in the display; the text stays in fixed notation even without the
    // focus.
    EXPECT_EQ(edit->text(), "1234567,50");
    edit->setShowSeparator(false);
    EXPECT_EQ(edit->DisplayText(), "1234567,50");
    edit->setShowSeparator(true);
    focusEdit();
    EXPECT_EQ(edit->text(), "1234567,50");

    // Where the painted text ends, per alignment.
    other->setFocus();
    // Finds the first and last pixel column with dark ink, or -1 and -1 if there is none. The
    // outer 3 columns and the top and bottom quarters are left out to keep the frame from counting
    // as text. It relies on dark text over a light background.
    auto inkSpan = [&] {
        const QImage img = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int y0 = img.height() / 4, y1 = img.height() * 3 / 4;
        int first = -1, last = -1;
        for (int x = 3; x < img.width() - 3; ++x) {
            for (int y = y0; y < y1; ++y) {
                if (qGray(img.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        return std::pair{first, last};
    };
    QStyleOptionFrame panel;
    panel.initFrom(edit);
    // The style derives the contents rectangle from the frame, so the option must carry its width.
    panel.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &panel, edit);
    const int textWidth = edit->fontMetrics().horizontalAdvance(edit->DisplayText());

    // No alignment has been set yet, so this measures the default, which is right-aligned.
    const auto [rFirst, rLast] = inkSpan();
    ASSERT_GE(rFirst, 0);
    // With contents starting at 3 and 100 wide, the last column is 102; less the margin of 2 this
    // gives 100.
    const int rightEdge = contents.left() + contents.width() - 2 - 1; // one pixel inside the margin
    EXPECT_LE(rLast, rightEdge);
    // A few pixels of slack, since a glyph's ink may end before its advance width does.
    EXPECT_GE(rLast, rightEdge - 3);

    edit->setAlignment(TAlignment::taLeftJustify);
    const auto [lFirst, lLast] = inkSpan();
    EXPECT_LE(lFirst, contents.left() + 2 + 2);
    // Moving the text must not change its width, which would point to clipping or another text.
    EXPECT_NEAR(lLast - lFirst, rLast - rFirst, 1);

    edit->setAlignment(TAlignment::taCenter);
    const auto [cFirst, cLast] = inkSpan();
    EXPECT_NEAR(cFirst, contents.left() + (contents.width() - textWidth) / 2.0, 3);
    EXPECT_GT(cFirst, lFirst + 10);
    EXPECT_LT(cLast, rLast - 10);
}

// Digits in front of the separator are not limited by the decimals, so here the refusals come from
// the width alone.
TEST_F(NumEditTest, NothingIsTypedPastTheVisibleWidth) {
    edit->setFixedWidth(60);
    focusEdit();
    edit->setText(QString());
    type("1234567890123456789");
    EXPECT_GT(beeps, 0);
    EXPECT_LT(edit->text().size(), 19);
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), 60);
}

} // namespace
