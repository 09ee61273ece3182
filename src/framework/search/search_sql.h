#pragma once
// Statement text of the search dialogs: the typed pattern, the comparison
// part of a filter line, quoted identifiers, the marker lines, and the
// rewriting of a statement's order clause by a column title click.
//
// Typed text never reaches the server as SQL: the dialogs bind it; the
// literal of Predicado reads the same whether or not the server takes
// backslashes in literals as escapes.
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
// the client library would cut the statement at the first one. A backslash
// goes as chr(92), outside any quotes: a server that reads backslashes in
// literals as escapes (PostgreSQL with standard_conforming_strings off)
// would otherwise let it end the literal.
QString quoteLiteral(const QString& value);

// Escape character of every LIKE the dialogs write. A backslash is a plain
// character on both engines (PostgreSQL's default escape is the backslash,
// SQLite has none); '%' and '_' stay wildcards.
inline constexpr char16_t kEscapeLike = u'!';

// The comparisons of the filter line's drop-down list, in the dialog's
// order: the word-search dialog's first kind starts with "Contendo", the
// others with "Iniciado".
const QStringList& comparacoes(bool contendoPrimeiro);

// Mode of the simple dialog's pattern.
enum class ModoPesquisa { Conteudo, IniciadoPor, FinalizadoPor };

// The value of the parameter WordSearch: the text upper-cased, trimmed, with
// percent signs by the mode.
QString padraoPesquisa(const QString& text, ModoPesquisa modo);

// The comparison of a filter line: the operator of a comparison-list entry
// ("LIKE" for the three pattern entries, "=" for anything not in the list)
// and the value compared (v trimmed, with the percent signs of the entry and
// the LIKE escape character doubled).
struct Comparacao {
    QString operador;
    QString valor;
    bool padrao = false; // LIKE: the escape clause follows the value
};
Comparacao comparacao(const QString& operador, const QString& valor);

// The comparison part of a filter line with the value as a literal:
// "LIKE '%v%' ESCAPE '!' ", "= 'v' "...
QString Predicado(const QString& operador, const QString& valor);

// The parameter that carries the typed value of the dialogs' filter line.
inline const QString kParametroValor = QStringLiteral("Valor_Pesquisa");

// The dialogs' filter line: "WHERE column op :Valor_Pesquisa [ESCAPE '!'] ",
// and the value to bind to the parameter.
struct Filtro {
    QString linha;
    QString valor;
};

// Case handling of the word-search filter.
enum class Caixa { Maiusculas, Minusculas, Identico };

// Column expression and value for the filter line. Upper and Lower take the
// column as text so that numbers and dates compare as they are shown.
QString expressaoColuna(const QString& campo, Caixa caixa);
QString valorPorCaixa(const QString& valor, Caixa caixa);
Filtro filtroPesquisa(const QString& campo, Caixa caixa, const QString& operador, const QString& texto);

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
