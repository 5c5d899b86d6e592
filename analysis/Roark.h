#pragma once

// Fixed-ended prismatic beam formulas from Roark's tables (case numbers of
// table III). Sign convention inside: the load W (or w) acts towards −y, the
// couple M0 is positive counter-clockwise, deflection y and the reaction at
// end A are positive towards +y, and the moment M is positive when it sags.
// x is measured from end A; L the span; E·I the bending stiffness.
namespace Roark {

// The reaction R_A and the moment M_A at end A (signed as M).
struct EndActions
{
    double RA, MA;
};
// And of III.36 the load's resultant W, its start a1 = a2 − c and the
// distance e from W to end B.
struct III_36Actions : EndActions
{
    double W, a1, e;
};

// III.32: concentrated force W at distance a from end A.
double III_32IntermediateDeflection(double x, double W, double a, double L, double E, double I);
void III_32IntermediateForce(double* V, double* M, double x, double W, double a, double L);
// Adds R_A, R_B to R and the magnitudes of the end moments to M.
void III_32AccumulateReactions(double W, double a, double L, double R[2], double M[2]);
EndActions III_32EndActions(double W, double a, double L);

// III.37: concentrated couple M0 at distance a from end A.
double III_37IntermediateDeflection(double x, double M0, double a, double L, double E, double I);
void III_37IntermediateForce(double* V, double* M, double x, double M0, double a, double L);
void III_37AccumulateReactions(double M0, double a, double L, double R[2], double M[2]);
EndActions III_37EndActions(double M0, double a, double L);

// III.36: load rising linearly from 0 at a2 − c to w at a2.
double III_36IntermediateDeflection(double x, double w, double a2, double c, double L, double E, double I);
void III_36IntermediateForce(double* V, double* M, double x, double w, double a2, double c, double L);
// With swap the ends exchange places, for a load falling from w to 0
// evaluated from end B (a2 then being L − a1).
void III_36AccumulateReactions(double w, double a2, double c, double L, double R[2], double M[2], bool swap);
III_36Actions III_36ActionsOf(double w, double a2, double c, double L);

} // namespace Roark
