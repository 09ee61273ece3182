/*
 * Builds a small fixed-text dialog under the object name F_RDemonstrativoResultadoExercicio; its
 * layout and label are children of the dialog and are destroyed with it.
 */
#include "report_window_stub.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talmo::module {

ReportWindowStub::ReportWindowStub(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_RDemonstrativoResultadoExercicio"));
    setWindowTitle(QStringLiteral("Demonstrativo do Resultado do Exercício"));
    resize(622, 198);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Demonstrativo do Resultado do Exercício"), this));
}

} // namespace talmo::module
