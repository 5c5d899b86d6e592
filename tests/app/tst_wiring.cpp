#include "AnalysisDisposal.h"
#include "AnalysisInstallation.h"
#include "AnalysisModel.h"
#include "AnalysisOutput.h"
#include "AnalysisLoadCase.h"
#include "AnalysisResultCase.h"
#include "AnalysisTesting.h"
#include "Calculator.h"
#include "CloseTesting.h"
#include "Combination.h"
#include "ConfirmButtonDelegate.h"
#include "CpuTimeTesting.h"
#include "CrossSection.h"
#include "CurrentState.h"
#include "DocumentModel.h"
#include "DocumentXml.h"
#include "EditingActions.h"
#include "EditorPage.h"
#include "GravityCase.h"
#include "Libraries.h"
#include "Load.h"
#include "LoadAxis.h"
#include "LoadAxisLibrary.h"
#include "LoadCaseLibrary.h"
#include "MaterialLibrary.h"
#include "Loading.h"
#include "LoadCaseAccessor.h"
#include "MainWindow.h"
#include "Member.h"
#include "MemberPin.h"
#include "MemberPinPicker.h"
#include "ModelResources.h"
#include "NativeContainer.h"
#include "Node.h"
#include "PaintHelpers.h"
#include "PickerCell.h"
#include "PointLoad.h"
#include "PortalWindowTesting.h"
#include "PushConfirmButton.h"
#include "Report.h"
#include "ReportLayout.h"
#include "ReportPainter.h"
#include "ReportView.h"
#include "SectionAccessor.h"
#include "SectionLibrary.h"
#include "SectionSizePicker.h"
#include "SelectionModel.h"
#include "Startup.h"
#include "StructureModel.h"
#include "Support.h"
#include "SupportPicker.h"
#include "SwayCase.h"
#include "TextExcerpt.h"
#include "Titles.h"
#include "TreeNode.h"
#include "TitlesView.h"
#include "TrapezoidLoad.h"
#include "UnitSystem.h"
#include "UtilityView.h"
#include "UtilityWindow.h"
#include "TestMain.h"
#include "reports/ReportTesting.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include <atomic>

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// A report of one chapter on what the window shows, laid out.
ReportLayoutRef oneChapterReport(MainWindow* window, const QString& chapter)
{
    const ReportRef report(VaroObject::make<Report>());
    report->rootBlock()->insertItem(Report::ReportItemRef(new Report::ReportItem(chapter)), {});
    const ReportLayoutRef layout(
        new ReportLayout(window->documentModel(), window->currentState(), window->viewPoint(), report));
    layout->layoutPages();
    return layout;
}

// Holds an analysis at its first stop check in one phase until the test
// opens it. A close that waited for the analysis would never come back, so
// the gate gives up after a while and says so.
class PhaseGate
{
public:
    void arm(AnalysisModel::Phase held)
    {
        QMutexLocker locker(&mutex);
        phase = held;
        reached = opened = gaveUp = false;
        checksAfter = 0;
        holder = nullptr;
    }
    void open()
    {
        QMutexLocker locker(&mutex);
        opened = true;
        wake.wakeAll();
    }
    bool isHolding() const
    {
        QMutexLocker locker(&mutex);
        return reached && !opened && !gaveUp;
    }
    int checksAfterOpening() const
    {
        QMutexLocker locker(&mutex);
        return checksAfter;
    }
    // The analysis held: its own thread.
    QThread* held() const
    {
        QMutexLocker locker(&mutex);
        return holder;
    }
    void check(AnalysisModel::Phase at)
    {
        QMutexLocker locker(&mutex);
        if (at != phase)
            return;
        if (reached) {
            ++checksAfter;
            return;
        }
        reached = true;
        holder = QThread::currentThread();
        // Every way out of a test opens the gate; the give-up only keeps a
        // test that dies holding it from hanging its run, so it waits as long
        // as CTest lets a test run: the test's own steps, slow on a loaded
        // machine, must never find the gate gone.
        while (!opened && !gaveUp)
            gaveUp = !wake.wait(&mutex, 600000);
    }

private:
    mutable QMutex mutex;
    QWaitCondition wake;
    AnalysisModel::Phase phase = AnalysisModel::Watch;
    bool reached = false, opened = false, gaveUp = false;
    int checksAfter = 0;
    QThread* holder = nullptr;
};

PhaseGate& phaseGate()
{
    static PhaseGate gate;
    return gate;
}

// The user guide as the program finds it, white space simplified.
QString guideText()
{
    QFile file(QStringLiteral(VARO_PROGRAM_FOLDER "/help/Help_Homepage.html"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).simplified() : QString();
}

// The section of the guide under the heading with the id, up to the next chapter.
QString guideSection(const QString& id)
{
    const QString guide = guideText();
    const int from = guide.indexOf("id=\"" + id + '"');
    return from < 0 ? QString() : guide.mid(from, guide.indexOf("<h2", from) - from);
}

// Fails unless the text tells each fact word for word.
#define VERIFY_TELLS(text, ...)                                                                                        \
    for (const QString& fact : QStringList{__VA_ARGS__})                                                               \
    QVERIFY2((text).contains(fact), qPrintable(fact))

// The list item of the guide that holds the text, searched from the index on.
QString guideItemWith(const QString& guide, const QString& text, int from = 0)
{
    const int at = guide.indexOf(text, from);
    if (at < 0)
        return QString();
    const int start = guide.lastIndexOf("<li>", at);
    return guide.mid(start, guide.indexOf("</li>", at) - start);
}

// The entry of a library's top level with the name.
template <class Library>
auto entryNamed(const Library& library, const QString& name) -> decltype(library.valuesOf(library.root()).value(0))
{
    for (const auto& entry : library.valuesOf(library.root()))
        if (entry->name() == name)
            return entry;
    return {};
}

// The numbers of each row of a table of a member's results, as printed.
QList<QList<double>> tableRows(const QString& html)
{
    static const QRegularExpression row(QStringLiteral("<tr><td align=\"right\">\\w </td>(.*?)</tr>"));
    static const QRegularExpression cell(QStringLiteral("<td align=\"right\"> ([-\\d.]+),?</td>"));
    QList<QList<double>> rows;
    for (QRegularExpressionMatchIterator r = row.globalMatch(html); r.hasNext();) {
        rows.append(QList<double>());
        for (QRegularExpressionMatchIterator c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
            rows.last() << c.next().captured(1).toDouble();
    }
    return rows;
}

// The text of a printed report of one chapter on what the window shows.
QString printedChapter(MainWindow* window, const QString& chapter, const QString& pdf)
{
    const ReportLayoutRef layout = oneChapterReport(window, chapter);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFileName(pdf);
    if (!window->findChild<ReportView*>("ReportView")->print(&printer, layout))
        return QString();
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, "-"});
}

// The Beam example in a window of its own, which the fixture closes.
MainWindow* beamExample()
{
    auto* beam = new MainWindow;
    return beam->openFile(QStringLiteral(":/example/01.KU.Beam.varok"), true) ? beam : nullptr;
}

// The selection as a user's clicks leave it, the window following.
void selectIn(MainWindow* window, const QList<VaroObjectRef>& objects)
{
    EditingActions* actions = EditingActions::of(window->documentModel().data());
    actions->actionClearAllSelection();
    actions->actionSelectObjects(objects);
    window->updateGUIForCurrentStateAndSelection();
}

// Gives the load this value at each of its ends, and this place along its
// member, as the calculator's answers do.
void setLoad(MainWindow* window, const LoadRef& load, double value, double position = -1.0)
{
    EditingActions* actions = EditingActions::of(window->documentModel().data());
    selectIn(window, {load});
    CalculatorReference reference;
    reference.insert(QStringLiteral("masterLoad"), QVariant::fromValue(load));
    for (int index = 0; index < load->positionedForces().size(); ++index) {
        reference.insert(QStringLiteral("index"), index);
        actions->actionSetLoadForceAtIndex(Vector4(value, 0, 0, 0), reference);
    }
    reference.insert(QStringLiteral("index"), 0);
    if (position >= 0.0)
        actions->actionSetLoadPositionAtIndex(Vector4(position, 0, 0, 0), reference);
}

// The Beam example shown in Metric (UK) in Loading mode, without its loads,
// seen askew so that no load's handle lies along the line of sight.
MainWindow* unloadedBeamExample()
{
    MainWindow* beam = beamExample();
    if (!beam)
        return nullptr;
    beam->unitSystem()->setChosenSystem(QStringLiteral("Metric (UK)"));
    beam->show();
    if (!QTest::qWaitForWindowExposed(beam, VARO_EXPOSE_TIMEOUT_MS))
        return nullptr;
    const QSharedPointer<DocumentModel> document = beam->documentModel();
    const QList<LoadRef> beamLoads = document->structureModel()->loads();
    selectIn(beam, QList<VaroObjectRef>(beamLoads.begin(), beamLoads.end()));
    EditingActions::of(document.data())->actionDeleteSelectedLoads();
    beam->viewPoint()->setFocalPoint(Vector3(3, 0, 0));
    beam->viewPoint()->setAzimuth(0.6);
    beam->viewPoint()->setElevation(0.4);
    beam->viewPoint()->setDistance(20);
    beam->findChild<QToolButton*>("TabLoading")->click();
    return beam;
}

// The unloaded Beam example with the parts of it that a test of its loads
// works with: its one member and its loading.
struct UnloadedBeam
{
    MainWindow* window = unloadedBeamExample();
    QSharedPointer<DocumentModel> document = window ? window->documentModel() : QSharedPointer<DocumentModel>();
    StructureModel* structure = document ? document->structureModel().data() : nullptr;
    EditingActions* actions = document ? EditingActions::of(document.data()) : nullptr;
    LoadingRef loading =
        document ? document->libraries()->loadCaseLibrary()->loadings().value(0).dynamicCast<Loading>() : LoadingRef();
    MemberRef member = structure ? structure->members().value(0) : MemberRef();
};

// Results of the model as it stands, not of one before the last edit; null
// when its analysis stops.
QSharedPointer<AnalysisOutput> resultsOfNow(const DocumentModel& document)
{
    const auto* analysis = qobject_cast<const AnalysisModel*>(document.analysisModel().data());
    const std::array<int, 3> sums = sumsOf(*document.analysisDocument());
    AnalysisModel::Published now{};
    return analysis && QTest::qWaitFor([&] { return isResultOf(now = analysis->published(), sums); }, 30000)
               ? now.output
               : nullptr;
}

// A new node at the offset from another, left selected.
NodeRef addNodeFrom(MainWindow* window, const NodeRef& from, const Vector3& offset)
{
    EditingActions* actions = EditingActions::of(window->documentModel().data());
    selectIn(window, {from});
    actions->actionAddNode(from->group());
    actions->actionMoveSelectedNodesBy(Vector4(offset.x(), offset.y(), offset.z(), 0), {});
    return window->documentModel()->selectionModel()->lastSelectedNode();
}

// Every member, as objects to select.
QList<VaroObjectRef> membersOf(const StructureModel& structure)
{
    const QList<MemberRef> members = structure.members();
    return QList<VaroObjectRef>(members.begin(), members.end());
}

// The member between two nodes, either way round.
MemberRef memberBetween(const StructureModel& structure, const NodeRef& a, const NodeRef& b)
{
    for (const MemberRef& m : structure.members())
        if ((m->nodeA() == a && m->nodeB() == b) || (m->nodeA() == b && m->nodeB() == a))
            return m;
    return {};
}

// The bending moment of member forces (N, Vy, Vz, T, My, Mz).
double bendingOf(const Vector6& forces)
{
    return std::hypot(forces[4], forces[5]);
}

// The resultant of a case's support reactions about the origin: the force,
// then the moment.
std::pair<Vector3, Vector3> reactionResultant(const AnalysisResultCase& results)
{
    Vector3 force, moment;
    for (auto r = results.nodeReactions.begin(); r != results.nodeReactions.end(); ++r) {
        const Vector3 F(r.value()[0], r.value()[1], r.value()[2]);
        force += F;
        moment += r.key()->position().cross(F) + Vector3(r.value()[3], r.value()[4], r.value()[5]);
    }
    return {force, moment};
}

} // namespace

class TestWiring : public QObject, public PortalWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closingAsksOnlyInTheLastWindow();
    void editsOnOpenPagesAreSavedOrAskedAbout_data();
    void editsOnOpenPagesAreSavedOrAskedAbout();
    void closingWaitsForTheReportExport();
    void returnAnswersOnlyAQuestionWithADefault_data();
    void returnAnswersOnlyAQuestionWithADefault();
    void remainingWindowsLetTheirDocumentGo();
    void titleAndEscape();
    void resultsTabShowsTheAnalysisState();
    void commandsFollowModeAndSelection_data();
    void commandsFollowModeAndSelection();
    void supportPickerHighlightsASharedRestraint();
    void memberPinPickerHighlightsThePinOfTheSelectedEnds();
    void calculatorRequests();
    void enumerateObjectsInHTML();
    void documentMessagesAreShown();
    void examplesAndHelp();
    void guideTellsWhatPinningNeeds();
    void guideTellsHowImperialReactionsRead();
    void guideBuildsAPinJointedTruss();
    void guidePinsInALineStopAsItSays_data();
    void guidePinsInALineStopAsItSays();
    void guideTellsWhatHoldsABeamFromSpinning();
    void guideTellsWhatHoldsAFrameFromTurning_data();
    void guideTellsWhatHoldsAFrameFromTurning();
    void guideTrussStopsWhenItsRigidEndsRunOneWay();
    void guideTellsTheSignsOfLoads_data();
    void guideTellsTheSignsOfLoads();
    void guideTellsHowADistributedLoadIsTypedAndHowReportsNumber();
    void guideTellsWhichWayASwayCasePushes_data();
    void guideTellsWhichWayASwayCasePushes();
    void guideTellsHowTheCalculatorTakesAValue_data();
    void guideTellsHowTheCalculatorTakesAValue();
    void guideTellsWhichWayAMemberFaces_data();
    void guideTellsWhichWayAMemberFaces();
    void guideTellsHowAmericanSectionsAreNamed();
    void guideTellsWhichButtonsAskForASecondClick();
    void guideTellsWhereAValueTypedForSeveralLoadsGoes();
    void guideTellsHowResultTablesReadAtAPointLoad_data();
    void guideTellsHowResultTablesReadAtAPointLoad();
    void loadAddedThroughTheToolMenuIsAnalysedAndSaved();
    void loadsTypedReadBackAsTyped_data();
    void loadsTypedReadBackAsTyped();
    void whatAnAnalysisLeavesIsFreedOffTheGuiThread_data();
    void whatAnAnalysisLeavesIsFreedOffTheGuiThread();
    void aClosedModelGoesASliceBetweenEvents_data();
    void aClosedModelGoesASliceBetweenEvents();
    void aModelObjectGoesInTheGuiThreadWhoeverHoldsItLast_data();
    void aModelObjectGoesInTheGuiThreadWhoeverHoldsItLast();
    void closingWhileAPhaseIsHeld_data();
    void closingWhileAPhaseIsHeld();
    void closingOneOfTwoWindowsWhileAPhaseIsHeld_data();
    void closingOneOfTwoWindowsWhileAPhaseIsHeld();
    void closingOrQuittingDuringALongAnalysis_data();
    void closingOrQuittingDuringALongAnalysis();

private:
    // A shown window on a new file of linked combinations (see
    // writeLinkedCombinations), opened once the portal's analysis has done
    // and the gate is armed for the phase; null when it did not open.
    MainWindow* openForTheGate(const QString& name, AnalysisModel::Phase phase, int links, int pieces);
};

void TestWiring::initTestCase()
{
    initialiseProgram();
    // Set before any analysis runs; shut only while a test arms it.
    AnalysisModel::_atStopCheck = [](AnalysisModel::Phase phase) { phaseGate().check(phase); };
}

void TestWiring::init()
{
    openPortalWindow();
}

void TestWiring::cleanup()
{
    closePortalWindows();
}

void TestWiring::closingAsksOnlyInTheLastWindow()
{
    const QSharedPointer<DocumentModel> document = window->documentModel();
    QPointer<MainWindow> second = window->duplicateWindow();
    QCOMPARE(second->documentModel(), document);
    QCOMPARE(second->unitSystem(), window->unitSystem());
    QCOMPARE(MainWindow::openDocumentCount(document.data()), 2);
    select({"n1"});
    QVERIFY(second->close());
    QVERIFY(dialogs.boxes.isEmpty());
    QCOMPARE(MainWindow::openDocumentCount(document.data()), 1);
    Application::_settings->remove("UnitSystem");

    dialogs.answer = QMessageBox::Cancel;
    QVERIFY(!window->close());
    QCOMPARE(dialogs.texts(), QStringList("This model has been modified.\nDo you want to save your changes?"));
    QCOMPARE(dialogs.boxes[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(dialogs.boxes[0].defaultButton, QMessageBox::NoButton);
    QCOMPARE(window->documentModel(), document);
    QVERIFY(!Application::_settings->contains("UnitSystem"));

    dialogs.answer = QMessageBox::Save;
    dialogs.fileAnswers << folder->filePath("saved.varou");
    window->unitSystem()->setChosenSystem(2);
    QVERIFY(window->close());
    QVERIFY(QFileInfo::exists(folder->filePath("saved.varou")));
    QCOMPARE(MainWindow::openDocumentCount(document.data()), 0);
    QCOMPARE(Application::_settings->value("UnitSystem").toString(), QStringLiteral("Imperial (US)"));
    QTRY_VERIFY(!window);
    QCOMPARE(Application::_settings->value("documentDirectory").toString(), folder->path());
}

void TestWiring::editsOnOpenPagesAreSavedOrAskedAbout_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("inSecondWindow");
    QTest::addColumn<bool>("mended"); // a text of 300 letters, else a short one typed over
    QTest::newRow("Save As, titles") << "save as" << "titles" << false << false;
    QTest::newRow("Save, loading of a second window") << "save" << "loading" << true << false;
    QTest::newRow("close, titles") << "close" << "titles" << false << false;
    QTest::newRow("close, loading of a second window") << "close" << "loading" << true << false;
    QTest::newRow("New, loading") << "new" << "loading" << false << false;
    QTest::newRow("Open, titles") << "open" << "titles" << false << false;
    QTest::newRow("File menu, titles") << "menu" << "titles" << false << false;
    QTest::newRow("undo after Save As, titles") << "undo" << "titles" << false << false;
    QTest::newRow("undo after Save As, loading") << "undo" << "loading" << false << false;
    QTest::newRow("mode switch, loading") << "mode" << "loading" << false << false;
    QTest::newRow("Save As, title of 300 letters mended") << "save as" << "titles" << false << true;
    QTest::newRow("Save, loading of 300 letters mended") << "save" << "loading" << false << true;
}

// Typed into a page that was never left, the text reaches the file or the
// save question, as one step that undo takes back, and the page stays. A
// text that the page shows cut is mended whole.
void TestWiring::editsOnOpenPagesAreSavedOrAskedAbout()
{
    QFETCH(QString, command);
    QFETCH(QString, page);
    QFETCH(bool, inSecondWindow);
    QFETCH(bool, mended);
    const QSharedPointer<DocumentModel> document = window->documentModel();
    const auto edited = [&page](const QSharedPointer<DocumentModel>& model) {
        return page == "titles" ? model->titles()->title(0, 0) : model->loadCases().value(0)->name();
    };
    const QString given = QStringLiteral("Wind-on-the-north-face;").repeated(14).left(300);
    if (mended)
        page == "titles" ? document->titles()->setTitle(0, 0, given) : document->loadCases().value(0)->setName(given);
    MainWindow* editing = inSecondWindow ? window->duplicateWindow() : window.data();
    QLineEdit* field = pageField(openPage(editing, page));
    const QString before = edited(document);
    const int steps = document->structureUndoStack()->index();
    QString typed = QStringLiteral("Typed");
    if (mended) {
        // Shown cut until the user reaches into it, whether the window system
        // gave it the focus or not; then whole, and mended at its start.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        QVERIFY(field->text() == excerpt(given) && field->text() != given);
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(field->text(), given);
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QStringLiteral("T"));
        typed = 'T' + given.mid(1);
    } else {
        field->selectAll();
        QTest::keyClicks(field, typed);
    }
    QVERIFY(!window->isWindowModified());

    const QString saved = folder->filePath("typed.varou");
    dialogs.answer = QMessageBox::Cancel;
    dialogs.fileAnswers << saved;
    if (command.startsWith("save")) {
        QVERIFY(command == "save" ? window->saveFile() : window->saveFileAs(saved));
        QVERIFY(!window->isWindowModified());
        QCOMPARE(readCopy(saved, edited), typed);
    } else if (command == "menu") {
        QMenu* file = window->menuBar()->actions().value(0)->menu();
        QAction* save = file->actions().value(5);
        QVERIFY(save->text() == "Save" && !save->isEnabled());
        file->popup(QPoint());
        QVERIFY(save->isEnabled());
        file->hide();
    } else if (command == "mode") {
        // The mode hides the library windows, pages and all.
        const bool geometry = window->currentState()->mode() == CurrentState::Geometry;
        window->findChild<QToolButton*>(geometry ? "TabLoading" : "TabGeometry")->click();
        QVERIFY(window->isWindowModified());
    } else if (command == "undo") {
        // Undone with the page open: the page shows it, and neither the File
        // menu nor Save hands the page on, so the undo is saved and Redo kept.
        QVERIFY(window->saveFileAs(saved));
        document->structureUndoStack()->undo();
        QTRY_COMPARE(field->text(), before);
        window->menuBar()->actions().value(0)->menu()->popup(QPoint());
        window->menuBar()->actions().value(0)->menu()->hide();
        QVERIFY(window->saveFile());
        QCOMPARE(readCopy(saved, edited), before);
        document->structureUndoStack()->redo();
    } else {
        // Not the last window: closing it hands its page on and asks nothing,
        // and the window keeps no page on the model it let go.
        if (inSecondWindow) {
            QVERIFY(editing->close() && dialogs.boxes.isEmpty());
            QVERIFY(!field->isVisibleTo(editing));
            field = nullptr;
        }
        QVERIFY(command == "close" ? !window->close()
                : command == "new" ? !window->newFile()
                                   : !window->openFile(":/example/02.KU.Plane Portal.varok"));
        QCOMPARE(dialogs.texts(), QStringList("This model has been modified.\nDo you want to save your changes?"));
    }
    QVERIFY(!field || field->isVisibleTo(field->window()));
    QCOMPARE(edited(document), typed);
    QCOMPARE(document->structureUndoStack()->index(), steps + 1);
    document->structureUndoStack()->undo();
    QCOMPARE(edited(document), before);
}

// A close that comes while the report is exported, from a program rather
// than the user, whom the export's progress box keeps from the window, waits
// for the export; another window on the model is held with a note of it.
void TestWiring::closingWaitsForTheReportExport()
{
    const QPointer<MainWindow> other = window->duplicateWindow();
    const ReportLayoutRef layout = oneChapterReport(window, Report::ChapterNodeInput);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFileName(folder->filePath("report.pdf"));
    bool closed = true;
    // Dropped, were it still to come, when a failed check returns.
    const QObject during;
    QTimer::singleShot(0, &during, [&] {
        const auto* note = other->findChild<QProgressDialog*>();
        closed = window->close() || other->close() || !note || !note->isVisible();
    });
    QVERIFY(window->findChild<ReportView*>("ReportView")->print(&printer, layout));
    QVERIFY(!closed && !other->findChild<QProgressDialog*>());
    QVERIFY(other->close() && window->close());
}

void TestWiring::returnAnswersOnlyAQuestionWithADefault_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("pressed");
    // The save question has no default, so that no key pressed out of habit saves or discards.
    QTest::newRow("save question") << int(QMessageBox::NoButton) << int(QMessageBox::NoButton);
    QTest::newRow("a default of Discard") << int(QMessageBox::Discard) << int(QMessageBox::Discard);
}

// The platform's box, shown without its modal loop, with the key sent where the user's would go.
void TestWiring::returnAnswersOnlyAQuestionWithADefault()
{
    QFETCH(int, defaultButton);
    QFETCH(int, pressed);
    UserDialogs::install(nullptr);
    const QScopedPointer<QMessageBox> box(UserDialogs::createMessageBox(
        window, QMessageBox::Warning, "This model has been modified.\nDo you want to save your changes?",
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::StandardButton(defaultButton)));
    box->show();
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(box.data(), VARO_EXPOSE_TIMEOUT_MS));
    const auto keyToBox = [&box](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box.data(), key);
    };
    keyToBox(Qt::Key_Return);
    QCOMPARE(box->standardButton(box->clickedButton()), QMessageBox::StandardButton(pressed));
    if (pressed == QMessageBox::NoButton) {
        QVERIFY(box->isVisible());
        keyToBox(Qt::Key_Escape);
        QCOMPARE(box->standardButton(box->clickedButton()), QMessageBox::Cancel);
    }
}

// The program deletes the windows still open when its event loop ends.
void TestWiring::remainingWindowsLetTheirDocumentGo()
{
    const QWeakPointer<DocumentModel> document = window->documentModel();
    select({"n0"});
    window->duplicateWindow();
    closeRemainingMainWindows();
    QVERIFY(dialogs.boxes.isEmpty());
    QCOMPARE(MainWindow::openDocumentCount(document.toStrongRef().data()), 0);
    QVERIFY(!document);
}

void TestWiring::titleAndEscape()
{
    QMetaObject::invokeMethod(window, "setFileName", Q_ARG(QString, folder->filePath("frame.varou")));
    QCOMPARE(window->windowTitle(), QStringLiteral("frame.varou [*] - VARO Ulmar"));
    QCOMPARE(window->duplicateWindow()->windowTitle(), window->windowTitle());
    QMetaObject::invokeMethod(window, "setFileName", Q_ARG(QString, QString()));
    QCOMPARE(window->windowTitle(), QStringLiteral("Untitled [*] - VARO Ulmar"));
    QCOMPARE(window->documentDirectory(), folder->path());

    select({"n0", "m1"});
    QSignalSpy clears(window.data(), &MainWindow::ActionClearSelection);
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QCOMPARE(clears.count(), 1);
    QVERIFY(window->documentModel()->selectionModel()->selection().isEmpty());
}

void TestWiring::resultsTabShowsTheAnalysisState()
{
    DocumentModel::setAnalysisFactory(DocumentModel::AnalysisFactory());
    const QSharedPointer<DocumentModel> offLine(new DocumentModel(window->unitSystem()));
    installAnalysis();
    QVERIFY(window->clearCurrentDocumentModel(false));
    window->setDocumentModel(offLine);
    offLine->lowerBusyCount();
    window->setBadgeTabResults();
    const QPixmap tab(":/tabResultsOff.png");
    QCOMPARE(window->findChild<QToolButton*>("TabResults")->icon().pixmap(tab.size()).toImage(),
             blendPixmaps(tab, QPixmap(":/badgeOffLine.png")).toImage());
}

void TestWiring::commandsFollowModeAndSelection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("enabled");
    const QString geometry = "ButtonSelectionMenu ButtonNodeMenu ButtonMemberMenu ";
    const QString member = "ActionMemberAxes ActionMemberPins ActionSplitMembers ActionPolariseMembers "
                           "ActionAddPLoad ActionAddMLoad ActionAddTLoad ";
    const QString kept = "ActionSelectionDelete ActionGroupMove ActionSelectionClear ";
    QTest::newRow("geometry, nothing") << 0 << QStringList() << geometry;
    QTest::newRow("geometry, a node")
        << 0 << QStringList{"n1"} << geometry + kept + "ActionNodeSupports ActionSelectionCopy";
    QTest::newRow("geometry, two nodes and a member")
        << 0 << QStringList{"n0", "n1", "m0"}
        << geometry + kept + member
               + "ActionNodeSupports ActionSelectionCopy ActionNodeFlip ActionNodeRotate ActionAddMembers "
                 "ActionSelectionAuto";
    QTest::newRow("loading, a member") << 1 << QStringList{"m0"}
                                       << "ButtonSelectionMenu ButtonLoadMenu ActionSelectionClear " + member;
    QTest::newRow("loading, a load")
        << 1 << QStringList{"l0"} << "ButtonSelectionMenu ButtonLoadMenu ActionLoadAxis ActionSelectionAuto " + kept;
    // The box is shown in this row only.
    QTest::newRow("results, a node and a member")
        << 2 << QStringList{"n1", "m0"}
        << "ButtonResultMenu ActionNodeSupports ActionNodeFlip ActionNodeRotate ActionSelectionBoxClear "
           "ActionSelectionBoxSelect ActionSelectionClear "
               + member;
}

void TestWiring::commandsFollowModeAndSelection()
{
    QFETCH(int, mode);
    QFETCH(QStringList, selection);
    QFETCH(QString, enabled);
    window->currentState()->setMode(mode);
    if (mode == CurrentState::Results)
        window->currentState()->toggleDisplayOfSelectionBox();
    select(selection);
    // Every button the decision covers; a disabled tool bar disables its buttons too, so each one's own flag.
    const QRegularExpression decided("^(Action|Button\\w+Menu$)(?!AddNode|SelectionBoxDisplay|SectionLibrary)");
    QStringList found;
    for (QToolButton* button : window->findChildren<QToolButton*>(decided))
        if (!button->testAttribute(Qt::WA_ForceDisabled))
            found << button->objectName();
    QStringList expected = enabled.split(' ', Qt::SkipEmptyParts);
    expected.sort();
    found.sort();
    QCOMPARE(found.join(' '), expected.join(' '));

    QMap<QString, QToolBar*> bars;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        bars.insert(bar->windowTitle(), bar);
    QCOMPARE(bars["Control"]->isEnabled(), mode != CurrentState::Results);
    QTRY_COMPARE(bars["Cases"]->isVisible(), mode != CurrentState::Geometry);
    QTRY_COMPARE(bars["Groups"]->isVisible(), mode == CurrentState::Geometry);
}

void TestWiring::supportPickerHighlightsASharedRestraint()
{
    auto* picker = window->findChild<SupportPicker*>("SupportPicker");
    picker->show();
    select({"n0", "n4"});
    window->updateNodePickers();
    QCOMPARE(picker->currentLibraryItem()->value()->name(), QStringLiteral("Fixed, free to rotate about Z"));
    select({"n1", "n4"});
    window->updateNodePickers();
    QVERIFY(!picker->currentLibraryItem());
    select({});
    window->updateNodePickers();
    QVERIFY(picker->isHidden());
}

void TestWiring::memberPinPickerHighlightsThePinOfTheSelectedEnds()
{
    auto* picker = window->findChild<MemberPinPicker*>("MemberPinPicker");
    picker->show();
    const MemberRef member = window->documentModel()->structureModel()->members().first();
    EditingActions* actions = EditingActions::of(window->documentModel().data());
    const auto selectMemberAnd = [&](const QList<VaroObjectRef>& nodes) {
        actions->actionClearAllSelection();
        actions->actionSelectObjects(QList<VaroObjectRef>{member} + nodes);
        window->updateMemberPickers();
        return picker->currentLibraryItem() ? picker->currentLibraryItem()->value()->name() : QString();
    };
    member->setEndConditions(qMakePair(Dof(Dof::Pinned), Dof(Dof::All)));
    QCOMPARE(selectMemberAnd({member->nodeA()}), QStringLiteral("Pinned"));
    QCOMPARE(selectMemberAnd({member->nodeB()}), QStringLiteral("Rigid"));
    // Without a node every end counts, and these two differ.
    QCOMPARE(selectMemberAnd({}), QString());
}

void TestWiring::calculatorRequests()
{
    auto* calculator = window->findChild<Calculator*>("Calculator");
    // No window is active under the test, which leaves the calculator disabled;
    // and a request cuts every earlier connection, a spy's too.
    const auto enter = [calculator](const char* digits) {
        QSignalSpy answers(calculator, &Calculator::CalculationFinished);
        calculator->setEnabled(true);
        QTest::keyClick(calculator, Qt::Key_Delete);
        QTest::keyClicks(calculator, digits);
        QTest::keyClick(calculator, Qt::Key_Return);
        const Vector4 v = answers.isEmpty() ? Vector4(-1, -1, -1, -1) : answers[0][0].value<Vector4>();
        return QVector<double>{v.x(), v.y(), v.z(), v.w()};
    };
    const QSharedPointer<DocumentModel> document = window->documentModel();
    select({"n1"});
    window->actionCopySelection();
    QCOMPARE(enter("3"), QVector<double>({3, 0, 0, 0}));
    QCOMPARE(document->structureUndoStack()->text(document->structureUndoStack()->index() - 1),
             QStringLiteral("Copy selection"));

    // Only the rotation, asked for second, hears the answer.
    select({"n2", "m0"});
    const int nodes = document->structureModel()->nodes().size();
    const Vector3 before = document->structureModel()->nodes()[2]->position();
    window->actionCopySelection();
    window->actionRotate();
    const QVector<double> angle = enter("90");
    QVERIFY(qAbs(angle[0] - M_PI / 2) < 1e-12);
    QCOMPARE(angle.mid(1), QVector<double>({0, 0, 0}));
    QVERIFY(document->structureModel()->nodes().size() == nodes && !(document->structureModel()->nodes()[2]->position() == before));

    CalculatorReference reference;
    reference.insert("cancelOnDeselect", QVariant::fromValue(objects({"m0"})[0]));
    window->openCalculator(2.0, UnitSystem::Unitless, Matrix4x4::zeroed(), reference, calculator, SLOT(hide()));
    select({"m0", "n1"});
    QVERIFY(calculator->isVisible());
    select({"n1"});
    QVERIFY(calculator->isHidden());
    QVERIFY(calculator->currentReference().isEmpty());
}

void TestWiring::enumerateObjectsInHTML()
{
    QCOMPARE(MainWindow::enumerateObjectsInHTML(objects({"m0", "n1", "m1", "m2"})),
             "<ul><li>1 node</li><li>3 members</li></ul>");
    QCOMPARE(MainWindow::enumerateObjectsInHTML(objects({"l0", "s", "l1"})), "<ul><li>2 loads</li><li>1 other item</li></ul>");
    QCOMPARE(MainWindow::enumerateObjectsInHTML({}), QString());
}

void TestWiring::documentMessagesAreShown()
{
    const QSharedPointer<DocumentModel> document = window->documentModel();
    QSignalSpy selects(window.data(), &MainWindow::ActionSelectObjects);
    dialogs.answer = QMessageBox::No;
    emit document->AutoSelectionNeeded(objects({"n1", "n2"}));
    dialogs.answer = QMessageBox::Yes;
    emit document->AutoSelectionNeeded(objects({"n1", "n2"}));
    QCOMPARE(selects.count(), 1);
    QCOMPARE(dialogs.boxes[1].text, "<p>Additional items need to be selected before the operation can be performed:</p>"
                                    "<ul><li>2 nodes</li></ul><p>Do you wish for them to be automatically added to "
                                    "the selection?</p>");
    QCOMPARE(dialogs.boxes[1].defaultButton, QMessageBox::No);

    // A warning waits until the refusing action has returned.
    dialogs.boxes.clear();
    emit document->WarningMessage("refused");
    QVERIFY(dialogs.boxes.isEmpty());
    QTRY_COMPARE(dialogs.texts(), QStringList("refused"));
}

void TestWiring::examplesAndHelp()
{
    UrlRecorder browser;
    QDesktopServices::setUrlHandler("file", &browser, "open");
    window->openHelp();
    QDesktopServices::unsetUrlHandler("file");
    const QString page = QCoreApplication::applicationDirPath() + "/help/Help_Homepage.html";
    QCOMPARE(browser.urls, QList<QUrl>({QUrl::fromLocalFile(page)}));
    QVERIFY(dialogs.boxes.isEmpty());
    // A handler without its method fails to open the page, as a missing browser does.
    QDesktopServices::setUrlHandler("file", &browser, "missing");
    QTest::ignoreMessage(QtWarningMsg, "QMetaObject::invokeMethod: No such method UrlRecorder::missing(QUrl)");
    window->openHelp();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(dialogs.texts(), QStringList("A web-browser either cannot be automatically launched or it will start "
                                          "shortly if it is in the process of a self-update.\n\nThe help is the page\n"
                                          + QDir::toNativeSeparators(page) + "\nwhich any web-browser can open."));
    dialogs.boxes.clear();

    window->openExample(":/example/missing.varok");
    QCOMPARE(dialogs.texts().last(), "The example file cannot be loaded because the installation appears to be corrupt.");
    QCOMPARE(QApplication::topLevelWidgets().count(window.data()), 1);
    window->openExample(QString());
    MainWindow* example = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != window && qobject_cast<MainWindow*>(widget))
            example = qobject_cast<MainWindow*>(widget);
    QVERIFY(example && example->isVisible());
    QCOMPARE(example->windowTitle(), QStringLiteral("Untitled [*] - VARO Ulmar"));
    QVERIFY(example->unitSystem() != window->unitSystem());
}

// The guide's step on pins names the command as its button does, quotes the
// refusal the command gives, and tells of a selection the command takes.
void TestWiring::guideTellsWhatPinningNeeds()
{
    auto* command = window->findChild<QToolButton*>("ActionMemberPins");
    QVERIFY(command);
    const QString step = guideItemWith(guideText(), '"' + command->toolTip() + '"');
    QVERIFY2(!step.isEmpty(), qPrintable(command->toolTip()));

    // What the pin library's "Pinned" frees and keeps, in the guide's words.
    const MemberPinRef pinned = entryNamed(*window->documentModel()->libraries()->memberPinLibrary(), "Pinned");
    QVERIFY(pinned);
    const Dof dof = pinned->dof();
    const QList<QPair<QString, bool>> told{
        {'"' + pinned->name() + "\" frees both bending axes", !dof.isSet(Dof::Ry) && !dof.isSet(Dof::Rz)},
        {"keeps torsion", dof.isSet(Dof::Rx)},
        {"still carries the axial force, both shear forces and the twisting moment",
         dof.isSet(Dof::X) && dof.isSet(Dof::Y) && dof.isSet(Dof::Z) && dof.isSet(Dof::Rx)},
    };
    for (const auto& fact : told)
        QVERIFY2(step.contains(fact.first) && fact.second, qPrintable(fact.first));

    const MemberRef member = window->documentModel()->structureModel()->members().first();
    member->setEndConditions(qMakePair(Dof(Dof::All), Dof(Dof::All)));
    EditingActions* actions = EditingActions::of(window->documentModel().data());
    const auto pin = [&](const QList<VaroObjectRef>& selection) {
        actions->actionClearAllSelection();
        actions->actionSelectObjects(selection);
        window->updateGUIForCurrentStateAndSelection();
        window->findChild<QToolButton*>("ButtonMemberMenu")->click();
        command->click();
        auto* picker = window->findChild<MemberPinPicker*>("MemberPinPicker");
        PickerCell* pinned = picker->findChild<PickerCell*>("pinned");
        QVERIFY(picker->isVisible() && pinned);
        QTest::mouseClick(pinned, Qt::LeftButton);
    };
    // The member alone is refused, in the words the guide quotes.
    pin({member});
    QTRY_COMPARE(dialogs.boxes.size(), 1);
    QVERIFY2(step.contains('"' + dialogs.boxes[0].text + '"'), qPrintable(step));
    QVERIFY(!member->pinAtA() && !member->pinAtB());
    // With the node at one end, that end alone is pinned.
    pin({member, member->nodeB()});
    QVERIFY(!member->pinAtA() && member->pinAtB());
    QCOMPARE(int(member->endConditions().second), int(dof));

    // The guide's case of a pin that nothing else holds: either end of the
    // Beam example's member pinned stops its analysis, as the guide says of
    // the rotations its supports leave free.
    const QString stops = QStringLiteral("Ill-conditioning on node");
    QVERIFY2(step.contains("the analysis stops with \"" + stops + '"') && step.contains("The Beam example"),
             qPrintable(step));
    // A pinned end keeps torsion: what must be held are the two bending
    // rotations, and pins in a line are a mechanism, which elimination finds
    // once their middle node's rotations are held.
    const QString folds = QStringLiteral("Ill-conditioning involving node");
    QVERIFY2(step.contains("keeps torsion, so it still turns its node about the member's own axis")
                 && step.contains("those two rotations of the node must be held")
                 && step.contains("so the analysis stops with \"" + stops + "\" first")
                 && step.contains("and the analysis stops with \"" + folds
                                  + "\" instead; so it does wherever the support holds the rotations"),
             qPrintable(step));
    for (const bool atA : {true, false}) {
        MainWindow* beam = beamExample();
        QVERIFY(beam);
        const QSharedPointer<DocumentModel> document = beam->documentModel();
        QTRY_COMPARE_WITH_TIMEOUT(document->analysisOperatingState(), AnalysisLink::ResultsAvailable, 30000);
        QCOMPARE(document->structureModel()->members().size(), 1);
        const MemberRef only = document->structureModel()->members().first();
        const NodeRef end = atA ? only->nodeA() : only->nodeB();
        QVERIFY(end->support());
        const Dof held = end->support()->dof();
        const bool told = atA ? step.contains("leaves the rotation about Z free at its left end") && !held.isSet(Dof::Rz)
                              : step.contains("leaves every rotation free at its right end") && !held.isSet(Dof::Rx)
                                    && !held.isSet(Dof::Ry) && !held.isSet(Dof::Rz);
        QVERIFY2(told, qPrintable(end->support()->name()));
        EditingActions* beamActions = EditingActions::of(document.data());
        beamActions->actionClearAllSelection();
        beamActions->actionSelectObjects({only, end});
        beamActions->actionSetMemberPins(pinned);
        QVERIFY(atA ? only->pinAtA() && !only->pinAtB() : only->pinAtB() && !only->pinAtA());
        QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), stops, 30000);
    }

    // Three pins in a line: the Beam example's member split and both halves
    // pinned at the middle node, which nothing else holds. Its rotations stop
    // the analysis first. Held by its support, which leaves it free across
    // the line in Z, with the ends free to turn, the line folds there.
    MainWindow* line = beamExample();
    QVERIFY(line);
    const QSharedPointer<DocumentModel> document = line->documentModel();
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisOperatingState(), AnalysisLink::ResultsAvailable, 30000);
    EditingActions* lineActions = EditingActions::of(document.data());
    const MemberRef whole = document->structureModel()->members().first();
    lineActions->actionClearAllSelection();
    lineActions->actionSelectObjects({whole});
    lineActions->actionSplitMembers();
    const NodeRef middle = document->selectionModel()->lastSelectedNode();
    QVERIFY(middle && document->structureModel()->members().size() == 2);
    lineActions->actionClearAllSelection();
    const QList<MemberRef> halves = document->structureModel()->members();
    lineActions->actionSelectObjects({halves[0], halves[1], middle});
    lineActions->actionSetMemberPins(pinned);
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), stops, 30000);
    QCOMPARE(document->analysisStatusObject(), VaroObjectRef(middle));
    const SupportLibrary& supports = *document->libraries()->supportLibrary();
    const SupportRef turning = entryNamed(supports, "Fully Pinned"),
                     across = entryNamed(supports, "Moment-resisting roller in Z");
    QVERIFY(turning && across);
    QCOMPARE(int(across->dof()), Dof::All & ~Dof::Z);
    QCOMPARE(int(turning->dof()), Dof::X | Dof::Y | Dof::Z);
    lineActions->actionClearAllSelection();
    lineActions->actionSelectObjects({whole->nodeA()});
    lineActions->actionSetSupport(turning);
    lineActions->actionClearAllSelection();
    lineActions->actionSelectObjects({middle});
    lineActions->actionSetSupport(across);
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), folds, 30000);
}

// Forces and moments of reactions share one largest value, which the guide
// says reads as 10 kip in Imperial (US) whichever it is: a largest moment
// then reads 10 kip at an arm of 1 m in kip-ft.
void TestWiring::guideTellsHowImperialReactionsRead()
{
    const QString system = QStringLiteral("Imperial (US)");
    const int imperial = UnitSystem::availableSystems().indexOf(system);
    QVERIFY(imperial >= 0);
    const UnitSystem::Record& force = UnitSystem::record(imperial, UnitSystem::ReactionForce);
    const UnitSystem::Record& moment = UnitSystem::record(imperial, UnitSystem::ReactionTorque);
    const double reference = 10.0 * force.factor; // newtons, or newton metres
    const auto reading = [](double value, const UnitSystem::Record& unit) {
        return QString::number(value / unit.factor, 'f', unit.decimals);
    };

    const QString guide = guideText();
    const QString item = guideItemWith(guide, QString::fromUtf8(moment.units), guide.indexOf("id=\"readouts\""));
    for (const QString& fact : {system + " the reference is 10 " + force.units + " for forces and moments alike",
                                QString::number(qRound(reference)) + ", the newtons in 10 " + force.units,
                                "reads " + reading(reference, moment) + " " + moment.units})
        QVERIFY2(item.contains(fact), qPrintable(fact + "\n" + item));

    // The read-outs, each reaction times the scale of the largest R, 1 / R:
    // R itself and a third of it, as a force and as a moment.
    const UnitSystemRef units(new UnitSystem);
    units->setChosenSystem(imperial);
    const double R = 3000.0;
    const Vector6 k = DocumentModel::scaleForReactions(AnalysisOutput::filled(1.0 / R), units);
    for (const double share : {1.0, 1.0 / 3.0}) {
        QCOMPARE(units->preferredStringFromSI(share * R * k[0], UnitSystem::ReactionForce, false),
                 reading(share * reference, force));
        QCOMPARE(units->preferredStringFromSI(share * R * k[5], UnitSystem::ReactionTorque, false),
                 reading(share * reference, moment));
    }
}

// The guide's recipe for a pin-jointed plane truss, followed on a king-post
// truss grown from the Beam example's 6 m member: B0 (0, 0) on the pin, B2
// (6, 0) on the roller, B1 (3, 0) between them and T (3, 4) above B1. Each
// step the guide asks for, left out, stops the analysis with the message the
// guide gives; the whole recipe gives the forces of the method of joints.
void TestWiring::guideBuildsAPinJointedTruss()
{
    const QString recipe = guideSection("truss");
    QVERIFY2(recipe.contains("drawn in the X-Y plane"), qPrintable(recipe));
    for (const char* name : {"Pinned", "Rigid", "Fully Pinned", "Pinned roller in X", "Restrained in Z", "In global X"})
        QVERIFY2(recipe.contains(QStringLiteral("\"%1\"").arg(name)), name);
    const QString stops = QStringLiteral("Ill-conditioning on node"), turns = "Ill-conditioning involving node";
    QVERIFY2(recipe.contains("nothing holds any joint about Z and the analysis stops with \"" + stops)
                 && recipe.contains("Without the restraint in Z the truss can turn out of its plane, and the analysis "
                                    "stops with \"" + turns),
             qPrintable(recipe));

    MainWindow* beam = beamExample();
    QVERIFY(beam);
    beam->show();
    QVERIFY(QTest::qWaitForWindowExposed(beam, VARO_EXPOSE_TIMEOUT_MS));
    beam->viewPoint()->setFocalPoint(Vector3(3, 2, 0));
    beam->viewPoint()->setDistance(20);
    const QSharedPointer<DocumentModel> document = beam->documentModel();
    const Libraries& libraries = *document->libraries();
    const MemberPinRef pinned = entryNamed(*libraries.memberPinLibrary(), "Pinned"),
                       rigid = entryNamed(*libraries.memberPinLibrary(), "Rigid");
    const SupportLibrary& supports = *libraries.supportLibrary();
    const SupportRef pin = entryNamed(supports, "Fully Pinned"), roller = entryNamed(supports, "Pinned roller in X"),
                     inZ = entryNamed(supports, "Restrained in Z"), none = entryNamed(supports, "Unrestrained");
    const LoadAxisRef alongX = entryNamed(*libraries.loadAxisLibrary(), "In global X");
    QVERIFY(pinned && rigid && pin && roller && inZ && none && alongX);
    for (const SupportRef& support : {pin, roller, inZ}) {
        QStringList held;
        for (int k = 0; k < 6; ++k)
            if (support->dof().isSet(1 << k))
                held << Dof::axisNames[k];
        const QString last = held.takeLast(), said = held.isEmpty() ? last : held.join(", ") + " and " + last;
        QVERIFY2(recipe.contains('"' + support->name() + "\" (it holds " + said + ')'), qPrintable(support->name()));
    }

    StructureModel& structure = *document->structureModel();
    EditingActions* actions = EditingActions::of(document.data());
    const auto select = [&](const QList<VaroObjectRef>& objects) { selectIn(beam, objects); };
    const auto between = [&](const NodeRef& a, const NodeRef& b) { return memberBetween(structure, a, b); };
    // The Beam's loads go; its member, split at B1, is the bottom chord and
    // lends its section to the rafters and the post.
    const QList<LoadRef> beamLoads = structure.loads();
    select(QList<VaroObjectRef>(beamLoads.begin(), beamLoads.end()));
    actions->actionDeleteSelectedLoads();
    const MemberRef chord = structure.members().first();
    const NodeRef B0 = chord->nodeA(), B2 = chord->nodeB();
    select({chord});
    actions->actionSplitMembers();
    const NodeRef B1 = document->selectionModel()->lastSelectedNode();
    select({B1});
    actions->actionAddNode(chord->group());
    actions->actionMoveSelectedNodesBy(Vector4(0, 4, 0, 0), {});
    const NodeRef T = document->selectionModel()->lastSelectedNode();
    select({chord, B2, T, B0});
    actions->actionAddMembers(chord->group());
    select({chord, B1, T});
    actions->actionAddMembers(chord->group());
    const MemberRef B0B1 = between(B0, B1), B1B2 = between(B1, B2), B2T = between(B2, T), TB0 = between(T, B0),
                    post = between(B1, T);
    QVERIFY(B0B1 && B1B2 && B2T && TB0 && post && T != B1 && structure.members().size() == 5);
    select({B0});
    actions->actionSetSupport(pin);
    select({B2});
    actions->actionSetSupport(roller);
    select({B1, T});
    actions->actionSetSupport(inZ);

    // P down at B1 and Q along X at T, each typed as 0 from its joint.
    beam->findChild<QToolButton*>("TabLoading")->click();
    const LoadingRef loading = libraries.loadCaseLibrary()->loadings().value(0).dynamicCast<Loading>();
    auto* calculator = beam->findChild<Calculator*>(QStringLiteral("Calculator"));
    QList<LoadRef> loads;
    for (const auto& at : {qMakePair(B0B1, B1), qMakePair(TB0, T)}) {
        select({at.first});
        actions->actionAddPointLoad(loading);
        loads << structure.loads().last();
        select({loads.last()});
        if (at.second == T)
            actions->actionSetLoadAxis(alongX);
        const bool atA = at.first->nodeA() == at.second;
        openReadOut(beam, atA ? StructureView::LOADSPANAVALUE : StructureView::LOADSPANBVALUE);
        QVERIFY(calculator->isVisible());
        QTest::keyPress(calculator, Qt::Key_Delete);
        QTest::keyClicks(calculator, "0");
        QTest::keyClick(calculator, Qt::Key_Return);
        QCOMPARE(loads.last()->positionedForces().value(0).first, atA ? 0.0 : 1.0);
    }
    select({});
    QVERIFY(resultsOfNow(*document));

    // Every end pinned: no joint is held about Z.
    select({B0B1, B1B2, B2T, TB0, post});
    actions->actionSelectNodesFromSelectedMembers();
    actions->actionSetMemberPins(pinned);
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), stops, 30000);

    // One rigid end at each joint, as the guide's chord: each chord member
    // where it starts, a rafter at the chord's last joint, the post at T.
    for (const auto& end : {qMakePair(B0B1, B0), qMakePair(B1B2, B1), qMakePair(B2T, B2), qMakePair(post, T)}) {
        select({end.first, end.second});
        actions->actionSetMemberPins(rigid);
    }
    select({});
    const QSharedPointer<AnalysisOutput> output = resultsOfNow(*document);
    QVERIFY2(output, qPrintable(document->analysisStatusMessage()));
    const QSharedPointer<AnalysisResultCase> results = output->resultCases.value(loading);
    QVERIFY(results);

    // The method of joints, tension positive, with P = 10 kN down at B1
    // and Q its signed force along X at T, and the rafters' slopes 3-4-5.
    // About B0: 6 R2 = 3 P + 4 Q, so R2 = P/2 + 2Q/3 and R0 = P - R2.
    // B1 down: the post carries P. B2 up: R2 + 4/5 N(B2-T) = 0; along X:
    // N(B1-B2) = -3/5 N(B2-T) = 3/4 R2, and at B1 N(B0-B1) = N(B1-B2).
    // B0 up: R0 + 4/5 N(T-B0) = 0. Every load is the factor f times its
    // typed value; the program's axial force is positive in compression,
    // as the guide says of Ax and the reports' P.
    VERIFY_TELLS(recipe, "Ax is its axial force, positive in compression and negative in tension",
                 "The reports print the axial force with the same sign");
    const double P = -loads[0]->positionedForces().value(0).second, Q = loads[1]->positionedForces().value(0).second;
    QVERIFY(P > 0 && Q != 0);
    // The load turned "In global X" pushes towards -X.
    QVERIFY2(recipe.contains("to \"In global X\" for example, where it pushes towards &minus;X") && Q < 0,
             qPrintable(recipe));
    double up = 0;
    for (const NodeRef& node : structure.nodes())
        up += results->nodeReactions.value(node)[1];
    const double f = up / P, R2 = P / 2 + 2 * Q / 3, R0 = P - R2;
    QVERIFY2(f >= 1.3 && f <= 1.795, qPrintable(QString::number(f)));
    const QList<QPair<MemberRef, double>> tensions{
        {post, P}, {B1B2, 0.75 * R2}, {B0B1, 0.75 * R2}, {B2T, -1.25 * R2}, {TB0, -1.25 * R0}};
    for (const auto& member : tensions)
        VERIFY_CLOSE(results->forceAtPositionOnMember(member.first, 0.5)[0], -f * member.second, 1e-9, f * P);

    // The Gravity case, of the same factor f: the chord B0-B1, pinned at B1
    // and alone rigid at B0, which nothing else holds about Z, bends as a
    // simple span of 3 m under its weight w = A ρ g, w 3²/8 at its middle;
    // the post carries its weight along its axis, unbent, its axial force
    // growing by w 4 m towards its foot.
    VERIFY_TELLS(recipe, "and so does the Gravity case, which loads every member with its own weight along its length: "
                         "every member but a vertical one, which carries its weight along its axis");
    const LoadCaseRef gravityCase = libraries.loadCaseLibrary()->autoCases().value(0);
    const auto* gravity = qobject_cast<const GravityCase*>(gravityCase.data());
    const QSharedPointer<AnalysisResultCase> weights = output->resultCases.value(gravityCase);
    QVERIFY(gravity && weights && gravity->axis().vector() == Vector3::vectorY);
    const SectionTypeRef section = post->sectionType();
    QVERIFY(section && B0B1->sectionType() == section);
    const double w = f * section->crossSection()->area() * section->material()->density() * gravity->acceleration();
    VERIFY_CLOSE(bendingOf(weights->forceAtPositionOnMember(B0B1, 0.5)), w * 9 / 8, 1e-9, w);
    for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0})
        VERIFY_CLOSE(bendingOf(weights->forceAtPositionOnMember(post, t)), 0.0, 1e-9, w * 16);
    const double foot = post->nodeA() == B1 ? 0.0 : 1.0;
    VERIFY_CLOSE(weights->forceAtPositionOnMember(post, foot)[0] - weights->forceAtPositionOnMember(post, 1 - foot)[0],
                 w * 4, 1e-9, w * 4);

    // A member may serve two joints: the post rigid at B1 as well, where
    // the chord member is pinned instead, carries the same forces, and no
    // member bends.
    VERIFY_TELLS(recipe, "A member may be rigid at both its ends and serve two joints: it carries no bending moment "
                         "at its ends, and none along it while the truss is loaded only at its joints");
    for (const auto& end : {qMakePair(B1B2, pinned), qMakePair(post, rigid)}) {
        select({end.first, B1});
        actions->actionSetMemberPins(end.second);
    }
    QVERIFY(!post->pinAtA() && !post->pinAtB() && B1B2->pinAtA() && B1B2->pinAtB());
    select({});
    const QSharedPointer<AnalysisOutput> twice = resultsOfNow(*document);
    QVERIFY2(twice, qPrintable(document->analysisStatusMessage()));
    const QSharedPointer<AnalysisResultCase> served = twice->resultCases.value(loading);
    QVERIFY(served);
    double held = 0;
    for (const NodeRef& node : structure.nodes())
        held += served->nodeReactions.value(node)[1];
    const double g = held / P;
    QVERIFY2(g >= 1.3 && g <= 1.795, qPrintable(QString::number(g)));
    for (const auto& member : tensions) {
        VERIFY_CLOSE(served->forceAtPositionOnMember(member.first, 0.5)[0], -g * member.second, 1e-9, g * P);
        for (const double t : {0.0, 0.5, 1.0})
            VERIFY_CLOSE(bendingOf(served->forceAtPositionOnMember(member.first, t)), 0.0, 1e-9, g * P * 5);
    }

    // The rafter B2-T rigid at both its ends, the post pinned at T instead:
    // the joint loads bend nothing, and its weight, w 3/5 across it for
    // each metre of its 5 m, bends it as a simple span, (3/5) w 5²/8 at its
    // middle and nothing at its ends.
    VERIFY_TELLS(recipe, "a load across it between its ends, such as its own weight in the Gravity case unless it is "
                         "vertical, bends it as a beam simply supported at the two joints");
    for (const auto& end : {qMakePair(post, pinned), qMakePair(B2T, rigid)}) {
        select({end.first, T});
        actions->actionSetMemberPins(end.second);
    }
    QVERIFY(!B2T->pinAtA() && !B2T->pinAtB() && post->pinAtA() != post->pinAtB());
    select({});
    const QSharedPointer<AnalysisOutput> spanned = resultsOfNow(*document);
    QVERIFY2(spanned, qPrintable(document->analysisStatusMessage()));
    const QSharedPointer<AnalysisResultCase> atJoints = spanned->resultCases.value(loading),
                                             across = spanned->resultCases.value(gravityCase);
    QVERIFY(atJoints && across);
    double lifted = 0;
    for (const NodeRef& node : structure.nodes())
        lifted += atJoints->nodeReactions.value(node)[1];
    const double h = lifted / P, wh = w / f * h;
    QVERIFY2(h >= 1.3 && h <= 1.795, qPrintable(QString::number(h)));
    VERIFY_CLOSE(bendingOf(across->forceAtPositionOnMember(B2T, 0.5)), wh * 3 / 5 * 25 / 8, 1e-9, wh);
    for (const double t : {0.0, 1.0})
        VERIFY_CLOSE(bendingOf(across->forceAtPositionOnMember(B2T, t)), 0.0, 1e-9, wh * 25);
    for (const double t : {0.0, 0.5, 1.0})
        VERIFY_CLOSE(bendingOf(atJoints->forceAtPositionOnMember(B2T, t)), 0.0, 1e-9, h * P * 5);

    // Without the restraint in Z, out of the plane.
    select({B1, T});
    actions->actionSetSupport(none);
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), turns, 30000);
}

void TestWiring::guidePinsInALineStopAsItSays_data()
{
    QTest::addColumn<Vector3>("direction");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("told");
    const QStringList inAPlane{"Where the line runs along a global axis or in a plane of two of them, as in a plane "
                               "frame, a rotation of the node about a global axis across the line meets no stiffness "
                               "at all, so the analysis stops with \"Ill-conditioning on node\" first",
                               "in three pins in a line along a global axis or in a plane of two of them",
                               "The program looks for this first, along the global axes only"};
    const QStringList askew{"Where the line runs askew to all three axes, from (0, 0, 0) towards (1, 1, 1) for "
                            "example, each rotation of the node about X, Y and Z meets the torsion that the pinned "
                            "ends keep, and the analysis stops with \"Ill-conditioning involving node\" instead",
                            "where the line runs askew to all three axes the middle node turns about an axis across it",
                            "(or, for a member askew to all three global axes, with \"Ill-conditioning involving "
                            "node\", as below)"};
    QTest::newRow("along X") << Vector3(1, 0, 0) << "Ill-conditioning on node" << inAPlane;
    QTest::newRow("in the X-Y plane") << Vector3(1, 1, 0) << "Ill-conditioning on node" << inAPlane;
    QTest::newRow("along (1, 1, 1)") << Vector3(1, 1, 1) << "Ill-conditioning involving node" << askew;
    QTest::newRow("along (1, 2, 3)") << Vector3(1, 2, 3) << "Ill-conditioning involving node" << askew;
}

// Three pins in a line from the origin along the direction: the Beam
// example's member turned, fixed at both ends and split, its halves pinned
// to each other at the middle node, which nothing else holds. The first
// check finds only a rotation about a global axis that meets nothing.
void TestWiring::guidePinsInALineStopAsItSays()
{
    QFETCH(Vector3, direction);
    QFETCH(QString, message);
    QFETCH(QStringList, told);
    VERIFY_TELLS(guideText(), told);

    MainWindow* line = beamExample();
    QVERIFY(line);
    const QSharedPointer<DocumentModel> document = line->documentModel();
    QVERIFY(resultsOfNow(*document));
    EditingActions* actions = EditingActions::of(document.data());
    const MemberRef whole = document->structureModel()->members().first();
    const SupportRef fixed = entryNamed(*document->libraries()->supportLibrary(), "Fully Fixed");
    const MemberPinRef pinned = entryNamed(*document->libraries()->memberPinLibrary(), "Pinned");
    QVERIFY(fixed && pinned);
    const Vector3 far = whole->nodeB()->position();
    QVERIFY(whole->nodeA()->position() == Vector3());
    selectIn(line, {whole->nodeB()});
    const Vector3 by = direction * 2 - far;
    actions->actionMoveSelectedNodesBy(Vector4(by.x(), by.y(), by.z(), 0), {});
    QVERIFY(whole->nodeB()->position() == direction * 2);
    selectIn(line, {whole->nodeA(), whole->nodeB()});
    actions->actionSetSupport(fixed);
    selectIn(line, {whole});
    actions->actionSplitMembers();
    const NodeRef middle = document->selectionModel()->lastSelectedNode();
    selectIn(line, {});
    QVERIFY(resultsOfNow(*document));
    const QList<MemberRef> halves = document->structureModel()->members();
    QCOMPARE(halves.size(), 2);
    selectIn(line, {halves[0], halves[1], middle});
    actions->actionSetMemberPins(pinned);
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), message, 30000);
    QCOMPARE(document->analysisStatusObject(), VaroObjectRef(middle));
}

// A beam of two spans along X, the Beam example's member split: on a pin
// and two rollers it spins about its axis; with the guide's support at the
// pin it analyses, free to turn about Z there.
void TestWiring::guideTellsWhatHoldsABeamFromSpinning()
{
    VERIFY_TELLS(guideText(),
                 "A beam on a pin and rollers needs one support that also holds its rotation about its own axis",
                 "A beam on a pin and rollers, such as \"Fully Pinned\" and \"Pinned roller in X\" under a beam along "
                 "X, spins about its own axis",
                 "give the pin \"Fixed, free to rotate about Z\", as in the Beam example, which holds the rotation "
                 "about X and still lets the beam bend in the X-Y plane");

    MainWindow* beam = beamExample();
    QVERIFY(beam);
    const QSharedPointer<DocumentModel> document = beam->documentModel();
    QVERIFY(resultsOfNow(*document));
    EditingActions* actions = EditingActions::of(document.data());
    const MemberRef whole = document->structureModel()->members().first();
    const NodeRef left = whole->nodeA();
    const SupportLibrary& supports = *document->libraries()->supportLibrary();
    const SupportRef pin = entryNamed(supports, "Fully Pinned"), roller = entryNamed(supports, "Pinned roller in X"),
                     turning = entryNamed(supports, "Fixed, free to rotate about Z");
    QVERIFY(pin && roller && turning && left->support() && whole->nodeB()->support());
    QCOMPARE(left->support()->name(), turning->name());
    QCOMPARE(whole->nodeB()->support()->name(), roller->name());
    QVERIFY(turning->dof().isSet(Dof::Rx) && !turning->dof().isSet(Dof::Rz) && !roller->dof().isSet(Dof::Rx));
    QVERIFY(whole->nodeB()->position() - left->position() == Vector3(6, 0, 0));
    selectIn(beam, {whole});
    actions->actionSplitMembers();
    const NodeRef middle = document->selectionModel()->lastSelectedNode();
    selectIn(beam, {middle});
    actions->actionSetSupport(roller);
    selectIn(beam, {left});
    actions->actionSetSupport(pin);
    selectIn(beam, {});
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), QStringLiteral("Ill-conditioning involving node"),
                              30000);
    QCOMPARE(document->analysisStatusObject(), VaroObjectRef(left));

    selectIn(beam, {left});
    actions->actionSetSupport(turning);
    selectIn(beam, {});
    const QSharedPointer<AnalysisOutput> output = resultsOfNow(*document);
    QVERIFY2(output, qPrintable(document->analysisStatusMessage()));
    // The loading's loads bend both spans; the pin takes no moment about Z.
    const LoadingRef loading = document->libraries()->loadCaseLibrary()->loadings().value(0).dynamicCast<Loading>();
    const QSharedPointer<AnalysisResultCase> results = output->resultCases.value(loading);
    QVERIFY(results && results->nodeReactions.contains(left));
    const MemberRef first = whole->nodeA() == left ? whole : memberBetween(*document->structureModel(), left, middle);
    const double scale = std::fabs(results->nodeReactions.value(left)[1]) * 3;
    QVERIFY(scale > 0);
    VERIFY_CLOSE(results->nodeReactions.value(left)[5], 0.0, 1e-9, scale);
    const double atPin = first->nodeA() == left ? 0.0 : 1.0;
    VERIFY_CLOSE(bendingOf(results->forceAtPositionOnMember(first, atPin)), 0.0, 1e-9, scale);
    QVERIFY(bendingOf(results->forceAtPositionOnMember(first, 0.5)) > 0.01 * scale);
}

void TestWiring::guideTellsWhatHoldsAFrameFromTurning_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<double>("rise"); // of the Beam example's middle, split, in m; 0 for none
    QTest::newRow("the Plane Portal example") << ":/example/02.KU.Plane Portal.varok" << 0.0;
    QTest::newRow("an arch of two members") << ":/example/01.KU.Beam.varok" << 2.0;
}

// A frame or an arch in the X-Y plane, its two supports "Fully Pinned",
// turns about X, the line through them; one support that holds that
// rotation, as the Plane Portal example's two do, ends the turning.
void TestWiring::guideTellsWhatHoldsAFrameFromTurning()
{
    QFETCH(QString, example);
    QFETCH(double, rise);
    VERIFY_TELLS(guideText(),
                 "A beam on a pin and rollers needs one support that also holds its rotation about its own axis, and "
                 "a plane frame or arch on two \"Fully Pinned\" supports one that holds its rotation about the line "
                 "through them",
                 "A plane frame or arch on two \"Fully Pinned\" supports, in the X-Y plane, turns in the same way out "
                 "of its plane, about the line through the two supports, and the analysis stops with "
                 "\"Ill-conditioning involving node\": give one of the two \"Fixed, free to rotate about Z\", as the "
                 "Plane Portal example gives both, which holds that rotation and still lets the frame turn at its "
                 "supports in its plane.");
    auto* frame = new MainWindow;
    QVERIFY(frame->openFile(example, true));
    const QSharedPointer<DocumentModel> document = frame->documentModel();
    EditingActions* actions = EditingActions::of(document.data());
    if (rise > 0.0) {
        selectIn(frame, {document->structureModel()->members().first()});
        actions->actionSplitMembers();
        selectIn(frame, {document->selectionModel()->lastSelectedNode()});
        actions->actionMoveSelectedNodesBy(Vector4(0, rise, 0, 0), {});
    }
    QList<VaroObjectRef> supported;
    for (const NodeRef& node : document->structureModel()->nodes())
        if (node->support())
            supported << node;
    QCOMPARE(supported.size(), 2);
    const SupportLibrary& supports = *document->libraries()->supportLibrary();
    selectIn(frame, supported);
    actions->actionSetSupport(entryNamed(supports, "Fully Pinned"));
    selectIn(frame, {});
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), QStringLiteral("Ill-conditioning involving node"),
                              30000);
    selectIn(frame, {supported[1]});
    actions->actionSetSupport(entryNamed(supports, "Fixed, free to rotate about Z"));
    selectIn(frame, {});
    QVERIFY2(resultsOfNow(*document), qPrintable(document->analysisStatusMessage()));
}

// A Pratt truss built by the guide's recipe analyses; with every joint's
// rigid end on a chord member, all along X, its joints turn together about X.
void TestWiring::guideTrussStopsWhenItsRigidEndsRunOneWay()
{
    VERIFY_TELLS(guideSection("truss"),
                 "But where the rigid ends all run one way, as when every joint of a truss with parallel chords takes "
                 "a chord member, the joints can turn together about that direction, and the analysis stops with "
                 "\"Ill-conditioning involving node\"",
                 "Along a chord, for example, keep each member rigid at the joint where it starts, and at the chord's "
                 "last joint a diagonal or vertical that meets it");

    MainWindow* beam = beamExample();
    QVERIFY(beam);
    const QSharedPointer<DocumentModel> document = beam->documentModel();
    QVERIFY(resultsOfNow(*document));
    StructureModel& structure = *document->structureModel();
    EditingActions* actions = EditingActions::of(document.data());
    const Libraries& libraries = *document->libraries();
    const MemberPinRef pinned = entryNamed(*libraries.memberPinLibrary(), "Pinned"),
                       rigid = entryNamed(*libraries.memberPinLibrary(), "Rigid");
    const SupportLibrary& supports = *libraries.supportLibrary();
    const SupportRef pin = entryNamed(supports, "Fully Pinned"), roller = entryNamed(supports, "Pinned roller in X"),
                     inZ = entryNamed(supports, "Restrained in Z");
    QVERIFY(pinned && rigid && pin && roller && inZ);

    // A Pratt truss of four panels of 1.5 m, 2 m deep: the Beam's member,
    // split twice, is the bottom chord B0 to B4, and T1 to T3 stand above
    // B1 to B3, the diagonals falling towards B2.
    const MemberRef whole = structure.members().first();
    selectIn(beam, {whole});
    actions->actionSplitMembers();
    selectIn(beam, membersOf(structure));
    actions->actionSplitMembers();
    QList<NodeRef> B = structure.nodes();
    QCOMPARE(B.size(), 5);
    std::sort(B.begin(), B.end(),
              [](const NodeRef& a, const NodeRef& b) { return a->position().x() < b->position().x(); });
    const NodeRef T1 = addNodeFrom(beam, B[1], Vector3(0, 2, 0)), T2 = addNodeFrom(beam, B[2], Vector3(0, 2, 0)),
                  T3 = addNodeFrom(beam, B[3], Vector3(0, 2, 0));
    // Each chain of nodes after the member whose section they take.
    for (const QList<VaroObjectRef>& chain :
         QList<QList<VaroObjectRef>>{{whole, T1, T2, T3}, {whole, B[0], T1, B[1]}, {whole, T1, B[2], T2},
                                     {whole, B[3], T3, B[4]}, {whole, T3, B[2]}}) {
        selectIn(beam, chain);
        actions->actionAddMembers(whole->group());
    }
    QCOMPARE(structure.members().size(), 13);
    selectIn(beam, {B[0]});
    actions->actionSetSupport(pin);
    selectIn(beam, {B[4]});
    actions->actionSetSupport(roller);
    selectIn(beam, {B[1], B[2], B[3], T1, T2, T3});
    actions->actionSetSupport(inZ);
    selectIn(beam, membersOf(structure));
    actions->actionSelectNodesFromSelectedMembers();
    actions->actionSetMemberPins(pinned);
    const auto rigidAt = [&](const NodeRef& a, const NodeRef& b, const MemberPinRef& pin) {
        selectIn(beam, {memberBetween(structure, a, b), a});
        actions->actionSetMemberPins(pin);
    };
    // The guide's chords: each member rigid where it starts, and at each
    // chord's last joint a member that crosses it.
    for (int i = 0; i < 4; ++i)
        rigidAt(B[i], B[i + 1], rigid);
    rigidAt(T1, T2, rigid);
    rigidAt(T2, T3, rigid);
    rigidAt(B[4], T3, rigid);
    rigidAt(T3, B[3], rigid);
    selectIn(beam, {});
    QVERIFY2(resultsOfNow(*document), qPrintable(document->analysisStatusMessage()));

    // Every joint on a chord member: the joints turn together about X.
    rigidAt(B[4], T3, pinned);
    rigidAt(B[4], B[3], rigid);
    rigidAt(T3, B[3], pinned);
    rigidAt(T3, T2, rigid);
    selectIn(beam, {});
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisStatusMessage(), QStringLiteral("Ill-conditioning involving node"),
                              30000);
}

void TestWiring::guideTellsTheSignsOfLoads_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("axis"); // empty: as the load is made
    QTest::addColumn<QString>("keys"); // typed into the calculator; empty: none
    // The load's resultant that the analysis should take, per unit of load
    // factor, in N or N·m along global X, Y and Z, and as the report prints it.
    QTest::addColumn<Vector3>("load");
    QTest::addColumn<QString>("printed");
    QTest::newRow("a new force") << "point" << QString() << "2" << Vector3(0, -2000, 0) << "-2.000 kN";
    QTest::newRow("a new distributed load") << "distributed" << QString() << QString() << Vector3(0, -60000, 0)
                                            << "-10.000 kN/m";
    QTest::newRow("a force in global X") << "point" << "In global X" << "2" << Vector3(-2000, 0, 0) << "-2.000 kN";
    QTest::newRow("a force turned round") << "point" << "In global X" << "2 " << Vector3(2000, 0, 0) << "2.000 kN";
    QTest::newRow("a new moment") << "moment" << QString() << "16" << Vector3(0, 16000, 0) << "16.000 kN.m";
    QTest::newRow("a moment around global Z") << "moment" << "Around global Z" << "16" << Vector3(0, 0, 16000)
                                              << "16.000 kN.m";
}

// One load typed at the middle of the Beam example's 6 m member, alone in
// its loading: the reactions balance it pushing or turning the way the
// guide says, and the report prints it as the guide says.
void TestWiring::guideTellsTheSignsOfLoads()
{
    QFETCH(QString, command);
    QFETCH(QString, axis);
    QFETCH(QString, keys);
    QFETCH(Vector3, load);
    QFETCH(QString, printed);
    VERIFY_TELLS(guideSection("load"), "A new point or distributed load pushes against its axis, global Y: down",
                 "A new moment load turns about global Y too, out of the X-Y plane in which plane frames are drawn: "
                 "for them choose \"Around global Z\"",
                 "The number beside a load, which the calculator opens on, is its size, without a sign",
                 "A new force acts against its axis, so a point load \"In global X\" of 2 kN pushes towards &minus;X, "
                 "and a moment turns anticlockwise about its axis, seen from the axis's positive end",
                 "A value you type keeps the way the load acts; a negative one (the sign key, or Space) turns it round",
                 "&minus;2.000 kN for that push towards &minus;X, 16.000 kN.m for a moment of 16 kN.m anticlockwise "
                 "about Z");

    MainWindow* beam = unloadedBeamExample();
    QVERIFY(beam);
    const QSharedPointer<DocumentModel> document = beam->documentModel();
    StructureModel& structure = *document->structureModel();
    EditingActions* actions = EditingActions::of(document.data());
    const MemberRef member = structure.members().first();
    const LoadingRef loading = document->libraries()->loadCaseLibrary()->loadings().value(0).dynamicCast<Loading>();
    selectIn(beam, {member});
    const bool moment = command == "moment";
    moment                      ? actions->actionAddTorqueLoad(loading)
    : command == "distributed" ? actions->actionAddTrapezoidLoad(loading)
                                : actions->actionAddPointLoad(loading);
    QCOMPARE(structure.loads().size(), 1);
    const LoadRef typed = structure.loads().first();
    selectIn(beam, {typed});
    if (!axis.isEmpty()) {
        const LoadAxisRef named = entryNamed(*document->libraries()->loadAxisLibrary(), axis);
        QVERIFY(named);
        actions->actionSetLoadAxis(named);
    }
    if (!keys.isEmpty()) {
        openReadOut(beam, StructureView::LOADMAGNITUDEAVALUE);
        auto* calculator = beam->findChild<Calculator*>(QStringLiteral("Calculator"));
        QVERIFY(calculator->isVisible());
        // A new load's 10 kN or 10 kN.m, without its sign.
        QCOMPARE(calculator->currentValue(), 10.0);
        QTest::keyPress(calculator, Qt::Key_Delete);
        QTest::keyClicks(calculator, keys);
        QTest::keyClick(calculator, Qt::Key_Return);
        QVERIFY(calculator->isHidden());
    }
    selectIn(beam, {});

    const QSharedPointer<AnalysisOutput> output = resultsOfNow(*document);
    QVERIFY2(output, qPrintable(document->analysisStatusMessage()));
    const QSharedPointer<AnalysisResultCase> results = output->resultCases.value(loading);
    QVERIFY(results);
    // The reactions balance f times the load, f being the edition's factor;
    // a load that acts the other way makes f negative.
    const Vector3 at(3, 0, 0), F = moment ? Vector3() : load, M = moment ? load : Vector3();
    const Vector3 turning = at.cross(F) + M;
    const std::pair<Vector3, Vector3> R = reactionResultant(*results);
    const double f = -(R.first.dot(F) + R.second.dot(M)) / load.dot(load);
    QVERIFY2(f >= 1.3 && f <= 1.795, qPrintable(QString::number(f)));
    for (int i = 0; i < 3; ++i) {
        VERIFY_CLOSE(R.first[i], -f * F[i], 1e-9, f * load.length());
        VERIFY_CLOSE(R.second[i], -f * turning[i], 1e-9, f * load.length());
    }

    const QString text = printedChapter(beam, Report::ChapterLoadInput, folder->filePath("load.pdf"));
    const QRegularExpression value(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(printed)));
    QVERIFY2(text.contains(value), qPrintable(text));
}

// The Beam example's member with a new distributed load: typing its end
// value leaves its start value as it was. Split, the member's new middle
// node is the last made, yet the report numbers it between the ends.
void TestWiring::guideTellsHowADistributedLoadIsTypedAndHowReportsNumber()
{
    VERIFY_TELLS(guideSection("load"), "A distributed load has two values, one at its start and one at its end, each "
                                       "written at its own end: typing one changes only that one");
    VERIFY_TELLS(guideSection("report"),
                 "nodes in the order of their coordinates (by X, then Y, then Z), members in the order of their "
                 "midpoints");

    MainWindow* beam = unloadedBeamExample();
    QVERIFY(beam);
    const QSharedPointer<DocumentModel> document = beam->documentModel();
    StructureModel& structure = *document->structureModel();
    EditingActions* actions = EditingActions::of(document.data());
    const MemberRef member = structure.members().first();
    const LoadingRef loading = document->libraries()->loadCaseLibrary()->loadings().value(0).dynamicCast<Loading>();
    selectIn(beam, {member});
    actions->actionAddTrapezoidLoad(loading);
    QCOMPARE(structure.loads().size(), 1);
    const LoadRef typed = structure.loads().first();
    selectIn(beam, {typed});
    const QList<Load::PositionedForce> before = typed->positionedForces();
    QCOMPARE(before.size(), 2);
    openReadOut(beam, StructureView::LOADMAGNITUDEBVALUE);
    auto* calculator = beam->findChild<Calculator*>(QStringLiteral("Calculator"));
    QVERIFY(calculator->isVisible());
    QTest::keyPress(calculator, Qt::Key_Delete);
    QTest::keyClicks(calculator, "4");
    QTest::keyClick(calculator, Qt::Key_Return);
    const QList<Load::PositionedForce> after = typed->positionedForces();
    QCOMPARE(after.size(), 2);
    QCOMPARE(after[0].second, before[0].second);
    // Typed in kN/m, it keeps the way the load acts.
    QCOMPARE(after[1].second, std::copysign(4000.0, before[1].second));

    selectIn(beam, {member});
    actions->actionSplitMembers();
    const NodeRef middle = document->selectionModel()->lastSelectedNode();
    QVERIFY(middle && middle->position() == Vector3(3, 0, 0));
    selectIn(beam, {});
    QCOMPARE(structure.members().size(), 2);
    const QString text = printedChapter(beam, Report::ChapterMemberInput, folder->filePath("members.pdf"));
    const QString simple = text.simplified();
    QVERIFY2(simple.contains("Member # 1 (Nodes 1 - 2)") && simple.contains("Member # 2 (Nodes 2 - 3)"),
             qPrintable(text));
}

void TestWiring::guideTellsWhichWayASwayCasePushes_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("towards"); // along X
    QTest::newRow("positive") << 0.1 << -1.0;
    QTest::newRow("negative") << -0.1 << 1.0;
}

// A sway case of the Beam example's loading, which pushes down, taken from
// Y and applied along X: the loads keep the sign of their Y components.
void TestWiring::guideTellsWhichWayASwayCasePushes()
{
    QFETCH(double, factor);
    QFETCH(double, towards);
    VERIFY_TELLS(guideItemWith(guideText(), "a <b>sway case</b>"),
                 "It keeps the sign of the component it takes: taken from Y and applied along X, with a positive "
                 "factor, loads that push down, against Y, push towards &minus;X; a negative factor makes them push "
                 "towards +X");

    MainWindow* beam = beamExample();
    QVERIFY(beam);
    const QSharedPointer<DocumentModel> document = beam->documentModel();
    const LoadingRef loading = document->libraries()->loadCaseLibrary()->loadings().value(0).dynamicCast<Loading>();
    QVERIFY(loading);
    // The loads' total along Y, from their typed values.
    double down = 0;
    for (const LoadRef& load : document->structureModel()->loads()) {
        QVERIFY(load->bringCacheUpToDate() && load->loadCase() == loading);
        const QList<Load::PositionedForce> p = load->positionedForces();
        const double span = (p.value(1).first - p[0].first) * load->member()->length();
        const double total = qobject_cast<TrapezoidLoad*>(load.data()) ? (p[0].second + p[1].second) / 2 * span
                                                                       : p[0].second;
        down -= load->globalVector().y() * total;
    }
    QVERIFY(down > 0);
    const SwayCaseRef sway(VaroObject::make<SwayCase>(QStringLiteral("Sway")));
    QCOMPARE(int(sway->takeComponent()), int(SwayCase::Y));
    QCOMPARE(int(sway->applyComponent()), int(SwayCase::X));
    sway->setFactors({{loading, factor}});
    EditingActions::of(document.data())->actionAddLoadCase(sway);
    const QSharedPointer<AnalysisOutput> output = resultsOfNow(*document);
    QVERIFY2(output, qPrintable(document->analysisStatusMessage()));
    const QSharedPointer<AnalysisResultCase> vertical = output->resultCases.value(loading),
                                             sideways = output->resultCases.value(sway);
    QVERIFY(vertical && sideways);
    // Both cases of one pass carry the same factor f: the supports hold f
    // times the loads' total up, and push against f times the factor's
    // share of it along X.
    const double f = reactionResultant(*vertical).first.y() / down;
    QVERIFY2(f >= 1.3 && f <= 1.795, qPrintable(QString::number(f)));
    VERIFY_CLOSE(-reactionResultant(*sideways).first.x(), towards * std::fabs(factor) * f * down, 1e-9, f * down);
}

void TestWiring::guideTellsHowTheCalculatorTakesAValue_data()
{
    QTest::addColumn<bool>("copies"); // else a node's X, first typed as 240
    QTest::addColumn<int>("key");     // a keyboard key pressed first, or 0
    QTest::addColumn<QString>("cap"); // else the on-screen key pressed first, by its label
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value"); // the node's X in the unit shown, or the copies made
    QTest::newRow("x, typed on") << false << 0 << QString() << "552" << 240552.0;
    QTest::newRow("x, C first") << false << 0 << "C" << "552" << 552.0;
    QTest::newRow("x, Delete first") << false << int(Qt::Key_Delete) << QString() << "552" << 552.0;
    QTest::newRow("x, Del first") << false << 0 << "Del" << "552" << 24552.0;
    QTest::newRow("x, Backspace first") << false << int(Qt::Key_Backspace) << QString() << "552" << 24552.0;
    QTest::newRow("copies, typed on") << true << 0 << QString() << "3" << 13.0;
    QTest::newRow("copies, Delete first") << true << int(Qt::Key_Delete) << QString() << "3" << 3.0;
}

// Digits typed into the calculator go on the end of the value it opened
// on, unless C or Delete cleared it first; Del and Backspace take one digit.
void TestWiring::guideTellsHowTheCalculatorTakesAValue()
{
    QFETCH(bool, copies);
    QFETCH(int, key);
    QFETCH(QString, cap);
    QFETCH(QString, typed);
    QFETCH(double, value);
    VERIFY_TELLS(guideSection("window"),
                 "opens its calculator on the value it changes, or on 1 where it asks how many copies to make",
                 "digits you type go on its end, so that 552 typed over 240 gives 240552, and 3 typed for copies "
                 "gives 13",
                 "press the red key at the left of the value, labelled C (it then reads AC, which also clears a sum "
                 "under way), or the keyboard's Delete key",
                 "The red Del key at the right of the value, like the keyboard's Backspace, removes only the last "
                 "digit: over 240 it leaves 24, and 552 typed then gives 24552");

    const UnitSystem& units = *window->unitSystem();
    const StructureModel& structure = *window->documentModel()->structureModel();
    auto* calculator = window->findChild<Calculator*>(QStringLiteral("Calculator"));
    const NodeRef node = objects({"n1"})[0].objectCast<Node>();
    const auto type = [&](bool copy, int first, const QString& label, const QString& digits) {
        select({"n1"});
        copy ? window->actionCopySelection() : openReadOut(window, StructureView::NODEX);
        QVERIFY(calculator->isVisible());
        // No window is active under the test, which leaves the calculator disabled.
        calculator->setEnabled(true);
        if (!label.isEmpty()) {
            auto* key = calculator->findChild<QPushButton*>("button" + label);
            QVERIFY(key && key->isVisible());
            key->click();
            // The key at the left reads AC once it has cleared the value.
            QVERIFY(label != "C" || key->objectName() == "buttonAC");
        } else if (first) {
            QTest::keyClick(calculator, Qt::Key(first));
        }
        QTest::keyClicks(calculator, digits);
        QTest::keyClick(calculator, Qt::Key_Return);
        QVERIFY(calculator->isHidden());
    };
    if (copies) {
        const int nodes = structure.nodes().size();
        type(true, key, cap, typed);
        QCOMPARE(structure.nodes().size() - nodes, int(value));
        return;
    }
    type(false, Qt::Key_Delete, QString(), "240");
    QCOMPARE(units.convertSIToPreferred(node->position().x(), UnitSystem::Length), 240.0);
    type(false, key, cap, typed);
    QCOMPARE(units.convertSIToPreferred(node->position().x(), UnitSystem::Length), value);
}

void TestWiring::guideTellsWhichWayAMemberFaces_data()
{
    QTest::addColumn<Vector3>("along"); // from the member's first node to its second
    QTest::addColumn<Vector3>("y");
    QTest::newRow("vertical, up") << Vector3(0, 3, 0) << Vector3(1, 0, 0);
    QTest::newRow("vertical, down") << Vector3(0, -3, 0) << Vector3(1, 0, 0);
    QTest::newRow("sloping up") << Vector3(3, 4, 0) << Vector3(-0.8, 0.6, 0);
    QTest::newRow("sloping down") << Vector3(3, -4, 0) << Vector3(0.8, 0.6, 0);
    QTest::newRow("along -X") << Vector3(-4, 0, 0) << Vector3(0, 1, 0);
    QTest::newRow("out of the X-Y plane") << Vector3(0, 3, 4) << Vector3(0, 0.8, -0.6);
}

// A member added between two nodes, its axes not chosen, has its local y
// as the guide says, and its z is x × y.
void TestWiring::guideTellsWhichWayAMemberFaces()
{
    QFETCH(Vector3, along);
    QFETCH(Vector3, y);
    VERIFY_TELLS(guideText(),
                 "A member's local x runs along it from its first node to its second; until you choose its axes, its "
                 "local y points the way of global Y, made square to the member (so up, for a member in the X-Y plane "
                 "that is not vertical), and for a vertical member, along Y, it points along global +X, whichever way "
                 "the member runs. Local z is square to both, x &times; y.");

    const QSharedPointer<DocumentModel> document = window->documentModel();
    EditingActions* actions = EditingActions::of(document.data());
    // Both nodes away from the portal, so that nothing merges with them.
    const NodeRef portal = objects({"n1"})[0].objectCast<Node>();
    QVERIFY(portal);
    const auto nodeBeside = [&](const NodeRef& node, const Vector3& offset) {
        selectIn(window, {node});
        actions->actionAddNode(portal->group());
        actions->actionMoveSelectedNodesBy(Vector4(offset.x(), offset.y(), offset.z(), 0), {});
        return document->selectionModel()->lastSelectedNode();
    };
    const NodeRef first = nodeBeside(portal, Vector3(50, 50, 50));
    const NodeRef second = nodeBeside(first, along);
    QVERIFY(first && second && first != portal && second != first);
    selectIn(window, {first, second});
    actions->actionAddMembers(portal->group());
    const MemberRef member = document->selectionModel()->lastSelectedMember();
    QVERIFY(member && member->nodeA() == first && member->nodeB() == second && !member->axis());
    QVERIFY(member->bringCacheUpToDate());
    const Matrix3x3 axes = member->transformationMatrix();
    const Vector3 x = along / along.length(), z = x.cross(y);
    for (int k = 0; k < 3; ++k) {
        VERIFY_CLOSE(axes[0][k], x[k], 1e-9, 1.0);
        VERIFY_CLOSE(axes[1][k], y[k], 1e-9, 1.0);
        VERIFY_CLOSE(axes[2][k], z[k], 1e-9, 1.0);
    }
}

// The American W sizes are named by their series' depth in millimetres and
// their mass in kilograms per metre, and listed from the deepest series down
// in a column that a notch of the wheel moves by less than two sizes.
void TestWiring::guideTellsHowAmericanSectionsAreNamed()
{
    VERIFY_TELLS(guideSection("build"),
                 "The American sizes are named as metric tables name them, by the depth of their series in millimetres "
                 "and their mass in kilograms per metre: \"460 x 74\" is the W18x50 of US tables, 18 in deep and "
                 "50 lb/ft",
                 "They are listed from the deepest series down. A turn of the wheel moves the list by as many lines as "
                 "the desktop is set to scroll: at the usual three lines a notch, by less than two sizes. Typing in the "
                 "list does nothing: to reach a size, turn the wheel or drag the scroll bar at the right of the sizes, "
                 "which reaches a series quickly, and click the size.");
    const QSharedPointer<SectionLibrary> library = window->documentModel()->libraries()->sectionLibrary();
    SectionLibrary::ItemRef category;
    for (const SectionLibrary::ItemRef& country : SectionLibrary::castItems(library->root()->subnodes()))
        for (const SectionLibrary::ItemRef& item : SectionLibrary::castItems(country->subnodes()))
            if (country->name() == "American" && item->name() == "W")
                category = item;
    QVERIFY(category);
    SectionTypeRef named;
    double deepest = 1e9;
    for (const SectionLibrary::ItemRef& item : SectionLibrary::castItems(category->subnodes())) {
        const SectionTypeRef size = item->value();
        QVERIFY(size && size->crossSection() && size->material());
        const QString name = size->crossSection()->names().value(2);
        const QStringList numbers = name.split(" x ");
        QVERIFY2(numbers.size() == 2 && numbers[0].toDouble() <= deepest, qPrintable(name));
        deepest = numbers[0].toDouble();
        // The plate model of a section leaves out the root fillets that the
        // published mass counts, a few per cent of a W section's area
        // (resources/sections/README.md).
        const double mass = size->crossSection()->area() * size->material()->density();
        QVERIFY2(std::fabs(mass / numbers[1].toDouble() - 1.0) <= 0.05, qPrintable(name));
        if (name == "460 x 74")
            named = size;
    }
    // W18x50: 18 in deep, and 50 lb/ft, 74 kg/m.
    QVERIFY(named && qRound(named->crossSection()->overallDepth() / 0.0254) == 18);

    // The library's column of sizes, opened on this one, its bar at the right.
    auto* accessor = window->findChild<SectionAccessor*>(QStringLiteral("SectionAccessor"));
    QVERIFY(accessor);
    accessor->show();
    accessor->setSelection(named->crossSection(), named->material());
    auto* sizes = accessor->findChild<SectionSizePicker*>(QStringLiteral("Size"));
    QVERIFY(sizes);
    QScrollBar* bar = sizes->verticalScrollBar();
    QTRY_VERIFY(sizes->isVisible() && bar->isVisible());
    QVERIFY(bar->mapTo(sizes, QPoint()).x() > sizes->viewport()->geometry().center().x());
    const QList<PickerCell*> cells = sizes->widget()->findChildren<PickerCell*>();
    QCOMPARE(cells.size(), category->subnodeCount());
    int pitch = sizes->widget()->height();
    for (int i = 1; i < cells.size(); ++i)
        pitch = std::min(pitch, cells[i]->y() - cells[i - 1]->y());
    const int before = bar->value();
    QVERIFY(pitch > 0 && before > 0 && before < bar->maximum());
    // A notch at the desktop's usual three lines, then at six.
    const int lines = QApplication::wheelScrollLines();
    const auto restored = qScopeGuard([lines] { QApplication::setWheelScrollLines(lines); });
    const auto notch = [&](int setting) {
        QApplication::setWheelScrollLines(setting);
        bar->setValue(before);
        const QPoint inside = sizes->viewport()->rect().center();
        QWheelEvent turn(inside, sizes->viewport()->mapToGlobal(inside), QPoint(),
                         QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(sizes->viewport(), &turn);
        return bar->value() - before;
    };
    const int usual = notch(3);
    QVERIFY(usual > 0 && usual < 2 * pitch);
    QCOMPARE(notch(6), 2 * usual);
    // Typed, a size's name moves nothing and picks nothing.
    bar->setValue(before);
    sizes->setFocus();
    QTest::keyClicks(sizes, "254 x 146");
    QCOMPARE(sizes->currentLibraryItem()->value(), named);
    QCOMPARE(bar->value(), before);
    accessor->close();
}

// The calculator's "Cancel" and the utility window's "Clear" are the window's
// only buttons that ask for a second click, each within the same wait.
void TestWiring::guideTellsWhichButtonsAskForASecondClick()
{
    VERIFY_TELLS(guideSection("window"),
                 "Two buttons ask for a second click, so that one slip loses nothing: the calculator's red \"Cancel\" "
                 "stays down after the first click, and a second click within three seconds closes the calculator "
                 "without changing anything (Escape closes it at once); the utility window's \"Clear\" shows "
                 "\"Confirm\" beside it, and a click on \"Confirm\" within three seconds wipes the model. After three "
                 "seconds the button comes back up and the first click counts for nothing.");
    QCOMPARE(ConfirmButtonDelegate::WaitMilliseconds, 3000);
    QStringList twoClicks;
    // The calculator's keys are pictures, named "button" and their caption.
    for (const ConfirmButtonDelegate* delegate : window->findChildren<ConfirmButtonDelegate*>())
        twoClicks << delegate->parent()->objectName().remove(QRegularExpression("^button"));
    auto* clear = window->findChild<PushConfirmButton*>();
    QLabel* confirm = nullptr;
    for (PushConfirmButton* button : window->findChildren<PushConfirmButton*>())
        for (QLabel* label : button->findChildren<QLabel*>())
            label->text() == "Confirm" ? void(confirm = label) : void(twoClicks << label->text());
    QCOMPARE(twoClicks, QStringList({"Cancel", "Clear"}));
    QVERIFY(confirm && clear->isAncestorOf(confirm));

    // A node's X typed, then cancelled with two clicks, or with one left
    // until the button comes back up, a second that counts as a first, and
    // Escape: the node stays.
    auto* calculator = window->findChild<Calculator*>(QStringLiteral("Calculator"));
    auto* cancel = calculator->findChild<QPushButton*>(QStringLiteral("buttonCancel"));
    const NodeRef node = objects({"n1"})[0].objectCast<Node>();
    const Vector3 at = node->position();
    for (const bool leftAlone : {false, true}) {
        select({"n1"});
        openReadOut(window, StructureView::NODEX);
        QVERIFY(calculator->isVisible());
        // No window is active under the test, which leaves the calculator disabled.
        calculator->setEnabled(true);
        QTest::keyClicks(calculator, "7");
        cancel->click();
        QVERIFY(calculator->isVisible() && cancel->isChecked());
        if (leftAlone)
            QTRY_VERIFY_WITH_TIMEOUT(!cancel->isChecked(), 30000);
        cancel->click();
        QCOMPARE(calculator->isVisible(), leftAlone);
        if (leftAlone)
            QTest::keyClick(calculator, Qt::Key_Escape);
        QVERIFY(calculator->isHidden());
        QCOMPARE(node->position(), at);
    }

    // "Clear", then "Confirm": the model goes, once the question whether to
    // save it is answered.
    dialogs.answer = QMessageBox::Discard;
    window->findChild<QToolButton*>("TabUtilities")->click();
    QVERIFY(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(confirm->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!confirm->isVisible(), 30000);
    QVERIFY(!window->documentModel()->structureModel()->nodes().isEmpty());
    QTest::mouseClick(clear, Qt::LeftButton);
    clear->layout()->activate();
    QVERIFY(confirm->isVisible() && clear->rect().contains(confirm->geometry()));
    QTest::mouseClick(clear, Qt::LeftButton, Qt::NoModifier, confirm->geometry().center());
    QTRY_VERIFY(window->documentModel()->structureModel()->nodes().isEmpty());
}

// Two distributed loads, on the Beam example's member and on one drawn the
// other way from (9, 3, 0) back to its end: a value and a distance typed for
// the first go to the same end of each, the far one on the second.
void TestWiring::guideTellsWhereAValueTypedForSeveralLoadsGoes()
{
    VERIFY_TELLS(guideSection("load"),
                 "With several loads selected, a value you type for one goes to every selected load of its kind, at "
                 "the same end and with the sign of the one you clicked. Each load keeps its own load axis: it acts "
                 "against its axis where the one you clicked acts against its own, and along it where that one acts "
                 "along its own. A start value goes to the start of each load, at its member's first node, so that on "
                 "a member drawn the other way, one rafter drawn up to the ridge and the other down from it for "
                 "example, it lands at the end on the other side; a distance goes to each load as the same share of "
                 "its member's length.");
    const UnloadedBeam beam;
    QVERIFY(beam.member && beam.member->nodeA()->position().x() < beam.member->nodeB()->position().x());
    const NodeRef far = addNodeFrom(beam.window, beam.member->nodeB(), Vector3(3, 3, 0));
    selectIn(beam.window, {far, beam.member->nodeB()});
    beam.actions->actionAddMembers(far->group());
    const MemberRef back = beam.document->selectionModel()->lastSelectedMember();
    QVERIFY(back && back->nodeA() == far && back->nodeB() == beam.member->nodeB());
    selectIn(beam.window, {beam.member, back});
    beam.actions->actionAddTrapezoidLoad(beam.loading);
    QList<LoadRef> loads = beam.structure->loads();
    QCOMPARE(loads.size(), 2);
    if (loads[0]->member() == back)
        std::swap(loads[0], loads[1]);
    const LoadRef clicked = loads[0], other = loads[1];
    QCOMPARE(other->member(), back);
    // The other turned round, as if typed negative; each load's start off
    // its member's end, where it is shown, and typed.
    const double size = clicked->positionedForces()[0].second;
    QVERIFY(size != 0.0);
    setLoad(beam.window, clicked, size, 0.1);
    setLoad(beam.window, other, -size, 0.5);
    // The other pushes along X, the clicked one along Y.
    beam.actions->actionSetLoadAxis(entryNamed(*beam.document->libraries()->loadAxisLibrary(), "In global X"));
    const LoadAxisRef axes[2] = {clicked->axis(), other->axis()};
    QVERIFY(axes[0] && axes[1] && axes[0]->name() != axes[1]->name());

    auto* calculator = beam.window->findChild<Calculator*>(QStringLiteral("Calculator"));
    const auto type = [&](StructureView::ClickRegionEnum region, const char* keys) {
        selectIn(beam.window, {other, clicked});
        openReadOut(beam.window, region);
        QVERIFY(calculator->isVisible());
        QTest::keyPress(calculator, Qt::Key_Delete);
        QTest::keyClicks(calculator, keys);
        QTest::keyClick(calculator, Qt::Key_Return);
        QVERIFY(calculator->isHidden());
    };
    // 4 kN/m at the start: the clicked load's way, on each at its first node.
    type(StructureView::LOADMAGNITUDEAVALUE, "4");
    const double typed = std::copysign(4000.0, size);
    QCOMPARE(clicked->positionedForces()[0].second, typed);
    QCOMPARE(other->positionedForces()[0].second, typed);
    QCOMPARE(other->positionedForces()[1].second, -size);
    QVERIFY(clicked->axis() == axes[0] && other->axis() == axes[1]);
    // 1.5 m from the start, a quarter of the clicked load's 6 m member: a
    // quarter of each member, to the grid of 1 mm along it.
    type(StructureView::LOADSPANAVALUE, "1.5");
    for (const LoadRef& load : loads) {
        QVERIFY(load->member()->bringCacheUpToDate());
        const double L = load->member()->length();
        VERIFY_CLOSE(load->positionedForces()[0].first * L, 0.25 * L, 0.0005 / L, L);
    }
}

void TestWiring::guideTellsHowResultTablesReadAtAPointLoad_data()
{
    // On the Beam example's 6 m span, simply supported: loads in kN down (in
    // kN/m over the span where the place is negative) at places in m from A,
    // and a push towards -X at 4 m, which A holds; then by hand, the shear
    // force in kN up on A's side at places from A, A's reaction less each
    // load before, and the place of the largest moment.
    QTest::addColumn<QList<double>>("loads");
    QTest::addColumn<double>("push");
    QTest::addColumn<QList<double>>("shear");
    QTest::addColumn<double>("momentAt");
    // The first point load's place, and the shear force before and after its jump.
    QTest::addColumn<QList<double>>("jump");
    // The span up to the push pressed twice as hard as the beam is sheared.
    QTest::newRow("down at a third, pushed along at two thirds")
        << QList<double>{100, 2} << 200.0 << QList<double>{0, 100.0 * 4 / 6, 2, 100.0 * 4 / 6, 6, -100.0 * 2 / 6} << 2.0
        << QList<double>{2, 100.0 * 4 / 6, -100.0 * 2 / 6};
    QTest::newRow("down at two thirds")
        << QList<double>{100, 4} << 0.0 << QList<double>{0, 100.0 * 2 / 6, 4, 100.0 * 2 / 6, 6, -100.0 * 4 / 6} << 4.0
        << QList<double>{4, 100.0 * 2 / 6, -100.0 * 4 / 6};
    // 30 - 42 * 2 / 6 = 16 at A; the moment peaks under the load, where the
    // shear force changes sign.
    QTest::newRow("up at two thirds against a uniform load")
        << QList<double>{10, -1, -42, 4} << 0.0 << QList<double>{0, 16, 4, 16 - 40, 6, 16 - 60 + 42} << 4.0
        << QList<double>{4, 16 - 40, 16 - 40 + 42};
    // (-10 * 3.3 + 14 * 2.7) / 6 = 0.8 at A: the shear force between the
    // loads is the largest, and the moment peaks at the second.
    QTest::newRow("up at 2.7 m, down at 3.3 m")
        << QList<double>{-10, 2.7, 14, 3.3} << 0.0 << QList<double>{0, 0.8, 2.7, 10.8, 3.3, 10.8, 6, 10.8 - 14} << 3.3
        << QList<double>{2.7, 0.8, 10.8};
}

// The report's tables of a member's results read forces against the largest
// force, axial or shear, and moments against the largest moment; at a point
// load, the shear force on the side of it where the letter stands.
void TestWiring::guideTellsHowResultTablesReadAtAPointLoad()
{
    QFETCH(QList<double>, loads);
    QFETCH(double, push);
    QFETCH(QList<double>, shear);
    QFETCH(double, momentAt);
    QFETCH(QList<double>, jump);
    VERIFY_TELLS(guideSection("analyse"),
                 "Where a point load acts, the shear force jumps: short of the load the read-out gives the shear force "
                 "before the jump, and at the load itself and past it, after the jump, whereas a report's table gives "
                 "it before the jump at a letter just before the load");
    VERIFY_TELLS(guideSection("analyse"),
                 "<b>Forces</b>, axial and shear alike, share one largest value, <b>moments</b>, torsion and bending "
                 "alike, another, and <b>stresses</b> a third: the largest force of any member in any load case reads "
                 "10, be it an axial or a shear force, and so do the largest moment and the largest stress");
    VERIFY_TELLS(guideSection("report"),
                 "Where a point load acts, the shear force jumps. The largest moment under a load, and a largest shear "
                 "force just before it, are lettered just before the load, and the table gives the shear force there, "
                 "before the jump. A largest shear force just after a load is lettered at the load, and the table "
                 "gives it, after the jump, unless a letter just before that load takes the place, as the largest "
                 "moment under it does: one letter then stands for both, with the shear force before the jump. Of "
                 "equal largest values the one nearest A takes the letter: a shear force that stays at its largest "
                 "from A up to a load is lettered at A, and from a load on, at the load.");

    const UnloadedBeam beam;
    const double L = 6.0;
    QVERIFY(beam.member && beam.member->bringCacheUpToDate() && beam.member->length() == L);
    const auto add = [&](double kN, double at) {
        selectIn(beam.window, {beam.member});
        at < 0.0 ? beam.actions->actionAddTrapezoidLoad(beam.loading) : beam.actions->actionAddPointLoad(beam.loading);
        setLoad(beam.window, beam.structure->loads().last(), kN * 1e3, at / L);
    };
    for (int i = 0; i + 1 < loads.size(); i += 2)
        add(loads[i], loads[i + 1]);
    if (push > 0.0) {
        add(push, 4.0);
        beam.actions->actionSetLoadAxis(entryNamed(*beam.document->libraries()->loadAxisLibrary(), "In global X"));
    }
    selectIn(beam.window, {});
    const QSharedPointer<AnalysisOutput> output = resultsOfNow(*beam.document);
    QVERIFY2(output, qPrintable(beam.document->analysisStatusMessage()));
    const QSharedPointer<AnalysisResultCase> results = output->resultCases.value(beam.loading);
    QVERIFY(results);
    ReportPainter painter(oneChapterReport(beam.window, Report::ChapterMemberGraphicalResults),
                          beam.window->unitSystem(), {});
    const std::array<ReportPainter::PlateRows, 3> places = ReportPainter::memberPlateRows(*results, beam.member);
    const auto major =
        tableRows(painter.memberBlockTableYZ(results, beam.member, places[0].positions, places[0].letters, true));
    const auto axial = tableRows(painter.memberBlockTableX(results, beam.member, places[2].positions, places[2].letters));
    QVERIFY(major.size() == places[0].positions.size() && !axial.isEmpty());
    // Each read-out is the value over the largest of its kind times 10, to
    // the decimals of its unit. The shear force, straight between the places
    // listed, is largest at one of them.
    double largestForce = push;
    for (int i = 1; i < shear.size(); i += 2)
        largestForce = std::max(largestForce, std::fabs(shear[i]));
    const int system = beam.window->unitSystem()->chosenSystem();
    const auto reads = [system](double reading, double value, double largest, UnitSystem::Conversion kind) {
        const double lastDecimal = std::pow(10.0, -UnitSystem::record(system, kind).decimals);
        return std::fabs(std::fabs(reading) - 10.0 * std::fabs(value) / largest) <= 0.5 * lastDecimal + 1e-9 * 10.0;
    };
    // The number in the column of the row at a place, by its distance from A.
    const auto at = [&](double x, int column) {
        for (int i = 0; i < places[0].positions.size(); ++i)
            if (std::fabs(places[0].positions[i] * L - x) < 1e-9 * L && major[i].size() == 3)
                return major[i][column];
        return qQNaN();
    };
    for (int i = 0; i + 1 < shear.size(); i += 2)
        QVERIFY2(reads(at(shear[i], 1), shear[i + 1], largestForce, UnitSystem::ShearForce),
                 qPrintable(QStringLiteral("%1 m from A").arg(shear[i])));
    QVERIFY(reads(at(momentAt, 2), 1.0, 1.0, UnitSystem::BendingMoment));
    QVERIFY(reads(axial[0].value(0, qQNaN()), push, largestForce, UnitSystem::AxialForce));

    // The view's read-out just short of the first point load, and at the
    // load itself.
    CurrentState* state = beam.window->currentState().data();
    beam.window->findChild<QToolButton*>("TabResults")->click();
    state->setResultMode(CurrentState::ShearForce);
    state->setInterrogatorObject(beam.member);
    auto* view = beam.window->findChild<StructureView*>(QStringLiteral("StructureView"));
    const auto readOut = [view] {
        const QStringList texts = view->labelList();
        const int title = texts.indexOf("(Ax, Vy, Vz)");
        return title < 0 ? qQNaN() : texts.value(title + 1).split(' ', Qt::SkipEmptyParts).value(1).toDouble();
    };
    double load = 0.0;
    for (const LoadRef& l : beam.structure->loads())
        if (qobject_cast<PointLoad*>(l.data()) && std::fabs(l->positionedForces()[0].first * L - jump[0]) < 1e-9)
            load = l->positionedForces()[0].first;
    QVERIFY(load > 0.0);
    state->setInterrogatorPosition(load - 1e-9);
    QTRY_VERIFY(reads(readOut(), jump[1], largestForce, UnitSystem::ShearForce));
    state->setInterrogatorPosition(load);
    QTRY_VERIFY(reads(readOut(), jump[2], largestForce, UnitSystem::ShearForce));
}

void TestWiring::loadAddedThroughTheToolMenuIsAnalysedAndSaved()
{
    const QSharedPointer<DocumentModel> document = window->documentModel();
    const int loads = document->structureModel()->loads().size();
    window->findChild<QToolButton*>("TabLoading")->click();
    select({"m1"});
    window->findChild<QToolButton*>("ButtonLoadMenu")->click();
    window->findChild<QToolButton*>("ActionAddPLoad")->click();
    QCOMPARE(document->structureModel()->loads().size(), loads + 1);
    QVERIFY(window->isWindowModified());
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisOperatingState(), AnalysisLink::ResultsAvailable, 20000);
    const QPixmap tab(":/tabResultsOff.png");
    QTRY_COMPARE(window->findChild<QToolButton*>("TabResults")->icon().pixmap(tab.size()).toImage(), tab.toImage());

    // For a person to look at; the 3D view draws only on the screen.
    const QRect f = window->frameGeometry();
    keepForReview(QGuiApplication::primaryScreen()->grabWindow(0, f.x(), f.y(), f.width(), f.height()),
                  QStringLiteral("wiring.png"));

    QVERIFY(window->saveFileAs(folder->filePath("portal.varou")));
    QVERIFY(!window->isWindowModified());
    // A copy: the file itself, which the window shows, opens in no other.
    QVERIFY(QFile::copy(folder->filePath("portal.varou"), folder->filePath("copy.varou")));
    auto* reopened = new MainWindow;
    QVERIFY(reopened->openFile(folder->filePath("copy.varou")));
    // Files link their objects by addresses.
    const QRegularExpression address("\\d{9,}");
    QCOMPARE(QString(reopened->writeXMLDocumentFile()).replace(address, "#"),
             QString(window->writeXMLDocumentFile()).replace(address, "#"));
}

// In US units a point load typed as 20 kip and a moment typed as 16 kip-ft
// show as typed, in the view once the selection has moved on and the
// consolidation has rounded them, and in a printed report.
void TestWiring::loadsTypedReadBackAsTyped_data()
{
    QTest::addColumn<QString>("system");
    // A point load, a moment and a distributed load: as typed, then as shown and printed.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("units");
    QTest::newRow("Imperial (US)") << "Imperial (US)" << QStringList{"20", "16", "1.5"}
                                   << QStringList{"kip", "kip-ft", "kip/ft"};
    QTest::newRow("Metric (UK)") << "Metric (UK)" << QStringList{"23.456", "9.876", "4.567"}
                                 << QStringList{"kN", "kN.m", "kN/m"};
}

// Each load typed through the calculator reads back to the places it was
// typed in, beside its arrow and in a printed report, once the selection
// has moved on and the loads have been rounded as they are typed.
void TestWiring::loadsTypedReadBackAsTyped()
{
    QFETCH(QString, system);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, units);
    const QSharedPointer<UnitSystem> unitSystem = window->unitSystem();
    unitSystem->setChosenSystem(system);
    window->findChild<QToolButton*>("TabLoading")->click();
    auto* calculator = window->findChild<Calculator*>(QStringLiteral("Calculator"));
    QList<LoadRef> typedLoads;
    const QList<const char*> commands{"ActionAddPLoad", "ActionAddMLoad", "ActionAddTLoad"};
    for (int i = 0; i < commands.size(); ++i) {
        select({"m1"});
        window->findChild<QToolButton*>("ButtonLoadMenu")->click();
        window->findChild<QToolButton*>(commands[i])->click();
        const LoadRef load = window->documentModel()->structureModel()->loads().last();
        typedLoads.append(load);
        EditingActions::of(window->documentModel().data())->actionSelectObjects({load});
        window->updateGUIForCurrentStateAndSelection();
        openReadOut(window, StructureView::LOADMAGNITUDEAVALUE);
        QVERIFY(calculator->isVisible());
        QTest::keyPress(calculator, Qt::Key_Delete);
        QTest::keyClicks(calculator, typed[i]);
        QTest::keyClick(calculator, Qt::Key_Return);
        QVERIFY(calculator->isHidden());
    }
    select({"n0"});
    // What the view writes beside each arrow.
    const QList<UnitSystem::Conversion> shownAs{UnitSystem::LoadForce, UnitSystem::LoadTorque,
                                                UnitSystem::LoadForcePerLength};
    QStringList expected;
    for (int i = 0; i < typed.size(); ++i) {
        const QString places = QString::number(typed[i].toDouble(), 'f', 3);
        const double force = std::fabs(typedLoads[i]->positionedForces().value(0).second);
        QCOMPARE(unitSystem->preferredStringFromSI(force, shownAs[i], false), places);
        QCOMPARE(unitSystem->preferredUnits(shownAs[i]), units[i]);
        expected << places + ' ' + units[i];
    }

    const QString printed = printedChapter(window, Report::ChapterLoadInput, folder->filePath("loads.pdf"));
    QVERIFY(!printed.isEmpty());
    for (const QString& value : qAsConst(expected))
        QVERIFY2(printed.contains(QRegularExpression(QStringLiteral("(^|[\\s-])%1(\\s|$)").arg(QRegularExpression::escape(value)))),
                 qPrintable(value));
}

namespace {

// A cantilever of the given section under a tip load whose loading is the
// first link of a chain of combinations, each the one before it, as
// limit-state combinations often are; written as a model file.
bool writeLinkedCombinations(const QString& path, int links, const SectionTypeRef& section, int pieces = 1)
{
    DocumentModel document(QSharedPointer<UnitSystem>::create());
    const NodeRef base(VaroObject::make<Node>());
    base->setSupport(VaroObject::make<Support>(QString(), 63));
    QList<VaroObjectRef> objects{base};
    NodeRef tip = base;
    MemberRef member;
    for (int i = 1; i <= pieces; ++i) {
        const NodeRef next(VaroObject::make<Node>());
        next->setPosition(Vector3(4.0 * i / pieces, 0, 0));
        member = VaroObject::make<Member>(tip, next);
        member->setSectionType(section);
        objects << next << member;
        tip = next;
    }
    const LoadingRef loading(VaroObject::make<Loading>("Imposed"));
    const LoadRef load(VaroObject::make<PointLoad>(member));
    load->setAxis(VaroObject::make<LoadAxis>(Axis(Vector3(0, -1, 0), NodeRef(), true, false)));
    load->setLoadCase(loading);
    load->setPositionedForces({{1.0, 10e3}});
    document.structureModel()->appendObjects(objects << load);
    QList<LoadCaseRef> cases{loading};
    for (int i = 0; i < links; ++i) {
        cases << VaroObject::make<Combination>(QString("ULS %1").arg(i + 1));
        cases.last().staticCast<Combination>()->addFactor(cases[i], 1.0);
    }
    document.libraries()->loadCaseLibrary()->appendAll(cases);
    return NativeContainer::writeFile(path, DocumentXml::writeContent(&document, nullptr, nullptr));
}

} // namespace

void TestWiring::whatAnAnalysisLeavesIsFreedOffTheGuiThread_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("ended"); // the analysis, before its window closed
    QTest::newRow("the analysis of a closed window") << false << false;
    QTest::newRow("the ended analysis of a closed window") << false << true;
    QTest::newRow("an output that an edit replaced") << true << false;
}

// A window neither stands still for freeing what an analysis built nor frees
// it: the analysis of a closed window goes in another thread, and so do the
// result cases of an output that the window held last.
void TestWiring::whatAnAnalysisLeavesIsFreedOffTheGuiThread()
{
    QFETCH(bool, replacing);
    QFETCH(bool, ended);
    installAnalysis();
    QObject recorder;
    // Shared with the deleter, which a failed check may leave to run later and elsewhere.
    const auto freedIn = std::make_shared<std::atomic<QThread*>>(nullptr);
    std::atomic<QThread*> modelFreedIn{nullptr};
    const auto record = [freedIn] { *freedIn = QThread::currentThread(); };
    if (replacing) {
        const QSharedPointer<DocumentModel> document = window->documentModel();
        QTRY_VERIFY_WITH_TIMEOUT(document->analysisOutput(), 20000);
        QSharedPointer<AnalysisOutput> shown = document->analysisOutput();
        // Goes with the output's own result cases.
        const QSharedPointer<AnalysisLoadCase> loadCase(new AnalysisLoadCase);
        shown->resultCases.insert(LoadCaseRef(VaroObject::make<Loading>("Sentinel")),
                                  QSharedPointer<AnalysisResultCase>(new AnalysisResultCase(loadCase),
                                                                     [record](AnalysisResultCase* resultCase) {
                                                                         record();
                                                                         delete resultCase;
                                                                     }));
        window->findChild<QToolButton*>("TabLoading")->click();
        select({"m1"});
        window->findChild<QToolButton*>("ButtonLoadMenu")->click();
        window->findChild<QToolButton*>("ActionAddPLoad")->click();
        QTRY_VERIFY_WITH_TIMEOUT(document->analysisOutput() != shown, 20000);
        shown.reset();
    } else {
        const QString path = folder->filePath("closed.varou");
        QVERIFY(writeLinkedCombinations(path, 10, window->documentModel()->structureModel()->members()[0]->sectionType()));
        QPointer<MainWindow> closed = new MainWindow;
        QVERIFY(closed->openFile(path));
        closed->show();
        const QSharedPointer<DocumentModel> document = closed->documentModel();
        QTRY_COMPARE_WITH_TIMEOUT(document->analysisOperatingState(), AnalysisLink::ResultsAvailable, 20000);
        auto* analysis = qobject_cast<AnalysisModel*>(document->analysisModel().data());
        connect(analysis, &QObject::destroyed, &recorder, record, Qt::DirectConnection);
        // The model's objects, which live in the GUI thread, go there.
        connect(
            document->structureModel().data(), &QObject::destroyed, &recorder,
            [&modelFreedIn] { modelFreedIn = QThread::currentThread(); }, Qt::DirectConnection);
        if (ended) {
            analysis->stop();
            QVERIFY(analysis->wait(20000));
        }
        QVERIFY(closed->close());
    }
    QTRY_VERIFY_WITH_TIMEOUT(*freedIn != nullptr, 20000);
    QVERIFY(*freedIn != QThread::currentThread());
    if (!replacing)
        QTRY_COMPARE(modelFreedIn.load(), QThread::currentThread());
}

namespace {

// A continuous beam of the given number of members 1 m long, fixed at every
// tenth node, each member under a point load at its middle.
void buildLoadedBeam(DocumentModel* document, int members, const SectionTypeRef& section)
{
    const SupportRef fixed(VaroObject::make<Support>(QString(), 63));
    const LoadAxisRef down(VaroObject::make<LoadAxis>(Axis(Vector3(0, -1, 0), NodeRef(), true, false)));
    const LoadingRef loading(VaroObject::make<Loading>("Imposed"));
    QList<VaroObjectRef> objects;
    NodeRef previous;
    for (int i = 0; i <= members; ++i) {
        const NodeRef node(VaroObject::make<Node>());
        node->setPosition(Vector3(i, 0, 0));
        if (i % 10 == 0)
            node->setSupport(fixed);
        objects << node;
        if (previous) {
            const MemberRef member(VaroObject::make<Member>(previous, node));
            member->setSectionType(section);
            const LoadRef load(VaroObject::make<PointLoad>(member));
            load->setAxis(down);
            load->setLoadCase(loading);
            load->setPositionedForces({{0.5, 10e3}});
            objects << member << load;
        }
        previous = node;
    }
    document->structureModel()->appendObjects(objects);
    document->libraries()->loadCaseLibrary()->append(loading);
}

// Counts the objects it is told of as they are freed: in the GUI thread, the
// most in one pass of its event loop, and in any other thread. A pass, not
// an event: each deferred delete is an event of its own, and one pass may
// take thousands of them.
class FreedObjects : public QObject
{
public:
    void watch(const QList<VaroObjectRef>& objects)
    {
        for (const VaroObjectRef& object : objects)
            connect(object.data(), &QObject::destroyed, this, [this] { freed(); }, Qt::DirectConnection);
    }
    // The library entries under this node, of which the most taken out of
    // their tree in one pass is counted. Counted from the node, since
    // looking at every entry at every pass makes a loaded machine's many
    // passes cost minutes.
    void watchEntriesOf(const TreeNodeRef& node) { parents.append({node.toWeakRef(), node->subnodeCount()}); }
    // Each pass of the GUI thread's event loop begins with the one signal or
    // the other, whether it waits for events or not.
    void startCountingPasses()
    {
        QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance(thread());
        for (const auto signal : {&QAbstractEventDispatcher::awake, &QAbstractEventDispatcher::aboutToBlock})
            passes << connect(dispatcher, signal, this, [this] { nextPass(); }, Qt::DirectConnection);
    }
    void stopCountingPasses()
    {
        for (const QMetaObject::Connection& pass : qAsConst(passes))
            disconnect(pass);
        passes.clear();
    }

    int inGuiThread = 0;
    int mostInOnePass = 0;
    int mostEntriesInOnePass = 0;
    std::atomic<int> elsewhere{0};

private:
    struct Parent
    {
        QWeakPointer<TreeNode> node;
        int count;
    };
    QList<Parent> parents;
    QList<QMetaObject::Connection> passes;

    void nextPass()
    {
        sincePass = 0;
        int detached = 0;
        for (Parent& parent : parents) {
            const TreeNodeRef node = parent.node.toStrongRef();
            const int count = node ? node->subnodeCount() : 0;
            detached += parent.count - count;
            parent.count = count;
        }
        mostEntriesInOnePass = std::max(mostEntriesInOnePass, detached);
    }
    void freed()
    {
        if (QThread::currentThread() != thread()) {
            ++elsewhere;
            return;
        }
        ++inGuiThread;
        mostInOnePass = std::max(mostInOnePass, ++sincePass);
    }

    int sincePass = 0;
};

} // namespace

void TestWiring::aClosedModelGoesASliceBetweenEvents_data()
{
    QTest::addColumn<bool>("analysed");
    QTest::addColumn<bool>("replaced"); // by another model in its window, which stays
    QTest::addColumn<QString>("holder"); // of the objects, when not the structure
    QTest::newRow("closed after its analysis") << true << false << QString();
    QTest::newRow("closed without analysis") << false << false << QString();
    QTest::newRow("replaced after its analysis") << true << true << QString();
    QTest::newRow("held by the undo history alone") << false << false << "history";
    QTest::newRow("held by a library entry") << false << false << "library";
}

// A window on a beam of 20000 loaded members is closed beside one holding
// unsaved work, or opens another model; or the beam was deleted in one step,
// so that only the undo history holds it; or the window holds 60000
// combinations under one library entry. The model's objects live in the GUI
// thread and go there, but only a few hundred of them, or of an entry's
// subentries, in one pass of its event loop, so that every window answers
// meanwhile, its own view's records of them too; and once they have gone,
// the memory they took goes back to the system.
void TestWiring::aClosedModelGoesASliceBetweenEvents()
{
    QFETCH(bool, analysed);
    QFETCH(bool, replaced);
    QFETCH(QString, holder);
    const int combinations = 60000;
    select({"n1"});
    QVERIFY(window->isWindowModified());
    const QString path = folder->filePath("beam.varou");
    // Kept to the end, so that nothing but the closed window's model goes meanwhile.
    DocumentModel::setAnalysisFactory(DocumentModel::AnalysisFactory());
    // A failed check gives the windows of the tests to come their analyses too.
    const auto reinstalled = qScopeGuard([] { installAnalysis(); });
    {
        DocumentModel source(QSharedPointer<UnitSystem>::create());
        const SectionTypeRef section = window->documentModel()->structureModel()->members()[0]->sectionType();
        if (holder == "library") {
            buildLoadedBeam(&source, 10, section);
            const LoadCaseRef loading = source.libraries()->loadCaseLibrary()->loadings().constFirst();
            QList<LoadCaseRef> cases;
            for (int i = 0; i < combinations; ++i) {
                const CombinationRef combination(VaroObject::make<Combination>(QString("ULS %1").arg(i + 1)));
                combination->addFactor(loading, 1.5);
                cases << combination;
            }
            source.libraries()->loadCaseLibrary()->appendAll(cases);
        } else {
            buildLoadedBeam(&source, 20000, section);
        }
        QVERIFY(NativeContainer::writeFile(path, DocumentXml::writeContent(&source, nullptr, nullptr)));
    }
    if (analysed)
        installAnalysis();

    QPointer<MainWindow> closed = new MainWindow;
    QVERIFY(closed->openFile(path));
    closed->show();
    // The windows of the tests to come analyse their models.
    installAnalysis();
    FreedObjects freed;
    int objects = 0;
    {
        const QSharedPointer<DocumentModel> document = closed->documentModel();
        if (analysed)
            QTRY_COMPARE_WITH_TIMEOUT(document->analysisOperatingState(), AnalysisLink::ResultsAvailable, 120000);
        QList<VaroObjectRef> everything = document->structureModel()->everything();
        if (holder == "history") {
            EditingActions* actions = EditingActions::of(document.data());
            actions->actionSelectObjects(everything);
            actions->actionDeleteSelectedGeometry();
            QVERIFY(document->structureModel()->everything().isEmpty());
            // As consolidating does: the undo history is then their only holder.
            document->selectionModel()->getAndClearDeselectionHistory();
        } else if (holder == "library") {
            const QSharedPointer<LoadCaseLibrary> library = document->libraries()->loadCaseLibrary();
            for (const LoadCaseRef& combination : library->combinations())
                everything << combination;
            const TreeNodeRef root = library->root();
            for (int i = 0; i < root->subnodeCount(); ++i)
                freed.watchEntriesOf(root->subnode(i));
        }
        objects = everything.size();
        freed.watch(everything);
    }
    QCOMPARE(objects, holder == "library" ? 31 + combinations : 60001);
    freed.startCountingPasses();
    const int trims = AnalysisDisposal::trims();
    dialogs.answer = QMessageBox::Discard;
    if (replaced)
        QVERIFY(closed->openFile(":/example/02.KU.Plane Portal.varok"));
    else
        QVERIFY(closed->close());
    dialogs.answer = QMessageBox::Ok;
    QTRY_COMPARE_WITH_TIMEOUT(freed.inGuiThread, objects, 60000);
    freed.stopCountingPasses();
    QCOMPARE(freed.elsewhere.load(), 0);
    QVERIFY2(freed.mostInOnePass <= 4096, qPrintable(QStringLiteral("%1 in one pass").arg(freed.mostInOnePass)));
    QVERIFY2(freed.mostEntriesInOnePass <= 4096,
             qPrintable(QStringLiteral("%1 entries in one pass").arg(freed.mostEntriesInOnePass)));
    QTRY_VERIFY_WITH_TIMEOUT(AnalysisDisposal::trims() > trims, 20000);
    QVERIFY(window->isVisible() && window->isWindowModified());
    QVERIFY(!replaced || closed->isVisible());
}

void TestWiring::aModelObjectGoesInTheGuiThreadWhoeverHoldsItLast_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<bool>("closing"); // the window, or else clearing its undo history
    QTest::newRow("loads, window closed") << "loads" << true;
    QTest::newRow("members, window closed") << "members" << true;
    QTest::newRow("everything, window closed") << "everything" << true;
    QTest::newRow("loads, history cleared") << "loads" << false;
}

// Part of a model is deleted while its analysis, held in its elimination,
// still holds what it read of it; then the window is closed, or its undo
// history cleared, so that the analysis is left the last holder of the
// deleted objects, more of them than one slice between events takes. Each
// still goes in the GUI thread, where it lives (a sanitizer build stops the
// program otherwise), and the other window keeps its unsaved work.
void TestWiring::aModelObjectGoesInTheGuiThreadWhoeverHoldsItLast()
{
    QFETCH(QString, deleted);
    QFETCH(bool, closing);
    installAnalysis();
    select({"n1"});
    const QString path = folder->filePath("deleted.varou");
    {
        DocumentModel source(QSharedPointer<UnitSystem>::create());
        buildLoadedBeam(&source, 1200, window->documentModel()->structureModel()->members()[0]->sectionType());
        QVERIFY(NativeContainer::writeFile(path, DocumentXml::writeContent(&source, nullptr, nullptr)));
    }
    QPointer<MainWindow> editing = new MainWindow;
    QVERIFY(editing->openFile(path));
    editing->show();
    FreedObjects freed;
    int objects = 0;
    PhaseGate& gate = phaseGate();
    // A failed check opens the gate, so that no analysis stays held at it.
    const auto opened = qScopeGuard([] { phaseGate().open(); });
    {
        const QSharedPointer<DocumentModel> document = editing->documentModel();
        QTRY_COMPARE_WITH_TIMEOUT(document->analysisOperatingState(), AnalysisLink::ResultsAvailable, 60000);
        // A change of stiffness sends the analysis back to its elimination,
        // holding the records of its last pass.
        gate.arm(AnalysisModel::Stiffness);
        emit document->libraries()->materialLibrary()->Changed();
        QTRY_VERIFY_WITH_TIMEOUT(gate.isHolding(), 60000);

        const StructureModel& structure = *document->structureModel();
        QList<VaroObjectRef> chosen;
        // Every other load or member leaves a model that still analyses.
        const int step = deleted == "everything" ? 1 : 2;
        for (int i = 0; i < structure.loads().size(); i += step)
            chosen << structure.loads()[i];
        if (deleted != "loads")
            for (int i = 0; i < structure.members().size(); i += step)
                chosen << structure.members()[i];
        if (deleted == "everything")
            for (const NodeRef& node : structure.nodes())
                chosen << node;
        // A member goes with the loads on it.
        EditingActions* actions = EditingActions::of(document.data());
        actions->actionSelectObjects(chosen);
        if (deleted == "loads")
            actions->actionDeleteSelectedLoads();
        else
            actions->actionDeleteSelectedGeometry();
        QList<VaroObjectRef> gone;
        for (const VaroObjectRef& object : qAsConst(chosen))
            if (!structure.contains(object))
                gone << object;
        QCOMPARE(gone.size(), chosen.size());
        objects = gone.size();
        freed.watch(gone);
        if (!closing) {
            document->structureUndoStack()->clear();
            document->selectionModel()->getAndClearDeselectionHistory();
        }
    }
    freed.startCountingPasses();
    dialogs.answer = QMessageBox::Discard;
    if (closing)
        QVERIFY(editing->close());
    QVERIFY(gate.isHolding());
    QCOMPARE(freed.inGuiThread, 0);
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(freed.inGuiThread + freed.elsewhere, objects, 60000);
    freed.stopCountingPasses();
    gate.arm(AnalysisModel::Watch);
    QCOMPARE(freed.elsewhere.load(), 0);
    QVERIFY(window->isVisible() && window->isWindowModified());
    if (editing)
        QVERIFY(editing->close());
    dialogs.answer = QMessageBox::Ok;
}

MainWindow* TestWiring::openForTheGate(const QString& name, AnalysisModel::Phase phase, int links, int pieces)
{
    const QString path = folder->filePath(name);
    if (!writeLinkedCombinations(path, links, window->documentModel()->structureModel()->members()[0]->sectionType(),
                                 pieces))
        return nullptr;
    // Only the new window's analysis is at work when the gate shuts.
    if (!QTest::qWaitFor([this] {
            return window->documentModel()->analysisOperatingState() == AnalysisLink::ResultsAvailable;
        }, 20000))
        return nullptr;
    phaseGate().arm(phase);
    QPointer<MainWindow> opened = new MainWindow;
    if (!opened->openFile(path)) {
        delete opened.data();
        return nullptr;
    }
    opened->show();
    return opened;
}

void TestWiring::closingWhileAPhaseIsHeld_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("pieces"); // of the cantilever, each six rows of the elimination
    QTest::newRow("loading pass") << int(AnalysisModel::Solution) << 2000 << 1;
    QTest::newRow("elimination") << int(AnalysisModel::Stiffness) << 1 << 64;
}

// An analysis held inside a phase until the test lets it go: closing its
// window comes back while it is held, the other window keeps its unsaved
// work, and once let go the analysis ends at its next stop check.
void TestWiring::closingWhileAPhaseIsHeld()
{
    QFETCH(int, phase);
    QFETCH(int, links);
    QFETCH(int, pieces);
    installAnalysis();
    select({"n1"});
    QVERIFY(window->isWindowModified());
    // A failed check opens the gate, so that no analysis stays held at it.
    const auto opened = qScopeGuard([] { phaseGate().open(); });
    QPointer<MainWindow> analysing = openForTheGate("held.varou", AnalysisModel::Phase(phase), links, pieces);
    QVERIFY(analysing);
    PhaseGate& gate = phaseGate();
    const QPointer<QObject> analysis = analysing->documentModel()->analysisModel().data();
    QTRY_VERIFY_WITH_TIMEOUT(gate.isHolding(), 60000);
    QCOMPARE(gate.held(), analysis.data());
    QVERIFY(analysing->close());
    QVERIFY(gate.isHolding());
    QVERIFY(window->isVisible() && window->isWindowModified());
    gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(!analysis, 20000);
    QVERIFY2(gate.checksAfterOpening() <= 1, qPrintable(QString::number(gate.checksAfterOpening())));
    gate.arm(AnalysisModel::Watch);
    QTRY_VERIFY(!analysing);
    QVERIFY(window && window->isVisible() && window->isWindowModified());
    QVERIFY(window->documentModel()->isModified());
}

void TestWiring::closingOneOfTwoWindowsWhileAPhaseIsHeld_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("pieces"); // of the cantilever, each six rows of the elimination
    QTest::addColumn<bool>("closingTheFirst"); // the window that opened the file, else its duplicate
    QTest::newRow("loading pass, the duplicate closed") << int(AnalysisModel::Solution) << 2000 << 1 << false;
    QTest::newRow("elimination, the first closed") << int(AnalysisModel::Stiffness) << 1 << 64 << true;
}

// A model shown in two windows is being analysed, the analysis held inside a
// phase, where it holds the document's read lock. Closing either window
// comes back while it is held and asks nothing; the other keeps the model,
// its unsaved work and its analysis, which goes on to its results once let
// go. The other window then closes too, asking as the last one, and the
// analysis ends.
void TestWiring::closingOneOfTwoWindowsWhileAPhaseIsHeld()
{
    QFETCH(int, phase);
    QFETCH(int, links);
    QFETCH(int, pieces);
    QFETCH(bool, closingTheFirst);
    installAnalysis();
    // A failed check opens the gate, so that no analysis stays held at it.
    const auto opened = qScopeGuard([] { phaseGate().open(); });
    QPointer<MainWindow> first = openForTheGate("shared.varou", AnalysisModel::Phase(phase), links, pieces);
    QVERIFY(first);
    PhaseGate& gate = phaseGate();
    QPointer<MainWindow> second = first->duplicateWindow();
    QVERIFY(second);
    QSharedPointer<DocumentModel> document = first->documentModel();
    // Unsaved work that takes no lock, which the held analysis would keep.
    document->reportUndoStack()->push(new QUndoCommand(QStringLiteral("Unsaved")));
    const QPointer<QObject> analysis = document->analysisModel().data();
    QTRY_VERIFY_WITH_TIMEOUT(gate.isHolding(), 60000);
    QCOMPARE(gate.held(), analysis.data());

    QPointer<MainWindow> closing = closingTheFirst ? first : second;
    QPointer<MainWindow> staying = closingTheFirst ? second : first;
    QVERIFY(closing->close());
    QVERIFY(gate.isHolding());
    QVERIFY(dialogs.boxes.isEmpty());
    QTRY_VERIFY(!closing);
    QVERIFY(staying->isVisible() && staying->isWindowModified());
    QCOMPARE(staying->documentModel(), document);
    QCOMPARE(MainWindow::openDocumentCount(document.data()), 1);
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(document->analysisOperatingState(), AnalysisLink::ResultsAvailable, 60000);
    gate.arm(AnalysisModel::Watch);

    document.reset();
    dialogs.answer = QMessageBox::Discard;
    QVERIFY(staying->close());
    dialogs.answer = QMessageBox::Ok;
    QCOMPARE(dialogs.texts(), QStringList("This model has been modified.\nDo you want to save your changes?"));
    QTRY_VERIFY(!staying);
    QTRY_VERIFY_WITH_TIMEOUT(!analysis, 20000);
    QVERIFY(window && window->isVisible());
}

void TestWiring::closingOrQuittingDuringALongAnalysis_data()
{
    QTest::addColumn<bool>("quitting");
    QTest::newRow("closing its window") << false;
    QTest::newRow("quitting") << true;
}

// A window analysing thousands of combinations, each built on the one
// before it, is closed two seconds into the analysis, or the program quits
// as it does once its event loop has ended: either returns at once, the
// analysis finishes by itself, and the program goes on, the other window
// with its unsaved work when only the first was closed.
void TestWiring::closingOrQuittingDuringALongAnalysis()
{
    QFETCH(bool, quitting);
    installAnalysis();
    select({"n1"});
    QVERIFY(window->isWindowModified());
    const QString path = folder->filePath("combinations.varou");
    QVERIFY(writeLinkedCombinations(path, 4000, window->documentModel()->structureModel()->members()[0]->sectionType()));
    QPointer<MainWindow> analysing = new MainWindow;
    QVERIFY(analysing->openFile(path));
    analysing->show();
    const QPointer<QObject> analysis = analysing->documentModel()->analysisModel().data();
    QTest::qWait(2000);

    // Closing returns at once: the work of the whole process meanwhile, the
    // analysis's threads included, is a fraction of what one core does in
    // the seconds that a close waiting for the analysis would block.
    const double cpuBefore = processCpuSeconds();
    if (quitting) {
        closeRemainingMainWindows();
        // What the application waits for as it ends.
        AnalysisDisposal::waitForThreads();
        QVERIFY(!analysing && !window);
        // Nothing of it runs once the application has waited; what it still
        // holds is left to the process's end.
        QVERIFY(!analysis || qobject_cast<QThread*>(analysis.data())->isFinished());
    } else {
        QVERIFY(analysing->close());
    }
    const double spent = processCpuSeconds() - cpuBefore;
    QVERIFY2(spent < 2.5, qPrintable(QStringLiteral("%1 s of CPU time").arg(spent)));
    QVERIFY(dialogs.boxes.isEmpty());
    if (quitting)
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!analysis, 10000);
    QTRY_VERIFY(!analysing);
    QVERIFY(window && window->isVisible() && window->isWindowModified());
    QVERIFY(window->documentModel()->isModified());
}

VARO_TEST_MAIN(TestWiring)
#include "tst_wiring.moc"
