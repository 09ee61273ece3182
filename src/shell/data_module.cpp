/*
 * Owns the shared database component, the language dispatcher and the grid styles, and prepares
 * the database session. The constructor hooks Database1AfterConnect to Database1, so that on
 * connecting the role is set first, then the NLS parameters, then the company. Connection
 * parameters start from designTimeParams, and the handler reads the company back from whichever
 * list the component then holds. DataModuleCreate is a separate step after construction that loads
 * the grid translations.
 */
#include "data_module.h"

#include "app/application.h"
#include "data/query.h"
#include "lang/qt_translations.h"
#include "session_sql.h"
#include "settings.h"
#include "u_talmo.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace talmo::shell {

namespace {

// The number in a row becomes the style's name, so row 4 is stored as "cxStyle4". makeStyleSheets
// refers to styles by these names as plain strings, so renumbering a row changes what the sheets
// point to without any compile error.
std::vector<GridStyle> makeStyles() {
    const QFont verdana(QStringLiteral("Verdana"), 8);
    const QFont tahoma(QStringLiteral("Tahoma"), 10);
    QFont tahomaBold = tahoma;
    tahomaBold.setBold(true);
    const QColor grey(0x80, 0x80, 0x80), silver(0xD4, 0xD0, 0xC8), navy(0x0A, 0x24, 0x6A), blue(0x3A, 0x6E, 0xA5);
    const QColor white(Qt::white), black(Qt::black);
    struct Row {
        int n;
        QColor bg;
        std::optional<QFont> font;
        std::optional<QColor> text;
    };
    // A nullopt leaves that attribute unset instead of giving it a default: row 7 sets no text
    // colour, rows 14 and 15 set no font.
    const Row rows[] = {
        {1, white, verdana, black},
        {2, QColor(0xF1, 0xF0, 0xED), verdana, black},
        {3, white, verdana, black},
        {4, silver, verdana, black},
        {5, grey, verdana, silver},
        {6, blue, verdana, white},
        {7, QColor(0xDE, 0xDE, 0xBC), verdana, std::nullopt},
        {8, navy, verdana, white},
        {9, silver, verdana, black},
        {10, white, verdana, navy},
        {11, navy, verdana, white},
        {12, silver, tahoma, black},
        {13, white, tahoma, black},
        {14, silver, std::nullopt, black},
        {15, white, std::nullopt, black},
        {16, silver, tahoma, black},
        {17, grey, tahoma, silver},
        {18, blue, tahomaBold, white},
        {19, silver, tahomaBold, black},
        {20, navy, tahoma, white},
        {21, silver, tahomaBold, black},
        {22, white, tahoma, navy},
        {23, navy, tahoma, white},
    };
    std::vector<GridStyle> out;
    for (const Row& r : rows)
        out.push_back({QStringLiteral("cxStyle%1").arg(r.n), r.bg, r.font, r.text});
    return out;
}

// Pairs grid elements with names from makeStyles. Nothing here checks that a name exists, so both
// functions have to be changed together.
std::vector<GridStyleSheet> makeStyleSheets() {
    const std::vector<std::pair<QString, QString>> common = {
        {QStringLiteral("Content"), QStringLiteral("cxStyle1")},
        {QStringLiteral("ContentEven"), QStringLiteral("cxStyle2")},
        {QStringLiteral("ContentOdd"), QStringLiteral("cxStyle3")},
        {QStringLiteral("Inactive"), QStringLiteral("cxStyle8")},
        {QStringLiteral("Selection"), QStringLiteral("cxStyle11")},
        {QStringLiteral("Footer"), QStringLiteral("cxStyle4")},
        {QStringLiteral("Group"), QStringLiteral("cxStyle5")},
        {QStringLiteral("GroupByBox"), QStringLiteral("cxStyle6")},
        {QStringLiteral("Header"), QStringLiteral("cxStyle7")},
        {QStringLiteral("Indicator"), QStringLiteral("cxStyle9")},
        {QStringLiteral("Preview"), QStringLiteral("cxStyle10")},
    };
    // Each sheet gets its own copy of the common list, so the BandHeader entry added to the second
    // one does not appear in "Default".
    GridStyleSheet plain{QStringLiteral("Default"), QStringLiteral("Windows Standard"), true, common};
    GridStyleSheet banded{QStringLiteral("Default2"), QStringLiteral("Windows Standard"), true, common};
    banded.assignments.emplace_back(QStringLiteral("BandHeader"), QStringLiteral("cxStyle12"));
    return {plain, banded};
}

} // namespace

// Each entry is one NAME=VALUE string, the same form DBSync builds from the session rows when it
// replaces this list. The settings are read on each call, and the result holds the password in
// plain text, so it must stay out of logs and messages.
QStringList TDataModule_Library::designTimeParams() {
    const DeploymentSettings s = deploymentSettings();
    return {
        QStringLiteral("SERVER NAME=") + s.serverName,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + s.userName,
        QStringLiteral("PASSWORD=") + s.password,
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

// Looks only beside the host executable, whereas talmo.ini may also lie beside the module.
QString TDataModule_Library::translationFilePath() {
    return QDir(hostExecutableDir()).filePath(QStringLiteral("traducaodevexpress.ini"));
}

// The dispatcher and the database get this object as parent, so Qt deletes them with it and no
// explicit delete is needed.
TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main = new lang::LangDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    // The order matters: the numbers used for Qt's translations below count from 1, so 1 is
    // Portuguese and 2 is Spanish. English, the third, has no entry in that map.
    siLangDispatcher_Main->setLangNames(
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    siLangDispatcher_Main->setPath(QStringLiteral("DataModule_Library.siLangDispatcher_Main"));
    // Qt's own dialogs follow the dispatcher: Portuguese, Spanish, English.
    new lang::QtTranslations(siLangDispatcher_Main, {{1, QStringLiteral("pt_BR")}, {2, QStringLiteral("es")}},
                             siLangDispatcher_Main);

    Database1 = new data::Database(this);
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->setAliasName(kAlias);
    Database1->setDriverName(QStringLiteral("ORACLE"));
    Database1->setLoginPrompt(false);
    Database1->setSessionName(QStringLiteral("Default"));
    Database1->setParams(designTimeParams());
    // Capturing this is valid because Database1 is a child object and does not outlive the module.
    Database1->afterConnect = [this](data::Database& sender) { Database1AfterConnect(sender); };

    imageListVeiculos = {QStringLiteral("imageListVeiculos"), 30, QSize(256, 150), true};
    ImageListCheckListVeiculos = {QStringLiteral("ImageListCheckListVeiculos"), 30, QSize(256, 150), true};
    ImageListPneus = {QStringLiteral("ImageListPneus"), 2, QSize(48, 70), true};
    Main_StyleRepository = makeStyles();
    styleSheets = makeStyleSheets();
}

// This body runs before the QObject base deletes the children, so Database1 still exists here.
TDataModule_Library::~TDataModule_Library() {
    // Lets go of an adopted handle without closing the host's connection.
    Database1->close();
}

// The translation file is optional: without it the localizer stays as constructed and nothing is
// reported.
void TDataModule_Library::DataModuleCreate() {
    const QString path = translationFilePath();
    if (!QFileInfo::exists(path))
        return;
    // A failure while loading is reported but does not escape, so the module still starts. In that
    // case setActive is not reached.
    try {
        cxLocalizer.loadFromFile(path);
        // The index can only be chosen after loading, since it depends on the languages found:
        // with two or more it is 1, with a single one it is 0.
        cxLocalizer.setLanguageIndex(cxLocalizer.languages().size() > 1 ? 1 : 0);
        cxLocalizer.setActive(true);
    } catch (...) {
        app::Application::instance().handleException(std::current_exception());
    }
}

// Runs on the connection that sender has just made. An exception from one of the statements leaves
// the later steps undone, so the company is set only after the role and the NLS parameters have
// succeeded.
void TDataModule_Library::Database1AfterConnect(data::Database& sender) {
    data::Query q;
    q.setDatabaseName(sender.aliasName());
    q.setSql(sql::setRole(sender.connection().engine()));
    // Only the select form of the role statement contains :senha. For PostgreSQL the text is a
    // plain SET ROLE, the parameter is not found and the password is not read.
    if (data::Param* senha = q.findParam(QStringLiteral("senha")))
        senha->setAsString(deploymentSettings().rolePassword);
    q.execSql();

    q.setSql(sql::setNlsParameters());
    // The select is opened only to make the server function run; its result is not used.
    q.open();
    q.close();

    bool found = false;
    const QString text = sender.paramValue(QStringLiteral("DEFAULT COMPANY"), &found);
    bool ok = false;
    // The system locale is tried first, so where the comma is the decimal sign "2,0" reads as 2.
    // Text it rejects gets a second try by C rules. A missing, unreadable or out-of-range value
    // ends up as company 1.
    double empresa = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok)
        empresa = text.trimmed().toDouble(&ok);
    // nan and inf read as numbers, and a code past the server's integer range
    // turns into something else on each engine: none of them is a company.
    if (!found || !ok || !std::isfinite(empresa) || empresa < std::numeric_limits<qint32>::min()
        || empresa > std::numeric_limits<qint32>::max())
        empresa = 1;
    q.setSql(sql::setEmpresa());
    q.param(QStringLiteral("empresa")).setAsFloat(empresa);
    q.open();
}

// Switches the company of the session behind the alias. The code is passed on as given; the range
// check and the fallback to 1 belong to Database1AfterConnect.
void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    data::Query q;
    q.setDatabaseName(kAlias);
    q.setSql(sql::setEmpresa());
    q.param(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    q.open();
}

} // namespace talmo::shell
