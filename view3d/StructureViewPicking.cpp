/*
 * Picks structure objects by drawing them off-screen in flat colours that each encode an index,
 * then reading the pixels back and mapping colours to objects. A click draws, kind by kind, a
 * small square around the pointer and takes the coloured pixel nearest its centre;
 * nearestObjectInMap then weighs the per-kind hits by squared pixel distance. A box selection
 * draws the box, rounded up to a power-of-two target and scissored, in repeated passes that each
 * drop the objects already found, so those hidden behind them show in the next pass; the result is
 * then selected or deselected through EditingActions. Both paths share the cached framebuffer
 * object or pixel buffer, reused while its size matches, and need the order makeCurrent,
 * saveGLState, beginSelectionFBO, drawing and reading, endSelectionFBO, restoreGLState. Before
 * drawing, nodes and members are culled by projecting their vertices with the current GL matrices.
 */
#include "StructureView.h"

#include "EditingActions.h"
#include "Load.h"
#include "Loading.h"
#include "Member.h"
#include "Node.h"
#include "PaintHelpers.h"
#include "SelectionModel.h"
#include "StructureModel.h"

#include <QGLFramebufferObject>
#include <QGLPixelBuffer>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

// The values are keys of the candidate map and indices into the per-kind selection array, which
// PickKinds (3) sizes. QMap::keys() is ascending, so nodes are drawn and read before members, and
// members before loads.
enum PickKind { PickNodes = 0, PickMembers = 1, PickLoads = 2, PickKinds = 3 };

// The clear colour, and also the mask that drops the alpha byte from a QRgb. A pixel whose low 24
// bits equal it counts as background, not as an index.
const unsigned white = 0xFFFFFFu;

template <class T>
QSet<VaroObjectRef> asObjects(const QList<QSharedPointer<T>>& list)
{
    QSet<VaroObjectRef> set;
    for (const QSharedPointer<T>& object : list)
        set.insert(object);
    return set;
}

// Each entry goes through objectCast<T>, so the caller gets the set typed for the kind-specific
// drawing method.
template <class T>
QSet<QSharedPointer<T>> asKind(const QSet<VaroObjectRef>& objects)
{
    QSet<QSharedPointer<T>> set;
    for (const VaroObjectRef& object : objects)
        set.insert(object.objectCast<T>());
    return set;
}

// The scanline readers below treat every row as an array of QRgb, which needs 4 bytes per pixel. A
// null image is passed through unchanged, and its callers test for it.
QImage thirtyTwoBit(const QImage& image)
{
    return image.isNull() || image.depth() == 32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Where the current GL transform puts a point in a viewport of the given
// size: window coordinates, origin bottom left. A point at or behind the eye
// has none.
class WindowProjection
{
public:
    // Reads the matrices at construction, so it must be built after the pick projection and
    // transform are set up. The result is T = P·M, with element (row r, column c) at T[c*4+r]
    // being the sum over k of P(r,k)·M(k,c).
    WindowProjection(int width, int height) : w(width), h(height)
    {
        GLdouble P[16], M[16];
        glGetDoublev(GL_PROJECTION_MATRIX, P);
        glGetDoublev(GL_MODELVIEW_MATRIX, M);
        // Column-major, as GL keeps them: T = P·M.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += P[k * 4 + r] * M[c * 4 + k];
                T[c * 4 + r] = sum;
            }
    }

    // Maps clip coordinates through normalised device coordinates to pixels, with no viewport
    // offset; beginSelectionFBO sets the viewport origin to 0,0. For example, with a width of 64,
    // cx/cw = 0 gives x = 32 and cx/cw = 1 gives x = 64.
    bool project(const QVector3D& v, QPointF* window) const
    {
        const double x = v.x(), y = v.y(), z = v.z();
        const double cw = T[3] * x + T[7] * y + T[11] * z + T[15];
        // Written as a negation so that a NaN w is also refused, along with points at or behind
        // the eye.
        if (!(cw > 0.0))
            return false;
        const double cx = T[0] * x + T[4] * y + T[8] * z + T[12];
        const double cy = T[1] * x + T[5] * y + T[9] * z + T[13];
        *window = QPointF((cx / cw + 1.0) * 0.5 * w, (cy / cw + 1.0) * 0.5 * h);
        return true;
    }

private:
    double T[16];
    int w, h;
};

// Whether a point or a line between two points, in window coordinates, can
// leave a fragment in the area. The margin takes in rasterisation rules and
// rounding; a point behind the eye leaves the answer to GL's clipping.
class AreaReach
{
public:
    // The area is in GL window coordinates, so its top() is the low y edge. For area (0,0,16,16)
    // the bounds are left -2, right 18, bottom -2, top 18; right uses left+width rather than
    // QRect::right().
    AreaReach(const WindowProjection& projection, const QRect& area)
        : projection(projection), left(area.left() - margin), right(area.left() + area.width() + margin),
          bottom(area.top() - margin), top(area.top() + area.height() + margin)
    {
    }

    bool point(const QVector3D& v) const
    {
        QPointF p;
        if (!projection.project(v, &p))
            return true;
        return p.x() >= left && p.x() <= right && p.y() >= bottom && p.y() <= top;
    }

    // Conservative: a line is refused only when both ends lie beyond the same edge. A line that
    // passes outside a corner with its ends on different sides is still kept, which costs a draw
    // but never loses a hit.
    bool line(const QVector3D& a, const QVector3D& b) const
    {
        QPointF p, q;
        if (!projection.project(a, &p) || !projection.project(b, &q))
            return true;
        // For example, ends at x = -5 and x = -1 with left = -2 are both left of the area, so the
        // line is refused.
        return !((p.x() < left && q.x() < left) || (p.x() > right && q.x() > right)
                 || (p.y() < bottom && q.y() < bottom) || (p.y() > top && q.y() > top));
    }

private:
    // In pixels, on every side of the area.
    static constexpr double margin = 2.0;
    // Held by reference, so the projection must outlive this object; in pickItemsWithin both are
    // locals of the same scope.
    const WindowProjection& projection;
    double left, right, bottom, top;
};

QSet<VaroObjectRef> objectsOf(const QVector<StructureView::PickItem>& items)
{
    QSet<VaroObjectRef> objects;
    for (const StructureView::PickItem& item : items)
        objects.insert(item.object);
    return objects;
}

} // namespace

// ---- Off-screen target

StructureView::FrameBufferType StructureView::beginSelectionFBO(const QRect& pick)
{
    // Order of preference: reuse a valid framebuffer object of this size, then a valid pixel
    // buffer of this size, then a new framebuffer object if the driver has them, and otherwise a
    // new pixel buffer. The type starts as PixelBuffer and changes only when a framebuffer object
    // is actually bound. When no target could be made, the readers below find the pixel buffer
    // invalid and return nothing.
    const QSize size(pick.width(), pick.height());
    FrameBufferType type = PixelBuffer;
    const bool fboUsable = selectionFramebuffer && selectionFramebuffer->isValid() && selectionFramebuffer->size() == size;
    const bool pbufferUsable = selectionPixelBuffer && selectionPixelBuffer->isValid()
                               && selectionPixelBuffer->size() == size;
    if (fboUsable) {
        selectionFramebuffer->bind();
        type = FrameBufferObject;
    } else if (pbufferUsable) {
        selectionPixelBuffer->makeCurrent();
    } else if (QGLFramebufferObject::hasOpenGLFramebufferObjects()) {
        selectionFramebuffer.reset(new QGLFramebufferObject(size, QGLFramebufferObject::Depth, GL_TEXTURE_2D));
        if (selectionFramebuffer->isValid() && selectionFramebuffer->size() == size) {
            selectionFramebuffer->bind();
            type = FrameBufferObject;
        }
    } else if (QGLPixelBuffer::hasOpenGLPbuffers()) {
        const QGL::FormatOptions options = QGL::SingleBuffer | QGL::DepthBuffer | QGL::Rgba | QGL::DirectRendering
                                           | QGL::NoAlphaChannel | QGL::NoAccumBuffer | QGL::NoStencilBuffer
                                           | QGL::NoStereoBuffers | QGL::NoOverlay | QGL::NoSampleBuffers;
        selectionPixelBuffer.reset(new QGLPixelBuffer(size, QGLFormat(options, 0), this));
        if (selectionPixelBuffer->isValid() && selectionPixelBuffer->size() == size)
            selectionPixelBuffer->makeCurrent();
    }
    // A viewport at the origin that covers the whole target, which WindowProjection relies on.
    glViewport(0, 0, size.width(), size.height());
    enableGLForSelection();
    // White is the background that the image readers skip.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The pick rectangle is handed over so that the projection covers only that part of the
    // widget, and the target holds just those pixels.
    setUpProjection(pick, false);
    setUpTransformAndLighting(false, false);
    return type;
}

// Everything that could change a fragment's colour away from the exact flat index colour is
// switched off: blending, dithering, fog, smoothing, multisampling, texturing, logic ops and
// stipples. Lighting is off as well. Depth testing stays on, so that nearer objects hide farther
// ones.
void StructureView::enableGLForSelection() const
{
    for (GLenum c : {GL_ALPHA_TEST, GL_BLEND, GL_CLIP_PLANE0, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL, GL_DITHER, GL_FOG,
                     GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_NORMALIZE, GL_POINT_SMOOTH, GL_POLYGON_OFFSET_FILL,
                     GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                     GL_TEXTURE_1D, GL_TEXTURE_2D, GL_INDEX_LOGIC_OP, GL_LINE_STIPPLE, GL_POLYGON_SMOOTH,
                     GL_POLYGON_STIPPLE})
        glDisable(c);
    // Culling is on; back faces are not drawn in the pick image.
    glEnable(GL_CULL_FACE);
    shadowState->enableDepthTest(true);
    shadowState->enableLighting(false);
    // One colour per primitive, so no pixel carries an interpolated colour that names a different
    // index.
    glShadeModel(GL_FLAT);
    // LEQUAL lets a later draw at equal depth overwrite, so the point drawn at a member's end
    // shows over its own line.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    // One-pixel points and lines, so an object covers only the pixels it touches.
    glPointSize(1.0f);
    glLineWidth(1.0f);
    glPixelZoom(1.0f, 1.0f);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    for (GLenum hint : {GL_POLYGON_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_PERSPECTIVE_CORRECTION_HINT,
                        GL_POINT_SMOOTH_HINT, GL_FOG_HINT})
        glHint(hint, GL_FASTEST);
}

void StructureView::endSelectionFBO(FrameBufferType type)
{
    // Must be given the type that beginSelectionFBO returned. The pixel-buffer path has to make
    // the widget's own context current again; the framebuffer path only unbinds.
    if (type == PixelBuffer) {
        if (selectionPixelBuffer)
            selectionPixelBuffer->doneCurrent();
        makeCurrent();
    } else {
        selectionFramebuffer->release();
    }
}

QImage StructureView::getImageFromSelectionFBO(FrameBufferType type) const
{
    // An invalid pixel buffer yields a null image, which extractCentremostIndexFromImage reports
    // as no hit at the largest distance.
    if (type == PixelBuffer)
        return selectionPixelBuffer && selectionPixelBuffer->isValid() ? selectionPixelBuffer->toImage() : QImage();
    return selectionFramebuffer->toImage();
}

// ---- Colour-coded drawing

void StructureView::setGLColourForIndex(int index) const
{
    // The index is packed as 0xRRGGBB; each GLubyte cast keeps only the low 8 bits of the shifted
    // value. For example, 0x010203 gives r=1, g=2, b=3. Alpha is opaque.
    const unsigned rgb = iQColour::rgbForIndex(index);
    glColor4ub(GLubyte(rgb >> 16), GLubyte(rgb >> 8), GLubyte(rgb), 255);
}

// Each node in the set gets the next index, starting at *next, and is drawn as its own point, so
// its colour is its own. An empty set returns at once and leaves *next untouched.
QMap<int, VaroObjectRef> StructureView::renderColourEncodedNodes(const QSet<NodeRef>& nodes, int* next)
{
    QMap<int, VaroObjectRef> map;
    if (nodes.isEmpty())
        return map;
    // Without a counter, numbering starts at 0 and the end value is not reported back.
    int index = next ? *next : 0;
    const GeometryVBO& g = geometryVBO;
    drawWithNodeVertices([&] {
        // Bounded by both arrays, since position i addresses the index array and the node list
        // together.
        for (int i = 0; i < g.allNodes.indices.size() && i < g.nodes.size(); ++i) {
            const NodeRef& node = g.nodes[i];
            if (!nodes.contains(node))
                continue;
            setGLColourForIndex(index);
            iGL::drawElements(GL_POINTS, 1, g.allNodes.indices.constData() + i);
            map.insert(index++, node);
        }
    });
    // Handing the counter back lets a later call continue the numbering, so two sets drawn into
    // one image never share a colour.
    if (next)
        *next = index;
    return map;
}

// Members are drawn in the order of the geometry list, each as a line between its two node
// vertices plus a point at the first end.
QMap<int, VaroObjectRef> StructureView::renderColourEncodedMembers(const QSet<MemberRef>& members, int* next)
{
    QMap<int, VaroObjectRef> map;
    if (members.isEmpty())
        return map;
    int index = next ? *next : 0;
    const GeometryVBO& g = geometryVBO;
    drawWithNodeVertices([&] {
        for (const MemberRef& member : g.members) {
            if (!members.contains(member))
                continue;
            const Node* a = member->nodeA().data();
            const Node* b = member->nodeB().data();
            const auto iA = g.vertexOf.constFind(a), iB = g.vertexOf.constFind(b);
            // Skipped: a member with a missing node, both ends on one node, or an end that has no
            // vertex in the buffer.
            if (!a || !b || a == b || iA == g.vertexOf.constEnd() || iB == g.vertexOf.constEnd())
                continue;
            const GLuint ends[2] = {*iA, *iB};
            setGLColourForIndex(index);
            iGL::drawElements(GL_LINES, 2, ends);
            // Count 1 takes only ends[0]; the point gives a member seen end-on a pixel.
            iGL::drawElements(GL_POINTS, 1, ends);
            map.insert(index++, member);
        }
    });
    if (next)
        *next = index;
    return map;
}

QMap<int, VaroObjectRef> StructureView::renderColourEncodedLoads(const QSet<LoadRef>& loads, int* next)
{
    QMap<int, VaroObjectRef> map;
    if (loads.isEmpty())
        return map;
    int index = next ? *next : 0;
    // The trapezoid diagram is drawn from a client vertex array.
    const bool previous = shadowState->enableVertexArray(true);
    // The set's iteration order decides which index each load gets; only the mapping returned here
    // ties an index to a load.
    for (const LoadRef& load : loads) {
        setGLColourForIndex(index);
        renderLoad(load, 1.0, false, false);
        map.insert(index++, load);
    }
    shadowState->enableVertexArray(previous);
    if (next)
        *next = index;
    return map;
}

QMap<int, VaroObjectRef> StructureView::renderColourEncoded(int kind, const QSet<VaroObjectRef>& objects, int* next)
{
    // Any kind that is neither nodes nor members is drawn as loads.
    if (kind == PickNodes)
        return renderColourEncodedNodes(asKind<Node>(objects), next);
    if (kind == PickMembers)
        return renderColourEncodedMembers(asKind<Member>(objects), next);
    return renderColourEncodedLoads(asKind<Load>(objects), next);
}

// Which kinds may be picked, and from which objects, depends on the mode; a kind with no key is
// not drawn at all, and modes not listed give an empty map. In Results mode a box finds nothing,
// Reaction offers only nodes, Deflection offers nodes and members, and other result modes offer
// members.
QMap<int, QSet<VaroObjectRef>> StructureView::pickCandidates(bool box) const
{
    QMap<int, QSet<VaroObjectRef>> candidates;
    const GroupRef group = currentState->group();
    switch (currentState->mode()) {
    case CurrentState::Geometry:
        candidates[PickNodes] = asObjects(documentModel->structureModel()->nodes());
        candidates[PickMembers] = asObjects(documentModel->membersInGroup(group));
        break;
    case CurrentState::Loading:
        candidates[PickMembers] = asObjects(documentModel->structureModel()->members());
        // Loads are offered only when the current load case casts to Loading.
        if (currentState->loadCase().objectCast<Loading>())
            candidates[PickLoads] = asObjects(documentModel->loadsInLoadCase(currentState->loadCase()));
        break;
    case CurrentState::Results:
        if (box)
            break;
        if (currentState->resultMode() == CurrentState::Reaction
            || currentState->resultMode() == CurrentState::Deflection)
            candidates[PickNodes] = asObjects(documentModel->nodesInGroup(group));
        if (currentState->resultMode() != CurrentState::Reaction)
            candidates[PickMembers] = asObjects(documentModel->membersInGroup(group));
        break;
    default:
        break;
    }
    return candidates;
}

// Culls by projecting with the GL state that is current, so it must run after beginSelectionFBO;
// the area is in that target's window coordinates. Nodes give items whose two vertex indices are
// both the node's own, and members give their two end vertices. Loads give no items.
QVector<StructureView::PickItem> StructureView::pickItemsWithin(int kind, const QSet<VaroObjectRef>& objects,
                                                                const QRect& area) const
{
    QVector<PickItem> items;
    const GeometryVBO& g = geometryVBO;
    const QVector<QVector3D>& v = g.nodeVertices.vertices;
    GLint viewport[4];
    // Only width and height are used; the origin is 0,0 there.
    glGetIntegerv(GL_VIEWPORT, viewport);
    const WindowProjection projection(viewport[2], viewport[3]);
    const AreaReach reach(projection, area);
    if (kind == PickNodes) {
        for (int i = 0; i < g.allNodes.indices.size() && i < g.nodes.size() && i < v.size(); ++i) {
            const NodeRef& node = g.nodes[i];
            if (objects.contains(node) && reach.point(v[i]))
                items.append({node, GLuint(i), GLuint(i)});
        }
    } else if (kind == PickMembers) {
        for (const MemberRef& member : g.members) {
            if (!objects.contains(member))
                continue;
            const auto a = g.vertexOf.constFind(member->nodeA().data());
            const auto b = g.vertexOf.constFind(member->nodeB().data());
            // Also refuses vertex indices past the vertex array, since those indices are read
            // directly later.
            if (a == g.vertexOf.constEnd() || b == g.vertexOf.constEnd() || *a == *b || int(*a) >= v.size()
                || int(*b) >= v.size())
                continue;
            if (reach.line(v[int(*a)], v[int(*b)]))
                items.append({member, *a, *b});
        }
    }
    return items;
}

QSet<VaroObjectRef> StructureView::pickCandidatesWithin(int kind, const QSet<VaroObjectRef>& objects,
                                                        const QRect& area) const
{
    // Loads have no vertex indices to cull by, so all of them stay candidates.
    return kind == PickLoads ? objects : objectsOf(pickItemsWithin(kind, objects, area));
}

// Draws every item still in `remaining` in one batch per primitive type, with per-vertex colours.
// Numbering restarts at 0 on each call, so each pass of collectFromPasses uses its own map.
QMap<int, VaroObjectRef> StructureView::renderColourEncodedItems(int kind, const QVector<PickItem>& items,
                                                                 const QSet<VaroObjectRef>& remaining)
{
    QMap<int, VaroObjectRef> map;
    const QVector<QVector3D>& v = geometryVBO.nodeVertices.vertices;
    QVector<QVector3D> vertices;
    QVector<quint32> colours;
    // A member needs two vertices, a node one.
    const int ends = kind == PickMembers ? 2 : 1;
    vertices.reserve(items.size() * ends);
    colours.reserve(items.size() * ends);
    int index = 0;
    for (const PickItem& item : items) {
        if (!remaining.contains(item.object))
            continue;
        const unsigned rgb = iQColour::rgbForIndex(index);
        // The bytes r, g, b, a in memory, as glColorPointer reads them.
        const quint32 rgba = qToLittleEndian(quint32(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)
                                                     | 0xFF000000u));
        vertices.append(v[int(item.a)]);
        colours.append(rgba);
        if (ends == 2) {
            vertices.append(v[int(item.b)]);
            colours.append(rgba);
        }
        map.insert(index++, item.object);
    }
    // With nothing left, no arrays are set up and the map is empty.
    if (vertices.isEmpty())
        return map;
    const bool previous = shadowState->enableVertexArray(true);
    // Switched off again after drawing, so later draws take their colour from glColor.
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.constData());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.constData());
    if (ends == 2) {
        iGL::drawArrays(GL_LINES, 0, vertices.size());
        // A point at the first end, so that a member seen end-on still covers a pixel.
        glVertexPointer(3, GL_FLOAT, 2 * sizeof(QVector3D), vertices.constData());
        glColorPointer(4, GL_UNSIGNED_BYTE, 2 * sizeof(quint32), colours.constData());
        // A stride of two vertices and two colours, with half the count, visits only each member's
        // first end.
        iGL::drawArrays(GL_POINTS, 0, vertices.size() / 2);
    } else {
        iGL::drawArrays(GL_POINTS, 0, vertices.size());
    }
    glDisableClientState(GL_COLOR_ARRAY);
    shadowState->enableVertexArray(previous);
    return map;
}

QSet<int> StructureView::readIndicesInArea(FrameBufferType type, const QRect& area)
{
    // No valid pixel buffer means nothing was drawn into a readable target.
    if (type == PixelBuffer && !(selectionPixelBuffer && selectionPixelBuffer->isValid()))
        return QSet<int>();
    QImage pixels(area.size(), QImage::Format_RGB32);
    // An RGB32 row is width × 4 bytes, which is always a multiple of 4. With alignment 4 and the
    // natural row length, GL writes exactly QImage's row layout.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Bottom row first; the order does not matter to a set.
    glReadPixels(area.left(), area.top(), area.width(), area.height(), GL_BGRA, GL_UNSIGNED_BYTE, pixels.bits());
    return extractAllIndexesFromImage(pixels, pixels.rect());
}

// ---- Reading the image

QPair<int, int> StructureView::extractCentremostIndexFromImage(const QImage& read)
{
    // Scans the square of side 2r−1 centred on pixel (r−1, r−1) for the coloured pixel with the
    // smallest squared distance, and returns its index with that distance. For s = 16, r = 8 and
    // dx, dy run from −7 to 7. The start value 2·49+1 = 99 is above the largest reachable
    // distance, 98, so any coloured pixel beats it.
    const QImage image = thirtyTwoBit(read);
    if (image.isNull())
        return qMakePair(-1, std::numeric_limits<int>::max());
    // An odd size leaves the last row and column outside the scan.
    const int r = image.width() / 2;
    const int start = 2 * (r - 1) * (r - 1) + 1;
    int best = start;
    unsigned bestColour = white;
    for (int dy = -(r - 1); dy <= r - 1; ++dy) {
        // A row whose dy² alone is not below the best so far cannot hold a better pixel.
        if (dy * dy >= best)
            continue;
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(r - 1 + dy));
        for (int dx = -(r - 1); dx <= r - 1; ++dx) {
            const unsigned colour = row[r - 1 + dx] & white;
            const int d = dx * dx + dy * dy;
            // The comparison is strict, so on a tie the pixel found first (upper row, then left
            // column) is kept.
            if (d < best && colour != white) {
                best = d;
                bestColour = colour;
            }
        }
    }
    // best changes only together with a coloured pixel, so an unchanged best means no hit; the
    // distance is still returned.
    if (best == start && bestColour == white)
        return qMakePair(-1, start);
    return qMakePair(iQColour::indexForRgb(bestColour), best);
}

QSet<int> StructureView::extractAllIndexesFromImage(const QImage& read, const QRect& area)
{
    // Collects the index of every coloured pixel in the area, with the area clipped to the image
    // first; alpha is ignored.
    const QImage image = thirtyTwoBit(read);
    QSet<int> found;
    if (image.isNull())
        return found;
    const int bottom = std::min(area.top() + area.height(), image.height());
    const int right = std::min(area.left() + area.width(), image.width());
    for (int y = std::max(0, area.top()); y < bottom; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = std::max(0, area.left()); x < right; ++x)
            if ((row[x] & white) != white)
                found.insert(iQColour::indexForRgb(row[x] & white));
    }
    return found;
}

// ---- Click pick

QMultiMap<int, VaroObjectRef> StructureView::getSelectionAtViewCoordinate(const QPoint& p, int s)
{
    // Returns at most one hit per kind, keyed by squared pixel distance from the pointer. It is a
    // multimap, so hits at equal distance are all kept.
    QMultiMap<int, VaroObjectRef> hits;
    if (!documentModel || !viewPoint)
        return hits;
    // s is the square's side and r its half. For H = 600, p = (100, 50) and s = 16, the rectangle
    // starts at x = 93, GL y = 541. The pointer's GL row 549 is then image row 15 − 8 = 7 from the
    // top, which is r − 1, and column 100 − 93 = 7.
    const int H = height(), r = s / 2;
    // Image row r - 1 (from the top) is the pointer's own row.
    const QRect pick(p.x() - (r - 1), H - 1 - p.y() - (s - r), s, s);
    makeCurrent();
    saveGLState();
    const FrameBufferType type = beginSelectionFBO(pick);
    // false: the click variant, which keeps the Results-mode candidates.
    const QMap<int, QSet<VaroObjectRef>> candidates = pickCandidates(false);
    const QSharedPointer<SelectionModel> selectionModel = documentModel->selectionModel();
    const QSet<VaroObjectRef> selectedOfKind[PickKinds] = {asObjects(selectionModel->selectedNodes()),
                                                           asObjects(selectionModel->selectedMembers()),
                                                           asObjects(selectionModel->selectedLoads())};
    // What cannot reach the target is left out; the rest draws as it would.
    const QRect target(0, 0, s, s);
    // Each kind gets its own cleared image and its own nearest pixel.
    for (int kind : candidates.keys()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        int next = 0;
        QMap<int, VaroObjectRef> map = renderColourEncoded(
            kind, pickCandidatesWithin(kind, candidates[kind] - selectedOfKind[kind], target), &next);
        // Clearing only depth makes the selected objects of this kind cover the unselected ones
        // wherever they overlap, whatever their depth. The counter carries on, so both maps share
        // one numbering.
        glClear(GL_DEPTH_BUFFER_BIT);
        const QMap<int, VaroObjectRef> selectedMap =
            renderColourEncoded(kind, pickCandidatesWithin(kind, selectedOfKind[kind], target), &next);
        // The indices do not overlap, so merging loses nothing.
        for (auto i = selectedMap.constBegin(); i != selectedMap.constEnd(); ++i)
            map.insert(i.key(), i.value());
        glFlush();
        const QPair<int, int> found = extractCentremostIndexFromImage(getImageFromSelectionFBO(type));
        // A colour whose index is not in the map names no object and is ignored.
        if (found.first >= 0 && map.contains(found.first))
            hits.insert(found.second, map.value(found.first));
    }
    endSelectionFBO(type);
    restoreGLState();
    return hits;
}

VaroObjectRef StructureView::nearestObjectInMap(const QMultiMap<int, VaroObjectRef>& hits) const
{
    // The multimap runs in ascending distance, so the first object of each kind is its nearest;
    // the 32767 start means "none of that kind".
    int dN = 32767, dM = 32767;
    NodeRef N;
    MemberRef M;
    LoadRef L;
    for (auto i = hits.constBegin(); i != hits.constEnd(); ++i) {
        if (!N && (N = i.value().objectCast<Node>()))
            dN = i.key();
        else if (!M && (M = i.value().objectCast<Member>()))
            dM = i.key();
        else if (!L)
            L = i.value().objectCast<Load>();
    }
    // Thresholds on squared distance: 8 is under about 2.8 pixels, 128 under about 11.3.
    const int t = preciseClicks ? 8 : 128;
    // A node close enough wins over everything else.
    if (N && dN <= t)
        return N;
    // A load wins when no member is within the threshold, including when there is no member at
    // all.
    if (L && dM > t)
        return L;
    if (M)
        return M;
    // Otherwise any node hit, however far, or null.
    return N;
}

int StructureView::nearestPointOfInterest(const Ray3& ray) const
{
    // The ray's direction is taken as unit length: only then is tau the parameter of the foot of
    // the perpendicular.
    if (pointsOfInterest.isEmpty())
        return -1;
    int best = -1;
    double bestDistance = 3.40282347e38;
    Vector3 bestFoot;
    for (int i = 0; i < pointsOfInterest.size(); ++i) {
        const Vector3 v = pointsOfInterest[i].point - ray.origin;
        // tau may be negative, so points behind the ray's origin are also weighed.
        const double tau = v.dot(ray.direction);
        const double distance = (v - ray.direction * tau).length();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            bestFoot = ray.origin + ray.direction * tau;
        }
    }
    if (best < 0)
        return -1;
    const QPointF a = transformWorldToScreen(pointsOfInterest[best].point), b = transformWorldToScreen(bestFoot);
    // The point with the smallest distance to the ray in world units is accepted only if, on
    // screen, it is within 12 pixels of its foot on the ray.
    return QLineF(a, b).length() > 12.0 ? -1 : best;
}

// ---- Box selection

void StructureView::clearBySelectionBox()
{
    // Removes the objects in the box from the selection.
    selectBySelectionBox(false);
}

void StructureView::selectBySelectionBox(bool select)
{
    const int mode = currentState->mode();
    // Only Geometry and Loading modes pick by box.
    if (!currentState->isSelectionBoxVisible() || (mode != CurrentState::Geometry && mode != CurrentState::Loading)
        || !documentModel || !viewPoint)
        return;
    const int W = width(), H = height();
    const QRectF box = currentState->selectionBox();
    // The box is held as fractions of the widget, with y from the top. Rounding to the nearest
    // pixel can give an empty box, which returns below.
    const int X1 = int(std::lrint(W * box.x())), Y1 = int(std::lrint(H * box.y()));
    const int X2 = int(std::lrint(W * (box.x() + box.width()))), Y2 = int(std::lrint(H * (box.y() + box.height())));
    if (X2 <= X1 || Y2 <= Y1)
        return;
    // Each side is rounded up to a power of two covering at least the box plus one. For example,
    // X1 = 100 and X2 = 250 give 151, so 256.
    const int pw = int(std::lrint(std::pow(2.0, std::ceil(std::log2(double(X2 - X1 + 1))))));
    const int ph = int(std::lrint(std::pow(2.0, std::ceil(std::log2(double(Y2 - Y1 + 1))))));
    // The target's top row is widget row Y1, and the box sits in its top rows. For H = 600, Y1 =
    // 100, Y2 = 200 and ph = 128, the target covers GL rows 372 to 499, and the area has y from 28
    // to 127, which are widget rows 100 to 199.
    const QRect pick(X1, H - Y1 - ph, pw, ph);
    // The box's pixels in the target, whose top row is widget row Y1.
    const QRect area(0, ph - (Y2 - Y1), X2 - X1, Y2 - Y1);

    const QMap<int, QSet<VaroObjectRef>> candidates = pickCandidates(true);
    const VaroObjectRef master = documentModel->selectionModel()->master();
    // While a master object is set, only objects of its kind are box-picked; with none (−1), every
    // offered kind is.
    const int masterKind = master.objectCast<Node>() ? PickNodes
                           : master.objectCast<Member>() ? PickMembers
                           : master.objectCast<Load>() ? PickLoads
                                                        : -1;
    QList<VaroObjectRef> result;
    makeCurrent();
    saveGLState();
    const FrameBufferType type = beginSelectionFBO(pick);
    // What lies outside the box can neither be found nor hide anything in
    // it, so neither is drawn. Which objects the passes find together does
    // not depend on the order they are drawn in: one draw per primitive.
    glScissor(area.left(), area.top(), area.width(), area.height());
    glEnable(GL_SCISSOR_TEST);
    for (int kind : candidates.keys()) {
        if (masterKind >= 0 && kind != masterKind)
            continue;
        // Loads are not culled and use the generic drawing path.
        const QVector<PickItem> items =
            kind == PickLoads ? QVector<PickItem>() : pickItemsWithin(kind, candidates[kind], area);
        // Each pass clears, draws only the objects not yet found, and reads the box. What was
        // found drops out, so objects that were hidden show in the next pass.
        result += collectFromPasses(kind == PickLoads ? candidates[kind] : objectsOf(items),
                                    [&](const QSet<VaroObjectRef>& remaining, QMap<int, VaroObjectRef>* map) {
                                        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                                        int next = 0;
                                        *map = kind == PickLoads ? renderColourEncoded(kind, remaining, &next)
                                                                 : renderColourEncodedItems(kind, items, remaining);
                                        return readIndicesInArea(type, area);
                                    });
    }
    glDisable(GL_SCISSOR_TEST);
    endSelectionFBO(type);
    restoreGLState();

    const QSharedPointer<SelectionModel> selection = documentModel->selectionModel();
    EditingActions* actions = EditingActions::of(documentModel.data());
    // Selecting acts only on objects not yet selected, and deselecting only on selected ones. No
    // action is issued when that leaves nothing.
    if (select) {
        const QList<VaroObjectRef> chosen = selection->unselectedWithin(result);
        if (!chosen.isEmpty())
            actions->actionSelectObjects(chosen);
    } else {
        const QList<VaroObjectRef> chosen = selection->selectedWithin(result);
        if (!chosen.isEmpty())
            actions->actionDeselectObjects(chosen);
    }
}

QList<VaroObjectRef> StructureView::collectFromPasses(QSet<VaroObjectRef> remaining, const PickPass& pass)
{
    QList<VaroObjectRef> result;
    // A stray or blended colour names no candidate; a pass that removes
    // nothing would repeat for ever, and each pass removes at least one.
    const int passes = remaining.size() + 1;
    // The loop stops once every object is found, or when a pass finds nothing new.
    for (int i = 0; i < passes && !remaining.isEmpty(); ++i) {
        QMap<int, VaroObjectRef> map;
        const QSet<int> found = pass(remaining, &map);
        int removed = 0;
        for (int index : found) {
            // An index missing from the map gives a null object, which is skipped.
            const VaroObjectRef object = map.value(index);
            if (object && remaining.remove(object)) {
                result.append(object);
                ++removed;
            }
        }
        if (removed == 0)
            break;
    }
    return result;
}

// ---- Click regions and fitting

StructureView::ClickRegion StructureView::determineClickRegion(ClickRegionEnum id) const
{
    // The first region with the id wins; with none, a default-constructed region is returned.
    for (const ClickRegion& region : clickRegions)
        if (region.id == id)
            return region;
    return ClickRegion();
}

StructureView::ClickRegion StructureView::determineClickRegion(const QPoint& point) const
{
    // Regions are tested in list order with the odd-even rule, so on overlap an earlier region
    // takes the point.
    for (const ClickRegion& region : clickRegions)
        if (region.outline.containsPoint(point, Qt::OddEvenFill))
            return region;
    return ClickRegion();
}

double StructureView::distanceForRadius(double radius) const
{
    // The sphere fills the view less a 32-pixel margin on every side. Before
    // the first frame the widget stands in for the viewport.
    const double vw = viewportCache[2] > 0.0 ? viewportCache[2] : std::max(2, frameSize().width());
    const double vh = viewportCache[3] > 0.0 ? viewportCache[3] : std::max(2, frameSize().height());
    // The fraction of each side left for the sphere. For example, a width of 800 gives (800 − 64)
    // / 800 = 0.92.
    return viewFrame.distanceToFill(radius, (vw - 64.0) / vw, (vh - 64.0) / vh);
}
