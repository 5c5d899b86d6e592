/*
 * Tests the picker widgets, which each show a library's entries as PickerCell children and are
 * driven here through setLibrary, setDocumentModel, setSelection and mouse clicks, along with the
 * page stack that holds them. Cells are found by object name, the lower-cased entry name, and read
 * as plain text with their markup removed. Each test checks a case: how often a picker rebuilds,
 * what a click emits, how notes and highlights follow the document and the selection, and how
 * names and units appear. The data-driven tests build small models or load lists and compare the
 * names of highlighted cells.
 */
#include "GroupPicker.h"
#include "LoadAxisPicker.h"
#include "LoadCasePicker.h"
#include "MaterialPicker.h"
#include "MemberPinPicker.h"
#include "NavigationStack.h"
#include "SupportPicker.h"
#include "WidgetTesting.h"

#include "DocumentTesting.h"

#include "GroupLibrary.h"
#include "LoadCaseLibrary.h"
#include "Member.h"
#include "MemberPinLibrary.h"
#include "Node.h"
#include "ModelMetaTypes.h"
#include "PointLoad.h"
#include "SupportLibrary.h"
#include "TorqueLoad.h"

#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextDocumentFragment>

namespace {

// The texts of the picker's cells in layout order, one line each.
QStringList cellTexts(const QWidget& picker)
{
    // Cells with no text, such as arrows and edit buttons, and hidden cells are skipped, so the
    // list holds only what a reader sees as labels.
    QStringList texts;
    for (const PickerCell* cell : picker.findChildren<PickerCell*>())
        if (!cell->text().isEmpty() && !cell->isHidden())
            texts << QTextDocumentFragment::fromHtml(cell->text()).toPlainText().simplified();
    return texts;
}

// Null when no cell has that object name; the pickers name a cell after its entry in lower case.
PickerCell* cell(const QWidget& picker, const QString& name)
{
    return picker.findChild<PickerCell*>(name);
}

// The names of the highlighted cells.
QString litCells(const QWidget& picker)
{
    // Empty when nothing is lit, which the data tables give as "" for "no common value".
    QStringList names;
    for (const PickerCell* c : picker.findChildren<PickerCell*>())
        if (c->isHighlighted())
            names << c->objectName();
    return names.join(", ");
}

// Wraps any picker to count its repopulate calls and then forwards each call to the real rebuild.
template <class Picker>
struct Counting : Picker
{
    using Picker::Picker;
    void repopulate() override
    {
        ++count;
        Picker::repopulate();
    }
    int count = 0;
};

} // namespace

class TestPickers : public QObject
{
    Q_OBJECT

private slots:
    void changesRebuildOncePerPass();
    void aCellChoosesTheLibrarysOwnEntry();
    void demonstrationsFindCellsAndClicksSurviveRebuilds();
    void groupsAndLoadCasesNoteWhatIsUnused();
    void materialsShowModuliAndImpossibleOnesInRed_data();
    void materialsShowModuliAndImpossibleOnesInRed();
    void navigationStackGoesBackOnePageAtATime();
    void namesShowAsTyped_data();
    void namesShowAsTyped();
    void pinOfTheSelectedEnds_data();
    void pinOfTheSelectedEnds();
    void axisOfTheSelectedLoads_data();
    void axisOfTheSelectedLoads();
};

void TestPickers::changesRebuildOncePerPass()
{
    QSharedPointer<LoadAxisLibrary> library(new LoadAxisLibrary);
    // Counting lets the test see how many rebuilds a burst of changes causes, not just the result.
    Counting<LoadAxisPicker> picker;
    picker.setLibrary(library);
    picker.show();
    // Showing the picker may already have built it, so only rebuilds after this point count.
    picker.count = 0;
    // Ten library changes and a display change all come before the event loop runs, and together
    // they must cause one rebuild.
    for (int i = 0; i < 10; ++i)
        emit library->Changed();
    picker.setDisplayTorqueAxes(true);
    QTRY_COMPARE(picker.count, 1);
    QCOMPARE(cellTexts(picker).first(), QStringLiteral("Around global X"));

    // A hidden picker keeps its old cells: the change takes effect only once it is shown again,
    // and then at once, with no wait.
    picker.hide();
    picker.setDisplayTorqueAxes(false);
    QCoreApplication::processEvents();
    QCOMPARE(cellTexts(picker).first(), QStringLiteral("Around global X"));
    picker.show();
    QCOMPARE(cellTexts(picker).first(), QStringLiteral("In global X"));
    // A null library leaves no labelled cells.
    picker.setLibrary(QSharedPointer<LoadAxisLibrary>());
    QVERIFY(cellTexts(picker).isEmpty());
}

void TestPickers::aCellChoosesTheLibrarysOwnEntry()
{
    QSharedPointer<SupportLibrary> library(new SupportLibrary);
    SupportPicker picker;
    picker.setLibrary(library);
    // The height is kept small so that the last support sits below the fold and lighting it has to
    // scroll.
    picker.resize(256, 120);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker, VARO_EXPOSE_TIMEOUT_MS));
    QSignalSpy chosen(&picker, &SupportPicker::SupportChosen);
    QTest::mouseClick(cell(picker, "fully fixed"), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    // The signal carries the library's own entry, the first in the root, not a copy of it.
    QCOMPARE(chosen[0][0].value<SupportRef>(), library->valuesOf(library->root()).first());

    // An equal mask lights the library's entry, which survives a rebuild at
    // the scroll position the user left.
    const SupportRef last = library->valuesOf(library->root()).last();
    // The selection is a new Support named differently, so the lit cell shows that matching goes
    // by the freedom mask and not by identity or name.
    picker.setSelection(VaroObject::make<Support>("Copy", last->dof()));
    PickerCell* lit = cell(picker, last->name().toLower());
    QVERIFY(lit->isHighlighted());
    const int scrolled = picker.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    emit library->Changed();
    // A rebuild replaces every cell, so the cell found by name differs from the old pointer, yet
    // it is still lit.
    QTRY_VERIFY(cell(picker, last->name().toLower()) != lit);
    QVERIFY(cell(picker, last->name().toLower())->isHighlighted());
    QCOMPARE(picker.verticalScrollBar()->value(), scrolled);
    // With no argument the selection is cleared and no cell stays lit.
    picker.setSelection();
    for (const PickerCell* c : picker.findChildren<PickerCell*>())
        QVERIFY(!c->isHighlighted());
    // Free freedoms are struck through.
    QCOMPARE(cell(picker, "fully fixed")->text().count("<s "), 0);
    // Each struck-through span is one free freedom: none for fully fixed, five when only x is
    // held, six when nothing is.
    QCOMPARE(cell(picker, "restrained in x")->text().count("<s "), 5);
    QCOMPARE(cell(picker, "unrestrained")->text().count("<s "), 6);
}

void TestPickers::demonstrationsFindCellsAndClicksSurviveRebuilds()
{
    QSharedPointer<MemberPinLibrary> library(new MemberPinLibrary);
    MemberPinPicker picker;
    QWidget outside;
    picker.setLibrary(library);
    picker.show();
    // The widget pointer closes the stack's arguments, as a script would push it.
    const QVariant self = QVariant::fromValue<QWidget*>(&picker);
    const QPoint centre = cell(picker, "pinned")->mapToGlobal(cell(picker, "pinned")->rect().center());
    QStack<QVariant> stack;
    bool handled = false;
    // The 7 below the arguments must survive, and the name is matched without regard to case or to
    // the spaces around it.
    stack << 7 << "  PINNED " << self;
    picker.tryForthWord("SYS:CELLHOTSPOT", &stack, &handled);
    QVERIFY(handled);
    // The name and the widget are replaced by the cell centre's global y and x, with the widget
    // pushed back on top.
    QCOMPARE(stack, (QStack<QVariant>() << 7 << centre.y() << centre.x() << self));
    // A name with no cell, or a widget other than this picker, leaves the word unhandled and the
    // stack exactly as it was.
    for (const QVariant& target : {self, QVariant::fromValue<QWidget*>(&outside)}) {
        handled = false;
        stack.clear();
        stack << "hinged" << target;
        picker.tryForthWord("SYS:CELLHOTSPOT", &stack, &handled);
        QVERIFY(!handled);
        QCOMPARE(stack, (QStack<QVariant>() << "hinged" << target));
    }

    // A choice that rebuilds the picker at once leaves the clicked cell
    // alive until its click is over.
    connect(&picker, &MemberPinPicker::MemberPinChosen, [&] { picker.setLibrary(library); });
    // A QPointer turns null once the cell is deleted, so the test can tell a cell that is alive
    // from one that is gone.
    QPointer<PickerCell> clicked = cell(picker, "pinned");
    QTest::mouseClick(clicked, Qt::LeftButton);
    // The rebuild runs inside the click, yet the old cell must outlive the click and be deleted
    // only later, once its click has returned.
    QVERIFY(clicked);
    QVERIFY(cell(picker, "pinned") != clicked);
    QTRY_VERIFY(!clicked);
}

void TestPickers::groupsAndLoadCasesNoteWhatIsUnused()
{
    const QSharedPointer<DocumentModel> document = newDocument();
    Frame frame(document.data());
    const QSharedPointer<Libraries> libraries = document->libraries();
    const GravityCaseRef gravity(VaroObject::make<GravityCase>("Gravity"));
    const SwayCaseRef sway(VaroObject::make<SwayCase>("Sway"));
    for (const LoadCaseRef& loadCase : QList<LoadCaseRef>{VaroObject::make<Loading>("Wind"), gravity, sway})
        libraries->loadCaseLibrary()->append(loadCase);
    // With no section on the member, the gravity case yields no load.
    frame.members[0]->setSectionType(SectionTypeRef()); // gravity then yields nothing

    LoadCasePicker cases;
    cases.setLibrary(libraries->loadCaseLibrary());
    cases.show();
    // Without a document there is nothing to judge a case by, so no label carries a note.
    QCOMPARE(cellTexts(cases), QStringList({"Dead", "Wind", "Add loadcase", "Gravity", "Sway", "Add swaycase",
                                            "Add combination"}));
    cases.setDocumentModel(document);
    // Wind has no loads, Gravity yields none from the model, and Sway is used by nothing; Dead,
    // which holds the frame's loads, carries no note.
    QCOMPARE(cellTexts(cases), QStringList({"Dead", "Wind (empty)", "Add loadcase", "Gravity (omitted)",
                                            "Sway (unused)", "Add swaycase", "Add combination"}));
    // Edit buttons beside loadings, sway cases and combinations only.
    QCOMPARE(cases.findChildren<PickerCell*>().size(), 7 + 3 + 3);

    GroupPicker groups;
    groups.setLibrary(libraries->groupLibrary());
    groups.setDocumentModel(document);
    groups.show();
    QCOMPARE(cellTexts(groups), QStringList({"Unspecified", "Frame (empty)", "Add geometry group"}));
    // Unspecified, Frame, its edit button, the caption, the plus sign; only
    // the plus sign adds, and the new group shows once the library has it.
    QSignalSpy added(&groups, &GroupPicker::AddGroup);
    QSignalSpy edited(&groups, &GroupPicker::EditGroup);
    const QList<PickerCell*> cells = groups.findChildren<PickerCell*>();
    // Cells 2 to 4 are Frame's edit button, the caption and the plus sign; clicking all three must
    // yield exactly one add and one edit.
    for (int i = 2; i <= 4; ++i)
        QTest::mouseClick(cells[i], Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    // The proposed group gets the first free default name and is not yet in the library, so the
    // picker still shows five cells.
    QCOMPARE(added[0][0].value<GroupRef>().objectCast<GeometryGroup>()->name(), QStringLiteral("Geometry 1"));
    QCOMPARE(edited[0][0].value<GroupRef>(), GroupRef(frame.group));
    QCOMPARE(groups.findChildren<PickerCell*>().size(), 5);

    QSignalSpy chosen(&groups, &GroupPicker::GroupChosen);
    // A group that is not in the library matches no cell, so the Unspecified cell stands for it
    // and is lit.
    groups.setSelection(VaroObject::make<GeometryGroup>("Elsewhere"));
    PickerCell* unspecified = groups.findChildren<PickerCell*>().first();
    QVERIFY(unspecified->isHighlighted());
    QTest::mouseClick(unspecified, Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    // Choosing Unspecified emits a null group.
    QVERIFY(!chosen[0][0].value<GroupRef>());

    // Once a node belongs to Frame its "(empty)" note goes away, and the rebuild after
    // StructureHasChanged is already done when the next line runs.
    frame.nodes[0]->setGeometryGroup(frame.group);
    emit document->StructureHasChanged();
    QCOMPARE(cellTexts(groups)[1], QStringLiteral("Frame"));
    groups.setSelection(frame.group);
    QVERIFY(cell(groups, "frame")->isHighlighted());
    QVERIFY(!groups.findChildren<PickerCell*>().first()->isHighlighted());
}

void TestPickers::materialsShowModuliAndImpossibleOnesInRed_data()
{
    QTest::addColumn<double>("density");
    QTest::addColumn<double>("E");
    QTest::addColumn<double>("G");
    QTest::addColumn<bool>("red");
    // Each row gives a density, E, G and whether the picker must show the material in red; only
    // the steel row is valid.
    QTest::newRow("steel") << 7850.0 << 210e9 << 81e9 << false;
    // G below E/3 gives a Poisson's ratio E/(2G) − 1 above one half: 210e9 / 138e9 − 1 ≈ 0.52.
    QTest::newRow("Poisson's ratio above one half") << 7850.0 << 210e9 << 69e9 << true;
    QTest::newRow("weightless") << 0.0 << 210e9 << 81e9 << true;
    QTest::newRow("too soft") << 7850.0 << 2.9e5 << 1e5 << true;
}

void TestPickers::materialsShowModuliAndImpossibleOnesInRed()
{
    QFETCH(double, density);
    QFETCH(double, E);
    QFETCH(double, G);
    QSharedPointer<MaterialLibrary> library(new MaterialLibrary);
    const MaterialRef material(new Material({"Tested"}, E, G, density, 0.0));
    library->appendCustom(material);
    UnitSystemRef units(new UnitSystem);
    MaterialPicker picker(units);
    picker.setLibrary(library);
    picker.show();
    // Red is detected by the colour rule in the cell's style sheet.
    QTEST(cell(picker, "tested")->styleSheet().contains(" color:#aa0000;"), "red");
    // Read-only: no edit buttons and no add button.
    const auto shownCells = [&picker] {
        int shown = 0;
        for (const PickerCell* c : picker.findChildren<PickerCell*>())
            shown += !c->isHidden();
        return shown;
    };
    // A read-only picker shows ten cells for this library, with no edit buttons and no add cell.
    QCOMPARE(shownCells(), 10);
    QVERIFY(!cellTexts(picker).contains("Add material"));
    QVERIFY(cellTexts(picker).first().endsWith("kN/mm2"));
    // Changing the unit system rebuilds the cells later, so the check waits for the new unit to
    // appear.
    units->setChosenSystem(1);
    QTRY_VERIFY(cellTexts(picker).first().endsWith("GPa"));

    // A material with other values and only the same name in capitals still lights the library's
    // cell, so matching goes by name without regard to case.
    picker.setSelection(MaterialRef(new Material({"TESTED"}, 0, 0, 0, 0)));
    QVERIFY(cell(picker, "tested")->isHighlighted());
    picker.setEditable(true);
    // Editing adds ten edit buttons and two more cells, the last labelled Add material.
    QCOMPARE(shownCells(), 10 + 10 + 2);
    QCOMPARE(cellTexts(picker).last(), QStringLiteral("Add material"));
}

void TestPickers::namesShowAsTyped_data()
{
    QTest::addColumn<QString>("name");
    // Each name holds markup, an entity, a format placeholder or great length, and each must show
    // exactly as typed.
    QTest::newRow("markup") << "<b>Roof</b>";
    QTest::newRow("comparison") << "a<b and c>d";
    QTest::newRow("entity") << "Wind &amp; snow";
    QTest::newRow("placeholder") << "Case %2";
    QTest::newRow("long") << QStringLiteral("Wind & snow on the long side, ").repeated(6).left(165);
}

void TestPickers::namesShowAsTyped()
{
    QFETCH(QString, name);
    QSharedPointer<GroupLibrary> groups(new GroupLibrary);
    groups->append(VaroObject::make<GeometryGroup>(name));
    QSharedPointer<LoadCaseLibrary> cases(new LoadCaseLibrary);
    cases->append(VaroObject::make<Loading>(name));
    QSharedPointer<MaterialLibrary> materials(new MaterialLibrary);
    materials->appendCustom(MaterialRef(new Material({name}, 210e9, 81e9, 7850.0, 0.0)));
    GroupPicker groupPicker;
    groupPicker.setLibrary(groups);
    LoadCasePicker casePicker;
    casePicker.setLibrary(cases);
    MaterialPicker materialPicker(UnitSystemRef(new UnitSystem));
    materialPicker.setLibrary(materials);
    // Both pickers are handled as QScrollArea so that one loop checks both, and the long case
    // needs their viewport.
    for (QScrollArea* picker : {static_cast<QScrollArea*>(&groupPicker), static_cast<QScrollArea*>(&casePicker)}) {
        picker->show();
        // Names below 100 characters must appear whole and unchanged in a cell's plain text.
        if (name.size() < 100) {
            QVERIFY2(cellTexts(*picker).contains(name), qPrintable(cellTexts(*picker).join(" | ")));
            continue;
        }
        // Cut short, whole in the tool tip, so that the arrow to its page stays in view.
        QVERIFY(QTest::qWaitForWindowExposed(picker, VARO_EXPOSE_TIMEOUT_MS));
        // The long name's cell is found by its lower-cased, simplified name, and its tool tip
        // gives back the whole name.
        QTRY_COMPARE(QTextDocumentFragment::fromHtml(cell(*picker, name.toLower().simplified())->toolTip()).toPlainText(), name);
        // Cells with empty text are the arrows to a page, and each must lie wholly inside the
        // viewport despite the long label beside it.
        for (PickerCell* arrow : picker->findChildren<PickerCell*>())
            if (arrow->text().isEmpty())
                QVERIFY(picker->viewport()->rect().contains(QRect(arrow->mapTo(picker->viewport(), {}), arrow->size())));
        // Keeps a grab of the picker as an image file named after its class.
        keepForReview(picker->grab(), picker->metaObject()->className() + QStringLiteral("-long.png"));
    }
    if (name.size() >= 100)
        return;
    materialPicker.show();
    const QString materialCell = cellTexts(materialPicker).last();
    // A material cell begins with its name, shown as typed, followed by its moduli.
    QVERIFY2(materialCell.startsWith(name + QLatin1String(" E:")), qPrintable(materialCell));
}

void TestPickers::pinOfTheSelectedEnds_data()
{
    // Member 0 runs from node 0 to node 1, member 1 from node 1 to node 2.
    QTest::addColumn<QString>("pins"); // the end conditions A B of each member, P pinned, R rigid
    QTest::addColumn<QList<int>>("members");
    QTest::addColumn<QList<int>>("nodes");
    QTest::addColumn<QString>("highlighted");
    // For example "RPPR" pins member 0's end B and member 1's end A, both at node 1, so the two
    // agree on pinned.
    QTest::newRow("pinned end at the selected node") << "PRRR" << QList<int>{0} << QList<int>{0} << "pinned";
    QTest::newRow("rigid end at the selected node") << "PRRR" << QList<int>{0} << QList<int>{1} << "rigid";
    QTest::newRow("no node: both ends agree") << "PPRR" << QList<int>{0} << QList<int>{} << "pinned";
    QTest::newRow("no node: ends differ") << "PRRR" << QList<int>{0} << QList<int>{} << "";
    QTest::newRow("two members meet pinned") << "RPPR" << QList<int>{0, 1} << QList<int>{1} << "pinned";
    QTest::newRow("two members meet differently") << "RPRR" << QList<int>{0, 1} << QList<int>{1} << "";
    // Node 2 is not an end of member 0, so no end is selected and nothing is lit.
    QTest::newRow("node away from the member") << "PPPP" << QList<int>{0} << QList<int>{2} << "";
    QTest::newRow("no member") << "PPPP" << QList<int>{} << QList<int>{0} << "";
}

void TestPickers::pinOfTheSelectedEnds()
{
    QFETCH(QString, pins);
    QFETCH(QList<int>, members);
    QFETCH(QList<int>, nodes);
    const QList<NodeRef> all{VaroObject::make<Node>(), VaroObject::make<Node>(), VaroObject::make<Node>()};
    const QList<MemberRef> beam{VaroObject::make<Member>(all[0], all[1]), VaroObject::make<Member>(all[1], all[2])};
    // Letter 2i sets member i's end A and letter 2i + 1 its end B; any letter other than P leaves
    // that end fully rigid.
    for (int i = 0; i < 2; ++i)
        beam[i]->setEndConditions(qMakePair(Dof(pins[2 * i] == 'P' ? Dof::Pinned : Dof::All),
                                            Dof(pins[2 * i + 1] == 'P' ? Dof::Pinned : Dof::All)));
    QList<MemberRef> selectedMembers;
    for (int i : members)
        selectedMembers << beam[i];
    QList<NodeRef> selectedNodes;
    for (int i : nodes)
        selectedNodes << all[i];

    MemberPinPicker picker;
    picker.setLibrary(QSharedPointer<MemberPinLibrary>(new MemberPinLibrary));
    picker.show();
    // pinOfSelection chooses the common pin, or none, and setSelection lights the cell that
    // matches it.
    picker.setSelection(MemberPinPicker::pinOfSelection(selectedMembers, selectedNodes));
    QTEST(litCells(picker), "highlighted");
}

void TestPickers::axisOfTheSelectedLoads_data()
{
    // Each load as its kind, P a point load or T a moment load, with a copy of
    // the library axis named after the colon; the kind alone is a new load of
    // it, on its default axis. The master is the last.
    QTest::addColumn<QStringList>("loads");
    QTest::addColumn<bool>("torqueAxes");
    QTest::addColumn<QString>("highlighted");
    // Without a copied axis, each load keeps the default axis of its kind, which decides which
    // axis cell is lit.
    QTest::newRow("new moment load") << QStringList{"T"} << true << "around global y";
    QTest::newRow("new point load") << QStringList{"P"} << false << "in global y";
    // The copy of Torsion must light torsion itself and not another axis that looks the same.
    QTest::newRow("torsion, not local X") << QStringList{"T:Torsion"} << true << "torsion";
    // Two moment loads on different axes have no common axis, so nothing is lit.
    QTest::newRow("moments on two axes") << QStringList{"T", "T:Around global X"} << true << "";
    QTest::newRow("a point load among moments") << QStringList{"P", "T"} << true << "";
    QTest::newRow("a moment among point loads") << QStringList{"T", "P"} << false << "";
    QTest::newRow("no loads") << QStringList{} << false << "";
}

void TestPickers::axisOfTheSelectedLoads()
{
    QFETCH(QStringList, loads);
    QFETCH(bool, torqueAxes);
    QSharedPointer<LoadAxisLibrary> library(new LoadAxisLibrary);
    QList<LoadRef> selected;
    for (const QString& load : loads) {
        const QStringList kindAndAxis = load.split(':');
        selected << (kindAndAxis[0] == "T" ? LoadRef(TorqueLoad::makeDefault(LoadCaseRef()))
                                           : LoadRef(PointLoad::makeDefault(LoadCaseRef())));
        // The axis is a new LoadAxis built from the library entry's values, so only an equal value
        // can link it to its cell.
        for (const LoadAxisRef& axis : library->valuesOf(library->root()))
            if (kindAndAxis.size() > 1 && axis->name() == kindAndAxis[1])
                selected.last()->setAxis(VaroObject::make<LoadAxis>(axis->axis()));
    }

    LoadAxisPicker picker;
    picker.setLibrary(library);
    picker.show();
    // The last load is the master, and an empty list gives a null one by way of value().
    picker.setSelectedLoads(selected.value(selected.size() - 1), selected);
    // Whether torque axes are shown follows the master's kind.
    QCOMPARE(picker.displaysTorqueAxes(), torqueAxes);
    QTRY_COMPARE(cellTexts(picker).value(0), QString(torqueAxes ? "Around global X" : "In global X"));
    QTEST(litCells(picker), "highlighted");
}

void TestPickers::navigationStackGoesBackOnePageAtATime()
{
    NavigationStack stack;
    QList<QWidget*> pages;
    for (int i = 0; i < 3; ++i) {
        pages << new QWidget;
        // The pages live in the stack's QStackedWidget, so its index says which page is current.
        stack.pages()->addWidget(pages.last());
    }
    stack.show();
    QWidget* bar = stack.findChild<QWidget*>("navigatorWidget");
    QList<const QWidget*> leaving;
    connect(&stack, &NavigationStack::LeavingWidget, [&](const QWidget* page) { leaving << page; });
    stack.setCurrentWidget(pages[2]);
    QVERIFY(bar->isVisible());
    // Setting the current page again must not add a second step to go back through.
    stack.setCurrentWidget(pages[2]);
    stack.setCurrentWidget(new QWidget(&stack));
    // The first goBack leaves the extra widget for page 2 and must not emit LeavingWidget.
    stack.goBack();
    QCOMPARE(stack.pages()->currentIndex(), 2);
    QCOMPARE(leaving.count(), 0);
    // Going back from page 2 returns to page 0, reports page 2 as left and hides the bar.
    stack.goBack();
    QCOMPARE(stack.pages()->currentIndex(), 0);
    QCOMPARE(leaving.count(), 1);
    QCOMPARE(leaving.first(), pages[2]);
    QVERIFY(!bar->isVisible());
    // At the first page there is nowhere to go back to, so nothing more is reported.
    stack.goBack();
    QCOMPARE(leaving.count(), 1);
}

// Registers the model's meta types before the tests run, so that signal spies can carry the
// model's reference types in QVariant.
VARO_WIDGET_TEST_MAIN_REGISTERING(TestPickers, registerModelMetaTypes())

#include "tst_pickers.moc"
