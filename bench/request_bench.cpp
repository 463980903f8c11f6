// The engine's own cost per request, measured on the simulator with SimDelay 0
// (no simulated device time), against one CAN frame time at 1 Mbit/s: a frame
// of 111 bits takes 111 microseconds. The goal is at most 1 % of it per request.
//
// Counters: us_per_req is the wall time of one request (for the scan: of one
// channel read inside it), pct_of_frame the same as a share of the frame time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "bench/call_times.h"
#include "engine/model/tables.h"
#include "tavrin.h"
#include "tests/support/config_writer.h"

namespace {

constexpr double kFrameSeconds = 111e-6;
constexpr int32_t kPorts = 2, kUnits = 16, kScannedChans = 64;

// A fresh working directory with the configuration written into it.
void EnterFreshDirectory() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavrin-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) {
        std::perror("tavrin bench: temporary directory");
        std::exit(1);
    }
}

int32_t Request(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, int32_t data,
                float* value = nullptr, uint32_t* status = nullptr) {
    float v = 0;
    uint32_t st = 0;
    int32_t error = 0;
    SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &data, value ? value : &v, status ? status : &st,
                      &error);
    return error;
}

// The largest system the tables hold on node 0: two ports of 16 units, each
// with 64 periodic channels (the scan reads channels 0-63) and two more.
void BringUpLargestSystem() {
    static bool done = false;
    if (done) return;
    done = true;
    EnterFreshDirectory();
    tavrin::test::ConfigWriter cfg;
    cfg.Host.Simulate = 1;
    cfg.Host.SimDelay = 0;
    cfg.Host.TimeoutSec = 60;
    cfg.Node({.Node = 0});
    for (int32_t p = 0; p < kPorts; ++p) {
        for (int32_t u = 0; u < kUnits; ++u) {
            auto unit = cfg.Unit({.Port = p, .Unit = u, .Usts = 0x54});
            cfg.Chans(unit, 0, tavrin::kChanCount, {.Csts = 0x54, .LimitNo = 1});
        }
    }
    cfg.Limit(1, 10, 20, 50, 80, 90);
    cfg.Write();
    if (int32_t r = Request(128, 0, 99, 99, 99, 99, 8)) {
        std::fprintf(stderr, "tavrin bench: SystStat 8 failed with %xh\n",
                     static_cast<unsigned>(r));
        std::exit(1);
    }
}

// Times the benchmark loop itself, so the counters are plain numbers.
class PerRequest {
  public:
    explicit PerRequest(double requestsPerIteration)
        : requests_(requestsPerIteration), start_(std::chrono::steady_clock::now()) {}

    void Report(benchmark::State& state) const {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        double perRequest = seconds / (static_cast<double>(state.iterations()) * requests_);
        state.counters["us_per_req"] = perRequest * 1e6;
        state.counters["pct_of_frame"] = perRequest / kFrameSeconds * 100;
    }

  private:
    double requests_;
    std::chrono::steady_clock::time_point start_;
};

// One data request (ReadData 60 or TakeData 56) of a channel, again and again.
void BM_DataRequest(benchmark::State& state, int32_t code) {
    BringUpLargestSystem();
    float value = 0;
    PerRequest timing(1);
    for (auto _ : state) {
        if (Request(code, 0, 0, 1, 7, 12, 0, &value) != 0) {
            state.SkipWithError("the request failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    timing.Report(state);
}
BENCHMARK_CAPTURE(BM_DataRequest, ReadData, 60);
BENCHMARK_CAPTURE(BM_DataRequest, TakeData, 56);

// ReadData from several threads at once, once as the exports take the engine's
// lock, once with every call made under a std::recursive_mutex of the bench's
// own, so that the engine's lock is never contended: what a plain mutex gives.
// items_per_second counts the requests of all threads together; the call
// times (bench/call_times.h) give the longest request and the requests over
// 5 ms.
template <bool kUnderPlainMutex>
void BM_ReadDataThreads(benchmark::State& state) {
    static std::recursive_mutex plain;
    // The other threads wait for this one at the start of the loop.
    if (state.thread_index() == 0) BringUpLargestSystem();
    float value = 0;
    tavrin::bench::CallTimes times;
    for (auto _ : state) {
        int32_t error = 0;
        const auto start = times.Start();
        if constexpr (kUnderPlainMutex) {
            const std::lock_guard<std::recursive_mutex> held(plain);
            error = Request(60, 0, 0, 1, 7, 12, 0, &value);
        } else {
            error = Request(60, 0, 0, 1, 7, 12, 0, &value);
        }
        times.Stop(start);
        if (error != 0) {
            state.SkipWithError("the request failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
    times.Report(state);
}
BENCHMARK_TEMPLATE(BM_ReadDataThreads, false)
    ->Name("ReadDataThreads/EngineLock")->Threads(1)->Threads(4)->Threads(16)->Threads(32)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_ReadDataThreads, true)
    ->Name("ReadDataThreads/UnderRecursiveMutex")->Threads(1)->Threads(4)->Threads(16)->Threads(32)
    ->UseRealTime();

// One SystStat 76 request: a whole scan cycle, 2 x 16 x 64 channel reads.
void BM_FullScan(benchmark::State& state) {
    BringUpLargestSystem();
    const uint32_t scansBefore = tavrin::ScanCounter;
    PerRequest timing(kPorts * kUnits * kScannedChans);
    for (auto _ : state) {
        int32_t r = Request(128, 0, 99, 99, 99, 99, 76);
        if (r != 0) {
            state.SkipWithError("the scan failed");
            break;
        }
    }
    if (tavrin::ScanCounter - scansBefore != state.iterations()) {
        state.SkipWithError("not every request finished a scan cycle");
    }
    state.counters["reads_per_scan"] = kPorts * kUnits * kScannedChans;
    timing.Report(state);
}
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
