/*
 * Shows a report's pages one below another in a scrolling view and paints each page from a cache,
 * or from a hatched placeholder while the page is still missing. Scrolling and resizing ask the
 * layout for pages only as far as the view reaches, plus one page more. pageImage starts at most
 * one render at a time through renderWatcher. createPageImage paints on a pool thread and stores
 * its image only if the cache generation still matches the one read when the job was made, and
 * clearCache raises that generation. The running job holds everything the render reads until
 * renderFinished resets it on the GUI thread.
 */
#include "ReportPreview.h"

#include "ReportPainter.h"
#include "StructureView.h"
#include "UnitSystem.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

ReportPreview::ReportPreview(const QSharedPointer<UnitSystem>& unitSystem,
                             const QSharedPointer<StructureView>& structureView, QWidget* parent,
                             Qt::WindowFlags flags)
    : QAbstractScrollArea(parent), cache(new Cache), structureView(structureView), unitSystem(unitSystem)
{
    // QAbstractScrollArea's constructor takes no window flags, so they are applied here.
    setWindowFlags(flags);
    auto* port = new QWidget;
    port->setStyleSheet(QStringLiteral("QWidget { background-color:#444444; border:none; }"));
    setViewport(port);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Kept always on because sizeHint adds the vertical bar's width to the page width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // When a render ends, its references are dropped and the viewport repaints, so the cached
    // image replaces the placeholder.
    connect(&renderWatcher, &QFutureWatcher<void>::finished, this, &ReportPreview::renderFinished);
    // Scrolling down extends the layout so that the newly visible pages exist.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::layoutPagesInView);
}

ReportPreview::~ReportPreview()
{
    if (!renderWatcher.isRunning())
        return;
    // The render outlives the preview; the keeper holds what it reads until it ends.
    auto* keeper = new QFutureWatcher<void>;
    // The lambda's copy of running keeps the job's shared references alive; deleting the keeper on
    // finish releases them on the GUI thread.
    connect(keeper, &QFutureWatcher<void>::finished, keeper, [keeper, job = running] { keeper->deleteLater(); });
    // At quit no event loop is left to serve a 3D capture the render may wait for.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, keeper, [keeper] {
        // Events are served in 50 ms slices until the render completes.
        while (keeper->isRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    });
    keeper->setFuture(renderWatcher.future());
}

void ReportPreview::renderFinished()
{
    // Resetting the job here releases the layout and views on the GUI thread, not in the pool.
    running = RenderJob();
    viewport()->update();
}

void ReportPreview::setPageSize(const QSize& page, int resolution)
{
    dpi = resolution;
    pageSize = page;
    // The cell adds 12 px on each side of the page and the image adds 8 px: a 504x720 page gives a
    // 528x744 cell and a 520x736 image, centred with 4 px of dark background around it.
    cell = page + QSize(24, 24);
    imageSize = page + QSize(16, 16);
    placeholder = QImage(imageSize, QImage::Format_RGB32);
    placeholder.fill(Qt::white);
    {
        QPainter painter(&placeholder);
        painter.fillRect(placeholder.rect(), QBrush(QColor(224, 224, 224), Qt::DiagCrossPattern));
    }
    // A scroll step is a quarter inch: 72 dpi gives 18 px.
    horizontalScrollBar()->setSingleStep(dpi / 4);
    verticalScrollBar()->setSingleStep(dpi / 4);
    verticalScrollBar()->setPageStep(cell.height());
    horizontalScrollBar()->setPageStep(cell.width());
    // Images of the old size are dropped, and any render in flight stores nothing.
    clearCache();
    updateScrollBars();
}

QSize ReportPreview::sizeHint() const
{
    return QSize(cell.width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), cell.height());
}

void ReportPreview::setReportLayout(ReportLayoutRef newLayout)
{
    if (layout) {
        // Connections in both directions are removed, so the old layout can no longer reach this
        // preview.
        disconnect(layout.data(), nullptr, this, nullptr);
        disconnect(this, nullptr, layout.data(), nullptr);
    }
    layout = newLayout;
    if (!layout)
        return;
    // Pages laid out later leave the images of the earlier ones as they are.
    connect(layout.data(), &ReportLayout::PagesCleared, this, &ReportPreview::regenerate);
    connect(layout.data(), &ReportLayout::PagesAdded, this, &ReportPreview::updateScrollBars);
    connect(layout.data(), &ReportLayout::PagesLaidOut, this, &ReportPreview::updateScrollBars);
}

void ReportPreview::layoutPagesInView()
{
    if (!layout || layout->isComplete())
        return;
    // The last pixel row in view, in content coordinates; the max keeps a zero-height viewport
    // from reading one row above the scroll value.
    const int bottom = verticalScrollBar()->value() + std::max(viewport()->height(), 1) - 1;
    // bottom / cell height is the zero-based index of the last visible page, and +2 asks for the
    // next page after it, one-based. With value 0, a viewport 744 high and a 744 cell: 743/744 =
    // 0, so pages up to 2 are laid out.
    layout->layoutThrough(bottom / cell.height() + 2);
}

void ReportPreview::clearReportLayout()
{
    setReportLayout(ReportLayoutRef());
}

void ReportPreview::regenerate()
{
    clearCache();
    updateScrollBars();
}

void ReportPreview::clearCache()
{
    QWriteLocker locker(&cache->lock);
    // Renders started before this bump compare unequal and discard their image.
    ++cache->generation;
    cache->pages.clear();
}

QList<int> ReportPreview::cachedPages() const
{
    QReadLocker locker(&cache->lock);
    return cache->pages.keys();
}

QImage ReportPreview::pageImage(int page, const QRect& rect)
{
    quint64 generation;
    {
        QReadLocker locker(&cache->lock);
        const auto found = cache->pages.constFind(page);
        if (found != cache->pages.constEnd())
            return *found;
        // The generation is read under the same lock as the miss, so the job is compared against
        // the cache state it was started for.
        generation = cache->generation;
    }
    // Only one render runs at a time; the repaint after it finishes asks again for pages still
    // missing.
    if (renderWatcher.isRunning())
        return placeholder;
    {
        QWriteLocker locker(&cache->lock);
        // Beyond 7 cached pages, only pages within 3 of the requested one are kept: for page 10,
        // pages 7 to 13 survive.
        if (cache->pages.size() > 7)
            for (auto it = cache->pages.begin(); it != cache->pages.end();)
                it = it.key() < page - 3 || it.key() > page + 3 ? cache->pages.erase(it) : it + 1;
    }
    if (!layout)
        return placeholder;
    running = RenderJob{cache, generation, layout, unitSystem, structureView, page, rect, dpi};
    // Moved out of the task, so that the task keeps no reference once it ran.
    renderWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                              [job = running]() mutable { createPageImage(std::move(job)); }));
    return placeholder;
}

void ReportPreview::createPageImage(RenderJob job)
{
    QImage image(job.rect.size(), QImage::Format_RGB32);
    // Converts dots per inch to dots per metre: 72 dpi is 72000 / 25.4 = 2834.6, rounded to 2835.
    const int dotsPerMetre = int(std::lrint(job.dpi * 1000 / 25.4));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform
                               | QPainter::Qt4CompatiblePainting);
        // The whole image is white, and the page is painted 8 px inside it, leaving a white
        // border.
        painter.fillRect(job.rect, Qt::white);
        ReportPainter reportPainter(job.layout, job.unitSystem, job.structureView);
        reportPainter.paintPage(job.page, &painter, job.rect.adjusted(8, 8, -8, -8));
    }
    {
        QWriteLocker locker(&job.cache->lock);
        // A mismatch means the cache was cleared during the render, and the image would be stale.
        if (job.cache->generation == job.generation)
            job.cache->pages.insert(job.page, image);
    }
}

void ReportPreview::updateScrollBars()
{
    const int n = layout ? layout->pages.size() : 0;
    const int contentHeight = n > 0 ? n * cell.height() : 0;
    const int contentWidth = n > 0 ? cell.width() : 0;
    // The range stops where the bottom of the last cell meets the bottom of the viewport; it is 0
    // when the content fits.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    viewport()->update();
}

void ReportPreview::paintEvent(QPaintEvent* event)
{
    if (!layout)
        return;
    const int v = verticalScrollBar()->value(), h = horizontalScrollBar()->value();
    // first and last are the zero-based cells touched by the dirty rectangle, shifted by the
    // scroll value.
    const int first = std::max(0, (event->rect().top() + v) / cell.height());
    const int last = std::max(0, (event->rect().bottom() + v) / cell.height());
    // Centres the image in its cell horizontally and moves it left by the horizontal scroll.
    const int x = (cell.width() - imageSize.width()) / 2 - h;
    const int yOffset = (cell.height() - imageSize.height()) / 2 - v;
    const int pageCount = layout->pages.size();
    QPainter painter(viewport());
    // The loop index is zero-based, but pages are numbered from 1. Only the first uncached page
    // starts a render; the others get the placeholder.
    for (int i = first; i <= last && i < pageCount; ++i)
        painter.drawImage(QPoint(x, i * cell.height() + yOffset),
                          pageImage(i + 1, QRect(QPoint(0, 0), imageSize)));
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A taller viewport changes the scroll range and can show pages that are not laid out yet.
    updateScrollBars();
    layoutPagesInView();
}
