/*
 * Maps a dispatcher's language number to a Qt locale, makes that the default locale and installs
 * the matching qtbase catalogue. It applies once on construction and again on each language
 * signal, withdrawing its previous translator first.
 */
#include "qt_translations.h"

#include "lang_dispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace talmo::lang {

QtTranslations::QtTranslations(LangDispatcher* dispatcher, QHash<int, QString> locales, QObject* parent)
    : QObject(parent), locales_(std::move(locales)) {
    if (!dispatcher)
        return;
    connect(dispatcher, &LangDispatcher::activeLanguageChanged, this, &QtTranslations::apply);
    apply(dispatcher->activeLanguage());
}

QtTranslations::~QtTranslations() {
    removeTranslators();
    if (!current_.isNull())
        QLocale::setDefault(previousDefault_);
}

// Translators leave the application before clear() deletes them, since this object owns them.
void QtTranslations::removeTranslators() {
    for (const auto& t : translators_)
        QCoreApplication::removeTranslator(t.get());
    translators_.clear();
}

void QtTranslations::apply(int language) {
    // The default is saved only while current_ is null; saving on later switches would record a
    // locale set here, and the destructor would restore that one.
    if (current_.isNull())
        previousDefault_ = QLocale(); // the default before the module changed it
    removeTranslators();
    current_ = locales_.value(language, QStringLiteral(""));
    const QLocale locale = current_.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(current_);
    QLocale::setDefault(locale);
    // Without an application object the default locale still changes, but no catalogue is loaded.
    if (current_.isEmpty() || !QCoreApplication::instance())
        return;
    auto t = std::make_unique<QTranslator>();
    if (t->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t.get());
        translators_.push_back(std::move(t));
    }
}

} // namespace talmo::lang
