// A recursive lock that is fast under contention and still bounds every wait.
//
// Normally it behaves like a plain mutex: an unlock just lets go, and whoever
// asks next may take the lock (a caller that finds it held spins a few
// microseconds first, then sleeps in the kernel). Sleepers wait in one queue
// in the order they came. An unlock wakes the first of them to compete for
// the lock, unless one it woke is still on its way; one that has not come
// within 30 us no longer holds the others back, and the next unlock wakes the
// sleeper after it too. A woken sleeper that loses to a caller that barged in
// goes back to the front of the queue.
//
// Once the first sleeper has waited longer than kServeInTurnAfter (1 ms), an
// unlock does not let go but keeps the lock for it while it wakes up, and
// callers that come meanwhile queue behind. The kernel may leave a woken
// thread behind a busy CPU's thread for milliseconds, so a kept lock lapses:
// if the sleeper has not taken it within as long as the longest hold of the
// last 100 ms took (1 ms at least, 100 ms at most), the next caller that finds
// it so takes it (of the callers that would go to sleep meanwhile, one sleeps
// only until then, to see the lapse). A woken sleeper past the bound that finds the lock
// held (its kept lock lapsed, or it was woken to compete) waits awake for the
// next unlock, which hands the lock straight to it.
//
// What that guarantees: once a sleeper has waited past the bound, callers
// that asked after it go first only while it wakes up: when it is slower to
// wake up than the longest recent hold (and 1 ms), or, if an unlock woke it
// to compete before its bound, until it is awake. Until the bound, callers that
// come later may take the lock first, as with a mutex. So a thread that holds
// the lock for long, lets go and asks again keeps a waiting caller out for
// about one of its holds.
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

  private:
    struct Sleeper;  // one queued thread; lives on that thread's stack

    static constexpr int64_t kServeInTurnAfterNs = kServeInTurnAfter.count();

    void LockContended(uint64_t self);
    bool TakeReservation(uint64_t expected);
    bool TakeLapsedReservation();
    bool WatchReservation();
    bool AwaitHandOver();
    void UnlockContended(uint32_t state);
    void HandOver();
    Sleeper* PopHead();           // with queueMutex_ held
    void NoteHold(int64_t nowNs, int64_t headSinceNs);  // with queueMutex_ held

    // The fork handlers of every lock of the process: before the fork each
    // queue mutex is taken, so that no queue is half changed in the child.
    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    // kLocked, kQueued (the queue is not empty), kWoken (a woken sleeper is on
    // its way), kReserved (with kLocked: kept for the woken sleeper
    // reservedFor_), kWatched (a caller sleeps until that ends or lapses),
    // kHandOverWanted (a sleeper waits in awaitingHandOver_).
    std::atomic<uint32_t> state_{0};
    std::atomic<uint64_t> owner_{0};  // the holder's thread number; 0: none
    uint32_t depth_ = 0;  // the owner's nested locks; touched by the owner only

    // The sleepers, oldest first. The mutex is held only to change the queue.
    std::mutex queueMutex_;
    Sleeper* head_ = nullptr;
    Sleeper* tail_ = nullptr;
    std::atomic<uint32_t> queued_{0};
    std::atomic<int64_t> wokenAtNs_{0};  // when an unlock last woke a sleeper
    int64_t longestHoldNs_ = 0;          // the longest recent hold (NoteHold)
    int64_t longestHoldAtNs_ = 0;        // and when it ended
    // kReserved: the number of the woken sleeper's thread the lock is kept
    // for, and until when.
    std::atomic<uint64_t> reservedFor_{0};
    std::atomic<int64_t> reservedUntilNs_{0};
    std::atomic<uint32_t> reservationEnded_{0};  // the watcher's futex word

    // The woken sleeper, past the bound, that the next unlock hands the lock to.
    std::atomic<Sleeper*> awaitingHandOver_{nullptr};

    // Every lock of the process, for the fork handlers.
    FairLock* prevLock_ = nullptr;
    FairLock* nextLock_ = nullptr;
};

}  // namespace tavrin::platform
