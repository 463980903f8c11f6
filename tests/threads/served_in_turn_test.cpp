// Calls are served in the order they came, on the real clock: while threads
// repeat a request that waits out the client's time-out (SystStat 76 on a
// system that is down), other threads' calls of the engine and of the bridge
// each wait for no more than one such wait per waiting thread, not for as
// long as the waiters keep asking.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/bridge/bridge_host.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kClientTimeout = 0x10002;
constexpr int32_t kReadStat = 44, kSystStat = 128;
constexpr int kCallsEach = 2;  // calls of each engine and bridge caller
constexpr int kMaxWaits = 5;   // a waiter stops after this many, so an unfair lock ends too
constexpr double kSlackSec = 0.5;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A simulated host with host time-out 1 s, whose system stays down (InitHost
// only): SystStat 76 waits out the client's 1 s and times out.
class ServedInTurn : public TempDirTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ConfigWriter cfg;
        cfg.Host.Simulate = 1;
        cfg.Host.TimeoutSec = 1;
        cfg.Node({.Node = 0});
        auto unit = cfg.Unit({.Port = 0, .Unit = 0, .Usts = 0x54});
        cfg.Chans(unit, 0, 4, {.Csts = 0x54});
        cfg.Write();
        ASSERT_EQ(host_.EngineRequest(0, 100, 100, 100, 100, 16), 0);  // InitHost
    }

    int32_t WaitingScan() const { return host_.EngineRequest(0, 99, 99, 99, 99, kSystStat, 76); }

    int BridgeReadStat() const {
        DynVar in, out;
        AddInts(in, {0, 0, 0, 0, 0, kReadStat, 0});
        return host_.Call("SetGetByAddress_C", in, out);
    }

    BridgeHost host_;
};

TEST_P(ServedInTurn, NoCallWaitsLongerThanOneWaitPerWaiterAhead) {
    const int waiters = GetParam();
    Clock::time_point start = Clock::now();
    ASSERT_EQ(WaitingScan(), kClientTimeout);
    const double oneWait = SecondsSince(start);

    std::atomic<int> callersLeft{2};
    std::atomic<bool> waitFailed{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < waiters; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < kMaxWaits && callersLeft.load() > 0; ++i) {
                if (WaitingScan() != kClientTimeout) waitFailed = true;
            }
        });
    }
    // The waiters are in their waits, one holding the lock, the others queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    double engineWaits[kCallsEach] = {}, bridgeWaits[kCallsEach] = {};
    int bridgeResults[kCallsEach] = {};
    threads.emplace_back([&] {
        for (double& took : engineWaits) {
            const Clock::time_point t = Clock::now();
            host_.EngineRequest(0, 0, 0, 0, 0, kReadStat);
            took = SecondsSince(t);
        }
        --callersLeft;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kCallsEach; ++i) {
            const Clock::time_point t = Clock::now();
            bridgeResults[i] = BridgeReadStat();
            bridgeWaits[i] = SecondsSince(t);
        }
        --callersLeft;
    });
    for (std::thread& t : threads) t.join();

    EXPECT_FALSE(waitFailed);
    const double bound = waiters * oneWait + kSlackSec;
    for (int i = 0; i < kCallsEach; ++i) {
        EXPECT_LT(engineWaits[i], bound) << "engine call " << i << ", one wait " << oneWait << " s";
        EXPECT_LT(bridgeWaits[i], bound) << "bridge call " << i << ", one wait " << oneWait << " s";
        EXPECT_EQ(bridgeResults[i], 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Waiters, ServedInTurn, ::testing::Values(1, 2));

}  // namespace
}  // namespace tavrin::test
