/*
 * Turns typed search text and column names into SQL text, and edits statements held as lists of
 * lines. A filter starts in filtroPesquisa, which puts the value in the chosen case, lets
 * comparacao pick the operator and pattern, and pairs the line with the value to bind. Predicado
 * uses the same comparison but writes the value into the text as a literal. Existing statements
 * are edited either by marker lines, in inserirFiltro and substituirOrdem, or by the words where
 * and order by, in reordenarPorTitulo.
 */
#include "search_sql.h"

namespace talmo::search {

namespace {
bool blankOrControl(QChar c) { return c.unicode() <= 32; }

// Only ASCII letters change, so positions in the copy are positions in the
// original (full Unicode lower-casing may change the length).
QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// Text of s from 0-based index `from`, `count` characters; empty for a
// negative count or a start past the end.
QString slice(const QString& s, qsizetype from, qsizetype count) {
    if (from < 0 || count <= 0 || from >= s.size())
        return {};
    return s.mid(from, count);
}

// The two characters dropped are the line break that reordenarPorTitulo puts after the last line.
// A rest of two characters or fewer comes out empty.
QString fromOnLessTwo(const QString& s, qsizetype from) {
    if (from < 0 || from >= s.size())
        return {};
    QString rest = s.mid(from);
    rest.chop(2);
    return rest;
}
} // namespace

// Codes up to 32 count as blank, so tabs, line breaks and NUL go too, while a no-break space (160)
// stays. Text of blanks alone leaves begin equal to end and gives an empty result.
QString trimControl(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && blankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && blankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString quoteIdentifier(const QString& name) {
    QString inner = name;
    inner.remove(QChar(u'\0'));
    return u'"' + inner.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString quoteLiteral(const QString& value) {
    QString inner = value;
    inner.remove(QChar(u'\0'));
    // Quotes are doubled before the split, because the join adds quotes that must stay single:
    // a\b'c becomes ('a' || chr(92) || 'b''c'). The parentheses keep the concatenation a single
    // operand.
    inner.replace(u'\'', QStringLiteral("''"));
    if (!inner.contains(u'\\'))
        return u'\'' + inner + u'\'';
    const QStringList parts = inner.split(u'\\');
    return QStringLiteral("('") + parts.join(QStringLiteral("' || chr(92) || '")) + QStringLiteral("')");
}

const QStringList& comparacoes(bool contendoPrimeiro) {
    static const QStringList relacoes{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                      QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    static const QStringList contendo =
        QStringList{QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado")} + relacoes;
    static const QStringList iniciado =
        QStringList{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo")} + relacoes;
    return contendoPrimeiro ? contendo : iniciado;
}

QString padraoPesquisa(const QString& text, ModoPesquisa modo) {
    // A % or _ typed inside the text stays a wildcard. Empty text in mode Conteudo gives %%, which
    // matches any text that is not null.
    const QString t = trimControl(text.toUpper());
    switch (modo) {
    case ModoPesquisa::Conteudo:
        return u'%' + t + u'%';
    case ModoPesquisa::IniciadoPor:
        return t + u'%';
    case ModoPesquisa::FinalizadoPor:
        return u'%' + t;
    }
    return t;
}

Comparacao comparacao(const QString& operador, const QString& valor) {
    const QString v = trimControl(valor);
    // e is the value for LIKE and v the one for plain comparisons, where a doubled escape
    // character would count as two. Typing a!b gives %a!!b% under Contendo but a!b under =.
    QString e = v;
    e.replace(QChar(kEscapeLike), QString(2, QChar(kEscapeLike)));
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE"), u'%' + e + u'%', true};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE"), e + u'%', true};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE"), u'%' + e, true};
    // The entries of the comparison list only: anything else would be SQL.
    static const QStringList operadores{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                        QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    return {operadores.contains(operador) ? operador : QStringLiteral("="), v, false};
}

namespace {
QString comValor(const Comparacao& c, const QString& valor) {
    // Only the escape clause goes through arg, so a %1 inside the value is left alone.
    const QString escape = c.padrao ? QStringLiteral(" ESCAPE '%1'").arg(QChar(kEscapeLike)) : QString();
    return c.operador + u' ' + valor + escape + u' ';
}
} // namespace

QString Predicado(const QString& operador, const QString& valor) {
    const Comparacao c = comparacao(operador, valor);
    return comValor(c, quoteLiteral(c.valor));
}

Filtro filtroPesquisa(const QString& campo, Caixa caixa, const QString& operador, const QString& texto) {
    // Value and column must get the same caixa, or an upper-cased column would be compared with
    // lower-case text. For nome, Maiusculas, Contendo and ana, the line reads WHERE
    // Upper(CAST("nome" AS TEXT)) LIKE :Valor_Pesquisa ESCAPE '!' and the bound value is %ANA%.
    const Comparacao c = comparacao(operador, valorPorCaixa(texto, caixa));
    // The client library would cut the value at a NUL character.
    QString valor = c.valor;
    valor.remove(QChar(u'\0'));
    return {QStringLiteral("WHERE ") + expressaoColuna(campo, caixa) + u' ' + comValor(c, u':' + kParametroValor),
            valor};
}

QString expressaoColuna(const QString& campo, Caixa caixa) {
    const QString q = quoteIdentifier(campo);
    switch (caixa) {
    case Caixa::Maiusculas:
        return QStringLiteral("Upper(CAST(%1 AS TEXT))").arg(q);
    case Caixa::Minusculas:
        return QStringLiteral("Lower(CAST(%1 AS TEXT))").arg(q);
    case Caixa::Identico:
        return q;
    }
    return q;
}

QString valorPorCaixa(const QString& valor, Caixa caixa) {
    switch (caixa) {
    case Caixa::Maiusculas:
        return valor.toUpper();
    case Caixa::Minusculas:
        return valor.toLower();
    case Caixa::Identico:
        return valor;
    }
    return valor;
}

void inserirFiltro(QStringList& linhas, const QString& filtro) {
    qsizetype w = 0, o = 0;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (linhas.at(i).contains(kMarcaWhere))
            w = i;
        if (linhas.at(i).contains(kMarcaOrderBy))
            o = i;
    }
    if (o - w > 0)
        linhas.remove(w, o - w);
    w = std::min(w, linhas.size());
    linhas.insert(w, kMarcaWhere);
    linhas.insert(w + 1, filtro);
}

void substituirOrdem(QStringList& linhas, const QString& ordem) {
    qsizetype m = 0;
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (linhas.at(i).contains(kMarcaOrderBy))
            m = i;
    linhas.erase(linhas.begin() + std::min(m, linhas.size()), linhas.end());
    linhas << kMarcaOrderBy << ordem;
}

QString linhaOrdem(const QString& campo) { return QStringLiteral("ORDER BY ") + quoteIdentifier(campo); }

Reordenacao reordenarPorTitulo(const QStringList& linhas, const QString& campo) {
    QString s;
    for (const QString& l : linhas)
        s += l + QStringLiteral("\r\n");
    const QString lower = asciiLower(s);
    const qsizetype w = lower.indexOf(QLatin1String("where"));
    const qsizetype o = lower.indexOf(QLatin1String("order by"));

    Reordenacao r;
    r.cabeca = s;
    QString c;
    if (w >= 0 && o < 0) {
        // The 6 skips where and the character after it; the 9 used further down does the same for
        // order by.
        c = fromOnLessTwo(s, w + 6);
        r.cabeca = s.left(w);
    } else if (w < 0 && o >= 0) {
        r.lista = fromOnLessTwo(s, o + 9);
        r.cabeca = s.left(o);
    } else if (w >= 0 && o >= 0) {
        c = slice(s, w + 6, o - (w + 6));
        r.lista = fromOnLessTwo(s, o + 9);
        r.cabeca = s.left(w);
    }
    r.condicao = trimControl(c);

    QString n = r.cabeca;
    if (!r.condicao.isEmpty())
        n += QStringLiteral(" where ") + r.condicao;
    const QString q = quoteIdentifier(campo);
    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    // The test looks for the exact text this function writes, comment included, so an ascending
    // order spelled otherwise is not recognised and the click sorts ascending. Repeated clicks on
    // one title alternate ASC, DESC, ASC.
    const QString d =
        s.contains(QStringLiteral(" order by ") + q + asc) ? QStringLiteral(" DESC /* ORDER DESC */") : asc;
    // An order list that is just this column counts as unsorted: the click
    // sorts ascending rather than dropping the order.
    n += QStringLiteral(" order by ") + q + d;
    r.texto = n;
    return r;
}

} // namespace talmo::search
