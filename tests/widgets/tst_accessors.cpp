/*
 * Tests the load-case, group and section accessors, which are stacked widgets that pick an editor
 * page for the object being edited. Every page the editor page factory makes is replaced by a
 * FakePage that records what the accessor hands it. initTestCase registers the model meta types
 * and installs the fake maker, so it must run before any accessor is built;
 * accessorsDoWithoutPages swaps the maker out and then puts the fakes back. Tests drive the
 * accessors through their public calls, or through clicks on named picker cells, and then read
 * back the fake page's fields and the accessor's current widget. The section tests share one
 * static material and section library through browser(), and each test gets a fresh accessor that
 * is already shown.
 */
#include "GroupAccessor.h"
#include "LoadCaseAccessor.h"
#include "MaterialPicker.h"
#include "SectionAccessor.h"
#include "SectionCategoryPicker.h"
#include "SectionCountryPicker.h"
#include "SectionSizePicker.h"
#include "WidgetTesting.h"

#include "DocumentTesting.h"

#include "ModelMetaTypes.h"
#include "SectionLibrary.h"

#include <QSignalSpy>

// Stands in for every editor page, answering the calls an accessor makes.
class FakePage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Each set-object slot overwrites this, so it holds whichever group, loading, sway case or
    // combination was handed over last.
    VaroObjectRef object;
    // Keeps the bare object from either library overload, not ownership, so a test can compare it
    // by identity with the library it gave the accessor.
    QObject* library = nullptr;
    bool removeable = false;
    bool editable = false;
    // Counts write-backs so a test can check that leaving an edit writes it back exactly once,
    // however the edit is left.
    int writeBacks = 0;
    CrossSectionRef section;
    // setSection fills this with the shown material and then the default one, while
    // setCustomMaterial replaces it with a single material.
    QList<MaterialRef> materials;

public slots:
    // Two overloads let the page accept either library type.
    void setLibrary(const QSharedPointer<GroupLibrary>& groups) { library = groups.data(); }
    void setLibrary(const QSharedPointer<LoadCaseLibrary>& cases) { library = cases.data(); }
    void setGeometryGroup(const GeometryGroupRef& group) { object = group; }
    void setLoading(const LoadingRef& loading) { object = loading; }
    void setSwayCase(const SwayCaseRef& sway) { object = sway; }
    void setCombination(const CombinationRef& combination) { object = combination; }
    void setRemoveable(bool value) { removeable = value; }
    // Counts the call, then emits GoBack so the accessor sees the page asking to leave.
    void writeBack()
    {
        ++writeBacks;
        emit GoBack();
    }
    void setSection(const CrossSectionRef& shown, const MaterialRef& material, const MaterialRef& defaultMaterial)
    {
        section = shown;
        materials = {material, defaultMaterial};
    }
    void setCustomMaterial(const MaterialRef& material) { materials = {material}; }
    void setEditable(bool value) { editable = value; }

signals:
    // Declared so an accessor can connect to the page as it would to a real one; the tests emit
    // OpenMaterialPicker and SectionChosen themselves to act as the page.
    void GoBack();
    void OpenCalculator(double value, UnitSystem::Conversion conversion, const Matrix4x4& matrix,
                        const CalculatorReference& ref, QObject* receiver, const char* slot);
    void CalculatorRequestLapsed(const CalculatorReference& reference);
    void OpenMaterialPicker(const MaterialRef& material);
    void SectionChosen(const CrossSectionRef& section, const MaterialRef& material);
};

namespace {

// Every page kind and unit system gets a FakePage, parented to the caller's widget so that Qt
// deletes it with the accessor.
void installFakePages()
{
    EditorPageFactory::install(
        [](EditorPageFactory::Page, const UnitSystemRef&, QWidget* parent) { return new FakePage(parent); });
}

// QTRY_VERIFY keeps polling until the named cell exists, so a picker that fills its cells after
// being shown can still be clicked.
void click(QWidget* picker, const QString& name)
{
    QTRY_VERIFY(picker->findChild<PickerCell*>(name));
    QTest::mouseClick(picker->findChild<PickerCell*>(name), Qt::LeftButton);
}

// Whether a size cell closes its panel.
bool closesPanel(const QWidget* sizes, const QString& name)
{
    // A cell that ends a panel has a bottom border, either on its own or as the all-sides
    // border:1px form; middle cells have neither.
    const QString sheet = sizes->findChild<PickerCell*>(name)->styleSheet();
    return sheet.contains("border-bottom:") || sheet.contains("border:1px");
}

} // namespace

class TestAccessors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadCasePagesOfferRemovalExactlyWhenAllowed_data();
    void loadCasePagesOfferRemovalExactlyWhenAllowed();
    void editsAreWrittenBackOnTheWayOut_data();
    void editsAreWrittenBackOnTheWayOut();
    void accessorsDoWithoutPages();
    void browserFindsLibrarySizes();
    void customShapesAreEditedInTheView();
    void materialOnlyChangesTheMaterial();

private:
    QSharedPointer<SectionAccessor> browser();
};

// Must run before the tests: the meta types let QSignalSpy and QVariant carry model references,
// and the fake maker replaces every page.
void TestAccessors::initTestCase()
{
    registerModelMetaTypes();
    installFakePages();
}

// Each row gives the object's name, whether the accessors get the document, the objectName of the
// expected page, and whether removal is offered. Removal is expected only for a free loading, a
// free combination and a free geometry group when a document is set. A gravity case and a plain
// group expect the picker rather than an editor page.
void TestAccessors::loadCasePagesOfferRemovalExactlyWhenAllowed_data()
{
    QTest::addColumn<QString>("edited");
    QTest::addColumn<bool>("withDocument");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("removeable");
    QTest::newRow("loading with loads") << "Dead" << true << "LoadCaseView" << false;
    QTest::newRow("empty loading in a combination") << "E" << true << "LoadCaseView" << false;
    QTest::newRow("free loading") << "F" << true << "LoadCaseView" << true;
    QTest::newRow("without document") << "F" << false << "LoadCaseView" << false;
    QTest::newRow("sway case in a combination") << "S" << true << "SwayCaseView" << false;
    QTest::newRow("free combination") << "C" << true << "CombinationView" << true;
    QTest::newRow("gravity case") << "G" << true << "Picker" << false;
    QTest::newRow("used group") << "Frame" << true << "GeometryGroupView" << false;
    QTest::newRow("free group") << "Free" << true << "GeometryGroupView" << true;
    QTest::newRow("plain group") << "Plain" << true << "Picker" << false;
}

void TestAccessors::loadCasePagesOfferRemovalExactlyWhenAllowed()
{
    QFETCH(QString, edited);
    QFETCH(bool, withDocument);
    QFETCH(bool, removeable);
    const QSharedPointer<DocumentModel> document = newDocument();
    Frame frame(document.data());
    // Giving the group to a node makes "Frame" a used group, in contrast to "Free".
    frame.nodes[0]->setGeometryGroup(frame.group);
    const QSharedPointer<Libraries> libraries = document->libraries();
    QMap<QString, VaroObjectRef> byName{{"Dead", frame.loading},
                                        {"E", VaroObject::make<Loading>("E")},
                                        {"F", VaroObject::make<Loading>("F")},
                                        {"G", VaroObject::make<GravityCase>("G")},
                                        {"S", VaroObject::make<SwayCase>("S")},
                                        {"C", VaroObject::make<Combination>("C")},
                                        {"Frame", frame.group},
                                        {"Free", VaroObject::make<GeometryGroup>("Free")},
                                        {"Plain", VaroObject::make<Group>("Plain")}};
    // C uses E and S, so both of them count as used; C itself is only in the library, so the "free
    // combination" row expects it to be removable.
    byName["C"].staticCast<SuperLoadCase>()->setFactors({{byName["E"].staticCast<LoadCase>(), 1.0},
                                                         {byName["S"].staticCast<LoadCase>(), 1.0}});
    libraries->loadCaseLibrary()->append(byName["C"].staticCast<LoadCase>());

    LoadCaseAccessor cases{UnitSystemRef()};
    GroupAccessor groups{UnitSystemRef()};
    cases.setLibrary(libraries->loadCaseLibrary());
    groups.setLibrary(libraries->groupLibrary());
    // Without a document the accessors can't see what uses an object, and the "without document"
    // row expects no removal even for the free loading.
    if (withDocument) {
        cases.setDocumentModel(document);
        groups.setDocumentModel(document);
    }
    // objectCast is null for load cases, so the object's kind picks the accessor; geometry groups
    // and plain groups both go to the group accessor.
    const bool isGroup = byName[edited].objectCast<Group>();
    QStackedWidget* accessor = isGroup ? static_cast<QStackedWidget*>(&groups) : &cases;
    if (isGroup)
        groups.editGroup(byName[edited].staticCast<Group>());
    else
        cases.editLoadCase(byName[edited].staticCast<LoadCase>());
    // QTEST compares the objectName against the page column of the current row.
    QTEST(accessor->currentWidget()->objectName(), "page");
    // Picker rows show no FakePage, so only editor pages are checked for their object, removal
    // flag and library.
    if (auto* shown = qobject_cast<FakePage*>(accessor->currentWidget())) {
        QCOMPARE(shown->object, byName[edited]);
        QCOMPARE(shown->removeable, removeable);
        QCOMPARE(shown->library, isGroup ? static_cast<QObject*>(libraries->groupLibrary().data())
                                         : libraries->loadCaseLibrary().data());
    }
}

// Four ways of leaving the loading page, each of which should write the edit back once.
void TestAccessors::editsAreWrittenBackOnTheWayOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("back cell") << "back";
    QTest::newRow("closing the window") << "close";
    QTest::newRow("the owner going to the root") << "root";
    QTest::newRow("editing another case") << "edit";
}

void TestAccessors::editsAreWrittenBackOnTheWayOut()
{
    QFETCH(QString, way);
    LoadCaseAccessor accessor{UnitSystemRef()};
    accessor.show();
    const LoadingRef first(VaroObject::make<Loading>("First"));
    const CombinationRef second(VaroObject::make<Combination>("Second"));
    accessor.editLoadCase(first);
    // The factory made this page, so here it is a FakePage whose write-backs can be counted.
    auto* page = qobject_cast<FakePage*>(accessor.loadingView());
    QCOMPARE(accessor.currentWidget(), page);
    if (way == "back")
        page->writeBack();
    else if (way == "close")
        accessor.close();
    else if (way == "root")
        accessor.goToRoot();
    else
        accessor.editLoadCase(second);
    // Each way out writes back exactly once; editing another case goes straight to the
    // combination's page, and the others return to the picker.
    QCOMPARE(page->writeBacks, 1);
    QCOMPARE(accessor.currentWidget()->objectName(), way == "edit" ? "CombinationView" : "Picker");
    // The picker is shown again without a second write-back.
    accessor.goToRoot();
    QCOMPARE(page->writeBacks, 1);
    // The accessor lives on the stack, so closing it must not have marked it to delete itself.
    QVERIFY(!accessor.testAttribute(Qt::WA_DeleteOnClose));
}

// The accessors are built while an empty maker is installed, so they get no pages; reinstalling
// the fakes before editing must not give them any either.
void TestAccessors::accessorsDoWithoutPages()
{
    EditorPageFactory::install(EditorPageFactory::Maker());
    LoadCaseAccessor cases{UnitSystemRef()};
    GroupAccessor groups{UnitSystemRef()};
    SectionAccessor sections{UnitSystemRef(new UnitSystem)};
    installFakePages();
    cases.editLoadCase(VaroObject::make<Loading>("L"));
    groups.editGroup(VaroObject::make<GeometryGroup>("G"));
    // Only the picker in each accessor, so editing added no page.
    QCOMPARE(cases.count() + groups.count(), 2);
    QVERIFY(!cases.loadingView() && !groups.geometryGroupView() && !sections.crossSectionView());
    // With no view to edit the section, a chosen material is passed straight on as a section
    // choice.
    QSignalSpy chosen(&sections, &SectionAccessor::SectionChosen);
    const MaterialRef steel(new Material({"Steel"}, 1, 1, 1, 1));
    sections.materialChosen(steel);
    QCOMPARE(chosen.count(), 1);
}

// The libraries are static so every test shares one loaded set; each call builds a new accessor,
// shown at 900 by 500.
QSharedPointer<SectionAccessor> TestAccessors::browser()
{
    static const QSharedPointer<MaterialLibrary> materials(new MaterialLibrary);
    static const QSharedPointer<SectionLibrary> sections(new SectionLibrary(materials));
    QSharedPointer<SectionAccessor> accessor(new SectionAccessor(UnitSystemRef(new UnitSystem)));
    accessor->setLibraries(sections, materials);
    accessor->resize(900, 500);
    accessor->show();
    // Laid out at the size the window system answers with.
    if (!QTest::qWaitForWindowExposed(accessor.data(), VARO_EXPOSE_TIMEOUT_MS))
        qWarning("the browser was never exposed");
    return accessor;
}

void TestAccessors::browserFindsLibrarySizes()
{
    const QSharedPointer<SectionAccessor> accessor = browser();
    auto* view = qobject_cast<FakePage*>(accessor->crossSectionView());
    // Until a country is chosen, the view and the category picker stay hidden.
    QVERIFY(view->isHidden() && accessor->categoryPicker()->isHidden());
    // Cell names are the lower-case names of the library items, such as "british" for the country
    // shown as "British".
    click(accessor->countryPicker(), "british");
    click(accessor->categoryPicker(), "ub");
    QVERIFY(!accessor->sizePicker()->isHidden());
    click(accessor->sizePicker(), "127 x 76 x 13");
    // A library size opens in the view but can't be edited there.
    QVERIFY(!view->isHidden() && !view->editable);
    QCOMPARE(view->section->names(), QStringList({"British", "UB", "127 x 76 x 13"}));
    // With no member material given, the view gets the library's material for this size.
    QCOMPARE(view->materials[0]->name(), QStringLiteral("Steel S275"));

    // Consecutive sizes share a panel while the leading half of their numbers agree.
    QVERIFY(closesPanel(accessor->sizePicker(), "914 x 305 x 576"));
    QVERIFY(!closesPanel(accessor->sizePicker(), "914 x 419 x 343"));
    QVERIFY(!closesPanel(accessor->sizePicker(), "254 x 102 x 22"));

    // Opening on a member's section and material, with names in other capitals.
    const CrossSectionRef section(new CrossSection(*view->section));
    section->setNames({"BRITISH", "ub", "127 X 76 X 13"});
    const MaterialRef concrete(new Material({"Concrete"}, 1, 1, 1, 1));
    accessor->setSelection(section, concrete);
    QCOMPARE(accessor->countryPicker()->currentLibraryItem()->name(), QStringLiteral("British"));
    QCOMPARE(accessor->categoryPicker()->currentLibraryItem()->name(), QStringLiteral("UB"));
    QCOMPARE(accessor->sizePicker()->currentLibraryItem()->name(), QStringLiteral("127 x 76 x 13"));
    // The member's own material reaches the view instead of the library's.
    QCOMPARE(view->materials[0], concrete);

    // With no arguments the selection is cleared and every picker past the country one is hidden.
    accessor->setSelection();
    QVERIFY(!accessor->countryPicker()->currentLibraryItem());
    QVERIFY(view->isHidden() && accessor->categoryPicker()->isHidden() && accessor->sizePicker()->isHidden());
}

void TestAccessors::customShapesAreEditedInTheView()
{
    const QSharedPointer<SectionAccessor> accessor = browser();
    auto* view = qobject_cast<FakePage*>(accessor->crossSectionView());
    // A section with an empty country name and a name of its own, so it is not found among the
    // library sizes.
    const CrossSectionRef mine(new CrossSection);
    mine->setShape(CrossSection::Tee);
    mine->setNames({"", "My tee"});
    const MaterialRef concrete(new Material({"Concrete"}, 1, 1, 1, 1));
    accessor->setSelection(mine, concrete);
    // The category picker selects the library item whose section has the same shape as the
    // member's.
    QCOMPARE(accessor->categoryPicker()->currentLibraryItem()->value()->crossSection()->shape(),
             CrossSection::Shape(CrossSection::Tee));
    // Custom shapes skip the size picker and open editable in the view, showing the member's own
    // section object.
    QVERIFY(accessor->sizePicker()->isHidden() && !view->isHidden() && view->editable);
    QCOMPARE(view->section, mine);

    // Another shape shows the library's template of it; the tee again the member's own.
    const QString channel = CrossSection::nameOfShape(CrossSection::Channel).toLower();
    click(accessor->categoryPicker(), channel);
    QCOMPARE(view->section->shape(), CrossSection::Shape(CrossSection::Channel));
    // The template is shown with the member's concrete as both the material and the default.
    QCOMPARE(view->materials, QList<MaterialRef>({concrete, concrete}));
    click(accessor->categoryPicker(), CrossSection::nameOfShape(CrossSection::Tee).toLower());
    // Going back to the tee shows the member's own section again, not the library's tee template.
    QCOMPARE(view->section, mine);
}

void TestAccessors::materialOnlyChangesTheMaterial()
{
    const QSharedPointer<SectionAccessor> accessor = browser();
    auto* view = qobject_cast<FakePage*>(accessor->crossSectionView());
    QSignalSpy chosen(accessor.data(), &SectionAccessor::SectionChosen);
    // The "material only" cell opens the material picker in place of the category picker.
    click(accessor->countryPicker(), "material only");
    QVERIFY(!accessor->materialPicker()->isHidden() && accessor->categoryPicker()->isHidden());
    click(accessor->materialPicker(), "steel s275");
    QCOMPARE(chosen.count(), 1);
    // A null section in the choice means that only the material changes.
    QVERIFY(!chosen[0][0].value<CrossSectionRef>());
    QCOMPARE(chosen[0][1].value<MaterialRef>()->name(), QStringLiteral("Steel S275"));
    QVERIFY(accessor->materialPicker()->isHidden());

    // With a section shown the view takes the material and the choice waits for it.
    click(accessor->countryPicker(), "british");
    click(accessor->categoryPicker(), "ub");
    click(accessor->sizePicker(), "127 x 76 x 13");
    // The page asks for the material picker here, as a real page would.
    emit view->OpenMaterialPicker(MaterialRef());
    click(accessor->materialPicker(), "steel s235");
    // Still one choice: with a section shown, the material goes to the view through
    // setCustomMaterial and nothing is emitted yet.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(view->materials.value(0)->name(), QStringLiteral("Steel S235"));
    // Once the view confirms, the accessor passes its choice on.
    emit view->SectionChosen(view->section, view->materials[0]);
    QCOMPARE(chosen.count(), 2);
}

VARO_WIDGET_TEST_MAIN(TestAccessors)

#include "tst_accessors.moc"
