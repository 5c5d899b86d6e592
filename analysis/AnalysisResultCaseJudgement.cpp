// Whether a result is zero: judged once, from the error that reaches each
// value, and read by everything that shows, marks or scales it.
#include "AnalysisResultCase.h"

#include "AnalysisLoadCase.h"
#include "AnalysisPointLoad.h"
#include "AnalysisSource.h"
#include "AnalysisTrapezoidLoad.h"
#include "Dof.h"
#include "Node.h"

#include <QHash>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double unit = DBL_EPSILON / 2.0;

// What error may leave of one end force: the solution's, signed, as a
// magnitude here, where the end stands alone.
double errorOfEnd(const AnalysisResultCase::EndErrors& e, int k)
{
    return std::fabs(e.solution[k]) + std::fabs(e.floor[k]) + e.arithmetic[k];
}

// What error may leave of the sum of two end forces (a shear's moments):
// the solution's signed errors add before their size is taken.
double errorOfSum(const AnalysisResultCase::EndErrors& e, const Vector12& f, int i, int j)
{
    return std::fabs(e.solution[i] + e.solution[j]) + std::fabs(e.floor[i] + e.floor[j]) + e.arithmetic[i]
           + e.arithmetic[j] + 2.0 * unit * (std::fabs(f[i]) + std::fabs(f[j]));
}

} // namespace

AnalysisResultCase::MemberEnds AnalysisResultCase::judgeMemberEnds(const QSharedPointer<AnalysisSourceMember>& source,
                                                                   const Vector12& endForces,
                                                                   const EndErrors& errors) const
{
    const MemberRef& member = source->member;
    MemberEnds e;
    e.forces = endForces;
    double n[12];
    for (int k = 0; k < 12; ++k)
        n[k] = errorOfEnd(errors, k);

    // The loads in the span, each component judged against its load's own
    // size: less is what turning the load into member axes left of a zero.
    // What rounding leaves of their parts along the member grows with their
    // sizes, worked out from the loads alone.
    bool driven[6] = {false, false, false, false, false, false};
    double forces = 0.0, couples = 0.0;
    const double L = source->length;
    // Components from..to of a load, judged against their largest.
    const auto drives = [&](const double* size, int from, int to) {
        const double largest = *std::max_element(size + from, size + to);
        for (int k = from; k < to; ++k)
            driven[k] = driven[k] || size[k] > 16.0 * unit * largest;
        return largest;
    };
    for (auto it = memberPointLoads.constFind(member); it != memberPointLoads.cend() && it.key() == member; ++it)
        if ((*it)->analysisLoad && (*it)->analysisLoad->isOnMember()) {
            const auto& p = static_cast<const AnalysisPointLoad&>(*(*it)->analysisLoad);
            double size[6];
            for (int k = 0; k < 6; ++k)
                size[k] = std::fabs(p.force[k]);
            forces += drives(size, 0, 3);
            couples += drives(size, 3, 6);
        }
    for (auto it = memberTrapezoidLoads.constFind(member); it != memberTrapezoidLoads.cend() && it.key() == member;
         ++it)
        if (const QSharedPointer<AnalysisTrapezoidLoad>& q = (*it)->analysisLoad) {
            double size[3];
            for (int k = 0; k < 3; ++k)
                size[k] = std::max(std::fabs(q->startIntensity[k]), std::fabs(q->endIntensity[k]));
            forces += drives(size, 0, 3) * (q->end - q->start) * L;
        }
    const double loadForce = 16.0 * unit * forces, loadMoment = 16.0 * unit * (forces * L + couples);

    // Along the member each force is a share of its end values, or, for
    // the shears, the sum of its end moments over L, whose errors add signed.
    e.forceRounding[0] = std::max(n[0], n[6]) + loadForce;
    e.forceRounding[1] = errorOfSum(errors, endForces, 5, 11) / L + loadForce;
    e.forceRounding[2] = errorOfSum(errors, endForces, 4, 10) / L + loadForce;
    e.forceRounding[3] = std::max(n[3], n[9]) + loadMoment;
    e.forceRounding[4] = std::max(n[4], n[10]) + loadMoment;
    e.forceRounding[5] = std::max(n[5], n[11]) + loadMoment;
    // A movement from the moments: the end moments' deflection is at most
    // M·L²/(9√3·EI) of each, and the span loads' of the order of M·L²/EI.
    const AnalysisSection& s = *source->section;
    const double endShare = L * L / (9.0 * std::sqrt(3.0) * s.E);
    e.deflectionRounding[1] = (n[5] + n[11]) * endShare / s.Iz + loadMoment * L * L / (s.E * s.Iz);
    e.deflectionRounding[2] = (n[4] + n[10]) * endShare / s.Iy + loadMoment * L * L / (s.E * s.Iy);
    e.displacementRounding =
        errors.movement[0] + errors.movement[1] + e.deflectionRounding[1] + e.deflectionRounding[2];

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
    return e;
}

void AnalysisResultCase::setMemberEnds(const QSharedPointer<AnalysisSourceMember>& source, const MemberEnds& ends)
{
    sourceMembers.insert(source->member, source);
    memberEnds.insert(source->member, ends);
}

void AnalysisResultCase::roundingOfStatistics(const MemberRef& member, double* rounding) const
{
    std::fill(rounding, rounding + NumberOfStatistics, 0.0);
    const MemberEnds* e = endsOf(member);
    const QSharedPointer<AnalysisSourceMember> source = sourceMembers.value(member);
    if (!e || !source)
        return;
    for (int k = 0; k < 3; ++k)
        rounding[DeflectionX + k] = e->deflectionRounding[k];
    rounding[DeflectionMagnitude] = e->deflectionRounding[1] + e->deflectionRounding[2];
    rounding[DisplacementMagnitude] = e->displacementRounding;
    for (int k = 0; k < 6; ++k)
        rounding[Force0 + k] = e->forceRounding[k];
    const AnalysisSection& s = *source->section;
    rounding[Stress] = e->forceRounding[0] / s.area + e->forceRounding[4] / s.Zy + e->forceRounding[5] / s.Zz;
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

void AnalysisResultCase::judgeStatistics(const MemberRef& member, MemberStats* stats) const
{
    double rounding[NumberOfStatistics];
    roundingOfStatistics(member, rounding);
    stats->nil = 0;
    for (int q = 0; q < NumberOfStatistics; ++q) {
        const std::pair<double*, double*> largest = largestOf(stats, q);
        if (*largest.first > rounding[q])
            continue;
        stats->nil |= 1 << q;
        *largest.first = *largest.second = 0.0;
    }
}

void AnalysisResultCase::setMemberStats(const MemberRef& member, const MemberStats& stats)
{
    memberStats.insert(member, stats);
    // The queries along the member clear the forces and deflections that
    // its statistics judge nil, so every reader sees them as zero.
    const int along = ((1 << Force0) * 63) | (1 << DeflectionX) | (1 << DeflectionY) | (1 << DeflectionZ);
    const auto e = memberEnds.find(member);
    if (e != memberEnds.end())
        e->cleared |= stats.nil & along;
}

bool AnalysisResultCase::isNilOnMember(const MemberRef& member, int statistic) const
{
    const auto stats = memberStats.constFind(member);
    return stats == memberStats.cend() || (stats->nil & (1 << statistic));
}

namespace {

// A worst case: it needs a value above its threshold and above every one
// seen before it. It points at the key in the map, which stays put.
template <class Ref>
struct Candidate
{
    double value;
    const Ref* object = nullptr;
    void offer(double v, const Ref& o)
    {
        if (v > value) {
            value = v;
            object = &o;
        }
    }
};

} // namespace

void AnalysisResultCase::deriveWorstCases()
{
    // A member's statistics hold zero where they are nil, so any value
    // they keep counts; a reaction or a movement counts above its error.
    Candidate<MemberRef> force[6], stress{0.0}, deflection{0.0};
    Candidate<NodeRef> reaction[6], displacement[3];
    for (int k = 0; k < 6; ++k) {
        force[k] = Candidate<MemberRef>{0.0};
        reaction[k] = Candidate<NodeRef>{0.0};
    }
    for (int k = 0; k < 3; ++k)
        displacement[k] = Candidate<NodeRef>{displacementRounding};

    for (auto it = memberStats.cbegin(); it != memberStats.cend(); ++it) {
        if (!sourceMembers.contains(it.key()))
            continue;
        for (int k = 0; k < 6; ++k)
            force[k].offer(it->force.maxima[k], it.key());
        stress.offer(it->stress.maximum, it.key());
        deflection.offer(it->deflection.maxima[3], it.key());
    }
    for (auto it = sourceNodes.cbegin(); it != sourceNodes.cend(); ++it) {
        const auto reacted = nodeReactions.constFind(it.key());
        const Vector6 r = reacted != nodeReactions.cend() ? *reacted : Vector6(Vector6::zeroed());
        const Vector6 within = reactionRounding.value(it.key(), Vector6::zeroed());
        const Vector6 u = nodeDisplacements.value(it.key(), Vector6::zeroed());
        for (int k = 0; k < 6; ++k)
            if (std::fabs(r[k]) > within[k])
                reaction[k].offer(std::fabs(r[k]), it.key());
        for (int k = 0; k < 3; ++k)
            displacement[k].offer(std::fabs(u[k]), it.key());
    }

    const auto addMember = [](QSet<MemberRef>* set, const Candidate<MemberRef>& c) {
        if (c.object)
            set->insert(*c.object);
    };
    const auto addNode = [](QSet<NodeRef>* set, const Candidate<NodeRef>& c) {
        if (c.object)
            set->insert(*c.object);
    };
    for (int k = 0; k < 3; ++k) {
        addMember(&worstForceMembers, force[k]);
        addMember(&worstMomentMembers, force[k + 3]);
        addNode(&worstDisplacementNodes, displacement[k]);
    }
    for (int k = 0; k < 6; ++k)
        addNode(&worstReactionNodes, reaction[k]);
    addMember(&worstStressMembers, stress);
    addMember(&worstDeflectionMembers, deflection);
}
