// talmo-dre: the figures of the income statement of a company for a period.
//
//   talmo-dre --db URL --empresa N --inicio dd/mm/yyyy --fim dd/mm/yyyy
//             [--objeto-custo] [--json FILE|-] [--pdf FILE|-]
//
// --pdf writes the report itself (layout of the report window) without a
// display. Each output is complete or absent (see output_file.h).
// Exit status: 0 written; 2 bad arguments or unreachable database (nothing
// written); 3 no data for the period (the report's message on stderr);
// 4 a statement the server rejected or an output that could not be written.
#include "app/exceptions.h"
#include "command_line.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/dialect.h"
#include "figures/figures_json.h"
#include "figures/income_figures.h"
#include "income_report.h"
#include "output_file.h"
#include "shell/u_talmo.h"
#include "talmo/server/server.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <optional>

namespace {

enum Exit { Ok = 0, BadArguments = 2, NoData = 3, ServerError = 4, WriteFailed = 4 };

int fail(int code, const QString& message) {
    // One line, whatever the server's text spans.
    talmo::programs::printError("talmo-dre", message);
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
    talmo::programs::CommandLine line(
        QStringLiteral("talmo-dre"),
        QStringLiteral("--db URL --empresa N --inicio dd/mm/aaaa --fim dd/mm/aaaa [--objeto-custo] [--json ARQUIVO] "
                       "[--pdf ARQUIVO]"),
        QStringLiteral("Demonstrativo do resultado do exercício de uma empresa num período, sem tela: os valores em "
                       "JSON e/ou o relatório em PDF."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Banco: sqlite:ARQUIVO ou postgresql://usuario@servidor:porta/banco."),
                                QStringLiteral("URL"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("Código da empresa."),
                                     QStringLiteral("N"));
    const QCommandLineOption inicio(QStringLiteral("inicio"), QStringLiteral("Data inicial."),
                                    QStringLiteral("dd/mm/aaaa"));
    const QCommandLineOption fim(QStringLiteral("fim"), QStringLiteral("Data final."), QStringLiteral("dd/mm/aaaa"));
    const QCommandLineOption objetoCusto(QStringLiteral("objeto-custo"),
                                         QStringLiteral("Despesas separadas por objeto de custo."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Arquivo JSON dos valores; - para a saída padrão."),
                                  QStringLiteral("ARQUIVO"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("Arquivo PDF do relatório; - para a saída padrão."),
                                 QStringLiteral("ARQUIVO"));
    for (const auto* o : {&db, &empresa, &inicio, &fim, &objetoCusto, &json, &pdf})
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
    for (const auto* required : {&db, &empresa, &inicio, &fim}) {
        if (!parser.isSet(*required)) {
            *error = QStringLiteral("falta --") + required->names().first();
            return std::nullopt;
        }
    }
    if (!parser.isSet(json) && !parser.isSet(pdf)) {
        *error = QStringLiteral("nada a gravar: informe --json ARQUIVO ou --pdf ARQUIVO");
        return std::nullopt;
    }
    for (const auto* output : {&json, &pdf}) {
        if (parser.isSet(*output) && parser.value(*output).isEmpty()) {
            *error = QStringLiteral("--%1 recebeu um caminho vazio").arg(output->names().first());
            return std::nullopt;
        }
    }
    if (parser.isSet(json) && parser.isSet(pdf)) {
        const QString a = parser.value(json), b = parser.value(pdf);
        if (a == b || (a != QLatin1String("-") && b != QLatin1String("-") &&
                       QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath())) {
            *error = QStringLiteral("--json e --pdf não podem ir para o mesmo destino: ") + a;
            return std::nullopt;
        }
    }
    Arguments a;
    a.db = parser.value(db);
    bool ok = false;
    a.empresa = parser.value(empresa).trimmed().toDouble(&ok);
    if (!ok) {
        *error = QStringLiteral("--empresa não é um número: ") + parser.value(empresa);
        return std::nullopt;
    }
    const auto date = [&](const QCommandLineOption& option, QDate* out) {
        *out = QDate::fromString(parser.value(option).trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!out->isValid())
            *error = QStringLiteral("--%1 não é uma data válida dd/mm/aaaa: %2")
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
    talmo::dre::OutputFile out(target);
    if (!out.begin() || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = out.errorText();
        return false;
    }
    return true;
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
    } catch (const std::exception& e) {
        return fail(BadArguments, QStringLiteral("não foi possível abrir o banco: ") + QString::fromUtf8(e.what()));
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
            dre::OutputFile out(args->pdf);
            if (!out.begin())
                return fail(WriteFailed, out.errorText());
            if (!income::layout::writePdf(datasets, header, args->objetoCusto, &out))
                out.setFailure(QStringLiteral("o relatório não pôde ser gerado"));
            if (!out.commit())
                return fail(WriteFailed, out.errorText());
        }
    } catch (const std::exception& e) {
        return fail(ServerError, QString::fromUtf8(e.what()));
    }
    if (!args->json.isEmpty() && !write(args->json, json, &error))
        return fail(ServerError, error);
    return Ok;
}
