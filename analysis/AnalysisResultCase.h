#pragma once

#include "ModelRefs.h"
#include "Vectors.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

#include <functional>


class AnalysisLoadCase;
class AnalysisSection;
class AnalysisPointLoad;
class AnalysisSourceMember;
class AnalysisSourceNode;
class AnalysisSourcePointLoad;
class AnalysisSourceTrapezoidLoad;
class AnalysisTrapezoidLoad;
class MemberStats;

// The first-order results of one load case, read-only once published.
// Positions along a member are fractions t from 0 (end 1) to 1 (end 2);
// member quantities are in member axes and read only the analysis copies, so
// any thread may query while the document is edited.
class AnalysisResultCase
{
public:
    struct MaximaScalar
    {
        double position = 0.0;
        double maximum = 0.0;
    };
    struct MaximaVector4
    {
        Vector4 positions;
        Vector4 maxima;
    };
    struct MaximaVector6
    {
        Vector6 positions = Vector6::zeroed();
        Vector6 maxima = Vector6::zeroed();
    };
    struct EnvelopeVector3
    {
        double position;
        Vector3 deflection;
    };
    struct EnvelopeVector6
    {
        double position;
        Vector6 force;
    };
    explicit AnalysisResultCase(const QSharedPointer<AnalysisLoadCase>& analysisLoadCase);

    LoadCaseRef loadCase;
    QList<QSharedPointer<AnalysisPointLoad>> pointLoads;
    QList<QSharedPointer<AnalysisTrapezoidLoad>> trapezoidLoads;
    QMultiMap<MemberRef, QSharedPointer<AnalysisSourcePointLoad>> memberPointLoads;
    QMultiMap<MemberRef, QSharedPointer<AnalysisSourceTrapezoidLoad>> memberTrapezoidLoads;
    QMap<MemberRef, QSharedPointer<AnalysisSourceMember>> sourceMembers;
    QMap<NodeRef, QSharedPointer<AnalysisSourceNode>> sourceNodes;
    QMap<NodeRef, Vector6> nodeDisplacements;
    QMap<NodeRef, Vector6> nodeReactions;
    // What the solution's error and rounding may leave of each reaction, and
    // of any node's movement.
    QMap<NodeRef, Vector6> reactionRounding;
    double displacementRounding = 0.0;
    QMap<MemberRef, MemberStats> memberStats;
    QSet<NodeRef> worstReactionNodes;
    QSet<NodeRef> worstDisplacementNodes;
    QSet<MemberRef> worstForceMembers;
    QSet<MemberRef> worstMomentMembers;
    QSet<MemberRef> worstStressMembers;
    QSet<MemberRef> worstDeflectionMembers;

    // A node or member that this case holds.
    bool contains(const VaroObjectRef& object) const;
    bool isSecondOrder() const;

    // Deflection relative to the chord between the displaced ends (x is 0).
    Vector3 deflectionAtPositionOnMember(const MemberRef& member, double t) const;
    Vector3 globalDisplacementAtPositionOnMember(const MemberRef& member, double t) const;
    // The same, given the deflection at t.
    Vector3 globalDisplacementGivenDeflection(const MemberRef& member, double t, const Vector3& deflection) const;
    // (N, Vy, Vz, T, My, Mz); bending moments positive when they sag.
    Vector6 forceAtPositionOnMember(const MemberRef& member, double t) const;
    // (|N|/A + |My|/Zy + |Mz|/Zz), negative when N is compressive.
    double stressAtPositionOnMember(const MemberRef& member, double t) const;
    static double stressGivenForcesOnMember(const QSharedPointer<AnalysisSourceMember>& member, const Vector6& forces);
    void accumulateDeflectionFromEndForces(const QSharedPointer<AnalysisSourceMember>& member, double t,
                                           Vector3* deflection) const;

    MaximaVector4 maximumDeflectionOnMember(const MemberRef& member) const;
    MaximaVector6 maximumForceOnMember(const MemberRef& member) const;
    MaximaScalar maximumStressOnMember(const MemberRef& member) const;
    MaximaScalar maximumDisplacementOnMember(const MemberRef& member) const;

    // What the solution's error and the arithmetic leave of a member's end
    // forces (see AnalysisModelRefinement.cpp): the forces that the
    // deformation of the solution's error, and of each sample of the floor,
    // make in the member, each signed, so that its two ends' errors cancel
    // where they cancel in its forces, a sample's with what its change of
    // the positions makes of the member's own; the rounding of the forces'
    // own arithmetic; and of each end's translation.
    struct EndErrors
    {
        static constexpr int samples = 4;
        Vector12 solution = Vector12::zeroed();
        Vector12 floor[samples] = {Vector12::zeroed(), Vector12::zeroed(), Vector12::zeroed(), Vector12::zeroed()};
        Vector12 arithmetic = Vector12::zeroed();
        double movement[2] = {0.0, 0.0};
    };
    struct MemberEnds;
    // A member's record from its end forces and their errors: what of an end
    // force is within its error is nil, and a part of the member (its axial
    // force, its torsion, its bending in either plane) that no load in its
    // span drives and whose end forces are nil is zero all along. Safe on
    // several threads at once; setMemberEnds keeps the records, ends[i] of
    // the member whose resultIndex is i. With `lower` and `below`, the record
    // by those errors too, the member's loads read once for both.
    void judgeMemberEnds(const QSharedPointer<AnalysisSourceMember>& member, const Vector12& endForces,
                         const EndErrors& errors, const EndErrors* lower, MemberEnds* ends, MemberEnds* below) const;
    void setMemberEnds(QVector<MemberEnds> ends);
    // The members' indices in the order of their keys: a map filled in that
    // order takes each entry at its end, without a search.
    static QVector<int> keyOrderOf(const QList<QSharedPointer<AnalysisSourceMember>>& members);
    // Keeps the members' sources, filled in their keys' order.
    void setSourceMembers(const QList<QSharedPointer<AnalysisSourceMember>>& members, const QVector<int>& keyOrder);
    // What error may leave of each statistic of the member (metres for the
    // movements, N, N·m and Pa for the rest): values closer than this are
    // equal, and a statistic no larger than this is nil.
    void roundingOfStatistics(const MemberRef& member, double* rounding) const;
    // Whether a statistic of the member is nil, as its statistics were
    // judged once (memberStatsOf): what shows, marks or scales it reads this.
    bool isNilOnMember(const MemberRef& member, int statistic) const;
    // Places the members' statistics, empty, in their keys' order, and gives
    // each one's place, that of members[i] at i: the statistics are found
    // into them, each by the thread that finds them, and no one reads them
    // until the case is done.
    QVector<MemberStats*> placeMemberStats(const QList<QSharedPointer<AnalysisSourceMember>>& members,
                                           const QVector<int>& keyOrder);
    // The queries along a member clear the forces and deflections that its
    // statistics judge nil, so every reader sees them as zero: marked in its
    // record before the record is kept.
    static void clearWhereNil(MemberEnds* ends, const MemberStats& stats, const AnalysisSection& section);

    // Statistics of one member, by its source and record as given, without
    // storing them: safe on several threads at once, and while another
    // fills the members' maps. With `below`, the member's record as errors
    // without the solution's part make it: `undecided` is set when a
    // statistic is nil by one and not by the other.
    MemberStats memberStatsOf(const QSharedPointer<AnalysisSourceMember>& member, const MemberEnds& ends,
                              const MemberEnds* below = nullptr, bool* undecided = nullptr) const;
    // The nodes' movements in the nodes' order; the supported nodes (by
    // their place in that order), their reactions and what error may leave
    // of those.
    struct NodeValues
    {
        QVector<Vector6> displacements;
        QVector<int> supported;
        QVector<Vector6> reactions, reactionErrors;
    };
    // The worst members and nodes of the case: of values closer than their
    // errors, the first in the given order, the model's. The members'
    // statistics and records as kept, and the nodes' values, in their order.
    void deriveWorstCases(const QList<QSharedPointer<AnalysisSourceMember>>& memberOrder,
                          const QList<QSharedPointer<AnalysisSourceNode>>& nodeOrder, const NodeValues& nodeValues,
                          const QVector<MemberStats*>& stats, const QVector<MemberEnds>& ends);
    // Runs work with the member's loads summed once where they are many, so
    // that each of its queries along the member costs the logarithm of their
    // number (MemberLoadSums): for the many places of a diagram.
    void alongMember(const MemberRef& member, const std::function<void()>& work) const;

    // Sample positions and points of interest of member diagrams; n equal
    // steps (n < 1 adds no grid).
    // Of positions closer than the tolerance the first stays, or `keep`
    // where it is one of them (the place of a largest value).
    static QVector<double> uniqueSortedPositions(const QVector<double>& sorted, double tolerance, double keep = -1.0);
    QVector<double> pointsOfInterestForDeflectionEnvelope(const MemberRef& member) const;
    QVector<double> pointsOfInterestForForceEnvelope(const MemberRef& member, int component) const;
    QVector<double> positionsForDeflectionEnvelope(const MemberRef& member, int n) const;
    QVector<double> positionsForForceEnvelope(const MemberRef& member, int n) const;
    QVector<EnvelopeVector3> deflectionEnvelopeForPositions(const MemberRef& member,
                                                            const QVector<double>& positions) const;
    QVector<EnvelopeVector6> forceEnvelopeForPositions(const MemberRef& member, const QVector<double>& positions) const;
    // The member's tolerance along its length: 1 / ((⌊L⌋ + 1)·1024).
    double positionToleranceOf(const MemberRef& member) const;

    // What the statistics follow, in the order of their records: the local
    // deflection's components and magnitude, the displacement's magnitude,
    // the six member forces and the combined stress, each as a magnitude.
    enum Statistic { DeflectionX, DeflectionY, DeflectionZ, DeflectionMagnitude, DisplacementMagnitude, Force0,
                     Stress = Force0 + 6, NumberOfStatistics };
    // Statistics worked out together: the deflections (0 to 3), the
    // displacement (4, from the same deflection) and the forces with the stress (5 to 11).
    enum StatisticGroup { Deflections = 1, Displacements = 2, Forces = 4, AllStatistics = 7 };

    // What a member's end forces and the case's rounding make of it.
    struct MemberEnds
    {
        Vector12 forces = Vector12::zeroed();
        // What error may leave of each force component along the member
        // and of its deflection in local y and z.
        Vector6 forceRounding = Vector6::zeroed();
        double deflectionRounding[3] = {0.0, 0.0, 0.0};
        // Of the stress, of the deflection's magnitude and of the movement
        // along the member; of its ends' translations, which the movement
        // takes its shares of.
        double stressRounding = 0.0, magnitudeRounding = 0.0, displacementRounding = 0.0, movementRounding = 0.0;
        // The statistics (bits 1 << Statistic) that are zero all along, which
        // the queries clear.
        int cleared = 0;
        void clear(Vector3* deflection) const;
        void clear(Vector6* force) const;
    };

    // The member's record, null when the case does not hold it.
    const MemberEnds* endsOf(const MemberRef& member) const;
    // The member's source, as a focus on it holds it or else the case.
    const QSharedPointer<AnalysisSourceMember>& sourceMemberOf(const MemberRef& member) const;

private:
    // What error may leave of each statistic of a member, by its record.
    static void roundingOf(const MemberEnds& e, double* rounding);
    // Marks the statistics whose largest values found are no larger than
    // their error nil, and gives them 0 at the start; with `below`, as
    // memberStatsOf.
    void judgeStatistics(const QSharedPointer<AnalysisSourceMember>& source, const MemberEnds& ends,
                         const double* largest, MemberStats* stats, const MemberEnds* below = nullptr,
                         bool* undecided = nullptr) const;
    // The errors of the stress, the deflection's magnitude and the
    // displacement's, from those of their parts that are not nil.
    static void composeRoundings(MemberEnds* e, int nil, const AnalysisSection& section);

    // Each at its member's resultIndex.
    QVector<MemberEnds> memberEnds;
};

class MemberStats
{
public:
    QVector<double> points;
    QVector<QPair<double, double>> segments;
    AnalysisResultCase::MaximaVector4 deflection;
    AnalysisResultCase::MaximaScalar displacement;
    AnalysisResultCase::MaximaVector6 force;
    AnalysisResultCase::MaximaScalar stress;
    // The statistics (bits 1 << Statistic) judged nil: no larger than what
    // error may leave of them. Their largest values read 0, at the start.
    int nil = 0;
};
