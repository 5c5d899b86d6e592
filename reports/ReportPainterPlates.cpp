/*
 * Draws the graphic plates of a report: the three-chart results plate for a member, the pictures
 * that centre on a member, node or load, and the force curves laid along a member in a 3D view.
 * paintMemberGraphicalResults splits the plate into three chart columns and a right-hand picture
 * and table. For each column it calls paintChartBackground, then paintChartEnvelopes, then
 * paintChartLabels, and the last two reuse the plot rectangle the first returns. memberPlateRows
 * picks the fractional positions and letters that both the guide lines and the value tables use.
 * All drawing goes through the shared painter, which each stage saves and restores so that its
 * clip and transform do not leak into the next.
 */
#include "ReportPainter.h"

#include "Load.h"
#include "Member.h"
#include "Node.h"
#include "PaintHelpers.h"
#include "ReportDrawing.h"
#include "SectionType.h"
#include "Support.h"
#include "TextExcerpt.h"
#include "UnitSystem.h"
#include "VisualConstants.h"

#include <QPainter>

#include <cmath>

namespace {

// Interior points of interest are lettered in turn; the last entry is always B.
const char poiLetters[] = "ACDEB";

// Both values within tiny of zero count as equal, because a tolerance relative to such small
// magnitudes would be almost nil. Otherwise they are equal when their difference is at most 2^-20
// of the larger magnitude: 0.5 and 0.5000001 differ by 1e-7, under about 4.77e-7, so they match.
bool isSamePosition(double a, double b)
{
    if (std::fabs(a) < ReportDrawing::tiny && std::fabs(b) < ReportDrawing::tiny)
        return true;
    return std::fabs(a - b) <= std::ldexp(1.0, -20) * std::max(std::fabs(a), std::fabs(b));
}

// The last position is always 'B'. Earlier ones take 'A', 'C' and 'D' by index, and every later
// one before the last takes 'E'. With markDisplacement set, a non-last position that matches
// displacementPosition becomes 'F' instead, and this can include index 0.
QList<QChar> lettersFor(const QList<double>& positions, bool markDisplacement, double displacementPosition)
{
    QList<QChar> letters;
    for (int i = 0; i < positions.size(); ++i) {
        const bool last = i == positions.size() - 1;
        // The index is capped at 3, so five positions letter as A C D E B and six as A C D E E B.
        QChar letter = last ? QLatin1Char('B') : QLatin1Char(poiLetters[std::min(i, 3)]);
        if (!last && markDisplacement && isSamePosition(positions.at(i), displacementPosition))
            letter = QLatin1Char('F');
        letters.append(letter);
    }
    return letters;
}

// One chart of the member result plate.
struct ChartBlock
{
    QString title;
    QString table;
    // Gives how many horizontal reference lines paintChartBackground draws, counted from the
    // bottom band up.
    int rows;
    // These are component indices into the deflection and force envelope records for the top,
    // middle and bottom bands.
    int deflection, firstForce, secondForce;
    // These are the texts for the top, middle and bottom bands, and an empty one draws nothing.
    const char* labels[3];
    // Points into a PlateRows owned by the caller, which must outlive the block.
    const QList<double>* positions;
    const QList<QChar>* letters;
};

} // namespace

// Sorts the positions, then keeps a value only when isSamePosition finds it distinct from the last
// value kept. A run of close values therefore collapses to its smallest member. For example, {1,
// 0, 0.5, 0.5, 0} gives {0, 0.5, 1}, and an empty list comes back unchanged.
QList<double> ReportPainter::uniquePOI(QList<double> positions)
{
    if (positions.isEmpty())
        return positions;
    std::sort(positions.begin(), positions.end());
    QList<double> unique{positions.first()};
    for (int i = 1; i < positions.size(); ++i)
        if (!isSamePosition(positions.at(i), unique.last()))
            unique.append(positions.at(i));
    return unique;
}

// Each chart lists the two member ends (0 and 1) plus the positions of its own largest values. Row
// 0 uses deflection y with force components 1 and 5, row 1 uses deflection z with components 2 and
// 4, and row 2 uses the largest displacement with components 0 and 3. The positions are fractions
// along the member.
std::array<ReportPainter::PlateRows, 3> ReportPainter::memberPlateRows(const AnalysisResultCase& resultCase,
                                                                      const MemberRef& member)
{
    const AnalysisResultCase::MaximaVector4 deflection = resultCase.maximumDeflectionOnMember(member);
    const AnalysisResultCase::MaximaVector6 forces = resultCase.maximumForceOnMember(member);
    const AnalysisResultCase::MaximaScalar displacement = resultCase.maximumDisplacementOnMember(member);
    // A largest value that the case judges nil places no row.
    const auto at = [&](int statistic, double position) {
        // Replacing a nil statistic's position with 0.0 makes uniquePOI fold it into the start
        // end.
        return resultCase.isNilOnMember(member, statistic) ? 0.0 : position;
    };
    const auto force = [&](int k) { return at(AnalysisResultCase::Force0 + k, forces.positions[k]); };
    std::array<PlateRows, 3> rows;
    rows[0].positions =
        uniquePOI({0.0, 1.0, at(AnalysisResultCase::DeflectionY, deflection.positions[1]), force(1), force(5)});
    rows[1].positions =
        uniquePOI({0.0, 1.0, at(AnalysisResultCase::DeflectionZ, deflection.positions[2]), force(2), force(4)});
    rows[2].positions = uniquePOI(
        {0.0, 1.0, at(AnalysisResultCase::DisplacementMagnitude, displacement.position), force(0), force(3)});
    // The major and minor rows never mark a displacement, so only the longitudinal row can carry
    // an 'F'.
    rows[0].letters = lettersFor(rows[0].positions, false, 0.0);
    rows[1].letters = lettersFor(rows[1].positions, false, 0.0);
    // A largest movement judged nil is at no place, and letters none.
    rows[2].letters = lettersFor(rows[2].positions,
                                 !resultCase.isNilOnMember(member, AnalysisResultCase::DisplacementMagnitude),
                                 displacement.position);
    return rows;
}

// Returns before touching the painter when the member lacks a section type or cross section. The
// left two-thirds holds three chart columns above a strip 12.7 mm high, and the right third holds
// the member picture above its input table.
void ReportPainter::paintMemberGraphicalResults(const MemberRef& member,
                                                const QSharedPointer<AnalysisResultCase>& resultCase,
                                                const QRect& rect)
{
    const SectionTypeRef sectionType = member->sectionType();
    if (!sectionType || !sectionType->crossSection())
        return;
    painter->save();
    // QRect right and bottom are inclusive, hence the +1 when computing W.
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const int gx = plateInset.width(), gy = plateInset.height();
    const int W = x2 - x1 + 1;
    const int L = (2 * W) / 3;
    // For example, W = 900 and gx = 10 give L = 600, C = 550 and c = 183. The columns then start
    // at x1, x1 + 203 and x1 + 406, each separated from the next by 2*gx.
    const int C = L - 5 * gx;
    const int c = C / 3;
    const int Ys = y2 - qRound(mmY(12.7));
    const int Yc = Ys - gy;
    const auto column = [&](int k) {
        const int left = x1 + k * (c + 2 * gx);
        return QRect(QPoint(left, y1), QPoint(left + c - 1, Yc));
    };

    iQPainter::setMetricPen(painter, Pens::printInternalDivider);
    painter->drawLine(x1 + L, y1, x1 + L, y2);
    painter->drawLine(x1, Ys, x1 + L, Ys);
    for (int k = 0; k < 2; ++k) {
        // Each divider sits gx to the right of its column, halfway across the 2*gx gap.
        const int x = column(k).right() + gx;
        painter->drawLine(x, y1, x, Ys);
    }

    const int rightLeft = x1 + L + gx;
    // The input table is anchored at the bottom centre of the right third, and the picture takes
    // whatever height remains above it.
    const QRectF table = drawTable(QPointF((rightLeft + x2) / 2, y2), Qt::AlignHCenter | Qt::AlignBottom,
                                   memberInputTable(member));
    const QRect picture(QPoint(rightLeft, y1), QPoint(x2, qRound(table.y())));
    // The clip to the picture is saved and restored so that it does not clip the charts drawn
    // next.
    painter->save();
    painter->setClipRect(picture);
    paintMemberPlate(member, picture.center(), picture);
    painter->restore();

    // Sets the sample count to at least 128, rising with chart width; for example, C = 1200 gives
    // 200.
    const int n = std::max(C / 6, 128);
    const QVector<AnalysisResultCase::EnvelopeVector3> deflections =
        resultCase->deflectionEnvelopeForPositions(member, resultCase->positionsForDeflectionEnvelope(member, n));
    const QVector<AnalysisResultCase::EnvelopeVector6> forces =
        resultCase->forceEnvelopeForPositions(member, resultCase->positionsForForceEnvelope(member, n));

    // rows must stay alive through the loop below, because each ChartBlock keeps pointers into it.
    const std::array<PlateRows, 3> rows = memberPlateRows(*resultCase, member);
    const PlateRows &major = rows[0], &minor = rows[1], &longitudinal = rows[2];

    // The integers are the reference-line count, the deflection component and the two force
    // components. The longitudinal block names deflection component 0, but it receives an empty
    // deflection list below.
    const ChartBlock blocks[3] = {
        {QStringLiteral("Major (local)"),
         memberBlockTableYZ(resultCase, member, major.positions, major.letters, true), 3, 1, 1, 5, {"d", "V", "M"},
         &major.positions, &major.letters},
        {QStringLiteral("Minor (local)"),
         memberBlockTableYZ(resultCase, member, minor.positions, minor.letters, false), 3, 2, 2, 4, {"d", "V", "M"},
         &minor.positions, &minor.letters},
        {QStringLiteral("Longitudinal (local)"),
         memberBlockTableX(resultCase, member, longitudinal.positions, longitudinal.letters), 2, 0, 0, 3,
         {"", "P", "T"}, &longitudinal.positions, &longitudinal.letters}};
    for (int k = 0; k < 3; ++k) {
        const ChartBlock& block = blocks[k];
        const QRect area = column(k);
        const int cx = (area.left() + area.right()) / 2;
        // Each column replaces the clip without saving, so the last column's clip stays until the
        // restore after the loop.
        painter->setClipRect(area);
        const QRectF title = drawTable(QPointF(cx, y1), Qt::AlignHCenter | Qt::AlignTop,
                                       memberBlockTitle(block.title, QString()));
        const QRectF values = drawTable(QPointF(cx, Yc), Qt::AlignHCenter | Qt::AlignBottom, block.table);
        // The chart spans from the title's bottom edge down to the top of the values table.
        const int chartTop = qRound(title.y()) + qRound(title.height()) - 1;
        const int chartBottom = qRound(values.y());
        const QRectF chart(area.left(), chartTop, area.width(), chartBottom - chartTop + 1);
        const QRectF plot = paintChartBackground(member, *block.positions, *block.letters, block.rows, chart);
        // The longitudinal chart has no deflection curve.
        paintChartEnvelopes(k == 2 ? QVector<AnalysisResultCase::EnvelopeVector3>() : deflections, forces,
                            block.deflection, block.firstForce, block.secondForce, plot);
        paintChartLabels(QLatin1String(block.labels[0]), QLatin1String(block.labels[1]),
                         QLatin1String(block.labels[2]), plot);
    }
    painter->restore();

    // These footers are added after drawing, for all five symbols, whether or not a band was
    // skipped.
    addFooter(FooterLocalDeflection, QStringLiteral("d:Local deflection"));
    addFooter(FooterLocalShear, QStringLiteral("V:Local shear"));
    addFooter(FooterLocalBendingMoment, QStringLiteral("M:Local bending moment"));
    addFooter(FooterLocalAxialForce, QStringLiteral("P:Local axial force"));
    addFooter(FooterLocalTorsion, QStringLiteral("T:Local torsion"));
}

// Insets the plot by 2 mm on each side and leaves room below it for the letter labels plus 1 mm.
// It returns the plot so that the envelope and label passes use the same geometry.
QRectF ReportPainter::paintChartBackground(const MemberRef& member, const QList<double>& positions,
                                           const QList<QChar>& letters, int rows, const QRectF& chart) const
{
    const QRectF plot(chart.x() + mmX(2.0), chart.y(), chart.width() - mmX(4.0),
                      chart.height() - letterLabelSize.height() - mmY(1.0));
    painter->save();
    painter->setClipRect(chart);
    iQPainter::setMetricPen(painter, Pens::printPOIGuide);
    for (int i = 0; i < positions.size(); ++i) {
        // Positions are fractions, so 0.25 on a 200-wide plot puts the guide 50 units from its
        // left edge.
        const double xp = plot.left() + positions.at(i) * plot.width();
        painter->drawLine(QPointF(xp, plot.top()), QPointF(xp, plot.bottom()));
        // A position without a matching letter gets an empty label.
        const QString letter = i < letters.size() ? QString(letters.at(i)) : QString();
        drawTable(QPointF(xp, chart.y() + chart.height()), Qt::AlignHCenter | Qt::AlignBottom,
                  QStringLiteral("<p class=\"number\">%1</p>").arg(letter));
    }
    iQPainter::setMetricPen(painter, Pens::printStructureGhost);
    painter->setBrush(Qt::NoBrush);
    for (int j = 0; j < rows; ++j) {
        // Line j sits (2j+1)/6 of the height above the bottom, so j = 0, 1 and 2 are the bottom,
        // middle and top band centres. With rows = 2, the top (deflection) line is left out.
        const double yk = plot.bottom() - (2 * j + 1) * plot.height() / 6.0;
        painter->drawLine(QPointF(plot.left(), yk), QPointF(plot.right(), yk));
        if (member->pinAtA())
            painter->drawEllipse(QRectF(plot.left() - mmX(2.0), yk - mmY(1.0), mmX(2.0), mmY(2.0)));
        if (member->pinAtB())
            painter->drawEllipse(QRectF(plot.right(), yk - mmY(1.0), mmX(2.0), mmY(2.0)));
    }
    painter->restore();
    return plot;
}

// The plot is split into three bands whose centre lines are one-sixth, one-half and five-sixths of
// the way down, matching paintChartBackground. A negative component index skips a band.
void ReportPainter::paintChartEnvelopes(const QVector<AnalysisResultCase::EnvelopeVector3>& deflections,
                                        const QVector<AnalysisResultCase::EnvelopeVector6>& forces,
                                        int deflectionComponent, int firstForceComponent, int secondForceComponent,
                                        const QRectF& plot)
{
    const double x = plot.x(), y = plot.y(), w = plot.width(), h = plot.height();
    // A is the drawing height of one band. For example, h = 300 with an inset of 10 gives A =
    // 86.67.
    const double A = (h - 4 * plateInset.height()) / 3.0;
    const auto band = [&](double centreLine, const QVector<QPointF>& points, UnitSystem::Conversion conversion,
                          const QPen& pen, bool downwards) {
        // M is the largest magnitude in the band, and it scales the curve so that its peak reaches
        // A/2 from the centre line.
        double M = 0.0;
        for (const QPointF& p : points)
            M = std::max(M, std::fabs(p.y()));
        // Skips a band whose peak rounds to zero in preferred units, which also avoids dividing by
        // a zero M.
        if (std::fabs(unitSystem->roundPreferred(unitSystem->convertSIToPreferred(M, conversion), conversion))
            < ReportDrawing::tiny)
            return;
        painter->save();
        painter->translate(x, centreLine);
        iQPainter::setMetricPen(painter, pen);
        painter->setBrush(Qt::NoBrush);
        // Screen y grows downwards, so the negative factor puts positive values above the line.
        // With A = 86.67 and M = 50, the factor is -0.867 and the value 50 lands 43.3 above the
        // centre.
        plotEnvelope(points, A / ((downwards ? 2.0 : -2.0) * M));
        painter->restore();
    };
    const auto forcePoints = [&](int c) {
        // Force curves are pinned to zero at both ends so that they start and finish on the centre
        // line; the deflection curve is not.
        QVector<QPointF> points{QPointF(0.0, 0.0)};
        for (const AnalysisResultCase::EnvelopeVector6& record : forces)
            points.append(QPointF(record.position * w, record.force[c]));
        points.append(QPointF(w, 0.0));
        return points;
    };

    if (deflectionComponent >= 0) {
        QVector<QPointF> points;
        for (const AnalysisResultCase::EnvelopeVector3& record : deflections)
            points.append(QPointF(record.position * w, record.deflection[deflectionComponent]));
        band(y + h - 5.0 * h / 6.0, points, UnitSystem::Distance, Pens::printEnvelopeDeflection, false);
    }
    if (firstForceComponent >= 0)
        band(y + h - 3.0 * h / 6.0, forcePoints(firstForceComponent),
             firstForceComponent == 0 ? UnitSystem::AxialForce : UnitSystem::ShearForce, Pens::printEnvelopeShearForce,
             false);
    // Mz is drawn with its positive values downwards.
    if (secondForceComponent >= 0)
        band(y + h - h / 6.0, forcePoints(secondForceComponent),
             secondForceComponent == 3 ? UnitSystem::TorsionMoment : UnitSystem::BendingMoment,
             Pens::printEnvelopeBendingMoment, secondForceComponent == 5);
}

// Only y is scaled, since x is already in plot units and the caller has translated the painter to
// the band's centre line.
void ReportPainter::plotEnvelope(const QVector<QPointF>& points, double scale) const
{
    QPolygonF line;
    line.reserve(points.size());
    for (const QPointF& p : points)
        line << QPointF(p.x(), p.y() * scale);
    painter->drawPolyline(line);
}

// Centres each label horizontally on the same three band lines the envelopes use. Empty labels,
// such as the longitudinal top one, are skipped.
void ReportPainter::paintChartLabels(const QString& top, const QString& middle, const QString& bottom,
                                     const QRectF& plot) const
{
    const double x = plot.x() + plot.width() / 2.0, y = plot.y(), h = plot.height();
    const QPair<const QString*, double> labels[] = {
        {&top, y + h - 5.0 * h / 6.0}, {&middle, y + h - 3.0 * h / 6.0}, {&bottom, y + h - h / 6.0}};
    for (const auto& label : labels)
        if (!label.first->isEmpty())
            drawTable(QPointF(x, label.second), Qt::AlignCenter,
                      QStringLiteral("<p class=\"number\">%1</p>").arg(*label.first));
}

// Copies the current view at the given distance, and writes into shift the negated screen position
// of point. Translating the painter by the centre plus shift therefore lands point on the centre.
// shift must not be null.
ViewPoint ReportPainter::centredOn(const Vector3& point, double distance, QPointF* shift) const
{
    ViewPoint view(viewPoint);
    view.setDistance(distance);
    *shift = -worldToScreen(view, point);
    return view;
}

void ReportPainter::paintMemberPlate(const MemberRef& member, const QPoint& centre, const QRect& rect) const
{
    // Shrinks the fitting area by twice the letter label size in each dimension so that the labels
    // around the structure stay inside rect.
    const QSize fitting(rect.width() - qRound(2 * letterLabelSize.width()),
                        rect.height() - qRound(2 * letterLabelSize.height()));
    QPointF shift;
    const ViewPoint view = centredOn(ReportDrawing::pointOnMember(member, 0.5),
                                     distanceForCentredRadius(viewPoint, fitting, structureRadius()), &shift);
    painter->save();
    painter->translate(QPointF(centre) + shift);
    paintSkeleton(view);
    paintHighlight(view, member);
    painter->restore();
}

void ReportPainter::paintNodePlate(const NodeRef& node, const QPoint& centre, const QRect& rect) const
{
    QPointF shift;
    // Unlike the member plate, the node view fits the whole rect without a margin for labels.
    const ViewPoint view =
        centredOn(node->position(), distanceForCentredRadius(viewPoint, rect.size(), structureRadius()), &shift);
    painter->save();
    painter->translate(QPointF(centre) + shift);
    paintSkeleton(view);
    paintHighlight(view, node);
    painter->restore();
    // The support name is drawn after the restore, so it uses the unshifted coordinates at the
    // bottom of rect.
    if (const SupportRef support = node->support())
        drawTable(QPointF((rect.left() + rect.right()) / 2, rect.bottom()), Qt::AlignHCenter | Qt::AlignBottom,
                  QStringLiteral("<p class=\"overlay\">%1</p>").arg(excerpt(support->name()).toHtmlEscaped()));
}

void ReportPainter::paintLoadPlate(const LoadRef& load, const QPoint& centre, const QRect& rect) const
{
    const MemberRef member = load->member();
    if (!member)
        return;
    // F is the largest absolute force among the load's pairs, and it sets the arrow scale below.
    double F = 0.0;
    for (const Load::PositionedForce& pair : load->positionedForces())
        F = std::max(F, std::fabs(pair.second));
    const QSize fitting(rect.width() - qRound(2 * forceLabelSize.width()),
                        rect.height() - qRound(2 * forceLabelSize.height()));
    QPointF shift;
    const ViewPoint view = centredOn(ReportDrawing::pointOnMember(member, 0.5),
                                     1.2 * distanceForCentredRadius(viewPoint, fitting, structureRadius()), &shift);
    // Gives root = 0 when structureRadius is at or below 0.4. For example, a radius of 2 gives
    // root = 64 × 0.4 = 25.6.
    const double root = 64.0 * std::max(structureRadius() / 4.0 - 0.1, 0.0);
    // Zero forces have no scale that reaches a length: their arrows keep the shortest one.
    const double s = F > 0.0 ? root * root / F : 0.0;
    painter->save();
    painter->translate(QPointF(centre) + shift);
    paintSkeleton(view);
    paintHighlight(view, load, s);
    painter->restore();
}

void ReportPainter::paintMemberForceEnvelope(const ViewPoint& view,
                                             const QSharedPointer<AnalysisResultCase>& resultCase,
                                             const MemberRef& member, double scale, bool moments) const
{
    // Strokes the zero, one or two polylines built by memberForceCurves.
    strokePolylines(memberForceCurves(view, resultCase, member, scale, moments));
}

// moments selects components 5 and 4 instead of 1 and 2. The first curve is offset along the
// member's local y axis and the second along local z. Each curve runs from node A to node B, and a
// curve the case judges nil is left out of the result.
QVector<QPolygonF> ReportPainter::memberForceCurves(const ViewPoint& view,
                                                   const QSharedPointer<AnalysisResultCase>& resultCase,
                                                   const MemberRef& member, double scale, bool moments) const
{
    // Returns no curves when the member's cache is invalid or it has no section type.
    if (!member->isCacheValid() || !member->sectionType())
        return {};
    const AnalysisResultCase::MaximaVector6 maxima = resultCase->maximumForceOnMember(member);
    const double m1 = moments ? std::fabs(maxima.maxima[5]) : std::fabs(maxima.maxima[1]);
    const double m2 = moments ? std::fabs(maxima.maxima[4]) : std::fabs(maxima.maxima[2]);
    // A force that the case judges nil draws no curve.
    const bool draw1 = !resultCase->isNilOnMember(member, AnalysisResultCase::Force0 + (moments ? 5 : 1));
    const bool draw2 = !resultCase->isNilOnMember(member, AnalysisResultCase::Force0 + (moments ? 4 : 2));
    if (!draw1 && !draw2)
        return {};
    const Vector3 A = positionOf(member->nodeA()), B = positionOf(member->nodeB());
    // Where neither curve strays from the member by more than a fraction of
    // a pixel, the member's own line is what they show (twice the stored
    // largest forces allow for their sampling).
    if (straightWithin(view, A, B, 2.0 * scale * std::max(m1, m2)))
        return {QPolygonF(QVector<QPointF>{worldToScreen(view, A), worldToScreen(view, B)})};
    // Rows 1 and 2 of the transformation matrix are taken as the local y and z directions in world
    // space.
    const Matrix3x3 axes = member->transformationMatrix();
    const Vector3 ey = rowOf(axes, 1), ez = rowOf(axes, 2);
    QPolygonF first, second;
    first << worldToScreen(view, A);
    second << worldToScreen(view, A);
    // Every sample lies between the end points A and B added outside the loop, so each curve
    // begins and ends on the member.
    for (const double t : resultCase->positionsForForceEnvelope(member, 32)) {
        const Vector6 f = resultCase->forceAtPositionOnMember(member, t);
        // Interpolates linearly from A at t = 0 to B at t = 1.
        const Vector3 P = B * t + A * (1.0 - t);
        if (draw1)
            first << worldToScreen(view, P + ey * (scale * (moments ? -f[5] : f[1])));
        if (draw2)
            second << worldToScreen(view, P + ez * (scale * (moments ? f[4] : f[2])));
    }
    first << worldToScreen(view, B);
    second << worldToScreen(view, B);
    QVector<QPolygonF> curves;
    if (draw1)
        curves.append(first);
    if (draw2)
        curves.append(second);
    return curves;
}
