#include "TestMain.h"
#include "WorkTeam.h"

#include <QtTest>

#include <atomic>
#include <ctime>
#include <vector>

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
    const int helpers = 3;
    WorkTeam team(helpers);
    std::atomic<bool> begun{false};
    team.post(2, [&begun](int i) {
        if (i == 0) {
            begun.store(true);
            QThread::msleep(300);
        }
    });
    // A helper takes the long range, the calling thread the short one.
    QTRY_VERIFY(begun.load());
    const double process = processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    team.wait();
    QVERIFY2(processorSeconds(CLOCK_THREAD_CPUTIME_ID) - thread < 0.03,
             qPrintable(QString::number(processorSeconds(CLOCK_THREAD_CPUTIME_ID) - thread)));
    QVERIFY2(processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - process < 0.1,
             qPrintable(QString::number(processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - process)));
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

VARO_APPLESS_TEST_MAIN(TestWorkTeam)
#include "tst_workteam.moc"
