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
#include "MachineMemory.h"
#include "Member.h"
#include "MemberAxes.h"
#include "MemberDeformation.h"
#include "Node.h"
#include "PoolWork.h"
#include "StopChecks.h"
#include "VaroObject.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QReadLocker>
#include <QScopeGuard>
#include <QThreadPool>
#include <QWriteLocker>

#include <algorithm>
#include <cfloat>

std::function<void(AnalysisModel::Phase)> AnalysisModel::_atStopCheck;

AnalysisModel::AnalysisModel(const AnalysisDocument* document, QObject* parent) : QThread(parent), document(document)
{
    if (!document)
        throw ExceptionCannotAllocate();
}

AnalysisModel::AnalysisModel(const QSharedPointer<const AnalysisDocument>& document, QObject* parent)
    : QThread(parent), sharedDocument(document), document(document.data())
{
    if (!document)
        throw ExceptionCannotAllocate();
}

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

void AnalysisModel::setOutput(const QSharedPointer<AnalysisOutput>& output)
{
    QWriteLocker locker(&stateLock);
    outputValue = output;
    outputSums = {{topologyStamp, stiffnessStamp, loadingStamp}};
    emit OutputChanged();
}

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

void AnalysisModel::waitFor(unsigned long ms)
{
    wakeUp.wait(&waitMutex, ms);
}

bool AnalysisModel::isTopologyValid() const
{
    return document->topologySum() == topologyStamp && keepRunningNow();
}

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
            keepRunning = !stopRequested;
        }
        if (keepRunningNow()) {
            waitFor(100);
            Phase phase = Watch;
            while (keepRunningNow()) {
                try {
                    switch (phase) {
                    case Watch:
                        destroyHandedBack(&keeping);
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
                        if (busy()) {
                            waitFor(100);
                        } else if (!isTopologyValid()) {
                            phase = Watch;
                        } else {
                            setStatus(QStringLiteral("Analysis in progress"), VaroObjectRef());
                            topologyValid = performTopology();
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
                        setStatus(QString(), VaroObjectRef());
                        setOperatingState(ResultsAvailable);
                        QWriteLocker locker(&stateLock);
                        emit OutputChanged();
                        phase = Watch;
                        break;
                    }
                    }
                } catch (const ExceptionAnalysisFault& fault) {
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
    waitLocker.unlock();
    // Dropping the output first: clearOutput falls back to NoResults, and an
    // ended analysis must stay OffLine.
    clearOutput();
    setOperatingState(OffLine);
    setStatus(QStringLiteral("Analysis unavailable"), VaroObjectRef());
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
    do {
        int budget = AnalysisDisposal::objectsPerSlice;
        done = keeping->destroySome(&budget);
    } while (!done && isLoadingValid());
}

void AnalysisModel::releaseHoldings()
{
    const AnalysisDisposal::Freeing freeing;
    stiffness.release() && AnalysisDisposal::releaseEach(loadVectors)
        && AnalysisDisposal::releaseEach(displacementVectors) && AnalysisDisposal::releaseEach(correctionVectors)
        && AnalysisDisposal::releaseEach(nextCorrectionVectors) && AnalysisDisposal::releaseEach(floorVectors)
        && input.release() && source.release();
}

namespace {

// New records with the same values, made with the thread pool's help.
template <class T>
QList<QSharedPointer<T>> copiesOf(const QList<QSharedPointer<T>>& records)
{
    QVector<QSharedPointer<T>> copies(records.size());
    shareWithPool(records.size(), [&](int i) { copies[i] = QSharedPointer<T>::create(*records[i]); });
    return copies.toList();
}

// A window may drop an output last: its result cases go on the disposal
// thread, one at a time.
void disposeOf(AnalysisOutput* output)
{
    AnalysisDisposal::release([output] {
        if (!AnalysisDisposal::releaseEach(output->resultCases))
            return false;
        delete output;
        return true;
    });
}

// Runs the steps in order while valid() holds before and after each; a step
// returning false ends the run.
template <class Valid>
bool runSteps(Valid valid, std::initializer_list<std::function<bool()>> steps)
{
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
    times.topology = timer.nsecsElapsed() * 1e-9;
    times.topologyRuns += done;
    return done;
}

bool AnalysisModel::performStiffness()
{
    QElapsedTimer timer;
    timer.start();
    const std::function<bool()> carryOn = [this] { return isStiffnessValid(); };
    const bool done = runSteps(carryOn,
                               {[&] { return source.initialiseGeometry(document, carryOn); },
                                [&] { return input.initialiseGeometry(source, carryOn); },
                                [this] { return input.buildIndexes(); }, [this] { return buildStiffnessMatrix(); },
                                [this] { return eliminate(); }});
    QWriteLocker locker(&stateLock);
    times.stiffness = timer.nsecsElapsed() * 1e-9;
    times.stiffnessRuns += done;
    return done;
}

bool AnalysisModel::performSolver()
{
    QElapsedTimer timer;
    timer.start();
    const std::function<bool()> carryOn = [this] { return isLoadingWanted(); };
    const bool done = runSteps([this] { return isLoadingValid(); },
                               {[&] { return source.initialiseLoading(document, carryOn); },
                                [&] { return source.initialiseLoadCases(carryOn); },
                                [&] { return input.initialiseLoading(source, carryOn); },
                                [this] { return weighSolution(); }, [this] { return buildLoadCases(); },
                                [this] { return solveForDisplacements(); },
                                [this] {
                                    compileFirstOrderResults();
                                    return true;
                                }});
    QWriteLocker locker(&stateLock);
    times.solver = timer.nsecsElapsed() * 1e-9;
    times.solverRuns += done;
    return done;
}

bool AnalysisModel::buildStiffnessMatrix()
{
    const int H = input.halfBandWidth();
    F = input.numberOfFreedoms();
    R = input.numberOfFixities();
    rows = input.rowMapping();

    QList<QSharedPointer<AnalysisMember>> members = input.members();
    std::sort(members.begin(), members.end(), AnalysisMember::flexibilityLessThan);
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
    // The band is weighed against the machine before it is asked for, and
    // a band the machine cannot give is a fault in the model like the other.
    const double bandBytes = AnalysisFootprint::bandBytes(F, H);
    MachineMemory::checkFits(bandBytes, heldBytes());
    try {
        stiffness.reset(F, H, reach);
    } catch (const std::bad_alloc&) {
        MachineMemory::refuse(bandBytes);
    }

    int count = 0;
    for (const QSharedPointer<AnalysisMember>& m : members) {
        Matrix12x12 k, T;
        computeMemberLocalStiffnessMatrix(m, &k);
        AnalysisMember::expandTransformationMatrix(m->axes, &T);
        const Matrix12x12 K = transposeTimes(T, k) * T;
        int idx[12];
        rowsOf(*m, idx);
        stiffness.assemble(K, idx);
        if (++count % 128 == 0 && !isStiffnessValid())
            return false;
    }
    const int row = stiffness.firstVanishingDiagonal();
    if (row >= 0)
        throw ExceptionAnalysisFault(QStringLiteral("Ill-conditioning on node"), nodeOfRow(row));
    return true;
}

bool AnalysisModel::eliminate()
{
    const BandedSystem::Outcome outcome = stiffness.eliminate([this] {
        if (_atStopCheck)
            _atStopCheck(Stiffness);
        return isStiffnessValid();
    });
    if (outcome.status == BandedSystem::Singular)
        throw ExceptionAnalysisFault(QStringLiteral("Ill-conditioning involving node"), nodeOfRow(outcome.row));
    return outcome.status == BandedSystem::Completed;
}

NodeRef AnalysisModel::nodeOfRow(int row) const
{
    const int q = int(rows.indexOf(row));
    const QList<QSharedPointer<AnalysisNode>> nodes = input.nodes();
    for (const QSharedPointer<AnalysisNode>& node : nodes)
        if (node->number == q / 6)
            return source.sourceOf(node->isBridge() ? node->bridgeFraction < 0.5 ? node->bridgeNodeA : node->bridgeNodeB
                                                    : node);
    return NodeRef();
}

void AnalysisModel::computeMemberLocalStiffnessMatrix(const QSharedPointer<AnalysisMember>& m, Matrix12x12* k) const
{
    try {
        m->localStiffnessMatrix(k);
    } catch (const ExceptionAnalysisFault& fault) {
        throw ExceptionAnalysisFault(fault.message, source.sourceOf(m));
    }
}

double AnalysisModel::heldBytes() const
{
    double doubles = double(stiffness.numberOfEquations()) * double(stiffness.halfBandWidth());
    for (const auto* vectors :
         {&loadVectors, &displacementVectors, &correctionVectors, &nextCorrectionVectors, &floorVectors})
        for (const QVector<double>& v : *vectors)
            doubles += v.size();
    return doubles * sizeof(double);
}

bool AnalysisModel::weighSolution()
{
    AnalysisFootprint footprint;
    footprint.F = F;
    footprint.R = R;
    const QList<QSharedPointer<AnalysisLoadCase>> loadCases = source.loadCases();
    footprint.cases = loadCases.size();
    for (const QSharedPointer<AnalysisLoadCase>& loadCase : loadCases) {
        if (!isLoadingWanted())
            return false;
        if (loadCase->isSecondOrder())
            continue;
        ++footprint.firstOrderCases;
        footprint.loads += loadCase->pointLoads.size() + loadCase->trapezoidLoads.size();
    }
    footprint.nodes = source.nodes().size();
    footprint.members = source.members().size();
    footprint.pieces = input.members().size();
    footprint.compiledAtOnce = QThreadPool::globalInstance()->maxThreadCount() + 1;
    const double needs = AnalysisFootprint::bandBytes(F, input.halfBandWidth()) + footprint.solutionBytes();
    {
        QWriteLocker locker(&stateLock);
        weighed = needs;
    }
    MachineMemory::checkFits(needs, heldBytes());
    return true;
}

double AnalysisModel::weighedBytes() const
{
    QReadLocker locker(&stateLock);
    return weighed;
}

bool AnalysisModel::buildLoadCases()
{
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

bool AnalysisModel::buildLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase)
{
    QVector<double> P(F + R, 0.0);
    Vector6 e1, e2;
    for (const QSharedPointer<AnalysisSourcePointLoad>& p : loadCase->pointLoads) {
        if (p->analysisLoad->isOnNode()) {
            const auto& load = static_cast<const AnalysisNodeLoad&>(*p->analysisLoad);
            for (int d = 0; d < 6; ++d)
                P[rows[6 * load.node->number + d]] += load.force[d];
        } else {
            const auto& load = static_cast<const AnalysisPointLoad&>(*p->analysisLoad);
            load.localEndForces(load.member->length, &e1, &e2);
            addLocalEndForcesToGlobalP(load.member, e1, e2, &P);
        }
    }
    for (const QSharedPointer<AnalysisSourceTrapezoidLoad>& q : loadCase->trapezoidLoads) {
        q->analysisLoad->localEndForces(q->member->length, &e1, &e2);
        addLocalEndForcesToGlobalP(q->member, e1, e2, &P);
    }
    loadVectors.insert(loadCase, P);
    displacementVectors.insert(loadCase, QVector<double>(F + R, 0.0));
    return true;
}

void AnalysisModel::addLocalEndForcesToGlobalP(const QSharedPointer<AnalysisSourceMember>& member, const Vector6& end1,
                                               const Vector6& end2, QVector<double>* p) const
{
    const Vector6 g1 = toGlobal(member->axes, end1), g2 = toGlobal(member->axes, end2);
    for (int d = 0; d < 6; ++d) {
        (*p)[rows[6 * member->innerNodeA->number + d]] += g1[d];
        (*p)[rows[6 * member->innerNodeB->number + d]] += g2[d];
    }
}

bool AnalysisModel::solveForDisplacements()
{
    const QList<QSharedPointer<AnalysisLoadCase>> loadCases = source.loadCases();
    for (const QSharedPointer<AnalysisLoadCase>& loadCase : loadCases)
        if (!isLoadingWanted() || !solveLoadCase(loadCase))
            return false;
    QElapsedTimer timer;
    timer.start();
    const bool refined = refineSolutions(loadCases);
    QWriteLocker locker(&stateLock);
    times.refinement = timer.nsecsElapsed() * 1e-9;
    return refined;
}

bool AnalysisModel::solveLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase)
{
    QVector<double> x = loadVectors.value(loadCase);
    x.resize(F + R);
    const BandedSystem::Outcome outcome = stiffness.solve(x.data(), [this] { return isLoadingValid(); });
    if (outcome.status == BandedSystem::Abandoned)
        return false;
    // The elimination tests every pivot, so only an overflow gets here.
    if (outcome.status == BandedSystem::Singular)
        throw ExceptionAnalysisFault(QStringLiteral("Ill-conditioning involving node"), nodeOfRow(outcome.row));
    std::fill(x.begin() + F, x.end(), 0.0);
    displacementVectors.insert(loadCase, x);
    return true;
}

namespace {

using MemberDeformation::Extended;

// The rows of a piece's twelve freedoms.
void rowsOfPiece(const QVector<int>& rows, const AnalysisNode& a, const AnalysisNode& b, int idx[12])
{
    for (int d = 0; d < 6; ++d) {
        idx[d] = rows[6 * a.number + d];
        idx[6 + d] = rows[6 * b.number + d];
    }
}

// The deformation from x + c of a piece (a beam, or else a stub) whose
// freedoms sit at the given rows.
MemberDeformation::Deformation deformationOf(const Matrix3x3& axes, double L, bool beam, const int idx[12], int F,
                                             const double* x, const double* c)
{
    MemberDeformation::EndMovement a, b;
    MemberDeformation::endMovement(idx, F, x, c, a);
    MemberDeformation::endMovement(idx + 6, F, x, c, b);
    return MemberDeformation::deformationOf(axes, L, beam, a, b);
}

// Signs of no pattern, one for each row, the same on every run.
double signOfRow(int row)
{
    return (quint64(row + 1) * 0x9E3779B97F4A7C15ull) >> 63 ? 1.0 : -1.0;
}

} // namespace

bool AnalysisModel::residualOf(const QVector<double>& P, const QVector<double>& x, const double* c,
                               QVector<double>* r, QVector<double>* bound) const
{
    const QList<QSharedPointer<AnalysisMember>> pieces = input.members();
    const int n = pieces.size();
    // Each piece's global end forces side by side, then summed on this
    // thread in the pieces' order: the same to the last bit whatever the
    // threads.
    std::vector<Extended> forces(size_t(n) * 12);
    std::vector<double> sizes(bound ? size_t(n) * 12 : 0);
    const int ranges = std::min(n, std::max(1, 4 * QThreadPool::globalInstance()->maxThreadCount()));
    shareWithPool(ranges, [&](int range) {
        if (!isLoadingValid())
            return;
        for (int i = n * range / ranges; i < n * (range + 1) / ranges; ++i) {
            const AnalysisMember& m = *pieces[i];
            int idx[12];
            rowsOfPiece(rows, *m.nodeA, *m.nodeB, idx);
            Matrix12x12 k;
            computeMemberLocalStiffnessMatrix(pieces[i], &k);
            const MemberDeformation::Deformation d = deformationOf(m.axes, m.length, m.isMainPiece(), idx, F, x.data(), c);
            Extended f[12];
            MemberDeformation::forcesOf(k, d, f);
            MemberDeformation::toGlobal(m.axes, f, &forces[size_t(i) * 12]);
            if (!bound)
                continue;
            double local[12];
            MemberDeformation::termSizes(k, d, local);
            for (int q = 0; q < 12; q += 3)
                for (int j = 0; j < 3; ++j)
                    sizes[size_t(i) * 12 + q + j] = std::fabs(m.axes[0][j]) * local[q]
                                                    + std::fabs(m.axes[1][j]) * local[q + 1]
                                                    + std::fabs(m.axes[2][j]) * local[q + 2];
        }
    });
    if (!isLoadingValid())
        return false;
    std::vector<Extended> sum(size_t(F), 0.0L);
    std::vector<double> size(bound ? size_t(F) : 0, 0.0);
    std::vector<int> terms(bound ? size_t(F) : 0, 0);
    for (int i = 0; i < n; ++i) {
        int idx[12];
        rowsOfPiece(rows, *pieces[i]->nodeA, *pieces[i]->nodeB, idx);
        for (int j = 0; j < 12; ++j) {
            if (idx[j] >= F)
                continue;
            sum[size_t(idx[j])] += forces[size_t(i) * 12 + j];
            if (bound) {
                size[size_t(idx[j])] += sizes[size_t(i) * 12 + j];
                ++terms[size_t(idx[j])];
            }
        }
    }
    r->fill(0.0, F + R);
    if (bound)
        bound->fill(0.0, F + R);
    for (int row = 0; row < F; ++row) {
        (*r)[row] = double(Extended(P[row]) - sum[size_t(row)]);
        // Each term of the row's sum was formed in a few dozen extended
        // operations, and the sum adds one rounding a term.
        if (bound)
            (*bound)[row] = LDBL_EPSILON * (terms[size_t(row)] + 16) * (std::fabs(P[row]) + size[size_t(row)]);
    }
    return true;
}

// The solution x of the double factors is refined as iterative refinement
// with error bounds does it: the residual P − K·x is formed more precisely
// than the solve (member by member in extended precision, from the same
// stiffnesses that give the end forces, so the band need not be kept) and
// solved with the same factors for the correction c; x + c is kept, read in
// extended precision where a member's deformation needs it. The passes over
// the factors serve several cases at once.
//
// What error remains is measured, not assumed:
// - the next correction, solved from the residual of x + c, is that error,
//   signed: a member's forces from its deformation hold the error that
//   reaches them, and the two ends' errors cancel in a short member as they
//   do in its force. It is taken too, so that what it measures is at most
//   the error left, and far more where the refinement contracts: the error
//   of x + c alone would equal it, and a zero would sit on its own bound;
// - below it lies what the residual's own rounding leaves, which no
//   correction can see past. Each row's rounding is bounded by its terms
//   (`bound`); what such a residual leaves of the solution is estimated as
//   condition estimators estimate |K⁻¹|·w, by solving once for w with signs
//   of no pattern. The bound is the worst case of each row while rounding
//   adds with random signs, so the sample lies well above what rounding
//   leaves, and it is an estimate, not a bound;
// - the rounding of each value's own arithmetic is added where the value
//   is formed (MemberDeformation).
bool AnalysisModel::refineSolutions(const QList<QSharedPointer<AnalysisLoadCase>>& loadCases)
{
    // The cases a few at a time, each pass over the factors solving for all
    // of them at once.
    const int together = 16;
    const auto solved = [this](std::vector<double>* block, int count) {
        const BandedSystem::Outcome outcome =
            stiffness.solve(block->data(), count, size_t(F), [this] { return isLoadingValid(); });
        if (outcome.status == BandedSystem::Singular)
            throw ExceptionAnalysisFault(QStringLiteral("Ill-conditioning involving node"), nodeOfRow(outcome.row));
        return outcome.status == BandedSystem::Completed;
    };
    // Column v of a block, as a vector of all the rows with the held ones 0.
    const auto column = [this](const std::vector<double>& block, int v) {
        QVector<double> x(F + R, 0.0);
        std::copy_n(block.begin() + ptrdiff_t(v) * F, F, x.begin());
        return x;
    };
    // The first-order cases of the next few, a few at a time.
    QVector<QSharedPointer<AnalysisLoadCase>> chunk;
    chunk.reserve(together);
    for (int at = 0; at < loadCases.size();) {
        chunk.resize(0);
        for (; at < loadCases.size() && chunk.size() < together; ++at) {
            if (!isLoadingWanted())
                return false;
            if (!loadCases[at]->isSecondOrder())
                chunk.append(loadCases[at]);
        }
        const int n = chunk.size();
        std::vector<double> block(size_t(n) * size_t(F));
        QVector<double> r, bound;
        for (int j = 0; j < n; ++j) {
            const QSharedPointer<AnalysisLoadCase>& loadCase = chunk[j];
            if (!isLoadingWanted() || !residualOf(loadVectors.value(loadCase), displacementVectors.value(loadCase), nullptr, &r, nullptr))
                return false;
            std::copy_n(r.cbegin(), F, block.begin() + ptrdiff_t(j) * F);
        }
        if (!solved(&block, n))
            return false;
        std::vector<double> errors(2 * size_t(n) * size_t(F));
        for (int j = 0; j < n; ++j) {
            const QSharedPointer<AnalysisLoadCase>& loadCase = chunk[j];
            if (!isLoadingWanted())
                return false;
            const QVector<double> c = column(block, j);
            correctionVectors.insert(loadCase, c);
            if (!residualOf(loadVectors.value(loadCase), displacementVectors.value(loadCase), c.data(), &r, &bound))
                return false;
            std::copy_n(r.cbegin(), F, errors.begin() + ptrdiff_t(2 * j) * F);
            for (int row = 0; row < F; ++row)
                errors[size_t(2 * j + 1) * size_t(F) + size_t(row)] = signOfRow(row) * bound[row];
        }
        if (!solved(&errors, 2 * n))
            return false;
        // The next correction is taken too: the error judged from it is then
        // at most what it leaves, and far less where the refinement contracts.
        for (int j = 0; j < n; ++j) {
            const QVector<double> next = column(errors, 2 * j);
            QVector<double>& c = correctionVectors[chunk[j]];
            for (int row = 0; row < F; ++row)
                c[row] += next[row];
            nextCorrectionVectors.insert(chunk[j], next);
            floorVectors.insert(chunk[j], column(errors, 2 * j + 1));
        }
    }
    return true;
}

Vector6 AnalysisModel::displacementOf(const AnalysisNode& node, const QVector<double>& displacements) const
{
    Vector6 d;
    for (int k = 0; k < 6; ++k)
        d[k] = displacements[rows[6 * node.number + k]];
    return d;
}

Vector12 AnalysisModel::localEndDisplacements(const Matrix3x3& axes, const AnalysisNode& end1,
                                              const AnalysisNode& end2, const QVector<double>& displacements) const
{
    const Vector6 u1 = toLocal(axes, displacementOf(end1, displacements));
    const Vector6 u2 = toLocal(axes, displacementOf(end2, displacements));
    Vector12 u;
    for (int d = 0; d < 6; ++d) {
        u[d] = u1[d];
        u[6 + d] = u2[d];
    }
    return u;
}

void AnalysisModel::compileFirstOrderResults()
{
    QElapsedTimer timer;
    timer.start();
    QSharedPointer<AnalysisOutput> output(new AnalysisOutput, &disposeOf);

    // The output gets records of its own: the next stiffness phase rewrites
    // the source's records in place while a view may still read this output.
    const QList<QSharedPointer<AnalysisSourceNode>> nodes = copiesOf(source.nodes());
    const QList<QSharedPointer<AnalysisSourceMember>> members = copiesOf(source.members());

    // One task per first-order load case, this thread taking its share: a
    // task waits in turn for its members' ranges, so no thread may wait for
    // a task that is only queued, whatever the size of the pool and however
    // much of it other work holds.
    QList<QSharedPointer<AnalysisLoadCase>> firstOrder;
    QVector<QSharedPointer<AnalysisResultCase>> resultCases;
    // A case an entry, millions maybe: they go elsewhere a piece at a time.
    const auto letGo = qScopeGuard([&] {
        AnalysisDisposal::releaseElsewhere(std::move(resultCases));
        AnalysisDisposal::releaseElsewhere(std::move(firstOrder));
    });
    StopChecks checks([this] { return isLoadingWanted(); });
    const QList<QSharedPointer<AnalysisLoadCase>> loadCases = source.loadCases();
    // Reserved untouched, the lists are filled a step at a time: neither a
    // growth that copies them nor a slot for every case filled at once comes
    // between two checks.
    firstOrder.reserve(loadCases.size());
    resultCases.reserve(loadCases.size());
    for (const QSharedPointer<AnalysisLoadCase>& loadCase : loadCases) {
        if (checks.stopped())
            return;
        if (!loadCase->isSecondOrder()) {
            firstOrder.append(loadCase);
            resultCases.append(nullptr);
        }
    }
    shareWithPool(firstOrder.size(), [&](int i) {
        resultCases[i] = compileResultsForFirstOrderLoadCase(firstOrder[i], nodes, members);
    });
    for (const QSharedPointer<AnalysisResultCase>& resultCase : qAsConst(resultCases)) {
        if (checks.stopped())
            return;
        if (resultCase)
            output->resultCases.insert(resultCase->loadCase, resultCase);
    }
    if (!output->calculateAndSetResultScales([this] { return isLoadingWanted(); }))
        return;
    {
        QWriteLocker locker(&stateLock);
        times.compilation = timer.nsecsElapsed() * 1e-9;
    }
    if (isLoadingValid())
        setOutput(output);
}

QSharedPointer<AnalysisResultCase>
AnalysisModel::compileResultsForFirstOrderLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase,
                                                   const QList<QSharedPointer<AnalysisSourceNode>>& nodes,
                                                   const QList<QSharedPointer<AnalysisSourceMember>>& members) const
{
    if (!isLoadingWanted() || !displacementVectors.contains(loadCase) || !loadVectors.contains(loadCase))
        return QSharedPointer<AnalysisResultCase>();
    const QVector<double> x = displacementVectors.value(loadCase);
    const QVector<double> c = correctionVectors.value(loadCase);
    const QVector<double> next = nextCorrectionVectors.value(loadCase);
    const QVector<double> floor = floorVectors.value(loadCase);
    if (c.size() != x.size() || next.size() != x.size() || floor.size() != x.size())
        return QSharedPointer<AnalysisResultCase>();
    QVector<double> residual = loadVectors.value(loadCase);
    QSharedPointer<AnalysisResultCase> result(new AnalysisResultCase(loadCase));

    // The solution kept is x + c. What may be wrong in a node's translation:
    // the next correction's, the residual rounding's sample and the rounding
    // of x + c itself.
    const auto movementError = [&](const AnalysisNode& node) {
        double e = 0.0;
        for (int k = 0; k < 3; ++k) {
            const int row = rows[6 * node.number + k];
            if (row < F)
                e += std::fabs(next[row]) + std::fabs(floor[row]) + DBL_EPSILON * std::fabs(x[row] + c[row]);
        }
        return e;
    };
    for (const QSharedPointer<AnalysisSourceNode>& sn : nodes) {
        Vector6 d;
        for (int k = 0; k < 6; ++k) {
            const int row = rows[6 * sn->analysisNode->number + k];
            d[k] = row < F ? x[row] + c[row] : 0.0;
        }
        result->nodeDisplacements.insert(sn->node, d);
        result->sourceNodes.insert(sn->node, sn);
        result->displacementRounding = std::max(result->displacementRounding, movementError(*sn->analysisNode));
    }

    // The members in ranges shared with the thread pool: end forces of the
    // main pieces and their errors, the pieces' share of the support
    // reactions, then the statistics; the maps are filled between the two on
    // this thread.
    const int n = members.size();
    const int ranges = std::min(n, std::max(1, 4 * QThreadPool::globalInstance()->maxThreadCount()));
    const auto rangeOf = [n, ranges](int range) { return std::make_pair(n * range / ranges, n * (range + 1) / ranges); };

    struct Share
    {
        int row;
        double force, error;
    };
    QVector<AnalysisResultCase::MemberEnds> ends(n);
    QVector<QVector<Share>> reactionShares(ranges);
    // Each range asks whether the pass is still wanted, so that a stop or
    // an edit ends the work on a large model soon.
    // A piece's end forces from its deformation of x + c, and the forces that
    // the deformations of the next correction and of the rounding's sample
    // make, signed; each at most double precision but for x + c.
    const auto piece = [&](const Matrix3x3& axes, double L, bool beam, const Matrix12x12& k, const int idx[12],
                           Extended f[12], AnalysisResultCase::EndErrors* errors) {
        const MemberDeformation::Deformation d = deformationOf(axes, L, beam, idx, F, x.data(), c.data());
        MemberDeformation::forcesOf(k, d, f);
        MemberDeformation::arithmeticRounding(k, d, errors->arithmetic.data());
        Extended e[12];
        MemberDeformation::forcesOf(k, deformationOf(axes, L, beam, idx, F, next.data(), nullptr), e);
        for (int r = 0; r < 12; ++r)
            errors->solution[r] = double(e[r]);
        MemberDeformation::forcesOf(k, deformationOf(axes, L, beam, idx, F, floor.data(), nullptr), e);
        for (int r = 0; r < 12; ++r)
            errors->floor[r] = double(e[r]);
    };
    shareWithPool(ranges, [&](int range) {
        if (!isLoadingValid())
            return;
        for (int i = rangeOf(range).first; i < rangeOf(range).second; ++i) {
            const AnalysisSourceMember& sm = *members[i];
            // The main piece, a beam rigid at both ends between its inner nodes.
            int idx[12];
            rowsOfPiece(rows, *sm.innerNodeA, *sm.innerNodeB, idx);
            const AnalysisSection& s = *sm.section;
            Matrix12x12 k;
            AnalysisMember::makeLocalStiffnessMatrix(sm.length, s.E, s.G, s.area, s.Iz, s.Iy, s.J, 63, 63, &k);
            Extended f[12];
            AnalysisResultCase::EndErrors errors;
            piece(sm.axes, sm.length, true, k, idx, f, &errors);
            errors.movement[0] = movementError(*sm.innerNodeA);
            errors.movement[1] = movementError(*sm.innerNodeB);
            Vector12 endForces;
            for (int r = 0; r < 12; ++r)
                endForces[r] = double(f[r]);
            ends[i] = result->judgeMemberEnds(members[i], endForces, errors);

            // The pieces' end forces at the restrained rows, which the
            // residual P − K·d turns into reactions, and their errors.
            for (const QSharedPointer<AnalysisMember>& m : sm.analysisMembers) {
                rowsOfPiece(rows, *m->nodeA, *m->nodeB, idx);
                if (std::all_of(idx, idx + 12, [this](int row) { return row < F; }))
                    continue;
                computeMemberLocalStiffnessMatrix(m, &k);
                piece(m->axes, m->length, m->isMainPiece(), k, idx, f, &errors);
                Extended g[12];
                MemberDeformation::toGlobal(m->axes, f, g);
                for (int q = 0; q < 12; ++q) {
                    if (idx[q] < F)
                        continue;
                    const int first = q - q % 3;
                    double error = 0.0;
                    for (int l = 0; l < 3; ++l)
                        error += std::fabs(m->axes[l][q % 3])
                                 * (std::fabs(errors.solution[first + l]) + std::fabs(errors.floor[first + l])
                                    + errors.arithmetic[first + l]);
                    reactionShares[range].append(Share{idx[q], double(g[q]), error});
                }
            }
        }
    });
    if (!isLoadingValid())
        return QSharedPointer<AnalysisResultCase>();
    for (int i = 0; i < n; ++i)
        result->setMemberEnds(members[i], ends[i]);
    ends = QVector<AnalysisResultCase::MemberEnds>();
    QVector<double> reactionError(F + R, 0.0);
    for (const QVector<Share>& shares : qAsConst(reactionShares))
        for (const Share& share : shares) {
            residual[share.row] -= share.force;
            reactionError[share.row] += share.error;
        }
    for (const QSharedPointer<AnalysisSourceNode>& sn : nodes) {
        const AnalysisNode& node = *sn->analysisNode;
        if (node.restraints == 0)
            continue;
        Vector6 reaction, error;
        for (int k = 0; k < 6; ++k) {
            const int row = rows[6 * node.number + k];
            reaction[k] = row >= F ? -residual[row] : 0.0;
            error[k] = row >= F ? reactionError[row] : 0.0;
        }
        result->nodeReactions.insert(sn->node, reaction);
        result->reactionRounding.insert(sn->node, error);
    }

    QVector<MemberStats> stats(n);
    shareWithPool(ranges, [&](int range) {
        if (!isLoadingValid())
            return;
        for (int i = rangeOf(range).first; i < rangeOf(range).second; ++i)
            stats[i] = result->memberStatsOf(members[i]->member);
    });
    if (!isLoadingValid())
        return QSharedPointer<AnalysisResultCase>();
    for (int i = 0; i < n; ++i)
        result->setMemberStats(members[i]->member, stats[i]);
    result->deriveWorstCases();
    return result;
}
