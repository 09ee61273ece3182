#pragma once
// The module's shared non-visual container: the one database component behind
// the alias "Data_Base", the language dispatcher, the localizer of the grid
// set, the grid styles and the image lists.
#include "data/database.h"
#include "grid/localizer.h"
#include "lang/lang_dispatcher.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QSize>
#include <QString>
#include <vector>

namespace talmo::shell {

struct GridStyle {
    QString name;
    QColor background;
    std::optional<QFont> font;
    std::optional<QColor> textColor;
};

struct GridStyleSheet {
    QString name;
    QString caption;
    bool builtIn = true;
    // element -> style name (content, even rows, selection, ...).
    std::vector<std::pair<QString, QString>> assignments;
};

struct ImageList {
    QString name;
    int count = 0;
    QSize size;
    bool transparent = true;
};

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    // Creation handler; run by the window factory once the reference is set.
    void runCreateHandlers() { DataModuleCreate(); }
    void DataModuleCreate();
    void Database1AfterConnect(data::Database& sender);
    void SetEmpresa(double codigo_empresa);

    lang::LangDispatcher* siLangDispatcher_Main;
    data::Database* Database1;
    ImageList imageListVeiculos;
    ImageList ImageListCheckListVeiculos;
    ImageList ImageListPneus;
    grid::Localizer cxLocalizer;
    std::vector<GridStyle> Main_StyleRepository;
    std::vector<GridStyleSheet> styleSheets;

    // Parameters the component carries until the first DBSync.
    static QStringList designTimeParams();
    // Where DataModuleCreate looks for the translation file.
    static QString translationFilePath();
};

} // namespace talmo::shell
