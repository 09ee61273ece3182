#pragma once
// What the print base window's spreadsheet exports drive: a spreadsheet
// application to fill cell by cell (the automation export), and a launcher
// that opens a written file in a desktop program.
//
// The application is an interface of ours whose one implementation is the
// spreadsheet writer; the launcher starts the desktop's default program for
// the file or LibreOffice Calc. Both can be replaced (tests, other hosts).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace talmo::framework {

// A spreadsheet application instance as the automation export sees it:
// workbooks, and cells and columns of the target sheet numbered from 1.
class SpreadsheetApplication {
public:
    virtual ~SpreadsheetApplication() = default;
    virtual int workbookCount() const = 0;
    // Adds a workbook of one worksheet; its sheet is the target from then on.
    virtual void addWorkbook() = 0;
    virtual double columnWidth(int column) const = 0;
    virtual void setColumnWidth(int column, double width) = 0;
    virtual void setText(int row, int column, const QString& text) = 0;
    virtual void setNumber(int row, int column, double value) = 0;
    // An amount: the whole value, shown with thousands separators and that
    // many decimals.
    virtual void setAmount(int row, int column, double value, int decimals) = 0;
    virtual void setDateTime(int row, int column, const QDateTime& value) = 0;
    // Saves the workbook under the name, overwriting it.
    virtual void saveAs(const QString& fileName) = 0;
    virtual void quit() = 0;
};

using SpreadsheetApplicationFactory = std::function<std::unique_ptr<SpreadsheetApplication>()>;
// A new instance for every export; an empty factory restores the writer's.
void setSpreadsheetApplicationFactory(SpreadsheetApplicationFactory factory);
std::unique_ptr<SpreadsheetApplication> newSpreadsheetApplication();

// A program started on a file; empty until one was.
struct LaunchedProgram {
    QString program;
    QStringList arguments;
    qint64 processId = 0;
    bool isEmpty() const { return program.isEmpty(); }
};

class SpreadsheetLauncher {
public:
    virtual ~SpreadsheetLauncher() = default;
    // The desktop's default application for the file; throws Failure when
    // there is none or it does not start.
    virtual LaunchedProgram openWithDefaultApplication(const QString& path) = 0;
    // LibreOffice Calc on the file; throws Failure when it does not start.
    virtual LaunchedProgram startCalc(const QString& path) = 0;
};

// nullptr restores the desktop launcher.
void setSpreadsheetLauncher(std::shared_ptr<SpreadsheetLauncher> launcher);
std::shared_ptr<SpreadsheetLauncher> spreadsheetLauncher();

} // namespace talmo::framework
