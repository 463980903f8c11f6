// A recursive lock that is fast under contention and still bounds every wait.
//
// Normally it behaves like a plain mutex: an unlock just lets go, and whoever
// asks next may take the lock (a caller that finds it held spins a few
// microseconds first, then sleeps in the kernel). Sleepers wait in one queue
// in the order they came; an unlock wakes at most one of them, and while that
// one has not yet taken the lock or gone back to sleep, no unlock wakes
// another. Once the sleeper at the head of the queue has waited longer than
// kServeInTurnAfter, each unlock hands the lock straight to it, and callers
// that come later queue behind instead of taking the lock first. So a caller
// that has waited longer than the bound is served before any caller that came
// after it, and a thread that holds the lock for long, lets go and asks again
// cannot keep the others out for more than about one of its holds.
//
// The holder may lock again without waiting: re-entry neither queues nor
// deadlocks. Unheld, a lock and an unlock cost one atomic compare-and-swap
// each; in a process that has only one thread, plain reads and writes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tavrin::platform {

class FairLock {
  public:
    // How long the first sleeper may wait before the lock is handed to it.
    static constexpr std::chrono::milliseconds kServeInTurnAfter{10};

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

    void LockContended();
    void UnlockContended(uint32_t state);
    bool HeadWaitedPastBound() const;
    Sleeper* PopHead();  // with queueMutex_ held

    // kLocked, kQueued (the queue is not empty), kWoken (a woken sleeper is on
    // its way to compete for the lock).
    std::atomic<uint32_t> state_{0};
    std::atomic<std::thread::id> owner_{};
    uint32_t depth_ = 0;  // the owner's nested locks; touched by the owner only

    // The sleepers, oldest first. The mutex is held only to change the queue.
    std::mutex queueMutex_;
    Sleeper* head_ = nullptr;
    Sleeper* tail_ = nullptr;
    std::atomic<uint32_t> queued_{0};
    std::atomic<int64_t> headSinceNs_{0};  // when the head began to wait; 0: none
};

}  // namespace tavrin::platform
