#include "platform/thread/fair_lock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fork_child.h"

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
// went to sleep. The holder that lets go and asks again at once may take the
// lock while one of them wakes up; once that one is awake, the holder comes
// after all of them. The first lock is taken while the process has one
// thread only (ctest runs each case alone), so the lock taken without locked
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
    for (int again = 0; again < 2; ++again) {
        lock.lock();
        served.push_back(kHolder);
        std::this_thread::sleep_for(20ms);  // the woken sleeper is awake by now
        lock.unlock();
    }
    for (std::thread& t : threads) t.join();
    std::vector<int> sleepers;
    for (const int who : served) {
        if (who != kHolder) sleepers.push_back(who);
    }
    EXPECT_EQ(sleepers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(served.back(), kHolder) << "the holder went before a sleeper that was awake";
    EXPECT_EQ(lock.Waiters(), 0u);
}

// A sleeper stopped in a signal handler until the pipe has a byte: it stands
// for a woken thread that the kernel does not run.
int StallPipe[2] = {-1, -1};
std::atomic<bool> Stalled{false};
void StallUntilReleased(int) {
    Stalled = true;
    char byte = 0;
    while (read(StallPipe[0], &byte, 1) < 0) {
    }
}

// Stops `sleeper` in StallUntilReleased; Release() lets it go on.
class StalledThread {
  public:
    explicit StalledThread(std::thread& sleeper) {
        if (pipe(StallPipe) != 0) return;
        struct sigaction stall {};
        stall.sa_handler = &StallUntilReleased;
        if (sigaction(SIGUSR1, &stall, &before_) != 0) return;
        Stalled = false;
        pthread_kill(sleeper.native_handle(), SIGUSR1);
        while (!Stalled) std::this_thread::sleep_for(1ms);
        ok_ = true;
    }
    ~StalledThread() {
        Release();
        sigaction(SIGUSR1, &before_, nullptr);
        close(StallPipe[0]);
        close(StallPipe[1]);
    }
    StalledThread(const StalledThread&) = delete;
    StalledThread& operator=(const StalledThread&) = delete;

    bool Ok() const { return ok_; }
    void Release() {
        if (!released_ && ok_) released_ = write(StallPipe[1], "x", 1) == 1;
    }

  private:
    struct sigaction before_ {};
    bool ok_ = false;
    bool released_ = false;
};

// The head sleeper, past the bound, is woken while the kernel does not run it:
// the lock kept for it lapses. Another thread, which sleeps until the lapse,
// then takes it and keeps taking it, and after that thread's unlocks the
// sleepers behind the stopped one are woken and served. Once it runs again,
// the stopped one gets its turn too.
TEST(FairLock, AWokenSleeperThatDoesNotRunKeepsNobodyOut) {
    constexpr int kSleepers = 3;
    FairLock lock;
    std::atomic<int> served{0};
    std::vector<std::thread> sleepers;
    lock.lock();
    for (int i = 0; i < kSleepers; ++i) {
        sleepers.emplace_back([&] {
            const std::lock_guard<FairLock> turn(lock);
            ++served;
        });
        ASSERT_TRUE(WaitForWaiters(lock, static_cast<uint32_t>(i + 1)));
    }
    std::this_thread::sleep_for(3 * FairLock::kServeInTurnAfter);
    StalledThread stalled(sleepers[0]);
    ASSERT_TRUE(stalled.Ok());
    lock.unlock();

    std::atomic<int> otherCalls{0};
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) {
            { const std::lock_guard<FairLock> turn(lock); }
            ++otherCalls;
            std::this_thread::sleep_for(1ms);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while ((served < kSleepers - 1 || otherCalls < 10) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(served.load(), kSleepers - 1) << "served while the head sleeper was stopped";
    EXPECT_GE(otherCalls.load(), 10);
    stalled.Release();
    for (std::thread& t : sleepers) t.join();
    stop = true;
    other.join();
    EXPECT_EQ(served.load(), kSleepers);
    EXPECT_EQ(lock.Waiters(), 0u);
}

// A lock kept for a sleeper lapses only after about the hold it follows: a
// thread that held it for long and asks again at once does not take the turn
// of a sleeper that is slow to wake up (here: 20 ms), not even when the lock
// reaches that sleeper through another sleeper's short hold. The first
// sleeper is 5 ms slow, so that the holder asks again while the lock is kept.
TEST(FairLock, ALongHolderDoesNotTakeTheTurnOfASlowSleeper) {
    static std::atomic<int> wakes;
    wakes = 0;
    FairLock::TestPause = [](FairLock::Pause where) {
        if (where == FairLock::Pause::KeptLockWoken) {
            std::this_thread::sleep_for(++wakes == 1 ? 5ms : 20ms);
        }
    };
    FairLock lock;
    std::vector<std::string> order;  // guarded by the lock
    lock.lock();
    std::thread first([&] {
        const std::lock_guard<FairLock> turn(lock);
        order.push_back("first");
    });
    ASSERT_TRUE(WaitForWaiters(lock, 1));
    std::thread second([&] {
        const std::lock_guard<FairLock> turn(lock);
        order.push_back("second");
    });
    ASSERT_TRUE(WaitForWaiters(lock, 2));
    std::this_thread::sleep_for(200ms);  // one long hold
    lock.unlock();
    lock.lock();
    order.push_back("holder");
    lock.unlock();
    first.join();
    second.join();
    FairLock::TestPause = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "holder"}));
}

// After short holds, a lock kept for a woken sleeper that the kernel does not
// run (here: for 300 ms) lapses within about a millisecond: a caller that
// comes meanwhile has the lock within a few milliseconds, beside eight
// threads taking it over and over.
TEST(FairLock, AfterShortHoldsAStalledSleeperKeepsANewCallerOutBriefly) {
    static std::atomic<bool> stallOnce{false};
    static std::atomic<bool> stalled{false};
    FairLock::TestPause = [](FairLock::Pause where) {
        if (where == FairLock::Pause::KeptLockWoken && stallOnce.exchange(false)) {
            stalled = true;
            std::this_thread::sleep_for(300ms);
        }
    };
    FairLock lock;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            uint64_t x = 0;
            while (!stop) {
                const std::lock_guard<FairLock> turn(lock);
                for (int j = 0; j < 50; ++j) x = x * 31 + 7;
            }
            EXPECT_NE(x, 1u);
        });
    }
    std::this_thread::sleep_for(50ms);
    stallOnce = true;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!stalled && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(stalled) << "no lock was kept for a sleeper";
    const auto start = std::chrono::steady_clock::now();
    lock.lock();
    const auto waited = std::chrono::steady_clock::now() - start;
    lock.unlock();
    stop = true;
    for (std::thread& t : threads) t.join();
    FairLock::TestPause = nullptr;
    EXPECT_LT(waited, 50ms) << "the new caller waited for the stalled sleeper";
}

// A caller that saw a kept lock lapse and is held up before it takes it
// finds, once it goes on, a newer lock kept for the same sleeper: it must
// leave that one to the sleeper. The sleeper (T) is slow twice: first long
// enough for its kept lock to lapse and be taken by the holder, then 5 ms
// while the lock is kept for it again.
TEST(FairLock, ACallerThatSawALapseNeverTakesANewerKeptLock) {
    static std::atomic<std::thread::id> sleeperId, lateId;
    static std::atomic<int> sleeperWakes;
    static std::atomic<bool> latePaused;
    static std::shared_future<void> lateGoOnFuture;
    std::promise<void> lateGoOn;
    lateGoOnFuture = lateGoOn.get_future().share();
    sleeperWakes = 0;
    latePaused = false;
    FairLock::TestPause = [](FairLock::Pause where) {
        const std::thread::id me = std::this_thread::get_id();
        if (where == FairLock::Pause::KeptLockWoken && me == sleeperId.load()) {
            std::this_thread::sleep_for(++sleeperWakes == 1 ? 20ms : 5ms);
        } else if (where == FairLock::Pause::LapseSeen && me == lateId.load() && !latePaused) {
            latePaused = true;
            lateGoOnFuture.wait();
        }
    };
    FairLock lock;
    std::vector<std::string> order;  // guarded by the lock
    const auto enter = [&lock, &order](const char* who) {
        const std::lock_guard<FairLock> turn(lock);
        order.push_back(who);
    };
    lock.lock();
    std::thread sleeper([&] {
        sleeperId = std::this_thread::get_id();
        enter("sleeper");
    });
    ASSERT_TRUE(WaitForWaiters(lock, 1));
    std::this_thread::sleep_for(3ms);
    lock.unlock();  // kept for the sleeper, which is slow: the kept lock lapses
    std::this_thread::sleep_for(10ms);
    std::thread late([&] {
        lateId = std::this_thread::get_id();
        enter("late");
    });
    while (!latePaused) std::this_thread::sleep_for(1ms);
    lock.lock();  // takes the lapsed kept lock meanwhile
    ASSERT_TRUE(WaitForWaiters(lock, 1)) << "the sleeper did not queue again";
    std::this_thread::sleep_for(30ms);
    lock.unlock();  // kept for the sleeper again, for about 30 ms
    lateGoOn.set_value();
    sleeper.join();
    late.join();
    FairLock::TestPause = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"sleeper", "late"}));
}

// Kept locks that lapse over and over, while callers that saw a lapse are
// held up before they take it and the lock moves on meanwhile (kept again,
// maybe for the same sleeper): no two threads are ever inside at once and no
// increment is lost.
TEST(FairLock, KeptLocksThatLapseNeverLetTwoIn) {
    static std::atomic<uint32_t> pauses{0};
    static std::atomic<uint32_t> lapsesSeen{0};
    FairLock::TestPause = [](FairLock::Pause where) {
        const uint32_t n = pauses.fetch_add(1);
        if (where == FairLock::Pause::KeptLockWoken && n % 4 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2 + n % 19));
        } else if (where == FairLock::Pause::LapseSeen) {
            ++lapsesSeen;
            if (n % 8 == 1) std::this_thread::sleep_for(std::chrono::microseconds(200 + n % 3000));
        }
    };
    constexpr int kThreads = 24;
    constexpr auto kRun = 3s;
    FairLock lock;
    long counter = 0;  // guarded by the lock only
    std::atomic<long> increments{0};
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; !stop; ++i) {
                const std::lock_guard<FairLock> turn(lock);
                if (inside.fetch_add(1) != 0) ++overlaps;
                if (t % 3 == 0) {
                    const std::lock_guard<FairLock> again(lock);
                    ++counter;
                } else {
                    ++counter;
                }
                ++increments;
                // Now and then a hold long enough for the others to sleep.
                if (i % 64 == static_cast<uint32_t>(t) % 64) std::this_thread::sleep_for(1500us);
                inside.fetch_sub(1);
            }
        });
    }
    std::this_thread::sleep_for(kRun);
    stop = true;
    for (std::thread& t : threads) t.join();
    FairLock::TestPause = nullptr;
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, increments.load());
    EXPECT_GT(lapsesSeen.load(), 100u) << "too few kept locks lapsed to test anything";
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

// A thread that ends while it holds the lock leaves it held, as a mutex does,
// and the next thread, which the C library gives the ended thread's
// std::thread::id, is not taken for the holder.
TEST(FairLock, AThreadStartedLaterIsNeverTakenForAHolderThatEnded) {
    FairLock lock;
    std::thread::id holderId;
    std::thread holder([&] {
        lock.lock();
        holderId = std::this_thread::get_id();
    });
    holder.join();
    std::thread::id laterId;
    bool heldByLater = true;
    std::thread later([&] {
        laterId = std::this_thread::get_id();
        heldByLater = lock.HeldByThisThread();
    });
    later.join();
    EXPECT_FALSE(heldByLater) << (laterId == holderId ? "same std::thread::id" : "another id");
}

// In a child of fork: the calling thread holds the lock while two new threads
// queue, then lets go; both must get their turn (a lost wake-up hangs).
bool NewThreadsAreServed(FairLock& lock) {
    lock.lock();
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            const std::lock_guard<FairLock> turn(lock);
            ++served;
        });
    }
    const bool queued = WaitForWaiters(lock, 2);
    std::this_thread::sleep_for(3 * FairLock::kServeInTurnAfter);
    lock.unlock();
    for (std::thread& t : threads) t.join();
    return queued && served == 2 && lock.Waiters() == 0;
}

// Who holds the lock when the main thread forks, with threads asleep in its
// queue.
enum class ForkHolder { Nobody, ForkingThread, AnotherThread };
struct ForkCase {
    const char* Name;
    ForkHolder Holder;
};
void PrintTo(const ForkCase& c, std::ostream* os) {
    *os << c.Name;
}

class FairLockForkTest : public ::testing::TestWithParam<ForkCase> {};

// In the child only the forking thread lives on: the queue is empty, a lock
// that nobody or the forking thread held goes on working, and one that
// another thread held stays held.
TEST_P(FairLockForkTest, TheChildKeepsOnlyWhatItsOwnThreadHeld) {
    const ForkHolder holder = GetParam().Holder;
    constexpr uint32_t kSleepers = 3;
    FairLock lock;
    std::promise<void> held, release;
    std::thread other;
    if (holder == ForkHolder::AnotherThread) {
        other = std::thread([&] {
            const std::lock_guard<FairLock> turn(lock);
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
    } else {
        lock.lock();
    }
    std::vector<std::thread> sleepers;
    for (uint32_t i = 0; i < kSleepers; ++i) {
        sleepers.emplace_back([&lock] { const std::lock_guard<FairLock> turn(lock); });
        ASSERT_TRUE(WaitForWaiters(lock, i + 1));
    }
    std::this_thread::sleep_for(3 * FairLock::kServeInTurnAfter);  // past the bound
    std::optional<StalledThread> stalled;
    if (holder == ForkHolder::Nobody) {
        // The unlock keeps the lock for the head sleeper, which cannot come:
        // the sleeper is on its way, nobody holds the lock.
        stalled.emplace(sleepers[0]);
        ASSERT_TRUE(stalled->Ok());
        lock.unlock();
        ASSERT_EQ(lock.Waiters(), kSleepers - 1);
    }
    // The forking thread, when it holds the lock, forks with the sleepers
    // still queued: the child's unlock must find nobody to wake.

    const int child = test::ResultInForkChild([&lock, holder] {
        if (lock.Waiters() != 0) return false;
        if (holder == ForkHolder::ForkingThread) {
            if (!lock.HeldByThisThread()) return false;
            lock.unlock();
            std::this_thread::sleep_for(30ms);
        }
        if (holder != ForkHolder::AnotherThread) return NewThreadsAreServed(lock);
        // Held by a thread the child does not have: nobody gets in.
        std::atomic<bool> in{false};
        std::thread t([&] {
            lock.lock();
            in = true;
        });
        t.detach();
        std::this_thread::sleep_for(200ms);
        return !lock.HeldByThisThread() && !in;
    });
    EXPECT_EQ(child, 0) << "1: wrong in the child; -1: the child hung";

    if (holder == ForkHolder::Nobody) {
        stalled->Release();
    } else if (holder == ForkHolder::AnotherThread) {
        release.set_value();
    } else {
        lock.unlock();
    }
    for (std::thread& t : sleepers) t.join();
    if (other.joinable()) other.join();
    EXPECT_EQ(lock.Waiters(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Fork, FairLockForkTest,
    ::testing::Values(ForkCase{"NobodyHolds", ForkHolder::Nobody},
                      ForkCase{"TheForkingThreadHolds", ForkHolder::ForkingThread},
                      ForkCase{"AnotherThreadHolds", ForkHolder::AnotherThread}),
    [](const ::testing::TestParamInfo<ForkCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tavrin::platform
