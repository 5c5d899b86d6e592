#include "AnalysisInstallation.h"
#include "PoolTesting.h"
#include "SystemFiles.h"
#include "TestMain.h"
#include "WorkTeam.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <ctime>
#include <vector>

#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// Processor time of the process, or of the calling thread, in seconds.
double processorSeconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The processors this process may run on.
int affinityProcessors()
{
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return CPU_COUNT(&allowed);
#endif
    return QThread::idealThreadCount();
}

// The processor seconds the calling thread, and the others, take while the
// team's step waits for a helper sleeping `ms` in the long range, the
// calling thread taking the short one; not a number where no helper came.
struct Waiting
{
    double calling, others;
};
Waiting whileAHelperSleeps(WorkTeam* team, unsigned long ms)
{
    std::atomic<bool> begun{false};
    team->post(2, [&begun, ms](int i) {
        if (i == 0) {
            begun.store(true);
            QThread::msleep(ms);
        }
    });
    for (const QDeadlineTimer deadline(20000); !begun.load() && !deadline.hasExpired();)
        QThread::yieldCurrentThread();
    const double process = processorSeconds(CLOCK_PROCESS_CPUTIME_ID), thread = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    const bool came = begun.load();
    team->wait();
    const double calling = processorSeconds(CLOCK_THREAD_CPUTIME_ID) - thread;
    return came ? Waiting{calling, processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - process - calling} : Waiting{NAN, NAN};
}

// The system's files by their paths, each with its text.
using SystemTexts = QMap<QString, QByteArray>;

// A root of the system's files that the team reads while it stands.
struct SystemRoot
{
    explicit SystemRoot(const SystemTexts& files)
    {
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            QDir().mkpath(QFileInfo(folder.path() + file.key()).path());
            QFile written(folder.path() + file.key());
            if (!written.open(QIODevice::WriteOnly) || written.write(file.value()) != file.value().size())
                QTest::qFail("a file of the system root was not written", __FILE__, __LINE__);
        }
        SystemFiles::setTestRoot(folder.path());
    }
    ~SystemRoot() { SystemFiles::setTestRoot(QString()); }
    QTemporaryDir folder;
};

} // namespace

// The threads that share the elimination's steps.
class TestWorkTeam : public QObject
{
    Q_OBJECT

private slots:
    void waitsForTheRangesThatExist_data();
    void waitsForTheRangesThatExist();
    void manyShortStepsWithLateHelpers();
    void waitingThreadsSleep();
    void helpersAreNoMoreThanTheProcessors();
    void theTeamIsNoMoreThanTheQuota_data();
    void theTeamIsNoMoreThanTheQuota();
    void helpersPastTheFreeProcessorsSleepAtOnce();
    void theFreeProcessorsAreThoseOtherProcessesLeave_data();
    void theFreeProcessorsAreThoseOtherProcessesLeave();
};

void TestWorkTeam::waitsForTheRangesThatExist_data()
{
    QTest::addColumn<int>("helpers");
    QTest::addColumn<int>("ranges");
    QTest::addColumn<int>("count");
    QTest::newRow("alone, two of forty") << 0 << 40 << 2;
    QTest::newRow("alone, five of three") << 0 << 3 << 5;
    QTest::newRow("alone, sixty-four of three") << 0 << 3 << 64;
    QTest::newRow("helpers, two of forty") << 3 << 40 << 2;
    QTest::newRow("helpers, sixty-four of a hundred") << 3 << 100 << 64;
    QTest::newRow("helpers, sixty-four of none") << 3 << 0 << 64;
}

// waitForFirst returns once the first ranges are done, however many more are
// asked for than there are; wait, once every range is, each done once.
void TestWorkTeam::waitsForTheRangesThatExist()
{
    QFETCH(int, helpers);
    QFETCH(int, ranges);
    QFETCH(int, count);
    const size_t n = size_t(ranges);
    std::vector<std::atomic<int>> done(n);
    WorkTeam team(helpers);
    team.post(ranges, [&done](int i) { done[size_t(i)].fetch_add(1); });
    team.waitForFirst(count);
    for (int i = 0; i < std::min(count, ranges); ++i)
        QCOMPARE(done[size_t(i)].load(), 1);
    team.wait();
    for (int i = 0; i < ranges; ++i)
        QCOMPARE(done[size_t(i)].load(), 1);
}

// Steps shorter than a helper's start: helpers arrive late, still on a step
// the leader has long left while it posts into that step's slot again. Each
// range is done once, in its own step (ThreadSanitizer watches the rest).
void TestWorkTeam::manyShortStepsWithLateHelpers()
{
    WorkTeam team(3);
    std::atomic<int> done[5];
    for (int step = 0; step < 3000; ++step) {
        const int ranges = 1 + step % 5;
        for (std::atomic<int>& d : done)
            d.store(0);
        team.run(ranges, [&done](int i) { done[i].fetch_add(1); });
        for (int i = 0; i < 5; ++i)
            QCOMPARE(done[i].load(), i < ranges ? 1 : 0);
    }
}

// Threads that wait, for a step or for a range another thread holds, sleep
// after a short spin rather than take processors from the work: while one
// helper sleeps 300 ms in its range, the calling thread's wait and the
// idle helpers' together take a small part of that time, however busy the
// machine (spinning threads would take all of it, each, as far as the
// machine lets them).
void TestWorkTeam::waitingThreadsSleep()
{
    WorkTeam team(3);
    const Waiting waiting = whileAHelperSleeps(&team, 300);
    QVERIFY2(waiting.calling < 0.03, qPrintable(QString::number(waiting.calling)));
    QVERIFY2(waiting.calling + waiting.others < 0.1, qPrintable(QString::number(waiting.calling + waiting.others)));
}

// A process that may run on one processor alone (pinned, or a container's
// share) gets no helpers: they would only take turns with the calling
// thread, each waiting for the others' time.
void TestWorkTeam::helpersAreNoMoreThanTheProcessors()
{
#ifdef __linux__
    cpu_set_t allowed, one;
    QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            break;
        }
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    const int helpers = WorkTeam::helpersFor(1e12);
    QCOMPARE(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    QCOMPARE(helpers, 0);
#else
    QSKIP("processor affinity is read on Linux only");
#endif
}

void TestWorkTeam::theTeamIsNoMoreThanTheQuota_data()
{
    QTest::addColumn<SystemTexts>("files");
    QTest::addColumn<int>("quota"); // processors; 0 for none
    const QString in = "/proc/self/cgroup", v2 = "/sys/fs/cgroup", v1 = "/sys/fs/cgroup/cpu,cpuacct/app/cpu.cfs_";
    QTest::newRow("a quota of two processors") << SystemTexts{{in, "0::/app\n"}, {v2 + "/app/cpu.max", "200000 100000\n"}} << 2;
    // The group's "max" is passed over, its parent's processor and a half counts two, and the least quota holds.
    QTest::newRow("the least of the groups above")
        << SystemTexts{{in, "0::/app/job/step\n"},
                       {v2 + "/app/job/step/cpu.max", "max 100000\n"},
                       {v2 + "/app/job/cpu.max", "150000 100000\n"},
                       {v2 + "/app/cpu.max", "400000 100000\n"}}
        << 2;
    QTest::newRow("seen from inside a container, the root's quota")
        << SystemTexts{{in, "0::/elsewhere/job\n"}, {v2 + "/cpu.max", "200000 100000\n"}} << 2;
    QTest::newRow("no quota, nor one that is not a number")
        << SystemTexts{{in, "0::/app/job\n"}, {v2 + "/app/job/cpu.max", "2e5 100000\n"}, {v2 + "/app/cpu.max", "max 100000\n"}} << 0;
    QTest::newRow("a quota of three processors, control groups of the first kind")
        << SystemTexts{{in, "5:memory:/\n3:cpu,cpuacct:/app\n0::/\n"}, {v1 + "quota_us", "300000\n"}, {v1 + "period_us", "100000\n"}}
        << 3;
}

// A process held to a CPU quota is given as many processors as the quota
// over its period, a processor begun counting whole, and its team is no
// larger: helpers past it would only take turns.
void TestWorkTeam::theTeamIsNoMoreThanTheQuota()
{
    QFETCH(SystemTexts, files);
    QFETCH(int, quota);
    const PoolSetting largeHost(64, 0);
    const SystemRoot root(files);
    const int processors = quota > 0 ? std::min(quota, affinityProcessors()) : affinityProcessors();
    QCOMPARE(WorkTeam::processorsGiven(), processors);
    QCOMPARE(1 + WorkTeam::helpersFor(1e12), processors);
    // Work shared with the pool starts a helper for each processor given,
    // and the program's pool is sized to them.
    QCOMPARE(poolThreads(), processors);
    int started = 0;
    shareWithPool(100, [](int) {}, [&started](std::function<void()> task) {
        ++started;
        startOnPool(std::move(task));
    });
    QCOMPARE(started, processors);
    installAnalysis();
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), processors);
}

// With the processors kept busy by other threads, waiting helpers sleep at
// once, however long their patience: while one sleeps 800 ms in its range,
// the four idle ones take a small part of that time (spinning, each would
// take all of it, as far as the machine lets it).
void TestWorkTeam::helpersPastTheFreeProcessorsSleepAtOnce()
{
    const SystemRoot root({{"/proc/loadavg", "63.80 60.10 58.00 64/900 4242\n"}});
    QCOMPARE(WorkTeam::freeProcessors(), 1);
    WorkTeam team(5, std::chrono::seconds(10));
    // The calling thread may spin: its own processor is free.
    QVERIFY2(whileAHelperSleeps(&team, 800).others < 0.03, "the idle helpers spun");
}

void TestWorkTeam::theFreeProcessorsAreThoseOtherProcessesLeave_data()
{
    QTest::addColumn<QByteArray>("running"); // threads of the machine, as the load counts them
    QTest::addColumn<QByteArrayList>("own"); // this process's threads: each its state and name
    QTest::addColumn<int>("others");         // of other processes running
    QTest::addColumn<int>("quota");          // processors, none where 0
    const QByteArray R = "R worker", S = "S worker";
    QTest::newRow("an idle machine, this process at work") << QByteArray("6") << QByteArrayList{R, R, R, R, R, R, S} << 0 << 0;
    QTest::newRow("other processes busy beside it") << QByteArray("9") << QByteArrayList{R, R, R, S, S} << 6 << 0;
    QTest::newRow("a name that holds a state") << QByteArray("3") << QByteArrayList{R, "S a) R (b"} << 2 << 0;
    QTest::newRow("its own threads unread, the calling one counted") << QByteArray("3") << QByteArrayList{} << 2 << 0;
    QTest::newRow("its threads started after the load was read") << QByteArray("2") << QByteArrayList{R, R, R, R} << 0 << 0;
    // Held to two processors, the others busy on all the host's but two.
    const int host = int(sysconf(_SC_NPROCESSORS_ONLN));
    QTest::newRow("a quota of two, the rest of the host busy")
        << QByteArray::number(host - 1) << QByteArrayList{R} << host - 2 << 2;
}

// Of the processors given, those that other processes' threads running
// leave free are free for the team: this process's own, which the load
// counts too, are the work itself, and a team whose process is busy spins.
// The team takes no helpers past them: one put off by the system would hold
// up every step.
void TestWorkTeam::theFreeProcessorsAreThoseOtherProcessesLeave()
{
    QFETCH(QByteArray, running);
    QFETCH(QByteArrayList, own);
    QFETCH(int, others);
    QFETCH(int, quota);
    SystemTexts files{{"/proc/loadavg", "1.00 1.00 1.00 " + running + "/900 4242\n"}};
    if (quota > 0) {
        files.insert(QStringLiteral("/proc/self/cgroup"), "0::/\n");
        files.insert(QStringLiteral("/sys/fs/cgroup/cpu.max"), QByteArray::number(quota) + "00000 100000\n");
    }
    for (int i = 0; i < own.size(); ++i) {
        const int space = own[i].indexOf(' ');
        files.insert(QStringLiteral("/proc/self/task/%1/stat").arg(4242 + i),
                     QByteArray::number(4242 + i) + " (" + own[i].mid(space + 1) + ") " + own[i].left(space)
                         + " 1 4242 4242 0 -1 4194560 120 0 0 0 7 3 0 0 20 0 12 0\n");
    }
    const SystemRoot root(files);
    const int given = quota > 0 ? std::min(quota, affinityProcessors()) : affinityProcessors();
    const int free = std::max(1, std::min(given, int(sysconf(_SC_NPROCESSORS_ONLN)) - others));
    QCOMPARE(WorkTeam::freeProcessors(), free);
    QCOMPARE(1 + WorkTeam::helpersFor(1e12), std::min(free, poolThreads()));
}

VARO_APPLESS_TEST_MAIN(TestWorkTeam)
#include "tst_workteam.moc"
