#pragma once
// The income statement in columns: the same report (header, income block,
// family-and-group statement, expense statement, footer) with a column per
// period, made in code over rows held in memory. Landscape Letter; the
// value columns share the width the captions leave, and their digits get
// smaller when the widest figure would not fit at the report's 7 pt.
#include "income_columns.h"
#include "report/data_cursor.h"
#include "report/report_template.h"

#include <memory>

class QIODevice;

namespace talmo::income::layout {

class IncomeColumnsReport {
public:
    IncomeColumnsReport(const ColumnSet& set, const HeaderValues& header, bool byCostObject);
    ~IncomeColumnsReport();
    IncomeColumnsReport(const IncomeColumnsReport&) = delete;
    IncomeColumnsReport& operator=(const IncomeColumnsReport&) = delete;

    report::Report& report() { return *report_; }
    // The rows laid out: caption, style and one text per value column.
    const report::MemoryCursor& rows() const { return *rows_; }
    // The point size of the value columns' digits.
    double valuePointSize() const { return valuePoints_; }

    bool writePdf(QIODevice* device);

private:
    std::unique_ptr<report::Report> report_;
    std::unique_ptr<report::MemoryCursor> rows_;
    double valuePoints_ = 7;
};

bool writeColumnsPdf(const ColumnSet& set, const HeaderValues& header, bool byCostObject, QIODevice* device);

} // namespace talmo::income::layout
