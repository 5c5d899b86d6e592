/*
 * Draws a frame of the structure view with fixed-function OpenGL, then optionally a QPainter
 * overlay. render resets GL state, sets up the projection and camera, rebuilds only the cached
 * arrays whose dirty flags are set, then draws the structure and either results or the selection.
 * Coordinates reach GL relative to a render origin that follows the focal point, so
 * single-precision values stay accurate near the camera; moving it marks the origin-relative
 * caches dirty. GL state changes go through shadowState and are bracketed by saveGLState and
 * restoreGLState, so each pass leaves matrices and state as it found them.
 */
#include "StructureView.h"

#include "CrossSection.h"
#include "GeometryGroup.h"
#include "LoadCase.h"
#include "Member.h"
#include "Node.h"
#include "SectionType.h"
#include "StructureModel.h"
#include "Support.h"
#include "VisualConstants.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor withAlpha(QColor c, int alpha)
{
    // c is a copy, so the caller's colour is left unchanged.
    c.setAlpha(alpha);
    return c;
}

// NaN gives the upper bound.
double clampScale(double s, double lo, double hi)
{
    // With lo = 1 and hi = 4: 0.5 gives 1, 2.5 gives 2.5, 9 gives 4.
    return s >= lo ? (s <= hi ? s : hi) : (s < lo ? lo : hi);
}

// Single precision holds a coordinate to about 6e-8 of itself, and a pixel
// is about 5e-4 of the distance across; this many distances keeps the error
// of the origin's offset to a tenth of a pixel.
const double originReach = 256.0;
// Well within single precision, so that no vertex reaches GL as infinite.
const double largestGLCoordinate = 1e30;
// Antialiasing, TextAntialiasing, SmoothPixmapTransform, Qt4CompatiblePainting.
const QPainter::RenderHints overlayHints(0x27);

} // namespace

bool StructureView::render(QPaintDevice* target, const QSize& size, bool overlay)
{
    // Stored first, since the projection below sizes itself from frameSize.
    frameSizeValue = size;
    setUpViewport(size.width(), size.height(), true);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a document or camera only the cleared white frame is drawn, and false tells the
    // caller so.
    if (!documentModel || !viewPoint)
        return false;

    // Must run before the regenerate calls, since moving the origin sets their dirty flags.
    followRenderOrigin();
    saveGLState();
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    for (GLenum c : {GL_CLIP_PLANE0, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL})
        glDisable(c);
    glEnable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glDisable(GL_FOG);
    for (GLenum c : {GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_NORMALIZE, GL_POINT_SMOOTH})
        glEnable(c);
    for (GLenum c : {GL_POLYGON_OFFSET_FILL, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_2D})
        glDisable(c);
    shadowState->enableDepthTest(true);
    shadowState->enableLighting(false);
    glShadeModel(GL_FLAT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    setQualityAndRareState(GL_NICEST);

    // An empty rectangle means no pick region; the projection is stored in viewFrame.
    setUpProjection(QRect(), true);
    setUpTransformAndLighting(true, true);

    // The order matters: rescaleResults reads the vertices regenerateResults builds, and
    // deflection points of interest read the node positions rescaleResults records.
    if (geometryDirty)
        regenerateGeometry();
    if (loadingDirty)
        regenerateLoading();
    const bool showsResults = currentState->mode() == CurrentState::Results;
    // Result caches are rebuilt only while results are shown; their flags stay set otherwise, so
    // they rebuild on the first results frame.
    if (resultsDirty && showsResults)
        regenerateResults();
    if (resultScalingDirty && showsResults)
        rescaleResults();
    if (pointsOfInterestDirty && showsResults)
        regeneratePointsOfInterest();
    if (selectionDirty)
        regenerateSelection();

    renderStructure();
    if (currentState->mode() == CurrentState::Results) {
        renderResults();
        renderInterrogatedResult();
    } else {
        renderSelection();
    }
    restoreGLState();

    if (!overlay)
        return true;
    saveGLState();
    // The overlay is drawn with depth testing, face culling and lighting off.
    shadowState->enableDepthTest(false);
    glDisable(GL_CULL_FACE);
    shadowState->enableLighting(false);
    glEnable(GL_MULTISAMPLE);
    {
        // The painter is destroyed at the end of this block, which ends painting before the GL
        // state is restored.
        QPainter painter(target);
        painter.setRenderHints(overlayHints);
        renderPainter(&painter);
        paintTriads(&painter);
    }
    restoreGLState();
    return true;
}

void StructureView::setUpViewport(int width, int height, bool store)
{
    glViewport(0, 0, width, height);
    // Only when storing is the viewport read back into viewportCache.
    if (!store)
        return;
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    for (int i = 0; i < 4; ++i)
        viewportCache[i] = v[i];
}

void StructureView::saveGLState() const
{
    // Projection is pushed before modelview; restoreGLState pops in reverse order and leaves
    // MODELVIEW current.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    shadowState->save();
}

void StructureView::restoreGLState() const
{
    shadowState->restore();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void StructureView::followRenderOrigin()
{
    const Vector3 focal = viewPoint->focalPoint();
    // The origin moves only when the focal point drifts more than originReach view distances away;
    // at distance 10 that is 2560 units. resultsDirty is not set, since the raw result vertices
    // hold world values and only their scaled copies are origin-relative.
    if ((focal - renderOrigin).length() <= originReach * viewPoint->distance())
        return;
    renderOrigin = focal;
    geometryDirty = resultScalingDirty = pointsOfInterestDirty = selectionDirty = true;
}

QVector3D StructureView::toGL(const Vector3& position) const
{
    // The origin is subtracted in double precision before the conversion to float.
    Vector3 p = position - renderOrigin;
    const double largest = std::max({std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())});
    // Shortened along its own direction, so that a line to it keeps its heading.
    if (largest > largestGLCoordinate)
        p = p * (largestGLCoordinate / largest);
    return iGL::toFloat(p);
}

void StructureView::translateTo(const Vector3& position) const
{
    const QVector3D p = toGL(position);
    glTranslatef(p.x(), p.y(), p.z());
}

void StructureView::setUpProjection(const QRect& pick, bool store)
{
    // Both sizes are at least 2, so the ratios below never divide by zero.
    const double W = std::max(2, frameSize().width()), H = std::max(2, frameSize().height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (pick.isValid()) {
        const double x = pick.left(), y = pick.top(), rw = pick.width(), rh = pick.height();
        // For a pick, scaling and shifting the projection makes the pick rectangle fill the
        // viewport.
        glScalef(GLfloat(W / rw), GLfloat(H / rh), 1.0f);
        glTranslatef(GLfloat(1.0 - rw / W - 2.0 * x / W), GLfloat(1.0 - rh / H - 2.0 * y / H), 0.0f);
    }
    // Narrowing x by H / W keeps the square frustum below from stretching on wide frames;
    // pixelScale is one pixel as a fraction of the frame height.
    glScalef(GLfloat(H / W), 1.0f, 1.0f);
    pixelScale = 1.0 / H;
    // The depth range follows a distant camera, so that what it looks at is never clipped away.
    const double distance = viewPoint ? viewPoint->distance() : 0.0;
    const double nearPlane = ViewFrame::nearPlaneAt(distance), farPlane = ViewFrame::farPlaneAt(distance);
    // A symmetric square frustum whose half-width at the near plane follows halfFieldTangent.
    const double frustumHalfWidth = nearPlane * halfFieldTangent;
    glFrustum(-frustumHalfWidth, frustumHalfWidth, -frustumHalfWidth, frustumHalfWidth, nearPlane, farPlane);
    glDepthRange(0.0, 1.0);
    if (store)
        viewFrame.setProjection(W / H, halfFieldTangent, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
}

void StructureView::setUpTransformAndLighting(bool lighting, bool store)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // z is flipped, then the scene is pushed away from the eye by the view distance.
    glScalef(1.0f, 1.0f, -1.0f);
    if (viewPoint) {
        glTranslatef(0.0f, 0.0f, GLfloat(viewPoint->distance()));
        if (lighting) {
            const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
            const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f};
            const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
            // A directional light along z, set before the camera rotation, so it stays fixed
            // relative to the viewer.
            const GLfloat position[] = {0.0f, 0.0f, 1.0f, 0.0f};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glLightfv(GL_LIGHT0, GL_AMBIENT, black);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
            glLightfv(GL_LIGHT0, GL_SPECULAR, white);
            glLightfv(GL_LIGHT0, GL_POSITION, position);
            glEnable(GL_LIGHT0);
        }
        const Matrix4x4 T = viewPoint->worldToEye();
        // The rotation part of worldToEye is written column-major for GL: element (r, c) goes to
        // index c * 4 + r.
        GLfloat R[16] = {0.0f};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                R[c * 4 + r] = GLfloat(T[r][c]);
        R[15] = 1.0f;
        glMultMatrixf(R);
        // Positions reach GL relative to the render origin.
        glTranslatef(GLfloat(T[0][3] + renderOrigin[0]), GLfloat(T[1][3] + renderOrigin[1]),
                     GLfloat(T[2][3] + renderOrigin[2]));
        if (store)
            viewFrame.setCamera(*viewPoint);
    }
}

// ---- The structure

void StructureView::renderStructure()
{
    const int mode = currentState->mode();
    const bool lightWeight = currentState->hasRenderHint(CurrentState::LightWeight);
    // Solid members are drawn only in Geometry mode with the RenderSolid hint; otherwise nodes,
    // supports unless lightweight, and wireframe members. Loads appear only in Loading mode,
    // coloured by the load case or a default.
    if (currentState->hasRenderHint(CurrentState::RenderSolid) && mode == CurrentState::Geometry) {
        const bool previous = shadowState->enableLighting(true);
        renderStructureSolidMembers();
        shadowState->enableLighting(previous);
    } else {
        renderStructureNodes();
        if (!lightWeight)
            renderStructureSupports();
        renderStructureWireFrameMembers();
    }
    if (mode == CurrentState::Loading && !lightWeight) {
        const LoadCaseRef loadCase = currentState->loadCase();
        iGL::setColour(loadCase ? loadCase->colour() : Colours::loadLinear);
        renderStructureLoads(documentModel->loadsInLoadCase(loadCase));
    }
}

void StructureView::drawWithNodeVertices(const std::function<void()>& draw)
{
    // Binds the node vertices for the draw call, then puts back the previous vertex array state.
    const bool previous = shadowState->enableVertexArray(true);
    geometryVBO.nodeVertices.enabled = true;
    geometryVBO.nodeVertices.bind();
    draw();
    geometryVBO.nodeVertices.enabled = false;
    shadowState->enableVertexArray(previous);
}

void StructureView::renderStructureNodes()
{
    GeometryVBO& g = geometryVBO;
    if (g.allNodes.isEmpty())
        return;
    drawWithNodeVertices([&] {
        // Lightweight rendering uses 1-pixel points, otherwise 8.
        glPointSize(currentState->hasRenderHint(CurrentState::LightWeight) ? 1.0f : 8.0f);
        iGL::setColour(Colours::nodePoint);
        g.groupNodes.draw(GL_POINTS);
        // Nodes outside the current group are drawn at alpha 96 of 255.
        iGL::setColour(withAlpha(Colours::nodePoint, 96));
        g.otherNodes.draw(GL_POINTS);
    });
}

void StructureView::renderStructureSupports()
{
    GeometryVBO& g = geometryVBO;
    if (g.supportNodes.isEmpty())
        return;
    drawWithNodeVertices([&] {
        iGL::setColour(Colours::support);
        // Support points are 12 pixels times the GI scale clamped to 1 to 4, so 12 to 48 pixels.
        glPointSize(GLfloat(12.0 * clampScale(currentState->scaleGI(), 1.0, 4.0)));
        g.supportNodes.draw(GL_POINTS);
    });
}

void StructureView::renderStructureWireFrameMembers()
{
    GeometryVBO& g = geometryVBO;
    if (g.allMembers.isEmpty())
        return;
    const bool lightWeight = currentState->hasRenderHint(CurrentState::LightWeight);
    const bool previousVertex = shadowState->enableVertexArray(true);
    g.nodeVertices.enabled = true;
    g.nodeVertices.bind();
    const GLfloat width = lightWeight ? 1.0f : 2.0f;
    glLineWidth(width);
    // Parallel arrays: the k-th colour goes with the k-th current and other lists.
    const QColor colours[] = {Colours::memberMajor, Colours::memberMinor, Colours::memberIgnore};
    IndexArray* current[] = {&g.majorMembers, &g.minorMembers, &g.ignoredMembers};
    IndexArray* others[] = {&g.otherMajorMembers, &g.otherMinorMembers, &g.otherIgnoredMembers};
    for (int k = 0; k < 3; ++k) {
        iGL::setColour(colours[k]);
        current[k]->draw(GL_LINES);
    }
    // Members of other groups are stippled at half alpha; the attribute push limits the stipple to
    // these lines.
    glPushAttrib(GL_LINE_BIT);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x5555);
    glLineWidth(width);
    for (int k = 0; k < 3; ++k) {
        iGL::setColour(withAlpha(colours[k], 128));
        others[k]->draw(GL_LINES);
    }
    glPopAttrib();
    // Invalid members use thin lines and their own stipple, again inside a pushed attribute block.
    glLineWidth(1.0f);
    glPushAttrib(GL_LINE_BIT);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x00FF);
    iGL::setColour(Colours::memberInvalid);
    g.invalidMembers.draw(GL_LINES);
    glPopAttrib();
    g.nodeVertices.enabled = false;

    if (!lightWeight) {
        const double s = std::min(frameSize().width(), frameSize().height());
        // k is the GI scale clamped to 0.5 to 2, times 3 over the shorter frame side; a 600-pixel
        // side and scale 1 give 0.005.
        const double k = clampScale(currentState->scaleGI(), 0.5, 2.0) * std::fabs(3.0 / s);
        const bool previousLighting = shadowState->enableLighting(true);
        const GroupRef group = currentState->group();
        for (const MemberRef& member : qAsConst(g.members)) {
            // Only members with a current cache and a pin at either end get spheres.
            if (!member->bringCacheUpToDate() || (!member->pinAtA() && !member->pinAtB()))
                continue;
            const bool inGroup = !group || static_cast<const Group*>(member->group().data()) == group.data();
            setGLMaterialColour(inGroup ? Colours::memberPin : withAlpha(Colours::memberPin, 128));
            glPushMatrix();
            translateTo(positionOf(member->nodeA()));
            multiplyGLMatrixBy(member->transformationMatrix());
            // Each sphere sits its own radius inside the member from the pinned end.
            const auto pinSphere = [&](double x, float inward) {
                glPushMatrix();
                glTranslatef(GLfloat(x), 0.0f, 0.0f);
                iGL::descaleGLMatrix(k);
                glTranslatef(inward, 0.0f, 0.0f);
                sphere.render(shadowState);
                glPopMatrix();
            };
            if (member->pinAtA())
                pinSphere(0.0, 1.0f);
            if (member->pinAtB())
                pinSphere(member->length(), -1.0f);
            glPopMatrix();
        }
        shadowState->enableLighting(previousLighting);
    }
    shadowState->enableVertexArray(previousVertex);
}

void StructureView::renderStructureSolidMembers()
{
    const QList<MemberRef>& members = geometryVBO.members;
    if (members.isEmpty())
        return;
    const bool previous = shadowState->enableVertexArray(true);
    // The current group as a geometry group; members of other groups are dimmed.
    const GeometryGroupRef currentGeometryGroup = currentState->group().objectCast<GeometryGroup>();
    const auto drawBatch = [&](const GeometryGroupRef& group) {
        // Back to front; of equal depths the later member first.
        std::sort(depthOrder.begin(), depthOrder.end(), [](const QPair<double, int>& a, const QPair<double, int>& b) {
            return a.first < b.first || (a.first == b.first && a.second > b.second);
        });
        batchMembers.resize(0);
        for (const auto& entry : qAsConst(depthOrder))
            batchMembers.append(members[entry.second]);
        renderStructureGroupedMembers(batchMembers, group, currentGeometryGroup);
        // Emptied so the next batch starts fresh.
        depthOrder.resize(0);
    };
    depthOrder.resize(0);
    GeometryGroupRef batchGroup;
    for (int i = 0; i < members.size(); ++i) {
        const MemberRef& member = members[i];
        if (member->group() != batchGroup) {
            // A new batch starts each time the group differs from the previous member's, so one
            // group may give several batches; the first call has an empty list and draws nothing.
            drawBatch(batchGroup);
            batchGroup = member->group();
        }
        const Vector3 mid = (positionOf(member->nodeA()) + positionOf(member->nodeB())) * 0.5;
        // The depth key is the negated eye-space z of the member's midpoint.
        depthOrder.append(qMakePair(-viewPoint->transformWorldToEye(mid).z(), i));
    }
    drawBatch(batchGroup);
    shadowState->enableVertexArray(previous);
}

void StructureView::renderStructureGroupedMembers(const QVector<MemberRef>& members, const GeometryGroupRef& group,
                                                  const GeometryGroupRef& currentGeometryGroup)
{
    if (members.isEmpty())
        return;
    QColor colour = group ? group->colour() : Colours::defaultRenderedMember;
    // Members outside the current geometry group get a quarter of their alpha; with no current
    // group all keep full alpha.
    if (currentGeometryGroup && currentGeometryGroup != group)
        colour.setAlphaF(colour.alphaF() * 0.25);
    setGLMaterialColour(colour);
    for (const MemberRef& member : members)
        renderSolidMember(member);
}

void StructureView::setGLMaterialColour(const QColor& colour) const
{
    // White specular, no emission and shininess 96, with the given colour as ambient and diffuse
    // on both faces.
    const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat emission[] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat c[] = {GLfloat(colour.redF()), GLfloat(colour.greenF()), GLfloat(colour.blueF()),
                         GLfloat(colour.alphaF())};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 96.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

void StructureView::renderSolidMember(const MemberRef& member)
{
    const SectionTypeRef sectionType = member->sectionType();
    if (!member->bringCacheUpToDate() || !sectionType)
        return;
    const CrossSectionRef section = sectionType->crossSection();
    // Members without a cache, a section or a valid cross-section are skipped; an invalid section
    // gets one determineValidity attempt.
    if (!section || (!section->isValid() && !section->determineValidity()))
        return;
    const CrossSection::VertexArrays mesh = section->extrusionVertices();
    if (mesh.vertices.isEmpty())
        return;
    const QVector<quint32> sides = section->extrusionEdgeIndices();
    const QVector<quint32> faceA = section->extrusionFaceAIndices();
    const QVector<quint32> faceB = section->extrusionFaceBIndices();
    glPushMatrix();
    translateTo(positionOf(member->nodeA()));
    multiplyGLMatrixBy(member->transformationMatrix());
    // Rotated sections are turned a quarter turn about the member's local x axis.
    if (section->isRotated())
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    // The unit mesh is scaled to the member: x by length, y by section depth, z by width, after
    // any rotation.
    glScalef(GLfloat(member->length()), GLfloat(section->overallDepth()), GLfloat(section->overallWidth()));
    const bool previous = shadowState->enableNormalArray(true);
    // A stride of 12 bytes is three packed floats per vertex and normal.
    glVertexPointer(3, GL_FLOAT, 12, mesh.vertices.constData());
    glNormalPointer(GL_FLOAT, 12, mesh.normals.constData());
    iGL::drawElements(GL_TRIANGLES, sides.size(), sides.constData());
    shadowState->enableNormalArray(previous);
    // The normal array is off again, so each end face takes the single normal set just before it.
    if (!faceA.isEmpty()) {
        glNormal3f(1.0f, 0.0f, 0.0f);
        iGL::drawElements(GL_TRIANGLES, faceA.size(), faceA.constData());
    }
    if (!faceB.isEmpty()) {
        glNormal3f(-1.0f, 0.0f, 0.0f);
        iGL::drawElements(GL_TRIANGLES, faceB.size(), faceB.constData());
    }
    glPopMatrix();
}
