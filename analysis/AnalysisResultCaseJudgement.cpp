// Whether a result is zero: judged once, from the error that reaches each
// value, and read by everything that shows, marks or scales it.
#include "AnalysisResultCase.h"

#include "AnalysisLoadCase.h"
#include "AnalysisPointLoad.h"
#include "AnalysisSource.h"
#include "AnalysisTrapezoidLoad.h"
#include "Dof.h"
#include "MemberDeformation.h"
#include "Node.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr double unit = DBL_EPSILON / 2.0;
using EndErrors = AnalysisResultCase::EndErrors;

// Turning a load's global components into member axes: 3 roundings.
constexpr double loadTurnRoundings = 3.0;

// The largest of the floor's samples, at one end force or at the sum of two.
double floorOf(const EndErrors& e, int i, int j = -1)
{
    double most = 0.0;
    for (const Vector12& f : e.floor)
        most = std::max(most, std::fabs(f[i] + (j >= 0 ? f[j] : 0.0)));
    return most;
}

// What error may leave of one end force: the solution's, signed, as a
// magnitude here, where the end stands alone.
double errorOfEnd(const EndErrors& e, int k)
{
    return std::fabs(e.solution[k]) + floorOf(e, k) + e.arithmetic[k];
}

// What error may leave of the sum of two end forces (a shear's moments):
// the solution's signed errors add before their size is taken.
double errorOfSum(const EndErrors& e, const Vector12& f, int i, int j)
{
    return std::fabs(e.solution[i] + e.solution[j]) + floorOf(e, i, j) + e.arithmetic[i] + e.arithmetic[j]
           + 2.0 * unit * (std::fabs(f[i]) + std::fabs(f[j]));
}

} // namespace

void AnalysisResultCase::composeRoundings(MemberEnds* e, int nil, const AnalysisSection& s)
{
    // What is zero all along adds no error to the stress, the deflection's
    // magnitude or the movement it enters; what remains adds as the values
    // do, by their sizes.
    const auto kept = [nil](int statistic, double error) { return nil & (1 << statistic) ? 0.0 : error; };
    e->stressRounding = kept(Force0, e->forceRounding[0]) / s.area + kept(Force0 + 4, e->forceRounding[4]) / s.Zy
                        + kept(Force0 + 5, e->forceRounding[5]) / s.Zz;
    e->magnitudeRounding = kept(DeflectionY, e->deflectionRounding[1]) + kept(DeflectionZ, e->deflectionRounding[2]);
    e->displacementRounding = e->movementRounding + e->magnitudeRounding;
}

void AnalysisResultCase::judgeMemberEnds(const QSharedPointer<AnalysisSourceMember>& source,
                                         const Vector12& endForces, const EndErrors& errors,
                                         const EndErrors* lower, MemberEnds* ends, MemberEnds* below) const
{
    const MemberRef& member = source->member;

    // The loads in the span, each component judged against what forming
    // the load and turning it into member axes may have left of it: the
    // load's own rounding and 3 roundings of turning it, of the global
    // components that each local one is made of; and the axes' turn, which
    // moves into each local component a share of the other two. A load in
    // member axes follows the member's axes, and turns only by what two
    // sets of axes worked out from the same positions may differ by. Less
    // than that is a zero as the model means it. What rounding leaves of
    // their parts along the member grows with their sizes, worked out from
    // the loads alone: the same for every set of errors the ends are
    // judged against.
    //
    // What a load's error reaches along the member is worked out on the beam
    // fixed at both ends that its parts are, each component reaching only
    // what it drives: a force W at a, b from the ends, pulls or shears by at
    // most W, bends by at most W·a·b·max(a, b)/L², 4W·L/27 at most, and
    // twists by nothing, acting through the axis; a couple C twists or bends
    // by at most C and shears by 6C·a·b/L³, 1.5C/L at most. The formulas'
    // own rounding is of the component, times L for a moment.
    constexpr double bentBy = 4.0 / 27.0, shearedBy = 1.5;
    bool driven[6] = {false, false, false, false, false, false};
    // Of the axial force, the two shears, the torsion and the two moments
    // (My, Mz), in the order of the member forces.
    double load[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    const double L = source->length;
    const double positionsTurn = MemberDeformation::axesTurn(source->nodeA->position, source->nodeB->position, L);
    const double formula = loadFormulaRoundings * unit;
    // The span's length as its ends' last digits leave it, relative: what a
    // point load does along it grows with it once, a spread load twice, and
    // every load counts it twice.
    const double stretch = positionsTurn - MemberDeformation::axesArithmeticTurn();
    // The errors of a triple of local components w turned from the global
    // g: each its own and its neighbours' share.
    const auto errorsOf = [&](const double* w, const double* g, double rounding, bool inMemberAxes, double* e) {
        const double turn = inMemberAxes ? 2.0 * MemberDeformation::axesArithmeticTurn() : positionsTurn;
        for (int k = 0; k < 3; ++k) {
            double spread = 0.0;
            for (int j = 0; j < 3; ++j)
                spread += std::fabs(source->axes[k][j]) * std::fabs(g[j]);
            e[k] = (rounding + loadTurnRoundings * unit) * spread + 2.0 * stretch * std::fabs(w[k])
                   + turn * (std::fabs(w[(k + 1) % 3]) + std::fabs(w[(k + 2) % 3]));
        }
    };
    // What errors eF of forces and eC of couples at a point, of sizes f and
    // c, leave of each member force, in `times` of their span.
    const auto reach = [&](const double* eF, const double* f, const double* eC, const double* c, double times) {
        const double F[3] = {eF[0] + formula * f[0], eF[1] + formula * f[1], eF[2] + formula * f[2]};
        const double C[3] = {eC[0] + formula * c[0], eC[1] + formula * c[1], eC[2] + formula * c[2]};
        load[0] += times * F[0];
        load[1] += times * (F[1] + shearedBy * C[2] / L);
        load[2] += times * (F[2] + shearedBy * C[1] / L);
        load[3] += times * C[0];
        load[4] += times * ((bentBy * eF[2] + formula * f[2]) * L + C[1]);
        load[5] += times * ((bentBy * eF[1] + formula * f[1]) * L + C[2]);
    };
    const auto drives = [&](const double* size, const double* e, int from) {
        for (int k = 0; k < 3; ++k)
            driven[from + k] = driven[from + k] || size[k] > e[k];
    };
    const double none[3] = {0.0, 0.0, 0.0};
    for (auto it = memberPointLoads.constFind(member); it != memberPointLoads.cend() && it.key() == member; ++it)
        if ((*it)->analysisLoad && (*it)->analysisLoad->isOnMember()) {
            const AnalysisSourcePointLoad& given = **it;
            const auto& p = static_cast<const AnalysisPointLoad&>(*given.analysisLoad);
            double size[6], e[6];
            for (int k = 0; k < 6; ++k)
                size[k] = std::fabs(p.force[k]);
            errorsOf(p.force.data(), given.force.data(), given.rounding, given.inMemberAxes, e);
            errorsOf(p.force.data() + 3, given.force.data() + 3, given.rounding, given.inMemberAxes, e + 3);
            drives(size, e, 0);
            drives(size + 3, e + 3, 3);
            reach(e, size, e + 3, size + 3, 1.0);
        }
    for (auto it = memberTrapezoidLoads.constFind(member); it != memberTrapezoidLoads.cend() && it.key() == member;
         ++it)
        if (const QSharedPointer<AnalysisTrapezoidLoad>& q = (*it)->analysisLoad) {
            const AnalysisSourceTrapezoidLoad& given = **it;
            // Each component at the end where it is larger, for either end's.
            double size[3], global[3], e[3];
            for (int k = 0; k < 3; ++k) {
                size[k] = std::max(std::fabs(q->startIntensity[k]), std::fabs(q->endIntensity[k]));
                global[k] = std::max(std::fabs(given.forceA[k]), std::fabs(given.forceB[k]));
            }
            errorsOf(size, global, given.rounding, given.inMemberAxes, e);
            drives(size, e, 0);
            reach(e, size, none, none, (q->end - q->start) * L);
        }

    const AnalysisSection& s = *source->section;
    const auto judge = [&](const EndErrors& errors, MemberEnds* to) {
        MemberEnds& e = *to;
        e = MemberEnds();
        e.forces = endForces;
        double n[12];
        for (int k = 0; k < 12; ++k)
            n[k] = errorOfEnd(errors, k);
        // Along the member each force is a share of its end values, or, for
        // the shears, the sum of its end moments over L, whose errors add signed.
        e.forceRounding[0] = std::max(n[0], n[6]) + load[0];
        e.forceRounding[1] = errorOfSum(errors, endForces, 5, 11) / L + load[1];
        e.forceRounding[2] = errorOfSum(errors, endForces, 4, 10) / L + load[2];
        e.forceRounding[3] = std::max(n[3], n[9]) + load[3];
        e.forceRounding[4] = std::max(n[4], n[10]) + load[4];
        e.forceRounding[5] = std::max(n[5], n[11]) + load[5];
        // A movement from the moments: the end moments' deflection is at most
        // M·L²/(9√3·EI) of each; a moment error of at most m all along bends
        // the member from its chord by at most m·L²/8EI, as a uniform moment
        // does, the chord's Green's function being of one sign.
        const double endShare = L * L / (9.0 * std::sqrt(3.0) * s.E), spanShare = L * L / (8.0 * s.E);
        e.deflectionRounding[1] = ((n[5] + n[11]) * endShare + load[5] * spanShare) / s.Iz;
        e.deflectionRounding[2] = ((n[4] + n[10]) * endShare + load[4] * spanShare) / s.Iy;

        // A part that no load drives and whose end forces are within their
        // error, or released, is zero all along.
        const auto nil = [&](int k) { return std::fabs(endForces[k]) <= n[k]; };
        const auto nilOrReleased = [&](int end, int k, int bit) {
            return !((end ? source->releaseB : source->releaseA) & bit) || nil(6 * end + k);
        };
        const auto clear = [&e](std::initializer_list<int> statistics) {
            for (int q : statistics)
                e.cleared |= 1 << q;
        };
        if (!driven[0] && nil(0) && nil(6))
            clear({Force0});
        if (!driven[3] && nil(3) && nil(9))
            clear({Force0 + 3});
        if (!driven[1] && !driven[5] && nilOrReleased(0, 5, Dof::Rz) && nilOrReleased(1, 5, Dof::Rz))
            clear({Force0 + 1, Force0 + 5, DeflectionY});
        if (!driven[2] && !driven[4] && nilOrReleased(0, 4, Dof::Ry) && nilOrReleased(1, 4, Dof::Ry))
            clear({Force0 + 2, Force0 + 4, DeflectionZ});
        e.movementRounding = errors.movement[0] + errors.movement[1];
        composeRoundings(&e, e.cleared, s);
    };
    judge(errors, ends);
    if (lower && below)
        judge(*lower, below);
}

QVector<int> AnalysisResultCase::keyOrderOf(const QList<QSharedPointer<AnalysisSourceMember>>& members)
{
    QVector<int> order(members.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return members[a]->member < members[b]->member; });
    return order;
}

void AnalysisResultCase::setSourceMembers(const QList<QSharedPointer<AnalysisSourceMember>>& members,
                                          const QVector<int>& keyOrder)
{
    for (int i : keyOrder)
        sourceMembers.insert(sourceMembers.cend(), members[i]->member, members[i]);
}

void AnalysisResultCase::setMemberEnds(QVector<MemberEnds> ends)
{
    memberEnds.swap(ends);
}

void AnalysisResultCase::roundingOfStatistics(const MemberRef& member, double* rounding) const
{
    std::fill(rounding, rounding + NumberOfStatistics, 0.0);
    const MemberEnds* e = endsOf(member);
    const QSharedPointer<AnalysisSourceMember>& source = sourceMemberOf(member);
    if (e && source)
        roundingOf(*e, rounding);
}

void AnalysisResultCase::roundingOf(const MemberEnds& e, double* rounding)
{
    for (int k = 0; k < 3; ++k)
        rounding[DeflectionX + k] = e.deflectionRounding[k];
    rounding[DeflectionMagnitude] = e.magnitudeRounding;
    rounding[DisplacementMagnitude] = e.displacementRounding;
    for (int k = 0; k < 6; ++k)
        rounding[Force0 + k] = e.forceRounding[k];
    rounding[Stress] = e.stressRounding;
}

namespace {

// The largest value of a statistic of a member, and where.
std::pair<double*, double*> largestOf(MemberStats* stats, int statistic)
{
    if (statistic < AnalysisResultCase::DisplacementMagnitude) {
        const int k = statistic - AnalysisResultCase::DeflectionX;
        return {&stats->deflection.maxima[k], &stats->deflection.positions[k]};
    }
    if (statistic == AnalysisResultCase::DisplacementMagnitude)
        return {&stats->displacement.maximum, &stats->displacement.position};
    if (statistic < AnalysisResultCase::Stress) {
        const int k = statistic - AnalysisResultCase::Force0;
        return {&stats->force.maxima[k], &stats->force.positions[k]};
    }
    return {&stats->stress.maximum, &stats->stress.position};
}

} // namespace

void AnalysisResultCase::judgeStatistics(const QSharedPointer<AnalysisSourceMember>& source, const MemberEnds& ends,
                                         const double* largest, MemberStats* stats, const MemberEnds* below,
                                         bool* undecided) const
{
    double rounding[NumberOfStatistics], lower[NumberOfStatistics] = {};
    roundingOf(ends, rounding);
    if (below && source)
        roundingOf(*below, lower);
    double most[NumberOfStatistics];
    std::copy(largest, largest + NumberOfStatistics, most);
    stats->nil = 0;
    for (int q = 0; q < NumberOfStatistics; ++q) {
        const std::pair<double*, double*> kept = largestOf(stats, q);
        // The deflection's magnitude is the part left in one plane where the
        // other is judged nil: that part's values and error.
        constexpr int planes = (1 << DeflectionY) | (1 << DeflectionZ);
        if (q == DeflectionMagnitude && (stats->nil & planes) && (stats->nil & planes) != planes) {
            const int left = stats->nil & (1 << DeflectionY) ? DeflectionZ : DeflectionY;
            const std::pair<double*, double*> part = largestOf(stats, left);
            *kept.first = *part.first;
            *kept.second = *part.second;
            most[q] = most[left];
            rounding[q] = rounding[left];
            lower[q] = lower[left];
        }
        // The value kept, worked out again load by load, may stand a
        // rounding above the largest found from the sums.
        const double value = std::max(most[q], *kept.first);
        if (below && source && undecided && (value > rounding[q]) != (value > lower[q]))
            *undecided = true;
        if (value > rounding[q] && !(q == DeflectionMagnitude && (stats->nil & planes) == planes))
            continue;
        stats->nil |= 1 << q;
        *kept.first = *kept.second = 0.0;
    }
}

QVector<MemberStats*> AnalysisResultCase::placeMemberStats(const QList<QSharedPointer<AnalysisSourceMember>>& members,
                                                           const QVector<int>& keyOrder)
{
    QVector<MemberStats*> places(members.size());
    for (int i : keyOrder)
        places[i] = &*memberStats.insert(memberStats.cend(), members[i]->member, MemberStats());
    return places;
}

void AnalysisResultCase::clearWhereNil(MemberEnds* ends, const MemberStats& stats, const AnalysisSection& section)
{
    constexpr int along = ((1 << Force0) * 63) | (1 << DeflectionX) | (1 << DeflectionY) | (1 << DeflectionZ);
    ends->cleared |= stats.nil & along;
    composeRoundings(ends, ends->cleared, section);
}

bool AnalysisResultCase::isNilOnMember(const MemberRef& member, int statistic) const
{
    const auto stats = memberStats.constFind(member);
    return stats == memberStats.cend() || (stats->nil & (1 << statistic));
}

namespace {

// A value offered for the worst of its kind, with its error.
struct Offer
{
    double value = 0.0, error = 0.0;
};

// Values closer than their errors are equal: of the values offered (the
// value above 0), the first in the order whose value is within their two
// errors of the largest; that first of exact ties, too. -1 where nothing is
// offered. For each of the kinds at once, in two sweeps over the items, each
// offering its values as read(i, offers) gives them: nothing is kept of the
// items but each kind's largest.
template <int kinds, class Read>
std::array<int, kinds> firstOfLargest(int count, const Read& read)
{
    std::array<int, kinds> top, first;
    top.fill(-1);
    Offer largest[kinds], offers[kinds];
    for (int i = 0; i < count; ++i) {
        read(i, offers);
        for (int k = 0; k < kinds; ++k)
            if (offers[k].value > 0.0 && (top[k] < 0 || offers[k].value > largest[k].value)) {
                top[k] = i;
                largest[k] = offers[k];
            }
    }
    first = top;
    const int last = *std::max_element(top.begin(), top.end());
    for (int i = 0; i < last; ++i) {
        read(i, offers);
        for (int k = 0; k < kinds; ++k)
            if (first[k] == top[k] && i < top[k] && offers[k].value > 0.0
                && largest[k].value - offers[k].value <= largest[k].error + offers[k].error)
                first[k] = i;
    }
    return first;
}

} // namespace

void AnalysisResultCase::deriveWorstCases(const QList<QSharedPointer<AnalysisSourceMember>>& memberOrder,
                                          const QList<QSharedPointer<AnalysisSourceNode>>& nodeOrder,
                                          const NodeValues& nodeValues,
                                          const QVector<MemberStats*>& stats, const QVector<MemberEnds>& ends)
{
    // A member's statistics hold zero where they are nil, so any value
    // they keep counts: its six forces, its stress and its deflection.
    constexpr int memberKinds = 8, stress = 6, deflection = 7;
    const std::array<int, memberKinds> members =
        firstOfLargest<memberKinds>(memberOrder.size(), [&](int i, Offer* offer) {
            double rounding[NumberOfStatistics];
            roundingOf(ends[i], rounding);
            for (int k = 0; k < 6; ++k)
                offer[k] = Offer{stats[i]->force.maxima[k], rounding[Force0 + k]};
            offer[stress] = Offer{stats[i]->stress.maximum, rounding[Stress]};
            offer[deflection] = Offer{stats[i]->deflection.maxima[3], rounding[DeflectionMagnitude]};
        });
    // A reaction or a movement counts above its error: six reactions, then
    // three movements.
    constexpr int nodeKinds = 9;
    std::vector<int> supportAt(size_t(nodeOrder.size()), -1);
    for (int j = 0; j < nodeValues.supported.size(); ++j)
        supportAt[size_t(nodeValues.supported[j])] = j;
    const std::array<int, nodeKinds> nodes = firstOfLargest<nodeKinds>(nodeOrder.size(), [&](int i, Offer* offer) {
        std::fill(offer, offer + nodeKinds, Offer());
        if (const int j = supportAt[size_t(i)]; j >= 0) {
            const Vector6& r = nodeValues.reactions[j];
            const Vector6& within = nodeValues.reactionErrors[j];
            for (int k = 0; k < 6; ++k)
                if (std::fabs(r[k]) > within[k])
                    offer[k] = Offer{std::fabs(r[k]), within[k]};
        }
        const Vector6& u = nodeValues.displacements[i];
        for (int k = 0; k < 3; ++k)
            if (std::fabs(u[k]) > displacementRounding)
                offer[6 + k] = Offer{std::fabs(u[k]), displacementRounding};
    });

    const auto addMember = [&](QSet<MemberRef>* set, int kind) {
        if (members[kind] >= 0)
            set->insert(memberOrder[members[kind]]->member);
    };
    const auto addNode = [&](QSet<NodeRef>* set, int kind) {
        if (nodes[kind] >= 0)
            set->insert(nodeOrder[nodes[kind]]->node);
    };
    for (int k = 0; k < 3; ++k) {
        addMember(&worstForceMembers, k);
        addMember(&worstMomentMembers, k + 3);
        addNode(&worstDisplacementNodes, 6 + k);
    }
    for (int k = 0; k < 6; ++k)
        addNode(&worstReactionNodes, k);
    addMember(&worstStressMembers, stress);
    addMember(&worstDeflectionMembers, deflection);
}
