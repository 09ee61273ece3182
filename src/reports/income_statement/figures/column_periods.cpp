/*
 * Turns a start date, an end date and a column choice into the periods the report shows, and gives
 * each choice its caption and its option spelling. planColumns() sets the choice and the whole
 * period first, then fills the periods; a choice that cannot be laid out gets an error text and no
 * periods.
 */
#include "column_periods.h"


namespace talmo::income {

QString columnChoiceCaption(ColumnChoice choice) {
    switch (choice) {
    case ColumnChoice::Period:
        return QStringLiteral("Período");
    case ColumnChoice::PreviousPeriod:
        return QStringLiteral("Comparar com período anterior");
    case ColumnChoice::PreviousYear:
        return QStringLiteral("Comparar com o mesmo período do ano anterior");
    case ColumnChoice::Monthly:
        return QStringLiteral("Mês a mês");
    case ColumnChoice::Quarterly:
        return QStringLiteral("Trimestre a trimestre");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString columnChoiceOption(ColumnChoice choice) {
    switch (choice) {
    case ColumnChoice::Period:
        return {};
    case ColumnChoice::PreviousPeriod:
        return QStringLiteral("anterior");
    case ColumnChoice::PreviousYear:
        return QStringLiteral("ano-anterior");
    case ColumnChoice::Monthly:
        return QStringLiteral("mes");
    case ColumnChoice::Quarterly:
        return QStringLiteral("trimestre");
    }
    return {};
}

QString ColumnPeriod::heading() const {
    return start.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\n') + end.toString(QStringLiteral("dd/MM/yyyy"));
}

namespace {

// The first day of the part after the one holding day.
QDate nextBoundary(const QDate& day, int months) {
    // Integer division finds the part's first month: May with 3 months gives 4 / 3 * 3 + 1 = 4, so
    // the next boundary is 1 July. December with 1 month moves on to 1 January of the next year.
    const int first = (day.month() - 1) / months * months + 1;
    return QDate(day.year(), first, 1).addMonths(months);
}

} // namespace

ColumnPlan planColumns(const QDate& start, const QDate& end, ColumnChoice choice) {
    ColumnPlan plan;
    plan.choice = choice;
    plan.whole = {start, end};
    const bool reversed = start > end;
    switch (choice) {
    case ColumnChoice::Period:
        plan.periods = {plan.whole};
        break;
    case ColumnChoice::PreviousYear:
        // Qt clamps 29/02 to 28/02 of a common year.
        plan.periods = {plan.whole, {start.addYears(-1), end.addYears(-1)}};
        break;
    case ColumnChoice::PreviousPeriod: {
        if (reversed) {
            plan.error = QStringLiteral("A data inicial é posterior à data final: não há período anterior de "
                                        "mesma duração para comparar.");
            break;
        }
        // Both ends count: 01/03/2025 to 31/03/2025 is 31 days, so the previous period runs from
        // 29/01/2025 to 28/02/2025.
        const qint64 days = start.daysTo(end) + 1;
        plan.periods = {plan.whole, {start.addDays(-days), start.addDays(-1)}};
        break;
    }
    case ColumnChoice::Monthly:
    case ColumnChoice::Quarterly: {
        const bool monthly = choice == ColumnChoice::Monthly;
        if (reversed) {
            plan.error = QStringLiteral("A data inicial é posterior à data final: o período não pode ser "
                                        "dividido em colunas.");
            break;
        }
        QList<ColumnPeriod> parts;
        // Monthly, 10/01/2025 to 05/03/2025 gives 10/01 to 31/01, 01/02 to 28/02 and 01/03 to
        // 05/03.
        for (QDate from = start; from <= end;) {
            const QDate next = nextBoundary(from, monthly ? 1 : 3);
            const QDate to = next.addDays(-1) < end ? next.addDays(-1) : end;
            parts.append({from, to});
            // One part over the limit settles the matter, so a very long period stops at 13 parts.
            if (parts.size() > kMaxSplitColumns)
                break;
            from = next;
        }
        // Calendar parts count, not length: 15/01/2024 to 14/01/2025 touches 13 months and is
        // refused as a monthly split.
        if (parts.size() > kMaxSplitColumns) {
            plan.error = QStringLiteral("O período abrange mais de %1 %2: escolha um período menor ou outra "
                                        "opção em \"Colunas\".")
                             .arg(kMaxSplitColumns)
                             .arg(monthly ? QStringLiteral("meses") : QStringLiteral("trimestres"));
            break;
        }
        plan.periods = parts;
        break;
    }
    }
    return plan;
}

} // namespace talmo::income
