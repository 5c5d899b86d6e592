/*
 * Runs the analysis on its own thread: it watches the document's topology, stiffness and loading
 * sums and, when one differs from the stamp last taken, drops the output and reruns the phases
 * from that point: Topology (nodes, pieces, numbering), Stiffness (geometry, indexes, weighing,
 * band assembly, elimination), Solution (loads, solves, refinement, results), then Publish. Every
 * step checks between items that its sums still match and no stop was asked, and gives up with
 * false when they don't. Model faults become the status text and object; state, status, output and
 * timings sit behind stateLock, the run flags behind flagMutex, and waits on waitMutex, which
 * stop() can cut short.
 */
#include "AnalysisModel.h"

#include "AnalysisDisposal.h"
#include "AnalysisDocument.h"
#include "AnalysisFaults.h"
#include "AnalysisFootprint.h"
#include "AnalysisLoadCase.h"
#include "AnalysisMember.h"
#include "AnalysisOutput.h"
#include "AnalysisPointLoad.h"
#include "AnalysisResultCase.h"
#include "AnalysisTrapezoidLoad.h"
#include "FileLimits.h"
#include "GravityCase.h"
#include "Load.h"
#include "MachineMemory.h"
#include "Member.h"
#include "MemberAxes.h"
#include "MemberDeformation.h"
#include "Node.h"
#include "PoolWork.h"
#include "StopChecks.h"
#include "SuperLoadCase.h"
#include "VaroObject.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QReadLocker>
#include <QScopeGuard>
#include <QWriteLocker>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <utility>

using MemberDeformation::Extended;

// Hooks for tests: _atStopCheck hears the phase at stop checks made on this thread, _afterWeighing
// runs after each weighing that fits.
std::function<void(AnalysisModel::Phase)> AnalysisModel::_atStopCheck;
std::function<void()> AnalysisModel::_afterWeighing;

// A null document is refused at once with ExceptionCannotAllocate.
AnalysisModel::AnalysisModel(const AnalysisDocument* document, QObject* parent) : QThread(parent), document(document)
{
    if (!document)
        throw ExceptionCannotAllocate();
}

// This form also holds a shared reference, so the document lasts as long as the model.
AnalysisModel::AnalysisModel(const QSharedPointer<const AnalysisDocument>& document, QObject* parent)
    : QThread(parent), sharedDocument(document), document(document.data())
{
    if (!document)
        throw ExceptionCannotAllocate();
}

// Both flags are set under flagMutex: stopRequested stays set so a run started later begins
// stopped, and keepRunning ends a running one; wakeAll then ends any waitFor at once instead of at
// its timeout.
void AnalysisModel::stop()
{
    {
        QMutexLocker locker(&flagMutex);
        stopRequested = true;
        keepRunning = false;
    }
    wakeUp.wakeAll();
}

AnalysisModel::OperatingState AnalysisModel::operatingState() const
{
    QReadLocker locker(&stateLock);
    return state;
}

QSharedPointer<AnalysisOutput> AnalysisModel::output() const
{
    QReadLocker locker(&stateLock);
    return outputValue;
}

QString AnalysisModel::statusMessage() const
{
    QReadLocker locker(&stateLock);
    return message;
}

// All four are read under one lock, so the output and the sums it was made from always match the
// state and message returned beside them.
AnalysisModel::Published AnalysisModel::published() const
{
    QReadLocker locker(&stateLock);
    return {state, message, outputValue, outputSums};
}

VaroObjectRef AnalysisModel::statusObject() const
{
    QReadLocker locker(&stateLock);
    return object;
}

AnalysisModel::PhaseTimes AnalysisModel::phaseTimes() const
{
    QReadLocker locker(&stateLock);
    return times;
}

void AnalysisModel::setOperatingState(OperatingState newState)
{
    QWriteLocker locker(&stateLock);
    state = newState;
    emit OperatingStateChanged();
}

// The output is stamped with the three sums it was computed from, for readers of published().
void AnalysisModel::setOutput(const QSharedPointer<AnalysisOutput>& output)
{
    QWriteLocker locker(&stateLock);
    outputValue = output;
    outputSums = {{topologyStamp, stiffnessStamp, loadingStamp}};
    emit OutputChanged();
}

// With no output there is nothing to do, not even the state change; setOperatingState takes
// stateLock itself, so it is called after this block's lock has gone, as QReadWriteLock is not
// recursive by default.
void AnalysisModel::clearOutput()
{
    {
        QWriteLocker locker(&stateLock);
        if (!outputValue)
            return;
        outputValue.reset();
        emit OutputChanged();
    }
    setOperatingState(NoResults);
}

// The object is always replaced, but StatusChanged is emitted only when the text changes.
void AnalysisModel::setStatus(const QString& newMessage, const VaroObjectRef& newObject)
{
    QWriteLocker locker(&stateLock);
    const bool changed = newMessage != message;
    message = newMessage;
    object = newObject;
    if (changed)
        emit StatusChanged();
}

bool AnalysisModel::keepRunningNow() const
{
    QMutexLocker locker(&flagMutex);
    return keepRunning;
}

bool AnalysisModel::busy() const
{
    return document->busyCount() != 0;
}

// The caller must hold waitMutex, as run does from its start; the wait releases it while asleep
// and returns after ms or at stop()'s wakeAll.
void AnalysisModel::waitFor(unsigned long ms)
{
    wakeUp.wait(&waitMutex, ms);
}

bool AnalysisModel::isTopologyValid() const
{
    return document->topologySum() == topologyStamp && keepRunningNow();
}

// Each check includes every earlier one: a phase is worth finishing only while its own sum and
// every sum before it are unchanged, the earlier phase succeeded and no stop was asked.
bool AnalysisModel::isStiffnessValid() const
{
    return topologyValid && document->stiffnessSum() == stiffnessStamp && document->topologySum() == topologyStamp
           && keepRunningNow();
}

bool AnalysisModel::isLoadingValid() const
{
    return stiffnessValid && document->loadingSum() == loadingStamp && document->stiffnessSum() == stiffnessStamp
           && document->topologySum() == topologyStamp && keepRunningNow();
}

bool AnalysisModel::isLoadingWanted() const
{
    // The pool's threads ask too; the hook hears only this thread.
    if (_atStopCheck && QThread::currentThread() == this)
        _atStopCheck(Solution);
    return isLoadingValid();
}

void AnalysisModel::run()
{
    // The loads this thread generates live here, and go here while it runs.
    VaroObject::Keeping keeping;
    setOperatingState(NoResults);
    QMutexLocker waitLocker(&waitMutex);
    try {
        {
            QMutexLocker locker(&flagMutex);
            // A stop() that came before the thread started still wins here.
            keepRunning = !stopRequested;
        }
        if (keepRunningNow()) {
            waitFor(100);
            Phase phase = Watch;
            while (keepRunningNow()) {
                try {
                    switch (phase) {
                    case Watch:
                        // Objects handed back to this thread are destroyed here, between phases,
                        // before the sums are read.
                        destroyHandedBack(&keeping);
                        // Sums are compared from the broadest down: a topology change redoes all
                        // three phases, a stiffness change stiffness and solution, a loading
                        // change only the solution; the new stamp is taken before its phase runs,
                        // so a change while it runs fails the phase's next check.
                        if (document->topologySum() != topologyStamp) {
                            stiffnessValid = topologyValid = false;
                            topologyStamp = document->topologySum();
                            phase = Topology;
                            clearOutput();
                            waitFor(50);
                        } else if (!topologyValid || document->stiffnessSum() != stiffnessStamp) {
                            stiffnessValid = false;
                            stiffnessStamp = document->stiffnessSum();
                            phase = Stiffness;
                            clearOutput();
                            waitFor(50);
                        } else if (isLoadingValid()) {
                            waitFor(50);
                        } else {
                            loadingStamp = document->loadingSum();
                            phase = Solution;
                            clearOutput();
                            waitFor(50);
                        }
                        break;
                    case Topology:
                        // While the document's writers are busy the phase waits and tries again;
                        // if its sums moved meanwhile it returns to Watch to take the new stamps.
                        if (busy()) {
                            waitFor(100);
                        } else if (!isTopologyValid()) {
                            phase = Watch;
                        } else {
                            setStatus(QStringLiteral("Analysis in progress"), VaroObjectRef());
                            topologyValid = performTopology();
                            // A phase that gave up or failed returns to Watch; a completed one
                            // leads to the next.
                            phase = topologyValid ? Stiffness : Watch;
                        }
                        break;
                    case Stiffness:
                        if (busy()) {
                            waitFor(100);
                        } else if (!isStiffnessValid()) {
                            phase = Watch;
                        } else {
                            setStatus(QStringLiteral("Analysis in progress"), VaroObjectRef());
                            stiffnessValid = performStiffness();
                            phase = stiffnessValid ? Solution : Watch;
                        }
                        break;
                    case Solution:
                        if (busy()) {
                            waitFor(100);
                        } else if (!isLoadingValid()) {
                            phase = Watch;
                        } else {
                            setStatus(QStringLiteral("Analysis in progress"), VaroObjectRef());
                            phase = performSolver() ? Publish : Watch;
                        }
                        break;
                    case Publish: {
                        // Publish clears the status, marks results available and emits
                        // OutputChanged once more, under stateLock.
                        setStatus(QString(), VaroObjectRef());
                        setOperatingState(ResultsAvailable);
                        QWriteLocker locker(&stateLock);
                        emit OutputChanged();
                        phase = Watch;
                        break;
                    }
                    }
                } catch (const ExceptionAnalysisFault& fault) {
                    // Faults are handled only in the three working phases; anywhere else the fault
                    // goes on to the outer catch, which ends the loop. In a phase the output is
                    // dropped, the fault's text and object become the status and the loop returns
                    // to Watch.
                    if (phase != Topology && phase != Stiffness && phase != Solution)
                        throw;
                    clearOutput();
                    setStatus(fault.message, fault.object);
                    phase = Watch;
                } catch (const std::bad_alloc&) {
                    // Memory that ran out, in whichever phase, is a fault
                    // of the model like memory weighed and refused: what
                    // the phase built went as the exception left it.
                    clearOutput();
                    setStatus(MachineMemory::ranOut(), VaroObjectRef());
                    phase = Watch;
                }
            }
        }
    } catch (...) {
    }
    // Reached on stop or on any exception the loop does not handle; the thread ends OffLine either
    // way.
    waitLocker.unlock();
    // Dropping the output first: clearOutput falls back to NoResults, and an
    // ended analysis must stay OffLine.
    clearOutput();
    setOperatingState(OffLine);
    setStatus(QStringLiteral("Analysis unavailable"), VaroObjectRef());
    // The band, vectors, input and source are let go, and what the thread's Keeping still holds is
    // closed under disposal's Freeing.
    releaseHoldings();
    const AnalysisDisposal::Freeing freeing;
    keeping.close([] { return AnalysisDisposal::isEnding(); });
}

void AnalysisModel::destroyHandedBack(VaroObject::Keeping* keeping)
{
    const AnalysisDisposal::Freeing freeing;
    // A slice at every look, however the model stands, and the rest while
    // its results stand.
    bool done = false;
    // Each slice destroys at most objectsPerSlice objects; the loop stops once the loading is no
    // longer valid, so disposal does not hold up the response to a change.
    do {
        int budget = AnalysisDisposal::objectsPerSlice;
        done = keeping->destroySome(&budget);
    } while (!done && isLoadingValid());
}

void AnalysisModel::releaseHoldings()
{
    const AnalysisDisposal::Freeing freeing;
    // The && chain stops at the first release that returns false.
    stiffness.release() && AnalysisDisposal::releaseEach(loadVectors)
        && AnalysisDisposal::releaseEach(displacementVectors) && AnalysisDisposal::releaseEach(correctionVectors)
        && AnalysisDisposal::releaseEach(nextCorrectionVectors) && AnalysisDisposal::releaseEach(floorVectors)
        && input.release() && source.release();
}

namespace {

// Runs the steps in order while valid() holds before and after each; a step
// returning false ends the run.
template <class Valid>
bool runSteps(Valid valid, std::initializer_list<std::function<bool()>> steps)
{
    // A step's false, or valid() failing after it, ends the run with false and later steps are not
    // called.
    if (!valid())
        return false;
    for (const auto& step : steps)
        if (!step() || !valid())
            return false;
    return true;
}

} // namespace

bool AnalysisModel::performTopology()
{
    QElapsedTimer timer;
    timer.start();
    const std::function<bool()> carryOn = [this] { return isTopologyValid(); };
    const bool done = runSteps(carryOn,
                               {[&] { return source.initialiseTopology(document, carryOn); },
                                [&] { return input.initialiseTopology(source, carryOn); },
                                [this] { return input.assignNodeNumbers(); },
                                [this] { return input.determineHalfBandwidth(); }});
    QWriteLocker locker(&stateLock);
    // Times and counts are written under stateLock for phaseTimes(); a run counts only when every
    // step completed.
    times.topology = timer.nsecsElapsed() * 1e-9;
    times.topologyRuns += done;
    return done;
}

bool AnalysisModel::performStiffness()
{
    QElapsedTimer timer;
    timer.start();
    // Loading read ahead by an earlier pass is forgotten, since the band it was weighed with is
    // rebuilt here.
    loadingReadAhead = false;
    loadingAheadSeconds = 0.0;
    const std::function<bool()> carryOn = [this] { return isStiffnessValid(); };
    // Loading is read ahead after the indexes, so the weighing can count the cases as well; when
    // it could not be read, the band is weighed without loading.
    const bool done = runSteps(carryOn,
                               {[&] { return source.initialiseGeometry(document, carryOn); },
                                [&] { return input.initialiseGeometry(source, carryOn); },
                                [this] { return input.buildIndexes(); }, [this] { return readLoadingAhead(); },
                                [&] { return weighAnalysis(loadingReadAhead, carryOn); },
                                [this] { return buildStiffnessMatrix(); }, [this] { return eliminate(); }});
    QWriteLocker locker(&stateLock);
    // The loading read ahead counts to the solver's time.
    times.stiffness = timer.nsecsElapsed() * 1e-9 - loadingAheadSeconds;
    times.stiffnessRuns += done;
    return done;
}

bool AnalysisModel::performSolver()
{
    QElapsedTimer timer;
    timer.start();
    // Read and weighed whole by the stiffness phase, the loading of the same sum is taken as it is.
    const bool readAhead = std::exchange(loadingReadAhead, false) && loadingAheadStamp == loadingStamp;
    // std::exchange has cleared the flag whatever the stamp, so one reading ahead serves one
    // solution at most.
    const double aheadSeconds = readAhead ? loadingAheadSeconds : 0.0;
    const std::function<bool()> carryOn = [this] { return isLoadingWanted(); };
    // Validity between steps is isLoadingValid, while the steps' own checks use isLoadingWanted,
    // which also calls the test hook; with loading read ahead, reading and weighing are skipped.
    const bool done = runSteps([this] { return isLoadingValid(); },
                               {[&] { return readAhead || readLoading(carryOn); },
                                [&] { return readAhead || weighAnalysis(true, carryOn); },
                                [this] { return buildLoadCases(); }, [this] { return solveForDisplacements(); },
                                [this] {
                                    // Compiling results cannot stop the pass, so it counts as
                                    // completed.
                                    compileFirstOrderResults();
                                    return true;
                                }});
    QWriteLocker locker(&stateLock);
    times.solver = timer.nsecsElapsed() * 1e-9 + aheadSeconds;
    times.solverRuns += done;
    return done;
}

bool AnalysisModel::readLoading(const std::function<bool()>& carryOn)
{
    // Source loads, then the cases built from them, then the input's loads; the chain stops at the
    // first step that returns false.
    return source.initialiseLoading(document, carryOn) && source.initialiseLoadCases(carryOn)
           && input.initialiseLoading(source, carryOn);
}

bool AnalysisModel::readLoadingAhead()
{
    QElapsedTimer timer;
    timer.start();
    // However the function leaves, the time spent is kept for the timings.
    const auto timed = qScopeGuard([&] { loadingAheadSeconds = timer.nsecsElapsed() * 1e-9; });
    for (;;) {
        const int stamp = document->loadingSum();
        // Besides the stiffness staying valid, the reading is abandoned once the loading sum moves
        // from the one taken.
        const std::function<bool()> carryOn = [this, stamp] {
            // A loading pass, as the tests' hook knows it.
            if (_atStopCheck)
                _atStopCheck(Solution);
            return isStiffnessValid() && document->loadingSum() == stamp;
        };
        bool read = false;
        try {
            read = readLoading(carryOn);
        } catch (const ExceptionAnalysisFault&) {
            return true;
        } catch (const std::bad_alloc&) {
            return true;
        }
        // Marked as read, with the sum it was read at, for performSolver to compare with its own
        // stamp.
        if (read) {
            loadingReadAhead = true;
            loadingAheadStamp = stamp;
            return true;
        }
        // The loading changed while it was read: again, once its writers are done.
        while (isStiffnessValid() && busy())
            waitFor(100);
        if (!isStiffnessValid())
            return false;
    }
}

bool AnalysisModel::buildStiffnessMatrix()
{
    // The sizes and row map come from buildIndexes and determineHalfBandwidth; F, R and rows are
    // kept on the model for the load vectors and solves.
    const int H = input.halfBandWidth();
    F = input.numberOfFreedoms();
    R = input.numberOfFixities();
    rows = input.rowMapping();

    QList<QSharedPointer<AnalysisMember>> members = input.members();
    // Pieces are assembled stiffest first, by flexibilityLessThan.
    std::sort(members.begin(), members.end(), AnalysisMember::flexibilityLessThan);
    // A piece's twelve local freedoms, end A then end B, mapped through its nodes' numbers to rows
    // of the system.
    const auto rowsOf = [this](const AnalysisMember& m, int idx[12]) {
        for (int d = 0; d < 6; ++d) {
            idx[d] = rows[6 * m.nodeA->number + d];
            idx[6 + d] = rows[6 * m.nodeB->number + d];
        }
    };
    // The members fix which entries the system will read: only those are
    // zeroed, and pages of the band that nothing reads stay untouched.
    std::vector<int> reach(size_t(F), 0);
    for (const QSharedPointer<AnalysisMember>& m : members) {
        int idx[12];
        rowsOf(*m, idx);
        BandedSystem::widenReach(reach, idx);
    }
    // Weighed whole before (weighAnalysis), a band the machine still cannot
    // give is a fault in the model like the other.
    try {
        stiffness.reset(F, H, reach);
    } catch (const std::bad_alloc&) {
        // Handed to MachineMemory::refuse with the bytes weighed earlier.
        MachineMemory::refuse(weighedBytes());
    }

    int count = 0;
    for (const QSharedPointer<AnalysisMember>& m : members) {
        Matrix12x12 k, T;
        computeMemberLocalStiffnessMatrix(m, &k);
        // Products of section and material over powers of the length.
        if (!allFinite(k.data(), 144))
            throw pastRangeFault(QStringLiteral("Member stiffness"), source.sourceOf(m));
        AnalysisMember::expandTransformationMatrix(m->axes, &T);
        // Tᵀ·k·T turns the local matrix into global axes before it is added at the piece's rows.
        const Matrix12x12 K = transposeTimes(T, k) * T;
        int idx[12];
        rowsOf(*m, idx);
        stiffness.assemble(K, idx);
        // Validity is checked once every 128 pieces; a change abandons the build with false.
        if (++count % 128 == 0 && !isStiffnessValid())
            return false;
    }
    // With all pieces in, the diagonal is tested: a row past the range is reported first, at its
    // node, then a vanishing one.
    const BandedSystem::DiagonalFaults faults = stiffness.diagonalFaults();
    if (faults.pastRange >= 0)
        throw pastRangeFault(QStringLiteral("Stiffness at node"), nodeOfRow(faults.pastRange));
    if (faults.vanishing >= 0)
        throw ExceptionAnalysisFault(QStringLiteral("Ill-conditioning on node"), nodeOfRow(faults.vanishing));
    return true;
}

bool AnalysisModel::eliminate()
{
    const BandedSystem::Outcome outcome = stiffness.eliminate([this] {
        if (_atStopCheck)
            _atStopCheck(Stiffness);
        return isStiffnessValid();
    });
    // A vanishing pivot is a fault at the row's node; Abandoned, or any outcome but Completed,
    // returns false.
    if (outcome.status == BandedSystem::Singular)
        throw ExceptionAnalysisFault(QStringLiteral("Ill-conditioning involving node"), nodeOfRow(outcome.row));
    return outcome.status == BandedSystem::Completed;
}

NodeRef AnalysisModel::nodeOfRow(int row) const
{
    // A row's position in the row map is 6 × node number + freedom, so q / 6 is the number.
    // Example: in buildIndexes' two-node case, row 10 sits at position 1, node number 0.
    const int q = int(rows.indexOf(row));
    const QList<QSharedPointer<AnalysisNode>> nodes = input.nodes();
    for (const QSharedPointer<AnalysisNode>& node : nodes)
        if (node->number == q / 6)
            return source.sourceOf(node->isBridge() ? node->bridgeFraction < 0.5 ? node->bridgeNodeA : node->bridgeNodeB
                                                    : node);
    // No node with that number gives an empty reference.
    return NodeRef();
}

void AnalysisModel::computeMemberLocalStiffnessMatrix(const QSharedPointer<AnalysisMember>& m, Matrix12x12* k) const
{
    try {
        m->localStiffnessMatrix(k);
    } catch (const ExceptionAnalysisFault& fault) {
        // reduceMatrix throws without an object; the fault is thrown again naming the piece's
        // source member.
        throw ExceptionAnalysisFault(fault.message, source.sourceOf(m));
    }
}

double AnalysisModel::heldBytes() const
{
    double doubles = 0.0;
    for (const auto* vectors :
         {&loadVectors, &displacementVectors, &correctionVectors, &nextCorrectionVectors, &floorVectors})
        for (const QVector<double>& v : *vectors)
            doubles += v.size();
    // The band, every vector's doubles at their size, and roomBytes().
    return stiffness.heldBytes() + doubles * sizeof(double) + roomBytes();
}

bool AnalysisModel::weighAnalysis(bool withLoading, const std::function<bool()>& carryOn)
{
    StopChecks checks(carryOn);
    AnalysisFootprint footprint;
    footprint.F = input.numberOfFreedoms();
    footprint.R = input.numberOfFixities();
    footprint.H = input.halfBandWidth();
    footprint.width = stiffness.eliminationKernel()->width;
    // Second-order cases count among the cases solved but add nothing to the results' cases or
    // loads.
    if (withLoading) {
        const QList<QSharedPointer<AnalysisLoadCase>> loadCases = source.loadCases();
        footprint.cases = loadCases.size();
        for (const QSharedPointer<AnalysisLoadCase>& loadCase : loadCases) {
            if (checks.stopped())
                return false;
            if (loadCase->isSecondOrder())
                continue;
            ++footprint.firstOrderCases;
            footprint.loads += loadCase->pointLoads.size() + loadCase->trapezoidLoads.size();
        }
    }
    const QList<QSharedPointer<AnalysisSourceNode>> nodes = source.nodes();
    footprint.nodes = nodes.size();
    for (const QSharedPointer<AnalysisSourceNode>& node : nodes) {
        if (checks.stopped())
            return false;
        // Any restraint bit makes the node a supported node.
        footprint.supportedNodes += node->restraints != 0;
    }
    footprint.members = source.members().size();
    const QList<QSharedPointer<AnalysisMember>> pieces = input.members();
    footprint.pieces = pieces.size();
    const QVector<int> mapping = input.rowMapping();
    footprint.analysisNodes = mapping.size() / 6;
    for (const QSharedPointer<AnalysisMember>& piece : pieces) {
        if (checks.stopped())
            return false;
        int idx[12];
        rowsOfPiece(mapping, *piece->nodeA, *piece->nodeB, idx);
        // Each of a piece's twelve rows at or past F is restrained and counts as one reaction
        // term; a piece with both nodes fully held counts 12.
        footprint.reactionTerms += std::count_if(idx, idx + 12, [&](int row) { return row >= footprint.F; });
    }
    footprint.threads = poolThreads();
    const double needs = footprint.bytes();
    {
        QWriteLocker locker(&stateLock);
        // Kept under stateLock so a later refusal in buildStiffnessMatrix quotes the same figure.
        weighed = needs;
    }
    // Weighed against what the model already holds; MachineMemory decides whether it fits.
    MachineMemory::checkFits(needs, heldBytes());
    if (_afterWeighing)
        _afterWeighing();
    return true;
}

double AnalysisModel::weighedBytes() const
{
    QReadLocker locker(&stateLock);
    return weighed;
}

bool AnalysisModel::buildLoadCases()
{
    // The previous pass's vectors are let go first; a false from the disposal stops the step.
    if (!AnalysisDisposal::releaseEach(loadVectors) || !AnalysisDisposal::releaseEach(displacementVectors)
        || !AnalysisDisposal::releaseEach(correctionVectors) || !AnalysisDisposal::releaseEach(nextCorrectionVectors)
        || !AnalysisDisposal::releaseEach(floorVectors))
        return false;
    const QList<QSharedPointer<AnalysisLoadCase>> loadCases = source.loadCases();
    for (const QSharedPointer<AnalysisLoadCase>& loadCase : loadCases) {
        if (!isLoadingWanted())
            return false;
        buildLoadCase(loadCase);
    }
    return true;
}

namespace {

// A load whose forces or end forces pass the range, named as its user knows
// it: a load of a loading by itself, a weight by its member, a load that a
// combination or a sway case made by that case.
ExceptionAnalysisFault loadPastRange(const LoadRef& load, const LoadCaseRef& loadCase)
{
    if (qobject_cast<const GravityCase*>(loadCase.data()))
        return pastRangeFault(QStringLiteral("Member weight"), load->member());
    if (qobject_cast<const SuperLoadCase*>(loadCase.data()))
        return pastRangeFault(QStringLiteral("A load of %1").arg(quotedForMessage(loadCase->name())), loadCase);
    return pastRangeFault(QStringLiteral("Load"), load);
}

} // namespace

bool AnalysisModel::buildLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase)
{
    QVector<double> P;
    // No rounding is asked, so loadVectorOf runs in checking mode and throws on any load or sum
    // past the range; each case then starts with a zero displacement vector of F + R rows, which
    // solveLoadCase replaces.
    loadVectorOf(*loadCase, &P, nullptr);
    loadVectors.insert(loadCase, P);
    displacementVectors.insert(loadCase, QVector<double>(F + R, 0.0));
    return true;
}

void AnalysisModel::loadVectorOf(const AnalysisLoadCase& loadCase, QVector<double>* P, QVector<double>* rounding,
                                 LoadVectorRoom* in) const
{
    // A load's rounding is relative to its size: |F| at the translations,
    // |C| and for a load along a member |F|·L at the turns, at each node
    // it reaches. Each is its own as formed (AnalysisSource), its member's
    // axes' turn, and for a load along a member the formulas of its share
    // at each end and the 3 roundings turning that to global axes; summing
    // the shares at a row adds a rounding of their sizes each. A load in
    // member axes turns with its member as the positions' samples turn it
    // (addTurnedLoads): of its axes' turn, only their arithmetic is left,
    // on the way in and back. A load at a node given in global axes turns
    // by nothing.
    constexpr double unit = DBL_EPSILON / 2.0, endShares = loadFormulaRoundings + 3.0;
    // P covers all F + R rows; restrained rows take the loads that go straight to supports.
    P->fill(0.0, F + R);
    LoadVectorRoom own;
    // Scratch comes from the caller's room when given, so repeated calls reuse it, or a local one;
    // either is sized only when rounding is asked.
    std::vector<double>& sizes = (in ? *in : own).sizes;
    std::vector<int>& terms = (in ? *in : own).terms;
    sizes.assign(rounding ? size_t(F + R) : 0, 0.0);
    terms.assign(rounding ? size_t(F + R) : 0, 0);
    if (rounding)
        rounding->fill(0.0, F + R);
    // A held row's share is `held`: the samples turn a load in member axes
    // only where the structure answers it, not at a support's reaction.
    const auto add = [&](const AnalysisNode& node, const Vector6& g, double share, double held, double forces,
                         double couples) {
        // Each of the node's six components goes to its row; the rounding grows by share at free
        // rows or held at restrained rows, times the load's force size at translations and its
        // couple size at turns.
        for (int d = 0; d < 6; ++d) {
            const int row = rows[6 * node.number + d];
            (*P)[row] += g[d];
            if (!rounding)
                continue;
            (*rounding)[row] += (row < F ? share : held) * (d < 3 ? forces : couples);
            sizes[size_t(row)] += std::fabs(g[d]);
            ++terms[size_t(row)];
        }
    };
    const auto sizeOf = [](const auto& v, int from) {
        return std::fabs(v[from]) + std::fabs(v[from + 1]) + std::fabs(v[from + 2]);
    };
    // A load in member axes is charged twice the axes' arithmetic turn, on the way in and back;
    // one that turns with its member, the axes' turn; one that does not, nothing.
    const auto turnOf = [](const AnalysisSourceMember& m, bool inMemberAxes, bool turns = true) {
        return inMemberAxes ? 2.0 * MemberDeformation::axesArithmeticTurn()
               : turns      ? MemberDeformation::axesTurn(m.nodeA->position, m.nodeB->position, m.length)
                            : 0.0;
    };
    Vector6 e1, e2;
    const auto addEnds = [&](const AnalysisSourceMember& m, double share, double held, double forces) {
        // End shares carry endShares more units, 99, for their formulas and the turn to global
        // axes; the couple size is the force size times the length.
        const double L = m.length, turns = forces * L;
        add(*m.innerNodeA, toGlobal(m.axes, e1), share + endShares * unit, held + endShares * unit, forces, turns);
        add(*m.innerNodeB, toGlobal(m.axes, e2), share + endShares * unit, held + endShares * unit, forces, turns);
    };
    // Each load once as it enters, then their sums at the nodes: when the
    // case's vector is first formed (without its rounding); the same loads
    // formed again later pass as they did.
    const bool checking = !rounding;
    const auto checked = [&](const LoadRef& load, const LoadCaseRef& of) {
        if (checking && (!allFinite(e1.data(), 6) || !allFinite(e2.data(), 6)))
            throw loadPastRange(load, of);
    };
    for (const QSharedPointer<AnalysisSourcePointLoad>& p : loadCase.pointLoads) {
        // A load on a member, or one towards a node, turns with the member; held never takes the
        // member-axes charge, since supports get the global turn only.
        const bool turns = p->analysisLoad->isOnMember() || p->towardsNode;
        const double share = p->rounding + turnOf(*p->member, p->inMemberAxes, turns),
                     held = p->rounding + turnOf(*p->member, false, turns || p->inMemberAxes);
        if (p->analysisLoad->isOnNode()) {
            const auto& load = static_cast<const AnalysisNodeLoad&>(*p->analysisLoad);
            if (checking && !allFinite(load.force.data(), 6))
                throw loadPastRange(p->load, p->loadCase);
            add(*load.node, load.force, share, held, sizeOf(load.force, 0), sizeOf(load.force, 3));
        } else {
            const auto& load = static_cast<const AnalysisPointLoad&>(*p->analysisLoad);
            load.localEndForces(load.member->length, &e1, &e2);
            checked(p->load, p->loadCase);
            // Force size is |F| + |C|/L, so the couple size addEnds forms, that times L, is |F|·L
            // + |C|.
            addEnds(*load.member, share, held, sizeOf(load.force, 0) + sizeOf(load.force, 3) / load.member->length);
        }
    }
    for (const QSharedPointer<AnalysisSourceTrapezoidLoad>& q : loadCase.trapezoidLoads) {
        const AnalysisTrapezoidLoad& load = *q->analysisLoad;
        load.localEndForces(q->member->length, &e1, &e2);
        checked(q->load, q->loadCase);
        // The resultant's size is the mean of the two intensities' sizes over the loaded length.
        // Example: sizes 2 and 4 from 0.25 to 0.75 of a 4 m member give 6/2 × 0.5 × 4 = 6.
        const double w = sizeOf(load.startIntensity, 0) + sizeOf(load.endIntensity, 0);
        addEnds(*q->member, q->rounding + turnOf(*q->member, q->inMemberAxes), q->rounding + turnOf(*q->member, false),
                w / 2.0 * (load.end - load.start) * q->member->length);
    }
    // Only in checking mode: the first row whose sum is not finite is reported at its node.
    const auto sum =
        checking ? std::find_if(P->cbegin(), P->cend(), [](double p) { return !std::isfinite(p); }) : P->cend();
    if (sum != P->cend())
        throw pastRangeFault(QStringLiteral("Sum of loads on node"), nodeOfRow(int(sum - P->cbegin())));
    // Summing at a row adds one unit per term times the sum of the terms' sizes: three terms with
    // sizes totalling 10 add 30 units.
    if (rounding)
        for (int row = 0; row < F + R; ++row)
            (*rounding)[row] += unit * terms[size_t(row)] * sizes[size_t(row)];
}

bool AnalysisModel::solveForDisplacements()
{
    const QList<QSharedPointer<AnalysisLoadCase>> loadCases = source.loadCases();
    // Each case is solved in turn; a change or a stop abandons the whole solution.
    for (const QSharedPointer<AnalysisLoadCase>& loadCase : loadCases)
        if (!isLoadingWanted() || !solveLoadCase(loadCase))
            return false;
    QElapsedTimer timer;
    timer.start();
    // Refinement runs over all cases after every direct solve; its time is recorded even when it
    // gives up.
    const bool refined = refineSolutions(loadCases);
    QWriteLocker locker(&stateLock);
    times.refinement = timer.nsecsElapsed() * 1e-9;
    return refined;
}

bool AnalysisModel::solveLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase)
{
    // The case's loads are copied and solved in place into displacements.
    QVector<double> x = loadVectors.value(loadCase);
    x.resize(F + R);
    const BandedSystem::Outcome outcome = stiffness.solve(x.data(), [this] { return isLoadingValid(); });
    if (outcome.status == BandedSystem::Abandoned)
        return false;
    // The elimination tests every pivot and the loads are finite, so only
    // a displacement past the range gets here.
    if (outcome.status == BandedSystem::Singular)
        throw pastRangeFault(QStringLiteral("Displacement of node"), nodeOfRow(outcome.row));
    // Restrained rows are set to zero after the solve: a support's displacement is zero, whatever
    // the solve left in those rows.
    std::fill(x.begin() + F, x.end(), 0.0);
    // Replaces the zeros buildLoadCase gave this case.
    displacementVectors.insert(loadCase, x);
    return true;
}
