#pragma once

#include "Vectors.h"

// A piece's end forces from its deformation: its end movements less a
// rigid-body movement, which the piece's stiffness turns into nothing. A
// piece that moves far while hardly deforming (a short piece at a
// cantilever's tip, a stiff link, a member high on a mast) keeps neither its
// forces nor their rounding tied to how far it moves, as k·u over the whole
// movement would.
//
// Movements come in extended precision: the solution x and its last
// correction c read together hold what double precision cannot of a very
// short, stiff piece's deformation.
namespace MemberDeformation {

typedef long double Extended;

// Global movements of one end: u (3), then θ (3).
typedef Extended EndMovement[6];

// The deformation d of a piece in its axes, and, for each d_c, the size that
// the rounding of its forming is a share of: the turned differences and, for
// the bending ones, the ends' turns, which rounded axes leave a share of.
struct Deformation
{
    Extended d[12];
    double size[12];
};

// The movements of a piece's two ends, six freedoms each, at the given
// rows, x + c (c may be null); rows from `free` on are held and do not move.
void endMovements(const int rows[12], int free, const double* x, const double* c, EndMovement a, EndMovement b);

// A beam piece (bending with its chord) or a stub of zero length (springs
// joining like freedoms) of length L between ends a and b.
Deformation deformationOf(const Matrix3x3& axes, double L, bool beam, const EndMovement a, const EndMovement b);

// A piece's stiffness k by its entries other than 0, each row's in column
// order: a freedom of a piece is joined to few others, and the products
// below walk those alone, summing in the order the whole rows would, so
// that they give the same to the last bit.
struct Stiffness
{
    explicit Stiffness(const Matrix12x12& k);
    int count[12];
    int column[12][12];
    double value[12][12];
};

// f = k·d, in extended precision.
void forcesOf(const Stiffness& k, const Deformation& d, Extended f[12]);

// The same for errors of the movements, in double and without sizes: f[v]
// = k·d[v] for each of the `count` deformations, read k once for all.
void errorDeformationOf(const Matrix3x3& axes, double L, bool beam, const double a[6], const double b[6],
                        double d[12]);
void errorForcesOf(const Stiffness& k, int count, const double (*d)[12], double* const* f);

// The most that rounding leaves of each end force f = k·d formed in double
// axes and extended arithmetic (see the .cpp for the counts).
void arithmeticRounding(const Stiffness& k, const Deformation& d, double rounding[12]);

// The size of the terms of each end force, Σ_c |k_rc|·(|d_c| + size_c), of
// which the rounding of forming and summing them is a share.
void termSizes(const Stiffness& k, const Deformation& d, double sizes[12]);

// The angle within which the axes of a piece from position a to position b,
// L apart, hold the axes of the positions the model means: each coordinate is
// a double, known to half a unit in its last place, and the axes are worked
// out from them in double.
double axesTurn(const Vector3& a, const Vector3& b, double L);
// The share of that which is the axes' own arithmetic: what two sets of
// axes worked out from the same positions may each be turned by.
double axesArithmeticTurn();

// A small change of a member's axes and length: each axis e turned to
// e + ω × e, and L to L·(1 + stretch).
struct AxesChange
{
    Extended w[3];
    Extended stretch;
};

// What moving a member's ends by da and db does to its axes, to first
// order: x turns with the chord, and y and z roll about it by roll·δx, what
// the rule its axes follow makes of x's turn δx (AnalysisInput.cpp).
AxesChange axesChangeOf(const Matrix3x3& axes, double L, const Vector3& roll, const double da[3],
                        const double db[3]);

// What that change makes of a piece's end forces f = k·d, its ends'
// movements a and b held: in its axes δf = δk·d + k·δd, each stiffness
// going as a power of the length; and, where `global` is given, at its
// joints in global axes δg = ω × g + Rᵀ·δf triple by triple, g = Rᵀ·f.
// A stiff piece's δf is large where it turns across a large movement; the
// structure's answer to δg, solved for, takes most of it back.
void changedForcesOf(const Stiffness& k, const Matrix3x3& axes, double L, bool beam, const EndMovement a,
                     const EndMovement b, const Deformation& d, const Extended f[12], const AxesChange& change,
                     double local[12], double* global = nullptr);

// Turns member forces into global ones, twelve at a time.
void toGlobal(const Matrix3x3& axes, const Extended local[12], Extended global[12]);

} // namespace MemberDeformation
