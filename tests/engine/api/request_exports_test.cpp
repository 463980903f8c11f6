// SetGetByAddress_D end to end, on a simulated host: every request goes the
// whole way through the request message, the server cycle, the executor and
// the device operations, and comes back through the reply.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/address.h"
#include "engine/model/bytes.h"
#include "engine/model/scan_history.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/requests/channel_scan.h"
#include "engine/requests/client.h"
#include "engine/requests/message.h"
#include "engine/requests/server_cycle.h"
#include "platform/clock/clock.h"
#include "tavrin.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

constexpr int32_t NA = 100;  // level not addressed
constexpr int32_t NL = 99;   // lower levels of SystStat and SystInfo

struct Reply {
    int32_t Result;
    float Value;
    uint32_t Status;
    int32_t Error;
};

Reply Call(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, int32_t data = 0) {
    Reply r{};
    r.Result = SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &data, &r.Value, &r.Status, &r.Error);
    return r;
}
Reply SystStat(int32_t desired) {
    return Call(128, 0, NL, NL, NL, NL, desired);
}
Reply SystInfo(int32_t data) {
    return Call(132, 0, NL, NL, NL, NL, data);
}

// Node 0 with two ports: on port 0 a Trunvalex unit 0 (channels 0-2 periodic,
// channel 3 an event channel) and an "ORQ_A" unit 1 (which the simulator gives
// an event on every call; channels 0-2 periodic, 3 an event channel); on port 1
// a crate unit 2 with two 2-byte periodic channels. Limit set 1 around 50.
class SetGetByAddress : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        test::ConfigWriter cfg;
        cfg.Syst.HistScanMax = 2;
        cfg.Host.Simulate = 1;
        cfg.Host.SimDelay = 0;
        cfg.Host.TimeoutSec = 6;
        cfg.Host.HostParam = 33;
        cfg.Node({.Node = 0});
        auto u0 = cfg.Unit({.Port = 0, .Unit = 0, .Usts = 0x54});
        cfg.Chans(u0, 0, 3, {.Csts = 0x54});
        cfg.Chans(u0, 3, 1, {.Csts = 0x94});
        auto u1 = cfg.Unit({.Port = 0, .Unit = 1, .Manf = "KAVRA", .Prod = "ORQ_A", .Usts = 0x54});
        cfg.Chans(u1, 0, 3, {.Csts = 0x54});
        cfg.Chans(u1, 3, 1, {.Csts = 0x94});
        auto u2 = cfg.Unit({.Port = 1,
                            .Unit = 2,
                            .Manf = "Wiener",
                            .Prod = "Crate",
                            .Usts = 0x54,
                            .ChanBytes = 2});
        cfg.Chans(u2, 0, 2, {.Csts = 0x54});
        cfg.Limit(1, 10, 20, 50, 80, 90);
        cfg.Write();
    }

    static uint32_t Csts(int32_t p, int32_t u, int32_t c) {
        int32_t frag = 0, pos = 0;
        EXPECT_EQ(GetChanFragment(16 * p + u, c, &frag, &pos), 0);
        return UnitTab[16 * p + u].Csts[frag][pos];
    }
    static uint64_t Value(int32_t p, int32_t u, int32_t c) {
        int32_t frag = 0, pos = 0;
        uint64_t v = 0;
        EXPECT_EQ(GetChanFragment(16 * p + u, c, &frag, &pos), 0);
        EXPECT_TRUE(GetChanValue(UnitTab[16 * p + u], frag, pos, &v));
        return v;
    }

    // The periodic channels of the fixture, as (port, unit, channel).
    struct Chan {
        int32_t P, U, C;
    };
    static constexpr Chan kPeriodic[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0},
                                         {0, 1, 1}, {0, 1, 2}, {1, 2, 0}, {1, 2, 1}};
};

TEST_F(SetGetByAddress, FirstCallSetsUpTheEngineEvenForARefusedCode) {
    Reply r = Call(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(r.Result, 0x8f001);
    EXPECT_EQ(r.Error, 0x8f001);
    EXPECT_EQ(SystemFlags, 0x11591u);
    EXPECT_EQ(FirstCallFlag, 2);
    EXPECT_STREQ(ScanTimeText, "15d:10h:30m:45s:");  // the engine's start time
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0x8f001u);
}

TEST_F(SetGetByAddress, RefusedCodesSendNothing) {
    const int32_t codes[] = {0, 4, 17, 64, 68, 100, 148, 156, 172, 176, 200, -64, INT32_MIN};
    for (int32_t code : codes) {
        const int32_t requests = RequestCounter;
        Reply r = Call(code, 0, 0, 0, 0, 0, 7);
        EXPECT_EQ(r.Result, 0x8f001) << code;
        EXPECT_EQ(r.Value, 0.0f) << code;
        EXPECT_EQ(r.Status, 0u) << code;
        EXPECT_EQ(RequestCounter, requests) << code;
    }
    EXPECT_EQ(SystStat(5).Result, 0x8ee01);
    EXPECT_EQ(DesiredSystState, 5);  // stored before it is tested
}

TEST_F(SetGetByAddress, HostRepliesBeforeAndAfterInitHost) {
    Reply t = Call(160, 0, 0, 0, 0, 0);  // HostTime right after load
    EXPECT_EQ(t.Value, 5.0f);
    EXPECT_EQ(t.Status, 1u);

    // Before InitHost the host record is empty, and its reply says so.
    Reply info = SystInfo(0);
    EXPECT_EQ(info.Result, 0);
    EXPECT_EQ(info.Value, 0.0f);
    EXPECT_EQ(HostTimeout, 0);
    EXPECT_EQ(SystMax.UnitMAX, 16);  // SystInfo takes the built-in maxima over
    EXPECT_EQ(SystMax.ChanMAX, 66);

    Reply init = Call(16, 0, 0, 0, 0, 0);
    EXPECT_EQ(init.Result, 0);
    EXPECT_EQ(init.Status, SystStatus);
    EXPECT_EQ(HostTimeout, 6);
    EXPECT_EQ(ClientHostParam, 33);
    EXPECT_EQ(HostTab.Simulate, 1);

    t = Call(160, 0, 0, 0, 0, 0);
    EXPECT_EQ(t.Value, 6.0f);
    EXPECT_EQ(t.Status, 33u);
    EXPECT_EQ(SystInfo(0).Value, 6.0f);
    EXPECT_EQ(SystInfo(1).Status, 0u);  // no scan cycle yet

    struct Local {
        int32_t Data;
        uint32_t Status;
    };
    const Local locals[] = {{10, 0}, {11, 6},  {12, 33}, {13, 2}, {14, 0}, {15, 1}, {16, 1},
                            {17, 2}, {18, 16}, {19, 66}, {24, 1}, {25, 0}, {-1, 0}};
    for (const Local& l : locals) {
        const int32_t requests = RequestCounter;
        Reply r = SystInfo(l.Data);
        EXPECT_EQ(r.Result, 0) << l.Data;
        EXPECT_EQ(r.Status, l.Status) << l.Data;
        EXPECT_EQ(RequestCounter, requests) << l.Data;  // answered without a request
    }
    EXPECT_EQ(Call(132, 1, NL, NL, NL, NL, 24).Status, 0u);  // no host record for host 1
}

TEST_F(SetGetByAddress, HostRequestsForAnotherHostAreRefused) {
    ASSERT_EQ(Call(16, 0, 0, 0, 0, 0).Result, 0);
    for (int32_t code : {16, 88, 132}) {
        EXPECT_EQ(Call(code, 1, 0, 0, 0, 0).Result, 0x10801) << code;
    }
    EXPECT_EQ(Call(128, 1, NL, NL, NL, NL, 8).Result, 0x10801);
    EXPECT_EQ(SystStatus, 0u);  // nothing was brought up
    EXPECT_EQ(HostTimeout, 6);  // and no empty host reply was taken over
}

TEST_F(SetGetByAddress, SystemLevelsUpAndDown) {
    Reply r = SystStat(4);
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Status, 4u);
    EXPECT_EQ(SystStatus, 4u);
    EXPECT_EQ(StateOf(NodeTab[0].Psts[1]), kStateReady);

    r = SystStat(8);
    EXPECT_EQ(r.Status, 8u);
    EXPECT_EQ(SystStatus, 8u);
    EXPECT_EQ(StateOf(UnitTab[16 + 2].Usts), kStateReady);

    r = SystStat(12);  // without the channel bits: stays at the unit level
    EXPECT_EQ(r.Status, 12u);
    EXPECT_EQ(SystStatus, 8u);

    r = SystStat(0);
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Status, 0u);
    EXPECT_EQ(SystStatus, 0u);
    EXPECT_EQ(StateOf(UnitTab[1].Usts), kStateConfigured);
}

TEST_F(SetGetByAddress, NodeAndUnitRequests) {
    ASSERT_EQ(Call(16, 0, 0, 0, 0, 0).Result, 0);
    Reply r = Call(24, 0, 0, 0, 1, 0);  // the node is not up yet
    EXPECT_EQ(r.Result, 0x19001);
    EXPECT_EQ(r.Status, SystStatus);

    EXPECT_EQ(Call(20, 0, 0, 0, 0, 0).Result, 0);
    EXPECT_EQ(StateOf(NodeTab[0].Psts[0]), kStateReady);
    EXPECT_EQ(Call(24, 0, 0, 0, 1, 0).Result, 0);
    EXPECT_EQ(StateOf(UnitTab[1].Usts), kStateReady);
    EXPECT_EQ(StateOf(Csts(0, 1, 2)), kStateReady);

    EXPECT_EQ(Call(80, 0, 0, 0, 1, 0).Result, 0);
    EXPECT_EQ(StateOf(UnitTab[1].Usts), kStateConfigured);
    EXPECT_EQ(Call(84, 0, 0, 0, 0, 0).Result, 0);
    EXPECT_EQ(StateOf(NodeTab[0].Nsts), kStateConfigured);
    EXPECT_EQ(Call(88, 0, 0, 0, 0, 0).Result, 0);
}

TEST_F(SetGetByAddress, DataAndStatusRequests) {
    ASSERT_EQ(SystStat(8).Result, 0);

    Reply r = Call(48, 0, 0, 0, 0, 1, 0x2A);  // WritData
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Value, 0.0f);
    EXPECT_EQ(r.Status, 0u);
    EXPECT_EQ(Value(0, 0, 1), 0x2Au);
    EXPECT_EQ(Call(60, 0, 0, 0, 0, 1).Value, 42.0f);  // ReadData

    EXPECT_EQ(Call(52, 0, 0, 0, 0, 2, 0x33).Result, 0);  // SendData
    r = Call(56, 0, 0, 0, 0, 2);                         // TakeData: the device's value back
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Value, 51.0f);
    EXPECT_EQ(r.Status, 0u);
    EXPECT_EQ(Csts(0, 0, 2) & kClassMask, 0u);         // 51 lies between the warning limits
    EXPECT_EQ(SystStatus, 8u);                         // busy while taking, idle again after it
    EXPECT_EQ(Call(-56, 0, 0, 0, 0, 2).Value, 51.0f);  // a negative code reads the same

    r = Call(32, 0, 0, 1, 2, 1, 0x00120058);  // WritStat
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Status, 8u);                                 // SystStatus
    EXPECT_EQ(Call(44, 0, 0, 1, 2, 1).Status, 0x00120058u);  // ReadStat: the whole word

    EXPECT_EQ(Call(36, 0, 0, 1, 2, 1, 0x77).Result, 0);  // SendStat
    r = Call(40, 0, 0, 1, 2, 1);                         // TakeStat: the device status only
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Status, 0x77u);
    EXPECT_EQ(Call(44, 0, 0, 1, 2, 1).Status >> 16, 0x77u);

    r = Call(56, 0, 0, 0, 5, 0);  // a unit that is not configured
    EXPECT_EQ(r.Result, 0x39201);
    EXPECT_EQ(r.Value, 0.0f);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0x39201u);
}

TEST_F(SetGetByAddress, LevelsOutsideAByteAreRefusedBeforeSending) {
    ASSERT_EQ(SystStat(8).Result, 0);
    const int32_t requests = RequestCounter;
    const int32_t errors = ErrorRecord.ErrorCount;
    EXPECT_EQ(Call(48, 0, 0, 0, 256, 1, 7).Result, 0x8c101);  // would name unit 0
    EXPECT_EQ(Call(48, 0, 0, 0, 0, -1, 7).Result, 0x8c101);
    EXPECT_EQ(Call(48, 0, 0, 256, 0, 1, 7).Result, 0x8c101);
    EXPECT_EQ(Value(0, 0, 1), 0u);
    EXPECT_EQ(RequestCounter, requests);
    EXPECT_EQ(ErrorRecord.ErrorCount, errors + 3);
    EXPECT_EQ((ErrorRecord.LastErrorAddr >> 14) & 15, 9u);  // recorded at the call's port 256
}

TEST_F(SetGetByAddress, ScanReadsThePeriodicChannelsOfBothPortsAndEnds) {
    ASSERT_EQ(SystStat(8).Result, 0);
    platform::AdvanceManualClock(65000);  // the scan ends at 10:31:50

    Reply r = SystStat(76);
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Status, 0u);
    EXPECT_EQ(ScanCounter, 1u);
    EXPECT_EQ(ScanDoneFlag, 1u);
    EXPECT_STREQ(ScanTimeText, "15d:10h:31m:50s:");
    for (const Chan& c : kPeriodic) {
        EXPECT_LT(Csts(c.P, c.U, c.C) & kClassMask, kClassFault) << c.P << c.U << c.C;
        uint64_t v = Value(c.P, c.U, c.C);  // random readings around the nominal 50
        EXPECT_GT(v, 0u);
        EXPECT_LT(v, 100u);
    }
    EXPECT_EQ(SystInfo(1).Status, 1u);

    EXPECT_EQ(SystStat(76).Result, 0);  // the next cycle
    EXPECT_EQ(ScanCounter, 2u);

    // The ReadAll that follows writes a scan-history record of the ready channels.
    EXPECT_EQ(Call(144, NA, NA, NA, NA, NA).Result, 0);
    const uint32_t counted =
        SystInfo(20).Status + SystInfo(21).Status + SystInfo(22).Status + SystInfo(23).Status;
    EXPECT_EQ(counted, 10u);  // eight periodic and two event channels are ready
    ASSERT_EQ(Call(88, 0, NA, NA, NA, NA).Result, 0);  // ClosHost closes the history file
    std::string history = ReadFile("Hst_Scan.dat");
    EXPECT_NE(history.find(" Tm = 15d:10h:31m:50s: "), std::string::npos) << history;
    EXPECT_NE(history.find(". Sc =   2 Hs = 0 Nd = 0 Pr = 1 Un = 2 Ch =  1"), std::string::npos)
        << history;
    EXPECT_EQ(SystInfo(20).Status + SystInfo(21).Status + SystInfo(22).Status + SystInfo(23).Status,
              10u);  // eight periodic and two event channels are ready
}

TEST_F(SetGetByAddress, ReadAllLimWritesNoHistory) {
    ASSERT_EQ(SystStat(8).Result, 0);
    EXPECT_EQ(Call(-144, NA, NA, NA, NA, NA).Result, 0);
    EXPECT_EQ(ReadFile("Hst_Scan.dat"), "");
    EXPECT_EQ(Call(144, NA, NA, NA, NA, NA).Result, 0);
    ASSERT_EQ(Call(88, 0, NA, NA, NA, NA).Result, 0);  // ClosHost closes the history file
    EXPECT_NE(ReadFile("Hst_Scan.dat"), "");
}

TEST_F(SetGetByAddress, SnapshotReadsAfterReadAll) {
    ASSERT_EQ(SystStat(8).Result, 0);
    ASSERT_EQ(Call(48, 0, 0, 0, 1, 2, 47).Result, 0);
    ASSERT_EQ(Call(144, NA, NA, NA, NA, NA).Result, 0);
    Reply r = Call(164, 0, 0, 0, 1, 2);  // ScanChan: from the dump, no request
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Value, 47.0f);
    EXPECT_EQ(r.Status, Csts(0, 1, 2));

    r = Call(168, 0, 0, 0, 0, 1, 0);  // GrupChan: group 1, member 0, which no file filled
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Value, -9999.9f);
    EXPECT_EQ(r.Status, 153u);
}

TEST_F(SetGetByAddress, ScanRequestTimesOutWhileTheSystemIsNotUp) {
    platform::SetManualClockStepPerRead(1);
    const int64_t start = platform::MonotonicMs();
    Reply r = SystStat(76);
    EXPECT_EQ(r.Result, 0x10002);
    EXPECT_GE(platform::MonotonicMs() - start, 3000);  // more than 5 / 2 whole seconds
    EXPECT_EQ(ErrorRecord.WarningCount, 1);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0x10002u);
    EXPECT_EQ(ScanDoneFlag, 0u);  // the scan stays asked for

    // It starts in the first server cycle once the system is above level 4.
    platform::SetManualClockStepPerRead(0);
    ASSERT_EQ(SystStat(8).Result, 0);
    EXPECT_EQ(ScanStartFlag, 0);
    EXPECT_EQ(Csts(0, 0, 0) & kClassMask, kClassFault);  // marked as not measured
}

TEST_F(SetGetByAddress, WaitingGivesTheCpuAwayOnlyWhileNothingCanHappen) {
    // The system is down: every cycle does nothing, and each is followed by
    // an idle wait, which is no pause of the engine's own.
    platform::SetManualClockStepPerRead(1);
    EXPECT_EQ(SystStat(76).Result, 0x10002);
    EXPECT_GT(platform::ManualIdleWaits(), 1000);
    EXPECT_EQ(platform::ManualSleptMs(), 0);
    platform::SetManualClockStepPerRead(0);

    // Requests that run, and a simulated scan whose every step reads or walks
    // on to a channel to read, never wait.
    ASSERT_EQ(SystStat(8).Result, 0);
    const int64_t waits = platform::ManualIdleWaits();
    EXPECT_EQ(Call(60, 0, 0, 0, 0, 1).Result, 0);
    EXPECT_EQ(SystStat(76).Result, 0);
    EXPECT_EQ(ScanCounter, 1u);
    EXPECT_EQ(platform::ManualIdleWaits(), waits);
}

TEST_F(SetGetByAddress, AShortReplyAfterAScanDumpIsZeroBehindItsEnd) {
    ASSERT_EQ(SystStat(8).Result, 0);
    ASSERT_EQ(Call(144, NA, NA, NA, NA, NA).Result, 0);
    const MessBuffer& reply = RespMess;  // read without counting as a write
    ASSERT_GT(GetLe16(MessBytes(reply, kMessHeaderBytes)), 1000) << "a full dump";

    ASSERT_EQ(Call(60, 0, 0, 0, 0, 1).Result, 0);  // ReadData: a one-word reply
    EXPECT_EQ(GetFuncCode(reply), 60);
    for (int k = OffDataWord + 4; k < kMessBytes; ++k) ASSERT_EQ(reply[k], 0) << k;
    EXPECT_EQ(ReplyWrittenEnd(), OffDataWord + 4) << "the next clearing has four bytes to do";
}

TEST_F(SetGetByAddress, WaitEvntTakesTheNextChannelOfTheWatchList) {
    ASSERT_EQ(SystStat(8).Result, 0);
    ASSERT_EQ(EventWatchTable[1].Un, 1);  // the ORQ_A unit's event channel

    Reply r = Call(72, NA, 0, 0, 0, 0);  // entry 0: the Trunvalex unit's, rarely an event
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(EventAddr.Hs, 99);  // the reply echoes the request's InfoAddr
    EXPECT_EQ(EventAddr.Pr, 99);
    EXPECT_EQ(EventAddr.Un, 0);

    r = Call(72, NA, 0, 0, 0, 0);  // entry 1: an event on every call
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(r.Status & 0xCC, 0x8Cu);
    EXPECT_EQ(r.Status, EventStat);
    EXPECT_EQ(r.Value, static_cast<float>(EventData));
    EXPECT_EQ(r.Value, static_cast<float>(Value(0, 1, 3)));

    r = Call(72, 0, 0, 0, 0, 0);  // host 0: no list, an address that names no channel
    EXPECT_EQ(r.Result, 0x44101);
    EXPECT_EQ(r.Value, 0.0f);
    EXPECT_EQ(r.Status, 0u);
}

TEST_F(SetGetByAddress, SystStatReplyWithoutATimeKeepsTheScanTime) {
    ASSERT_EQ(SystStat(8).Result, 0);
    platform::AdvanceManualClock(10000);
    ASSERT_EQ(SystStat(76).Result, 0);
    EXPECT_STREQ(ScanTimeText, "15d:10h:30m:55s:");
    platform::AdvanceManualClock(10000);
    ASSERT_EQ(SystStat(8).Result, 0);  // its reply carries no time
    EXPECT_STREQ(ScanTimeText, "15d:10h:30m:55s:");
}

TEST_F(SetGetByAddress, RequestIdsRunThroughTheOddNumbers) {
    for (int i = 1; i <= 126; ++i) {
        ASSERT_EQ(SystInfo(1).Result, 0);
        ASSERT_EQ(RequMess[0], 2 * i - 1);
        ASSERT_EQ(RespMess[0], 2 * i);
    }
    ASSERT_EQ(SystInfo(1).Result, 0);  // the 127th request
    EXPECT_EQ(RequMess[0], 1);
}

}  // namespace
}  // namespace tavrin
