#pragma once

#include "Vectors.h"

#include <QVector>

#include <vector>

class AnalysisPointLoad;
class AnalysisTrapezoidLoad;

// The loads along one member summed once, so that what they make at a
// position costs the logarithm of their number rather than their number.
//
// Each load's deflection and forces are polynomials on either side of its
// position, or of either end of a trapezoid load, as the fixed-ended beam's
// formulas give them: in x on the left, and on the right in x for the forces
// and in L − x for the deflection, which is then nil at either end as the
// formulas make it. The loads are sorted once by where their right form
// begins; the left forms are summed from the right end and the right forms
// from the left, and a position takes the two sums at its place. Under a
// trapezoid load the curves add a term in the distance from one end of the
// load, of the fifth degree at most. Those terms are kept in a segment tree
// over the places where they begin and end, each node holding the moments,
// about its own end, of the terms that cover it whole: every product summed
// is positive where the loads are, nothing is taken away, and no sum loses
// what a short, heavy load put into it.
class MemberLoadSums
{
public:
    // The member's length L, Young's modulus E and second moments Iz and Iy.
    MemberLoadSums(double L, double E, double Iz, double Iy, const QVector<const AnalysisPointLoad*>& pointLoads,
                   const QVector<const AnalysisTrapezoidLoad*>& trapezoidLoads);
    // Tells the tests' tally of work (StopChecks) the steps taken.
    ~MemberLoadSums();
    MemberLoadSums(const MemberLoadSums&) = delete;
    MemberLoadSums& operator=(const MemberLoadSums&) = delete;

    // What the loads add at fraction t, as their accumulate functions add
    // it: the deflection's y and z components, and the six forces, at a
    // point load's own position those after it.
    void accumulateDeflection(double t, Vector3* d) const;
    void accumulateForce(double t, Vector6* f) const;

private:
    // The coefficients of a form: the deflection in y and z of x², x³ on
    // the left and of (L − x)², (L − x)³ on the right; N, Vy, Vz and T
    // constants; My and Mz of 1 and x.
    enum Slot { DeflectionY = 0, DeflectionZ = 2, Axial = 4, ShearY, ShearZ, Torsion, MomentY, MomentZ = 10, Slots = 12 };
    struct Forms
    {
        double begins = 0.0; // the right form holds from x ≥ begins on
        double left[Slots] = {};
        double right[Slots] = {};
    };
    // The term under one end of a trapezoid load: w·s^p in each component
    // (axial, y, z), s = x − start where it rises, end − x where it falls,
    // for from ≤ x < to.
    struct Term
    {
        bool rising;
        double start, end, from, to;
        double w[3];
    };
    // A node's moments Σ w·δ^j (j = 0 to 5) of the terms covering it whole,
    // δ their distance at its end: at its start for rising terms, at its end
    // for falling ones.
    struct Node
    {
        double from, to;
        double rising[3][6] = {};
        double falling[3][6] = {};
    };

    void addPointLoad(const AnalysisPointLoad& p);
    void addTrapezoidLoad(const AnalysisTrapezoidLoad& q);
    void sumForms();
    void buildTree();
    // Σ w·s^p of each component's rising and falling terms at x, for the
    // powers 2, 3 and 5.
    void termsAt(double x, double rising[3][6], double falling[3][6]) const;

    const double L, E, Iz, Iy;
    std::vector<Forms> forms;
    std::vector<double> begins;   // sorted
    std::vector<double> leftFrom; // (n + 1) × Slots: the left forms of the loads from k on summed
    std::vector<double> rightTo;  // (n + 1) × Slots: the right forms of the loads before k summed
    std::vector<Term> terms;
    std::vector<double> breaks;   // sorted, where some term begins or ends
    int leaves = 0;               // of the tree, a power of 2 past the pieces between the breaks
    std::vector<int> nodeAt;      // per tree node, its place in nodes, −1 where no term covers it whole
    std::vector<Node> nodes;
    // Steps of work, told to the tests' tally as the sums go.
    mutable long long work = 0;
};
