#pragma once
// Spreadsheet writer: an Office Open XML workbook (.xlsx) written through
// libxlsxwriter in its constant-memory mode.
//
// The writer keeps the list of sheets (names, in order) for as long as it
// lives; cells go straight to the workbook being written, so a million rows
// take flat memory. The price: within a sheet rows are written in order
// (any column order inside a row), and a sheet whose cells are on their way
// can no longer be renamed or cleared. save() ends the workbook; the sheet
// list stays and the next cells start a new one.
//
// Coordinates are zero-based: column first, then row. Date and date-time
// cells carry a date number format (dd/mm/yyyy, plus hh:mm when the value
// has a time of day), so spreadsheet programs show dates, not day counts.
// Every failure is raised as talmo::Failure; a file that could not be
// written raises WriteFailure.
#include <app/exceptions.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class QIODevice;

namespace talmo::xlsx {

// Bounds of a worksheet.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// Longest text a cell holds; longer texts are cut there.
inline constexpr int kMaxTextLength = 32767;

// "não foi possível gravar FILE: REASON"; reason() is the system's or the
// library's text alone.
class WriteFailure : public Failure {
public:
    WriteFailure(const QString& file, QString reason);
    const QString& reason() const noexcept { return reason_; }
    QString className() const override { return QStringLiteral("WriteFailure"); }

private:
    QString reason_;
};

class SpreadsheetWriter {
public:
    SpreadsheetWriter();
    ~SpreadsheetWriter();
    SpreadsheetWriter(const SpreadsheetWriter&) = delete;
    SpreadsheetWriter& operator=(const SpreadsheetWriter&) = delete;

    // --- sheets ------------------------------------------------------------
    // A new writer has one sheet, "Planilha1".
    int sheetCount() const { return int(sheets_.size()); }
    QString sheetName(int sheet) const;
    // Names are unique without regard to case, 1 to 31 characters, none of
    // []:*?/\ and no apostrophe at either end.
    void setSheetName(int sheet, const QString& name);
    // Appends an empty sheet named "PlanilhaN", N its position (or the next
    // number free); returns its index.
    int addSheet();
    // Forgets what was set for the sheet (column widths). Fails when cells of
    // the sheet are already in the workbook being written.
    void clearSheet(int sheet);

    // --- target --------------------------------------------------------------
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // --- cells -------------------------------------------------------------------
    void writeText(int sheet, int column, int row, const QString& text);
    // Not finite: left blank. With decimals (0 or more) the cell keeps its whole
    // value and shows as an amount: thousands separators and that many decimals.
    void writeNumber(int sheet, int column, int row, double value, int decimals = -1);
    void writeInteger(int sheet, int column, int row, qint64 value);
    void writeBoolean(int sheet, int column, int row, bool value);
    // The wall clock of the value (no time zone is applied); an invalid one
    // leaves the cell blank, a year outside 1900..9999 is written as text.
    void writeDateTime(int sheet, int column, int row, const QDateTime& value);
    // Width in characters of the default font.
    void setColumnWidth(int sheet, int column, double width);
    double columnWidth(int sheet, int column) const;

    // --- output --------------------------------------------------------------
    // Writes the workbook to fileName(): complete or absent (a temporary file
    // beside it, renamed over it). Overwrites without asking.
    void save();
    // Writes the workbook into an open device (then fileName() is not used).
    void saveTo(QIODevice* device);
    // Drops the workbook being written and its temporary files.
    void discard();

private:
    struct Sheet {
        QString name;
        std::map<int, double> widths;
        int nextRow = 0;   // rows below it are written
        bool used = false; // has cells in the workbook being written
    };
    struct Book;

    Sheet& sheetAt(int sheet);
    const Sheet& sheetAt(int sheet) const;
    void checkName(int sheet, const QString& name) const;
    // The worksheet to write the cell to, after checking its place.
    void* cell(int sheet, int column, int row);
    void begin();
    // Closes the workbook into its temporary file; returns that file.
    QString finish();
    [[noreturn]] void failWrite(const QString& reason);

    std::vector<Sheet> sheets_;
    QString fileName_;
    std::unique_ptr<Book> book_;
};

} // namespace talmo::xlsx
