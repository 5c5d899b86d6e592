/*
 * Draws the fixed-function OpenGL glyphs of the structure view: point-force arrows, torque arcs,
 * trapezoid load outlines, member ticks and support reactions. initializeGL sets a known GL state,
 * builds the unit cone and sphere and fills one shared vertex list; the triad, tick, shaft and
 * torque-arc index lists all point into it, and draws bind it and pick a slice. A load is drawn by
 * translating to its point on the member, turning the model-view into the load's frame with
 * applyLoadingTransform, then scaling a unit glyph. scaleByDepth multiplies in a factor read from
 * the current model-view, and draws refill the reused scratchPoints each time.
 */
#include "StructureView.h"

#include "Graphics.h"
#include "Load.h"
#include "Member.h"
#include "Node.h"
#include "PointLoad.h"
#include "TorqueLoad.h"
#include "TrapezoidLoad.h"
#include "VisualConstants.h"

#include <algorithm>
#include <cmath>

namespace {

const double pi = 3.14159265358979323846;

// Scales the model-view matrix by size × the eye depth of the current origin.
void scaleByDepth(double size)
{
    // Reads the model-view as it stands, so the factor is taken at the origin left by any earlier
    // translate.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float s = iGL::depthScale(m, size);
    // A zero factor would flatten every later vertex onto the origin, so in that case the matrix
    // is left unscaled.
    if (s != 0.0f)
        glScalef(s, s, s);
}

double signOf(double x)
{
    // Uses the sign bit, so -0.0 gives -1 and +0.0 gives 1; the result is never 0, which keeps a
    // zero load's cone pointing somewhere.
    return std::signbit(x) ? -1.0 : 1.0;
}

Vector3 pointAlong(const MemberRef& member, double t)
{
    // Linear blend of the two end nodes: t = 0 is node A, t = 1 is node B, t = 0.25 is a quarter
    // of the way from A.
    return positionOf(member->nodeA()) * (1.0 - t) + positionOf(member->nodeB()) * t;
}

} // namespace

// ---- GL state and the shared unit glyphs

void StructureView::initialiseGLState()
{
    // Each listed capability is switched off so every frame starts from the same state; a draw
    // that needs one enables it itself.
    for (GLenum c : {GL_ALPHA_TEST, GL_BLEND, GL_CLIP_PLANE0, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL, GL_CULL_FACE,
                     GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_NORMALIZE,
                     GL_POINT_SMOOTH, GL_POLYGON_OFFSET_FILL, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_2D})
        glDisable(c);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glShadeModel(GL_FLAT);
    // LEQUAL lets a glyph drawn at exactly the depth of earlier geometry still pass the depth
    // test.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glPointSize(1.0f);
    glLineWidth(1.0f);
    setQualityAndRareState(GL_FASTEST);
}

void StructureView::setQualityAndRareState(GLenum quality)
{
    // The hints take the caller's quality; initialiseGLState passes GL_FASTEST.
    for (GLenum h : {GL_FOG_HINT, GL_LINE_SMOOTH_HINT, GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT})
        glHint(h, quality);
    for (GLenum c : {GL_INDEX_LOGIC_OP, GL_LINE_STIPPLE, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT,
                     GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE, GL_TEXTURE_1D})
        glDisable(c);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 0.0f);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glPixelZoom(1.0f, 1.0f);
    glHint(GL_POLYGON_SMOOTH_HINT, quality);
}

void StructureView::initializeGL()
{
    // The GL state must be set before the meshes are built and before the shared vertex list is
    // filled.
    initialiseGLState();
    cone.create(18);
    sphere.create(12);
    // glReady must be true before generateCommonVBO, which returns at once without it.
    glReady = true;
    generateCommonVBO();
    // Whatever makes the context ready draws next, a paint or a capture:
    // the records are made in that frame, which asks for no other, since a
    // frame of a large model costs as much as the model.
    geometryDirty = loadingDirty = pointsOfInterestDirty = resultsDirty = resultScalingDirty = selectionDirty = true;
}

void StructureView::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
}

void StructureView::generateCommonVBO()
{
    // Before the context is ready there is nothing to fill; initializeGL calls this again once it
    // is.
    if (!glReady)
        return;
    CommonVBO& c = commonVBO;
    // Clearing first makes a second call rebuild the lists instead of appending a duplicate set,
    // which would shift every index below.
    c.glyphVertices.clear();
    c.triadLines.clear();
    c.memberTick.clear();
    c.pointForceShaft.clear();
    c.torqueArc.clear();
    torqueArcAngles.resize(0);
    // Vertices 0 to 3 are the origin and the three unit axis tips; the triad indices pair each tip
    // with the origin.
    c.glyphVertices.vertices << QVector3D(0, 0, 0) << QVector3D(1, 0, 0) << QVector3D(0, 1, 0) << QVector3D(0, 0, 1);
    c.triadLines.indices << 1 << 0 << 2 << 0 << 3 << 0;
    // Vertices 4 to 7 form the member tick; the hard-coded indices depend on the appends above
    // staying in this order.
    c.glyphVertices.vertices << QVector3D(0, 0, 0) << QVector3D(0, 1, 0) << QVector3D(0, 1, -0.5f)
                             << QVector3D(0, 1, 1);
    c.memberTick.indices << 4 << 5 << 6 << 7;
    // Vertices 8 and 9 are the force shaft, four units along z, which drawPointForce scales to the
    // force's length.
    c.glyphVertices.vertices << QVector3D(0, 0, 0) << QVector3D(0, 0, 4);
    c.pointForceShaft.indices << 8 << 9;
    // The arc's first index is vertex 10, the circle's centre, so arc points start at arc index 1.
    c.torqueArc.indices << 10;
    c.glyphVertices.vertices << QVector3D(0, 0, 0);
    // 85 points on a circle of radius 0.5, from (0 - 12)·π/48 = -45° to (84 - 12)·π/48 = 270° in
    // 3.75° steps; torqueArcAngles[k] holds the angle of arc index k + 1.
    for (int i = 0; i <= 84; ++i) {
        const double a = (i - 12) * pi / 48.0;
        torqueArcAngles << a;
        // The index is taken before the append, so it equals the new vertex's position.
        c.torqueArc.indices << GLuint(c.glyphVertices.vertices.size());
        c.glyphVertices.vertices << QVector3D(float(0.5 * std::cos(a)), float(0.5 * std::sin(a)), 0.0f);
    }
}

void StructureView::multiplyGLMatrixBy(const Matrix3x3& m) const
{
    const double* v = m.data();
    // GL reads the 16 values column by column, so v[0..2] become the image of the glyph's x axis,
    // v[3..5] of y and v[6..8] of z; the last column adds no translation.
    const GLfloat g[16] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), 0.0f, GLfloat(v[3]), GLfloat(v[4]),
                           GLfloat(v[5]), 0.0f, GLfloat(v[6]), GLfloat(v[7]), GLfloat(v[8]), 0.0f,
                           0.0f,          0.0f,          0.0f,          1.0f};
    glMultMatrixf(g);
}

void StructureView::drawVertexPoints(const QVector<QVector3D>& points)
{
    // Stride 12 is three packed floats per QVector3D; the count is the number of points, so lines
    // need an even count.
    glVertexPointer(3, GL_FLOAT, 12, points.constData());
    iGL::drawArrays(GL_POINTS, 0, points.size());
}

void StructureView::drawVertexLines(const QVector<QVector3D>& points)
{
    glVertexPointer(3, GL_FLOAT, 12, points.constData());
    iGL::drawArrays(GL_LINES, 0, points.size());
}

void StructureView::drawOnePoint(const Vector3& p)
{
    // resize(0) keeps the allocated capacity, so repeated single draws do not reallocate.
    scratchPoints.resize(0);
    scratchPoints << toGL(p);
    drawVertexPoints(scratchPoints);
}

void StructureView::drawOneLine(const Vector3& a, const Vector3& b)
{
    scratchPoints.resize(0);
    scratchPoints << toGL(a) << toGL(b);
    drawVertexLines(scratchPoints);
}

void StructureView::drawCone(double s)
{
    glPushMatrix();
    // The cone is stretched three times along z and flipped; a negative s turns it to point the
    // other way.
    glScalef(GLfloat(s), GLfloat(s), GLfloat(-3.0 * s));
    // Multiplied in after the shape scale, so the head keeps a size tied to pixelScale and the eye
    // depth, not to the model's size.
    scaleByDepth(3.0 * pixelScale);
    cone.render(shadowState);
    glPopMatrix();
}

void StructureView::drawPointForce(double length)
{
    // Only the sign of length reaches the cone; the head's size does not grow with the force.
    drawCone(std::signbit(length) ? -1.0 : 1.0);
    glPushMatrix();
    // The shaft tip at z = 4 lands at z = -length, e.g. length 2 gives a shaft from 0 to -2; x and
    // y are zero, so their scale has no effect.
    glScalef(GLfloat(length / 12.0), GLfloat(length / 12.0), GLfloat(-length / 4.0));
    commonVBO.glyphVertices.enabled = true;
    commonVBO.glyphVertices.bind();
    commonVBO.pointForceShaft.draw(GL_LINES);
    commonVBO.glyphVertices.enabled = false;
    glPopMatrix();
}

int StructureView::torqueTipIndex(double fraction) const
{
    // With n = 86 arc indices, sixth = 14, so a fraction from 0 to 1 maps to index 14 to 85; e.g.
    // 0.25 gives lrint(17.75) + 14 = 32.
    const int n = commonVBO.torqueArc.indices.size();
    const int sixth = n / 6;
    return int(std::lrint(std::fabs(fraction) * (n - 1 - sixth))) + sixth;
}

void StructureView::drawTorqueForce(double fraction)
{
    glPushMatrix();
    // A negative torque mirrors y, so the arc and its head run the other way round.
    if (std::signbit(fraction))
        glScalef(1.0f, -1.0f, 1.0f);
    const int t = torqueTipIndex(fraction);
    commonVBO.glyphVertices.enabled = true;
    commonVBO.glyphVertices.bind();
    // Only drawn when the strip reaches at least two arc points.
    if (t >= 3)
        commonVBO.torqueArc.draw(GL_LINE_STRIP, 1, t - 1);
    commonVBO.glyphVertices.enabled = false;
    // The guard keeps the lookup inside torqueArcAngles; e.g. fraction 0 gives t = 14 and an angle
    // of (13 - 12)·3.75° = 3.75°.
    const double angle = t - 1 >= 0 && t - 1 < torqueArcAngles.size() ? torqueArcAngles[t - 1] * 180.0 / pi : 0.0;
    glRotatef(GLfloat(angle), 0.0f, 0.0f, 1.0f);
    // Rotate to the tip angle, step out to the radius 0.5 circle, then turn the cone's z onto the
    // circle's tangent.
    glTranslatef(0.5f, 0.0f, 0.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glScalef(1.0f, 1.0f, -1.0f);
    drawCone(1.0);
    glPopMatrix();
}

// ---- Loads, member ticks and reactions

void StructureView::renderStructureLoads(const QList<LoadRef>& loads)
{
    // The vertex-array flag is switched through shadowState and put back to its earlier value, so
    // the caller's state is kept.
    const bool previous = shadowState->enableVertexArray(true);
    for (const LoadRef& load : loads)
        renderLoad(load, 1.0, false, false);
    shadowState->enableVertexArray(previous);
}

void StructureView::applyLoadingTransform(const LoadRef& load)
{
    // With no member, or a member whose cache cannot be brought up to date, the matrix is left
    // untouched and the glyph stays in the translated frame.
    const MemberRef member = load->member();
    if (!member)
        return;
    if (!member->bringCacheUpToDate())
        return;
    load->bringCacheUpToDate();
    const Vector3 g = load->globalVector();
    // For a trapezoid the glyph's x runs along the member, z along the load vector g and y along g
    // × x, perpendicular to both.
    if (load.objectCast<TrapezoidLoad>()) {
        const Vector3 x = member->vectorX();
        const Vector3 y = g.cross(x);
        const GLfloat m[16] = {GLfloat(x.x()), GLfloat(x.y()), GLfloat(x.z()), 0.0f, GLfloat(y.x()), GLfloat(y.y()),
                               GLfloat(y.z()), 0.0f, GLfloat(g.x()), GLfloat(g.y()), GLfloat(g.z()), 0.0f,
                               0.0f,           0.0f, 0.0f,           1.0f};
        glMultMatrixf(m);
    } else {
        multiplyGLMatrixBy(member->rotatedTransformationMatrix(g));
    }
}

void StructureView::renderLoad(const LoadRef& load, double scale, bool thick, bool decorate)
{
    const MemberRef member = load->member();
    // A load without a member has nowhere to be drawn.
    if (!member)
        return;
    member->bringCacheUpToDate();
    glPushMatrix();
    const double L = member->length();
    const double q = currentState->scaleLD();
    const QList<Load::PositionedForce> pairs = load->positionedForces();
    // An empty force list draws at the member's midpoint with zero force.
    const double p = pairs.isEmpty() ? 0.5 : pairs.first().first;
    const double f = pairs.isEmpty() ? 0.0 : pairs.first().second;
    if (load.objectCast<PointLoad>()) {
        // Translate first, then turn, so the load frame's origin is the point on the member.
        translateTo(pointAlong(member, p));
        applyLoadingTransform(load);
        glLineWidth(thick ? 6.0f : 3.0f);
        drawPointForce(Graphics::givenForceGiveLength(f, scale * q));
    } else if (load.objectCast<TorqueLoad>()) {
        translateTo(pointAlong(member, p));
        applyLoadingTransform(load);
        glLineWidth(thick ? 6.0f : 3.0f);
        glPointSize(10.0f);
        // The angle fraction from Graphics drives both the arc's length and, below, where the
        // stippled remainder starts.
        const double a = Graphics::givenTorqueGiveAngle(f, scale * q);
        drawTorqueForce(a);
        if (decorate) {
            const double v = f * scale * q;
            commonVBO.glyphVertices.enabled = true;
            commonVBO.glyphVertices.bind();
            // drawTorqueForce popped its own mirroring, so a negative torque must be mirrored
            // again here for the remainder to line up.
            if (a < 0.0)
                glScalef(1.0f, -1.0f, 1.0f);
            const int n = commonVBO.torqueArc.indices.size();
            const int start = torqueTipIndex(a);
            glLineWidth(2.0f);
            iGL::setColour(Colours::loadMagnitudeDecoration);
            glPushAttrib(GL_LINE_BIT);
            glEnable(GL_LINE_STIPPLE);
            // Pattern 0x00FF with factor 1 gives alternating runs of eight pixels on and off along
            // the remainder of the arc.
            glLineStipple(1, 0x00FF);
            // The remainder is drawn only when at least two arc points are left past the tip.
            if (start < n - 1)
                commonVBO.torqueArc.draw(GL_LINE_STRIP, start, n - start);
            commonVBO.glyphVertices.enabled = false;
            // In the glyph's own frame, not the world's.
            scratchPoints.resize(0);
            // The magnitude line grows with the square root of the scaled torque: v = 4096 gives
            // 64 / 64 = 1, so it runs from y = -0.5 to -1.5.
            scratchPoints << QVector3D(0.0f, float(-(std::sqrt(std::fabs(v)) / 64.0 + 0.5)), 0.0f)
                          << QVector3D(0.0f, -0.5f, 0.0f);
            drawVertexLines(scratchPoints);
            glPopAttrib();
        }
    } else if (const QSharedPointer<TrapezoidLoad> trapezoid = load.objectCast<TrapezoidLoad>()) {
        // Trapezoids are laid out from node A, with start and end given as fractions of the
        // member's length.
        translateTo(positionOf(member->nodeA()));
        applyLoadingTransform(load);
        // Without a second pair the load ends at the member's far end with zero force there.
        const double a = pairs.isEmpty() ? 0.0 : pairs[0].first;
        const double b = pairs.size() < 2 ? 1.0 : pairs[1].first;
        const double fB = pairs.size() < 2 ? 0.0 : pairs[1].second;
        const double lA = Graphics::givenForceGiveLength(f, scale * q);
        const double lB = Graphics::givenForceGiveLength(fB, scale * q);
        glPushMatrix();
        glTranslatef(GLfloat(a * L), 0.0f, 0.0f);
        // Each end gets a cone pointing the way its own force's sign says.
        drawCone(signOf(lA));
        glPopMatrix();
        glPushMatrix();
        glTranslatef(GLfloat(b * L), 0.0f, 0.0f);
        drawCone(signOf(lB));
        glPopMatrix();
        glLineWidth(thick ? 6.0f : 2.0f);
        glTranslatef(GLfloat(a * L), 0.0f, 0.0f);
        // Unit x now spans the loaded part; z is flipped so ordinates run to negative z, as the
        // point-force shaft does.
        glScalef(GLfloat(L * trapezoid->spanAB()), 1.0f, -1.0f);
        const bool crossing = signOf(lA) != signOf(lB);
        // When the end ordinates differ in sign, t is where the straight edge crosses the base: lA
        // = 2, lB = -1 gives t = 2 / 3.
        const float t = crossing ? float(std::fabs(lA) / (std::fabs(lB) + std::fabs(lA))) : 0.0f;
        scratchPoints.resize(0);
        // The strip runs base start, ordinate A, ordinate B, base end, then to t; with no crossing
        // t is 0, which closes the outline.
        scratchPoints << QVector3D(0, 0, 0) << QVector3D(0, 0, float(lA)) << QVector3D(1, 0, float(lB))
                      << QVector3D(1, 0, 0) << QVector3D(t, 0, 0);
        glVertexPointer(3, GL_FLOAT, 12, scratchPoints.constData());
        iGL::drawArrays(GL_LINE_STRIP, 0, 5);
        // Each fill triangle is listed twice with opposite winding, so it shows from either side;
        // the crossing case fills the two triangles meeting at point 4.
        static const GLuint crossingFill[] = {0, 4, 1, 0, 1, 4, 3, 4, 2, 3, 2, 4};
        static const GLuint quadrilateralFill[] = {0, 3, 1, 1, 3, 2, 0, 1, 3, 3, 1, 2};
        GLfloat colour[4];
        // The fill uses the current colour at half alpha, and the colour is restored after so
        // later draws keep it.
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glColor4f(colour[0], colour[1], colour[2], colour[3] / 2.0f);
        iGL::drawElements(GL_TRIANGLES, 12, crossing ? crossingFill : quadrilateralFill);
        glColor4fv(colour);
    }
    glPopMatrix();
}

void StructureView::renderMemberTicks(const QVector<MemberTick>& ticks, double size)
{
    // Without ticks the model-view is not read and nothing is drawn.
    if (ticks.isEmpty())
        return;
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    QVector<QVector3D>& points = scratchPoints;
    points.resize(0);
    points.reserve(4 * ticks.size());
    for (const MemberTick& tick : ticks) {
        const QVector3D middle = toGL(tick.middle);
        // The model-view matrix translated to the middle, as iGL::depthScale reads it.
        GLfloat at[16];
        std::copy(m, m + 16, at);
        // Element 14 gets the eye-space z of the tick's middle, the dot of the matrix's third row
        // with the point plus its z translation.
        at[14] = m[2] * middle.x() + m[6] * middle.y() + m[10] * middle.z() + m[14];
        const float f = iGL::depthScale(at, size);
        // A zero factor falls back to 1, so the tick keeps its model size instead of collapsing.
        const double s = f != 0.0f ? double(f) : 1.0;
        // Tick vectors are scaled in model space and added to the middle, so all ticks share one
        // draw without a matrix push per tick; consecutive endpoints pair up, so each tick's list
        // must be of even length.
        for (const Vector3& v : tick.lines)
            points << toGL(tick.middle + v * s);
    }
    drawVertexLines(points);
}

void StructureView::drawReactions(const NodeRef& node, const Vector6& r, bool interrogated)
{
    double sum = 0.0;
    // A reaction whose six components square-sum below 1 draws nothing; each component must also
    // reach 10 in size to get a glyph.
    for (int k = 0; k < 6; ++k)
        sum += r[k] * r[k];
    if (sum < 1.0)
        return;
    const double s = currentState->scaleRe();
    glPushMatrix();
    translateTo(node->position());
    iGL::setColour(interrogated ? Colours::interrogatedReactionLinear : Colours::reactionLinear);
    // Each rotation turns the glyph's z axis onto the next global axis: z, then x, then y.
    if (std::fabs(r[2]) >= 10.0)
        drawPointForce(Graphics::givenForceGiveLength(r[2], s));
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    if (std::fabs(r[0]) >= 10.0)
        drawPointForce(Graphics::givenForceGiveLength(r[0], s));
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    if (std::fabs(r[1]) >= 10.0)
        drawPointForce(Graphics::givenForceGiveLength(r[1], s));
    iGL::setColour(interrogated ? Colours::interrogatedReactionTorque : Colours::reactionTorque);
    // The torques reuse the turns left by the forces: glyph z is global y for r[4], global x after
    // the next turn for r[3], and z again for r[5], since the last turn undoes the others.
    if (std::fabs(r[4]) >= 10.0)
        drawTorqueForce(Graphics::givenTorqueGiveAngle(r[4], s));
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    if (std::fabs(r[3]) >= 10.0)
        drawTorqueForce(Graphics::givenTorqueGiveAngle(r[3], s));
    glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
    if (std::fabs(r[5]) >= 10.0)
        drawTorqueForce(Graphics::givenTorqueGiveAngle(r[5], s));
    glPopMatrix();
}
