// Every wait is bounded, on the real clock: while threads
// repeat a request that waits out the client's time-out (SystStat 76 on a
// system that is down), other threads' calls of the engine and of the bridge
// each wait for no more than one such wait per waiting thread, not for as
// long as the waiters keep asking.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "tests/bridge/bridge_host.h"
#include "tests/support/config_writer.h"
#include "tests/support/fork_child.h"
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
class WaitingSystem : public TempDirTest {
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
        lockEngine_ = reinterpret_cast<LockFn>(host_.Symbol("LockEngine_D"));
        unlockEngine_ = reinterpret_cast<LockFn>(host_.Symbol("UnlockEngine_D"));
        ASSERT_NE(lockEngine_, nullptr);
        ASSERT_NE(unlockEngine_, nullptr);
    }

    int32_t WaitingScan() const { return host_.EngineRequest(0, 99, 99, 99, 99, kSystStat, 76); }

    int BridgeReadStat() const {
        DynVar in, out;
        AddInts(in, {0, 0, 0, 0, 0, kReadStat, 0});
        return host_.Call("SetGetByAddress_C", in, out);
    }

    // One script function call with seven request words; returns its result.
    int BridgeRun(const char* name, std::initializer_list<int32_t> words) const {
        DynVar in, out;
        AddInts(in, words);
        return host_.Call(name, in, out);
    }

    BridgeHost host_;
    // LockEngine_D and UnlockEngine_D of that engine.
    using LockFn = int32_t (*)();
    LockFn lockEngine_ = nullptr;
    LockFn unlockEngine_ = nullptr;
};

class ServedInTurn : public WaitingSystem, public ::testing::WithParamInterface<int> {};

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

// A script function that makes many engine requests is one turn at the engine:
// beside one or two threads repeating a request that waits and one reading a
// channel over and over, a run of 32 requests and one of 16 group members,
// started together, each end within one wait per waiting thread, and a call
// started just after them within one wait more. (A turn for each request
// would queue each of the 32 behind the waiting threads again.)
class OneTurn : public WaitingSystem, public ::testing::WithParamInterface<int> {};

TEST_P(OneTurn, AScriptFunctionIsOneTurnAtTheEngine) {
    const int waiters = GetParam();
    Clock::time_point start = Clock::now();
    ASSERT_EQ(WaitingScan(), kClientTimeout);
    const double oneWait = SecondsSince(start);

    std::atomic<bool> callersDone{false};
    std::vector<std::thread> background;
    for (int w = 0; w < waiters; ++w) {
        background.emplace_back([&] {
            for (int i = 0; i < kMaxWaits && !callersDone; ++i) WaitingScan();
        });
    }
    background.emplace_back([&] {
        while (!callersDone) host_.EngineRequest(0, 0, 0, 0, 0, kReadStat);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // inside its wait

    struct Caller {
        const char* name;
        std::initializer_list<int32_t> words;
        double took = 0;
        int result = 0;
    };
    Caller callers[] = {{"SetGet32data", {0, 0, 0, 0, 0, kReadStat, 0}},
                        {"GetGroup16data", {0, 0, 0, 0, 0, kReadStat, 0, 0, 10}},
                        {"SetGetByAddress_C", {0, 0, 0, 0, 0, kReadStat, 0}}};
    std::vector<std::thread> threads;
    for (Caller& c : callers) {
        if (&c == &callers[2]) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        threads.emplace_back([this, &c] {
            const Clock::time_point t = Clock::now();
            c.result = BridgeRun(c.name, c.words);
            c.took = SecondsSince(t);
        });
    }
    for (std::thread& t : threads) t.join();
    callersDone = true;
    for (std::thread& t : background) t.join();

    for (const Caller& c : callers) {
        const int waits = waiters + (&c == &callers[2] ? 1 : 0);
        // In the XML report (--gtest_output=xml): the call's time in waits.
        RecordProperty(c.name, std::to_string(c.took / oneWait));
        EXPECT_LT(c.took, waits * oneWait + kSlackSec) << c.name << ", one wait " << oneWait;
        EXPECT_EQ(c.result, 1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Waiters, OneTurn, ::testing::Values(1, 2));

// LockEngine_D keeps other threads' calls out until its UnlockEngine_D, and a
// thread that does not hold the lock cannot let it go.
TEST_F(WaitingSystem, TheEngineLockHeldAcrossCalls) {
    EXPECT_EQ(unlockEngine_(), 1);

    ASSERT_EQ(lockEngine_(), 0);
    ASSERT_EQ(lockEngine_(), 0);  // nested
    std::atomic<bool> otherDone{false};
    int32_t otherUnlock = -1;
    std::thread other([&] {
        otherUnlock = unlockEngine_();
        host_.EngineRequest(0, 0, 0, 0, 0, kReadStat);
        otherDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(otherDone);
    EXPECT_EQ(unlockEngine_(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(otherDone) << "let in after the inner unlock";
    EXPECT_EQ(unlockEngine_(), 0);
    other.join();
    EXPECT_TRUE(otherDone);
    EXPECT_EQ(otherUnlock, 1);
    EXPECT_EQ(unlockEngine_(), 1);
}

// A thread that ends while it holds LockEngine_D lets go at its end: a thread
// that was waiting is served, and a thread started later (which the C library
// gives the ended thread's std::thread::id) holds nothing.
TEST_F(WaitingSystem, AHoldEndsWithItsThread) {

    std::promise<void> holderEnded, served;
    std::future<void> servedFuture = served.get_future();
    std::thread waiting([&] {
        holderEnded.get_future().wait();
        host_.EngineRequest(0, 0, 0, 0, 0, kReadStat);
        served.set_value();
    });
    std::thread::id holderId;
    std::thread holder([&] {
        lockEngine_();
        lockEngine_();
        holderId = std::this_thread::get_id();
    });
    holder.join();
    holderEnded.set_value();
    if (servedFuture.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        ADD_FAILURE() << "a waiting thread's call was not served after the holder ended";
        waiting.detach();
        return;
    }
    waiting.join();

    std::thread::id laterId;
    int32_t laterUnlock = -1;
    std::thread later([&] {
        laterId = std::this_thread::get_id();
        laterUnlock = unlockEngine_();
    });
    later.join();
    EXPECT_EQ(laterUnlock, 1) << (laterId == holderId ? "same std::thread::id" : "another id");
    EXPECT_EQ(lockEngine_(), 0);
    EXPECT_EQ(unlockEngine_(), 0);
    EXPECT_EQ(unlockEngine_(), 1);
}

// A thread that holds LockEngine_D while four others wait for the engine
// forks: the child, where only that thread lives, makes a request, lets go,
// and makes another 30 ms later.
TEST_F(WaitingSystem, AForkChildOfTheHolderGoesOn) {
    ASSERT_EQ(lockEngine_(), 0);
    std::vector<std::thread> waiting;
    for (int i = 0; i < 4; ++i) {
        waiting.emplace_back([this] { host_.EngineRequest(0, 0, 0, 0, 0, kReadStat); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // asleep in the lock's queue

    const int child = ResultInForkChild([this] {
        bool ok = host_.EngineRequest(0, 0, 0, 0, 0, kReadStat) == 0 && unlockEngine_() == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return ok && host_.EngineRequest(0, 0, 0, 0, 0, kReadStat) == 0 && unlockEngine_() == 1;
    });
    EXPECT_EQ(child, 0) << "1: a call failed in the child; -1: the child hung";
    EXPECT_EQ(unlockEngine_(), 0);
    for (std::thread& t : waiting) t.join();
}

}  // namespace
}  // namespace tavrin::test
