/*
 * Starts the module, ties it to the host's connection, shows windows and releases the shared
 * objects. InicializarModulo has to run first, because DBSync uses DataModule_Library without
 * checking it. DBSync hands Database1 the host's handle and session parameters, after which
 * ExibirFormulario can ask the server for its clock. The creators registered in
 * sharedWindowCreators supply the windows, and LibExit undoes what InicializarModulo created.
 */
#include "module.h"

#include "app/application.h"
#include "data/connection.h"
#include "u_talmo.h"

#include <QDateTime>
#include <cmath>

namespace talmo::shell {

QDialog* F_PesquisaGlobal = nullptr;
QDialog* F_PesquisaGlobal2 = nullptr;
QDialog* F_PesquisaGlobal5 = nullptr;
QDialog* F_PesquisaGlobal5Report = nullptr;
QDialog* F_Erro = nullptr;
TDataModule_Library* DataModule_Library = nullptr;
QDialog* F_RDemonstrativoResultadoExercicio = nullptr;

namespace {
// A local static is built on first use, so the clock can be replaced or read at any point of
// start-up.
std::function<double()>& clockSource() {
    static std::function<double()> clock = [] { return data::toDays(QDateTime::currentDateTime()); };
    return clock;
}
QPointer<QDialog> erroWindow;
} // namespace

SharedWindowCreators& sharedWindowCreators() {
    static SharedWindowCreators creators;
    return creators;
}

// An empty function restores the system clock.
void setLocalClock(std::function<double()> clock) {
    clockSource() = clock ? std::move(clock) : [] { return data::toDays(QDateTime::currentDateTime()); };
}

double localClock() { return clockSource()(); }

bool clocksTooFarApart(double server, double local) {
    // Compared in whole milliseconds so that exactly three hours passes
    // whatever rounding the day fractions carry.
    const long long diff = std::llround((server - local) * 86400000.0);
    // Three hours are 10,800,000 ms: a difference of 0.125 day passes, while one millisecond more
    // in either direction counts as too far.
    return diff > 3LL * 3600 * 1000 || diff < -3LL * 3600 * 1000;
}

void InicializarModulo() {
    app::Application::ensureQtApplication();
    auto& app = app::Application::instance();
    auto& creators = sharedWindowCreators();
    // A creator that was not registered leaves its reference as it was, null at start-up.
    auto make = [](const std::function<QDialog*()>& creator, QDialog*& ref) {
        if (creator)
            ref = creator();
    };
    make(creators.pesquisaGlobal, F_PesquisaGlobal);
    make(creators.pesquisaGlobal2, F_PesquisaGlobal2);
    make(creators.pesquisaGlobal5, F_PesquisaGlobal5);
    make(creators.pesquisaGlobal5Report, F_PesquisaGlobal5Report);
    make(creators.erro, F_Erro);
    erroWindow = F_Erro;
    app.createForm(DataModule_Library);
    app.formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void DBSync(data::Connection* handle) {
    auto& app = app::Application::instance();
    app.ensureMainWindow();
    if (F_Erro && sharedWindowCreators().installTranslate)
        sharedWindowCreators().installTranslate(F_Erro);

    data::Database* db = DataModule_Library->Database1;
    // The parameter rows are read through the host's own handle, so it is attached once for
    // reading, detached while the list is replaced and attached again with the new list in place.
    // Reading also deletes the rows, so the text must be kept from this one call.
    db->close();
    db->setHandle(handle);
    const QString text = LerParametrosSessaoBDE();
    db->setHandle(nullptr);
    db->setParams(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    db->setHandle(handle);

    bool ok = false;
    // A missing or non-numeric LANGUAGE falls back to 1, Portuguese.
    int language = db->paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    if (!ok)
        language = 1;
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(language);
}

void Ex_F_RDemonstrativoResultadoExercicio(bool modal) {
    auto& creators = sharedWindowCreators();
    if (!creators.reportWindow)
        throw Failure(QStringLiteral("Janela do relatório indisponível neste módulo"));
    // The creator stores the window in F_RDemonstrativoResultadoExercicio
    // before the window's creation handlers run.
    creators.reportWindow();
    ExibirFormulario(F_RDemonstrativoResultadoExercicio, modal);
}

// Takes over the window: a non-modal one is deleted when it closes, a modal one before this
// function returns. The caller must not use the pointer after a modal call.
void ExibirFormulario(QDialog* window, bool modal) {
    const double server = GetDataServidor();
    const double local = localClock();
    if (!modal) {
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        window->show();
        return;
    }
    // Deletes the window on each way out of the modal branch, including the clock warning and an
    // exception.
    struct Free {
        QDialog* w;
        ~Free() { delete w; }
    } freeAfterwards{window};
    if (clocksTooFarApart(server, local)) {
        app::Application::instance().messageDlg(kClockMessage, app::MessageType::Warning, app::mbOK);
        return;
    }
    window->setWindowModality(Qt::ApplicationModal);
    window->exec();
}

void LibExit() {
    // The reference is cleared before the delete, so code run by a destructor sees null and not a
    // half-destroyed object.
    auto release = [](auto*& ref) {
        auto* object = ref;
        ref = nullptr;
        delete object;
    };
    release(F_PesquisaGlobal);
    release(F_PesquisaGlobal2);
    release(F_PesquisaGlobal5);
    release(F_PesquisaGlobal5Report);
    release(F_Erro);
    // Released last, so the data module still exists while the windows are destroyed.
    release(DataModule_Library);
}

} // namespace talmo::shell
