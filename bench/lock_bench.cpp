// The engine's lock (FairLock) side by side with std::recursive_mutex, each
// guarding the same short critical section (about as long as a request's own
// work on the simulator) from 1, 4 and 16 threads at once. items_per_second
// counts the critical sections of all threads together.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>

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
    for (auto _ : state) {
        const std::lock_guard<Lock> held(lock);
        ShortCriticalSection(shared);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Contended, tavrin::platform::FairLock)
    ->Name("Contended/FairLock")->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Contended, std::recursive_mutex)
    ->Name("Contended/recursive_mutex")->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
