/*
 * Writes cells into an .xlsx workbook that lives in a hidden temporary file until it is finished,
 * then moves or copies it to its destination. The first cell, or an output call with no cells
 * before it, makes begin() open a Book holding the library's workbook and that file. Cell writes
 * go through cell(), which checks the position and advances the sheet's row mark. save() and
 * saveTo() rely on finish() to apply the column widths and close the workbook, then drop the Book.
 * sheets_ outlives the Book, and its indexes must match the Book's worksheets.
 */
#include "spreadsheet_writer.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talmo::xlsx {

namespace {

const QString kInvalidNameCharacters = QStringLiteral("[]:*?/\\");

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// libxlsxwriter reports a failed write as a file error of its own; the
// system's reason, when there is one, says more.
QString libraryReason(lxw_error error, int savedErrno) {
    if (savedErrno != 0)
        return systemReason(savedErrno);
    return QString::fromUtf8(lxw_strerror(error));
}

// The mode a new file gets from the umask. The temporary file is made 0600;
// the saved workbook is not.
mode_t newFileMode() {
    // The mask can only be read by setting another, so it is set to 0 and put straight back. With
    // a mask of 022 the result is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QString outOfRange(int column, int row) {
    return QStringLiteral("Planilha: célula fora dos limites (coluna %1, linha %2).").arg(column).arg(row);
}

} // namespace

// The base is built before reason_, so the message reads the reason before the move empties it.
WriteFailure::WriteFailure(const QString& file, QString reason)
    : Failure(QStringLiteral("não foi possível gravar %1: %2").arg(file, reason)), reason_(std::move(reason)) {}

// Lives from begin() to discard(). The worksheets and formats belong to the library's workbook and
// go with it.
struct SpreadsheetWriter::Book {
    lxw_workbook* workbook = nullptr;
    // In the order of sheets_, so a sheet's index finds its worksheet.
    std::vector<lxw_worksheet*> worksheets;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
    std::map<int, lxw_format*> amounts; // "#,##0.00" and the like, by decimals
    // Emptied once the file has been renamed to its target; the destructor then removes nothing.
    QByteArray temporary;
    // Kept here so that the pointer passed in the workbook options stays valid as long as the
    // workbook does.
    QByteArray tmpdir;

    ~Book() {
        // Null once finish() has closed the workbook: workbook_close() frees it, and a second free
        // must not follow.
        if (workbook)
            lxw_workbook_free(workbook);
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
    }
};

SpreadsheetWriter::SpreadsheetWriter() { sheets_.push_back(Sheet{QStringLiteral("Planilha1"), {}, 0, false}); }

// Defined here because destroying the unique_ptr needs the complete Book, which the header only
// declares.
SpreadsheetWriter::~SpreadsheetWriter() = default;

SpreadsheetWriter::Sheet& SpreadsheetWriter::sheetAt(int sheet) {
    if (sheet < 0 || sheet >= sheetCount())
        throw Failure(QStringLiteral("Planilha: a folha %1 não existe.").arg(sheet));
    return sheets_[size_t(sheet)];
}

const SpreadsheetWriter::Sheet& SpreadsheetWriter::sheetAt(int sheet) const {
    // Shares the range check; the other overload only looks the sheet up, so nothing const is
    // modified.
    return const_cast<SpreadsheetWriter*>(this)->sheetAt(sheet);
}

QString SpreadsheetWriter::sheetName(int sheet) const { return sheetAt(sheet).name; }

void SpreadsheetWriter::checkName(int sheet, const QString& name) const {
    bool valid = !name.isEmpty() && name.size() <= 31 && !name.startsWith(u'\'') && !name.endsWith(u'\'');
    for (QChar c : name)
        valid = valid && !kInvalidNameCharacters.contains(c);
    if (!valid)
        throw Failure(QStringLiteral("Planilha: nome de folha inválido: \"%1\".").arg(name));
    for (int i = 0; i < sheetCount(); ++i) {
        // Skipping the sheet itself lets a rename change only the case, as from "vendas" to
        // "Vendas".
        if (i != sheet && sheets_[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            throw Failure(QStringLiteral("Planilha: já existe uma folha \"%1\".").arg(name));
    }
}

void SpreadsheetWriter::setSheetName(int sheet, const QString& name) {
    Sheet& s = sheetAt(sheet);
    if (s.name == name)
        return;
    checkName(sheet, name);
    // The library takes a sheet's name when the sheet is added to the book.
    if (book_)
        throw Failure(QStringLiteral("Planilha: a folha \"%1\" já está sendo gravada.").arg(s.name));
    s.name = name;
}

int SpreadsheetWriter::addSheet() {
    int n = sheetCount() + 1;
    const auto taken = [this](const QString& name) {
        for (const Sheet& s : sheets_)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // With two sheets, the second renamed "Planilha3", n starts at 3, is taken, and becomes 4.
    while (taken(QStringLiteral("Planilha%1").arg(n)))
        ++n;
    sheets_.push_back(Sheet{QStringLiteral("Planilha%1").arg(n), {}, 0, false});
    if (book_) {
        lxw_worksheet* ws = workbook_add_worksheet(book_->workbook, sheets_.back().name.toUtf8().constData());
        if (!ws) {
            // Takes the entry back so that sheets_ and the book's worksheets keep the same length.
            sheets_.pop_back();
            throw Failure(QStringLiteral("Planilha: não foi possível acrescentar uma folha."));
        }
        book_->worksheets.push_back(ws);
    }
    return sheetCount() - 1;
}

void SpreadsheetWriter::clearSheet(int sheet) {
    Sheet& s = sheetAt(sheet);
    if (s.used)
        throw Failure(QStringLiteral("Planilha: a folha \"%1\" já está sendo gravada.").arg(s.name));
    s.widths.clear();
}

void SpreadsheetWriter::setColumnWidth(int sheet, int column, double width) {
    if (column < 0 || column >= kMaxColumns)
        throw Failure(outOfRange(column, 0));
    // Only recorded here; finish() hands the widths to the library, so one set after the sheet's
    // cells still counts.
    sheetAt(sheet).widths[column] = width;
}

double SpreadsheetWriter::columnWidth(int sheet, int column) const {
    const Sheet& s = sheetAt(sheet);
    const auto it = s.widths.find(column);
    return it == s.widths.end() ? LXW_DEF_COL_WIDTH : it->second;
}

// --- the workbook being written --------------------------------------------------

void SpreadsheetWriter::begin() {
    // Held locally until the last step: a throw on the way frees the workbook and removes the
    // temporary file, and book_ stays empty.
    auto book = std::make_unique<Book>();
    // The temporary file goes beside the target so that save() can rename it within one folder.
    // For /dados/dre.xlsx the pattern is /dados/.dre.xlsx.XXXXXX.
    const QString folder = fileName_.isEmpty() ? QDir::tempPath() : QFileInfo(fileName_).absolutePath();
    const QString base = fileName_.isEmpty() ? QStringLiteral("planilha") : QFileInfo(fileName_).fileName();
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.") + base + QStringLiteral(".XXXXXX"));
    // mkstemp() creates the file and writes its final name into pattern. The descriptor is closed
    // because the library opens the file by name.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        failWrite(systemReason(errno));
    ::close(fd);
    // Set only after mkstemp() succeeded, so the destructor does not try to remove a file that was
    // not created.
    book->temporary = pattern;
    book->tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // In this mode the library writes a row out once a later one starts and cannot return to it,
    // hence the row order cell() enforces.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = book->tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    book->workbook = workbook_new_opt(book->temporary.constData(), &options);
    if (!book->workbook)
        failWrite(QStringLiteral("não foi possível iniciar a planilha"));
    for (const Sheet& s : sheets_) {
        lxw_worksheet* ws = workbook_add_worksheet(book->workbook, s.name.toUtf8().constData());
        if (!ws)
            throw Failure(QStringLiteral("Planilha: nome de folha recusado: \"%1\".").arg(s.name));
        book->worksheets.push_back(ws);
    }
    book->date = workbook_add_format(book->workbook);
    book->dateTime = workbook_add_format(book->workbook);
    if (!book->date || !book->dateTime)
        failWrite(QStringLiteral("memória insuficiente"));
    format_set_num_format(book->date, "dd/mm/yyyy");
    format_set_num_format(book->dateTime, "dd/mm/yyyy hh:mm");
    book_ = std::move(book);
}

void* SpreadsheetWriter::cell(int sheet, int column, int row) {
    Sheet& s = sheetAt(sheet);
    if (column < 0 || column >= kMaxColumns || row < 0 || row >= kMaxRows)
        throw Failure(outOfRange(column, row));
    // The last row written stays open: after row 4 nextRow is 5, so row 4 is accepted again and
    // row 3 is refused.
    if (row + 1 < s.nextRow)
        throw Failure(QStringLiteral("Planilha: a linha %1 da folha \"%2\" já foi gravada.").arg(row).arg(s.name));
    if (!book_)
        begin();
    // Marked after begin(), so a workbook that fails to start leaves the sheet unmarked.
    s.nextRow = row + 1;
    s.used = true;
    return book_->worksheets[size_t(sheet)];
}

namespace {

// Raises a plain Failure and keeps the workbook in progress, unlike failWrite(), which discards
// it.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw Failure(QStringLiteral("Planilha: %1.").arg(QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

void SpreadsheetWriter::writeText(int sheet, int column, int row, const QString& text) {
    auto* ws = static_cast<lxw_worksheet*>(cell(sheet, column, row));
    if (text.isEmpty())
        return; // an empty string cell is a blank to every reader
    // The library counts the limit in code points.
    QString cut = text;
    // size() counts UTF-16 units, never fewer than the code points, so the cut text fits the
    // library's limit.
    if (cut.size() > kMaxTextLength) {
        cut.truncate(kMaxTextLength);
        // The cut may fall inside a surrogate pair; the lone half is dropped, leaving 32766 units.
        if (cut.back().isHighSurrogate())
            cut.chop(1);
    }
    check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), cut.toUtf8().constData(), nullptr));
}

void SpreadsheetWriter::writeNumber(int sheet, int column, int row, double value, int decimals) {
    auto* ws = static_cast<lxw_worksheet*>(cell(sheet, column, row));
    // The file format has no NaN or infinity: such a cell breaks the workbook.
    if (!std::isfinite(value))
        return;
    lxw_format* format = nullptr;
    if (decimals >= 0) {
        // Cells with the same number of decimals share one format. The reference stores a new
        // format straight into the map.
        lxw_format*& known = book_->amounts[decimals];
        if (!known) {
            known = workbook_add_format(book_->workbook);
            if (!known)
                failWrite(QStringLiteral("memória insuficiente"));
            // 2 decimals give "#,##0.00", 0 give "#,##0".
            const QByteArray code = "#,##0" + (decimals > 0 ? "." + QByteArray(decimals, '0') : QByteArray());
            format_set_num_format(known, code.constData());
        }
        format = known;
    }
    check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value, format));
}

void SpreadsheetWriter::writeInteger(int sheet, int column, int row, qint64 value) {
    // The cell holds a double, so values beyond 2^53 in magnitude can lose their last digits.
    writeNumber(sheet, column, row, double(value));
}

void SpreadsheetWriter::writeBoolean(int sheet, int column, int row, bool value) {
    auto* ws = static_cast<lxw_worksheet*>(cell(sheet, column, row));
    check(worksheet_write_boolean(ws, lxw_row_t(row), lxw_col_t(column), value ? 1 : 0, nullptr));
}

void SpreadsheetWriter::writeDateTime(int sheet, int column, int row, const QDateTime& value) {
    auto* ws = static_cast<lxw_worksheet*>(cell(sheet, column, row));
    if (!value.isValid())
        return;
    const QDate d = value.date();
    const QTime t = value.time();
    // Midnight counts as no time of day, so such a value shows as a date alone.
    const bool hasTime = t != QTime(0, 0);
    if (d.year() < 1900 || d.year() > 9999) {
        // Outside the day numbers of the format: the text at least.
        const QString text =
            d.toString(QStringLiteral("dd/MM/yyyy")) + (hasTime ? t.toString(QStringLiteral(" HH:mm")) : QString());
        // Runs cell() a second time, which accepts the same row again.
        writeText(sheet, column, row, text);
        return;
    }
    lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    check(
        worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(column), &dt, hasTime ? book_->dateTime : book_->date));
}

// --- output ------------------------------------------------------------------------

QString SpreadsheetWriter::finish() {
    // No cell was written: the workbook still gets its sheets, all empty.
    if (!book_)
        begin();
    for (size_t i = 0; i < sheets_.size(); ++i) {
        for (const auto& [column, width] : sheets_[i].widths)
            check(worksheet_set_column(book_->worksheets[i], lxw_col_t(column), lxw_col_t(column), width, nullptr));
    }
    lxw_error error = LXW_NO_ERROR;
    int savedErrno = 0;
    // Successful calls need not reset errno, so an older value could pass for the reason of a
    // failed close.
    errno = 0;
    error = workbook_close(book_->workbook);
    savedErrno = errno;
    book_->workbook = nullptr; // closed, also when it failed
    if (error != LXW_NO_ERROR)
        failWrite(libraryReason(error, savedErrno));
    return QFile::decodeName(book_->temporary);
}

void SpreadsheetWriter::save() {
    if (fileName_.isEmpty())
        failWrite(QStringLiteral("nome de arquivo vazio"));
    const QString temporary = finish();
    QString target = fileName_;
    // Through a link, the file it names is the one replaced.
    const QFileInfo info(target);
    // exists() follows the link, so a link to a missing file is not resolved and target stays the
    // link's own path.
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    // An existing file keeps its mode; a new one gets the umask's.
    struct stat st {};
    const QByteArray path = QFile::encodeName(target);
    const bool existed = ::stat(path.constData(), &st) == 0;
    const mode_t mode = existed ? (st.st_mode & 07777) : newFileMode();
    // The folders differ when a link led to another folder or the file name changed after begin().
    // A rename cannot cross file systems, so the other branch copies the contents.
    if (QFileInfo(temporary).absolutePath() == QFileInfo(target).absolutePath()) {
        // The mode is set first, so the file does not appear under its final name as 0600.
        if (::chmod(book_->temporary.constData(), mode) != 0
            || ::rename(book_->temporary.constData(), path.constData()) != 0)
            failWrite(systemReason(errno));
        book_->temporary.clear();
    } else {
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            failWrite(out.errorString());
        // A throw in here leaves out uncommitted and the existing file as it was. On success
        // saveTo() has already discarded the book, hence the early return below.
        saveTo(&out);
        if (!out.commit())
            failWrite(out.errorString());
        if (::chmod(path.constData(), mode) != 0)
            failWrite(systemReason(errno));
        return;
    }
    discard();
}

void SpreadsheetWriter::saveTo(QIODevice* device) {
    // save() can arrive here with the workbook already closed; finish() must not run again on the
    // null pointer.
    const QString temporary = book_ && !book_->workbook ? QFile::decodeName(book_->temporary) : finish();
    QFile in(temporary);
    if (!in.open(QIODevice::ReadOnly))
        failWrite(in.errorString());
    QByteArray chunk;
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (device->write(chunk) != chunk.size())
            failWrite(device->errorString());
    }
    // read() returns nothing both at the end and on an error; only error() tells a complete copy
    // from a broken one.
    if (in.error() != QFileDevice::NoError)
        failWrite(in.errorString());
    discard();
}

void SpreadsheetWriter::discard() {
    book_.reset();
    // Names and widths stay, so the next workbook starts with the same sheets, from row 0.
    for (Sheet& s : sheets_) {
        s.nextRow = 0;
        s.used = false;
    }
}

void SpreadsheetWriter::failWrite(const QString& reason) {
    // Discards before throwing, so a caller that catches the failure can start writing again.
    discard();
    throw WriteFailure(fileName_.isEmpty() ? QStringLiteral("a planilha") : fileName_, reason);
}

} // namespace talmo::xlsx
