// The results pass: each first-order case's results from its solution.
#include "AnalysisModel.h"

#include "AnalysisDisposal.h"
#include "AnalysisLoadCase.h"
#include "AnalysisMember.h"
#include "AnalysisOutput.h"
#include "AnalysisResultCase.h"
#include "MemberDeformation.h"
#include "PoolWork.h"
#include "StopChecks.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QWriteLocker>

#include <algorithm>
#include <cfloat>

using MemberDeformation::Extended;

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

} // namespace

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
