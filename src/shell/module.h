#pragma once
// The module's outer shell: start-up, the work behind the three exported
// routines, ExibirFormulario, and the module-wide references of the shared
// objects.
#include "data_module.h"

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

namespace talmo::data {
class Connection;
}

namespace talmo::shell {

// Module-wide references. The search dialogs and the error window join as
// their windows land; until then they stay empty.
extern QDialog* F_PesquisaGlobal;
extern QDialog* F_PesquisaGlobal2;
extern QDialog* F_PesquisaGlobal5;
extern QDialog* F_PesquisaGlobal5Report;
extern QDialog* F_Erro;
extern TDataModule_Library* DataModule_Library;
extern QDialog* F_RDemonstrativoResultadoExercicio;

// Creators of the shared windows whose code lives outside the shell; each
// returns the new window. Registered by the module before start-up.
struct SharedWindowCreators {
    std::function<QDialog*()> pesquisaGlobal, pesquisaGlobal2, pesquisaGlobal5, pesquisaGlobal5Report, erro;
    // Installs the error window's Translate as the failure handler.
    std::function<void(QDialog* erro)> installTranslate;
    // Creates a report window (the factory sets the reference first).
    std::function<QDialog*()> reportWindow;
};
SharedWindowCreators& sharedWindowCreators();

void InicializarModulo();
void DBSync(data::Connection* handle);
void Ex_F_RDemonstrativoResultadoExercicio(bool modal);
void ExibirFormulario(QDialog* window, bool modal);
void LibExit();

// Local clock in days; replaceable so tests can set the clocks apart.
void setLocalClock(std::function<double()> clock);
double localClock();

// Whether the two clocks differ by more than three hours (exactly three pass).
bool clocksTooFarApart(double server, double local);

inline const QString kClockMessage = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

} // namespace talmo::shell
