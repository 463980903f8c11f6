// How long each call of a threaded benchmark took, beside its rate: every
// thread times its own calls, and the run reports, over all its threads,
//   longest_ms  the longest call,
//   over_5ms    the calls that took longer than 5 ms.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace tavrin::bench {

class CallTimes {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kSlow{5};

    // Around each call: `const auto start = times.Start(); call(); times.Stop(start);`
    static Clock::time_point Start() { return Clock::now(); }
    void Stop(Clock::time_point start) {
        const Clock::duration took = Clock::now() - start;
        longest_ = std::max(longest_, took);
        if (took > kSlow) ++slow_;
    }

    // Every thread of the run calls it once, after its loop. The counters of
    // a run's threads are summed, so the last thread to report gives the
    // run's longest call, the others 0.
    void Report(benchmark::State& state) const {
        static std::mutex mutex;
        static int reported = 0;
        static Clock::duration longest{};
        double longestMs = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            longest = std::max(longest, longest_);
            if (++reported == state.threads()) {
                longestMs = std::chrono::duration<double, std::milli>(longest).count();
                reported = 0;
                longest = {};
            }
        }
        state.counters["longest_ms"] = longestMs;
        state.counters["over_5ms"] = static_cast<double>(slow_);
    }

  private:
    Clock::duration longest_{};
    uint64_t slow_ = 0;
};

}  // namespace tavrin::bench
