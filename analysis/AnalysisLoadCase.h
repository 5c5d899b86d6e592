#pragma once

#include "ModelRefs.h"
#include "Vectors.h"

#include <QList>
#include <QMultiMap>
#include <QSharedPointer>

class AnalysisNPLoad;
class AnalysisSourceMember;
class AnalysisTrapezoidLoad;

// What the formulas of a load's parts along a member may leave of them (its
// share at each end, and its forces and moments along the span, Roark's
// cases), in units of rounding of the load's resultant, or of it times the
// member's length for a moment: III.36's terms, each within 8 roundings, add
// to at most 6·L², and its distances, each within 3 roundings of L, move
// them by 36 more; with the sums of a load's two triangles and of a
// point's cases, 96.
constexpr double loadFormulaRoundings = 96.0;

// A point or torque load of one pass in global axes, load factor applied:
// force (Fx, Fy, Fz, Mx, My, Mz).
class AnalysisSourcePointLoad
{
public:
    QSharedPointer<AnalysisSourceMember> member;
    double position = 0.0;
    Vector6 force = Vector6::zeroed();
    // What forming the force from the typed value and the cases' factors
    // may have left of each component, relative to it.
    double rounding = 0.0;
    // Given in its member's axes, which it follows; or towards a node.
    bool inMemberAxes = false, towardsNode = false;
    QSharedPointer<AnalysisNPLoad> analysisLoad;
    LoadRef load;
    LoadCaseRef loadCase;
};

// A trapezoid load of one pass: intensities (N/m) in global axes at its two
// positions, load factor applied.
class AnalysisSourceTrapezoidLoad
{
public:
    QSharedPointer<AnalysisSourceMember> member;
    double positionA = 0.0;
    double positionB = 1.0;
    Vector3 forceA;
    Vector3 forceB;
    double rounding = 0.0; // as a point load's
    // Given in its member's axes, which it follows.
    bool inMemberAxes = false;
    QSharedPointer<AnalysisTrapezoidLoad> analysisLoad;
    LoadRef load;
    LoadCaseRef loadCase;
};

// The loads of one load case, also per document member: point loads inside
// the span and every trapezoid load.
class AnalysisLoadCase
{
public:
    QList<QSharedPointer<AnalysisSourcePointLoad>> pointLoads;
    QList<QSharedPointer<AnalysisSourceTrapezoidLoad>> trapezoidLoads;
    QMultiMap<MemberRef, QSharedPointer<AnalysisSourcePointLoad>> memberPointLoads;
    QMultiMap<MemberRef, QSharedPointer<AnalysisSourceTrapezoidLoad>> memberTrapezoidLoads;
    LoadCaseRef loadCase;
    bool secondOrder = false;

    // A combination marked second order: solved, but given no results.
    bool isSecondOrder() const { return secondOrder; }
};
