/*
 * Puts labels, data fields and sums on report bands in one fixed look, and reads a prepared
 * document back as plain records of page, text and position. A test normally calls smallPage
 * first, since sizes passed to the add functions are plain numbers in the report's unit. After
 * generation, seen collects what one object printed, and texts or pagesOf reduce that to a list
 * that can be compared in one line.
 */
#pragma once
// Small builders for report templates in tests.
#include "report/data_cursor.h"
#include "report/prepared_document.h"
#include "report/report_generator.h"
#include "report/report_template.h"

#include <QStringList>
#include <vector>

namespace talmo::report::test {

inline Label* addLabel(Band& band, const QString& name, const QString& text, double left, double top,
                       double width = 1.0, double height = 0.15) {
    auto* l = band.add<Label>(name);
    l->setText(text);
    l->setGeometry(left, top, width, height);
    l->setFont(QStringLiteral("Arial"), 8);
    return l;
}

inline DBText* addField(Band& band, const QString& name, const QString& pipeline, const QString& field, double left,
                        double top, double width = 1.0, const QString& format = {}) {
    auto* t = band.add<DBText>(name);
    t->setDataField(pipeline, field);
    t->setGeometry(left, top, width, 0.15);
    t->setDisplayFormat(format);
    t->setFont(QStringLiteral("Arial"), 8);
    return t;
}

// Without a reset group the sum runs on over the whole list; with one it starts again for each
// group.
inline DBCalc* addSum(Band& band, const QString& name, const QString& pipeline, const QString& field, double left,
                      double top, Group* reset = nullptr) {
    auto* c = band.add<DBCalc>(name);
    c->setDataField(pipeline, field);
    c->setGeometry(left, top, 1.0, 0.15);
    c->setDisplayFormat(QStringLiteral("##,#0.00"));
    c->setResetGroup(reset);
    c->setFont(QStringLiteral("Arial"), 8, true);
    return c;
}

// A report on a small custom page (inches) with equal margins.
inline void smallPage(Report& r, double width, double height, double margin = 0.25) {
    r.setUnit(Unit::Inch);
    r.page().paper = PaperSize::Custom;
    r.page().paperSize = QSizeF(width, height);
    r.page().orientation = Orientation::Portrait;
    r.setMargins(margin, margin, margin, margin);
    // A fixed time keeps printed dates the same on every run.
    r.setPrintDateTime(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)));
}

struct Seen {
    // Counted from 0, unlike the printed page number.
    int page;
    QString text;
    double left;
    double top;
    double height;
};

// Every text the object printed, with page and position in inches.
inline std::vector<Seen> seen(const PreparedDocument& doc, const QString& name) {
    std::vector<Seen> out;
    for (const auto& h : doc.find(name)) {
        // A line is placed by its two end points, so a horizontal rule comes back with height 0.
        // toUnit gives the report's own unit, so a millimetre report yields millimetres.
        const QRectF r =
            doc.toUnit(h.command->kind == DrawCommand::Line ? QRectF(h.command->line.p1(), h.command->line.p2())
                                                            : h.command->rect);
        out.push_back({h.page, h.text, r.left(), r.top(), r.height()});
    }
    return out;
}

inline QStringList texts(const std::vector<Seen>& s) {
    QStringList out;
    for (const auto& x : s)
        out << x.text;
    return out;
}

inline std::vector<int> pagesOf(const std::vector<Seen>& s) {
    std::vector<int> out;
    for (const auto& x : s)
        out.push_back(x.page);
    return out;
}

} // namespace talmo::report::test
