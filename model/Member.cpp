/*
 * Keeps a structural member's end nodes, member axis, section type, geometry group and end pins,
 * and derives its length and local axes when they are read. Setters that change geometry go
 * through changeOrientation, which rebuilds the signal connections to the nodes and axis,
 * invalidates the cache, stamps and emits OrientationHasChanged. A node or axis that moves later
 * reaches geometryChanged through those connections, which invalidates without stamping. Every
 * reader goes through readCache, which takes cacheMutex and rebuilds an invalid cache before
 * reading. The member also reads and writes itself as XML and lists the objects it refers to.
 */
#include "Member.h"

#include "CrossSection.h"
#include "GeometryGroup.h"
#include "Material.h"
#include "MemberAxis.h"
#include "ModelXml.h"
#include "Node.h"
#include "SectionType.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace {
// Squared lengths below 2^-128 count as zero, both for vectors and for the cross product of two
// unit vectors taken as parallel.
const double tinySquared = std::ldexp(1.0, -128);
// In rotatedTransformationMatrix, a |x·d| at or above this means x lies too nearly along d to
// build the rotated rows from.
const double alongLimit = 1.0 - std::ldexp(1.0, -16);

void setRow(Matrix3x3* m, int r, const Vector3& v)
{
    for (int c = 0; c < 3; ++c)
        (*m)[r][c] = v[c];
}
}

Member::Member() = default;

Member::Member(const NodeRef& a, const NodeRef& b) : nodeARef(a), nodeBRef(b)
{
    watchGeometry();
}

// The base is default-constructed and the watches and cache are not copied, so the copy builds its
// own connections to the shared nodes and axis.
Member::Member(const Member& other)
    : VaroObject(),
      nodeARef(other.nodeARef),
      nodeBRef(other.nodeBRef),
      axisRef(other.axisRef),
      sectionTypeRef(other.sectionTypeRef),
      groupRef(other.groupRef),
      pinA(other.pinA),
      pinB(other.pinB)
{
    watchGeometry();
    stamp();
}

Member::~Member() = default;

void Member::setNodeA(const NodeRef& node)
{
    nodeARef = node;
    changeOrientation();
}

void Member::setNodeB(const NodeRef& node)
{
    nodeBRef = node;
    changeOrientation();
}

void Member::clearNodes()
{
    nodeARef.clear();
    nodeBRef.clear();
    changeOrientation();
}

// Local x reverses, so y and z are rebuilt on the next read; pinA and pinB are not exchanged, so a
// pin stays with whichever node is now at that end.
void Member::swapEnds()
{
    std::swap(nodeARef, nodeBRef);
    changeOrientation();
}

void Member::setAxis(const MemberAxisRef& axis)
{
    axisRef = axis;
    changeOrientation();
}

// watchGeometry runs first so the connections follow the new nodes. The cache is invalidated
// before the signal, so a listener that reads length or axes gets values for the new geometry.
void Member::changeOrientation()
{
    watchGeometry();
    invalidateCache();
    stamp();
    emit OrientationHasChanged();
}

void Member::setSectionType(const SectionTypeRef& sectionType)
{
    sectionTypeRef = sectionType;
    invalidateCache();
    stamp();
}

void Member::setGeometryGroup(const GeometryGroupRef& group)
{
    groupRef = group;
    stamp();
}

void Member::setPinAtA(bool pinned)
{
    pinA = pinned;
    stamp();
}

void Member::setPinAtB(bool pinned)
{
    pinB = pinned;
    stamp();
}

QPair<Dof, Dof> Member::endConditions() const
{
    return qMakePair(Dof(pinA ? Dof::Pinned : Dof::All), Dof(pinB ? Dof::Pinned : Dof::All));
}

void Member::setEndConditions(const QPair<Dof, Dof>& conditions)
{
    pinA = conditions.first.mask == Dof::Pinned;
    pinB = conditions.second.mask == Dof::Pinned;
    stamp();
}

void Member::watchGeometry()
{
    // Old connections are dropped first; otherwise each call would add another connection and one
    // node move would invalidate several times.
    for (const QMetaObject::Connection& connection : qAsConst(watches))
        disconnect(connection);
    watches.clear();

    // The set collapses repeats, such as both ends on one node or the axis taking its direction
    // from an end node, so each node is connected once.
    QSet<Node*> nodes;
    nodes << nodeARef.data() << nodeBRef.data();
    if (axisRef) {
        nodes << axisRef->axis().node().data();
        // An axis change may switch its reference node, so the connections are rebuilt before
        // invalidating.
        watches << connect(axisRef.data(), &MemberAxis::AxisHasChanged, this, [this] {
            watchGeometry();
            geometryChanged();
        });
    }
    // Missing ends and an axis without a node add null, which must not be connected.
    nodes.remove(nullptr);
    for (Node* node : qAsConst(nodes))
        watches << connect(node, &Node::PositionHasChanged, this, &Member::geometryChanged);
}

// No stamp here: the member's own data is unchanged; only what it derives from the nodes is.
void Member::geometryChanged()
{
    invalidateCache();
    emit OrientationHasChanged();
}

void Member::updateCache()
{
    QMutexLocker lock(&cacheMutex);
    subOpUpdateCache();
}

void Member::invalidateCache()
{
    QMutexLocker lock(&cacheMutex);
    publishCache(false);
}

void Member::subOpUpdateCache()
{
    // Worked out aside and published in one step: a valid cache worked out
    // again stays valid throughout for the readers without the lock.
    double L = 0.0;
    Matrix3x3 local = Matrix3x3::zeroed();
    bool valid = false;
    // Example: A at (0,0,0) and B at (3,4,0) give d = (3,4,0), L = 5 and local x = (0.6,0.8,0).
    if (nodeARef && nodeBRef) {
        const Vector3 d = nodeBRef->position() - nodeARef->position();
        L = d.length();
        // At or below shortestLength, lengthValue still takes L but the axes stay zeroed and the
        // cache is published invalid.
        if (L > shortestLength)
            valid = computeTransformGivenLongitudinalVector(d / L, &local);
    }
    lengthValue = L;
    axes = local;
    publishCache(valid);
}

// The lock is held across the refresh and the read, so the length and axes come from one
// computation. When the axes cannot be formed the cache stays invalid, so each read recomputes it.
template <class F>
auto Member::readCache(F read) const
{
    QMutexLocker lock(&cacheMutex);
    if (!isCacheValid())
        const_cast<Member*>(this)->subOpUpdateCache();
    return read();
}

double Member::length() const
{
    return readCache([this] { return lengthValue; });
}

Vector3 Member::vectorX() const
{
    return readCache([this] { return rowOf(axes, 0); });
}

Vector3 Member::vectorY() const
{
    return readCache([this] { return rowOf(axes, 1); });
}

Matrix3x3 Member::transformationMatrix() const
{
    return readCache([this] { return axes; });
}

double Member::mass() const
{
    if (!sectionTypeRef)
        return 0.0;
    const CrossSectionRef section = sectionTypeRef->crossSection();
    const MaterialRef material = sectionTypeRef->material();
    if (!section || !material || !section->isValid() || !material->isValid())
        return 0.0;
    // Example: density 7850 kg/m³ × area 0.01 m² × length 5 m gives 392.5 kg.
    return material->density() * section->area() * length();
}

Vector3 Member::referenceFor(const Vector3& x, bool* orthogonal) const
{
    // Without a member axis, global Y (global X for a member along Y);
    // towards a node, from end A to the node; otherwise the axis vector. An
    // orthogonal axis gives the normal of the plane that holds y, so it
    // orients z instead of y.
    *orthogonal = false;
    if (axisRef) {
        const Axis& axis = axisRef->axis();
        *orthogonal = axis.isOrthogonal();
        return axis.node() ? axis.node()->position() - positionOf(nodeARef) : axis.vector();
    }
    // Example: a member along (0,1,0) has x × Y = 0, so global X is the reference.
    return x.cross(Vector3::vectorY).lengthSquared() < tinySquared ? Vector3::vectorX : Vector3::vectorY;
}

Vector3 Member::referenceVector(bool* orthogonal) const
{
    return referenceFor(vectorX(), orthogonal);
}

bool Member::computeTransformGivenLongitudinalVector(const Vector3& longitudinal, Matrix3x3* out) const
{
    // Each test is written as a negated >=, so a NaN component fails it too and no axes are
    // formed.
    if (!(longitudinal.lengthSquared() >= tinySquared))
        return false;
    const Vector3 x = longitudinal.normalised();
    bool orthogonal = false;
    Vector3 v = referenceFor(x, &orthogonal);
    if (!(v.lengthSquared() >= tinySquared))
        return false;
    v = v.normalised();
    // A reference parallel to x, such as an axis vector along the member, cannot fix y, so no axes
    // come back.
    if (!(x.cross(v).lengthSquared() >= tinySquared))
        return false;

    // v made perpendicular to x (Gram-Schmidt).
    const Vector3 across = (v - x * v.dot(x)).normalised();
    // With an orthogonal axis, y = across × x, so z = x × y works out to across itself. Otherwise
    // y = across; for x = (1,0,0) and reference global Y, y = (0,1,0) and z = (0,0,1).
    const Vector3 y = orthogonal ? across.cross(x) : across;
    const Vector3 z = x.cross(y);
    setRow(out, 0, x);
    setRow(out, 1, y);
    setRow(out, 2, z);
    return true;
}

Matrix3x3 Member::rotatedTransformationMatrix(const Vector3& d) const
{
    // readCache has already tried to refresh; a cache that is still invalid leaves no axes, so the
    // global axes are used.
    const Matrix3x3 local = readCache([this] { return isCacheValid() ? axes : Matrix3x3::identity(); });
    const Vector3 x = rowOf(local, 0);
    // When d lies almost along x, d × x is near zero and could not be normalised, so local y is
    // used instead.
    const Vector3 reference = std::fabs(x.dot(d)) >= alongLimit ? rowOf(local, 1) : x;
    Matrix3x3 rotated = local;
    // Example: x = (1,0,0) and d = (0,0,1) give r1 = (0,1,0), row 0 = (0,1,0) × (0,0,1) = (1,0,0),
    // and row 2 = d. When r1 is too short, rows 0 and 1 keep the local axes. d is used as given,
    // without normalising.
    const Vector3 r1 = d.cross(reference);
    if (r1.lengthSquared() >= tinySquared) {
        setRow(&rotated, 1, r1.normalised());
        setRow(&rotated, 0, rowOf(rotated, 1).cross(d));
    }
    setRow(&rotated, 2, d);
    return rotated;
}

double Member::distanceToPosition(const Vector3& point) const
{
    const Vector3 a = positionOf(nodeARef);
    const Vector3 ab = positionOf(nodeBRef) - a;
    const double span = ab.lengthSquared();
    double t = 0.0;
    // t is where the point projects onto AB, clamped to the segment. Example: A = (0,0,0), B =
    // (2,0,0) and the point (3,1,0) give t = 6/4, clamped to 1, so the distance is 1 from B.
    // Coinciding ends leave t = 0, the distance to A.
    if (span > 0.0)
        t = std::min(1.0, std::max(0.0, (point - a).dot(ab) / span));
    return (point - (a + ab * t)).length();
}

void Member::importFrom(const Member& other)
{
    nodeARef = other.nodeARef;
    nodeBRef = other.nodeBRef;
    axisRef = other.axisRef;
    groupRef = other.groupRef;
    sectionTypeRef = other.sectionTypeRef;
    pinA = other.pinA;
    pinB = other.pinB;
    // The loads on this member must follow whatever geometry came back.
    changeOrientation();
}

QSet<NodeRef> Member::referencedNodes() const
{
    QSet<NodeRef> nodes;
    if (nodeARef)
        nodes.insert(nodeARef);
    if (nodeBRef)
        nodes.insert(nodeBRef);
    return nodes;
}

bool Member::canBeConsolidatedWith(const Member& other) const
{
    // The ends must match either in the same order within the same group, or reversed.
    const bool sameWay = nodeARef == other.nodeARef && nodeBRef == other.nodeBRef && groupRef == other.groupRef;
    const bool reversed = nodeARef == other.nodeBRef && nodeBRef == other.nodeARef;
    if (!sameWay && !reversed)
        return false;
    // The axes are compared only when both members have one, and the section types only when both
    // have one; a missing one on either side does not block.
    if (axisRef && other.axisRef && axisRef->axis() != other.axisRef->axis())
        return false;
    if (sectionTypeRef && other.sectionTypeRef
        && (sectionTypeRef->crossSection() != other.sectionTypeRef->crossSection()
            || sectionTypeRef->material() != other.sectionTypeRef->material()))
        return false;
    return true;
}

bool Member::lessThanByGroup(const MemberRef& a, const MemberRef& b)
{
    // Orders by group alone, as GeometryGroup::lessThan ranks the two members' groups.
    return GeometryGroup::lessThan(a->groupRef, b->groupRef);
}

void Member::readXML(QXmlStreamReader& reader, QMap<QString, VaroObjectRef>* idMap)
{
    ModelXml::readChildren(reader, [&](const QString& name) {
        // elementName lowercases, so child names match however their case is written. An unknown
        // child returns false, and readChildren then skips it. A pin with bad text keeps its
        // current value.
        if (name == QLatin1String("nodea"))
            nodeARef = resolveReference<Node>(reader, idMap, ModelXml::elementText(reader).trimmed());
        else if (name == QLatin1String("nodeb"))
            nodeBRef = resolveReference<Node>(reader, idMap, ModelXml::elementText(reader).trimmed());
        else if (name == QLatin1String("axis"))
            axisRef = resolveReference<MemberAxis>(reader, idMap, ModelXml::elementText(reader).trimmed());
        else if (name == QLatin1String("sectiontype"))
            sectionTypeRef = resolveReference<SectionType>(reader, idMap, ModelXml::elementText(reader).trimmed());
        else if (name == QLatin1String("group"))
            groupRef = resolveReference<GeometryGroup>(reader, idMap, ModelXml::elementText(reader).trimmed());
        else if (name == QLatin1String("pina"))
            pinA = ModelXml::boolFrom(reader, ModelXml::elementText(reader), pinA);
        else if (name == QLatin1String("pinb"))
            pinB = ModelXml::boolFrom(reader, ModelXml::elementText(reader), pinB);
        else
            return false;
        return true;
    });
    // The fields were assigned directly, not through the setters, so the connections and cache are
    // brought up to date here, without a stamp or signal.
    watchGeometry();
    invalidateCache();
}

void Member::writeXML(QXmlStreamWriter& writer, const QString& id) const
{
    writer.writeStartElement(QStringLiteral("Member"));
    writer.writeAttribute(QStringLiteral("ref"), id);
    // A missing reference writes no element at all; the pins are always written.
    ModelXml::writeReference(writer, QStringLiteral("NodeA"), nodeARef.data());
    ModelXml::writeReference(writer, QStringLiteral("NodeB"), nodeBRef.data());
    ModelXml::writeReference(writer, QStringLiteral("Axis"), axisRef.data());
    ModelXml::writeReference(writer, QStringLiteral("SectionType"), sectionTypeRef.data());
    ModelXml::writeReference(writer, QStringLiteral("Group"), groupRef.data());
    writer.writeTextElement(QStringLiteral("PinA"), ModelXml::boolText(pinA));
    writer.writeTextElement(QStringLiteral("PinB"), ModelXml::boolText(pinB));
    writer.writeEndElement();
}

const XmlForm::Element Member::xmlForm =
    XmlForm::element("Member",
                     {XmlForm::reference("NodeA", &Node::xmlForm, XmlForm::Always),
                      XmlForm::reference("NodeB", &Node::xmlForm, XmlForm::Always),
                      XmlForm::reference("Axis", &MemberAxis::xmlForm),
                      XmlForm::reference("SectionType", &SectionType::xmlForm),
                      XmlForm::reference("Group", &GeometryGroup::xmlForm),
                      XmlForm::child("PinA", XmlForm::Value::Flag, XmlForm::Always),
                      XmlForm::child("PinB", XmlForm::Value::Flag, XmlForm::Always)},
                     &VaroObject::xmlForm)
        .costing(18, "member", "members"); // 1110 bytes with its five children

QList<VaroObjectRef> Member::references() const
{
    QList<VaroObjectRef> list;
    // Null references are dropped and a repeat is listed once, for example a node at both ends.
    // The order is ends, axis, section type, group.
    for (const VaroObjectRef& object : {VaroObjectRef(nodeARef), VaroObjectRef(nodeBRef), VaroObjectRef(axisRef),
                                        VaroObjectRef(sectionTypeRef), VaroObjectRef(groupRef)})
        if (object && !list.contains(object))
            list.append(object);
    return list;
}
