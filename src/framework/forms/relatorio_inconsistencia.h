#pragma once
// The inconsistency list report "Relatorio": its layout is the resource
// Relatorio.json; the window binds the pipeline and the before-print handler.
#include "report/layout_loader.h"

namespace talmo::framework {

inline constexpr const char* kRelatorioResource = ":/framework/forms/Relatorio.json";

report::LoadedLayout loadRelatorioInconsistencia();

} // namespace talmo::framework
