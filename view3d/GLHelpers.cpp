/*
 * Draws with the fixed-function GL pipeline: client-side vertex and index arrays, a ShadowState
 * that caches four switches so GL is only touched on a real change, and cone and sphere meshes
 * built once by create and drawn by render. Each render turns on the arrays it needs through the
 * ShadowState and then puts back the values those calls returned. Every draw goes through
 * drawElements, drawArrays or multiDrawElements, which add to DrawCalls::_made. descaleGLMatrix
 * scales the current model-view matrix by the origin's eye depth so that a glyph keeps its size on
 * screen.
 */
#include "GLHelpers.h"

#include <QOpenGLContext>

#include <cmath>

namespace iGL {

void VertexArray::bind()
{
    // A stride of 12 bytes is three floats per QVector3D, so the data is read straight from the
    // vector's storage.
    glVertexPointer(3, GL_FLOAT, 12, vertices.constData());
    if (!normals.isEmpty())
        glNormalPointer(GL_FLOAT, 12, normals.constData());
}

void IndexArray::draw(GLenum mode, int first, int count)
{
    // A negative count means every index from first to the end; for example 10 indices from first
    // 4 gives 6.
    if (count < 0)
        count = indices.size() - first;
    // An empty or used-up range draws nothing and leaves enabled false.
    if (count <= 0)
        return;
    enabled = true;
    drawElements(mode, count, indices.constData() + first);
    enabled = false;
}

bool ShadowState::enableServerFlag(bool on, bool* flag, GLenum capability)
{
    // The cached flag, not a GL query, decides whether GL is called, so a pass that finds a switch
    // already in place sends nothing.
    const bool previous = *flag;
    if (on != previous) {
        *flag = on;
        if (on)
            glEnable(capability);
        else
            glDisable(capability);
    }
    return previous;
}

bool ShadowState::enableClientFlag(bool on, bool* flag, GLenum array)
{
    const bool previous = *flag;
    if (on != previous) {
        *flag = on;
        if (on)
            glEnableClientState(array);
        else
            glDisableClientState(array);
    }
    return previous;
}

quint32 ShadowState::snapshot() const
{
    // Each flag takes a byte: for example, depth test and vertex array on give 0x01000001.
    return quint32(depthTest) | quint32(lighting) << 8 | quint32(normalArray) << 16 | quint32(vertexArray) << 24;
}

void ShadowState::restore()
{
    if (savedStates.isEmpty())
        return;
    // Pops the last set, so saves and restores nest; each enable call still skips any flag that is
    // already right.
    const quint32 s = savedStates.takeLast();
    enableDepthTest(s & 0xFF);
    enableLighting((s >> 8) & 0xFF);
    enableNormalArray((s >> 16) & 0xFF);
    enableVertexArray((s >> 24) & 0xFF);
}

// The normals point into the meshes: the view's camera mirrors z and its light
// lies along the eye's -z, so inward normals light the faces the eye sees.
void ConeObject::create(int n)
{
    // Vertex 2i is a copy of the apex and 2i + 1 the rim point at angle a, so each side face gets
    // its own apex normal.
    segments = n;
    mesh.clear();
    sideTriangles.clear();
    baseFan.clear();
    const float step = 6.2831855f / float(n);
    const float slope = 0.70710677f;
    for (int i = 0; i < n; ++i) {
        const float a = float(i) * step;
        // h is halfway to the next rim point, so the apex copy takes the normal of the face
        // centre; the rim normal uses a.
        const float h = a + step / 2.0f;
        mesh.vertices << QVector3D(0.0f, 0.0f, 0.0f) << QVector3D(std::cos(a), std::sin(a), 1.0f);
        mesh.normals << QVector3D(-std::cos(h), -std::sin(h), slope) << QVector3D(-std::cos(a), -std::sin(a), slope);
    }
    // Index 2n is the base centre, the hub of the base fan.
    mesh.vertices << QVector3D(0.0f, 0.0f, 1.0f);
    mesh.normals << QVector3D(0.0f, 0.0f, -1.0f);
    for (int i = 0; i < n; ++i)
        sideTriangles.indices << GLuint(2 * i) << GLuint((2 * i + 3) % (2 * n)) << GLuint(2 * i + 1);
    baseFan.indices << GLuint(2 * n);
    for (int i = 0; i < n; ++i)
        baseFan.indices << GLuint(2 * i + 1);
    // Repeating rim point 1 closes the fan.
    baseFan.indices << 1;
}

void ConeObject::render(const QScopedPointer<ShadowState>& shadow)
{
    const bool previousVertex = shadow->enableVertexArray(true);
    mesh.enabled = true;
    mesh.bind();
    // Normals are enabled only for the sides; the base then takes the single normal set by
    // glNormal3f.
    const bool previousNormal = shadow->enableNormalArray(true);
    sideTriangles.draw(GL_TRIANGLES);
    shadow->enableNormalArray(previousNormal);
    glNormal3f(0.0f, 0.0f, -1.0f);
    baseFan.draw(GL_TRIANGLE_FAN);
    mesh.enabled = false;
    shadow->enableVertexArray(previousVertex);
}

void SphereObject::create(int n)
{
    segments = n;
    mesh.clear();
    topFan.clear();
    bottomFan.clear();
    bands.clear();
    // Vertex 0 is the top pole, ring r (1 to half − 1) starts at 1 + (r − 1)·n, and the bottom
    // pole comes last.
    const int half = n / 2;
    mesh.vertices << QVector3D(0.0f, 1.0f, 0.0f);
    mesh.normals << QVector3D(0.0f, -1.0f, 0.0f);
    if (n >= 4) {
        const double step = 2.0 * M_PI / n;
        for (int r = 1; r <= half - 1; ++r)
            for (int j = 0; j < n; ++j) {
                const double phi = r * step, theta = j * step;
                const QVector3D v(float(std::sin(phi) * std::cos(theta)), float(std::cos(phi)),
                                  float(std::sin(phi) * std::sin(theta)));
                mesh.vertices << v;
                mesh.normals << -v;
            }
    }
    // B is the bottom pole's index; with n = 8, three rings fill indices 1 to 24 and B is 25.
    const int B = 1 + (half - 1) * n;
    mesh.vertices << QVector3D(0.0f, -1.0f, 0.0f);
    mesh.normals << QVector3D(0.0f, 1.0f, 0.0f);
    // The top fan is the pole and ring 1, with vertex 1 added again to close it.
    for (int i = 0; i <= n; ++i)
        topFan.indices << GLuint(i);
    topFan.indices << 1;
    // The bottom fan runs from the pole backwards over the last ring; with n = 8 it is 25, 24 … 17
    // and then 24 to close.
    for (int i = 0; i <= n; ++i)
        bottomFan.indices << GLuint(B - i);
    bottomFan.indices << GLuint((half - 1) * n);
    // Band b joins ring b to ring b + 1 as one strip of 2n + 2 indices: n − 1 pairs and then the
    // wrap back to the rings' first vertices.
    for (int b = 1; b <= half - 2; ++b) {
        const int first = 1 + (b - 1) * n;
        for (int j = 0; j <= n - 2; ++j)
            bands.indices << GLuint(first + j) << GLuint(first + j + n);
        bands.indices << GLuint(b * n) << GLuint((b + 1) * n) << GLuint(first) << GLuint(first + n);
    }
}

void SphereObject::render(const QScopedPointer<ShadowState>& shadow)
{
    const bool previousVertex = shadow->enableVertexArray(true);
    const bool previousNormal = shadow->enableNormalArray(true);
    mesh.enabled = true;
    mesh.bind();
    topFan.draw(GL_TRIANGLE_FAN);
    bottomFan.draw(GL_TRIANGLE_FAN);
    // Matches the 2n + 2 indices that create gives each band, so band b starts at b times this
    // length.
    const int stripLength = 2 * segments + 2;
    for (int b = 0; b + 1 < segments / 2 - 1; ++b)
        bands.draw(GL_TRIANGLE_STRIP, b * stripLength, stripLength);
    mesh.enabled = false;
    shadow->enableNormalArray(previousNormal);
    shadow->enableVertexArray(previousVertex);
}

void multiDrawElements(GLenum mode, const QVector<GLsizei>& counts, const QVector<const void*>& starts)
{
    // The entry point is looked up in the current context on each call, since it may differ
    // between contexts.
    typedef void(APIENTRY * MultiDraw)(GLenum, const GLsizei*, GLenum, const void* const*, GLsizei);
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    const MultiDraw multiDraw = context ? MultiDraw(context->getProcAddress("glMultiDrawElements")) : nullptr;
    // A single multi-draw counts as one call; without a context or the entry point, each run is
    // drawn and counted on its own.
    if (multiDraw) {
        ++DrawCalls::_made;
        multiDraw(mode, counts.constData(), GL_UNSIGNED_INT, starts.constData(), counts.size());
        return;
    }
    for (int i = 0; i < counts.size(); ++i)
        drawElements(mode, counts[i], static_cast<const GLuint*>(starts[i]));
}

void drawElements(GLenum mode, GLsizei count, const GLuint* indices)
{
    ++DrawCalls::_made;
    glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
}

void drawArrays(GLenum mode, GLint first, GLsizei count)
{
    ++DrawCalls::_made;
    glDrawArrays(mode, first, count);
}

float depthScale(const GLfloat* modelView, double k)
{
    // m[14] is the eye-space z of the model origin; for example k = 0.01 at a depth of 50 gives
    // 0.5.
    const float f = float(k) * std::fabs(modelView[14]);
    // Values below 2^-128 become 0, which callers read as "origin in the eye's plane".
    return std::fabs(f) < 0x1p-128f ? 0.0f : f;
}

double descaleGLMatrix(double k)
{
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float f = depthScale(m, k);
    if (f == 0.0f)
        return 1.0;
    glScalef(f, f, f);
    // With f = 0.5, glyph lengths shrink by half and the caller multiplies them back by 2.
    return 1.0 / f;
}

} // namespace iGL
