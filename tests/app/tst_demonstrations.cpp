/*
 * Checks running a demonstration from the main window. A run opens a second window, centred,
 * holding the named model and its own unit system, and the first window's choice is left alone. An
 * empty script, a missing model or a too small screen opens no window, and each case reports or
 * keeps settings as it should. Also checked: a saved checkpoint restores the same model, a
 * malformed one leaves the document untouched, and removing the model resource stops a run with an
 * error. Each test starts from fresh temporary settings holding a run count of 1, and cleanup
 * restores the resources one test removes.
 */
#include "AppTesting.h"
#include "DemoRunner.h"
#include "DocumentModel.h"
#include "MainWindow.h"
#include "ModelMetaTypes.h"
#include "ModelResources.h"
#include "UnitSystem.h"
#include "XmlTesting.h"
#include "TestMain.h"

#include <QDesktopWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

// The built-in model resource, taken away to stand for a broken installation.
inline void removeModelResources()
{
    // Unregisters the models resource; cleanup registers it again through
    // initialiseModelResources.
    Q_CLEANUP_RESOURCE(models);
}

class TestDemonstrations : public QObject
{
    Q_OBJECT

    RecordingDialogs dialogs;
    QScopedPointer<MainWindow> window;
    // A QPointer, so deleting it in cleanup is harmless when no demonstration window was opened or
    // it is already gone.
    QPointer<MainWindow> demoWindow;
    QScopedPointer<QTemporaryDir> folder;

private slots:
    void initTestCase()
    {
        registerModelMetaTypes();
        initialiseModelResources();
        QApplication::setApplicationName(QStringLiteral("VARO Ulmar"));
    }

    void init()
    {
        dialogs = RecordingDialogs();
        UserDialogs::install(&dialogs);
        folder.reset(new QTemporaryDir);
        useTemporarySettings(folder->path());
        // A known value, against which tests see whether a run cleared the settings or kept them.
        Application::_settings->setValue(QStringLiteral("RunCount"), 1);
        window.reset(new MainWindow);
        QVERIFY(window->newFile());
    }

    void cleanup()
    {
        // The demonstration window is deleted before the main window it was opened from.
        delete demoWindow;
        window.reset();
        UserDialogs::install(nullptr);
        initialiseModelResources();
    }

    void demonstrationWindowIsCentredWithItsModel()
    {
        // The main window uses system 2; the demonstration window must still start on system 0 and
        // leave the main window's choice unchanged.
        window->unitSystem()->setChosenSystem(2);
        demoWindow = window->runDemoInNewWindow(QStringLiteral("1 DROP"), QStringLiteral("Model1"));
        QVERIFY(demoWindow);
        // A started demonstration leaves the settings with no keys, the run count included.
        QVERIFY(Application::_settings->allKeys().isEmpty());
        // Centred by its frame, whatever frame a window manager gives it.
        QVERIFY(QTest::qWaitForWindowExposed(demoWindow, VARO_EXPOSE_TIMEOUT_MS));
        QCOMPARE(demoWindow->geometry().size(), QSize(640, 400));
        // Retried, because a window manager may move the frame after the window is exposed.
        QTRY_COMPARE(demoWindow->frameGeometry().center(),
                     QApplication::desktop()->screenGeometry(window.data()).center());
        QVERIFY(demoWindow->windowTitle().startsWith(QStringLiteral("Untitled")));
        int members = 0;
        demoWindow->documentModel()->readMembers([&members](const QList<MemberRef>& list) { members = list.size(); });
        QVERIFY(members > 0);
        QCOMPARE(demoWindow->unitSystem()->chosenSystem(), 0);
        QCOMPARE(window->unitSystem()->chosenSystem(), 2);
        // The one-command script must run to its end and stop.
        QTRY_COMPARE(demoWindow->findChild<DemoRunner*>()->state(), DemoRunner::Stopped);
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void refusedDemonstrationsOpenNoWindow_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("settingsCleared");
        // With no box recorded, value(-1) returns an empty string, which matches the empty message
        // of this row.
        QTest::newRow("empty script") << QString() << QStringLiteral("Model1") << QString() << false;
        QTest::newRow("missing model")
            << QStringLiteral("1 DROP") << QStringLiteral("NoSuchModel")
            << QStringLiteral("The demonstration cannot be performed because the installation appears to be corrupt.")
            << true;
    }

    void refusedDemonstrationsOpenNoWindow()
    {
        QFETCH(QString, script);
        QFETCH(QString, model);
        const int windows = QApplication::topLevelWidgets().count();
        QVERIFY(!window->runDemoInNewWindow(script, model));
        QTEST(dialogs.texts().value(dialogs.boxes.size() - 1), "message");
        // The settings are cleared only when the model is missing, not when the script is empty.
        QTEST(!Application::_settings->contains(QStringLiteral("RunCount")), "settingsCleared");
        // Windows scheduled for deferred deletion are deleted before counting, so a window built
        // and then discarded is not counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QApplication::topLevelWidgets().count(), windows);
    }

    // Run by its own CTest entry on a screen of 1024 by 400 pixels.
    void smallScreenIsRefused()
    {
        const QRect screen = QApplication::desktop()->screenGeometry(window.data());
        // Skipped on screens of at least 800 by 480, where a run would not be refused.
        if (screen.width() >= 800 && screen.height() >= 480)
            QSKIP("needs a screen below 800 by 480 pixels");
        QVERIFY(!window->runDemoInNewWindow(QStringLiteral("1 DROP"), QString()));
        QCOMPARE(dialogs.texts(),
                 QStringList({"The demonstration cannot be performed because the screen is too small."}));
        // A refusal for screen size leaves the run count as it was.
        QCOMPARE(Application::_settings->value(QStringLiteral("RunCount")).toInt(), 1);
    }

    void checkpointRestoresTheSavedModel()
    {
        QVERIFY(window->openFile(QStringLiteral(":/replay/Model1.varok")));
        QByteArray saved;
        window->saveDemoCheckPoint(&saved);
        window->saveDemoCheckPoint(nullptr);
        QVERIFY(window->newFile());
        const QSharedPointer<DocumentModel> blank = window->documentModel();
        bool restored = true;
        // A truncated document is refused, and the window keeps the very same document object.
        window->restoreDemoCheckPoint("<Content><Nodes>", &restored);
        QVERIFY(!restored);
        QCOMPARE(window->documentModel(), blank);
        restored = true;
        window->restoreDemoCheckPoint(saved, &restored);
        QVERIFY(restored);
        // The restored model, written out again, must match the saved checkpoint once both pass
        // through withNumberedIds.
        QCOMPARE(withNumberedIds(QString::fromUtf8(window->writeXMLDocumentFile())),
                 withNumberedIds(QString::fromUtf8(saved)));
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("Untitled")));
        // No work on the document may be left pending after the restore.
        QCOMPARE(window->documentModel()->busyCount(), 0);
    }

    void missingTemplateStopsTheRunWithTheError()
    {
        demoWindow = window->runDemoInNewWindow(QStringLiteral("SYS:Reset"), QString());
        QVERIFY(demoWindow);
        // Removed after the window has opened, so only the run's later reset finds the model
        // missing.
        removeModelResources();
        QWidget* panel = demoWindow->findChild<DemoRunner*>()->controlPanel();
        QTRY_VERIFY(panel->findChild<QTextBrowser*>()->toPlainText().contains(QStringLiteral("encountered an error")));
        // The failed run leaves the window with no document.
        QVERIFY(!demoWindow->documentModel());
    }
};

VARO_TEST_MAIN(TestDemonstrations)
#include "tst_demonstrations.moc"
