// The columns' periods: comparisons, splits and their limits.
#include "figures/column_periods.h"

#include <gtest/gtest.h>

namespace talmo::income {
namespace {

// Reads a day-first date. A text that does not fit the pattern, such as "30/02/2025", gives an
// invalid QDate and no failure of its own, so dates added to the table must be real ones.
QDate d(const char* text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd/MM/yyyy")); }

// Flattens a plan into one string, so that a single comparison checks the number of periods, their
// order and both ends of each. A refused plan becomes "error" whatever its message says; the
// wording is checked in RefusalsSayWhy.
QString describe(const ColumnPlan& plan) {
    if (!plan.error.isEmpty())
        return QStringLiteral("error");
    QStringList parts;
    for (const ColumnPeriod& p : plan.periods)
        parts << p.start.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('-') +
                     p.end.toString(QStringLiteral("dd/MM/yyyy"));
    return parts.join(QLatin1Char(' '));
}

// One row of the table below. The expected text must follow describe() to the letter: day-first
// dates, a hyphen between the ends, one space between periods, in the order the plan lists them.
struct Case {
    const char* name;
    const char* start;
    const char* end;
    ColumnChoice choice;
    const char* expected; // "error" when the choice is refused
};

// The previous year moves each end back on its own, 29/02 becoming 28/02, so a reversed period is
// still accepted there. The previous period keeps the length in days instead: 01/03/2024 to
// 31/03/2024 is 31 days, and the 31 days that end on 29/02/2024 begin on 30/01/2024. A reversed
// period has no such length and is refused, as it is by the splits.
const Case kCases[] = {
    {"period alone", "01/01/2025", "31/12/2025", ColumnChoice::Period, "01/01/2025-31/12/2025"},
    {"reversed period alone", "31/12/2025", "01/01/2025", ColumnChoice::Period, "31/12/2025-01/01/2025"},
    {"previous year", "01/01/2025", "31/12/2025", ColumnChoice::PreviousYear,
     "01/01/2025-31/12/2025 01/01/2024-31/12/2024"},
    {"previous year from 29/02", "29/02/2024", "31/03/2024", ColumnChoice::PreviousYear,
     "29/02/2024-31/03/2024 28/02/2023-31/03/2023"},
    {"previous year ending 29/02", "01/02/2024", "29/02/2024", ColumnChoice::PreviousYear,
     "01/02/2024-29/02/2024 01/02/2023-28/02/2023"},
    {"previous year of a reversed period", "31/03/2025", "01/03/2025", ColumnChoice::PreviousYear,
     "31/03/2025-01/03/2025 31/03/2024-01/03/2024"},
    // 365 days back from 2025 reach into 2024, a leap year.
    {"previous period of a year", "01/01/2025", "31/12/2025", ColumnChoice::PreviousPeriod,
     "01/01/2025-31/12/2025 02/01/2024-31/12/2024"},
    {"previous period crosses 29/02", "01/03/2024", "31/03/2024", ColumnChoice::PreviousPeriod,
     "01/03/2024-31/03/2024 30/01/2024-29/02/2024"},
    {"previous period starting 29/02", "29/02/2024", "06/03/2024", ColumnChoice::PreviousPeriod,
     "29/02/2024-06/03/2024 22/02/2024-28/02/2024"},
    {"previous period of one day", "01/03/2025", "01/03/2025", ColumnChoice::PreviousPeriod,
     "01/03/2025-01/03/2025 28/02/2025-28/02/2025"},
    {"previous period of a reversed period", "31/03/2025", "01/03/2025", ColumnChoice::PreviousPeriod, "error"},
    {"year by month", "01/01/2025", "31/12/2025", ColumnChoice::Monthly,
     "01/01/2025-31/01/2025 01/02/2025-28/02/2025 01/03/2025-31/03/2025 01/04/2025-30/04/2025 "
     "01/05/2025-31/05/2025 01/06/2025-30/06/2025 01/07/2025-31/07/2025 01/08/2025-31/08/2025 "
     "01/09/2025-30/09/2025 01/10/2025-31/10/2025 01/11/2025-30/11/2025 01/12/2025-31/12/2025"},
    {"months cut at both ends", "15/01/2025", "10/03/2025", ColumnChoice::Monthly,
     "15/01/2025-31/01/2025 01/02/2025-28/02/2025 01/03/2025-10/03/2025"},
    {"month from 29/02", "29/02/2024", "15/04/2024", ColumnChoice::Monthly,
     "29/02/2024-29/02/2024 01/03/2024-31/03/2024 01/04/2024-15/04/2024"},
    {"one day by month", "20/05/2025", "20/05/2025", ColumnChoice::Monthly, "20/05/2025-20/05/2025"},
    {"twelve months across years", "15/06/2024", "14/05/2025", ColumnChoice::Monthly,
     "15/06/2024-30/06/2024 01/07/2024-31/07/2024 01/08/2024-31/08/2024 01/09/2024-30/09/2024 "
     "01/10/2024-31/10/2024 01/11/2024-30/11/2024 01/12/2024-31/12/2024 01/01/2025-31/01/2025 "
     "01/02/2025-28/02/2025 01/03/2025-31/03/2025 01/04/2025-30/04/2025 01/05/2025-14/05/2025"},
    // A year off the month boundaries touches thirteen months.
    {"a year from mid-month", "15/06/2024", "14/06/2025", ColumnChoice::Monthly, "error"},
    {"thirteen months", "01/01/2025", "31/01/2026", ColumnChoice::Monthly, "error"},
    {"reversed by month", "31/03/2025", "01/03/2025", ColumnChoice::Monthly, "error"},
    {"year by quarter", "01/01/2025", "31/12/2025", ColumnChoice::Quarterly,
     "01/01/2025-31/03/2025 01/04/2025-30/06/2025 01/07/2025-30/09/2025 01/10/2025-31/12/2025"},
    {"quarters cut at both ends", "29/02/2024", "15/08/2024", ColumnChoice::Quarterly,
     "29/02/2024-31/03/2024 01/04/2024-30/06/2024 01/07/2024-15/08/2024"},
    {"three years by quarter", "01/01/2023", "31/12/2025", ColumnChoice::Quarterly,
     "01/01/2023-31/03/2023 01/04/2023-30/06/2023 01/07/2023-30/09/2023 01/10/2023-31/12/2023 "
     "01/01/2024-31/03/2024 01/04/2024-30/06/2024 01/07/2024-30/09/2024 01/10/2024-31/12/2024 "
     "01/01/2025-31/03/2025 01/04/2025-30/06/2025 01/07/2025-30/09/2025 01/10/2025-31/12/2025"},
    {"thirteen quarters", "01/01/2023", "01/01/2026", ColumnChoice::Quarterly, "error"},
};

TEST(ColumnPeriods, Table) {
    for (const Case& c : kCases) {
        const ColumnPlan plan = planColumns(d(c.start), d(c.end), c.choice);
        // The std::string on the left makes this a comparison of contents; two const char pointers
        // would be compared by address.
        EXPECT_EQ(describe(plan).toStdString(), c.expected) << c.name;
        // Whatever the choice, the total column is the period as asked.
        EXPECT_EQ(plan.whole.start, d(c.start)) << c.name;
        EXPECT_EQ(plan.whole.end, d(c.end)) << c.name;
        // A refusal must leave no periods at all, not the first twelve, or a caller that missed
        // the error would show a cut-off report.
        if (!plan.error.isEmpty()) {
            EXPECT_TRUE(plan.periods.isEmpty()) << c.name;
        }
    }
}

// Walks the parts in order and demands that each begins the day after the one before ended, which
// rules out gaps and overlaps alike. The period touches exactly twelve months, February 2024 to
// January 2025, the most a split accepts, and five quarters.
TEST(ColumnPeriods, SplitPartsCoverThePeriodDayByDay) {
    for (ColumnChoice choice : {ColumnChoice::Monthly, ColumnChoice::Quarterly}) {
        const ColumnPlan plan = planColumns(d("29/02/2024"), d("31/01/2025"), choice);
        ASSERT_TRUE(plan.error.isEmpty());
        // The day on which the next part has to start; for the first part that is the start of the
        // whole period.
        QDate next = plan.whole.start;
        for (const ColumnPeriod& p : plan.periods) {
            EXPECT_EQ(p.start, next);
            EXPECT_LE(p.start, p.end);
            next = p.end.addDays(1);
        }
        // After the last part this must be 01/02/2025. An empty list of parts fails here too,
        // since next would still be 29/02/2024.
        EXPECT_EQ(next, plan.whole.end.addDays(1));
    }
}

TEST(ColumnPeriods, RefusalsSayWhy) {
    // January 2025 to January 2026 touches thirteen months, one over the limit. Only a phrase of
    // the message is matched, so the rest of its wording may change.
    const ColumnPlan months = planColumns(d("01/01/2025"), d("31/01/2026"), ColumnChoice::Monthly);
    EXPECT_TRUE(months.error.contains(QStringLiteral("mais de 12 meses"))) << months.error.toStdString();
    // Twelve full quarters and the first day of a thirteenth: a single day is enough to go over.
    const ColumnPlan quarters = planColumns(d("01/01/2023"), d("01/01/2026"), ColumnChoice::Quarterly);
    EXPECT_TRUE(quarters.error.contains(QStringLiteral("mais de 12 trimestres"))) << quarters.error.toStdString();
}

} // namespace
} // namespace talmo::income
