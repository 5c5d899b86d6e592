/*
 * Tests the cross-section page: edits made through the calculator, a library section that must
 * stay untouched, refusals of Use, the to-scale drawing and where dimension texts sit. Each test
 * builds a section with makeSection and hands it to a CrossSectionView with setSection. It then
 * reads the result through the SectionChosen signal, the named value labels or the items in the
 * page's graphics scene. Dialogs go to the recording member installed in the constructor, so
 * refusals can compare their texts.
 */
#include "EditorTesting.h"
#include "AppTesting.h"

#include "ClickableGraphicsTextItem.h"
#include "CrossSection.h"
#include "CrossSectionView.h"
#include "Material.h"
#include "PickerCell.h"
#include "UnitLabels.h"
#include "WindowTesting.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>

// The cross-section page and its drawing.
class TestCrossSection : public QObject
{
    Q_OBJECT

public:
    // Installs the recording dialogs for the object's whole lifetime; the destructor clears them
    // before the member they point at is destroyed.
    TestCrossSection() { UserDialogs::install(&dialogs); }
    ~TestCrossSection() override { UserDialogs::install(nullptr); }

private slots:
    void dimensionEditRecomputes_data();
    void dimensionEditRecomputes();
    void librarySectionIsNeverChanged();
    void refusals();
    void drawingIsToScaleOrOnlyTheFrame();
    void dimensionTextsStandClearOfTheirArrows_data();
    void dimensionTextsStandClearOfTheirArrows();

private:
    // Shared by every slot of this object, so the exact list of three texts in refusals also needs
    // the slots that run before it to raise no dialog.
    RecordingDialogs dialogs;
};

namespace {

// Used as both section and default material, so the page sees no mismatch; 7850.0 is the density
// the mass checks multiply by.
const MaterialRef steel(new Material({QStringLiteral("Steel")}, 205e9, 80e9, 7850.0, 12e-6));

// The width and thickness go to the top flange only, and compute() runs once here, so any later
// setters need another compute(). The fixed names are what the tests compare to prove a section
// was left unchanged.
CrossSectionRef makeSection(int shape, double D, double W, double tw, double T)
{
    const CrossSectionRef section(new CrossSection);
    section->setShape(shape);
    section->setNames({QStringLiteral("UK"), QStringLiteral("UB"), QStringLiteral("size")});
    section->setOverallDepth(D);
    section->setTopFlangeWidth(W);
    section->setWebThickness(tw);
    section->setTopFlangeThickness(T);
    section->compute();
    return section;
}

// A plate b wide (z) and d deep (y) with its centre at (z, y): its area and
// second moments about the section's centre by the parallel-axis rule.
struct Sums
{
    // Running totals over every plate added so far.
    double A = 0, Iy = 0, Iz = 0;
    // Example: a 0.15 by 0.02 flange centred at y = 0.14 adds A 0.003, and Iy 0.15·0.02³/12 = 1e-7
    // plus 0.003·0.14² = 5.88e-5.
    void plate(double b, double d, double z, double y)
    {
        A += b * d;
        Iy += b * d * d * d / 12 + b * d * y * y;
        Iz += d * b * b * b / 12 + b * d * z * z;
    }
};

// Finds the filled outline by its brush and returns the first match in items() order, or null when
// the section is not drawn, which the frame-only check relies on.
QGraphicsPathItem* outlineOf(QGraphicsScene* scene)
{
    for (QGraphicsItem* item : scene->items())
        if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item))
            if (path->brush() == CrossSectionView::Brush::CrossSection)
                return path;
    return nullptr;
}

// Keyed by the shown text, so when two items show the same text only the last one in items() order
// is kept.
QMap<QString, QGraphicsItem*> textsOf(QGraphicsScene* scene)
{
    QMap<QString, QGraphicsItem*> texts;
    for (QGraphicsItem* item : scene->items())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            texts.insert(text->text(), item);
    return texts;
}

// The label must exist under that object name, and its text must parse as a bare number.
double shown(const CrossSectionView& page, const char* label)
{
    return page.findChild<NumericUnitsLabel*>(QLatin1String(label))->text().toDouble();
}

} // namespace

void TestCrossSection::dimensionEditRecomputes_data()
{
    QTest::addColumn<int>("shape");
    QTest::newRow("I") << int(CrossSection::IBeam);
    // Hollow is OR-ed onto Rectangle, so the row checks a box with two webs.
    QTest::newRow("box") << int(CrossSection::Rectangle | CrossSection::Hollow);
}

// The page is given a 200 mm deep section, and the depth is then edited to 300 mm through the
// calculator. The result is checked against a hand sum of plates and the labels' rounding, and the
// section handed in must stay as it was.
void TestCrossSection::dimensionEditRecomputes()
{
    QFETCH(int, shape);
    const double D = 0.3, W = 0.15, tw = 0.01, T = 0.02;
    const CrossSectionRef handed = makeSection(shape, 0.2, W, tw, T);
    const UnitSystemRef units(new UnitSystem);
    CrossSectionView page(units);
    page.setEditable(true);
    page.setSection(handed, steel, steel);
    QSignalSpy chosen(&page, &CrossSectionView::SectionChosen);

    // The calculator's answer, negative as entered, comes back by name.
    double asked = 0;
    QByteArray slot;
    connect(&page, &CrossSectionView::OpenCalculator,
            [&](double value, UnitSystem::Conversion, const Matrix4x4&, const CalculatorReference&, QObject*,
                const char* method) {
                asked = value;
                // Skips the code character that SLOT() puts before the name and cuts at '(', so
                // "Xname(args)" becomes "name" for invokeMethod below.
                slot = QByteArray(method + 1).left(QByteArray(method + 1).indexOf('('));
            });
    emit static_cast<ClickableGraphicsTextItem*>(textsOf(page.graphicsScene()).value(QStringLiteral("200.0")))
        ->DoubleClicked();
    QCOMPARE(asked, 0.2);
    // The answer arrives as −0.3, while the sums below use D = 0.3, so the page must take its
    // magnitude.
    QVERIFY(QMetaObject::invokeMethod(&page, slot.constData(), Q_ARG(Vector4, Vector4(-D, -D, -D, 1)),
                                      Q_ARG(CalculatorReference, CalculatorReference())));
    // Only an edited, editable page yields a new section here; exactly one SectionChosen carries
    // it.
    page.clickedUse();
    QCOMPARE(chosen.count(), 1);
    const CrossSectionRef used = chosen.first().first().value<CrossSectionRef>();

    Sums sums;
    // Flanges sit with their centres at ±(D − T)/2 = ±0.14, and the webs fill the D − 2T = 0.26
    // between them.
    sums.plate(W, T, 0, (D - T) / 2);
    sums.plate(W, T, 0, -(D - T) / 2);
    if (shape == CrossSection::IBeam)
        sums.plate(tw, D - 2 * T, 0, 0);
    else
        for (double z : {(W - tw) / 2, -(W - tw) / 2})
            sums.plate(tw, D - 2 * T, z, 0);
    // Compared as relative error, since Iz is orders of magnitude smaller than the area.
    for (const auto& pair : {qMakePair(used->area(), sums.A), qMakePair(used->Iy(), sums.Iy),
                             qMakePair(used->Iz(), sums.Iz)})
        QVERIFY(qAbs(pair.first / pair.second - 1) < 1e-9);
    // Labels: cm², and the stiffness as a ratio to one decimal.
    QCOMPARE(shown(page, "areaLabel"), std::round(sums.A * 1e4 * 100) / 100);
    QCOMPARE(shown(page, "ixxLabel"), std::round(sums.Iy / sums.Iz * 10) / 10);
    QCOMPARE(shown(page, "iyyLabel"), 1.0);
    QCOMPARE(shown(page, "massLabel"), std::round(7850 * sums.A * 10) / 10);

    // The new name gives depth and width in whole millimetres, then the mass per length in the
    // preferred mass unit.
    const QString mass = units->preferredStringFromSI(7850 * sums.A, UnitSystem::UnitMass, true);
    QCOMPARE(used->names(), QStringList({"Custom", CrossSection::nameOfShape(shape), "300 x 150 x " + mass}));
    // The edit works on a new section: the one handed in keeps its names and its 0.2 depth.
    QCOMPARE(handed->names(), QStringList({"UK", "UB", "size"}));
    QCOMPARE(handed->overallDepth(), 0.2);
}

// A library section on a page that is not editable: double-clicks open no calculator, Rotate swaps
// the ratios, and Use hands over a rotated copy. Custom materials are then tried in both orders
// around setSection.
void TestCrossSection::librarySectionIsNeverChanged()
{
    // Ixx twice Iyy: depth √2 times the width.
    const CrossSectionRef library = makeSection(CrossSection::Rectangle, 0.1 * std::sqrt(2.0), 0.1, 0, 0);
    const MaterialRef timber(new Material({QStringLiteral("Timber")}, 10e9, 4e9, 500.0, 0));
    const UnitSystemRef units(new UnitSystem);
    CrossSectionView page(units);
    page.setSection(library, steel, steel);
    int asked = 0;
    // Counts calls with no arguments, because the page was never made editable and no calculator
    // should open.
    connect(&page, &CrossSectionView::OpenCalculator, [&asked] { ++asked; });
    QSignalSpy chosen(&page, &CrossSectionView::SectionChosen);
    for (QGraphicsItem* item : textsOf(page.graphicsScene()))
        if (auto* text = dynamic_cast<ClickableGraphicsTextItem*>(item))
            emit text->DoubleClicked();
    QCOMPARE(asked, 0);
    QCOMPARE(shown(page, "ixxLabel"), 2.0);
    QCOMPARE(shown(page, "iyyLabel"), 1.0);

    QTest::mouseClick(page.findChild<PickerCell*>(QStringLiteral("Rotate")), Qt::LeftButton);
    QCOMPARE(shown(page, "ixxLabel"), 1.0);
    QCOMPARE(shown(page, "iyyLabel"), 2.0);
    // The ratio is a bare number in every unit system.
    units->setChosenSystem(2);
    QCOMPARE(shown(page, "iyyLabel"), 2.0);
    QTest::mouseClick(page.findChild<PickerCell*>(QStringLiteral("Use")), Qt::LeftButton);
    // Rotating acts on a copy: the library object itself stays unrotated.
    QVERIFY(!library->isRotated());
    QVERIFY(chosen.last().first().value<CrossSectionRef>()->isRotated());

    // A custom material alone, or one left over from an earlier section,
    // never renames the library's size.
    page.setCustomMaterial(timber);
    // A custom material set before setSection does not survive it, so this Use hands over the
    // library object itself.
    page.setSection(library, timber, timber);
    page.clickedUse();
    page.setSection(library, timber, timber);
    // Set after the section, the custom material makes Use hand over a new section named "Custom",
    // while the library keeps its names.
    page.setCustomMaterial(timber);
    page.clickedUse();
    // Three in all: the rotated one from Use above, plus one for each of the two custom-material
    // cases.
    QCOMPARE(chosen.count(), 3);
    QCOMPARE(chosen.at(1).first().value<CrossSectionRef>(), library);
    QVERIFY(chosen.at(2).first().value<CrossSectionRef>() != library);
    QCOMPARE(chosen.at(2).first().value<CrossSectionRef>()->names().first(), QStringLiteral("Custom"));
    QCOMPARE(library->names(), QStringList({"UK", "UB", "size"}));
}

// Use must be refused, with a message each time, for: no geometry, a material the page rejects,
// and a material that is not the library's default. Clicking the highlighted material cell once
// confirms the material without opening the picker; a second click opens it.
void TestCrossSection::refusals()
{
    const UnitSystemRef units(new UnitSystem);
    CrossSectionView page(units);
    QSignalSpy chosen(&page, &CrossSectionView::SectionChosen);
    QSignalSpy picker(&page, &CrossSectionView::OpenMaterialPicker);
    // Found by position among the page's picker cells; the next line checks it is really the
    // material cell.
    PickerCell* const materialCell = page.findChildren<PickerCell*>().at(2);
    QVERIFY(materialCell->text().contains(QStringLiteral("Material")));
    page.clickedUse();

    const CrossSectionRef section = makeSection(CrossSection::IBeam, 0.2, 0.1, 0.01, 0.02);
    const MaterialRef rubbery(new Material({QStringLiteral("Rubbery")}, 10e9, 3e9, 500.0, 0));
    page.setSection(section, rubbery, steel);
    QVERIFY(materialCell->text().contains(QStringLiteral(">Material<")));
    // The rejected material gives no mass.
    QCOMPARE(shown(page, "massLabel"), 0.0);
    page.clickedUse();

    // A separate object with the same values as steel still counts as not the default, so the cell
    // is highlighted.
    page.setSection(section, steel, MaterialRef(new Material(*steel)));
    QVERIFY(materialCell->isHighlighted());
    page.clickedUse();
    QCOMPARE(dialogs.texts(),
             QStringList({"The geometrical parameters are invalid. They must be made valid before they can be "
                          "applied to any members.",
                          "A valid material must be chosen before the section can be applied to any members.",
                          "The material does not match the default for this library. To confirm the use of this "
                          "material click on the material button, or choose a different material."}));
    QCOMPARE(chosen.count(), 0);

    // The first click on a highlighted cell only confirms the material, with no picker and no
    // dialog, as the box count of three at the end shows.
    QTest::mouseClick(materialCell, Qt::LeftButton);
    QVERIFY(!materialCell->isHighlighted());
    QCOMPARE(picker.count(), 0);
    page.clickedUse();
    QCOMPARE(chosen.count(), 1);
    QTest::mouseClick(materialCell, Qt::LeftButton);
    QCOMPARE(picker.count(), 1);
    QCOMPARE(dialogs.boxes.count(), 3);
}

// The outline is centred, to scale and grows with window height. The texts show millimetres and
// then inches, and rotating keeps the caption in place. A window too small for the section leaves
// only the frame.
void TestCrossSection::drawingIsToScaleOrOnlyTheFrame()
{
    const double D = 0.2, W = 0.1;
    const UnitSystemRef units(new UnitSystem);
    CrossSectionView page(units);
    page.setSection(makeSection(CrossSection::IBeam, D, W, 0.01, 0.02), steel, steel);
    page.resize(600, 792);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, VARO_EXPOSE_TIMEOUT_MS));
    QGraphicsScene* scene = page.graphicsScene();
    // The scene rectangle stays 600 by 600 about the origin even though the window is 792 high.
    QCOMPARE(scene->sceneRect(), QRectF(-300, -300, 600, 600));

    const QRectF first = outlineOf(scene)->sceneBoundingRect();
    QVERIFY(qAbs(first.center().x()) < 1e-9 && qAbs(first.center().y()) < 1e-9);
    QVERIFY(qAbs(first.height() / first.width() - D / W) < 1e-9);
    // The depth limits the scale: 100 more pixels of height draw it 100 taller.
    QVERIFY(resizeWindow(&page, QSize(600, 892)));
    QVERIFY(qAbs(outlineOf(scene)->sceneBoundingRect().height() - first.height() - 100) < 1e-9);

    QMap<QString, QGraphicsItem*> texts = textsOf(scene);
    // 200.0 and 100.0 are depth and width, 10.0 and 20.0 are web and flange in millimetres to one
    // decimal; MAJOR, X and Y belong to the frame.
    for (const char* text : {"200.0", "100.0", "10.0", "20.0", "Dimensions in mm", "MAJOR", "X", "Y"})
        QVERIFY2(texts.contains(QLatin1String(text)), text);
    const QRectF depth = texts.value(QStringLiteral("200.0"))->sceneBoundingRect();
    // The depth text runs upright and sits left of the outline.
    QVERIFY(depth.height() > depth.width());
    QVERIFY(depth.right() < outlineOf(scene)->sceneBoundingRect().left());
    const QPointF caption = texts.value(QStringLiteral("Dimensions in mm"))->scenePos();

    page.clickedRotate();
    texts = textsOf(scene);
    const QRectF turned = outlineOf(scene)->sceneBoundingRect();
    QVERIFY(qAbs(turned.width() / turned.height() - D / W) < 1e-9);
    // After turning, the depth runs across, so its text is laid out wider than before.
    QVERIFY(texts.value(QStringLiteral("200.0"))->sceneBoundingRect().width() > depth.width());
    QCOMPARE(texts.value(QStringLiteral("Dimensions in mm"))->scenePos(), caption);

    units->setChosenSystem(2);
    texts = textsOf(scene);
    // 0.2 m is 7.874 in and 0.1 m is 3.937 in, shown to two decimals.
    for (const char* text : {"7.87", "3.94", "Dimensions in in"})
        QVERIFY2(texts.contains(QLatin1String(text)), text);

    // Without room for the section only the frame is drawn.
    QVERIFY(resizeWindow(&page, QSize(320, 260)));
    QVERIFY(!outlineOf(scene));
    QVERIFY(!textsOf(scene).contains(QStringLiteral("7.87")));
    // The frame text stays even when the section and its dimensions are dropped.
    QVERIFY(textsOf(scene).contains(QStringLiteral("MAJOR")));
}

void TestCrossSection::dimensionTextsStandClearOfTheirArrows_data()
{
    // Metres: depth, width, web, flange, then top offset and the bottom
    // flange's width, thickness and offset where the shape has them.
    QTest::addColumn<int>("shape");
    QTest::addColumn<QVector<double>>("sizes");
    // Shapes with four sizes get zero offsets and bottom-flange sizes from the resize in the test.
    QTest::newRow("angle") << int(CrossSection::Angle) << QVector<double>{0.15, 0.09, 0.01, 0.01};
    QTest::newRow("channel") << int(CrossSection::Channel) << QVector<double>{0.2, 0.075, 0.006, 0.01};
    QTest::newRow("I-beam") << int(CrossSection::IBeam) << QVector<double>{0.3, 0.15, 0.007, 0.011};
    QTest::newRow("tee") << int(CrossSection::Tee) << QVector<double>{0.15, 0.15, 0.008, 0.012};
    QTest::newRow("zed") << int(CrossSection::Zed) << QVector<double>{0.2, 0.075, 0.006, 0.01};
    QTest::newRow("hollow rectangle") << int(CrossSection::Rectangle | CrossSection::Hollow)
                                      << QVector<double>{0.2, 0.1, 0.008, 0.008};
    QTest::newRow("plate girder of two plates") << int(CrossSection::BiPlate)
                                                << QVector<double>{0.4, 0.2, 0.01, 0.015, 0.1};
    QTest::newRow("plate girder of three plates")
        << int(CrossSection::TriPlate) << QVector<double>{0.4, 0.2, 0.01, 0.015, 0.1, 0.25, 0.02, 0.125};
}

void TestCrossSection::dimensionTextsStandClearOfTheirArrows()
{
    QFETCH(int, shape);
    QFETCH(QVector<double>, sizes);
    // Pads missing entries with zero so all eight setters below can run for every shape.
    sizes.resize(8);
    const CrossSectionRef section = makeSection(shape, sizes[0], sizes[1], sizes[2], sizes[3]);
    section->setTopFlangeOffset(sizes[4]);
    section->setBottomFlangeWidth(sizes[5]);
    section->setBottomFlangeThickness(sizes[6]);
    section->setBottomFlangeOffset(sizes[7]);
    // Needed again because makeSection computed before the offsets and bottom flange were set.
    section->compute();
    CrossSectionView page(UnitSystemRef(new UnitSystem));
    page.resize(420, 560);
    page.setSection(section, steel, steel);
    page.show();
    QGraphicsScene* scene = page.graphicsScene();

    QList<QGraphicsPathItem*> dimensions;
    // Dimension lines are told apart from the outline and frame by their two pens.
    for (QGraphicsItem* item : scene->items())
        if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item))
            if (path->pen() == CrossSectionView::Pen::DimensionLine
                || path->pen() == CrossSectionView::Pen::AltDimensionLine)
                dimensions << path;
    const QFontMetrics metrics(CrossSectionView::Font::DimensionText);
    int checked = 0;
    for (QGraphicsItem* item : scene->items()) {
        auto* text = dynamic_cast<ClickableGraphicsTextItem*>(item);
        if (!text)
            continue;
        // The glyphs themselves, their baseline at the font's ascent, and a
        // pixel around them.
        const QRectF glyphs = text->mapRectToScene(
            QRectF(metrics.tightBoundingRect(text->text())).translated(0, metrics.ascent()).adjusted(-1, -1, 1, 1));
        for (const QGraphicsPathItem* path : dimensions)
            QVERIFY2(!path->path().intersects(glyphs), qPrintable(text->text()));
        ++checked;
    }
    // Guards against passing with no texts checked at all, for example if no clickable texts were
    // drawn.
    QVERIFY(checked >= 4);
}

VARO_EDITOR_TEST_MAIN(TestCrossSection)
#include "tst_crosssection.moc"
