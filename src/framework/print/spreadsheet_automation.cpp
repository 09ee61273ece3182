/*
 * Fills xlsx workbooks cell by cell and starts desktop programs on written files. An export takes
 * a fresh instance from newSpreadsheetApplication, adds a workbook, sets cells from top to bottom,
 * saves and quits. Cells wait in a map sorted by row, because the writer wants rows in order, and
 * go out when the caller is two rows further down or saves. The factory and the launcher sit in
 * process-wide slots; an empty slot falls back to the classes here.
 */
#include "spreadsheet_automation.h"

#include <app/exceptions.h>
#include <xlsx/spreadsheet_writer.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <limits>
#include <map>
#include <variant>

namespace talmo::framework {

namespace {

// The writer takes rows in order; the automation export writes the header
// (row 1) together with the first record (row 2). Rows wait here until a
// row two below them is written, then go to the writer in order.
class WriterApplication : public SpreadsheetApplication {
public:
    int workbookCount() const override { return writer_ ? 1 : 0; }

    void addWorkbook() override {
        // One workbook at a time: a second one replaces the first unsaved.
        writer_ = std::make_unique<xlsx::SpreadsheetWriter>();
        pending_.clear();
        // The new writer holds no rows yet, so row 1 must be accepted again; a limit left over
        // from the previous workbook would make put refuse it.
        flushedBelow_ = 1;
    }

    // Widths bypass the waiting rows and go straight to sheet 0; columns count from 1 here and
    // from 0 in the writer.
    double columnWidth(int column) const override { return book().columnWidth(0, column - 1); }
    void setColumnWidth(int column, double width) override { book().setColumnWidth(0, column - 1, width); }
    void setText(int row, int column, const QString& text) override { put(row, column, text); }
    void setNumber(int row, int column, double value) override { put(row, column, Number{value, -1}); }
    void setAmount(int row, int column, double value, int decimals) override {
        put(row, column, Number{value, decimals});
    }
    void setDateTime(int row, int column, const QDateTime& value) override { put(row, column, value); }

    void saveAs(const QString& fileName) override {
        // Releases the last rows, which no later row pushes out, so it must come before save.
        // Without a workbook the map is empty: flush does nothing and book() throws.
        flush(std::numeric_limits<int>::max());
        book().setFileName(fileName);
        book().save();
    }

    void quit() override {
        if (writer_)
            writer_->discard();
        writer_.reset();
        pending_.clear();
    }

private:
    struct Number {
        double value;
        int decimals; // -1: the general format
    };
    using Value = std::variant<QString, Number, QDateTime>;

    xlsx::SpreadsheetWriter& book() const {
        if (!writer_)
            throw Failure(QStringLiteral("Planilha: nenhuma pasta de trabalho aberta."));
        return *writer_;
    }

    // Queues a cell, replacing a value still waiting in the same place; book() is called first
    // only for its throw. Writing row 3 calls flush(2): row 1 goes out, flushedBelow_ becomes 2
    // and row 1 is refused from then on, while rows 2 and 3 can still change.
    void put(int row, int column, Value value) {
        book();
        if (row < flushedBelow_ || column < 1)
            throw Failure(QStringLiteral("Planilha: célula já gravada (linha %1, coluna %2).").arg(row).arg(column));
        pending_[row][column] = std::move(value);
        flush(row - 1);
    }

    // Writes the waiting rows above `below`.
    void flush(int below) {
        while (!pending_.empty() && pending_.begin()->first < below) {
            const auto& [row, cells] = *pending_.begin();
            for (const auto& [column, value] : cells) {
                const int c = column - 1, r = row - 1;
                // The last branch takes QDateTime untested; a fourth alternative in Value needs
                // its own branch before it, or std::get throws.
                if (const auto* text = std::get_if<QString>(&value))
                    writer_->writeText(0, c, r, *text);
                else if (const auto* number = std::get_if<Number>(&value))
                    writer_->writeNumber(0, c, r, number->value, number->decimals);
                else
                    writer_->writeDateTime(0, c, r, std::get<QDateTime>(value));
            }
            // row refers to the key inside the map node, so it has to be read before erase frees
            // that node.
            flushedBelow_ = row + 1;
            pending_.erase(pending_.begin());
        }
    }

    std::unique_ptr<xlsx::SpreadsheetWriter> writer_;
    std::map<int, std::map<int, Value>> pending_;
    int flushedBelow_ = 1;
};

SpreadsheetApplicationFactory& applicationFactory() {
    static SpreadsheetApplicationFactory factory;
    return factory;
}

// A path handed to a program as an absolute path, so that it can never
// read as one of the program's options.
QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

LaunchedProgram startDetached(const QString& program, const QStringList& arguments) {
    LaunchedProgram launched{program, arguments, 0};
    if (!QProcess::startDetached(program, arguments, QString(), &launched.processId))
        throw Failure(QStringLiteral("Não foi possível iniciar %1.").arg(program));
    return launched;
}

class DesktopLauncher : public SpreadsheetLauncher {
public:
    LaunchedProgram openWithDefaultApplication(const QString& path) override {
        const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (open.isEmpty() || mime.isEmpty())
            throw Failure(QStringLiteral("A área de trabalho não abre arquivos."));
        // xdg-open succeeds in starting even when no program takes the file:
        // ask first whether one does.
        QProcess query;
        query.start(mime, {QStringLiteral("query"), QStringLiteral("default"),
                           QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
        // Blocks the caller for up to five seconds. A query that cannot start or times out ends in
        // the same Failure as an empty answer, which means that no program is registered for the
        // type.
        if (!query.waitForFinished(5000) || query.exitCode() != 0 || query.readAllStandardOutput().trimmed().isEmpty())
            throw Failure(QStringLiteral("Nenhum programa padrão abre planilhas."));
        return startDetached(open, {absolute(path)});
    }

    LaunchedProgram startCalc(const QString& path) override {
        QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        if (office.isEmpty())
            office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (office.isEmpty())
            throw Failure(QStringLiteral("LibreOffice não encontrado."));
        return startDetached(office, {QStringLiteral("--calc"), absolute(path)});
    }
};

std::shared_ptr<SpreadsheetLauncher>& launcherSlot() {
    static std::shared_ptr<SpreadsheetLauncher> launcher;
    return launcher;
}

} // namespace

void setSpreadsheetApplicationFactory(SpreadsheetApplicationFactory factory) {
    applicationFactory() = std::move(factory);
}

std::unique_ptr<SpreadsheetApplication> newSpreadsheetApplication() {
    if (applicationFactory())
        return applicationFactory()();
    return std::make_unique<WriterApplication>();
}

void setSpreadsheetLauncher(std::shared_ptr<SpreadsheetLauncher> launcher) { launcherSlot() = std::move(launcher); }

// The desktop launcher is made on first request and kept until replaced; after setting nullptr the
// next call makes a new one. Callers share ownership, so a launcher they still hold outlives its
// replacement.
std::shared_ptr<SpreadsheetLauncher> spreadsheetLauncher() {
    if (!launcherSlot())
        launcherSlot() = std::make_shared<DesktopLauncher>();
    return launcherSlot();
}

} // namespace talmo::framework
