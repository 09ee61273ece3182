#pragma once
// The columns of a run in columns, as the layout and the workbook read them.
// Header only: the report window and talmo-dre, which drive the runs, include
// it; the layout library itself knows no figures.
#include "figures/column_runs.h"
#include "income_columns.h"

namespace talmo::income::layout {

inline ColumnSet columnSet(ColumnRuns& runs) {
    ColumnSet set;
    set.comparison = runs.plan().comparison();
    set.main = runs.mainColumn();
    set.caption = columnChoiceCaption(runs.plan().choice);
    for (int c = 0; c < runs.count(); ++c) {
        Datasets d;
        if (runs.hasData(c))
            d = {runs.statement(c, QStringLiteral("Qr_Relatorio")), runs.statement(c, QStringLiteral("Qr_DespesaContabil")),
                 runs.statement(c, QStringLiteral("Qr_LucroBrutoAtualizado")),
                 runs.statement(c, QStringLiteral("Qr_LucroLiquido"))};
        set.columns << d;
        const QString heading = runs.period(c).heading();
        set.headings << (runs.isTotal(c) ? QStringLiteral("Total\n") + heading : heading);
    }
    return set;
}

} // namespace talmo::income::layout
