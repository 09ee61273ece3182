#pragma once
// The periods of the report's columns: the period alone, the period beside
// the one it is compared with, or the period cut at month or quarter
// boundaries. Pure date arithmetic; the runs live in column_runs.h.
#include <QDate>
#include <QList>
#include <QString>

namespace talmo::income {

// The "Colunas" choice of the report window, in the order it lists them.
enum class ColumnChoice { Period, PreviousPeriod, PreviousYear, Monthly, Quarterly };

// The choice's caption in the window.
QString columnChoiceCaption(ColumnChoice choice);
// The talmo-dre spelling ("anterior", "ano-anterior", "mes", "trimestre");
// empty for Period.
QString columnChoiceOption(ColumnChoice choice);

// At most this many parts in a split (the report's page holds them).
inline constexpr int kMaxSplitColumns = 12;

struct ColumnPeriod {
    QDate start;
    QDate end;
    // Two lines for the column's heading ("01/01/2025", "31/01/2025").
    QString heading() const;
};

struct ColumnPlan {
    ColumnChoice choice = ColumnChoice::Period;
    // Comparison: the period, then the one it is compared with. Split: the
    // parts in order. Period: the period alone.
    QList<ColumnPeriod> periods;
    // The whole period: the total column of a split.
    ColumnPeriod whole;
    // Why the choice cannot be laid out; periods is then empty.
    QString error;

    bool comparison() const {
        return choice == ColumnChoice::PreviousPeriod || choice == ColumnChoice::PreviousYear;
    }
    bool split() const { return choice == ColumnChoice::Monthly || choice == ColumnChoice::Quarterly; }
};

// The columns of a period [start, end] for a choice. The previous period has
// the same number of days and ends the day before start; the previous year
// moves both ends back a year (29/02 becomes 28/02); a split cuts at the first
// day of each month (quarter: January, April, July, October), the first and
// last parts cut to the period. A reversed period can be compared with the
// previous year only.
ColumnPlan planColumns(const QDate& start, const QDate& end, ColumnChoice choice);

} // namespace talmo::income
