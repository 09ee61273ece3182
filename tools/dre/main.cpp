// talmo-dre: the figures of the income statement of a company for a period.
//
//   talmo-dre --db URL --empresa N --inicio dd/mm/yyyy --fim dd/mm/yyyy
//             [--objeto-custo] [--json FILE|-] [--pdf FILE]
//
// --pdf writes the report itself (layout of the report window) without a
// display.
// Exit status: 0 written; 2 bad arguments or unreachable database (nothing
// written); 3 no data for the period (the report's message on stderr);
// 4 a statement the server rejected.
#include "app/exceptions.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/dialect.h"
#include "figures/figures_json.h"
#include "figures/income_figures.h"
#include "income_report.h"
#include "shell/u_talmo.h"
#include "talmo/server/server.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QDate>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <optional>

namespace {

enum Exit { Ok = 0, BadArguments = 2, NoData = 3, ServerError = 4 };

int fail(int code, const QString& message) {
    // One line, whatever the server's text spans.
    std::fprintf(stderr, "talmo-dre: %s\n", message.simplified().toLocal8Bit().constData());
    return code;
}

struct Arguments {
    QString db;
    double empresa = 0;
    QDate inicio;
    QDate fim;
    bool objetoCusto = false;
    QString json; // "-" is standard output
    QString pdf;
};

// Outputs join here as options of their own (one option, one writer).
std::optional<Arguments> parse(const QStringList& argv, QString* error) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database URL."), QStringLiteral("URL"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("Company code."), QStringLiteral("N"));
    const QCommandLineOption inicio(QStringLiteral("inicio"), QStringLiteral("Start date."), QStringLiteral("dd/mm/yyyy"));
    const QCommandLineOption fim(QStringLiteral("fim"), QStringLiteral("End date."), QStringLiteral("dd/mm/yyyy"));
    const QCommandLineOption objetoCusto(QStringLiteral("objeto-custo"), QStringLiteral("Break expenses down by cost object."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("JSON output file, - for standard output."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("PDF output file of the report."),
                                 QStringLiteral("FILE"));
    parser.addOptions({db, empresa, inicio, fim, objetoCusto, json, pdf});
    const QCommandLineOption help = parser.addHelpOption();
    if (!parser.parse(argv)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(help))
        parser.showHelp(0); // exits
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }
    for (const auto* required : {&db, &empresa, &inicio, &fim}) {
        if (!parser.isSet(*required)) {
            *error = QStringLiteral("missing --") + required->names().first();
            return std::nullopt;
        }
    }
    if (!parser.isSet(json) && !parser.isSet(pdf)) {
        *error = QStringLiteral("nothing to write: give --json FILE or --pdf FILE");
        return std::nullopt;
    }
    Arguments a;
    a.db = parser.value(db);
    bool ok = false;
    a.empresa = parser.value(empresa).trimmed().toDouble(&ok);
    if (!ok) {
        *error = QStringLiteral("--empresa is not a number: ") + parser.value(empresa);
        return std::nullopt;
    }
    const auto date = [&](const QCommandLineOption& option, QDate* out) {
        *out = QDate::fromString(parser.value(option).trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!out->isValid())
            *error = QStringLiteral("--%1 is not a valid date dd/mm/yyyy: %2")
                         .arg(option.names().first(), parser.value(option));
        return out->isValid();
    };
    if (!date(inicio, &a.inicio) || !date(fim, &a.fim))
        return std::nullopt;
    a.objetoCusto = parser.isSet(objetoCusto);
    a.json = parser.value(json);
    a.pdf = parser.value(pdf);
    return a;
}

bool write(const QString& target, const QByteArray& bytes, QString* error) {
    if (target == QLatin1String("-")) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            *error = QStringLiteral("cannot write to standard output");
            return false;
        }
        return true;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(target, file.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The report is painted without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    const std::optional<Arguments> args = parse(app.arguments(), &error);
    if (!args)
        return fail(BadArguments, error);

    using namespace talmo;
    data::Connection::setPreparer(QStringLiteral("talmo.server"), &server::prepareConnection);
    std::unique_ptr<data::Connection> connection;
    try {
        connection = data::Connection::open(args->db);
    } catch (const std::exception& e) {
        return fail(BadArguments, QStringLiteral("cannot open the database: ") + QString::fromUtf8(e.what()));
    }
    data::Database database;
    database.setAliasName(QStringLiteral("Data_Base"));
    database.setHandle(connection.get());

    income::IncomeFigures figures;
    QByteArray json;
    try {
        figures.openEmpresas();
        income::RunParameters p;
        p.empresa = args->empresa;
        p.dataInicial = data::dayStart(args->inicio);
        p.dataFinal = data::dayStart(args->fim);
        p.objetoCusto = args->objetoCusto;
        if (!figures.run(p))
            return fail(NoData, income::noDataMessage());
        if (!args->json.isEmpty())
            json = income::figuresJson(figures);
        if (!args->pdf.isEmpty()) {
            income::layout::HeaderSource header;
            header.logotipo = [] { return shell::GetLogotipoEmpresa().value_or(QImage()); };
            header.empresa = [&] {
                data::Query& q = figures.empresa();
                for (int row = 0; row < q.recordCount(); ++row)
                    if (q.valueAt(row, q.field(QStringLiteral("CODIGO_EMPRESA")).index()).toDouble() == args->empresa)
                        return q.valueAt(row, q.field(QStringLiteral("RAZAO_SOCIAL")).index()).toString();
                return QString();
            };
            header.dataInicialTexto = [&] { return args->inicio.toString(QStringLiteral("dd/MM/yyyy")); };
            header.dataFinalTexto = [&] { return args->fim.toString(QStringLiteral("dd/MM/yyyy")); };
            header.usuario = [] { return shell::GetUsuarioBanco(); };
            const income::layout::Datasets datasets{&figures.relatorio(), &figures.despesaContabil(),
                                                    &figures.lucroBrutoAtualizado(), &figures.lucroLiquido()};
            if (!income::layout::writePdf(datasets, header, args->objetoCusto, args->pdf))
                return fail(ServerError, QStringLiteral("cannot write ") + args->pdf);
        }
    } catch (const std::exception& e) {
        return fail(ServerError, QString::fromUtf8(e.what()));
    }
    if (!args->json.isEmpty() && !write(args->json, json, &error))
        return fail(ServerError, error);
    return Ok;
}
