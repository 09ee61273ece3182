#pragma once
// Localizer of the grid and editor set's built-in texts (menus, filter
// dialogs, messages). It reads a translation file with one section per
// language, named by its locale number, each holding resource-string names
// with their texts, plus an optional "Custom Resource Strings" section.
#include <QHash>
#include <QString>
#include <QStringList>

namespace talmo::grid {

class Localizer {
public:
    // Reads the file; throws Failure when it cannot be read or parsed.
    void loadFromFile(const QString& path);
    // Languages in file order, as locale numbers (section names).
    const QStringList& languages() const { return order_; }
    void setLanguageIndex(int index) { index_ = index; }
    int languageIndex() const { return index_; }
    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }
    // The text for a resource-string name, or the built-in text.
    QString text(const QString& id, const QString& builtIn) const;

private:
    QStringList order_;
    QHash<QString, QHash<QString, QString>> sections_;
    QHash<QString, QString> custom_;
    int index_ = 0;
    bool active_ = false;
};

} // namespace talmo::grid
