// The engine's lock (FairLock) side by side with std::recursive_mutex. Every
// row gives items_per_second (the holds of all threads together), the longest
// wait for the lock and the waits over 5 ms (bench/call_times.h), and
// cpu_us_per_hold, the CPU time of the lock's threads per hold, waiting
// included.
//   Contended: one short critical section (about a request's own work on the
//     simulator) from 1, 4, 16 and 32 threads at once.
//   Oversubscribed: 16 threads of Contended beside 8 CPU-bound threads, so
//     that more threads want to run than there are CPUs (run the program on
//     4 cores: `taskset -c 0-3`).
//   MixedHolds: 8 threads; six hold it briefly, one hold in twenty sleeping
//     up to 300 us inside, and two hold it for 2-17 ms each time.
//   LongHolds: 8 threads, each holding the lock for 200 us of sleep (a
//     request that waits for its device).
//   StalledHead: 8 threads of short holds, while every 50 ms the thread that
//     has waited longest is stopped for 20 ms (a signal handler that keeps its
//     CPU busy), as the kernel may leave a woken thread unrun; waits_over_15ms
//     counts the waits of the threads that were not stopped meanwhile.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/call_times.h"
#include "platform/thread/fair_lock.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavrin::bench::CallTimes;

// A few hundred nanoseconds of work on data that every thread shares. Each
// row's lock and data have cache lines of their own, so that no row depends
// on where the linker puts them.
void ShortCriticalSection(uint64_t& shared) {
    uint64_t x = shared;
    for (int i = 0; i < 64; ++i) x = x * 6364136223846793005u + 1442695040888963407u;
    benchmark::DoNotOptimize(x);
    shared = x;
}

double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
}

// A thread's own small random numbers.
struct Random {
    uint64_t x;
    uint32_t Below(uint32_t n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<uint32_t>(x % n);
    }
};

// The counters every row reports; `cpuStart` is ThreadCpuUs() before the loop.
void Report(benchmark::State& state, const CallTimes& waits, double cpuStart) {
    state.SetItemsProcessed(state.iterations());
    waits.Report(state);
    state.counters["cpu_us_per_hold"] =
        benchmark::Counter(ThreadCpuUs() - cpuStart, benchmark::Counter::kAvgIterations);
}

// Times each wait for the lock, then runs `hold` inside it.
template <typename Lock, typename Hold>
void HoldLoop(benchmark::State& state, Lock& lock, Hold hold) {
    CallTimes waits;
    const double cpuStart = ThreadCpuUs();
    for (auto _ : state) {
        const auto start = waits.Start();
        const std::lock_guard<Lock> held(lock);
        waits.Stop(start);
        hold();
    }
    Report(state, waits, cpuStart);
}

template <typename Lock>
void BM_Contended(benchmark::State& state) {
    alignas(64) static Lock lock;
    alignas(64) static uint64_t shared = 1;
    HoldLoop(state, lock, [] { ShortCriticalSection(shared); });
}
BENCHMARK_TEMPLATE(BM_Contended, tavrin::platform::FairLock)
    ->Name("Contended/FairLock")
    ->Threads(1)
    ->Threads(4)
    ->Threads(16)
    ->Threads(32)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Contended, std::recursive_mutex)
    ->Name("Contended/recursive_mutex")
    ->Threads(1)
    ->Threads(4)
    ->Threads(16)
    ->Threads(32)
    ->UseRealTime();

// Threads that keep their CPU busy while a run of the bench lasts: the first
// thread of the run starts them, its last thread to finish stops them.
class CpuHogs {
  public:
    void Start(int count) {
        stop_ = false;
        for (int i = 0; i < count; ++i) {
            hogs_.emplace_back([this] {
                uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed)) {
                    for (int j = 0; j < 1000; ++j) x = x * 6364136223846793005u + 1;
                    benchmark::DoNotOptimize(x);
                }
            });
        }
    }
    void Stop() {
        stop_ = true;
        for (std::thread& t : hogs_) t.join();
        hogs_.clear();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> hogs_;
};

template <typename Lock>
void BM_Oversubscribed(benchmark::State& state) {
    alignas(64) static Lock lock;
    alignas(64) static uint64_t shared = 1;
    static CpuHogs hogs;
    static std::atomic<int> running{0};
    if (state.thread_index() == 0) hogs.Start(8);
    ++running;
    HoldLoop(state, lock, [] { ShortCriticalSection(shared); });
    if (--running == 0) hogs.Stop();
}
BENCHMARK_TEMPLATE(BM_Oversubscribed, tavrin::platform::FairLock)
    ->Name("Oversubscribed/FairLock")
    ->Threads(16)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Oversubscribed, std::recursive_mutex)
    ->Name("Oversubscribed/recursive_mutex")
    ->Threads(16)
    ->UseRealTime();

template <typename Lock>
void BM_MixedHolds(benchmark::State& state) {
    alignas(64) static Lock lock;
    alignas(64) static uint64_t shared = 1;
    const bool longHolder = state.thread_index() < 2;
    Random random{0x9e3779b97f4a7c15u + static_cast<uint64_t>(state.thread_index())};
    HoldLoop(state, lock, [&random, longHolder] {
        if (longHolder) {
            std::this_thread::sleep_for(std::chrono::microseconds(2000 + random.Below(15001)));
        } else if (random.Below(20) == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(random.Below(301)));
        } else {
            ShortCriticalSection(shared);
        }
    });
}
BENCHMARK_TEMPLATE(BM_MixedHolds, tavrin::platform::FairLock)
    ->Name("MixedHolds/FairLock")
    ->Threads(8)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK_TEMPLATE(BM_MixedHolds, std::recursive_mutex)
    ->Name("MixedHolds/recursive_mutex")
    ->Threads(8)
    ->UseRealTime()
    ->MinTime(2);

template <typename Lock>
void BM_LongHolds(benchmark::State& state) {
    alignas(64) static Lock lock;
    HoldLoop(state, lock, [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
}
BENCHMARK_TEMPLATE(BM_LongHolds, tavrin::platform::FairLock)
    ->Name("LongHolds/FairLock")
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_LongHolds, std::recursive_mutex)
    ->Name("LongHolds/recursive_mutex")
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// StalledHead: each thread of the run says since when it waits (0: not
// waiting), and whether it was stopped during its wait.
constexpr int kStallThreads = 8;
constexpr auto kStall = std::chrono::milliseconds(20);
constexpr auto kStallEvery = std::chrono::milliseconds(50);
std::array<std::atomic<int64_t>, kStallThreads> WaitingSinceNs;
std::array<pthread_t, kStallThreads> StallThreads;
thread_local bool StoppedInThisWait = false;
thread_local int StallIndex = -1;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Stops the thread only while it waits: a signal that comes once it has the
// lock would stand for a holder that the kernel does not run, which keeps
// every lock's waiters out alike.
void StallHere(int) {
    if (StallIndex < 0 || WaitingSinceNs[StallIndex].load() == 0) return;
    StoppedInThisWait = true;
    const auto until = Clock::now() + kStall;
    while (Clock::now() < until) {
    }
}

// Every kStallEvery, stops the thread that has waited longest.
class Staller {
  public:
    void Start() {
        struct sigaction stall {};
        stall.sa_handler = &StallHere;
        stall.sa_flags = SA_RESTART;
        sigaction(SIGUSR2, &stall, nullptr);
        stop_ = false;
        thread_ = std::thread([this] {
            while (!stop_) {
                std::this_thread::sleep_for(kStallEvery);
                int oldest = -1;
                int64_t oldestSince = 0;
                for (int i = 0; i < kStallThreads; ++i) {
                    const int64_t since = WaitingSinceNs[i].load();
                    if (since != 0 && (oldest < 0 || since < oldestSince)) {
                        oldest = i;
                        oldestSince = since;
                    }
                }
                if (oldest >= 0) pthread_kill(StallThreads[oldest], SIGUSR2);
            }
        });
    }
    void Stop() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

template <typename Lock>
void BM_StalledHead(benchmark::State& state) {
    alignas(64) static Lock lock;
    alignas(64) static uint64_t shared = 1;
    static Staller staller;
    static std::atomic<int> running{0};
    const int me = state.thread_index();
    StallThreads[me] = pthread_self();
    StallIndex = me;
    WaitingSinceNs[me] = 0;
    if (me == 0) staller.Start();
    ++running;
    CallTimes waits;
    uint64_t over15 = 0;
    const double cpuStart = ThreadCpuUs();
    for (auto _ : state) {
        StoppedInThisWait = false;
        const auto start = waits.Start();
        WaitingSinceNs[me] = NowNs();
        {
            const std::lock_guard<Lock> held(lock);
            WaitingSinceNs[me] = 0;
            if (!StoppedInThisWait) {
                waits.Stop(start);
                if (Clock::now() - start > std::chrono::milliseconds(15)) ++over15;
            }
            ShortCriticalSection(shared);
        }
    }
    Report(state, waits, cpuStart);
    state.counters["waits_over_15ms"] = static_cast<double>(over15);
    if (--running == 0) staller.Stop();
}
BENCHMARK_TEMPLATE(BM_StalledHead, tavrin::platform::FairLock)
    ->Name("StalledHead/FairLock")
    ->Threads(kStallThreads)
    ->UseRealTime()
    ->MinTime(5);
BENCHMARK_TEMPLATE(BM_StalledHead, std::recursive_mutex)
    ->Name("StalledHead/recursive_mutex")
    ->Threads(kStallThreads)
    ->UseRealTime()
    ->MinTime(5);

}  // namespace

BENCHMARK_MAIN();
