// The refinement of the solutions and the residual it is measured by.
#include "AnalysisModel.h"

#include "AnalysisFaults.h"
#include "AnalysisLoadCase.h"
#include "AnalysisMember.h"
#include "AnalysisResultCase.h"
#include "MemberDeformation.h"
#include "Node.h"
#include "PoolWork.h"


#include <algorithm>
#include <cfloat>

using MemberDeformation::Extended;

void AnalysisModel::rowsOfPiece(const QVector<int>& rows, const AnalysisNode& a, const AnalysisNode& b, int idx[12])
{
    for (int d = 0; d < 6; ++d) {
        idx[d] = rows[6 * a.number + d];
        idx[6 + d] = rows[6 * b.number + d];
    }
}

MemberDeformation::Deformation AnalysisModel::deformationOf(const Matrix3x3& axes, double L, bool beam,
                                                            const int idx[12], int F, const double* x, const double* c)
{
    MemberDeformation::EndMovement a, b;
    MemberDeformation::endMovement(idx, F, x, c, a);
    MemberDeformation::endMovement(idx + 6, F, x, c, b);
    return MemberDeformation::deformationOf(axes, L, beam, a, b);
}

namespace {

constexpr double extendedUnit = LDBL_EPSILON / 2.0;
constexpr int samples = AnalysisResultCase::EndErrors::samples;
// Each term of a residual's row, a piece's global end force, is formed
// within 19 extended roundings of its size (MemberDeformation) and 3 more
// turning it to global axes; the difference from P adds 1, and the row's
// sum one a term.
constexpr double termRoundings = 19.0 + 3.0 + 1.0;
// A piece's length within the axes' turn changes each of its stiffnesses,
// which go as L⁻¹ to L⁻³, by at most 3 times it.
constexpr double lengthPowers = 3.0;
// Vectors solved in one pass over the factors, so that the block stays a
// small part of what the band holds.
constexpr int vectorsPerPass = BandedSystem::vectorsPerPass;

// The sign of freedom k of a node in sample s of the floor. Each node's
// translations, and its turns, take between them one of the four sign
// patterns of three up to their sign in each sample; each node's triple
// takes a sign of its own, of no pattern and drawn apart for each sample.
double signOf(int sample, int node, int k)
{
    static const double triples[samples][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    quint64 h = ((quint64(node) * 2 + quint64(k / 3)) * samples + quint64(sample) + 1) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return (h >> 63 ? 1.0 : -1.0) * triples[sample][k % 3];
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
    std::vector<Extended>& forces = room.forces;
    std::vector<double>&sizes = room.sizes, &kinks = room.kinks;
    forces.assign(size_t(n) * 12, 0.0L);
    sizes.assign(bound ? size_t(n) * 12 : 0, 0.0);
    kinks.assign(bound ? size_t(n) * 12 : 0, 0.0);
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
            const MemberDeformation::Deformation d = deformationOf(m.axes, m.length, m.isMainPiece(), idx, F, x.data(), c);
            Extended f[12];
            MemberDeformation::forcesOf(k, d, f);
            MemberDeformation::toGlobal(m.axes, f, &forces[size_t(i) * 12]);
            if (!bound)
                continue;
            double local[12], moved[12], turned[12];
            MemberDeformation::termSizes(k, d, local, moved, turned);
            // The positions' rounding turns the piece's axes by θ, R into
            // (1 + Ω)R, and changes its stiffness by 3θ: Rᵀk·R·u changes by
            // Rᵀ(k·Ωu − Ω·f) and the stiffness's share. Each end's force
            // and couple turn by θ, and the turned deformation reaches every
            // force through every stiffness (termSizes): in any global
            // component, at most θ·(‖f‖ + 3·‖Σ|k||d|‖ + ‖turned‖) of the
            // triple, the axes' columns being of unit length.
            const double turn = MemberDeformation::axesTurn(m.nodeA->position, m.nodeB->position, m.length);
            for (int q = 0; q < 12; q += 3) {
                double f2 = 0.0, moved2 = 0.0, turned2 = 0.0;
                for (int l = 0; l < 3; ++l) {
                    f2 += double(f[q + l] * f[q + l]);
                    moved2 += moved[q + l] * moved[q + l];
                    turned2 += turned[q + l] * turned[q + l];
                }
                const double pushed = std::sqrt(f2) + lengthPowers * std::sqrt(moved2) + std::sqrt(turned2);
                for (int j = 0; j < 3; ++j) {
                    sizes[size_t(i) * 12 + q + j] = std::fabs(m.axes[0][j]) * local[q]
                                                    + std::fabs(m.axes[1][j]) * local[q + 1]
                                                    + std::fabs(m.axes[2][j]) * local[q + 2];
                    kinks[size_t(i) * 12 + q + j] = turn * pushed;
                }
            }
        }
    });
    if (!isLoadingValid())
        return false;
    std::vector<Extended>& sum = room.sum;
    std::vector<double>&size = room.size, &kink = room.kink;
    std::vector<int>& terms = room.terms;
    sum.assign(size_t(F), 0.0L);
    size.assign(bound ? size_t(F) : 0, 0.0);
    kink.assign(bound ? size_t(F) : 0, 0.0);
    terms.assign(bound ? size_t(F) : 0, 0);
    for (int i = 0; i < n; ++i) {
        int idx[12];
        rowsOfPiece(rows, *pieces[i]->nodeA, *pieces[i]->nodeB, idx);
        for (int j = 0; j < 12; ++j) {
            if (idx[j] >= F)
                continue;
            sum[size_t(idx[j])] += forces[size_t(i) * 12 + j];
            if (bound) {
                size[size_t(idx[j])] += sizes[size_t(i) * 12 + j];
                kink[size_t(idx[j])] += kinks[size_t(i) * 12 + j];
                ++terms[size_t(idx[j])];
            }
        }
    }
    r->fill(0.0, F + R);
    if (bound)
        bound->fill(0.0, F + R);
    for (int row = 0; row < F; ++row) {
        (*r)[row] = double(Extended(P[row]) - sum[size_t(row)]);
        if (bound)
            (*bound)[row] = extendedUnit * (termRoundings + terms[size_t(row)]) * (std::fabs(P[row]) + size[size_t(row)])
                            + kink[size_t(row)];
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
// - the correction c measures the error of x, signed: a member's forces
//   from its deformation hold the error that reaches them, and the two
//   ends' errors cancel in a short member as they do in its force. While
//   the refinement contracts, which it does wherever the factors hold any
//   digit, x + c is nearer than x, so c is at least the error of x + c;
// - below it lies the floor, what no correction can see past: the data's
//   own rounding, which a change of the data in its last digit could make,
//   and the residual's own rounding. Each row's is bounded (`bound`): the
//   kink that the positions' rounding puts between members, times the
//   forces they carry, pushed across; the rounding of forming the loads
//   from their values and the cases' factors (loadVectorOf), as a load in
//   its own right; and the rounding of the residual's sum. What such a load
//   w makes of a value v = a·K⁻¹·w is at most Σ|a_i|·w_i, with signs
//   chosen against it. It is sampled as condition estimators sample
//   |K⁻¹|·w, by solving for w with signs, and the largest of four samples
//   taken: in each, a node's three translations (or turns) take one of the
//   four patterns of three signs up to their sign, so that a value drawn
//   from one node's rows, a member's force from the kink at its joint, meets
//   its worst case exactly in one of them; rows of other nodes take signs
//   drawn apart in each sample, so that they cancel in all four at once
//   only by chance, one in sixteen for two rows alike. The floor is solved
//   in the same pass as c;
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
        QVector<double>&r = room.r, &bound = room.bound, &P = room.P, &formed = room.formed;
        for (int j = 0; j < n; ++j) {
            const QSharedPointer<AnalysisLoadCase>& loadCase = chunk[j];
            if (!isLoadingWanted()
                || !residualOf(loadVectors.value(loadCase), displacementVectors.value(loadCase), nullptr, &r, &bound))
                return false;
            loadVectorOf(*loadCase, &P, &formed, &room.loads);
            double* to = block.data() + size_t(j) * columns * size_t(F);
            std::copy_n(r.cbegin(), F, to);
            for (int node = 0; node < nodes; ++node)
                for (int k = 0; k < 6; ++k) {
                    const int row = rows[6 * node + k];
                    if (row >= F)
                        continue;
                    for (int sample = 0; sample < samples; ++sample)
                        to[size_t(1 + sample) * F + row] = signOf(sample, node, k) * (bound[row] + formed[row]);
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
                               correctionVectors.value(loadCase).constData(), &r, nullptr))
                return false;
            std::copy_n(r.cbegin(), F, block.begin() + ptrdiff_t(j) * F);
        }
        if (!solved(&block, n))
            return false;
        for (int j = 0; j < n; ++j) {
            QVector<double> next(keptLengths[NextCorrection] * (F + R), 0.0);
            std::copy_n(block.begin() + ptrdiff_t(j) * F, F, next.begin());
            QVector<double>& c = correctionVectors[loadCases[at + j]];
            for (int row = 0; row < F; ++row)
                c[row] += next[row];
            nextCorrectionVectors.insert(loadCases[at + j], next);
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
