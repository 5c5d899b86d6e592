/*
 * Qt Test cases that check what a MainWindow shows of its document and CurrentState: tool bars,
 * the Save and Undo controls, name buttons, the axis and section pickers and the interrogator.
 * Before each test function, and each data row, init opens the fixture's portal window, and
 * cleanup closes every window and reinstalls the analysis afterwards. Each test changes the model
 * through EditingActions or the undo stack, then finds widgets by object name or tool bar title
 * and compares them with the state. Most checks use QTRY_ macros because the window catches up
 * through queued events; a few flush LayoutRequest events by hand so widths can be measured at
 * once.
 */
#include "AnalysisInstallation.h"
#include "TestMain.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "EditingActions.h"
#include "GeometryGroup.h"
#include "GroupAccessor.h"
#include "Libraries.h"
#include "Load.h"
#include "LoadAxisPicker.h"
#include "LoadCaseAccessor.h"
#include "LoadCaseLibrary.h"
#include "Loading.h"
#include "MainWindow.h"
#include "Member.h"
#include "MemberAxisPicker.h"
#include "ModelResources.h"
#include "NameButton.h"
#include "Node.h"
#include "PaintHelpers.h"
#include "PortalWindowTesting.h"
#include "SectionAccessor.h"
#include "SectionCountryPicker.h"
#include "SectionLibrary.h"
#include "SectionType.h"
#include "SelectionModel.h"
#include "Startup.h"
#include "StructureModel.h"
#include "TorqueLoad.h"
#include "WindowTesting.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

// What a window shows of its document's state and of the selection: at once
// when it takes a document, and as the libraries and the model change.
class TestStateDisplay : public QObject, public PortalWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowTakingADocumentShowsItsState_data();
    void windowTakingADocumentShowsItsState();
    void groupFallsBackToNoneWhenRemoved();
    void loadCaseFallsBackToTheFirstLoading();
    void buttonsShowNamesAsTyped_data();
    void buttonsShowNamesAsTyped();
    void longNamesLeaveTheWindowAsNarrow();
    void memberPickersHighlightWhatTheSelectionShares_data();
    void memberPickersHighlightWhatTheSelectionShares();
    void loadAxisPickerHighlightsOnlyAnAgreedAxis_data();
    void loadAxisPickerHighlightsOnlyAnAgreedAxis();
    void interrogatorIsClearedWithItsObject_data();
    void interrogatorIsClearedWithItsObject();

private:
    // Looked up from the window's current document on every call, so after setDocumentModel swaps
    // the document the actions belong to the new one.
    EditingActions* actions() const { return EditingActions::of(window->documentModel().data()); }
    // New current group and load case of these names, where a name is given.
    void setLongNames(const QString& group, const QString& loadCase);
    // Compares what the window shows with its document and current state.
    static void verifyShowsItsDocument(MainWindow* shown);
};

namespace {

// What a button shows of its text: "&&" as "&", and a lone "&" only as the
// mark under the letter after it.
QString shownText(const QAbstractButton* button)
{
    // Each "&" and the character after it become that character, scanning left to right without
    // overlap: "A && B" gives "A & B", "&Save" gives "Save", and "&&&x" gives "&x". A trailing
    // lone "&" has nothing after it and stays.
    return button->text().replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
}

} // namespace

void TestStateDisplay::initTestCase()
{
    // Runs once, before the first test function.
    initialiseProgram();
}

void TestStateDisplay::init()
{
    // A fresh portal window for every test function and every data row, so no row sees another's
    // document.
    openPortalWindow();
}

// A test may have taken the analysis away.
void TestStateDisplay::cleanup()
{
    closePortalWindows();
    // Puts back the analysis factory that windowTakingADocumentShowsItsState clears.
    installAnalysis();
}

// Being a void helper, a failed check returns from here only; the caller goes on and Qt Test still
// reports the failure.
void TestStateDisplay::verifyShowsItsDocument(MainWindow* shown)
{
    QVERIFY(shown);
    const QSharedPointer<DocumentModel> document = shown->documentModel();
    const int mode = shown->currentState()->mode();

    // The Results tab must show its plain icon, or the same icon blended with the off-line badge
    // while the document's analysis is off line; both are compared as images at the tab pixmap's
    // size.
    const QPixmap tab(":/tabResultsOff.png");
    QImage expected = tab.toImage();
    if (document->analysisOperatingState() == AnalysisLink::OffLine)
        expected = blendPixmaps(tab, QPixmap(":/badgeOffLine.png")).toImage();
    QCOMPARE(shown->findChild<QToolButton*>("TabResults")->icon().pixmap(tab.size()).toImage(), expected);

    // Save is found by its text, and it must be enabled exactly when the document is modified.
    QAction* save = nullptr;
    for (QAction* action : shown->findChildren<QAction*>())
        if (action->text() == "Save")
            save = action;
    QCOMPARE(save->isEnabled(), document->isModified());
    // A disabled tool bar disables its buttons too, so the button's own flag.
    QCOMPARE(!shown->findChild<QToolButton*>("ButtonUndo")->testAttribute(Qt::WA_ForceDisabled),
             document->structureUndoStack()->canUndo());

    // Bars are keyed by window title. The mode decides them: Cases is hidden only in Geometry,
    // Groups shows only in Geometry, and Control is disabled only in Results.
    QMap<QString, QToolBar*> bars;
    for (QToolBar* bar : shown->findChildren<QToolBar*>())
        bars.insert(bar->windowTitle(), bar);
    QCOMPARE(bars["Cases"]->isHidden(), mode == CurrentState::Geometry);
    QCOMPARE(bars["Groups"]->isHidden(), mode != CurrentState::Geometry);
    QCOMPARE(bars["Control"]->isEnabled(), mode != CurrentState::Results);
    QCOMPARE(shown->findChild<QToolButton*>("ButtonResultMenu")->isEnabled(), mode == CurrentState::Results);
    QCOMPARE(shown->findChild<QToolButton*>("ButtonNodeMenu")->isEnabled(), mode == CurrentState::Geometry);
    // A shown document must always have a current load case, and its button must carry that name.
    const LoadCaseRef loadCase = shown->currentState()->loadCase();
    QVERIFY(loadCase);
    QCOMPARE(shown->findChild<NameButton*>("ButtonLoadCase")->name(), loadCase->name());
}

void TestStateDisplay::windowTakingADocumentShowsItsState_data()
{
    // One row for each way a second window can come to hold a document.
    QTest::addColumn<QString>("way");
    for (const char* way : {"duplicate", "example", "open", "checkpoint"})
        QTest::newRow(way) << QString(way);
}

// Every document made in this test has no analysis: its state is off line
// from the start and is never announced as a change.
void TestStateDisplay::windowTakingADocumentShowsItsState()
{
    QFETCH(QString, way);
    // A default-constructed factory, so no document made from here on gets an analysis.
    DocumentModel::setAnalysisFactory(DocumentModel::AnalysisFactory());
    QVERIFY(window->openFile(":/example/02.KU.Plane Portal.varok", true));
    window->currentState()->setMode(CurrentState::Results);
    select({"n1"});
    // The Results mode and the selection must leave the document modified, so the saved file
    // records them.
    QVERIFY(window->documentModel()->isModified());
    // The "open" row copies this file.
    QVERIFY(window->saveFileAs(folder->filePath("results.varou")));
    // Changed after saving, so the saved file and the live window no longer agree on the
    // selection.
    select({"m0"});

    MainWindow* shown = nullptr;
    if (way == "duplicate") {
        shown = window->duplicateWindow();
    } else if (way == "example") {
        // The example opens in a new window, which is then found as a top-level MainWindow other
        // than the fixture's.
        window->openExample(":/example/01.KU.Beam.varok");
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != window && qobject_cast<MainWindow*>(widget))
                shown = qobject_cast<MainWindow*>(widget);
    } else if (way == "open") {
        // A copy: the file itself, which the first window shows, opens in no other.
        QVERIFY(QFile::copy(folder->filePath("results.varou"), folder->filePath("copy.varou")));
        // Shown before it opens the file, as in the checkpoint row.
        shown = new MainWindow;
        shown->show();
        QVERIFY(shown->openFile(folder->filePath("copy.varou")));
    } else {
        QByteArray xml;
        // The whole window state goes into bytes in memory, which a fresh window then restores.
        window->saveDemoCheckPoint(&xml);
        shown = new MainWindow;
        shown->show();
        // Starts true, so the check fails only when the restore sets it false.
        bool restored = true;
        shown->restoreDemoCheckPoint(xml, &restored);
        QVERIFY(restored);
    }
    // Before the event loop runs again.
    verifyShowsItsDocument(shown);
    // The example row opens another file, so only the other ways must carry over the first
    // window's Results mode.
    if (way != "example")
        QCOMPARE(shown->currentState()->mode(), int(CurrentState::Results));
}

void TestStateDisplay::groupFallsBackToNoneWhenRemoved()
{
    // Added through an undoable action, so that undoing it removes the group again.
    const GeometryGroupRef extra(VaroObject::make<GeometryGroup>("Extra"));
    actions()->actionAddGroup(extra);
    window->currentState()->setGroup(extra);
    auto* button = window->findChild<NameButton*>("ButtonGroup");
    QCOMPARE(button->name(), QStringLiteral("Extra"));

    window->documentModel()->structureUndoStack()->undo();
    // Undoing the addition takes away the current group; the state falls back to no group some
    // events later, hence QTRY.
    QTRY_VERIFY(!window->currentState()->group());
    QCOMPARE(button->name(), QStringLiteral("(no group)"));
}

void TestStateDisplay::buttonsShowNamesAsTyped_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    // The 30-character phrase six times gives 180 characters, cut to 165. The rows make two
    // buttons times three names, six in all, each tagged by its first 15 characters.
    const QString longName = QStringLiteral("Wind & snow on the long side, ").repeated(6).left(165);
    for (const char* button : {"ButtonLoadCase", "ButtonGroup"})
        for (const QString& name : {QStringLiteral("Wind &amp; snow"), QStringLiteral("A & B"), longName})
            QTest::addRow("%s, %s", button, qPrintable(name.left(15))) << QString(button) << name;
}

// A name shows as typed, '&' and all, and makes no shortcut; one too long
// for the button ends in "…", shows whole in the tool tip and leaves the
// window as narrow as it could be before.
void TestStateDisplay::buttonsShowNamesAsTyped()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    // Loading mode shows the load case button and Geometry the group button, matching the tool
    // bars that verifyShowsItsDocument expects.
    const bool cases = button == QLatin1String("ButtonLoadCase");
    window->currentState()->setMode(cases ? CurrentState::Loading : CurrentState::Geometry);
    auto* shown = window->findChild<QAbstractButton*>(button);
    QTRY_VERIFY(shown->isVisible());
    // Flushes pending layouts so the width measured next is that of the window before any name
    // changes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int narrowest = window->minimumSizeHint().width();
    // Only the button under test gets a new name; an empty string makes setLongNames leave the
    // other one alone.
    setLongNames(cases ? QString() : name, cases ? name : QString());
    QVERIFY(shown->shortcut().isEmpty());
    // Once the tool bar has given the button its width.
    if (name.size() < 20)
        QTRY_COMPARE(shownText(shown), name);
    else
        QTRY_VERIFY2(shownText(shown).endsWith(QChar(0x2026)) && name.startsWith(shownText(shown).chopped(1)) &&
                         shown->toolTip().contains(name.toHtmlEscaped()),
                     qPrintable(shownText(shown)));
    // A long name must not widen the window's minimum.
    QCOMPARE(window->minimumSizeHint().width(), narrowest);
}

// Narrowed with long names, the window stays as narrow when the Loading tab
// is clicked, and on its screen in Results mode.
void TestStateDisplay::longNamesLeaveTheWindowAsNarrow()
{
    // 165 'W's, a wide letter, for both the group and the load case.
    const QString name(165, QLatin1Char('W'));
    setLongNames(name, name);
    QToolBar* cases = nullptr;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        cases = bar->windowTitle() == QLatin1String("Cases") ? bar : cases;
    // The Cases bar must be out of sight first, so the Loading tab is what brings it in.
    QTRY_VERIFY(!cases->isVisible());
    // The window is made as narrow as its hint allows, and that width is what must hold after the
    // tab click.
    QVERIFY(resizeWindow(window, QSize(window->minimumSizeHint().width(), window->height())));
    QCOMPARE(window->width(), window->minimumSizeHint().width());
    const int narrow = window->width();
    window->findChild<QAbstractButton*>("TabLoading")->click();
    QTRY_VERIFY(cases->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A window that grew would be wider at once, and stay so once the window system answers.
    QCOMPARE(window->width(), narrow);
    // For a person to look at; the 3D view draws only on the screen.
    if (QTest::qWaitForWindowExposed(window, VARO_EXPOSE_TIMEOUT_MS)) {
        const QRect f = window->frameGeometry();
        keepForReview(window->screen()->grabWindow(0, f.x(), f.y(), f.width(), f.height()),
                      QStringLiteral("long-names.png"));
    }
    // In Results mode the frame must still fit within the screen's available width.
    window->currentState()->setMode(CurrentState::Results);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(window->frameGeometry().width() <= window->screen()->availableGeometry().width());
}

// An empty name skips that half. Each object is added through an undoable action first, then made
// current.
void TestStateDisplay::setLongNames(const QString& group, const QString& loadCase)
{
    if (!group.isEmpty()) {
        const GeometryGroupRef made(VaroObject::make<GeometryGroup>(group));
        actions()->actionAddGroup(made);
        window->currentState()->setGroup(made);
    }
    if (!loadCase.isEmpty()) {
        const LoadingRef made(VaroObject::make<Loading>(loadCase));
        actions()->actionAddLoadCase(made);
        window->currentState()->setLoadCase(made);
    }
}

void TestStateDisplay::loadCaseFallsBackToTheFirstLoading()
{
    const QSharedPointer<DocumentModel> document = window->documentModel();
    // The first loading of the library is where the state must fall back to.
    const LoadCaseRef first = document->libraries()->loadCaseLibrary()->loadings().value(0);
    auto* button = window->findChild<NameButton*>("ButtonLoadCase");
    const LoadingRef spare(VaroObject::make<Loading>("Spare"));
    actions()->actionAddLoadCase(spare);
    window->currentState()->setLoadCase(spare);
    QCOMPARE(button->name(), QStringLiteral("Spare"));
    // Removing the current load case moves the state to the library's first loading, not to the
    // one that was current before.
    actions()->actionRemoveLoadCase(spare);
    QTRY_COMPARE(window->currentState()->loadCase(), LoadCaseRef(first));
    QCOMPARE(button->name(), first->name());

    // A model whose only loading goes leaves no current load case.
    const QSharedPointer<DocumentModel> lone(new DocumentModel(window->unitSystem()));
    const LoadingRef only(VaroObject::make<Loading>("Only"));
    lone->libraries()->loadCaseLibrary()->append(only);
    // The fixture's document is cleared before the window takes the new one.
    QVERIFY(window->clearCurrentDocumentModel(true));
    window->setDocumentModel(lone);
    lone->lowerBusyCount();
    // The window makes the only loading current as soon as it takes the document.
    QCOMPARE(window->currentState()->loadCase(), LoadCaseRef(only));
    // actions() now belongs to the lone document.
    actions()->actionRemoveLoadCase(only);
    QVERIFY(lone->libraries()->loadCaseLibrary()->loadings().isEmpty());
    QTRY_VERIFY(!window->currentState()->loadCase());
    // With no loading left, the button shows a fixed placeholder.
    QCOMPARE(button->name(), QStringLiteral("(no loadcase)"));
}

void TestStateDisplay::memberPickersHighlightWhatTheSelectionShares_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<bool>("otherAxis");
    QTest::addColumn<bool>("otherMaterial");
    QTest::addColumn<bool>("axisShown");
    QTest::addColumn<bool>("sectionShown");
    QTest::newRow("one member") << QStringList{"m0"} << false << false << true << true;
    QTest::newRow("two alike") << QStringList{"m0", "m3"} << false << false << true << true;
    QTest::newRow("axes differ") << QStringList{"m0", "m3"} << true << false << false << true;
    QTest::newRow("materials differ") << QStringList{"m0", "m3"} << false << true << true << false;
    QTest::newRow("both differ, other first") << QStringList{"m3", "m0"} << true << true << false << false;
    QTest::newRow("with a node and a load") << QStringList{"n2", "m0", "l0", "m3"} << false << false << true << true;
}

// Member 3 gets another axis or another material than member 0 where the row says so.
void TestStateDisplay::memberPickersHighlightWhatTheSelectionShares()
{
    QFETCH(QStringList, selection);
    QFETCH(bool, otherAxis);
    QFETCH(bool, otherMaterial);
    QFETCH(bool, axisShown);
    QFETCH(bool, sectionShown);
    const QSharedPointer<Libraries> libraries = window->documentModel()->libraries();
    // The axes of the first branch of the member axis library; the test uses the first two.
    const QList<MemberAxisRef> axes =
        libraries->memberAxisLibrary()->valuesOf(libraries->memberAxisLibrary()->root()->subnode(0));
    // The first standard size of the library.
    SectionTypeRef size;
    // Breadth-first walk of the section library tree, stopping at the first item whose value has
    // both a cross section and a material.
    QList<TreeNodeRef> nodes{libraries->sectionLibrary()->root()};
    while (!size && !nodes.isEmpty()) {
        const TreeNodeRef node = nodes.takeFirst();
        const SectionLibrary::ItemRef item = node.dynamicCast<SectionLibrary::Item>();
        if (item && item->value() && item->value()->crossSection() && item->value()->material())
            size = item->value();
        nodes << node->subnodes();
    }
    QVERIFY(size);
    const MaterialRef steel = size->material();
    // A separate Material object built from steel's own values.
    const MaterialRef otherSteel(new Material(steel->names(), steel->youngsModulus(), steel->shearModulus(),
                                              steel->density(), steel->cte()));

    // Both members first share axes[0] and the found size; then m3 alone takes whatever the row
    // changes.
    select({"m0", "m3"});
    actions()->actionSetMemberAxis(axes[0]);
    actions()->actionSetMemberProperties(size->crossSection(), size->material());
    select({"m3"});
    if (otherAxis)
        actions()->actionSetMemberAxis(axes[1]);
    if (otherMaterial)
        actions()->actionSetMemberProperties(CrossSectionRef(), otherSteel);

    auto* axisPicker = window->findChild<MemberAxisPicker*>("MemberAxisPicker");
    auto* accessor = window->findChild<SectionAccessor*>("SectionAccessor");
    // Both pickers are opened before the mode and selection change, so their state afterwards
    // comes from the selection alone.
    axisPicker->show();
    accessor->show();
    window->currentState()->setMode(CurrentState::Geometry);
    select(selection);
    QVERIFY(axisPicker->isVisible());
    const MemberAxisRef highlighted =
        axisPicker->currentLibraryItem() ? axisPicker->currentLibraryItem()->value() : MemberAxisRef();
    // With axisShown false nothing may be highlighted. Otherwise the index is 1 only when the axes
    // differ and m3 leads the selection; no row combines that with axisShown, so every such row
    // expects axes[0].
    QCOMPARE(highlighted, axisShown ? axes[otherAxis && selection[0] == "m3" ? 1 : 0] : MemberAxisRef());
    // The section browser's country picker holds a current item exactly when the selected members
    // share their section.
    QCOMPARE(bool(accessor->countryPicker()->currentLibraryItem()), sectionShown);

    // Without a member the axis picker closes and the browser stays open on nothing.
    select({"n2"});
    QVERIFY(axisPicker->isHidden());
    QVERIFY(accessor->isVisible());
    QVERIFY(!accessor->countryPicker()->currentLibraryItem());
}

void TestStateDisplay::loadAxisPickerHighlightsOnlyAnAgreedAxis_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("highlighted");
    QTest::addColumn<bool>("torqueAxes");
    // Loads 0 and 1 act along global Y, 2 and 3 along global X; load 4 is the torque load the test adds.
    QTest::newRow("one load") << QStringList{"l2"} << "In global X" << false;
    QTest::newRow("two on one axis") << QStringList{"l0", "l1"} << "In global Y" << false;
    QTest::newRow("two axes") << QStringList{"l0", "l2"} << "" << false;
    // These rows show that displaysTorqueAxes follows the last load of the selection: l0 then l4
    // gives true, l4 then l0 gives false.
    QTest::newRow("force then torque") << QStringList{"l0", "l4"} << "" << true;
    QTest::newRow("torque then force") << QStringList{"l4", "l0"} << "" << false;
    QTest::newRow("torque alone") << QStringList{"l4"} << "Around global Y" << true;
    QTest::newRow("loads among geometry") << QStringList{"m1", "l0", "n1", "l1"} << "In global Y" << false;
}

void TestStateDisplay::loadAxisPickerHighlightsOnlyAnAgreedAxis()
{
    QFETCH(QStringList, selection);
    QFETCH(QString, highlighted);
    QFETCH(bool, torqueAxes);
    const QSharedPointer<DocumentModel> document = window->documentModel();
    // Load count before the test adds one.
    const int loads = document->structureModel()->loads().size();
    select({"m1"});
    // The torque load goes on m1 in the first loading of the library.
    actions()->actionAddTorqueLoad(document->libraries()->loadCaseLibrary()->loadings().value(0).objectCast<Loading>());
    QCOMPARE(document->structureModel()->loads().size(), loads + 1);
    // The new load must sit at index 4, which is what "l4" names in the rows.
    QVERIFY(qobject_cast<TorqueLoad*>(document->structureModel()->loads().value(4).data()));

    auto* picker = window->findChild<LoadAxisPicker*>("LoadAxisPicker");
    // Loading mode, with the picker opened before the selection that it must show.
    window->currentState()->setMode(CurrentState::Loading);
    picker->show();
    select(selection);
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->displaysTorqueAxes(), torqueAxes);
    const LoadAxisRef shown = picker->currentLibraryItem() ? picker->currentLibraryItem()->value() : LoadAxisRef();
    // An empty expected name means the selection disagrees on its axis, so nothing may be
    // highlighted.
    if (highlighted.isEmpty()) {
        QVERIFY(!shown);
    } else {
        QVERIFY(shown);
        QCOMPARE(shown->name(), highlighted);
    }

    // A member alone gives the picker no load, and it closes.
    select({"m1"});
    QVERIFY(picker->isHidden());
}

void TestStateDisplay::interrogatorIsClearedWithItsObject_data()
{
    QTest::addColumn<QString>("interrogated");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<bool>("cleared");
    // Geometry goes once the loads on it have gone.
    QTest::newRow("its member") << "m1" << QStringList{"l0", "m1"} << true;
    QTest::newRow("its node") << "n0" << QStringList{"l2", "m0", "n0"} << true;
    QTest::newRow("its load") << "l2" << QStringList{"l2"} << true;
    QTest::newRow("another member") << "m0" << QStringList{"l1", "m2"} << false;
    QTest::newRow("another load") << "l0" << QStringList{"l3"} << false;
    // With no object interrogated, a removal must not announce any change.
    QTest::newRow("nothing interrogated") << "" << QStringList{"l3"} << false;
}

void TestStateDisplay::interrogatorIsClearedWithItsObject()
{
    QFETCH(QString, interrogated);
    QFETCH(QStringList, removed);
    QFETCH(bool, cleared);
    // An empty name stands for no interrogated object.
    const VaroObjectRef object = interrogated.isEmpty() ? VaroObjectRef() : objects({interrogated})[0];
    window->currentState()->setInterrogatorObject(object);
    // Made after the object is set, so it counts only changes caused by the removals.
    QSignalSpy changes(window->currentState().data(), &CurrentState::InterrogatorObjectHasChanged);
    const QList<VaroObjectRef> gone = objects(removed);
    // Names starting with "l" are loads and go first. The rest are then taken from the end of
    // gone, so each row must list its loads before its geometry.
    const QStringList loads = removed.filter(QRegularExpression("^l"));
    select(loads);
    actions()->actionDeleteSelectedLoads();
    if (loads.size() < removed.size()) {
        actions()->actionSelectObjects(gone.mid(loads.size()));
        actions()->actionDeleteSelectedGeometry();
    }
    for (const VaroObjectRef& object : gone)
        QVERIFY(!window->documentModel()->structureModel()->contains(object));
    // Exactly one change when the interrogated object went, none otherwise.
    QTRY_COMPARE(changes.count(), cleared ? 1 : 0);
    QCOMPARE(window->currentState()->interrogatorObject(), cleared ? VaroObjectRef() : object);
}

VARO_TEST_MAIN(TestStateDisplay)
#include "tst_statedisplay.moc"
