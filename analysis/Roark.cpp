/*
 * Evaluates the fixed-ended beam cases III.32, III.36 and III.37. Each case first gets R_A and M_A
 * at end A, from the helpers or from the III_36 struct, and the deflection and force functions
 * build on those. Deflections use a form in x left of the load and a form in L − x to its right,
 * so each form is zero at its own end.
 */
#include "Roark.h"

namespace Roark {

namespace {

// R_A and M_A of case III.37.
inline double reactionIII_37(double M0, double a, double L)
{
    const double b = L - a;
    return -6.0 * M0 * a * b / (L * L * L);
}

inline double momentIII_37(double M0, double a, double L)
{
    return M0 * (4.0 * a * L - 3.0 * a * a - L * L) / (L * L);
}

// The partial linearly increasing load of case III.36: its resultant W, the
// distance e from W to end B, R_A and the end moments B·W/L (at A, signed) and
// C·W/L (magnitude at B).
struct III_36 : III_36Actions
{
    double MB;

    III_36(double w, double a2, double c, double L)
    {
        W = w * c / 2.0;
        a1 = a2 - c;
        // a1 + 2c/3 is the centroid of a load rising from a1 to a2, so e is the resultant's lever
        // arm about end B.
        e = L - (a1 + 2.0 * c / 3.0);
        const double c2 = c * c, c3 = c2 * c, e2 = e * e, e3 = e2 * e;
        const double A = c2 * a2 / (3.0 * L) + 3.0 * e2 - c2 / 6.0 - 17.0 * c3 / (135.0 * L) - 2.0 * e3 / L;
        const double B = c2 / 9.0 + e3 / L + 51.0 * c3 / (810.0 * L) - c2 * a2 / (6.0 * L) - e2;
        const double C = e * L + e3 / L + c2 / 18.0 + 51.0 * c3 / (810.0 * L) - c2 * a2 / (6.0 * L) - 2.0 * e2;
        RA = A * W / (L * L);
        MA = B * W / L;
        MB = C * W / L;
    }
};

} // namespace

EndActions III_32EndActions(double W, double a, double L)
{
    const double b = L - a;
    // For W = 1, a = 1 and L = 4: b = 3, R_A = 9·6/64 = 0.84375 and M_A = −9/16 = −0.5625, a
    // hogging moment.
    return {W * b * b * (3.0 * a + b) / (L * L * L), -W * a * b * b / (L * L)};
}

EndActions III_37EndActions(double M0, double a, double L)
{
    return {reactionIII_37(M0, a, L), momentIII_37(M0, a, L)};
}

III_36Actions III_36ActionsOf(double w, double a2, double c, double L)
{
    // Returning the derived struct slices it to III_36Actions, so MB is left out.
    return III_36(w, a2, c, L);
}

double III_32IntermediateDeflection(double x, double W, double a, double L, double E, double I)
{
    const double b = L - a;
    const double L3 = L * L * L;
    // Left of the load the form is a cubic in x. From a on it is the same form in L − x with a and
    // b exchanged, as seen from end B.
    if (x < a)
        return W * b * b * x * x * ((3.0 * a + b) * x - 3.0 * a * L) / (6.0 * E * I * L3);
    const double xb = L - x;
    return W * a * a * xb * xb * ((a + 3.0 * b) * xb - 3.0 * b * L) / (6.0 * E * I * L3);
}

void III_32IntermediateForce(double* V, double* M, double x, double W, double a, double L)
{
    const EndActions ends = III_32EndActions(W, a, L);
    const double RA = ends.RA, MA = ends.MA;
    // Past the load the shear drops by W, and the moment drops by W times the distance from the
    // load.
    if (x < a) {
        *V = RA;
        *M = MA + RA * x;
    } else {
        *V = RA - W;
        *M = MA + RA * x - W * (x - a);
    }
}

void III_32AccumulateReactions(double W, double a, double L, double R[2], double M[2])
{
    const double b = L - a;
    const double L2 = L * L, L3 = L2 * L;
    R[0] += W * b * b * (3.0 * a + b) / L3;
    R[1] += W * a * a * (a + 3.0 * b) / L3;
    M[0] += W * a * b * b / L2;
    M[1] += W * a * a * b / L2;
}

double III_37IntermediateDeflection(double x, double M0, double a, double L, double E, double I)
{
    const double RA = reactionIII_37(M0, a, L);
    const double MA = momentIII_37(M0, a, L);
    if (x < a)
        return (3.0 * MA * x * x + RA * x * x * x) / (6.0 * E * I);
    const double xb = L - x;
    return xb * xb * (3.0 * (M0 + MA) + RA * (2.0 * L + x)) / (6.0 * E * I);
}

void III_37IntermediateForce(double* V, double* M, double x, double M0, double a, double L)
{
    // V is R_A along the whole span, because a couple changes only the moment, which jumps by M0
    // at x = a.
    const double RA = reactionIII_37(M0, a, L);
    const double MA = momentIII_37(M0, a, L);
    *V = RA;
    *M = MA + RA * x + (x < a ? 0.0 : M0);
}

void III_37AccumulateReactions(double M0, double a, double L, double R[2], double M[2])
{
    const double RA = reactionIII_37(M0, a, L);
    const double L2 = L * L;
    R[0] += RA;
    // A couple adds no net force, so R_B is −R_A.
    R[1] -= RA;
    M[0] += M0 * (L2 - 4.0 * a * L + 3.0 * a * a) / L2;
    M[1] += M0 * (2.0 * a * L - 3.0 * a * a) / L2;
}

double III_36IntermediateDeflection(double x, double w, double a2, double c, double L, double E, double I)
{
    const III_36 k(w, a2, c, L);
    if (x < k.a1)
        return (3.0 * k.MA * x * x + k.RA * x * x * x) / (6.0 * E * I);
    // Under the load the cubic loses W·s⁵/(10c²), where s is the distance into the rising load.
    if (x < a2) {
        const double s = x - k.a1;
        return (3.0 * k.MA * x * x + k.RA * x * x * x - k.W * s * s * s * s * s / (10.0 * c * c)) / (6.0 * E * I);
    }
    const double xb = L - x;
    // d is the distance past the resultant, which lies e short of B.
    const double d = x - L + k.e;
    return (k.RA * (2.0 * L * L * L - 3.0 * L * L * x + x * x * x) + 3.0 * k.MA * xb * xb
            + k.W * (k.e * k.e * k.e + 3.0 * k.e * k.e * (x - L) - d * d * d))
        / (6.0 * E * I);
}

void III_36IntermediateForce(double* V, double* M, double x, double w, double a2, double c, double L)
{
    const III_36 k(w, a2, c, L);
    *V = k.RA;
    *M = k.RA * x + k.MA;
    if (x >= a2) {
        *V -= k.W;
        *M -= k.W * (x - k.a1 - 2.0 * c / 3.0);
    } else if (x >= k.a1) {
        // The load up to s is w·s²/(2c) = W·s²/c², since w = 2W/c. Its moment about x is
        // W·s³/(3c²).
        const double s = x - k.a1;
        *V -= k.W * s * s / (c * c);
        *M -= k.W * s * s * s / (3.0 * c * c);
    }
}

void III_36AccumulateReactions(double w, double a2, double c, double L, double R[2], double M[2], bool swap)
{
    const III_36 k(w, a2, c, L);
    // i indexes the end the formula calls A; with swap that is end B, and the rest of W, W − R_A,
    // goes to the other end.
    const int i = swap ? 1 : 0;
    const int j = 1 - i;
    R[i] += k.RA;
    R[j] += k.W - k.RA;
    // M_A comes signed and is negated here, while MB is already held as the magnitude at B.
    M[i] -= k.MA;
    M[j] += k.MB;
}

} // namespace Roark
