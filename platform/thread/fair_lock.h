// A recursive lock that is fast under contention and still bounds every wait.
//
// Normally it behaves like a plain mutex: an unlock just lets go, and whoever
// asks next may take the lock (a caller that finds it held spins a few
// microseconds first, then sleeps in the kernel). Sleepers wait in one queue
// in the order they came; an unlock wakes at most one of them, and while that
// one has not yet taken the lock or gone back to sleep, no unlock wakes
// another. Once the sleeper at the head of the queue has waited longer than
// kServeInTurnAfter (1 ms), each unlock hands the lock straight to it, and
// callers that come later queue behind instead of taking the lock first.
//
// What that guarantees: once a sleeper in the queue has waited past the
// bound, no caller that asked after it takes the lock before it. Until then,
// callers that come later may take the lock first, as with a mutex. A sleeper
// that an unlock woke before its bound competes out of the queue: callers that
// barge in while it wakes up go first, and if it then finds the lock held it
// goes back to the head of the queue and waits for that hold too. So a caller
// waits for the hold it found, the holds of the callers that slept before it,
// and the holds that other callers begin in its first millisecond (and, once
// woken, while it wakes up), of which the last may be long; a thread that
// holds the lock for long, lets go and asks again keeps a waiting caller out
// for about one of its holds.
//
// The holder may lock again without waiting: re-entry neither queues nor
// deadlocks. The holder is known by a number each thread is given once, so a
// thread started later is never taken for a holder that has ended. Unheld, a
// lock and an unlock cost one atomic compare-and-swap each; in a process that
// has only one thread, plain reads and writes.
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
    // How long the first sleeper may wait before the lock is handed to it.
    static constexpr std::chrono::nanoseconds kServeInTurnAfter = std::chrono::milliseconds(1);

    // `serveInTurnAfter` other than the default only for tests that must see
    // an unlock wake a sleeper rather than hand the lock over.
    explicit FairLock(std::chrono::nanoseconds serveInTurnAfter = kServeInTurnAfter);
    ~FairLock();
    FairLock(const FairLock&) = delete;
    FairLock& operator=(const FairLock&) = delete;

    void lock();
    void unlock();

    // Whether the calling thread holds the lock.
    bool HeldByThisThread() const;

    // Threads asleep in the queue right now (for tests that line up waiters).
    uint32_t Waiters() const;

  private:
    struct Sleeper;  // one queued thread; lives on that thread's stack

    void LockContended();
    void UnlockContended(uint32_t state);
    bool HeadWaitedPastBound(int64_t nowNs) const;
    Sleeper* PopHead();  // with queueMutex_ held

    // The fork handlers of every lock of the process: before the fork each
    // queue mutex is taken, so that no queue is half changed in the child.
    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    // kLocked, kQueued (the queue is not empty), kWoken (a woken sleeper is on
    // its way to compete for the lock).
    std::atomic<uint32_t> state_{0};
    std::atomic<uint64_t> owner_{0};  // the holder's thread number; 0: none
    uint32_t depth_ = 0;  // the owner's nested locks; touched by the owner only
    const int64_t boundNs_;

    // The sleepers, oldest first. The mutex is held only to change the queue.
    std::mutex queueMutex_;
    Sleeper* head_ = nullptr;
    Sleeper* tail_ = nullptr;
    std::atomic<uint32_t> queued_{0};
    std::atomic<int64_t> headSinceNs_{0};  // when the head began to wait; 0: none

    // Every lock of the process, for the fork handlers.
    FairLock* prevLock_ = nullptr;
    FairLock* nextLock_ = nullptr;
};

}  // namespace tavrin::platform
