/*
 * Builds small structural models through ReportDocument, paints their report tables with
 * ReportPainter, and compares the HTML against expected strings. The expected strings are
 * assembled from the document's own unit system, so they match whatever units it prefers. Each
 * test makes a fresh document and a Painter that pairs a layout with a painter. Footer notes build
 * up on that painter across calls within one test. The loadTables and loadCaseSummary tests run
 * once per row of their _data methods and read that row with QFETCH.
 */
#include "ReportTesting.h"
#include "TestMain.h"

// The rich text of the input and result tables, their footer notes, and the
// numbers of a simply supported beam under a central point load, which the
// edition prints scaled by the reciprocal of each kind's largest value.
class tst_Tables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, before any other slot, so installAnalysis has run before
    // beamResults calls d.analyse().
    void initTestCase() { installAnalysis(); }
    void nodeInputTable();
    void memberInputTable();
    void loadTables_data();
    void loadTables();
    void beamResults();
    void loadCaseSummary_data();
    void loadCaseSummary();
    void coverCounts();
    void coverValuesPastRange();
};

namespace {

// Every expected table starts with this tag; the tests append rows and then "</table>".
const QString begin = "<table cellspacing=\"1\" cellpadding=\"0\">";

// Formats a metre value in the preferred length units; callers add the unit name as a separate
// cell.
QString metres(const ReportDocument& d, double value)
{
    return d.document->unitSystem()->preferredStringFromSI(value, UnitSystem::Length, false);
}

// The layout is declared before the painter, so it is built first and is ready when the painter's
// initializer receives it.
struct Painter
{
    ReportLayoutRef layout;
    ReportPainter painter;
    // The chapter list is empty by default; the cover tests pass ChapterLoadCaseCover.
    Painter(ReportDocument& d, const QStringList& chapters = {})
        : layout(d.layout(chapters)), painter(layout, d.document->unitSystem(), {})
    {
    }
};

// The cells of each labelled row of a member result table, without their commas.
QList<QStringList> valueRows(const QString& html)
{
    QList<QStringList> rows;
    // Matches a row whose label cell holds one character and a space, as in "A ", which yields
    // "A". The lazy (.*?) stops at the row's own "</tr>". Blank label cells hold only a space, so
    // their rows do not match.
    QRegularExpressionMatchIterator row = QRegularExpression("<tr><td align=\"right\">(.) </td>(.*?)</tr>").globalMatch(html);
    while (row.hasNext()) {
        const QRegularExpressionMatch match = row.next();
        QStringList cells{match.captured(1)};
        // Value cells open with a space, and the capture stops before any comma, so " 1.25,"
        // yields "1.25". The label stays as the first entry of each list.
        QRegularExpressionMatchIterator cell = QRegularExpression("<td align=\"right\"> ([^<,]*),?</td>").globalMatch(match.captured(2));
        while (cell.hasNext())
            cells << cell.next().captured(1);
        rows << cells;
    }
    return rows;
}

} // namespace

void tst_Tables::nodeInputTable()
{
    ReportDocument d;
    const NodeRef node = d.node(1.5, -2.0, 0.0);
    Painter p(d);
    const QString m = d.document->unitSystem()->preferredUnits(UnitSystem::Length);
    const QString row = "<tr><td align=\"right\">%1</td><td align=\"right\"> %2</td><td align=\"left\"> %3</td></tr>";
    // Each coordinate row holds its label, the value in preferred length units, and the unit name
    // in a left-aligned cell.
    QCOMPARE(p.painter.nodeInputTable(node), begin + row.arg("X:", metres(d, 1.5), m) + row.arg("Y:", metres(d, -2.0), m)
                                                 + row.arg("Z:", metres(d, 0.0), m) + "</table>");
    // A second node table on the page adds no second note.
    p.painter.nodeInputTable(node);
    // Each footer entry has the form "symbols:description".
    QCOMPARE(p.painter.footers, QStringList{"X,Y,Z:Initial position"});
}

void tst_Tables::memberInputTable()
{
    ReportDocument d;
    const NodeRef b = d.node(4.0), a = d.node(0.0, 3.0);
    const MemberRef member = d.member(a, b);
    // bare runs from b to a and is built directly and appended to the model, not made through
    // d.member. Its table is expected to have no section type name.
    const MemberRef bare(VaroObject::make<Member>(b, a));
    d.document->structureModel()->appendObjects({bare});
    Painter p(d);
    const QSharedPointer<UnitSystem> units = d.document->unitSystem();
    const QString m = units->preferredUnits(UnitSystem::Length);
    const QString end = "<tr><td align=\"right\">%1 (</td><td align=\"right\"> %2,</td><td align=\"right\"> %3,</td>"
                        "<td align=\"right\"> %4</td><td align=\"left\"> ) %5</td></tr>";
    // End A is node a at (0, 3, 0) and end B is node b at (4, 0, 0), because member runs from a to
    // b.
    const QString ends = begin + end.arg("A", metres(d, 0), metres(d, 3), metres(d, 0), m)
                         + end.arg("B", metres(d, 4), metres(d, 0), metres(d, 0), m) + "</table>";
    const QString whole = begin + "<tr><td align=\"center\">%1 &nbsp; %2</td></tr>"
                                  "<tr><td align=\"center\">%3 : %4<br>%5</td></tr>"
                                  "<tr><td align=\"center\">%6</td></tr></table>";
    // x decides first: (0, 3) is node 1.
    const QString material = QString("Steel : E = %1, G = %2 %3")
                                 .arg(units->preferredStringFromSI(210e9, UnitSystem::YoungsModulus, false),
                                      units->preferredStringFromSI(81e9, UnitSystem::ShearModulus, false),
                                      units->preferredUnits(UnitSystem::YoungsModulus));
    // The member length is the 3-4-5 hypotenuse, sqrt(4² + 3²) = 5 m.
    const QString length = QString("L = %1 %2").arg(metres(d, 5.0), m);
    // The heading names the member in bold and then its node numbers. The middle line holds the
    // section's generic name with the size, the length, and the material on a second line.
    QCOMPARE(p.painter.memberInputTable(member),
             whole.arg("<b>Member # 1</b>", "(Nodes 1 - 2)", d.section->crossSection()->genericSizeName() + " (UB 203x133x25)",
                       length, material, ends));
    // Without a section type the middle line starts with the colon and ends at the break.
    QVERIFY(p.painter.memberInputTable(bare).contains(QString("<td align=\"center\"> : %1<br></td>").arg(length)));
}

void tst_Tables::loadTables_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<Load::PositionedForce>>("pairs");
    QTest::addColumn<QStringList>("forceRows");
    QTest::addColumn<QStringList>("positionRows");
    QTest::addColumn<QStringList>("footers");
    // With the load at 0, only B is expected: the distance 4 × (1 − 0) = 4 m to the far end.
    QTest::newRow("point at A") << "point" << QList<Load::PositionedForce>{{0.0, -1000}} << QStringList{"F"}
                                << QStringList{"B"} << QStringList{"F:Force", "A,B:Load position"};
    // At 1.0, only A is expected, at 4 × 1 = 4 m.
    QTest::newRow("point at B") << "point" << QList<Load::PositionedForce>{{1.0, -1000}} << QStringList{"F"}
                                << QStringList{"A"} << QStringList{"F:Force", "A,B:Load position"};
    // At mid-span both distances print: A = B = 4 × 0.5 = 2 m.
    QTest::newRow("torque") << "torque" << QList<Load::PositionedForce>{{0.5, 200}} << QStringList{"T"}
                            << QStringList{"A", "B"} << QStringList{"T:Torque", "A,B:Load position"};
    // From 0.25 to 0.75 on 4 m: A = 1 m, L = 2 m, B = 1 m, with one force row for each end.
    QTest::newRow("trapezoid") << "trapezoid" << QList<Load::PositionedForce>{{0.25, -500}, {0.75, -700}}
                               << QStringList{"FA", "FB"} << QStringList{"A", "L", "B"}
                               << QStringList{"F:Force", "A,B:Load position", "L:Load span"};
}

// On a 4 m member; positions print as distances A, L and B in metres.
void tst_Tables::loadTables()
{
    QFETCH(QString, kind);
    QFETCH(QList<Load::PositionedForce>, pairs);
    QFETCH(QStringList, forceRows);
    QFETCH(QStringList, positionRows);
    QFETCH(QStringList, footers);
    ReportDocument d;
    const MemberRef member = d.member(d.node(0.0), d.node(4.0));
    // Any kind other than "point" or "torque" builds a trapezoid load.
    const LoadRef load = kind == "point"    ? d.load<PointLoad>(member, pairs)
                         : kind == "torque" ? d.load<TorqueLoad>(member, pairs)
                                            : d.load<TrapezoidLoad>(member, pairs);
    Painter p(d);
    const QSharedPointer<UnitSystem> units = d.document->unitSystem();
    // The conversion follows the load type: the trapezoid's values are per length.
    const UnitSystem::Conversion conversion = kind == "point"    ? UnitSystem::LoadForce
                                              : kind == "torque" ? UnitSystem::LoadTorque
                                                                 : UnitSystem::LoadForcePerLength;
    const QString row = "<tr><td align=\"right\">%1</td><td align=\"right\"> %2</td><td align=\"left\"> %3</td></tr>";
    QString forces = begin;
    // The i-th force row takes the force of the i-th pair, so each row's data must give at least
    // as many pairs as force rows.
    for (int i = 0; i < forceRows.size(); ++i)
        forces += row.arg(forceRows[i], units->preferredStringFromSI(pairs[i].second, conversion, false),
                          units->preferredUnits(conversion));
    QCOMPARE(p.painter.loadForceInputTable(load), forces + "</table>");

    // For a one-pair load last equals first, so L is 0 and B is 4 × (1 − first).
    const double first = pairs.first().first, last = pairs.size() > 1 ? pairs.last().first : first;
    // Only the symbols listed in positionRows are looked up.
    const QMap<QString, double> distances{{"A", 4.0 * first}, {"L", 4.0 * (last - first)}, {"B", 4.0 * (1 - last)}};
    QString positions = begin;
    for (const QString& symbol : positionRows)
        positions += row.arg(symbol, metres(d, distances[symbol]), units->preferredUnits(UnitSystem::Length));
    QCOMPARE(p.painter.loadPositionInputTable(load), positions + "</table>");
    // The footers are compared as a whole list in order, so the trapezoid's "L:Load span" must
    // come after the position note.
    QCOMPARE(p.painter.footers, footers);
}

// A 1 m beam with P at mid-span. Every kind prints its value times ten
// preferred units over the kind's largest value: M = PL/4 at mid-span and
// PL/8 at the quarters; V = ±P/2; deflection PL³/48EI at mid-span and 11/16
// of it at the quarters.
void tst_Tables::beamResults()
{
    ReportDocument d;
    // A one-metre beam, loaded at mid-span with P = 1000 N.
    const QList<MemberRef> members = d.beam(1);
    d.load<PointLoad>(members[0], {{0.5, 1000.0}});
    const QSharedPointer<AnalysisResultCase> results = d.analyse();
    Painter p(d);
    const QSharedPointer<UnitSystem> units = d.document->unitSystem();
    // ten gives the SI value of ten preferred units of a kind, which is the largest value of that
    // kind as printed.
    const auto ten = [&](UnitSystem::Conversion c) { return units->convertPreferredToSI(10.0, c); };
    const auto text = [&](double v, UnitSystem::Conversion c) { return units->preferredStringFromSI(v, c, false); };
    // The expected quarter-point deflection is 11/16 of the larger of ten distance units and ten
    // rotation units, in SI.
    const double deflection = std::max(ten(UnitSystem::Distance), ten(UnitSystem::Rotation)) * 11 / 16;
    // The quarter-point moment PL/8 is half of the peak PL/4. The peak prints as ten, so the
    // quarters print as five.
    const double moment = ten(UnitSystem::BendingMoment) / 2;

    // The mid-span deflection that sets the scale is found by a peak search:
    // 1e-5 is its precision.
    const auto checkRow = [&](const QStringList& cells, const char* label, double d, double v, double m) {
        // The cells are the label, d, V and M.
        QCOMPARE(cells.size(), 4);
        QCOMPARE(cells[0], QString(label));
        const double shown = units->convertSIToPreferred(d, UnitSystem::Distance);
        // The tolerance is relative when |shown| > 1 and absolute 1e-5 below that. For shown =
        // 6.875 it is 6.875e-5.
        QVERIFY2(std::fabs(cells[1].toDouble() - shown) <= 1e-5 * std::max(1.0, std::fabs(shown)), qPrintable(cells[1]));
        QCOMPARE(cells[2], text(v, UnitSystem::ShearForce));
        QCOMPARE(cells[3], text(m, UnitSystem::BendingMoment));
    };
    // The sign of the shear is the engine's convention; its size and its change at the load are the beam's.
    const double V = results->forceAtPositionOnMember(members[0], 0.25)[1] > 0 ? ten(UnitSystem::ShearForce)
                                                                                 : -ten(UnitSystem::ShearForce);
    // The positions 0, 0.25 and 0.75 are labelled A, C and B.
    const QString quarters = p.painter.memberBlockTableYZ(results, members[0], {0.0, 0.25, 0.75}, {'A', 'C', 'B'}, true);
    QVERIFY(quarters.startsWith("<table cellspacing=\"1\" cellpadding=\"0\"><tr><td colspan=\"4\" align=\"center\" "
                                "class=\"warn\">NOT ACTUAL RESULTS</td></tr><tr><th></th><th> d</th><th> V</th><th> M</th></tr>"));
    // Three value rows are followed by two blank filler rows.
    QVERIFY(quarters.endsWith("<tr><td colspan=\"4\">&nbsp;</td></tr><tr><td colspan=\"4\">&nbsp;</td></tr></table>"));
    const QList<QStringList> rows = valueRows(quarters);
    QCOMPARE(rows.size(), 3);
    // At the support both deflection and moment are zero.
    checkRow(rows[0], "A", 0.0, V, 0.0);
    checkRow(rows[1], "C", -deflection, V, moment);
    // B lies past the load, so the shear changes sign while the deflection and moment mirror those
    // at C.
    checkRow(rows[2], "B", -deflection, -V, moment);

    // Seven positions fill the table without blank rows; nothing acts along the member.
    const QString axial = p.painter.memberBlockTableX(results, members[0], {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {});
    QCOMPARE(axial.count("<tr><td align=\"right\"> </td><td align=\"right\"> " + text(0.0, UnitSystem::AxialForce)
                         + ",</td><td align=\"right\"> " + text(0.0, UnitSystem::TorsionMoment) + "</td></tr>"),
             7);
    QVERIFY(!axial.contains("&nbsp;"));

    // The support reaction P/2 is the largest reaction, so it prints as ten.
    const NodeRef support = members[0]->nodeA(), free = nodeAt(9.0);
    const QString nodeRow = "<tr><td align=\"right\">%1</td><td align=\"right\"> %2,</td><td align=\"right\"> %3,</td>"
                            "<td align=\"right\"> %4</td><td align=\"left\"> %5</td></tr>";
    const QString supported = p.painter.nodeResultsTable(support, results);
    // In the reaction row, x and z are zero, y is ten reaction units, and the unit cell is empty.
    QVERIFY(supported.contains(nodeRow.arg("Rf:", text(0.0, UnitSystem::ReactionForce),
                                           text(ten(UnitSystem::ReactionForce), UnitSystem::ReactionForce),
                                           text(0.0, UnitSystem::ReactionForce), QString())));
    QVERIFY(supported.endsWith("<tr><td colspan=\"5\" align=\"center\" class=\"warn\">NOT ACTUAL RESULTS</td></tr></table>"));
    // The support's table has two more rows than the free node's table.
    QCOMPARE(supported.count("<tr>"), 6);
    QCOMPARE(p.painter.nodeResultsTable(free, results).count("<tr>"), 4);
    // The footers build up across both node tables in the order shown.
    QCOMPARE(p.painter.footers, (QStringList{"@:Initial position", "D:Global displacements", "R:Reactions"}));
}

void tst_Tables::loadCaseSummary_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<double>>("forces");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("net");
    // Loads act along -y on a 2 m member.
    QTest::newRow("torques only") << "torque" << QList<double>{3e3} << QList<int>{0, 1, 0} << 0.0 << 0.0;
    // Gross adds magnitudes, 5e3 + 5e3 = 10e3, while the net cancels to 0.
    QTest::newRow("opposite points") << "points" << QList<double>{5e3, -5e3} << QList<int>{2, 0, 0} << 10e3 << 0.0;
    // Over 2 m from −10e3 to 10e3 N/m, two triangles of 0.5 × 1 × 10e3 = 5e3 each give a gross of
    // 10e3 and a net of 0.
    QTest::newRow("trapezoid changing sign")
        << "trapezoid" << QList<double>{-10e3, 10e3} << QList<int>{0, 0, 1} << 10e3 << 0.0;
    // The mean of 20e3 N/m over 2 m gives 40e3. Acting along −y, this makes the net −40e3.
    QTest::newRow("trapezoid of one sign")
        << "trapezoid" << QList<double>{10e3, 30e3} << QList<int>{0, 0, 1} << 40e3 << -40e3;
}

void tst_Tables::loadCaseSummary()
{
    QFETCH(QString, kind);
    QFETCH(QList<double>, forces);
    QFETCH(QList<int>, counts);
    QFETCH(double, gross);
    QFETCH(double, net);
    ReportDocument d;
    const MemberRef member = d.member(d.node(0.0), d.node(2.0));
    if (kind == "torque")
        d.load<TorqueLoad>(member, {{0.5, forces[0]}});
    else if (kind == "points")
        for (double force : forces)
            d.load<PointLoad>(member, {{0.5, force}});
    else
        d.load<TrapezoidLoad>(member, {{0.0, forces[0]}, {1.0, forces[1]}});
    // The loads a load case's cover tells of.
    Painter p(d, {Report::ChapterLoadCaseCover});
    // No group is passed; the loads are those the layout assigns to d.loading.
    const QString html =
        p.painter.loadCaseCoverInformation(d.loading, GroupRef(), p.layout->loadsOfLoadCase(d.loading));
    const QSharedPointer<UnitSystem> units = d.document->unitSystem();
    const QString count = "<tr><td align=\"right\">%1 loads:</td><td>%2</td></tr>";
    // The three count rows must appear one after another, in this order.
    QVERIFY(html.contains(count.arg("Point").arg(counts[0]) + count.arg("Moment").arg(counts[1])
                          + count.arg("Trapezoid").arg(counts[2])));
    const QString row = "<tr><td align=\"right\">%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td>"
                        "<td align=\"right\">%4</td><td>%5</td></tr>";
    const auto force = [&](double v) { return units->preferredStringFromSI(v, UnitSystem::LoadForce, false); };
    const QString kN = units->preferredUnits(UnitSystem::LoadForce);
    // The totals appear only in the middle (y) column; x and z print zero.
    QVERIFY(html.contains(row.arg("Gross force", force(0), force(gross), force(0), kN)));
    QVERIFY(html.contains(row.arg("Net force", force(0), force(net), force(0), kN)));
    // The cover for d.loading must carry the heading cell "Dead".
    QVERIFY(html.contains("<td class=\"headingR\">Dead</td>"));

    const QString heading = "<tr><td align=\"right\" class=\"headingL\">%1:</td><td class=\"headingR\">%2</td></tr>";
    // A combination and a sway case, given no group and no loads, still get their own heading
    // labels.
    QVERIFY(p.painter.loadCaseCoverInformation(VaroObject::make<Combination>("Ultimate"), {}, {})
                .contains(heading.arg("Combination", "Ultimate")));
    QVERIFY(p.painter.loadCaseCoverInformation(VaroObject::make<SwayCase>("Notional"), {}, {})
                .contains(heading.arg("Swaycase", "Notional")));
}

// Geometry outside the analysis counts in the total only; the reported
// columns count what the cover was given. Without titles the file names the project.
void tst_Tables::coverCounts()
{
    ReportDocument d;
    const GeometryGroupRef sketch(VaroObject::make<GeometryGroup>("Sketch"));
    sketch->setAnalysisPurpose(false);
    const MemberRef analysed = d.member(d.node(0.0), d.node(2.0));
    const NodeRef outside = d.node(5.0);
    outside->setGeometryGroup(sketch);
    // Only the node at 5 is put in the sketch; the node at 7 is not. There are 4 nodes in total, 3
    // of them (0, 2, 7) counted in the analysis column, and 1 reported. For members the counts are
    // 2 in total, 1 analysed and 1 reported.
    d.member(outside, d.node(7.0))->setGeometryGroup(sketch);
    // The expected project name drops the ".varou" suffix.
    d.document->setFileName("/models/Shed.varou", "Shed.varou");
    Painter p(d);
    const QString html = p.painter.groupCoverInformation(GroupRef(), {analysed->nodeA()}, {analysed});
    const QString row = "<tr><td align=\"right\">%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td>"
                        "<td align=\"right\">%4</td><td></td></tr>";
    QVERIFY(html.contains(row.arg("Node count", "4", "3", "1")));
    QVERIFY(html.contains(row.arg("Member count", "2", "1", "1")));
    QVERIFY(html.contains("<td align=\"right\" class=\"headingL\">Project name:</td><td class=\"headingR\">Shed</td>"));
}

// A mass or a total past a double's range is named so on the covers, and no
// "inf" or "nan" is printed: the section's properties and the density of
// 1e300 that an 877-byte file gives, and three loads of 1.7e308 N.
void tst_Tables::coverValuesPastRange()
{
    ReportDocument d;
    const CrossSectionRef shape = d.section->crossSection();
    // Sets area, Iy, Iz and J to 1e300 through member-function pointers.
    for (const auto set : {&CrossSection::setArea, &CrossSection::setIy, &CrossSection::setIz, &CrossSection::setJ})
        (shape.data()->*set)(1e300);
    d.section->material()->setDensity(1e300);
    const MemberRef member = d.member(d.node(0.0), d.node(2.0));
    // Called after the section and the density are changed, and before the cover is painted.
    member->bringCacheUpToDate();
    // Three forces of 1.7e308 sum to more than the largest double (about 1.8e308), so the totals
    // overflow to infinity.
    for (int i = 0; i < 3; ++i)
        d.load<PointLoad>(member, {{0.5, 1.7e308}});
    Painter p(d, {Report::ChapterLoadCaseCover});
    const QString cover = p.painter.groupCoverInformation(GroupRef(), {member->nodeA()}, {member});
    const QString loads =
        p.painter.loadCaseCoverInformation(d.loading, GroupRef(), p.layout->loadsOfLoadCase(d.loading));
    // Matches "inf" or "nan" as whole words in any case.
    const QRegularExpression printed("\\b(inf|nan)\\b", QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!cover.contains(printed), qPrintable(cover));
    QVERIFY2(!loads.contains(printed), qPrintable(loads));
    const QSharedPointer<UnitSystem> units = d.document->unitSystem();
    const QString row = "<tr><td align=\"right\">%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td>"
                        "<td align=\"right\">%4</td><td>%5</td></tr>";
    // All three columns of the mass row must read "too large".
    QVERIFY2(cover.contains(row.arg("Mass", "too large", "too large", "too large", units->preferredUnits(UnitSystem::Mass))),
             qPrintable(cover));
    const QString zero = units->preferredStringFromSI(0.0, UnitSystem::LoadForce, false);
    const QString kN = units->preferredUnits(UnitSystem::LoadForce);
    // Only the middle column overflows; the x and z totals still print zero.
    QVERIFY2(loads.contains(row.arg("Gross force", zero, "too large", zero, kN)), qPrintable(loads));
    QVERIFY2(loads.contains(row.arg("Net force", zero, "too large", zero, kN)), qPrintable(loads));
}

VARO_TEST_MAIN(tst_Tables)
#include "tst_tables.moc"
