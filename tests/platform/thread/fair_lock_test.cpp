#include "platform/thread/fair_lock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrin::platform {
namespace {

using namespace std::chrono_literals;

// Waits (sleeping) until `lock` has `count` threads queued; false after 5 s.
bool WaitForWaiters(const FairLock& lock, uint32_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (lock.Waiters() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Threads that queue one after the other are served in that order, and the
// holder that asks again at once after letting go comes after all of them.
// The first lock is taken while the process has one thread only (ctest runs
// each case alone), so the lock taken without locked instructions is handed
// on to threads started later.
TEST(FairLock, QueuedThreadsAreServedInTheOrderTheyAsked) {
    constexpr int kThreads = 6;
    constexpr int kHolder = -1;
    FairLock lock;
    std::vector<int> served;
    std::vector<std::thread> threads;
    lock.lock();
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&lock, &served, i] {
            const std::lock_guard<FairLock> turn(lock);
            served.push_back(i);
        });
        ASSERT_TRUE(WaitForWaiters(lock, static_cast<uint32_t>(i + 1))) << "thread " << i;
    }
    lock.unlock();
    lock.lock();
    served.push_back(kHolder);
    lock.unlock();
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4, 5, kHolder}));
    EXPECT_EQ(lock.Waiters(), 0u);
}

// The holder locks again without queuing behind a waiter (no deadlock), and
// the waiter gets the lock only when the outermost lock is let go.
TEST(FairLock, TheHolderReentersWithoutQueuing) {
    // On the heap: a failed case leaves its threads blocked on it.
    struct Shared {
        FairLock lock;
        std::atomic<bool> waiterIn{false};
        bool waiterInBeforeOuterUnlock = true;
        std::promise<void> held, reentered;
    };
    auto* s = new Shared;
    std::future<void> held = s->held.get_future(), reentered = s->reentered.get_future();
    std::thread holder([s] {
        s->lock.lock();
        s->held.set_value();
        if (!WaitForWaiters(s->lock, 1)) return;  // reported by the main thread
        s->lock.lock();
        s->lock.lock();
        s->lock.unlock();
        s->lock.unlock();
        s->reentered.set_value();
        std::this_thread::sleep_for(100ms);
        s->waiterInBeforeOuterUnlock = s->waiterIn;
        s->lock.unlock();
    });
    held.wait();
    std::thread waiter([s] {
        const std::lock_guard<FairLock> turn(s->lock);
        s->waiterIn = true;
    });
    if (reentered.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "the holder's second lock blocked behind the waiter";
        holder.detach();
        waiter.detach();
        return;
    }
    holder.join();
    waiter.join();
    EXPECT_FALSE(s->waiterInBeforeOuterUnlock);
    EXPECT_TRUE(s->waiterIn);
    EXPECT_EQ(s->lock.Waiters(), 0u);
    delete s;
}

// A thread that waits its turn sleeps: a second of waiting, first for the
// holder and then behind another waiter (which wakes it when it takes the
// lock), costs it next to no CPU.
TEST(FairLock, AWaiterSleepsUntilItsTurn) {
    FairLock lock;
    lock.lock();
    std::thread first([&] {
        const std::lock_guard<FairLock> turn(lock);
        std::this_thread::sleep_for(500ms);
    });
    ASSERT_TRUE(WaitForWaiters(lock, 1));
    double cpu = 0, wall = 0;
    std::thread second([&] {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const std::lock_guard<FairLock> turn(lock);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = ThreadCpuSeconds() - cpuStart;
    });
    ASSERT_TRUE(WaitForWaiters(lock, 2));
    std::this_thread::sleep_for(500ms);
    lock.unlock();
    first.join();
    second.join();
    EXPECT_GT(wall, 0.9);
    EXPECT_LT(cpu, 0.05) << "over " << wall << " s of waiting";
}

}  // namespace
}  // namespace tavrin::platform
