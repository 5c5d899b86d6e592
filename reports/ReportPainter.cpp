/*
 * Paints one laid-out page of a ReportLayout onto a QPainter. paintPage takes the page's plates
 * whole from the layout and splits the target rectangle into a header band, a content area and a
 * footer band. It maps each plate's fractional area into device pixels and hands the plate to
 * paintPlate, which picks a chapter-specific painter by the plate's chapter code. While plates
 * paint, they register header and footer texts, each kind once per page through bit flags, so the
 * header and footer are drawn last. The painter pointer is set only while paintPage runs, so mmX,
 * mmY, drawTable and the plate painters work only from inside it.
 */
#include "ReportPainter.h"

#include "DocumentModel.h"
#include "GeometryGroup.h"
#include "LoadCase.h"
#include "Load.h"
#include "Member.h"
#include "Node.h"
#include "PaintHelpers.h"
#include "ReportDrawing.h"
#include "StructureView.h"
#include "TextExcerpt.h"
#include "VisualConstants.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

// The style sheet that every rich-text table and label of a plate is drawn with; the number and
// overlay classes set the label sizes, and warn sets the smaller red cells.
const QString ReportPainter::StyleSheet::Table = QStringLiteral(
    "body { white-space:pre; background-color:#ffffff; color:black; font-family:helvetica; font-size:6pt; "
    "border:none; margin:1px 3px 1px 3px; padding:0 0 0 0; } "
    "table,tr,td,p { margin:0 0 0 0; padding:0 0 0 0; border:none; } "
    "th { font-weight:bold; margin:0 0 0 0; padding:0 0 0 0; border:none;  } "
    "td.warn { font-size:4pt; font-weight:bold; color:#aa0000; } "
    "p { background-color:#ffffff; } "
    "p.number { font-size:8pt; margin:0 0 0 0; padding:0 0 0 0; } "
    "p.overlay { font-size:6pt; margin:0 0 0 0; padding:0 0 0 0; }");

namespace {

// Arc steps of pi/48 each: from -12 to 72 runs from -45 to 270 degrees, which gives 85 points.
const int momentArcFirst = -12, momentArcLast = 72;

// Each dimension is maximised on its own, so the width may come from one label and the height from
// another; an empty list gives 0 by 0.
QSizeF largestRichTextSize(QPainter* painter, const QStringList& labels)
{
    QSizeF size(0.0, 0.0);
    for (const QString& label : labels) {
        const QSizeF s = iQPainter::richTextSize(painter, QStringLiteral("<p class=\"number\">%1</p>").arg(label),
                                                 ReportPainter::StyleSheet::Table);
        size = size.expandedTo(s);
    }
    return size;
}

// Each of x, y, width and height is rounded on its own, so the right edge may differ by one pixel
// from a rounded right edge.
QRect roundedRect(const QRectF& r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

// The fields joined, the longest shortened first, until the join fits the
// width; a field cut keeps its direction to itself.
QString fittedJoin(QStringList fields, const QString& separator, const QFontMetricsF& metrics, qreal width)
{
    // Each pass measures the whole join and finds the widest field, then cuts that field by the
    // whole excess. For example, at width 100 a join of 130 has an excess of 30, so a 60-wide
    // field is elided to 30 and the join is measured again.
    for (;;) {
        const qreal excess = metrics.horizontalAdvance(fields.join(separator)) - width;
        int longest = -1;
        qreal longestWidth = 0.0;
        for (int i = 0; i < fields.size(); ++i) {
            const qreal w = metrics.horizontalAdvance(fields.at(i));
            if (w > longestWidth) {
                longest = i;
                longestWidth = w;
            }
        }
        if (excess <= 0.0 || longest < 0)
            break;
        // Too narrow even for the ellipsis, a field is left out.
        const QString shorter = isolated(metrics.elidedText(fields.at(longest), Qt::ElideRight, longestWidth - excess));
        // The elision no longer shortens the field, so another pass would change nothing; the
        // final elision of the whole join below then cuts whatever still overflows.
        if (shorter == fields.at(longest))
            break;
        fields[longest] = shorter;
    }
    return isolated(metrics.elidedText(fields.join(separator), Qt::ElideRight, width));
}

} // namespace

// The moment arc is precomputed once as a circle of diameter 1 in the xy plane, centred on the
// origin.
ReportPainter::ReportPainter(const QSharedPointer<ReportLayout>& layout, const QSharedPointer<UnitSystem>& unitSystem,
                             const QSharedPointer<StructureView>& structureView)
    : layout(layout), structureView(structureView), unitSystem(unitSystem)
{
    for (int i = momentArcFirst; i <= momentArcLast; ++i) {
        const double a = i * M_PI / 48.0;
        momentArcPoints.append(Vector3(0.5 * std::cos(a), 0.5 * std::sin(a), 0.0));
    }
}

ReportPainter::~ReportPainter() = default;

// 25.4 mm make an inch, so at 600 dpi 10 mm come to about 236.2 device units.
double ReportPainter::mmX(double mm) const
{
    return mm * painter->device()->logicalDpiX() / 25.4;
}

double ReportPainter::mmY(double mm) const
{
    return mm * painter->device()->logicalDpiY() / 25.4;
}

QRectF ReportPainter::drawTable(const QPointF& anchor, int alignment, const QString& html) const
{
    return iQPainter::drawRichText(painter, anchor, alignment, html, StyleSheet::Table);
}

void ReportPainter::paintPage(int page, QPainter* target, QRect rect)
{
    // Taken whole: the GUI thread may be laying out later pages meanwhile.
    const ReportLayout::Page plates = layout->pageAt(page);
    // A missing target or a page outside the laid-out ones paints nothing and leaves the painter
    // null.
    if (!target || page < 1 || page > layout->pageCount()) {
        painter = nullptr;
        return;
    }
    painter = target;
    painter->save();

    // Headers and footers are gathered anew for each page, from the plates this page paints.
    footers.clear();
    headers.clear();
    footerTypes = 0;
    headerTypes = 0;
    pageNumber = page;

    const QPaintDevice* device = painter->device();
    const double dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
    // An inset of 1.27 mm on each side; at 300 dpi this is round(15.0) = 15 pixels.
    plateInset = QSize(qRound(dpiX * 1.27 / 25.4), qRound(dpiY * 1.27 / 25.4));
    // For an equal DPI d, the hypot of the two DPIs is d times the square root of 2, which is then
    // scaled by ReportDrawing::halfSqrt2.
    resolution = std::hypot(dpiX, dpiY) * ReportDrawing::halfSqrt2;
    // Label sizes are measured on this page's device, since rich-text sizes depend on its DPI.
    letterLabelSize = largestRichTextSize(painter, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                                    QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")});
    forceLabelSize = largestRichTextSize(painter, {QStringLiteral("FA"), QStringLiteral("FB")});

    // Header band 6.35 mm and footer band 8.47 mm: at 300 dpi these are 75 and round(100.04) = 100
    // pixels. The content area starts where the header ends and stops where the footer starts.
    const int H = qRound(dpiY * 6.35 / 25.4);
    const int F = qRound(dpiY * 8.47 / 25.4);
    const QRect headerBand(QPoint(rect.left(), rect.top()), QPoint(rect.right(), rect.top() + H));
    const QRect footerBand(QPoint(rect.left(), rect.bottom() - F), QPoint(rect.right(), rect.bottom()));
    const QRect content(QPoint(rect.left(), rect.top() + H), QPoint(rect.right(), rect.bottom() - F));

    for (const ReportLayout::Plate& plate : plates) {
        // A plate's pictures fit its group's sphere; a plate without a group, or a group missing
        // from groupSpheres, uses the sphere of the whole report.
        structureCentreAndRadius =
            plate.group ? layout->groupSpheres.value(plate.group.data(), layout->reportSphere) : layout->reportSphere;
        // The view is copied afresh for each plate when the layout has one, and is then aimed at
        // and scaled to this plate's sphere.
        if (layout->viewPoint)
            viewPoint = *layout->viewPoint;
        viewPoint.setFocalPoint(structureCentre());
        viewPoint.setDistance(structureRadius());

        const QRect frame = plate.deviceFrame(content);
        // A plate's right or bottom edge gets a divider only if it ends before 0.95 of the content
        // area, where a neighbour can follow. For example, x 0 with width 0.5 ends at r = 0.5 and
        // gets a right divider. The tolerance lets sums that fall just short of 1 count as the
        // page edge.
        const double r = plate.area.x() + plate.area.width(), b = plate.area.y() + plate.area.height();
        if (r < 0.95 || b < 0.95) {
            iQPainter::setMetricPen(painter, Pens::printItemDivider);
            if (r < 0.95)
                painter->drawLine(frame.topRight(), frame.bottomRight());
            if (b < 0.95)
                painter->drawLine(frame.bottomLeft(), frame.bottomRight());
        }
        // The plate paints inside its frame, shrunk by the inset on every side.
        paintPlate(plate, frame.adjusted(plateInset.width(), plateInset.height(), -plateInset.width(),
                                         -plateInset.height()));
    }

    // The rules, header and footer are drawn after all plates, so they use every text the plates
    // added and are not painted over.
    iQPainter::setMetricPen(painter, Pens::printHeader);
    painter->drawLine(rect.left(), rect.top() + H, rect.right(), rect.top() + H);
    painter->drawLine(rect.left(), rect.bottom() - F, rect.right(), rect.bottom() - F);
    paintHeader(headerBand);
    paintFooter(footerBand);
    painter->restore();
    painter = nullptr;
}

void ReportPainter::addHeader(HeaderFooterTypes type, const QString& text)
{
    // A text is kept only for a type not yet seen on this page, so the first plate of a kind sets
    // it; a combined type is skipped only when all its flags are already set.
    if ((headerTypes & type) == type)
        return;
    headerTypes |= type;
    headers.append(text);
}

void ReportPainter::addFooter(HeaderFooterTypes type, const QString& text)
{
    if ((footerTypes & type) == type)
        return;
    footerTypes |= type;
    footers.append(text);
}

void ReportPainter::paintHeader(const QRect& band) const
{
    painter->save();
    iQPainter::setMetricPen(painter, Pens::printHeader);
    painter->setFont(Fonts::printHeader);
    const QString separator = QStringLiteral("    ");
    const QFontMetricsF metrics(painter->font(), painter->device());
    const qreal width = band.width(), gap = metrics.horizontalAdvance(separator);
    QString name = excerpt(layout->documentModel->leafName(false));
    QString fields = headers.join(separator);
    const qreal nameWidth = metrics.horizontalAdvance(name), fieldsWidth = metrics.horizontalAdvance(fields);
    // The name gets the larger of its own width capped at a third of the band and whatever the
    // fields leave. For example, at band 900, gap 30, name 500 and fields 600, it gets
    // max(min(500, 300), 270) = 300, and the fields are fitted into 570.
    if (nameWidth + gap + fieldsWidth > width) {
        // The page's own fields come first, but the file's name keeps a third of the band;
        // it loses its middle, where names that differ seldom do.
        name = isolated(metrics.elidedText(name, Qt::ElideMiddle,
                                           std::max(std::min(nameWidth, width / 3.0), width - gap - fieldsWidth)));
        fields = fittedJoin(headers, separator, metrics, width - gap - metrics.horizontalAdvance(name));
    }
    painter->drawText(band, Qt::AlignLeft | Qt::AlignTop, name);
    painter->drawText(band, Qt::AlignRight | Qt::AlignTop, fields);
    painter->restore();
}

void ReportPainter::paintFooter(const QRect& band) const
{
    painter->save();
    iQPainter::setMetricPen(painter, Pens::printHeader);
    QStringList lines;
    // The first three footers share one line and any others share a second, so the footer has at
    // most two lines, aligned to the band's bottom.
    if (!footers.isEmpty())
        lines.append(footers.mid(0, 3).join(QStringLiteral("    ")));
    if (footers.size() > 3)
        lines.append(footers.mid(3).join(QStringLiteral("    ")));
    painter->setFont(Fonts::printFooter);
    painter->drawText(band, Qt::AlignLeft | Qt::AlignBottom, lines.join(QLatin1Char('\n')));
    painter->setFont(Fonts::printHeader);
    // The page number sits at the bottom right, in the header font.
    painter->drawText(band, Qt::AlignRight | Qt::AlignBottom, QString::number(pageNumber));
    painter->restore();
}

void ReportPainter::paintPlate(const ReportLayout::Plate& plate, const QRect& rect)
{
    painter->save();
    // Each plate is clipped to its own rectangle; the save and restore around it drop this clip,
    // and any narrower one, before the next plate.
    painter->setClipRect(rect);
    const int cx = (rect.left() + rect.right()) / 2;
    const QPoint centre = rect.center();
    const QString& code = plate.chapter;

    // Member and node input plates pass false, since their data do not depend on a load case.
    const auto addPlateHeaders = [&](bool withLoadCase) {
        if (withLoadCase && plate.loadCase)
            addHeader(HeaderLoadCase, excerpt(plate.loadCase->name()));
        if (plate.group)
            addHeader(HeaderGroup, excerpt(plate.group->name()));
    };
    // An overview's title sits at the bottom; the picture takes the area above it.
    const auto titledArea = [&](const QString& title) {
        const QRectF drawn = drawTable(QPointF(cx, rect.bottom()), Qt::AlignHCenter | Qt::AlignBottom,
                                       title);
        const QRect above(QPoint(rect.left(), rect.top()), QPoint(rect.right(), qRound(drawn.y())));
        // Later drawing is confined to the area above the title, so the picture cannot cover it.
        painter->setClipRect(above);
        return above;
    };

    // The plate's object is looked at as each kind; the chapter decides which one is used, and a
    // null one leaves the plate blank.
    const LoadRef load = plate.object.objectCast<Load>();
    const MemberRef member = plate.object.objectCast<Member>();
    const NodeRef node = plate.object.objectCast<Node>();

    if (code == Report::ChapterGroupCover) {
        paintGroupCoverPlate(plate, rect);
    } else if (code == Report::ChapterLoadCaseCover) {
        paintLoadCaseCoverPlate(plate, rect);
    } else if (code == Report::ChapterLoadInput) {
        if (load && plate.loadCase) {
            addHeader(HeaderLoadingData, QStringLiteral("Loading data"));
            addPlateHeaders(true);
            // The force table sits at the bottom left and the position table at the bottom right;
            // the clip region leaves out both, so the load picture draws around them.
            const QRect forces = roundedRect(drawTable(QPointF(rect.left(), rect.bottom()),
                                                       Qt::AlignLeft | Qt::AlignBottom, loadForceInputTable(load)));
            const QRect positions = roundedRect(drawTable(
                QPointF(rect.right(), rect.bottom()), Qt::AlignRight | Qt::AlignBottom, loadPositionInputTable(load)));
            painter->setClipRegion(QRegion(rect).subtracted(forces).subtracted(positions));
            paintLoadPlate(load, centre, rect);
        } else if (plate.loadCase) {
            addHeader(HeaderLoadingData, QStringLiteral("Loading data"));
            addPlateHeaders(true);
            paintRefusalPlate(plate.loadCase, rect);
        }
    } else if (code == Report::ChapterMemberGraphicalResults) {
        if (member && plate.resultCase) {
            addHeader(HeaderMemberResults, QStringLiteral("Member results"));
            addPlateHeaders(true);
            paintMemberGraphicalResults(member, plate.resultCase, rect);
        }
    } else if (code == Report::ChapterMemberInput) {
        if (member) {
            addHeader(HeaderMemberData, QStringLiteral("Member data"));
            addPlateHeaders(false);
            const QRectF table =
                drawTable(QPointF(cx, rect.bottom()), Qt::AlignHCenter | Qt::AlignBottom, memberInputTable(member));
            const QRect above(QPoint(rect.left(), rect.top()), QPoint(rect.right(), qRound(table.y())));
            painter->setClipRect(above);
            paintMemberPlate(member, above.center(), above);
        }
    } else if (code == Report::ChapterNodeGraphicalResults) {
        if (node && plate.resultCase) {
            addHeader(HeaderNodeResults, QStringLiteral("Node results"));
            addPlateHeaders(true);
            const QRectF table = drawTable(QPointF(cx, rect.top()), Qt::AlignHCenter | Qt::AlignTop,
                                           nodeResultsTable(node, plate.resultCase));
            // The table's last pixel row: at y 100 and height 40 this is 139, so with a bottom of
            // 539 the node is centred at 339, in the space below the table.
            const int tableBottom = qRound(table.y()) + qRound(table.height()) - 1;
            painter->setClipRect(QRect(QPoint(rect.left(), tableBottom), QPoint(rect.right(), rect.bottom())));
            paintNodePlate(node, QPoint(cx, (tableBottom + rect.bottom()) / 2), rect);
        }
    } else if (code == Report::ChapterNodeInput) {
        if (node) {
            addHeader(HeaderNodeData, QStringLiteral("Node data"));
            addPlateHeaders(false);
            const QRect table = roundedRect(
                drawTable(QPointF(rect.left(), rect.top()), Qt::AlignLeft | Qt::AlignTop, nodeInputTable(node)));
            painter->setClipRegion(QRegion(rect).subtracted(table));
            // The node sits 3/5 of the way down (top + 300 for a height of 500), clear of the
            // table at the top left.
            paintNodePlate(node, QPoint(cx, rect.top() + (rect.height() * 3) / 5), rect);
        }
    } else if (code == Report::ChapterReactionsGraphical) {
        // Overviews paint only with a result case and at least one object; otherwise the plate
        // stays blank.
        if (plate.resultCase && !plate.nodes.isEmpty()) {
            addPlateHeaders(true);
            paintOverviewReactions(plate.resultCase, plate.nodes, titledArea(QStringLiteral("Reactions")));
        }
    } else if (code == Report::ChapterDeflectionsGraphical || code == Report::ChapterShearForcesGraphical
               || code == Report::ChapterBendingMomentsGraphical) {
        if (plate.resultCase && !plate.members.isEmpty()) {
            addPlateHeaders(true);
            if (code == Report::ChapterDeflectionsGraphical)
                paintOverviewDeflections(plate.resultCase, plate.members, titledArea(QStringLiteral("Deflections")));
            else if (code == Report::ChapterShearForcesGraphical)
                paintOverviewShearForces(plate.resultCase, plate.members, titledArea(QStringLiteral("Shear Forces")));
            else
                paintOverviewBendingMoments(plate.resultCase, plate.members,
                                            titledArea(QStringLiteral("Bending Moments")));
        }
    }
    painter->restore();
}
