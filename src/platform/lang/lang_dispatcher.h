#pragma once
// Language dispatcher and per-window translation tables.
//
// A dispatcher holds the numbered languages (from 1) and the active one.
// Each window carries a table of texts per language, keyed by the object
// name and property of a control; linked to a dispatcher, the table rewrites
// the window's texts whenever the active language changes. Windows find their
// dispatcher by a path such as "DataModule_Library.siLangDispatcher_Main".
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

namespace talmo::lang {

class LangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LangDispatcher(QObject* parent = nullptr) : QObject(parent) {}
    ~LangDispatcher() override;

    // Registers the dispatcher under a path; an empty path unregisters it.
    void setPath(const QString& path);
    static LangDispatcher* findByPath(const QString& path);

    void setLangNames(const QStringList& names) { names_ = names; }
    const QStringList& langNames() const { return names_; }
    int activeLanguage() const { return active_; }
    // Any number is passed on; a number outside the list gives an empty name.
    void setActiveLanguage(int language);
    QString langName() const;

signals:
    void activeLanguageChanged(int language);

private:
    QStringList names_;
    int active_ = 1;
    QString path_;
};

// Texts of one window: object name + property -> text per language.
class LangTable : public QObject {
    Q_OBJECT
public:
    explicit LangTable(QObject* window);

    // texts[0] is language 1. An empty text keeps the language-1 text.
    void add(const QString& objectName, const char* property, const QStringList& texts);
    // Links to the dispatcher at the path (now or when it appears) and applies its language.
    void link(const QString& dispatcherPath);
    LangDispatcher* dispatcher() const { return dispatcher_.data(); }

    // Writes the texts of the language into the window's objects. A number
    // outside the table leaves the texts of language 1.
    void apply(int language);
    // Text of an entry in the given language (for messages built in code).
    QString text(const QString& objectName, const char* property, int language) const;
    int language() const { return dispatcher_ ? dispatcher_->activeLanguage() : 1; }

private:
    struct Entry {
        QString objectName;
        QByteArray property;
        QStringList texts;
    };
    QObject* window_;
    QPointer<LangDispatcher> dispatcher_;
    std::vector<Entry> entries_;
};

} // namespace talmo::lang
