#include "AnalysisResultCase.h"

#include "AnalysisLoadCase.h"
#include "AnalysisPointLoad.h"
#include "AnalysisSource.h"
#include "AnalysisTrapezoidLoad.h"
#include "Combination.h"
#include "Dof.h"
#include "MemberAxes.h"
#include "Member.h"
#include "MemberLoadSums.h"
#include "Node.h"
#include "Polynomial.h"
#include "StopChecks.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <memory>

AnalysisResultCase::AnalysisResultCase(const QSharedPointer<AnalysisLoadCase>& analysisLoadCase)
    : loadCase(analysisLoadCase->loadCase),
      memberPointLoads(analysisLoadCase->memberPointLoads),
      memberTrapezoidLoads(analysisLoadCase->memberTrapezoidLoads)
{
    for (const QSharedPointer<AnalysisSourcePointLoad>& p : analysisLoadCase->pointLoads)
        if (p->analysisLoad && p->analysisLoad->isOnMember())
            pointLoads.append(p->analysisLoad.staticCast<AnalysisPointLoad>());
    for (const QSharedPointer<AnalysisSourceTrapezoidLoad>& q : analysisLoadCase->trapezoidLoads)
        trapezoidLoads.append(q->analysisLoad);
}

bool AnalysisResultCase::contains(const VaroObjectRef& object) const
{
    if (const NodeRef node = qSharedPointerObjectCast<Node>(object))
        return sourceNodes.contains(node);
    if (const MemberRef member = qSharedPointerObjectCast<Member>(object))
        return sourceMembers.contains(member);
    return false;
}

bool AnalysisResultCase::isSecondOrder() const
{
    const auto* combination = qobject_cast<const Combination*>(loadCase.data());
    return combination && combination->isSecondOrder();
}

namespace {

// What the queries along one member look up in the maps, looked up once
// while the member's statistics are derived, which query it hundreds of
// times. Held per thread, as members are derived side by side, and only for
// the duration of one derivation, while the maps stay as they are.
struct MemberFocus
{
    const AnalysisResultCase* resultCase = nullptr;
    const Member* member = nullptr;
    QSharedPointer<AnalysisSourceMember> source;
    const AnalysisResultCase::MemberEnds* ends = nullptr;
    Vector6 displacementA, displacementB;
    QMultiMap<MemberRef, QSharedPointer<AnalysisSourcePointLoad>>::const_iterator pointLoads, pointLoadsEnd;
    QMultiMap<MemberRef, QSharedPointer<AnalysisSourceTrapezoidLoad>>::const_iterator trapezoidLoads,
        trapezoidLoadsEnd;
    // The member's loads summed, so that each position costs the logarithm of their number.
    std::unique_ptr<MemberLoadSums> sums;
};

template <class PointVisit, class TrapezoidVisit>
void forMemberLoads(const AnalysisResultCase& c, const MemberRef& member, PointVisit visit,
                    TrapezoidVisit visitTrapezoid);

thread_local const MemberFocus* focus = nullptr;

// Loads on a member from which its statistics take them summed once
// (MemberLoadSums); fewer cost less load by load, and give the values that
// a query at any place gives, to the last bit.
const int summedFrom = 8;

const MemberFocus* focusOn(const AnalysisResultCase* resultCase, const Member* member)
{
    return focus && focus->resultCase == resultCase && focus->member == member ? focus : nullptr;
}

class FocusGuard
{
public:
    // With the member's source and record given, its maps are not read:
    // another thread may be filling them.
    FocusGuard(const AnalysisResultCase& c, const MemberRef& member,
               const QSharedPointer<AnalysisSourceMember>* source = nullptr,
               const AnalysisResultCase::MemberEnds* ends = nullptr)
        : previous(focus)
    {
        f.resultCase = &c;
        f.member = member.data();
        f.source = source ? *source : c.sourceMembers.value(member);
        f.ends = source ? ends : c.endsOf(member);
        if (f.source) {
            f.displacementA = c.nodeDisplacements.value(f.source->nodeA->node, Vector6::zeroed());
            f.displacementB = c.nodeDisplacements.value(f.source->nodeB->node, Vector6::zeroed());
        }
        f.pointLoads = c.memberPointLoads.constFind(member);
        f.pointLoadsEnd = c.memberPointLoads.cend();
        f.trapezoidLoads = c.memberTrapezoidLoads.constFind(member);
        f.trapezoidLoadsEnd = c.memberTrapezoidLoads.cend();
        // Counted first: most members carry fewer loads, and gather none.
        int loads = 0;
        if (f.source && f.source->section)
            forMemberLoads(
                c, member, [&loads](const AnalysisPointLoad&) { ++loads; },
                [&loads](const AnalysisTrapezoidLoad&) { ++loads; });
        if (loads >= summedFrom) {
            QVector<const AnalysisPointLoad*> points;
            QVector<const AnalysisTrapezoidLoad*> spans;
            forMemberLoads(
                c, member, [&](const AnalysisPointLoad& p) { points.append(&p); },
                [&](const AnalysisTrapezoidLoad& q) { spans.append(&q); });
            const AnalysisSection& s = *f.source->section;
            f.sums.reset(new MemberLoadSums(f.source->length, s.E, s.Iz, s.Iy, points, spans));
        }
        focus = &f;
    }
    ~FocusGuard() { focus = previous; }
    // Whether the loads are summed; and from now on, load by load.
    bool isSummed() const { return f.sums != nullptr; }
    void dropSums() { f.sums.reset(); }

private:
    MemberFocus f;
    const MemberFocus* previous;
};

} // namespace

const AnalysisResultCase::MemberEnds* AnalysisResultCase::endsOf(const MemberRef& member) const
{
    if (const MemberFocus* f = focusOn(this, member.data()))
        return f->ends;
    const QSharedPointer<AnalysisSourceMember>& source = sourceMemberOf(member);
    return source && source->resultIndex >= 0 && source->resultIndex < memberEnds.size()
               ? &memberEnds[source->resultIndex]
               : nullptr;
}

void AnalysisResultCase::MemberEnds::clear(Vector3* deflection) const
{
    for (int k = 0; k < 3; ++k)
        if (cleared & (1 << (DeflectionX + k)))
            (*deflection)[k] = 0.0;
}

void AnalysisResultCase::MemberEnds::clear(Vector6* force) const
{
    for (int k = 0; k < 6; ++k)
        if (cleared & (1 << (Force0 + k)))
            (*force)[k] = 0.0;
}

// By reference: the queries along a member ask for it at every position.
const QSharedPointer<AnalysisSourceMember>& AnalysisResultCase::sourceMemberOf(const MemberRef& member) const
{
    static const QSharedPointer<AnalysisSourceMember> none;
    if (const MemberFocus* f = focusOn(this, member.data()))
        return f->source;
    const auto found = sourceMembers.constFind(member);
    return found != sourceMembers.cend() ? *found : none;
}

namespace {

// Calls visit(load) for the member's point loads that act in its span and
// visitTrapezoid(load) for its trapezoid loads.
template <class PointVisit, class TrapezoidVisit>
void forMemberLoads(const AnalysisResultCase& c, const MemberRef& member, PointVisit visit,
                    TrapezoidVisit visitTrapezoid)
{
    const MemberFocus* f = focusOn(&c, member.data());
    long long visited = 0;
    for (auto it = f ? f->pointLoads : c.memberPointLoads.constFind(member);
         it != c.memberPointLoads.cend() && it.key() == member; ++it, ++visited)
        if ((*it)->analysisLoad && (*it)->analysisLoad->isOnMember())
            visit(static_cast<const AnalysisPointLoad&>(*(*it)->analysisLoad));
    for (auto it = f ? f->trapezoidLoads : c.memberTrapezoidLoads.constFind(member);
         it != c.memberTrapezoidLoads.cend() && it.key() == member; ++it, ++visited)
        if ((*it)->analysisLoad)
            visitTrapezoid(*(*it)->analysisLoad);
    if (StopChecks::_testCounting.load(std::memory_order_relaxed))
        StopChecks::_testTally.fetch_add(visited, std::memory_order_relaxed);
}

} // namespace

void AnalysisResultCase::accumulateDeflectionFromEndForces(const QSharedPointer<AnalysisSourceMember>& member,
                                                           double t, Vector3* deflection) const
{
    const MemberEnds* e = endsOf(member->member);
    if (!e)
        return;
    const Vector12& f = e->forces;
    const AnalysisSection& s = *member->section;
    const double L = member->length;
    const double x = t * L, r = L - x;
    // A simply supported span under its two end moments.
    const double f1 = 3.0 * x * x - x * x * x / L - 2.0 * L * x;
    const double f2 = 3.0 * r * r - r * r * r / L - 2.0 * L * r;
    (*deflection)[1] += (f[11] * f2 - f[5] * f1) / (6.0 * s.E * s.Iz);
    (*deflection)[2] += (f[4] * f1 - f[10] * f2) / (6.0 * s.E * s.Iy);
}

Vector3 AnalysisResultCase::deflectionAtPositionOnMember(const MemberRef& member, double t) const
{
    Vector3 d;
    const QSharedPointer<AnalysisSourceMember>& sm = sourceMemberOf(member);
    if (!sm)
        return d;
    accumulateDeflectionFromEndForces(sm, t, &d);
    const AnalysisSection& s = *sm->section;
    const MemberFocus* f = focusOn(this, member.data());
    if (f && f->sums)
        f->sums->accumulateDeflection(t, &d);
    else
        forMemberLoads(
            *this, member,
            [&](const AnalysisPointLoad& p) { p.accumulateDeflectionAtPoint(sm->length, s.E, s.Iz, s.Iy, t, &d); },
            [&](const AnalysisTrapezoidLoad& q) { q.accumulateDeflectionAtPoint(sm->length, s.E, s.Iz, s.Iy, t, &d); });
    if (const MemberEnds* e = endsOf(member))
        e->clear(&d);
    return d;
}

Vector3 AnalysisResultCase::globalDisplacementAtPositionOnMember(const MemberRef& member, double t) const
{
    return globalDisplacementGivenDeflection(member, t, deflectionAtPositionOnMember(member, t));
}

Vector3 AnalysisResultCase::globalDisplacementGivenDeflection(const MemberRef& member, double t,
                                                              const Vector3& deflection) const
{
    const QSharedPointer<AnalysisSourceMember>& sm = sourceMemberOf(member);
    if (!sm)
        return Vector3();
    const Vector3 g = localToGlobal(sm->axes, deflection);
    const MemberFocus* f = focusOn(this, member.data());
    const Vector6 d1 = f ? f->displacementA : nodeDisplacements.value(sm->nodeA->node, Vector6::zeroed());
    const Vector6 d2 = f ? f->displacementB : nodeDisplacements.value(sm->nodeB->node, Vector6::zeroed());
    return Vector3(d1[0], d1[1], d1[2]) * (1.0 - t) + Vector3(d2[0], d2[1], d2[2]) * t + g;
}

Vector6 AnalysisResultCase::forceAtPositionOnMember(const MemberRef& member, double t) const
{
    Vector6 f = Vector6::zeroed();
    const QSharedPointer<AnalysisSourceMember>& sm = sourceMemberOf(member);
    if (!sm)
        return f;
    const double L = sm->length, x = t * L;
    const MemberEnds* ends = endsOf(member);
    if (ends) {
        const Vector12& F = ends->forces;
        f[0] = ((L - x) * F[0] - x * F[6]) / L;
        f[1] = (F[5] + F[11]) / L;
        f[2] = -(F[4] + F[10]) / L;
        f[3] = (x * F[9] - (L - x) * F[3]) / L;
        f[4] = ((L - x) * F[4] - x * F[10]) / L;
        f[5] = (x * F[11] - (L - x) * F[5]) / L;
    }
    const MemberFocus* focused = focusOn(this, member.data());
    if (focused && focused->sums)
        focused->sums->accumulateForce(t, &f);
    else
        forMemberLoads(
            *this, member, [&](const AnalysisPointLoad& p) { p.accumulateForceAtPoint(L, t, &f); },
            [&](const AnalysisTrapezoidLoad& q) { q.accumulateForceAtPoint(L, t, &f); });
    if (ends)
        ends->clear(&f);
    return f;
}

double AnalysisResultCase::stressGivenForcesOnMember(const QSharedPointer<AnalysisSourceMember>& member,
                                                     const Vector6& forces)
{
    const AnalysisSection& s = *member->section;
    const double sigma = std::fabs(forces[0]) / s.area + std::fabs(forces[4]) / s.Zy + std::fabs(forces[5]) / s.Zz;
    return forces[0] < 0.0 ? -sigma : sigma;
}

double AnalysisResultCase::stressAtPositionOnMember(const MemberRef& member, double t) const
{
    const QSharedPointer<AnalysisSourceMember>& sm = sourceMemberOf(member);
    return sm ? stressGivenForcesOnMember(sm, forceAtPositionOnMember(member, t)) : 0.0;
}

AnalysisResultCase::MaximaVector4 AnalysisResultCase::maximumDeflectionOnMember(const MemberRef& member) const
{
    return memberStats.value(member).deflection;
}

AnalysisResultCase::MaximaVector6 AnalysisResultCase::maximumForceOnMember(const MemberRef& member) const
{
    return memberStats.value(member).force;
}

AnalysisResultCase::MaximaScalar AnalysisResultCase::maximumStressOnMember(const MemberRef& member) const
{
    return memberStats.value(member).stress;
}

AnalysisResultCase::MaximaScalar AnalysisResultCase::maximumDisplacementOnMember(const MemberRef& member) const
{
    return memberStats.value(member).displacement;
}

double AnalysisResultCase::positionToleranceOf(const MemberRef& member) const
{
    const QSharedPointer<AnalysisSourceMember>& sm = sourceMemberOf(member);
    const double L = sm ? sm->length : 0.0;
    return 1.0 / ((std::floor(L) + 1.0) * 1024.0);
}

namespace {

// The magnitudes of the deflections' statistics, given the local deflection
// and the displacement.
void deflectionMagnitudes(const Vector3& v, const Vector3& displacement, double* magnitudes)
{
    for (int k = 0; k < 3; ++k)
        magnitudes[AnalysisResultCase::DeflectionX + k] = std::fabs(v[k]);
    magnitudes[AnalysisResultCase::DeflectionMagnitude] = v.length();
    magnitudes[AnalysisResultCase::DisplacementMagnitude] = displacement.length();
}

// The magnitudes of the forces' statistics, given the forces.
void forceMagnitudes(const QSharedPointer<AnalysisSourceMember>& sm, const Vector6& f, double* magnitudes)
{
    for (int k = 0; k < 6; ++k)
        magnitudes[AnalysisResultCase::Force0 + k] = std::fabs(f[k]);
    magnitudes[AnalysisResultCase::Stress] = sm ? std::fabs(AnalysisResultCase::stressGivenForcesOnMember(sm, f)) : 0.0;
}

// What the statistics are worked out from at one position: the local
// deflection, the displacement and the forces.
struct PieceSample
{
    Vector3 deflection, displacement;
    Vector6 force;
};

// Each group and the statistics it gives, from and to.
const struct
{
    int group, from, to;
} statisticGroups[] = {
    {AnalysisResultCase::Deflections, AnalysisResultCase::DeflectionX, AnalysisResultCase::DisplacementMagnitude},
    {AnalysisResultCase::Displacements, AnalysisResultCase::DisplacementMagnitude, AnalysisResultCase::Force0},
    {AnalysisResultCase::Forces, AnalysisResultCase::Force0, AnalysisResultCase::NumberOfStatistics}};

int groupOf(int statistic)
{
    for (const auto& g : statisticGroups)
        if (statistic < g.to)
            return g.group;
    return 0;
}

// Where each statistic of a member keeps its largest magnitude and the
// position of it; a statistic without a record is not followed.
class StatisticRecords
{
public:
    // Two values of a statistic are equal within a 2^-40 share of the
    // larger, or within the statistic's span of the given ones.
    StatisticRecords(AnalysisResultCase::MaximaVector4* deflection, AnalysisResultCase::MaximaScalar* displacement,
                     AnalysisResultCase::MaximaVector6* force, AnalysisResultCase::MaximaScalar* stress,
                     const double* spans)
    {
        std::copy(spans, spans + AnalysisResultCase::NumberOfStatistics, within);
        for (int k = 0; k < 4; ++k)
            keep(AnalysisResultCase::DeflectionX + k, deflection ? &deflection->maxima[k] : nullptr,
                 deflection ? &deflection->positions[k] : nullptr);
        keep(AnalysisResultCase::DisplacementMagnitude, displacement ? &displacement->maximum : nullptr,
             displacement ? &displacement->position : nullptr);
        for (int k = 0; k < 6; ++k)
            keep(AnalysisResultCase::Force0 + k, force ? &force->maxima[k] : nullptr,
                 force ? &force->positions[k] : nullptr);
        keep(AnalysisResultCase::Stress, stress ? &stress->maximum : nullptr, stress ? &stress->position : nullptr);
    }
    // The groups that some record asks for.
    int groups() const
    {
        int asked = 0;
        for (int q = 0; q < AnalysisResultCase::NumberOfStatistics; ++q)
            if (maximum[q])
                asked |= groupOf(q);
        return asked;
    }
    // Of values equal within rounding the first along the member stays,
    // whichever was offered first: a value is taken when it is greater by
    // more than rounding, or when it is equal within it and earlier. The
    // largest offered is kept apart, to be judged by.
    void offer(const double* magnitudes, double t, int asked)
    {
        for (const auto& g : statisticGroups)
            if (asked & g.group)
                for (int q = g.from; q < g.to; ++q) {
                    if (!maximum[q])
                        continue;
                    most[q] = std::max(most[q], magnitudes[q]);
                    // What rounding leaves of the end forces enters the
                    // values along the member in shares that change with
                    // the position: two near places differ by little of it.
                    const double kept = *maximum[q];
                    const double apart = std::min(1.0, 2.0 * std::fabs(t - *position[q]));
                    const double rounding = std::max(0x1p-40 * kept, within[q] * apart);
                    if (magnitudes[q] > kept + rounding || (t < *position[q] && magnitudes[q] >= kept - rounding)) {
                        *maximum[q] = magnitudes[q];
                        *position[q] = t;
                    }
                }
    }

    // The largest value offered of each statistic.
    const double* largest() const { return most; }

private:
    void keep(int statistic, double* m, double* p)
    {
        maximum[statistic] = m;
        position[statistic] = p;
    }
    double* maximum[AnalysisResultCase::NumberOfStatistics];
    double* position[AnalysisResultCase::NumberOfStatistics];
    double within[AnalysisResultCase::NumberOfStatistics];
    double most[AnalysisResultCase::NumberOfStatistics] = {};
};


// The position just before t, where a load at t has not yet acted.
double justBefore(double t)
{
    return t - t * 0x1p-50;
}

// The samples at one place where the loading changes (a member's end or a
// load's position), which the pieces on either side share, and those a
// step d either side of it, inside those pieces.
struct Break
{
    double t;
    PieceSample at;  // the deflections, and the forces after a load there
    Vector6 forceBefore;  // the forces before it
    PieceSample before, after;  // at t - d and t + d
};

// The polynomial of degree n through f[k] at u[k], by divided differences;
// the leading coefficients that rounding leaves of a zero are dropped.
Polynomial through(const double* u, const double* f, int n)
{
    double a[6];
    std::copy(f, f + n + 1, a);
    for (int j = 1; j <= n; ++j)
        for (int k = n; k >= j; --k)
            a[k] = (a[k] - a[k - 1]) / (u[k] - u[k - j]);
    // Newton's form, a0 + (u - u0)(a1 + (u - u1)(a2 + …)), in powers of u.
    Polynomial p;
    p.degree = n;
    for (int i = 0; i <= n; ++i)
        p.c[i] = 0.0;
    for (int k = n; k >= 0; --k) {
        for (int i = n; i > 0; --i)
            p.c[i] = p.c[i - 1] - u[k] * p.c[i];
        p.c[0] = a[k] - u[k] * p.c[0];
    }
    double largest = 0.0;
    for (int i = 0; i <= n; ++i)
        largest = std::max(largest, std::fabs(p.c[i]));
    while (p.degree >= 0 && std::fabs(p.c[p.degree]) <= 0x1p-45 * largest)
        --p.degree;
    return p;
}

// Finds the largest magnitude of every statistic over the pieces of one
// member between the places where its loading changes. Along a piece each
// component of the deflection and the displacement is a cubic, or a quintic
// under a distributed load, and each force at most a cubic: each is fitted
// through samples at the piece's ends and inside it, and every peak of a
// component or of a magnitude lies at a zero of the derivative of its
// square, where that falls through zero. Each zero is closed to the
// rounding of the arithmetic and the statistics are worked out there.
class PieceSearch
{
public:
    PieceSearch(const AnalysisResultCase& c, const MemberRef& member, double d, StatisticRecords* records)
        : c(c), member(member), source(c.sourceMemberOf(member)), d(d),
          records(records)
    {
        double rounding[AnalysisResultCase::NumberOfStatistics];
        c.roundingOfStatistics(member, rounding);
        for (int k = 0; k < 3; ++k) {
            deflectionError[k] = rounding[AnalysisResultCase::DeflectionX + k];
            displacementError[k] = rounding[AnalysisResultCase::DisplacementMagnitude];
        }
    }

    // Works out the sample of the groups at t and offers the statistics.
    void sample(double t, int groups, PieceSample* s)
    {
        double magnitudes[AnalysisResultCase::NumberOfStatistics];
        if (groups & (AnalysisResultCase::Deflections | AnalysisResultCase::Displacements)) {
            s->deflection = c.deflectionAtPositionOnMember(member, t);
            s->displacement = groups & AnalysisResultCase::Displacements
                                  ? c.globalDisplacementGivenDeflection(member, t, s->deflection)
                                  : Vector3();
            deflectionMagnitudes(s->deflection, s->displacement, magnitudes);
        }
        if (groups & AnalysisResultCase::Forces) {
            s->force = c.forceAtPositionOnMember(member, t);
            forceMagnitudes(source, s->force, magnitudes);
        }
        records->offer(magnitudes, t, groups);
    }

    // The piece from one break to the next. The forces follow a loaded
    // piece only: elsewhere they are straight lines, and the stress a sum
    // of their magnitudes, largest at an end, where the breaks' samples
    // take them.
    void search(const Break& from, const Break& to, bool loaded)
    {
        const double a = from.t, b = to.t;
        if (!source || !(b > a))
            return;
        const int n = loaded ? highDegree : lowDegree;
        const int groups = AnalysisResultCase::Deflections | AnalysisResultCase::Displacements
                           | (loaded ? AnalysisResultCase::Forces : 0);
        // The nodes, u over [-1, 1] running from a to b: the ends, the
        // samples a step d inside them when the piece is long enough for
        // them to stand apart and short enough for them to fit well, and
        // the rest spread between as Chebyshev–Lobatto nodes.
        double u[highDegree + 1];
        PieceSample s[highDegree + 1];
        const bool inside = b - a > 16.0 * d && b - a <= 1024.0 * d;
        const bool afterFrom = inside && a > 0.0, beforeTo = inside && b < 1.0;
        int k = 0;
        const auto node = [&](double at, const PieceSample& sample) {
            u[k] = at;
            s[k++] = sample;
        };
        PieceSample end = to.at;
        end.force = to.forceBefore;
        node(-1.0, from.at);
        if (afterFrom)
            node(2.0 * d / (b - a) - 1.0, from.after);
        const int spread = n + 1 - k - (beforeTo ? 2 : 1);
        for (int j = spread; j >= 1; --j) {
            u[k] = std::cos(j * M_PI / (spread + 1));
            sample(a + (b - a) * 0.5 * (1.0 + u[k]), groups, &s[k]);
            ++k;
        }
        if (beforeTo)
            node(1.0 - 2.0 * d / (b - a), to.before);
        node(1.0, end);

        double deflectionPeaks[6 * Polynomial::maxDegree], forcePeaks[10 * Polynomial::maxDegree];
        int deflectionCount = 0, forceCount = 0;
        const auto fit = [&](const auto& value) {
            double f[highDegree + 1];
            for (int j = 0; j <= n; ++j)
                f[j] = value(s[j]);
            return through(u, f, n);
        };
        double zeros[Polynomial::maxDegree];
        bool rising[Polynomial::maxDegree];
        // The peaks of |p|: its maxima where it is positive, its minima where negative.
        const auto peaksOf = [&](const Polynomial& p, double* peaks, int* found) {
            const int m = p.derivative().signChanges(-1.0, 1.0, zeros, rising);
            for (int i = 0; i < m; ++i)
                if ((p(zeros[i]) > 0.0) != rising[i])
                    peaks[(*found)++] = zeros[i];
        };
        // The peaks of the length of a vector: where the derivative of the sum
        // of the squares falls through zero. A component within its error at
        // every sample is nil and adds nothing to the length; a vector along
        // one axis has the peaks of that component.
        const auto peaksOfLength = [&](const Polynomial* parts, const auto& value, const double* error,
                                       double* peaks, int* found) {
            Polynomial h;
            int along = -1;
            for (int i = 0; i < 3; ++i)
                if (std::any_of(s, s + n + 1, [&](const PieceSample& p) { return std::fabs(value(p)[i]) > error[i]; })) {
                    along = h.degree < 0 ? i : -1;
                    h.addProduct(parts[i], parts[i].derivative());
                }
            if (along >= 0)
                return peaksOf(parts[along], peaks, found);
            const int m = h.signChanges(-1.0, 1.0, zeros, rising);
            for (int i = 0; i < m; ++i)
                if (!rising[i])
                    peaks[(*found)++] = zeros[i];
        };
        Polynomial v[3], g[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = fit([i](const PieceSample& p) { return p.deflection[i]; });
            g[i] = fit([i](const PieceSample& p) { return p.displacement[i]; });
            peaksOf(v[i], deflectionPeaks, &deflectionCount);
        }
        peaksOfLength(v, [](const PieceSample& p) { return p.deflection; }, deflectionError, deflectionPeaks,
                      &deflectionCount);
        peaksOfLength(g, [](const PieceSample& p) { return p.displacement; }, displacementError, deflectionPeaks,
                      &deflectionCount);
        if (loaded) {
            Polynomial F[6];
            for (int i = 0; i < 6; ++i) {
                F[i] = fit([i](const PieceSample& p) { return p.force[i]; });
                peaksOf(F[i], forcePeaks, &forceCount);
            }
            // The stress, |N| / A + |My| / Zy + |Mz| / Zz, is the largest of
            // the four sums of ±N / A ± My / Zy ± Mz / Zz, each a cubic.
            const AnalysisSection& section = *source->section;
            for (int signs = 0; signs < 4; ++signs) {
                Polynomial sum;
                sum.addScaled(F[0], 1.0 / section.area);
                sum.addScaled(F[4], (signs & 1 ? -1.0 : 1.0) / section.Zy);
                sum.addScaled(F[5], (signs & 2 ? -1.0 : 1.0) / section.Zz);
                // Its peaks and its troughs, the peaks of the opposite signs.
                const int m = sum.derivative().signChanges(-1.0, 1.0, zeros, rising);
                for (int i = 0; i < m; ++i)
                    forcePeaks[forceCount++] = zeros[i];
            }
        }
        offerAt(a, b, deflectionPeaks, deflectionCount,
                AnalysisResultCase::Deflections | AnalysisResultCase::Displacements);
        offerAt(a, b, forcePeaks, forceCount, AnalysisResultCase::Forces);
    }

private:
    static const int lowDegree = 3, highDegree = 5;

    // The statistics of the groups at each peak, the peaks given as u along
    // the piece from a to b; peaks that rounding alone parts are one.
    void offerAt(double a, double b, double* peaks, int count, int groups)
    {
        for (int i = 0; i < count; ++i)
            peaks[i] = a + (b - a) * 0.5 * (1.0 + peaks[i]);
        std::sort(peaks, peaks + count);
        double last = -1.0;
        for (int i = 0; i < count; ++i)
            if (peaks[i] - last > 0x1p-40) {
                PieceSample s;
                sample(last = peaks[i], groups, &s);
            }
    }

    const AnalysisResultCase& c;
    const MemberRef& member;
    const QSharedPointer<AnalysisSourceMember> source;
    const double d;
    StatisticRecords* records;
    // What error may leave of each component of the deflection and of the
    // movement.
    double deflectionError[3], displacementError[3];
};

} // namespace


void AnalysisResultCase::alongMember(const MemberRef& member, const std::function<void()>& work) const
{
    const FocusGuard focused(*this, member);
    work();
}

MemberStats AnalysisResultCase::memberStatsOf(const QSharedPointer<AnalysisSourceMember>& source,
                                              const MemberEnds& ends, const MemberEnds* below, bool* undecided) const
{
    const MemberRef& member = source->member;
    FocusGuard focused(*this, member, &source, &ends);
    MemberStats stats;
    QVector<double> positions;
    QVector<QPair<double, double>> spans;
    forMemberLoads(
        *this, member, [&](const AnalysisPointLoad& p) { positions.append(p.position); },
        [&](const AnalysisTrapezoidLoad& q) {
            positions << q.start << q.end;
            spans.append(qMakePair(q.start, q.end));
        });

    // The positions sorted once and the pieces between them formed once,
    // each list walked beside the other: the work grows as n log n with the
    // loads, which the tests' tally counts.
    long long work = positions.size() + spans.size();
    const auto tallied = qScopeGuard([&work] {
        if (StopChecks::_testCounting.load(std::memory_order_relaxed))
            StopChecks::_testTally.fetch_add(work, std::memory_order_relaxed);
    });
    std::sort(positions.begin(), positions.end(), [&work](double a, double b) {
        ++work;
        return a < b;
    });
    double last = 0.0;
    for (double p : positions)
        if (p != 1.0 && p != last)
            stats.points.append(last = p);

    std::sort(spans.begin(), spans.end(), [&work](const QPair<double, double>& a, const QPair<double, double>& b) {
        ++work;
        return a < b;
    });
    for (const QPair<double, double>& span : spans) {
        if (!stats.segments.isEmpty() && span.first <= stats.segments.last().second)
            stats.segments.last().second = std::max(stats.segments.last().second, span.second);
        else
            stats.segments.append(span);
    }
    // Each segment cut at the points inside it.
    QVector<QPair<double, double>> cut;
    cut.reserve(stats.segments.size() + stats.points.size());
    int next = 0;
    for (QPair<double, double> s : qAsConst(stats.segments)) {
        for (; next < stats.points.size() && stats.points[next] <= s.first; ++next)
            ++work;
        for (; next < stats.points.size() && stats.points[next] < s.second; ++next) {
            ++work;
            cut.append(qMakePair(s.first, stats.points[next]));
            s.first = stats.points[next];
        }
        cut.append(s);
    }
    stats.segments = cut;

    // The places where the loading changes: the ends and each load's
    // position. Each is sampled, and a step d either side of it; under a
    // load also just before it: a moment peaks there, and a shear or a
    // moment that the load makes jump is largest on one side or the other.
    const double d = positionToleranceOf(member);
    double within[NumberOfStatistics];
    roundingOfStatistics(member, within);
    // A deflection's values are told apart by their own rounding alone: the
    // bound on what the end moments leave of a deflection is far above what
    // they leave of its differences along the member. The movement's take
    // the ends' translations' errors in their shares.
    std::fill(within + DeflectionX, within + Force0, 0.0);
    within[DisplacementMagnitude] = ends.movementRounding;
    StatisticRecords records(&stats.deflection, &stats.displacement, &stats.force, &stats.stress, within);
    PieceSearch along(*this, member, d, &records);
    QVector<Break> breaks(stats.points.size() + 2);
    breaks.first().t = 0.0;
    breaks.last().t = 1.0;
    for (int i = 0; i < stats.points.size(); ++i)
        breaks[i + 1].t = stats.points[i];
    for (int i : {0, breaks.size() - 1}) {
        along.sample(breaks[i].t, AllStatistics, &breaks[i].at);
        breaks[i].forceBefore = breaks[i].at.force;
    }
    for (int i = 1; i + 1 < breaks.size(); ++i) {
        along.sample(std::max(0.0, breaks[i].t - d), AllStatistics, &breaks[i].before);
        along.sample(std::min(1.0, breaks[i].t + d), AllStatistics, &breaks[i].after);
    }
    for (int i = 1; i + 1 < breaks.size(); ++i) {
        PieceSample before;
        along.sample(breaks[i].t, AllStatistics, &breaks[i].at);
        along.sample(justBefore(breaks[i].t), Forces, &before);
        breaks[i].forceBefore = before.force;
    }

    // The pieces between, each searched on its own, and the segment that
    // may hold each found as they pass.
    int segment = 0;
    for (int i = 1; i < breaks.size(); ++i) {
        const double middle = 0.5 * (breaks[i - 1].t + breaks[i].t);
        for (; segment < stats.segments.size() && stats.segments[segment].second <= middle; ++segment)
            ++work;
        const bool loaded = segment < stats.segments.size() && stats.segments[segment].first < middle
                            && middle < stats.segments[segment].second;
        along.search(breaks[i - 1], breaks[i], loaded);
        ++work;
    }
    // The largest values found from the sums, each worked out again as a
    // query at its place works it out, load by load: the two agree, however
    // much the loads' terms cancel.
    if (focused.isSummed()) {
        focused.dropSums();
        const auto redo = [&](int statistic, double t, double* maximum) {
            PieceSample s;
            double magnitudes[NumberOfStatistics];
            s.deflection = deflectionAtPositionOnMember(member, t);
            s.displacement = globalDisplacementGivenDeflection(member, t, s.deflection);
            deflectionMagnitudes(s.deflection, s.displacement, magnitudes);
            forceMagnitudes(sourceMemberOf(member), forceAtPositionOnMember(member, t), magnitudes);
            *maximum = magnitudes[statistic];
        };
        for (int k = 0; k < 4; ++k)
            redo(DeflectionX + k, stats.deflection.positions[k], &stats.deflection.maxima[k]);
        redo(DisplacementMagnitude, stats.displacement.position, &stats.displacement.maximum);
        for (int k = 0; k < 6; ++k)
            redo(Force0 + k, stats.force.positions[k], &stats.force.maxima[k]);
        redo(Stress, stats.stress.position, &stats.stress.maximum);
    }
    judgeStatistics(source, ends, records.largest(), &stats, below, undecided);
    return stats;
}
