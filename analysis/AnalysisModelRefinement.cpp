// The refinement of the solutions and the residual it is measured by.
#include "AnalysisModel.h"

#include "AnalysisFaults.h"
#include "AnalysisLoadCase.h"
#include "AnalysisMember.h"
#include "AnalysisPointLoad.h"
#include "AnalysisResultCase.h"
#include "AnalysisSource.h"
#include "AnalysisTrapezoidLoad.h"
#include "MemberAxes.h"
#include "MemberDeformation.h"
#include "Node.h"
#include "PoolWork.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using MemberDeformation::Extended;

void AnalysisModel::rowsOfPiece(const QVector<int>& rows, const AnalysisNode& a, const AnalysisNode& b, int idx[12])
{
    for (int d = 0; d < 6; ++d) {
        idx[d] = rows[6 * a.number + d];
        idx[6 + d] = rows[6 * b.number + d];
    }
}

namespace {

constexpr double extendedUnit = LDBL_EPSILON / 2.0;
constexpr int samples = AnalysisResultCase::EndErrors::samples;
// Each term of a residual's row, a piece's global end force, is formed
// within 19 extended roundings of its size (MemberDeformation) and 3 more
// turning it to global axes; the difference from P adds 1, and the row's
// sum one a term.
constexpr double termRoundings = 19.0 + 3.0 + 1.0;
// Vectors solved in one pass over the factors, so that the block stays a
// small part of what the band holds.
constexpr int vectorsPerPass = BandedSystem::vectorsPerPass;

// The sign of freedom k of a node in sample s of the floor. Each node's
// translations, and its turns, take between them one of the four patterns
// of three signs up to their sign, one a sample; each node's triple takes a
// sign of its own, of no pattern and drawn apart for each sample.
double signOf(int sample, int node, int k)
{
    static const double triples[samples][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    quint64 h = ((quint64(node) * 2 + quint64(k / 3)) * samples + quint64(sample) + 1) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return (h >> 63 ? 1.0 : -1.0) * triples[sample][k % 3];
}

// One unit in the last place of a stored coordinate: 0 for 0, which is
// exact.
double lastDigitOf(double x)
{
    return x == 0.0 ? 0.0 : std::ldexp(1.0, std::ilogb(x) - (DBL_MANT_DIG - 1));
}

// How far sample s moves a node's position: each coordinate by 1 to
// `lastDigits` units of its last place, the count and the sign drawn apart
// for each coordinate and sample.
void movedBy(const AnalysisNode& node, int sample, double to[3])
{
    for (int k = 0; k < 3; ++k) {
        quint64 h = ((quint64(node.number) * 3 + quint64(k)) * samples + quint64(sample) + 1) * 0xD6E8FEB86659FD93ull;
        h ^= h >> 32;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        const double units = double(1 + (h >> 32) % quint64(AnalysisModel::lastDigits));
        to[k] = (h >> 63 ? units : -units) * lastDigitOf(node.position[k]);
    }
}

} // namespace

MemberDeformation::AxesChange AnalysisModel::positionSampleOf(const AnalysisNode& a, const AnalysisNode& b,
                                                              const Matrix3x3& axes, double L,
                                                              const Vector3& roll, int sample)
{
    double da[3], db[3];
    movedBy(a, sample, da);
    movedBy(b, sample, db);
    return MemberDeformation::axesChangeOf(axes, L, roll, da, db);
}

bool AnalysisModel::residualOf(const QVector<double>& P, const QVector<double>& x, const double* c,
                               QVector<double>* r, QVector<double>* bound, QVector<double>* kinked) const
{
    const QList<QSharedPointer<AnalysisMember>> pieces = input.members();
    const int n = pieces.size();
    // Each piece's global end forces side by side, then summed on this
    // thread in the pieces' order: the same to the last bit whatever the
    // threads.
    std::vector<Extended>& forces = room.forces;
    std::vector<double>&sizes = room.sizes, &kinks = room.kinks;
    forces.assign(size_t(n) * 12, 0.0L);
    sizes.assign(bound ? size_t(n) * 12 : 0, 0.0);
    kinks.assign(kinked ? size_t(n) * 12 * samples : 0, 0.0);
    const int ranges = rangesFor(n, poolThreads());
    shareWithPool(ranges, [&](int range) {
        if (!isLoadingValid())
            return;
        for (int i = n * range / ranges; i < n * (range + 1) / ranges; ++i) {
            const AnalysisMember& m = *pieces[i];
            int idx[12];
            rowsOfPiece(rows, *m.nodeA, *m.nodeB, idx);
            Matrix12x12 full;
            computeMemberLocalStiffnessMatrix(pieces[i], &full);
            const MemberDeformation::Stiffness k(full);
            MemberDeformation::EndMovement a, b;
            MemberDeformation::endMovements(idx, F, x.data(), c, a, b);
            const MemberDeformation::Deformation d =
                MemberDeformation::deformationOf(m.axes, m.length, m.isMainPiece(), a, b);
            Extended f[12];
            MemberDeformation::forcesOf(k, d, f);
            MemberDeformation::toGlobal(m.axes, f, &forces[size_t(i) * 12]);
            if (bound) {
                double local[12];
                MemberDeformation::termSizes(k, d, local);
                for (int q = 0; q < 12; q += 3)
                    for (int j = 0; j < 3; ++j)
                        sizes[size_t(i) * 12 + q + j] = std::fabs(m.axes[0][j]) * local[q]
                                                        + std::fabs(m.axes[1][j]) * local[q + 1]
                                                        + std::fabs(m.axes[2][j]) * local[q + 2];
            }
            if (!kinked)
                continue;
            // What each sample's change of the positions makes of the
            // piece's forces at its joints, the movements held.
            const auto joints = AnalysisNode::jointsOf(*m.nodeA, *m.nodeB);
            for (int sample = 0; sample < samples; ++sample) {
                const MemberDeformation::AxesChange change =
                    positionSampleOf(*joints.first, *joints.second, m.axes, m.length, m.roll, sample);
                double local[12];
                MemberDeformation::changedForcesOf(k, m.axes, m.length, m.isMainPiece(), a, b, d, f, change, local,
                                                   &kinks[(size_t(i) * samples + size_t(sample)) * 12]);
            }
        }
    });
    if (!isLoadingValid())
        return false;
    std::vector<Extended>& sum = room.sum;
    std::vector<double>& size = room.size;
    std::vector<int>& terms = room.terms;
    sum.assign(size_t(F), 0.0L);
    size.assign(bound ? size_t(F) : 0, 0.0);
    terms.assign(bound ? size_t(F) : 0, 0);
    if (kinked)
        kinked->fill(0.0, samples * F);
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
            if (kinked)
                for (int sample = 0; sample < samples; ++sample)
                    (*kinked)[sample * F + idx[j]] -= kinks[(size_t(i) * samples + size_t(sample)) * 12 + size_t(j)];
        }
    }
    r->fill(0.0, F + R);
    if (bound)
        bound->fill(0.0, F + R);
    for (int row = 0; row < F; ++row) {
        (*r)[row] = double(Extended(P[row]) - sum[size_t(row)]);
        if (bound)
            (*bound)[row] =
                extendedUnit * (termRoundings + terms[size_t(row)]) * (std::fabs(P[row]) + size[size_t(row)]);
    }
    return true;
}

void AnalysisModel::addTurnedLoads(const AnalysisLoadCase& loadCase, QVector<double>* kinked) const
{
    // A force or couple g at a node turns to g + ω × g.
    const auto add = [&](const AnalysisNode& node, const Vector6& g, int sample, const Extended* w) {
        for (int d = 0; d < 6; ++d) {
            const int row = rows[6 * node.number + d];
            const int q = d - d % 3, i = d % 3;
            if (row < F)
                (*kinked)[sample * F + row] +=
                    double(w[(i + 1) % 3] * g[q + (i + 2) % 3] - w[(i + 2) % 3] * g[q + (i + 1) % 3]);
        }
    };
    const auto turnEnds = [&](const AnalysisSourceMember& m, const Vector6& e1, const Vector6& e2,
                              const AnalysisNode* at) {
        for (int sample = 0; sample < samples; ++sample) {
            const MemberDeformation::AxesChange change = positionSampleOf(
                *m.nodeA->analysisNode, *m.nodeB->analysisNode, m.axes, m.length, m.roll, sample);
            if (at) {
                add(*at, e1, sample, change.w);
                continue;
            }
            add(*m.innerNodeA, toGlobal(m.axes, e1), sample, change.w);
            add(*m.innerNodeB, toGlobal(m.axes, e2), sample, change.w);
        }
    };
    Vector6 e1, e2;
    for (const QSharedPointer<AnalysisSourcePointLoad>& p : loadCase.pointLoads) {
        if (!p->inMemberAxes)
            continue;
        if (p->analysisLoad->isOnNode()) {
            const auto& load = static_cast<const AnalysisNodeLoad&>(*p->analysisLoad);
            turnEnds(*p->member, load.force, load.force, load.node.data());
        } else {
            const auto& load = static_cast<const AnalysisPointLoad&>(*p->analysisLoad);
            load.localEndForces(load.member->length, &e1, &e2);
            turnEnds(*load.member, e1, e2, nullptr);
        }
    }
    for (const QSharedPointer<AnalysisSourceTrapezoidLoad>& q : loadCase.trapezoidLoads)
        if (q->inMemberAxes) {
            q->analysisLoad->localEndForces(q->member->length, &e1, &e2);
            turnEnds(*q->member, e1, e2, nullptr);
        }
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
// - the correction c measures the error of x, signed: a member's forces
//   from its deformation hold the error that reaches them, and the two
//   ends' errors cancel in a short member as they do in its force. While
//   the refinement contracts, which it does wherever the factors hold any
//   digit, x + c is nearer than x, so c is at least the error of x + c;
// - below it lies the floor, what no correction can see past: the data's
//   own rounding, which a change of the data in its last digit could make,
//   and the residual's own rounding. The positions' rounding is carried
//   through the solution, signed, as a change of the stored positions does
//   it: each sample moves every node (positionSampleOf), each piece's end
//   forces change with its axes and length while the movements are held
//   (the kink's force at each joint), and that load is solved for the
//   structure's answer, which each value's change takes with the piece's
//   own (compileResultsForFirstOrderLoadCase): a stiff piece turned across
//   a large movement takes most of its force back, as it does. A stored
//   coordinate is within half a unit of its last place of the one the
//   model means, its rounding as likely anywhere within: a spread of 0.29
//   units. A sample moves it by 1, 2 or 3 units, the count and the sign
//   drawn apart: a spread of 2.16 units, 7.5 times that. A value whose
//   change is a sum of many, drawn alike in the data and in the samples,
//   then stands above the largest of four samples with odds of 1 in 3000;
//   and one whose change is the difference of two (a short piece's ends)
//   is met at a unit at least in each sample but one in six, where the
//   data moves it by a unit at the most.
//   The other parts of the floor are bounded row by row (`bound`): the
//   rounding of forming the loads from their values and the cases' factors
//   (loadVectorOf), as a load in its own right, and the rounding of the
//   residual's sum. What such a load w makes of a value v = a·K⁻¹·w is at
//   most Σ|a_i|·w_i, with signs chosen against it; it is sampled as
//   condition estimators sample |K⁻¹|·w, by solving for w with signs in the
//   same samples, a node's rows taking the sample's pattern and other
//   nodes' rows signs drawn apart, so that they cancel in all four at once
//   only by chance, one in sixteen for two rows alike. The largest of the
//   four samples is taken. The floor is solved in the same pass as c;
// - the rounding of each value's own arithmetic is added where the value
//   is formed (MemberDeformation).
// A value is judged against c's share, the floor's and its arithmetic's.
// Where no value lies between its floor and that error, every judgement is
// what a second pass would give: that pass's correction, the error of
// x + c, is at most c while the refinement contracts, so a value above
// its error now stays above it, and one within its floor stays within. Only
// a case where some value lies between (compileResultsForFirstOrderLoadCase
// tells) is solved again (refineAgain), and its new correction kept as c's
// next and taken as its error.
bool AnalysisModel::refineSolutions(const QList<QSharedPointer<AnalysisLoadCase>>& loadCases)
{
    const int columns = firstPassColumns, together = vectorsPerPass / columns;
    // Column v of a block, as a vector of all the rows with the held ones 0.
    const auto column = [this](const std::vector<double>& block, int v, double* to) {
        std::copy_n(block.begin() + ptrdiff_t(v) * F, F, to);
        std::fill(to + F, to + F + R, 0.0);
    };
    const int nodes = rows.size() / 6;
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
        std::vector<double>& block = room.block;
        block.assign(size_t(n) * columns * size_t(F), 0.0);
        QVector<double>&r = room.r, &bound = room.bound, &kinked = room.kinked, &P = room.P, &formed = room.formed;
        for (int j = 0; j < n; ++j) {
            const QSharedPointer<AnalysisLoadCase>& loadCase = chunk[j];
            if (!isLoadingWanted()
                || !residualOf(loadVectors.value(loadCase), displacementVectors.value(loadCase), nullptr, &r, &bound,
                               &kinked))
                return false;
            addTurnedLoads(*loadCase, &kinked);
            loadVectorOf(*loadCase, &P, &formed, &room.loads);
            double* to = block.data() + size_t(j) * columns * size_t(F);
            std::copy_n(r.cbegin(), F, to);
            for (int node = 0; node < nodes; ++node)
                for (int k = 0; k < 6; ++k) {
                    const int row = rows[6 * node + k];
                    if (row >= F)
                        continue;
                    for (int sample = 0; sample < samples; ++sample)
                        to[size_t(1 + sample) * F + row] =
                            kinked[sample * F + row] + signOf(sample, node, k) * (bound[row] + formed[row]);
                }
        }
        if (!solved(&block, n * columns))
            return false;
        for (int j = 0; j < n; ++j) {
            if (!isLoadingWanted())
                return false;
            QVector<double> c(keptLengths[Correction] * (F + R)), floor(keptLengths[Floor] * (F + R));
            column(block, j * columns, c.data());
            for (int sample = 0; sample < samples; ++sample)
                column(block, j * columns + 1 + sample, floor.data() + sample * (F + R));
            correctionVectors.insert(chunk[j], c);
            nextCorrectionVectors.insert(chunk[j], c);
            floorVectors.insert(chunk[j], floor);
        }
    }
    return true;
}

bool AnalysisModel::refineAgain(const QList<QSharedPointer<AnalysisLoadCase>>& loadCases)
{
    for (int at = 0; at < loadCases.size(); at += vectorsPerPass) {
        const int n = std::min(vectorsPerPass, loadCases.size() - at);
        std::vector<double>& block = room.block;
        block.assign(size_t(n) * size_t(F), 0.0);
        QVector<double>& r = room.r;
        for (int j = 0; j < n; ++j) {
            const QSharedPointer<AnalysisLoadCase>& loadCase = loadCases[at + j];
            if (!isLoadingWanted()
                || !residualOf(loadVectors.value(loadCase), displacementVectors.value(loadCase),
                               correctionVectors.value(loadCase).constData(), &r, nullptr, nullptr))
                return false;
            std::copy_n(r.cbegin(), F, block.begin() + ptrdiff_t(j) * F);
        }
        if (!solved(&block, n))
            return false;
        for (int j = 0; j < n; ++j) {
            QVector<double> next(keptLengths[NextCorrection] * (F + R), 0.0);
            std::copy_n(block.begin() + ptrdiff_t(j) * F, F, next.begin());
            // The first pass kept the correction as its next one too: the
            // next one replaced first, the correction grows in its own block.
            nextCorrectionVectors.insert(loadCases[at + j], next);
            QVector<double>& c = correctionVectors[loadCases[at + j]];
            for (int row = 0; row < F; ++row)
                c[row] += next[row];
        }
    }
    return true;
}

bool AnalysisModel::solved(std::vector<double>* block, int count) const
{
    const BandedSystem::Outcome outcome =
        stiffness.solve(block->data(), count, size_t(F), [this] { return isLoadingValid(); });
    if (outcome.status == BandedSystem::Singular)
        throw ExceptionAnalysisFault(QStringLiteral("Ill-conditioning involving node"), nodeOfRow(outcome.row));
    return outcome.status == BandedSystem::Completed;
}
