#include "platform/thread/fair_lock.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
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

// Threads that have slept longer than the bound are served in the order they
// went to sleep, and the holder that asks again at once after letting go comes
// after all of them. The first lock is taken while the process has one thread
// only (ctest runs each case alone), so the lock taken without locked
// instructions is handed on to threads started later.
TEST(FairLock, SleepersPastTheBoundAreServedInTheOrderTheySlept) {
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
    std::this_thread::sleep_for(3 * FairLock::kServeInTurnAfter);
    lock.unlock();
    lock.lock();
    served.push_back(kHolder);
    lock.unlock();
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4, 5, kHolder}));
    EXPECT_EQ(lock.Waiters(), 0u);
}

// Sixteen threads taking the lock over and over, some of them re-entering and
// some holding it long enough to make the others sleep: no two are ever inside
// at once, no increment is lost, and nobody is left asleep (a lost wake-up
// would hang the case).
TEST(FairLock, ManyThreadsNeverOverlap) {
    constexpr int kThreads = 16, kRounds = 20000;
    FairLock lock;
    long counter = 0;  // guarded by the lock only
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::lock_guard<FairLock> turn(lock);
                if (inside.fetch_add(1) != 0) overlapped = true;
                if (t % 4 == 0) {
                    const std::lock_guard<FairLock> again(lock);
                    ++counter;
                } else {
                    ++counter;
                }
                if (i % 2000 == 0) std::this_thread::sleep_for(1ms);
                inside.fetch_sub(1);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
    EXPECT_EQ(lock.Waiters(), 0u);
}

// How often the kernel has switched the thread out because it waited.
long VoluntarySwitches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
    return -1;
}

// With eight threads asleep in the queue, each unlock lets exactly one of them
// leave its wait: the others are not woken only to sleep again.
TEST(FairLock, AnUnlockWakesOneSleeper) {
    constexpr int kThreads = 8;
    FairLock lock;
    std::atomic<int> entered{0}, released{0};
    std::vector<std::atomic<pid_t>> tids(kThreads);
    std::vector<std::thread> threads;
    lock.lock();
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            tids[i] = gettid();
            const std::lock_guard<FairLock> turn(lock);
            const int me = ++entered;
            while (released.load() < me) std::this_thread::sleep_for(1ms);
        });
    }
    ASSERT_TRUE(WaitForWaiters(lock, kThreads));
    std::this_thread::sleep_for(20ms);  // every sleeper settled in its wait

    for (int round = 1; round <= 3; ++round) {
        std::vector<long> before;
        for (const auto& tid : tids) before.push_back(VoluntarySwitches(tid));
        if (round == 1) {
            lock.unlock();
        } else {
            released = round - 1;  // the holder lets go
        }
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(entered.load(), round);
        int woken = 0;
        for (int i = 0; i < kThreads; ++i) {
            if (VoluntarySwitches(tids[i]) != before[i]) ++woken;
        }
        // The thread that left its wait now holds the lock; so did the one
        // that let go, unless it is the first round's main thread.
        EXPECT_LE(woken, round == 1 ? 1 : 2) << "round " << round;
        EXPECT_EQ(lock.Waiters(), static_cast<uint32_t>(kThreads - round));
    }
    released = kThreads;
    for (std::thread& t : threads) t.join();
}

// A thread that holds the lock for long, lets go and asks again at once keeps
// a waiting thread out for about one of its holds, however often it repeats;
// two such threads for about two.
TEST(FairLock, AWaitIsBoundedByOneHoldPerRepeatingHolder) {
    constexpr auto kHold = 200ms;
    constexpr int kMaxHolds = 8;  // so that an unfair lock ends the case too
    for (int repeaters = 1; repeaters <= 2; ++repeaters) {
        FairLock lock;
        std::atomic<bool> waiterDone{false};
        std::vector<std::thread> threads;
        for (int r = 0; r < repeaters; ++r) {
            threads.emplace_back([&] {
                for (int i = 0; i < kMaxHolds && !waiterDone; ++i) {
                    const std::lock_guard<FairLock> turn(lock);
                    std::this_thread::sleep_for(kHold);
                }
            });
        }
        std::this_thread::sleep_for(kHold / 2);
        const auto start = std::chrono::steady_clock::now();
        {
            const std::lock_guard<FairLock> turn(lock);
            waiterDone = true;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        for (std::thread& t : threads) t.join();
        EXPECT_LT(waited, repeaters * kHold + 150ms) << repeaters << " repeating holders";
    }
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
