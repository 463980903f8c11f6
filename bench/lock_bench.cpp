// The engine's lock (FairLock) side by side with std::recursive_mutex:
//   Contended: the same short critical section (about as long as a request's
//     own work on the simulator) from 1, 4 and 16 threads at once;
//     items_per_second counts the critical sections of all threads together,
//     and the call times (bench/call_times.h) give the longest of them, its
//     wait for the lock included, and how many took longer than 5 ms.
//   LongHolds: 8 threads, each holding the lock for 200 us of sleep (a request
//     that waits for its device); the CPU column is what the waiting costs per
//     hold, all threads together.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "bench/call_times.h"
#include "platform/thread/fair_lock.h"

namespace {

// A few hundred nanoseconds of work on data that every thread shares.
void ShortCriticalSection(uint64_t& shared) {
    uint64_t x = shared;
    for (int i = 0; i < 64; ++i) x = x * 6364136223846793005u + 1442695040888963407u;
    benchmark::DoNotOptimize(x);
    shared = x;
}

template <typename Lock>
void BM_Contended(benchmark::State& state) {
    static Lock lock;
    static uint64_t shared = 1;
    tavrin::bench::CallTimes times;
    for (auto _ : state) {
        const auto start = times.Start();
        {
            const std::lock_guard<Lock> held(lock);
            ShortCriticalSection(shared);
        }
        times.Stop(start);
    }
    state.SetItemsProcessed(state.iterations());
    times.Report(state);
}
BENCHMARK_TEMPLATE(BM_Contended, tavrin::platform::FairLock)
    ->Name("Contended/FairLock")->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Contended, std::recursive_mutex)
    ->Name("Contended/recursive_mutex")->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

template <typename Lock>
void BM_LongHolds(benchmark::State& state) {
    static Lock lock;
    for (auto _ : state) {
        const std::lock_guard<Lock> held(lock);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_LongHolds, tavrin::platform::FairLock)
    ->Name("LongHolds/FairLock")->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_LongHolds, std::recursive_mutex)
    ->Name("LongHolds/recursive_mutex")->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
