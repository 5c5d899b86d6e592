/*
 * Tests DemoRunner, which plays scripts of stack words, posts mouse events, shows a control panel
 * and keeps self-test records. Each test function builds a small window of named widgets in init
 * and attaches a fresh runner to it. Lambdas connected to the runner's signals stand in for saving
 * and restoring checkpoints and for a view that answers two report words. Tests either step the
 * runner by hand with execute() or let finish() run it on its step timer until it stops or waits
 * at a message. They then read the interpreter's stack through describeStack, the panel's text and
 * buttons, the step timer's interval, or the events logged by Recorder; cleanup deletes the window
 * and replaces the shared objects.
 */
#include "app/AppTesting.h"
#include "CpuTimeTesting.h"
#include "CurrentState.h"
#include "DemoRunner.h"
#include "DemoTesting.h"
#include "DocumentModel.h"
#include "Member.h"
#include "Node.h"
#include "StructureModel.h"
#include "Support.h"
#include "UnitSystem.h"
#include "ViewPoint.h"
#include "TestMain.h"
#include "WindowTesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Logs the posted (simulated) mouse events as "type button buttons modifiers".
class Recorder : public QWidget
{
public:
    using QWidget::QWidget;
    // One entry per posted mouse event; events from the window system are spontaneous and are
    // skipped, so real cursor movement on the test machine leaves no entries.
    QStringList log;
    // Milliseconds since init started the clock, kept in step with log, so the clicks test can
    // measure the gap between a press and its release.
    QList<qint64> times;
    // Widget-local positions, in step with log, so the click and drag tests compare them with
    // points given in Recorder's own coordinates.
    QList<QPoint> positions;
    QElapsedTimer clock;

protected:
    // Records before handing the event on, so events sent to a disabled Recorder are still logged
    // even though QWidget then drops them.
    bool event(QEvent* e) override
    {
        // Only these four event types are logged; every other event goes straight to the base
        // class.
        static const QMap<int, QString> names = {{QEvent::MouseButtonPress, "Press"},
            {QEvent::MouseButtonRelease, "Release"}, {QEvent::MouseButtonDblClick, "DblClick"},
            {QEvent::MouseMove, "Move"}};
        if (names.contains(e->type()) && !e->spontaneous()) {
            // The type check above admits only mouse events, which is what makes this cast hold.
            auto* mouse = static_cast<QMouseEvent*>(e);
            // Fields are the event's button, the held buttons and the modifiers as integers, e.g.
            // "Press 1 1 0" for a plain left press.
            log << QStringLiteral("%1 %2 %3 %4").arg(names.value(e->type())).arg(int(mouse->button()))
                       .arg(int(mouse->buttons())).arg(int(mouse->modifiers()));
            times << clock.elapsed();
            positions << mouse->pos();
        }
        return QWidget::event(e);
    }
};

// Three nodes, the first fully fixed: a member from it to (6, 0, 0), pinned
// at that end, and a rigid one up to (6, 4, 0). By hand: mean x 4, mean y
// 4/3, variance of x (0 + 36 + 36)/3 - 16 = 8, largest coordinate 6.
QSharedPointer<DocumentModel> frameOfThreeNodes(const QSharedPointer<UnitSystem>& units)
{
    const QSharedPointer<DocumentModel> document(new DocumentModel(units));
    QList<NodeRef> nodes;
    // The order fixes the indices used below: node 0 is the origin and takes the support, the beam
    // runs from node 0 to node 1, and the column from node 1 to node 2.
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(6, 0, 0), Vector3(6, 4, 0)}) {
        nodes << VaroObject::make<Node>();
        nodes.last()->setPosition(p);
    }
    // One fully fixed node is the single supported node that the geometry rows expect, giving
    // "supported nodes: 1".
    nodes.first()->setSupport(VaroObject::make<Support>(QStringLiteral("Fixed"), Dof(Dof::All)));
    const MemberRef beam(VaroObject::make<Member>(nodes.at(0), nodes.at(1)));
    // This is the model's only pinned member end, the 1 that the "pinned member ends" rows compare
    // against.
    beam->setPinAtB(true);
    const MemberRef column(VaroObject::make<Member>(nodes.at(1), nodes.at(2)));
    // Nodes are appended before the members that refer to them.
    for (const NodeRef& node : nodes)
        document->structureModel()->appendNode(node);
    document->structureModel()->appendMember(beam);
    document->structureModel()->appendMember(column);
    return document;
}

// Creates a widget with the given constructor arguments (copied by value) and sets its object
// name, because SYS:WIDGETTARGET and findTarget find widgets by these names.
template <class W, class... Args>
W* named(const char* name, Args... args)
{
    auto* widget = new W(args...);
    widget->setObjectName(name);
    return widget;
}

} // namespace

// Each test function gets a new window and runner from init and loses them in cleanup, so no state
// carries from one test or data row into the next.
class TestDemoRunner : public QObject
{
    Q_OBJECT

private:
    QWidget* window = nullptr;
    Recorder* recorder = nullptr;
    QWidget* view = nullptr;
    QWidget* item = nullptr;
    DemoRunner* runner = nullptr;
    // These three objects are shared with the runner, and cleanup replaces them so each test
    // starts from default-constructed state.
    QSharedPointer<CurrentState> currentState{new CurrentState};
    QSharedPointer<UnitSystem> unitSystem{new UnitSystem};
    QSharedPointer<ViewPoint> viewPoint{new ViewPoint};
    // Every SaveCheckPoint answer is the count of documents saved before it, so the saves read
    // "0", "1", "2" and so on. A test can then tell which checkpoint a restore was given.
    QStringList savedDocuments;
    // The documents handed to RestoreCheckPoint, in order.
    QList<QByteArray> restoredDocuments;
    // The answer given to every restore request; failedRestoreFailsTheRun sets it to false, and
    // cleanup sets it back.
    bool restoreSucceeds = true;

    // Performs one execute() after loading the script. Tests that step by hand call execute()
    // again for each later step, so the number of calls decides what state and stack they see.
    void start(const QString& script)
    {
        runner->setScript(script);
        runner->execute();
    }
    // Runs the script on the step timer to its end; true when it failed.
    bool finish(const QString& script)
    {
        start(script);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(runner->state() == DemoRunner::Stopped
                    || (runner->state() == DemoRunner::MessageShown && !runner->stepTimer()->isActive()), 10000);
        }();
        return message().contains("encountered an error");
    }
    // The text of the first QTextBrowser in the control panel; every test that reads messages goes
    // through this.
    QString message() const { return runner->controlPanel()->findChild<QTextBrowser*>()->toPlainText(); }
    // Visible, non-checkable buttons are sorted and joined with spaces, so rows can compare
    // strings such as "Back Continue Stop" whatever the layout order. With no such buttons the
    // result is an empty string.
    QString visibleButtons() const
    {
        QStringList texts;
        for (QPushButton* button : runner->controlPanel()->findChildren<QPushButton*>())
            if (button->isVisible() && !button->isCheckable())
                texts << button->text();
        texts.sort();
        return texts.join(' ');
    }
    // Returns the first button with that text, or nullptr. Callers dereference the result at once,
    // so they need the button to exist.
    QPushButton* panelButton(const QString& text) const
    {
        for (QPushButton* button : runner->controlPanel()->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

private slots:
    // The tree is Main at (100, 100, 400x300), holding Panel with Button1, Recorder at (150, 100,
    // 100x50), Edit, Slider with range 0 to 10, a hidden widget, and View with its child Item. The
    // path, click and drag tests refer to these names.
    void init()
    {
        window = named<QWidget>("Main");
        window->setGeometry(100, 100, 400, 300);
        named<QPushButton>("Button1", "B", named<QWidget>("Panel", window));
        recorder = named<Recorder>("Recorder", window);
        recorder->setGeometry(150, 100, 100, 50);
        recorder->clock.start();
        named<QLineEdit>("Edit", window);
        named<QSlider>("Slider", Qt::Horizontal, window)->setRange(0, 10);
        named<QWidget>("Hidden", window)->hide();
        view = named<QWidget>("View", window);
        item = named<QWidget>("Item", view);
        window->show();
        // Waiting for exposure makes mapToGlobal and the geometries real before tests move the
        // cursor or place the panel.
        QVERIFY(QTest::qWaitForWindowExposed(window, VARO_EXPOSE_TIMEOUT_MS));

        runner = new DemoRunner(window);
        runner->setCurrentState(currentState);
        runner->setUnitSystem(unitSystem);
        runner->setViewPoint(viewPoint);
        // The comma operator first writes the current count into *xml and then appends that same
        // text; the first save therefore answers "0".
        connect(runner, &DemoRunner::SaveCheckPoint, this,
                [this](QByteArray* xml) { *xml = QByteArray::number(savedDocuments.size()), savedDocuments << *xml; });
        connect(runner, &DemoRunner::RestoreCheckPoint, this, [this](const QByteArray& xml, bool* restored) {
            restoredDocuments << xml;
            *restored = restoreSucceeds;
        });
        // Serves two report words when the target is the view, as a view would.
        connect(runner, &DemoRunner::RequestForthExecution, this,
                [this](const QString& word, QStack<QVariant>* stack, bool* handled) {
                    // Leaves the word to others when it is already handled, when the stack is
                    // empty, or when the top of the stack is not the view.
                    if (*handled || stack->isEmpty() || stack->top().value<QWidget*>() != view)
                        return;
                    const QVariant widget = stack->pop();
                    *handled = word == "SYS/REPORT:CELLSIZE" || word == "SYS/REPORT:FORMATITEM";
                    // Trace for "7" under the view: [7, view] becomes [7], then [7, 40, 40], then
                    // [7, 40, 40, view]. This matches the "cell size keeps its argument" row once
                    // the widget is gone.
                    if (word == "SYS/REPORT:CELLSIZE")
                        *stack << 40.0 << 40.0;
                    else if (*handled)
                        stack->top() = QVariant::fromValue<QWidget*>(item);
                    stack->push(widget);
                });
    }

    void cleanup()
    {
        // Only the window is deleted here; the runner is created with the window as its parent in
        // init and in selfTestFailsOnABox.
        delete window;
        currentState.reset(new CurrentState);
        unitSystem.reset(new UnitSystem);
        viewPoint.reset(new ViewPoint);
        savedDocuments.clear();
        restoredDocuments.clear();
        restoreSucceeds = true;
    }

    void delays_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("interval");

        // Rows give speed as 0 slow, 1 normal, 2 fast and 3 self test, and each checks the state
        // and timer interval after two steps. A 5 ms pause comes out as the 40 ms floor.
        QTest::newRow("pause clamped") << "5 SYS:PAUSE" << 1 << int(DemoRunner::Ready) << 40;
        QTest::newRow("pause") << "1000 SYS:PAUSE" << 1 << int(DemoRunner::Ready) << 1000;
        // In the self test a pause drops to the 40 ms floor, while a wait in the next row keeps
        // its full 1000 ms.
        QTest::newRow("pause in self test") << "1000 SYS:PAUSE" << 3 << int(DemoRunner::Ready) << 40;
        QTest::newRow("wait in self test") << "1000 SYS:WAIT" << 3 << int(DemoRunner::Ready) << 1000;
        // Waits stop at 60000 ms; the pop-up row with weight 2000000000 meets the same limit.
        QTest::newRow("wait capped") << "100000 SYS:WAIT" << 1 << int(DemoRunner::Ready) << 60000;
        // A pop-up of weight 0 shows nothing and moves on at 40 ms. The weighted rows fix the
        // display time: 5 gives 2000, 10 gives 3000, 11 gives 3400, and slow speed doubles weight
        // 10 to 6000.
        QTest::newRow("pop-up weight 0") << "s\" t\" 0 SYS:POPUP" << 1 << int(DemoRunner::Ready) << 40;
        QTest::newRow("pop-up 5") << "s\" t\" 5 SYS:POPUP" << 1 << int(DemoRunner::PopUpShown) << 2000;
        QTest::newRow("pop-up 10") << "s\" t\" 10 SYS:POPUP" << 1 << int(DemoRunner::PopUpShown) << 3000;
        QTest::newRow("pop-up 10 slow") << "s\" t\" 10 SYS:POPUP" << 0 << int(DemoRunner::PopUpShown) << 6000;
        QTest::newRow("pop-up 11") << "s\" t\" 11 SYS:POPUP" << 1 << int(DemoRunner::PopUpShown) << 3400;
        QTest::newRow("pop-up 35 slow") << "s\" t\" 35 SYS:POPUP" << 0 << int(DemoRunner::PopUpShown) << 18000;
        // At fast speed the pop-up is skipped and the run stays Ready.
        QTest::newRow("pop-up fast") << "s\" t\" 10 SYS:POPUP" << 2 << int(DemoRunner::Ready) << 40;
        QTest::newRow("pop-up of great weight") << "s\" t\" 2000000000 SYS:POPUP" << 1
                                                << int(DemoRunner::PopUpShown) << 60000;
        // A start message (mode -1) is requested at once; a plain one waits 750 ms at normal
        // speed, 250 fast and 40 in the self test.
        QTest::newRow("start message") << "s\" m\" -1 SYS:MESSAGE" << 1 << int(DemoRunner::MessageRequested) << 40;
        QTest::newRow("message") << "s\" m\" 0 SYS:MESSAGE" << 1 << int(DemoRunner::MessageRequested) << 750;
        QTest::newRow("message fast") << "s\" m\" 0 SYS:MESSAGE" << 2 << int(DemoRunner::MessageRequested) << 250;
        QTest::newRow("message self test") << "s\" m\" 0 SYS:MESSAGE" << 3 << int(DemoRunner::MessageRequested) << 40;
        QTest::newRow("flight") << "0 0 0 0 0 9 SYS:FLYTOVIEWPOINT" << 1 << int(DemoRunner::FlyingToViewPoint) << 1000;
    }

    // start() performs the first step and this call the second. State and interval are read before
    // the timer fires again.
    void delays()
    {
        QFETCH(QString, script);
        QFETCH(int, speed);
        runner->setSpeed(speed);
        start(script);
        runner->execute();
        QTEST(int(runner->state()), "state");
        QTEST(runner->stepTimer()->interval(), "interval");
    }

    void messageModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<int>("interval");

        // The mode is the number before SYS:MESSAGE. 0 and anything below -2 show the plain
        // buttons, -1 the start buttons, -2 the final ones. A positive mode is a timed message
        // with no buttons, clamped to 40 to 60000 ms. An interval of -1 stands for an inactive
        // step timer.
        QTest::newRow("plain") << 0 << 1 << "Back Continue Stop" << -1;
        QTest::newRow("below -2") << -5 << 1 << "Back Continue Stop" << -1;
        QTest::newRow("start") << -1 << 1 << "Cancel Start" << -1;
        QTest::newRow("final") << -2 << 1 << "Exit Replay" << -1;
        QTest::newRow("timed") << 3000 << 1 << "" << 3000;
        QTest::newRow("timed capped") << 100000 << 1 << "" << 60000;
        QTest::newRow("timed short") << 10 << 1 << "" << 40;
        // In the self test the message is neither shown nor timed beyond the 40 ms floor.
        QTest::newRow("self test") << 0 << 3 << "" << 40;
    }

    void messageModes()
    {
        QFETCH(int, mode);
        QFETCH(int, speed);
        QFETCH(int, interval);
        runner->setSpeed(speed);
        // The HTML heading lets the test check that the message text reached the panel.
        start(QStringLiteral("s\" <h2>Hello</h2>\" %1 SYS:MESSAGE").arg(mode));
        // Together with the call in start(), three steps have run when the panel is inspected.
        runner->execute();
        runner->execute();
        QTEST(visibleButtons(), "buttons");
        QCOMPARE(runner->controlPanel()->isVisible(), speed < 3);
        QCOMPARE(message().contains("Hello"), speed < 3);
        QCOMPARE(runner->stepTimer()->isActive() ? runner->stepTimer()->interval() : -1, interval);
        // With no checkpoint in the script there is never anything to go back to.
        QVERIFY(!panelButton("Back")->isEnabled());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("failed");

        // A script that leaves the stack tidy is the control row; every other row but one should
        // end in the error message.
        QTest::newRow("clean") << "1 DROP 0 SYS:PAUSE" << false;
        QTest::newRow("unknown word") << "NOSUCHWORD" << true;
        QTest::newRow("unit system") << "1 SYS:SETUNITSYSTEM" << true;
        QTest::newRow("double click") << "1 SYS:DOUBLECLICK" << true;
        QTest::newRow("message delay") << "1 SYS:SETMAXIMUMMESSAGEDELAY" << true;
        QTest::newRow("hand-off of an empty stack") << "SYS/REPORT:CELLSIZE" << true;
        QTest::newRow("view word without its view") << "1 SYS:NEARESTNODE" << true;
        QTest::newRow("slider without target") << "SYS:GETSLIDERVALUE" << true;
        QTest::newRow("set slider without target") << "5 SYS:SETSLIDERVALUE" << true;
        QTest::newRow("slider word on a line edit") << "s\" :Edit\" SYS:WIDGETTARGET SYS:GETSLIDERVALUE" << true;
        QTest::newRow("map without target") << "0.5 0.5 SYS:MAPRELATIVETOGLOBAL" << true;
        // Click counts of 1 and 2 pass in the clicks rows, and 0, 3 and -1 fail here.
        QTest::newRow("click count 0") << "s\" :Recorder\" SYS:WIDGETTARGET 1 1 0 0 SYS:CLICK" << true;
        QTest::newRow("click count 3") << "s\" :Recorder\" SYS:WIDGETTARGET 1 1 0 3 SYS:CLICK" << true;
        QTest::newRow("click count -1") << "s\" :Recorder\" SYS:WIDGETTARGET 1 1 0 -1 SYS:CLICK" << true;
        QTest::newRow("click without buttons") << "1 SYS:CLICK" << true;
        // A target that cannot be found is not an error for a click: the click just posts nothing.
        QTest::newRow("click on nothing") << "s\" :Nothing\" SYS:WIDGETTARGET 1 1 0 1 SYS:CLICK" << false;
        QTest::newRow("node count without document") << "SYS:NODECOUNT" << true;
        QTest::newRow("reset inside a definition") << ": R SYS:RESET ; R" << true;
        QTest::newRow("reset with a value") << "1 SYS:RESET" << true;
        // The count asks for two values while only one lies below it.
        QTest::newRow("short vector") << "1 2 SYS:MAKEVECTOR" << true;
        // Nine numbers are given where the geometry rows supply ten.
        QTest::newRow("short geometry") << "1 2 3 4 5 6 7 8 9 s\" Geometry\" SYS:BIST/ADD" << true;
        QTest::newRow("message without text") << "0 SYS:MESSAGE" << true;
    }

    void failures()
    {
        QFETCH(QString, script);
        QTEST(finish(script), "failed");
    }

    // The window stays live: the run ends in the error row within a second of
    // work, saying why.
    void runawaysFailWithinASecond_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("reason");

        QTest::newRow("endless loop") << ": F BEGIN 0 UNTIL ; F" << "it may loop without end";
        QTest::newRow("endless recursion") << ": F F ; F" << "a word may call itself without end";
    }

    void runawaysFailWithinASecond()
    {
        QFETCH(QString, script);
        QFETCH(QString, reason);
        // CPU time of this thread, so the bound measures the work done while the loop or recursion
        // is being caught, not wall-clock waiting on the timer.
        const double begun = threadCpuSeconds();
        start(script);
        QTRY_VERIFY_WITH_TIMEOUT(message().contains("encountered an error"), 10000);
        const double spent = threadCpuSeconds() - begun;
        QVERIFY2(spent < 1, qPrintable(QString::number(spent)));
        QVERIFY2(message().contains(reason), qPrintable(message()));
        // An error leaves the same Exit and Replay buttons as a final message.
        QCOMPARE(visibleButtons(), QStringLiteral("Exit Replay"));
    }

    void stackWords_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("stack");

        // describeStack prefixes each item by type: i for integers, d for doubles, l for lists, w
        // for widgets, printed bottom first.
        const QString slider = QStringLiteral("s\" :Slider\" SYS:WIDGETTARGET ");
        // Setting 2.5 gives 2 and 3.5 gives 4, i.e. halves go to the even neighbour.
        QTest::newRow("slider rounds half to even") << slider + "2.5 SYS:SETSLIDERVALUE SYS:GETSLIDERVALUE" << "i:2";
        QTest::newRow("slider rounds") << slider + "3.5 SYS:SETSLIDERVALUE SYS:GETSLIDERVALUE" << "i:4";
        QTest::newRow("slider ignores nan") << slider + "7 SYS:SETSLIDERVALUE nan SYS:SETSLIDERVALUE SYS:GETSLIDERVALUE"
                                            << "i:7";
        // WIDGETPRESENT pushes -1 for a widget that is found and 0 for one that is not.
        QTest::newRow("present") << "s\" :Panel:Button1\" SYS:WIDGETPRESENT s\" :Nothing\" SYS:WIDGETPRESENT"
                                 << "i:-1 i:0";
        // A hidden widget reports its centre as 0 0.
        QTest::newRow("hidden centre") << "s\" :Hidden\" SYS:WIDGETTARGET SYS:WIDGETCENTRE" << "i:0 i:0";
        // The count 3 takes the three values below it, and the list starts with the value that was
        // on top.
        QTest::newRow("vector") << "0.0 1.0 -5.0 3 SYS:MAKEVECTOR" << "l:d:-5,d:1,d:0";
        QTest::newRow("empty vector") << "0 SYS:MAKEVECTOR" << "l:";
        // The result matches widening the box 10 20 30 40 (low x, low y, high x, high y) to take
        // in the point 5 50: low x 5, low y 20, high x 30, high y 50.
        QTest::newRow("envelope") << "10 20 30 40 5 50 SYS:ENVELOPPOINT" << "d:5 d:20 d:30 d:50";
        // The default view point reads 0 0 0 0 0 50 and survives being set back unchanged.
        QTest::newRow("view point round trip") << "SYS:VIEWPOINT SYS:SETVIEWPOINT SYS:VIEWPOINT"
                                               << "d:0 d:0 d:0 d:0 d:0 d:50";
        // A distance of 0.5 is raised to 1.
        QTest::newRow("distance at least 1") << "1 2 3 0 0 0.5 SYS:SETVIEWPOINT SYS:VIEWPOINT"
                                             << "d:1 d:2 d:3 d:0 d:0 d:1";
        // An azimuth of 3π comes back wrapped to -π.
        QTest::newRow("azimuth wrapped") << "0 0 0 9.42477796076938 0 10 SYS:SETVIEWPOINT SYS:VIEWPOINT"
                                         << "d:0 d:0 d:0 d:-3.14159 d:0 d:10";
        QTest::newRow("cell size keeps its argument") << "s\" :View\" SYS:WIDGETTARGET 7 SYS/REPORT:CELLSIZE"
                                                      << "d:7 d:40 d:40";
    }

    void stackWords()
    {
        QFETCH(QString, script);
        // Each row must run without error before its stack is compared.
        QVERIFY(!finish(script));
        QTEST(describeStack(*runner->interpreter()), "stack");
    }

    void controlWordEffects()
    {
        // An empty document makes SYS:NODECOUNT push 0, which is the i:0 left on the stack at the
        // end.
        const QSharedPointer<DocumentModel> document(new DocumentModel(unitSystem));
        runner->setDocumentModel(document);
        // "quick" is not a speed name: the run does not fail and keeps the Fast speed set by
        // "FAST" just before it.
        QVERIFY(!finish("s\" :Edit\" SYS:WIDGETTARGET s\" new text\" SYS:TYPEINLINEEDIT "
                        "s\" FAST\" SYS:SETSPEED s\" quick\" SYS:SETSPEED 0.5 SYS:SETLOADSCALE SYS:NODECOUNT "
                        "2 1 1 1 2 3.472 0.8333 0.8333 5 5 s\" Geometry\" SYS:BIST/ADD "
                        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 s\" Loadcase 1\" SYS:BIST/ADD"));
        QCOMPARE(window->findChild<QLineEdit*>("Edit")->text(), QStringLiteral("new text"));
        QCOMPARE(runner->speed(), int(DemoRunner::Fast));
        QCOMPARE(currentState->scaleLD(), 0.5);
        QCOMPARE(describeStack(*runner->interpreter()), QStringLiteral("i:0"));
        const auto records = runner->selfTestRecords();
        // The ten geometry values map from the bottom up: pinned ends 2, supports 1, loads 1,
        // members 1, nodes 2, variance 3.472, mean2 0.8333, mean1 0.8333. The ninth value has no
        // key, and maxima is the last 5.
        const QMap<QString, double> geometry = {{"maxima", 5},    {"mean1", 0.8333},   {"mean2", 0.8333},
                                                {"variance", 3.472}, {"nodeCount", 2}, {"memberCount", 1},
                                                {"loadCount", 1}, {"supportCount", 1}, {"pinnedEndCount", 2}};
        QCOMPARE(records.value("geometry"), geometry);
        // The checked values fit three groups of five, from the bottom: member forces 1 to 5,
        // reactions 6 to 10, displacements 11 to 15. Each group is ordered like the geometry's
        // last five, so reactions' mean1 is 8, member forces' variance 1 and displacements' maxima
        // 15.
        QCOMPARE(records.value("loadcase 1:displacements").value("maxima"), 15.0);
        QCOMPARE(records.value("loadcase 1:reactions").value("mean1"), 8.0);
        QCOMPARE(records.value("loadcase 1:memberforces").value("variance"), 1.0);
    }

    void handOffKeepsArgumentAndGuardsWidgets()
    {
        // The wait holds the run after the hand-off, so the test can delete Item while the widget
        // still sits on the stack.
        start("s\" :View\" SYS:WIDGETTARGET 1 SYS/REPORT:FORMATITEM 100 SYS:WAIT SYS:WIDGETTARGET");
        runner->execute();
        runner->execute();
        // Two hand-stepped calls after start() bring the run to the wait, with the handler's Item
        // as the only item left.
        QCOMPARE(describeStack(*runner->interpreter()), QStringLiteral("w:Item"));
        delete item;
        // The stack entry follows the widget's deletion and now reads as null instead of pointing
        // at a deleted object.
        QCOMPARE(describeStack(*runner->interpreter()), QStringLiteral("w:null"));
        runner->execute();
        // The wait step leaves View as target; the next step, SYS:WIDGETTARGET, takes the null
        // widget and clears the target.
        QCOMPARE(runner->target(), view);
        runner->execute();
        QCOMPARE(runner->target(), nullptr);
    }

    void targetPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("found");

        // A path with a leading label finds Button1 even though it sits inside Panel. A leading
        // colon walks down from the main window, and a missing part along the way gives no widget.
        // A path with no colon, or an empty path, gives the main window itself.
        QTest::newRow("any label") << "Loading:Button1" << "Button1";
        QTest::newRow("nested") << ":Panel:Button1" << "Button1";
        QTest::newRow("missing inner") << ":Panel:Edit" << "";
        QTest::newRow("missing outer") << ":Nothing:Button1" << "";
        QTest::newRow("no colon") << "Recorder" << "Main";
        QTest::newRow("empty") << "" << "Main";
    }

    void targetPaths()
    {
        QFETCH(QString, path);
        QWidget* found = runner->findTarget(path);
        QTEST(found ? found->objectName() : QString(), "found");
    }

    void glideDurations_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("duration");

        // At 100 pixels slow and normal both take 500 ms and fast 250. Normal speed takes 600 ms
        // for 200 pixels, fast 300 ms for 300 pixels, and the self test 1 ms.
        QTest::newRow("slow") << 100 << 0 << 500;
        QTest::newRow("normal") << 100 << 1 << 500;
        QTest::newRow("fast") << 100 << 2 << 250;
        QTest::newRow("self test") << 100 << 3 << 1;
        QTest::newRow("long") << 200 << 1 << 600;
        QTest::newRow("long fast") << 300 << 2 << 300;
    }

    void glideDurations()
    {
        QFETCH(int, distance);
        QFETCH(int, speed);
        runner->setSpeed(speed);
        runner->beginTimeLine(distance);
        QTEST(runner->glide()->duration(), "duration");
    }

    void arrival_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("state");

        // The rows place the arrival tolerance between offsets (2, 0) and (-1, 1), which pass, and
        // (2, -1) and (0, 3), which fail.
        QTest::newRow("on the end") << 0 << 0 << int(DemoRunner::Ready);
        QTest::newRow("2 0") << 2 << 0 << int(DemoRunner::Ready);
        QTest::newRow("1 1") << -1 << 1 << int(DemoRunner::Ready);
        QTest::newRow("2 1") << 2 << -1 << int(DemoRunner::Failed);
        QTest::newRow("0 3") << 0 << 3 << int(DemoRunner::Failed);
    }

    void arrival()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        // The goal is given with fractions, and the offsets are measured from (300, 300).
        start("300.4 299.6 SYS:GO");
        runner->execute();
        // Moving the cursor and forcing CheckArrival tests the arrival check without waiting for
        // the glide to finish.
        runner->moveCursor(QPoint(300 + dx, 300 + dy));
        runner->setState(DemoRunner::CheckArrival);
        runner->execute();
        QTEST(int(runner->state()), "state");
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("gap");

        // The last four numbers read as button, buttons, modifiers and click count: 2 is the right
        // button. 33554432 is Qt::ShiftModifier, which is carried on every event. The gap is the
        // least time between a press and its release: 180 ms for a single click, 90 for each half
        // of a double click.
        QTest::newRow("single") << "s\" :Recorder\" SYS:WIDGETTARGET 1 1 0 1" << "Press 1 1 0,Release 1 1 0" << 180;
        QTest::newRow("double right")
            << "s\" :Recorder\" SYS:WIDGETTARGET 2 2 0 2"
            << "Press 2 2 0,Release 2 2 0,DblClick 2 2 0,Release 2 2 0" << 90;
        QTest::newRow("shift") << "s\" :Recorder\" SYS:WIDGETTARGET 1 1 33554432 1"
                               << "Press 1 1 33554432,Release 1 1 33554432" << 180;
        // An unknown target posts nothing and does not fail the run.
        QTest::newRow("no target") << "s\" :Nothing\" SYS:WIDGETTARGET 1 1 0 1" << "" << 0;
    }

    void clicks()
    {
        QFETCH(QString, words);
        QFETCH(int, gap);
        const QPoint at(60, 20);
        // The cursor starts over the recorder, and every posted event must land on that same
        // point.
        runner->moveCursor(recorder->mapToGlobal(at));
        QVERIFY(!finish(words + " SYS:CLICK"));
        QTEST(recorder->log.join(','), "events");
        // Checks each press against the release that follows it, so only press-to-release gaps are
        // measured.
        for (int i = 0; i + 1 < recorder->times.size(); i += 2)
            QVERIFY(recorder->times.at(i + 1) - recorder->times.at(i) >= gap);
        for (const QPoint& position : qAsConst(recorder->positions))
            QCOMPARE(position, at);
    }

    void drags_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("posted");

        QTest::newRow("drag") << ":Recorder" << QPoint(30, 10) << true;
        QTest::newRow("where the cursor is") << ":Recorder" << QPoint(0, 0) << false;
        QTest::newRow("no target") << ":Nothing" << QPoint(30, 10) << false;
    }

    void drags()
    {
        QFETCH(QString, target);
        QFETCH(QPoint, offset);
        QFETCH(bool, posted);
        // The drag starts at (20, 20) inside the recorder and ends at that point plus the row's
        // offset.
        const QPoint start = recorder->mapToGlobal(QPoint(20, 20));
        runner->moveCursor(start);
        const QPoint end = start + offset;
        // The goal is pushed y first and then x, followed by button, buttons, modifiers and count.
        QVERIFY(!finish(QStringLiteral("s\" %1\" SYS:WIDGETTARGET %2 %3 1 1 0 1 SYS:MOUSEDRAGTO")
                            .arg(target)
                            .arg(end.y())
                            .arg(end.x())));
        const QStringList& log = recorder->log;
        // A drag to where the cursor already is posts nothing, and so does a drag whose target is
        // not found.
        QCOMPARE(!log.isEmpty(), posted);
        if (!posted)
            return;
        QCOMPARE(log.first(), QStringLiteral("Press 1 1 0"));
        QCOMPARE(log.last(), QStringLiteral("Release 1 1 0"));
        // At least five intermediate moves, all with the left button held.
        QVERIFY(log.count("Move 1 1 0") >= 5);
        QCOMPARE(recorder->positions.first(), QPoint(20, 20));
        QCOMPARE(recorder->positions.last(), QPoint(20, 20) + offset);
    }

    void readersAndPlaceholders()
    {
        QString text;
        // $Tap$ and $tapped$ are replaced and $two-fingers$ becomes a phrase, while the upper-case
        // $TAP$ stays as written. The line ends at the tab, leaving "x" and "tok" as tokens.
        runner->setScript("$Tap$ $tapped$ $TAP$ $two-fingers$\tx\n  tok");
        runner->getLineFromStream(&text);
        QCOMPARE(text, QStringLiteral("Click clicked $TAP$ the right-hand mouse button"));
        // After the last token an empty string marks the end of the script.
        for (const char* token : {"x", "tok", ""}) {
            runner->getTokenFromStream(&text);
            QCOMPARE(text, QString::fromLatin1(token));
        }
        runner->setScript("  a b ) c");
        // Leading spaces are skipped and the string stops before the ')', which is consumed.
        runner->getStringFromStream(&text, ')');
        QCOMPARE(text, QStringLiteral("a b"));
        // With no quote left, readToChar returns the rest of the script, leading space included.
        QCOMPARE(runner->readToChar('"'), QStringLiteral(" c"));
        runner->getTokenFromStream(&text);
        QCOMPARE(text, QString());
    }

    void mouseWatchPausesAtTheThirdMove()
    {
        const QPoint home(400, 400);
        runner->moveCursor(home);
        runner->monitorMouse(true);
        // Moves of 5 pixels or more are undone by putting the cursor back home; the last one is
        // not checked because by then the run has paused.
        const QList<int> moves = {10, 10, 3, 10, 10, 10};
        for (int i = 0; i < moves.size(); ++i) {
            // The panel must still be hidden at the start of every pass, so no pause comes before
            // the last move. This fits a count that the 3-pixel move starts over, with the pause
            // at the third large move in a row.
            QVERIFY(!runner->controlPanel()->isVisible());
            QCursor::setPos(home + QPoint(moves.at(i), 0));
            runner->pauseIfMouseMoved(false);
            if (moves.at(i) >= 5 && i < moves.size() - 1)
                QCOMPARE(QCursor::pos(), home);
        }
        QVERIFY(message().contains("paused because the mouse was moved"));
        QCOMPARE(visibleButtons(), QStringLiteral("Exit Resume"));
    }

    void backOnlyAfterTwoCheckPoints()
    {
        const QString script = "SYS:CHECKPOINT s\" first\" 0 SYS:MESSAGE SYS:CHECKPOINT s\" second\" 0 SYS:MESSAGE";
        // The run stops at the first message, waiting for Continue, so finish() returns there.
        QVERIFY(!finish(script));
        QVERIFY(message().contains("first"));
        // Only one checkpoint has been passed, so Back is not yet allowed.
        QVERIFY(!panelButton("Back")->isEnabled());
        panelButton("Continue")->click();
        QTRY_VERIFY_WITH_TIMEOUT(message().contains("second"), 5000);
        QVERIFY(panelButton("Back")->isEnabled());
        panelButton("Back")->click();
        QTRY_VERIFY_WITH_TIMEOUT(message().contains("first"), 5000);
        QVERIFY(!panelButton("Back")->isEnabled());
        // The restore is given "1", the document saved at the second checkpoint, while the run
        // goes back to the first message and Back is disabled again.
        QCOMPARE(restoredDocuments, QList<QByteArray>({"1"}));
    }

    void failedRestoreFailsTheRun()
    {
        start("SYS:CHECKPOINT SYS:CHECKPOINT 100000 SYS:WAIT");
        // Two more steps pass both checkpoints, and the long wait keeps the run alive for back().
        runner->execute();
        runner->execute();
        QVERIFY(runner->hasBackCheckPoint());
        restoreSucceeds = false;
        runner->back();
        QTRY_VERIFY_WITH_TIMEOUT(message().contains("encountered an error"), 5000);
        // The failed restore ends in the error message but keeps the checkpoint to go back to.
        QVERIFY(runner->hasBackCheckPoint());
    }

    void selfTestCheckPointsRewind()
    {
        runner->setSpeed(DemoRunner::SelfTest);
        // Each value is pushed once even though the self test restores a checkpoint.
        QVERIFY(!finish("SYS:CHECKPOINT 1 SYS:CHECKPOINT 2 SYS:CHECKPOINT 3"));
        QCOMPARE(restoredDocuments, QList<QByteArray>({"1"}));
        QCOMPARE(describeStack(*runner->interpreter()), QStringLiteral("d:1 d:2 d:3"));
    }

    void replayRestoresTheStart()
    {
        QSignalSpy resets(runner, &DemoRunner::Reset);
        // The final message (-2) shows Replay once the run has finished.
        QVERIFY(!finish("0.5 SYS:SETLOADSCALE s\" end\" -2 SYS:MESSAGE"));
        // These changes must be undone by Replay: the unit system goes back to 0 and the speed to
        // Normal.
        unitSystem->setChosenSystem(2);
        runner->setSpeed(DemoRunner::Slow);
        panelButton("Replay")->click();
        // With no SYS:CHECKPOINT in the script, the "0" restored is the document saved when the
        // run started. The replay then saves again, which makes the two saves counted below.
        QTRY_COMPARE_WITH_TIMEOUT(restoredDocuments, QList<QByteArray>({"0"}), 5000);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(unitSystem->chosenSystem(), 0);
        QCOMPARE(runner->speed(), int(DemoRunner::Normal));
        QTRY_VERIFY_WITH_TIMEOUT(message().contains("end"), 5000);
        QCOMPARE(savedDocuments.size(), 2);
    }

    void selfTestFailsOnABox_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("taken");

        QTest::newRow("self test, the window") << 3 << "Main" << true;
        QTest::newRow("self test, a widget inside") << 3 << "Edit" << true;
        QTest::newRow("self test, no window") << 3 << "" << false;
        QTest::newRow("fast speed") << 2 << "Main" << false;
    }

    // The box text, where the run stood by the headings of its messages, and
    // no box shown.
    void selfTestFailsOnABox()
    {
        QFETCH(int, speed);
        QFETCH(QString, parent);
        QFETCH(bool, taken);
        RecordingDialogs boxes;
        UserDialogs::install(&boxes);
        // A failed wait leaves no box to the dialogs of a function that has returned.
        const auto uninstalled = qScopeGuard([] { UserDialogs::install(nullptr); });
        // The runners watch the boxes through the dialogs in place when the first of them came.
        delete runner;
        // The new runner is created after RecordingDialogs is installed, as the comment above
        // requires.
        runner = new DemoRunner(window);
        runner->setSpeed(speed);
        // The start message's h1 gives the script name, a later h2 gives the chapter with its
        // markup removed, and a message without a heading leaves the chapter unchanged.
        start("s\" <h1>Frames</h1><p>Chapters</p>\" -1 SYS:MESSAGE s\" <h2>3. <i>Pins</i></h2>\" 0 SYS:MESSAGE "
              "s\" <p>no heading</p>\" 0 SYS:MESSAGE 60000 SYS:WAIT");
        // In the self test the run must be waiting on the last step, so every message has been
        // passed before the box appears.
        if (speed == 3)
            QTRY_VERIFY_WITH_TIMEOUT(runner->stepTimer()->interval() == 60000, 5000);
        // The box's owner is the main window, a widget inside it, or none.
        QWidget* owner = parent.isEmpty() ? nullptr : parent == "Main" ? window : window->findChild<QWidget*>(parent);
        UserDialogs::warning(owner, "Both members and nodes must be selected.");
        // Removed before checking, so nothing after this point can add to the record.
        UserDialogs::install(nullptr);
        // When the runner takes the box, the recording dialogs see nothing. Boxes with no owner,
        // and any box at fast speed, reach them as usual.
        QCOMPARE(boxes.texts().isEmpty(), taken);
        if (!taken)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(message().contains("BIST Failed"), 5000);
        QVERIFY2(message().contains("Script: Frames") && message().contains("Chapter: 3. Pins") &&
                     message().contains("Both members and nodes must be selected."),
                 qPrintable(message()));
        QCOMPARE(runner->selfTestFailure(), QStringLiteral("Both members and nodes must be selected."));
        QCOMPARE(visibleButtons(), QStringLiteral("Exit Replay"));
    }

    void selfTestFailsOnADisabledClick_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("failed");

        QTest::newRow("self test, disabled") << 3 << false << true;
        QTest::newRow("self test, enabled") << 3 << true << false;
        QTest::newRow("fast speed, disabled") << 2 << false << false;
    }

    void selfTestFailsOnADisabledClick()
    {
        QFETCH(int, speed);
        QFETCH(bool, enabled);
        QFETCH(bool, failed);
        recorder->setEnabled(enabled);
        runner->setSpeed(speed);
        // The start message holds the run at speeds below 3, so resume() is needed before the
        // click is reached.
        finish("s\" <h1>Frames</h1>\" -1 SYS:MESSAGE s\" :Recorder\" SYS:WIDGETTARGET 1 1 0 1 SYS:CLICK");
        if (speed < 3)
            runner->resume();
        QTRY_VERIFY_WITH_TIMEOUT(runner->state() == DemoRunner::Stopped || message().contains("BIST Failed"), 5000);
        QCOMPARE(message().contains("The script clicks Recorder, which is disabled."), failed);
        // The failed click posts nothing.
        QCOMPARE(recorder->log.isEmpty(), failed);
    }

    void geometryRecordAgainstTheModel_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("difference");

        // pinned ends, supports, loads, members, nodes, variance, mean y, mean x, 0, largest
        QTest::newRow("as built") << "1 1 0 2 3 8 1.333 4 0 6" << 3 << "";
        // Values within the digits written pass: 8.03 against 8, 1.33 against 4/3, 4.01 against 4.
        // 8.2 in the variance row fails.
        QTest::newRow("within the written digits") << "1 1 0 2 3 8.03 1.33 4.01 0 6" << 3 << "";
        QTest::newRow("no pinned end") << "0 1 0 2 3 8 1.333 4 0 6" << 3
                                       << "pinned member ends: 1 in the model, 0 expected";
        QTest::newRow("both ends pinned") << "2 1 0 2 3 8 1.333 4 0 6" << 3
                                          << "pinned member ends: 1 in the model, 2 expected";
        QTest::newRow("two supports") << "1 2 0 2 3 8 1.333 4 0 6" << 3
                                      << "supported nodes: 1 in the model, 2 expected";
        QTest::newRow("a load") << "1 1 1 2 3 8 1.333 4 0 6" << 3 << "loads: 0 in the model, 1 expected";
        QTest::newRow("a member more") << "1 1 0 3 3 8 1.333 4 0 6" << 3 << "members: 2 in the model, 3 expected";
        QTest::newRow("a node more") << "1 1 0 2 4 8 1.333 4 0 6" << 3 << "nodes: 3 in the model, 4 expected";
        QTest::newRow("variance") << "1 1 0 2 3 8.2 1.333 4 0 6" << 3 << "variance of x: 8 in the model, 8.2 expected";
        QTest::newRow("mean y") << "1 1 0 2 3 8 2 4 0 6" << 3 << "mean y: 1.33333 in the model, 2 expected";
        QTest::newRow("mean x") << "1 1 0 2 3 8 1.333 3 0 6" << 3 << "mean x: 4 in the model, 3 expected";
        QTest::newRow("largest") << "1 1 0 2 3 8 1.333 4 0 4" << 3
                                 << "largest coordinate: 6 in the model, 4 expected";
        // At fast speed nothing is compared, so even all zeros pass.
        QTest::newRow("compared only in the self test") << "0 0 0 0 0 0 0 0 0 0" << 2 << "";
    }

    void geometryRecordAgainstTheModel()
    {
        QFETCH(QString, record);
        QFETCH(int, speed);
        QFETCH(QString, difference);
        runner->setDocumentModel(frameOfThreeNodes(unitSystem));
        runner->setSpeed(speed);
        // SYS:BIST triggers the comparison against the model set on the runner.
        finish(record + " s\" geometry\" SYS:BIST/ADD SYS:BIST");
        QCOMPARE(message().contains("BIST Failed"), !difference.isEmpty());
        QVERIFY2(message().contains(difference), qPrintable(message()));
        // A run that finds a difference ends at the failure report, not in the Stopped state.
        QCOMPARE(runner->state() == DemoRunner::Stopped, difference.isEmpty());
    }

    void closingThePanelStopsTheRun()
    {
        // The run stops at the start message with 1 2 3 not yet reached, so the stack stays empty.
        QVERIFY(!finish("s\" <h1>Start</h1>\" -1 SYS:MESSAGE 1 2 3"));
        QVERIFY(runner->controlPanel()->isVisible());
        runner->controlPanel()->close();
        QCOMPARE(runner->state(), DemoRunner::Stopped);
        QVERIFY(!runner->controlPanel()->isVisible());
        // As after Cancel, a later start finds no script.
        runner->resume();
        // Gives the step timer time to fire if the run had restarted.
        QTest::qWait(400);
        QCOMPARE(runner->state(), DemoRunner::Stopped);
        QCOMPARE(describeStack(*runner->interpreter()), QString());
        QVERIFY(window->isVisible());
    }

    void panelPlace_data()
    {
        QTest::addColumn<QRect>("described");
        QTest::addColumn<QRect>("other");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("place");

        const QSize panel(480, 360);
        // Right: the window ends at x 1120, and 1120 + 480 = 1600 just fits the screen.
        QTest::newRow("room on the right") << QRect(480, 300, 640, 400) << QRect() << panel << QPoint(1120, 300);
        // On the right it would reach 220 pixels into the window.
        QTest::newRow("room on the left") << QRect(700, 300, 640, 400) << QRect() << panel << QPoint(220, 300);
        // Below: the window ends at y 500, and the panel of height 360 fits under it.
        QTest::newRow("room below") << QRect(0, 0, 1600, 500) << QRect() << panel << QPoint(0, 500);
        // Above: the window starts at y 400, and 400 - 360 = 40.
        QTest::newRow("room above") << QRect(0, 400, 1600, 600) << QRect() << panel << QPoint(0, 40);
        // A framed window of 642 by 425 in the middle: 3 pixels too few on
        // either side; the right comes first.
        QTest::newRow("framed, 3 pixels short") << QRect(479, 280, 642, 425) << QRect() << QSize(482, 385)
                                                << QPoint(1118, 280);
        // The other window covers the right side, so the panel goes to the left at 480 - 480 = 0.
        QTest::newRow("another window on the right") << QRect(480, 300, 640, 400) << QRect(1120, 0, 480, 1000)
                                                     << panel << QPoint(0, 300);
        // Nowhere clear: 100 pixels into the window at either side, 50 below
        // or above, and below is as near as above and comes first.
        QTest::newRow("nowhere clear") << QRect(200, 200, 1200, 600) << QRect() << QSize(300, 250)
                                       << QPoint(200, 750);
        // A panel larger than the screen is put at the screen's top-left corner.
        QTest::newRow("larger than the screen") << QRect(480, 300, 640, 400) << QRect() << QSize(1700, 1100)
                                                << QPoint(0, 0);
    }

    // On a screen of 1600 by 1000, by hand from the rectangles.
    void panelPlace()
    {
        QFETCH(QRect, described);
        QFETCH(QRect, other);
        QFETCH(QSize, frame);
        // A null rectangle in the row means no other window.
        const QList<QRect> others = other.isNull() ? QList<QRect>() : QList<QRect>{other};
        QTEST(DemoRunner::placeBeside(described, others, frame, QRect(0, 0, 1600, 1000)), "place");
    }

    void messageLeavesItsWindowInView_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("atRightEdge");
        QTest::newRow("the demonstration window") << "" << false;
        QTest::newRow("a window of its own") << ":Report:Page" << false;
        // No room on the right: the panel stands left of it, by its whole frame.
        QTest::newRow("a window at the screen's right edge") << ":Report:Page" << true;
    }

    // The panel stands beside the window the run worked in last, and clear
    // of the demonstration window.
    void messageLeavesItsWindowInView()
    {
        QFETCH(QString, target);
        QFETCH(bool, atRightEdge);
        // Report is a separate top-level window, which the ":Report:Page" path still reaches from
        // the main window.
        auto* report = named<QWidget>("Report", window, Qt::Window);
        named<QWidget>("Page", report);
        report->setGeometry(600, 150, 300, 400);
        report->show();
        QVERIFY(QTest::qWaitForWindowExposed(report, VARO_EXPOSE_TIMEOUT_MS));
        const QRect room = report->screen()->availableGeometry();
        if (atRightEdge)
            QVERIFY(moveWindow(report, QPoint(room.right() + 1 - report->frameGeometry().width(), 150)));
        finish(QStringLiteral("s\" %1\" SYS:WIDGETTARGET s\" <p>Look</p>\" 0 SYS:MESSAGE").arg(target));
        QWidget* panel = runner->controlPanel();
        QVERIFY(panel->isVisible());
        // Framed, where a window manager frames windows, and placed by that frame.
        QVERIFY(QTest::qWaitForWindowExposed(panel, VARO_EXPOSE_TIMEOUT_MS));
        QWidget* described = target.isEmpty() ? window : report;
        // With no target the demonstration window is the one described; otherwise it is the
        // target's window.
        QCOMPARE(runner->describedWindow(), described);
        // On failure the message prints the panel's position and size.
        QVERIFY2(!panel->frameGeometry().intersects(described->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(panel->x()).arg(panel->y()).arg(panel->width())
                                .arg(panel->height())));
        QVERIFY(!panel->frameGeometry().intersects(window->frameGeometry()));
        // The panel's frame must lie wholly inside the screen's available area.
        QVERIFY(panel->screen()->availableGeometry().contains(panel->frameGeometry()));
    }

    void runHoldsWhileABoxIsOpen_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("held");

        QTest::newRow("box of the window") << "Main" << true;
        QTest::newRow("box of a widget inside") << "Edit" << true;
        QTest::newRow("box of another window") << "" << false;
    }

    // Each step pushes a 1, so the stack counts the steps.
    void runHoldsWhileABoxIsOpen()
    {
        QFETCH(QString, owner);
        QFETCH(bool, held);
        QWidget other;
        // An empty owner name gives the box a separate top-level widget, which does not hold the
        // run.
        QWidget* parent = owner.isEmpty() ? &other : owner == "Main" ? window : window->findChild<QWidget*>(owner);
        // Two hundred steps that each push 1 and pause 40 ms give a run long enough to watch.
        start(QStringLiteral("1 40 SYS:PAUSE ").repeated(200));
        QTRY_VERIFY(runner->interpreter()->depthD() >= 2);

        QMessageBox box(QMessageBox::Question, "VARO Ulmar", "Save?", QMessageBox::Cancel, parent);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &box);
        // Lets a step already under way finish before the count is taken.
        QTest::qWait(100);
        const int steps = runner->interpreter()->depthD();
        if (held) {
            QTest::qWait(500);
            // Half a second without a single step shows the run is held.
            QCOMPARE(runner->interpreter()->depthD(), steps);
        } else {
            QTRY_VERIFY(runner->interpreter()->depthD() > steps);
        }
        // The panel stays hidden while a box is open, whether or not the run is held.
        QVERIFY(!runner->controlPanel()->isVisible());

        box.close();
        // Once the box closes the run moves on again, more than two steps past the count.
        QTRY_VERIFY(runner->interpreter()->depthD() > steps + 2);
    }

    void closingTheWindowStopsTheRun_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("while it plays") << QStringLiteral("1 40 SYS:PAUSE ").repeated(200);
        QTest::newRow("at a message") << "s\" <p>Wait</p>\" 0 SYS:MESSAGE 1 2 3";
    }

    void closingTheWindowStopsTheRun()
    {
        QFETCH(QString, script);
        start(script);
        // Waits until the run has visibly started, by a step or by its message.
        QTRY_VERIFY(runner->interpreter()->depthD() >= 1 || runner->controlPanel()->isVisible());
        window->close();
        QTRY_COMPARE(runner->state(), DemoRunner::Stopped);
        QVERIFY(!runner->controlPanel()->isVisible());
        // Gives the window time to reappear if the run were to show it again.
        QTest::qWait(200);
        QVERIFY(!window->isVisible());
    }

    void popUpStaysOnScreen()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Two pixels inside the bottom-right corner, where a pop-up placed at the cursor would run
        // off the screen.
        runner->moveCursor(available.bottomRight() - QPoint(2, 2));
        runner->displayPopUp("  A pop-up near the corner of the screen  ");
        auto* label = window->findChild<QLabel*>();
        QVERIFY(label && label->isVisible());
        // The text is shown trimmed of its outer spaces.
        QCOMPARE(label->text(), QStringLiteral("A pop-up near the corner of the screen"));
        QVERIFY(available.contains(label->geometry()));
    }
};

VARO_TEST_MAIN(TestDemoRunner)
#include "tst_runner.moc"
