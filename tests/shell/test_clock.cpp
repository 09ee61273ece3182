/*
 * Checks three pieces of logic that need no database: the limit on how far two clocks may differ,
 * the upper-casing of a name under a locale, and the choice of language from an ini file of texts.
 * The first two send tables of cases through free functions. The localizer cases keep a fixed
 * order: load a file, choose a language index, switch the localizer on, then ask for texts.
 */
#include "grid/localizer.h"
#include "shell/module.h"
#include "shell/u_talmo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using talmo::shell::clocksTooFarApart;

TEST(ClockRule, ThreeHoursApartPassesOneSecondMoreDoesNot) {
    const double local = 46000.5;
    // Times count in days, so 3 * hour is 0.125. The sum 0.1 + 0.025 below is that same limit,
    // reached through rounded additions.
    const double hour = 1.0 / 24, second = 1.0 / 86400;
    struct Case {
        double server;
        bool tooFar;
    };
    const Case cases[] = {
        {local, false},
        {local + 3 * hour, false},
        {local - 3 * hour, false},
        {local + 3 * hour + second, true},
        {local - 3 * hour - second, true},
        {local + 1, true},
        // Fractions that are not exact in binary still compare by the millisecond.
        {local + 0.1 + 0.025, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clocksTooFarApart(c.server, local), c.tooFar) << (c.server - local);
}

TEST(SessionText, UpperCasesEveryLetterWithTheUsersLanguage) {
    const struct {
        const char* name;
        const char* locale;
        const char* upper;
    } cases[] = {
        {"Comércio de Alimentos", "pt_BR", "COMÉRCIO DE ALIMENTOS"},
        {"açaí & cia 2", "pt_BR", "AÇAÍ & CIA 2"},
        {"Ñandú Señor", "es_ES", "ÑANDÚ SEÑOR"},
        {"Über Öl straße", "de_DE", "ÜBER ÖL STRASSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result can be longer than the name: the ß of "straße" becomes SS.
        EXPECT_EQ(talmo::shell::upperCaseName(QString::fromUtf8(c.name), QLocale(QString::fromLatin1(c.locale))),
                  QString::fromUtf8(c.upper));
    }
}

TEST(Localizer, PicksTheSecondLanguageOrTheOnlyOne) {
    QTemporaryDir dir;
    // Each call overwrites the same t.ini, so a text has to be loaded before the next one is
    // written.
    auto write = [&](const char* text) {
        QFile f(dir.filePath(QStringLiteral("t.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return f.fileName();
    };
    talmo::grid::Localizer two;
    two.loadFromFile(write("[1033]\nsGridFilter=Filter\n[1046]\nsGridFilter=Filtro\n[Custom Resource Strings]\nX=Y\n"));
    // Index 1 is the second section, 1046, hence "Filtro"; the file with only 1034 takes index 0.
    two.setLanguageIndex(two.languages().size() > 1 ? 1 : 0);
    two.setActive(true);
    EXPECT_EQ(two.text(QStringLiteral("sGridFilter"), QStringLiteral("builtin")), QStringLiteral("Filtro"));
    // X is found although it stands outside both language sections; a key found nowhere gives back
    // the default passed in.
    EXPECT_EQ(two.text(QStringLiteral("X"), QStringLiteral("b")), QStringLiteral("Y"));
    EXPECT_EQ(two.text(QStringLiteral("missing"), QStringLiteral("b")), QStringLiteral("b"));

    talmo::grid::Localizer one;
    one.loadFromFile(write("[1034]\nsGridFilter=Filtrar\n"));
    one.setLanguageIndex(one.languages().size() > 1 ? 1 : 0);
    one.setActive(true);
    EXPECT_EQ(one.text(QStringLiteral("sGridFilter"), QStringLiteral("b")), QStringLiteral("Filtrar"));

    talmo::grid::Localizer broken;
    // A section header without its closing bracket and a file that does not exist both end in a
    // Failure.
    EXPECT_THROW(broken.loadFromFile(write("[1046\nx=y\n")), talmo::Failure);
    EXPECT_THROW(broken.loadFromFile(dir.filePath(QStringLiteral("none.ini"))), talmo::Failure);
}
