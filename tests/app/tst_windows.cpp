#include "AppTesting.h"
#include "DocumentModel.h"
#include "EditorPages.h"
#include "MainWindow.h"
#include "ModelMetaTypes.h"
#include "ModelResources.h"
#include "SelectionModel.h"
#include "StructureModel.h"
#include "VisualConstants.h"
#include "TestMain.h"
#include "WindowTesting.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Where each child window is opened from: the mode it needs, the tool menu
// holding its button (if any) and the button.
struct Opening
{
    const char* window;
    const char* tab;
    const char* menu;
    const char* button;
};

const Opening openings[] = {
    {"SupportPicker", "TabGeometry", "ButtonNodeMenu", "ActionNodeSupports"},
    {"MemberAxisPicker", "TabGeometry", "ButtonMemberMenu", "ActionMemberAxes"},
    {"SectionAccessor", "TabGeometry", "ButtonMemberMenu", "ActionSectionLibrary"},
    {"MemberPinPicker", "TabGeometry", "ButtonMemberMenu", "ActionMemberPins"},
    {"GroupAccessor", "TabGeometry", nullptr, "ButtonGroup"},
    {"LoadAxisPicker", "TabLoading", "ButtonLoadMenu", "ActionLoadAxis"},
    {"LoadCaseAccessor", "TabLoading", nullptr, "ButtonLoadCase"},
    {"Utilities", "TabGeometry", nullptr, "TabUtilities"},
    {"ViewSelector", "TabGeometry", nullptr, "ButtonViewSelector"},
    // Opened from the utility window, beside which it opens.
    {"ReportView", "TabGeometry", nullptr, "TabUtilities"},
};

QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// What of the window's content does not show whole: a list scrolled
// sideways, a cell or tile narrower than its text or reaching past the list
// it is in, a push cell over the labels beside it. Empty when all shows.
QString cutContent(QWidget* window)
{
    QList<QAbstractScrollArea*> areas = window->findChildren<QAbstractScrollArea*>();
    if (auto* own = qobject_cast<QAbstractScrollArea*>(window))
        areas << own;
    for (QAbstractScrollArea* area : areas) {
        if (!area->isVisibleTo(window))
            continue;
        if (area->horizontalScrollBar()->value() != 0)
            return QStringLiteral("%1 scrolled sideways").arg(area->objectName());
        const QRect viewport = globalRect(area->viewport());
        for (QWidget* part : area->viewport()->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(window) || !(qobject_cast<QLabel*>(part) || qobject_cast<QAbstractButton*>(part)))
                continue;
            const QRect at = globalRect(part);
            if (at.left() < viewport.left() || at.right() > viewport.right())
                return QStringLiteral("%1 '%2' reaches past its list").arg(area->objectName(), part->objectName());
            if (part->width() < part->sizeHint().width())
                return QStringLiteral("%1 '%2' is cut").arg(area->objectName(), part->objectName());
        }
    }
    if (QWidget* use = window->findChild<QWidget*>(QStringLiteral("Use")); use && use->isVisibleTo(window)) {
        if (!globalRect(window).contains(globalRect(use)))
            return QStringLiteral("Use outside the window");
        for (QLabel* label : use->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label != use && label->isVisibleTo(window) && label->geometry().intersects(use->geometry()))
                return QStringLiteral("Use over '%1'").arg(label->text());
    }
    return QString();
}

} // namespace

// Child windows on their first show, with and without a stored geometry, and
// where a duplicate of the main window opens.
class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstShowFitsBesideItsOpener_data();
    void firstShowFitsBesideItsOpener();
    void storedGeometryWins_data();
    void storedGeometryWins();
    void duplicateOpensOffsetOnTheScreen_data();
    void duplicateOpensOffsetOnTheScreen();

private:
    QWidget* open(const Opening& opening);
    static int row(const QString& window);

    RecordingDialogs dialogs;
    QScopedPointer<QTemporaryDir> folder;
    QPointer<MainWindow> window;
    QRect openerAt;
};

void TestWindows::initTestCase()
{
    registerModelMetaTypes();
    initialiseModelResources();
    initialiseVisualConstants();
    installEditorPages();
    QApplication::setApplicationName(QStringLiteral("VARO Ulmar"));
}

void TestWindows::init()
{
    UserDialogs::install(&dialogs);
    folder.reset(new QTemporaryDir);
    useTemporarySettings(folder->path());
    window = new MainWindow;
    QVERIFY(window->openFile(QStringLiteral(":/example/05.KU.Space Frame.varok"), true));
    // A node, a member and a load, so that every picker has something to show.
    const QSharedPointer<StructureModel> structure = window->documentModel()->structureModel();
    const QSharedPointer<SelectionModel> selection = window->documentModel()->selectionModel();
    selection->selectObject(structure->nodes().first(), 0, 0);
    selection->selectObject(structure->members().first(), 0, 0);
    selection->selectObject(structure->loads().first(), 0, 0);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, VARO_EXPOSE_TIMEOUT_MS));
}

void TestWindows::cleanup()
{
    delete window.data();
    UserDialogs::install(nullptr);
}

int TestWindows::row(const QString& name)
{
    for (int i = 0; i < int(sizeof(openings) / sizeof(openings[0])); ++i)
        if (name == QLatin1String(openings[i].window))
            return i;
    return -1;
}

// Opens the window as a user does and keeps where its opener was.
QWidget* TestWindows::open(const Opening& opening)
{
    window->findChild<QAbstractButton*>(opening.tab)->click();
    // The mode shows and hides its windows from the event loop.
    QTest::qWait(20);
    if (opening.menu)
        window->findChild<QAbstractButton*>(opening.menu)->click();
    auto* button = window->findChild<QAbstractButton*>(opening.button);
    // A tool menu closes on the click: the window opens beside where it was.
    openerAt = opening.menu ? button->window()->frameGeometry() : globalRect(button);
    button->click();
    if (opening.window == QByteArray("ReportView")) {
        QWidget* utilities = window->findChild<QWidget*>(QStringLiteral("Utilities"));
        if (!QTest::qWaitForWindowExposed(utilities, VARO_EXPOSE_TIMEOUT_MS))
            return nullptr;
        openerAt = utilities->frameGeometry();
        QTest::mouseClick(utilities->findChild<QWidget*>(QStringLiteral("Report")), Qt::LeftButton);
    }
    QWidget* shown = window->findChild<QWidget*>(opening.window);
    if (!QTest::qWaitForWindowExposed(shown, VARO_EXPOSE_TIMEOUT_MS))
        return nullptr;
    // The queued refresh that follows the click, and what it shows.
    QTest::qWait(50);
    return shown;
}

void TestWindows::firstShowFitsBesideItsOpener_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(sizeof(openings) / sizeof(openings[0])); ++i)
        QTest::newRow(openings[i].window) << i;
}

// Whole, entirely on the screen and beside what opened it.
void TestWindows::firstShowFitsBesideItsOpener()
{
    QFETCH(int, index);
    QWidget* shown = open(openings[index]);
    QVERIFY(shown);
    QTRY_VERIFY2(cutContent(shown).isEmpty(), qPrintable(cutContent(shown)));
    const QRect available = shown->screen()->availableGeometry();
    QVERIFY(available.contains(shown->frameGeometry()));
    // Beside: within a few pixels of the opener, without covering its middle.
    QVERIFY(shown->frameGeometry().adjusted(-8, -8, 8, 8).intersects(openerAt));
    QVERIFY(!shown->frameGeometry().contains(openerAt.center()));
    // For a person to look at: the whole screen, with the opener.
    keepForReview(shown->screen()->grabWindow(0), QStringLiteral("%1.png").arg(openings[index].window));
}

void TestWindows::storedGeometryWins_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("stored");
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred, so that it lies wholly on the smallest screen, frame and all.
    const QSize size(1000, 500);
    const QRect wide(room.center() - QPoint(size.width() / 2, size.height() / 2), size);
    QTest::newRow("SectionAccessor") << row("SectionAccessor") << "SectionAccessor" << wide;
    QTest::newRow("Utilities") << row("Utilities") << "UtilityWindow" << wide;
    QTest::newRow("ReportView") << row("ReportView") << "ReportView" << wide;
    // Narrower than its entries, as the user left it: cut at the right, never
    // scrolled sideways to the highlighted entry.
    QTest::newRow("narrow SupportPicker") << row("SupportPicker") << "SupportPicker"
                                          << QRect(wide.topLeft(), QSize(160, 300));
    // Reaching past the screen's right edge: moved left until it shows whole.
    QTest::newRow("partly off the screen") << row("ReportView") << "ReportView"
                                           << wide.translated(room.right() - wide.center().x(), 0);
    // Off every screen: brought back onto it, frame and all.
    QTest::newRow("off the screen") << row("SupportPicker") << "SupportPicker"
                                    << QRect(room.bottomRight() + QPoint(2000, 2000), QSize(300, 400));
}

void TestWindows::storedGeometryWins()
{
    QFETCH(int, index);
    QFETCH(QString, className);
    QFETCH(QRect, stored);
    QWidget model;
    model.setGeometry(stored);
    Application::saveWidgetGeometry(&model, className);
    QWidget* shown = open(openings[index]);
    QVERIFY(shown);
    const QRect available = shown->screen()->availableGeometry();
    // The window system reports where a window went some time after the move.
    if (available.contains(stored)) {
        QTRY_COMPARE(shown->geometry(), stored);
    } else {
        QTRY_VERIFY2(available.contains(shown->frameGeometry()), QTest::toString(shown->frameGeometry()));
        QCOMPARE(shown->size(), stored.size());
    }
    if (auto* list = qobject_cast<QScrollArea*>(shown))
        QCOMPARE(list->horizontalScrollBar()->value(), 0);
}

void TestWindows::duplicateOpensOffsetOnTheScreen_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("closeOrigin");
    QTest::newRow("middle, the duplicate closed") << "middle" << false;
    QTest::newRow("bottom right, the origin closed") << "bottom right" << true;
    QTest::newRow("right edge, the origin closed") << "right edge" << true;
    QTest::newRow("filling the screen, the duplicate closed") << "filling the screen" << false;
}

// The duplicate of a window opens about a title bar's height down and right
// of it, at its size, as windows cascade; from the screen's left or top edge
// where that would reach past the right or the bottom; a step smaller where
// the window fills the screen. The window itself stays, also where a window
// was last closed, and whichever is closed, the other is left where it was.
void TestWindows::duplicateOpensOffsetOnTheScreen()
{
    QFETCH(QString, place);
    QFETCH(bool, closeOrigin);
    const QRect room = window->screen()->availableGeometry();
    const QMargins margins = Application::windowFrameMargins(window);
    const QSize frame = place == "filling the screen" ? room.size() : QSize(800, 600);
    const QPoint at = place == "middle"         ? room.center() - QPoint(400, 300)
                      : place == "bottom right" ? room.bottomRight() - QPoint(800 + 3, 600 + 3)
                      : place == "right edge"   ? QPoint(room.right() + 1 - 800, room.top())
                                                : room.topLeft();
    QVERIFY(resizeWindow(window, frame.shrunkBy(margins)));
    QVERIFY(moveWindow(window, at));
    const QRect from = window->frameGeometry();
    QCOMPARE(from, QRect(at, frame));
    // Restored, this would put the duplicate right over its window.
    Application::saveWidgetGeometry(window, QString());

    QPointer<MainWindow> other = window->duplicateWindow();
    const auto closeOther = qScopeGuard([&other] { delete other.data(); });
    // Shown there at once, not moved there from elsewhere once seen.
    const QRect shown = other->geometry();
    QVERIFY(QTest::qWaitForWindowExposed(other, VARO_EXPOSE_TIMEOUT_MS));
    QTRY_COMPARE(Application::windowFrameMargins(other), margins);
    // What is wrong with the two frames, nothing once the window system has
    // placed the duplicate. The step is about a title bar: no less than the
    // window's own, or a line of text where the window system draws none.
    const int least = std::max(margins.top(), window->fontMetrics().height());
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const auto misplaced = [&]() -> QString {
        const QRect copy = other->frameGeometry();
        const int step = copy.top() - from.top();
        const QRect expected = place == "middle"         ? from.translated(step, step)
                               : place == "bottom right" ? QRect(room.topLeft(), frame)
                               : place == "right edge"   ? QRect(QPoint(room.left(), from.top() + step), frame)
                                                         : QRect(room.topLeft() + QPoint(step, step), room.bottomRight());
        QStringList faults;
        if (copy != expected)
            faults << QStringLiteral("duplicate at %1, not %2").arg(text(copy), text(expected));
        if (place != "bottom right" && (step < least || step > 2 * least))
            faults << QStringLiteral("a step of %1").arg(step);
        if (other->geometry() != shown)
            faults << QStringLiteral("duplicate shown at %1").arg(text(shown));
        if (!room.contains(copy))
            faults << QStringLiteral("duplicate off the screen");
        if (window->frameGeometry() != from)
            faults << QStringLiteral("window moved to %1").arg(text(window->frameGeometry()));
        return faults.join(QStringLiteral("; "));
    };
    QTRY_VERIFY2(misplaced().isEmpty(), qPrintable(misplaced()));
    // For a person to look at: the two windows, then the one left.
    keepForReview(window->screen()->grabWindow(0), QStringLiteral("duplicate, %1.png").arg(place));

    QPointer<MainWindow> closing = closeOrigin ? window : other, left = closeOrigin ? other : window;
    const QRect kept = left->frameGeometry();
    QVERIFY(closing->close());
    QTRY_VERIFY(!closing);
    QVERIFY(left->isVisible());
    QCOMPARE(left->frameGeometry(), kept);
    QVERIFY(left->documentModel());
    keepForReview(left->screen()->grabWindow(0), QStringLiteral("duplicate, %1, one closed.png").arg(place));
}

VARO_TEST_MAIN(TestWindows)
#include "tst_windows.moc"
