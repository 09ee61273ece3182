// The library's exported routines and its start-up block.
#include "talmo_dre.h"

#include "app/application.h"
#include "app/exceptions.h"
#include "data/connection.h"
#include "shell/module.h"
#include "shell/u_talmo.h"
#include "u_rdemonstrativo_resultado_exercicio.h"
#include "demo_windows.h"
#include "framework/forms/u_relatorio_exportar.h"
#include "framework/print/preview_form.h"
#include "c_erro.h"
#include "framework/search/c_pesquisa_global.h"
#include "framework/search/c_pesquisa_global5_report.h"
#include "talmo/server/server.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>

using namespace talmo;

namespace {

// Hands the shell and framework the functions they call back later; apart from the two install
// calls and the demo list, it creates no window itself. It has to finish before InicializarModulo
// so that the start-up finds the hooks in place.
void registerModuleParts() {
    // Connections the module opens itself get the server side's set-up.
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    framework::installPreviewWindow();
    framework::installExportWindow();
    module::registerDemoWindows();
    // Bound by reference so that the assignments below reach the shell's own set of creators; a
    // copy would be filled and then lost.
    auto& creators = shell::sharedWindowCreators();
    creators.erro = [] { return static_cast<QDialog*>(new framework::TF_Erro()); };
    creators.installTranslate = [](QDialog* erro) {
        // The shell passes a plain QDialog, so the type is checked first: a null pointer or
        // another kind of dialog leaves the failure handler unchanged.
        if (auto* window = qobject_cast<framework::TF_Erro*>(erro))
            window->installAsFailureHandler();
    };
    creators.pesquisaGlobal = [] { return new search::TF_PesquisaGlobal(); };
    creators.pesquisaGlobal2 = [] { return new search::TF_PesquisaGlobal2(); };
    creators.pesquisaGlobal5 = [] { return new search::TF_PesquisaGlobal5(); };
    creators.pesquisaGlobal5Report = [] { return new search::TF_PesquisaGlobal5Report(); };
    creators.reportWindow = [] {
        // As the application's window factory does: the module-wide reference
        // holds the window before its creation handlers run.
        auto* window = new income::TF_RDemonstrativoResultadoExercicio();
        shell::F_RDemonstrativoResultadoExercicio = window;
        window->runCreateHandlers();
        return static_cast<QDialog*>(window);
    };
}

// The loader runs this while the library is being loaded, before a host can look up any exported
// routine, so those routines can count on the registrations.
__attribute__((constructor)) void moduleLoaded() {
    registerModuleParts();
    shell::InicializarModulo();
}

} // namespace

extern "C" {

// (ignored, the host's open connection handle, ignored)
void DBSync(std::uintptr_t, std::uintptr_t handle, std::uintptr_t) {
    // The integer is turned back into a pointer with no check of its type, so the host must pass
    // the address of a live data::Connection from the same build.
    shell::DBSync(reinterpret_cast<data::Connection*>(handle));
}

// (ignored, modal): any non-zero byte means modal.
void Ex_F_RDemonstrativoResultadoExercicio(std::uintptr_t, std::uint8_t modal) {
    shell::Ex_F_RDemonstrativoResultadoExercicio(modal != 0);
}

void LibExit() { shell::LibExit(); }

// Made for two calls: the first with a null buffer or size 0 just returns the length, the second
// fills a buffer of that length. The text is built afresh each time, so a result above size means
// that it was cut.
std::size_t TalmoSessionInfo(char* buffer, std::size_t size) {
    // LibExit freed the data module: nothing left to ask.
    if (!shell::DataModule_Library)
        throw Failure(QStringLiteral("O módulo já foi encerrado (LibExit)."));
    const int language = shell::DataModule_Library->siLangDispatcher_Main->activeLanguage();
    const QString name = shell::DataModule_Library->siLangDispatcher_Main->langName();
    const QVariant empresa = shell::GetEmpresaAtual();
    // The last three texts go into one arg call, which fills %4 to %6 in a single pass; chained
    // calls would replace a "%5" inside a company name.
    const QString text =
        QStringLiteral("language=%1 (%2)\ncompany=%3\ncompany_name=%4\nuser=%5\nserver_date=%6\n")
            .arg(name.isEmpty() ? QStringLiteral("?") : name)
            .arg(language)
            .arg(empresa.toInt())
            .arg(shell::GetNomeEmpresa(empresa.toDouble()), shell::GetUsuarioBanco(),
                 data::fromDays(shell::GetDataServidor()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    const QByteArray utf8 = text.toUtf8();
    // The test for size 0 also keeps size - 1 from wrapping round to a huge count. With size 10
    // and a text of 60 bytes, 9 bytes and the NUL are written and 61 is returned.
    if (buffer && size > 0) {
        const std::size_t n = std::min(size - 1, std::size_t(utf8.size()));
        std::memcpy(buffer, utf8.constData(), n);
        buffer[n] = '\0';
    }
    return std::size_t(utf8.size()) + 1;
}

// Names are compared exactly, case included, and the first match wins. A null name counts as
// empty, and a failure inside the window passes through to the host instead of becoming a return
// code.
int TalmoOpenWindow(const char* name) {
    const QString wanted = QString::fromUtf8(name ? name : "");
    for (const module::DemoWindow& w : module::demoWindows())
        if (w.name == wanted) {
            w.open();
            return 0;
        }
    return 2;
}

// Reads just the registered list, not the data module, so it has no LibExit check. With no windows
// registered it writes an empty string and returns 1, for the NUL.
std::size_t TalmoWindowList(char* buffer, std::size_t size) {
    QString text;
    for (const module::DemoWindow& w : module::demoWindows())
        text += QStringLiteral("%1\t%2\n").arg(w.name, w.description);
    const QByteArray utf8 = text.toUtf8();
    if (buffer && size > 0) {
        const std::size_t n = std::min(size - 1, std::size_t(utf8.size()));
        std::memcpy(buffer, utf8.constData(), n);
        buffer[n] = '\0';
    }
    return std::size_t(utf8.size()) + 1;
}

} // extern "C"
