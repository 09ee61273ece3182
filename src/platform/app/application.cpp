#include "application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace talmo::app {

QString FormatSettings::qtDatePattern() const {
    QString out = shortDateFormat;
    out.replace(QStringLiteral("mm"), QStringLiteral("MM"));
    return out;
}

Application& Application::instance() {
    static Application app;
    return app;
}

bool Application::ensureQtApplication() {
    if (QCoreApplication::instance())
        return false;
    // QApplication keeps references to argc/argv for its whole life.
    static int argc = 1;
    static char name[] = "talmo";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return true;
}

QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void Application::handleException(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SilentAbort&) {
        return;
    } catch (...) {
    }
    if (failureHandler_) {
        failureHandler_(failure);
        return;
    }
    showDefaultFailure(failureText(failure));
}

void Application::handleExceptionNoThrow(std::exception_ptr failure) noexcept {
    try {
        handleException(failure);
    } catch (...) {
        // The failure handler itself failed: last resort, never let it escape.
        try {
            showDefaultFailure(failureText(std::current_exception()));
        } catch (...) {
            std::fputs("talmo: unhandled failure in failure handling\n", stderr);
        }
    }
}

void Application::showDefaultFailure(const QString& text) { messageDlg(text, MessageType::Error, mbOK); }

int Application::messageDlg(const QString& text, MessageType type, unsigned buttons) {
    return messageBox(text, QString(), type, buttons);
}

int Application::messageBox(const QString& text, const QString& caption, MessageType type, unsigned buttons) {
    const MessageRequest request{text, type, buttons, caption};
    if (messageHook_) {
        const int answer = messageHook_(request);
        if (answer != mrNone)
            return answer;
    }
    // Over the window that raised it and modal to that window only; without
    // one on screen, over the module's hidden window and modal to the whole program.
    QWidget* owner = raisingWindow();
    QMessageBox box(owner ? owner : ensureMainWindow());
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // A date such as dd/mm/aaaa never breaks at its slashes.
    QString shown = text;
    shown.replace(u'/', QStringLiteral("/\u2060"));
    box.setText(shown);
    switch (type) {
    case MessageType::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(dialogTexts_.warning);
        break;
    case MessageType::Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(dialogTexts_.error);
        break;
    case MessageType::Information:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(dialogTexts_.information);
        break;
    case MessageType::Confirmation:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(dialogTexts_.confirmation);
        break;
    }
    if (!caption.isEmpty())
        box.setWindowTitle(caption);
    struct Choice {
        unsigned flag;
        const QString* caption;
        QMessageBox::ButtonRole role;
        int result;
    };
    const Choice choices[] = {
        {mbYes, &dialogTexts_.yes, QMessageBox::YesRole, mrYes},
        {mbNo, &dialogTexts_.no, QMessageBox::NoRole, mrNo},
        {mbOK, &dialogTexts_.ok, QMessageBox::AcceptRole, mrOk},
        {mbCancel, &dialogTexts_.cancel, QMessageBox::RejectRole, mrCancel},
        {mbAbort, &dialogTexts_.abort, QMessageBox::RejectRole, mrAbort},
        {mbRetry, &dialogTexts_.retry, QMessageBox::AcceptRole, mrRetry},
        {mbIgnore, &dialogTexts_.ignore, QMessageBox::AcceptRole, mrIgnore},
    };
    QList<QPair<QAbstractButton*, int>> made;
    for (const Choice& c : choices) {
        if (buttons & c.flag)
            made.append({box.addButton(*c.caption, c.role), c.result});
    }
    if (made.isEmpty())
        made.append({box.addButton(dialogTexts_.ok, QMessageBox::AcceptRole), mrOk});
    // A one-line message reads in one piece: the box is as wide as the line,
    // within what the screen allows.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        // As wide as the box may grow on this screen, less its icon and margins.
        const int screenWidth = box.screen() ? box.screen()->availableGeometry().width() : 1024;
        const int limit = (screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000)) - 100;
        // Each line of a message of several lines reads in one piece too.
        int wanted = 0;
        for (const QString& line : shown.split(u'\n'))
            wanted = std::max(wanted, label->fontMetrics().horizontalAdvance(line) + 8);
        // The title bar shows the whole caption: a bold title font, the bar's
        // buttons and icon beside it, the box's icon and margins beside the label.
        constexpr int kTitleBarExtras = 110, kBesideLabel = 90;
        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int title = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) * 11 / 10;
        wanted = std::max(wanted, title + kTitleBarExtras - kBesideLabel);
        label->setMinimumWidth(std::min(wanted, limit));
    }
    // The box takes its final size when shown: centre it then, over the window
    // that raised it, else over the screen (where a window that just closed was).
    QTimer::singleShot(0, &box, [&box, owner = QPointer<QWidget>(owner)] {
        const QRect frame = box.frameGeometry();
        const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
        const QPoint centre = owner ? owner->frameGeometry().center()
                              : screen ? screen->availableGeometry().center()
                                       : frame.center();
        box.move(box.pos() + centre - frame.center());
    });
    box.exec();
    for (const auto& [button, result] : made) {
        if (box.clickedButton() == button)
            return result;
    }
    return (buttons & mbCancel) ? mrCancel : mrNone;
}

QWidget* Application::raisingWindow() const {
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    if (!w && QApplication::focusWidget())
        w = QApplication::focusWidget()->window();
    // A popup (a calendar, a list) belongs to the window it dropped from.
    while (w && w->windowType() == Qt::Popup && w->parentWidget())
        w = w->parentWidget()->window();
    if (!w || !w->isVisible() || w == mainWindow_.data())
        return nullptr;
    return w->window();
}

QWidget* Application::ensureMainWindow() {
    if (!mainWindow_) {
        mainWindow_ = new QWidget(nullptr, Qt::Window);
        mainWindow_->setObjectName(QStringLiteral("TalmoMainWindow"));
        mainWindow_->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    return mainWindow_.data();
}

void Application::processMessages() { QCoreApplication::processEvents(); }

void Application::shutdown() {
    delete mainWindow_.data();
    failureHandler_ = nullptr;
    messageHook_ = nullptr;
}

} // namespace talmo::app
