// The channel scan, white-box: a system set up in the tables of a simulated
// host, with recording back ends, so the reads show in the order they are made.
#include "engine/requests/channel_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/time_text.h"
#include "engine/requests/message.h"
#include "platform/clock/clock.h"
#include "platform/nican/control.h"
#include "tests/engine/operations/ops_fixture.h"
#include "tests/support/can_frames.h"
#include "tests/support/emulated_device.h"

namespace tavrin {
namespace {

constexpr uint32_t kReadyPeriodic = 0x48;  // unit or channel: ready, read mode periodic

class ChannelScan : public test::OpsTest {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        HostTab.Simulate = 1;
        Node(0, "NatInstr", "PCI-CAN", 8, 8, 8);
        std::memset(ScanDoneMask, 0xFF, sizeof ScanDoneMask);  // nothing pending
        SystStatus = 8;
    }

    // A ready periodic unit whose listed channels are ready and periodic.
    static void ScannedUnit(int p, int u, std::vector<int> chans) {
        Unit(0, p, u, "Trunvalex", "XIO-A", kReadyPeriodic);
        for (int c : chans) Csts(0, p, u, c) = kReadyPeriodic;
    }

    static std::string Read(int p, int u, int c) {
        return "Sim.TakeData(0,0," + std::to_string(p) + "," + std::to_string(u) + "," +
               std::to_string(c) + ")";
    }

    // One call of the scan; flag_ says whether the cycle ended.
    int32_t Scan() {
        flag_ = 0;
        return ScanChannels(&flag_);
    }

    // Steps until the cycle ends (at most 1000); returns how many it took.
    int RunToCycleEnd() {
        for (int steps = 1; steps <= 1000; ++steps) {
            EXPECT_EQ(Scan(), 0) << steps;
            if (flag_ == 1) return steps;
        }
        ADD_FAILURE() << "the cycle did not end";
        return 0;
    }

    uint32_t flag_ = 0;
};

TEST_F(ChannelScan, ReadsChannelMajorAndEndsWithTheNotice) {
    ScannedUnit(0, 0, {0, 1, 2});
    ScannedUnit(0, 1, {0, 1, 2});
    Csts(0, 0, 0, 5) = 0x88;  // an event channel: not scanned

    ASSERT_EQ(Scan(), 0);  // the cycle start reads nothing and marks the channels
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Csts(0, 0, 1, 2) & kClassMask, kClassFault);
    EXPECT_EQ(Csts(0, 0, 0, 5), 0x88u);
    EXPECT_EQ(ScanDoneMask[0].UnitMask, ~0x3u);

    for (int step = 1; step <= 6; ++step) {
        ASSERT_EQ(Scan(), 0);
        EXPECT_EQ(flag_, step == 6 ? 1u : 0u) << step;
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{Read(0, 0, 0), Read(0, 1, 0), Read(0, 0, 1),
                                                 Read(0, 1, 1), Read(0, 0, 2), Read(0, 1, 2)}));
    EXPECT_EQ(GetFuncCode(RespMess), 144);
    for (int i : {3, 4, 5, 6, 7, 9, 10, 11, 12, 13}) EXPECT_EQ(RespMess[i], 100) << i;
    MessTimeRec t = GetMessTime(RespMess);
    EXPECT_EQ(t.Day, 15);
    EXPECT_EQ(t.Minute, 30);
    EXPECT_EQ(ScanStartFlag, 1);  // the next call starts the next cycle

    ClearCalls();
    ASSERT_EQ(Scan(), 0);  // which marks and reads the same channels again
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{Read(0, 0, 0)});
}

TEST_F(ChannelScan, ReadsBothPortsBeforeTheCycleEnds) {
    ScannedUnit(0, 0, {0});
    ScannedUnit(1, 3, {0});
    ASSERT_EQ(Scan(), 0);
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{Read(0, 0, 0)});
    EXPECT_EQ(flag_, 0u);  // port 0 is done, port 1 not yet
    // Each step visits one channel slot of a scanned unit: the rest of port 0's
    // channels first, then port 1.
    int steps = RunToCycleEnd();
    EXPECT_EQ(steps, 64);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Read(0, 0, 0), Read(1, 3, 0)}));
}

TEST_F(ChannelScan, AUnitWithoutReadyPeriodicChannelsDoesNotHoldTheCycle) {
    ScannedUnit(0, 0, {});
    Csts(0, 0, 0, 0) = 0x44;  // configured only
    ScannedUnit(0, 1, {0});
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(ScanDoneMask[0].UnitMask, ~0x2u);
    EXPECT_EQ(RunToCycleEnd(), 2);
    EXPECT_EQ(Calls(), std::vector<std::string>{Read(0, 1, 0)});
}

TEST_F(ChannelScan, TheCursorCarriesPastTheLastUnit) {
    ScannedUnit(0, 15, {0, 1});
    ScannedUnit(1, 15, {0});
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(RunToCycleEnd(), 65);
    EXPECT_EQ(Calls(), (std::vector<std::string>{Read(0, 15, 0), Read(0, 15, 1), Read(1, 15, 0)}));
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);  // no address was ever refused
}

TEST_F(ChannelScan, NoReadyPortEndsTheCycleAtOnce) {
    NodeTab[0].Psts[0] = NodeTab[0].Psts[1] = 4;
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(Scan(), 0);
    EXPECT_EQ(flag_, 1u);
}

// Port 1 not ready while its unit's status words still say ready and periodic,
// as a WritStat (which checks no state) or the configuration files can leave
// them: the cycle start marks its channels, but the port is never visited, so
// it counts as done and its channels stay not measured.
TEST_F(ChannelScan, APortThatIsNotReadyIsNotReadAndDoesNotHoldTheCycle) {
    struct Case {
        const char* Name;
        uint32_t Port0State;
        std::vector<int> Port0Chans;  // of unit 0, ready and periodic
        std::vector<std::string> Reads;
    };
    const Case cases[] = {
        {"port 0 ready, with a scanned unit", 8, {0, 1}, {Read(0, 0, 0), Read(0, 0, 1)}},
        {"port 0 ready, no scanned unit", 8, {}, {}},
        {"no port ready", 4, {0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::memset(UnitTab, 0, sizeof UnitTab);
        NodeTab[0].Psts[0] = c.Port0State;
        NodeTab[0].Psts[1] = 4;
        if (!c.Port0Chans.empty()) ScannedUnit(0, 0, c.Port0Chans);
        ScannedUnit(1, 3, {0, 1});
        ResetChannelScan();
        ClearCalls();
        ASSERT_EQ(Scan(), 0);
        RunToCycleEnd();
        EXPECT_EQ(Calls(), c.Reads);
        EXPECT_EQ(Csts(0, 1, 3, 1) & kClassMask, kClassFault);
    }
}

// A unit that stops being scanned after the cycle's first read, closed (as
// a ClosUnit leaves it) or with another read mode (as a WritStat can): the
// search skips it, the cycle ends with the other unit read, and the unit's
// channels that were not read stay not measured. Made ready again before the
// end, it is waited for and read again.
TEST_F(ChannelScan, AUnitThatStopsBeingScannedDoesNotHoldTheCycle) {
    struct Case {
        const char* Name;
        int Port, Unit;
        uint32_t Usts;
        bool ReadyAgain;  // after one more step
        std::vector<std::string> Reads;
        std::vector<int> NotMeasured;  // of the unit
    };
    const std::vector<std::string> port0Only = {Read(0, 0, 0), Read(0, 0, 1), Read(0, 0, 2)};
    const std::vector<std::string> port0Left = {Read(0, 0, 0), Read(1, 3, 0), Read(1, 3, 1)};
    std::vector<std::string> port0Back = port0Left;
    port0Back.insert(port0Back.end(), {Read(0, 0, 1), Read(0, 0, 2)});
    const Case cases[] = {
        {"closed on port 0", 0, 0, 0x44, false, port0Left, {1, 2}},
        {"event mode on port 1", 1, 3, 0x88, false, port0Only, {0, 1}},
        {"closed on port 0, ready again", 0, 0, 0x44, true, port0Back, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScannedUnit(0, 0, {0, 1, 2});
        ScannedUnit(1, 3, {0, 1});
        ResetChannelScan();
        ClearCalls();
        ASSERT_EQ(Scan(), 0);
        ASSERT_EQ(Scan(), 0);
        ASSERT_EQ(Calls(), std::vector<std::string>{Read(0, 0, 0)});
        uint32_t& usts = UnitTab[UnitIndex(0, c.Port, c.Unit)].Usts;
        usts = c.Usts;
        if (c.ReadyAgain) {
            ASSERT_EQ(Scan(), 0);
            usts = kReadyPeriodic;
        }
        RunToCycleEnd();
        EXPECT_EQ(Calls(), c.Reads);
        for (int ch : c.NotMeasured) {
            EXPECT_EQ(Csts(0, c.Port, c.Unit, ch) & kClassMask, kClassFault) << ch;
        }
    }
}

TEST_F(ChannelScan, AFailingChannelIsReadAgainAndKeepsTheCycleOpen) {
    ScannedUnit(0, 0, {0});
    ScannedUnit(0, 1, {0});
    SetResult(BackEndFamily::Simulator, test::FTakeData, 0x38301);
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(Scan(), 0x38301);
    ExpectLastRecorded(0x38301, 0, 0, 0, 0, 0);
    EXPECT_EQ(GetMessErrorCode(RespMess), 0x38301u);
    EXPECT_EQ(Scan(), 0x38301);  // the next step goes on at the following unit
    ExpectLastRecorded(0x38301, 0, 0, 0, 1, 0);
    // The steps over the other channels read nothing; then channel 0 comes again.
    int steps = 0;
    while (Calls().size() < 3 && steps < 300) {
        int32_t r = Scan();
        EXPECT_EQ(r, Calls().size() == 3 ? 0x38301 : 0) << steps;
        EXPECT_EQ(flag_, 0u);
        ++steps;
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{Read(0, 0, 0), Read(0, 1, 0), Read(0, 0, 0)}));
    EXPECT_EQ(Csts(0, 0, 1, 0) & kClassMask, kClassFault);
}

TEST_F(ChannelScan, ADeliveredOtherChannelIsMarkedInsteadOfTheCursorsChannel) {
    ScannedUnit(0, 0, {0, 4});
    ASSERT_EQ(Scan(), 0);
    SetResult(BackEndFamily::Simulator, test::FTakeData, -(4 + 1));  // channel 4 came instead
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(Csts(0, 0, 0, 4) & kClassMask, 1u);  // classed: the value 0 is an alarm in set 0
    EXPECT_EQ(Csts(0, 0, 0, 0) & kClassMask, kClassFault);
    SetResult(BackEndFamily::Simulator, test::FTakeData, 0);
    RunToCycleEnd();
    // Channel 0 was read again; channel 4, already done, never.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Read(0, 0, 0), Read(0, 0, 0)}));
}

TEST_F(ChannelScan, OnlyStepsThatRepeatThemselvesWait) {
    ScannedUnit(0, 0, {0, 4});
    ASSERT_EQ(Scan(), 0);
    EXPECT_FALSE(ScanStepOnlyWaited()) << "the cycle start";
    ASSERT_EQ(Scan(), 0);
    ASSERT_EQ(Calls(), std::vector<std::string>{Read(0, 0, 0)});
    EXPECT_FALSE(ScanStepOnlyWaited()) << "a read that measured channel 0";
    ASSERT_EQ(Scan(), 0);  // channel 1 needs no read: a walk on to the channels that do
    EXPECT_FALSE(ScanStepOnlyWaited()) << "a walk";

    // Reads of channel 4 that deliver channel 0 again, unchanged: nothing new.
    SetResult(BackEndFamily::Simulator, test::FTakeData, -(0 + 1));
    while (Calls().size() < 2) ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(Calls().back(), Read(0, 0, 4));
    EXPECT_TRUE(ScanStepOnlyWaited()) << "a read that found nothing new";
    ASSERT_EQ(Scan(), 0);
    EXPECT_FALSE(ScanStepOnlyWaited()) << "a walk, while no whole pass has shown it useless";

    // Channel 4 measured behind the scan's back: its done mark stays clear, so
    // the cycle cannot end and the steps only walk. Two wraps of the port
    // search without a change show it; from then on every step waits.
    SetResult(BackEndFamily::Simulator, test::FTakeData, 0);
    Csts(0, 0, 0, 4) = kReadyPeriodic;
    int walks = 0;
    for (; walks < 3 * 64 && !ScanStepOnlyWaited(); ++walks) ASSERT_EQ(Scan(), 0);
    EXPECT_GT(walks, 64) << "waited before a whole pass";
    EXPECT_TRUE(ScanStepOnlyWaited());
    ASSERT_EQ(Scan(), 0);
    EXPECT_TRUE(ScanStepOnlyWaited());
    EXPECT_EQ(flag_, 0u);
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(ChannelScan, ASimulatedHostGetsNoSyncFrames) {
    ScannedUnit(0, 0, {0});
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(platform::ManualSleptMs(), 0);
    EXPECT_EQ(GlobalObj[0], 0u);
}

// A host on real hardware: both CAN ports of node 0 opened on the virtual bus,
// with a device on each bus that acknowledges the frames.
class ChannelScanOnTheBus : public ChannelScan {
  protected:
    void SetUp() override {
        ChannelScan::SetUp();
        HostTab.Simulate = 0;
        for (int p = 0; p < 2; ++p) {
            std::snprintf(PortTab[p].Name, sizeof PortTab[p].Name, "CAN%d", p);
            NodeTab[0].PortBaud[p] = 125000;
            ASSERT_EQ(OpenNInetIntfObj(0, 0, p), 0);
        }
        ScannedUnit(0, 0, {0, 1, 2});
    }
    const nican::CanFrame kSync = test::DataFrame(0x080, {});

    static std::string TrunvalexRead(int p, int u, int c) {
        return "Trunvalex.TakeData(0,0," + std::to_string(p) + "," + std::to_string(u) + "," +
               std::to_string(c) + ")";
    }
};

TEST_F(ChannelScanOnTheBus, TheCycleStartsWithASyncFrameOnEveryReadyPort) {
    test::EmulatedDevice bus0(0), bus1(1);
    ASSERT_EQ(Scan(), 0);
    EXPECT_TRUE(test::FramesAre(test::DriverFrames(0), {kSync}));
    EXPECT_TRUE(test::FramesAre(test::DriverFrames(1), {kSync}));
    EXPECT_EQ(GlobalObj[0], PortTab[0].Handle);
    EXPECT_EQ(GlobalObj[1], PortTab[1].Handle);
    EXPECT_EQ(platform::ManualSleptMs(), 200);  // 100 ms after each frame
    ASSERT_EQ(Scan(), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Trunvalex.TakeData(0,0,0,0,0)"});
}

TEST_F(ChannelScanOnTheBus, AFailedSyncIsReturnedUnrecordedAndLeavesTheCycleStarted) {
    test::EmulatedDevice bus0(0);  // nothing on bus 1 acknowledges
    int32_t r = Scan();
    EXPECT_NE(r, 0);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);
    EXPECT_EQ(ScanStartFlag, 0);
    EXPECT_EQ(Scan(), 0);  // the following calls are steps
    EXPECT_EQ(Calls(), std::vector<std::string>{"Trunvalex.TakeData(0,0,0,0,0)"});
}

TEST_F(ChannelScanOnTheBus, ALongCycleRepeatsTheSyncEverySecondPassOfThePortSearch) {
    test::EmulatedDevice bus0(0), bus1(1);
    ASSERT_EQ(Scan(), 0);
    nican::ClearJournal();
    PortWrapCount = 2;
    platform::AdvanceManualClock(5000);  // 5 whole seconds: not yet more than 5
    ASSERT_EQ(Scan(), 0);
    EXPECT_TRUE(test::DriverFrames(0).empty());
    platform::AdvanceManualClock(1000);
    const int64_t slept = platform::ManualSleptMs();
    ASSERT_EQ(Scan(), 0);
    EXPECT_TRUE(test::FramesAre(test::DriverFrames(0), {kSync}));
    EXPECT_EQ(PortWrapCount, 0);
    EXPECT_EQ(platform::ManualSleptMs() - slept, 30);
    ASSERT_EQ(Scan(), 0);  // the count starts again
    EXPECT_EQ(test::DriverFrames(0).size(), 1u);
}

// Nothing on a bus acknowledges, so a SYNC frame on its port fails. That port
// is out of the cycle: its channels are marked not measured all the same and
// never read, the other port's cycle goes on, and the next cycle start tries
// every ready port again.
TEST_F(ChannelScanOnTheBus, APortWhoseStartSyncFailsIsOutOfTheCycle) {
    ScannedUnit(1, 3, {0, 1});
    const std::vector<std::string> port0Reads = {TrunvalexRead(0, 0, 0), TrunvalexRead(0, 0, 1),
                                                 TrunvalexRead(0, 0, 2)};
    const std::vector<std::string> port1Reads = {TrunvalexRead(1, 3, 0), TrunvalexRead(1, 3, 1)};
    std::vector<std::string> bothReads = port0Reads;
    bothReads.insert(bothReads.end(), port1Reads.begin(), port1Reads.end());
    struct Case {
        const char* Name;
        bool Acknowledged[2];  // by bus
        std::vector<std::string> Reads;
    };
    const Case cases[] = {
        {"bus 1 silent", {true, false}, port0Reads},
        {"bus 0 silent", {false, true}, port1Reads},
        {"both silent", {false, false}, {}},
    };
    const struct { int Port, Unit, Chans; } units[] = {{0, 0, 3}, {1, 3, 2}};
    // The channels of the ports named are marked not measured.
    const auto expectNotMeasured = [&](bool port0, bool port1) {
        for (const auto& u : units) {
            for (int ch = 0; ch < u.Chans && (u.Port == 0 ? port0 : port1); ++ch) {
                EXPECT_EQ(Csts(0, u.Port, u.Unit, ch) & kClassMask, kClassFault)
                    << "port " << u.Port << " channel " << ch;
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<test::EmulatedDevice> devices[2];
        for (int bus = 0; bus < 2; ++bus) {
            if (c.Acknowledged[bus]) devices[bus].emplace(bus);
        }
        for (const auto& u : units) {
            for (int ch = 0; ch < u.Chans; ++ch) Csts(0, u.Port, u.Unit, ch) = kReadyPeriodic;
        }
        ClearCalls();
        ASSERT_EQ(ScanStartFlag, 1);
        EXPECT_NE(Scan(), 0);
        EXPECT_EQ(ErrorRecord.LastErrorCode, 0u) << "unrecorded";
        expectNotMeasured(true, true);
        RunToCycleEnd();
        EXPECT_EQ(Calls(), c.Reads);
        expectNotMeasured(!c.Acknowledged[0], !c.Acknowledged[1]);
        for (int bus = 0; bus < 2; ++bus) {
            if (!devices[bus]) devices[bus].emplace(bus);
        }
        nican::ClearJournal();
        ClearCalls();
        ASSERT_EQ(Scan(), 0);  // the next cycle start
        for (int bus = 0; bus < 2; ++bus) {
            EXPECT_TRUE(test::FramesAre(test::DriverFrames(bus), {kSync})) << "bus " << bus;
        }
        RunToCycleEnd();
        EXPECT_EQ(Calls(), bothReads);
    }
}

// A SYNC repeat that fails on port 1 is returned once, unrecorded; port 0 had
// its repeat all the same. Port 1 gets no more frames in the cycle, though the
// repeat is due at every step from then on, and none of its channels is read.
TEST_F(ChannelScanOnTheBus, APortWhoseRepeatedSyncFailsGetsNoMoreFramesInTheCycle) {
    ScannedUnit(1, 3, {0});
    test::EmulatedDevice bus0(0);
    std::optional<test::EmulatedDevice> bus1(std::in_place, 1);
    ASSERT_EQ(Scan(), 0);
    ASSERT_EQ(Scan(), 0);
    ASSERT_EQ(Calls(), std::vector<std::string>{TrunvalexRead(0, 0, 0)});
    bus1.reset();
    nican::ClearJournal();
    CycleStartTime = platform::MonotonicMs() - 6000;
    PortWrapCount = 2;
    const int64_t slept = platform::ManualSleptMs();
    EXPECT_NE(Scan(), 0);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u) << "unrecorded";
    EXPECT_TRUE(test::FramesAre(test::DriverFrames(0), {kSync}));
    EXPECT_EQ(PortWrapCount, 0);
    EXPECT_EQ(platform::ManualSleptMs() - slept, 30);

    bus1.emplace(1);  // acknowledged again: still out of this cycle
    nican::ClearJournal();
    int steps = 0;
    for (flag_ = 0; flag_ == 0 && steps < 1000; ++steps) {
        PortWrapCount = 2;
        ASSERT_EQ(Scan(), 0) << steps;
    }
    EXPECT_EQ(flag_, 1u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{TrunvalexRead(0, 0, 0), TrunvalexRead(0, 0, 1),
                                                 TrunvalexRead(0, 0, 2)}));
    EXPECT_TRUE(test::DriverFrames(1).empty());
    EXPECT_EQ(Csts(0, 1, 3, 0) & kClassMask, kClassFault);
}

// The Trunvalex read's remote request, as the module's back end sends it.
void SendRemoteRequest(int32_t, int32_t, int32_t p, int32_t, int32_t) {
    EXPECT_EQ(CanRemoteRequest(p, 0x180, 8), 0);
}

// From the second step on every read delivers channel 0 again, unchanged. A
// VORQ read takes the node's last frame and sends nothing; a Trunvalex read
// sends its remote request first, which is work whatever the answer.
TEST_F(ChannelScanOnTheBus, ReadsThatFindNothingNewWaitOnlyWhenSilentAndTheSyncRepeatWaitsForItsTime) {
    struct Case {
        const char* Name;
        const char* Manf;
        const char* Prod;
        BackEndFamily Family;
        int32_t Wraps;    // full passes counted before the step
        int64_t Seconds;  // since the cycle start
        bool Waits;
    };
    const Case cases[] = {
        {"fewer than two passes counted: each one brings the SYNC nearer", "KAVRA", "VORQ",
         BackEndFamily::Vorq, 0, 1, false},
        {"two passes counted, 5 s not over: only time brings it", "KAVRA", "VORQ",
         BackEndFamily::Vorq, 2, 5, true},
        {"5 s over: the passes bring it again", "KAVRA", "VORQ", BackEndFamily::Vorq, 0, 6, false},
        {"a read that sent a frame is no wait", "Trunvalex", "XIO-A", BackEndFamily::Trunvalex, 2,
         5, false},
    };
    test::EmulatedDevice bus0(0), bus1(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Unit(0, 0, 0, c.Manf, c.Prod, kReadyPeriodic);
        ScanStartFlag = 1;
        ASSERT_EQ(Scan(), 0);
        SetResult(c.Family, test::FTakeData, 0);
        ASSERT_EQ(Scan(), 0);  // channel 0 measured
        SetResult(c.Family, test::FTakeData, -(0 + 1));
        if (c.Family == BackEndFamily::Trunvalex) {
            SetAction(c.Family, test::FTakeData, &SendRemoteRequest);
        }
        CycleStartTime = platform::MonotonicMs() - 1000 * c.Seconds;
        nican::ClearJournal();
        for (size_t calls = Calls().size(); Calls().size() == calls;) {
            PortWrapCount = c.Wraps;
            ASSERT_EQ(Scan(), 0);
        }
        EXPECT_EQ(test::DriverFrames(0).empty(), c.Family != BackEndFamily::Trunvalex);
        EXPECT_EQ(ScanStepOnlyWaited(), c.Waits);
    }
    // The step that sends the SYNC repeat never waits.
    SetAction(BackEndFamily::Trunvalex, test::FTakeData, nullptr);
    CycleStartTime = platform::MonotonicMs() - 6000;
    PortWrapCount = 2;
    nican::ClearJournal();
    ASSERT_EQ(Scan(), 0);
    EXPECT_TRUE(test::FramesAre(test::DriverFrames(0), {kSync}));
    EXPECT_FALSE(ScanStepOnlyWaited());
}

uint32_t gEventCsts = 0x88;
void RaiseEvent(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c) {
    int32_t node = 0, unit = 0, frag = 0, pos = 0;
    GetUnitIndex(h, n, p, u, &node, &unit);
    GetChanFragment(unit, c, &frag, &pos);
    UnitTab[unit].Csts[frag][pos] = gEventCsts;
    UnitTab[unit].Fragm[frag][pos] = 0x42;
}

TEST_F(ChannelScan, EventScanFindsANewEventAndStopsWatchingItsEntry) {
    for (UnitRec& unit : UnitTab) {  // every unit dumpable, as after InitHost
        unit.ChanBytes = 1;
        unit.FragBytes = 8;
    }
    Unit(0, 0, 2, "Trunvalex", "XIO-A", kReadyPeriodic);
    Csts(0, 0, 2, 6) = 0x88;
    EventWatchTable[0] = WatchEntry{0, 0, 0, 2, 6, 128, 0};
    for (int i = 1; i < kWatchCount; ++i) EventWatchTable[i] = WatchEntry{99, 99, 99, 99, 99, 0, 0};
    gEventCsts = 0x8C;  // the device raised a new event value
    SetAction(BackEndFamily::Simulator, test::FEvent, &RaiseEvent);

    uint32_t found = 0;
    ASSERT_EQ(ScanEvents(&found), 0);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(EventData, 0x42u);
    EXPECT_EQ(EventStat & 0xCC, 0x8Cu);
    EXPECT_EQ(EventWatchTable[0].Mode, EventStat);  // no longer watched
    EXPECT_EQ(EventWatchTable[0].Data, 0x42u);
    EXPECT_EQ(EventAddr.Un, 2);
    EXPECT_EQ(EventAddr.Ch, 6);
    EXPECT_STREQ(EventTimeText, "15d:10h:30m:45s:");
    EXPECT_EQ(GetFuncCode(RespMess), 72);
    EXPECT_EQ(RespMess[7], 100);
    EXPECT_EQ(RespMess[10], 2);  // InfoAddr: the event channel
    EXPECT_EQ(RespMess[9], 6);

    for (int i = 1; i < kWatchCount; ++i) {  // the other entries are not watched
        ASSERT_EQ(ScanEvents(&found), 0);
        EXPECT_EQ(found, 0u);
    }
    ClearCalls();
    ASSERT_EQ(ScanEvents(&found), 0);  // entry 0 again: its Mode is no longer 128
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace tavrin
