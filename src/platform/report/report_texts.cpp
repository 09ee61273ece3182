/*
 * Supplies the Brazilian Portuguese wording of the report engine's captions and status lines as a
 * filled-in ReportTexts value.
 */
#include "report_texts.h"

namespace talmo::report {

ReportTexts ReportTexts::brazilianPortuguese() {
    // Starts from the English defaults, so a field not assigned below keeps its English text; keep
    // the %1 and %2 markers in each pattern.
    ReportTexts t;
    t.pageOfPages = QStringLiteral("Página %1 de %2");
    t.page = QStringLiteral("Página %1");
    t.thumbnails = QStringLiteral("Miniaturas");
    t.outline = QStringLiteral("Estrutura");
    t.findPlaceholder = QStringLiteral("Localizar no relatório");
    t.previousMatch = QStringLiteral("Ocorrência anterior");
    t.nextMatch = QStringLiteral("Próxima ocorrência");
    t.notFound = QStringLiteral("Não encontrado");
    t.matchOfMatches = QStringLiteral("%1 de %2");
    t.generating = QStringLiteral("Gerando a página %1...");
    t.stopped = QStringLiteral("Geração interrompida: página %1 de %2");
    t.noPages = QStringLiteral("Nenhuma página");
    t.failed = QStringLiteral("Erro ao gerar o relatório.");
    return t;
}

} // namespace talmo::report
