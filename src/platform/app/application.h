#pragma once
// The module's own application object: failure hook, guard for UI handlers,
// window factory, message dialogs and the hidden top-level window.
//
// Qt's QApplication is the event loop underneath; this object is ours and
// holds what the module's windows share, so that it can be torn down with
// the module while the host's QApplication lives on.
#include "exceptions.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace talmo::app {

enum class MessageType { Warning, Error, Information, Confirmation };

// Button flags of the standard message dialogs.
enum MessageButton : unsigned {
    mbOK = 1u << 0,
    mbCancel = 1u << 1,
    mbYes = 1u << 2,
    mbNo = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};

// Results of a message dialog (the button pressed).
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Date and number formats of the module. The short date pattern is the
// module's own; separators follow the regional settings unless set.
struct FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    // Qt pattern equivalent of shortDateFormat ("dd/MM/yyyy").
    QString qtDatePattern() const;
};

struct MessageRequest {
    QString text;
    MessageType type;
    unsigned buttons;
    QString caption; // empty: the type's
};

class Application {
public:
    using FailureHandler = std::function<void(std::exception_ptr)>;
    // Answers a message dialog in place of the user (tests, scripts); returns
    // mrNone to let the real dialog show.
    using MessageHook = std::function<int(const MessageRequest&)>;

    static Application& instance();

    // Creates a QApplication when the process has none (the host may be a
    // plain program). Returns true when it created one.
    static bool ensureQtApplication();

    // The handler that failures go to; empty means the default message box.
    void setFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }
    const FailureHandler& failureHandler() const { return failureHandler_; }

    // Routes a failure: SilentAbort is ignored, others go to the installed
    // handler or, without one, to a message box with the failure's text.
    void handleException(std::exception_ptr failure);

    // Runs a UI handler so that no exception crosses Qt's event loop.
    template <class F>
    void guard(F&& handler) noexcept {
        try {
            std::forward<F>(handler)();
        } catch (...) {
            handleExceptionNoThrow(std::current_exception());
        }
    }

    // Standard message dialog; returns the ModalResult of the pressed button.
    // It opens centred over the window that raised it, modal to that window.
    int messageDlg(const QString& text, MessageType type, unsigned buttons);
    void setMessageHook(MessageHook hook) { messageHook_ = std::move(hook); }
    // The platform's message box: the same dialog under a caption of its own.
    int messageBox(const QString& text, const QString& caption, MessageType type, unsigned buttons);

    // Captions of the dialog buttons and titles, switched with the language.
    struct DialogTexts {
        QString ok = QStringLiteral("OK"), cancel = QStringLiteral("Cancelar"), yes = QStringLiteral("&Sim"),
                no = QStringLiteral("&Não"), abort = QStringLiteral("&Abortar"), retry = QStringLiteral("&Repetir"),
                ignore = QStringLiteral("&Ignorar");
        QString warning = QStringLiteral("Aviso"), error = QStringLiteral("Erro"),
                information = QStringLiteral("Informação"), confirmation = QStringLiteral("Confirmação");
    };
    void setDialogTexts(const DialogTexts& texts) { dialogTexts_ = texts; }
    const DialogTexts& dialogTexts() const { return dialogTexts_; }

    // The hidden top-level window that owns the module's windows on screen.
    QWidget* mainWindow() const { return mainWindow_.data(); }
    QWidget* ensureMainWindow();

    void processMessages();

    FormatSettings& formatSettings() { return formatSettings_; }

    // Window factory: stores the new window in ref before its creation
    // handlers run, so handlers that look the window up by reference find it.
    template <class T, class... Args>
    T* createForm(T*& ref, Args&&... args) {
        T* window = new T(std::forward<Args>(args)...);
        ref = window;
        if constexpr (requires { window->runCreateHandlers(); })
            window->runCreateHandlers();
        return window;
    }

    // Tears down what the object owns (the hidden window); used at unload.
    void shutdown();

private:
    Application() = default;
    void handleExceptionNoThrow(std::exception_ptr failure) noexcept;
    // The visible window a message is about: the active modal or active window.
    QWidget* raisingWindow() const;
    void showDefaultFailure(const QString& text);

    FailureHandler failureHandler_;
    MessageHook messageHook_;
    DialogTexts dialogTexts_;
    QPointer<QWidget> mainWindow_;
    FormatSettings formatSettings_;
};

// Text of any failure: our message, a standard exception's what(), or a generic text.
QString failureText(std::exception_ptr failure);

} // namespace talmo::app
