// The positions along a member that its diagrams are drawn at, and the
// points marked on them.
#include "AnalysisResultCase.h"

#include <algorithm>
#include <cmath>

namespace {

// The position just before t, where a load at t has not yet acted.
double justBefore(double t)
{
    return t - t * 0x1p-50;
}

} // namespace

QVector<double> AnalysisResultCase::uniqueSortedPositions(const QVector<double>& sorted, double tolerance,
                                                          double keep)
{
    // A position, at most 1, is formed within a rounding of it: two that
    // their roundings alone part from the tolerance are within it.
    constexpr double roundings = 0x1p-52;
    QVector<double> unique;
    if (sorted.isEmpty())
        return unique;
    unique.reserve(sorted.size());
    double last = sorted.first();
    unique.append(last);
    for (double p : sorted)
        if (p - last > tolerance + roundings)
            unique.append(last = p);
        else if (p == keep)
            unique.last() = last = p;
    return unique;
}

namespace {

QVector<double> sortedUnique(QVector<double> positions, double d, double keep = -1.0)
{
    std::sort(positions.begin(), positions.end());
    return AnalysisResultCase::uniqueSortedPositions(positions, d, keep);
}

} // namespace

QVector<double> AnalysisResultCase::positionsForDeflectionEnvelope(const MemberRef& member, int n) const
{
    const auto stats = memberStats.find(member);
    if (stats == memberStats.end())
        return {};
    const double d = positionToleranceOf(member);
    QVector<double> positions;
    positions.reserve(2 * stats->points.size() + std::max(0, n) + 1);
    for (double p : stats->points)
        positions << std::max(0.0, p - d) << std::min(1.0, p + d);
    for (int k = 0; k <= n && n > 0; ++k)
        positions.append(double(k) / n);
    return sortedUnique(positions, d);
}

QVector<double> AnalysisResultCase::positionsForForceEnvelope(const MemberRef& member, int n) const
{
    const auto stats = memberStats.find(member);
    if (stats == memberStats.end())
        return {};
    const double d = positionToleranceOf(member);
    QVector<double> positions;
    for (double p : stats->points)
        positions << std::max(0.0, p - d) << std::min(1.0, p + d);
    for (const QPair<double, double>& segment : stats->segments) {
        const double lo = segment.first + d, hi = segment.second - d;
        if (hi - lo <= 2.0 * d)
            continue;
        positions.append(lo);
        // A grid only where there is a step to take.
        if (n > 0) {
            const double s = 1.0 / n;
            for (double k = std::ceil(lo / s); k <= std::floor(hi / s); k += 1.0)
                positions.append(k * s);
        }
        positions.append(hi);
    }
    positions << 0.0 << 1.0;
    return sortedUnique(positions, d);
}

QVector<double> AnalysisResultCase::pointsOfInterestForDeflectionEnvelope(const MemberRef& member) const
{
    const auto stats = memberStats.find(member);
    if (stats == memberStats.end())
        return {};
    QVector<double> positions;
    for (int k = 1; k <= 3; ++k)
        if (!isNilOnMember(member, DeflectionX + k))
            positions.append(stats->deflection.positions[k]);
    return sortedUnique(positions, positionToleranceOf(member));
}

QVector<double> AnalysisResultCase::pointsOfInterestForForceEnvelope(const MemberRef& member, int component) const
{
    const auto stats = memberStats.find(member);
    if (stats == memberStats.end())
        return {};
    if (isNilOnMember(member, Force0 + component))
        return {};
    double rounding[NumberOfStatistics];
    roundingOfStatistics(member, rounding);
    // Differences and values within error are nil: no jump, peak or point
    // is made of them.
    const double nil = rounding[Force0 + component];
    const double d = positionToleranceOf(member);
    const auto F = [&](double p) { return forceAtPositionOnMember(member, p)[component]; };

    QVector<double> kept, jumps;
    const double largest = stats->force.positions[component];
    // The member's loads summed once for the many places looked at.
    alongMember(member, [&] {
        QVector<double> candidates;
        // A load makes the force jump where it differs either side of it; a
        // kink, where only its slope changes, is no jump.
        for (double p : stats->points)
            if (std::fabs(F(justBefore(p)) - F(p)) > nil) {
                candidates << std::max(0.0, p - d) << std::min(1.0, p + d);
                jumps << p;
            }
        // A top is where the force rises by more than its error and then
        // falls by more: marked once, at its largest, or not at all where
        // it holds the member's largest, which marks it.
        for (const QPair<double, double>& segment : stats->segments) {
            const double lo = segment.first + d, hi = segment.second - d;
            if (!(hi - lo > 2.0 * d))
                continue;
            const double start = std::ceil(lo / d) * d, last = std::floor(hi / d) * d;
            if (start + d > last)
                continue;
            bool holding = false;
            double r = std::fabs(F(start));
            double upper = r + nil, lower = r - nil, fell = lo - d, top = r, at = start;
            for (int i = 1; start + i * d <= last; ++i) {
                const double x = start + i * d;
                const double v = std::fabs(F(x));
                if (v > top) {
                    top = v;
                    at = x;
                }
                if (v > upper) {
                    upper = v + nil;
                    lower = v - nil;
                    holding = true;
                } else if (holding && v < lower) {
                    if (!(largest > fell && largest <= x))
                        candidates.append(at);
                    holding = false;
                    fell = x;
                } else if (!holding) {
                    upper = v + nil;
                    lower = v - nil;
                }
                if (!holding) {
                    top = v;
                    at = x;
                }
            }
        }
        candidates << largest << 0.0 << 1.0;
        for (double p : qAsConst(candidates))
            if (std::fabs(F(p)) > nil)
                kept.append(p);
    });
    // Positions either side of a jump are two: the force's two values there.
    std::sort(kept.begin(), kept.end());
    QVector<double> marked;
    auto jump = jumps.cbegin();
    for (auto from = kept.cbegin(); from != kept.cend();) {
        jump = std::upper_bound(jump, jumps.cend(), *from);
        const auto to = jump == jumps.cend() ? kept.cend() : std::lower_bound(from, kept.cend(), *jump);
        marked += uniqueSortedPositions(QVector<double>(from, to), d, largest);
        from = to;
    }
    return marked;
}

QVector<AnalysisResultCase::EnvelopeVector3>
AnalysisResultCase::deflectionEnvelopeForPositions(const MemberRef& member, const QVector<double>& positions) const
{
    QVector<EnvelopeVector3> envelope;
    envelope.reserve(positions.size());
    alongMember(member, [&] {
        for (double p : positions)
            envelope.append(EnvelopeVector3{p, deflectionAtPositionOnMember(member, p)});
    });
    return envelope;
}

QVector<AnalysisResultCase::EnvelopeVector6>
AnalysisResultCase::forceEnvelopeForPositions(const MemberRef& member, const QVector<double>& positions) const
{
    QVector<EnvelopeVector6> envelope;
    envelope.reserve(positions.size());
    alongMember(member, [&] {
        for (double p : positions)
            envelope.append(EnvelopeVector6{p, forceAtPositionOnMember(member, p)});
    });
    return envelope;
}
