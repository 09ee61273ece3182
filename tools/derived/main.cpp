// talmo-derivados: the report's derived rows for a site's administrator.
// Applies the changes noted since the last report (run it on a schedule on the
// primary, so that reports on a standby read fresh rows), tells whether the
// triggers that note changes are all in place, and compares the derived rows
// with a recomputation from the tables (after a restore or a migration).
#include "command_line.h"

#include "talmo/server/server.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <cstdio>

namespace {

const char* const kProgram = "talmo-derivados";

void say(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
}

int run(const QCommandLineParser& args) {
    const QString connection = QStringLiteral("talmo_derivados");
    int status = 0;
    {
        QSqlDatabase db = talmo::server::openUrl(args.value(QStringLiteral("db")), connection);
        const QString state = talmo::server::derivedState(db);
        if (!state.isEmpty()) {
            say(QStringLiteral("Gatilhos ausentes ou desativados: %1").arg(state));
            say(QStringLiteral("(os relatórios leem as tabelas de origem até que talmo-demo-db --atualizar-esquema "
                               "os refaça)"));
            status = 1;
        } else if (args.isSet(QStringLiteral("estado"))) {
            say(QStringLiteral("Todos os gatilhos dos dados derivados estão ativos."));
        }
        if (args.isSet(QStringLiteral("aplicar"))) {
            QElapsedTimer clock;
            clock.start();
            const bool any = talmo::server::refreshDerived(db);
            say(any ? QStringLiteral("Alterações pendentes aplicadas aos dados derivados (%1 s).")
                          .arg(QString::number(double(clock.elapsed()) / 1000.0, 'f', 1))
                    : QStringLiteral("Nenhuma alteração pendente."));
        }
        if (args.isSet(QStringLiteral("verificar"))) {
            const QDate from = QDate::fromString(args.value(QStringLiteral("inicio")), QStringLiteral("dd/MM/yyyy"));
            const QDate to = QDate::fromString(args.value(QStringLiteral("fim")), QStringLiteral("dd/MM/yyyy"));
            const QList<talmo::server::DerivedDifference> differences = talmo::server::checkDerived(db, from, to);
            for (const talmo::server::DerivedDifference& d : differences) {
                say(QStringLiteral("%1: %2 linha(s) faltando ou desatualizada(s), %3 linha(s) a mais")
                        .arg(d.table)
                        .arg(d.missing.size())
                        .arg(d.extra.size()));
                constexpr int kShown = 20;
                for (int i = 0; i < d.missing.size() && i < kShown; ++i)
                    say(QStringLiteral("  recalculada: ") + d.missing.at(i));
                for (int i = 0; i < d.extra.size() && i < kShown; ++i)
                    say(QStringLiteral("  guardada:    ") + d.extra.at(i));
            }
            if (differences.isEmpty())
                say(QStringLiteral("Os dados derivados conferem com as tabelas de origem."));
            else
                status = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    talmo::programs::quietQtMessages();
    talmo::programs::CommandLine line(
        QString::fromLatin1(kProgram),
        QStringLiteral("--db URL [--aplicar] [--estado] [--verificar [--inicio dd/mm/aaaa --fim dd/mm/aaaa]]"),
        QStringLiteral("Dados derivados do relatório: aplica as alterações pendentes, mostra se os gatilhos estão "
                       "ativos e confere as linhas com as tabelas de origem. Sai com 1 quando algo não confere."));
    line.add({QStringLiteral("db"),
              QStringLiteral("sqlite:ARQUIVO ou postgresql://usuario[:senha]@servidor:porta/banco"),
              QStringLiteral("url")});
    line.add({QStringLiteral("aplicar"), QStringLiteral("Aplica as alterações anotadas desde o último relatório.")});
    line.add({QStringLiteral("estado"), QStringLiteral("Diz se todos os gatilhos que anotam alterações estão ativos.")});
    line.add({QStringLiteral("verificar"),
              QStringLiteral("Compara as linhas derivadas com um recálculo das tabelas de origem (nada é gravado).")});
    line.add({QStringLiteral("inicio"), QStringLiteral("Primeiro dia conferido."), QStringLiteral("data")});
    line.add({QStringLiteral("fim"), QStringLiteral("Último dia conferido."), QStringLiteral("data")});
    if (!line.parse(talmo::programs::arguments(argc, argv))) {
        talmo::programs::printError(kProgram, line.error());
        return 2;
    }
    if (line.helpRequested()) {
        std::fputs(line.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const QCommandLineParser& args = line.parser();
    QCoreApplication app(argc, argv);
    if (!args.isSet(QStringLiteral("db"))) {
        talmo::programs::printError(kProgram, QStringLiteral("informe --db"));
        return 2;
    }
    if (!args.isSet(QStringLiteral("aplicar")) && !args.isSet(QStringLiteral("estado"))
        && !args.isSet(QStringLiteral("verificar"))) {
        talmo::programs::printError(kProgram, QStringLiteral("informe --aplicar, --estado ou --verificar"));
        return 2;
    }
    const bool period = args.isSet(QStringLiteral("inicio")) || args.isSet(QStringLiteral("fim"));
    if (period) {
        const QDate from = QDate::fromString(args.value(QStringLiteral("inicio")), QStringLiteral("dd/MM/yyyy"));
        const QDate to = QDate::fromString(args.value(QStringLiteral("fim")), QStringLiteral("dd/MM/yyyy"));
        if (!args.isSet(QStringLiteral("verificar")) || !from.isValid() || !to.isValid()) {
            talmo::programs::printError(kProgram,
                                        QStringLiteral("--inicio e --fim vão juntos, com --verificar, como dd/mm/aaaa"));
            return 2;
        }
    }
    try {
        return run(args);
    } catch (const std::exception& e) {
        talmo::programs::printError(kProgram, QString::fromUtf8(e.what()));
        return 4;
    }
}
