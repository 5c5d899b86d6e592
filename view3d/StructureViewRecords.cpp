/*
 * Rebuilds the view's cached vertex and index arrays from the document: structure geometry split
 * into index lists by group and member kind, force diagrams or deflected shapes for the current
 * load case, markers on the interrogated member, and the current selection. Each regenerate method
 * clears its dirty flag first and returns early without a document or ready GL, so the flag stays
 * clear until something sets it again. Results are built in two steps: regenerateResults stores
 * unscaled vertices, each with a parameter t along its member (-1 for node vertices) and a vector,
 * and rescaleResults turns them into GL positions with the current scale factors. Deflection
 * points of interest read the node positions that rescaleResults records, so they must be built
 * after it.
 */
#include "StructureView.h"

#include "AnalysisOutput.h"
#include "AnalysisResultCase.h"
#include "CrossSection.h"
#include "GeometryGroup.h"
#include "Member.h"
#include "Node.h"
#include "SectionType.h"
#include "SelectionModel.h"
#include "StructureModel.h"

#include <QHash>

#include <algorithm>

namespace {

// The two force components a diagram draws, along local y and local z, and
// the sign of the second.
struct DiagramComponents
{
    // Indices into the six-component force vector from forceAtPositionOnMember; added to Force0
    // they also name the component passed to isNilOnMember.
    int c1, c2;
    double k;
};

// Bending moment draws components 5 and 4 with the second negated; every other mode, shear
// included, draws components 1 and 2 with no sign change.
DiagramComponents diagramComponentsFor(int resultMode)
{
    if (resultMode == CurrentState::BendingMoment)
        return {5, 4, -1.0};
    return {1, 2, 1.0};
}

bool inGroup(const GeometryGroupRef& objectGroup, const GroupRef& group)
{
    // With no group chosen every object counts as inside; otherwise the object's group is compared
    // with the chosen group by address.
    return !group || static_cast<const Group*>(objectGroup.data()) == group.data();
}

// The local axes of the deformed chord, all zeros when none can be formed.
Matrix3x3 deformedChordAxes(const MemberRef& member, const Vector3& dA, const Vector3& dB)
{
    Matrix3x3 M = Matrix3x3::zeroed();
    // Chord from the displaced end A to the displaced end B.
    Vector3 v = (positionOf(member->nodeB()) + dB) - (positionOf(member->nodeA()) + dA);
    // A member whose cache cannot be brought up to date gets the zero matrix.
    if (!member->bringCacheUpToDate())
        return M;
    // A chord too short to normalise is passed on at its own length.
    if (v.lengthSquared() >= nearZeroMagnitude)
        v = v.normalised();
    // On failure M is zeroed again, so callers see either the computed axes or zeros.
    if (!member->computeTransformGivenLongitudinalVector(v, &M))
        M.zero();
    return M;
}

Vector3 displacementOf(const AnalysisResultCase& results, const NodeRef& node)
{
    // A node with no stored displacement counts as undisplaced; only the three translations of the
    // six components are kept.
    const Vector6 d = results.nodeDisplacements.value(node, Vector6::zeroed());
    return Vector3(d[0], d[1], d[2]);
}

} // namespace

bool StructureView::isForceDiagramMode(int resultMode)
{
    return resultMode == CurrentState::BendingMoment || resultMode == CurrentState::ShearForce;
}

QSharedPointer<AnalysisOutput> StructureView::analysisOutput() const
{
    // Null when there is no document model.
    return documentModel ? documentModel->analysisOutput() : QSharedPointer<AnalysisOutput>();
}

QSharedPointer<AnalysisResultCase> StructureView::currentResultCase(const QSharedPointer<AnalysisOutput>& output) const
{
    // Null when there is no output or the current load case has no entry in resultCases.
    return output ? output->resultCases.value(currentState->loadCase()) : QSharedPointer<AnalysisResultCase>();
}

void StructureView::regenerateGeometry()
{
    geometryDirty = false;
    if (!documentModel || !glReady)
        return;
    GeometryVBO& g = geometryVBO;
    // Every index list is emptied before refilling, since the node order and vertex numbers below
    // are rebuilt from scratch.
    for (IndexArray* a : {&g.allNodes, &g.allMembers, &g.groupNodes, &g.otherNodes, &g.supportNodes, &g.majorMembers,
                          &g.otherMajorMembers, &g.minorMembers, &g.otherMinorMembers, &g.ignoredMembers,
                          &g.otherIgnoredMembers, &g.invalidMembers})
        a->clear();
    g.nodeVertices.clear();
    const GroupRef group = currentState->group();
    const QSharedPointer<StructureModel> structure = documentModel->structureModel();

    g.nodes = structure->nodes();
    // Nodes are sorted by group, keeping their input order within a group; with a current group
    // its nodes are then moved to the front, still in that order.
    std::stable_sort(g.nodes.begin(), g.nodes.end(), &Node::lessThanByGroup);
    if (group)
        std::stable_partition(g.nodes.begin(), g.nodes.end(),
                              [&](const NodeRef& n) { return inGroup(n->group(), group); });
    // Maps each node to its vertex number, so members below refer to node vertices by index rather
    // than by position.
    QHash<const Node*, GLuint>& index = g.vertexOf;
    index.clear();
    index.reserve(g.nodes.size());
    g.nodeVertices.vertices.reserve(g.nodes.size());
    for (int i = 0; i < g.nodes.size(); ++i) {
        const NodeRef& node = g.nodes[i];
        g.nodeVertices.vertices << toGL(node->position());
        g.allNodes.indices << GLuint(i);
        (inGroup(node->group(), group) ? g.groupNodes : g.otherNodes).indices << GLuint(i);
        if (node->support())
            g.supportNodes.indices << GLuint(i);
        index.insert(node.data(), GLuint(i));
    }

    g.members = structure->members();
    // With a current group its members come first in input order and the rest are sorted by group;
    // without one all members are sorted by group.
    if (group) {
        const auto others = std::stable_partition(g.members.begin(), g.members.end(),
                                                  [&](const MemberRef& m) { return inGroup(m->group(), group); });
        std::stable_sort(others, g.members.end(), &Member::lessThanByGroup);
    } else {
        std::stable_sort(g.members.begin(), g.members.end(), &Member::lessThanByGroup);
    }
    for (const MemberRef& member : qAsConst(g.members)) {
        const NodeRef a = member->nodeA(), b = member->nodeB();
        // A member missing an end, or joining a node to itself, gets no line.
        if (!a || !b || a == b)
            continue;
        const GLuint iA = index.value(a.data(), 0), iB = index.value(b.data(), 0);
        g.allMembers.indices << iA << iB;
        const bool current = inGroup(member->group(), group);
        IndexArray* target;
        // Analysed members go to invalidMembers when the cache is stale or there is no section, to
        // a minor list when the cross-section is rotated, else to a major list; members of other
        // groups go to the ignored lists. Except invalid, each choice splits by current group: a
        // rotated member inside the group goes to minorMembers, outside it to otherMinorMembers.
        if (GeometryGroup::isAnalysed(member->group())) {
            const SectionTypeRef section = member->sectionType();
            if (!member->bringCacheUpToDate() || !section)
                target = &g.invalidMembers;
            else if (section->crossSection() && section->crossSection()->isRotated())
                target = current ? &g.minorMembers : &g.otherMinorMembers;
            else
                target = current ? &g.majorMembers : &g.otherMajorMembers;
        } else {
            target = current ? &g.ignoredMembers : &g.otherIgnoredMembers;
        }
        target->indices << iA << iB;
    }
}

void StructureView::regenerateLoading()
{
    // Only the flag is cleared; no loading arrays are built here.
    loadingDirty = false;
}

void StructureView::regenerateResults()
{
    resultsDirty = false;
    if (!documentModel || !glReady)
        return;
    resultsVBO.outlineIndices.clear();
    resultsVBO.deflectedNodeIndices.clear();
    resultOutline.resize(0);
    resultNodeVertices.resize(0);
    resultVertices.resize(0);
    memberResultRanges.clear();

    // Anything other than bending, shear or deflection with a result case leaves the arrays empty,
    // and an empty outline is uploaded below.
    const QSharedPointer<AnalysisResultCase> results = currentResultCase(analysisOutput());
    const int mode = currentState->resultMode();
    if (results && (isForceDiagramMode(mode) || mode == CurrentState::Deflection)) {
        const bool deflection = mode == CurrentState::Deflection;
        QHash<const Node*, int> nodeVertex;
        nodeVertex.reserve(results->sourceNodes.size());
        for (auto it = results->sourceNodes.cbegin(); it != results->sourceNodes.cend(); ++it) {
            const NodeRef& node = it.key();
            // Each source node gets one vertex with t = -1, marking it as a node rather than a
            // sample; in deflection mode its vector is the node's translation, otherwise its
            // position.
            const int n = resultVertices.size();
            nodeVertex.insert(node.data(), n);
            resultNodeVertices.append(qMakePair(node, n));
            if (deflection) {
                const Vector3 d = displacementOf(*results, node);
                resultVertices.append(ResultVertex(-1.0, d));
                resultsVBO.deflectedNodeIndices.indices << GLuint(n);
                deflectedNodePositions.insert(node, d);
            } else {
                resultVertices.append(ResultVertex(-1.0, node->position()));
            }
        }

        const DiagramComponents dc = diagramComponentsFor(mode);
        QVector<QPair<double, double>> curve1, curve2;
        for (auto it = results->sourceMembers.cbegin(); it != results->sourceMembers.cend(); ++it) {
            const MemberRef& member = it.key();
            // A strip joins its member's end vertices; without them it has nothing to close on.
            const int iA = nodeVertex.value(member->nodeA().data(), -1);
            const int iB = nodeVertex.value(member->nodeB().data(), -1);
            if (iA < 0 || iB < 0)
                continue;
            // Start of this member's range of outline entries.
            const int first = resultOutline.size();
            if (deflection) {
                // Local deflections along the member are turned into global vectors with the axes
                // of the displaced chord.
                const Matrix3x3 M = deformedChordAxes(member, displacementOf(*results, member->nodeA()),
                                                      displacementOf(*results, member->nodeB()));
                // The member's loads summed once for all its places (a
                // place each side of every load).
                results->alongMember(member, [&] {
                    // Every sample gets its own vertex carrying its t, and its index goes onto the
                    // outline.
                    for (double t : results->positionsForDeflectionEnvelope(member, 32)) {
                        resultOutline.append(resultVertices.size());
                        resultVertices.append(
                            ResultVertex(t, localToGlobal(M, results->deflectionAtPositionOnMember(member, t))));
                    }
                });
                // The range is inclusive; a member that added no samples gets (first, first - 1),
                // so loops over it run zero times.
                memberResultRanges.insert(member, qMakePair(first, resultOutline.size() - 1));
                continue;
            }
            // A force that the case judges nil draws no diagram.
            const bool draw1 = !results->isNilOnMember(member, AnalysisResultCase::Force0 + dc.c1);
            const bool draw2 = !results->isNilOnMember(member, AnalysisResultCase::Force0 + dc.c2);
            if (!draw1 && !draw2)
                continue;
            curve1.resize(0);
            curve2.resize(0);
            results->alongMember(member, [&] {
                for (double t : results->positionsForForceEnvelope(member, 32)) {
                    const Vector6 F = results->forceAtPositionOnMember(member, t);
                    curve1.append(qMakePair(t, F[dc.c1]));
                    curve2.append(qMakePair(t, dc.k * F[dc.c2]));
                }
            });
            // Reversed so the outline runs from A along the first curve to B and back along the
            // second to A. Samples at t = 0, 0.5, 1 give iA, c1(0), c1(0.5), c1(1), iB, c2(1),
            // c2(0.5), c2(0), iA.
            std::reverse(curve2.begin(), curve2.end());
            // The returned flag is not checked; vectorY and the transformation matrix are read
            // from the cache either way.
            member->bringCacheUpToDate();
            const Vector3 y = member->vectorY();
            // The third row of the member's transformation matrix serves as its local z.
            const Vector3 z = rowOf(member->transformationMatrix(), 2);
            // With only the second curve drawn the loop starts at iB; with only the first it ends
            // at iB.
            if (draw1) {
                resultOutline.append(iA);
                for (const auto& p : qAsConst(curve1)) {
                    resultOutline.append(resultVertices.size());
                    resultVertices.append(ResultVertex(p.first, y * p.second));
                }
            }
            resultOutline.append(iB);
            if (draw2) {
                for (const auto& p : qAsConst(curve2)) {
                    resultOutline.append(resultVertices.size());
                    resultVertices.append(ResultVertex(p.first, z * p.second));
                }
                resultOutline.append(iA);
            }
            memberResultRanges.insert(member, qMakePair(first, resultOutline.size() - 1));
        }
    }
    // The int outline is copied into the GL index list.
    resultsVBO.outlineIndices.indices.reserve(resultOutline.size());
    for (int i : qAsConst(resultOutline))
        resultsVBO.outlineIndices.indices << GLuint(i);
}

void StructureView::rescaleResults()
{
    resultScalingDirty = false;
    if (!documentModel || !glReady)
        return;
    QVector<QVector3D>& vertices = resultsVBO.diagramVertices.vertices;
    resultsVBO.diagramVertices.clear();
    deflectedNodePositions.clear();
    const QSharedPointer<AnalysisResultCase> results = currentResultCase(analysisOutput());
    if (!results)
        return;
    // Sized to all result vertices so every outline index is valid; entries no branch below writes
    // stay default-constructed.
    vertices.resize(resultVertices.size());
    const int mode = currentState->resultMode();
    if (isForceDiagramMode(mode)) {
        // Bending moments use the negated BM scale, shear the SF scale, matching the points of
        // interest.
        const double s = mode == CurrentState::BendingMoment ? -currentState->scaleBM() : currentState->scaleSF();
        // Node vertices in force modes hold plain positions and are placed unscaled.
        for (const auto& entry : qAsConst(resultNodeVertices))
            vertices[entry.second] = toGL(resultVertices[entry.second].vector);
        for (auto it = memberResultRanges.cbegin(); it != memberResultRanges.cend(); ++it) {
            const Vector3 PA = positionOf(it.key()->nodeA()), PB = positionOf(it.key()->nodeB());
            for (int i = it.value().first; i <= it.value().second; ++i) {
                const ResultVertex& r = resultVertices[resultOutline[i]];
                // Samples lie at t between the undisplaced ends plus their vector times the scale;
                // node vertices on the outline have t = -1 and keep their position. Example: PA
                // (0,0,0), PB (4,0,0), t = 0.25, vector (0,10,0), s = 0.1 give (1,1,0).
                if (r.t >= 0.0)
                    vertices[resultOutline[i]] = toGL(PA * (1.0 - r.t) + PB * r.t + r.vector * s);
            }
        }
    } else if (mode == CurrentState::Deflection) {
        const double s = currentState->scaleDf();
        for (const auto& entry : qAsConst(resultNodeVertices)) {
            // A node is placed at its position plus its translation times the deflection scale,
            // and the result is kept for the member samples and for points of interest.
            const Vector3 p = entry.first->position() + resultVertices[entry.second].vector * s;
            vertices[entry.second] = toGL(p);
            deflectedNodePositions.insert(entry.first, p);
        }
        for (auto it = memberResultRanges.cbegin(); it != memberResultRanges.cend(); ++it) {
            const Vector3 DA = deflectedNodePositions.value(it.key()->nodeA());
            const Vector3 DB = deflectedNodePositions.value(it.key()->nodeB());
            for (int i = it.value().first; i <= it.value().second; ++i) {
                const ResultVertex& r = resultVertices[resultOutline[i]];
                if (r.t >= 0.0)
                    vertices[resultOutline[i]] = toGL(DA * (1.0 - r.t) + DB * r.t + r.vector * s);
            }
        }
    }
}

void StructureView::regeneratePointsOfInterest()
{
    pointsOfInterestDirty = false;
    // The list is emptied even when GL is not ready; the GL arrays only once it is.
    pointsOfInterest.resize(0);
    if (!documentModel || !glReady)
        return;
    resultsVBO.pointVertices.clear();
    resultsVBO.pointIndices.clear();
    // Only a member as interrogator object gives points; anything else leaves the lists empty.
    const MemberRef member = currentState->interrogatorObject().objectCast<Member>();
    const QSharedPointer<AnalysisOutput> output = analysisOutput();
    if (!member || !output)
        return;
    const QSharedPointer<AnalysisResultCase> results = currentResultCase(output);
    if (!member->bringCacheUpToDate() || !results || !results->contains(member))
        return;
    const int mode = currentState->resultMode();
    // Appends a GL vertex and a matching entry, so index i means the same point in both.
    const auto add = [&](double t, const Vector3& P) {
        resultsVBO.pointVertices.vertices << toGL(P);
        PointOfInterest poi;
        poi.position = t;
        poi.point = P;
        pointsOfInterest.append(poi);
    };
    const Vector3 PA = positionOf(member->nodeA()), PB = positionOf(member->nodeB());
    if (isForceDiagramMode(mode)) {
        const DiagramComponents dc = diagramComponentsFor(mode);
        // Each point is placed by the same sum rescaleResults uses for diagram samples, so the
        // markers lie on the drawn curves.
        const QVector<double> list1 = results->pointsOfInterestForForceEnvelope(member, dc.c1);
        const QVector<double> list2 = results->pointsOfInterestForForceEnvelope(member, dc.c2);
        const double s = mode == CurrentState::BendingMoment ? -currentState->scaleBM() : currentState->scaleSF();
        const Vector3 y = member->vectorY();
        const Vector3 z = rowOf(member->transformationMatrix(), 2);
        for (double t : list1)
            add(t, PA * (1.0 - t) + PB * t + y * (s * results->forceAtPositionOnMember(member, t)[dc.c1]));
        for (double t : list2)
            add(t, PA * (1.0 - t) + PB * t + z * (s * dc.k * results->forceAtPositionOnMember(member, t)[dc.c2]));
    } else if (mode == CurrentState::Deflection) {
        const QVector<double> positions = results->pointsOfInterestForDeflectionEnvelope(member);
        // No positions means no points and no axes computed.
        if (positions.isEmpty())
            return;
        const Matrix3x3 M = deformedChordAxes(member, displacementOf(*results, member->nodeA()),
                                              displacementOf(*results, member->nodeB()));
        // These are the positions rescaleResults recorded, so they follow the current deflection
        // scale only if it has run since the scale last changed.
        const Vector3 DA = deflectedNodePositions.value(member->nodeA());
        const Vector3 DB = deflectedNodePositions.value(member->nodeB());
        for (double t : positions)
            add(t, DA * (1.0 - t) + DB * t
                       + localToGlobal(M, results->deflectionAtPositionOnMember(member, t) * currentState->scaleDf()));
    }
    // Point indices run 0 to n - 1 in the order the points were added.
    for (int i = 0; i < pointsOfInterest.size(); ++i)
        resultsVBO.pointIndices.indices << GLuint(i);
}

void StructureView::regenerateSelection()
{
    selectionDirty = false;
    if (!documentModel || !glReady)
        return;
    SelectionVBO& s = selectionVBO;
    s.vertices.clear();
    for (IndexArray* a : {&s.nodes, &s.members, &s.newNodes, &s.newMembers})
        a->clear();
    s.ticks.resize(0);
    s.newTicks.resize(0);
    const QSharedPointer<SelectionModel> selection = documentModel->selectionModel();
    const QList<NodeRef> nodes = selection->selectedNodes();
    const QList<MemberRef> members = selection->selectedMembers();
    const QSet<VaroObjectRef> markedNew = selection->markedNew();
    QHash<const Node*, GLuint> index;
    // Returns the node's existing vertex or appends its position, so a node shared by several
    // members appears only once in s.vertices.
    const auto indexOf = [&](const NodeRef& node) {
        auto it = index.constFind(node.data());
        if (it != index.constEnd())
            return *it;
        const GLuint i = GLuint(s.vertices.vertices.size());
        s.vertices.vertices << toGL(node->position());
        index.insert(node.data(), i);
        return i;
    };
    // Selected nodes get vertices first, in selection order; the second loop then sorts them into
    // new or old lists by markedNew.
    for (const NodeRef& node : nodes)
        indexOf(node);
    for (const NodeRef& node : nodes)
        (markedNew.contains(node) ? s.newNodes : s.nodes).indices << index.value(node.data());
    // The tick's two lines in local axes; a member without axes gets a tick of no size.
    Vector3 tickLines[4];
    const QVector<GLuint>& tickIndices = commonVBO.memberTick.indices;
    for (int i = 0; i < 4 && i < tickIndices.size(); ++i) {
        const QVector3D v = commonVBO.glyphVertices.vertices.value(int(tickIndices[i]));
        tickLines[i] = Vector3(v.x(), v.y(), v.z());
    }
    for (const MemberRef& member : members) {
        const bool marked = markedNew.contains(member);
        const Matrix3x3 axes = member->transformationMatrix();
        MemberTick tick;
        // The tick sits at the member's midpoint with its lines turned into global axes, and is
        // stored before the end check below, so a selected member lacking an end still gets a
        // tick.
        tick.middle = positionOf(member->nodeA()) * 0.5 + positionOf(member->nodeB()) * 0.5;
        for (int i = 0; i < 4; ++i)
            tick.lines[i] = localToGlobal(axes, tickLines[i]);
        (marked ? s.newTicks : s.ticks) << tick;
        const NodeRef a = member->nodeA(), b = member->nodeB();
        if (!a || !b || a == b)
            continue;
        // End nodes that are not themselves selected get vertices here, after all the selected
        // nodes.
        const GLuint iA = indexOf(a), iB = indexOf(b);
        (marked ? s.newMembers : s.members).indices << iA << iB;
    }
}
