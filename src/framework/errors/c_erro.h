#pragma once
// TF_Erro: the window every unhandled failure of the module reaches.
//
// Translate asks the server for the text to show (pkg_erro_mensagem_erro)
// and shows it modally over the window that failed, keeping the raw text as
// technical information the user can copy. A failure whose text carries the
// marker CTB_ONLINE lists the failed posting's inconsistencies instead.
// Created once at start-up, hidden between failures, reused for each one.
#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace talmo::framework {

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    // Failure handling. Only the failure's text is read. Failures of the
    // statements of the inconsistency path go on to the caller.
    void Translate(QObject* Sender, std::exception_ptr E);
    void Translate(QObject* Sender, const QString& message);

    // Sets the modal result to OK (the button and "Fechar").
    void SpeedButton1Click(QObject* Sender);
    // Puts the technical information on the clipboard as plain text.
    void Copiarinformaestcnicas1Click(QObject* Sender);

    // The five lines the copy command puts on the clipboard, each ended by CR LF.
    QString informacoesTecnicas() const;

    // Makes this window the application's failure handler. A failure of the
    // inconsistency path is then shown as any other failure is.
    void installAsFailureHandler();

    // Shows the window modally; replaceable so that tests can look at it
    // instead of waiting for a user. Restored by passing an empty function.
    using ShowHook = std::function<void(TF_Erro& window)>;
    static void setShowHook(ShowHook hook);

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    // Raw text of the last failure shown.
    QString sMensagemTecnica;

    static inline const QString kMarker = QStringLiteral("CTB_ONLINE");
    // Shown when the server cannot be asked for the text of a failure.
    static inline const QString kSemExplicacao =
        QStringLiteral("Ocorreu uma falha que o servidor não conseguiu explicar; copie as informações técnicas "
                       "e envie ao suporte.");

private:
    // The server's text for a failure; technical receives the raw text(s).
    QString explicar(const QString& message, QString* technical);
    void translateNormal(const QString& message);
    void translateInconsistencia();
    void showOverFailingWindow();
    void buildLayout();
};

} // namespace talmo::framework
