#include "c_erro.h"

#include "erro_pictures.h"
#include "u_processar_contabilizacao_inconsistencia.h"

#include "app/application.h"
#include "data/query.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <memory>

namespace talmo::framework {

namespace {

const QString kAlias = QStringLiteral("Data_Base");
const QColor kNavy(0, 0, 128);

TF_Erro::ShowHook& showHook() {
    static TF_Erro::ShowHook hook;
    return hook;
}

// A short-lived query on the alias that runs its statements and is freed
// whatever happens.
void runBlock(const QStringList& statements) {
    data::Query query;
    query.setDatabaseName(kAlias);
    for (const QString& sql : statements) {
        query.close();
        query.setSql(sql);
        if (sql.startsWith(QLatin1String("select")))
            query.open();
        else
            query.execSql();
    }
}

// The window the failure came from: the modal window in front, else the
// active one, else the module's hidden main window.
QWidget* failingWindow(const QWidget* self) {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == self)
        w = QApplication::activeWindow();
    if (w == self)
        w = nullptr;
    return w ? w : app::Application::instance().ensureMainWindow();
}

// The text of a failure for the technical information; one without text
// (a connection the driver already closed) is named by its kind.
QString technicalText(std::exception_ptr failure) {
    const QString text = app::failureText(failure);
    if (!text.trimmed().isEmpty())
        return text;
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return QStringLiteral("(%1 sem texto)").arg(f.className());
    } catch (...) {
        return QStringLiteral("(falha sem texto)");
    }
}

} // namespace

void TF_Erro::setShowHook(ShowHook hook) { showHook() = std::move(hook); }

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent ? parent : app::Application::instance().ensureMainWindow()) {
    setObjectName(QStringLiteral("F_Erro"));
    buildLayout();
}

TF_Erro::~TF_Erro() = default;

void TF_Erro::buildLayout() {
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(erroBackground());

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setPixmap(erroExclamation());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("\n"));
    QPalette memoPal = Memo1->palette();
    memoPal.setColor(QPalette::Text, kNavy);
    memoPal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPal);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFocusPolicy(Qt::NoFocus); // Memo1 is the only control that takes the focus
    QFont bold = font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    QPalette buttonPal = SpeedButton1->palette();
    buttonPal.setColor(QPalette::ButtonText, kNavy);
    SpeedButton1->setPalette(buttonPal);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Enter closes the window also while the menu is not open. The menu shows
    // the first key, named in the user's language by Qt's own texts ("Enter",
    // "Intro"); the main key's Qt name is "Return" in every language.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Fechar1);

    auto guarded = [this](void (TF_Erro::*handler)(QObject*), QObject* sender) {
        app::Application::instance().guard([&] { (this->*handler)(sender); });
    };
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this, guarded] { guarded(&TF_Erro::SpeedButton1Click, SpeedButton1); });
    connect(Fechar1, &QAction::triggered, this, [this, guarded] { guarded(&TF_Erro::SpeedButton1Click, Fechar1); });
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this, guarded] { guarded(&TF_Erro::Copiarinformaestcnicas1Click, Copiarinformaestcnicas1); });
    connect(Memo1, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at)); });
    setFocusProxy(Memo1);
}

void TF_Erro::Translate(QObject* Sender, std::exception_ptr E) { Translate(Sender, technicalText(E)); }

void TF_Erro::Translate(QObject* /*Sender*/, const QString& message) {
    if (message.contains(kMarker))
        translateInconsistencia();
    else
        translateNormal(message);
}

QString TF_Erro::explicar(const QString& message, QString* technical) {
    *technical = message;
    try {
        data::Query query(this);
        query.setDatabaseName(kAlias);
        query.setSql(QStringLiteral("select pkg_erro_mensagem_erro(:texto) mensagem from dual"));
        query.param(QStringLiteral("texto")).setAsString(message);
        query.open();
        return query.field(QStringLiteral("mensagem")).asString();
    } catch (const std::exception&) {
        // The server could not explain it (connection lost, function
        // missing): the failure must not vanish with the lookup.
        *technical = message + QStringLiteral("\r\n") + QStringLiteral("Falha ao consultar a mensagem: ")
                     + technicalText(std::current_exception());
        return kSemExplicacao;
    }
}

void TF_Erro::translateNormal(const QString& message) {
    const QString shown = explicar(message, &sMensagemTecnica);
    Memo1->setPlainText(shown);
    showOverFailingWindow();
}

void TF_Erro::translateInconsistencia() {
    runBlock({QStringLiteral("select pkg_inconsistencia_contabil_grava_inconsistencia() from dual")});

    // The clearing runs whatever the listing did, and its own failure (lost
    // connection, lock timeout, missing rights) reaches the caller like any
    // other: it must not run where a failure cannot leave (a scope guard's
    // destructor would end the process).
    QPointer<TF_ProcessarContabilizacaoInconsistencia> window;
    std::exception_ptr listing;
    try {
        window = app::Application::instance().createForm(F_ProcessarContabilizacaoInconsistencia);
        window->Q_Inconsistencia->close();
        window->Q_Inconsistencia->open();
        if (!window->Q_Inconsistencia->isEmpty())
            window->exec();
    } catch (...) {
        listing = std::current_exception();
    }
    if (window) {
        window->runDestroyHandlers();
        window->deleteLater();
    }
    try {
        runBlock({QStringLiteral("select pkg_inconsistencia_contabil_zera_inconsistencia() from dual"),
                  QStringLiteral("delete from talmo_fis.inconsistencia_contabilizacao")});
    } catch (...) {
        // Both failed: the listing's failure came first and goes on.
        if (!listing)
            throw;
    }
    if (listing)
        std::rethrow_exception(listing);
}

void TF_Erro::showOverFailingWindow() {
    if (showHook()) {
        showHook()(*this);
        return;
    }
    QWidget* over = failingWindow(this);
    QRect area = over->isVisible() ? over->frameGeometry() : QRect();
    const QScreen* screen = over->isVisible() ? over->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, width(), height());
    if (!area.isValid())
        area = available;
    QRect mine(QPoint(0, 0), size());
    mine.moveCenter(area.center());
    // Keep it whole on the screen even when the failing window is not.
    mine.moveLeft(qBound(available.left(), mine.left(), qMax(available.left(), available.right() - mine.width())));
    mine.moveTop(qBound(available.top(), mine.top(), qMax(available.top(), available.bottom() - mine.height())));
    move(mine.topLeft());
    setWindowModality(Qt::ApplicationModal);
    winId();
    if (QWindow* handle = windowHandle())
        handle->setTransientParent(over->window()->windowHandle());
    Memo1->setFocus();
    exec();
}

void TF_Erro::SpeedButton1Click(QObject* /*Sender*/) { done(app::mrOk); }

QString TF_Erro::informacoesTecnicas() const {
    const QStringList lines{QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
                            QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject* /*Sender*/) {
    QGuiApplication::clipboard()->setText(informacoesTecnicas(), QClipboard::Clipboard);
}

void TF_Erro::installAsFailureHandler() {
    QPointer<TF_Erro> self(this);
    app::Application::instance().setFailureHandler([self](std::exception_ptr failure) {
        if (!self)
            std::rethrow_exception(failure); // freed by LibExit: the default handling shows it
        if (self->isVisible()) {
            // A failure while one is shown: the window cannot be shown twice.
            QString technical;
            const QString text = self->explicar(technicalText(failure), &technical);
            app::Application::instance().messageDlg(text, app::MessageType::Error, app::mbOK);
            return;
        }
        try {
            self->Translate(nullptr, failure);
        } catch (...) {
            // The inconsistency path failed: show that failure as any other.
            self->translateNormal(technicalText(std::current_exception()));
        }
    });
}

} // namespace talmo::framework
