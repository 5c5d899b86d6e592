#include "WorkTeam.h"

#include "PoolWork.h"
#include "SystemFiles.h"

#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <time.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// Spins for the team's patience, then says to sleep. Past the first tens of
// microseconds it gives way now and then, so that on a busy machine the
// thread it waits for is not kept from the processor.
class Spinner
{
public:
    explicit Spinner(std::chrono::microseconds patience) : patience(patience) {}

    bool again()
    {
        if (patience.count() == 0)
            return false;
        if (++spins % 16 != 0) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            return true;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= patience)
            return false;
        if (waited >= WorkTeam::briefPatience)
            std::this_thread::yield();
        return true;
    }

private:
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const std::chrono::microseconds patience;
    int spins = 0;
};

// Below this much work (multiply-adds) a step is done alone.
constexpr double workForHelpers = 2e6;

// How long a CPU quota is taken as read, and the threads running: teams
// are made often, a quota changes seldom, and the load in a step or two of
// the work. The load is read with a file for each of the process's
// threads: it is kept for so many times what reading it took at least, so
// that a process of many threads spends no more than a hundredth of one
// thread's time on it.
constexpr qint64 quotaReadFor = 1000; // ms
constexpr qint64 loadReadFor = 20;    // ms
constexpr qint64 loadKeptForItsReading = 100;

qint64 threadProcessorNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Milliseconds since the first call.
qint64 sinceStart()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// The least CPU quota of the process's control groups, in processors; 0
// where none has one.
int readQuotaProcessors()
{
    int least = 0;
    for (const SystemFiles::ControlGroup& group :
         SystemFiles::controlGroupsOf("cpu", QStringLiteral("cpu.cfs_quota_us"), QStringLiteral("cpu.max"))) {
        const QString& in = group.directory;
        QByteArray text = SystemFiles::firstLineOf(in + (group.unified ? QStringLiteral("/cpu.max")
                                                                       : QStringLiteral("/cpu.cfs_quota_us")));
        if (!group.unified)
            text += ' ' + SystemFiles::firstLineOf(in + QStringLiteral("/cpu.cfs_period_us"));
        const int processors = WorkTeam::processorsOfQuota(text);
        if (processors > 0)
            least = least > 0 ? std::min(least, processors) : processors;
    }
    return least;
}

// The same, read again once it is older than quotaReadFor.
int quotaProcessors()
{
    if (SystemFiles::isTestRooted())
        return readQuotaProcessors();
    static std::atomic<int> quota{-1};
    static std::atomic<qint64> readAt{0};
    const qint64 now = sinceStart();
    if (quota.load() < 0 || now - readAt.load() >= quotaReadFor) {
        quota.store(readQuotaProcessors());
        readAt.store(now);
    }
    return quota.load();
}

} // namespace

struct WorkTeam::Shared
{
    // Two of them, so that a helper still leaving one step never meets the
    // next one's job. One later still may read the ranges of the step the
    // leader posts into the same slot two steps on: the count is atomic,
    // and seeing it (acquire) means seeing the cursor moved on as well, so
    // take() refuses it for the step it no longer belongs to.
    struct Step
    {
        std::function<void(int)> job;
        std::atomic<int> ranges{0};
        std::atomic<int> done{0};
        std::atomic<quint64> firstDone{0}; // a bit for each of the first 64 ranges done
    };
    Step steps[2];
    std::atomic<unsigned> published{0}; // steps are numbered from 1
    std::atomic<bool> finished{false};
    std::atomic<int> inside{0};
    // The step's number in the high half, the next range in the low half: a
    // range is taken only for the step it belongs to.
    std::atomic<quint64> cursor{0};

    // Sleepers, after their spin. Each says so (sequentially consistent)
    // before it tests what it waits for under the lock, and whoever changes
    // that tests for sleepers after the change: one of the two sees the other.
    std::mutex mutex;
    std::condition_variable helpersWake, leaderWake;
    std::atomic<int> sleepingHelpers{0};
    std::atomic<bool> leaderSleeping{false};
    std::chrono::microseconds patience{WorkTeam::briefPatience};
    // Helpers that may spin before they sleep: as many as the processors
    // free beside the leader's.
    int spinners = 0;

    int take(unsigned number, int ranges)
    {
        quint64 t = cursor.load(std::memory_order_acquire);
        for (;;) {
            if (unsigned(t >> 32) != number || int(quint32(t)) >= ranges)
                return -1;
            if (cursor.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel))
                return int(quint32(t));
        }
    }

    bool workOnce(unsigned number)
    {
        Step& step = steps[number & 1];
        const int i = take(number, step.ranges.load(std::memory_order_acquire));
        if (i < 0)
            return false;
        step.job(i);
        if (i < 64)
            step.firstDone.fetch_or(quint64(1) << i);
        step.done.fetch_add(1);
        if (leaderSleeping.load())
            wake(leaderWake);
        return true;
    }

    void work(unsigned number)
    {
        while (workOnce(number)) {
        }
    }

    void wake(std::condition_variable& sleepers)
    {
        // Under the lock, so that a sleeper between its test and its wait
        // cannot miss it.
        std::lock_guard<std::mutex> lock(mutex);
        sleepers.notify_all();
    }

    // Until the condition holds: spinning, then asleep until woken.
    template <class Condition>
    void leaderWaits(Condition holds)
    {
        Spinner spinner(patience);
        while (!holds()) {
            if (spinner.again())
                continue;
            std::unique_lock<std::mutex> lock(mutex);
            leaderSleeping.store(true);
            leaderWake.wait(lock, holds);
            leaderSleeping.store(false);
        }
    }

    void help()
    {
        const bool spins = inside.fetch_add(1) < spinners;
        unsigned seen = 0;
        const auto waiting = [this, &seen] { return published.load() == seen && !finished.load(); };
        while (!finished.load()) {
            Spinner spinner(spins ? patience : std::chrono::microseconds(0));
            while (waiting()) {
                if (spinner.again())
                    continue;
                std::unique_lock<std::mutex> lock(mutex);
                sleepingHelpers.fetch_add(1);
                helpersWake.wait(lock, [&waiting] { return !waiting(); });
                sleepingHelpers.fetch_sub(1);
            }
            if (finished.load())
                break;
            seen = published.load(std::memory_order_acquire);
            work(seen);
        }
        if (inside.fetch_sub(1) == 1 && leaderSleeping.load())
            wake(leaderWake);
    }
};

WorkTeam::WorkTeam(int helpers, std::chrono::microseconds patience) : shared(std::make_shared<Shared>())
{
    shared->patience = patience;
    shared->spinners = helpers > 0 ? std::min(helpers, freeProcessors() - 1) : 0;
    const std::shared_ptr<Shared> s = shared;
    for (int i = 0; i < helpers; ++i)
        startOnPool([s] { s->help(); });
}

WorkTeam::~WorkTeam()
{
    // Helpers read the steps' jobs, which refer to the caller's data, only
    // while the team is not finished.
    shared->finished.store(true);
    shared->wake(shared->helpersWake);
    shared->leaderWaits([this] { return shared->inside.load() == 0; });
}

void WorkTeam::post(int ranges, const std::function<void(int)>& job)
{
    const unsigned number = ++steps;
    Shared::Step& step = shared->steps[number & 1];
    step.job = job;
    step.ranges.store(std::max(0, ranges), std::memory_order_release);
    step.done.store(0);
    step.firstDone.store(0);
    shared->cursor.store(quint64(number) << 32);
    shared->published.store(number);
    if (ranges > 1 && shared->sleepingHelpers.load() > 0)
        shared->wake(shared->helpersWake);
}

void WorkTeam::waitForFirst(int count)
{
    const unsigned number = steps;
    Shared::Step& step = shared->steps[number & 1];
    // Only ranges that exist are waited for.
    const int n = std::max(0, std::min(count, step.ranges.load(std::memory_order_relaxed)));
    const quint64 wanted = n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
    // Ranges are taken in order: while the wanted ones are not all taken,
    // the next one free is one of them; once they are, a later one keeps
    // this thread at work while a helper ends a wanted one, or is late.
    while ((step.firstDone.load() & wanted) != wanted && shared->workOnce(number)) {
    }
    shared->leaderWaits([&step, wanted] { return (step.firstDone.load() & wanted) == wanted; });
}

void WorkTeam::wait()
{
    const unsigned number = steps;
    Shared::Step& step = shared->steps[number & 1];
    shared->work(number);
    const int ranges = step.ranges.load(std::memory_order_relaxed);
    shared->leaderWaits([&step, ranges] { return step.done.load() >= ranges; });
}

void WorkTeam::run(int ranges, const std::function<void(int)>& job)
{
    post(ranges, job);
    wait();
}

int WorkTeam::helpersFor(double work)
{
    if (work < workForHelpers)
        return 0;
    // More threads than the processors given only take turns, each waiting
    // for the others' time; and past those that other processes leave free,
    // a helper put off in the middle of a range holds up its whole step:
    // on a busy machine the leader alone is the faster.
    return std::max(0, std::min(poolThreads(), freeProcessors()) - 1);
}

int WorkTeam::processorsGiven()
{
    int processors = 0;
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        processors = CPU_COUNT(&allowed);
#endif
    if (processors <= 0)
        processors = QThread::idealThreadCount();
    const int quota = quotaProcessors();
    return std::max(1, quota > 0 ? std::min(processors, quota) : processors);
}

int WorkTeam::processorsOfQuota(const QByteArray& text)
{
    const QList<QByteArray> fields = text.simplified().split(' ');
    if (fields.size() != 2)
        return 0;
    bool quotaRead = false, periodRead = false;
    const qint64 quota = fields[0].toLongLong(&quotaRead), period = fields[1].toLongLong(&periodRead);
    if (!quotaRead || !periodRead || quota <= 0 || period <= 0)
        return 0;
    return int(std::min<qint64>((quota + period - 1) / period, std::numeric_limits<int>::max()));
}

int WorkTeam::freeProcessors()
{
    // The fourth field of the load, "running/all", less this process's
    // threads running: the calling one at least, whether or not its state
    // was read. Read apart, the two may pass each other.
    const auto othersRunning = [] {
        const QList<QByteArray> load =
            SystemFiles::firstLineOf(SystemFiles::pathOf(QStringLiteral("/proc/loadavg"))).split(' ');
        const int running = load.size() >= 4 ? load[3].split('/').value(0).toInt() : 0;
        return std::max(0, running - std::max(1, SystemFiles::runningThreadsOfThisProcess()));
    };
    int others = 0;
    if (SystemFiles::isTestRooted()) {
        others = othersRunning();
    } else {
        static std::atomic<int> seen{0};
        static std::atomic<qint64> seenAt{-loadReadFor}, keptFor{loadReadFor};
        const qint64 now = sinceStart();
        if (now - seenAt.load() >= keptFor.load()) {
            // The reading's own processor time: on a busy machine the time
            // it waited for a processor would keep the load long past its use.
            const qint64 before = threadProcessorNanoseconds();
            seen.store(othersRunning());
            seenAt.store(now);
            keptFor.store(
                std::max(loadReadFor, loadKeptForItsReading * (threadProcessorNanoseconds() - before) / 1000000));
        }
        others = seen.load();
    }
    // The others run on any of the host's processors, not only on those
    // this process is given: a process held to a few on a large host has
    // them free while the rest of the host is busy.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const int host = online > 0 ? int(std::min<long>(online, std::numeric_limits<int>::max())) : processorsGiven();
    return std::max(1, std::min(processorsGiven(), host - others));
}
