#pragma once

#include <functional>

// job(i) for i = 0..count−1, shared between the calling thread and whatever
// threads of the global pool are free, as many as poolThreads() at most. The
// caller takes items like any helper and then waits only for items a helper has
// already begun, never for a task still queued, so the call returns however
// small or busy the pool is, also when the caller is itself one of the pool's
// tasks. A helper that starts after the items are gone leaves at once. The
// first exception a job throws is thrown here again once every item begun has
// ended; the items not begun by then are skipped. When starting a helper fails
// (memory running out), no more are started; the caller and the helpers already
// started take the items that are left, and the failure is thrown once every
// item has ended.
void shareWithPool(int count, const std::function<void(int)>& job);
// The same with the helpers started by `start` in place of startOnPool.
void shareWithPool(int count, const std::function<void(int)>& job,
                   const std::function<void(std::function<void()>)>& start);

// Starts a task on the global pool. What the caller wrote before is visible
// to the task through the pool's own lock, which ThreadSanitizer cannot see
// in an uninstrumented Qt: it is told so here.
void startOnPool(std::function<void()> task);

// The pool's threads that work shared with it may take beside the calling
// thread: those of the pool, no more than the processors this process is
// given. The results pass is cut for them and weighed with a case's work
// for each.
int poolThreads();

// The ranges that work on n items is cut into to share it with a pool of so
// many threads: four for each, so that a thread that starts late or is held
// up leaves its share to the others; never more than the items.
int rangesFor(int n, int threads);
