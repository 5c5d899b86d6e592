#include "ReportTesting.h"

#include "CpuTimeTesting.h"
#include "EditingActions.h"
#include "StopChecks.h"
#include "TestMain.h"

#include <QSignalSpy>

#include <limits>

// Plates per page and page breaks by chapter, report numbers by position,
// the device frames of plates, and pages laid out as they are asked for.
class tst_Layout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installAnalysis(); }
    void platesPerPage_data();
    void platesPerPage();
    void resultPlatesPerPage();
    void chaptersBreakLinesAndPages();
    void numbersFollowPositionStably();
    void layoutRefreshesCaches();
    void deviceFrameRoundsHalfUp();
    void slicesLayOutAlike();
    void anEditBetweenSlicesReachesNoLaterPage_data();
    void anEditBetweenSlicesReachesNoLaterPage();
    void costFollowsPages();
};

QList<int> pageSizes(const ReportLayout& layout)
{
    QList<int> counts;
    for (const ReportLayout::Page& page : layout.pages)
        counts << page.size();
    return counts;
}

void tst_Layout::platesPerPage_data()
{
    QTest::addColumn<QString>("chapter");
    QTest::addColumn<int>("objects");
    QTest::addColumn<QList<int>>("plates");
    QTest::newRow("35 nodes") << Report::ChapterNodeInput << 35 << QList<int>{35};
    QTest::newRow("36 nodes") << Report::ChapterNodeInput << 36 << QList<int>{35, 1};
    QTest::newRow("12 members") << Report::ChapterMemberInput << 12 << QList<int>{12};
    QTest::newRow("13 members") << Report::ChapterMemberInput << 13 << QList<int>{12, 1};
    QTest::newRow("21 loads") << Report::ChapterLoadInput << 21 << QList<int>{20, 1};
    QTest::newRow("group cover") << Report::ChapterGroupCover << 3 << QList<int>{1};
}

// Nodes alone for node data, otherwise members along x with one load each.
void tst_Layout::platesPerPage()
{
    QFETCH(QString, chapter);
    QFETCH(int, objects);
    QFETCH(QList<int>, plates);
    ReportDocument d;
    for (int i = 0; i < objects; ++i) {
        if (chapter == Report::ChapterNodeInput) {
            d.node(i);
            continue;
        }
        d.load<PointLoad>(d.member(d.node(2 * i), d.node(2 * i + 1)), {{0.5, -1000.0}});
    }
    const ReportLayoutRef layout = d.layout({chapter});
    QCOMPARE(pageSizes(*layout), plates);
    if (chapter == Report::ChapterNodeInput)
        for (int row = 0; row < 7; ++row)
            QCOMPARE(layout->pages.first().at(5 * row).area.y(), 0.142 * row);
}

void tst_Layout::resultPlatesPerPage()
{
    ReportDocument d;
    const QList<MemberRef> members = d.beam(4);
    d.load<PointLoad>(members[1], {{1.0, -1000.0}});
    d.analyse();
    QCOMPARE(pageSizes(*d.layout({Report::ChapterMemberGraphicalResults})), (QList<int>{3, 1}));
    QCOMPARE(pageSizes(*d.layout({Report::ChapterNodeGraphicalResults})), QList<int>{5});

    // A cover, then its four overviews two by two on a page of their own.
    const ReportLayoutRef covers = d.layout({Report::ChapterLoadCaseCover});
    QCOMPARE(pageSizes(*covers), (QList<int>{1, 4}));
    const QStringList codes{Report::ChapterReactionsGraphical, Report::ChapterDeflectionsGraphical,
                            Report::ChapterShearForcesGraphical, Report::ChapterBendingMomentsGraphical};
    const QList<QPointF> corners{{0, 0}, {0.5, 0}, {0, 0.5}, {0.5, 0.5}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(covers->pages[1][i].chapter, codes[i]);
        QCOMPARE(covers->pages[1][i].area, QRectF(corners[i], QSizeF(0.5, 0.5)));
    }
    QCOMPARE(covers->pages[1][0].nodes.size(), 5);
    QCOMPARE(covers->pages[1][1].members.size(), 4);
}

void tst_Layout::chaptersBreakLinesAndPages()
{
    ReportDocument d;
    const QList<MemberRef> members = d.beam(2);
    d.load<PointLoad>(members[0], {{0.5, -1000.0}});
    d.analyse();

    // Input chapters share a page, each starting a line below the tallest plate.
    const ReportLayoutRef input = d.layout({Report::ChapterLoadInput, Report::ChapterMemberInput});
    QCOMPARE(pageSizes(*input), QList<int>{3});
    QCOMPARE(input->pages[0][1].area, QRectF(0.0, 0.2, 0.333, 0.25));

    const ReportLayoutRef mixed = d.layout({Report::ChapterMemberGraphicalResults, Report::ChapterMemberInput});
    QCOMPARE(pageSizes(*mixed), (QList<int>{2, 2}));

    // A block repeated for a load case nobody uses adds nothing, and an
    // empty report has no pages but is still announced.
    const ReportRef report(VaroObject::make<Report>());
    const Report::ReportBlockRef block(new Report::ReportBlock);
    block->insertItem(Report::ReportItemRef(new Report::ReportItem(Report::ChapterLoadInput)), {});
    block->insertLoadCase(VaroObject::make<Loading>("Unused"), {});
    for (const ReportRef& nothing : {VaroObject::make<Report>(), report}) {
        ReportLayout layout(d.document, QSharedPointer<CurrentState>(new CurrentState), ViewPointRef(new ViewPoint),
                            nothing);
        QSignalSpy laidOut(&layout, &ReportLayout::PagesLaidOut);
        layout.layoutPages();
        QCOMPARE(laidOut.count(), 1);
        QVERIFY(layout.pages.isEmpty());
        report->rootBlock()->insertItem(Report::ReportItemRef(new Report::ReportItem(QString(), block)), {});
    }
}

// Nodes by x, then y, then z; coincident nodes keep their list order in
// every layout, and a member without two distinct nodes comes last.
void tst_Layout::numbersFollowPositionStably()
{
    ReportDocument d;
    const NodeRef c = d.node(2.0), a = d.node(0.0, 5.0), b = d.node(0.0, 5.0, 1.0);
    // Enough of them that a sort which is not stable would reorder them.
    QList<NodeRef> coincident;
    for (int i = 0; i < 40; ++i) {
        coincident << d.node(1.0);
        d.node(3.0 + (i * 7) % 11);
    }
    const MemberRef degenerate = d.member(c, c), last = d.member(b, c), first = d.member(a, b);
    for (int run = 0; run < 3; ++run) {
        const ReportLayoutRef layout = d.layout({});
        QCOMPARE(layout->nodeNumbers.value(a), 1);
        QCOMPARE(layout->nodeNumbers.value(b), 2);
        for (int i = 0; i < coincident.size(); ++i)
            QCOMPARE(layout->nodeNumbers.value(coincident[i]), 3 + i);
        QCOMPARE(layout->nodeNumbers.value(c), 43);
        QCOMPARE(layout->memberNumbers.value(first), 1);
        QCOMPARE(layout->memberNumbers.value(last), 2);
        QCOMPARE(layout->memberNumbers.value(degenerate), 3);
    }
}

// Painting threads only read caches, so the layout makes them valid.
void tst_Layout::layoutRefreshesCaches()
{
    ReportDocument d;
    const MemberRef member = d.member(d.node(0.0), d.node(3.0));
    const LoadRef load = d.load<PointLoad>(member, {{0.5, -1000.0}});
    member->invalidateCache();
    load->invalidateCache();
    d.layout({Report::ChapterLoadInput});
    QVERIFY(member->isCacheValid());
    QVERIFY(load->isCacheValid());
}

void tst_Layout::deviceFrameRoundsHalfUp()
{
    ReportLayout::Plate plate;
    plate.area = QRectF(0.25, 0.0, 0.25, 1.0);
    QCOMPARE(plate.deviceFrame(QRect(0, 0, 1002, 500)), QRect(251, 0, 251, 500));
    plate.area = QRectF(0.5, 0.0, 0.5, 1.0);
    QCOMPARE(plate.deviceFrame(QRect(0, 0, 1002, 500)).left(), 501);
    QCOMPARE(ReportLayout::roundHalfUp(-2.5), -2);
    QCOMPARE(ReportLayout::roundHalfUp(-2.6), -3);
}

// Loads made for a layout are its own: alike when on the same member with the same forces.
bool sameObject(const VaroObjectRef& a, const VaroObjectRef& b)
{
    const LoadRef p = a.objectCast<Load>(), q = b.objectCast<Load>();
    return a == b
           || (p && q && p->member() == q->member() && p->positionedForces() == q->positionedForces()
               && p->loadCase() == q->loadCase());
}

// A layout stopped after any step and taken up again lays out what one pass
// does: covers, input and results, load cases nested, one not used.
void tst_Layout::slicesLayOutAlike()
{
    ReportDocument d;
    const QList<MemberRef> members = d.beam(3);
    d.load<PointLoad>(members[0], {{0.5, -1000.0}});
    const LoadingRef live(VaroObject::make<Loading>("Live"));
    const CombinationRef both(VaroObject::make<Combination>("Both"));
    both->setFactors({{d.loading, 1.35}, {live, 1.5}});
    d.document->libraries()->loadCaseLibrary()->appendAll({live, both});
    d.document->structureModel()->appendObjects(
        {pairsLoad(LoadRef(VaroObject::make<TrapezoidLoad>(members[2])), {{0.0, -10.0}, {1.0, -20.0}}, live)});
    d.analyse();
    QTRY_VERIFY(d.document->analysisOutput() && d.document->analysisOutput()->resultCases.contains(both));

    const ReportRef report = ReportDocument::reportFor(
        {d.loading, VaroObject::make<Loading>("Unused"), both},
        {Report::ChapterLoadCaseCover, Report::ChapterLoadInput, Report::ChapterMemberGraphicalResults,
         Report::ChapterNodeGraphicalResults});
    for (const QString& chapter : {Report::ChapterMemberInput, Report::ChapterNodeInput})
        report->rootBlock()->insertItem(Report::ReportItemRef(new Report::ReportItem(chapter)), {});
    report->rootBlock()->insertItem(Report::ReportItemRef(new Report::ReportItem(Report::ChapterGroupCover)),
                                    report->rootBlock()->items().first());
    const ReportLayoutRef whole = d.layoutReport(report);
    QVERIFY(whole->isComplete());
    for (int steps : {1, 2, 3, 7}) {
        const ReportLayoutRef sliced = d.layoutReport(report, false);
        QSignalSpy laidOut(sliced.data(), &ReportLayout::PagesLaidOut);
        while (!sliced->isComplete())
            sliced->layoutMore(sliced->pages.size() + 1, steps);
        QCOMPARE(laidOut.count(), 1);
        QCOMPARE(pageSizes(*sliced), pageSizes(*whole));
        for (int page = 0; page < whole->pages.size(); ++page)
            for (int i = 0; i < whole->pages[page].size(); ++i) {
                const ReportLayout::Plate &a = whole->pages[page][i], &b = sliced->pages[page][i];
                QCOMPARE(b.chapter, a.chapter);
                QCOMPARE(b.area, a.area);
                QCOMPARE(b.loadCase, a.loadCase);
                QCOMPARE(b.resultCase, a.resultCase);
                QVERIFY(sameObject(b.object, a.object));
                QCOMPARE(b.loads.size(), a.loads.size());
            }
    }
}

void tst_Layout::anEditBetweenSlicesReachesNoLaterPage_data()
{
    QTest::addColumn<QString>("edit");
    // The forces of the loads of Dead, Both (1.5 × Dead) and Twice (2 × Dead), after the edit.
    QTest::addColumn<QList<double>>("dead");
    QTest::addColumn<QList<double>>("both");
    QTest::addColumn<QList<double>>("twice");
    QTest::newRow("none") << QString() << QList<double>{-1000} << QList<double>{-1500} << QList<double>{-2000};
    QTest::newRow("a load added") << "add" << QList<double>{-1000, -2000} << QList<double>{-1500, -3000}
                                  << QList<double>{-2000, -4000};
    QTest::newRow("a force changed") << "force" << QList<double>{-4000} << QList<double>{-6000}
                                     << QList<double>{-8000};
    QTest::newRow("a factor changed") << "factor" << QList<double>{-1000} << QList<double>{-3000}
                                      << QList<double>{-2000};
}

// An edit of the model, as from a second window, after the first three
// pages of a report of three load cases: no later page is laid out from the
// model of after, and a layout begun anew shows it on every page.
void tst_Layout::anEditBetweenSlicesReachesNoLaterPage()
{
    QFETCH(QString, edit);
    QFETCH(QList<double>, dead);
    QFETCH(QList<double>, both);
    QFETCH(QList<double>, twice);
    ReportDocument d;
    const QList<MemberRef> members = d.beam(2);
    const LoadRef first = d.load<PointLoad>(members[0], {{0.5, -1000.0}});
    CombinationRef combined[2] = {VaroObject::make<Combination>("Both"), VaroObject::make<Combination>("Twice")};
    combined[0]->setFactors({{d.loading, 1.5}});
    combined[1]->setFactors({{d.loading, 2.0}});
    d.document->libraries()->loadCaseLibrary()->appendAll({combined[0], combined[1]});
    const ReportLayoutRef layout =
        d.layoutReport(ReportDocument::reportFor({d.loading, combined[0], combined[1]},
                                                 {Report::ChapterLoadCaseCover, Report::ChapterLoadInput}),
                       false);
    // Dead's cover and loads, and Both's cover.
    QVERIFY(layout->layoutThrough(3));
    QVERIFY(!layout->isComplete());
    QSignalSpy changed(layout.data(), &ReportLayout::ModelChangedSinceBegin);
    if (edit == "add") {
        d.load<PointLoad>(members[1], {{0.5, -2000.0}});
    } else if (edit == "force") {
        d.document->structureModel()->changeLoadForceAtIndex({{first, -4000.0}}, 0);
    } else if (edit == "factor") {
        const CombinationRef copy(VaroObject::make<Combination>("Both"));
        copy->setFactors({{d.loading, 3.0}});
        EditingActions::of(d.document.data())->actionApplyCombination(combined[0], copy);
    }
    layout->layoutMore(std::numeric_limits<int>::max());
    QCOMPARE(changed.count(), edit.isEmpty() ? 0 : 1);
    if (!edit.isEmpty()) {
        // The pages of before stay as they were, and no more follow them.
        QCOMPARE(layout->pages.size(), 3);
        QVERIFY(!layout->isComplete());
        layout->layoutMore(std::numeric_limits<int>::max());
        QCOMPARE(layout->pages.size(), 3);
        layout->beginLayout();
        layout->layoutMore(std::numeric_limits<int>::max());
    }
    QVERIFY(layout->isComplete());
    // Each case's cover, then its page of loads, each load's force as the page shows it.
    QCOMPARE(layout->pages.size(), 6);
    const QList<double> expected[3] = {dead, both, twice};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(layout->pages[2 * k][0].loads.size(), expected[k].size());
        QList<double> forces;
        for (const ReportLayout::Plate& plate : qAsConst(layout->pages[2 * k + 1]))
            forces << plate.object.objectCast<Load>()->positionedForces().value(0).second;
        QCOMPARE(forces, expected[k]);
    }
}

// Pages cost what they show: the first pages expand the loads of the load
// cases they show and no others, and a whole report costs in proportion to
// its pages, not to their square.
void tst_Layout::costFollowsPages()
{
    {
        ReportDocument d;
        const QList<LoadCaseRef> cases = d.manyLoadings(100, false);
        const ReportLayoutRef layout =
            d.layoutReport(ReportDocument::reportFor(cases, {Report::ChapterLoadCaseCover, Report::ChapterLoadInput}),
                           false);
        // A cover and a page of loads for each loading.
        QVERIFY(layout->layoutThrough(6));
        QCOMPARE(layout->pages.size(), 6);
        QVERIFY(!layout->isComplete());
        QCOMPARE(layout->pages[4].first().chapter, Report::ChapterLoadCaseCover);
        QCOMPARE(layout->pages[5].first().loadCase, cases[2]);
        QVERIFY(layout->loadsOfLoadCase(cases.last()).isEmpty());
        QVERIFY(!layout->layoutThrough(std::numeric_limits<int>::max()));
        QCOMPARE(layout->loadsOfLoadCase(cases.last()).size(), 100);
        QCOMPARE(layout->pages.size(), 2 * 100 + 1 + 5);
    }
    // The steps of the layout and of the expansions it asks for.
    const auto stepsOf = [](int n) {
        ReportDocument d;
        const QList<LoadCaseRef> cases = d.manyLoadings(n, false);
        const ReportRef report =
            ReportDocument::reportFor(cases, {Report::ChapterLoadCaseCover, Report::ChapterLoadInput});
        StopChecks::_testTally = 0;
        StopChecks::_testCounting = true;
        const ReportLayoutRef layout = d.layoutReport(report);
        StopChecks::_testCounting = false;
        return layout->pages.size() == 2 * n + 1 + (n + 19) / 20 ? double(layout->stepsTaken() + StopChecks::_testTally)
                                                                 : 0.0;
    };
    const int small = 125, large = 16 * small;
    const double smallSteps = stepsOf(small), largeSteps = stepsOf(large);
    QVERIFY(smallSteps > 0 && largeSteps > 0);
    const double growth = largeSteps / smallSteps;
    QVERIFY2(growth < middleGrowth(small, large, Work::Linear, Work::Quadratic), qPrintable(QString::number(growth)));
}

VARO_TEST_MAIN(tst_Layout)
#include "tst_layout.moc"
