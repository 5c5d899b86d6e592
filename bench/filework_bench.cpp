#include "AnalysisDisposal.h"
#include "Application.h"
#include "BenchDialogs.h"
#include "BenchGrids.h"
#include "MainWindow.h"
#include "ModelResources.h"
#include "Startup.h"
#include "ViewPoint.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

// Saving and opening a large model in a main window, as a user does: a plane
// grid of n × n nodes with beams both ways (n = 300: 90,000 nodes, 179,400
// members), pinned at its edge. Each row gives the whole time of the
// command, the longest stretch in which the window served no event (a timer
// of 5 ms ticks whenever the window's events are served; the stretches
// before the first tick and after the last count too), and when its progress
// was first seen shown. Without an analysis, which a grid of this size would
// ask the machine's memory of. Run under Xvfb (QT_QPA_PLATFORM=xcb,
// LIBGL_ALWAYS_SOFTWARE=1).

namespace {

void showAndSettle(QWidget* window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("The main window is not shown");
    settle();
}

// Ticks while the window serves its events, and keeps the longest gap, and
// when a progress box of the window was first seen shown.
class EventWatch
{
public:
    explicit EventWatch(QWidget* window) : window(window)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
        progressSeen = -1;
        timer.start();
    }
    void stop()
    {
        tick();
        timer.stop();
    }
    double longestSeconds() const { return longest / 1e9; }
    double progressSeconds() const { return progressSeen < 0 ? -1.0 : progressSeen / 1e9; }

private:
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (progressSeen < 0)
            for (const QProgressDialog* box : window->findChildren<QProgressDialog*>())
                if (box->isVisible())
                    progressSeen = now;
    }

    QWidget* window;
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 progressSeen = -1;
};

bool setUp(benchmark::State& state, QTemporaryDir& folder)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X display (run under Xvfb)");
        return false;
    }
    Application::_settings.reset(new QSettings(folder.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat));
    initialiseModelResources();
    registerStartupMetaTypes();
    setApplicationIdentity();
    initialiseProgramWideValues();
    // No analysis: its memory and processors would weigh in the figures.
    DocumentModel::setAnalysisFactory(DocumentModel::AnalysisFactory());
    return true;
}

// A shown window on the grid of n × n nodes.
MainWindow* windowOnGrid(int n)
{
    auto* window = new MainWindow;
    const QSharedPointer<DocumentModel> document = grillage(n - 1, n - 1);
    window->clearCurrentDocumentModel(true);
    window->setDocumentModel(document);
    window->setViewPoint(ViewPointRef(new ViewPoint));
    document->lowerBusyCount();
    showAndSettle(window);
    return window;
}

// Runs the command, which writes or reads the file, in the window: the
// row's figures.
bool measure(benchmark::State& state, QWidget* window, const QString& path, const std::function<bool()>& command)
{
    EventWatch watch(window);
    QElapsedTimer clock;
    clock.start();
    watch.start();
    const bool done = command();
    watch.stop();
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    // The longest stretch and the latest progress of all the row's runs;
    // a progress never shown is -1 s.
    const auto most = [&state](const char* key, double value) {
        const auto kept = state.counters.find(key);
        state.counters[key] = kept == state.counters.end() ? value : std::max(kept->second.value, value);
    };
    most("longest_s", watch.longestSeconds());
    most("progress_s", watch.progressSeconds());
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    return done;
}

// What the window held goes a slice at a time between events: gone before
// the next command is measured.
void closeWindow(MainWindow* window)
{
    window->close();
    delete window;
    while (AnalysisDisposal::isPending()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    settle();
}

} // namespace

// Save As to a new file, the grid of n × n nodes.
static void BM_SaveGrid(benchmark::State& state)
{
    QTemporaryDir folder;
    if (!setUp(state, folder))
        return;
    SilentDialogs dialogs;
    UserDialogs::install(&dialogs);
    MainWindow* window = windowOnGrid(int(state.range(0)));
    int saves = 0;
    for (auto _ : state) {
        const QString path = folder.filePath(QStringLiteral("grid%1.varou").arg(saves++));
        if (!measure(state, window, path, [&] { return window->saveFileAs(path); })) {
            state.SkipWithError("the model was not saved");
            break;
        }
    }
    closeWindow(window);
    UserDialogs::install(nullptr);
}
BENCHMARK(BM_SaveGrid)->Arg(300)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// The grid of n × n nodes saved, then opened in a window of its own.
static void BM_OpenGrid(benchmark::State& state)
{
    QTemporaryDir folder;
    if (!setUp(state, folder))
        return;
    SilentDialogs dialogs;
    UserDialogs::install(&dialogs);
    const QString path = folder.filePath(QStringLiteral("grid.varou"));
    {
        MainWindow* window = windowOnGrid(int(state.range(0)));
        const bool saved = window->saveFileAs(path);
        closeWindow(window);
        if (!saved) {
            state.SkipWithError("the model was not saved");
            return;
        }
    }
    for (auto _ : state) {
        auto* window = new MainWindow;
        showAndSettle(window);
        const bool opened = measure(state, window, path, [&] { return window->openFile(path); });
        closeWindow(window);
        if (!opened) {
            state.SkipWithError("the model did not open");
            break;
        }
    }
    UserDialogs::install(nullptr);
}
BENCHMARK(BM_OpenGrid)->Arg(300)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeRemainingMainWindows();
    return 0;
}
