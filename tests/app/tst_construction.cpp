/*
 * Checks how the main window is built: its buttons' names, tool tips, icons and places, the signal
 * a click sends in each mode, which child windows start hidden, the menu entries, the shared unit
 * system and current state, and the escaping of the update notice. Before each test, init installs
 * a fresh dialog recorder, points the settings at a new temporary folder and builds a window with
 * a new document. After each test, cleanup deletes every top-level MainWindow, including those a
 * test builds itself, and then removes the recorder.
 */
#include "AppTesting.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "MainWindow.h"
#include "ModelMetaTypes.h"
#include "ModelResources.h"
#include "SelectionModel.h"
#include "SupportPicker.h"
#include "UnitSystem.h"
#include "VisualConstants.h"
#include "TestMain.h"

#include <QGridLayout>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

namespace {

// Where a button sits: a tool bar (row -1) or a cell of a tool menu.
struct Button
{
    // Object name searched for among the window's descendants; exactly one button must carry it.
    const char* name;
    // For a tool bar button, the tool bar's window title; for a menu cell, the object name of the
    // widget holding the grid.
    const char* place;
    // Grid row and column of the cell; row -1 marks a tool bar button, and then the column is not
    // checked.
    int row, column;
    // Resource base name, read as ":/<icon>.png"; an empty string means the picture is not
    // compared.
    const char* icon;
    // Must equal the button's tool tip exactly.
    const char* toolTip;
};

// Each entry is checked on its own against a window with no document, so the order of entries only
// sets which mismatch is reported first.
const Button buttons[] = {
    {"ButtonUndo", "Control", -1, 0, "undo", "Undo last action"},
    {"ButtonRedo", "Control", -1, 0, "redo", "Redo last action"},
    {"ActionSelectionClear", "Control", -1, 0, "actionSelectionClear", "Clear selection"},
    {"ButtonSelectionMenu", "Control", -1, 0, "", "Selection menu"},
    {"ActionSelectionCopy", "ToolMenuSelection", 0, 0, "actionSelectionCopy", "Copy selected items"},
    {"ActionSelectionAuto", "ToolMenuSelection", 1, 0, "actionSelectionAuto", "Automatically select dependent items"},
    {"ActionGroupMove", "ToolMenuSelection", 2, 0, "actionGroupMove",
     "Move current selection to visible group or loadcase"},
    {"ActionSelectionDelete", "ToolMenuSelection", 3, 0, "actionSelectionDelete", "Delete selected items"},
    {"ActionSelectionBoxDisplay", "ToolMenuSelection", 0, 1, "actionSelectionBoxDisplay",
     "Toggle display of selection box for selecting areas"},
    {"ActionSelectionBoxClear", "ToolMenuSelection", 1, 1, "actionSelectionBoxClear",
     "Clear all items within selection box"},
    {"ActionSelectionBoxSelect", "ToolMenuSelection", 2, 1, "actionSelectionBoxSelect",
     "Select all items within selection box"},
    {"TabGeometry", "Display", -1, 0, "tabGeometryOff", "Display geometry"},
    {"TabLoading", "Display", -1, 0, "tabLoadingOff", "Display loading"},
    {"TabResults", "Display", -1, 0, "tabResultsOff", "Display results"},
    {"TabUtilities", "Display", -1, 0, "tabUtility", "Open utility window"},
    {"ButtonNodeMenu", "Modelling", -1, 0, "", "Node menu"},
    {"ButtonMemberMenu", "Modelling", -1, 0, "", "Member menu"},
    {"ButtonLoadMenu", "Modelling", -1, 0, "", "Load menu"},
    {"ButtonResultMenu", "Modelling", -1, 0, "", "Result menu"},
    {"ActionAddNode", "ToolMenuNode", 0, 0, "actionAddNodes", "Add a node"},
    {"ActionNodeSupports", "ToolMenuNode", 1, 0, "actionNodeSupports", "Choose node supports"},
    {"ActionNodeRotate", "ToolMenuNode", 2, 0, "actionNodeRotate", "Rotate selected nodes around master member"},
    {"ActionNodeFlip", "ToolMenuNode", 3, 0, "actionNodeFlip",
     "Reflect selected nodes in major plane of master member"},
    {"ActionAddMembers", "ToolMenuMember", 0, 0, "actionAddMembers", "Add members"},
    {"ActionMemberAxes", "ToolMenuMember", 1, 0, "actionMemberAxes", "Choose member axes"},
    {"ActionSectionLibrary", "ToolMenuMember", 2, 0, "actionSectionTypes", "Choose section types"},
    {"ActionSplitMembers", "ToolMenuMember", 0, 1, "actionSplitMembers", "Split members"},
    {"ActionPolariseMembers", "ToolMenuMember", 1, 1, "actionPolariseMembers", "Polarise members"},
    {"ActionMemberPins", "ToolMenuMember", 2, 1, "actionMemberPins", "Set/remove member pins"},
    {"ActionAddPLoad", "ToolMenuLoad", 0, 0, "actionAddPLoad", "Add point load"},
    {"ActionAddMLoad", "ToolMenuLoad", 1, 0, "actionAddMLoad", "Add moment load"},
    {"ActionAddTLoad", "ToolMenuLoad", 2, 0, "actionAddTLoad", "Add distributed load"},
    {"ActionLoadAxis", "ToolMenuLoad", 3, 0, "actionLoadAxis", "Choose load axes"},
    {"ButtonReaction", "ToolMenuResult", 0, 0, "buttonReaction", "Display reactions"},
    {"ButtonDeflection", "ToolMenuResult", 1, 0, "buttonDeflection", "Display deflections"},
    {"ButtonBendingMoment", "ToolMenuResult", 2, 0, "buttonBendingMoment", "Display bending moments"},
    {"ButtonShearForce", "ToolMenuResult", 3, 0, "buttonShearForce", "Display shear forces"},
    {"ButtonLoadCase", "Cases", -1, 0, "", "Click to open the loadcase picker."},
    {"ButtonGroup", "Groups", -1, 0, "", "Click to open the group picker."},
    {"ButtonViewSelector", "View", -1, 0, "buttonViewSelector", "Open view selector"},
};

// Renders the icon at the pixel size of the resource picture and converts it to ARGB32, so QImage
// equality with imageOf(resource) compares pixels rather than formats.
QImage imageOf(const QIcon& icon, const QString& resource, QIcon::State state = QIcon::Off)
{
    return icon.pixmap(QImage(resource).size(), QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The reference picture in the same ARGB32 format that the icon rendering uses.
QImage imageOf(const QString& resource)
{
    return QImage(resource).convertToFormat(QImage::Format_ARGB32);
}

// Searches every QMenu below the window, at any depth, and returns the first whose title matches.
QMenu* menuTitled(QWidget* window, const QString& title)
{
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (menu->title() == title)
            return menu;
    // Returned when no menu has the title; callers here use the result without checking it.
    return nullptr;
}

// One string per action, with "-" for a separator; with checkedOnly set, only checked actions are
// listed, which is how the chosen unit system is read.
QStringList entryTexts(QMenu* menu, bool checkedOnly = false)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!checkedOnly || action->isChecked())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// Each slot below runs between init and cleanup, so each test sees a fresh window, document,
// settings folder and dialog recorder.
class TestConstruction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsHaveTheirNamesIconsAndPlaces();
    void buttonsSendTheActionOfTheMode_data();
    void buttonsSendTheActionOfTheMode();
    void childWindowsStartHidden_data();
    void childWindowsStartHidden();
    void pickerClosesBeforeItsChoiceIsActedOn();
    void selectionBoxButtonsSelectAndClear();
    void modeTabsFollowTheCurrentState();
    void menusListTheirEntries();
    void unitSystemComesFromTheSettingsAndIsShared();
    void updateNoticeIsEscaped();
    void screenshot();

private:
    // Receives the message boxes the window would show; init resets it, so texts() holds only the
    // current test's boxes.
    RecordingDialogs dialogs;
    // Holds the settings of one test; it is replaced in init, so values a test writes do not reach
    // the next test.
    QScopedPointer<QTemporaryDir> folder;
    // A QPointer, so it reads null once cleanup has deleted the window.
    QPointer<MainWindow> window;
};

// Runs once for the whole test run, before any window is built.
void TestConstruction::initTestCase()
{
    registerModelMetaTypes();
    initialiseModelResources();
    initialiseVisualConstants();
    QApplication::setApplicationName(QStringLiteral("VARO Ulmar"));
}

// The dialogs and settings must be in place before the MainWindow is constructed, because
// construction reads the settings (unitSystemComesFromTheSettingsAndIsShared relies on this).
void TestConstruction::init()
{
    dialogs = RecordingDialogs();
    UserDialogs::install(&dialogs);
    folder.reset(new QTemporaryDir);
    useTemporarySettings(folder->path());
    window = new MainWindow;
    QVERIFY(window->newFile());
}

// The windows are gathered as QPointers before any is deleted. If deleting one window also
// destroys another, that other's pointer turns null, and deleting null does nothing.
void TestConstruction::cleanup()
{
    QList<QPointer<MainWindow>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* mainWindow = qobject_cast<MainWindow*>(widget))
            windows << mainWindow;
    for (const QPointer<MainWindow>& mainWindow : windows)
        delete mainWindow.data();
    // Removed only after the windows are gone, so nothing still holds the recorder.
    UserDialogs::install(nullptr);
}

// Demonstration scripts find these widgets by name, so every name, place and
// picture is part of the program's interface. All are read from one window,
// which nothing here changes.
void TestConstruction::buttonsHaveTheirNamesIconsAndPlaces()
{
    // As built, before a document makes the state display enable and retitle them.
    const QScopedPointer<MainWindow> bare(new MainWindow);
    // The whole table is read from the bare window and nothing changes it, so one entry's checks
    // cannot affect another's.
    for (const Button& expected : buttons) {
        // Prefixes each compared value with the button's name, so a QCOMPARE failure shows which
        // entry broke.
        const auto named = [&expected](const QString& value) { return QString(expected.name) + ": " + value; };
        const QList<QAbstractButton*> found = bare->findChildren<QAbstractButton*>(expected.name);
        // A duplicate name would make the lookup by name ambiguous.
        QVERIFY2(found.size() == 1, expected.name);
        QAbstractButton* button = found.first();
        QCOMPARE(named(button->toolTip()), named(expected.toolTip));
        QVERIFY2(button->focusPolicy() == Qt::NoFocus, expected.name);
        QVERIFY2(button->isEnabled(), expected.name);
        QWidget* parent = button->parentWidget();
        // Row -1 means the button sits directly on a QToolBar, identified by its window title.
        if (expected.row < 0) {
            QCOMPARE(named(qobject_cast<QToolBar*>(parent)->windowTitle()), named(expected.place));
        } else {
            // A menu cell must sit in a hidden widget whose QGridLayout places it at (row,
            // column).
            QCOMPARE(named(parent->objectName()), named(expected.place));
            QVERIFY2(parent->isHidden(), expected.name);
            auto* grid = qobject_cast<QGridLayout*>(parent->layout());
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
            // Compared as QPoint(column, row) on both sides; for example,
            // ActionSelectionBoxDisplay must be at row 0, column 1.
            QVERIFY2(QPoint(column, row) == QPoint(expected.column, expected.row), expected.name);
        }
        const QString icon = QStringLiteral(":/%1.png").arg(expected.icon);
        // icon[0] is the terminating zero for an empty name, so entries such as
        // ButtonSelectionMenu skip the picture check.
        if (expected.icon[0])
            QVERIFY2(imageOf(button->icon(), icon) == imageOf(icon), expected.name);
        if (button->isCheckable()) {
            // Builds the checked picture's name: ":/tabGeometryOff.png" becomes
            // ":/tabGeometryOn.png". A name without "Off." is left unchanged, so the On state is
            // compared with the same picture.
            const QString on = QString(icon).replace(QLatin1String("Off."), QLatin1String("On."));
            QVERIFY2(imageOf(button->icon(), on, QIcon::On) == imageOf(on), expected.name);
        }
    }
}

// mode is the number passed to setMode, and signal is the normalised signature expected from the
// click. An empty signature means no Action signal may fire, as for ActionGroupMove in mode 2.
void TestConstruction::buttonsSendTheActionOfTheMode_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("add node") << "ActionAddNode" << 2 << QByteArray("ActionAddNode(GeometryGroupRef)");
    QTest::newRow("add point load") << "ActionAddPLoad" << 0 << QByteArray("ActionAddPointLoad(LoadingRef)");
    QTest::newRow("auto geometry") << "ActionSelectionAuto" << 0
                                   << QByteArray("ActionSelectNodesFromSelectedMembers()");
    QTest::newRow("delete loads") << "ActionSelectionDelete" << 1 << QByteArray("ActionDeleteSelectedLoads()");
    QTest::newRow("move in results") << "ActionGroupMove" << 2 << QByteArray();
    QTest::newRow("undo") << "ButtonUndo" << 0 << QByteArray("ActionUndo()");
}

// Every signal whose name begins with "Action" gets its own spy. After the click, exactly the
// expected signal, and no other, must have fired.
void TestConstruction::buttonsSendTheActionOfTheMode()
{
    QFETCH(QString, button);
    QFETCH(int, mode);
    QFETCH(QByteArray, signal);
    window->currentState()->setMode(mode);
    QList<QSharedPointer<QSignalSpy>> spies;
    // Starting at QMainWindow's method count skips the inherited methods, so only signals declared
    // below QMainWindow are spied on.
    for (int i = QMainWindow::staticMetaObject.methodCount(); i < window->metaObject()->methodCount(); ++i) {
        const QMetaMethod method = window->metaObject()->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name().startsWith("Action"))
            spies << QSharedPointer<QSignalSpy>(new QSignalSpy(window, ('2' + method.methodSignature()).constData()));
    }
    // Enabled whatever the mode and selection, to see where a click goes.
    for (QWidget* w = window->findChild<QToolButton*>(button); w != window.data(); w = w->parentWidget())
        w->setEnabled(true);
    // The click is delivered at once, so the spies already hold whatever it sent.
    window->findChild<QToolButton*>(button)->click();
    QList<QByteArray> fired;
    for (const auto& spy : spies)
        if (!spy->isEmpty())
            fired << spy->signal();
    // A click that sends two Action signals fails as well, because the list must hold the single
    // expected signature.
    QCOMPARE(fired, signal.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{signal});
}

// Each row's tag is the child's object name, which the test uses for the lookup; className is the
// class that child must have.
void TestConstruction::childWindowsStartHidden_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("type");
    for (const char* name : {"GroupAccessor", "LoadAxisPicker", "LoadCaseAccessor", "MemberAxisPicker",
                             "MemberPinPicker", "SupportPicker", "SectionAccessor", "ViewSelector", "ReportView"})
        QTest::newRow(name) << name << int(Qt::Tool);
    QTest::newRow("Utilities") << "UtilityWindow" << int(Qt::Tool);
    QTest::newRow("Calculator") << "Calculator" << int(Qt::Dialog);
    QTest::newRow("StructureView") << "StructureView" << int(Qt::Widget);
}

// Looks among direct children only. Every child but the embedded StructureView must start hidden
// as a separate window of the given type. None may delete itself on close, so closing one only
// hides it.
void TestConstruction::childWindowsStartHidden()
{
    QFETCH(QString, className);
    QFETCH(int, type);
    QWidget* child = window->findChild<QWidget*>(QTest::currentDataTag(), Qt::FindDirectChildrenOnly);
    QCOMPARE(QString(child->metaObject()->className()), className);
    QCOMPARE(int(child->windowType()), type);
    QCOMPARE(child->isHidden(), type != Qt::Widget);
    QVERIFY(!child->testAttribute(Qt::WA_DeleteOnClose));
}

// A picker's choice must be acted on only after the picker has closed.
void TestConstruction::pickerClosesBeforeItsChoiceIsActedOn()
{
    auto* picker = window->findChild<SupportPicker*>("SupportPicker");
    window->show();
    // Opens the node tool menu, from which the supports picker is reached.
    window->findChild<QToolButton*>("ButtonNodeMenu")->click();
    QToolButton* supports = window->findChild<QToolButton*>("ActionNodeSupports");
    // Enabled by hand, because an empty selection could leave it disabled.
    supports->setEnabled(true);
    supports->click();
    QVERIFY(picker->isVisible());
    // Opening the picker hides the tool menu it came from.
    QVERIFY(window->findChild<QWidget*>("ToolMenuNode")->isHidden());
    // Starts true, so the test also fails if ActionSetSupport is never sent.
    bool visibleWhenActed = true;
    connect(window, &MainWindow::ActionSetSupport, this, [&] { visibleWhenActed = picker->isVisible(); });
    // Emitted directly with a default SupportRef, standing for a choice made in the picker.
    emit picker->SupportChosen(SupportRef());
    QVERIFY(!visibleWhenActed);
}

// Loads a shipped example, so the selection box has items to catch once the window is exposed.
void TestConstruction::selectionBoxButtonsSelectAndClear()
{
    QVERIFY(window->openFile(QStringLiteral(":/example/05.KU.Space Frame.varok"), true));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, VARO_EXPOSE_TIMEOUT_MS));
    window->findChild<QToolButton*>("ActionSelectionBoxDisplay")->click();
    // The box is set on the state directly instead of being dragged with the mouse.
    window->currentState()->resizeSelectionBox(QRectF(0, 0, 1, 1));
    const QSharedPointer<SelectionModel> selection = window->documentModel()->selectionModel();
    window->findChild<QToolButton*>("ActionSelectionBoxSelect")->click();
    const int selected = selection->selection().size();
    QVERIFY(selected > 0);
    window->findChild<QToolButton*>("ActionSelectionBoxClear")->click();
    // Clearing must remove some of the items the box selected, though not necessarily all of them.
    QVERIFY(selection->selection().size() < selected);
}

// The tab of the state's mode is checked without the state hearing of it; a
// click reaches the state, and a change of the state checks its tab.
void TestConstruction::modeTabsFollowTheCurrentState()
{
    QSharedPointer<CurrentState> results(new CurrentState);
    results->setMode(CurrentState::Results);
    auto* other = new MainWindow(window->unitSystem(), results);
    // Watches the window's own state, which is a different object from results.
    QSignalSpy modes(other->currentState().data(), &CurrentState::ModeHasChanged);
    QVERIFY(other->findChild<QToolButton*>("TabResults")->isChecked());
    QVERIFY(other->currentState() != results);
    other->findChild<QToolButton*>("TabLoading")->click();
    QCOMPARE(other->currentState()->mode(), int(CurrentState::Loading));
    other->currentState()->setMode(CurrentState::Geometry);
    QVERIFY(other->findChild<QToolButton*>("TabGeometry")->isChecked());
    // Two changes, the click and setMode. Checking the Results tab while building the window sent
    // none.
    QCOMPARE(modes.size(), 2);
}

void TestConstruction::menusListTheirEntries()
{
    // Entries are compared in order, with "-" for each separator.
    QCOMPARE(entryTexts(menuTitled(window, "File")),
             QStringList({"New", "Open...", "-", "Duplicate window", "-", "Save", "Save As...", "-", "Reports...",
                          "-", "Unit system", "-", "Close"}));
    QCOMPARE(entryTexts(menuTitled(window, "Help")), QStringList({"Manual...", "About", "Examples", "Run demo"}));
    QCOMPARE(entryTexts(menuTitled(window, "Examples")),
             QStringList({"Beam", "Plane Portal", "Plane Grid 1", "Plane Grid 2", "Space Frame", "Space Portal",
                          "Concrete Frame", "Two-storey Frame", "Helical Stair 1", "Helical Stair 2"}));
    // The shipped start model has no edition field, so it is not listed.
    QCOMPARE(entryTexts(menuTitled(window, "Run demo")),
             QStringList({"(Guide) Tour", "(Guide) Reports", "Beam", "Space Frame", "Portal Frame", "Plane Grid",
                          "Plane Frame", "Partial Truss", "Helical Stair"}));
    // Of these five names, only the two shown survive; the names with a one-letter field, a
    // lower-case field, or no numbered fields are dropped.
    QCOMPARE(MainWindow::editionEntries({"03.KU.Plane Grid 1.varok", "04.K.Other.varok", "05.ku.Low.varok",
                                         "01.UK.Model1.(Guide) Tour", "Model1.varok"}),
             QStringList({"03.KU.Plane Grid 1.varok", "01.UK.Model1.(Guide) Tour"}));

    // Index 5 is "Save" in the list above: New, Open..., -, Duplicate window, -, Save.
    QAction* save = menuTitled(window, "File")->actions().at(5);
    // Save is enabled only while the structure undo stack holds an edit; undoing it turns Save off
    // again.
    window->documentModel()->structureUndoStack()->push(new QUndoCommand(QStringLiteral("edit")));
    QVERIFY(save->isEnabled());
    window->documentModel()->structureUndoStack()->undo();
    QVERIFY(!save->isEnabled());
    // Invoked by name through the meta-object, as a connected undo stack would invoke it.
    QMetaObject::invokeMethod(window, "CanUndoChanged", Q_ARG(bool, false));
    QVERIFY(!window->findChild<QToolButton*>("ButtonUndo")->isEnabled());
    // Index 8 is "Reports...", which opens the report window.
    menuTitled(window, "File")->actions().at(8)->trigger();
    QVERIFY(window->findChild<QWidget*>("ReportView")->isVisible());
    auto* slider = window->findChild<QSlider*>("SliderScale");
    // The scale slider's range is checked as the pair (minimum, maximum).
    QCOMPARE(QPoint(slider->minimum(), slider->maximum()), QPoint(0, 256));
}

void TestConstruction::unitSystemComesFromTheSettingsAndIsShared()
{
    // Written before the window is built, because the constructor reads both values.
    Application::_settings->setValue("UnitSystem", "Imperial (US)");
    Application::_settings->setValue("documentDirectory", folder->path());
    auto* own = new MainWindow;
    QCOMPARE(own->documentDirectory(), folder->path());
    QMenu* units = menuTitled(own, "Unit system");
    QCOMPARE(entryTexts(units, true), QStringList{"Imperial (US)"});

    QSignalSpy changes(own->unitSystem().data(), &UnitSystem::UnitSystemChanged);
    // Picks the second system. Every UnitSystemChanged that follows must carry index 1, however
    // many are sent.
    units->actions().at(1)->trigger();
    // The utility page's unit buttons echo the change once more, with the same index.
    QVERIFY(!changes.isEmpty());
    for (const QList<QVariant>& change : changes)
        QCOMPARE(change.first().toInt(), 1);
    QCOMPARE(entryTexts(units, true), QStringList{"Metric (EU)"});

    // A window built on another window's unit system uses that same object, so a choice made
    // through one shows in the other's menu: index 0 appears as "Metric (UK)".
    auto* shared = new MainWindow(own->unitSystem(), own->currentState());
    QCOMPARE(shared->unitSystem(), own->unitSystem());
    own->unitSystem()->setChosenSystem(0);
    QCOMPARE(entryTexts(menuTitled(shared, "Unit system"), true), QStringList{"Metric (UK)"});
}

// The version and address come from the network and must not become markup.
void TestConstruction::updateNoticeIsEscaped()
{
    // Both strings hold markup characters that must appear in the notice as text.
    window->indicateNewVersion(QStringLiteral("2.0<img src=x>"), QStringLiteral("https://a.example/\"><b>"));
    // Only the inserted values are escaped (<, > and " become entities), while the paragraphs and
    // the link around them remain markup.
    QCOMPARE(dialogs.texts(),
             QStringList{"<p>New version available: 2.0&lt;img src=x&gt;</p><p>Click <a href=\"https://a.example/"
                         "&quot;&gt;&lt;b&gt;\">here</a> to go to the download site.</p>"});
    // The box is shown as rich text, which is why the escaping is needed.
    QCOMPARE(dialogs.boxes.first().format, Qt::RichText);
}

// The 3D view draws with OpenGL, so the pictures are taken from the screen,
// each window opened by its button.
void TestConstruction::screenshot()
{
    QVERIFY(window->openFile(QStringLiteral(":/example/05.KU.Space Frame.varok"), true));
    // A fixed size makes the pictures of successive runs comparable.
    window->resize(1024, 640);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, VARO_EXPOSE_TIMEOUT_MS));
    // Each name is both the object name of the window to photograph and the base name of its
    // picture file.
    for (const char* name : {"MainWindow", "Utilities", "ViewSelector"}) {
        QWidget* shown = window;
        // Wrapped in QByteArray so the text is compared, not the pointers.
        if (name != QByteArray("MainWindow")) {
            // The utility window opens from TabUtilities and the view selector from
            // ButtonViewSelector.
            window->findChild<QToolButton*>(name == QByteArray("Utilities") ? "TabUtilities" : "ButtonViewSelector")
                ->click();
            shown = window->findChild<QWidget*>(name);
            QVERIFY(QTest::qWaitForWindowExposed(shown, VARO_EXPOSE_TIMEOUT_MS));
        }
        // Gives the window time to paint before the grab.
        QTest::qWait(300);
        const QPixmap picture = window->screen()->grabWindow(shown->winId());
        const QString file = QStringLiteral("%1.png").arg(name);
        // Saved in the test's temporary folder and also handed to keepForReview.
        QVERIFY(picture.save(folder->filePath(file)));
        keepForReview(picture, file);
        // Tool windows are closed so they do not appear in the next picture.
        if (shown != window)
            shown->close();
    }
}

VARO_TEST_MAIN(TestConstruction)
#include "tst_construction.moc"
