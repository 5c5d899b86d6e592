/*
 * Draws a document's structure in a QGLWidget and keeps images of it on request. Model, state and
 * unit signals only set dirty flags for records and call update; paintEvent initialises GL on
 * first use and draws with render. captureImage may be called from any thread: requests from other
 * threads go into a mutex-guarded queue that serviceCaptureRequests drains in the GUI thread, and
 * each caller waits on its request's semaphore. Captures draw into a power-of-two pixel buffer
 * with the optional settings swapped in for that one pass. When a document is cleared, the large
 * per-object records are handed off and freed in slices between events.
 */
#include "StructureView.h"

#include "AnalysisDisposal.h"
#include "DocumentConnections.h"
#include "EditingActions.h"
#include "Group.h"
#include "LoadCase.h"

#include <QGLFramebufferObject>
#include <QGLPixelBuffer>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QThread>

#include <cmath>
#include <memory>

namespace {

// DoubleBuffer, DepthBuffer, Rgba, AlphaChannel, SampleBuffers, DeprecatedFunctions.
const int viewFormatOptions = 0x60F;
// DepthBuffer, Rgba, AlphaChannel, DirectRendering, DeprecatedFunctions, and
// no double buffer, accumulation, stencil, stereo, overlay or multisampling.
const int captureFormatOptions = 0x371048E;
// Bigger requests are drawn at this side and then scaled.
const int largestCaptureSide = 1024;
// Entries of a closed model's records freed between two events.
const int entriesPerSlice = 1024;

// The smallest power of two not below the side, the side capped first.
int captureBufferSide(int side)
{
    // For example 300 gives 512, 2000 is capped to 1024, and 1 gives 1.
    return int(std::lround(std::pow(2.0, std::ceil(std::log2(double(std::min(side, largestCaptureSide)))))));
}

QImage opaqueRGB32(const QImage& read)
{
    const QImage::Format f = read.format();
    // Formats other than these three are converted by Qt; these are copied directly.
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return read.convertToFormat(QImage::Format_RGB32, Qt::ColorOnly);
    QImage result(read.size(), QImage::Format_RGB32);
    for (int y = 0; y < read.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(read.constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < read.width(); ++x)
            to[x] = from[x] | 0xFF000000u;
    }
    return result;
}

} // namespace

StructureView::StructureView(UnitSystemRef unitSystem, CurrentStateRef currentState, QWidget* parent)
    : QGLWidget(QGLFormat(QGL::FormatOptions(viewFormatOptions)), parent), currentState(currentState),
      shadowState(new iGL::ShadowState), unitSystem(unitSystem), captureQueue(new CaptureQueue)
{
    setAutoFillBackground(false);
    setMouseTracking(true);
    setCursor(cursorShape);
    // Screen-space outlines, in pixels about the handle's centre: a rounded bar and two arrowheads
    // pointing outward.
    handleOutline << QPoint(-20, -4) << QPoint(-4, -10) << QPoint(4, -10) << QPoint(20, -4) << QPoint(20, 4)
                  << QPoint(4, 10) << QPoint(-4, 10) << QPoint(-20, 4);
    handleArrowA << QPoint(-16, 0) << QPoint(-4, -6) << QPoint(-4, 6);
    handleArrowB << QPoint(16, 0) << QPoint(4, 6) << QPoint(4, -6);

    CurrentState* state = currentState.data();
    connect(state, &CurrentState::GroupHasChanged, this, &StructureView::scheduleRegenerateGeometry);
    connect(state, &CurrentState::InterrogatorObjectHasChanged, this,
            &StructureView::scheduleRegeneratePointsOfInterest);
    connect(state, &CurrentState::InterrogatorObjectHasChanged, this, &StructureView::checkCalculatorRequest);
    connect(state, &CurrentState::InterrogatorPositionHasChanged, this, [this] { update(); });
    connect(state, &CurrentState::LoadCaseHasChanged, this, &StructureView::scheduleRegenerateLoading);
    connect(state, &CurrentState::LoadCaseHasChanged, this, &StructureView::scheduleRegenerateResults);
    connect(state, &CurrentState::ModeHasChanged, this, &StructureView::scheduleRegenerateAll);
    connect(state, &CurrentState::ResultModeHasChanged, this, &StructureView::scheduleRegenerateResults);
    connect(state, &CurrentState::ModeHasChanged, this, &StructureView::updateScaleSlider);
    connect(state, &CurrentState::ResultModeHasChanged, this, &StructureView::updateScaleSlider);
    connect(state, &CurrentState::ScalesHaveChanged, this, &StructureView::updateScaleSlider);
    connect(state, &CurrentState::SelectionBoxHasChanged, this, [this] { update(); });
    connect(state, &CurrentState::RenderHintHasChanged, this, [this] { update(); });
    connect(unitSystem.data(), &UnitSystem::UnitSystemChanged, this, [this] { update(); });
}

StructureView::~StructureView()
{
    {
        // Closing the queue under its lock means no new request can be posted once destruction has
        // begun.
        QMutexLocker locker(&captureQueue->mutex);
        captureQueue->open = false;
        // Each waiting thread is released with its image still null, so its captureImage returns
        // an empty image.
        for (CaptureRequest* request : qAsConst(captureQueue->pending))
            request->done.release();
        captureQueue->pending.clear();
    }
    // The picking targets are freed in the context that made them.
    if (widgetGLInitialised || selectionFramebuffer || selectionPixelBuffer)
        makeCurrent();
}

// ---- Attachment

void StructureView::setDocumentModel(const DocumentModelRef& model)
{
    documentModel = model;
    // A null model is stored but nothing is connected to it.
    if (!model)
        return;
    DocumentModel* document = model.data();
    connect(document, &DocumentModel::AnalysisOutputHasChanged, this, &StructureView::analysisOutputHasChanged);
    connect(document, &DocumentModel::AnalysisStatusHasChanged, this, &StructureView::analysisStatusHasChanged);
    connect(document, &DocumentModel::SelectionHasChanged, this, &StructureView::scheduleRegenerateSelection);
    connect(document, &DocumentModel::StructureHasChanged, this, &StructureView::scheduleRegenerateGeometry);
    connect(document, &DocumentModel::StructureHasChanged, this, &StructureView::scheduleRegenerateLoading);
    connect(document, &DocumentModel::StructureHasChanged, this, &StructureView::scheduleRegenerateSelection);
    connect(document, &DocumentModel::StructureHasChanged, this, &StructureView::checkCalculatorRequest);
    EditingActions* actions = EditingActions::of(document);
    // qOverload picks the overload that takes a vector, a calculator reference and a flag.
    connect(this, &StructureView::MoveSelectedNodesBy, actions,
            qOverload<const Vector4&, const CalculatorReference&, bool>(&EditingActions::actionMoveSelectedNodesBy));
    connect(this, &StructureView::ObjectClicked, actions, &EditingActions::actionClickOnObject);
    connect(this, &StructureView::LoadForceDraggedAtIndex, actions, &EditingActions::actionSetLoadForceAtIndexMerged);
    connect(this, &StructureView::LoadPositionDraggedAtIndex, actions,
            &EditingActions::actionSetLoadPositionAtIndexMerged);
    // A new document makes every record stale at once.
    scheduleRegenerateAll();
}

void StructureView::clearDocumentModel()
{
    if (documentModel)
        disconnectFromDocument(this, documentModel.data());
    documentModel.clear();
    releaseRecords();
    update();
}

// The records hold an entry for each object of a model, which may have
// hundreds of thousands: those that hold the objects go a slice at a time
// between events, as the model does, so that a window closed on it stills no
// other. All are made anew for the next document.
void StructureView::releaseRecords()
{
    struct Entries
    {
        QList<MemberRef> members;
        QList<NodeRef> nodes;
        QMap<NodeRef, Vector3> deflectedNodePositions;
        QMap<MemberRef, QPair<int, int>> memberResultRanges;
        QVector<QPair<NodeRef, int>> resultNodeVertices;
        QVector<MemberRef> batchMembers;
        // Freed whole, with the rest: its keys are addresses, which hold nothing.
        QHash<const Node*, GLuint> vertexOf;
    };
    const auto entries = std::make_shared<Entries>();
    // Swapping empties the view's containers at once, so the next document starts with fresh ones
    // while the old entries wait in the shared block.
    entries->members.swap(geometryVBO.members);
    entries->nodes.swap(geometryVBO.nodes);
    entries->vertexOf.swap(geometryVBO.vertexOf);
    entries->deflectedNodePositions.swap(deflectedNodePositions);
    entries->memberResultRanges.swap(memberResultRanges);
    entries->resultNodeVertices.swap(resultNodeVertices);
    entries->batchMembers.swap(batchMembers);
    // The closure owns the block through the shared pointer, and vertexOf goes with it at the end
    // in one piece.
    AnalysisDisposal::releaseBetweenEvents([entries] {
        Entries& e = *entries;
        // All releases in one slice share the budget of entriesPerSlice entries.
        int budget = entriesPerSlice;
        // && stops at the first container that returns false, so the next one is touched only once
        // the ones before it return true.
        return AnalysisDisposal::releaseSome(e.batchMembers, &budget)
               && AnalysisDisposal::releaseSome(e.resultNodeVertices, &budget)
               && AnalysisDisposal::releaseSome(e.memberResultRanges, &budget)
               && AnalysisDisposal::releaseSome(e.deflectedNodePositions, &budget)
               && AnalysisDisposal::releaseSome(e.nodes, &budget) && AnalysisDisposal::releaseSome(e.members, &budget);
    });
}

void StructureView::setViewPoint(const ViewPointRef& newViewPoint)
{
    viewPoint = newViewPoint;
    if (viewPoint)
        connect(viewPoint.data(), &ViewPoint::ViewPointHasChanged, this, &StructureView::updateForViewPoint);
    update();
}

void StructureView::clearViewPoint()
{
    if (viewPoint) {
        disconnect(viewPoint.data(), nullptr, this, nullptr);
        disconnect(this, nullptr, viewPoint.data(), nullptr);
    }
    viewPoint.clear();
    update();
}

// ---- Dirty flags

bool StructureView::isDirty(Record record) const
{
    // The Record value indexes this array, so its order must stay geometry, loading, results,
    // result scaling, points of interest, selection.
    const bool flags[] = {geometryDirty, loadingDirty,          resultsDirty,
                          resultScalingDirty, pointsOfInterestDirty, selectionDirty};
    return flags[record];
}

void StructureView::setDirty(bool* flag)
{
    *flag = true;
    // Each flag change asks for a repaint.
    update();
}

void StructureView::scheduleRegenerateAll()
{
    // Without a document there is nothing to rebuild, so no flag is set.
    if (!documentModel)
        return;
    geometryDirty = loadingDirty = pointsOfInterestDirty = resultsDirty = resultScalingDirty = selectionDirty = true;
    update();
}

void StructureView::scheduleRegenerateGeometry()
{
    setDirty(&geometryDirty);
}

void StructureView::scheduleRegenerateLoading()
{
    setDirty(&loadingDirty);
}

void StructureView::scheduleRegeneratePointsOfInterest()
{
    setDirty(&pointsOfInterestDirty);
}

void StructureView::scheduleRescaleResults()
{
    resultScalingDirty = true;
    // Rescaling leaves the results themselves alone, but the points of interest are redone with
    // them.
    setDirty(&pointsOfInterestDirty);
}

void StructureView::scheduleRegenerateResults()
{
    pointsOfInterestDirty = resultsDirty = true;
    setDirty(&resultScalingDirty);
}

void StructureView::analysisOutputHasChanged()
{
    // New analysis output makes all result records stale; whether to repaint is left to the status
    // handler.
    pointsOfInterestDirty = resultsDirty = resultScalingDirty = true;
    analysisStatusHasChanged();
}

void StructureView::analysisStatusHasChanged()
{
    // Results are only drawn in Results mode, so no other mode repaints.
    if (currentState->mode() == CurrentState::Results)
        update();
}

void StructureView::scheduleRegenerateSelection()
{
    setDirty(&selectionDirty);
}

void StructureView::updateForViewPoint()
{
    update();
}

void StructureView::updateScaleSlider()
{
    // The scale touches only the records of the current mode; other modes change no flag.
    switch (currentState->mode()) {
    case CurrentState::Geometry:
        setDirty(&geometryDirty);
        setDirty(&selectionDirty);
        break;
    case CurrentState::Loading:
        setDirty(&loadingDirty);
        setDirty(&selectionDirty);
        break;
    case CurrentState::Results:
        resultScalingDirty = true;
        setDirty(&pointsOfInterestDirty);
        break;
    default:
        break;
    }
}

void StructureView::setInterrogatorPosition(const Vector4& value, const CalculatorReference&)
{
    // Only the first component counts, clamped to [0, 1]: 1.3 gives 1 and −0.2 gives 0.
    double p = value[0];
    p = p < 1.0 ? p : 1.0;
    p = std::max(p, 0.0);
    // An unchanged value is not set again, so no change is signalled for it.
    if (p == currentState->interrogatorPosition())
        return;
    currentState->setInterrogatorPosition(p);
}

void StructureView::autoIsDrawingTriad()
{
    drawingTriad = dragMode == 2 || dragMode == 3;
    update();
}

// ---- Painting

void StructureView::paintEvent(QPaintEvent*)
{
    makeCurrent();
    // GL is set up on the first paint and not in the constructor.
    if (!widgetGLInitialised) {
        glInit();
        widgetGLInitialised = true;
    }
    // The buffers are swapped only when render returns false and the format is double-buffered
    // with automatic swapping.
    if (!render(this, size()) && doubleBuffer() && autoBufferSwap())
        swapBuffers();
}

QPointF StructureView::transformWorldToScreen(const Vector3& point) const
{
    const Vector3 c = viewFrame.worldToDevice(point);
    const double vx = viewportCache[0], vy = viewportCache[1], vw = viewportCache[2], vh = viewportCache[3];
    // Device coordinates run from −1 to 1 within the viewport, and y is flipped because Qt counts
    // from the top: the centre of an 800 × 600 viewport at (0, 0) maps to (400, 300).
    return QPointF(vx + (c.x() + 1.0) * vw / 2.0, frameSize().height() - (vy + (c.y() + 1.0) * vh / 2.0));
}

// ---- Captures

QImage StructureView::captureImage(int width, int height)
{
    return captureImage(width, height, CaptureSettings());
}

QImage StructureView::captureImage(int width, int height, const CaptureSettings& settings)
{
    // In the GUI thread the capture runs at once and nothing is queued.
    if (QThread::currentThread() == thread())
        return captureImageWithinGUIThread(width, height, settings);

    const QSharedPointer<CaptureQueue> queue = captureQueue;
    // The request lives on the caller's stack, which is safe because the caller blocks until the
    // GUI thread releases done.
    CaptureRequest request{width, height, settings, QImage(), QSemaphore(0)};
    {
        QMutexLocker locker(&queue->mutex);
        // A view in destruction has closed its queue, so the call returns an empty image without
        // waiting.
        if (!queue->open)
            return QImage();
        // Posted under the lock: a view that has not closed its queue is still whole.
        if (!QMetaObject::invokeMethod(this, "serviceCaptureRequests", Qt::QueuedConnection))
            return QImage();
        queue->pending.append(&request);
    }
    // Blocks until serviceCaptureRequests or the destructor releases this request.
    request.done.acquire();
    return request.image;
}

int StructureView::pendingCaptureCount() const
{
    QMutexLocker locker(&captureQueue->mutex);
    return captureQueue->pending.size();
}

void StructureView::serviceCaptureRequests()
{
    // One call drains every pending request, so later posted calls may find the queue empty and
    // return.
    for (;;) {
        CaptureRequest* request;
        {
            QMutexLocker locker(&captureQueue->mutex);
            if (captureQueue->pending.isEmpty())
                return;
            // Taken out under the lock, but captured without it, so other threads can queue more
            // meanwhile.
            request = captureQueue->pending.takeFirst();
        }
        request->image = captureImageWithinGUIThread(request->width, request->height, request->settings);
        request->done.release();
    }
}

QImage StructureView::captureImageWithinGUIThread(int width, int height, const CaptureSettings& settings)
{
    // Sizes below 1 and systems without pixel buffers give an empty image.
    if (width < 1 || height < 1 || !QGLPixelBuffer::hasOpenGLPbuffers())
        return QImage();
    const QSize bufferSize(captureBufferSide(width), captureBufferSide(height));
    QGLFormat format{QGL::FormatOptions(captureFormatOptions)};
    format.setAlphaBufferSize(8);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    QGLPixelBuffer buffer(bufferSize, format, this);
    // A buffer smaller than asked would cut off the picture, so it is refused too.
    if (!buffer.isValid() || buffer.size() != bufferSize)
        return QImage();

    if (settings.applyGroup)
        currentState->setGroup(settings.group);
    // The view's own viewpoint is kept so that the settings' viewpoint holds for this one pass
    // only.
    const ViewPointRef ownViewPoint = viewPoint;
    if (settings.viewPoint)
        viewPoint = settings.viewPoint;
    buffer.makeCurrent();
    initialiseGLState();
    // The pixel buffer is a context of its own, so the view's GL objects are initialised here when
    // not yet ready.
    if (!glReady)
        initializeGL();
    render(&buffer, bufferSize, settings.overlay);
    const QImage read = buffer.toImage();
    buffer.doneCurrent();
    viewPoint = ownViewPoint;

    const QImage result = opaqueRGB32(read);
    // A capture whose size is already a power of two per side, such as 256 × 512, comes back
    // unscaled.
    if (result.size() == QSize(width, height))
        return result;
    return result.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
