/*
 * Paints the two cover plates, one for a group and one for a load case, and builds the rich-text
 * information blocks at their top. CoverGeometry splits the plate into a top band and two lower
 * bands of equal height, separated by dividers that meet at a circled axis triad. Each plate draws
 * the axes picture at the top right, then fits its information block into the rest of the top band
 * with paintCoverBlock, then draws overview pictures into the lower quarters, the dividers, the
 * triad and the captions. The blocks count objects and add up masses or load forces, formatted by
 * scaledNumber in the unit system's preferred units.
 */
#include "ReportPainter.h"

#include "Combination.h"
#include "DocumentModel.h"
#include "GeometryGroup.h"
#include "Load.h"
#include "Member.h"
#include "Node.h"
#include "PaintHelpers.h"
#include "PointLoad.h"
#include "ReportDrawing.h"
#include "ReportPictures.h"
#include "SwayCase.h"
#include "TextExcerpt.h"
#include "Titles.h"
#include "TorqueLoad.h"
#include "TrapezoidLoad.h"
#include "UnitSystem.h"
#include "VisualConstants.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Filled by two arg calls, label then value; the label cell gets a colon appended and both cells
// take the bold 12pt heading classes of coverStyleSheet.
const QString headingRow =
    QStringLiteral("<tr><td align=\"right\" class=\"headingL\">%1:</td><td class=\"headingR\">%2</td></tr>");
// Set as the default style sheet of every cover block in paintCoverBlock, so the heading classes
// and the 8 px column padding apply to nested tables too.
const QString coverStyleSheet = QStringLiteral(
    "th,td { padding:0 8px 0 8px; } td.headingL { font-size:12pt; font-weight:bold; text-align:right; } "
    "td.headingR { font-size:12pt; font-weight:bold; text-align:left; }");
// Spans both columns of the outer table, so it runs across the whole block.
const QString ruleRow = QStringLiteral("<tr><td colspan=\"2\"><hr></td></tr>");
// In the warning colour, as the view shows a fault.
const QString refusalRow = QStringLiteral("<tr><td colspan=\"2\"><font color=\"%1\">%2</font></td></tr>");

// A node or member counts as analysed without a group or in a group with
// the analysis purpose.
template <class T>
bool isAnalysed(const QSharedPointer<T>& object)
{
    // Null for an ungrouped object, which then counts as analysed.
    const GeometryGroupRef group = object->group();
    return !group || group->hasAnalysisPurpose();
}

double massOf(const MemberRef& member)
{
    // A member without a valid cache adds nothing to the masses but is still counted.
    return member->isCacheValid() ? member->mass() : 0.0;
}

// Component-wise absolute values, so that the gross force adds opposite loads instead of
// cancelling them.
Vector3 magnitudes(const Vector3& v)
{
    return Vector3(std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z()));
}

int signOf(double x)
{
    // Returns -1, 0 or 1; a zero end therefore has a sign of its own.
    return (x > 0.0) - (x < 0.0);
}

// The geometry shared by both cover pages: three bands of height h, the
// upper divider at yB and the lower at yC.
struct CoverGeometry
{
    // L, T, R, B and W are the rectangle's edges and width; rx and ry are the triad circle's
    // half-inch radii (12.7 mm) in device pixels; m5 is 5 mm vertically, the room kept for a
    // caption; hw is half the width less rx.
    int L, T, R, B, W, h, yB, yC, rx, ry, m5, hw, gy;

    // The height less four gaps is split into three bands: a rect 1000 high with gy 10 gives h =
    // 960 / 3 = 320.
    CoverGeometry(const QRect& rect, int gy, double dpiX, double dpiY)
        : L(rect.left()), T(rect.top()), R(rect.right()), B(rect.bottom()), W(rect.width()),
          h((rect.height() - 4 * gy) / 3), yB(0), yC(0), rx(qRound(dpiX * 12.7 / 25.4)), ry(qRound(dpiY * 12.7 / 25.4)),
          m5(qRound(dpiY * 5.0 / 25.4)), hw(W / 2 - rx), gy(gy)
    {
        // Counting up from the bottom: with B 1000, h 320 and gy 10, yC = 670 and yB = 340, so the
        // middle band spans 350 to 669 and the bottom band 680 to 999.
        yC = B - h - gy;
        yB = yC - h - 2 * gy;
    }
    // The halves stop rx short of the centre, leaving room for the triad circle between them.
    QRect middleLeft() const { return QRect(QPoint(L, yB + gy), QPoint(L + hw - 1, yB + gy + h - 1)); }
    QRect middleRight() const { return QRect(QPoint(R - hw, yB + gy), QPoint(R - 1, yB + gy + h - 1)); }
    QRect bottomLeft() const { return QRect(QPoint(L, B - h), QPoint(L + hw - 1, B - 1)); }
    QRect bottomRight() const { return QRect(QPoint(R - hw, B - h), QPoint(R - 1, B - 1)); }
    // The bounding box of the circle that paintCoverDividers draws at the centre of the lower
    // divider.
    QRect triad() const { return QRect(QPoint(L + W / 2 - rx, yC - ry), QPoint(L + W / 2 + rx, yC + ry)); }
    // Keeps the bottom 5 mm free for the caption drawn at the foot of the untrimmed area.
    QRect lessLabel(const QRect& area) const { return area.adjusted(0, 0, 0, -m5); }
};

} // namespace

// Titles and names are the user's text, escaped so that they print as typed.
QString ReportPainter::titleRows(const QString& rowTemplate) const
{
    QString rows;
    // A title line is skipped only when both of its columns are empty.
    if (const TitlesRef titles = layout->documentModel->titles())
        for (int i = 0; i < titles->lineCount(); ++i) {
            const QString first = titles->title(i, 0), second = titles->title(i, 1);
            if (!first.isEmpty() || !second.isEmpty())
                rows += rowTemplate.arg(excerpt(first).toHtmlEscaped(), excerpt(second).toHtmlEscaped());
        }
    // With no titles, or only empty ones, the document model's leaf name stands in a single row,
    // so the block never lacks a heading.
    if (rows.isEmpty())
        rows = rowTemplate.arg(QStringLiteral("Project name"),
                               excerpt(layout->documentModel->leafName(false)).toHtmlEscaped());
    return rows;
}

int ReportPainter::paintAxesPicture(const QRect& rect, int yB) const
{
    // One picture for every cover of the report, and once in a PDF file.
    const QImage picture = layout->pictures->picture(
        QByteArrayLiteral("axes"), [] { return QImage(QStringLiteral(":/pdfAxes.png"), "PNG"); });
    // A damaged installation may lack the picture; its height would divide by zero.
    if (picture.isNull() || picture.height() <= 0)
        return 0;
    // The band from the rectangle's top down to the upper divider, less the plate inset.
    const int hp = yB - rect.top() - plateInset.height();
    // At most a third of the width, so that the titles keep two thirds of the band.
    const int wp = std::min((picture.width() * hp) / picture.height(), rect.width() / 3);
    // The height follows from the fitted width so the aspect ratio holds: a 200 by 100 picture
    // with hp 300 and a width of 900 gets wp = min(600, 300) = 300 and height 150, drawn
    // right-aligned 75 below the top.
    const int height = (picture.height() * wp) / picture.width();
    painter->drawImage(QRect(rect.right() - wp, rect.top() + (hp - height) / 2, wp, height), picture);
    return wp;
}

void ReportPainter::paintCoverBlock(const QString& html, const QRect& area) const
{
    QTextDocument document;
    // Design metrics, and a layout on the painter's device, make the measured size match what is
    // printed on that device.
    document.setUseDesignMetrics(true);
    document.setDocumentMargin(0);
    document.documentLayout()->setPaintDevice(painter->device());
    // Lines break between words only: a word longer than the area shrinks the block instead.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setDefaultStyleSheet(coverStyleSheet);
    document.setHtml(QStringLiteral("<body>%1</body>").arg(html));

    // The natural size with no width limit; margin 0 makes it exactly the text's extent.
    QSizeF size = document.size();
    if (size.width() > area.width()) {
        document.setTextWidth(area.width());
        // idealWidth is the widest wrapped line, which can be narrower than the area, so centring
        // still works; a word that will not break leaves it wider, and the scale below shrinks it.
        size = QSizeF(document.idealWidth(), document.size().height());
    }
    // Never enlarges: a block of 400 by 350 in a 400 by 300 area gets scale min(1, 1, 0.857) =
    // 0.857, centred by the translation.
    const double scale = std::min({1.0, area.width() / size.width(), area.height() / size.height()});
    painter->save();
    painter->translate(area.left() + (area.width() - size.width() * scale) / 2.0,
                       area.top() + (area.height() - size.height() * scale) / 2.0);
    painter->scale(scale, scale);
    document.drawContents(painter);
    painter->restore();
}

void ReportPainter::paintCoverDividers(const QRect& rect) const
{
    // Recomputed from the rectangle, so the lines match the areas only when the plate passes the
    // same rectangle.
    const CoverGeometry g(rect, plateInset.height(), painter->device()->logicalDpiX(),
                          painter->device()->logicalDpiY());
    const int mid = g.L + g.W / 2;
    iQPainter::setMetricPen(painter, Pens::printItemDivider);
    painter->setBrush(Qt::NoBrush);
    // The upper divider runs across the full width; the lower one and the vertical centre line
    // stop at the circle's edge.
    painter->drawLine(g.L, g.yB, g.L + g.W, g.yB);
    painter->drawEllipse(QPoint(mid, g.yC), g.rx, g.ry);
    painter->drawLine(g.L, g.yC, mid - g.rx, g.yC);
    painter->drawLine(mid + g.rx, g.yC, g.L + g.W, g.yC);
    painter->drawLine(mid, g.B, mid, g.yC + g.ry);
    painter->drawLine(mid, g.yC - g.ry, mid, g.yB);
}

void ReportPainter::paintGroupCoverPlate(const ReportLayout::Plate& plate, const QRect& rect) const
{
    // Saved and restored around the whole plate, as the steps change pen, brush and font.
    painter->save();
    const CoverGeometry g(rect, plateInset.height(), painter->device()->logicalDpiX(),
                          painter->device()->logicalDpiY());
    // With no axes picture wp is 0 and the information block takes the full width less the inset.
    const int wp = paintAxesPicture(rect, g.yB);
    const int hp = g.yB - g.T - g.gy;
    paintGroupCoverInformation(plate.group, plate.nodes, plate.members,
                               QRect(QPoint(g.L, g.T), QPoint(g.R - wp - plateInset.width() - 1, g.T + hp - 1)));
    paintOverviewNodes(plate.nodes, g.lessLabel(g.middleLeft()));
    paintOverviewMembers(plate.members, g.lessLabel(g.middleRight()));
    // The rendered picture needs no caption and gets the whole bottom-left area; the bottom right
    // stays empty on this plate.
    paintOverviewRendered(plate.group, g.bottomLeft());
    // Drawn after the pictures, so the divider lines lie on top of them.
    paintCoverDividers(rect);
    paintTriad(g.triad());
    painter->setFont(Fonts::printHighlight);
    painter->setPen(Qt::black);
    // The captions go in the untrimmed areas, at the foot where lessLabel left room.
    painter->drawText(g.middleLeft(), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Reported nodes"));
    painter->drawText(g.middleRight(), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Reported members"));
    painter->restore();
}

void ReportPainter::paintGroupCoverInformation(const GroupRef& group, const QList<NodeRef>& nodes,
                                               const QList<MemberRef>& members, const QRect& rect) const
{
    paintCoverBlock(groupCoverInformation(group, nodes, members), rect);
}

QString ReportPainter::groupCoverInformation(const GroupRef& group, const QList<NodeRef>& nodes,
                                             const QList<MemberRef>& members) const
{
    QString html = QStringLiteral("<table cellspacing=\"1\" cellpadding=\"0\">") + titleRows(headingRow);
    if (group)
        html += headingRow.arg(QStringLiteral("Group"), excerpt(group->name()).toHtmlEscaped());
    html += ruleRow;

    int analysedNodes = 0, analysedMembers = 0;
    double totalMass = 0.0, analysedMass = 0.0, reportedMass = 0.0;
    // The Total and Analysed columns count the whole layout; only the Reported column comes from
    // the arguments.
    for (const NodeRef& node : qAsConst(layout->nodes))
        analysedNodes += isAnalysed(node) ? 1 : 0;
    for (const MemberRef& member : qAsConst(layout->members)) {
        const double mass = massOf(member);
        totalMass += mass;
        if (isAnalysed(member)) {
            ++analysedMembers;
            analysedMass += mass;
        }
    }
    for (const MemberRef& member : members)
        reportedMass += massOf(member);

    const QString countRow = QStringLiteral(
        "<tr><td align=\"right\">%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td>"
        "<td align=\"right\">%4</td><td>%5</td></tr>");
    // A scale of 1 leaves only the unit conversion applied.
    const auto mass = [&](double value) { return scaledNumber(value, 1.0, UnitSystem::Mass); };
    html += QStringLiteral("<tr><td colspan=\"2\"><table cellspacing=\"1\" cellpadding=\"0\">"
                           "<tr><th></th><th>Total</th><th>Analysed</th><th>Reported</th><th></th></tr>");
    // The fifth column holds units, empty for the counts.
    html += countRow.arg(QStringLiteral("Node count"), QString::number(layout->nodes.size()),
                         QString::number(analysedNodes), QString::number(nodes.size()), QString());
    html += countRow.arg(QStringLiteral("Member count"), QString::number(layout->members.size()),
                         QString::number(analysedMembers), QString::number(members.size()), QString());
    html += countRow.arg(QStringLiteral("Mass"), mass(totalMass), mass(analysedMass), mass(reportedMass),
                         unitSystem->preferredUnits(UnitSystem::Mass));
    // Closes the nested table, the row holding it and the outer table.
    return html + QStringLiteral("</table></td></tr></table>");
}

void ReportPainter::paintLoadCaseCoverPlate(const ReportLayout::Plate& plate, const QRect& rect) const
{
    painter->save();
    const CoverGeometry g(rect, plateInset.height(), painter->device()->logicalDpiX(),
                          painter->device()->logicalDpiY());
    // Fetched once, so the information block and the load overview show the same loads.
    const QList<LoadRef> loads = layout->loadsOfLoadCase(plate.loadCase);
    const int wp = paintAxesPicture(rect, g.yB);
    const int hp = g.yB - g.T - g.gy;
    paintLoadCaseCoverInformation(plate.loadCase, plate.group, loads,
                                  QRect(QPoint(g.L, g.T), QPoint(g.R - wp - plateInset.width() - 1, g.T + hp - 1)));
    // Here the dividers are drawn before the pictures, which therefore lie on top of them.
    paintCoverDividers(rect);
    paintOverviewNodes(plate.nodes, g.lessLabel(g.middleLeft()));
    paintOverviewMembers(plate.members, g.lessLabel(g.middleRight()));
    paintOverviewLoads(loads, g.lessLabel(g.bottomRight()));
    paintTriad(g.triad());
    painter->setFont(Fonts::printHighlight);
    painter->setPen(Qt::black);
    painter->drawText(g.middleLeft(), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Reported nodes"));
    painter->drawText(g.middleRight(), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Reported members"));
    // The bottom-left area stays empty on this plate.
    painter->drawText(g.bottomRight(), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("All loads in loadcase"));
    painter->restore();
}

void ReportPainter::paintRefusalPlate(const LoadCaseRef& loadCase, const QRect& rect) const
{
    const QString refusal = layout->refusalOfLoadCase(loadCase);
    // An empty refusal draws nothing; the text is escaped so it prints as stored.
    if (!refusal.isEmpty())
        paintCoverBlock(QStringLiteral("<table>") + refusalRow.arg(Colours::warning.name(), refusal.toHtmlEscaped())
                            + QStringLiteral("</table>"),
                        rect);
}

void ReportPainter::paintLoadCaseCoverInformation(const LoadCaseRef& loadCase, const GroupRef& group,
                                                  const QList<LoadRef>& loads, const QRect& rect) const
{
    paintCoverBlock(loadCaseCoverInformation(loadCase, group, loads), rect);
}

QString ReportPainter::loadCaseCoverInformation(const LoadCaseRef& loadCase, const GroupRef& group,
                                                const QList<LoadRef>& loads) const
{
    QString html = QStringLiteral("<table cellspacing=\"1\" cellpadding=\"0\">") + titleRows(headingRow);
    if (group)
        html += headingRow.arg(QStringLiteral("Group"), excerpt(group->name()).toHtmlEscaped());
    // A null load case yields only the titles and group rows.
    if (loadCase) {
        QString kind = QStringLiteral("Loadcase");
        // The kind follows the object's class; a case that is neither class keeps the plain name.
        if (qobject_cast<Combination*>(loadCase.data()))
            kind = QStringLiteral("Combination");
        else if (qobject_cast<SwayCase*>(loadCase.data()))
            kind = QStringLiteral("Swaycase");
        html += headingRow.arg(kind, excerpt(loadCase->name()).toHtmlEscaped());
        const QString refusal = layout->refusalOfLoadCase(loadCase);
        if (!refusal.isEmpty())
            html += refusalRow.arg(Colours::warning.name(), refusal.toHtmlEscaped());
    }
    html += ruleRow;

    int points = 0, moments = 0, trapezoids = 0;
    Vector3 gross, net;
    for (const LoadRef& load : loads) {
        // A load without a valid cache is neither counted nor summed.
        if (!load->isCacheValid())
            continue;
        const Vector3 v = load->globalVector();
        const QList<Load::PositionedForce> pairs = load->positionedForces();
        // The first positioned force's magnitude, 0 when there is none.
        const double a = pairs.size() > 0 ? pairs.at(0).second : 0.0;
        if (qobject_cast<PointLoad*>(load.data())) {
            ++points;
            gross += magnitudes(v) * std::fabs(a);
            net += v * a;
        } else if (qobject_cast<TorqueLoad*>(load.data())) {
            // Torque loads are counted but add no linear force.
            ++moments;
        } else if (const auto* trapezoid = qobject_cast<TrapezoidLoad*>(load.data())) {
            ++trapezoids;
            // The loaded length, spanAB times the member's length.
            const double l = trapezoid->spanAB() * ReportDrawing::memberLength(load->member());
            const double b = pairs.size() > 1 ? pairs.at(1).second : 0.0;
            // The net force uses the trapezoid's signed area (a + b) l / 2.
            net += v * ((a + b) * l / 2.0);
            const double sum = std::fabs(a) + std::fabs(b);
            // A load that changes sign counts the areas of its two triangles.
            const double g = signOf(a) != signOf(b) && sum >= ReportDrawing::tiny ? (a * a + b * b) / sum : sum;
            gross += magnitudes(v) * (g * l / 2.0);
        }
    }
    const QString countRow = QStringLiteral("<tr><td align=\"right\">%1 loads:</td><td>%2</td></tr>");
    // Two successive arg calls fill %1 with the label and then %2 with the count.
    html += countRow.arg(QStringLiteral("Point")).arg(points);
    html += countRow.arg(QStringLiteral("Moment")).arg(moments);
    html += countRow.arg(QStringLiteral("Trapezoid")).arg(trapezoids);
    html += ruleRow;
    // The header has four cells; each force row adds a fifth holding the units.
    html += QStringLiteral("<tr><td colspan=\"2\"><table cellspacing=\"1\" cellpadding=\"0\">"
                           "<tr><th align=\"right\">Total linear</th><th>Fx</th><th>Fy</th><th>Fz</th></tr>");
    const QString forceRow = QStringLiteral(
        "<tr><td align=\"right\">%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td>"
        "<td align=\"right\">%4</td><td>%5</td></tr>");
    const QString units = unitSystem->preferredUnits(UnitSystem::LoadForce);
    const auto force = [&](double value) { return scaledNumber(value, 1.0, UnitSystem::LoadForce); };
    html += forceRow.arg(QStringLiteral("Gross force"), force(gross.x()), force(gross.y()), force(gross.z()), units);
    html += forceRow.arg(QStringLiteral("Net force"), force(net.x()), force(net.y()), force(net.z()), units);
    return html + QStringLiteral("</table></td></tr></table>");
}
