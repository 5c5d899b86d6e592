// The refinement of the solutions and the residual it is measured by.
#include "AnalysisModel.h"

#include "AnalysisFaults.h"
#include "AnalysisLoadCase.h"
#include "AnalysisMember.h"
#include "MemberDeformation.h"
#include "Node.h"
#include "PoolWork.h"

#include <QThreadPool>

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
