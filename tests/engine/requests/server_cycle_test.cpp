// The server cycle, white-box: which work a cycle does under which mask bit,
// and the counters it reports finished work with.
#include "engine/requests/server_cycle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/requests/channel_scan.h"
#include "engine/requests/message.h"
#include "engine/script/control_script.h"
#include "tests/engine/operations/ops_fixture.h"

namespace tavrin {
namespace {

class ServerCycleTest : public test::OpsTest {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        HostTab.Simulate = 1;
        ReadyUnit(0, "Trunvalex", "XIO-A", 0x58);  // ready, writable, periodic
        Csts(0, 0, 0, 0) = 0x58;
        std::memset(ScanDoneMask, 0xFF, sizeof ScanDoneMask);
        SystStatus = 8;
    }

    static void Request(int32_t code, int32_t u, int32_t c, uint32_t data = 0) {
        PutTargetAddr(RequMess,
                      MessAddr{0, 0, 0, static_cast<uint8_t>(u), static_cast<uint8_t>(c)});
        PutFuncCode(RequMess, static_cast<uint8_t>(code));
        PutDataWord(RequMess, data);
    }

    int32_t Cycle(int mask) { return ServerCycle(mask, &request_, &event_, &scan_, &script_); }

    uint32_t request_ = 0, event_ = 0, scan_ = 0, script_ = 0;
};

TEST_F(ServerCycleTest, ExecutesThePendingRequestAndCountsIt) {
    Request(60, 0, 0);  // ReadData
    ASSERT_EQ(Cycle(kCycleRequest), 0);
    EXPECT_EQ(request_, 1u);
    EXPECT_EQ(GetMessLength(RequMess), 12672);
    EXPECT_EQ(GetFuncCode(RespMess), 60);
    ASSERT_EQ(Cycle(kCycleRequest), 0);  // its code stays: a further cycle executes it again
    EXPECT_EQ(request_, 2u);

    ASSERT_EQ(Cycle(kCycleScanStart), 0);  // without the request bit nothing is executed
    EXPECT_EQ(request_, 0u);

    Request(56, 5, 0);  // a failed request reports nothing done (unit 5 has no channels)
    EXPECT_EQ(Cycle(kCycleRequest), 0x38201);
    EXPECT_EQ(request_, 0u);
}

TEST_F(ServerCycleTest, CountersSkipZeroWhenTheyWrap) {
    Request(60, 0, 0);
    ReqDoneCount = 0xFFFFFFFF;
    ASSERT_EQ(Cycle(kCycleRequest), 0);
    EXPECT_EQ(request_, 0xFFFFFFFFu);
    ASSERT_EQ(Cycle(kCycleRequest), 0);
    EXPECT_EQ(request_, 1u);
}

TEST_F(ServerCycleTest, SystStat76StartsAScanInsteadOfBeingExecuted) {
    Request(128, 99, 99, 76);
    ASSERT_EQ(Cycle(kCycleRequest), 0);  // not executed, and kept without the scan bit
    EXPECT_EQ(request_, 0u);
    EXPECT_EQ(GetFuncCode(RequMess), 128);
    EXPECT_TRUE(Calls().empty());

    ASSERT_EQ(Cycle(kCycleRequest | kCycleScanStart), 0);
    EXPECT_EQ(GetFuncCode(RequMess), 0);  // consumed
    EXPECT_EQ(ScanDoneFlag, 0u);
    EXPECT_EQ(ScanStartFlag, 0);  // and the cycle started in the same server cycle
    EXPECT_EQ(SystStatus, 8u);

    ASSERT_EQ(Cycle(kCycleRequest | kCycleScanStart), 0);  // the one channel: the cycle ends
    EXPECT_EQ(scan_, 1u);
    EXPECT_EQ(ScanDoneFlag, 1u);
    ASSERT_EQ(Cycle(kCycleRequest | kCycleScanStart), 0);  // idle again
    EXPECT_EQ(scan_, 0u);
}

TEST_F(ServerCycleTest, ScanStepsRunOnlyAboveLevelFour) {
    ScanDoneFlag = 0;
    SystStatus = 4;
    ASSERT_EQ(Cycle(kCycleRequest | kCycleScanStart), 0);
    EXPECT_EQ(ScanStartFlag, 1);
    SystStatus = 5;
    ASSERT_EQ(Cycle(kCycleRequest | kCycleScanStart), 0);
    EXPECT_EQ(ScanStartFlag, 0);
}

TEST_F(ServerCycleTest, ScriptBitRunsALineOfTheRunScript) {
    WriteFile("Scri_Run.txt", "Header\n1 WaitMsec 0\n2 None 99\n");
    ASSERT_EQ(Cycle(kCycleScript), 0);
    EXPECT_EQ(script_, 1u);  // the first line of the script
    ASSERT_EQ(Cycle(kCycleScript), 0);
    EXPECT_EQ(script_, 0u);  // the end line
    SystStatus = 4;
    ASSERT_EQ(Cycle(kCycleScript), 0);
    EXPECT_EQ(ScriptLineCount, 0);  // not run below level 5
}

TEST_F(ServerCycleTest, EventBitChecksTheWatchList) {
    EventWatchTable[0] = WatchEntry{0, 0, 0, 0, 0, 128, 0};  // not an event channel
    ASSERT_EQ(Cycle(kCycleEvent), 0x45801);
    EXPECT_EQ(event_, 0u);
    EXPECT_EQ(GetMessErrorCode(RespMess), 0x45801u);
}

}  // namespace
}  // namespace tavrin
