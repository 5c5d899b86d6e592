#include "AnalysisTesting.h"
#include "CloseTesting.h"
#include "CpuTimeTesting.h"
#include "DisposalTesting.h"
#include "HeapCounting.h"
#include "AnalysisDisposal.h"
#include "AnalysisDocument.h"
#include "AnalysisFaults.h"
#include "AnalysisInstallation.h"
#include "AnalysisLoadCase.h"
#include "AnalysisModel.h"
#include "AnalysisOutput.h"
#include "AnalysisResultCase.h"
#include "AnalysisSource.h"
#include "Axis.h"
#include "Combination.h"
#include "DocumentModel.h"
#include "EditingActions.h"
#include "GravityCase.h"
#include "CrossSection.h"
#include "GeometryGroup.h"
#include "GroupLibrary.h"
#include "LoadAxis.h"
#include "LoadCaseExpansion.h"
#include "LoadCaseLibrary.h"
#include "Libraries.h"
#include "Loading.h"
#include "MachineMemory.h"
#include "Material.h"
#include "Member.h"
#include "MemberAxis.h"
#include "Node.h"
#include "PointLoad.h"
#include "Polynomial.h"
#include "SectionType.h"
#include "StopChecks.h"
#include "SystemFiles.h"
#include "StructureModel.h"
#include "SwayCase.h"
#include "Support.h"
#include "TorqueLoad.h"
#include "TrapezoidLoad.h"
#include "UnitSystem.h"
#include "PoolTesting.h"
#include "TestMain.h"

#include <QDeadlineTimer>

#include <limits>
#include <utility>
#include <QPointer>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QUndoStack>
#include <QtTest>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// The whole engine, from a document through the analysis thread to the
// published output, against closed-form beam results. Every pass scales the
// loads by a random factor, read back as reaction / applied load.

namespace {

const double E = 2.1e11, G = 8.1e10, A = 5.38e-3, Iy = 8.36e-5, Iz = 6.04e-6, J = 2.0e-7, L = 4.0;
const double exact = 1e-9;
// A stub is 10000 times stiffer than its member, not rigid.
const double stubTolerance = 1e-3;

SectionTypeRef steelSection(double shear = G)
{
    const CrossSectionRef section(new CrossSection);
    section->setShape(CrossSection::IBeam);
    section->setOverallDepth(0.2);
    section->setTopFlangeWidth(0.1);
    section->setWebThickness(0.006);
    section->setTopFlangeThickness(0.009);
    section->compute();
    section->setArea(A);
    section->setIy(Iy);
    section->setIz(Iz);
    section->setJ(J);
    section->setWely(Iy / 0.1);
    section->setWelz(Iz / 0.05);
    const MaterialRef steel(new Material({QStringLiteral("Steel")}, E, shear, 7850, 1.2e-5));
    return VaroObject::make<SectionType>(section, steel);
}

// A section of the given area and of second moments and torsion constant I,
// or J where given, in a material of steel's moduli and the given density.
SectionTypeRef sectionOf(double area, double I, double density, double J = 0.0)
{
    const CrossSectionRef section(new CrossSection);
    section->setShape(CrossSection::Custom);
    section->setArea(area);
    for (const auto set : {&CrossSection::setIy, &CrossSection::setIz, &CrossSection::setJ, &CrossSection::setWely,
                           &CrossSection::setWelz})
        (section.data()->*set)(I);
    if (J > 0.0)
        section->setJ(J);
    return VaroObject::make<SectionType>(section, MaterialRef(new Material({QStringLiteral("Forged")}, E, G, density, 0.0)));
}

// A document built through its structure operations while it is still
// busy, so that its analysis starts only once the model is complete.
class TestDocument
{
public:
    QSharedPointer<DocumentModel> model{new DocumentModel(QSharedPointer<UnitSystem>(new UnitSystem))};
    QSharedPointer<StructureModel> structure = model->structureModel();
    SectionTypeRef section = steelSection();
    LoadingRef loadingCase{VaroObject::make<Loading>(QStringLiteral("Loading 1"))};

    TestDocument() { addLoadCase(loadingCase); }

    void addLoadCase(const LoadCaseRef& loadCase) { model->libraries()->loadCaseLibrary()->append(loadCase); }
    NodeRef node(const Vector3& p, int restraints = 0)
    {
        NodeRef n(VaroObject::make<Node>());
        n->setPosition(p);
        if (restraints)
            n->setSupport(VaroObject::make<Support>(QString(), restraints));
        structure->appendNode(n);
        return n;
    }
    MemberRef member(const NodeRef& a, const NodeRef& b, bool pinA = false, bool pinB = false)
    {
        MemberRef m(VaroObject::make<Member>(a, b));
        m->setSectionType(section);
        m->setPinAtA(pinA);
        m->setPinAtB(pinB);
        structure->appendMember(m);
        return m;
    }
    // In global axes, or in the member's where not `global`.
    template <class T>
    LoadRef load(const MemberRef& m, const Vector3& direction, const QList<Load::PositionedForce>& pairs,
                 const LoadCaseRef& loadCase = LoadCaseRef(), bool global = true)
    {
        LoadRef l(new T(m));
        l->setAxis(VaroObject::make<LoadAxis>(Axis(direction, NodeRef(), global, false)));
        l->setLoadCase(loadCase ? loadCase : LoadCaseRef(loadingCase));
        l->setPositionedForces(pairs);
        structure->appendLoad(l);
        return l;
    }
};

// Lets the analysis of a finished document start and reads what it publishes.
struct Run
{
    TestDocument& document;
    const QSharedPointer<AnalysisModel> model;

    explicit Run(TestDocument& document)
        : document(document), model(qSharedPointerObjectCast<AnalysisModel>(document.model->analysisModel()))
    {
        document.model->lowerBusyCount();
    }
    bool settled() const { return hasSettled(*model); }
    QSharedPointer<AnalysisResultCase> results(const LoadCaseRef& loadCase)
    {
        const QSharedPointer<AnalysisOutput> output = document.model->analysisOutput();
        return output ? output->resultCases.value(loadCase) : QSharedPointer<AnalysisResultCase>();
    }
};

// The bound only ends a run that never settles: a loaded machine and the
// sanitizers make the largest models' analyses take many seconds.
#define ANALYSE(run) QTRY_VERIFY_WITH_TIMEOUT((run).settled(), 120000)

// Analyses the finished document, naming its loading's results.
#define ANALYSED(document, results)                                                                                    \
    Run run(document);                                                                                                 \
    ANALYSE(run);                                                                                                      \
    const auto results = run.results((document).loadingCase);                                                          \
    QVERIFY2(results, qPrintable(run.model->published().status))

// The reactions of all the document's nodes along a global axis, summed.
double reactionAlong(const TestDocument& document, const AnalysisResultCase& results, int axis)
{
    double sum = 0.0;
    for (const NodeRef& n : document.structure->nodes())
        sum += results.nodeReactions.value(n, Vector6::zeroed())[axis];
    return sum;
}

// A cantilever along X under a tip load P down, its loading the first link
// of a chain of combinations, each the one before it times 2 or 0.5 by
// turns: the last of n links is the loading times 2 when n is odd, else 1.
struct LinkedCantilever
{
    static constexpr double P = 1000.0;
    TestDocument document;
    NodeRef base = document.node(Vector3(0, 0, 0), 63), tip = document.node(Vector3(L, 0, 0));
    MemberRef member = document.member(base, tip);
    LoadRef load = document.load<PointLoad>(member, Vector3(0, 1, 0), {{1.0, -P}});
    LoadCaseRef last;

    explicit LinkedCantilever(int links)
    {
        QList<LoadCaseRef> chain;
        last = document.loadingCase;
        for (int i = 0; i < links; ++i) {
            const CombinationRef next(VaroObject::make<Combination>(QString::number(i)));
            next->addFactor(last, i % 2 ? 0.5 : 2.0);
            chain << next;
            last = next;
        }
        document.model->libraries()->loadCaseLibrary()->appendAll(chain);
    }
};

// A point load that counts itself and its copies, which the expansion of
// load cases makes; the copies can be held as they are freed.
class CountedLoad : public PointLoad
{
public:
    explicit CountedLoad(const MemberRef& member) : PointLoad(member) { ++_alive; }
    ~CountedLoad() override
    {
        if (_whenFreed)
            _whenFreed();
        --_alive;
    }
    LoadRef clone() const override
    {
        const LoadRef copy(VaroObject::make<CountedLoad>(member()));
        copy->importFrom(*this);
        ++_copied;
        return copy;
    }

    static std::atomic<int> _alive;
    static std::atomic<int> _copied; // ever
    // Set only while no copy can be freed.
    static std::function<void()> _whenFreed;
};

std::atomic<int> CountedLoad::_alive{0};
std::atomic<int> CountedLoad::_copied{0};
std::function<void()> CountedLoad::_whenFreed;

// A lone member, and a loading of so many counted loads on it, outside any document.
struct CountedLoading
{
    explicit CountedLoading(int loads)
    {
        const NodeRef base(VaroObject::make<Node>()), tip(VaroObject::make<Node>());
        tip->setPosition(Vector3(L, 0, 0));
        members << VaroObject::make<Member>(base, tip);
        for (int i = 0; i < loads; ++i) {
            own << LoadRef(VaroObject::make<CountedLoad>(members[0]));
            own.last()->setLoadCase(loading);
        }
    }
    QList<MemberRef> members;
    LoadingRef loading{VaroObject::make<Loading>(QStringLiteral("Loading 1"))};
    QList<LoadRef> own;
};

// Holds the first thread that passes while it is shut, until it is opened.
class Gate
{
public:
    void pass()
    {
        QMutexLocker locker(&mutex);
        if (opened || holding)
            return;
        holding = true;
        while (!opened)
            wake.wait(&mutex);
    }
    bool isHolding()
    {
        QMutexLocker locker(&mutex);
        return holding && !opened;
    }
    // Holds every caller, not only the first, until opened.
    void holdEach()
    {
        QMutexLocker locker(&mutex);
        holding = true;
        while (!opened)
            wake.wait(&mutex);
    }
    void open()
    {
        QMutexLocker locker(&mutex);
        opened = true;
        wake.wakeAll();
    }

private:
    QMutex mutex;
    QWaitCondition wake;
    bool holding = false, opened = false;
};

// The events posted to the objects of one thread, as they wait there: a
// thread that runs no event loop never takes them.
class PostedEvents
{
public:
    // Of the thread that the object lives in, whose thread object must
    // outlive this.
    explicit PostedEvents(QObject* livingThere) : data(QObjectPrivate::get(livingThere)->threadData.loadAcquire()) {}

    int waiting() const
    {
        QMutexLocker locker(&data->postEventList.mutex);
        return int(std::count_if(data->postEventList.cbegin(), data->postEventList.cend(),
                                 [](const QPostEvent& posted) { return posted.event != nullptr; }));
    }

private:
    QThreadData* const data;
};

// The loads of a published output that the analysis generated: those of
// another thread than the document's.
QList<LoadRef> generatedLoadsOf(const AnalysisOutput& output)
{
    QList<LoadRef> loads;
    for (const QSharedPointer<AnalysisResultCase>& resultCase : output.resultCases) {
        for (const auto& record : resultCase->memberPointLoads)
            loads << record->load;
        for (const auto& record : resultCase->memberTrapezoidLoads)
            loads << record->load;
    }
    loads.erase(std::remove_if(loads.begin(), loads.end(),
                               [](const LoadRef& load) { return load->thread() == qApp->thread(); }),
                loads.end());
    return loads;
}

} // namespace

class tst_Engine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installAnalysis(); }
    void theDocumentRelaysItsAnalysisAndRerunsWhatChanged();
    void aDocumentEndsItsRunningAnalysis();
    void aDocumentGoesWhileItsAnalysisExpands();
    void cantileverTipLoads_data();
    void cantileverTipLoads();
    void fixedBeams_data();
    void fixedBeams();
    void aCoupleBendsAFixedSpan();
    void proppedCantileverWithRelease();
    void supportsChangedToAndFroKeepTheirClosedForms();
    void largestValuesAlongMembersAreTheLargest_data();
    void largestValuesAlongMembersAreTheLargest();
    void largestValuesAlongRandomSpansAreTheLargest_data();
    void largestValuesAlongRandomSpansAreTheLargest();
    void bendingThatIsNilPlacesNoLargestValue_data();
    void bendingThatIsNilPlacesNoLargestValue();
    void zerosHoldAtEveryLoadSize_data();
    void zerosHoldAtEveryLoadSize();
    void forcesHoldTheirValueAndZerosAtEveryLoadSize_data();
    void forcesHoldTheirValueAndZerosAtEveryLoadSize();
    void aFlexibleTieFollowsItsColumnsTurn_data();
    void aFlexibleTieFollowsItsColumnsTurn();
    void thePeakUnderAPointLoadIsMarked_data();
    void thePeakUnderAPointLoadIsMarked();
    void aPeakFlatWithinItsErrorIsMarkedOnce();
    void theWorstStressAndDeflectionAreTheirOwnMembers();
    void zerosOfAPieceAreClosedToTheirTolerance_data();
    void zerosOfAPieceAreClosedToTheirTolerance();
    void zerosAreClosedToRounding_data();
    void zerosAreClosedToRounding();
    void portalFrameEquilibrium();
    void faults_data();
    void faults();
    void aModelTooLargeForTheMachineIsAFault_data();
    void aModelTooLargeForTheMachineIsAFault();
    void theWeighingHoldsWhatTheAnalysisTakes_data();
    void theWeighingHoldsWhatTheAnalysisTakes();
    void theWeighingCountsTheProcessorsGiven();
    void anExpansionPastItsLimitIsRefusedBeforeAnyCopy_data();
    void anExpansionPastItsLimitIsRefusedBeforeAnyCopy();
    void aChainOfCombinationsPastTheLimitIsAFault();
    void memoryRunningOutIsAFault_data();
    void memoryRunningOutIsAFault();
    void theMachinesMemoryFiguresAreRead();
    void pointLoadsAlongAMemberCostTheirLogarithm();
    void editsAndUndoWhileAnalysing();
    void nodesAreTakenInTheStructuresOrder();
    void loadsStaySoundWhileTheDrawingWorksMembersOut_data();
    void loadsStaySoundWhileTheDrawingWorksMembersOut();
    void resultsArriveWhateverThePool_data();
    void resultsArriveWhateverThePool();
    void sharedCombinationsScaleTheirResults();
    void aCombinationThatCancelsByItsFactorsShowsNothing();
    void aFrameBentOutOfItsPlaneShowsNothingInIt_data();
    void aFrameBentOutOfItsPlaneShowsNothingInIt();
    void aSmallLoadAcrossAFarFrameKeepsItsValues();
    void aStiffShortPieceKeepsItsValuesAtItsSite_data();
    void aStiffShortPieceKeepsItsValuesAtItsSite();
    void aValueIsJudgedAtItsLargestAndByItsRealParts();
    void aLoadInMemberAxesTurnsWithItsMember();
    void aGridUnderItsWeightHasNoForceInItsPlane_data();
    void aGridUnderItsWeightHasNoForceInItsPlane();
    void movementsAlikeAtAMembersEndsKeepTheFirst_data();
    void movementsAlikeAtAMembersEndsKeepTheFirst();
    void aFlatTopIsMarkedOnceWhereverTheArchStands_data();
    void aFlatTopIsMarkedOnceWhereverTheArchStands();
    void mirroredBeamsAreMarkedAlike();
    void equalValuesKeepTheFirstWhereverTheModelStands_data();
    void equalValuesKeepTheFirstWhereverTheModelStands();
    void eachAnalysisDrawsItsFactorsAsUnseeded();
    void linkedCombinationsAnalyseInLinearTime();
    void noStretchOfALoadingPassGrowsWithItsCases();
    void aWriterIsLetInWhileTheLoadsAreRead();
    void generatedLoadsListenToNothingAndGoInTheirThread_data();
    void generatedLoadsListenToNothingAndGoInTheirThread();
    // The program's end for good: the last test.
    void aFinishedExpansionLeavesItsTablesToBeFreedElsewhere();
    void aStoppedExpansionGoesAPieceAtATime_data();
    void aStoppedExpansionGoesAPieceAtATime();
};

void tst_Engine::theDocumentRelaysItsAnalysisAndRerunsWhatChanged()
{
    TestDocument document;
    const DocumentModel& model = *document.model;
    QCOMPARE(model.analysisOperatingState(), AnalysisModel::NoResults);
    QCOMPARE(model.analysisStatusMessage(), QStringLiteral("Not analysed"));
    QVERIFY(!model.analysisOutput());

    const NodeRef a = document.node(Vector3(0, 0, 0), 63), b = document.node(Vector3(L, 0, 0));
    const MemberRef m = document.member(a, b);
    const LoadRef load = document.load<PointLoad>(m, Vector3(0, 1, 0), {{1.0, -1000.0}});
    QSignalSpy state(&model, &DocumentModel::AnalysisOperatingStateHasChanged);
    QSignalSpy output(&model, &DocumentModel::AnalysisOutputHasChanged);
    QSignalSpy status(&model, &DocumentModel::AnalysisStatusHasChanged);
    QSignalSpy crashed(&model, &DocumentModel::AnalysisHasCrashed);
    Run run(document);
    ANALYSE(run);
    QTRY_VERIFY(!state.isEmpty() && !output.isEmpty() && !status.isEmpty());
    QCOMPARE(model.analysisOperatingState(), AnalysisModel::ResultsAvailable);
    QVERIFY(model.analysisStatusMessage().isEmpty());
    QVERIFY(model.analysisOutput());
    QCOMPARE(crashed.count(), 0);

    // Each edit reruns only the phases it makes stale.
    const QSharedPointer<AnalysisOutput> first = run.model->output();
    QVERIFY(first);
    // A pass publishes its output, with the sums of the document it was
    // worked out for, before it counts itself.
    QVERIFY(run.model->published().sums == sumsOf(*document.model->analysisDocument()));
    const auto waitForRuns = [&](int solverRuns) {
        QTRY_COMPARE_WITH_TIMEOUT(run.model->phaseTimes().solverRuns, solverRuns, 10000);
        QVERIFY(run.model->output());
        QVERIFY(run.model->published().sums == sumsOf(*document.model->analysisDocument()));
    };
    QCOMPARE(run.model->phaseTimes().topologyRuns, 1);
    QCOMPARE(run.model->phaseTimes().stiffnessRuns, 1);

    const auto edit = [&](const std::function<void(StructureModel&)>& change) {
        DocumentWriteGuard guard(document.model.data());
        change(*document.structure);
    };
    const std::array<int, 3> before = sumsOf(*document.model->analysisDocument());
    edit([&](StructureModel& s) { s.changeLoadForceAtIndex({{load, -2000.0}}, 0); });
    waitForRuns(2);
    // The tests' wait for results tells those of the model before the edit.
    QVERIFY(isResultOf(run.model->published(), sumsOf(*document.model->analysisDocument())));
    QVERIFY(!isResultOf(run.model->published(), before));
    QCOMPARE(run.model->phaseTimes().stiffnessRuns, 1);
    QCOMPARE(run.model->phaseTimes().topologyRuns, 1);

    // Moving the tip changes the stiffness; the output held from before keeps its own geometry.
    edit([&](StructureModel& s) { s.setNodePositions({{b, Vector3(2 * L, 0, 0)}}); });
    waitForRuns(3);
    QCOMPARE(run.model->phaseTimes().stiffnessRuns, 2);
    QCOMPARE(run.model->phaseTimes().topologyRuns, 1);
    VERIFY_CLOSE(first->resultCases.first()->sourceMembers.value(m)->length, L, exact, 1.0);
    VERIFY_CLOSE(run.model->output()->resultCases.first()->sourceMembers.value(m)->length, 2 * L, exact, 1.0);

    // A new group makes everything stale.
    edit([&](StructureModel&) { document.model->libraries()->groupLibrary()->append(VaroObject::make<GeometryGroup>()); });
    waitForRuns(4);
    QCOMPARE(run.model->phaseTimes().topologyRuns, 2);

    // An analysis that ends while its document lives is reported once, and
    // its results are gone for good.
    run.model->stop();
    QVERIFY(crashed.wait());
    QCoreApplication::processEvents();
    QCOMPARE(crashed.count(), 1);
    QCOMPARE(model.analysisOperatingState(), AnalysisModel::OffLine);
    QCOMPARE(model.analysisStatusMessage(), QStringLiteral("Analysis unavailable"));
    QVERIFY(!model.analysisOutput());
}

void tst_Engine::aDocumentEndsItsRunningAnalysis()
{
    // A frame large enough to keep the analysis computing for a while.
    TestDocument document;
    const int n = 8;
    QVector<NodeRef> nodes;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                nodes.append(document.node(Vector3(6.0 * i, 3.5 * k, 6.0 * j), k == 0 ? 63 : 0));
    const auto at = [&](int i, int j, int k) { return nodes[(k * (n + 1) + j) * (n + 1) + i]; };
    for (int k = 1; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const MemberRef column = document.member(at(i, j, k - 1), at(i, j, k));
                document.load<PointLoad>(column, Vector3(0, 1, 0), {{1.0, -50e3}});
                if (i < n)
                    document.member(at(i, j, k), at(i + 1, j, k));
                if (j < n)
                    document.member(at(i, j, k), at(i, j + 1, k));
            }
    QSharedPointer<QObject> analysis = document.model->analysisModel();
    QSignalSpy crashed(document.model.data(), &DocumentModel::AnalysisHasCrashed);
    Run run(document);
    // Read once: the status leaves this as the analysis ends.
    QVERIFY(QTest::qWaitFor(
        [&] { return document.model->analysisStatusMessage() == QLatin1String("Analysis in progress"); }, 10000));

    // Asked to end, the analysis finishes by itself; the document does not wait for it.
    document.model.reset();
    QTRY_VERIFY(qobject_cast<QThread*>(analysis.data())->isFinished());
    QCoreApplication::processEvents();
    QCOMPARE(crashed.count(), 0);
}

// A document that goes while its analysis expands thousands of load cases,
// held back there by a writer that never finishes, returns at once; the
// analysis, still reading what the document shared with it, sees that it is
// to end, finishes by itself, and is let go.
void tst_Engine::aDocumentGoesWhileItsAnalysisExpands()
{
    LinkedCantilever model(20000);
    const QPointer<AnalysisModel> analysis =
        qobject_cast<AnalysisModel*>(model.document.model->analysisModel().data());
    model.document.model->lowerBusyCount();
    // After the topology, the analysis reads the document for the geometry
    // of one member and then for the loads alone; it holds the lock for long
    // stretches then, which a look that waits for nothing finds.
    const auto readingTheLoads = [&] {
        TrackedReadWriteLock* lock = model.document.model->documentLock();
        const int topologyRuns = analysis->phaseTimes().topologyRuns;
        if (topologyRuns != 1 || !lock->tryLockForWrite())
            return topologyRuns == 1;
        lock->unlock();
        return false;
    };
    const QDeadlineTimer deadline(10000);
    while (!readingTheLoads() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    QVERIFY(!deadline.hasExpired());
    model.document.model->raiseBusyCount();
    // Returning at once is stated as work, which a loaded machine does not stretch.
    const double cpuBefore = processCpuSeconds();
    model.document.model.reset();
    const double closing = processCpuSeconds() - cpuBefore;
    QVERIFY2(closing < 2.5, qPrintable(QStringLiteral("%1 s of CPU time").arg(closing)));
    QTRY_VERIFY_WITH_TIMEOUT(analysis.isNull(), 10000);
}

void tst_Engine::cantileverTipLoads_data()
{
    QTest::addColumn<bool>("torque");
    QTest::addColumn<Vector3>("direction");
    QTest::addColumn<int>("freedom"); // of the tip displacement
    QTest::addColumn<double>("flexibility"); // displacement per unit load
    QTest::addColumn<int>("rotation"); // freedom of the tip rotation, −1 none
    QTest::addColumn<double>("rotationPerLoad");
    QTest::addColumn<int>("moment"); // reaction couple at the support, −1 none
    QTest::addColumn<double>("momentPerLoad");

    // Local y is global Y and local z global Z for a member along X.
    QTest::newRow("transverse Y: PL³/3EIz, PL²/2EIz, PL") << false << Vector3(0, 1, 0) << 1
                                                          << L * L * L / (3 * E * Iy) << 5 << L * L / (2 * E * Iy)
                                                          << 5 << -L;
    QTest::newRow("transverse Z: PL³/3EIy, PL²/2EIy, PL") << false << Vector3(0, 0, 1) << 2
                                                          << L * L * L / (3 * E * Iz) << 4 << -L * L / (2 * E * Iz)
                                                          << 4 << L;
    QTest::newRow("axial: PL/EA") << false << Vector3(1, 0, 0) << 0 << L / (E * A) << -1 << 0.0 << -1 << 0.0;
    QTest::newRow("torsion: TL/GJ") << true << Vector3(1, 0, 0) << 3 << L / (G * J) << -1 << 0.0 << -1 << 0.0;
}

void tst_Engine::cantileverTipLoads()
{
    QFETCH(bool, torque);
    QFETCH(Vector3, direction);
    QFETCH(int, freedom);
    QFETCH(double, flexibility);
    QFETCH(int, rotation);
    QFETCH(double, rotationPerLoad);
    QFETCH(int, moment);
    QFETCH(double, momentPerLoad);

    TestDocument document;
    const NodeRef base = document.node(Vector3(0, 0, 0), 63), tip = document.node(Vector3(L, 0, 0));
    const MemberRef m = document.member(base, tip);
    const double P = 1000.0;
    if (torque)
        document.load<TorqueLoad>(m, direction, {{1.0, P}});
    else
        document.load<PointLoad>(m, direction, {{1.0, P}});
    // Combinations of the loading: a first-order one scales its results, a
    // second-order one has none.
    CombinationRef firstOrder(VaroObject::make<Combination>()), secondOrder(VaroObject::make<Combination>());
    secondOrder->setSecondOrder(true);
    for (const CombinationRef& c : {firstOrder, secondOrder}) {
        c->setFactors({{document.loadingCase, 1.5}});
        document.addLoadCase(c);
    }
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY(results);
    QVERIFY(!run.results(secondOrder));
    const auto combined = run.results(firstOrder);
    QVERIFY(combined);

    const Vector6 reaction = results->nodeReactions.value(base);
    VERIFY_CLOSE(combined->nodeReactions.value(base)[freedom], 1.5 * reaction[freedom], exact, 1.0);
    const double applied = -reaction[freedom]; // the factored load
    const double f = applied / P;
    QVERIFY(f >= 1.3 && f <= 1.795);
    const Vector6 u = results->nodeDisplacements.value(tip);
    VERIFY_CLOSE(u[freedom], applied * flexibility, exact, 1.0);
    if (rotation >= 0)
        VERIFY_CLOSE(u[rotation], applied * rotationPerLoad, exact, 1.0);
    if (moment >= 0)
        VERIFY_CLOSE(reaction[moment], applied * momentPerLoad, exact, 1.0);
    // The member carries the tip's load itself in one of its forces, found
    // from its end forces: a shear, a torsion or a moment.
    const Vector6 carried = results->maximumForceOnMember(m).maxima;
    bool found = false;
    for (int k = 0; k < 6; ++k)
        found = found || closeTo(carried[k], std::fabs(applied), exact);
    QVERIFY(found);
    // The displaced tip of the member is its node's.
    const Vector3 atTip = results->globalDisplacementAtPositionOnMember(m, 1.0);
    VERIFY_CLOSE(atTip[freedom < 3 ? freedom : 0], freedom < 3 ? u[freedom] : 0.0, exact, 1.0);
}

void tst_Engine::fixedBeams_data()
{
    QTest::addColumn<bool>("point");
    QTest::addColumn<int>("restraintB"); // the far support; the near one is fixed or pinned alike
    QTest::addColumn<double>("endMoment"); // per unit load intensity (w or P)
    QTest::addColumn<double>("midMoment");
    QTest::addColumn<double>("midDeflection"); // per unit load, times EI
    QTest::addColumn<bool>("across"); // along local z, bent about the weak axis, rather than along y

    QTest::newRow("uniform, fixed–fixed: wL²/12, wL²/24, wL⁴/384EI")
        << false << 63 << L * L / 12 << L * L / 24 << std::pow(L, 4) / 384 << false;
    QTest::newRow("central point, fixed–fixed: PL/8, PL/8, PL³/192EI")
        << true << 63 << L / 8 << L / 8 << std::pow(L, 3) / 192 << false;
    QTest::newRow("central point, simply supported: 0, PL/4, PL³/48EI")
        << true << (Dof::Y | Dof::Z) << 0.0 << L / 4 << std::pow(L, 3) / 48 << false;
    // Its end moments nil, the bending is driven by the load alone.
    QTest::newRow("central point across, simply supported: 0, PL/4, PL³/48EI")
        << true << (Dof::Y | Dof::Z) << 0.0 << L / 4 << std::pow(L, 3) / 48 << true;
    QTest::newRow("uniform across, fixed–fixed: wL²/12, wL²/24, wL⁴/384EI")
        << false << 63 << L * L / 12 << L * L / 24 << std::pow(L, 4) / 384 << true;
}

void tst_Engine::fixedBeams()
{
    QFETCH(bool, point);
    QFETCH(int, restraintB);
    QFETCH(double, endMoment);
    QFETCH(double, midMoment);
    QFETCH(double, midDeflection);
    QFETCH(bool, across);

    TestDocument document;
    const int restraintA = restraintB == 63 ? 63 : int(Dof::Pinned);
    const NodeRef a = document.node(Vector3(0, 0, 0), restraintA), b = document.node(Vector3(L, 0, 0), restraintB);
    const MemberRef m = document.member(a, b);
    const double w = -2000.0; // along local y: downwards
    // Global Y is the member's local y, global Z its local z.
    const int along = across ? 2 : 1, moment = across ? 4 : 5;
    const Vector3 direction = across ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    if (point)
        document.load<PointLoad>(m, direction, {{0.5, w}});
    else
        document.load<TrapezoidLoad>(m, direction, {{0.0, w}, {1.0, w}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY(results);

    const double total = results->nodeReactions.value(a)[along] + results->nodeReactions.value(b)[along];
    const double q = -total / (point ? 1.0 : L); // factored load or intensity
    QVERIFY(std::fabs(q / w) >= 1.3 && std::fabs(q / w) <= 1.795);
    // Sagging positive: a downward load hogs the fixed ends. Across, the
    // sign turns with the axes: the sizes are compared, the ends' and the
    // middle's of opposite signs.
    const auto sized = [across](double v) { return across ? std::fabs(v) : v; };
    const Vector6 atA = results->forceAtPositionOnMember(m, 0.0), atMiddle = results->forceAtPositionOnMember(m, 0.5);
    VERIFY_CLOSE(sized(atA[moment]), sized(q * endMoment), exact, 1.0);
    VERIFY_CLOSE(sized(results->forceAtPositionOnMember(m, 1.0)[moment]), sized(q * endMoment), exact, 1.0);
    VERIFY_CLOSE(sized(atMiddle[moment]), sized(-q * midMoment), exact, 1.0);
    QVERIFY(!(atA[moment] * atMiddle[moment] > 0.0));
    VERIFY_CLOSE(sized(results->deflectionAtPositionOnMember(m, 0.5)[along]),
                 sized(q * midDeflection / (E * (across ? Iz : Iy))), 1e-7, 1.0);
    const MemberStats stats = results->memberStats.value(m);
    // Under a point load, the moment at the load.
    VERIFY_CLOSE(stats.force.maxima[moment], std::fabs(q) * std::max(endMoment, midMoment), exact, 1.0);

    // A member the results do not hold, as one drawn since, that a view
    // asks about before they are made again: nothing along it.
    const MemberRef drawnSince(VaroObject::make<Member>(a, b));
    double rounding[AnalysisResultCase::NumberOfStatistics];
    results->roundingOfStatistics(drawnSince, rounding);
    QCOMPARE(*std::max_element(rounding, rounding + AnalysisResultCase::NumberOfStatistics), 0.0);
    const Vector6 onIt = results->forceAtPositionOnMember(drawnSince, 0.5);
    QVERIFY(std::all_of(onIt.data(), onIt.data() + 6, [](double f) { return f == 0.0; }));
    QVERIFY(!results->endsOf(drawnSince));
}

// A span of L along X fixed at both ends under a couple C about Y (its
// local y) at a = L/4, b = 3L/4 from the ends, nothing else: its nodes do
// not move, so its end forces from their movement are nil, yet the couple
// drives the bending and none of it is cleared. The reactions along Z are
// 6Cab/L³ = 9C/8L, the end moments Cb(2a − b)/L² and Ca(2b − a)/L² in size,
// 3C/16 and 5C/16.
void tst_Engine::aCoupleBendsAFixedSpan()
{
    TestDocument document;
    const NodeRef a = document.node(Vector3(0, 0, 0), 63), b = document.node(Vector3(L, 0, 0), 63);
    const MemberRef m = document.member(a, b);
    document.load<TorqueLoad>(m, Vector3(0, 1, 0), {{0.25, 3e3}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY(results);
    // The factored couple, read back from a reaction.
    const double C = std::fabs(results->nodeReactions.value(b)[2]) * 8.0 * L / 9.0;
    QVERIFY(C >= 1.3 * 3e3 && C <= 1.795 * 3e3);
    VERIFY_CLOSE(std::fabs(results->forceAtPositionOnMember(m, 0.0)[4]), 3.0 * C / 16.0, exact, 1.0);
    VERIFY_CLOSE(std::fabs(results->forceAtPositionOnMember(m, 1.0)[4]), 5.0 * C / 16.0, exact, 1.0);
    VERIFY_CLOSE(std::fabs(results->forceAtPositionOnMember(m, 0.6)[2]), 9.0 * C / (8.0 * L), exact, 1.0);
    VERIFY_CLOSE(results->memberStats.value(m).force.maxima[2], 9.0 * C / (8.0 * L), exact, 1.0);
}

// Six equal beams of eight members over 2L side by side, L apart, fixed at
// both ends, each under a point load P at its middle node, and joined at
// their inner nodes by cross members, which carry nothing as the beams
// deflect alike: a band wider than a block of the elimination. Their far
// ends pinned, fixed again and pinned once more, the stiffness system grows,
// shrinks and grows again in the memory of the one before. Each time every
// beam's far reaction and middle deflection are those of a beam fixed at
// both ends, P/2 and Pℓ³/192EI, or propped, 5P/16 and 7Pℓ³/768EI.
void tst_Engine::supportsChangedToAndFroKeepTheirClosedForms()
{
    TestDocument document;
    const double span = 2 * L;
    const int beams = 6;
    QVector<QVector<NodeRef>> nodes(beams);
    for (int j = 0; j < beams; ++j) {
        for (int i = 0; i <= 8; ++i) {
            nodes[j] << document.node(Vector3(span * i / 8, 0, L * j), i % 8 == 0 ? 63 : 0);
            const MemberRef m = i > 0 ? document.member(nodes[j][i - 1], nodes[j][i]) : MemberRef();
            if (i == 4)
                document.load<PointLoad>(m, Vector3(0, 1, 0), {{1.0, -1000.0}});
            if (j > 0 && i % 8 != 0)
                document.member(nodes[j - 1][i], nodes[j][i]);
        }
    }
    Run run(document);
    ANALYSE(run);
    const SupportRef fixed(VaroObject::make<Support>(QString(), 63));
    const SupportRef pinned(VaroObject::make<Support>(QString(), Dof::X | Dof::Y | Dof::Z));
    const auto check = [&](bool propped) {
        const auto results = run.results(document.loadingCase);
        QVERIFY(results);
        for (const QVector<NodeRef>& beam : nodes) {
            // The factored load, negative downwards.
            const double P = -(results->nodeReactions.value(beam[0])[1] + results->nodeReactions.value(beam[8])[1]);
            VERIFY_CLOSE(results->nodeReactions.value(beam[8])[1], -P * (propped ? 5.0 / 16 : 0.5), exact, 1.0);
            VERIFY_CLOSE(results->nodeDisplacements.value(beam[4])[1],
                         P * span * span * span * (propped ? 7.0 / 768 : 1.0 / 192) / (E * Iy), exact, 1.0);
        }
    };
    check(false);
    int runs = run.model->phaseTimes().solverRuns;
    for (const SupportRef& support : {pinned, fixed, pinned}) {
        QMap<NodeRef, SupportRef> ends;
        for (const QVector<NodeRef>& beam : nodes)
            ends.insert(beam[8], support);
        {
            DocumentWriteGuard guard(document.model.data());
            document.structure->changeNodeSupport(ends);
        }
        ++runs;
        QTRY_COMPARE_WITH_TIMEOUT(run.model->phaseTimes().solverRuns, runs, 10000);
        QVERIFY(run.model->output());
        check(support == pinned);
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_Engine::proppedCantileverWithRelease()
{
    // Fixed at both nodes, the member pinned at its far end: a propped
    // cantilever under a uniform load, M = wL²/8 at the fixed end.
    TestDocument document;
    const NodeRef a = document.node(Vector3(0, 0, 0), 63), b = document.node(Vector3(L, 0, 0), 63);
    const MemberRef m = document.member(a, b, false, true);
    const double w = -3000.0;
    document.load<TrapezoidLoad>(m, Vector3(0, 1, 0), {{0.0, w}, {1.0, w}});
    // A triangular load on a second member along Z: fixed-end forces 3wL/20, 7wL/20.
    const NodeRef c = document.node(Vector3(0, 0, L), 63);
    const MemberRef triangle = document.member(a, c);
    document.load<TrapezoidLoad>(triangle, Vector3(0, 1, 0), {{0.0, 0.0}, {1.0, w}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY(results);

    double total = 0.0;
    for (const NodeRef& n : {a, b, c})
        total += results->nodeReactions.value(n)[1];
    const double q = -total / (1.5 * L);
    QVERIFY(std::fabs(q / w) >= 1.3 && std::fabs(q / w) <= 1.795);
    VERIFY_CLOSE(results->nodeReactions.value(b)[1], -q * 3 * L / 8, stubTolerance, 1.0);
    VERIFY_CLOSE(results->forceAtPositionOnMember(m, 0.0)[5], q * L * L / 8, stubTolerance, 1.0);
    QVERIFY(std::fabs(results->forceAtPositionOnMember(m, 1.0)[5]) <= stubTolerance * std::fabs(q) * L * L);
    VERIFY_CLOSE(results->nodeReactions.value(c)[1], -q * 7 * L / 20, exact, 1.0);
}

namespace {

// The statistics' magnitudes at t through the public queries: the local
// deflection's components and magnitude, the displacement's magnitude, the
// six forces and the stress, the last two from the first two.
QVector<double> magnitudesAt(const AnalysisResultCase& c, const MemberRef& m, double t)
{
    const Vector3 v = c.deflectionAtPositionOnMember(m, t);
    const Vector6 f = c.forceAtPositionOnMember(m, t);
    QVector<double> g{std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2]), v.length(),
                      c.globalDisplacementGivenDeflection(m, t, v).length()};
    for (int k = 0; k < 6; ++k)
        g.append(std::fabs(f[k]));
    g.append(std::fabs(AnalysisResultCase::stressGivenForcesOnMember(c.sourceMembers.value(m), f)));
    return g;
}

// The magnitude of statistic q alone at t, through the same queries.
double magnitudeAt(const AnalysisResultCase& c, const MemberRef& m, int q, double t)
{
    if (q < 4) {
        const Vector3 v = c.deflectionAtPositionOnMember(m, t);
        return q < 3 ? std::fabs(v[q]) : v.length();
    }
    if (q == 4)
        return c.globalDisplacementAtPositionOnMember(m, t).length();
    return std::fabs(q < 11 ? c.forceAtPositionOnMember(m, t)[q - 5] : c.stressAtPositionOnMember(m, t));
}

// The recorded largest magnitudes and their positions, in the same order.
QVector<QPair<double, double>> recorded(const MemberStats& s)
{
    QVector<QPair<double, double>> r;
    for (int k = 0; k < 4; ++k)
        r.append({s.deflection.positions[k], s.deflection.maxima[k]});
    r.append({s.displacement.position, s.displacement.maximum});
    for (int k = 0; k < 6; ++k)
        r.append({s.force.positions[k], s.force.maxima[k]});
    r.append({s.stress.position, s.stress.maximum});
    return r;
}

const char* const statisticNames[] = {"deflection x", "deflection y", "deflection z", "deflection", "displacement",
                                      "N", "Vy", "Vz", "T", "My", "Mz", "stress"};

// A beam along x over the spans, on supports that hold y and z at every node.
QList<MemberRef> continuousBeam(TestDocument& document, const QVector<double>& spans, double z = 0.0)
{
    QList<MemberRef> members;
    double x = 0.0;
    NodeRef previous = document.node(Vector3(x, 0, z), Dof::All & ~(Dof::Ry | Dof::Rz));
    for (double span : spans) {
        x += span;
        const NodeRef next = document.node(Vector3(x, 0, z), Dof::Y | Dof::Z);
        members.append(document.member(previous, next));
        previous = next;
    }
    return members;
}

// A UB 305 x 165 x 40 in steel, its figures from the British tables.
SectionTypeRef universalBeam305()
{
    const double depth = 0.3034, width = 0.165, Imajor = 8500e-8, Iminor = 764e-8;
    const CrossSectionRef section(new CrossSection);
    section->setShape(CrossSection::IBeam);
    section->setOverallDepth(depth);
    section->setTopFlangeWidth(width);
    section->setWebThickness(0.006);
    section->setTopFlangeThickness(0.0102);
    section->compute();
    section->setArea(51.3e-4);
    section->setIy(Imajor);
    section->setIz(Iminor);
    section->setJ(14.7e-8);
    section->setWely(Imajor / (depth / 2));
    section->setWelz(Iminor / (width / 2));
    const MaterialRef steel(new Material({QStringLiteral("Steel")}, E, G, 7850, 1.2e-5));
    return VaroObject::make<SectionType>(section, steel);
}

// The largest magnitude of statistic q over [lo, hi], by a golden-section
// search from a bracket that holds one peak, and where it lies.
double peakWithin(const AnalysisResultCase& c, const MemberRef& m, int q, double lo, double hi, double* at)
{
    const double golden = 0.3819660112501051;
    const auto g = [&](double t) { return magnitudeAt(c, m, q, t); };
    double best = g(lo), x1 = lo + golden * (hi - lo), x2 = hi - golden * (hi - lo);
    *at = lo;
    double f1 = g(x1), f2 = g(x2);
    const double fhi = g(hi);
    if (fhi > best) {
        best = fhi;
        *at = hi;
    }
    for (int i = 0; i < 40; ++i) {
        if (f1 < f2) {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = hi - golden * (hi - lo);
            f2 = g(x2);
        } else {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = lo + golden * (hi - lo);
            f1 = g(x1);
        }
    }
    for (const auto& x : {std::make_pair(x1, f1), std::make_pair(x2, f2)})
        if (x.second > best) {
            best = x.second;
            *at = x.first;
        }
    return best;
}

// The peak of statistic q nearest above the samples at, which are sorted:
// the highest sample, refined between its neighbours.
double refinedPeak(const AnalysisResultCase& c, const MemberRef& m, int q, const QVector<double>& at, double* where)
{
    int top = 0;
    QVector<double> g;
    for (double t : at) {
        g.append(magnitudeAt(c, m, q, t));
        if (g.last() > g[top])
            top = g.size() - 1;
    }
    *where = at[top];
    double at2 = at[top];
    const double refined = peakWithin(c, m, q, at[std::max(0, top - 1)], at[std::min(at.size() - 1, top + 1)], &at2);
    if (refined > g[top])
        *where = at2;
    return std::max(refined, g[top]);
}

} // namespace

namespace {

// A load k·d long on a member of the given length, d its step along it,
// though never shorter than a load may be.
double shortLoadLength(double length, double k)
{
    const double d = 1.0 / ((std::floor(length) + 1.0) * 1024.0);
    return std::max(k * d, 0x1.1p-16);
}

} // namespace

void tst_Engine::largestValuesAlongMembersAreTheLargest_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("three equal spans, all loaded") << "three spans";
    QTest::newRow("point loads on short members") << "short members";
    QTest::newRow("random continuous beams") << "random";
    QTest::newRow("sway frame") << "sway frame";
    QTest::newRow("combs of 10 to 30 point loads of alternating sign, fixed at both ends") << "combs";
    QTest::newRow("point moments alone") << "moments";
    QTest::newRow("point moments among point loads") << "moments and loads";
    QTest::newRow("loaded only near one end") << "near one end";
    QTest::newRow("end moments only") << "end moments";
    QTest::newRow("6.88 m fixed-roller beam, four point loads and three point moments") << "6.88 m beam";
    QTest::newRow("distributed loads 0.3 to 0.99 d long, alone, on a uniform load and beside a point load")
        << "short loads";
    QTest::newRow("sign-changing trapezoids 1.05 to 10 d long") << "sign-changing trapezoids";
    QTest::newRow("self-balanced short loads, their bump the largest moment") << "self-balanced";
    QTest::newRow("tied peaks of symmetric short loads, and of fixed beams loaded down and up") << "tied";
    QTest::newRow("flat peaks, tuned and within 1e-9") << "flat";
    QTest::newRow("2 m simple span, 0.6 mm long load from 30 kN/mm down to 10 kN/mm up") << "worked by hand";
    QTest::newRow("cantilever fixed at B, its shear and a moment level from a load near A to B") << "fixed at B";
    QTest::newRow("two equal moments apart, the later at B or under a load") << "equal apart";
}

// The same of many random spans, apart for the time they take.
void tst_Engine::largestValuesAlongRandomSpansAreTheLargest_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("1,000 random single spans") << "random single spans";
    QTest::newRow("1,000 random single spans with one or two loads 0.2 to 30 d long") << "random short loads";
}

void tst_Engine::largestValuesAlongRandomSpansAreTheLargest()
{
    largestValuesAlongMembersAreTheLargest();
}

// Each largest value along a member, against a dense scan of the same
// queries over the member and at each load's position from either side, and
// against the value at its own position.
void tst_Engine::largestValuesAlongMembersAreTheLargest()
{
    QFETCH(QString, shape);
    TestDocument document;
    const Vector3 Y(0, 1, 0), Z(0, 0, 1), X(1, 0, 0);
    // A member whose statistic q peaks equally at two places, its value and
    // the first and a later place, all worked by hand.
    struct Tie
    {
        MemberRef m;
        int q;
        double value, first, later;
    };
    QVector<Tie> ties;
    double down = 0.0; // the load they carry, down, before the case's factor
    // A single span of the given length along x, one of four supports by
    // turns, or the one asked for.
    MemberRef handWorked;
    const auto span = [&](double length, int index, int kind = -1) {
        const int supports[][2] = {{63, 63}, {63, Dof::Y | Dof::Z}, {Dof::Pinned, Dof::Y | Dof::Z}, {63, 0}};
        const int* s = supports[kind >= 0 ? kind : index % 4];
        return document.member(document.node(Vector3(0, 0, 2.0 * index), s[0]),
                               document.node(Vector3(length, 0, 2.0 * index), s[1]));
    };
    const double foot = 0.3048, kipPerFoot = 4448.2216152605 / foot;
    QList<MemberRef> threeSpans;
    if (shape == "three spans") {
        threeSpans = continuousBeam(document, {20 * foot, 20 * foot, 20 * foot});
        for (const MemberRef& m : threeSpans)
            document.load<TrapezoidLoad>(m, Y, {{0.0, -kipPerFoot}, {1.0, -kipPerFoot}});
    } else if (shape == "short members") {
        const auto span = [&](double z, int restraintsA, int restraintsB) {
            return document.member(document.node(Vector3(0, 0, z), restraintsA),
                                   document.node(Vector3(0.5, 0, z), restraintsB));
        };
        const MemberRef m = span(0.0, 63, 63);
        document.load<TrapezoidLoad>(m, Y, {{0.1, -20e3}, {0.6, -5e3}});
        document.load<PointLoad>(m, Y, {{0.3, -40e3}});
        document.load<PointLoad>(m, Z, {{0.8, 25e3}});
        document.load<PointLoad>(m, X, {{0.45, 10e3}});
        document.load<TorqueLoad>(m, Z, {{0.65, 3e3}});
        // The moment peaks under the load.
        document.load<PointLoad>(span(1.0, Dof::Pinned, Dof::Y | Dof::Z), Y, {{0.5, -30e3}});
        // The shear is largest just before a load that lifts it back, and
        // the moment just after a couple.
        const MemberRef lifted = span(2.0, Dof::Pinned, Dof::Y | Dof::Z);
        document.load<TrapezoidLoad>(lifted, Y, {{0.0, -20e3}, {1.0, -20e3}});
        document.load<PointLoad>(lifted, Y, {{0.8, 6e3}});
        document.load<TorqueLoad>(span(4.0, Dof::Pinned, Dof::Y | Dof::Z), Z, {{0.3, 3e3}});
        // The deflection peaks beside a load's position, off the grid.
        const MemberRef beside = span(3.0, Dof::Pinned, Dof::Y | Dof::Z);
        document.load<TrapezoidLoad>(beside, Y, {{0.0, -20e3}, {1.0, -20e3}});
        document.load<PointLoad>(beside, X, {{0.504, 1e3}});
    } else if (shape == "random") {
        QRandomGenerator random(20261209);
        const auto between = [&](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
        for (int beam = 0; beam < 3; ++beam) {
            QVector<double> spans;
            for (int i = 2 + random.bounded(4); i > 0; --i)
                spans.append(between(1.0, 12.0));
            for (const MemberRef& m : continuousBeam(document, spans, 5.0 * beam)) {
                if (random.bounded(3) > 0)
                    document.load<TrapezoidLoad>(m, Y, {{0.0, -between(1e3, 20e3)}, {1.0, -between(1e3, 20e3)}});
                if (random.bounded(2)) {
                    const double a = between(0.0, 0.9);
                    document.load<TrapezoidLoad>(m, random.bounded(2) ? Y : Z,
                                                 {{a, between(-15e3, 15e3)},
                                                  {between(a + 0.05, 1.0), between(-15e3, 15e3)}});
                }
                for (int i = random.bounded(4); i > 0; --i)
                    document.load<PointLoad>(m, random.bounded(3) ? Y : Z,
                                             {{between(0.05, 0.95), between(-50e3, 50e3)}});
            }
        }
    } else if (shape == "combs") {
        // Equal and unequal teeth, one span per comb.
        int z = 0;
        for (int n : {10, 12, 17, 24, 30})
            for (double span : {9.0, 4.5}) {
                const MemberRef m = document.member(document.node(Vector3(0, 0, z), 63),
                                                    document.node(Vector3(span, 0, z), 63));
                z += 2;
                for (int i = 0; i < n; ++i)
                    document.load<PointLoad>(m, n % 2 ? Z : Y,
                                             {{(i + 0.5) / n, (i % 2 ? 1.0 : -1.0) * (n > 20 ? 10e3 + 500.0 * i : 10e3)}});
            }
    } else if (shape == "moments" || shape == "moments and loads") {
        QRandomGenerator random(shape == "moments" ? 5 : 6);
        const auto between = [&](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
        const int supports[][2] = {{63, 63}, {63, Dof::Y | Dof::Z}, {Dof::Pinned, Dof::Y | Dof::Z}, {63, 0}};
        for (int beam = 0; beam < 12; ++beam) {
            const int* s = supports[beam % 4];
            const MemberRef m = document.member(document.node(Vector3(0, 0, 2.0 * beam), s[0]),
                                                document.node(Vector3(between(2.0, 10.0), 0, 2.0 * beam), s[1]));
            for (int i = 1 + random.bounded(4); i > 0; --i)
                document.load<TorqueLoad>(m, random.bounded(3) ? Z : Y, {{between(0.05, 0.95), between(-20e3, 20e3)}});
            for (int i = shape == "moments" ? 0 : 1 + random.bounded(4); i > 0; --i)
                document.load<PointLoad>(m, random.bounded(3) ? Y : Z, {{between(0.05, 0.95), between(-30e3, 30e3)}});
        }
    } else if (shape == "near one end") {
        // The peak of each lies in the stretch that carries no load.
        int z = 0;
        for (double from : {0.6, 0.85, 0.95})
            for (int restraintA : {int(Dof::Pinned), 63}) {
                const MemberRef m = document.member(document.node(Vector3(0, 0, z), restraintA),
                                                    document.node(Vector3(7.0, 0, z), Dof::Y | Dof::Z));
                z += 2;
                document.load<TrapezoidLoad>(m, Y, {{from, -20e3}, {1.0, -20e3}});
            }
    } else if (shape == "end moments") {
        // The middle of three spans carries no load; a propped cantilever
        // bends under a couple at its propped end only.
        const QList<MemberRef> spans = continuousBeam(document, {5.0, 7.0, 3.0});
        document.load<TrapezoidLoad>(spans[0], Y, {{0.0, -20e3}, {1.0, -20e3}});
        document.load<PointLoad>(spans[2], Z, {{0.4, 30e3}});
        const MemberRef propped = document.member(document.node(Vector3(0, 0, 4), 63),
                                                  document.node(Vector3(6.0, 0, 4), Dof::Y | Dof::Z));
        document.load<TorqueLoad>(propped, Z, {{1.0, 15e3}});
        // Simple spans under a couple at each end, of every ratio.
        QRandomGenerator random(2808);
        for (int beam = 0; beam < 40; ++beam) {
            const MemberRef m = document.member(
                document.node(Vector3(0, 0, 6.0 + 2.0 * beam), Dof::Pinned),
                document.node(Vector3(1.0 + 11.0 * random.generateDouble(), 0, 6.0 + 2.0 * beam), Dof::Y | Dof::Z));
            for (double end : {0.0, 1.0})
                document.load<TorqueLoad>(m, beam % 3 ? Z : Y, {{end, 40e3 * (random.generateDouble() - 0.5)}});
        }
    } else if (shape == "6.88 m beam") {
        const MemberRef m = document.member(document.node(Vector3(0, 0, 0), 63),
                                            document.node(Vector3(6.88, 0, 0), Dof::Y | Dof::Z));
        m->setSectionType(universalBeam305());
        for (const auto& p : {qMakePair(0.9553, 17103.0), qMakePair(0.7277, -5590.0), qMakePair(0.4443, 3537.0),
                              qMakePair(0.9716, -3039.0)})
            document.load<PointLoad>(m, Y, {{p.first, p.second}});
        for (const auto& p : {qMakePair(0.7414, 17200.0), qMakePair(0.6386, -17451.0), qMakePair(0.5513, 15798.0)})
            document.load<TorqueLoad>(m, Z, {{p.first, p.second}});
    } else if (shape == "random single spans" || shape == "random short loads") {
        const bool withShortLoads = shape == "random short loads";
        QRandomGenerator random(withShortLoads ? 790112 : 750309);
        const auto between = [&](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
        const int supports[][2] = {{63, 63}, {63, Dof::Y | Dof::Z}, {Dof::Pinned, Dof::Y | Dof::Z}, {63, 0}};
        for (int beam = 0; beam < 1000; ++beam) {
            const int* s = supports[random.bounded(4)];
            const double length = between(1.0, 12.0);
            const MemberRef m = document.member(document.node(Vector3(0, 0, 2.0 * beam), s[0]),
                                                document.node(Vector3(length, 0, 2.0 * beam), s[1]));
            const Vector3 axes[] = {Y, Y, Z, X};
            // k·d long, k from 0.2 to 30 evenly in its logarithm, of 3 to 30 kN.
            for (int i = withShortLoads ? 1 + random.bounded(2) : 0; i > 0; --i) {
                const double c = shortLoadLength(length, 0.2 * std::pow(150.0, random.generateDouble()));
                const double a = between(0.0, 1.0 - c), w = between(3e3, 30e3) / (c * length);
                document.load<TrapezoidLoad>(m, axes[random.bounded(3)],
                                             {{a, w * between(-1.0, 1.0)}, {a + c, w * between(-1.0, 1.0)}});
            }
            for (int i = 2 + random.bounded(5); i > 0; --i) {
                const Vector3 axis = axes[random.bounded(4)];
                const int kind = random.bounded(3);
                if (kind == 0) {
                    document.load<PointLoad>(m, axis, {{between(0.02, 0.98), between(-50e3, 50e3)}});
                } else if (kind == 1) {
                    document.load<TorqueLoad>(m, axis, {{between(0.02, 0.98), between(-30e3, 30e3)}});
                } else {
                    const double a = between(0.0, 0.9);
                    document.load<TrapezoidLoad>(m, axis,
                                                 {{a, between(-15e3, 15e3)}, {between(a + 0.02, 1.0), between(-15e3, 15e3)}});
                }
            }
        }
    } else if (shape == "short loads" || shape == "sign-changing trapezoids" || shape == "self-balanced") {
        QRandomGenerator random(shape == "short loads" ? 7903 : shape == "self-balanced" ? 7904 : 7905);
        const auto between = [&](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
        const QVector<double> lengths = shape == "short loads" ? QVector<double>{0.3, 0.75, 2.0, 5.5, 13.0, 40.0}
                                                               : QVector<double>{0.5, 2.0, 9.0, 25.0};
        const QVector<double> ks = shape == "short loads" ? QVector<double>{0.3, 0.55, 0.99}
                                   : shape == "self-balanced" ? QVector<double>{2.0, 4.0, 8.0}
                                                              : QVector<double>{1.05, 1.6, 2.5, 4.0, 6.5, 10.0};
        int beam = 0;
        for (double length : lengths)
            for (double k : ks)
                for (int variant = 0; variant < (shape == "short loads" ? 6 : 2); ++variant) {
                    const MemberRef m = span(length, beam++);
                    const double c = shortLoadLength(length, k), a = between(0.05, 0.9), w = 2e4 / (c * length);
                    if (shape == "self-balanced") {
                        // Held up at its ends by half its load each: no force or
                        // moment reaches the rest of the member, which carries
                        // nothing else, or a small load across.
                        document.load<TrapezoidLoad>(m, Y, {{a, -w}, {a + c, -w}});
                        document.load<PointLoad>(m, Y, {{a, 1e4}});
                        document.load<PointLoad>(m, Y, {{a + c, 1e4}});
                        if (variant)
                            document.load<TrapezoidLoad>(m, Z, {{0.0, -50.0}, {1.0, -50.0}});
                        continue;
                    }
                    // Uniform, or changing sign (at an uneven place on trapezoids);
                    // alone, on a uniform load, or beside a point load.
                    const bool changing = shape == "sign-changing trapezoids" || variant % 2;
                    document.load<TrapezoidLoad>(
                        m, Y, {{a, -w}, {a + c, changing ? (shape == "short loads" ? w : between(0.3, 3.0) * w) : -w}});
                    if (shape == "short loads" ? variant / 2 == 1 : variant == 1)
                        document.load<TrapezoidLoad>(m, Y, {{0.0, -5e3}, {1.0, -5e3}});
                    else if (variant / 2 == 2)
                        document.load<PointLoad>(m, Y, {{a + 1.5 * c, 1e4}});
                }
    } else if (shape == "worked by hand") {
        handWorked = span(2.0, 0, 2);
        document.load<TrapezoidLoad>(handWorked, Y, {{0.5, -3e7}, {0.5003, 1e7}});
    } else if (shape == "fixed at B") {
        // Free at A: past the load the shear is P and the couple's moment C,
        // level to B.
        const double P = 20e3, C = 15e3;
        const MemberRef m =
            document.member(document.node(Vector3(0, 0, 0), 0), document.node(Vector3(5.0, 0, 0), 63));
        document.load<PointLoad>(m, Y, {{0.1, -P}});
        document.load<TorqueLoad>(m, Y, {{0.1, C}});
        ties << Tie{m, 6, P, 0.1, 1.0} << Tie{m, 9, C, 0.1, 1.0};
        down = P;
    } else if (shape == "equal apart") {
        // Pinned at A and fixed at B, P at a: R_A = P b²(3L - b) / 2L³ and
        // M_B = P a b (L + a) / 2L², equal under the load when a = (√2 - 1)L,
        // both P L (3 - 2√2).
        const double P = 20e3, L = 6.0, alpha = std::sqrt(2.0) - 1.0;
        MemberRef m =
            document.member(document.node(Vector3(0, 0, 0), Dof::Pinned), document.node(Vector3(L, 0, 0), 63));
        document.load<PointLoad>(m, Y, {{alpha, -P}});
        ties << Tie{m, 10, P * L * (3.0 - 2.0 * std::sqrt(2.0)), alpha, 1.0};
        // A simple span, w down over its first half and p w L up at 3/4:
        // R_A = (3/8 - p/4) w L, the sagging peak R_A² / 2w at R_A / w, the
        // hogging one R_B L / 4 at 3/4; equal when 4p² - 36p + 13 = 0, at
        // p = 9/2 - √17, both w L² (13 - 3√17) / 16 at (√17 - 3) L / 4.
        const double w = 10e3, l = 4.0, root17 = std::sqrt(17.0), p = 4.5 - root17;
        m = document.member(document.node(Vector3(0, 0, 2), Dof::Pinned),
                            document.node(Vector3(l, 0, 2), Dof::Y | Dof::Z));
        document.load<TrapezoidLoad>(m, Y, {{0.0, -w}, {0.5, -w}});
        document.load<PointLoad>(m, Y, {{0.75, p * w * l}});
        ties << Tie{m, 10, w * l * l * (13.0 - 3.0 * root17) / 16.0, (root17 - 3.0) / 4.0, 0.75};
        down = P + (0.5 - p) * w * l;
    } else if (shape == "tied") {
        // Two equal short loads set symmetrically on a span held up by a
        // uniform load: the moment peaks equally under each.
        int beam = 0;
        for (double length : {0.6, 2.5, 7.0})
            for (double k : {0.5, 3.0, 20.0}) {
                const MemberRef m = span(length, beam++, 2);
                const double c = shortLoadLength(length, k), a = beam % 2 ? 0.2 : 0.3, w = 2e4 / (c * length);
                document.load<TrapezoidLoad>(m, Y, {{a, -w}, {a + c, -w}});
                document.load<TrapezoidLoad>(m, Y, {{1.0 - a - c, -w}, {1.0 - a, -w}});
                document.load<TrapezoidLoad>(m, Y, {{0.0, 2e4 / length}, {1.0, 2e4 / length}});
            }
        // Fixed at both ends, down on one half and up on the other: the
        // deflection and the moment peak equally either side of the middle.
        for (double length : {0.9, 4.3}) {
            const MemberRef m = span(length, beam++, 0);
            document.load<TrapezoidLoad>(m, Y, {{0.0, -2e4}, {0.5, -2e4}});
            document.load<TrapezoidLoad>(m, Y, {{0.5, 2e4}, {1.0, 2e4}});
        }
    } else if (shape == "flat") {
        int beam = 0;
        for (double length : {1.0, 6.0})
            for (double tuning : {1.0, 1.0 + 1e-9, 1.0 - 1e-9}) {
                const double w = 1e4;
                // A uniform load held up at its quarters by wL/2 each: the
                // moment is nil at the middle with the shear, so the
                // deflection's slope has a zero of third order there.
                MemberRef m = span(length, beam++, 2);
                document.load<TrapezoidLoad>(m, Y, {{0.0, -w}, {1.0, -w}});
                for (double at : {0.25, 0.75})
                    document.load<PointLoad>(m, Y, {{at, tuning * w * length / 2}});
                // The same held up at its middle by wL/2: the slope has a
                // double zero under the load.
                m = span(length, beam++, 2);
                document.load<TrapezoidLoad>(m, Y, {{0.0, -w}, {1.0, -w}});
                document.load<PointLoad>(m, Y, {{0.5, tuning * w * length / 2}});
                // A load falling through zero at 0.4, and a point load at 0.85
                // that makes the shear nil there too: the moment's slope has a
                // double zero at 0.4 (wL(r² - r + 1/3) / 2(1 - p) up).
                m = span(length, beam++, 2);
                document.load<TrapezoidLoad>(m, Y, {{0.0, 0.4 * w}, {1.0, -0.6 * w}});
                document.load<PointLoad>(m, Y, {{0.85, tuning * w * length * (0.16 - 0.4 + 1.0 / 3.0) / 0.3}});
            }
    } else {
        const double H = 4.0, B = 7.0;
        const NodeRef a = document.node(Vector3(0, 0, 0), 63), b = document.node(Vector3(0, H, 0));
        const NodeRef c = document.node(Vector3(B, H, 0)), e = document.node(Vector3(B, 0, 0), 63);
        const MemberRef left = document.member(a, b), beam = document.member(b, c);
        document.member(c, e);
        document.load<TrapezoidLoad>(beam, Y, {{0.0, -12e3}, {1.0, -12e3}});
        document.load<PointLoad>(left, X, {{0.6, 30e3}});
    }
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY(results);

    // The scan: an even grid, each load's position and the point just
    // before it, and a finer grid across and beside each load too short for
    // the grid; each sample that stands highest, or nearly, is refined
    // between its neighbours. A thousand beams take a coarser grid.
    const bool thousand = shape.startsWith("random s");
    const int steps = thousand ? 200 : document.structure->members().size() > 20 ? 2000 : 4000;
    QMap<MemberRef, QVector<double>> scanAt;
    for (const MemberRef& m : document.structure->members()) {
        QVector<double>& at = scanAt[m];
        for (int i = 0; i <= steps; ++i)
            at.append(double(i) / steps);
    }
    for (const LoadRef& load : document.structure->loads()) {
        const QList<Load::PositionedForce> pairs = load->positionedForces();
        for (const Load::PositionedForce& pair : pairs)
            scanAt[load->member()] << pair.first << std::max(0.0, pair.first - 1e-9);
        const double c = pairs.last().first - pairs.first().first;
        if (pairs.size() == 2 && c < 16.0 / steps)
            for (int i = -16; i <= 48; ++i)
                scanAt[load->member()] << std::min(1.0, std::max(0.0, pairs.first().first + c * i / 32.0));
    }
    QMap<MemberRef, QVector<double>> largest;
    QMap<MemberRef, QVector<QVector<double>>> scanned;
    QMap<MemberRef, QVector<QVector<QPair<double, double>>>> refined;
    QVector<double> floor(int(std::size(statisticNames)), 0.0);
    for (auto it = scanAt.begin(); it != scanAt.end(); ++it) {
        std::sort(it->begin(), it->end());
        it->erase(std::unique(it->begin(), it->end()), it->end());
        QVector<QVector<double>>& g = scanned[it.key()];
        QVector<QVector<QPair<double, double>>>& tops = refined[it.key()];
        QVector<double> most(int(std::size(statisticNames)), 0.0);
        tops.resize(most.size());
        for (double t : *it) {
            g.append(magnitudesAt(*results, it.key(), t));
            for (int q = 0; q < most.size(); ++q)
                most[q] = std::max(most[q], g.last()[q]);
        }
        for (int q = 0; q < most.size(); ++q) {
            // The four highest samples that stand above a neighbour, within
            // 1e-4 of the highest; on a plateau only its ends.
            QVector<QPair<double, int>> peaks;
            for (int i = 0; i < it->size(); ++i) {
                const double before = g[std::max(0, i - 1)][q], after = g[std::min(it->size() - 1, i + 1)][q];
                const double above = 1e-12 * g[i][q];
                if (g[i][q] > 0.0 && g[i][q] >= (1.0 - 1e-4) * most[q] && g[i][q] >= before && g[i][q] >= after
                    && (g[i][q] - before > above || g[i][q] - after > above))
                    peaks.append({-g[i][q], i});
            }
            std::sort(peaks.begin(), peaks.end());
            for (int k = 0; k < std::min(4, peaks.size()); ++k) {
                const int i = peaks[k].second;
                double at;
                const double top = peakWithin(*results, it.key(), q, (*it)[std::max(0, i - 1)],
                                              (*it)[std::min(it->size() - 1, i + 1)], &at);
                tops[q].append({at, top});
                most[q] = std::max(most[q], top);
            }
        }
        largest[it.key()] = most;
        // What rounding leaves of a value that is zero.
        for (int q = 0; q < most.size(); ++q)
            floor[q] = std::max(floor[q], 1e-9 * most[q]);
    }
    // First every value against the scan, then every value against its
    // position, and that position against the peak refined beside it.
    for (bool atPosition : {false, true})
        for (const MemberRef& m : document.structure->members()) {
            const QVector<QPair<double, double>> r = recorded(results->memberStats.value(m));
            const double d = results->positionToleranceOf(m);
            for (int q = 0; q < r.size(); ++q) {
                const double scan = largest[m][q], value = r[q].second, t = r[q].first;
                const QString what = QStringLiteral("member %1, %2: recorded %3 at %4, scanned %5")
                                         .arg(document.structure->members().indexOf(m))
                                         .arg(statisticNames[q])
                                         .arg(value, 0, 'g', 10)
                                         .arg(t, 0, 'g', 10)
                                         .arg(scan, 0, 'g', 10);
                if (!atPosition)
                    QVERIFY2(std::fabs(value - scan) <= 1e-5 * scan + floor[q], qPrintable(what));
                else
                    QVERIFY2(t >= 0.0 && t <= 1.0
                                 && std::fabs(magnitudesAt(*results, m, t)[q] - value) <= 1e-9 * value + floor[q],
                             qPrintable("at its position, " + what));
                if (!atPosition || value <= floor[q])
                    continue;
                // The peak within 2 d either side, where a load there is
                // sampled on both sides; a plateau has its peak everywhere.
                QVector<double> near;
                for (int i = -16; i <= 16; ++i)
                    near.append(std::min(1.0, std::max(0.0, t + i * d / 8.0)));
                for (double p : scanAt[m])
                    if (std::fabs(p - t) < 2.0 * d)
                        near.append(p);
                std::sort(near.begin(), near.end());
                double peak;
                const double top = refinedPeak(*results, m, q, near, &peak);
                QVERIFY2(top - value <= 1e-12 * value + floor[q] || std::fabs(peak - t) <= d,
                         qPrintable(QStringLiteral("the peak beside it at %1, %2").arg(peak, 0, 'g', 10).arg(what)));
                // Of peaks equal within rounding, the first along the member:
                // none as high stands more than d before it, past a dip.
                for (const QPair<double, double>& before : refined[m][q]) {
                    if (!(before.first < t - d && before.second >= (1.0 - 5e-13) * value))
                        continue;
                    double lowest = value;
                    for (int i = 0; i < scanAt[m].size(); ++i)
                        if (scanAt[m][i] > before.first && scanAt[m][i] < t)
                            lowest = std::min(lowest, scanned[m][i][q]);
                    QVERIFY2(lowest >= (1.0 - 1e-6) * value,
                             qPrintable(QStringLiteral("an equal peak before it at %1, %2")
                                            .arg(before.first, 0, 'g', 10)
                                            .arg(what)));
                }
            }
        }
    if (shape == "worked by hand") {
        // q(s) = 3e7 - 4e7 s / c down over c = 0.6 mm from x = 1 m: 6 kN
        // at c / 6 into it. The shear is largest where q is nil, at 3c / 4;
        // the moment where the shear is, R_A = 3e7 s - 2e7 s² / c.
        const double c = 6e-4, RA = 6000.0 * (1.0 - c / 6.0) / 2.0;
        const double f = (results->nodeReactions.value(handWorked->nodeA())[1]
                          + results->nodeReactions.value(handWorked->nodeB())[1])
                         / 6000.0;
        const double s = (3e7 - std::sqrt(9e14 - 8e7 * RA / c)) / (4e7 / c);
        const MemberStats stats = results->memberStats.value(handWorked);
        VERIFY_CLOSE(stats.force.maxima[1], f * (1.125e7 * c - RA), 1e-9, 1.0);
        VERIFY_CLOSE(stats.force.positions[1], (1.0 + 0.75 * c) / 2.0, 1e-9, 1.0);
        VERIFY_CLOSE(stats.force.maxima[5], f * (RA * (1.0 + s) - 1.5e7 * s * s + 2e7 / (3.0 * c) * s * s * s), 1e-9, 1.0);
        VERIFY_CLOSE(stats.force.positions[5], (1.0 + s) / 2.0, 1e-9, 1.0);
    }
    // Of equal values the first along the member, whichever the search
    // offers first; the later one is equal within rounding. The case
    // multiplies every load by the factor that the reactions show.
    double held = 0.0;
    for (const NodeRef& n : document.structure->nodes())
        held += results->nodeReactions.value(n)[1];
    for (const Tie& tie : ties) {
        const QPair<double, double> r = recorded(results->memberStats.value(tie.m))[tie.q];
        VERIFY_CLOSE(r.second, held / down * tie.value, 1e-9, 1.0);
        VERIFY_CLOSE(r.first, tie.first, 1e-9, 1.0);
        VERIFY_CLOSE(magnitudesAt(*results, tie.m, tie.later)[tie.q], r.second, 2e-10, 1.0);
    }
    if (shape == "three spans") {
        // The middle span sags by wL⁴/1920EI at its middle, under hogging
        // moments of wL²/10 over the supports.
        double reaction = 0.0;
        for (const NodeRef& n : document.structure->nodes())
            reaction += results->nodeReactions.value(n)[1];
        const double w = reaction / (60 * foot), span = 20 * foot;
        const MemberStats middle = results->memberStats.value(threeSpans[1]);
        VERIFY_CLOSE(middle.deflection.maxima[1], w * std::pow(span, 4) / (1920 * E * Iy), 1e-7, 1.0);
        QVERIFY(std::fabs(middle.deflection.positions[1] - 0.5) <= results->positionToleranceOf(threeSpans[1]));

    }
}

void tst_Engine::bendingThatIsNilPlacesNoLargestValue_data()
{
    QTest::addColumn<bool>("inXZ");
    QTest::addColumn<int>("rigid"); // no end, each member's start, each member's end
    QTest::addColumn<double>("size");
    const char* const ends[] = {"every end pinned", "rigid at each member's start", "rigid at each member's end"};
    for (bool inXZ : {false, true})
        for (int rigid : {0, 1, 2})
            for (double size : {1.0, 1.1, 1.37, 1.61})
                QTest::addRow("%s, %s, loads times %g", inXZ ? "X-Z plane" : "X-Y plane", ends[rigid], size)
                    << inXZ << rigid << size;
}

// A pin-jointed triangle in the X-Y plane, or in the X-Z plane with Z for
// Y, where it bends its members in their x-z plane; its chord AB 6 m long
// and its apex C 3 m above the middle, P down at C; every node is held out
// of the plane, and from turning where every end is pinned, else one end at
// each node is rigid: each member's start, or each member's end. Only the
// chord is bent, by p = 2e-5 P down at its middle: pL/4 there, pL³/48EI,
// and p/2 in both halves, of which the first is kept. Every other bending
// is zero, and whatever the size of the loads rounding places no largest
// value of it: each stays nil at the member's start. The axial forces are
// the method of joints', P/2 in the chord and P/√2 in the sides, and the
// first of their equal values is kept.
void tst_Engine::bendingThatIsNilPlacesNoLargestValue()
{
    QFETCH(bool, inXZ);
    QFETCH(int, rigid);
    const bool allPinned = rigid == 0;
    QFETCH(double, size);
    // Up, and the indices of the bending plane's deflection, shear and moment.
    const int up = inXZ ? 2 : 1, v = up, V = up, M = inXZ ? 4 : 5;
    const auto at = [&](double x, double y) { return inXZ ? Vector3(x, 0, y) : Vector3(x, y, 0); };
    TestDocument document;
    const int held = (inXZ ? Dof::Y : Dof::Z) | (allPinned ? Dof::Rx | Dof::Ry | Dof::Rz : 0);
    const int upward = inXZ ? Dof::Z : Dof::Y;
    const NodeRef a = document.node(at(0, 0), held | Dof::X | upward);
    const NodeRef b = document.node(at(6, 0), held | upward), c = document.node(at(3, 3), held);
    const bool pinA = rigid != 1, pinB = rigid != 2;
    const MemberRef chord = document.member(a, b, pinA, pinB), right = document.member(b, c, pinA, pinB);
    const MemberRef left = document.member(c, a, pinA, pinB);
    const double P = 1e5 * size, p = 2.0 * size, span = 6.0;
    document.load<PointLoad>(left, at(0, 1), {{0.0, -P}});
    document.load<PointLoad>(chord, at(0, 1), {{0.5, -p}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY(results);

    const double f = (results->nodeReactions.value(a)[up] + results->nodeReactions.value(b)[up]) / (P + p);
    QVERIFY(f >= 1.3 && f <= 1.795);
    for (const MemberRef& m : {chord, right, left}) {
        const MemberStats s = results->memberStats.value(m);
        const QString which = QStringLiteral("member %1").arg(m == chord ? "AB" : m == right ? "BC" : "CA");
        VERIFY_CLOSE(s.force.maxima[0], f * P * (m == chord ? 0.5 : std::sqrt(0.5)), exact, 1.0);
        QVERIFY2(s.force.positions[0] == 0.0 && s.force.positions[3] == 0.0, qPrintable(which));
        // V and M, the deflection and its magnitude (3) of the chord are its bending.
        for (int k : {1, 2, 4, 5})
            QVERIFY2((m == chord && (k == V || k == M))
                         || (s.force.maxima[k] == 0.0 && s.force.positions[k] == 0.0),
                     qPrintable(QStringLiteral("%1, force %2").arg(which).arg(k)));
        for (int k : {1, 2, 3})
            QVERIFY2((m == chord && (k == v || k == 3))
                         || (s.deflection.maxima[k] == 0.0 && s.deflection.positions[k] == 0.0),
                     qPrintable(QStringLiteral("%1, deflection %2").arg(which).arg(k)));
        if (m != chord)
            QVERIFY2(s.stress.position == 0.0, qPrintable(which));
    }
    const MemberStats s = results->memberStats.value(chord);
    const double d = results->positionToleranceOf(chord);
    VERIFY_CLOSE(s.force.maxima[M], f * p * span / 4.0, exact, 1.0);
    QVERIFY(std::fabs(s.force.positions[M] - 0.5) <= d);
    VERIFY_CLOSE(s.force.maxima[V], f * p / 2.0, exact, 1.0);
    QCOMPARE(s.force.positions[V], 0.0);
    VERIFY_CLOSE(s.deflection.maxima[v], f * p * std::pow(span, 3) / (48.0 * E * (inXZ ? Iz : Iy)), 1e-7, 1.0);
    QVERIFY(std::fabs(s.deflection.positions[v] - 0.5) <= d);
}


// Load sizes over eight decades, a load case each, all analysed at once.
const double loadSizes[] = {1.0, 30.0, 1e4, 3e6, 5e8};

void tst_Engine::zerosHoldAtEveryLoadSize_data()
{
    QTest::addColumn<int>("panels"); // 0: a king-post truss; 1: a plain beam
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("depth");
    // Elimination loses digits to cancellation in a slender truss or one of
    // stubby bars, and the member forces with them.
    QTest::addColumn<double>("tol");
    QTest::newRow("king-post truss") << 0 << 3.0 << 1.0 << exact;
    QTest::newRow("simply supported beam") << 1 << 6.0 << 0.0 << exact;
    QTest::newRow("Pratt truss of stubby bars") << 48 << 0.05 << 0.05 << 1e-4;
    QTest::newRow("Pratt truss spanning 150 depths") << 200 << 0.3 << 0.39 << 1e-4;
}

// What is zero stays zero and what is not keeps its closed form, whatever
// the size of the load: in a truss no member bends, a zero-force member
// carries nothing, and every largest value keeps its place. A king-post
// truss (a pin, a roller and the joint between them, a post above it, the
// load P down at its top) carries P·w/2h in its chord and nothing in its
// post by the method of joints; a Pratt truss under P at each inner bottom
// joint carries M/h in its bottom chord, M = P·w·k(n − k)/2 at joint k, and
// nothing in its middle vertical, where elimination leaves the most
// rounding; a beam under P at its middle carries PL/4 there.
void tst_Engine::zerosHoldAtEveryLoadSize()
{
    QFETCH(int, panels);
    QFETCH(double, width);
    QFETCH(double, depth);
    QFETCH(double, tol);
    TestDocument document;
    QList<LoadCaseRef> cases;
    for (double size : loadSizes) {
        cases << VaroObject::make<Loading>(QString::number(size));
        document.addLoadCase(cases.last());
    }
    const auto node = [&](double x, double y, int restraints) { return document.node(Vector3(x, y, 0), restraints); };
    const auto member = [&](const NodeRef& a, const NodeRef& b, bool rigidA, bool rigidB) {
        return document.member(a, b, !rigidA, !rigidB);
    };
    // The members, the one whose axial force is checked, its closed form
    // for a unit load, and the total load of a unit load.
    QList<MemberRef> members, zeroForce;
    MemberRef checked;
    double unitForce = 0.0, unitTotal = 0.0;
    if (panels == 0) {
        // Joints A, B, C along the bottom, D above B, each held by one rigid end.
        const NodeRef a = node(0, 0, Dof::X | Dof::Y | Dof::Z), b = node(width, 0, Dof::Z);
        const NodeRef c = node(2 * width, 0, Dof::Y | Dof::Z), d = node(width, depth, Dof::Z);
        members << member(a, b, true, false) << member(b, c, false, false) << member(b, d, true, false)
                << member(a, d, false, true) << member(d, c, false, true);
        for (int i = 0; i < cases.size(); ++i)
            document.load<PointLoad>(members[2], Vector3(0, 1, 0), {{1.0, -loadSizes[i]}}, cases[i]);
        zeroForce << members[2];
        checked = members[0];
        unitForce = width / (2.0 * depth);
        unitTotal = 1.0;
    } else if (panels == 1) {
        const NodeRef a = node(0, 0, Dof::X | Dof::Y | Dof::Z | Dof::Rx), b = node(width, 0, Dof::Y | Dof::Z);
        members << member(a, b, true, true);
        for (int i = 0; i < cases.size(); ++i)
            document.load<PointLoad>(members[0], Vector3(0, 1, 0), {{0.5, -loadSizes[i]}}, cases[i]);
        unitForce = width / 4.0;
        unitTotal = 1.0;
    } else {
        const PrattTruss truss(panels, width, depth, node, member);
        members << truss.bottomChord << truss.topChord << truss.verticals << truss.diagonals;
        for (int i = 0; i < cases.size(); ++i)
            for (int j = 1; j < panels; ++j)
                document.load<PointLoad>(truss.bottomChord[j], Vector3(0, 1, 0), {{0.0, -loadSizes[i]}}, cases[i]);
        // The middle vertical meets only the top chord at its top.
        zeroForce << truss.verticals[panels / 2];
        const int k = panels / 2 - 1;
        checked = truss.bottomChord[k];
        unitForce = width * k * (panels - k) / (2.0 * depth);
        unitTotal = panels - 1;
    }
    Run run(document);
    ANALYSE(run);

    QVector<MemberStats> first;
    for (int i = 0; i < cases.size(); ++i) {
        const auto results = run.results(cases[i]);
        QVERIFY2(results, qPrintable(run.model->published().status));
        const double reaction = reactionAlong(document, *results, 1);
        const double P = reaction / unitTotal;
        QVERIFY(P >= 1.3 * loadSizes[i] && P <= 1.795 * loadSizes[i]);
        for (int m = 0; m < members.size(); ++m) {
            const MemberStats s = results->memberStats.value(members[m]);
            const QString which = QStringLiteral("member %1 at %2").arg(m).arg(loadSizes[i]);
            if (panels == 1) {
                VERIFY_CLOSE(s.force.maxima[5], P * unitForce, exact, 0.0);
                QVERIFY2(std::fabs(s.force.positions[5] - 0.5) <= results->positionToleranceOf(members[m]),
                         qPrintable(which));
            } else {
                // Nothing bends, twists or deflects, and the axial force is
                // the same all along, kept at the start.
                for (int k = 1; k < 6; ++k)
                    QVERIFY2(s.force.maxima[k] == 0.0 && s.force.positions[k] == 0.0,
                             qPrintable(QStringLiteral("%1, force %2").arg(which).arg(k)));
                for (int k = 0; k < 4; ++k)
                    QVERIFY2(s.deflection.maxima[k] == 0.0 && s.deflection.positions[k] == 0.0,
                             qPrintable(QStringLiteral("%1, deflection %2").arg(which).arg(k)));
                QVERIFY2(s.force.positions[0] == 0.0, qPrintable(which));
                QVERIFY2(!zeroForce.contains(members[m]) || s.force.maxima[0] == 0.0, qPrintable(which));
                QVERIFY2(!zeroForce.contains(members[m])
                             || results->forceAtPositionOnMember(members[m], 0.5)[0] == 0.0,
                         qPrintable(which));
            }
            if (members[m] == checked)
                VERIFY_CLOSE(s.force.maxima[0], P * unitForce, tol, 0.0);
            // Every largest value where it was at the first size.
            if (i == 0) {
                first.append(s);
                continue;
            }
            QVERIFY2(s.displacement.position == first[m].displacement.position
                         && s.stress.position == first[m].stress.position,
                     qPrintable(which));
        }
        QVERIFY(!results->worstMomentMembers.isEmpty() == (panels == 1));
        // Of the reactions only the vertical ones are more than rounding,
        // equal at the king post's two supports: the first is the worst.
        QVERIFY(panels != 0 || results->worstReactionNodes.size() == 1);
    }
}

void tst_Engine::forcesHoldTheirValueAndZerosAtEveryLoadSize_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<double>("size"); // of a piece, a stiffness ratio or the members
    QTest::addColumn<int>("count");
    for (double piece : {0.02, 0.005, 0.001})
        QTest::addRow("cantilever ending in a piece of %g m", piece) << "tip piece" << piece << 0;
    QTest::newRow("portal whose beam is a rigid link") << "rigid link" << 1e7 << 0;
    QTest::newRow("bar in line with one 1e8 times stiffer") << "stiff bar" << 1e8 << 0;
    QTest::newRow("mast of 500 members, axial load 1e-3 of the lateral") << "mast" << 1e-3 << 500;
    QTest::newRow("mast of 200 members beside a flexible part") << "flexible part" << 0.1 << 200;
    QTest::newRow("mast of 4,000 members of 10 mm") << "mast" << 1e-3 << 4000;
    QTest::newRow("lattice tower of 50 panels loaded down its legs") << "tower" << 0.0 << 50;
    QTest::newRow("lattice tower of 200 panels loaded down its legs") << "tower" << 0.0 << 200;
    QTest::newRow("lattice tower of 50 panels with a side load 1e-9 of the vertical") << "tower" << 1e-9 << 50;
    QTest::newRow("symmetric frame of two bays and six storeys") << "symmetric frame" << 0.0 << 6;
    for (double distance : {0.0, 10.0, 1e3, 1e6}) {
        QTest::addRow("pin-jointed triangle in plan turned 30°, %g m out", distance) << "web triangle" << distance << 0;
        QTest::addRow("Pratt truss of 6 panels in plan turned 30°, %g m out", distance) << "web truss" << distance << 6;
    }
    // Its apex 2⁻³² m along from where the joint's rounding would put it on
    // the rafter's line: the kink is the most rounding can leave there.
    QTest::newRow("pin-jointed triangle in plan 2²⁰ m out, its joint rounded half a unit off the rafter")
        << "web off its line" << 0x1p20 << 0;
    for (double distance : {0.0, 1e5, 1e6})
        QTest::addRow("continuous beam of 14 spans turned 30° in plan, %g m out", distance)
            << "turned beam" << distance << 14;
    QTest::newRow("L-shaped cantilever twisted by 1e-10 of its bending") << "L cantilever" << 1e-10 << 0;
    QTest::newRow("bar in line with one 1e10 times softer") << "soft bar" << 1e-10 << 0;
    QTest::newRow("continuous beam of 60 spans, its moments decaying from a load in the first")
        << "decaying" << 0.0 << 60;
}

// A member's forces keep their closed form, and what nothing drives stays
// exactly zero, whatever the size of the load over nine decades:
// - a 10 m cantilever ending in a short piece, P across the tip: the piece
//   carries the shear P and the moment P·a at its inner end, a its length;
// - a portal of equal columns fixed at their feet whose beam is a rigid
//   link, H sideways at its top: each column takes H/2 and the beam H/2;
// - two bars in line, pulled along: both carry the pull;
// - a mast fixed at its foot, H across its top and V down it: every member
//   carries V along it, the shear H and the moment H·(h − y) at its foot y,
//   h the mast's height, beside an unloaded part with a very flexible member
//   or without;
// - a pin-jointed lattice tower loaded down its legs at the top: its webs
//   carry nothing; under a side load H as well, each diagonal carries
//   H·d/w, d its length and w the tower's width;
// - a symmetric frame under symmetric loads: its middle columns do not bend;
// - a pin-jointed triangle in plan, its rafter split at a joint with a web
//   to the far corner, and a Pratt truss, P in their plane at the apex or
//   at each inner bottom joint, each turned 30° and set out from the origin,
//   or the triangle with its joint rounded off the rafter's line by the
//   most that rounding leaves: the web, and the middle vertical, carry
//   nothing by the method of joints, the rafter P/√2, the first diagonal of
//   n panels (n − 1)P/2 over its slope, and nothing bends;
// - a continuous beam of equal spans fixed at its first support, under w
//   down, turned 30° in plan and set out: its moments are the three-moment
//   equation's, and it is neither pulled, bent sideways nor twisted;
// - an L-shaped cantilever, P down at its corner and p down at its tip a
//   across: the first arm twists by p·a and bends by (P + p)·L at its foot;
// - two bars in line, pulled at their joint, one 1e10 times softer: each
//   carries its share of P by its stiffness;
// - a continuous beam of 60 spans, P at the middle of the first: its
//   support moments fall by about 2 − √3 a span, as the three-moment
//   equation gives them.
void tst_Engine::forcesHoldTheirValueAndZerosAtEveryLoadSize()
{
    QFETCH(QString, model);
    QFETCH(double, size);
    QFETCH(int, count);
    const double scales[] = {1.0, 1e3, 3.7e4, 1e6, 1e9};
    TestDocument document;
    QList<LoadCaseRef> cases;
    for (double scale : scales) {
        cases << VaroObject::make<Loading>(QString::number(scale));
        document.addLoadCase(cases.last());
    }
    const auto load = [&](const MemberRef& m, const Vector3& along, double t, double P) {
        for (int i = 0; i < cases.size(); ++i)
            document.load<PointLoad>(m, along, {{t, P * scales[i]}}, cases[i]);
    };
    const auto sectionTimes = [&](double factor) {
        const CrossSectionRef scaled(new CrossSection(*steelSection()->crossSection()));
        scaled->setArea(A * factor);
        scaled->setIy(Iy * factor);
        scaled->setIz(Iz * factor);
        scaled->setJ(J * factor);
        return VaroObject::make<SectionType>(scaled, document.section->material());
    };
    const SectionTypeRef plain = document.section;
    // Each checked member, its statistic and its value under a unit scale;
    // and the members whose statistics must all be zero but the axial force.
    struct Check
    {
        MemberRef member;
        int statistic;
        double value;
    };
    QList<Check> checks;
    QList<MemberRef> unbent, unloaded;
    // Where it is known, the member of the largest moment and stress.
    MemberRef worst;
    const double tolerance = 1e-6;
    // The global axis along which the reactions add up to the load's total
    // under a unit scale, read back as each pass scales the loads.
    int axis = 0;
    double total = 0.0;

    if (model == "tip piece") {
        const double P = 1e4;
        const NodeRef foot = document.node(Vector3(0, 0, 0), Dof::All), joint = document.node(Vector3(10, 0, 0));
        const NodeRef tip = document.node(Vector3(10 + size, 0, 0));
        const MemberRef cantilever = document.member(foot, joint), piece = document.member(joint, tip);
        load(piece, Vector3(0, 1, 0), 1.0, -P);
        worst = cantilever;
        axis = 1;
        total = P;
        checks << Check{piece, AnalysisResultCase::Force0 + 1, P} << Check{piece, AnalysisResultCase::Force0 + 5, P * size}
               << Check{cantilever, AnalysisResultCase::Force0 + 1, P}
               << Check{cantilever, AnalysisResultCase::Force0 + 5, P * (10 + size)};
    } else if (model == "rigid link") {
        const double H = 1e3;
        const NodeRef a = document.node(Vector3(0, 0, 0), Dof::All), b = document.node(Vector3(0, 4, 0));
        const NodeRef c = document.node(Vector3(6, 4, 0)), d = document.node(Vector3(6, 0, 0), Dof::All);
        const MemberRef left = document.member(a, b), right = document.member(d, c);
        document.section = sectionTimes(size);
        const MemberRef beam = document.member(b, c);
        load(left, Vector3(1, 0, 0), 1.0, H);
        total = H;
        checks << Check{beam, AnalysisResultCase::Force0, H / 2} << Check{left, AnalysisResultCase::Force0 + 1, H / 2}
               << Check{right, AnalysisResultCase::Force0 + 1, H / 2};
    } else if (model == "stiff bar") {
        const double P = 1e3;
        const NodeRef a = document.node(Vector3(0, 0, 0), Dof::All), b = document.node(Vector3(2, 0, 0));
        const NodeRef c = document.node(Vector3(4, 0, 0));
        const MemberRef bar = document.member(a, b);
        document.section = sectionTimes(size);
        const MemberRef stiff = document.member(b, c);
        load(stiff, Vector3(1, 0, 0), 1.0, P);
        total = P;
        checks << Check{bar, AnalysisResultCase::Force0, P} << Check{stiff, AnalysisResultCase::Force0, P};
        unbent << bar << stiff;
    } else if (model == "mast" || model == "flexible part") {
        const double H = 1e3, V = size * H, height = count > 1000 ? 0.01 * count : 100.0;
        QList<NodeRef> nodes{document.node(Vector3(0, 0, 0), Dof::All)};
        QList<MemberRef> mast;
        for (int i = 1; i <= count; ++i) {
            nodes << document.node(Vector3(0, height * i / count, 0));
            mast << document.member(nodes[i - 1], nodes[i]);
        }
        load(mast.last(), Vector3(1, 0, 0), 1.0, H);
        load(mast.last(), Vector3(0, 1, 0), 1.0, -V);
        total = H;
        if (model == "flexible part") {
            const NodeRef p = document.node(Vector3(5, 0, 0), Dof::All), q = document.node(Vector3(5, 1, 0));
            const NodeRef r = document.node(Vector3(6, 1, 0));
            unloaded << document.member(p, q);
            document.section = sectionTimes(1e-9);
            unloaded << document.member(q, r);
        }
        // The moment is largest at each member's foot, and at the mast's.
        worst = mast.first();
        for (int i = 0; i < count; ++i)
            checks << Check{mast[i], AnalysisResultCase::Force0, V} << Check{mast[i], AnalysisResultCase::Force0 + 1, H}
                   << Check{mast[i], AnalysisResultCase::Force0 + 5, H * height * (count - i) / count};
    } else if (model == "tower") {
        // Legs at x = 0 and w, a horizontal at each level above the feet and a
        // diagonal in each panel; pinned ends, one rigid end at each joint.
        const double w = 1.0, h = 1.0, V = 1e9;
        QList<NodeRef> left, right;
        for (int i = 0; i <= count; ++i) {
            left << document.node(Vector3(0, i * h, 0), Dof::Z | (i == 0 ? Dof::X | Dof::Y : 0));
            right << document.node(Vector3(w, i * h, 0), Dof::Z | (i == 0 ? Dof::X | Dof::Y : 0));
        }
        QList<MemberRef> legs, webs, diagonals;
        for (int i = 0; i < count; ++i)
            legs << document.member(left[i], left[i + 1], false, true) << document.member(right[i], right[i + 1], false, true);
        for (int i = 1; i <= count; ++i)
            webs << document.member(left[i], right[i], i != count, true);
        for (int i = 0; i < count; ++i)
            diagonals << document.member(left[i], right[i + 1], true, i != count - 1);
        axis = 1;
        total = 2 * V;
        webs << diagonals;
        load(legs[legs.size() - 2], Vector3(0, 1, 0), 1.0, -V);
        load(legs.last(), Vector3(0, 1, 0), 1.0, -V);
        if (size > 0.0)
            load(legs[legs.size() - 2], Vector3(1, 0, 0), 1.0, size * V);
        for (const MemberRef& m : qAsConst(legs))
            unbent << m;
        if (size > 0.0)
            for (const MemberRef& m : qAsConst(diagonals))
                checks << Check{m, AnalysisResultCase::Force0, size * V * std::hypot(w, h) / w};
        else
            unloaded << webs;
        unbent << webs;
    } else if (model.startsWith("web") || model == "turned beam") {
        // In plan, turned 30° about the vertical and set `size` out: local
        // (s, t) at o + s·e + t·f.
        const bool offLine = model == "web off its line";
        const double turn = offLine ? 0.0 : 30.0 * M_PI / 180.0;
        const Vector3 o = offLine ? Vector3(size, 0.0, 0.0) : Vector3(0.8, 0.0, 0.6) * size;
        const Vector3 e(std::cos(turn), 0.0, -std::sin(turn));
        const Vector3 f(std::sin(turn), 0.0, std::cos(turn)), up(0, 1, 0);
        const auto at = [&](double s, double t) { return o + e * s + f * t; };
        if (model == "turned beam") {
            // M_(i−1) + 4M_i + M_(i+1) = −wL²/2 over each inner support,
            // 2M_0 + M_1 = −wL²/4 at the fixed end, M_n = 0: by elimination.
            const double w = 1e4, span = 5.0;
            QList<NodeRef> nodes{document.node(at(0, 0), Dof::All)};
            QList<MemberRef> beam;
            for (int i = 1; i <= count; ++i) {
                nodes << document.node(at(span * i, 0), Dof::Y);
                beam << document.member(nodes[i - 1], nodes[i]);
                for (int k = 0; k < cases.size(); ++k)
                    document.load<TrapezoidLoad>(beam.last(), up, {{0.0, -w * scales[k]}, {1.0, -w * scales[k]}},
                                                 cases[k]);
            }
            QVector<double> M(count + 1, 0.0), diagonal(count, 4.0), right(count, -w * span * span / 2.0);
            diagonal[0] = 2.0;
            right[0] /= 2.0;
            for (int i = 1; i < count; ++i) {
                const double m = 1.0 / diagonal[i - 1];
                diagonal[i] -= m;
                right[i] -= m * right[i - 1];
            }
            M[count - 1] = right[count - 1] / diagonal[count - 1];
            for (int i = count - 2; i >= 0; --i)
                M[i] = (right[i] - M[i + 1]) / diagonal[i];
            for (int i = 0; i < count; ++i) {
                // Largest at an end or where the shear is nil.
                double most = std::max(std::fabs(M[i]), std::fabs(M[i + 1]));
                const double x = span / 2.0 + (M[i + 1] - M[i]) / (w * span);
                if (x > 0.0 && x < span)
                    most = std::max(most, std::fabs(M[i] + (M[i + 1] - M[i]) * x / span + w * x * (span - x) / 2.0));
                checks << Check{beam[i], AnalysisResultCase::Force0 + 5, most};
                for (int k : {0, 2, 3, 4})
                    checks << Check{beam[i], AnalysisResultCase::Force0 + k, 0.0};
            }
            axis = 1;
            total = w * span * count;
        } else {
            // Held out of the plan, the supports pinned in it; one rigid end
            // at each joint.
            const auto node = [&](double s, double t, int restraints) {
                return document.node(at(s, t), Dof::Y | (restraints & (Dof::X | Dof::Y) ? Dof::X | Dof::Z : 0));
            };
            const auto member = [&](const NodeRef& a, const NodeRef& b, bool rigidA, bool rigidB) {
                return document.member(a, b, !rigidA, !rigidB);
            };
            const double P = 1e5;
            QList<MemberRef> members;
            if (count == 0) {
                const NodeRef a = node(0, 0, Dof::X), b = node(6, 0, Dof::X), c = node(3 + (offLine ? 0x1p-32 : 0.0), 3, 0);
                const NodeRef d = node(1.5, 1.5, 0);
                const MemberRef lower = member(a, d, false, true), upper = member(d, c, false, true);
                members << member(a, b, true, false) << lower << upper << member(c, b, false, true);
                unloaded << member(d, b, false, false);
                members << unloaded.last();
                load(upper, f, 1.0, -P);
                checks << Check{lower, AnalysisResultCase::Force0, P / std::sqrt(2.0)}
                       << Check{upper, AnalysisResultCase::Force0, P / std::sqrt(2.0)};
                total = P;
            } else {
                const double w = 2.0, h = 1.5;
                const PrattTruss truss(count, w, h, node, member);
                members << truss.bottomChord << truss.topChord << truss.verticals << truss.diagonals;
                for (int j = 1; j < count; ++j)
                    load(truss.bottomChord[j], f, 0.0, -P);
                unloaded << truss.verticals[count / 2];
                checks << Check{truss.diagonals.first(), AnalysisResultCase::Force0,
                                (count - 1) * P / 2.0 * std::hypot(w, h) / h};
                total = (count - 1) * P;
            }
            // The reactions add up along the axis the load leans to most.
            axis = std::fabs(f[0]) > std::fabs(f[2]) ? 0 : 2;
            total *= std::fabs(f[axis]);
            unbent << members;
        }
    } else if (model == "L cantilever") {
        // p of 2 N: a load below 1 N is left out.
        const double P = 2e10, p = size * P, arm = 4.0, across = 3.0;
        const NodeRef foot = document.node(Vector3(0, 0, 0), Dof::All), corner = document.node(Vector3(arm, 0, 0));
        const MemberRef first = document.member(foot, corner);
        const MemberRef second = document.member(corner, document.node(Vector3(arm, 0, across)));
        load(first, Vector3(0, 1, 0), 1.0, -P);
        load(second, Vector3(0, 1, 0), 1.0, -p);
        axis = 1;
        total = P + p;
        checks << Check{first, AnalysisResultCase::Force0 + 3, p * across}
               << Check{first, AnalysisResultCase::Force0 + 5, (P + p) * arm}
               << Check{second, AnalysisResultCase::Force0 + 5, p * across}
               << Check{second, AnalysisResultCase::Force0 + 3, 0.0};
    } else if (model == "soft bar") {
        const double P = 1e3;
        const NodeRef a = document.node(Vector3(0, 0, 0), Dof::All), b = document.node(Vector3(2, 0, 0));
        const MemberRef stiff = document.member(a, b);
        document.section = sectionTimes(size);
        const MemberRef soft = document.member(b, document.node(Vector3(4, 0, 0), Dof::All));
        load(stiff, Vector3(1, 0, 0), 1.0, P);
        total = P;
        checks << Check{stiff, AnalysisResultCase::Force0, P / (1.0 + size)}
               << Check{soft, AnalysisResultCase::Force0, P * size / (1.0 + size)};
        unbent << stiff << soft;
    } else if (model == "decaying") {
        // M_(i−1) + 4M_i + M_(i+1) = 0 over the supports past the first,
        // M_0 + 4M_1 + M_2 = −3PL/8 over it, M_0 = M_n = 0: worked back from
        // the far end, where it grows, and scaled to the first.
        const double P = 1e4, span = 4.0;
        const QList<MemberRef> beam = continuousBeam(document, QVector<double>(count, span));
        load(beam.first(), Vector3(0, 1, 0), 0.5, -P);
        QVector<double> M(count + 1, 0.0);
        M[count - 1] = 1.0;
        for (int i = count - 1; i >= 2; --i)
            M[i - 1] = -4.0 * M[i] - M[i + 1];
        const double scale = -3.0 * P * span / 8.0 / (4.0 * M[1] + M[2]);
        for (double& m : M)
            m *= scale;
        checks << Check{beam.first(), AnalysisResultCase::Force0 + 5, std::max(std::fabs(M[1]), M[1] / 2.0 + P * span / 4.0)};
        for (int i = 1; i < count; ++i)
            checks << Check{beam[i], AnalysisResultCase::Force0 + 5, std::max(std::fabs(M[i]), std::fabs(M[i + 1]))};
        axis = 1;
        total = P;
    } else {
        // Columns at x = 0, 6 and 12, the middle ones of a hundred times the
        // area, and a point load at the middle of each beam.
        const double P = 1e4;
        QList<NodeRef> level;
        for (int j = 0; j < 3; ++j)
            level << document.node(Vector3(6 * j, 0, 0), Dof::All);
        for (int storey = 1; storey <= count; ++storey) {
            QList<NodeRef> above;
            for (int j = 0; j < 3; ++j)
                above << document.node(Vector3(6 * j, 3.5 * storey, 0));
            for (int j = 0; j < 3; ++j) {
                document.section = j == 1 ? sectionTimes(100.0) : plain;
                const MemberRef column = document.member(level[j], above[j]);
                if (j == 1)
                    checks << Check{column, AnalysisResultCase::Force0 + 1, 0.0}
                           << Check{column, AnalysisResultCase::Force0 + 5, 0.0};
            }
            document.section = plain;
            for (int j = 0; j < 2; ++j)
                load(document.member(above[j], above[j + 1]), Vector3(0, 1, 0), 0.5, -P);
            axis = 1;
            total += 2 * P;
            level = above;
        }
    }
    Run run(document);
    ANALYSE(run);

    for (int i = 0; i < cases.size(); ++i) {
        const auto results = run.results(cases[i]);
        QVERIFY2(results, qPrintable(run.model->published().status));
        const QString at = QStringLiteral(" at %1").arg(scales[i]);
        const double reaction = reactionAlong(document, *results, axis);
        const double scale = std::fabs(reaction) / total;
        QVERIFY(scale >= scales[i] && scale <= 2.0 * scales[i]);
        for (const Check& check : qAsConst(checks)) {
            const MemberStats s = results->memberStats.value(check.member);
            const int k = check.statistic - AnalysisResultCase::Force0;
            const QString which = QStringLiteral("member %1, force %2%3")
                                      .arg(document.structure->members().indexOf(check.member)).arg(k).arg(at);
            QVERIFY2(closeTo(s.force.maxima[k], check.value * scale, tolerance),
                     qPrintable(which + QStringLiteral(": %1").arg(s.force.maxima[k] / scale, 0, 'g', 17)));
            QVERIFY2(results->isNilOnMember(check.member, check.statistic) == (check.value == 0.0), qPrintable(which));
        }
        QVERIFY(!worst || (results->worstMomentMembers.contains(worst) && results->worstStressMembers.contains(worst)));
        for (const MemberRef& m : qAsConst(unbent)) {
            const MemberStats s = results->memberStats.value(m);
            for (int k = 1; k < 6; ++k)
                QVERIFY2(s.force.maxima[k] == 0.0, qPrintable(QStringLiteral("force %1%2").arg(k).arg(at)));
        }
        for (const MemberRef& m : qAsConst(unloaded)) {
            const QString which = QStringLiteral("member %1%2").arg(document.structure->members().indexOf(m)).arg(at);
            QVERIFY2(results->memberStats.value(m).force.maxima[0] == 0.0, qPrintable(which));
            QVERIFY2(results->forceAtPositionOnMember(m, 0.5)[0] == 0.0, qPrintable(which));
            QVERIFY2(results->isNilOnMember(m, AnalysisResultCase::Force0), qPrintable(which));
        }
    }
}

void tst_Engine::aFlexibleTieFollowsItsColumnsTurn_data()
{
    QTest::addColumn<double>("EI"); // of the tie
    for (double EI : {1e-6, 1e-4, 1e-2, 1.0, 1e2})
        QTest::addRow("tie's EI %g N·m²", EI) << EI;
}

// A 10 m column fixed at its foot, a 5 m tie rigid at its top and pinned at
// a fixed support, P across at the top: the tie holds the top with EA/5
// along it and 3EI/5 against turning, so the top moves u and turns θ by
//   [12EI/h³ + EA/5, 6EI/h²; 6EI/h², 4EI/h + 3EIt/5]·(u, θ) = (P, 0).
// The tie, turned θ at one end and pinned at the other, deflects from its
// chord by θ·x(1 − x/L)(1 − x/2L), the most θL/(3√3) at x = L(1 − 1/√3),
// however flexible it is.
void tst_Engine::aFlexibleTieFollowsItsColumnsTurn()
{
    QFETCH(double, EI);
    TestDocument document;
    const CrossSectionRef round(new CrossSection(*document.section->crossSection()));
    round->setIz(Iy);
    document.section = VaroObject::make<SectionType>(round, document.section->material());
    const NodeRef foot = document.node(Vector3(0, 0, 0), Dof::All), top = document.node(Vector3(0, 10, 0));
    const NodeRef anchor = document.node(Vector3(5, 10, 0), Dof::All);
    const MemberRef column = document.member(foot, top);
    const CrossSectionRef thin(new CrossSection(*round));
    thin->setIz(EI / E);
    thin->setIy(EI / E);
    document.section = VaroObject::make<SectionType>(thin, document.section->material());
    const MemberRef tie = document.member(top, anchor, false, true);
    const double P = 1e5;
    document.load<PointLoad>(column, Vector3(1, 0, 0), {{1.0, P}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY(results);
    const double f = std::fabs(results->nodeReactions.value(foot)[0] + results->nodeReactions.value(anchor)[0]) / P;
    const double h = 10.0, Lt = 5.0, EIc = E * Iy;
    const double a = 12.0 * EIc / (h * h * h) + E * A / Lt, b = 6.0 * EIc / (h * h), c = 4.0 * EIc / h + 3.0 * EI / Lt;
    const double theta = b * f * P / (a * c - b * b);
    const MemberStats s = results->memberStats.value(tie);
    VERIFY_CLOSE(s.deflection.maxima[3], theta * Lt / (3.0 * std::sqrt(3.0)), stubTolerance, 0.0);
    QVERIFY(std::fabs(s.deflection.positions[3] - (1.0 - 1.0 / std::sqrt(3.0))) <= 1e-6);
    QVERIFY(results->pointsOfInterestForDeflectionEnvelope(tie).contains(s.deflection.positions[3]));
}

void tst_Engine::thePeakUnderAPointLoadIsMarked_data()
{
    QTest::addColumn<double>("L1");
    QTest::addColumn<double>("L2");
    QTest::addColumn<double>("a"); // of the load from the middle support
    QTest::addColumn<double>("P");
    QTest::newRow("spans of 20 ft and 26 ft, 12 kip at 96 in") << 6.096 << 7.92 << 2.4384 << 12 * 4448.2216152605;
    QTest::newRow("spans of a millimetre, 2 N") << 1e-3 << 1e-3 << 0.3e-3 << 2.0;
}

// A beam continuous over two spans, P at a in the second: the three-moment
// equation gives the middle support M_B = −P·a·b·(L2 + b)/(2·L2·(L1 + L2)),
// b = L2 − a, and under the load M = P·a·b/L2 + M_B·b/L2, the largest. The
// moment's marked points hold its place, and read that value there; a
// shear's hold both sides of its jump.
void tst_Engine::thePeakUnderAPointLoadIsMarked()
{
    QFETCH(double, L1);
    QFETCH(double, L2);
    QFETCH(double, a);
    QFETCH(double, P);
    TestDocument document;
    const NodeRef A = document.node(Vector3(0, 0, 0), Dof::X | Dof::Y | Dof::Z | Dof::Rx);
    const NodeRef B = document.node(Vector3(L1, 0, 0), Dof::Y | Dof::Z);
    const NodeRef C = document.node(Vector3(L1 + L2, 0, 0), Dof::Y | Dof::Z);
    document.member(A, B);
    const MemberRef span = document.member(B, C);
    const double p = a / L2;
    document.load<PointLoad>(span, Vector3(0, 1, 0), {{p, -P}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY2(results, qPrintable(run.model->published().status));
    double reaction = 0.0;
    for (const NodeRef& n : {A, B, C})
        reaction += results->nodeReactions.value(n)[1];
    const double F = reaction, b = L2 - a;
    const double MB = -F * a * b * (L2 + b) / (2.0 * L2 * (L1 + L2));
    const double M = F * a * b / L2 + MB * b / L2;
    VERIFY_CLOSE(results->maximumForceOnMember(span).maxima[5], M, 1e-9, 0.0);
    // However small, the largest moment is the worst and sets the scale.
    QVERIFY(results->worstMomentMembers.contains(span));
    VERIFY_CLOSE(document.model->analysisOutput()->memberForceScales[5] * M, 1.0, 1e-9, 0.0);
    const QVector<double> moments = results->pointsOfInterestForForceEnvelope(span, 5);
    const auto peak = std::find_if(moments.cbegin(), moments.cend(),
                                   [&](double t) { return std::fabs(t - p) <= 1e-12; });
    QVERIFY2(peak != moments.cend(), qPrintable(QString::number(moments.size())));
    VERIFY_CLOSE(std::fabs(results->forceAtPositionOnMember(span, *peak)[5]), M, 1e-9, 0.0);
    for (double t : moments)
        QVERIFY(t == *peak || std::fabs(t - p) >= results->positionToleranceOf(span) * 0.99);
    // The shear drops by the load at p: F·b/L2 − M_B/L2 before it.
    const QVector<double> shears = results->pointsOfInterestForForceEnvelope(span, 1);
    const auto sideOf = [&](double sign) {
        return std::count_if(shears.cbegin(), shears.cend(), [&](double t) {
            return (t - p) * sign > 0.0 && std::fabs(t - p) < 2.0 * results->positionToleranceOf(span);
        });
    };
    QVERIFY(sideOf(-1.0) == 1 && sideOf(1.0) == 1);
}

// A simply supported beam of 4 m, P at its quarter points and w down over
// each half: M = P·L/4 + w·x(L − x)/2 between the loads, the largest at
// the middle. w·L² is 1e-9 of P·L/4, so the moment falls from the middle by
// less than its rounding over the first steps of the search and by w·L²/32,
// far more, by the three-quarter point: a fall from where the search
// starts, with no rise before it, is no peak. The moment is marked at its
// largest alone; its ends carry nothing.
void tst_Engine::aPeakFlatWithinItsErrorIsMarkedOnce()
{
    TestDocument document;
    const double P = 1.6e11, w = 1e-9 * P / (4.0 * L);
    const NodeRef A = document.node(Vector3(0, 0, 0), Dof::X | Dof::Y | Dof::Z | Dof::Rx);
    const NodeRef B = document.node(Vector3(L, 0, 0), Dof::Y | Dof::Z);
    const MemberRef beam = document.member(A, B);
    const Vector3 Y(0, 1, 0);
    document.load<PointLoad>(beam, Y, {{0.25, -P}});
    document.load<PointLoad>(beam, Y, {{0.75, -P}});
    document.load<TrapezoidLoad>(beam, Y, {{0.0, -w}, {0.5, -w}});
    document.load<TrapezoidLoad>(beam, Y, {{0.5, -w}, {1.0, -w}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY2(results, qPrintable(run.model->published().status));
    // The factored load, read back from the reactions.
    const double f = (results->nodeReactions.value(A)[1] + results->nodeReactions.value(B)[1]) / (2.0 * P + w * L);
    QVERIFY(f >= 1.3 && f <= 1.795);
    const double largest = f * (P * L / 4.0 + w * L * L / 8.0);
    VERIFY_CLOSE(results->maximumForceOnMember(beam).maxima[5], largest, exact, 0.0);
    const QVector<double> marked = results->pointsOfInterestForForceEnvelope(beam, 5);
    QVERIFY2(marked.size() == 1, qPrintable(QString::number(marked.value(1), 'g', 17)));
    VERIFY_CLOSE(std::fabs(results->forceAtPositionOnMember(beam, marked[0])[5]), largest, exact, 0.0);
}

// Three cantilevers of sections whose moduli and second moments are I, P
// across each tip: the moment P·L at the root, the stress P·L/I there, and
// the deflection from the chord of the same shape in each, as P·L³/EI.
// - A: L 4 m, I 1e-3 m⁴, P 10 kN: the largest force and moment, 40 kN·m;
// - B: L 4 m, I 1e-5 m⁴, P 1 kN: the largest stress, 4e8 against 1.6e8;
// - C: L 16 m, I 1e-4 m⁴, P 1 kN: the largest deflection, 4.1e10 against
//   6.4e9 for B, in P·L³/I.
void tst_Engine::theWorstStressAndDeflectionAreTheirOwnMembers()
{
    TestDocument document;
    struct Cantilever
    {
        double L, I, P;
        MemberRef member;
    };
    QVector<Cantilever> cantilevers{{4.0, 1e-3, 1e4, {}}, {4.0, 1e-5, 1e3, {}}, {16.0, 1e-4, 1e3, {}}};
    double total = 0.0;
    for (int i = 0; i < cantilevers.size(); ++i) {
        Cantilever& c = cantilevers[i];
        document.section = sectionOf(0.01, c.I, 7850.0);
        const NodeRef root = document.node(Vector3(0, 0, 2.0 * i), Dof::All);
        c.member = document.member(root, document.node(Vector3(c.L, 0, 2.0 * i)));
        document.load<PointLoad>(c.member, Vector3(0, 1, 0), {{1.0, -c.P}});
        total += c.P;
    }
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY2(results, qPrintable(run.model->published().status));
    const double reaction = reactionAlong(document, *results, 1);
    const double f = reaction / total;
    QVERIFY(f >= 1.3 && f <= 1.795);
    for (const Cantilever& c : qAsConst(cantilevers))
        VERIFY_CLOSE(results->maximumStressOnMember(c.member).maximum, f * c.P * c.L / c.I, exact, 0.0);
    QCOMPARE(results->worstForceMembers, QSet<MemberRef>{cantilevers[0].member});
    QCOMPARE(results->worstMomentMembers, QSet<MemberRef>{cantilevers[0].member});
    QCOMPARE(results->worstStressMembers, QSet<MemberRef>{cantilevers[1].member});
    QCOMPARE(results->worstDeflectionMembers, QSet<MemberRef>{cantilevers[2].member});
}

namespace {

// The polynomial of the given roots, each factor (u - r) multiplied in.
Polynomial withRoots(const QVector<double>& roots, double offset = 0.0)
{
    Polynomial p;
    p.degree = 0;
    p.c[0] = 1.0;
    for (double r : roots) {
        Polynomial linear, product;
        linear.degree = 1;
        linear.c[0] = -r;
        linear.c[1] = 1.0;
        product.addProduct(p, linear);
        p = product;
    }
    p.c[0] += offset;
    return p;
}

} // namespace

// A peak's position is a zero of a polynomial's slope, and beside a zero of
// high order (a flat peak) Newton's steps shrink long before they arrive.
void tst_Engine::zerosOfAPieceAreClosedToTheirTolerance_data()
{
    QTest::addColumn<QVector<double>>("factors"); // roots, repeated by their order
    QTest::addColumn<QVector<double>>("changes"); // where the sign changes
    QTest::addColumn<double>("tol");
    // Tolerances wider than rounding's reach beside a zero of order m,
    // about (1e-15)^(1/m).
    QTest::newRow("fifth order") << QVector<double>(5, 0.3) << QVector<double>{0.3} << 1e-2;
    QTest::newRow("seventh order near an end") << QVector<double>(7, -0.93) << QVector<double>{-0.93} << 3e-2;
    QTest::newRow("simple, double and third order")
        << QVector<double>{-0.6, 0.1, 0.1, 0.75, 0.75, 0.75} << QVector<double>{-0.6, 0.75} << 1e-3;
}

void tst_Engine::zerosOfAPieceAreClosedToTheirTolerance()
{
    QFETCH(QVector<double>, factors);
    QFETCH(QVector<double>, changes);
    QFETCH(double, tol);
    const Polynomial p = withRoots(factors);
    double zeros[Polynomial::maxDegree];
    bool rising[Polynomial::maxDegree];
    QCOMPARE(p.signChanges(-1.0, 1.0, zeros, rising), changes.size());
    for (int i = 0; i < changes.size(); ++i)
        QVERIFY2(std::fabs(zeros[i] - changes[i]) <= tol,
                 qPrintable(QString("zero at %1 found at %2").arg(changes[i]).arg(zeros[i], 0, 'g', 12)));
}

// Each zero of a slope is closed to the rounding of u, however flat the
// polynomial beside it, and in a bounded number of evaluations: a search
// that stops halving a stalled bracket, or stepping past a Newton step too
// short to move u, runs on to its limit.
void tst_Engine::zerosAreClosedToRounding_data()
{
    QTest::addColumn<QVector<double>>("roots"); // repeated by their order
    QTest::addColumn<double>("offset");         // added to the constant term
    QTest::addColumn<QVector<double>>("zeros");
    QTest::addColumn<QVector<int>>("passes");
    QTest::addColumn<int>("evaluations");
    const int up = Polynomial::Rising, down = Polynomial::Falling, touch = Polynomial::Touching;
    QTest::newRow("simple") << QVector<double>{-0.7, 0.2, 0.55} << 0.0 << QVector<double>{-0.7, 0.2, 0.55}
                            << QVector<int>{up, down, up} << 70;
    QTest::newRow("double") << QVector<double>{-0.6, 0.3, 0.3} << 0.0 << QVector<double>{-0.6, 0.3}
                            << QVector<int>{up, touch} << 45;
    QTest::newRow("ninth order") << QVector<double>(9, 0.3) << 0.0 << QVector<double>{0.3} << QVector<int>{up} << 40;
    QTest::newRow("eighth order beside a simple zero")
        << (QVector<double>(8, -0.4) << 0.85) << 0.0 << QVector<double>{-0.4, 0.85} << QVector<int>{touch, up} << 160;
    // u⁹ - 2⁻⁹⁰: a simple zero at 2⁻¹⁰ at the foot of a flat stretch, from
    // which Newton's steps shrink by 8/9 at a time.
    QTest::newRow("simple at the foot of a flat stretch")
        << QVector<double>(9, 0.0) << -0x1p-90 << QVector<double>{0x1p-10} << QVector<int>{up} << 68;
    // Three within 1e-9, where the arithmetic tells them apart.
    const double a = 0x1p-30;
    QTest::newRow("three within 1e-9 about zero") << QVector<double>{-a, 0.0, a, 0.5} << 0.0
                                                  << QVector<double>{-a, 0.0, a, 0.5}
                                                  << QVector<int>{down, up, down, up} << 300;
    QTest::newRow("three within 1e-9 beside zero") << QVector<double>{a, 2 * a, 3 * a, -0.5} << 0.0
                                                   << QVector<double>{-0.5, a, 2 * a, 3 * a}
                                                   << QVector<int>{down, up, down, up} << 300;
}

void tst_Engine::zerosAreClosedToRounding()
{
    QFETCH(QVector<double>, roots);
    QFETCH(double, offset);
    QFETCH(QVector<double>, zeros);
    QFETCH(QVector<int>, passes);
    QFETCH(int, evaluations);
    const Polynomial p = withRoots(roots, offset);
    double at[Polynomial::maxDegree];
    Polynomial::Passage passage[Polynomial::maxDegree];
    int count = 0;
    QCOMPARE(p.zeros(-1.0, 1.0, at, passage, &count), zeros.size());
    for (int i = 0; i < zeros.size(); ++i) {
        const QString what = QStringLiteral("zero at %1 found at %2").arg(zeros[i], 0, 'g', 17).arg(at[i], 0, 'g', 17);
        QVERIFY2(std::fabs(at[i] - zeros[i]) <= 8 * 0x1p-52 * std::fabs(zeros[i]), qPrintable(what));
        QCOMPARE(int(passage[i]), passes[i]);
    }
    QVERIFY2(count <= evaluations, qPrintable(QStringLiteral("%1 evaluations").arg(count)));
}

void tst_Engine::portalFrameEquilibrium()
{
    TestDocument document;
    const double H = 3.5, B = 6.0;
    NodeRef top[4];
    QList<NodeRef> bases;
    const double corners[4][2] = {{0, 0}, {B, 0}, {B, B}, {0, B}};
    for (int i = 0; i < 4; ++i) {
        bases.append(document.node(Vector3(corners[i][0], 0, corners[i][1]), 63));
        top[i] = document.node(Vector3(corners[i][0], H, corners[i][1]));
        document.member(bases[i], top[i]);
    }
    QList<MemberRef> beams;
    for (int i = 0; i < 4; ++i)
        beams.append(document.member(top[i], top[(i + 1) % 4], i == 2, false));
    // Loads along Y fix the factor; the rest test force and moment balance.
    document.load<PointLoad>(beams[0], Vector3(0, 1, 0), {{0.3, -20e3}});
    document.load<TrapezoidLoad>(beams[1], Vector3(0, 1, 0), {{0.0, -5e3}, {1.0, -1e3}});
    document.load<PointLoad>(beams[2], Vector3(1, 0, 0), {{1.0, 8e3}});
    document.load<PointLoad>(beams[3], Vector3(0, 0, 1), {{0.6, -4e3}});
    document.load<TorqueLoad>(beams[0], Vector3(0, 1, 0), {{0.5, 2e3}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY(results);

    // Applied resultants about the origin, unfactored.
    Vector3 force, moment;
    const auto at = [&](const MemberRef& m, double t) {
        return m->nodeA()->position() * (1 - t) + m->nodeB()->position() * t;
    };
    const auto addForce = [&](const Vector3& p, const Vector3& F) {
        force += F;
        moment += p.cross(F);
    };
    addForce(at(beams[0], 0.3), Vector3(0, -20e3, 0));
    // Trapezoid: 5 kN/m falling to 1 kN/m over B, resultant at (2·1 + 5)/(3·6) of B from the start... by parts.
    addForce(at(beams[1], 0.5), Vector3(0, -1e3 * B, 0));
    addForce(at(beams[1], 1.0 / 3.0), Vector3(0, -4e3 * B / 2, 0));
    addForce(at(beams[2], 1.0), Vector3(8e3, 0, 0));
    addForce(at(beams[3], 0.6), Vector3(0, 0, -4e3));
    moment += Vector3(0, 2e3, 0);

    Vector3 reactionForce, reactionMoment;
    for (const NodeRef& n : bases) {
        const Vector6 r = results->nodeReactions.value(n);
        const Vector3 F(r[0], r[1], r[2]);
        reactionForce += F;
        reactionMoment += n->position().cross(F) + Vector3(r[3], r[4], r[5]);
    }
    const double f = -reactionForce[1] / force[1];
    QVERIFY(f >= 1.3 && f <= 1.795);
    const double scale = 1e-9 * 60e3 * B;
    for (int k = 0; k < 3; ++k) {
        QVERIFY(std::fabs(reactionForce[k] + f * force[k]) <= scale);
        QVERIFY(std::fabs(reactionMoment[k] + f * moment[k]) <= scale * B);
    }
}

void tst_Engine::faults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("no analysed member") << "group" << "Insufficient members";
    QTest::newRow("member on one node") << "loop" << "Bad member connectivity";
    QTest::newRow("Poisson's ratio above one half") << "material" << "Section properties are invalid";
    QTest::newRow("two fixities") << "fixities" << "Insufficient fixities";
    QTest::newRow("load below 1 N") << "small" << "Insufficient loads";
    QTest::newRow("node held only by a pin") << "pinned tip" << "Ill-conditioning on node";
    QTest::newRow("mechanism") << "mechanism" << "Ill-conditioning involving node";
    QTest::newRow("inclined pin-hinge-pin") << "inclined hinge" << "Ill-conditioning involving node";
    // A chain of combinations, the first two the loading and each other the
    // sum of the two before it, their factors Fibonacci's numbers: the first
    // whose force of 1000 N passes the largest double is refused.
    double before = 1.0, last = 1.0;
    int first = 1;
    while (std::isfinite(last * 1000.0)) {
        const double next = before + last;
        before = last;
        last = next;
        ++first;
    }
    // Values past the largest double, named where they arise. Every load is
    // factored by 1.3 at least, and the member is 4 m long.
    const QString past = QStringLiteral(" passes the largest number this program can hold");
    QTest::newRow("section properties and density of 1e300") << "mass" << "Member mass" + past;
    QTest::newRow("section properties of 1e300") << "stiffness" << "Member stiffness" + past;
    QTest::newRow("weight: 3e305 kg/m3 over 100 m2") << "weight" << "Member weight" + past;
    QTest::newRow("an end at 1e200 m") << "length" << "Member length" + past;
    QTest::newRow("two members of 1.6e308 N/m at a node") << "stiffness sum" << "Stiffness at node" + past;
    // The node's the only free rows, the first of them past the range.
    QTest::newRow("two members of 1.6e308 N/m at the one free node")
        << "stiffness sum, one free node" << "Stiffness at node" + past;
    QTest::newRow("a load of 1.7e308 N") << "load" << "Load" + past;
    // Its end forces pass the range at the far end only, in their arithmetic.
    QTest::newRow("a load of 1e308 N near an end") << "load near an end" << "Load" + past;
    QTest::newRow("three loads of 1.7e308 N on a node") << "loads" << "Load" + past;
    QTest::newRow("three loads of 5e307 N on a node") << "load sum" << "Sum of loads on node" + past;
    QTest::newRow("a load of 1e308 N on a node taken 1.5 times")
        << "combined load" << "A load of \"Ultimate\"" + past;
    QTest::newRow("1e300 N at the tip of a thread") << "displacement" << "Displacement of node" + past;
    QTest::newRow("factors past the largest double")
        << "factors"
        << QStringLiteral("The combination \"C%1\" cannot be analysed: its factors pass the largest number this "
                          "program can hold.")
               .arg(first, 4, 10, QChar('0'));
}

void tst_Engine::faults()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);

    TestDocument document;
    // Held in its x–y plane, pinned at both ends and hinged between, along
    // a direction that no global axis follows.
    const int plane = Dof::Z | Dof::Rx | Dof::Ry;
    const Vector3 u = kind == "inclined hinge" ? Vector3(0.6, 0.8, 0) : Vector3(1, 0, 0);
    const NodeRef a = document.node(Vector3(0, 0, 0), kind == "fixities"         ? (Dof::X | Dof::Y)
                                                      : kind == "mechanism"      ? 7
                                                      : kind == "inclined hinge" ? (plane | Dof::X | Dof::Y)
                                                                                 : 63);
    const NodeRef b = document.node(u * L, kind == "inclined hinge" ? plane | Dof::Rz : 0);
    const MemberRef m = document.member(a, b, false, kind == "pinned tip" || kind == "inclined hinge");
    VaroObjectRef object;
    if (kind == "inclined hinge") {
        document.member(b, document.node(u * (2 * L), plane | Dof::X | Dof::Y), true, false);
    } else if (kind == "group") {
        GeometryGroupRef hidden(VaroObject::make<GeometryGroup>());
        hidden->setAnalysisPurpose(false);
        m->setGeometryGroup(hidden);
    } else if (kind == "loop") {
        const MemberRef loop = document.member(b, b);
        object = loop;
    } else if (kind == "material") {
        m->setSectionType(steelSection(E / 3.5));
        object = m;
    } else if (kind == "pinned tip") {
        object = b;
    } else if (kind == "stiffness" || kind == "mass" || kind == "weight") {
        m->setSectionType(kind == "weight" ? sectionOf(100.0, Iy, 3e305)
                                           : sectionOf(1e300, 1e300, kind == "mass" ? 1e300 : Material::minimumDensity));
        object = m;
        if (kind == "weight")
            document.addLoadCase(VaroObject::make<GravityCase>(QStringLiteral("Self-weight")));
    } else if (kind == "length") {
        b->setPosition(Vector3(1e200, 0, 0));
        object = m;
    } else if (kind.startsWith("stiffness sum")) {
        // E·A/L of each just below the largest double, at 0.25 m.
        m->setSectionType(sectionOf(0.4e308 / E, Iy, 7850));
        b->setPosition(Vector3(0.25, 0, 0));
        const NodeRef far = document.node(Vector3(0.5, 0, 0), kind == "stiffness sum" ? 0 : 63);
        document.member(b, far)->setSectionType(m->sectionType());
        object = b;
    } else if (kind == "load" || kind == "load near an end") {
        object = document.load<PointLoad>(m, Vector3(0, 1, 0),
                                          {kind == "load" ? qMakePair(0.5, 1.7e308) : qMakePair(0.01, 1e308)});
    } else if (kind == "loads" || kind == "load sum") {
        for (int i = 0; i < 3; ++i) {
            const LoadRef load = document.load<PointLoad>(m, Vector3(0, 1, 0), {{1.0, kind == "loads" ? 1.7e308 : 5e307}});
            if (i == 0)
                object = load;
        }
        if (kind == "load sum")
            object = b;
    } else if (kind == "combined load") {
        // Factored, the load itself stays below the largest double.
        document.load<PointLoad>(m, Vector3(0, 1, 0), {{1.0, 1e308}});
        const CombinationRef ultimate(VaroObject::make<Combination>(QStringLiteral("Ultimate")));
        ultimate->addFactor(document.loadingCase, 1.5);
        document.addLoadCase(ultimate);
        object = ultimate;
    } else if (kind == "displacement") {
        // 1.3e300 N · L³ / (3 · 2.1e11 · 1e-30) is 1.3e320 m.
        m->setSectionType(sectionOf(A, 1e-30, 7850));
        document.load<PointLoad>(m, Vector3(0, 1, 0), {{1.0, 1e300}});
        object = b;
    } else if (kind == "factors") {
        QList<LoadCaseRef> chain;
        for (int i = 0; i < 1600; ++i) {
            const CombinationRef c(VaroObject::make<Combination>(QStringLiteral("C%1").arg(i, 4, 10, QChar('0'))));
            if (i < 2)
                c->addFactor(document.loadingCase, 1.0);
            else
                c->setFactors({{chain[i - 2], 1.0}, {chain[i - 1], 1.0}});
            chain << c;
        }
        document.model->libraries()->loadCaseLibrary()->appendAll(chain);
        object = chain.value(message.section('"', 1, 1).mid(1).toInt());
    }
    document.load<PointLoad>(m, Vector3(0, 1, 0), {{0.5, kind == "small" ? 0.5 : -1000.0}});
    Run run(document);
    ANALYSE(run);
    const DocumentModel& model = *document.model;
    QCOMPARE(model.analysisStatusMessage(), message);
    if (kind.endsWith("hinge"))
        QVERIFY(qobject_cast<Node*>(model.analysisStatusObject().data()));
    else if (kind == "mechanism")
        QVERIFY(model.analysisStatusObject() == a || model.analysisStatusObject() == b);
    else
        QCOMPARE(model.analysisStatusObject(), object);
    QVERIFY(!model.analysisOutput());
    QCOMPARE(model.analysisOperatingState(), AnalysisModel::NoResults);
}

namespace {

// A file of the system written under a test root, its folders made.
bool writtenUnder(const QTemporaryDir& root, const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(root.path() + path).path());
    QFile file(root.path() + path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Spokes of a hub fixed at the origin, each a free cantilever: 6N freedoms,
// and the numbering puts the hub next to the first spoke and N − 1 numbers
// from the last, a half band of 6N. The band is 6N · 6N doubles.
const int spokes = 100;
const double hubBandBytes = 6.0 * spokes * 6.0 * spokes * 8.0;

} // namespace

void tst_Engine::aModelTooLargeForTheMachineIsAFault_data()
{
    QTest::addColumn<QString>("shortOf"); // what the memory the machine gives falls just short of
    QTest::newRow("a megabyte, far short of the band") << "far";
    QTest::newRow("just short of the band") << "band";
    QTest::newRow("the band, just short of the solution") << "solution";
    QTest::newRow("the solution, short by an edit and then not") << "";
}

// A hub whose band, or whose solution, passes what the machine can give now
// is a fault of the model, which names what it needs and what there is: an
// eighth of what the machine has stays for the rest. The whole is weighed
// before any of it is built: a refused analysis never takes the band's
// memory, even where the band alone would fit. A change of the loads alone
// is weighed again. The analysis goes on, and the model left once all
// spokes but the loaded one have gone is a cantilever: its tip moves
// PL³/3EI under the load.
void tst_Engine::aModelTooLargeForTheMachineIsAFault()
{
    QFETCH(QString, shortOf);
    // What the machine must have for `bytes` to be given, times 1 ± 1e-9.
    const auto having = [](double bytes, double by) { return bytes * 8.0 / 7.0 * (1.0 + by * 1e-9); };
    const double machine = shortOf == "far"        ? double(1 << 20)
                           : shortOf == "band"     ? having(hubBandBytes, -1.0)
                           : shortOf == "solution" ? having(hubBandBytes, 1.0)
                                                   : 0.0;
    MachineMemory::_testAvailableBytes = machine;
    const auto restored = qScopeGuard([] {
        MachineMemory::_testAvailableBytes = 0.0;
        HeapCounting::stop();
    });

    letClosedModelsGo();
    TestDocument document;
    const NodeRef hub = document.node(Vector3(0, 0, 0), 63);
    QList<VaroObjectRef> others;
    MemberRef loaded;
    NodeRef tip;
    for (int i = 0; i < spokes; ++i) {
        const double angle = 2 * M_PI * i / spokes;
        const NodeRef end = document.node(Vector3(L * std::cos(angle), 0, L * std::sin(angle)));
        const MemberRef spoke = document.member(hub, end);
        if (i == 0) {
            loaded = spoke;
            tip = end;
        } else {
            others << spoke << end;
        }
    }
    const LoadRef load = document.load<PointLoad>(loaded, Vector3(0, 1, 0), {{1.0, -1000.0}});
    HeapCounting::start();
    Run run(document);
    const auto analysedNow = [&] {
        const AnalysisModel::Published now = run.model->published();
        return now.state == AnalysisLink::ResultsAvailable && now.sums == sumsOf(*document.model->analysisDocument());
    };
    const auto tipMovesAsACantilever = [&] {
        const auto results = run.results(document.loadingCase);
        QVERIFY(results);
        const double applied = -results->nodeReactions.value(hub)[1]; // the factored load, down
        QVERIFY2(-applied >= 1.3 * 1000.0 && -applied <= 1.795 * 1000.0, qPrintable(QString::number(applied)));
        VERIFY_CLOSE(results->nodeDisplacements.value(tip)[1], applied * L * L * L / (3 * E * Iy), exact, 1.0);
    };
    // Every figure here lies below ten megabytes.
    const auto megabytes = [](double bytes) { return QLocale().toString(bytes / (1 << 20), 'f', 1) + " MB"; };
    const auto refused = [&](double there) {
        QTRY_VERIFY_WITH_TIMEOUT(hasSettled(*run.model), 20000);
        const double needs = run.model->weighedBytes();
        QVERIFY2(needs > hubBandBytes, qPrintable(QString::number(needs)));
        const QString message = QStringLiteral("The model needs %1 to analyse, more than this machine can give it now (%2).")
                                    .arg(megabytes(needs), megabytes(there * 7.0 / 8.0));
        QCOMPARE(document.model->analysisStatusMessage(), message);
        QVERIFY(!document.model->analysisOutput());
        QCOMPARE(document.model->analysisOperatingState(), AnalysisModel::NoResults);
    };
    if (!shortOf.isEmpty()) {
        refused(machine);
        // Nothing of the band was asked for: what the analysis took stays below it.
        QVERIFY2(HeapCounting::peak() < hubBandBytes, qPrintable(QString::number(HeapCounting::peak())));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(analysedNow(), 20000);
        const double needs = run.model->weighedBytes();
        // The next loading pass weighs again.
        const auto edited = [&](double force) {
            DocumentWriteGuard writing(document.model.data());
            document.structure->changeLoadForceAtIndex({{load, force}}, 0);
        };
        MachineMemory::_testAvailableBytes = having(needs, -1.0);
        edited(-1100.0);
        QTRY_VERIFY_WITH_TIMEOUT(!document.model->analysisOutput(), 20000);
        refused(having(needs, -1.0));
        if (QTest::currentTestFailed())
            return;
        MachineMemory::_testAvailableBytes = having(needs, 1.0);
        edited(-1000.0);
        QTRY_VERIFY_WITH_TIMEOUT(analysedNow(), 20000);
    }
    HeapCounting::stop();
    if (QTest::currentTestFailed())
        return;
    {
        DocumentWriteGuard writing(document.model.data());
        document.structure->removeObjects(others);
    }
    QTRY_VERIFY_WITH_TIMEOUT(analysedNow(), 20000);
    tipMovesAsACantilever();
}

void tst_Engine::theWeighingHoldsWhatTheAnalysisTakes_data()
{
    QTest::addColumn<int>("bays");    // of the frame each way, or of the grid
    QTest::addColumn<int>("storeys"); // of the frame; none for a grid
    QTest::addColumn<int>("cases");   // loadings, each of one load on every beam
    QTest::newRow("a frame") << 5 << 6 << 2;
    QTest::newRow("a grid") << 28 << 0 << 1;
    QTest::newRow("many cases") << 2 << 2 << 120;
}

// What the analysis of a model takes from the heap once it has weighed it,
// counted block by block at its peak, is no more than it weighed: a frame,
// whose band holds the most; a grid, wide and flat, most of its nodes
// unsupported; a small frame of many cases, whose vectors and records
// outweigh the band. Nor is it less by more than a third. The weighing
// counts what it cannot know to be spared, each allowance short of a third
// of what it stands beside: the allocator's 16 bytes for each block, which
// a count of the bytes asked for leaves out, on blocks of 56 bytes and more
// (a map's entry); for each case a next correction, which only a second
// pass makes, one of a case's eight vectors; a room and the work of a case
// for each thread that may compile one at once; and, with the rest, the
// elimination's work, given back before the solution is made, a few rows
// of the band.
void tst_Engine::theWeighingHoldsWhatTheAnalysisTakes()
{
    QFETCH(int, bays);
    QFETCH(int, storeys);
    QFETCH(int, cases);
    letClosedModelsGo();
    // The count is told every block: a vector of a million doubles is eight
    // megabytes in it, less no more than what other threads free meanwhile.
    HeapCounting::start();
    {
        const QVector<double> block(1 << 20, 1.0);
        QVERIFY2(HeapCounting::gained() >= 7 << 20, qPrintable(QString::number(HeapCounting::gained())));
    }
    QVERIFY2(HeapCounting::gained() < 1 << 20, qPrintable(QString::number(HeapCounting::gained())));
    HeapCounting::stop();

    // A pool of a size of its own, as the weighing allows a case's work for
    // each of its threads, its threads started and idle before the count:
    // what a thread keeps for itself is made once, not by an analysis.
    const int threads = 3;
    const PoolSetting pool(threads, 0);
    const auto started = std::make_shared<QSemaphore>(), go = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i)
        startOnPool([started, go] {
            started->release();
            go->acquire();
        });
    started->acquire(threads);
    go->release(threads);
    QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);

    struct Measure
    {
        QThread* thread = nullptr;
        std::atomic<bool> weighed{false};
        std::atomic<qint64> before{0};
    };
    const auto measure = std::make_shared<Measure>();
    AnalysisModel::_afterWeighing = [measure] {
        if (QThread::currentThread() != measure->thread || measure->weighed)
            return;
        measure->before = HeapCounting::gained();
        HeapCounting::markPeak();
        measure->weighed = true;
    };
    const auto unhooked = qScopeGuard([] {
        HeapCounting::stop();
        AnalysisModel::_afterWeighing = nullptr;
    });
    QSharedPointer<AnalysisModel> analysis;
    double taken = 0.0, weighed = 0.0;
    {
        TestDocument document;
        QList<LoadCaseRef> loadings{document.loadingCase};
        for (int i = 1; i < cases; ++i) {
            loadings << VaroObject::make<Loading>(QStringLiteral("Loading %1").arg(i + 1));
            document.addLoadCase(loadings.last());
        }
        QVector<NodeRef> nodes;
        const auto at = [&](int i, int j, int k) { return nodes[(k * (bays + 1) + j) * (bays + 1) + i]; };
        const auto beam = [&](const NodeRef& a, const NodeRef& b) {
            const MemberRef m = document.member(a, b);
            for (const LoadCaseRef& loading : loadings)
                document.load<PointLoad>(m, Vector3(0, 1, 0), {{0.5, -1000.0}}, loading);
        };
        // A frame stands on its ground floor, beams on every other; a grid
        // lies at ground level, held at its edges.
        for (int k = 0; k <= storeys; ++k)
            for (int j = 0; j <= bays; ++j)
                for (int i = 0; i <= bays; ++i) {
                    const bool held = storeys > 0 ? k == 0 : (i == 0 || j == 0 || i == bays || j == bays);
                    nodes << document.node(Vector3(i * L, k * L, j * L), held ? 63 : 0);
                    if (k > 0)
                        document.member(at(i, j, k - 1), at(i, j, k));
                    if (i > 0 && (k > 0 || storeys == 0))
                        beam(at(i - 1, j, k), at(i, j, k));
                    if (j > 0 && (k > 0 || storeys == 0))
                        beam(at(i, j - 1, k), at(i, j, k));
                }
        analysis = qSharedPointerObjectCast<AnalysisModel>(document.model->analysisModel());
        measure->thread = analysis.data();
        HeapCounting::start();
        Run run(document);
        ANALYSE(run);
        QVERIFY(run.results(loadings.last()));
        HeapCounting::stop();
        QVERIFY(measure->weighed);
        taken = double(HeapCounting::peak() - measure->before);
        weighed = analysis->weighedBytes();
    }
    // What it freed as it ended is not counted in the next row.
    QTRY_VERIFY_WITH_TIMEOUT(analysis->isFinished(), 20000);
    letClosedModelsGo();
    QVERIFY2(taken <= weighed && weighed <= taken * 4.0 / 3.0,
             qPrintable(QStringLiteral("%1 taken, %2 weighed").arg(taken).arg(weighed)));
}

// Held to two processors on a large host, an analysis weighs the work of
// as many threads as a host of two: a model that fits what it takes is not
// refused for processors it cannot use. A beam of twelve members under eight
// loadings: more cases than threads to compile them at once, more members
// than their ranges.
void tst_Engine::theWeighingCountsTheProcessorsGiven()
{
    const auto weighed = [](int threads, const QByteArray& quota) {
        const PoolSetting pool(threads, 0);
        QTemporaryDir root;
        if (!writtenUnder(root, "/proc/self/cgroup", "0::/\n") || !writtenUnder(root, "/sys/fs/cgroup/cpu.max", quota))
            return -1.0;
        SystemFiles::setTestRoot(root.path());
        const auto rootless = qScopeGuard([] { SystemFiles::setTestRoot(QString()); });
        TestDocument document;
        LoadCaseRef loading = document.loadingCase;
        NodeRef end = document.node(Vector3(0, 0, 0), 63);
        for (int i = 1; i <= 12; ++i) {
            const NodeRef next = document.node(Vector3(i * L, 0, 0));
            const MemberRef member = document.member(std::exchange(end, next), next);
            if (i > 1 && i <= 8)
                document.addLoadCase(loading = VaroObject::make<Loading>(QStringLiteral("Loading %1").arg(i)));
            if (i <= 8)
                document.load<PointLoad>(member, Vector3(0, 1, 0), {{0.5, -1000.0}}, loading);
        }
        Run run(document);
        const bool analysed = QTest::qWaitFor([&run] { return run.settled(); }, 120000) && run.results(loading);
        return analysed ? run.model->weighedBytes() : -1.0;
    };
    const double heldToTwo = weighed(64, "200000 100000\n"), hostOfTwo = weighed(2, "max 100000\n");
    QVERIFY2(heldToTwo > 0.0 && hostOfTwo > 0.0, "an analysis gave no results");
    QCOMPARE(heldToTwo, hostOfTwo);
}

void tst_Engine::anExpansionPastItsLimitIsRefusedBeforeAnyCopy_data()
{
    QTest::addColumn<int>("combinations");
    QTest::addColumn<int>("loads");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("at the limit") << 20 << 50 << qint64(20 * 50);
    QTest::newRow("one load past it") << 20 << 50 << qint64(20 * 50 - 1);
    QTest::newRow("2,000 combinations of 2,000 loads, far past it") << 2000 << 2000 << qint64(2500);
}

// Each of so many combinations names one loading of so many loads, which
// the loading holds and each combination a copy of: every combination is
// counted before any load is copied. Past the limit the expansion stops at
// the combination whose copies pass it, named with the loads counted so
// far, and has copied nothing.
void tst_Engine::anExpansionPastItsLimitIsRefusedBeforeAnyCopy()
{
    QFETCH(int, combinations);
    QFETCH(int, loads);
    QFETCH(qint64, limit);
    ExpansionLimit::_testLoads = limit;
    const auto restored = qScopeGuard([] { ExpansionLimit::_testLoads = 0; });
    const CountedLoading made(loads);
    const LoadingRef& loading = made.loading;
    QList<LoadCaseRef> cases{loading};
    for (int i = 0; i < combinations; ++i) {
        const CombinationRef combination(VaroObject::make<Combination>(QString::number(i)));
        combination->addFactor(loading, 1.0 + i);
        cases << combination;
    }
    qint64 counted = 0;
    int passing = -1;
    for (int i = 1; i < cases.size() && passing < 0; ++i)
        if ((counted += loads) > limit)
            passing = i;
    const int before = CountedLoad::_copied;
    QList<QList<LoadRef>> expanded;
    ExpansionLimit pastLimit;
    const bool done = expandLoadCases(cases, made.members, made.own, &expanded, {}, nullptr, &pastLimit);
    if (passing < 0) {
        QVERIFY(done);
        QCOMPARE(expanded.size(), cases.size());
        QCOMPARE(expanded.last().size(), loads);
        QCOMPARE(CountedLoad::_copied - before, combinations * loads);
        QVERIFY(!pastLimit.loadCase);
        return;
    }
    QVERIFY(!done);
    QCOMPARE(pastLimit.loadCase, cases[passing]);
    QCOMPARE(pastLimit.counted, counted);
    QCOMPARE(CountedLoad::_copied - before, 0);
}

// A chain of 6,000 combinations, each the last one and a loading of its own
// of one load, copies 18 million loads: the analysis counts them as it sums
// the chain and refuses it once they pass the limit, naming the count; its
// thread lives on, and once the loadings are emptied the cantilever's own
// loading gives its closed form.
void tst_Engine::aChainOfCombinationsPastTheLimitIsAFault()
{
    const int links = 6000;
    TestDocument document;
    const NodeRef base = document.node(Vector3(0, 0, 0), 63), tip = document.node(Vector3(L, 0, 0));
    const MemberRef member = document.member(base, tip);
    document.load<PointLoad>(member, Vector3(0, 1, 0), {{1.0, -1000.0}});
    QList<LoadCaseRef> loadings, chain;
    QList<VaroObjectRef> theirLoads;
    for (int i = 0; i < links; ++i) {
        const LoadingRef loading(VaroObject::make<Loading>(QStringLiteral("L%1").arg(i)));
        // Made as the program makes them: the analysis's tables may hold one
        // last once it is removed, and hand it back.
        const LoadRef load(VaroObject::make<PointLoad>(member));
        load->setAxis(VaroObject::make<LoadAxis>(Axis(Vector3(0, 1, 0), NodeRef(), true, false)));
        load->setLoadCase(loading);
        load->setPositionedForces({{0.5, -10.0}});
        document.structure->appendLoad(load);
        theirLoads << load;
        const CombinationRef next(VaroObject::make<Combination>(QStringLiteral("C%1").arg(i)));
        next->addFactor(loading, 1.0);
        if (i > 0)
            next->addFactor(chain.last(), 1.0);
        loadings << loading;
        chain << next;
    }
    document.model->libraries()->loadCaseLibrary()->appendAll(loadings);
    document.model->libraries()->loadCaseLibrary()->appendAll(chain);
    // Link k copies the k − 1 loads of the link below it and its loading's.
    qint64 counted = 0;
    for (int k = 1; counted <= ExpansionLimit::loads; ++k)
        counted += k;
    const QString message = QStringLiteral("The load cases of this model would make at least %1 loads, more than "
                                           "the %2 that one analysis can make.")
                                .arg(QLocale().toString(counted), QLocale().toString(ExpansionLimit::loads));
    Run run(document);
    QTRY_COMPARE_WITH_TIMEOUT(document.model->analysisStatusMessage(), message, 120000);
    QVERIFY(!document.model->analysisOutput());
    QCOMPARE(document.model->analysisOperatingState(), AnalysisModel::NoResults);
    {
        DocumentWriteGuard writing(document.model.data());
        document.structure->removeObjects(theirLoads);
    }
    QTRY_VERIFY_WITH_TIMEOUT(run.results(document.loadingCase), 60000);
    const auto results = run.results(document.loadingCase);
    const double applied = -results->nodeReactions.value(base)[1];
    VERIFY_CLOSE(results->nodeDisplacements.value(tip)[1], applied * L * L * L / (3 * E * Iy), exact, 1.0);
}

void tst_Engine::memoryRunningOutIsAFault_data()
{
    QTest::addColumn<double>("share"); // of the checks of a loading pass, those before memory runs out
    QTest::newRow("as the loads are expanded") << 0.0;
    QTest::newRow("halfway through the pass") << 0.5;
}

// Memory that runs out in a loading pass is a fault of the model like memory
// weighed and refused, not the end of the analysis: the next edit is
// analysed, and the cantilever's tip moves PL³/3EI.
void tst_Engine::memoryRunningOutIsAFault()
{
    QFETCH(double, share);
    struct Hook
    {
        std::atomic<QThread*> thread{nullptr};
        std::atomic<int> checks{0}, failAt{0};
    };
    // Heard only in this test's analysis: another test's may still be ending.
    const auto hook = std::make_shared<Hook>();
    AnalysisModel::_atStopCheck = [hook](AnalysisModel::Phase phase) {
        if (phase == AnalysisModel::Solution && QThread::currentThread() == hook->thread
            && ++hook->checks == hook->failAt)
            throw std::bad_alloc();
    };
    QPointer<AnalysisModel> analysis;
    const auto unhooked = qScopeGuard([&analysis] {
        if (QTest::qWaitFor([&analysis] { return analysis.isNull(); }, 20000))
            AnalysisModel::_atStopCheck = nullptr;
    });
    TestDocument document;
    analysis = qobject_cast<AnalysisModel*>(document.model->analysisModel().data());
    hook->thread = analysis.data();
    const NodeRef base = document.node(Vector3(0, 0, 0), 63), tip = document.node(Vector3(L, 0, 0));
    const MemberRef member = document.member(base, tip);
    const LoadRef load = document.load<PointLoad>(member, Vector3(0, 1, 0), {{1.0, -1000.0}});
    Run run(document);
    const auto analysedUnder = [&](double P) {
        QTRY_VERIFY_WITH_TIMEOUT(run.model->published().sums == sumsOf(*document.model->analysisDocument())
                                     && run.results(document.loadingCase),
                                 20000);
        const auto results = run.results(document.loadingCase);
        const double applied = -results->nodeReactions.value(base)[1];
        QVERIFY2(-applied >= 1.3 * P && -applied <= 1.795 * P, qPrintable(QString::number(applied)));
        VERIFY_CLOSE(results->nodeDisplacements.value(tip)[1], applied * L * L * L / (3 * E * Iy), exact, 1.0);
    };
    const auto edited = [&](double P) {
        DocumentWriteGuard writing(document.model.data());
        document.structure->changeLoadForceAtIndex({{load, -P}}, 0);
    };
    analysedUnder(1000.0);
    if (QTest::currentTestFailed())
        return;
    // The checks of a whole pass, counted while nothing failed.
    hook->failAt = std::max(1, int(share * hook->checks));
    hook->checks = 0;
    edited(2000.0);
    QTRY_COMPARE_WITH_TIMEOUT(document.model->analysisStatusMessage(),
                              QStringLiteral("The model needs more memory to analyse than this machine can give it now."),
                              20000);
    QVERIFY(!document.model->analysisOutput());
    QCOMPARE(document.model->analysisOperatingState(), AnalysisModel::NoResults);
    hook->failAt = 0;
    edited(3000.0);
    analysedUnder(3000.0);
}

// The analysis of point loads along one member, and its diagrams' places,
// values and points of interest, counted in steps of work (the pieces
// formed, the positions compared, the loads visited): four times the loads
// cost some 4.7 times the steps, as n log n grows, far below the 16 times of
// work that visits every load at every piece. The reactions of the simple
// span balance the loads.
// The system's available memory is written with its unit after it, a
// control group's statistics without: both are read, or the memory that the
// page cache would give up is taken for none. What a control group's limit
// leaves bounds what the machine can give, the least of the process's
// groups and those above them, in either kind of hierarchy.
void tst_Engine::theMachinesMemoryFiguresAreRead()
{
    QTemporaryDir folder;
    QFile meminfo(folder.filePath("meminfo")), stat(folder.filePath("memory.stat"));
    QVERIFY(meminfo.open(QIODevice::WriteOnly) && stat.open(QIODevice::WriteOnly));
    meminfo.write("MemTotal:       24576000 kB\nMemFree:          512000 kB\nMemAvailable:   20480000 kB\n");
    stat.write("active_file 1024\ninactive_file 409600\n");
    meminfo.close();
    stat.close();
    QCOMPARE(MachineMemory::statistic(meminfo.fileName(), "MemAvailable:"), 20480000.0);
    QCOMPARE(MachineMemory::statistic(stat.fileName(), "inactive_file"), 409600.0);
    QCOMPARE(MachineMemory::statistic(stat.fileName(), "shmem"), 0.0);

    // A control group of 64 MB that uses 40, 8 of them file pages not in
    // use, leaves 32 MB, below what any machine that runs this has free;
    // a group of 48 MB above it, that uses 40 and gives back none, 8; a
    // group of the first kind of 42 MB that uses 40, 2.
    const auto written = [&folder](const QString& path, const QByteArray& text) { return writtenUnder(folder, path, text); };
    const double MB = 1 << 20;
    const auto group = [&](const QString& directory, bool unified, double limit, double used, double inactive) {
        return written(directory + (unified ? "/memory.max" : "/memory.limit_in_bytes"), QByteArray::number(qint64(limit * MB)))
               && written(directory + (unified ? "/memory.current" : "/memory.usage_in_bytes"), QByteArray::number(qint64(used * MB)))
               && written(directory + "/memory.stat", (unified ? "inactive_file " : "total_inactive_file ")
                                                          + QByteArray::number(qint64(inactive * MB)) + "\n");
    };
    QVERIFY(written("/proc/self/cgroup", "4:memory:/app\n0::/job/step\n"));
    QVERIFY(group("/sys/fs/cgroup/job/step", true, 64, 40, 8));
    QVERIFY(group("/sys/fs/cgroup/memory/app", false, 1024, 40, 8));
    SystemFiles::setTestRoot(folder.path());
    const auto rootless = qScopeGuard([] { SystemFiles::setTestRoot(QString()); });
    QCOMPARE(MachineMemory::availableBytes(), 32 * MB);
    QVERIFY(group("/sys/fs/cgroup/job", true, 48, 40, 0));
    QCOMPARE(MachineMemory::availableBytes(), 8 * MB);
    QVERIFY(group("/sys/fs/cgroup/memory/app", false, 42, 40, 0));
    QCOMPARE(MachineMemory::availableBytes(), 2 * MB);
}

void tst_Engine::pointLoadsAlongAMemberCostTheirLogarithm()
{
    const int small = 2000, large = 4 * small;
    const double bound = middleGrowth(small, large, Work::Linear, Work::Quadratic);
    // One step past `most` ends the wait: a pass past the bound need not be waited for.
    const auto stepsOf = [&](int loads, double most) {
        TestDocument document;
        const NodeRef a = document.node(Vector3(0, 0, 0), Dof::Pinned), b = document.node(Vector3(L, 0, 0), Dof::Y | Dof::Z);
        const MemberRef member = document.member(a, b);
        QRandomGenerator random(loads);
        for (int i = 0; i < loads; ++i)
            document.load<PointLoad>(member, Vector3(0, 1, 0), {{0.01 + 0.98 * random.generateDouble(), -10.0}});
        StopChecks::_testTally = 0;
        StopChecks::_testCounting = true;
        const auto counted = qScopeGuard([] { StopChecks::_testCounting = false; });
        Run run(document);
        if (!QTest::qWaitFor([&] { return run.settled() || StopChecks::_testTally > most; }, 120000))
            return -1.0;
        StopChecks::_testCounting = false;
        if (StopChecks::_testTally > most)
            return double(StopChecks::_testTally);
        const auto results = run.results(document.loadingCase);
        if (!results)
            return -1.0;
        const double applied = results->nodeReactions.value(a)[1] + results->nodeReactions.value(b)[1];
        const double f = applied / (10.0 * loads);
        if (!(f >= 1.3 - 1e-9 && f <= 1.795 + 1e-9))
            return -1.0;
        StopChecks::_testCounting = true;
        const bool drawn = !results->deflectionEnvelopeForPositions(member, results->positionsForDeflectionEnvelope(member, 32))
                                .isEmpty()
                           && !results->forceEnvelopeForPositions(member, results->positionsForForceEnvelope(member, 32))
                                   .isEmpty()
                           && !results->pointsOfInterestForForceEnvelope(member, 5).isEmpty();
        StopChecks::_testCounting = false;
        return drawn ? double(StopChecks::_testTally) : -1.0;
    };
    const double smallSteps = stepsOf(small, std::numeric_limits<double>::max());
    const double largeSteps = stepsOf(large, bound * smallSteps);
    QVERIFY(smallSteps > 0.0 && largeSteps > 0.0);
    const double growth = largeSteps / smallSteps;
    QVERIFY2(growth > 4.0 && growth < bound, qPrintable(QString::number(growth)));
}

// Moves, supports, sections, load values and undo arrive at random moments
// while the analysis runs; after undoing them all, what it publishes is the
// cantilever's closed form: tip deflection over the applied load L³/3EI.
void tst_Engine::editsAndUndoWhileAnalysing()
{
    TestDocument document;
    const int n = 40;
    QList<NodeRef> nodes{document.node(Vector3(0, 0, 0), 63)};
    QList<VaroObjectRef> chosen;
    for (int i = 1; i <= n; ++i) {
        nodes << document.node(Vector3(L * i / n, 0, 0));
        chosen << nodes[i] << document.member(nodes[i - 1], nodes[i]);
    }
    const LoadRef load = document.load<PointLoad>(qSharedPointerObjectCast<Member>(chosen.last()), Vector3(0, 1, 0),
                                                  {{1.0, -1000.0}});
    chosen << load;
    Run run(document);
    EditingActions* actions = EditingActions::of(document.model.data());
    actions->actionSelectObjects(chosen);
    const QSharedPointer<QUndoStack> history = document.model->structureUndoStack();
    const int start = history->index();

    const SectionTypeRef other = steelSection(0.9 * G);
    const CalculatorReference atLoad{{"masterLoad", QVariant::fromValue(load)}, {"index", 0}};
    QRandomGenerator random(14);
    // A fixed number of edits: a busy machine makes them no fewer.
    for (int edit = 0; edit < 150; ++edit) {
        switch (random.bounded(5)) {
        case 0: actions->actionMoveSelectedNodesBy(Vector4(0, 0.01, 0.02, 1), CalculatorReference()); break;
        case 1: actions->actionSetSupport(VaroObject::make<Support>(QString(), 7)); break;
        case 2: actions->actionSetMemberProperties(other->crossSection(), other->material()); break;
        case 3: actions->actionSetLoadForceAtIndex(Vector4(-2000, 0, 0, 1), atLoad); break;
        default:
            if (history->index() > start)
                actions->actionUndo();
        }
        QTest::qWait(int(random.bounded(20)));
    }
    while (history->index() > start)
        actions->actionUndo();

    const auto closedForm = [&] {
        const auto results = run.results(document.loadingCase);
        if (!results)
            return false;
        const double applied = -results->nodeReactions.value(nodes[0])[1];
        return closeTo(results->nodeDisplacements.value(nodes[n])[1], applied * L * L * L / (3 * E * Iy), exact, 1.0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(closedForm(), 10000);
}

// Whatever their addresses, the nodes are taken in the order the members
// first reach them, so that a model is numbered alike in every run.
void tst_Engine::nodesAreTakenInTheStructuresOrder()
{
    TestDocument document;
    QList<NodeRef> nodes;
    for (int i = 0; i < 6; ++i)
        nodes << document.node(Vector3(i, i * i, 0));
    document.member(nodes[3], nodes[1]);
    document.member(nodes[0], nodes[5]);
    document.member(nodes[1], nodes[0]);
    document.member(nodes[2], nodes[4]);
    AnalysisSource source;
    source.initialiseTopology(document.model->analysisDocument().data());
    QList<NodeRef> taken;
    for (const QSharedPointer<AnalysisSourceNode>& sourceNode : source.nodes())
        taken << sourceNode->node;
    QCOMPARE(taken, (QList<NodeRef>{nodes[3], nodes[1], nodes[0], nodes[5], nodes[2], nodes[4]}));
}

void tst_Engine::loadsStaySoundWhileTheDrawingWorksMembersOut_data()
{
    QTest::addColumn<bool>("loadsToo"); // the drawing works the loads out as well
    QTest::newRow("members") << false;
    QTest::newRow("members and loads") << true;
}

// Each paint works the caches of the members out again in the GUI thread,
// and the loads' as it draws them, while the analysis takes the loads in its
// own: a sound load is never taken for an invalid one. Where only the
// members are worked out, the loads' caches are cleared before each pass, as
// a move of the member clears them, so that every pass asks the member again.
void tst_Engine::loadsStaySoundWhileTheDrawingWorksMembersOut()
{
    QFETCH(bool, loadsToo);
    const int loadCount = 200, passes = 1000;
    TestDocument document;
    const MemberRef member = document.member(document.node(Vector3(0, 0, 0), 63), document.node(Vector3(L, 1, 2)));
    QList<LoadRef> loads;
    for (int i = 0; i < loadCount; ++i)
        loads << document.load<PointLoad>(member, Vector3(0, 1, 0), {{(i + 0.5) / loadCount, -1000.0}});
    const AnalysisDocument* analysed = document.model->analysisDocument().data();
    AnalysisSource source;
    QVERIFY(source.initialiseTopology(analysed));
    member->updateCache();
    QVERIFY(member->isCacheValid());

    std::atomic<bool> done{false};
    // Several windows may draw at once, each working the loads out.
    std::vector<std::thread> drawing;
    for (int window = 0; window < (loadsToo ? 3 : 1); ++window)
        drawing.emplace_back([&] {
            while (!done.load()) {
                member->updateCache();
                if (loadsToo)
                    for (const LoadRef& load : qAsConst(loads))
                        load->updateCache();
            }
        });
    QString fault;
    for (int pass = 0; pass < passes && fault.isEmpty(); ++pass) {
        // Where the drawing works the loads out, they stay valid throughout.
        if (!loadsToo)
            for (const LoadRef& load : qAsConst(loads))
                load->invalidateCache();
        try {
            source.initialiseLoading(analysed);
        } catch (const ExceptionAnalysisFault& f) {
            fault = f.message;
        }
    }
    done = true;
    for (std::thread& window : drawing)
        window.join();
    QCOMPARE(fault, QString());
    QCOMPARE(source.pointLoads().size(), loadCount);
}

void tst_Engine::resultsArriveWhateverThePool_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("loadCases");
    QTest::addColumn<int>("edits"); // load changes after the first results
    QTest::addColumn<int>("held"); // pool threads kept busy by other work meanwhile

    QTest::newRow("three load cases, two threads") << 2 << 3 << 0 << 0;
    QTest::newRow("nine load cases, four threads") << 4 << 9 << 1 << 0;
    QTest::newRow("one load case, one thread, edited") << 1 << 1 << 3 << 0;
    QTest::newRow("four load cases, two threads, one held") << 2 << 4 << 1 << 1;
    QTest::newRow("two load cases, one thread, held") << 1 << 2 << 1 << 1;
    QTest::newRow("two load cases, a pool set to no threads") << 0 << 2 << 1 << 0;
}

// However few threads the pool has, and however many of them other work
// holds, the results of every first-order load case arrive, after every
// edit too: tip deflection over applied load L³/3EI, case k loaded k times
// the first.
void tst_Engine::resultsArriveWhateverThePool()
{
    QFETCH(int, threads);
    QFETCH(int, loadCases);
    QFETCH(int, edits);
    QFETCH(int, held);

    const PoolSetting pool(threads, held);

    TestDocument document;
    const NodeRef base = document.node(Vector3(0, 0, 0), 63), tip = document.node(Vector3(L, 0, 0));
    const MemberRef m = document.member(base, tip);
    QList<LoadCaseRef> cases{document.loadingCase};
    for (int k = 1; k < loadCases; ++k) {
        cases << VaroObject::make<Loading>(QStringLiteral("Loading %1").arg(k + 1));
        document.addLoadCase(cases.last());
    }
    QList<LoadRef> loads;
    for (int k = 0; k < loadCases; ++k)
        loads << document.load<PointLoad>(m, Vector3(0, 1, 0), {{1.0, -1000.0 * (k + 1)}}, cases[k]);
    Run run(document);

    // Downward loads: the first case first · 1000 N, case k (k + 1) · 1000 N,
    // all scaled by the pass's factor; the support pushes back as much.
    const auto closedForm = [&](int solverRuns, double first) {
        if (run.model->phaseTimes().solverRuns != solverRuns || !run.model->output())
            return false;
        const auto results = run.results(cases[0]);
        if (!results)
            return false;
        const double factor = results->nodeReactions.value(base)[1] / (first * 1000.0);
        if (factor < 1.3 || factor > 1.795)
            return false;
        for (int k = 0; k < loadCases; ++k) {
            const auto caseResults = run.results(cases[k]);
            if (!caseResults)
                return false;
            const double load = -factor * 1000.0 * (k == 0 ? first : k + 1);
            if (!closeTo(caseResults->nodeReactions.value(base)[1], -load, exact, 1.0)
                || !closeTo(caseResults->nodeDisplacements.value(tip)[1], load * L * L * L / (3 * E * Iy), exact,
                            1.0))
                return false;
        }
        return true;
    };
    // The count alone is waited for; the pass's output is in place before it counts.
    QTRY_COMPARE_WITH_TIMEOUT(run.model->phaseTimes().solverRuns, 1, 10000);
    QVERIFY(closedForm(1, 1.0));
    for (int e = 1; e <= edits; ++e) {
        const double first = 1.0 + e / 8.0;
        {
            DocumentWriteGuard writing(document.model.data());
            document.structure->changeLoadForceAtIndex({{loads[0], -1000.0 * first}}, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(run.model->phaseTimes().solverRuns, 1 + e, 10000);
        QVERIFY(closedForm(1 + e, first));
    }
}

// A combination named by several others expands wherever it is named: with
// X = 2·L, Y = X + L and Z = X + Y the reactions are 2, 3 and 5 times the
// loading's, and a combination of a sway case of the gravity case and of X
// has the sum of their reactions. The pass's load factor is common to all.
void tst_Engine::sharedCombinationsScaleTheirResults()
{
    LinkedCantilever model(0);
    TestDocument& document = model.document;
    const auto combination = [&](const QMap<LoadCaseRef, double>& factors) {
        const CombinationRef c(VaroObject::make<Combination>());
        c->setFactors(factors);
        document.addLoadCase(c);
        return LoadCaseRef(c);
    };
    const LoadCaseRef loading = document.loadingCase;
    const LoadCaseRef X = combination({{loading, 2.0}});
    const LoadCaseRef Y = combination({{X, 1.0}, {loading, 1.0}});
    const LoadCaseRef Z = combination({{X, 1.0}, {Y, 1.0}});
    const GravityCaseRef gravity(VaroObject::make<GravityCase>(QStringLiteral("Gravity")));
    const SwayCaseRef sway(VaroObject::make<SwayCase>(QStringLiteral("Sway")));
    sway->setFactors({{gravity, 0.05}});
    document.addLoadCase(gravity);
    document.addLoadCase(sway);
    const LoadCaseRef W = combination({{sway, 1.0}, {X, 1.0}});
    Run run(document);
    ANALYSE(run);

    const auto reaction = [&](const LoadCaseRef& loadCase) {
        const auto results = run.results(loadCase);
        return results ? results->nodeReactions.value(model.base) : Vector6();
    };
    const Vector6 R = reaction(loading);
    const double f = R[1] / LinkedCantilever::P;
    QVERIFY2(f >= 1.3 && f <= 1.795, qPrintable(QString::number(f)));
    // The weight w·L taken along −X by the sway case: the support pushes back along +X.
    const double weight = A * 7850 * 9.81 * L;
    VERIFY_CLOSE(reaction(sway)[0], 0.05 * f * weight, exact, 1.0);
    const struct
    {
        LoadCaseRef loadCase;
        double times;
    } scaled[] = {{X, 2}, {Y, 3}, {Z, 5}};
    for (const auto& c : scaled)
        for (int k = 0; k < 6; ++k)
            VERIFY_CLOSE(reaction(c.loadCase)[k], c.times * R[k], exact, std::fabs(R[1]));
    for (int k = 0; k < 6; ++k)
        VERIFY_CLOSE(reaction(W)[k], reaction(sway)[k] + 2 * R[k], exact, std::fabs(R[1]));
}

// Three loadings of the same loads on a continuous beam of 14 spans, in
// spans, at its joints across, along and about it, and a combination of 0.3 of the
// first, 0.7 of the second and −1 of the third: by its factors it carries
// nothing, and nothing of it is shown, marked or worst, while each loading
// holds its load.
void tst_Engine::aCombinationThatCancelsByItsFactorsShowsNothing()
{
    TestDocument document;
    QVector<double> spans;
    for (int i = 0; i < 14; ++i)
        spans << 3.0 + 0.25 * i;
    const QList<MemberRef> beam = continuousBeam(document, spans);
    QList<LoadCaseRef> loadings{document.loadingCase};
    for (const char* name : {"Loading 2", "Loading 3"}) {
        loadings << VaroObject::make<Loading>(QString::fromLatin1(name));
        document.addLoadCase(loadings.last());
    }
    const Vector3 Y(0, 1, 0), Z(0, 0, 1);
    double total = 0.0;
    for (const LoadCaseRef& loading : qAsConst(loadings)) {
        total = 0.0;
        for (int i = 0; i < beam.size(); ++i) {
            const double P = 1.2e5 + 1.7e3 * i;
            document.load<PointLoad>(beam[i], Y, {{0.37, -P}}, loading);
            document.load<TrapezoidLoad>(beam[i], Y, {{0.1, -0.3 * P}, {0.8, -0.1 * P}}, loading);
            document.load<PointLoad>(beam[i], Y, {{1.0, -0.5 * P}}, loading);
            document.load<TorqueLoad>(beam[i], Z, {{0.6, 0.7 * P}}, loading);
            // At the joint, where the beam is free to turn and to move along.
            document.load<TorqueLoad>(beam[i], Z, {{1.0, 0.2 * P}}, loading);
            document.load<PointLoad>(beam[i], Vector3(1, 0, 0), {{1.0, 0.1 * P}}, loading);
            total += P * (1.0 + 0.2 * 0.7 * spans[i] + 0.5);
        }
    }
    const CombinationRef cancelling(VaroObject::make<Combination>(QStringLiteral("Nothing")));
    cancelling->setFactors({{loadings[0], 0.3}, {loadings[1], 0.7}, {loadings[2], -1.0}});
    document.addLoadCase(cancelling);
    Run run(document);
    ANALYSE(run);
    const auto held = run.results(loadings[0]);
    QVERIFY2(held, qPrintable(run.model->published().status));
    const double reaction = reactionAlong(document, *held, 1);
    QVERIFY(reaction >= 1.3 * total && reaction <= 1.795 * total);

    const auto results = run.results(cancelling);
    QVERIFY(results);
    for (const MemberRef& m : beam) {
        const QString which = QStringLiteral("member %1").arg(beam.indexOf(m));
        for (int q = 0; q < AnalysisResultCase::NumberOfStatistics; ++q)
            QVERIFY2(results->isNilOnMember(m, q), qPrintable(QStringLiteral("%1, statistic %2").arg(which).arg(q)));
        for (double t : {0.0, 0.37, 0.5, 1.0}) {
            const Vector6 f = results->forceAtPositionOnMember(m, t);
            for (int k = 0; k < 6; ++k)
                QVERIFY2(f[k] == 0.0, qPrintable(QStringLiteral("%1, force %2 at %3").arg(which).arg(k).arg(t)));
        }
    }
    QVERIFY(results->worstForceMembers.isEmpty() && results->worstMomentMembers.isEmpty()
            && results->worstStressMembers.isEmpty() && results->worstDeflectionMembers.isEmpty());
    QVERIFY(results->worstReactionNodes.isEmpty() && results->worstDisplacementNodes.isEmpty());
}

namespace {

// Turned 37° about the vertical, or about a skew axis, through the origin,
// then set `distance` out.
struct Placement
{
    Vector3 axis, o;
    double c = std::cos(37.0 * M_PI / 180.0), s = std::sin(37.0 * M_PI / 180.0);

    Placement(bool skew, double distance)
        : axis(skew ? Vector3(1, 2, 3).normalised() : Vector3(0, 1, 0)),
          o((skew ? Vector3(0.48, 0.6, 0.64) : Vector3(0.8, 0.0, 0.6)) * distance)
    {
    }
    // Not turned, set at the origin given: a site's coordinates.
    explicit Placement(const Vector3& origin) : axis(0, 1, 0), o(origin), c(1.0), s(0.0) {}
    Vector3 turned(const Vector3& v) const { return v * c + axis.cross(v) * s + axis * (axis.dot(v) * (1.0 - c)); }
    Vector3 at(const Vector3& p) const { return o + turned(p); }
};

MemberAxisRef memberAxis(const Vector3& y)
{
    return VaroObject::make<MemberAxis>(Axis(y, NodeRef(), true, false));
}

// The error the results state for a statistic of a member.
double errorOf(const AnalysisResultCase& results, const MemberRef& m, int statistic)
{
    double rounding[AnalysisResultCase::NumberOfStatistics];
    results.roundingOfStatistics(m, rounding);
    return rounding[statistic];
}

// A section's constants in extended precision, the steel's unless given.
struct BarSection
{
    long double A = ::A, Iy = ::Iy, Iz = ::Iz, J = ::J;
};

// A frame of the steel section solved again in extended precision from the
// positions as they are stored, under forces at its nodes: each member's
// stiffness in axes worked out from its ends, all eliminated densely.
class ExtendedFrame
{
public:
    typedef long double X;
    static_assert(std::numeric_limits<X>::digits >= 64, "extended precision");
    typedef std::array<X, 3> Three;
    typedef std::array<X, 12> Twelve;

    int node(const Vector3& p, int restraints = 0) { return node(Three{p[0], p[1], p[2]}, restraints); }
    // A free node s along from node a to node b.
    int nodeAlong(int a, int b, X s)
    {
        Three p;
        for (int i = 0; i < 3; ++i)
            p[i] = positions[a][i] + s * (positions[b][i] - positions[a][i]);
        return node(p, 0);
    }
    typedef BarSection Section;
    // Its y axis the reference made square to its x; the local freedoms of
    // its end b that `pinnedAtB` names (bits 0 to 5) released.
    int member(int a, int b, const Vector3& reference, const Section& section = Section(), int pinnedAtB = 0)
    {
        Bar m{a, b, 0.0L, {}, section, {}};
        Three &x = m.r[0], &y = m.r[1];
        for (int i = 0; i < 3; ++i)
            x[i] = positions[b][i] - positions[a][i];
        m.L = std::sqrt(dot(x, x));
        for (int i = 0; i < 3; ++i)
            x[i] /= m.L;
        const Three ref{reference[0], reference[1], reference[2]};
        for (int i = 0; i < 3; ++i)
            y[i] = ref[i] - dot(ref, x) * x[i];
        const X across = std::sqrt(dot(y, y));
        for (int i = 0; i < 3; ++i)
            y[i] /= across;
        for (int i = 0; i < 3; ++i)
            m.r[2][i] = x[(i + 1) % 3] * y[(i + 2) % 3] - x[(i + 2) % 3] * y[(i + 1) % 3];
        // Its stiffness column by column, each released freedom condensed
        // out: a true pin.
        for (int j = 0; j < 12; ++j) {
            Twelve e{};
            e[j] = 1;
            const Twelve column = rigid(m, e);
            for (int i = 0; i < 12; ++i)
                m.k[i][j] = column[i];
        }
        for (int c = 6; c < 12; ++c)
            if (pinnedAtB & (1 << (c - 6))) {
                const std::array<Twelve, 12> k = m.k;
                for (int i = 0; i < 12; ++i)
                    for (int j = 0; j < 12; ++j)
                        m.k[i][j] = k[i][j] - k[i][c] * k[c][j] / k[c][c];
            }
        bars.append(m);
        return bars.size() - 1;
    }
    void load(int node, const Vector3& p)
    {
        for (int i = 0; i < 3; ++i)
            loads[6 * node + i] += p[i];
    }
    void solve()
    {
        const int n = loads.size();
        QVector<QVector<X>> K(n, QVector<X>(n, 0.0L));
        for (int m = 0; m < bars.size(); ++m)
            for (int j = 0; j < 12; ++j) {
                Twelve e{};
                e[j] = 1;
                const Twelve column = turned(m, times(m, turned(m, e, false)), true);
                for (int i = 0; i < 12; ++i)
                    K[dof(m, i)][dof(m, j)] += column[i];
            }
        u = loads;
        for (int i = 0; i < n; ++i)
            if (held[i / 6] & (1 << (i % 6))) {
                for (int j = 0; j < n; ++j)
                    K[i][j] = K[j][i] = 0.0L;
                K[i][i] = 1.0L;
                u[i] = 0.0L;
            }
        // The stiffness of a frame held still is positive definite: its
        // diagonal needs no pivoting.
        for (int c = 0; c < n; ++c)
            for (int r = c + 1; r < n; ++r) {
                const X l = K[r][c] / K[c][c];
                for (int j = c; j < n; ++j)
                    K[r][j] -= l * K[c][j];
                u[r] -= l * u[c];
            }
        for (int r = n - 1; r >= 0; --r) {
            for (int j = r + 1; j < n; ++j)
                u[r] -= K[r][j] * u[j];
            u[r] /= K[r][r];
        }
    }
    // The actions on the member at its ends, in its axes.
    Twelve endActions(int m) const { return times(m, movements(m)); }
    // The deflection from the chord at t in the member's y: the cubic of
    // its ends' turns from the chord.
    X deflection(int m, X t) const
    {
        const Twelve d = movements(m);
        const X L = bars[m].L, chord = (d[7] - d[1]) / L;
        return L * t * (1 - t) * ((1 - t) * (d[5] - chord) - t * (d[11] - chord));
    }

private:
    struct Bar
    {
        int a, b;
        X L;
        std::array<Three, 3> r;
        Section s;
        std::array<Twelve, 12> k;
    };
    static X dot(const Three& a, const Three& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    int node(const Three& p, int restraints)
    {
        positions << p;
        held << restraints;
        loads.resize(loads.size() + 6);
        return positions.size() - 1;
    }
    int dof(int m, int i) const { return 6 * (i < 6 ? bars[m].a : bars[m].b) + i % 6; }
    Twelve movements(int m) const
    {
        Twelve g;
        for (int i = 0; i < 12; ++i)
            g[i] = u[dof(m, i)];
        return turned(m, g, false);
    }
    Twelve times(int m, const Twelve& d) const
    {
        Twelve f{};
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                f[i] += bars[m].k[i][j] * d[j];
        return f;
    }
    // k·d of the member rigid at its ends in its axes: the section's Iy,
    // its major axis, bends it in x-y; in x-z a positive θy turns z
    // towards x.
    static Twelve rigid(const Bar& bar, const Twelve& d)
    {
        const X L = bar.L;
        const Section& s = bar.s;
        Twelve f{};
        const auto spring = [&](int i, X k) {
            f[i] += k * (d[i] - d[i + 6]);
            f[i + 6] += k * (d[i + 6] - d[i]);
        };
        spring(0, X(E) * s.A / L);
        spring(3, X(G) * s.J / L);
        const auto plane = [&](int v, int t, X EI, X s) {
            const X chord = (d[v] - d[v + 6]) / L, a = d[t] * s, b = d[t + 6] * s;
            const X shear = EI / (L * L) * (12 * chord + 6 * (a + b));
            f[v] += shear;
            f[v + 6] -= shear;
            f[t] += s * EI / L * (6 * chord + 4 * a + 2 * b);
            f[t + 6] += s * EI / L * (6 * chord + 2 * a + 4 * b);
        };
        plane(1, 5, X(E) * s.Iy, 1);
        plane(2, 4, X(E) * s.Iz, -1);
        return f;
    }
    // Global components turned into the member's axes, or back.
    Twelve turned(int m, const Twelve& v, bool back) const
    {
        Twelve out{};
        for (int q = 0; q < 12; q += 3)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    out[q + i] += (back ? bars[m].r[j][i] : bars[m].r[i][j]) * v[q + j];
        return out;
    }

    QVector<Three> positions;
    QVector<int> held;
    QVector<Bar> bars;
    QVector<X> loads, u;
};

} // namespace

void tst_Engine::aFrameBentOutOfItsPlaneShowsNothingInIt_data()
{
    QTest::addColumn<bool>("skew");
    QTest::addColumn<double>("distance");
    for (bool skew : {false, true})
        for (double distance : {0.0, 1e4, 1e6})
            QTest::addRow("%s, %g m out", skew ? "turned about a skew axis" : "turned 37° in plan", distance)
                << skew << distance;
}

// A pitched portal in its own x-y plane, 12 m span, 5 m to the eaves and
// 7 m to the ridge, fixed at its feet, each member's y in the plane: a
// couple about a rafter's own axis and a load across part of a column bend
// and twist it out of its plane alone. Wherever it stands, its members'
// axial forces, their shears, moments and deflections in the plane are
// nil, and no mark is made of them; each member's deflection is its part
// across the plane, real.
void tst_Engine::aFrameBentOutOfItsPlaneShowsNothingInIt()
{
    QFETCH(bool, skew);
    QFETCH(double, distance);
    TestDocument document;
    const Placement place(skew, distance);
    QList<NodeRef> nodes;
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(0, 5, 0), Vector3(6, 7, 0), Vector3(12, 5, 0), Vector3(12, 0, 0)})
        nodes << document.node(place.at(p), p[1] == 0.0 ? int(Dof::All) : 0);
    QList<MemberRef> members;
    for (int i = 0; i + 1 < nodes.size(); ++i) {
        members << document.member(nodes[i], nodes[i + 1]);
        members.last()->setAxis(memberAxis(place.turned(i % 3 ? Vector3(0, 1, 0) : Vector3(1, 0, 0))));
    }
    const Vector3 across = place.turned(Vector3(0, 0, 1));
    const double w = 2e3, from = 0.2, to = 0.7, h = 5.0;
    document.load<TorqueLoad>(members[1], (nodes[2]->position() - nodes[1]->position()).normalised(), {{0.4, 5e3}});
    document.load<TrapezoidLoad>(members[0], across, {{from, w}, {to, w}});
    ANALYSED(document, results);
    const Vector3 reaction(reactionAlong(document, *results, 0), reactionAlong(document, *results, 1),
                           reactionAlong(document, *results, 2));
    const double f = std::fabs(reaction.dot(across)) / (w * (to - from) * h);
    QVERIFY(f >= 1.3 && f <= 1.795);
    using R = AnalysisResultCase;
    for (int i = 0; i < members.size(); ++i) {
        const MemberRef& m = members[i];
        const auto largest = recorded(results->memberStats.value(m));
        for (int q : {int(R::DeflectionY), int(R::Force0), R::Force0 + 1, R::Force0 + 5}) {
            QVERIFY2(results->isNilOnMember(m, q) && largest[q] == qMakePair(0.0, 0.0)
                         && (q == R::DeflectionY || results->pointsOfInterestForForceEnvelope(m, q - R::Force0).isEmpty()),
                     qPrintable(QStringLiteral("member %1, %2").arg(i).arg(statisticNames[q])));
        }
        QVERIFY2(!results->isNilOnMember(m, R::DeflectionZ) && !results->isNilOnMember(m, R::DeflectionMagnitude),
                 qPrintable(QString::number(i)));
        QCOMPARE(largest[R::DeflectionMagnitude].second, largest[R::DeflectionZ].second);
    }
}

// A portal of two bays 6 m wide and 4 m high, fixed at its feet, turned 37°
// in plan and set 1e6 m out, its columns' y across its plane: 1e8 N down at
// the middle of each beam, and 1 N across at a quarter of the first. The
// beams twist, and the middle column bends across the plane alone, all
// real: as the extended solution of the frame with joints at the loads
// gives them.
void tst_Engine::aSmallLoadAcrossAFarFrameKeepsItsValues()
{
    TestDocument document;
    const Placement place(false, 1e6);
    const Vector3 across = place.turned(Vector3(0, 0, 1)), down(0, -1, 0);
    const double P = 1e8, p = 1.0;
    QList<NodeRef> tops;
    QList<MemberRef> columns, beams;
    ExtendedFrame exact;
    QVector<int> top, pieces;
    for (int j = 0; j < 3; ++j) {
        const NodeRef foot = document.node(place.at(Vector3(6 * j, 0, 0)), Dof::All);
        tops << document.node(place.at(Vector3(6 * j, 4, 0)));
        columns << document.member(foot, tops[j]);
        columns.last()->setAxis(memberAxis(across));
        top << exact.node(tops[j]->position());
        exact.member(exact.node(foot->position(), Dof::All), top[j], across);
    }
    for (int j = 0; j < 2; ++j) {
        beams << document.member(tops[j], tops[j + 1]);
        document.load<PointLoad>(beams[j], down, {{0.5, P}});
    }
    document.load<PointLoad>(beams[0], across, {{0.25, p}});
    ANALYSED(document, results);
    const double f = reactionAlong(document, *results, 1) / (2.0 * P);
    QVERIFY(f >= 1.3 && f <= 1.795);
    for (int j = 0; j < 2; ++j) {
        QVector<int> joints{top[j]};
        if (j == 0)
            joints << exact.nodeAlong(top[0], top[1], 0.25);
        joints << exact.nodeAlong(top[j], top[j + 1], 0.5) << top[j + 1];
        exact.load(joints[joints.size() - 2], down * (P * f));
        if (j == 0)
            exact.load(joints[1], across * (p * f));
        for (int k = 0; k + 1 < joints.size(); ++k)
            pieces << exact.member(joints[k], joints[k + 1], Vector3(0, 1, 0));
    }
    exact.solve();

    using R = AnalysisResultCase;
    for (int j = 0; j < 2; ++j) {
        // The first beam is in three pieces: the first piece of each is read.
        const double T = double(std::fabs(exact.endActions(pieces[3 * j])[3]));
        const double t = results->maximumForceOnMember(beams[j]).maxima[3];
        QVERIFY2(!results->isNilOnMember(beams[j], R::Force0 + 3)
                     && std::fabs(t - T) <= errorOf(*results, beams[j], R::Force0 + 3),
                 qPrintable(QStringLiteral("beam %1: %2 against %3").arg(j).arg(t).arg(T)));
    }
    const MemberRef& middle = columns[1];
    const R::MaximaVector4 d = results->maximumDeflectionOnMember(middle);
    QVERIFY(results->isNilOnMember(middle, R::DeflectionZ) && !results->isNilOnMember(middle, R::DeflectionY)
            && !results->isNilOnMember(middle, R::DeflectionMagnitude));
    QCOMPARE(d.maxima[3], d.maxima[1]);
    double most = 0.0;
    for (int k = 0; k <= 1000; ++k)
        most = std::max(most, double(std::fabs(exact.deflection(1, k / 1000.0L))));
    QVERIFY2(std::fabs(d.maxima[1] - most) <= errorOf(*results, middle, R::DeflectionY) + 1e-6 * most,
             qPrintable(QStringLiteral("%1 against %2").arg(d.maxima[1]).arg(most)));
}

void tst_Engine::aStiffShortPieceKeepsItsValuesAtItsSite_data()
{
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<int>("placing");
    const char* const places[] = {"at the origin", "at a site's coordinates", "turned about a skew axis 1e6 m out"};
    for (bool pinned : {false, true})
        for (int placing = 0; placing < 3; ++placing)
            QTest::addRow("%s, %s", pinned ? "a member pinned at a held joint" : "a chain with stubs", places[placing])
                << pinned << placing;
}

// Frames whose values come mostly from stiff short pieces or stiff springs,
// drawn where their site puts them: a cantilever chain of 2 m, a 10 mm stub,
// 3 m, a 20 mm stub and 1 m (the stubs of a deep section) under 1 MN along
// and 100 N across at its tip; and a 6 m beam fixed at one end and pinned
// at the other to a held joint, 1e5 N down and 1 N across at its middle,
// turning 3e-3 rad across the pin. Each member force is checked against the
// model solved again in extended precision from the stored positions, with
// a joint at the loads, and from positions each changed in its last digit:
// a force that such changes move by less than a tenth of it is shown,
// within its error of the solution; one no larger than they move it is nil.
void tst_Engine::aStiffShortPieceKeepsItsValuesAtItsSite()
{
    QFETCH(bool, pinned);
    QFETCH(int, placing);
    const Placement place = placing == 0   ? Placement(Vector3(0, 0, 0))
                            : placing == 1 ? Placement(Vector3(520e3, 120.0, 5100e3))
                                           : Placement(true, 1e6);
    TestDocument document;
    const SectionTypeRef deep = sectionOf(0.05, 2e-3, 7850);
    const ExtendedFrame::Section deepSection{0.05L, 2e-3L, 2e-3L, 2e-3L};
    const QVector<double> at = pinned ? QVector<double>{0.0, 6.0} : QVector<double>{0.0, 2.0, 2.01, 5.01, 5.03, 6.03};
    const auto isStub = [&](int i) { return !pinned && (i == 1 || i == 3); };
    QList<NodeRef> nodes;
    QList<MemberRef> members;
    for (int i = 0; i < at.size(); ++i)
        nodes << document.node(place.at(Vector3(at[i], 0, 0)), i == 0 || pinned ? int(Dof::All) : 0);
    const Vector3 along = place.turned(Vector3(1, 0, 0)), up = place.turned(Vector3(0, 1, 0)),
                  across = place.turned(Vector3(0, 0, 1));
    // The pinned beam a section far stiffer in torsion than in bending.
    const SectionTypeRef tube = sectionOf(::A, ::Iy, 7850, 20.0 * ::Iy);
    const ExtendedFrame::Section tubeSection{::A, ::Iy, ::Iy, 20.0L * ::Iy};
    for (int i = 0; i + 1 < nodes.size(); ++i) {
        members << document.member(nodes[i], nodes[i + 1], false, pinned);
        members.last()->setAxis(memberAxis(up));
        if (isStub(i) || pinned)
            members.last()->setSectionType(pinned ? tube : deep);
    }
    const double big = 1e6, small = pinned ? 1.0 : 100.0, loadAt = pinned ? 0.5 : 1.0;
    const Vector3 bigWay = pinned ? up * -1.0 : along, smallWay = pinned ? across : up;
    document.load<PointLoad>(members.last(), bigWay, {{loadAt, big}});
    document.load<PointLoad>(members.last(), smallWay, {{loadAt, small}});
    ANALYSED(document, results);
    const double f = std::fabs(reactionAlong(document, *results, 0) * bigWay[0]
                               + reactionAlong(document, *results, 1) * bigWay[1]
                               + reactionAlong(document, *results, 2) * bigWay[2])
                     / big;
    QVERIFY(f >= 1.3 && f <= 1.795);

    // The largest of each force of each member, along pieces without loads
    // in their span, the model solved from positions changed as `change`
    // says (coordinate k of node i at 3i + k).
    const auto solvedLargest = [&](const std::function<double(double, int)>& change) {
        ExtendedFrame exact;
        QVector<int> joint;
        for (int i = 0; i < nodes.size(); ++i) {
            const Vector3 p = nodes[i]->position();
            joint << exact.node(Vector3(change(p[0], 3 * i), change(p[1], 3 * i + 1), change(p[2], 3 * i + 2)),
                                i == 0 || pinned ? int(Dof::All) : 0);
        }
        const int loaded = pinned ? exact.nodeAlong(joint[0], joint[1], 0.5L) : joint.last();
        QVector<QVector<int>> pieces;
        for (int i = 0; i + 1 < nodes.size(); ++i) {
            const ExtendedFrame::Section section = pinned ? tubeSection : isStub(i) ? deepSection : ExtendedFrame::Section();
            if (pinned)
                pieces << QVector<int>{exact.member(joint[i], loaded, up, section),
                                       exact.member(loaded, joint[i + 1], up, section, Dof::Ry | Dof::Rz)};
            else
                pieces << QVector<int>{exact.member(joint[i], joint[i + 1], up, section)};
        }
        exact.load(loaded, bigWay * (big * f));
        exact.load(loaded, smallWay * (small * f));
        exact.solve();
        QVector<std::array<double, 6>> largest;
        for (const QVector<int>& each : qAsConst(pieces)) {
            std::array<double, 6> v{};
            for (int piece : each) {
                const auto e = exact.endActions(piece);
                for (int k = 0; k < 6; ++k)
                    v[k] = std::max(v[k], double(std::max(std::fabs(e[k]), k < 4 ? 0.0L : std::fabs(e[k + 6]))));
            }
            largest << v;
        }
        return largest;
    };
    const auto stored = solvedLargest([](double x, int) { return x; });
    // Every coordinate moved a last digit up or down, six times over.
    QVector<std::array<double, 6>> moved(stored.size(), std::array<double, 6>{});
    QRandomGenerator signs(131);
    for (int change = 0; change < 6; ++change) {
        const quint32 draw = signs.generate();
        const auto changed = solvedLargest([draw](double x, int i) {
            return std::nextafter(x, (draw >> (i % 32)) & 1 ? HUGE_VAL : -HUGE_VAL);
        });
        for (int i = 0; i < stored.size(); ++i)
            for (int k = 0; k < 6; ++k)
                moved[i][k] = std::max(moved[i][k], std::fabs(changed[i][k] - stored[i][k]));
    }
    int shown = 0;
    for (int i = 0; i < members.size(); ++i)
        for (int k = 0; k < 6; ++k) {
            const int q = AnalysisResultCase::Force0 + k;
            const double v = stored[i][k], value = results->maximumForceOnMember(members[i]).maxima[k];
            const QString what = QStringLiteral("member %1, %2: %3 against %4, moved %5, error %6")
                                     .arg(i)
                                     .arg(statisticNames[q])
                                     .arg(value)
                                     .arg(v)
                                     .arg(moved[i][k])
                                     .arg(errorOf(*results, members[i], q));
            if (moved[i][k] < 0.1 * v) {
                ++shown;
                // A pin is a spring 10000 times stiffer than its member.
                QVERIFY2(!results->isNilOnMember(members[i], q)
                             && std::fabs(value - v)
                                    <= errorOf(*results, members[i], q) + (pinned ? stubTolerance : 1e-9) * v,
                         qPrintable(what));
            } else if (v <= moved[i][k]) {
                QVERIFY2(results->isNilOnMember(members[i], q), qPrintable(what));
            }
        }
    // The shear and the moment the small load makes in each member at least.
    QVERIFY(shown >= 2 * members.size());
}

// A 6 m beam pinned at its first end and fixed at its other, 1 N down and
// 1 N across at its middle: its shear across is 5/16 of the load before the
// middle and 11/16 after, and it deflects across 14 times as far as down,
// the section's minor axis across. Judged against an error set between the
// two shears, the shear is real, though the first value within that error
// is the one kept; and with an error of the deflection down set above its
// whole deflection across, the deflection down is nil and the magnitude
// judged by the error across alone: real.
void tst_Engine::aValueIsJudgedAtItsLargestAndByItsRealParts()
{
    TestDocument document;
    const MemberRef m = document.member(document.node(Vector3(0, 0, 0), Dof::All),
                                        document.node(Vector3(6, 0, 0), Dof::All), true, false);
    document.load<PointLoad>(m, Vector3(0, -1, 0), {{0.5, 1.0}});
    document.load<PointLoad>(m, Vector3(0, 0, 1), {{0.5, 1.0}});
    ANALYSED(document, results);
    const double f = std::fabs(reactionAlong(document, *results, 2));
    QVERIFY(f >= 1.3 && f <= 1.795);
    using R = AnalysisResultCase;
    const QSharedPointer<AnalysisSourceMember> source = results->sourceMemberOf(m);
    R::MemberEnds ends = *results->endsOf(m);
    ends.forceRounding[2] = 0.5 * f;
    const MemberStats sheared = results->memberStatsOf(source, ends);
    // A pin is a spring 10000 times stiffer than its member.
    QVERIFY2(!(sheared.nil & (1 << (R::Force0 + 2)))
                 && std::fabs(sheared.force.maxima[2] - 5.0 / 16.0 * f) <= stubTolerance * f,
             qPrintable(QString::number(sheared.force.maxima[2])));

    const R::MaximaVector4 d = results->maximumDeflectionOnMember(m);
    QVERIFY(d.maxima[2] > 10.0 * d.maxima[1]);
    ends = *results->endsOf(m);
    ends.deflectionRounding[1] = 1.2 * d.maxima[2];
    ends.magnitudeRounding = ends.deflectionRounding[1] + ends.deflectionRounding[2];
    ends.displacementRounding = ends.movementRounding + ends.magnitudeRounding;
    const MemberStats bent = results->memberStatsOf(source, ends);
    QVERIFY((bent.nil & (1 << R::DeflectionY)) && !(bent.nil & (1 << R::DeflectionZ))
            && !(bent.nil & (1 << R::DeflectionMagnitude)));
}

// A cantilever 1 m long, turned about a skew axis and 1e7 m out, under 1e9 N
// along it and 1 N across it at its middle, both given in its own axes,
// which they follow: the shear from its base to its middle is real, as the
// small load makes it.
void tst_Engine::aLoadInMemberAxesTurnsWithItsMember()
{
    TestDocument document;
    const Placement place(true, 1e7);
    const MemberRef m = document.member(document.node(place.at(Vector3(0, 0, 0)), Dof::All),
                                        document.node(place.at(Vector3(1, 0, 0))));
    m->setAxis(memberAxis(place.turned(Vector3(0, 1, 0))));
    const double P = 1e9, p = 1.0;
    document.load<PointLoad>(m, Vector3(1, 0, 0), {{0.5, P}}, LoadCaseRef(), false);
    document.load<PointLoad>(m, Vector3(0, 1, 0), {{0.5, p}}, LoadCaseRef(), false);
    ANALYSED(document, results);
    const Vector3 along = place.turned(Vector3(1, 0, 0));
    const double f = std::fabs(reactionAlong(document, *results, 0) * along[0]
                               + reactionAlong(document, *results, 1) * along[1]
                               + reactionAlong(document, *results, 2) * along[2])
                     / P;
    QVERIFY(f >= 1.3 && f <= 1.795);
    using R = AnalysisResultCase;
    const double V = results->maximumForceOnMember(m).maxima[1];
    QVERIFY2(!results->isNilOnMember(m, R::Force0 + 1)
                 && std::fabs(V - p * f) <= errorOf(*results, m, R::Force0 + 1) + 1e-6 * p,
             qPrintable(QStringLiteral("%1 against %2, error %3").arg(V).arg(p * f).arg(errorOf(*results, m, R::Force0 + 1))));
}

void tst_Engine::aGridUnderItsWeightHasNoForceInItsPlane_data()
{
    QTest::addColumn<bool>("skew");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("lean"); // of each member's y reference along it
    for (bool skew : {false, true})
        for (double distance : {0.0, 1e4, 1e6})
            QTest::addRow("%s, %g m out", skew ? "turned about a skew axis" : "turned 37° in plan", distance)
                << skew << distance << 0.0;
    QTest::addRow("turned about a skew axis, 1e5 m out") << true << 1e5 << 0.0;
    // A reference leaning along a member, as global Y does along one 83°
    // steep: its axes roll as it turns, and carry its bending across.
    QTest::addRow("turned about a skew axis, 1e6 m out, y from a reference leaning along each member")
        << true << 1e6 << 8.0;
}

// A grid of 3 by 3 bays of 4 m, level as its own weight acts, held at its
// corners, each member's y across its plane: wherever it stands, nothing
// pulls, shears or bends its members in its plane, and all of that is nil,
// while they bend and shear across it.
void tst_Engine::aGridUnderItsWeightHasNoForceInItsPlane()
{
    QFETCH(bool, skew);
    QFETCH(double, distance);
    QFETCH(double, lean);
    TestDocument document;
    const Placement place(skew, distance);
    const Vector3 up = place.turned(Vector3(0, 1, 0));
    const GravityCaseRef weight(VaroObject::make<GravityCase>(QStringLiteral("Weight")));
    weight->setAxis(Axis(up, NodeRef(), true, false));
    document.addLoadCase(weight);
    QVector<NodeRef> nodes;
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 3; ++i)
            nodes << document.node(place.at(Vector3(4.0 * i, 0, 4.0 * j)), i % 3 == 0 && j % 3 == 0 ? int(Dof::All) : 0);
    // Each member's reference leans along the way it is drawn, not along
    // the way its stored ends give.
    QList<MemberRef> members;
    const auto member = [&](const NodeRef& a, const NodeRef& b, const Vector3& way) {
        members << document.member(a, b);
        members.last()->setAxis(memberAxis((up + place.turned(way) * lean).normalised()));
    };
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 3; ++i) {
            if (i < 3)
                member(nodes[4 * j + i], nodes[4 * j + i + 1], Vector3(1, 0, 0));
            if (j < 3)
                member(nodes[4 * j + i], nodes[4 * j + i + 4], Vector3(0, 0, 1));
        }
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(weight);
    QVERIFY2(results, qPrintable(run.model->published().status));
    using R = AnalysisResultCase;
    for (int i = 0; i < members.size(); ++i) {
        for (int q : {int(R::Force0), R::Force0 + 2, R::Force0 + 4, int(R::DeflectionZ)})
            QVERIFY2(results->isNilOnMember(members[i], q),
                     qPrintable(QStringLiteral("member %1, %2: %3 against %4")
                                    .arg(i)
                                    .arg(statisticNames[q])
                                    .arg(recorded(results->memberStats.value(members[i]))[q].second)
                                    .arg(errorOf(*results, members[i], q))));
        for (int q : {R::Force0 + 1, R::Force0 + 5, int(R::DeflectionY)})
            QVERIFY(!results->isNilOnMember(members[i], q));
    }
}

void tst_Engine::movementsAlikeAtAMembersEndsKeepTheFirst_data()
{
    aFrameBentOutOfItsPlaneShowsNothingInIt_data();
}

// A pin-jointed dome: a crown 5 m up, a ring of eight joints 3 m up and 5 m
// out, and eight supports 8 m out, each joint held from turning; ribs from
// the crown to the ring and from the ring to the supports, with a diagonal
// to the next support, and P down the dome's axis at the crown. Each ring
// joint moves as the others do, turned about the axis: each ring member's
// ends move alike, and the largest movement along it is at its first end.
void tst_Engine::movementsAlikeAtAMembersEndsKeepTheFirst()
{
    QFETCH(bool, skew);
    QFETCH(double, distance);
    TestDocument document;
    const Placement place(skew, distance);
    const int n = 8, turns = Dof::Rx | Dof::Ry | Dof::Rz;
    const auto around = [&](double r, double y, int i) {
        return place.at(Vector3(r * std::cos(2.0 * M_PI * i / n), y, r * std::sin(2.0 * M_PI * i / n)));
    };
    const NodeRef crown = document.node(place.at(Vector3(0, 5, 0)), turns);
    QList<NodeRef> ring, feet;
    for (int i = 0; i < n; ++i) {
        ring << document.node(around(5.0, 3.0, i), turns);
        feet << document.node(around(8.0, 0.0, i), Dof::All);
    }
    QList<MemberRef> rings, ribs;
    for (int i = 0; i < n; ++i) {
        ribs << document.member(crown, ring[i], true, true);
        rings << document.member(ring[i], ring[(i + 1) % n], true, true);
        document.member(ring[i], feet[i], true, true);
        document.member(ring[i], feet[(i + 1) % n], true, true);
    }
    document.load<PointLoad>(ribs[0], place.turned(Vector3(0, 1, 0)), {{0.0, -1e5}});
    ANALYSED(document, results);
    for (int i = 0; i < n; ++i) {
        const double at = results->maximumDisplacementOnMember(rings[i]).position;
        QVERIFY2(!results->isNilOnMember(rings[i], AnalysisResultCase::DisplacementMagnitude) && at == 0.0,
                 qPrintable(QStringLiteral("ring member %1 at %2").arg(i).arg(at)));
    }
}

void tst_Engine::aFlatTopIsMarkedOnceWhereverTheArchStands_data()
{
    QTest::addColumn<double>("distance");
    for (double distance : {0.0, 1e4, 1e6})
        QTest::addRow("turned 37° in plan, %g m out", distance) << distance;
}

// A half circle of 200 m radius in 40 pieces, fixed at its springings, w
// down along each and P up at the middle of the two at the crown: these
// bend most inside them, where their moment tops out on either side of P,
// flat within its error far out. Each piece's largest moment is marked
// once, at its place, and no other mark reads it; a lower top is marked at
// its own largest, as the steps along the piece find it.
void tst_Engine::aFlatTopIsMarkedOnceWhereverTheArchStands()
{
    QFETCH(double, distance);
    TestDocument document;
    const Placement place(false, distance);
    const int n = 40;
    const double R = 200.0, w = 1e4, P = 5e4;
    QList<NodeRef> nodes;
    for (int i = 0; i <= n; ++i) {
        const double a = M_PI * i / n;
        nodes << document.node(place.at(Vector3(-R * std::cos(a), R * std::sin(a), 0)), i % n ? 0 : int(Dof::All));
    }
    QList<MemberRef> arch;
    for (int i = 0; i < n; ++i) {
        arch << document.member(nodes[i], nodes[i + 1]);
        document.load<TrapezoidLoad>(arch.last(), Vector3(0, 1, 0), {{0.0, -w}, {1.0, -w}});
        if (i == n / 2 - 1 || i == n / 2)
            document.load<PointLoad>(arch.last(), Vector3(0, 1, 0), {{0.5, P}});
    }
    ANALYSED(document, results);
    for (int i = 0; i < n; ++i) {
        const MemberRef& m = arch[i];
        const AnalysisResultCase::MaximaVector6 largest = results->maximumForceOnMember(m);
        const double d = results->positionToleranceOf(m), error = errorOf(*results, m, AnalysisResultCase::Force0 + 5);
        const auto M = [&](double t) { return std::fabs(results->forceAtPositionOnMember(m, t)[5]); };
        QVector<double> reading;
        for (double t : results->pointsOfInterestForForceEnvelope(m, 5)) {
            if (M(t) >= largest.maxima[5] - error)
                reading << t;
            QVERIFY2(t == 0.0 || t == 1.0 || t == largest.positions[5]
                         || (M(t) >= M(t - d) * (1.0 - 0x1p-40) && M(t) >= M(t + d) * (1.0 - 0x1p-40)),
                     qPrintable(QStringLiteral("piece %1 at %2").arg(i).arg(t)));
        }
        QVERIFY2(reading == QVector<double>{largest.positions[5]},
                 qPrintable(QStringLiteral("piece %1: %2 marks").arg(i).arg(reading.size())));
    }
}

// Simply supported beams of 4 m, P down at a, and their mirror images, P
// at L − a: each marks both sides of the shear's jump, its ends and its
// largest moment under the load; the mirror image's marks are the first's
// turned end for end, reading the same values.
void tst_Engine::mirroredBeamsAreMarkedAlike()
{
    TestDocument document;
    const QVector<double> at{0.1, 0.25, 0.3, 0.37, 0.45};
    QList<MemberRef> beams;
    for (double a : at)
        for (double t : {a, 1.0 - a}) {
            const double z = 2.0 * beams.size();
            beams << document.member(document.node(Vector3(0, 0, z), Dof::X | Dof::Y | Dof::Z | Dof::Rx),
                                     document.node(Vector3(L, 0, z), Dof::Y | Dof::Z));
            document.load<PointLoad>(beams.last(), Vector3(0, 1, 0), {{t, -1e4}});
        }
    ANALYSED(document, results);
    for (int i = 0; i < beams.size(); i += 2)
        for (int k : {1, 5}) {
            const QVector<double> first = results->pointsOfInterestForForceEnvelope(beams[i], k);
            const QVector<double> mirrored = results->pointsOfInterestForForceEnvelope(beams[i + 1], k);
            const QString which = QStringLiteral("P at %1, force %2").arg(at[i / 2]).arg(k);
            QVERIFY2(first.size() == mirrored.size() && first.size() == (k == 1 ? 4 : 1),
                     qPrintable(QStringLiteral("%1: %2 and %3 marks").arg(which).arg(first.size()).arg(mirrored.size())));
            for (int j = 0; j < first.size(); ++j) {
                const double t = first[j], u = mirrored[first.size() - 1 - j];
                const double F = results->forceAtPositionOnMember(beams[i], t)[k];
                const double G = results->forceAtPositionOnMember(beams[i + 1], u)[k];
                QVERIFY2(std::fabs(1.0 - t - u) <= results->positionToleranceOf(beams[i]) * (1.0 + 1e-9)
                             && closeTo(std::fabs(F), std::fabs(G), 1e-9),
                         qPrintable(QStringLiteral("%1: %2 reads %3, %4 reads %5").arg(which).arg(t).arg(F).arg(u).arg(G)));
            }
        }
}

void tst_Engine::equalValuesKeepTheFirstWhereverTheModelStands_data()
{
    QTest::addColumn<double>("turn"); // in plan, degrees
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("scale");
    QTest::newRow("at the origin") << 0.0 << 0.0 << 1.0;
    QTest::newRow("turned 30° in plan") << 30.0 << 0.0 << 1.0;
    QTest::newRow("turned 73° in plan") << 73.0 << 0.0 << 1.0;
    QTest::newRow("1 km out") << 0.0 << 1e3 << 1.0;
    QTest::newRow("turned 30° and 100 km out") << 30.0 << 1e5 << 1.0;
    QTest::newRow("a thousand times larger") << 0.0 << 0.0 << 1e3;
    QTest::newRow("turned 30° and a thousandth") << 30.0 << 0.0 << 1e-3;
}

// A skew grid in plan: four members from a joint to supports fixed at the
// corners of a rectangle 6 by 4 about it, P down at the joint. The four
// are mirror images, equal in every force: the worst member is the first of
// them, and the worst reaction the first support of those alike, however
// the grid is turned, set out or scaled.
void tst_Engine::equalValuesKeepTheFirstWhereverTheModelStands()
{
    QFETCH(double, turn);
    QFETCH(double, distance);
    QFETCH(double, scale);
    TestDocument document;
    const double angle = turn * M_PI / 180.0;
    const Vector3 o = Vector3(0.6, 0.0, 0.8) * distance, e(std::cos(angle), 0.0, -std::sin(angle));
    const Vector3 f(std::sin(angle), 0.0, std::cos(angle));
    const NodeRef joint = document.node(o);
    QList<MemberRef> members;
    QList<NodeRef> supports;
    for (const auto& corner : {qMakePair(3.0, 2.0), qMakePair(-3.0, 2.0), qMakePair(-3.0, -2.0), qMakePair(3.0, -2.0)}) {
        supports << document.node(o + (e * corner.first + f * corner.second) * scale, Dof::All);
        members << document.member(joint, supports.last());
    }
    document.load<PointLoad>(members.first(), Vector3(0, 1, 0), {{0.0, -1e5}});
    Run run(document);
    ANALYSE(run);
    const auto results = run.results(document.loadingCase);
    QVERIFY2(results, qPrintable(run.model->published().status));
    for (const QSet<MemberRef>& worst : {results->worstForceMembers, results->worstMomentMembers,
                                         results->worstStressMembers, results->worstDeflectionMembers})
        QVERIFY2(worst == QSet<MemberRef>{members.first()},
                 qPrintable(QStringLiteral("member %1").arg(worst.isEmpty() ? -1 : members.indexOf(*worst.begin()))));
    // Turned in plan, a support's couple leans by its own member's way, the
    // mirror images across the joint alike: the first two stand for them.
    QVERIFY(results->worstReactionNodes.contains(supports[0]));
    for (const NodeRef& node : results->worstReactionNodes)
        QVERIFY2(node == supports[0] || node == supports[1], qPrintable(QString::number(supports.indexOf(node))));
    QCOMPARE(results->worstDisplacementNodes, QSet<NodeRef>{joint});
}

// Each analysis thread draws its load factors from a sequence of its own
// that nothing seeds, the minimal-standard generator from 1: 48271 and then
// 48271² mod (2³¹ − 1) = 2330089441 − 2147483647 = 182605794. A document's
// first pass carries 1.3 + 71/200 and its next 1.3 + 94/200, and the next
// document starts over.
void tst_Engine::eachAnalysisDrawsItsFactorsAsUnseeded()
{
    for (int document = 0; document < 2; ++document) {
        LinkedCantilever model(0);
        Run run(model.document);
        const auto factorOfPass = [&](int pass, double P) {
            const auto results = run.results(model.document.loadingCase);
            return run.model->phaseTimes().solverRuns == pass && results
                           ? results->nodeReactions.value(model.base)[1] / P
                           : 0.0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(run.model->phaseTimes().solverRuns, 1, 10000);
        VERIFY_CLOSE(factorOfPass(1, LinkedCantilever::P), 1.3 + 71 / 200.0, exact, 1.0);
        {
            DocumentWriteGuard writing(model.document.model.data());
            model.document.structure->changeLoadForceAtIndex({{model.load, -2.0 * LinkedCantilever::P}}, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(run.model->phaseTimes().solverRuns, 2, 10000);
        VERIFY_CLOSE(factorOfPass(2, 2.0 * LinkedCantilever::P), 1.3 + 94 / 200.0, exact, 1.0);
    }
}

// Each link of a chain of combinations is expanded once in a pass: ten times
// the links take about ten times the steps of the whole analysis, not a
// hundred, and the last link has the loading's results times its factor.
// Steps, not processor time: a busy machine changes no count.
void tst_Engine::linkedCombinationsAnalyseInLinearTime()
{
    const int small = 1000, large = 10000;
    const double bound = middleGrowth(small, large, Work::Linear, Work::Quadratic);
    bool scaled = true;
    // The steps of the whole analysis; one past `most` ends the wait, as a
    // pass that has already gone past the bound need not be waited for.
    const auto stepsOf = [&](int links, double most) {
        LinkedCantilever model(links);
        StopChecks::_testTally = 0;
        StopChecks::_testCounting = true;
        Run run(model.document);
        scaled = QTest::qWaitFor([&] { return run.settled() || StopChecks::_testTally > most; }, 600000) && scaled;
        StopChecks::_testCounting = false;
        const double steps = double(StopChecks::_testTally);
        if (steps > most)
            return steps;
        const auto first = run.results(model.document.loadingCase), last = run.results(model.last);
        scaled = scaled && first && last
                 && closeTo(last->nodeReactions.value(model.base)[1],
                            (links % 2 ? 2.0 : 1.0) * first->nodeReactions.value(model.base)[1], exact);
        return steps;
    };
    const double smallSteps = stepsOf(small, std::numeric_limits<double>::max());
    const double growth = stepsOf(large, bound * smallSteps) / smallSteps;
    QVERIFY2(growth < bound, qPrintable(QString::number(growth)));
    QVERIFY(scaled);
}

// A loading pass over a cantilever under four tip loads and many
// combinations of its loading, each check of the pass one step of
// work after the last: no stretch of the analysis's thread without a check,
// up to the published output, grows with the number of cases, so that a
// stop, or the program's end, is heard within one short step however many
// there are. Processor time of that thread, 128 times the cases.
void tst_Engine::noStretchOfALoadingPassGrowsWithItsCases()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's quarantine of freed blocks is emptied now and then in
    // one go, a stretch of its own in whichever thread frees; its marking of
    // a block as it is taken costs the block's whole size at once, where the
    // program reserves room untouched.
    const QString sanitizing = qEnvironmentVariable("ASAN_OPTIONS");
    if (!sanitizing.contains(QLatin1String("quarantine_size_mb=0")) || !sanitizing.contains(QLatin1String("poison_heap=0")))
        QSKIP("Runs in a test of its own, without the quarantine of freed blocks or the heap's marking");
#elif defined(__SANITIZE_THREAD__)
    QSKIP("The thread sanitizer's own work stands in the way of the stretches measured");
#endif
    StopChecks::_testStepsBetweenChecks = 1;
    // The analysis's thread does the pool's share too: helpers contending
    // with it for the allocator's locks, on a busy machine, would stretch
    // its steps by their waits.
    const PoolSetting alone(0, 0);
    // Pages handed back after a run would be touched anew by the next, as
    // its tables are made, in every run alike: more so the busier the
    // machine, whose freeing takes more of the processor's time and so hands
    // them back more often. Each run also starts once the last has gone, so
    // that no freeing goes on beside it.
    const bool was = AnalysisDisposal::_testKeepsFreedPages.exchange(true);
    const auto trimming = qScopeGuard([was] { AnalysisDisposal::_testKeepsFreedPages = was; });
    bool published = true;
    // The processor time between each check and the next, in order.
    const auto stretchesOf = [&published](int cases) {
        letClosedModelsGo();
        TestDocument document;
        const NodeRef base = document.node(Vector3(0, 0, 0), 63), tip = document.node(Vector3(L, 0, 0));
        const MemberRef m = document.member(base, tip);
        for (int i = 0; i < 4; ++i)
            document.load<PointLoad>(m, Vector3(0, 1, 0), {{1.0, -1000.0}});
        QList<LoadCaseRef> combinations;
        for (int i = 0; i < cases; ++i) {
            const CombinationRef c(VaroObject::make<Combination>(QString::number(i)));
            c->addFactor(document.loadingCase, 1.5);
            combinations << c;
        }
        document.model->libraries()->loadCaseLibrary()->appendAll(combinations);
        struct Stretches
        {
            QThread* thread = nullptr;
            double last = -1.0;
            std::vector<double> each;
            bool ended = false;
            void mark()
            {
                if (ended || QThread::currentThread() != thread)
                    return;
                if (last >= 0.0)
                    each.push_back(threadCpuSeconds() - last);
                // Read after the mark's own work, which is not the analysis's.
                last = threadCpuSeconds();
            }
        };
        const auto stretches = std::make_shared<Stretches>();
        // Room for every check: a growing list would copy itself between two.
        stretches->each.reserve(size_t(64) * cases + 65536);
        const QSharedPointer<AnalysisModel> analysis =
            qSharedPointerObjectCast<AnalysisModel>(document.model->analysisModel());
        stretches->thread = analysis.data();
        AnalysisModel::_atStopCheck = [stretches](AnalysisModel::Phase) { stretches->mark(); };
        connect(
            analysis.data(), &AnalysisModel::OutputChanged, analysis.data(),
            [stretches] {
                stretches->mark();
                stretches->ended = stretches->ended || QThread::currentThread() == stretches->thread;
            },
            Qt::DirectConnection);
        // The disposal thread's freeing meanwhile would contend for the allocator.
        const auto disposal = std::make_shared<Gate>();
        AnalysisDisposal::release([disposal] {
            disposal->pass();
            return true;
        });
        Run run(document);
        published = QTest::qWaitFor([&] { return run.settled(); }, 120000) && published
                    && run.results(combinations.last()) && stretches->ended;
        disposal->open();
        AnalysisModel::_atStopCheck = nullptr;
        return stretches->each;
    };
    // Check by check, the least of three runs: a stretch that grows with the
    // cases is there in every run, at the same check; a stall that the
    // machine's other work brings, a descheduling that leaves the caches
    // cold, comes at one check in one run and not at the same in the others.
    const auto longestStretch = [&](int cases) {
        std::vector<double> least = stretchesOf(cases);
        for (int run = 1; run < 3; ++run) {
            const std::vector<double> each = stretchesOf(cases);
            published = published && each.size() == least.size();
            for (size_t i = 0; i < std::min(least.size(), each.size()); ++i)
                least[i] = std::min(least[i], each[i]);
        }
        return least.empty() ? 0.0 : *std::max_element(least.begin(), least.end());
    };
    // A loop over the cases without a check stretches as the cases do, 128
    // times; the bound is two and a half times below that. What else grows
    // with the cases between two checks is memory, a hash that grows or the
    // huge page that a large block's first touch fills, far less than a
    // case's work per case: some 5 to 15 times.
    const int small = 250, large = 32000;
    const double bound = double(large) / small / 2.5;
    const double growth = longestStretch(large) / std::max(longestStretch(small), 1e-9);
    StopChecks::_testStepsBetweenChecks = 0;
    QVERIFY(published);
    QVERIFY2(growth < bound, qPrintable(QString::number(growth)));
}

// A document as the analysis reads it, with a writer that comes to wait for
// its lock in the middle of a read; the read lets the writer in once it
// has given the lock up.
class WrittenDocument : public AnalysisDocument
{
public:
    explicit WrittenDocument(const AnalysisDocument* inner) : inner(inner) {}

    int busyCount() const override { return inner->busyCount() + int(waiting); }
    int topologySum() const override { return inner->topologySum(); }
    int stiffnessSum() const override { return inner->stiffnessSum(); }
    int loadingSum() const override { return inner->loadingSum(); }
    void readMembers(const std::function<void(const QList<MemberRef>&)>& read) const override
    {
        reading = true;
        inner->readMembers(read);
        reading = false;
        if (waiting) {
            waiting = false;
            stepsWaited = steps - stepsWhenWaiting;
        }
    }
    QList<LoadCaseRef> loadCases() const override { return inner->loadCases(); }
    bool loadsInLoadCases(const QList<LoadCaseRef>& loadCases, QList<QList<LoadRef>>* loads,
                          const std::function<bool()>& carryOn, LoadCaseRef* beyondRange,
                          ExpansionLimit* pastLimit) const override
    {
        return inner->loadsInLoadCases(loadCases, loads, carryOn, beyondRange, pastLimit);
    }
    // Asked at every step: the writer comes a hundred steps into a read.
    bool carryOn() const
    {
        ++steps;
        if (reading && ++stepsInReads == 100) {
            waiting = true;
            stepsWhenWaiting = steps;
        }
        return true;
    }

    const AnalysisDocument* const inner;
    mutable bool reading = false, waiting = false;
    mutable int steps = 0, stepsInReads = 0, stepsWhenWaiting = 0, stepsWaited = -1;
};

// The loads of 20000 combinations are read under the document's lock a slice
// at a time: a writer that comes to wait for the lock, a save or an edit,
// gets it within one slice of 4096 loads rather than after all of them.
void tst_Engine::aWriterIsLetInWhileTheLoadsAreRead()
{
    LinkedCantilever model(0);
    QList<LoadCaseRef> combinations;
    for (int i = 0; i < 20000; ++i) {
        const CombinationRef c(VaroObject::make<Combination>(QString::number(i)));
        c->addFactor(model.document.loadingCase, 1.5);
        combinations << c;
    }
    model.document.model->libraries()->loadCaseLibrary()->appendAll(combinations);
    // Read here alone, not by the document's own analysis too.
    qSharedPointerObjectCast<AnalysisModel>(model.document.model->analysisModel())->stop();
    model.document.model->lowerBusyCount();
    const WrittenDocument document(model.document.model->analysisDocument().data());
    AnalysisSource source;
    QVERIFY(source.initialiseTopology(&document));
    StopChecks::_testStepsBetweenChecks = 1;
    const bool read = source.initialiseLoading(&document, [&document] { return document.carryOn(); });
    StopChecks::_testStepsBetweenChecks = 0;
    QVERIFY(read);
    QCOMPARE(source.pointLoads().size(), 20001);
    QVERIFY2(document.stepsWaited >= 0 && document.stepsWaited <= 4096 + 2,
             qPrintable(QStringLiteral("the writer waited %1 steps").arg(document.stepsWaited)));
}

void tst_Engine::generatedLoadsListenToNothingAndGoInTheirThread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("members");
    for (const char* kind : {"self weight", "sway", "combination"})
        for (int members : {1, 24})
            QTest::addRow("%s, %d members", kind, members) << QString(kind) << members;
}

// Cantilevers side by side, each with a point, a torque and a trapezoid
// load, analysed with the loads the analysis generates for one kind of case:
// a gravity case's self weight, a sway case's loads taken along X, or a
// combination's copies. Moving every node, twice, posts no event to the
// analysis's thread, which runs no event loop and would hold every such
// event until its load goes; and the generated loads that another thread
// lets go of last go in the analysis's thread, while it runs. The moved
// model still carries its loads: the reactions balance them.
void tst_Engine::generatedLoadsListenToNothingAndGoInTheirThread()
{
    QFETCH(QString, kind);
    QFETCH(int, members);
    TestDocument document;
    QMap<NodeRef, double> everyNode;
    NodeRef base;
    for (int i = 0; i < members; ++i) {
        const NodeRef a = document.node(Vector3(0, 0, i), 63), b = document.node(Vector3(L, 0, i));
        const MemberRef m = document.member(a, b);
        document.load<PointLoad>(m, Vector3(0, 1, 0), {{0.5, -1000.0}});
        document.load<TorqueLoad>(m, Vector3(1, 0, 0), {{0.25, 500.0}});
        document.load<TrapezoidLoad>(m, Vector3(0, 1, 0), {{0.2, -300.0}, {0.8, -600.0}});
        everyNode.insert(a, 1.0);
        everyNode.insert(b, 1.0);
        base = base ? base : a;
    }
    QSharedPointer<SuperLoadCase> super;
    LoadCaseRef generated;
    if (kind == "self weight") {
        generated = VaroObject::make<GravityCase>(QStringLiteral("Gravity"));
    } else {
        super = kind == "sway" ? QSharedPointer<SuperLoadCase>(VaroObject::make<SwayCase>(QStringLiteral("Sway")))
                               : QSharedPointer<SuperLoadCase>(VaroObject::make<Combination>(QStringLiteral("ULS")));
        super->setFactors({{document.loadingCase, 0.5}});
        generated = super;
    }
    document.addLoadCase(generated);
    Run run(document);
    QThread* const analysis = run.model.data();
    QTRY_COMPARE_WITH_TIMEOUT(document.model->analysisOperatingState(), AnalysisLink::ResultsAvailable, 20000);

    struct Freed
    {
        std::atomic<int> inItsThread{0}, elsewhere{0};
    };
    // Shared with the loads, which may outlive a failed test.
    const auto freed = std::make_shared<Freed>();
    QSharedPointer<AnalysisOutput> output = document.model->analysisOutput();
    int watched = 0;
    // The sway case takes no torque about X.
    const int expected = kind == "self weight" ? members : kind == "sway" ? 2 * members : 3 * members;
    QList<LoadRef> generatedLoads = generatedLoadsOf(*output);
    QVERIFY(!generatedLoads.isEmpty());
    const PostedEvents posted(generatedLoads.first().data());
    for (const LoadRef& load : generatedLoads) {
        QCOMPARE(load->thread(), analysis);
        connect(
            load.data(), &QObject::destroyed, load.data(),
            [freed, analysis] { ++(QThread::currentThread() == analysis ? freed->inItsThread : freed->elsewhere); },
            Qt::DirectConnection);
        ++watched;
    }
    generatedLoads.clear();
    QCOMPARE(watched, expected);
    QCOMPARE(posted.waiting(), 0);

    const auto republished = [&] {
        const AnalysisModel::Published now = run.model->published();
        return now.output && now.output != output && now.state == AnalysisLink::ResultsAvailable;
    };
    for (int move = 1; move <= 2; ++move) {
        {
            DocumentWriteGuard writing(document.model.data());
            document.structure->moveNodesBy(everyNode, Vector3(0.0, 0.001, 0.0));
        }
        QCOMPARE(posted.waiting(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(republished(), 20000);
        output = document.model->analysisOutput();
    }
    QCOMPARE(posted.waiting(), 0);
    // The loading's reaction at the first base balances its loads, whose
    // factor the pass draws: Fy = f·(1000 + (300 + 600)/2·0.6·L).
    const auto loading = run.results(document.loadingCase);
    QVERIFY(loading);
    const double applied = 1000.0 + 450.0 * 0.6 * L, f = loading->nodeReactions.value(base)[1] / applied;
    QVERIFY2(f >= 1.3 && f <= 1.795, qPrintable(QString::number(f)));
    // Half the loads, along X for the sway case.
    if (super)
        VERIFY_CLOSE(run.results(generated)->nodeReactions.value(base)[kind == "sway" ? 0 : 1], 0.5 * f * applied,
                     exact, applied);

    // The first pass's loads go once the outputs that hold them have gone.
    output.reset();
    QTRY_COMPARE_WITH_TIMEOUT(freed->inItsThread + freed->elsewhere, watched, 20000);
    QCOMPARE(freed->elsewhere.load(), 0);
}

// The top of a chain of 200 combinations of 16 loads each is expanded while
// the disposal thread is held: the loading's loads, which the expansion's
// tables hold with the top's terms, are still there once it has returned and
// the loads and the top's copies have been let go of here, and go once the
// disposal goes on.
void tst_Engine::aFinishedExpansionLeavesItsTablesToBeFreedElsewhere()
{
    if (AnalysisDisposal::isEnding())
        QSKIP("The program has begun its end in this run already");
    const int loads = 16, links = 200;
    const auto disposal = std::make_shared<Gate>();
    const auto open = qScopeGuard([disposal] { disposal->open(); });
    AnalysisDisposal::release([disposal] {
        disposal->pass();
        return true;
    });
    QTRY_VERIFY(disposal->isHolding());
    const int before = CountedLoad::_alive;
    {
        const CountedLoading made(loads);
        LoadCaseRef top = made.loading;
        for (int i = 0; i < links; ++i) {
            const CombinationRef next(VaroObject::make<Combination>(QString::number(i)));
            next->addFactor(top, 1.0);
            top = next;
        }
        QList<QList<LoadRef>> expanded;
        QVERIFY(expandLoadCases({top}, made.members, made.own, &expanded));
        QCOMPARE(expanded.size(), 1);
        QCOMPARE(expanded[0].size(), loads);
        // No link below the top is made into loads.
        QCOMPARE(CountedLoad::_alive - before, 2 * loads);
    }
    QCOMPARE(CountedLoad::_alive - before, loads);
    disposal->open();
    QTRY_COMPARE_WITH_TIMEOUT(CountedLoad::_alive.load(), before, 20000);
}

void tst_Engine::aStoppedExpansionGoesAPieceAtATime_data()
{
    QTest::addColumn<bool>("ending");
    QTest::addColumn<bool>("topFirst"); // the chain listed from its top, whose expansion alone holds the copies
    QTest::newRow("its document gone") << false << false;
    QTest::newRow("the program ending") << true << false;
    QTest::newRow("the program ending, the top listed first") << true << true;
}

// A document goes while its analysis expands 2000 linked combinations of 16
// loads each, held once it has made 20000 copies. The copies go a piece at a
// time, and each thread that frees them is held at the first: all go while
// the program runs on; once the program ends, its end waits for one piece at
// most and leaves the rest to the process's end. Listed from its
// top, the chain is summed below the top before any case is made into loads.
void tst_Engine::aStoppedExpansionGoesAPieceAtATime()
{
    QFETCH(bool, ending);
    QFETCH(bool, topFirst);
    // A program ends once: each such row runs in a program of its own too.
    if (ending && AnalysisDisposal::isEnding())
        QSKIP("The program has begun its end in this run already");
    const int loads = 16, links = 2000, held = 20000;
    const auto expansion = std::make_shared<Gate>();
    const auto freeing = std::make_shared<Gate>();
    // Shared with the hook, which the analysis's thread may still call once a check has failed.
    const auto own = std::make_shared<std::atomic<int>>(0);
    AnalysisModel::_atStopCheck = [expansion, own](AnalysisModel::Phase phase) {
        if (phase == AnalysisModel::Solution && CountedLoad::_alive >= *own + held)
            expansion->pass();
    };
    // Asked only isNull(), which casts nothing: the model may be in its
    // QObject's destructor on another thread.
    QPointer<AnalysisModel> analysis;
    // However the test ends, no thread stays held at a gate, for the program's
    // end to wait for. Unless the end has begun, which leaves them to the
    // process's end, the analysis and the copies go before the next row counts
    // its own, and the hook with the analysis that calls it.
    const auto released = qScopeGuard([&] {
        expansion->open();
        freeing->open();
        if (!AnalysisDisposal::isEnding()
            && QTest::qWaitFor([&analysis] { return analysis.isNull() && CountedLoad::_alive == 0; }, 20000))
            AnalysisModel::_atStopCheck = nullptr;
    });
    {
        TestDocument document;
        const NodeRef base = document.node(Vector3(0, 0, 0), 63), tip = document.node(Vector3(L, 0, 0));
        const MemberRef member = document.member(base, tip);
        for (int i = 0; i < loads; ++i)
            document.load<CountedLoad>(member, Vector3(0, 1, 0), {{(i + 1.0) / loads, -1000.0}});
        *own = CountedLoad::_alive.load();
        QList<LoadCaseRef> chain;
        LoadCaseRef last = document.loadingCase;
        for (int i = 0; i < links; ++i) {
            const CombinationRef next(VaroObject::make<Combination>(QString::number(i)));
            next->addFactor(last, 1.0);
            chain.insert(topFirst ? 0 : chain.size(), next);
            last = next;
        }
        document.model->libraries()->loadCaseLibrary()->appendAll(chain);
        analysis = qobject_cast<AnalysisModel*>(document.model->analysisModel().data());
        Run run(document);
        QTRY_VERIFY_WITH_TIMEOUT(expansion->isHolding(), 60000);
        document.model.reset();
    }
    const int made = CountedLoad::_alive - *own;
    QVERIFY2(made >= held && made < loads * links, qPrintable(QString::number(made)));
    if (!ending) {
        expansion->open();
        QTRY_VERIFY_WITH_TIMEOUT(analysis.isNull(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(CountedLoad::_alive.load(), 0, 20000);
        return;
    }
    QThread* const gui = QThread::currentThread();
    CountedLoad::_whenFreed = [freeing, gui] {
        if (QThread::currentThread() != gui)
            freeing->holdEach();
    };
    expansion->open();
    QTRY_VERIFY_WITH_TIMEOUT(freeing->isHolding(), 20000);
    const int before = CountedLoad::_alive;
    std::atomic<bool> ended{false};
    std::thread end([&ended] {
        AnalysisDisposal::waitForThreads();
        ended = true;
    });
    // A failed check lets the freeing on and joins the end before leaving.
    const auto joined = qScopeGuard([&] {
        freeing->open();
        end.join();
    });
    QTRY_VERIFY(AnalysisDisposal::isEnding());
    freeing->open();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
    const int freed = before - CountedLoad::_alive;
    QVERIFY2(freed <= loads, qPrintable(QStringLiteral("%1 freed after the end began").arg(freed)));
}

VARO_TEST_MAIN(tst_Engine)
#include "tst_engine.moc"
