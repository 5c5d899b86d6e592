/*
 * Builds the stiffness method's input from the source model, each step under one write lock: nodes
 * and member pieces, with bridge nodes and stub pieces at released ends; node numbers and the half
 * band they give; positions, axes and lengths; the mapping of each node freedom to a free or
 * restrained row; and the loads in node or member form. Each step uses what earlier ones left, in
 * the order AnalysisModel calls them: topology, numbering, half band, geometry, indexes, loading.
 * Steps given carryOn return false when it says stop, leaving their lists part-built; faults in
 * the model throw ExceptionAnalysisFault naming the member or load.
 */
#include "AnalysisInput.h"

#include "AnalysisDisposal.h"
#include "AnalysisFaults.h"
#include "AnalysisLoadCase.h"
#include "AnalysisMember.h"
#include "AnalysisPointLoad.h"
#include "AnalysisSource.h"
#include "AnalysisTolerances.h"
#include "AnalysisTrapezoidLoad.h"
#include "Load.h"
#include "Member.h"
#include "MemberAxes.h"
#include "NodeNumbering.h"
#include "StopChecks.h"

#include <QHash>
#include <QReadLocker>
#include <QWriteLocker>

#include <cmath>

namespace {

// A node with no source node of its own: it lies between a and b at fraction (0 at a, 1 at b), and
// initialiseGeometry places it from their positions through bridgePosition.
QSharedPointer<AnalysisNode> makeBridge(const QSharedPointer<AnalysisNode>& a, const QSharedPointer<AnalysisNode>& b,
                                        double fraction)
{
    QSharedPointer<AnalysisNode> bridge(new AnalysisNode);
    bridge->bridgeNodeA = a;
    bridge->bridgeNodeB = b;
    bridge->bridgeFraction = fraction;
    return bridge;
}

QSharedPointer<AnalysisMember> makePiece(const QSharedPointer<AnalysisNode>& a, const QSharedPointer<AnalysisNode>& b,
                                         int releaseA, int releaseB)
{
    QSharedPointer<AnalysisMember> piece(new AnalysisMember);
    piece->nodeA = a;
    piece->nodeB = b;
    piece->releaseA = releaseA;
    piece->releaseB = releaseB;
    // A piece with either end released is a stub; its span marks are set to −1 so it stands for no
    // part of the member's span.
    if (!piece->isMainPiece())
        piece->spanStart = piece->spanEnd = -1.0;
    return piece;
}

// How the axes that the reference v gave roll about x as x turns by δx:
// α = roll·δx. Where y is kept in the plane of x and v, z stays square to
// v: α = −(v·x)/(v·y)·(z·δx); where y is kept square to v (an orthogonal
// axis), α = (v·x)/(v·z)·(y·δx).
Vector3 rollOf(const Matrix3x3& axes, const Vector3& v, bool orthogonal)
{
    const Vector3 x = rowOf(axes, 0), y = rowOf(axes, 1), z = rowOf(axes, 2);
    return orthogonal ? y * (v.dot(x) / v.dot(z)) : z * (-v.dot(x) / v.dot(y));
}

// Member ends as pairs of node list positions, for the numbering.
QVector<MemberEnds> memberEnds(const QList<QSharedPointer<AnalysisNode>>& nodes,
                               const QList<QSharedPointer<AnalysisMember>>& members)
{
    // Node pointers to list positions; a node not in nodeList would read as position 0, since
    // QHash::value gives a default int.
    QHash<const AnalysisNode*, int> index;
    for (int i = 0; i < nodes.size(); ++i)
        index.insert(nodes[i].data(), i);
    QVector<MemberEnds> ends;
    ends.reserve(members.size());
    for (const QSharedPointer<AnalysisMember>& m : members)
        ends.append(MemberEnds(index.value(m->nodeA.data()), index.value(m->nodeB.data())));
    return ends;
}

} // namespace

bool AnalysisInput::initialiseTopology(const AnalysisSource& source, const std::function<bool()>& carryOn)
{
    QWriteLocker locker(&lock);
    // Earlier nodes and pieces are let go first; a false from the disposal ends the step before
    // anything new is added.
    if (!AnalysisDisposal::releaseEach(nodeList) || !AnalysisDisposal::releaseEach(memberList))
        return false;
    StopChecks checks(carryOn);
    const QList<QSharedPointer<AnalysisSourceNode>> nodes = source.nodes();
    for (const QSharedPointer<AnalysisSourceNode>& sourceNode : nodes) {
        if (checks.stopped())
            return false;
        nodeList.append(sourceNode->analysisNode);
    }

    const QList<QSharedPointer<AnalysisSourceMember>> members = source.members();
    for (const QSharedPointer<AnalysisSourceMember>& sm : members) {
        if (checks.stopped())
            return false;
        // Cleared so that a member read again holds only this pass's pieces.
        sm->analysisMembers.clear();
        const QSharedPointer<AnalysisNode> A = sm->nodeA->analysisNode, B = sm->nodeB->analysisNode;
        QSharedPointer<AnalysisNode> innerA = A, innerB = B;
        // A released end gets a bridge node of its own, so the release lives in a stub between the
        // real node and the bridge while the main piece stays rigid at both ends. Example: end A
        // released, end B rigid gives two pieces, A to innerA (a stub carrying releaseA at A) and
        // innerA to B (the main piece), and nodeList gains one bridge.
        if (sm->releaseA != Dof::All) {
            innerA = makeBridge(A, B, 0.0);
            nodeList.append(innerA);
        }
        if (sm->releaseB != Dof::All) {
            innerB = makeBridge(A, B, 1.0);
            nodeList.append(innerB);
        }
        if (innerA != A)
            sm->analysisMembers.append(makePiece(A, innerA, sm->releaseA, Dof::All));
        sm->analysisMembers.append(makePiece(innerA, innerB, Dof::All, Dof::All));
        if (innerB != B)
            sm->analysisMembers.append(makePiece(innerB, B, Dof::All, sm->releaseB));
        sm->innerNodeA = innerA;
        sm->innerNodeB = innerB;
        // Pieces enter memberList member by member, as stub A, main piece, stub B.
        for (const QSharedPointer<AnalysisMember>& piece : sm->analysisMembers)
            memberList.append(piece);
    }
    return true;
}

bool AnalysisInput::assignNodeNumbers()
{
    QWriteLocker locker(&lock);
    // numbers[i] is the reverse Cuthill–McKee number of nodeList[i], bridges included;
    // buildIndexes indexes a vector of n by these numbers, so they must run over 0 to n−1.
    const QVector<int> numbers = reverseCuthillMcKeeNumbers(nodeList.size(), memberEnds(nodeList, memberList));
    for (int i = 0; i < nodeList.size(); ++i)
        nodeList[i]->number = numbers[i];
    return true;
}

bool AnalysisInput::determineHalfBandwidth()
{
    QWriteLocker locker(&lock);
    QVector<int> numbers(nodeList.size());
    for (int i = 0; i < nodeList.size(); ++i)
        numbers[i] = nodeList[i]->number;
    // Must follow assignNodeNumbers: the half band is measured on the numbers stored on the nodes,
    // not on list positions.
    halfBandWidthValue = halfBandWidthOf(numbers, memberEnds(nodeList, memberList));
    return true;
}

bool AnalysisInput::initialiseGeometry(const AnalysisSource& source, const std::function<bool()>& carryOn)
{
    QWriteLocker locker(&lock);
    StopChecks checks(carryOn);
    const QList<QSharedPointer<AnalysisSourceNode>> nodes = source.nodes();
    for (const QSharedPointer<AnalysisSourceNode>& sourceNode : nodes) {
        if (checks.stopped())
            return false;
        // Source nodes are placed before the bridges, since a bridge's position is taken from its
        // end nodes' positions.
        sourceNode->analysisNode->position = sourceNode->position;
        sourceNode->analysisNode->restraints = sourceNode->restraints;
    }
    for (const QSharedPointer<AnalysisNode>& node : qAsConst(nodeList)) {
        if (checks.stopped())
            return false;
        if (node->isBridge())
            node->position = node->bridgePosition();
    }

    const QList<QSharedPointer<AnalysisSourceMember>> members = source.members();
    for (const QSharedPointer<AnalysisSourceMember>& sm : members) {
        if (checks.stopped())
            return false;
        const MemberRef& M = sm->member;
        if (!sm->orientationValid)
            throw ExceptionAnalysisFault(QStringLiteral("Member major-axis (orientation) is invalid"), M);
        if (!sm->section)
            throw ExceptionAnalysisFault(QStringLiteral("Section properties are invalid"), M);
        const QSharedPointer<AnalysisSection>& section = sm->section;
        sm->computeGeometry(sm->vectorY);
        // Written as a negated >= so that a NaN length fails too; the least length is 2^-10.
        if (!(sm->length >= 0x1p-10))
            throw ExceptionAnalysisFault(QStringLiteral("Member too short"), M);
        // Ends far apart square past the range, and leave no axes.
        if (!std::isfinite(sm->length))
            throw pastRangeFault(QStringLiteral("Member length"), M);
        for (int r = 0; r < 3; ++r) {
            const double* row = sm->axes[r];
            // Each axis row must have unit length within areClose's tolerance, or the
            // transformation matrices built from these axes would not be rotations.
            if (!areClose(row[0] * row[0] + row[1] * row[1] + row[2] * row[2], 1.0))
                throw ExceptionAnalysisFault(QStringLiteral("Member axes are invalid"), M);
        }
        sm->roll = rollOf(sm->axes, sm->reference, sm->referenceOrthogonal);
        for (const QSharedPointer<AnalysisMember>& piece : sm->analysisMembers) {
            piece->section = section;
            // A main piece spans its own two nodes; a stub takes the whole member's length rather
            // than the distance between its nodes.
            piece->length = piece->isMainPiece() ? (piece->nodeB->position - piece->nodeA->position).length()
                                                 : sm->length;
            piece->axes = sm->axes;
            piece->roll = sm->roll;
        }
        // As the cover forms it: density times area times length.
        if (!std::isfinite(section->massPerLength * sm->length))
            throw pastRangeFault(QStringLiteral("Member mass"), M);
    }
    return true;
}

bool AnalysisInput::buildIndexes()
{
    QWriteLocker locker(&lock);
    const int n = nodeList.size();
    int R = 0;
    QVector<int> restraintsByNumber(n, 0);
    for (const QSharedPointer<AnalysisNode>& node : nodeList) {
        // Only the six low bits count, one per freedom of the node.
        R += __builtin_popcount(unsigned(node->restraints) & 63u);
        // Indexed by node number, so the row order below follows the numbering and not the list.
        restraintsByNumber[node->number] = node->restraints;
    }
    // Fewer than three restrained freedoms in the whole model is a fault of the model as a whole,
    // with no object.
    if (R < 3)
        throw ExceptionAnalysisFault(QStringLiteral("Insufficient fixities"));
    const int F = 6 * n - R;
    rows.resize(6 * n);
    int nextFree = 0, nextFixed = F;
    // Free rows are numbered first and restrained ones after them, each in node-number then
    // freedom order. Example: two nodes, number 0 with restraints 7 (u, v, w held) and number 1
    // free: R = 3, F = 9; node 0 gets rows 9, 10, 11 for u, v, w and 0, 1, 2 for its turns, node 1
    // rows 3 to 8.
    for (int number = 0; number < n; ++number)
        for (int k = 0; k < 6; ++k)
            rows[6 * number + k] = (restraintsByNumber[number] & (1 << k)) ? nextFixed++ : nextFree++;
    fixities = R;
    freedoms = F;
    return true;
}

bool AnalysisInput::initialiseLoading(const AnalysisSource& source, const std::function<bool()>& carryOn)
{
    QWriteLocker locker(&lock);
    if (!AnalysisDisposal::releaseEach(nodeLoadList) || !AnalysisDisposal::releaseEach(pointLoadList)
        || !AnalysisDisposal::releaseEach(trapezoidLoadList))
        return false;

    StopChecks checks(carryOn);
    const QList<QSharedPointer<AnalysisSourcePointLoad>> pointLoads = source.pointLoads();
    const QList<QSharedPointer<AnalysisSourceTrapezoidLoad>> trapezoidLoads = source.trapezoidLoads();
    // Room made at once, so that no growth copies a list between two checks.
    nodeLoadList.reserve(pointLoads.size());
    pointLoadList.reserve(pointLoads.size());
    trapezoidLoadList.reserve(trapezoidLoads.size());
    for (const QSharedPointer<AnalysisSourcePointLoad>& p : pointLoads) {
        if (checks.stopped())
            return false;
        p->analysisLoad.reset();
        const QSharedPointer<AnalysisSourceMember>& sm = p->member;
        // A point load at either end, within isNearZero, becomes a load on that end's node with
        // its force in global axes; anywhere else it stays on the member with its force turned
        // into member axes.
        if (isNearZero(p->position) || isNearZero(p->position - 1.0)) {
            QSharedPointer<AnalysisNodeLoad> load(new AnalysisNodeLoad);
            // The member's own end node, not the bridge node a released end adds.
            load->node = isNearZero(p->position) ? sm->nodeA->analysisNode : sm->nodeB->analysisNode;
            load->force = p->force;
            nodeLoadList.append(load);
            p->analysisLoad = load;
        } else {
            QSharedPointer<AnalysisPointLoad> load(new AnalysisPointLoad);
            load->member = sm;
            load->position = p->position;
            load->force = toLocal(sm->axes, p->force);
            pointLoadList.append(load);
            p->analysisLoad = load;
        }
        if (!p->analysisLoad)
            throw ExceptionAnalysisFault(QStringLiteral("Cannot apply load"), p->load);
    }
    for (const QSharedPointer<AnalysisSourceTrapezoidLoad>& q : trapezoidLoads) {
        if (checks.stopped())
            return false;
        const QSharedPointer<AnalysisSourceMember>& sm = q->member;
        QSharedPointer<AnalysisTrapezoidLoad> load(new AnalysisTrapezoidLoad);
        load->member = sm;
        load->start = q->positionA;
        load->end = q->positionB;
        // Both intensities are turned into member axes; start and end keep the fractions along the
        // member as given.
        load->startIntensity = globalToLocal(sm->axes, q->forceA);
        load->endIntensity = globalToLocal(sm->axes, q->forceB);
        q->analysisLoad = load;
        trapezoidLoadList.append(load);
    }
    return true;
}

// The getters return what the last step left, read under the shared lock so none sees a step half
// done.
int AnalysisInput::halfBandWidth() const
{
    QReadLocker locker(&lock);
    return halfBandWidthValue;
}

int AnalysisInput::numberOfFixities() const
{
    QReadLocker locker(&lock);
    return fixities;
}

int AnalysisInput::numberOfFreedoms() const
{
    QReadLocker locker(&lock);
    return freedoms;
}

QVector<int> AnalysisInput::rowMapping() const
{
    QReadLocker locker(&lock);
    return rows;
}

QList<QSharedPointer<AnalysisMember>> AnalysisInput::members() const
{
    QReadLocker locker(&lock);
    return memberList;
}

QList<QSharedPointer<AnalysisNode>> AnalysisInput::nodes() const
{
    QReadLocker locker(&lock);
    return nodeList;
}

bool AnalysisInput::release()
{
    // Loads go before members and members before nodes; the && chain stops at the first disposal
    // that returns false, leaving the rest held.
    QWriteLocker locker(&lock);
    rows.clear();
    return AnalysisDisposal::releaseEach(pointLoadList) && AnalysisDisposal::releaseEach(trapezoidLoadList)
           && AnalysisDisposal::releaseEach(nodeLoadList) && AnalysisDisposal::releaseEach(memberList)
           && AnalysisDisposal::releaseEach(nodeList);
}
