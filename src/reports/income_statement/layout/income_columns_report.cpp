/*
 * Lays out the report in columns as a landscape page and writes it as PDF. buildRows turns the
 * datasets into one flat list of rows, each with a caption, a style and a number per period;
 * valueTexts formats the numbers and adds the variance texts. The constructor measures those texts
 * to settle the column widths and the type size, stores the rows in a memory cursor and builds the
 * bands over it. While printing, one detail band serves all rows, and a callback reads the row's
 * style to choose what shows. The datasets are read only during construction; printing works from
 * the stored texts.
 */
#include "income_columns_report.h"

#include "data/dataset.h"
#include "report/display_format.h"
#include "report/report_devices.h"

#include <QFontMetricsF>

#include <algorithm>
#include <optional>

namespace talmo::income::layout {

using namespace talmo::report;

namespace {

// How a row prints.
enum Style { Plain = 0, Bold = 1, Section = 2, Heading = 3, Share = 4, Space = 5 };

// The 11 inches of the long side less the two margins of 0.25 set in the constructor; the two have
// to change together.
constexpr double kWidth = 10.5;     // printable width of landscape Letter
constexpr double kLeft = 0.1042;    // where the header's and footer's rules start
constexpr double kRowHeight = 0.1354;

// One printed line. Section, Heading and Space rows carry no values at all, while a missing figure
// in other rows is an empty optional, which prints blank and not as 0.
struct Row {
    QString caption;
    Style style = Plain;
    QList<std::optional<double>> values; // per column
    QString pattern = QStringLiteral("##,#0.00");
    bool blankWhenZero = false;
};

// Keeps "no figure" apart from zero: null, invalid and non-numeric values all come back empty.
std::optional<double> number(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Reads the first record only, which is enough for the single-row statements and for the expenses'
// total, taken from the field VALOR_TOTAL of the first expense row.
std::optional<double> first(const data::Dataset* d, const char* field) {
    if (!d || !d->active() || d->isEmpty())
        return std::nullopt;
    return number(d->valueAt(0, d->field(QLatin1String(field)).index()));
}

// Null and blank parts are skipped, so a key of "12", null and "Carnes" reads "12  Carnes" without
// a gap for the missing part. Different keys can therefore share a caption; matching rows is left
// to lineUp.
QString keyCaption(const QVariantList& key) {
    QStringList parts;
    for (const QVariant& v : key)
        if (!v.isNull() && !v.toString().trimmed().isEmpty())
            parts << v.toString().trimmed();
    return parts.join(QStringLiteral("  "));
}

// The income block: the captions of the single-column report, in its order.
void incomeRows(const ColumnSet& set, QList<Row>& rows) {
    struct Item {
        const char* caption;
        const char* field;
        Style style;
        int source; // 0 gross profit, 1 expenses' total, 2 net profit
    };
    // The order here is the print order. The captions hold accented letters and go through
    // fromUtf8; the field names are plain Latin-1.
    static const Item items[] = {
        {"(+) Receitas de Vendas", "RECEITAS_VENDAS", Plain, 0},
        {"(-) Devoluções", "DEVOLUCAO_VENDAS", Plain, 0},
        {"RECEITA LIQUIDA", "RECEITA_LIQUIDA", Bold, 0},
        {"(+) Estoque Inicial", "ESTOQUE_INICIAL", Plain, 0},
        {"(+) Compras", "COMPRAS", Plain, 0},
        {"(-) Devoluções Compras", "DEVOLUCAO_COMPRAS", Plain, 0},
        {"(-) Estoque Final", "ESTOQUE_FINAL", Plain, 0},
        {"(=) CMV", "CMV", Bold, 0},
        {"LUCRO BRUTO", "LUCRO_BRUTO", Bold, 0},
        {"(-) Descontos Concedidos a Clientes", "DESCONTOS_CONCEDIDOS", Plain, 0},
        {"(+) Juros Cobrados de Clientes", "JUROS_COBRADOS", Plain, 0},
        {"(-) Abatimentos Concedidos", "ABATIMENTO_CONCEDIDO", Plain, 0},
        {"(-) Abatimentos Acordo Comercial", "ABATIMENTO_ACORDO", Plain, 0},
        {"(+) Descontos Obtidos de Fornecedores", "DESCONTOS_OBTIDOS", Plain, 0},
        {"(-) Juros Pagos a Fornecedores", "JUROS_PAGOS", Plain, 0},
        {"(-) Baixas de Títulos (Receber)", "BAIXA_CANCELAMENTO", Plain, 0},
        {"(+) Baixas de Títulos (Pagar)", "BAIXA_CANCELAMENTO_PAGAR", Plain, 0},
        {"(+) Receitas Diversas", "RECEITAS_DIVERSAS", Plain, 0},
        {"(+) Ajustes C/C", "AJUSTES_CC", Plain, 0},
        {"LUCRO BRUTO ATUALIZADO", "LUCRO_BRUTO_ATUALIZADO", Bold, 0},
        {"TOTAL DESPESAS", "VALOR_TOTAL", Bold, 1},
        {"LUCRO LIQUIDO", "LUCRO_LIQUIDO", Bold, 2},
        {"% sobre Faturamento", "PERC_SOBRE_FATURAMENTO", Bold, 2},
    };
    for (const Item& item : items) {
        Row row{QString::fromUtf8(item.caption), item.style, {}};
        for (const Datasets& d : set.columns) {
            // A period without data has null datasets, so its value stays empty in all these rows,
            // the expenses' total included, since the zero below asks for a gross profit dataset.
            const data::Dataset* source = item.source == 0 ? d.grossProfit : item.source == 1 ? d.expenses : d.netProfit;
            std::optional<double> v = first(source, item.field);
            // A column with data and no expense row has no expenses: 0.
            if (item.source == 1 && !v && d.grossProfit)
                v = 0.0;
            row.values << v;
        }
        rows << row;
    }
}

// Sums per column of the lines of one figure; absent where no line has a value.
QList<std::optional<double>> sums(const QList<const ColumnLine*>& lines, qsizetype columns) {
    // Starts with every column empty and treats it as 0 only once a value arrives: 5, none and 7
    // give 12, while a column with no values stays empty and prints blank.
    QList<std::optional<double>> total(columns);
    for (const ColumnLine* line : lines)
        for (qsizetype c = 0; c < columns; ++c)
            if (const std::optional<double> v = number(line->values.value(c)))
                total[c] = total[c].value_or(0) + *v;
    return total;
}

// Writes a heading per family and group, its figures that are not zero everywhere, and after all
// groups a total per figure. The twelve captions match the shape's figures one to one, and the
// patterns repeat every three: figure 4, "Compras Peso", takes pattern 4 % 3 = 1, with three
// decimals.
void familyRows(const ColumnSet& set, QList<Row>& rows) {
    const StatementShape& shape = columnShapes()[0];
    static const char* const captions[] = {"Estoque Inicial Qtd", "Estoque Inicial Peso", "Estoque Inicial Valor",
                                           "Compras Qtd",         "Compras Peso",         "Compras Valor",
                                           "Vendas Qtd",          "Vendas Peso",          "Vendas Valor",
                                           "Estoque Final Qtd",   "Estoque Final Peso",   "Estoque Final Valor"};
    static const char* const patterns[] = {"##,#0", "##,#0.000", "##,#0.00"};
    const QList<ColumnLine> lines = lineUp(set, shape);
    const qsizetype figures = shape.figures.size();
    const qsizetype columns = set.columns.size();
    // Pointers into lines, gathered per figure for the totals; lines must stay unchanged until the
    // sums below are done.
    std::vector<QList<const ColumnLine*>> byFigure(static_cast<size_t>(figures));
    // Each step covers one group, as lineUp gives a line per figure; the heading is written even
    // if all the group's figures turn out blank.
    for (qsizetype i = 0; i < lines.size(); i += figures) {
        rows << Row{keyCaption(lines[i].key), Heading, {}};
        for (qsizetype f = 0; f < figures; ++f) {
            const ColumnLine& line = lines[i + f];
            byFigure[size_t(f)] << &line;
            Row row{QStringLiteral("    ") + QString::fromUtf8(captions[f]), Plain, {},
                    QString::fromLatin1(patterns[f % 3]), true};
            bool any = false;
            for (const QVariant& v : line.values) {
                const std::optional<double> n = number(v);
                // One column with a figure other than zero keeps the line for all columns; the
                // zeros beside it print blank through blankWhenZero.
                any = any || (n && *n != 0);
                row.values << n;
            }
            // Blank when zero, as the single column prints it: a line blank in
            // every column is left out.
            if (any)
                rows << row;
        }
    }
    // Totals leave blankWhenZero off, so a total of zero prints as a number. Quantities take a
    // pattern of their own here.
    for (qsizetype f = 0; f < figures; ++f)
        rows << Row{QStringLiteral("TOTAL ") + QString::fromUtf8(captions[f]), Bold, sums(byFigure[size_t(f)], columns),
                    QString::fromLatin1(f % 3 == 0 ? "#,0;-#,0" : patterns[f % 3])};
}

// Writes two lines per account, balance and share, and closes with four grand totals. With
// byCostObject the accounts are indented under a heading per cost object, followed by the object's
// own subtotals; without it the object's part of the key is not shown.
void expenseRows(const ColumnSet& set, bool byCostObject, QList<Row>& rows) {
    const StatementShape& shape = columnShapes()[1];
    const QList<ColumnLine> lines = lineUp(set, shape);
    const qsizetype figures = shape.figures.size(); // credit, debit, balance, share
    const qsizetype columns = set.columns.size();
    QList<const ColumnLine*> credits, debits, balances, shares, objectBalances, objectShares;
    QString object;
    // Writes the subtotals of the object just finished and empties its lists for the next one.
    // With empty lists it does nothing, so calling it before the first object is harmless.
    auto closeObject = [&] {
        if (!byCostObject || objectBalances.isEmpty())
            return;
        rows << Row{QStringLiteral("    Total ") + object, Bold, sums(objectBalances, columns)};
        rows << Row{QStringLiteral("    Proporção (%)"), Share, sums(objectShares, columns),
                    QStringLiteral("##,#0.000")};
        objectBalances.clear();
        objectShares.clear();
    };
    for (qsizetype i = 0; i < lines.size(); i += figures) {
        const QVariantList& key = lines[i].key; // object code, object, account code, account
        if (byCostObject) {
            const QString thisObject = keyCaption({key.value(0), key.value(1)});
            // The test on i gives the first object its heading even when its caption is empty and
            // so equals the initial value of object. The old object has to be closed before its
            // name is replaced, as the subtotal prints that name.
            if (i == 0 || thisObject != object) {
                closeObject();
                object = thisObject;
                rows << Row{object, Heading, {}};
            }
        }
        // Offsets 0 to 3 follow the figures of the expense shape: credit, debit, balance, share.
        // Credits and debits are gathered for the grand totals only and get no line per account.
        credits << &lines[i];
        debits << &lines[i + 1];
        balances << &lines[i + 2];
        shares << &lines[i + 3];
        objectBalances << &lines[i + 2];
        objectShares << &lines[i + 3];
        Row balance{(byCostObject ? QStringLiteral("    ") : QString()) + keyCaption({key.value(2), key.value(3)}),
                    Plain, {}};
        Row share{(byCostObject ? QStringLiteral("        ") : QStringLiteral("    ")) +
                      QStringLiteral("Proporção (%)"),
                  Share, {}, QStringLiteral("##,#0.000")};
        for (qsizetype c = 0; c < columns; ++c) {
            balance.values << number(lines[i + 2].values.value(c));
            share.values << number(lines[i + 3].values.value(c));
        }
        rows << balance << share;
    }
    // No change of object follows the last one, so its subtotals are written here.
    closeObject();
    rows << Row{QStringLiteral("TOTAL Créditos"), Bold, sums(credits, columns)};
    rows << Row{QStringLiteral("TOTAL Débitos"), Bold, sums(debits, columns)};
    rows << Row{QStringLiteral("TOTAL Saldo"), Bold, sums(balances, columns)};
    rows << Row{QStringLiteral("TOTAL Proporção (%)"), Bold, sums(shares, columns), QStringLiteral("##,#0.000")};
}

// Fixes the order of the three statements. The Space rows have an empty caption and print as a
// blank line between them.
QList<Row> buildRows(const ColumnSet& set, bool byCostObject) {
    QList<Row> rows;
    rows << Row{QStringLiteral("DEMONSTRATIVO DO RESULTADO"), Section, {}};
    incomeRows(set, rows);
    rows << Row{QString(), Space, {}} << Row{QStringLiteral("DEMONSTRATIVO POR FAMILIA E GRUPO"), Section, {}};
    familyRows(set, rows);
    rows << Row{QString(), Space, {}} << Row{QStringLiteral("DEMONSTRATIVO DE DESPESAS"), Section, {}};
    expenseRows(set, byCostObject, rows);
    return rows;
}

// The texts of a row's value columns: each period, then for a comparison the
// variance and the variance in percent (blank on a zero base).
QStringList valueTexts(const Row& row, bool comparison) {
    const ReportLocale locale = ReportLocale::brazilian();
    QStringList texts;
    // An absent figure gives an empty text; a zero does so only where the row asks for it.
    auto text = [&](const std::optional<double>& v, const QString& pattern, bool blankZero) {
        if (!v || (blankZero && *v == 0))
            return QString();
        return formatNumber(*v, pattern, locale);
    };
    for (const std::optional<double>& v : row.values)
        texts << text(v, row.pattern, row.blankWhenZero);
    // The size test also keeps titles, headings and spaces, which have no values, from getting
    // variance texts.
    if (comparison && row.values.size() == 2) {
        const std::optional<double>& now = row.values[0];
        const std::optional<double>& base = row.values[1];
        // With neither side present there is nothing to compare. With one side missing it counts
        // as 0: 150 against nothing gives a variance of 150 and a blank percentage, as the base is
        // zero.
        if (!now && !base) {
            texts << QString() << QString();
        } else {
            const double a = now.value_or(0), b = base.value_or(0);
            texts << text(variance(a, b), row.pattern, false);
            double percent = 0;
            texts << (variancePercent(a, b, &percent) ? formatNumber(percent, u"##,#0.00", locale) : QString());
        }
    }
    return texts;
}

// The width in inches of a text at a point size, as the engine lays it out.
double textWidth(const QString& text, double points, bool bold) {
    QFont font(QStringLiteral("Liberation Sans"));
    // At 720 dots per inch a point is 10 dots, so 7 pt is 70 pixels and half-point sizes are still
    // whole numbers. Liberation Sans has the same character widths as Arial, the font the report's
    // objects name.
    font.setPixelSize(qRound(points * 10)); // 720 dots per inch
    font.setBold(bold);
    // Without hinting the widths scale evenly with the size, which the constructor relies on when
    // it derives smaller sizes from one measurement at 7 pt.
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(font).horizontalAdvance(text) / 720.0;
}

// Positions and sizes are in inches from the band's top left corner. The label is returned so that
// the caller can set its alignment or wrapping.
Label* label(Band& band, const QString& name, const QString& text, double left, double top, double width,
             double height, double points, bool bold = false, bool italic = false) {
    auto* l = band.add<Label>(name);
    l->setText(text);
    l->setGeometry(left, top, width, height);
    l->setFont(QStringLiteral("Arial"), points, bold, italic);
    return l;
}

} // namespace

IncomeColumnsReport::IncomeColumnsReport(const ColumnSet& set, const HeaderValues& header, bool byCostObject)
    : report_(std::make_unique<Report>()) {
    const QList<Row> rows = buildRows(set, byCostObject);
    const qsizetype periods = set.columns.size();
    // A comparison of two periods has four value columns: V0 and V1 for the periods, V2 for the
    // variance and V3 for its percentage, in the order valueTexts returns them.
    const qsizetype valueColumns = periods + (set.comparison ? 2 : 0);
    QStringList columnNames{QStringLiteral("CAPTION"), QStringLiteral("STYLE")};
    for (qsizetype c = 0; c < valueColumns; ++c)
        columnNames << QStringLiteral("V%1").arg(c);
    rows_ = std::make_unique<MemoryCursor>(columnNames);
    double widest = 0;
    double widestCaption = 0;
    std::vector<QStringList> texts;
    for (const Row& row : rows) {
        // The texts are formatted once and used twice, for measuring here and for filling the
        // cursor below, so the widths fit exactly what prints. All are measured in bold, the
        // widest form a value can take.
        texts.push_back(valueTexts(row, set.comparison));
        for (const QString& t : texts.back())
            widest = std::max(widest, textWidth(t, 7, true));
        // Section titles are left out because they print across the whole page through an object
        // of their own and would only widen the caption column.
        if (row.style != Section)
            widestCaption = std::max(widestCaption, textWidth(row.caption, 7, row.style != Plain && row.style != Share));
    }

    // The captions take what they need up to a third of the page; the value
    // columns share the rest, their digits shrinking (down to 4.5 pt) until
    // the widest figure fits; then the captions give way.
    constexpr double kGap = 0.06;
    double captionWidth = std::clamp(widestCaption + 0.1, 1.6, 3.2);
    double columnWidth = (kWidth - captionWidth) / double(valueColumns);
    valuePoints_ = 7;
    // With 13 columns and captions at 3.2 inches, a column gets 7.3 / 13 = 0.56. A widest figure
    // of 0.7 at 7 pt needs 0.61 at 5.5 pt and 0.56 at 5 pt, gap included, so the loop stops at 5.
    while (valuePoints_ > 4.5 && widest * valuePoints_ / 7 + kGap > columnWidth)
        valuePoints_ -= 0.5;
    // Reached when the smallest size is still too wide. With a widest figure of 0.8 in the same 13
    // columns, 4.5 pt needs 0.574 per column, so the captions shrink from 3.2 to about 3.03
    // inches.
    if (widest * valuePoints_ / 7 + kGap > columnWidth) {
        columnWidth = widest * valuePoints_ / 7 + kGap;
        captionWidth = std::max(1.0, kWidth - columnWidth * double(valueColumns));
    }

    // Fills the fields in the order of columnNames: caption, style as a number for the print
    // callback, then the texts for V0 onwards.
    for (size_t i = 0; i < size_t(rows.size()); ++i) {
        QVariantList values{rows[qsizetype(i)].caption, int(rows[qsizetype(i)].style)};
        for (const QString& t : texts[i])
            values << t;
        rows_->addRow(values);
    }

    Report& r = *report_;
    r.setPaper(PaperSize::Letter, Orientation::Landscape);
    r.setMargins(0.25, 0.25, 0.25, 0.25);
    r.setDocumentName(QStringLiteral("Demonstrativo do Resultado do Exercício"));
    // The report is handed a bare pointer, so rows_ has to stay alive for as long as the report
    // prints. The data fields below refer to the cursor by this name, "Colunas".
    r.addPipeline(QStringLiteral("Colunas"), rows_.get());
    r.setPipeline(QStringLiteral("Colunas"));

    // Page header: the single column's, then the columns' headings.
    Band& head = r.pageHeader();
    // The extra 0.42 holds the column headings: a rule at the top, 0.38 for two lines of text, and
    // a second rule at 0.41.
    head.setHeight(1.4063 + 0.42);
    auto* logo = head.add<Image>(QStringLiteral("ppImage1"));
    logo->setGeometry(0.1042, 0, 2.0417, 0.8021);
    logo->setStretch(true);
    logo->setKeepAspect(false);
    logo->setCenter(true);
    if (!header.logo.isNull())
        logo->setPicture(header.logo);
    label(head, QStringLiteral("ppLabel3"), QStringLiteral("Demonstrativo do Resultado do Exercício"), 6.4792, 0.5729,
          4.0, 0.2292, 14, true)
        ->setAlignment(Qt::AlignRight);
    head.add<Line>(QStringLiteral("ppLine4"))->setGeometry(kLeft, 0.8125, 10.3715, 0.0104);
    label(head, QStringLiteral("ppLabel7"), QStringLiteral("Empresa:"), 0.9792, 0.8646, 0.625, 0.1354, 8, false, true)
        ->setAlignment(Qt::AlignRight);
    label(head, QStringLiteral("ppEmpresa"), header.company, 1.625, 0.8646, 5.0, 0.1354, 8, false, true);
    label(head, QStringLiteral("ppLabel4"), QStringLiteral("Data Base:"), 0.9792, 1.0313, 0.625, 0.1354, 8, false, true)
        ->setAlignment(Qt::AlignRight);
    label(head, QStringLiteral("ppDataBase"), header.periodStartText + QStringLiteral(" a ") + header.periodEndText,
          1.625, 1.0313, 2.5, 0.1354, 8, false, true);
    label(head, QStringLiteral("LblColunas"), QStringLiteral("Colunas: ") + set.caption, 4.2, 1.0313, 4.0, 0.1354, 8,
          false, true);
    auto* check = head.add<CheckBox>(QStringLiteral("myCheckBoxQuebrarObjetoCusto"));
    check->setGeometry(1.6042, 1.2187, 0.1146, 0.1563);
    check->setColor(Qt::black);
    check->setChecked(byCostObject);
    label(head, QStringLiteral("ppLabel46"), QStringLiteral("Quebrar por Objeto de Custo"), 1.7604, 1.2292, 2.0,
          0.1354, 8, false, true);
    auto* shape = head.add<Shape>(QStringLiteral("ppShape1"));
    shape->setGeometry(9.9063, 1.2083, 0.5729, 0.1979);
    shape->setFillColor(QColor(201, 201, 201));
    shape->setPen(QColor());
    label(head, QStringLiteral("ppLabel11"), QStringLiteral("CTB003"), 9.948, 1.2396, 0.5, 0.1667, 10, true);

    // Headings: each column says which period it holds.
    const double headingTop = 1.4063;
    head.add<Line>(QStringLiteral("LinhaTitulos"))->setGeometry(0, headingTop, kWidth, 0.0104);
    // Headings run half a point larger than the values but never above 7 pt: values at 5 pt get
    // headings at 5.5.
    const double headingPoints = std::min(7.0, valuePoints_ + 0.5);
    for (qsizetype c = 0; c < valueColumns; ++c) {
        const QString text = c < periods              ? set.headings.value(c)
                             : c == periods           ? QStringLiteral("Variação")
                                                      : QStringLiteral("Variação %");
        // Same left edge and width as the value objects in the detail band, so that right-aligned
        // headings stand over their figures.
        auto* h = label(head, QStringLiteral("Titulo%1").arg(c), text, captionWidth + double(c) * columnWidth,
                        headingTop + 0.02, columnWidth - 0.02, 0.38, headingPoints, true);
        h->setAlignment(Qt::AlignRight);
        h->setWordWrap(true);
    }
    head.add<Line>(QStringLiteral("LinhaTitulos2"))->setGeometry(0, headingTop + 0.41, kWidth, 0.0104);

    // One line per row: the caption, then a value per column.
    Band& detail = r.detail();
    detail.setHeight(kRowHeight);
    // The band and the caption both stretch, so a caption too long for its column wraps and makes
    // the row taller.
    detail.setStretch(true);
    auto* caption = detail.add<DBMemo>(QStringLiteral("Legenda"));
    caption->setDataField(QStringLiteral("Colunas"), QStringLiteral("CAPTION"));
    caption->setGeometry(0.03, 0.01, captionWidth - 0.06, kRowHeight - 0.01);
    caption->setFont(QStringLiteral("Arial"), 7);
    caption->setWordWrap(true);
    caption->setStretch(true);
    std::vector<DBText*> values;
    for (qsizetype c = 0; c < valueColumns; ++c) {
        auto* v = detail.add<DBText>(QStringLiteral("Valor%1").arg(c));
        v->setDataField(QStringLiteral("Colunas"), QStringLiteral("V%1").arg(c));
        v->setGeometry(captionWidth + double(c) * columnWidth, 0.01, columnWidth - 0.02, kRowHeight - 0.01);
        v->setFont(QStringLiteral("Arial"), valuePoints_);
        v->setAlignment(Qt::AlignRight);
        values.push_back(v);
    }
    auto* rule = detail.add<Line>(QStringLiteral("LinhaSecao"));
    rule->setGeometry(0, 0, kWidth, 0.0104);
    // Statement titles and group headings print through objects of their
    // own, which the preview's outline lists.
    auto* section = detail.add<DBText>(QStringLiteral("TituloSecao"));
    section->setDataField(QStringLiteral("Colunas"), QStringLiteral("CAPTION"));
    section->setGeometry(0.03, 0.01, kWidth - 0.06, kRowHeight - 0.01);
    section->setFont(QStringLiteral("Arial"), 8, true);
    auto* heading = detail.add<DBText>(QStringLiteral("TituloGrupo"));
    heading->setDataField(QStringLiteral("Colunas"), QStringLiteral("CAPTION"));
    heading->setGeometry(0.03, 0.01, kWidth - 0.06, kRowHeight - 0.01);
    heading->setFont(QStringLiteral("Arial"), 7, true);
    r.setOutlineEntries({{QStringLiteral("TituloSecao"), 0, {}, false}, {QStringLiteral("TituloGrupo"), 1, {}, false}});
    // Copied into a local so that the callback holds the value itself and not this object.
    const double valuePoints = valuePoints_;
    MemoryCursor* cursor = rows_.get();
    // Runs before each detail band is printed, with the cursor on that row. The captures are
    // copies because the constructor's locals are gone by then. The same objects serve every row,
    // so each property is set in both directions; otherwise the bold of a total or the grey of a
    // share would carry over to the rows after it.
    detail.setBeforePrint([caption, values, rule, section, heading, cursor, valuePoints](Band&) {
        const int style = cursor->value(QStringLiteral("STYLE")).toInt();
        // Space rows keep the caption visible; it is empty, and the band still takes its height.
        caption->setVisible(style != Section && style != Heading);
        section->setVisible(style == Section);
        heading->setVisible(style == Heading);
        caption->setFont(QStringLiteral("Arial"), 7, style == Bold, style == Share);
        caption->setTextColor(style == Share ? QColor(96, 96, 96) : QColor(Qt::black));
        for (DBText* v : values) {
            v->setFont(QStringLiteral("Arial"), valuePoints, style == Bold, style == Share);
            v->setTextColor(style == Share ? QColor(96, 96, 96) : QColor(Qt::black));
        }
        // The rule lies along the top of the band and sets off the start of each statement.
        rule->setVisible(style == Section);
    });

    // Page footer: the single column's.
    Band& foot = r.pageFooter();
    foot.setHeight(0.1771);
    foot.add<Line>(QStringLiteral("ppLine7"))->setGeometry(kLeft, 0, 10.4028, 0.0104);
    label(foot, QStringLiteral("ppLabel21"), QStringLiteral("QUARNELL Software"), kLeft, 0.0208, 1.5, 0.1354, 8);
    label(foot, QStringLiteral("ppNomeUsuario"), header.user, 3.0625, 0.0208, 2.5, 0.1354, 8);
    label(foot, QStringLiteral("ppLabel22"), QStringLiteral("Emissão:"), 6.6772, 0.0208, 0.5, 0.1354, 8);
    // Date and page number are system variables, filled in by the report engine while printing and
    // not fixed at construction.
    auto* issued = foot.add<SystemVariable>(QStringLiteral("ppSystemVariable2"));
    issued->setVariable(SystemVariableType::PrintDateTime);
    issued->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    issued->setGeometry(7.1771, 0.0208, 1.2, 0.1354);
    issued->setFont(QStringLiteral("Arial"), 8);
    label(foot, QStringLiteral("ppLabel23"), QStringLiteral("Página:"), 9.948, 0.0208, 0.4, 0.1354, 8);
    auto* page = foot.add<SystemVariable>(QStringLiteral("ppSystemVariable1"));
    page->setVariable(SystemVariableType::PageNumber);
    page->setGeometry(10.3438, 0.0208, 0.15, 0.1354);
    page->setFont(QStringLiteral("Arial"), 8);
}

// Defined here, where Report and MemoryCursor are complete types, as a unique_ptr needs when it
// deletes what it holds.
IncomeColumnsReport::~IncomeColumnsReport() = default;

// Prints the rows fixed at construction and hands back the exporter's result. The device stays the
// caller's.
bool IncomeColumnsReport::writePdf(QIODevice* device) {
    PdfOptions options;
    options.title = QStringLiteral("Demonstrativo do Resultado do Exercício");
    return exportPdf(*report_, device, options);
}

// The report lives for this one call, so the caller has no report object to keep; the datasets in
// set must stay open until construction is done.
bool writeColumnsPdf(const ColumnSet& set, const HeaderValues& header, bool byCostObject, QIODevice* device) {
    IncomeColumnsReport report(set, header, byCostObject);
    return report.writePdf(device);
}

} // namespace talmo::income::layout
