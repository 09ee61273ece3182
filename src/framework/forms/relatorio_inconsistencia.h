#pragma once
// The inconsistency list report "Relatorio": its layout is the resource
// Relatorio.json; the window binds the pipeline and the before-print handler.
#include "dataset_cursor.h"
#include "report/layout_loader.h"

namespace talmo::framework {

inline constexpr const char* kRelatorioResource = ":/framework/forms/Relatorio.json";

report::LoadedLayout loadRelatorioInconsistencia();

// The pipeline over the inconsistency rows. DATA reads as a date on both
// engines (SQLite keeps it as text), so that it prints as a date.
class InconsistenciaCursor : public report_data::DatasetCursor {
public:
    using DatasetCursor::DatasetCursor;
    QVariant value(int field) const override;
    using DatasetCursor::value;
};

} // namespace talmo::framework
