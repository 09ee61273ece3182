/*
 * Keeps a process-wide map from paths to dispatchers and rewrites window texts when a dispatcher
 * announces a language. A table finds its dispatcher through the map, connects to its signal and
 * applies the active language at once. Entries should be added before linking, because later ones
 * are not written until the next apply.
 */
#include "lang_dispatcher.h"

#include <QAction>
#include <QWidget>

namespace talmo::lang {

namespace {
QHash<QString, LangDispatcher*>& registry() {
    static QHash<QString, LangDispatcher*> map;
    return map;
}
} // namespace

LangDispatcher::~LangDispatcher() { setPath({}); }

void LangDispatcher::setPath(const QString& path) {
    // The entry is removed only if it still points here; another dispatcher may have registered
    // the same path since and must stay findable.
    if (!path_.isEmpty() && registry().value(path_.toLower()) == this)
        registry().remove(path_.toLower());
    path_ = path;
    if (!path_.isEmpty())
        registry().insert(path_.toLower(), this);
}

LangDispatcher* LangDispatcher::findByPath(const QString& path) { return registry().value(path.toLower(), nullptr); }

void LangDispatcher::setActiveLanguage(int language) {
    active_ = language;
    emit activeLanguageChanged(language);
}

QString LangDispatcher::langName() const {
    return active_ >= 1 && active_ <= names_.size() ? names_[active_ - 1] : QString();
}

LangTable::LangTable(QObject* window) : QObject(window), window_(window) {}

void LangTable::add(const QString& objectName, const char* property, const QStringList& texts) {
    entries_.push_back({objectName, QByteArray(property), texts});
}

void LangTable::link(const QString& dispatcherPath) {
    LangDispatcher* d = LangDispatcher::findByPath(dispatcherPath);
    // Relinking drops the old connection first, so the window follows one dispatcher at a time.
    if (dispatcher_)
        disconnect(dispatcher_, nullptr, this, nullptr);
    dispatcher_ = d;
    if (!d)
        return;
    connect(d, &LangDispatcher::activeLanguageChanged, this, &LangTable::apply);
    apply(d->activeLanguage());
}

QString LangTable::text(const QString& objectName, const char* property, int language) const {
    for (const auto& e : entries_) {
        if (e.objectName == objectName && e.property == property) {
            // Language numbers start at 1: with 3 texts, language 3 reads index 2, while 0 or 4
            // reads index 0.
            const int i = (language >= 1 && language <= e.texts.size()) ? language - 1 : 0;
            const QString& t = e.texts.value(i);
            return t.isEmpty() ? e.texts.value(0) : t;
        }
    }
    return {};
}

void LangTable::apply(int language) {
    for (const auto& e : entries_) {
        // The window is compared by name first because findChild searches only its descendants.
        QObject* target = window_->objectName() == e.objectName ? window_ : window_->findChild<QObject*>(e.objectName);
        if (!target)
            continue;
        target->setProperty(e.property.constData(), text(e.objectName, e.property.constData(), language));
    }
}

} // namespace talmo::lang
