/*
 * Paints the 2D QPainter overlay above the 3D structure view: section and material names beside
 * the selected member, editable coordinate or length readouts for the selected node or member,
 * result readouts for the interrogated member or node, and the selection box with its corner
 * handles. renderPainter empties clickRegions and labelTexts first and the painters below append
 * to them, so the regions held are those of the latest paint. World points reach the screen
 * through transformWorldToScreen; text boxes are sized from font metrics, padded by marginBox and
 * mostly placed from the top centre of the frame. Which parts are drawn depends on the mode and
 * result mode read from currentState.
 */
#include "StructureView.h"

#include "AnalysisOutput.h"
#include "AnalysisResultCase.h"
#include "CrossSection.h"
#include "Load.h"
#include "Material.h"
#include "Member.h"
#include "Node.h"
#include "PaintHelpers.h"
#include "ScreenPoints.h"
#include "SectionType.h"
#include "SelectionModel.h"
#include "Support.h"
#include "VisualConstants.h"

#include <QAbstractTextDocumentLayout>
#include <QMatrix>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace {

// TextDontClip lets text run past its box instead of being cut at the edges.
const int centreBottom = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip;
const int rightBottom = Qt::AlignRight | Qt::AlignBottom | Qt::TextDontClip;
// Members no longer than this get no end handles in paintSelectedObject.
const double shortestMember = 0.0009765625;

QRect marginBox(const QFontMetrics& metrics, const QString& text)
{
    // The tight box grows by 4 pixels on each side, e.g. 40 × 10 becomes 48 × 18; it still sits
    // where the font metrics put it, so callers move it.
    return metrics.tightBoundingRect(text).adjusted(-4, -4, 4, 4);
}

QRect clickBox(const QRect& margin)
{
    // The clickable area reaches 4 pixels beyond the painted background on each side.
    return margin.adjusted(-4, -4, 4, 4);
}

// The rectangle's own corners: QPolygon(QRect) reaches one pixel further.
QPolygon outlineOf(const QRect& r)
{
    return QPolygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
}

QRect topCentre(QRect box, int W)
{
    // Centred horizontally with integer division and 4 pixels from the top: a 100-pixel box in an
    // 800-pixel frame starts at x = 350.
    box.moveTopLeft(QPoint((W - box.width()) / 2, 4));
    return box;
}

QPointF unitVector(const QPointF& v)
{
    const double length = std::hypot(v.x(), v.y());
    // A zero vector comes back unchanged, avoiding a division by zero.
    return length > 0.0 ? v / length : v;
}

Vector3 axisOf(const Matrix3x3& m, int row)
{
    Vector3 v(m[row][0], m[row][1], m[row][2]);
    // A row with squared length below 2^-128 is returned as it is rather than divided by a
    // near-zero length.
    return v.lengthSquared() < std::ldexp(1.0, -128) ? v : v.normalised();
}

// The case judges zero: an axial force that is rounding arrives as 0.
QString tensionOrCompression(double axial)
{
    if (axial == 0.0)
        return QString();
    // Negative axial force reads as tension, positive as compression; exactly zero gives an empty
    // string, which callers take as no label.
    return axial < 0.0 ? QStringLiteral("Tension") : QStringLiteral("Compression");
}

} // namespace

void StructureView::renderPainter(QPainter* painter)
{
    // Both lists are rebuilt from scratch on every paint, so stale regions from a previous
    // selection cannot be hit.
    clickRegions.clear();
    labelTexts.clear();
    painter->setFont(Fonts::standard);
    painter->setBrush(Qt::NoBrush);
    const QFontMetrics metrics = painter->fontMetrics();
    const int mode = currentState->mode();
    if (mode == CurrentState::Geometry)
        paintSectionLabel(painter, metrics);
    if (documentModel->selectionModel()->master()) {
        // The selected-object painter changes pen and font, so it runs inside save and restore.
        painter->save();
        paintSelectedObject(painter, metrics);
        painter->restore();
    }
    if (mode == CurrentState::Results)
        paintResultReadouts(painter, metrics);
    // The selection box is painted only in geometry and loading modes, after everything else, so
    // it sits on top.
    if (currentState->isSelectionBoxVisible() && (mode == CurrentState::Geometry || mode == CurrentState::Loading))
        paintSelectionBox(painter);
}

void StructureView::paintTriads(QPainter* painter)
{
    const int w = frameSize().width(), h = frameSize().height();
    // The small triad sits 64 pixels in from the bottom-right corner; when drawingTriad is set a
    // large one is centred, e.g. 900 × 600 gives size 200 at (450, 300).
    paintTriad(painter, QPoint(w - 64, h - 64), 36, false);
    if (drawingTriad)
        paintTriad(painter, QPoint(w / 2, h / 2), std::min(w, h) / 3, true);
}

void StructureView::paintSectionLabel(QPainter* painter, const QFontMetrics&)
{
    const MemberRef member = documentModel->selectionModel()->lastSelectedMember();
    const SectionTypeRef type = member ? member->sectionType() : SectionTypeRef();
    const CrossSectionRef section = type ? type->crossSection() : CrossSectionRef();
    const MaterialRef material = type ? type->material() : MaterialRef();
    // determineValidity runs only when isValid is false; any missing link in the member, section
    // type, section and material chain paints nothing.
    if (!section || !material || !(section->isValid() || section->determineValidity()))
        return;
    if (!material->isValid())
        return;
    const int room = frameSize().width() - 8;
    // Both names are cut to the frame width less 8 pixels.
    const QString sectionName = iQFontMetrics::excerptToFit(painter->fontMetrics(), section->genericSizeName(), room);
    const QString materialName = iQFontMetrics::excerptToFit(painter->fontMetrics(), material->names().value(0), room);
    labelTexts << sectionName << materialName;
    const Vector3 A = positionOf(member->nodeA()), B = positionOf(member->nodeB());
    const QPointF p1 = transformWorldToScreen(A), p2 = transformWorldToScreen(B);
    // n is the screen line from p1 to p2 turned a quarter turn, used to tell which side of the
    // member the label goes on.
    const QPointF n(p2.y() - p1.y(), -(p2.x() - p1.x()));
    int side;
    // With a current cache, the member's local axis from row 1 is projected at the midpoint; its
    // screen direction against n picks one of the two side flags, and without a cache the flag
    // comes from the screen x direction alone.
    if (member->bringCacheUpToDate()) {
        const Vector3 mid = (A + B) * 0.5;
        const QPointF d = transformWorldToScreen(mid + axisOf(member->transformationMatrix(), 1))
                          - transformWorldToScreen(mid);
        side = d.x() * n.x() + d.y() * n.y() >= 0.0 ? 0x02 : 0x01;
    } else {
        side = -(p2.x() - p1.x()) <= 0.0 ? 0x02 : 0x01;
    }
    const int h = painter->fontMetrics().tightBoundingRect(materialName).height();
    const QPointF at = (p1 + p2) / 2.0;
    painter->save();
    // The section name's offset is the material name's height plus 10 against 2, so the section
    // line stacks beyond the material line.
    iQt::paintTextAlongLine(painter, sectionName, at, QLineF(p1, p2), QPoint(0, h + 10), 0x80 | 0x04 | side);
    iQt::paintTextAlongLine(painter, materialName, at, QLineF(p1, p2), QPoint(0, 2), 0x80 | 0x04 | side);
    painter->restore();
}

void StructureView::recordNodeHandle(ClickRegionEnum id, const Vector3& position, const Vector3 axes[3])
{
    const QPointF s = transformWorldToScreen(position);
    // The handle is a 16-pixel square centred on the rounded projected node.
    const QPoint r = roundScreenPoint(s.x(), s.y());
    ClickRegion region;
    region.id = id;
    region.outline = outlineOf(QRect(r.x() - 8, r.y() - 8, 16, 16));
    // The drag measures from the projected node, as it does from a bar's base.
    region.anchor = s;
    region.line = QLineF(s, QPointF());
    // vectors holds a position and axis pair for each of the three axes: slots 0, 2 and 4 hold the
    // position, 1, 3 and 5 the axes.
    for (int a = 0; a < 3; ++a) {
        region.vectors[2 * a] = position;
        region.vectors[2 * a + 1] = axes[a];
    }
    clickRegions.append(region);
}

void StructureView::paintSelectedObject(QPainter* painter, const QFontMetrics& metrics)
{
    const QSharedPointer<SelectionModel> selection = documentModel->selectionModel();
    const VaroObjectRef master = selection->master();
    const int mode = currentState->mode();
    const int W = frameSize().width();
    const NodeRef node = selection->lastSelectedNode();
    const MemberRef member = selection->lastSelectedMember();
    const LoadRef load = selection->lastSelectedLoad();
    const QString length = unitSystem->preferredUnits(UnitSystem::Length);
    // Each branch needs the master selection to be the last selected object of its kind and the
    // mode to match; otherwise nothing is painted.
    if (mode == CurrentState::Geometry && node && master == node) {
        const Vector3 p = node->position();
        QString texts[5] = {QStringLiteral("(x,y,z) = ("),
                            unitSystem->preferredStringFromSI(p.x(), UnitSystem::Length, false),
                            unitSystem->preferredStringFromSI(p.y(), UnitSystem::Length, false),
                            unitSystem->preferredStringFromSI(p.z(), UnitSystem::Length, false),
                            QStringLiteral(") %1").arg(length)};
        QRect boxes[5];
        for (int i = 0; i < 5; ++i)
            boxes[i] = marginBox(metrics, texts[i]);
        // The y box is centred at the top; x sits 16 pixels to its left and z 16 to its right.
        boxes[2] = topCentre(boxes[2], W);
        boxes[1].moveTop(4);
        boxes[1].moveRight(boxes[2].left() - 16);
        boxes[3].moveTop(4);
        boxes[3].moveLeft(boxes[2].right() + 16);
        // The prefix is set flush against the x box and the suffix after the z box, with bottoms
        // aligned so all five share a baseline.
        boxes[0].moveRight(boxes[1].left());
        boxes[0].moveBottom(boxes[1].bottom());
        boxes[4].moveLeft(boxes[3].right());
        boxes[4].moveBottom(boxes[3].bottom());
        QRect U;
        // A default QRect is null, and uniting it with a box gives that box, so U ends as the
        // bounding box of all five.
        for (const QRect& box : boxes)
            U |= box;
        const QString supportName =
            node->support() ? iQFontMetrics::excerptToFit(metrics, node->support()->name(), W - 8) : QString();
        QRect supportBox = marginBox(metrics, supportName);
        // The support name is centred just under the coordinate row.
        supportBox.moveTopLeft(QPoint((W - supportBox.width()) / 2, U.bottom()));
        painter->fillRect(U, Brushes::translucentBackground);
        if (!supportName.isEmpty())
            painter->fillRect(supportBox, Brushes::translucentBackground);
        painter->setPen(Colours::editText);
        for (int i = 0; i < 5; ++i)
            painter->drawText(boxes[i], centreBottom, texts[i]);
        // Only the three number boxes, indices 1 to 3, become click regions, for x, y and z in
        // turn.
        const ClickRegionEnum ids[3] = {NODEX, NODEY, NODEZ};
        for (int i = 0; i < 3; ++i) {
            ClickRegion region;
            region.id = ids[i];
            region.outline = outlineOf(clickBox(boxes[i + 1]));
            clickRegions.append(region);
        }
        if (!supportName.isEmpty()) {
            painter->setPen(Colours::annotation);
            painter->drawText(supportBox, centreBottom, supportName);
            labelTexts << supportName;
        }
        const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
        // A node's handle moves along the global axes.
        recordNodeHandle(NODEMOVEHANDLE, p, axes);
    } else if (mode == CurrentState::Geometry && member && master == member) {
        member->bringCacheUpToDate();
        const QString text = QStringLiteral("L = %1 %2")
                                 .arg(unitSystem->preferredStringFromSI(member->length(), UnitSystem::Length, false),
                                      length);
        const QRect box = topCentre(marginBox(metrics, text), W);
        painter->fillRect(box, Brushes::translucentBackground);
        painter->setPen(Colours::editText);
        painter->drawText(box, centreBottom, text);
        ClickRegion region;
        region.id = MEMBERLENGTH;
        region.outline = outlineOf(clickBox(box));
        clickRegions.append(region);
        // End handles use the member's own axes; very short members get none.
        if (member->length() > shortestMember) {
            const Matrix3x3 m = member->transformationMatrix();
            const Vector3 axes[3] = {axisOf(m, 0), axisOf(m, 1), axisOf(m, 2)};
            recordNodeHandle(MEMBERENDMOVEHANDLE, positionOf(member->nodeA()), axes);
            recordNodeHandle(MEMBERENDMOVEHANDLE, positionOf(member->nodeB()), axes);
        }
    } else if (mode == CurrentState::Loading && load && master == load && load->loadCase() == currentState->loadCase()) {
        paintDecorationsForLoad(painter, load);
    }
}

void StructureView::paintResultReadouts(QPainter* painter, const QFontMetrics& metrics)
{
    painter->save();
    // The warning note is painted in every results frame, 4 pixels in from the top-left, before
    // any readouts.
    painter->translate(4, 4);
    iQt::paintRichText(painter,
                       QStringLiteral("<p>N.B.: Numerical values are<br>not actual and are for<br>comparative purposes "
                                      "only</p>"),
                       QStringLiteral("p { font-size:10pt; font-weight:bold; color:white; border:none; margin:0px; "
                                      "padding:0px; text-align:center; }"),
                       Colours::warning, 0);
    painter->restore();

    const QSharedPointer<AnalysisOutput> output = analysisOutput();
    // With no analysis output, the status message, if any, is the only readout.
    if (!output) {
        const QString message = documentModel->analysisStatusMessage();
        if (message.isEmpty())
            return;
        painter->save();
        painter->setFont(Fonts::failed);
        // A fault may quote what a file names.
        const QString status =
            iQFontMetrics::excerptToFit(painter->fontMetrics(), message, frameSize().width() - 8);
        labelTexts << status;
        QRect box = marginBox(painter->fontMetrics(), status);
        // Centring on half the box's height puts its top near 0, and the 4-pixel shift matches
        // topCentre's gap.
        box.moveCenter(QPoint(frameSize().width() / 2, box.height() / 2));
        box.translate(0, 4);
        painter->fillRect(box, QBrush(Colours::failed));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(Qt::white);
        painter->drawText(box, centreBottom, status);
        painter->restore();
        return;
    }
    const QSharedPointer<AnalysisResultCase> results = currentResultCase(output);
    const VaroObjectRef object = currentState->interrogatorObject();
    // Nothing is read out unless the interrogated object is in the result case; objects other than
    // members and nodes get nothing.
    if (!results || !results->contains(object))
        return;
    painter->save();
    if (const MemberRef member = object.objectCast<Member>())
        paintMemberReadouts(painter, metrics, member, *results, output);
    else if (const NodeRef node = object.objectCast<Node>())
        paintNodeReadouts(painter, metrics, node, *results, output);
    painter->restore();
}

void StructureView::paintMemberReadouts(QPainter* painter, const QFontMetrics& metrics, const MemberRef& member,
                                        const AnalysisResultCase& results,
                                        const QSharedPointer<AnalysisOutput>& output)
{
    const int resultMode = currentState->resultMode();
    // Members have no reaction readout, and a stale cache stops the readout entirely.
    if (!member->bringCacheUpToDate() || resultMode == CurrentState::Reaction)
        return;
    const int W = frameSize().width();
    // f is a fraction along the member; with L = 6 and f = 0.25 the two span dimensions read 1.5
    // and 4.5.
    const double f = currentState->interrogatorPosition();
    const double L = member->length();
    const Vector3 A = positionOf(member->nodeA()), B = positionOf(member->nodeB());
    const QPointF p1 = transformWorldToScreen(A), p2 = transformWorldToScreen(B);
    const QLineF memberLine(p1, p2);
    const Vector3 at = A * (1.0 - f) + B * f;
    const QPointF S = transformWorldToScreen(at);
    const QPointF d1 = unitVector(transformWorldToScreen(at + axisOf(member->transformationMatrix(), 1)) - S);
    const QPointF n = unitVector(QPointF(p2.y() - p1.y(), -(p2.x() - p1.x())));
    // Same side test as paintSectionLabel, but with both directions normalised; it places the bar,
    // dimensions and labels on one side.
    const bool side = d1.x() * n.x() + d1.y() * n.y() >= 0.0;
    painter->setPen(Pens::positionBar);
    paintPositionBar(painter, memberLine, S, side, RESULTPOSITIONHANDLE);
    painter->setPen(Pens::dimensionBar);
    paintSpanDimension(painter, memberLine, p1, S, L * f, side, RESULTSPANAVALUE);
    paintSpanDimension(painter, memberLine, S, p2, L * (1.0 - f), side, RESULTSPANBVALUE);
    painter->setPen(Pens::interrogator);
    const QPointF anchor = paintInterrogator(painter, memberLine, S, QVector2D(d1));

    const Vector3 deflection = results.deflectionAtPositionOnMember(member, f);
    const Vector6 force = results.forceAtPositionOnMember(member, f);
    const Vector3 kD = DocumentModel::scaleForLocalDeflections(output->localDeflectionScales, unitSystem);
    const Vector6 kF = DocumentModel::scaleForMemberForces(output->memberForceScales, unitSystem);
    // Values are converted to the preferred units; each raw component is first multiplied by its
    // own scale from the output.
    const auto text = [this](double v, UnitSystem::Conversion c) { return unitSystem->preferredStringFromSI(v, c, false); };
    const double Ax = force[0] * kF[0];
    QString title, values;
    // Deflection shows local dy and dz, bending shows torsion and both moments, and any other mode
    // falls to axial and shear forces.
    if (resultMode == CurrentState::Deflection) {
        title = QStringLiteral("(dy, dz)");
        values = QStringLiteral("%1  %2").arg(text(deflection[1] * kD[1], UnitSystem::Distance),
                                             text(deflection[2] * kD[2], UnitSystem::Distance));
    } else if (resultMode == CurrentState::BendingMoment) {
        title = QStringLiteral("(Tx, My, Mz)");
        values = QStringLiteral("%1  %2  %3")
                     .arg(text(force[3] * kF[3], UnitSystem::TorsionMoment),
                          text(force[4] * kF[4], UnitSystem::BendingMoment),
                          text(force[5] * kF[5], UnitSystem::BendingMoment));
    } else {
        title = QStringLiteral("(Ax, Vy, Vz)");
        values = QStringLiteral("%1  %2  %3")
                     .arg(text(Ax, UnitSystem::ShearForce), text(force[1] * kF[1], UnitSystem::ShearForce),
                          text(force[2] * kF[2], UnitSystem::ShearForce));
    }
    const int bits = 0x80 | 0x04 | (side ? 0x01 : 0x02);
    // The line height is measured from a fixed string, so the two label lines keep their spacing
    // whatever the values.
    const int h = metrics.tightBoundingRect(QStringLiteral("My")).height();
    painter->setPen(Colours::annotationFaint);
    iQt::paintTextAlongLine(painter, title, anchor, memberLine, QPoint(0, h + 10), bits);
    painter->setPen(Colours::annotation);
    iQt::paintTextAlongLine(painter, values, anchor, memberLine, QPoint(0, 2), bits);
    labelTexts << title << values;
    // Axial force decides the tension or compression word, shown only in the shear-force and last
    // branches.
    const QString word = tensionOrCompression(Ax);

    if (resultMode == CurrentState::Deflection) {
        const Vector3 D = results.globalDisplacementAtPositionOnMember(member, f);
        const Vector6 kG = DocumentModel::scaleForGlobalDisplacements(output->globalDisplacementScales, unitSystem);
        const QString line = QStringLiteral("(Dx,Dy,Dz) = (%1, %2, %3) %4")
                                 .arg(text(D[0] * kG[0], UnitSystem::Distance), text(D[1] * kG[1], UnitSystem::Distance),
                                      text(D[2] * kG[2], UnitSystem::Distance), QString());
        const QRect box = topCentre(marginBox(metrics, line), W);
        painter->fillRect(box, Brushes::translucentBackground);
        painter->setPen(Colours::displacementLinear);
        painter->drawText(box, centreBottom, line);
    } else if (resultMode == CurrentState::ShearForce) {
        if (!word.isEmpty()) {
            const QRect box = topCentre(marginBox(metrics, word), W);
            painter->fillRect(box, Brushes::translucentBackground);
            painter->setPen(Colours::tensionCompressionAX);
            painter->drawText(box, centreBottom, word);
        }
    } else {
        // The stress line is laid out as HTML by QTextDocument, which also gives the size used for
        // its background.
        const double stress = results.stressAtPositionOnMember(member, f)
                              * DocumentModel::scaleForStress(output->stressScale, unitSystem);
        QTextDocument document;
        document.documentLayout()->setPaintDevice(painter->device());
        document.setDefaultFont(Fonts::standard);
        document.setHtml(QStringLiteral("Bending+axial stress = %1 %2")
                             .arg(text(stress, UnitSystem::BendingStress), QString()));
        // This h is the document's height and hides the label height above; the word box below is
        // placed from it.
        const int w = qRound(document.size().width()), h = qRound(document.size().height());
        painter->save();
        // (W - w - 8) / 2 centres the text plus its 8 pixels of margin; the backing rect reaches 4
        // pixels beyond the text on each side.
        painter->translate((W - w - 8) / 2, 4);
        const QRect back(QPoint(-4, -4), QPoint(w + 3, h + 3));
        painter->fillRect(back, Brushes::translucentBackground);
        document.drawContents(painter, back);
        painter->restore();
        if (!word.isEmpty()) {
            QRect box = marginBox(metrics, word);
            box.moveTopLeft(QPoint((W - box.width()) / 2, h + 3));
            painter->fillRect(box, Brushes::translucentBackground);
            painter->setPen(Colours::tensionCompressionBM);
            painter->drawText(box, centreBottom, word);
        }
    }
}

void StructureView::paintNodeReadouts(QPainter* painter, const QFontMetrics& metrics, const NodeRef& node,
                                      const AnalysisResultCase& results,
                                      const QSharedPointer<AnalysisOutput>& output)
{
    const int W = frameSize().width();
    const auto text = [this](double v, UnitSystem::Conversion c) { return unitSystem->preferredStringFromSI(v, c, false); };
    const int resultMode = currentState->resultMode();
    if (resultMode == CurrentState::Reaction) {
        // A node with no stored reaction shows zeros.
        const Vector6 R = results.nodeReactions.value(node, Vector6::zeroed());
        const Vector6 k = DocumentModel::scaleForReactions(output->reactionScales, unitSystem);
        QString values[6];
        // mw is the label column's width from a two-letter sample; U then grows to the widest
        // value, giving the value column width cw and row height ch.
        QRect U = marginBox(metrics, QStringLiteral("MM"));
        const int mw = U.width();
        for (int i = 0; i < 6; ++i) {
            values[i] = text(R[i] * k[i], i < 3 ? UnitSystem::ReactionForce : UnitSystem::ReactionTorque);
            U |= marginBox(metrics, values[i]);
        }
        const int cw = U.width(), ch = U.height();
        // The background covers both label and value column pairs, from the right edge less 8
        // pixels to the bottom of three rows.
        painter->fillRect(QRect(QPoint(W - 15 - 2 * cw - 2 * mw, 4), QPoint(W - 8, 3 * ch + 3)),
                          Brushes::translucentBackground);
        const QStringList forceLabels = {QStringLiteral("Fx"), QStringLiteral("Fy"), QStringLiteral("Fz")};
        const QStringList torqueLabels = {QStringLiteral("Mx"), QStringLiteral("My"), QStringLiteral("Mz")};
        for (int r = 0; r < 3; ++r) {
            // Columns are laid out from the right: torque value, torque label, force value, force
            // label, each right-aligned; row r holds component r of each.
            const QRect torqueValue(QPoint(W - 7 - cw, 4 + r * ch), QPoint(W - 8, 4 + r * ch + ch - 1));
            const QRect torqueLabel = torqueValue.translated(-(8 + cw), 0);
            const QRect forceValue = torqueValue.translated(-(8 + mw + cw), 0);
            const QRect forceLabel = forceValue.translated(-(8 + cw), 0);
            painter->setPen(Colours::reactionTorque);
            painter->drawText(torqueValue, rightBottom, values[3 + r]);
            painter->drawText(torqueLabel, rightBottom, torqueLabels[r]);
            painter->setPen(Colours::reactionLinear);
            painter->drawText(forceValue, rightBottom, values[r]);
            painter->drawText(forceLabel, rightBottom, forceLabels[r]);
        }
    } else if (resultMode == CurrentState::Deflection) {
        // A node missing from the displacements shows zeros; translations go on the first line and
        // rotations on the second, stacked at the top centre.
        const Vector6 D = results.nodeDisplacements.value(node, Vector6::zeroed());
        const Vector6 k = DocumentModel::scaleForGlobalDisplacements(output->globalDisplacementScales, unitSystem);
        const QString lines[2] = {
            QStringLiteral("(Dx,Dy,Dz) = (%1, %2, %3) %4")
                .arg(text(D[0] * k[0], UnitSystem::Distance), text(D[1] * k[1], UnitSystem::Distance),
                     text(D[2] * k[2], UnitSystem::Distance), QString()),
            QStringLiteral("(Rx,Ry,Rz) = (%1, %2, %3) %4")
                .arg(text(D[3] * k[3], UnitSystem::Rotation), text(D[4] * k[4], UnitSystem::Rotation),
                     text(D[5] * k[5], UnitSystem::Rotation), QString())};
        const QRect first = topCentre(marginBox(metrics, lines[0]), W);
        QRect second = marginBox(metrics, lines[1]);
        second.moveTopLeft(QPoint((W - second.width()) / 2, first.bottom()));
        painter->fillRect(first, Brushes::translucentBackground);
        painter->fillRect(second, Brushes::translucentBackground);
        painter->setPen(Colours::displacementLinear);
        painter->drawText(first, centreBottom, lines[0]);
        painter->setPen(Colours::displacementRotation);
        painter->drawText(second, centreBottom, lines[1]);
    }
}

void StructureView::paintSelectionBox(QPainter* painter)
{
    painter->save();
    const QRect box = selectionBoxArea();
    painter->setPen(Pens::selectionBox);
    painter->setBrush(Brushes::selectionBox);
    painter->drawRect(QRect(box.topLeft(), box.bottomRight()));
    painter->setPen(Pens::selectionBoxHandles);
    painter->setBrush(Qt::NoBrush);
    // Only the top-left and bottom-right corners get handles.
    const QPair<QPoint, ClickRegionEnum> corners[2] = {{box.topLeft(), SELECTIONBOXTOPLEFT},
                                                       {box.bottomRight(), SELECTIONBOXBOTTOMRIGHT}};
    for (const auto& corner : corners) {
        // Each handle is drawn in a frame moved to its corner and turned 45°, and its click
        // outline is mapped by the same frame, so the hit area turns with the drawn arrows.
        QMatrix frame;
        frame.translate(corner.first.x(), corner.first.y());
        frame.rotate(45);
        painter->drawPolygon(frame.map(handleArrowA));
        painter->drawPolygon(frame.map(handleArrowB));
        ClickRegion region;
        region.id = corner.second;
        region.outline = frame.map(handleOutline);
        clickRegions.append(region);
    }
    painter->restore();
}
