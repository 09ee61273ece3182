#pragma once
// Statement text of the search dialogs: the typed pattern, the comparison
// part of a filter line, quoted identifiers, the marker lines, and the
// rewriting of a statement's order clause by a column title click.
//
// Typed text never reaches the server as SQL: it is either bound (the
// pattern) or a string literal with its quotes doubled (Predicado).
#include <QString>
#include <QStringList>

namespace talmo::search {

inline const QString kMarcaWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kMarcaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// Blanks and control characters removed at both ends.
QString trimControl(const QString& text);

// "..." with every inner double quote doubled.
QString quoteIdentifier(const QString& name);

// '...' with every inner single quote doubled. NUL characters are dropped:
// the client library would cut the statement at the first one.
QString quoteLiteral(const QString& value);

// Mode of the simple dialog's pattern.
enum class ModoPesquisa { Conteudo, IniciadoPor, FinalizadoPor };

// The value of the parameter WordSearch: the text upper-cased, trimmed, with
// percent signs by the mode.
QString padraoPesquisa(const QString& text, ModoPesquisa modo);

// The comparison part of a filter line: "LIKE '%v%' ", "= 'v' "...
QString Predicado(const QString& operador, const QString& valor);

// Case handling of the word-search filter.
enum class Caixa { Maiusculas, Minusculas, Identico };

// Column expression and value for the filter line. Upper and Lower take the
// column as text so that numbers and dates compare as they are shown.
QString expressaoColuna(const QString& campo, Caixa caixa);
QString valorPorCaixa(const QString& valor, Caixa caixa);

// The search's marker scan: replaces the WHERE marker and any filter line
// below it by the marker and the given filter line.
void inserirFiltro(QStringList& linhas, const QString& filtro);

// The title click's rewrite: everything from the last ORDER BY marker on
// becomes the marker and the given order line.
void substituirOrdem(QStringList& linhas, const QString& ordem);

// "ORDER BY" plus the quoted field.
QString linhaOrdem(const QString& campo);

// The statement text that a click on the title of `campo` leaves, from the
// statement's lines. Keeps the head and the condition, drops the previous
// order clause and orders by the column, ascending or, when the statement
// was ordered ascending by it, descending.
struct Reordenacao {
    QString cabeca;   // text before the condition (or order clause)
    QString condicao; // condition, trimmed; empty when none
    QString lista;    // previous order list
    QString texto;    // the new statement
};
Reordenacao reordenarPorTitulo(const QStringList& linhas, const QString& campo);

} // namespace talmo::search
