#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>

// Threads that share a sequence of steps, each cut into ranges. The calling
// thread leads: it hands out a step and takes ranges of it like every
// helper, and run() returns when all of them are done. Helpers are tasks of
// the global thread pool that stay until the team is destroyed; one that
// the pool starts late takes what is left, or finds the team gone and
// leaves, so the pool may be busy or small. A thread that waits, for a step
// or for ranges, spins for the team's patience and then sleeps until it is
// woken; helpers past the processors that other processes' threads leave
// free when the team is made sleep at once, so that a busy machine, or a
// process held to a share of it, is not spun through.
class WorkTeam
{
public:
    // Longer than a step of a substitution usually leaves a helper idle, so
    // that a team at work hands its steps on without the system, and short
    // enough that an idle team costs next to nothing.
    static constexpr std::chrono::microseconds briefPatience{50};

    // At most helpers tasks besides the calling thread; none below 1. A team
    // whose steps follow one another without pause is given a patience
    // longer than the leader's own part of a step: a helper woken from
    // sleep at every step costs the system's wake-up each time.
    explicit WorkTeam(int helpers, std::chrono::microseconds patience = briefPatience);
    ~WorkTeam();

    // job(i) for i = 0..ranges−1, in any order and on any of the threads.
    void run(int ranges, const std::function<void(int)>& job);
    // The same in parts: post hands the ranges out and returns at once;
    // waitForFirst returns when ranges 0..count−1 (at most 64) are done, and
    // wait when all are, the calling thread taking ranges meanwhile. A step
    // is posted only after the one before it has been waited for. Ranges
    // are taken in order.
    void post(int ranges, const std::function<void(int)>& job);
    void waitForFirst(int count);
    void wait();

    // Helpers worth starting for work of this size: the pool's threads, as
    // many as the processors this process is given that other processes
    // leave free, less the calling one; none when threads would cost more
    // than they save.
    static int helpersFor(double work);

    // The processors this process is given: those it may run on, and no
    // more than its control groups' least CPU quota lets it use.
    static int processorsGiven();
    // The processors a CPU quota gives, from the text of a control group's
    // cpu.max, "quota period" ("max period" without one), or of a v1
    // group's quota and period in microseconds side by side: the quota
    // over the period, a processor begun counting whole; 0 where the text
    // gives no quota.
    static int processorsOfQuota(const QByteArray& text);
    // Of the processors given, no more than the host's that the threads of
    // other processes running now leave free; the calling thread's own at
    // least. This
    // process's own threads (helpers spinning, the pool at work) are the
    // work the processors are for: counted as taken, a busy program would
    // send every helper to sleep at once.
    static int freeProcessors();

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
    unsigned steps = 0;
};
