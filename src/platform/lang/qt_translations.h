#pragma once
// Qt's own texts (print and file dialogs, calendar, standard buttons) in the
// language of a dispatcher.
//
// Each language number maps to a Qt locale name ("pt_BR", "es"); a number
// without one gets Qt's English. Switching the dispatcher's language swaps
// the translators this object installed (the host's own stay) and sets the
// default locale, so calendars start their weeks as the language does.
// Destroying it removes its translators and restores the default locale.
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QTranslator;

namespace talmo::lang {

class LangDispatcher;

class QtTranslations : public QObject {
    Q_OBJECT
public:
    QtTranslations(LangDispatcher* dispatcher, QHash<int, QString> locales, QObject* parent = nullptr);
    ~QtTranslations() override;

    // Installs the translations of the language now (the dispatcher's signal does it on a change).
    void apply(int language);
    // The Qt locale name in force; empty for Qt's English.
    const QString& localeName() const { return current_; }
    // Whether Qt's catalogue for the locale was found and installed.
    bool loaded() const { return !translators_.empty(); }

private:
    void removeTranslators();

    QHash<int, QString> locales_;
    QString current_;
    QLocale previousDefault_;
    std::vector<std::unique_ptr<QTranslator>> translators_;
};

} // namespace talmo::lang
