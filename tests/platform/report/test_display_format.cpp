// Number and date-time patterns with Brazilian separators.
#include "report/display_format.h"

#include <gtest/gtest.h>

using namespace talmo::report;

namespace {

struct NumberCase {
    double value;
    const char* pattern;
    const char* expected;
};

class NumberPattern : public ::testing::TestWithParam<NumberCase> {};

// The expected text is UTF-8 and is compared as std::string, so a mismatch prints readable text.
TEST_P(NumberPattern, FormatsWithBrazilianSeparators) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(formatNumber(c.value, QString::fromUtf8(c.pattern), ReportLocale::brazilian()).toStdString(), c.expected)
        << c.value << " with " << c.pattern;
}

// A comma anywhere among the integer digits asks for grouping. Halves round away from zero on the
// decimal digits: 2.675 gives 2,68 although the double lies just below it. A result that rounds to
// zero loses its minus, as -0.004 does. An empty negative section falls back to the first one with
// a minus, so -5 stays -5. The percent sign is only printed and does not multiply by 100. The
// minus goes before literal text, as in -R$.
INSTANTIATE_TEST_SUITE_P(
    Patterns, NumberPattern,
    ::testing::Values(NumberCase{1234.5, "#,0.00", "1.234,50"}, NumberCase{1234.5, "##,#0.00", "1.234,50"},
                      NumberCase{-1234.5, "##,#0.00", "-1.234,50"}, NumberCase{0, "##,#0.00", "0,00"},
                      NumberCase{1234567.891, "##,#0.000", "1.234.567,891"},
                      NumberCase{999.9999, "##,#0.000", "1.000,000"}, NumberCase{2.675, "0.00", "2,68"},
                      NumberCase{-0.004, "0.00", "0,00"}, NumberCase{1234.5, "##,#0", "1.235"},
                      NumberCase{-1234, "#,0;-#,0", "-1.234"}, NumberCase{-1234, "#,0;(#,0)", "(1.234)"},
                      NumberCase{0, "#,0;-#,0;Zero", "Zero"}, NumberCase{0, "#,0.00;-#,0.00;\"-\"", "-"},
                      NumberCase{5, "#,0;;Nada", "5"}, NumberCase{-5, "#,0;;Nada", "-5"},
                      NumberCase{12.345, "0.00%", "12,35%"}, NumberCase{12.3, "0.0 'kg'", "12,3 kg"},
                      NumberCase{0.5, "#.##", ",5"}, NumberCase{0.5, "0.##", "0,5"}, NumberCase{3, "0.##", "3"},
                      NumberCase{7, "000", "007"}, NumberCase{1234567, "#,##0", "1.234.567"},
                      NumberCase{123456, "000-000", "123-456"}, NumberCase{1234.5, "R$ #,0.00", "R$ 1.234,50"},
                      NumberCase{-1234.5, "R$ #,0.00", "-R$ 1.234,50"}, NumberCase{1234.5, "", "1234,5"},
                      NumberCase{0.1 + 0.2, "", "0,3"}));

TEST(NumberPattern, UsesTheSeparatorsItIsGiven) {
    // The pattern is written with comma and point in either locale; only the printed separators
    // come from the locale argument.
    EXPECT_EQ(formatNumber(1234.5, u"#,0.00", ReportLocale::c()), "1,234.50");
}

TEST(FormatValue, BlankWhenZeroAndAbsentValues) {
    const auto br = ReportLocale::brazilian();
    // The third argument is blank-when-zero; it applies to a double zero and to an integer zero
    // alike.
    EXPECT_EQ(formatValue(QVariant(0.0), "##,#0", true, br), "");
    EXPECT_EQ(formatValue(QVariant(0), "##,#0", true, br), "");
    EXPECT_EQ(formatValue(QVariant(0.0), "##,#0.00", false, br), "0,00");
    EXPECT_EQ(formatValue(QVariant(), "##,#0.00", false, br), "");
    // A null that still carries the type double must print nothing; reading it as a number would
    // give 0,00.
    EXPECT_EQ(formatValue(QVariant(QMetaType(QMetaType::Double)), "##,#0.00", false, br), "");
    // Exact numerics that a driver delivers as text still take the pattern.
    EXPECT_EQ(formatValue(QVariant(QStringLiteral("1234.5")), "##,#0.00", false, br), "1.234,50");
    // Text is read as a number before the zero check, so 0.000 counts as zero.
    EXPECT_EQ(formatValue(QVariant(QStringLiteral("0.000")), "##,#0.00", true, br), "");
    EXPECT_EQ(formatValue(QVariant(QStringLiteral("texto")), "", false, br), "texto");
    EXPECT_EQ(formatValue(QVariant(42), "", false, br), "42");
    EXPECT_EQ(formatValue(QVariant(QDate(2024, 3, 7)), "", false, br), "07/03/2024");
}

TEST(DateTimePattern, ClassicTokens) {
    const auto br = ReportLocale::brazilian();
    // Single-digit day, month and second tell padded tokens from unpadded ones, and hour 14 tells
    // the 24-hour clock from the 12-hour one.
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(formatDateTime(t, u"dd/mm/yyyy hh:nn", br), "07/03/2024 14:05");
    // m right after an hour means minutes.
    EXPECT_EQ(formatDateTime(t, u"d/m/yy h:mm:ss", br), "7/3/24 14:05:09");
    EXPECT_EQ(formatDateTime(t, u"c", br), "07/03/2024 14:05:09");
    // The am/pm token also changes hh to the 12-hour clock: 14 becomes 02.
    EXPECT_EQ(formatDateTime(t, u"hh:nn am/pm", br), "02:05 PM");
    EXPECT_EQ(formatDateTime(t, u"'Hoje' dd", br), "Hoje 07");
    EXPECT_EQ(formatDateTime(t, u"dd/mm/yyyy", ReportLocale::c()), "07/03/2024");
}

} // namespace
