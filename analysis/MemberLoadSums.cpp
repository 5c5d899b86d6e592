#include "MemberLoadSums.h"

#include "AnalysisPointLoad.h"
#include "AnalysisTrapezoidLoad.h"
#include "Roark.h"
#include "StopChecks.h"

#include <algorithm>
#include <cmath>

namespace {

// C(p, j) for p up to 5.
const double binomial[6][6] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}, {1, 5, 10, 10, 5, 1}};

// Σ w·(u + δ)^p from the moments M_j = Σ w·δ^j: Σ_j C(p, j)·u^(p − j)·M_j.
double shifted(const double M[6], double u, int p)
{
    double sum = 0.0, power = 1.0;
    for (int j = p; j >= 0; --j) {
        sum += binomial[p][j] * power * M[j];
        power *= u;
    }
    return sum;
}

// Steps of a binary search over n.
int stepsOver(size_t n)
{
    int steps = 1;
    for (; n > 0; n >>= 1)
        ++steps;
    return steps;
}

} // namespace

MemberLoadSums::MemberLoadSums(double L, double E, double Iz, double Iy,
                               const QVector<const AnalysisPointLoad*>& pointLoads,
                               const QVector<const AnalysisTrapezoidLoad*>& trapezoidLoads)
    : L(L), E(E), Iz(Iz), Iy(Iy)
{
    forms.reserve(size_t(pointLoads.size()) + 2 * size_t(trapezoidLoads.size()));
    terms.reserve(2 * size_t(trapezoidLoads.size()));
    for (const AnalysisPointLoad* p : pointLoads)
        addPointLoad(*p);
    for (const AnalysisTrapezoidLoad* q : trapezoidLoads)
        addTrapezoidLoad(*q);
    sumForms();
    buildTree();
}

MemberLoadSums::~MemberLoadSums()
{
    if (StopChecks::_testCounting.load(std::memory_order_relaxed))
        StopChecks::_testTally.fetch_add(work, std::memory_order_relaxed);
}

void MemberLoadSums::addPointLoad(const AnalysisPointLoad& p)
{
    const double a = p.position * L, b = L - a, L3 = L * L * L;
    const Vector6& P = p.force;
    Forms f;
    f.begins = a;
    // In each plane a force W (III.32) and a couple M0 (III.37), signed as
    // the load's own functions sign them.
    const auto bending = [&](int deflection, int shear, int moment, double W, double M0, double I) {
        const double EI6 = 6.0 * E * I;
        // W·b²·x²·((3a + b)·x − 3aL) / 6EIL³ left of the load, W·a²·xb²·((a + 3b)·xb − 3bL) / 6EIL³ right of it.
        f.left[deflection] += -3.0 * a * L * W * b * b / (EI6 * L3);
        f.left[deflection + 1] += W * b * b * (3.0 * a + b) / (EI6 * L3);
        f.right[deflection] += -3.0 * b * L * W * a * a / (EI6 * L3);
        f.right[deflection + 1] += W * a * a * (a + 3.0 * b) / (EI6 * L3);
        const Roark::EndActions w = Roark::III_32EndActions(W, a, L);
        f.left[shear] += w.RA;
        f.right[shear] += w.RA - W;
        f.left[moment] += w.MA;
        f.left[moment + 1] += w.RA;
        f.right[moment] += w.MA + W * a;
        f.right[moment + 1] += w.RA - W;
        // (3·MA·x² + RA·x³) / 6EI left, xb²·(3·(M0 + MA) + RA·(3L − xb)) / 6EI right.
        const Roark::EndActions m = Roark::III_37EndActions(M0, a, L);
        f.left[deflection] += 3.0 * m.MA / EI6;
        f.left[deflection + 1] += m.RA / EI6;
        f.right[deflection] += 3.0 * (M0 + m.MA + m.RA * L) / EI6;
        f.right[deflection + 1] += -m.RA / EI6;
        f.left[shear] += m.RA;
        f.right[shear] += m.RA;
        f.left[moment] += m.MA;
        f.left[moment + 1] += m.RA;
        f.right[moment] += m.MA + M0;
        f.right[moment + 1] += m.RA;
    };
    bending(DeflectionY, ShearY, MomentZ, -P[1], -P[5], Iz);
    bending(DeflectionZ, ShearZ, MomentY, -P[2], P[4], Iy);
    f.left[Axial] = -P[0] * b / L;
    f.right[Axial] = P[0] * a / L;
    f.left[Torsion] = P[3] * b / L;
    f.right[Torsion] = -P[3] * a / L;
    forms.push_back(f);
    ++work;
}

void MemberLoadSums::addTrapezoidLoad(const AnalysisTrapezoidLoad& q)
{
    const double a1 = q.start * L, a2 = q.end * L, c = a2 - a1;
    const Vector3& w1 = q.startIntensity;
    const Vector3& w2 = q.endIntensity;
    // The triangle rising to w2 at a2 (III.36 from end 1), and the one
    // falling from w1 at a1 (III.36 from end 2, in x' = L − x), which takes
    // its left form at a1 itself.
    Forms up, down;
    up.begins = a2;
    down.begins = std::nextafter(a1, HUGE_VAL);
    Term rising{true, a1, a2, a1, a2, {}};
    Term falling{false, a1, a2, down.begins, std::nextafter(a2, HUGE_VAL), {}};
    const auto bending = [&](int deflection, int shear, int moment, int component, double wUp, double wDown, double I) {
        const double EI6 = 6.0 * E * I;
        // (3·MA·x² + RA·x³) / 6EI left of the load; right of it
        // (RA·(3L·xb² − xb³) + 3·MA·xb² + W·(xb³ − 3e·xb²)) / 6EI; under it
        // the left form less W·s⁵ / 10c² / 6EI.
        const Roark::III_36Actions k = Roark::III_36ActionsOf(wUp, a2, c, L);
        up.left[deflection] += 3.0 * k.MA / EI6;
        up.left[deflection + 1] += k.RA / EI6;
        up.right[deflection] += 3.0 * (k.RA * L + k.MA - k.W * k.e) / EI6;
        up.right[deflection + 1] += (k.W - k.RA) / EI6;
        up.left[shear] += k.RA;
        up.right[shear] += k.RA - k.W;
        up.left[moment] += k.MA;
        up.left[moment + 1] += k.RA;
        up.right[moment] += k.MA + k.W * (k.a1 + 2.0 * c / 3.0);
        up.right[moment + 1] += k.RA - k.W;
        rising.w[component] = k.W / (c * c);
        // Mirrored: its form right of x' = a2' holds left of a1, in x; its
        // shear counts the other way, and M' = MA' + RA'·x', past a2' less
        // W'·(x' − a1' − 2c/3).
        const Roark::III_36Actions m = Roark::III_36ActionsOf(wDown, L - a1, c, L);
        down.right[deflection] += 3.0 * m.MA / EI6;
        down.right[deflection + 1] += m.RA / EI6;
        down.left[deflection] += 3.0 * (m.RA * L + m.MA - m.W * m.e) / EI6;
        down.left[deflection + 1] += (m.W - m.RA) / EI6;
        down.right[shear] -= m.RA;
        down.left[shear] -= m.RA - m.W;
        down.right[moment] += m.RA * L + m.MA;
        down.right[moment + 1] -= m.RA;
        down.left[moment] += m.MA + m.W * (m.a1 + 2.0 * c / 3.0) + (m.RA - m.W) * L;
        down.left[moment + 1] -= m.RA - m.W;
        falling.w[component] = m.W / (c * c);
    };
    bending(DeflectionY, ShearY, MomentZ, 1, -w2[1], -w1[1], Iz);
    bending(DeflectionZ, ShearZ, MomentY, 2, -w2[2], -w1[2], Iy);
    // Axially each triangle's share S at end 1, less what it has carried up
    // to x: all of its resultant F past it, F·s²/c² under it.
    const double F = w2[0] * c / 2.0, S = F * (L - (a1 + 2.0 * c / 3.0)) / L;
    up.left[Axial] = -S;
    up.right[Axial] = F - S;
    rising.w[0] = F / (c * c);
    const double a1m = L - a2, cm = (L - a1) - a1m;
    const double Fm = w1[0] * cm / 2.0, Sm = Fm * (L - (a1m + 2.0 * cm / 3.0)) / L;
    down.right[Axial] = Sm;
    down.left[Axial] = Sm - Fm;
    falling.w[0] = Fm / (cm * cm);
    forms.push_back(up);
    forms.push_back(down);
    terms.push_back(rising);
    terms.push_back(falling);
    work += 2;
}

void MemberLoadSums::sumForms()
{
    std::sort(forms.begin(), forms.end(), [this](const Forms& a, const Forms& b) {
        ++work;
        return a.begins < b.begins;
    });
    const size_t n = forms.size();
    begins.resize(n);
    leftFrom.assign((n + 1) * Slots, 0.0);
    rightTo.assign((n + 1) * Slots, 0.0);
    for (size_t k = 0; k < n; ++k) {
        begins[k] = forms[k].begins;
        for (int s = 0; s < Slots; ++s)
            rightTo[(k + 1) * Slots + s] = rightTo[k * Slots + s] + forms[k].right[s];
    }
    for (size_t k = n; k-- > 0;)
        for (int s = 0; s < Slots; ++s)
            leftFrom[k * Slots + s] = leftFrom[(k + 1) * Slots + s] + forms[k].left[s];
    work += static_cast<long long>(n);
    forms = std::vector<Forms>();
}

void MemberLoadSums::buildTree()
{
    if (terms.empty())
        return;
    breaks.reserve(2 * terms.size());
    for (const Term& term : terms) {
        breaks.push_back(term.from);
        breaks.push_back(term.to);
    }
    std::sort(breaks.begin(), breaks.end(), [this](double a, double b) {
        ++work;
        return a < b;
    });
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    // Piece i lies between breaks i − 1 and i: the first before them all,
    // the last after them all.
    const int pieces = int(breaks.size()) + 1;
    leaves = 1;
    while (leaves < pieces)
        leaves *= 2;
    nodeAt.assign(2 * size_t(leaves), -1);
    const auto place = [this](double at) {
        work += stepsOver(breaks.size());
        return int(std::lower_bound(breaks.begin(), breaks.end(), at) - breaks.begin());
    };
    // The term's moments about the end of node k, `height` above the leaves.
    const auto cover = [this](const Term& term, int k, int height) {
        ++work;
        if (nodeAt[size_t(k)] < 0) {
            // Its pieces lo to hi − 1 span from break lo − 1 to break hi − 1.
            const int lo = (k << height) - leaves, hi = lo + (1 << height);
            nodeAt[size_t(k)] = int(nodes.size());
            nodes.push_back(Node{breaks[size_t(lo - 1)], breaks[size_t(hi - 1)]});
        }
        Node& node = nodes[size_t(nodeAt[size_t(k)])];
        const double delta = term.rising ? node.from - term.start : term.end - node.to;
        double(*moments)[6] = term.rising ? node.rising : node.falling;
        for (int component = 0; component < 3; ++component) {
            double power = term.w[component];
            for (int j = 0; j < 6; ++j, power *= delta)
                moments[component][j] += power;
        }
    };
    for (const Term& term : terms) {
        // The pieces from the one that begins at `from` to the one that ends
        // at `to`, as the fewest nodes that hold them.
        int l = place(term.from) + 1 + leaves, r = place(term.to) + 1 + leaves;
        for (int height = 0; l < r; l >>= 1, r >>= 1, ++height) {
            if (l & 1)
                cover(term, l++, height);
            if (r & 1)
                cover(term, --r, height);
        }
    }
    terms = std::vector<Term>();
}

void MemberLoadSums::termsAt(double x, double rising[3][6], double falling[3][6]) const
{
    for (int component = 0; component < 3; ++component)
        std::fill_n(rising[component], 6, 0.0), std::fill_n(falling[component], 6, 0.0);
    if (nodes.empty())
        return;
    work += stepsOver(breaks.size());
    const int piece = int(std::upper_bound(breaks.begin(), breaks.end(), x) - breaks.begin());
    for (int k = piece + leaves; k >= 1; k >>= 1) {
        ++work;
        const int at = nodeAt[size_t(k)];
        if (at < 0)
            continue;
        const Node& node = nodes[size_t(at)];
        const double u = x - node.from, v = node.to - x;
        for (int component = 0; component < 3; ++component)
            for (const int p : {2, 3, 5}) {
                rising[component][p] += shifted(node.rising[component], u, p);
                falling[component][p] += shifted(node.falling[component], v, p);
            }
    }
}

void MemberLoadSums::accumulateDeflection(double t, Vector3* d) const
{
    const double x = t * L, xb = L - x;
    work += stepsOver(begins.size());
    const size_t k = size_t(std::upper_bound(begins.begin(), begins.end(), x) - begins.begin());
    const double* l = &leftFrom[k * Slots];
    const double* r = &rightTo[k * Slots];
    (*d)[1] += x * x * (l[DeflectionY] + l[DeflectionY + 1] * x) + xb * xb * (r[DeflectionY] + r[DeflectionY + 1] * xb);
    (*d)[2] += x * x * (l[DeflectionZ] + l[DeflectionZ + 1] * x) + xb * xb * (r[DeflectionZ] + r[DeflectionZ + 1] * xb);
    if (nodes.empty())
        return;
    double rising[3][6], falling[3][6];
    termsAt(x, rising, falling);
    (*d)[1] -= (rising[1][5] + falling[1][5]) / (60.0 * E * Iz);
    (*d)[2] -= (rising[2][5] + falling[2][5]) / (60.0 * E * Iy);
}

void MemberLoadSums::accumulateForce(double t, Vector6* f) const
{
    const double x = t * L;
    work += stepsOver(begins.size());
    const size_t k = size_t(std::upper_bound(begins.begin(), begins.end(), x) - begins.begin());
    double s[Slots];
    for (int slot = 0; slot < Slots; ++slot)
        s[slot] = leftFrom[k * Slots + size_t(slot)] + rightTo[k * Slots + size_t(slot)];
    (*f)[0] += s[Axial];
    (*f)[1] += s[ShearY];
    (*f)[2] += s[ShearZ];
    (*f)[3] += s[Torsion];
    (*f)[4] += s[MomentY] + s[MomentY + 1] * x;
    (*f)[5] += s[MomentZ] + s[MomentZ + 1] * x;
    if (nodes.empty())
        return;
    double rising[3][6], falling[3][6];
    termsAt(x, rising, falling);
    (*f)[0] += rising[0][2] - falling[0][2];
    (*f)[1] += falling[1][2] - rising[1][2];
    (*f)[2] += falling[2][2] - rising[2][2];
    (*f)[5] -= (rising[1][3] + falling[1][3]) / 3.0;
    (*f)[4] -= (rising[2][3] + falling[2][3]) / 3.0;
}
