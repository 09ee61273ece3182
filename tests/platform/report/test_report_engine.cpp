// Generation checked on the prepared document: texts, pages and positions.
#include "report_test_util.h"

#include <gtest/gtest.h>

using namespace talmo::report;
using namespace talmo::report::test;

namespace {

// A little more than one dot at 720 dots to the inch, and far below the height of the bands
// compared here.
constexpr double kTol = 0.002; // inches

// Rows 1..n: GRP from the given group sizes (A, B, C...), VAL = row number.
MemoryCursor groupedRows(const std::vector<int>& sizes) {
    MemoryCursor c({QStringLiteral("GRP"), QStringLiteral("VAL")});
    // Counts on through all groups, so sizes 2, 20, 1 give A the values 1 and 2, B the values 3 to
    // 22 and C the value 23. A size of 0 adds no rows but still uses up its letter.
    int row = 0;
    for (size_t g = 0; g < sizes.size(); ++g)
        for (int i = 0; i < sizes[g]; ++i)
            c.addRow({QString(QChar(u'A' + int(g))), double(++row)});
    return c;
}

// Page 8.5 x 4 in, margins 0.25, header 0.5, footer 0.25: the body holds
// eleven bands of 0.25 in.
struct GroupedReport {
    // The report is given the address of data and the sum that of the group, so the struct has to
    // stay where it was built.
    Report r;
    MemoryCursor data;
    Group* group = nullptr;

    explicit GroupedReport(const std::vector<int>& sizes) : data(groupedRows(sizes)) {
        smallPage(r, 8.5, 4);
        r.addPipeline("P", &data);
        r.setPipeline("P");
        r.pageHeader().setHeight(0.5);
        addLabel(r.pageHeader(), "title", "Lista", 0, 0);
        r.pageFooter().setHeight(0.25);
        r.pageFooter().add<SystemVariable>("pageNo")->setVariable(SystemVariableType::PageNumber);
        group = &r.addGroup("byGrp");
        // The column is called GRP: field names are matched without regard to case.
        group->setBreakField("P", "grp");
        group->header().setHeight(0.25);
        addField(group->header(), "hdrGrp", "P", "GRP", 0, 0);
        group->footer().setHeight(0.25);
        addField(group->footer(), "ftrGrp", "P", "GRP", 0, 0);
        // Starts again with each group, while the total in the summary has no reset group and
        // covers all rows.
        addSum(group->footer(), "grpSum", "P", "VAL", 2, 0, group);
        r.detail().setHeight(0.25);
        addField(r.detail(), "detVal", "P", "VAL", 2, 0, 1, "##,#0.00");
        r.summary().setHeight(0.25);
        addSum(r.summary(), "total", "P", "VAL", 2, 0);
    }
};

TEST(Groups, BreaksSumsAndHeadersReprintedOnFollowingPages) {
    // Page 1 holds A in four slots, then B's header and rows 3 to 8. Page 2 holds the header again
    // and rows 9 to 18. Page 3 holds the header, rows 19 to 22, B's footer, all of C and the
    // summary.
    GroupedReport g({2, 20, 1});
    auto doc = generateReport(g.r);
    ASSERT_EQ(doc->pageCount(), 3);

    // B's header opens on page 1 and is printed again on top of pages 2 and 3.
    const auto headers = seen(*doc, "hdrGrp");
    EXPECT_EQ(texts(headers), QStringList({"A", "B", "B", "B", "C"}));
    EXPECT_EQ(pagesOf(headers), (std::vector<int>{0, 0, 1, 2, 2}));
    // The body starts below the 0.25 margin and the 0.5 header, and the first row follows one band
    // further down, at 1.0.
    EXPECT_NEAR(headers[2].top, 0.75, kTol);

    // Page 2 continues with row 7 right below the reprinted header.
    const auto details = seen(*doc, "detVal");
    ASSERT_EQ(details.size(), 23u);
    // Index 8 is row 9, the first row on page 2; index 7 is row 8, the last one on page 1.
    EXPECT_EQ(details[8].text, "9,00");
    EXPECT_EQ(details[8].page, 1);
    EXPECT_NEAR(details[8].top, 1.0, kTol);
    EXPECT_EQ(details[7].page, 0);

    // Footers show the group that ended, with its own sum.
    EXPECT_EQ(texts(seen(*doc, "ftrGrp")), QStringList({"A", "B", "C"}));
    // A is 1 + 2, B is the sum of 3 to 22, C is 23 alone, and together they make 276. The page
    // break inside B must not restart its sum.
    EXPECT_EQ(texts(seen(*doc, "grpSum")), QStringList({"3,00", "250,00", "23,00"}));
    EXPECT_EQ(texts(seen(*doc, "total")), QStringList({"276,00"}));
    EXPECT_EQ(texts(seen(*doc, "pageNo")), QStringList({"1", "2", "3"}));
}

TEST(Groups, HeaderNotReprintedWhenSwitchedOffAndNeverLeftAlone) {
    GroupedReport g({9, 5});
    g.group->setReprintHeader(false);
    auto doc = generateReport(g.r);
    // A: header + 9 rows + footer = 11 slots fill page 1; B's header would
    // be the last band of no page; page 2 starts with it.
    const auto headers = seen(*doc, "hdrGrp");
    EXPECT_EQ(texts(headers), QStringList({"A", "B"}));
    EXPECT_EQ(pagesOf(headers), (std::vector<int>{0, 1}));

    GroupedReport h({2, 8, 3});
    h.group->setReprintHeader(false);
    auto doc2 = generateReport(h.r);
    // Page 1: A (4 slots) + header B + 6 rows; the 7th row of B goes on to
    // page 2 with no header before it.
    const auto d = seen(*doc2, "detVal");
    // Index 8 is row 9, the seventh of B. It stands at the very top of the body, 0.75, where a
    // reprinted header would have pushed it to 1.0.
    EXPECT_EQ(d[8].page, 1);
    EXPECT_NEAR(d[8].top, 0.75, kTol);
    // A header with room for itself but not for one line moves on.
    GroupedReport k({8});
    k.r.detail().setHeight(0.25);
    auto doc3 = generateReport(k.r);
    // One header, eight rows, the footer and the summary are exactly eleven slots, so a page
    // filled to its last slot must not start another.
    EXPECT_EQ(doc3->pageCount(), 1);
}

TEST(Groups, KeepTogetherMovesAGroupThatFitsOnAPageToTheNext) {
    GroupedReport loose({4, 5});
    auto a = generateReport(loose.r);
    // A takes six slots, which leaves room for B's header and four of its rows. The fifth row goes
    // to page 2 under a reprinted header, hence three headers for two groups.
    EXPECT_EQ(pagesOf(seen(*a, "hdrGrp")), (std::vector<int>{0, 0, 1}));

    GroupedReport kept({4, 5});
    kept.group->setKeepTogether(true);
    auto b = generateReport(kept.r);
    // A takes 6 slots; B needs 7 and moves to page 2 whole.
    EXPECT_EQ(pagesOf(seen(*b, "hdrGrp")), (std::vector<int>{0, 1}));
    EXPECT_EQ(pagesOf(seen(*b, "ftrGrp")), (std::vector<int>{0, 1}));

    // A group longer than a page just starts where it is.
    GroupedReport big({4, 30});
    big.group->setKeepTogether(true);
    auto c = generateReport(big.r);
    // B needs 32 slots and a page has eleven, so moving it would not keep it whole. Its header
    // stays on page 1, right after A.
    EXPECT_EQ(pagesOf(seen(*c, "hdrGrp"))[1], 0);
}

TEST(Groups, GroupWithoutBreakFieldEnclosesTheWholeList) {
    GroupedReport g({3, 3});
    // The rows still change from A to B, but the group does not react. The header therefore shows
    // the first row, the footer the last, and the sum runs from 1 to 6.
    g.group->setBreakField(QString(), "GRP"); // no pipeline: never breaks
    auto doc = generateReport(g.r);
    EXPECT_EQ(texts(seen(*doc, "hdrGrp")), QStringList({"A"}));
    EXPECT_EQ(texts(seen(*doc, "ftrGrp")), QStringList({"B"})); // last row
    EXPECT_EQ(texts(seen(*doc, "grpSum")), QStringList({"21,00"}));
}

// A one-row main report whose group footer holds two child reports, the
// second stacked below the first.
struct StackedReport {
    // Three separate lists feed the report: main drives the outer body, and the other two each
    // drive a child report.
    Report r;
    MemoryCursor main{{"ID"}, {{1}}};
    MemoryCursor families{{"NAME", "QTY"}};
    MemoryCursor expenses{{"ACCOUNT", "AMOUNT"}};
    Group* mainGroup = nullptr;
    SubReport* fam = nullptr;
    SubReport* exp = nullptr;

    StackedReport(int familyRows, int expenseRows) {
        smallPage(r, 8.5, 6);
        // The quantities are 1, 0, 3 and so on: the second row is zero so that blank-when-zero has
        // something to hide.
        for (int i = 0; i < familyRows; ++i)
            families.addRow({QStringLiteral("fam%1").arg(i + 1), i == 1 ? 0.0 : double(i + 1)});
        for (int i = 0; i < expenseRows; ++i)
            expenses.addRow({QStringLiteral("acc%1").arg(i + 1), 10.0});
        r.addPipeline("main", &main);
        r.addPipeline("fam", &families);
        r.addPipeline("exp", &expenses);
        r.setPipeline("main");
        r.pageFooter().setHeight(0.25);
        r.pageFooter().add<SystemVariable>("pageNo")->setVariable(SystemVariableType::PageNumber);
        // Without a break field this group encloses the whole report. Its header comes again on a
        // following page even when the page break happens inside a child report in its footer.
        mainGroup = &r.addGroup("g2");
        mainGroup->header().setHeight(0.0625);
        auto* rule = mainGroup->header().add<Line>("rule");
        rule->setGeometry(0, 0, 8, 0.05);
        r.detail().setHeight(1.0);
        addLabel(r.detail(), "mainText", "Bloco", 0, 0.1);
        Band& f = mainGroup->footer();
        f.setHeight(0.5);
        // The footer is only 0.5 in high in the template and must grow to hold the child reports.
        f.setStretch(true);
        fam = f.addSubReport("famSub");
        fam->setGeometry(0, 0.0417, 8, 0.2);
        exp = f.addSubReport("expSub");
        exp->setGeometry(0, 0.3021, 8, 0.2);
        // Moves down by as much as fam grows, so the distance between the two boxes in the
        // template stays the same.
        exp->setShiftRelativeTo(fam);
        addLabel(f, "afterSubs", "Fim", 0, 0.35);

        ReportBody& fb = fam->child();
        fb.setPipeline("fam");
        // No break field here either: the group serves to print the list's heading and repeat it
        // after a page break.
        Group& fg = fb.addGroup("famGroup");
        fg.header().setHeight(0.25);
        addLabel(fg.header(), "famTitle", "FAMILIAS", 0, 0);
        fb.detail().setHeight(0.15);
        addField(fb.detail(), "famName", "fam", "NAME", 0, 0);
        auto* qty = addField(fb.detail(), "famQty", "fam", "QTY", 2, 0, 1, "##,#0");
        qty->setBlankWhenZero(true);
        fb.summary().setHeight(0.2);
        // The reset group belongs to the outer report, not to the child's own body, so the sum
        // runs over the child's whole list.
        addSum(fb.summary(), "famTotal", "fam", "QTY", 2, 0, mainGroup);

        ReportBody& eb = exp->child();
        eb.setPipeline("exp");
        Group& eg = eb.addGroup("expGroup");
        eg.header().setHeight(0.3);
        addLabel(eg.header(), "expTitle", "DESPESAS", 0, 0);
        eb.detail().setHeight(0.125);
        addField(eb.detail(), "expAcc", "exp", "ACCOUNT", 0, 0);
        eb.summary().setHeight(0.2);
        addSum(eb.summary(), "expTotal", "exp", "AMOUNT", 2, 0, mainGroup);
    }
};

TEST(SubReports, SecondChildStacksBelowTheFirstAndCarriesOnAcrossPages) {
    StackedReport s(3, 40);
    auto doc = generateReport(s.r);
    // Family list: title 0.25 + 3 x 0.15 + summary 0.2 = 0.9 in, starting
    // 0.0417 into the footer band that follows the 1 in detail.
    const double footerTop = 0.25 + 0.0625 + 1.0;
    const auto famTitle = seen(*doc, "famTitle");
    ASSERT_EQ(famTitle.size(), 1u);
    EXPECT_NEAR(famTitle[0].top, footerTop + 0.0417, kTol);
    // The first box ends at 0.2417 and the second starts at 0.3021, so 0.0604 in must remain
    // between the lists. With the family title at 1.3542 the expense title comes to about 2.3146.
    const double gap = 0.3021 - (0.0417 + 0.2);
    const auto expTitle = seen(*doc, "expTitle");
    ASSERT_GE(expTitle.size(), 2u);
    EXPECT_NEAR(expTitle[0].top, famTitle[0].top + 0.9 + gap, kTol);

    // Blank when zero, sums over the whole list (reset only by the outer group).
    EXPECT_EQ(texts(seen(*doc, "famQty")), QStringList({"1", "3"}));
    EXPECT_EQ(texts(seen(*doc, "famTotal")), QStringList({"4,00"}));
    // 40 rows of 10 each; the sum carries on over the page break.
    EXPECT_EQ(texts(seen(*doc, "expTotal")), QStringList({"400,00"}));

    // Page 2 opens with the main group's rule and the expense headings again,
    // then carries on with the next account.
    EXPECT_EQ(expTitle[1].page, 1);
    EXPECT_NEAR(expTitle[1].top, 0.25 + 0.0625, kTol);
    const auto rules = seen(*doc, "rule");
    EXPECT_EQ(pagesOf(rules), (std::vector<int>{0, 1}));
    const auto acc = seen(*doc, "expAcc");
    ASSERT_EQ(acc.size(), 40u);
    int firstOnPage2 = -1;
    for (size_t i = 0; i < acc.size(); ++i)
        if (acc[i].page == 1 && firstOnPage2 < 0)
            firstOnPage2 = int(i);
    // Rejects -1, no account on page 2, as well as 0, which would mean that the list had not
    // started on page 1.
    ASSERT_GT(firstOnPage2, 0);
    // Margin 0.25, rule band 0.0625 and the repeated heading of 0.3 put the account at 0.6125.
    EXPECT_NEAR(acc[size_t(firstOnPage2)].top, 0.25 + 0.0625 + 0.3, kTol);
    // Nothing runs into the footer.
    for (const auto& a : acc)
        EXPECT_LE(a.top + 0.125, 6 - 0.25 - 0.25 + kTol);

    // The object below the child reports follows the second one.
    const auto after = seen(*doc, "afterSubs");
    ASSERT_EQ(after.size(), 1u);
    const auto total = seen(*doc, "expTotal");
    // The summary band is 0.2 in high, so the label stands right at the end of the expense list,
    // although its template position of 0.35 lies inside that child's box.
    EXPECT_NEAR(after[0].top, total[0].top + 0.2, kTol);
}

TEST(SubReports, ReadOnlyPipelinesRestartSoASecondGenerationMatchesTheFirst) {
    StackedReport s(3, 40);
    // The main detail reads the expense list's current row without walking it.
    addField(s.r.detail(), "firstAccount", "exp", "ACCOUNT", 3, 0.1);
    auto a = generateReport(s.r);
    // The first run has walked the expense list to its end. Unless the list is set back to its
    // start, the detail here could not read acc1 again.
    auto b = generateReport(s.r);
    EXPECT_EQ(texts(seen(*a, "firstAccount")), QStringList({"acc1"}));
    ASSERT_EQ(a->pageCount(), b->pageCount());
    for (int i = 0; i < a->pageCount(); ++i)
        EXPECT_EQ(a->pageTexts(i), b->pageTexts(i));
}

TEST(SubReports, HiddenChildTakesNoSpace) {
    StackedReport s(3, 2);
    s.fam->setVisible(false);
    auto doc = generateReport(s.r);
    EXPECT_TRUE(seen(*doc, "famTitle").empty());
    // A hidden child neither pushes the second one down nor pulls it up: the expense list stands
    // at its template position, 0.3021 into the footer.
    EXPECT_NEAR(seen(*doc, "expTitle")[0].top, 0.25 + 0.0625 + 1.0 + 0.3021, kTol);
}

TEST(Bands, MemoStretchesTheBandAndShiftsObjectsBelowIt) {
    Report r;
    smallPage(r, 8.5, 11);
    // Each x is replaced by a word and a blank, which makes a text of forty words between two
    // short ones.
    MemoryCursor rows({"TXT"}, {{QString("curto")}, {QString(40, u'x').replace(u'x', "palavra ")}, {QString("fim")}});
    r.addPipeline("P", &rows);
    r.setPipeline("P");
    r.detail().setHeight(0.2);
    r.detail().setStretch(true);
    auto* memo = r.detail().add<DBMemo>("memo");
    memo->setDataField("P", "TXT");
    memo->setGeometry(0, 0, 1.5, 0.15);
    memo->setFont("Arial", 8);
    auto* below = addLabel(r.detail(), "below", "abaixo", 3, 0.16);
    // Ties the label to the memo's growth; its template position is only 0.01 in below the memo's
    // box.
    below->setShiftRelativeTo(memo);
    auto doc = generateReport(r);

    const auto m = seen(*doc, "memo");
    ASSERT_EQ(m.size(), 3u);
    EXPECT_NEAR(m[0].height, 0.15, kTol);
    EXPECT_GT(m[1].height, 0.15 * 10); // forty words in 1.5 in at 8 pt wrap onto many lines
    // The first memo does not grow, so its band keeps 0.2 in even though the label's box would
    // reach to 0.31.
    EXPECT_NEAR(m[1].top, 0.25 + 0.2, kTol);
    // The memo's extra height has to appear twice: in the place of the next row and in the label
    // beside the long text.
    const double grown = m[1].height - 0.15;
    EXPECT_NEAR(m[2].top, m[1].top + 0.2 + grown, kTol);
    const auto b = seen(*doc, "below");
    EXPECT_NEAR(b[1].top, m[1].top + 0.16 + grown, kTol);
    EXPECT_NEAR(b[0].top, m[0].top + 0.16, kTol);
}

TEST(Bands, EverySecondDetailLineIsShaded) {
    GroupedReport g({5});
    // The shading is recorded under the band's name, so the band needs one to be found below.
    g.r.detail().setName("det");
    g.r.detail().setAlternateShading(true, QColor(Qt::lightGray));
    auto doc = generateReport(g.r);
    const auto shades = doc->find("det");
    // Counting starts with a plain line, so of five rows the second and fourth are shaded.
    ASSERT_EQ(shades.size(), 2u);
    const auto rows = seen(*doc, "detVal");
    EXPECT_NEAR(doc->toUnit(shades[0].command->rect.top()), rows[1].top, kTol);
    EXPECT_NEAR(doc->toUnit(shades[1].command->rect.top()), rows[3].top, kTol);
    // The shading spans the printable width, 8.5 less two margins of 0.25, and not just the field.
    EXPECT_NEAR(doc->toUnit(shades[0].command->rect.width()), 8.0, kTol);
    EXPECT_EQ(shades[0].command->fill, QColor(Qt::lightGray));
}

TEST(Variables, PageNumbersCountsAndPrintDate) {
    // With the header repeated, pages 1 and 2 take ten rows each and page 3 the last seven, the
    // group footer and the summary.
    GroupedReport g({27});
    auto* nofm = g.r.pageFooter().add<SystemVariable>("nofm");
    nofm->setVariable(SystemVariableType::PageNofM);
    nofm->setLeft(3);
    auto* when = g.r.pageFooter().add<SystemVariable>("when");
    when->setVariable(SystemVariableType::PrintDateTime);
    when->setDisplayFormat("dd/mm/yyyy hh:nn");
    when->setLeft(5);
    EXPECT_TRUE(g.r.needsPageCount());

    ReportGenerator gen(g.r);
    ASSERT_TRUE(gen.step());
    // With "of M" nothing is shown before the count is known.
    EXPECT_EQ(gen.document().readyPageCount(), 0);
    gen.run();
    const PreparedDocument& doc = gen.document();
    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(doc.readyPageCount(), 3);
    EXPECT_EQ(texts(seen(doc, "nofm")), QStringList({"Página 1 de 3", "Página 2 de 3", "Página 3 de 3"}));
    EXPECT_EQ(texts(seen(doc, "when")), QStringList({"07/03/2024 14:05", "07/03/2024 14:05", "07/03/2024 14:05"}));
    // The footer sits at the bottom of the page.
    EXPECT_NEAR(seen(doc, "when")[0].top, 4 - 0.25 - 0.25, kTol);
}

TEST(Generation, FirstPageIsReadyBeforeTheLastAndCanBeCancelled) {
    GroupedReport g({200});
    ReportGenerator gen(g.r);
    std::vector<int> progress;
    gen.setProgress([&](int pages) { progress.push_back(pages); });
    ASSERT_TRUE(gen.step());
    // This report prints page numbers but no total, so a page is ready as soon as it is laid out.
    EXPECT_EQ(gen.document().readyPageCount(), 1);
    EXPECT_FALSE(gen.isFinished());
    EXPECT_EQ(gen.document().pageTexts(0).first(), "Lista");
    ASSERT_TRUE(gen.step());
    gen.cancel();
    // After a cancel a step does nothing and returns false, and the progress list stays at two
    // entries.
    EXPECT_FALSE(gen.step());
    EXPECT_TRUE(gen.isCancelled());
    EXPECT_TRUE(gen.document().wasCancelled());
    EXPECT_EQ(progress, (std::vector<int>{1, 2}));

    int calls = 0;
    // The callback returns false on its third call. It is called once the page is laid out, so the
    // third page stays in the document.
    auto doc = generateReport(g.r, [&](int) { return ++calls < 3; });
    EXPECT_EQ(doc->pageCount(), 3);
    EXPECT_TRUE(doc->wasCancelled());
}

TEST(Events, BeforePrintChangesVisibilityPositionTextAndHeight) {
    GroupedReport g({3});
    auto* caption = addLabel(g.r.pageHeader(), "caption", "-", 2, 0);
    // Runs before the page header is printed, so the text set here appears already on page 1.
    g.r.setBeforePrint([&](Report& r) { r.object<Label>("caption")->setText("Empresa X"); });
    // Hide the value of row 2, move the value of row 3 to the right.
    g.r.findObject("detVal")->setBeforePrint([&](ReportObject& o) {
        // While the handler runs, the cursor stands on the row about to be printed.
        const double v = g.data.value("VAL").toDouble();
        // Both settings are made for each row because they stay on the object: without the true
        // case, row 3 would remain hidden after row 2.
        o.setVisible(v != 2);
        o.setLeft(v == 3 ? 4.0 : 2.0);
    });
    g.group->footer().setName("ftr");
    // The height is read after this handler has run, so the change moves the bands that follow.
    g.r.findBand("ftr")->setBeforePrint([](Band& b) { b.setHeight(0.5); });
    auto doc = generateReport(g.r);

    EXPECT_EQ(texts(seen(*doc, "caption")), QStringList({"Empresa X"}));
    EXPECT_EQ(caption->text(), "Empresa X");
    const auto d = seen(*doc, "detVal");
    // A hidden object leaves no command, so row 2 is missing from the list and index 1 is row 3.
    EXPECT_EQ(texts(d), QStringList({"1,00", "3,00"}));
    EXPECT_NEAR(d[0].left, 0.25 + 2.0, kTol);
    EXPECT_NEAR(d[1].left, 0.25 + 4.0, kTol);
    // The footer took 0.5 in: the summary follows it.
    const auto f = seen(*doc, "ftrGrp");
    EXPECT_NEAR(seen(*doc, "total")[0].top, f[0].top + 0.5, kTol);
    // Settings made by events stay on the objects.
    EXPECT_DOUBLE_EQ(g.r.findObject("detVal")->left(), 4.0);
}

TEST(Objects, LinesShapesPicturesAndCheckBoxesBecomeCommandsInTheirBoxes) {
    Report r;
    smallPage(r, 11, 8.5);
    Band& h = r.pageHeader();
    h.setHeight(1.4);
    auto* rule = h.add<Line>("rule");
    rule->setGeometry(0.1042, 0.8125, 10.3715, 0.05);
    rule->setWeight(1.5);
    auto* vert = h.add<Line>("vert");
    // Taller than the 1.4 in header; the checks below expect its full length of 1.4792, not cut at
    // the band's edge.
    vert->setGeometry(2.5, 0, 0.02, 1.4792);
    vert->setPosition(LinePosition::Left);
    vert->setStyle(LineStyle::Dotted);
    auto* box = h.add<Shape>("box");
    box->setGeometry(9.9063, 1.2083, 0.5729, 0.1979);
    box->setFillColor(QColor(201, 201, 201));
    box->setPen(QColor(), 0);
    auto* logo = h.add<Image>("logo");
    logo->setGeometry(0.1042, 0, 2.0417, 0.8021);
    QImage pic(40, 10, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    logo->setPicture(pic);
    auto* check = h.add<CheckBox>("check");
    check->setGeometry(1.6042, 1.2187, 0.1146, 0.1563);
    check->setChecked(true);
    // Has a box but no picture, and must therefore leave no command.
    auto* empty = h.add<Image>("noLogo");
    empty->setGeometry(3, 0, 1, 1);
    auto doc = generateReport(r);

    // The list returned by find is gone after this statement, but its entries point to commands
    // held by the document, so the reference is good as long as doc lives.
    const DrawCommand& l = *doc->find("rule")[0].command;
    EXPECT_EQ(l.kind, DrawCommand::Line);
    EXPECT_NEAR(doc->toUnit(l.line.x1()), 0.25 + 0.1042, kTol);
    EXPECT_NEAR(doc->toUnit(l.line.length()), 10.3715, kTol);
    // The line runs half its 1.5 pt weight below the top edge, so the stroke stays inside the box.
    EXPECT_NEAR(doc->toUnit(l.line.y1()), 0.25 + 0.8125 + 0.75 / 72, kTol); // along the top edge, inside the box
    EXPECT_NEAR(l.penWidth, 15, 1e-9);                                      // 1.5 pt in dots
    const DrawCommand& v = *doc->find("vert")[0].command;
    EXPECT_DOUBLE_EQ(v.line.x1(), v.line.x2());
    EXPECT_NEAR(doc->toUnit(v.line.length()), 1.4792, kTol);
    EXPECT_EQ(LineStyle(v.lineStyle), LineStyle::Dotted);
    const DrawCommand& b = *doc->find("box")[0].command;
    EXPECT_EQ(b.kind, DrawCommand::Rect);
    EXPECT_EQ(b.fill, QColor(201, 201, 201));
    EXPECT_EQ(b.penWidth, 0);
    EXPECT_NEAR(doc->toUnit(b.rect.width()), 0.5729, kTol);
    const DrawCommand& img = *doc->find("logo")[0].command;
    EXPECT_EQ(img.kind, DrawCommand::Picture);
    EXPECT_EQ(img.imageMode, 0); // stretched to the box
    EXPECT_NEAR(doc->toUnit(img.rect.height()), 0.8021, kTol);
    const DrawCommand& c = *doc->find("check")[0].command;
    EXPECT_EQ(c.kind, DrawCommand::Check);
    EXPECT_TRUE(c.checked);
    EXPECT_TRUE(doc->find("noLogo").empty());
}

TEST(Template, ObjectsBandsAndGroupsFoundByNameInChildReports) {
    StackedReport s(1, 1);
    s.r.detail().setName("ppDetailBand1");
    s.exp->child().detail().setName("ppDetailBand2");
    // Names are matched without regard to case, and the search goes down into the child reports.
    EXPECT_EQ(s.r.findObject("EXPACC")->name(), "expAcc");
    EXPECT_EQ(s.r.object<DBCalc>("famTotal")->resetGroup(), s.mainGroup);
    // The name exists but belongs to a sum, so asking for it as a label gives null and not a
    // wrongly typed pointer.
    EXPECT_EQ(s.r.object<Label>("famTotal"), nullptr);
    EXPECT_EQ(s.r.findBand("ppDetailBand2"), &s.exp->child().detail());
    // A group knows the body it belongs to, here the child's and not the outer report's.
    EXPECT_EQ(s.r.findGroup("expGroup")->body(), &s.exp->child());
    EXPECT_EQ(s.r.findObject("nothing"), nullptr);
}

TEST(Template, PaperOrientationAndUnits) {
    Report r;
    r.setPaper(PaperSize::Letter, Orientation::Landscape);
    EXPECT_NEAR(r.orientedPaperSize().width(), 11.0, 1e-9);
    // No margins are set here, so the 0.5 in taken from the 11 in width comes from the default
    // ones.
    EXPECT_NEAR(r.printableWidth(), 10.5, 1e-9);

    Report a4;
    a4.setUnit(Unit::Millimetre);
    a4.setPaper(PaperSize::A4, Orientation::Portrait);
    a4.setMargins(6.35, 6.35, 6.35, 19.05);
    a4.detail().setHeight(3.704);
    // The label's height is left at the default 0.15, which counts as millimetres here; only its
    // left and top are checked.
    addLabel(a4.detail(), "x", "Relação", 107.95, 1.0, 85.461);
    auto doc = generateReport(a4);
    EXPECT_EQ(doc->unit(), Unit::Millimetre);
    const auto x = seen(*doc, "x");
    EXPECT_NEAR(x[0].left, 6.35 + 107.95, 1e-6);
    // The tolerance is far tighter than elsewhere: 7.35 mm is about 208.35 dots, so rounding to
    // whole dots would already fail.
    EXPECT_NEAR(x[0].top, 6.35 + 1.0, 1e-6);
    EXPECT_NEAR(doc->toUnit(doc->pageSize().height()), 297.0, 1e-6);
}

} // namespace
