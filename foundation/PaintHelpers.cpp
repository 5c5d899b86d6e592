/*
 * Small painting, measuring and layout helpers, grouped in namespaces as free functions. Each
 * works on the painter, metrics or layout it is given and keeps no state between calls, apart from
 * the pixmap cache. Colour indices and RGB values convert both ways by spreading bits. Labels are
 * drawn rotated along a line, or as rich text from a QTextDocument laid out against the painter's
 * own device, so the size it measures is the size it draws. Text is cut to a pixel width through
 * the excerpt and isolate rules of TextExcerpt, and rectangles, grid rows and pixmaps are adjusted
 * or built.
 */
#include "PaintHelpers.h"

#include "TextExcerpt.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPixmapCache>
#include <QTextDocument>
#include <QWidget>

#include <cmath>

// Bit 3k of the index lands on bit k of a channel, so the low index bits set the lowest bits of
// all three channels. Index 9 (bits 0 and 3) gives blue bits 0 and 1, which is rgb 0x000003, and
// index 7 gives 0x010101. Index bits from 24 up are dropped.
unsigned iQColour::rgbForIndex(int index)
{
    unsigned rgb = 0;
    for (int k = 0; k < 8; ++k) {
        if (index & (1 << (3 * k)))
            rgb |= 1u << k;
        if (index & (1 << (3 * k + 1)))
            rgb |= 1u << (8 + k);
        if (index & (1 << (3 * k + 2)))
            rgb |= 1u << (16 + k);
    }
    return rgb;
}

// Reverses rgbForIndex bit by bit, reading only bits 0 to 23: indexForRgb(0x010101) is 7.
int iQColour::indexForRgb(unsigned rgb)
{
    int index = 0;
    for (int k = 0; k < 8; ++k) {
        if (rgb & (1u << k))
            index |= 1 << (3 * k);
        if (rgb & (1u << (8 + k)))
            index |= 1 << (3 * k + 1);
        if (rgb & (1u << (16 + k)))
            index |= 1 << (3 * k + 2);
    }
    return index;
}

QString iQt::cssColour(const QColor& colour)
{
    // An opaque colour becomes #rrggbb. Any other colour writes its alpha as the 0–255 integer, so
    // QColor(10, 20, 30, 128) gives rgba(10,20,30,128).
    if (colour.alpha() != 255)
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
    return colour.name(QColor::HexRgb);
}

QPolygon iQt::paintTextAlongLine(QPainter* painter, QString text, QPointF point, QLineF line, QPoint offset, int bits)
{
    // Degrees clockwise on screen, since y grows downward: a line to the right is 0, one pointing
    // down is 90, and one to the left is 180.
    double angle = std::atan2(line.dy(), line.dx()) * 180.0 / M_PI;
    if (bits & Upright) {
        bool folded = false;
        // Folding keeps the angle within −90 to 90 so the text never reads upside down: a line to
        // the left, at 180, becomes 0, and one at −135 becomes 45.
        if (angle > 90.0) {
            angle -= 180.0;
            folded = true;
        } else if (angle < -90.0) {
            angle += 180.0;
            folded = true;
        }
        // A turned frame flips its sides too: swap them back so the label
        // stays where it was meant to be on screen.
        const int side = bits & (BoxBelow | BoxAbove);
        // Only a single side bit is swapped. With both side bits or neither set, or with KeepSide,
        // the bits stay as given.
        if (folded && !(bits & KeepSide) && (side == BoxBelow || side == BoxAbove))
            bits ^= BoxBelow | BoxAbove;
    }

    const QFontMetrics metrics(painter->font(), painter->device());
    const QRect tight = metrics.tightBoundingRect(text);
    // The glyphs' tight rectangle is measured from the baseline, so its top is negative for text
    // above it. Here it is padded by 4 pixels on each side.
    QRect box = tight.adjusted(-4, -4, 4, 4);
    // CentreAlong centres the box on offset.x along the line; otherwise its left edge starts
    // there. Across the line, BoxBelow puts its bottom at −offset.y, BoxAbove puts its top at
    // +offset.y, and with neither the box straddles the line at its middle.
    box.moveLeft((bits & CentreAlong) ? offset.x() - box.width() / 2 : offset.x());
    if (bits & BoxBelow)
        box.moveBottom(-offset.y());
    else if (bits & BoxAbove)
        box.moveTop(offset.y());
    else
        box.moveTop(-box.height() / 2);

    painter->save();
    painter->translate(point);
    painter->rotate(angle);
    // drawText takes a baseline point. Shifting by the padding minus the tight rectangle's left
    // and top lands the glyphs exactly 4 pixels inside the box.
    painter->drawText(QPointF(box.left() + 4 - tight.left(), box.top() + 4 - tight.top()), text);
    // This is mapped before restore(), while the translation and rotation are still in the world
    // transform, so the four corners come out turned with the text.
    const QPolygon outline = painter->transform().map(QPolygonF(QRectF(box))).toPolygon();
    painter->restore();
    return outline;
}

QRect iQt::paintRichText(QPainter* painter, QString html, QString styleSheet, QColor background, int bits)
{
    Q_UNUSED(bits) // every placement other than top-left at the origin is unused
    QTextDocument document;
    document.documentLayout()->setPaintDevice(painter->device());
    document.setDefaultStyleSheet(styleSheet);
    document.setHtml(html);
    const QSizeF size = document.size();
    // The box is rounded up to whole pixels: a document 120.3 by 18.6 gives a 121 by 19 box, which
    // is filled and clipped so nothing paints past it.
    const QRect box(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));

    painter->save();
    if (background.alpha() > 0)
        painter->fillRect(box, background);
    painter->setClipRect(box, Qt::IntersectClip);
    document.drawContents(painter, QRectF(box));
    painter->restore();
    return box;
}

void iQt::paintPseudo3DArrow(QPainter* painter, QLineF line, double headFraction, double headHalfWidth)
{
    const double length = line.length();
    // A zero-length line has no direction to divide by, so nothing is drawn.
    if (length <= 0.0)
        return;
    // Unit vectors along and across the line place the head. For (0,0) to (100,0) with
    // headFraction 0.2 and headHalfWidth 5, base is (80,0), left is (80,5) and right is (80,−5).
    const QPointF along = (line.p2() - line.p1()) / length;
    const QPointF across(-along.y(), along.x());
    const QPointF base = line.p2() - along * (length * headFraction);
    const QPointF left = base + across * headHalfWidth;
    const QPointF right = base - across * headHalfWidth;

    painter->save();
    // The shaft stops at the head's base so it does not show through the lighter half.
    painter->drawLine(line.p1(), base);
    const QColor colour = painter->pen().color();
    painter->setPen(Qt::NoPen);
    // Two halves in two shades give the head a faceted, solid look.
    painter->setBrush(colour);
    painter->drawPolygon(QPolygonF({line.p2(), left, base}));
    painter->setBrush(colour.lighter(160));
    painter->drawPolygon(QPolygonF({line.p2(), base, right}));
    painter->restore();
}

namespace {

void layOutRichText(QTextDocument& document, QPainter* painter, const QString& html, const QString& styleSheet)
{
    document.setUseDesignMetrics(true);
    // With no margin, size() is the text's own extent, so an anchor aligns the text itself and not
    // padding around it.
    document.setDocumentMargin(0);
    document.documentLayout()->setPaintDevice(painter->device());
    document.setDefaultStyleSheet(styleSheet);
    document.setHtml(QStringLiteral("<body>%1</body>").arg(html));
}

// What an elision keeps of the text it cuts away: the direction marks, the
// embeddings, overrides and isolates and their pops.
bool isDirectionControl(QChar c)
{
    // U+061C, U+200E and U+200F are the three direction marks. U+202A to U+202E are the
    // embeddings, overrides and their pop, and U+2066 to U+2069 are the isolates and their pop.
    const ushort u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QRectF iQPainter::drawRichText(QPainter* painter, QPointF anchor, int alignment, const QString& html,
                               const QString& styleSheet)
{
    QTextDocument document;
    layOutRichText(document, painter, html, styleSheet);
    const QSizeF size = document.size();

    double left = anchor.x();
    // Horizontal and vertical flags are read separately, with left and top as defaults. Anchor
    // (50,50), a size of 100 by 20, and AlignHCenter | AlignBottom give a top-left of (0,30).
    if (alignment & Qt::AlignHCenter)
        left -= size.width() / 2.0;
    else if (alignment & Qt::AlignRight)
        left -= size.width();
    double top = anchor.y();
    if (alignment & Qt::AlignVCenter)
        top -= size.height() / 2.0;
    else if (alignment & Qt::AlignBottom)
        top -= size.height();

    painter->save();
    painter->translate(left, top);
    document.drawContents(painter);
    painter->restore();
    // The rectangle is in the painter's coordinates as they were before this call's translation,
    // so callers can hit-test or stack labels with it.
    return QRectF(QPointF(left, top), size);
}

QSizeF iQPainter::richTextSize(QPainter* painter, const QString& html, const QString& styleSheet)
{
    QTextDocument document;
    layOutRichText(document, painter, html, styleSheet);
    return document.size();
}

void iQPainter::setMetricPen(QPainter* painter, const QPen& pen)
{
    QPen metric(pen);
    // Millimetres become pixels through the logical horizontal DPI: 0.5 mm at 96 DPI is 0.5 × 96 /
    // 25.4 ≈ 1.89 pixels. Only the width changes; colour, style and caps come from the given pen.
    metric.setWidthF(pen.widthF() * painter->device()->logicalDpiX() / 25.4);
    painter->setPen(metric);
}

QRect iQFontMetrics::unitedTightBoundingRect(const QFontMetrics& metrics, const QStringList& strings)
{
    QRect united;
    for (const QString& s : strings)
        united = united.united(metrics.tightBoundingRect(s));
    return united;
}

QString iQFontMetrics::elidedToFit(const QFontMetrics& metrics, const QString& text, int width)
{
    // Only the line's excerpt is measured, so a cut costs what is shown.
    const QString shown = excerpt(text);
    // Cut only what does not fit: elision in whole pixels may lose a fraction
    // and cut a text that fits. A cut may leave an isolate open.
    return metrics.horizontalAdvance(shown) <= width ? shown
                                                     : isolated(metrics.elidedText(shown, Qt::ElideRight, width));
}

QString iQFontMetrics::excerptToFit(const QFontMetrics& metrics, const QString& text, int width)
{
    const QString shown = excerpt(text);
    if (metrics.horizontalAdvance(shown) <= width)
        return shown;
    // The start gets whatever width the end leaves, never below 0: at 200 pixels with an end 80
    // wide, that is 120. It is elided from the raw prefix that the line bounds show, not from the
    // excerpt, which already carries its own end.
    const QString end = excerptEnd(text);
    QString start = metrics.elidedText(text.left(TextExcerpt::line.shownLength(text)), Qt::ElideRight,
                                       std::max(0, width - metrics.horizontalAdvance(end)));
    // Its own ellipsis gives way to the one that the length follows, and so
    // do the direction controls of what it cut away, which it keeps after
    // the ellipsis: the isolate closes what the start leaves open.
    int kept = start.size();
    while (kept > 0 && isDirectionControl(start.at(kept - 1)))
        --kept;
    if (kept > 0 && start.at(kept - 1) == QChar(0x2026))
        start.truncate(kept - 1);
    return isolated(start) + end;
}

void iQLayout::addHorizontalSpace(QGridLayout* grid, int pixels)
{
    const int row = grid->rowCount();
    // An empty widget spans every column of a new bottom row (at least one column on an empty
    // grid), and that row's minimum height makes the gap. On a 3-column grid with 4 rows, row 4
    // gets a widget over columns 0 to 2.
    grid->addWidget(new QWidget, row, 0, 1, qMax(1, grid->columnCount()));
    grid->setRowMinimumHeight(row, pixels);
}

void iQLayout::setItemsVisible(const QList<QLayoutItem*>& items, bool visible)
{
    // Null items are skipped, and so are items holding a spacer or a nested layout rather than a
    // widget.
    for (QLayoutItem* item : items)
        if (item && item->widget())
            item->widget()->setVisible(visible);
}

void iQRect::repositionWithinRect(QRect* rect, const QRect& bound)
{
    // Bottom and right are pulled in first, then left and top, so a rectangle larger than the
    // bound keeps its top-left and the last two steps cut it. A 150-wide rectangle at x 90 in a
    // bound from 0 to 99 moves to right 99 (left −50), then to left 0 (right 149), then is cut to
    // right 99, leaving it 100 wide.
    if (rect->bottom() > bound.bottom())
        rect->moveBottom(bound.bottom());
    if (rect->right() > bound.right())
        rect->moveRight(bound.right());
    if (rect->left() < bound.left())
        rect->moveLeft(bound.left());
    if (rect->top() < bound.top())
        rect->moveTop(bound.top());
    if (rect->bottom() > bound.bottom())
        rect->setBottom(bound.bottom());
    if (rect->right() > bound.right())
        rect->setRight(bound.right());
}

QPixmap blendPixmaps(const QPixmap& base, const QPixmap& overlay)
{
    // The base is copied and the overlay painted over it at the top-left with the painter's
    // default source-over blending. Any part of the overlay past the base's size is lost.
    QPixmap blended(base);
    QPainter painter(&blended);
    painter.drawPixmap(0, 0, overlay);
    return blended;
}

// The key joins path and height, so one image asked for at 16 and at 32 pixels is cached twice, as
// path@16 and path@32.
iCachedPixmap::iCachedPixmap(const QString& path, int height)
    : path(path), height(height), key(path + QLatin1Char('@') + QString::number(height))
{
}

QPixmap iCachedPixmap::operator()() const
{
    QPixmap pixmap;
    // The cache may drop entries at any time, so a miss simply loads and scales again.
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap.load(path);
    // A height of 0 or less keeps the image's own size, and a failed load leaves a null pixmap,
    // which is returned unscaled.
    if (height > 0 && !pixmap.isNull())
        pixmap = pixmap.scaledToHeight(height, Qt::SmoothTransformation);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
