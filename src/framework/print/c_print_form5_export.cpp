// The print base window's exports: a data set to a workbook (through the
// spreadsheet application or straight through the writer), a report to PDF,
// and opening a written workbook in a desktop program.
#include "c_print_form5.h"
#include "spreadsheet_automation.h"

#include <app/long_work.h>
#include <data/dataset.h>
#include <report/report_devices.h>
#include <xlsx/spreadsheet_writer.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QUrl>

#include <optional>

namespace talmo::framework {

namespace {

const QString kExported = QStringLiteral("Relatório exportado com sucesso");

// True when the file does not exist or the user lets it be overwritten.
bool mayOverwrite(const QString& path) {
    if (!QFileInfo::exists(path))
        return true;
    return app::Application::instance().messageDlg(
               QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?"),
               app::MessageType::Warning, app::mbYes | app::mbNo)
           == app::mrYes;
}

// Decimals of the amounts in a saved workbook, as the reports print them.
constexpr int kAmountDecimals = 2;

const QString kExporting = QStringLiteral("Exportando registros...");

// The rows to walk when known (an open statement may hold more than were read).
qint64 exportSteps(const data::Dataset* d) { return d->canFetchMore() ? 0 : d->recordCount(); }

// A number as the module writes it: sign, digits, its decimal separator,
// an exponent; no grouping.
std::optional<double> parseNumber(const QString& text) {
    const QChar sep = app::Application::instance().formatSettings().decimalSeparator;
    const QString s = QRegularExpression::escape(QString(sep));
    static QString lastSep;
    static QRegularExpression pattern;
    if (lastSep != s) {
        lastSep = s;
        pattern.setPattern(QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$").arg(s));
    }
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    QString c = trimmed;
    c.replace(sep, u'.');
    bool ok = false;
    const double value = c.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A date in the module's short date format, optionally with a time.
std::optional<QDateTime> parseDate(const QString& text) {
    const QString trimmed = text.trimmed();
    const QString pattern = app::Application::instance().formatSettings().qtDatePattern();
    for (const QString& timePattern : {QString(), QStringLiteral(" H:mm"), QStringLiteral(" H:mm:ss")}) {
        const QDateTime dt = QDateTime::fromString(trimmed, pattern + timePattern);
        if (dt.isValid())
            return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    return std::nullopt;
}

// A code keeps its leading zeros: a postal code or a ledger code is no number.
bool isCode(const data::Field& f, const QString& text) {
    if (f.dataType() == data::FieldType::Float || f.dataType() == data::FieldType::Integer)
        return false;
    const QString t = text.trimmed();
    return t.size() > 1 && t[0] == u'0' && t[1].isDigit();
}

} // namespace

void TF_Print_Form5::exportar_excel(data::Dataset* Q_Registro, const QString& caminho, qint32 NumeroTotalColunas) {
    // Saved as a workbook: a name without an extension gets the workbook's.
    const QString arquivo = QFileInfo(caminho).suffix().isEmpty() ? caminho + QStringLiteral(".xlsx") : caminho;
    if (!mayOverwrite(arquivo))
        return;
    std::unique_ptr<SpreadsheetApplication> excel = newSpreadsheetApplication();
    // A fresh instance holds no workbook; should it hold some, the export
    // still goes to a workbook of its own.
    excel->addWorkbook();
    const int columns = NumeroTotalColunas == 0 ? Q_Registro->fieldCount() : NumeroTotalColunas;
    int col = 1;
    int row = 1;
    setCursor(Qt::BusyCursor);
    try {
        const auto restore = qScopeGuard([this] { unsetCursor(); });
        // No grid showing the rows follows the walk.
        const data::ControlsPause pause(Q_Registro);
        app::LongWork work(this, kExporting, exportSteps(Q_Registro));
        Q_Registro->first();
        while (!Q_Registro->eof()) {
            work.step(row - 1);
            for (col = 1; col <= columns; ++col) {
                const data::Field& f = Q_Registro->fieldAt(col - 1);
                if (row == 1) {
                    const int n = int(f.displayName().size());
                    if (excel->columnWidth(col) < n)
                        excel->setColumnWidth(col, n + 3);
                    excel->setText(1, col, f.displayName());
                }
                const QString text = f.asString();
                if (!f.isNull()) {
                    const int n = int(text.size());
                    if (excel->columnWidth(col) < n)
                        excel->setColumnWidth(col, n + 10);
                }
                if (isCode(f, text)) {
                    excel->setText(row + 1, col, text);
                } else if (const auto number = parseNumber(text)) {
                    if (f.dataType() == data::FieldType::Float)
                        excel->setAmount(row + 1, col, *number, kAmountDecimals);
                    else
                        excel->setNumber(row + 1, col, *number);
                } else if (const auto date = parseDate(text)) {
                    excel->setDateTime(row + 1, col, *date);
                } else {
                    excel->setText(row + 1, col, text);
                }
            }
            Q_Registro->next();
            col = 1;
            ++row;
        }
    } catch (const app::Cancelled&) {
        // Nothing written: an old file of that name stays as it was.
        excel->quit();
        return;
    }
    excel->saveAs(arquivo);
    excel->quit();
    app::Application::instance().messageDlg(kExported, app::MessageType::Information, app::mbOK);
}

void TF_Print_Form5::exportar_excel2(data::Dataset* Q_Registro, const QString& caminho) {
    // The walk, in a scope of its own: the grid pauses only while it runs.
    const auto write = [&] {
        XLS->clearSheet(0);
        XLS->setFileName(caminho);
        XLS->addSheet();
        XLS->setSheetName(0, QStringLiteral("Relatório"));
        const data::ControlsPause pause(Q_Registro);
        app::LongWork work(this, kExporting, exportSteps(Q_Registro));
        Q_Registro->first();
        const int fields = Q_Registro->fieldCount();
        for (int i = 0; i < fields; ++i)
            XLS->writeText(0, i, 0, Q_Registro->fieldAt(i).displayName());
        int r = 1;
        while (!Q_Registro->eof()) {
            work.step(r - 1);
            for (int i = 0; i < fields; ++i) {
                const data::Field& f = Q_Registro->fieldAt(i);
                // A null is a blank cell, whatever the type.
                if (f.isNull())
                    continue;
                switch (f.dataType()) {
                case data::FieldType::Float:
                    XLS->writeNumber(0, i, r, f.asFloat(), kAmountDecimals);
                    break;
                case data::FieldType::Integer:
                    XLS->writeInteger(0, i, r, f.asInteger());
                    break;
                case data::FieldType::DateTime:
                    XLS->writeDateTime(0, i, r, f.asDateTime());
                    break;
                default:
                    XLS->writeText(0, i, r, f.asString());
                    break;
                }
            }
            Q_Registro->next();
            ++r;
        }
        XLS->save();
        return r;
    };
    bool saved = false;
    try {
        saved = write() > 0;
    } catch (const app::Cancelled&) {
        // Nothing written: an old file of that name stays as it was.
        XLS->discard();
        return;
    } catch (...) {
        // The next export starts a workbook of its own.
        XLS->discard();
        app::Application::instance().messageDlg(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta "
                                                               "instalado o programa: Office ou OpenOffice."),
                                                app::MessageType::Information, app::mbOK);
    }
    if (saved) {
        if (app::Application::instance().messageBox(
                QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?"),
                QStringLiteral(".:: Processo Concluído ::."), app::MessageType::Confirmation, app::mbYes | app::mbNo)
            == app::mrYes)
            AbrirPlanilha(XLS->fileName(), QString());
    }
}

void TF_Print_Form5::exportar_pdf(report::Report* ppRelatorio, const QString& caminho) {
    if (!ppRelatorio)
        throw Failure(QStringLiteral("Nenhum relatório para exportar."));
    if (!mayOverwrite(caminho))
        return;
    // Complete or absent: the old file stays until the new one is whole.
    QSaveFile out(caminho);
    const auto failed = [&] {
        return Failure(QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, out.errorString()));
    };
    if (!out.open(QIODevice::WriteOnly))
        throw failed();
    // Laying out a long report: progress and a cancel button after a second.
    app::LongWork work(this, QStringLiteral("Gerando o relatório..."));
    report::PdfOptions options;
    options.progress = [&work](int pages) {
        try {
            work.step(pages);
            return true;
        } catch (const app::Cancelled&) {
            return false;
        }
    };
    const bool written = report::exportPdf(*ppRelatorio, &out, options);
    if (work.cancelled()) {
        // The old file stays as it was.
        out.cancelWriting();
        return;
    }
    if (!written)
        throw Failure(QStringLiteral("Não foi possível gravar %1.").arg(caminho));
    if (!out.commit())
        throw failed();
    app::Application::instance().messageDlg(kExported, app::MessageType::Information, app::mbOK);
}

void TF_Print_Form5::AbrirPlanilha(const QString& arquivo, const QString& parametro) {
    try {
        AbrirPlanilhaExcel(arquivo, parametro);
    } catch (...) {
        try {
            AbrirPlanilhaOpenOffice(arquivo, parametro);
        } catch (...) {
            app::Application::instance().messageBox(
                QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\nVerifique se algum destes "
                               "softwares estão instalado!"),
                QStringLiteral(".:: Advertência ::."), app::MessageType::Warning, app::mbOK);
        }
    }
}

void TF_Print_Form5::AbrirPlanilhaExcel(const QString& arquivo, const QString&) {
    ExcelApp = spreadsheetLauncher()->openWithDefaultApplication(arquivo);
}

void TF_Print_Form5::AbrirPlanilhaOpenOffice(const QString& arquivo, const QString&) {
    const LaunchedProgram calc = spreadsheetLauncher()->startCalc(arquivo);
    OpenOffice = calc.program;
    OpenDesktop = calc;
    DocOpenOffice = QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath());
}

} // namespace talmo::framework
