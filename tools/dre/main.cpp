// talmo-dre: the figures of the income statement of a company for a period.
//
//   talmo-dre --db URL --empresa N --inicio dd/mm/yyyy --fim dd/mm/yyyy
//             [--objeto-custo] [--json FILE|-] [--pdf FILE|-] [--xlsx FILE|-]
//             [--comparar anterior|ano-anterior | --colunas mes|trimestre]
//   talmo-dre ... --detalhe ITEM [--familia F --grupo G] [--conta N [--objeto-custo-codigo O]]
//             --json FILE|- | --xlsx FILE|-
//   talmo-dre --detalhe ?
//
// --pdf writes the report itself (layout of the report window) without a
// display; --xlsx the figures as a workbook (see figures_xlsx.h). Each
// output is complete or absent (see output_file.h).
// --comparar and --colunas put a column per period in every output: the JSON
// becomes one object per period (column_runs.h), the workbook a sheet per
// statement with a column per period, the PDF the report in columns.
// --detalhe writes the documents behind one figure instead (detail_json.h,
// detail_xlsx.h), read the way the figures were read; --detalhe ? lists the
// items.
// The company is one of those the report window lists for the user.
// Exit status: 0 written; 2 bad arguments, a company the user may not see,
// two outputs to one file or unreachable database (nothing written); 3 no
// data for the period (the report's message on stderr); 4 a statement the
// server rejected, another session's lock outlasting the wait, or an output
// that could not be written (nothing replaced).
#include "app/exceptions.h"
#include "command_line.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/dialect.h"
#include "detail_xlsx.h"
#include "figures/column_runs.h"
#include "figures/detail_json.h"
#include "figures/figures_json.h"
#include "figures/income_detail.h"
#include "figures_xlsx.h"
#include "figures/income_figures.h"
#include "column_set.h"
#include "income_columns_report.h"
#include "income_report.h"
#include "output_file.h"
#include "shell/u_talmo.h"
#include "talmo/server/server.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

enum Exit { Ok = 0, BadArguments = 2, NoData = 3, ServerError = 4, WriteFailed = 4 };

int fail(int code, const QString& message) {
    // One line, whatever the server's text spans.
    talmo::programs::printError("talmo-dre", message);
    return code;
}

struct Arguments {
    QString db;
    double company = 0;
    QDate periodStart;
    QDate periodEnd;
    bool byCostObject = false;
    QString json; // "-" is standard output
    QString pdf;
    QString xlsx;
    talmo::income::ColumnChoice columns = talmo::income::ColumnChoice::Period;
    // --detalhe: the documents behind one figure.
    bool detail = false;
    talmo::income::DetailRequest request;
};

// The items --detalhe takes, one a line with its caption and keys.
QString detailItemList() {
    using talmo::income::DetailScope;
    QString out;
    for (const talmo::income::DetailItem& i : talmo::income::detailItems()) {
        QString keys;
        if (i.scope == DetailScope::Group)
            keys = QStringLiteral(" [--familia F --grupo G]");
        else if (i.scope == DetailScope::Account)
            keys = QStringLiteral(" [--conta N [--objeto-custo-codigo O]]");
        out += QStringLiteral("%1\t%2%3\n").arg(i.name, i.caption, keys);
    }
    return out;
}

// An optional code: an empty value is a null key.
bool codeOption(const QCommandLineParser& parser, const QCommandLineOption& option, QVariant* out, QString* error) {
    const QString text = parser.value(option).trimmed();
    if (text.isEmpty()) {
        *out = QVariant();
        return true;
    }
    bool ok = false;
    const qint64 code = text.toLongLong(&ok);
    if (!ok || code < 0) {
        *error = QStringLiteral("--%1 não é um código (número inteiro): %2").arg(option.names().first(), text);
        return false;
    }
    *out = code;
    return true;
}

// Outputs join here as options of their own (one option, one writer).
std::optional<Arguments> parse(const QStringList& argv, QString* error) {
    talmo::programs::CommandLine line(
        QStringLiteral("talmo-dre"),
        QStringLiteral("--db URL --empresa N --inicio dd/mm/aaaa --fim dd/mm/aaaa [--objeto-custo] [--json ARQUIVO] "
                       "[--pdf ARQUIVO] [--xlsx ARQUIVO] [--comparar anterior|ano-anterior | --colunas "
                       "mes|trimestre] [--detalhe ITEM [--familia F --grupo G] [--conta N [--objeto-custo-codigo O]]]"),
        QStringLiteral("Demonstrativo do resultado do exercício de uma empresa num período, sem tela: os valores em "
                       "JSON ou numa planilha e/ou o relatório em PDF."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Banco: sqlite:ARQUIVO ou postgresql://usuario@servidor:porta/banco."),
                                QStringLiteral("URL"));
    const QCommandLineOption company(QStringLiteral("empresa"), QStringLiteral("Código da empresa."),
                                     QStringLiteral("N"));
    const QCommandLineOption periodStart(QStringLiteral("inicio"), QStringLiteral("Data inicial."),
                                         QStringLiteral("dd/mm/aaaa"));
    const QCommandLineOption periodEnd(QStringLiteral("fim"), QStringLiteral("Data final."),
                                       QStringLiteral("dd/mm/aaaa"));
    const QCommandLineOption byCostObject(QStringLiteral("objeto-custo"),
                                          QStringLiteral("Despesas separadas por objeto de custo."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Arquivo JSON dos valores; - para a saída padrão."),
                                  QStringLiteral("ARQUIVO"));
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("Arquivo PDF do relatório; - para a saída padrão."),
                                 QStringLiteral("ARQUIVO"));
    const QCommandLineOption xlsx(QStringLiteral("xlsx"),
                                  QStringLiteral("Planilha (.xlsx) dos valores; - para a saída padrão."),
                                  QStringLiteral("ARQUIVO"));
    const QCommandLineOption compare(
        QStringLiteral("comparar"),
        QStringLiteral("Coluna de comparação: anterior (período anterior de mesma duração) ou ano-anterior (o "
                       "mesmo período do ano anterior), com variação e variação %."),
        QStringLiteral("anterior|ano-anterior"));
    const QCommandLineOption split(QStringLiteral("colunas"),
                                   QStringLiteral("Uma coluna por mês ou por trimestre do período, mais o total (no "
                                                  "máximo 12 colunas)."),
                                   QStringLiteral("mes|trimestre"));
    const QCommandLineOption detail(
        QStringLiteral("detalhe"),
        QStringLiteral("Em vez dos valores, os documentos de um deles (? lista os itens), em JSON ou planilha."),
        QStringLiteral("ITEM"));
    const QCommandLineOption family(QStringLiteral("familia"),
                                    QStringLiteral("Família do grupo do detalhe (vazia: títulos avulsos)."),
                                    QStringLiteral("F"));
    const QCommandLineOption group(QStringLiteral("grupo"),
                                   QStringLiteral("Grupo do detalhe (vazio: títulos avulsos)."), QStringLiteral("G"));
    const QCommandLineOption account(QStringLiteral("conta"), QStringLiteral("Conta contábil do detalhe de SALDO."),
                                     QStringLiteral("N"));
    const QCommandLineOption costObject(
        QStringLiteral("objeto-custo-codigo"),
        QStringLiteral("Objeto de custo da conta do detalhe (vazio: a parte sem objeto de custo)."),
        QStringLiteral("O"));
    for (const auto* o : {&db, &company, &periodStart, &periodEnd, &byCostObject, &json, &pdf, &xlsx, &compare, &split,
                          &detail, &family, &group, &account, &costObject})
        line.add(*o);
    if (!line.parse(argv)) {
        *error = line.error();
        return std::nullopt;
    }
    if (line.helpRequested()) {
        std::fputs(line.helpText().toLocal8Bit().constData(), stdout);
        std::exit(0);
    }
    const QCommandLineParser& parser = line.parser();
    if (parser.isSet(detail) && parser.value(detail) == QLatin1String("?")) {
        std::fputs(detailItemList().toLocal8Bit().constData(), stdout);
        std::exit(0);
    }
    for (const auto* required : {&db, &company, &periodStart, &periodEnd}) {
        if (!parser.isSet(*required)) {
            *error = QStringLiteral("falta --") + required->names().first();
            return std::nullopt;
        }
    }
    if (!parser.isSet(json) && !parser.isSet(pdf) && !parser.isSet(xlsx)) {
        *error = QStringLiteral("nada a gravar: informe --json ARQUIVO, --pdf ARQUIVO ou --xlsx ARQUIVO");
        return std::nullopt;
    }
    const QCommandLineOption* outputs[] = {&json, &pdf, &xlsx};
    for (const auto* output : outputs) {
        if (parser.isSet(*output) && parser.value(*output).isEmpty()) {
            *error = QStringLiteral("--%1 recebeu um caminho vazio").arg(output->names().first());
            return std::nullopt;
        }
    }
    // Two outputs that reach one file (a link, another spelling) would
    // leave only the last one written.
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (!parser.isSet(*outputs[i]) || !parser.isSet(*outputs[j]))
                continue;
            const QString a = parser.value(*outputs[i]), b = parser.value(*outputs[j]);
            if (talmo::dre::outputIdentity(a) == talmo::dre::outputIdentity(b)) {
                *error = QStringLiteral("--%1 e --%2 não podem ir para o mesmo destino: ")
                             .arg(outputs[i]->names().first(), outputs[j]->names().first())
                         + a;
                return std::nullopt;
            }
        }
    }
    Arguments a;
    a.db = parser.value(db);
    // "1.5" would reach the statements as a number the server rounds, and
    // the header would find no company.
    const std::optional<int> code = talmo::programs::companyCode(parser.value(company));
    a.company = code.value_or(0);
    if (!code) {
        *error = QStringLiteral("--empresa não é um código de empresa (número inteiro): ") + parser.value(company);
        return std::nullopt;
    }
    const auto date = [&](const QCommandLineOption& option, QDate* out) {
        *out = QDate::fromString(parser.value(option).trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!out->isValid())
            *error = QStringLiteral("--%1 não é uma data válida dd/mm/aaaa: %2")
                         .arg(option.names().first(), parser.value(option));
        return out->isValid();
    };
    if (!date(periodStart, &a.periodStart) || !date(periodEnd, &a.periodEnd))
        return std::nullopt;
    a.byCostObject = parser.isSet(byCostObject);
    if (parser.isSet(compare) && parser.isSet(split)) {
        *error = QStringLiteral("--comparar e --colunas não podem ser usados juntos");
        return std::nullopt;
    }
    using talmo::income::ColumnChoice;
    // Each option takes the spellings of its own choices (columnChoiceOption).
    const auto choice = [&](const QCommandLineOption& option, std::initializer_list<ColumnChoice> choices) {
        if (!parser.isSet(option))
            return true;
        const QString v = parser.value(option);
        QStringList spellings;
        for (ColumnChoice c : choices) {
            if (talmo::income::columnChoiceOption(c) == v) {
                a.columns = c;
                return true;
            }
            spellings << talmo::income::columnChoiceOption(c);
        }
        *error = QStringLiteral("--%1 aceita %2: %3")
                     .arg(option.names().first(), spellings.join(QStringLiteral(" ou ")), v);
        return false;
    };
    if (!choice(compare, {ColumnChoice::PreviousPeriod, ColumnChoice::PreviousYear}) ||
        !choice(split, {ColumnChoice::Monthly, ColumnChoice::Quarterly}))
        return std::nullopt;
    if (a.columns != ColumnChoice::Period) {
        const talmo::income::ColumnPlan plan = talmo::income::planColumns(a.periodStart, a.periodEnd, a.columns);
        if (!plan.error.isEmpty()) {
            *error = plan.error;
            return std::nullopt;
        }
    }
    a.json = parser.value(json);
    a.pdf = parser.value(pdf);
    a.xlsx = parser.value(xlsx);
    for (const auto* key : {&family, &group, &account, &costObject}) {
        if (parser.isSet(*key) && !parser.isSet(detail)) {
            *error = QStringLiteral("--%1 só vale com --detalhe").arg(key->names().first());
            return std::nullopt;
        }
    }
    if (!parser.isSet(detail))
        return a;
    using talmo::income::DetailScope;
    const talmo::income::DetailItem* item = talmo::income::detailItem(parser.value(detail).trimmed());
    if (!item) {
        *error = QStringLiteral("--detalhe não é um item (--detalhe ? os lista): ") + parser.value(detail);
        return std::nullopt;
    }
    if (parser.isSet(pdf)) {
        *error = QStringLiteral("--detalhe grava em --json ou --xlsx, não em --pdf");
        return std::nullopt;
    }
    if (a.columns != ColumnChoice::Period) {
        *error = QStringLiteral("--detalhe abre um valor de um só período: sem --comparar nem --colunas");
        return std::nullopt;
    }
    a.detail = true;
    talmo::income::DetailRequest& r = a.request;
    r.item = item->name;
    r.company = a.company;
    r.periodStart = talmo::data::dayStart(a.periodStart);
    r.periodEnd = talmo::data::dayStart(a.periodEnd);
    if (parser.isSet(family) != parser.isSet(group)) {
        *error = QStringLiteral("--familia e --grupo vão juntos");
        return std::nullopt;
    }
    if (parser.isSet(family)) {
        if (item->scope != DetailScope::Group) {
            *error = QStringLiteral("o item %1 não se abre por família e grupo").arg(item->name);
            return std::nullopt;
        }
        r.byGroup = true;
        if (!codeOption(parser, family, &r.family, error) || !codeOption(parser, group, &r.group, error))
            return std::nullopt;
        if (r.family.isNull() != r.group.isNull()) {
            *error = QStringLiteral("--familia e --grupo vazios só juntos (títulos avulsos)");
            return std::nullopt;
        }
    }
    if (parser.isSet(costObject) && !parser.isSet(account)) {
        *error = QStringLiteral("--objeto-custo-codigo só vale com --conta");
        return std::nullopt;
    }
    if (parser.isSet(account)) {
        if (item->scope != DetailScope::Account) {
            *error = QStringLiteral("o item %1 não se abre por conta").arg(item->name);
            return std::nullopt;
        }
        QVariant code;
        if (!codeOption(parser, account, &code, error))
            return std::nullopt;
        if (code.isNull()) {
            *error = QStringLiteral("--conta recebeu um código vazio");
            return std::nullopt;
        }
        r.byAccount = true;
        r.account = code.toInt();
        r.byCostObject = parser.isSet(costObject);
        if (r.byCostObject && !codeOption(parser, costObject, &r.costObject, error))
            return std::nullopt;
    }
    return a;
}

// The report's header as the window would show it for the same choices.
talmo::income::layout::HeaderValues headerValues(const Arguments& args, talmo::data::Query& companies) {
    using namespace talmo;
    income::layout::HeaderValues header;
    header.logo = shell::GetLogotipoEmpresa().value_or(QImage());
    const int code = companies.field(QStringLiteral("CODIGO_EMPRESA")).index();
    const int name = companies.field(QStringLiteral("RAZAO_SOCIAL")).index();
    for (int row = 0; row < companies.recordCount(); ++row) {
        if (companies.valueAt(row, code).toDouble() == args.company) {
            header.company = companies.valueAt(row, name).toString();
            break;
        }
    }
    header.periodStartText = args.periodStart.toString(QStringLiteral("dd/MM/yyyy"));
    header.periodEndText = args.periodEnd.toString(QStringLiteral("dd/MM/yyyy"));
    header.user = shell::GetUsuarioBanco();
    return header;
}

// The codes of the report window's company list (the companies the user
// may see).
QList<double> listedCompanies(talmo::data::Query& companies) {
    const int code = companies.field(QStringLiteral("CODIGO_EMPRESA")).index();
    QList<double> codes;
    for (int row = 0; row < companies.recordCount(); ++row)
        codes << companies.valueAt(row, code).toDouble();
    return codes;
}

QString refusedCompany(double company, const QList<double>& listed) {
    QStringList codes;
    for (double code : listed.mid(0, 20))
        codes << QString::number(code, 'f', 0);
    if (listed.size() > 20)
        codes << QStringLiteral("...");
    return QStringLiteral("a empresa %1 não está entre as que o usuário %2 pode consultar: %3")
        .arg(QString::number(company, 'f', 0), talmo::shell::GetUsuarioBanco(),
             codes.isEmpty() ? QStringLiteral("nenhuma") : codes.join(QStringLiteral(", ")));
}

} // namespace

int main(int argc, char** argv) {
    talmo::programs::quietQtMessages();
    QString error;
    const std::optional<Arguments> args = parse(talmo::programs::arguments(argc, argv), &error);
    if (!args)
        return fail(BadArguments, error);
    talmo::dre::installOutputSignalHandlers();
    // The report is painted without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    using namespace talmo;
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    std::unique_ptr<data::Connection> connection;
    try {
        connection = data::Connection::open(args->db);
    } catch (const DatabaseError& e) {
        // Another session's lock is the server's answer, as it is on
        // PostgreSQL, where the first statement meets it.
        return fail(data::isLockTimeout(e.code()) ? ServerError : BadArguments,
                    QStringLiteral("não foi possível abrir o banco: ") + e.message());
    } catch (const std::exception& e) {
        return fail(BadArguments, QStringLiteral("não foi possível abrir o banco: ") + QString::fromUtf8(e.what()));
    }
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    database.setHandle(connection.get());

    income::IncomeFigures figures;
    std::vector<std::unique_ptr<dre::OutputFile>> outputs;
    // Every output is begun before any is written, and all are put in place
    // together: a run replaces every file it was asked for or none.
    auto output = [&](const QString& target) -> dre::OutputFile* {
        if (target.isEmpty())
            return nullptr;
        outputs.push_back(std::make_unique<dre::OutputFile>(target));
        return outputs.back().get();
    };
    try {
        figures.openCompanies();
        const QList<double> listed = listedCompanies(figures.companies());
        if (!listed.contains(args->company))
            return fail(BadArguments, refusedCompany(args->company, listed));
        income::RunParameters p;
        p.company = args->company;
        p.periodStart = data::dayStart(args->periodStart);
        p.periodEnd = data::dayStart(args->periodEnd);
        p.byCostObject = args->byCostObject;
        // In columns every period gets the figures of a run of its own (all in one
        // snapshot); the period alone is one run.
        std::unique_ptr<income::ColumnRuns> columns;
        if (args->columns != income::ColumnChoice::Period)
            columns = std::make_unique<income::ColumnRuns>();
        const bool any = columns ? columns->run(p, income::planColumns(args->periodStart, args->periodEnd,
                                                                       args->columns))
                                 : figures.run(p);
        const QString notice = columns ? columns->notice() : figures.notice();
        // The figures are right either way; a site wants to know it ran slow and why.
        if (!notice.isEmpty())
            std::fprintf(stderr, "talmo-dre: %s\n", notice.toLocal8Bit().constData());
        if (!any)
            return fail(NoData, income::noDataMessage());
        dre::OutputFile* jsonOut = output(args->json);
        dre::OutputFile* pdfOut = args->detail ? nullptr : output(args->pdf);
        dre::OutputFile* xlsxOut = output(args->xlsx);
        for (const auto& out : outputs)
            if (!out->begin())
                return fail(WriteFailed, out->errorText());
        if (args->detail) {
            // The documents, read the way the figures were read.
            const bool fromTables = !figures.readDerived();
            const QString caption = income::detailCaption(args->request, headerValues(*args, figures.companies()).company);
            income::IncomeDetail detail;
            if (jsonOut && !income::writeDetailJson(detail, args->request, fromTables, caption, *jsonOut))
                jsonOut->setFailure(QStringLiteral("a gravação foi interrompida"));
            if (xlsxOut) {
                const programs::QuietStandardError quiet;
                try {
                    xlsx::SpreadsheetWriter workbook;
                    dre::writeDetailWorkbook(detail, args->request, fromTables, caption, workbook);
                    workbook.saveTo(xlsxOut);
                } catch (const xlsx::WriteFailure& f) {
                    xlsxOut->setFailure(f.reason());
                }
            }
        } else if (jsonOut) {
            const QByteArray bytes = columns ? income::columnsJson(*columns) : income::figuresJson(figures);
            if (jsonOut->write(bytes) != bytes.size())
                jsonOut->setFailure(QStringLiteral("a gravação foi interrompida"));
        }
        if (pdfOut) {
            const income::layout::HeaderValues header = headerValues(*args, figures.companies());
            const income::layout::Datasets datasets{&figures.stockAndSales(), &figures.expenses(),
                                                    &figures.grossProfit(), &figures.netProfit()};
            if (columns ? !income::layout::writeColumnsPdf(income::layout::columnSet(*columns), header,
                                                           args->byCostObject, pdfOut)
                        : !income::layout::writePdf(datasets, header, args->byCostObject, pdfOut))
                pdfOut->setFailure(QStringLiteral("o relatório não pôde ser gerado"));
        }
        if (xlsxOut && !args->detail) {
            // The library prints its failures too; ours is the one line.
            const programs::QuietStandardError quiet;
            try {
                xlsx::SpreadsheetWriter workbook;
                if (columns)
                    dre::writeColumnsWorkbook(*columns, workbook);
                else
                    dre::writeFiguresWorkbook(figures, workbook);
                workbook.saveTo(xlsxOut);
            } catch (const xlsx::WriteFailure& f) {
                xlsxOut->setFailure(f.reason());
            }
        }
    } catch (const std::exception& e) {
        return fail(ServerError, QString::fromUtf8(e.what()));
    }
    std::vector<dre::OutputFile*> all;
    for (const auto& out : outputs)
        all.push_back(out.get());
    if (!dre::OutputFile::commitAll(all, &error))
        return fail(WriteFailed, error);
    return Ok;
}
