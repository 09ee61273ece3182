/*
 * Loads the layout of the inconsistency report from the application's resources.
 */
#include "relatorio_inconsistencia.h"

namespace talmo::framework {

report::LoadedLayout loadRelatorioInconsistencia() {
    return report::loadLayoutFile(QString::fromLatin1(kRelatorioResource));
}

} // namespace talmo::framework
