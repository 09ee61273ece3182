/*
 * Parses a sectioned key=value file into one text table per language and a shared custom table,
 * then answers lookups from them. A lookup tries the custom table first, then the language picked
 * by index, and ends at the caller's built-in text. While the localizer is inactive, the loaded
 * tables are not consulted.
 */
#include "localizer.h"

#include "app/exceptions.h"

#include <QFile>
#include <QTextStream>

namespace talmo::grid {

void Localizer::loadFromFile(const QString& path) {
    QFile file(path);
    // Opened before the tables are cleared, so a file that cannot be opened leaves the earlier
    // texts in place.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Failure(
            QStringLiteral("Não foi possível ler o arquivo de tradução %1: %2").arg(path, file.errorString()));
    order_.clear();
    sections_.clear();
    custom_.clear();
    QTextStream in(&file);
    QString section;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                throw Failure(QStringLiteral("Arquivo de tradução %1 inválido na linha %2").arg(path).arg(lineNo));
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.compare(QStringLiteral("Custom Resource Strings"), Qt::CaseInsensitive) != 0
                && !order_.contains(section))
                order_ << section;
            continue;
        }
        // Only the first '=' splits the line: "A=x=y" gives key "A" and text "x=y".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || section.isEmpty())
            throw Failure(QStringLiteral("Arquivo de tradução %1 inválido na linha %2").arg(path).arg(lineNo));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        if (section.compare(QStringLiteral("Custom Resource Strings"), Qt::CaseInsensitive) == 0)
            custom_.insert(key, value);
        else
            sections_[section].insert(key, value);
    }
}

QString Localizer::text(const QString& id, const QString& builtIn) const {
    if (!active_)
        return builtIn;
    if (custom_.contains(id))
        return custom_.value(id);
    if (order_.isEmpty())
        return builtIn;
    // An index out of range picks the nearest language: with 2 sections, 5 becomes 1 and -1
    // becomes 0.
    const QString& lang = order_.value(std::clamp(index_, 0, int(order_.size()) - 1));
    return sections_.value(lang).value(id, builtIn);
}

} // namespace talmo::grid
