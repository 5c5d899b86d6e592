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
#include <QMutexLocker>
#include <QScopeGuard>
#include <QWriteLocker>

#include <algorithm>
#include <atomic>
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

// What a case's results pass works in, kept for the next pass: the
// members' records as judged without the solution's error (those with it go
// with the results), and the nodes' movements.
struct AnalysisModel::CompileRoom
{
    QVector<AnalysisResultCase::MemberEnds> endsBelow;
    QVector<Vector6> displacements;
    QVector<double> P, formed;
    std::vector<double> movedWithin, movedFloor;
    AnalysisModel::LoadVectorRoom loads;
};

namespace {

template <class Vector>
double bytesOf(const Vector& v)
{
    return double(v.capacity()) * sizeof(typename Vector::value_type);
}

template <class... Vectors>
double bytesOf(const Vectors&... vectors)
{
    return (bytesOf(vectors) + ...);
}

} // namespace

double AnalysisModel::roomBytes() const
{
    double bytes = bytesOf(room.forces, room.sum) + bytesOf(room.sizes, room.kinks, room.size, room.block)
                   + bytesOf(room.terms) + bytesOf(room.r, room.bound, room.kinked, room.P, room.formed)
                   + bytesOf(room.loads.sizes) + bytesOf(room.loads.terms);
    QMutexLocker locker(&compileRoomsMutex);
    for (const std::shared_ptr<CompileRoom>& each : compileRooms)
        bytes += bytesOf(each->endsBelow) + bytesOf(each->displacements)
                 + bytesOf(each->P, each->formed, each->movedWithin, each->movedFloor)
                 + bytesOf(each->loads.sizes) + bytesOf(each->loads.terms);
    return bytes;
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
    for (int i = 0; i < members.size(); ++i)
        members[i]->resultIndex = i;
    const QVector<int> keyOrder = AnalysisResultCase::keyOrderOf(members);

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
    QVector<char> undecided(firstOrder.size(), 0);
    shareWithPool(firstOrder.size(), [&](int i) {
        bool split = false;
        resultCases[i] = compileResultsForFirstOrderLoadCase(firstOrder[i], nodes, members, keyOrder, &split);
        undecided[i] = split;
    });
    // The cases where some value lies between its floor and its error after
    // one pass: a second pass measures their error anew, and they are
    // compiled again.
    QList<QSharedPointer<AnalysisLoadCase>> again;
    QVector<int> at;
    const auto letAgainGo = qScopeGuard([&] {
        AnalysisDisposal::releaseElsewhere(std::move(again));
        AnalysisDisposal::releaseElsewhere(std::move(undecided));
    });
    for (int i = 0; i < firstOrder.size(); ++i) {
        if (checks.stopped())
            return;
        if (undecided[i] && resultCases[i]) {
            again.append(firstOrder[i]);
            at.append(i);
        }
    }
    double refined = 0.0;
    if (!again.isEmpty()) {
        QElapsedTimer refining;
        refining.start();
        if (!refineAgain(again))
            return;
        refined = refining.nsecsElapsed() * 1e-9;
        // Each gives up its first records before it makes the new ones,
        // which would otherwise stand beside them (AnalysisFootprint).
        shareWithPool(again.size(), [&](int j) {
            resultCases[at[j]].reset();
            resultCases[at[j]] = compileResultsForFirstOrderLoadCase(again[j], nodes, members, keyOrder);
        });
    }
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
        times.compilation = timer.nsecsElapsed() * 1e-9 - refined;
        times.refinement += refined;
        times.refinedAgain = again.size();
    }
    if (isLoadingValid())
        setOutput(output);
}

namespace {

using ReactionShare = AnalysisModel::ReactionShare;

// The member's piece between its inner nodes.
const AnalysisMember& mainPieceOf(const AnalysisSourceMember& member)
{
    return **std::find_if(member.analysisMembers.cbegin(), member.analysisMembers.cend(),
                          [](const QSharedPointer<AnalysisMember>& piece) { return piece->isMainPiece(); });
}

// Each support's reactions, its shares summed in extended precision, whose
// rounding adds a unit of their sizes each, kept and set in the nodes'
// order; false where one lies between its error and the part of it below
// the solution's.
bool reactionsOf(const QList<QSharedPointer<AnalysisSourceNode>>& nodes, const QVector<int>& rows, int F,
                 const QVector<double>& P, const QVector<double>& formed,
                 const QVector<QVector<ReactionShare>>& reactionShares, AnalysisResultCase* result,
                 AnalysisResultCase::NodeValues* values)
{
    constexpr double extendedUnit = LDBL_EPSILON / 2.0;
    const int R = P.size() - F;
    std::vector<Extended> sum(size_t(R), 0.0L);
    std::vector<double> error(size_t(R), 0.0), below(size_t(R), 0.0);
    for (const QVector<ReactionShare>& shares : reactionShares)
        for (const ReactionShare& share : shares) {
            const size_t at = size_t(share.row - F);
            sum[at] += share.force;
            const double rounding = extendedUnit * double(std::fabs(share.force) + std::fabs(sum[at]));
            error[at] += share.error + rounding;
            below[at] += share.below + rounding;
        }
    bool decided = true;
    for (int i = 0; i < nodes.size(); ++i) {
        const AnalysisSourceNode* sn = nodes[i].data();
        const AnalysisNode& node = *sn->analysisNode;
        if (node.restraints == 0)
            continue;
        Vector6 reaction = Vector6::zeroed(), within = Vector6::zeroed();
        for (int k = 0; k < 6; ++k) {
            const int row = rows[6 * node.number + k];
            if (row < F)
                continue;
            reaction[k] = double(sum[size_t(row - F)] - Extended(P[row]));
            within[k] = error[size_t(row - F)] + formed[row];
            const double lower = below[size_t(row - F)] + formed[row];
            decided = decided && (std::fabs(reaction[k]) > within[k]) == (std::fabs(reaction[k]) > lower);
        }
        result->nodeReactions.insert(sn->node, reaction);
        result->reactionRounding.insert(sn->node, within);
        values->supported.append(i);
        values->reactions.append(reaction);
        values->reactionErrors.append(within);
    }
    return decided;
}

} // namespace

QSharedPointer<AnalysisResultCase>
AnalysisModel::compileResultsForFirstOrderLoadCase(const QSharedPointer<AnalysisLoadCase>& loadCase,
                                                   const QList<QSharedPointer<AnalysisSourceNode>>& nodes,
                                                   const QList<QSharedPointer<AnalysisSourceMember>>& members,
                                                   const QVector<int>& keyOrder, bool* undecided) const
{
    using EndErrors = AnalysisResultCase::EndErrors;
    if (!isLoadingWanted() || !displacementVectors.contains(loadCase) || !loadVectors.contains(loadCase))
        return QSharedPointer<AnalysisResultCase>();
    const QVector<double> x = displacementVectors.value(loadCase);
    const QVector<double> c = correctionVectors.value(loadCase);
    const QVector<double> next = nextCorrectionVectors.value(loadCase);
    const QVector<double> floor = floorVectors.value(loadCase);
    const int N = x.size();
    if (c.size() != keptLengths[Correction] * N || next.size() != keptLengths[NextCorrection] * N
        || floor.size() != keptLengths[Floor] * N)
        return QSharedPointer<AnalysisResultCase>();
    QSharedPointer<AnalysisResultCase> result(new AnalysisResultCase(loadCase));
    // Set where a judgement differs without the solution's error: a value
    // between its floor and its error (see refineSolutions).
    std::atomic<bool> split{false};
    std::shared_ptr<CompileRoom> room;
    {
        QMutexLocker locker(&compileRoomsMutex);
        if (!compileRooms.empty()) {
            room = std::move(compileRooms.back());
            compileRooms.pop_back();
        }
    }
    if (!room)
        room = std::make_shared<CompileRoom>();
    const auto giveBack = qScopeGuard([&] {
        QMutexLocker locker(&compileRoomsMutex);
        compileRooms.push_back(std::move(room));
    });
    // The loads at a support go to its reaction whole, with what forming
    // them left.
    QVector<double>&P = room->P, &formed = room->formed;
    loadVectorOf(*loadCase, &P, &formed, &room->loads);

    // The solution kept is x + c. What may be wrong in a node's translation:
    // the solution's error as `next` measures it (left out `below`), the
    // largest of the floor's samples and the rounding of x + c itself.
    const auto floorAt = [&](int row) {
        double most = 0.0;
        for (int sample = 0; sample < EndErrors::samples; ++sample)
            most = std::max(most, std::fabs(floor[sample * N + row]));
        return most;
    };
    // Worked out once for every node, inner ones too: each node's is read by
    // every member meeting there.
    const int nodeCount = rows.size() / 6;
    std::vector<double>&movedWithin = room->movedWithin, &movedFloor = room->movedFloor;
    movedWithin.resize(size_t(nodeCount));
    movedFloor.resize(size_t(nodeCount));
    for (int number = 0; number < nodeCount; ++number) {
        double within = 0.0, below = 0.0;
        for (int k = 0; k < 3; ++k) {
            const int row = rows[6 * number + k];
            if (row >= F)
                continue;
            const double most = floorAt(row), rounding = DBL_EPSILON * std::fabs(x[row] + c[row]);
            within += std::fabs(next[row]) + most + rounding;
            below += most + rounding;
        }
        movedWithin[size_t(number)] = within;
        movedFloor[size_t(number)] = below;
    }
    const auto movementError = [&](const AnalysisNode& node, bool below) {
        return (below ? movedFloor : movedWithin)[size_t(node.number)];
    };
    // The nodes' maps are filled beside the members' work, which reads
    // none of them.
    AnalysisResultCase::NodeValues values;
    values.displacements.swap(room->displacements);
    values.displacements.resize(nodes.size());
    const auto keep = qScopeGuard([&] { room->displacements.swap(values.displacements); });
    double movedBelow = 0.0;
    for (int i = 0; i < nodes.size(); ++i) {
        const AnalysisNode& node = *nodes[i]->analysisNode;
        Vector6& d = values.displacements[i];
        for (int k = 0; k < 6; ++k) {
            const int row = rows[6 * node.number + k];
            d[k] = row < F ? x[row] + c[row] : 0.0;
        }
        result->displacementRounding = std::max(result->displacementRounding, movementError(node, false));
        movedBelow = std::max(movedBelow, movementError(node, true));
    }
    const auto fillNodeMaps = [&] {
        for (int i = 0; i < nodes.size(); ++i) {
            result->nodeDisplacements.insert(nodes[i]->node, values.displacements[i]);
            result->sourceNodes.insert(nodes[i]->node, nodes[i]);
        }
    };
    for (const Vector6& d : qAsConst(values.displacements))
        for (int k = 0; k < 3 && undecided; ++k)
            if ((std::fabs(d[k]) > movedBelow) != (std::fabs(d[k]) > result->displacementRounding))
                split = true;

    // The members in ranges shared with the thread pool: end forces of the
    // main pieces and their errors, the pieces' share of the support
    // reactions, then the statistics; the maps are filled by the first items
    // taken, beside the ranges that read none of them.
    const int n = members.size();
    const int ranges = rangesFor(n, poolThreads());
    const auto rangeOf = [n, ranges](int range) { return std::make_pair(n * range / ranges, n * (range + 1) / ranges); };

    QVector<AnalysisResultCase::MemberEnds> ends(n);
    QVector<AnalysisResultCase::MemberEnds>& endsBelow = room->endsBelow;
    endsBelow.fill(AnalysisResultCase::MemberEnds(), undecided ? n : 0);
    QVector<QVector<ReactionShare>> reactionShares(ranges);
    // Each range asks whether the pass is still wanted, so that a stop or
    // an edit ends the work on a large model soon.
    // A piece's end forces from its deformation of x + c, and the forces that
    // the deformations of the solution's error and of the floor's samples
    // make, signed; each at most double precision but for x + c. A sample's
    // change of the positions adds what it makes of the piece's own forces,
    // its movements held; where `joints` is given, that change at its
    // joints in global axes, which the rest of the sample's forces reach
    // turned.
    const auto piece = [&](const AnalysisMember& m, const Matrix3x3& axes, double L, bool beam,
                           const Matrix12x12& full, const int idx[12], Extended f[12], EndErrors* errors,
                           double (*joints)[12]) {
        const MemberDeformation::Stiffness k(full);
        MemberDeformation::EndMovement a, b;
        MemberDeformation::endMovements(idx, F, x.data(), c.data(), a, b);
        const MemberDeformation::Deformation d = MemberDeformation::deformationOf(axes, L, beam, a, b);
        MemberDeformation::forcesOf(k, d, f);
        MemberDeformation::arithmeticRounding(k, d, errors->arithmetic.data());
        // What the solution's error and each of the floor's samples make of
        // the piece's forces.
        constexpr int count = 1 + EndErrors::samples;
        const double* e[count] = {next.data()};
        double* to[count] = {errors->solution.data()};
        for (int sample = 0; sample < EndErrors::samples; ++sample) {
            e[1 + sample] = floor.data() + sample * N;
            to[1 + sample] = errors->floor[sample].data();
        }
        double de[count][12];
        for (int v = 0; v < count; ++v) {
            double ea[6], eb[6];
            for (int q = 0; q < 6; ++q) {
                ea[q] = idx[q] < F ? e[v][idx[q]] : 0.0;
                eb[q] = idx[6 + q] < F ? e[v][idx[6 + q]] : 0.0;
            }
            MemberDeformation::errorDeformationOf(axes, L, beam, ea, eb, de[v]);
        }
        MemberDeformation::errorForcesOf(k, count, de, to);
        const auto ends = AnalysisNode::jointsOf(*m.nodeA, *m.nodeB);
        for (int sample = 0; sample < EndErrors::samples; ++sample) {
            const MemberDeformation::AxesChange change =
                positionSampleOf(*ends.first, *ends.second, axes, L, m.roll, sample);
            double changed[12];
            MemberDeformation::changedForcesOf(k, axes, L, beam, a, b, d, f, change, changed,
                                               joints ? joints[sample] : nullptr);
            if (joints) {
                Extended answer[12], turned[12];
                for (int r = 0; r < 12; ++r)
                    answer[r] = to[1 + sample][r];
                MemberDeformation::toGlobal(axes, answer, turned);
                for (int r = 0; r < 12; ++r)
                    joints[sample][r] += double(turned[r]);
            }
            for (int r = 0; r < 12; ++r)
                errors->floor[sample][r] += changed[r];
        }
    };
    QVector<MemberStats*> stats;
    constexpr int mapItems = 3;
    shareWithPool(mapItems + ranges, [&](int item) {
        if (!isLoadingValid())
            return;
        if (item == 0)
            return fillNodeMaps();
        if (item == 1)
            return result->setSourceMembers(members, keyOrder);
        if (item == 2)
            return void(stats = result->placeMemberStats(members, keyOrder));
        const int range = item - mapItems;
        for (int i = rangeOf(range).first; i < rangeOf(range).second; ++i) {
            const AnalysisSourceMember& sm = *members[i];
            // The main piece, a beam rigid at both ends between its inner nodes.
            int idx[12];
            rowsOfPiece(rows, *sm.innerNodeA, *sm.innerNodeB, idx);
            const AnalysisSection& s = *sm.section;
            Matrix12x12 k;
            AnalysisMember::makeLocalStiffnessMatrix(sm.length, s.E, s.G, s.area, s.Iz, s.Iy, s.J, 63, 63, &k);
            Extended f[12];
            EndErrors errors;
            piece(mainPieceOf(sm), sm.axes, sm.length, true, k, idx, f, &errors, nullptr);
            errors.movement[0] = movementError(*sm.innerNodeA, false);
            errors.movement[1] = movementError(*sm.innerNodeB, false);
            Vector12 endForces;
            for (int r = 0; r < 12; ++r)
                endForces[r] = double(f[r]);
            if (undecided) {
                EndErrors lower = errors;
                lower.solution = Vector12::zeroed();
                lower.movement[0] = movementError(*sm.innerNodeA, true);
                lower.movement[1] = movementError(*sm.innerNodeB, true);
                result->judgeMemberEnds(members[i], endForces, errors, &lower, &ends[i], &endsBelow[i]);
                if (endsBelow[i].cleared != ends[i].cleared)
                    split = true;
            } else {
                result->judgeMemberEnds(members[i], endForces, errors, nullptr, &ends[i], nullptr);
            }

            // The pieces' end forces at the restrained rows, which the
            // residual P − K·d turns into reactions, and their errors.
            for (const QSharedPointer<AnalysisMember>& m : sm.analysisMembers) {
                rowsOfPiece(rows, *m->nodeA, *m->nodeB, idx);
                if (std::all_of(idx, idx + 12, [this](int row) { return row < F; }))
                    continue;
                computeMemberLocalStiffnessMatrix(m, &k);
                double joints[EndErrors::samples][12];
                piece(*m, m->axes, m->length, m->isMainPiece(), k, idx, f, &errors, joints);
                Extended g[12];
                MemberDeformation::toGlobal(m->axes, f, g);
                for (int q = 0; q < 12; ++q) {
                    if (idx[q] < F)
                        continue;
                    const int first = q - q % 3;
                    double below = 0.0, error = 0.0;
                    for (const double(&sample)[12] : joints)
                        below = std::max(below, std::fabs(sample[q]));
                    for (int l = 0; l < 3; ++l) {
                        const double turned = std::fabs(m->axes[l][q % 3]);
                        below += turned * errors.arithmetic[first + l];
                        error += turned * std::fabs(errors.solution[first + l]);
                    }
                    reactionShares[range].append(ReactionShare{idx[q], g[q], error + below, below});
                }
            }
        }
    });
    if (!isLoadingValid())
        return QSharedPointer<AnalysisResultCase>();
    if (!reactionsOf(nodes, rows, F, P, formed, reactionShares, result.data(), &values) && undecided)
        split = true;
    // A case that a second pass will compile again is spared its statistics
    // (their places stay empty: this result is never shown).
    if (split) {
        result->setMemberEnds(std::move(ends));
        *undecided = true;
        return result;
    }
    // Not placed if the pass was found unwanted then.
    if (stats.size() != n)
        return QSharedPointer<AnalysisResultCase>();

    shareWithPool(ranges, [&](int range) {
        if (!isLoadingValid())
            return;
        for (int i = rangeOf(range).first; i < rangeOf(range).second; ++i) {
            bool differs = false;
            *stats[i] = result->memberStatsOf(members[i], ends[i], undecided ? &endsBelow[i] : nullptr, &differs);
            AnalysisResultCase::clearWhereNil(&ends[i], *stats[i], *members[i]->section);
            if (differs)
                split = true;
        }
    });
    if (!isLoadingValid())
        return QSharedPointer<AnalysisResultCase>();
    result->deriveWorstCases(members, nodes, values, stats, ends);
    result->setMemberEnds(std::move(ends));
    if (undecided)
        *undecided = split;
    return result;
}
