// A recursive lock that serves short holds as a plain mutex does and still
// bounds every wait.
//
// What it keeps:
// - Short holds: an unlock lets go, and whoever asks next may take the lock,
//   as with a mutex. A caller that finds it held polls it for a few
//   microseconds (once a call), then sleeps in a queue, oldest first; an
//   unlock wakes the oldest sleeper to try again, one at a time (the next
//   one too if the woken one has not come within 30 us).
// - Once the oldest sleeper has slept longer than kServeInTurnAfter (1 ms),
//   the unlock that wakes it keeps the lock for it: callers that come
//   meanwhile wait behind it, so a thread that lets go and asks again at once
//   cannot take its turn.
// - A kept lock lapses if its sleeper has not taken it within as long as the
//   hold that ended took (1 ms at least, 100 ms at most, and never before the
//   kept lock before it); then the first caller that finds it so takes it
//   (of the callers that come meanwhile, one sleeps only until the lapse, to
//   see it), and the slow sleeper goes back to the front of the queue. So a
//   thread the kernel is slow to run keeps the others out for about one hold,
//   and a thread that repeats a long hold keeps a waiting caller out for about
//   one of its holds, however often it asks again.
// - The trade-off: with more runnable threads than free CPUs, every sleeper
//   soon waits past the bound, and each kept lock waits for the kernel to run
//   its thread. The lock then serves fewer calls a second than a plain mutex
//   does, and in return no call waits for long.
//
// The holder may lock again without waiting. The holder is known by a number
// each thread is given once, so a thread started later is never taken for a
// holder that has ended. Unheld, a lock and an unlock cost one atomic
// compare-and-swap each; in a process that has only one thread, plain reads
// and writes.
//
// fork: in the child only the forking thread lives on, so the queue is
// emptied there. A lock that nobody or the forking thread held goes on
// working; one that another thread held stays held, as a mutex does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace tavrin::platform {

class FairLock {
  public:
    // How long a sleeper may wait before the lock is kept for it.
    static constexpr std::chrono::nanoseconds kServeInTurnAfter = std::chrono::milliseconds(1);

    FairLock();
    ~FairLock();
    FairLock(const FairLock&) = delete;
    FairLock& operator=(const FairLock&) = delete;

    void lock();
    void unlock();

    // Whether the calling thread holds the lock.
    bool HeldByThisThread() const;

    // Threads asleep in the queue right now (for tests that line up waiters).
    uint32_t Waiters() const;

    // Test seam: called, when set, where a lock is most exposed to a thread
    // the kernel does not run. Nothing in the engine sets it.
    enum class Pause { KeptLockWoken, LapseSeen };
    static void (*TestPause)(Pause where);

  private:
    struct Sleeper;  // one queued thread; lives on that thread's stack

    void LockContended();
    bool TakeKeptLock(uint64_t stamp, bool woken);
    bool WatchKeptLock(uint64_t seen);
    void WakeWatcher();
    void UnlockContended(uint64_t word);
    uint64_t KeptLockStamp(int64_t nowNs, int64_t holdStartNs);
    int64_t HoldStartNs(int64_t releasedBeforeNs, int64_t headQueuedAtNs) const;
    Sleeper* PopHead();  // with queueMutex_ held

    // The fork handlers of every lock of the process: before the fork each
    // queue mutex is taken, so that no queue is half changed in the child.
    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    // The lock word: kLocked, kQueued (the queue is not empty), kWoken (a
    // woken sleeper is on its way), kKept (with kLocked: kept for a woken
    // sleeper), kWatched (a caller sleeps until a kept lock lapses or an
    // unlock lets go), and above them the kept lock's stamp: when it lapses,
    // in microseconds, never the same twice. One compare-and-swap of the whole
    // word takes a kept lock, so a caller that read an older one can never
    // take a newer.
    std::atomic<uint64_t> word_{0};
    std::atomic<uint64_t> owner_{0};  // the holder's thread number; 0: none
    // The holder's own, touched by the holder only:
    uint32_t depth_ = 0;      // its nested locks
    int64_t lockedAtNs_ = 0;  // when its hold began; 0: untimed (HoldStartNs)
    uint64_t lastStamp_ = 0;  // the stamp of the last kept lock made

    // The sleepers, oldest first. The mutex is held only to change the queue.
    std::mutex queueMutex_;
    Sleeper* head_ = nullptr;
    Sleeper* tail_ = nullptr;
    std::atomic<uint32_t> queued_{0};
    std::atomic<int64_t> wokenAtNs_{0};       // when an unlock last woke a sleeper
    std::atomic<int64_t> releasedAtNs_{0};    // when an unlock found sleepers queued
    std::atomic<uint32_t> keptLockEnded_{0};  // the watcher's futex word

    // Every lock of the process, for the fork handlers.
    FairLock* prevLock_ = nullptr;
    FairLock* nextLock_ = nullptr;
};

}  // namespace tavrin::platform
