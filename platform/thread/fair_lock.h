// A recursive lock that serves its callers in the order they asked for it.
//
// Each caller that finds the lock held takes a ticket and blocks (a futex
// wait, no spinning) until the tickets before it have been served, so a
// waiter is never overtaken by a caller that came after it, not even by the
// holder asking again right after it let go. The holder itself may lock again
// without a ticket: re-entry neither queues nor deadlocks. Unheld, a lock and
// an unlock cost one atomic read-modify-write and one atomic read each; in a
// process that has only one thread (no one to wait), plain reads and writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace tavrin::platform {

class FairLock {
  public:
    FairLock();
    ~FairLock();
    FairLock(const FairLock&) = delete;
    FairLock& operator=(const FairLock&) = delete;

    void lock();
    void unlock();

    // Threads queued behind the holder right now (for tests that line up
    // waiters in a known order).
    uint32_t Waiters() const;

  private:
    std::atomic<uint32_t> nextTicket_{0};  // the ticket the next caller takes
    std::atomic<uint32_t> serving_{0};     // the ticket whose turn it is (futex word)
    std::atomic<std::thread::id> owner_{};
    uint32_t depth_ = 0;  // the owner's nested locks; touched by the owner only
};

}  // namespace tavrin::platform
