// The system brought up and down level by level on a simulated host, loaded
// from fixture configuration files, with the real simulator behind the
// operations (and the recording families where the calls themselves matter).
#include "engine/operations/system_state.h"

#include <gtest/gtest.h>

#include "drivers/backend.h"
#include "drivers/nican/nican_layer.h"
#include "engine/model/bytes.h"
#include "engine/model/func_code.h"
#include "engine/model/group_file.h"
#include "engine/model/time_text.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/node_unit_ops.h"
#include "engine/operations/string_event_ops.h"
#include "engine/requests/executor.h"
#include "engine/requests/message.h"
#include "tavrin.h"
#include "tests/engine/operations/ops_fixture.h"
#include "tests/support/can_frames.h"
#include "tests/support/config_writer.h"
#include "tests/support/emulated_device.h"

namespace tavrin::test {
namespace {

using Calls_ = std::vector<std::string>;

// Records of the fixture system.
constexpr int kAnalog = 3;       // node 0, port 0, unit 3: 2-byte periodic channels 0-7
constexpr int kEventUnit = 21;   // node 0, port 1, unit 5: 1-byte event channels 0-3
constexpr int kSerialUnit = 33;  // node 1, port 1: a serial device, 1-byte channels 0-65

class SystemStateTest : public OpsTest {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        UseBackEndLookup(nullptr);  // the real simulator
        cfg.Host.Simulate = 1;
        cfg.Host.SimDelay = 0;
        cfg.Node({.Node = 0});
        cfg.Node({.Node = 1, .Manf = "IBM_PC", .Prod = "PC_SP", .Port0 = {"COM1", 0}});
        auto analog = cfg.Unit({.Port = 0, .Unit = 3, .Usts = 0x54, .ChanBytes = 2});
        cfg.Chans(analog, 0, 8, {.Csts = 0x54, .Formula = 11, .LimitNo = 1});
        auto events =
            cfg.Unit({.Port = 1, .Unit = 5, .Manf = "KAVRA", .Prod = "ORQ_A", .Usts = 0x94});
        cfg.Chans(events, 0, 4, {.Csts = 0x94, .LimitNo = 2});
        auto serial = cfg.Unit(
            {.Node = 1, .Port = 1, .Unit = 1, .Manf = "IBM_SP", .Prod = "SP_DEV", .Usts = 0x54});
        cfg.Chans(serial, 0, 66, {.Csts = 0x54});
        cfg.Limit(1, 100, 200, 300, 400, 500);
        cfg.Limit(2, -1, 0, 50, 1000, 2000);
        cfg.GroupMember(0, {.Port = 0, .Unit = 3, .Chan = 2, .Member = 1});
        cfg.GroupMember(2, {.Port = 1, .Unit = 5, .Chan = 1, .Member = 6});
    }

    static uint32_t Low(uint32_t word) { return word & 0xFF; }
    static uint32_t ChanState(int unit, int c) {
        int32_t frag = 0, pos = 0;
        EXPECT_EQ(GetChanFragment(unit, c, &frag, &pos), 0);
        return StateOf(UnitTab[unit].Csts[frag][pos]);
    }
    static void ExpectNodesPorts(uint32_t state) {
        EXPECT_EQ(StateOf(NodeTab[0].Nsts), state);
        EXPECT_EQ(StateOf(NodeTab[0].Psts[0]), state);
        EXPECT_EQ(StateOf(NodeTab[0].Psts[1]), state);
        EXPECT_EQ(StateOf(NodeTab[1].Nsts), state);
        EXPECT_EQ(StateOf(NodeTab[1].Psts[1]), state);
        EXPECT_EQ(StateOf(NodeTab[1].Psts[0]), kStateOff) << "a port off the system stays off";
    }
    static void ExpectUnits(uint32_t state) {
        for (int unit : {kAnalog, kEventUnit, kSerialUnit}) {
            EXPECT_EQ(StateOf(UnitTab[unit].Usts), state) << unit;
            EXPECT_EQ(ChanState(unit, 0), state) << unit;
        }
    }

    ConfigWriter cfg;
};

TEST_F(SystemStateTest, UpLevelByLevelAndDownAgain) {
    cfg.Write();
    SystStatus = 0x1200;  // bits 8-15 are kept by every transition
    EXPECT_EQ(SetSystState(4), 0);
    EXPECT_EQ(SystStatus, 0x1204u);
    ExpectNodesPorts(kStateReady);
    ExpectUnits(kStateConfigured);

    // Only the channel start-up reads the group files; read here, the unit
    // start marks their members.
    ASSERT_EQ(ReadGroupFile(0), 0);
    ASSERT_EQ(ReadGroupFile(2), 0);
    EXPECT_EQ(SetSystState(8), 0);
    EXPECT_EQ(SystStatus, 0x1208u);
    ExpectUnits(kStateReady);
    EXPECT_EQ(Csts(0, 0, 3, 2) & kGroupBitsMask, 0x100u) << "group 0";
    EXPECT_EQ(Csts(0, 1, 5, 1) & kGroupBitsMask, 0x400u) << "group 2";

    // Desired 4 at level 8 only relabels; the next 8 finds nothing left to start.
    EXPECT_EQ(SetSystState(4), 0);
    EXPECT_EQ(Low(SystStatus), 4u);
    ExpectUnits(kStateReady);
    EXPECT_EQ(SetSystState(8), 0);
    EXPECT_EQ(Low(SystStatus), 8u);
    EXPECT_EQ(SetSystState(12), 0) << "12 without 0x40 starts no channels";
    EXPECT_EQ(Low(SystStatus), 8u);

    EXPECT_EQ(SetSystState(0), 0);
    EXPECT_EQ(SystStatus, 0x1200u);
    ExpectNodesPorts(kStateConfigured);
    ExpectUnits(kStateConfigured);
    EXPECT_EQ(Csts(0, 0, 3, 2) & kGroupBitsMask, 0u);
    EXPECT_EQ(SetSystState(0), 0);
    EXPECT_EQ(SystStatus, 0x1200u);
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

TEST_F(SystemStateTest, DesiredEightAtLevelZeroReloadsAndStartsEverything) {
    cfg.Write();
    NodeTab[2].Nsts = 8;  // gone after the reload
    EXPECT_EQ(SetSystState(8), 0);
    EXPECT_EQ(Low(SystStatus), 8u);
    EXPECT_EQ(NodeTab[2].Nsts, 0u);
    ExpectUnits(kStateReady);
}

// A value sent comes back from the device's side, converted and classed.
TEST_F(SystemStateTest, ValuesSentComeBackFromTheSimulator) {
    cfg.Write();
    ASSERT_EQ(SetSystState(8), 0);
    uint32_t raw = 0;
    EXPECT_EQ(SendDCSdata(0, 0, 0, 3, 1, 450), 0);
    EXPECT_EQ(WriteDCSdata(0, 0, 0, 3, 1, 7), 0);
    EXPECT_EQ(ReadDCSdata(0, 0, 0, 3, 1, &raw), 0);
    EXPECT_EQ(raw, 7u);
    EXPECT_EQ(TakeDCSdata(0, 0, 0, 3, 1, &raw), 0);
    EXPECT_EQ(raw, 450u);
    EXPECT_EQ(Csts(0, 0, 3, 1), 0x5Au) << "450 is at or beyond the high warning 400";
}

// Status words: the new status value in the high half, kept by the device.
TEST_F(SystemStateTest, StatusWordsComeBackFromTheSimulator) {
    cfg.Write();
    ASSERT_EQ(SetSystState(8), 0);
    uint32_t status = 0;
    EXPECT_EQ(SendDCSstate(0, 0, 0, 3, 1, 0x1234), 0);
    EXPECT_EQ(WriteDCSstate(0, 0, 0, 3, 1, 0x5A), 0);
    EXPECT_EQ(TakeDCSstate(0, 0, 0, 3, 1, &status), 0);
    EXPECT_EQ(status, 0x1234005Au);
    EXPECT_EQ(ReadDCSstate(0, 0, 0, 3, 1, &status), 0);
    EXPECT_EQ(status, 0x1234005Au);
    EXPECT_EQ(ReadDCSstate(0, 0, 0, 3, 99, &status), 0);
    EXPECT_EQ(status, 0x58u);
}

// Strings loop back through the serial device, up to and including the LF.
TEST_F(SystemStateTest, StringsLoopBackThroughTheSerialDevice) {
    cfg.Write();
    ASSERT_EQ(SetSystState(8), 0);
    char text[TAVRIN_TEXT_BUFFER_BYTES] = "\"AB\"\n";
    EXPECT_EQ(SendDCSstring_D(0, 1, 1, 1, text), 0);
    EXPECT_STREQ(SendString, "AB\n");
    std::memset(TakeString, 0, sizeof TakeString);
    EXPECT_EQ(TakeDCSstring_D(0, 1, 1, 1, text), 0);
    EXPECT_STREQ(text, "AB\n");
    // Strings need 1-byte channels: the simulator's serial code comes back in the text.
    EXPECT_EQ(SendDCSstring_D(0, 0, 0, 3, text), 0x2036001);
    EXPECT_STREQ(text, " SENDING STRING ERROR: 2036001h ");
    EXPECT_EQ(Csts(0, 0, 3, 0) & kClassMask, 3u);
}

// Events from the watch list: the "ORQ_A" unit has one on every call.
TEST_F(SystemStateTest, EventsComeFromTheWatchList) {
    cfg.Write();
    ASSERT_EQ(SetSystState(8), 0);
    uint32_t value = 0, status = 0;
    EXPECT_EQ(WaitDCSevent(100, 100, 100, 100, 100, &value, &status), 0);
    EXPECT_EQ(EventCount, 1u);
    EXPECT_EQ(status & 0xCC, 0x8Cu);
    EXPECT_EQ(value, static_cast<uint32_t>(UnitTab[kEventUnit].Fragm[0][0]));
    EXPECT_EQ(WaitDCSevent(100, 100, 100, 100, 100, &value, &status), 0);
    EXPECT_EQ(EventCount, 2u);
    EXPECT_EQ(value, static_cast<uint32_t>(UnitTab[kEventUnit].Fragm[0][1]));
}

TEST_F(SystemStateTest, FailuresEndThePassAtTheirLevel) {
    // Three-byte channels run out of fragments in the unit's channel walk.
    cfg.Units[0].ChanBytes = 3;
    cfg.Write();
    EXPECT_EQ(SetSystState(8), 0x18301);
    EXPECT_EQ(Low(SystStatus), 5u);
    EXPECT_EQ(StateOf(UnitTab[kAnalog].Usts), kStateReady) << "nothing is undone";
    EXPECT_EQ(StateOf(UnitTab[kEventUnit].Usts), kStateConfigured) << "the pass ended";

    // Any error recorded since load makes a close end at level 1.
    EXPECT_EQ(SetSystState(0), 0);
    EXPECT_EQ(Low(SystStatus), 1u);
    ExpectNodesPorts(kStateConfigured);
}

TEST_F(SystemStateTest, AConfigurationThatDoesNotLoadEndsAtLevelOne) {
    cfg.Write();
    std::remove("Cnf_Unit.txt");
    EXPECT_EQ(SetSystState(4), 0x12301);
    EXPECT_EQ(Low(SystStatus), 1u);
}

TEST_F(SystemStateTest, NodeWithoutBackEndStopsTheClose) {
    cfg.Nodes[1].Prod = "PC_PP";
    cfg.Write();
    EXPECT_EQ(SetSystState(8), 0);
    EXPECT_EQ(SetSystState(0), 0);  // simulated: the simulator closes every node
    HostTab.Simulate = 0;
    cfg.Host.Simulate = 0;
    cfg.Units.resize(2);  // the CAN units only
    cfg.Channels.resize(12);
    cfg.Write();
    UseBackEndLookup(&FakeLookup);
    for (int f = 1; f < kFamilyCount; ++f) gFamilyAbsent[f] = true;  // no driver built in
    EXPECT_EQ(SetSystState(4), 0) << "ports without a back end are made ready";
    EXPECT_EQ(SetSystState(0), 0x54a01);
    EXPECT_EQ(Low(SystStatus), 1u);
    EXPECT_EQ(StateOf(NodeTab[0].Nsts), kStateReady);
}

TEST_F(SystemStateTest, UnitsOfNodesOneAndTwoCarryTheirPortNumber) {
    cfg.Write();
    UseBackEndLookup(&FakeLookup);
    EXPECT_EQ(SetSystState(8), 0);
    EXPECT_EQ(Calls(),
              (Calls_{"Sim.InitNode(0,0,0)", "Sim.InitNode(0,0,1)", "Sim.InitNode(0,1,1)",
                      "Sim.InitUnit(0,0,0,3)", "Sim.InitUnit(0,0,1,5)", "Sim.InitUnit(0,1,1,1)"}));
    ClearCalls();
    EXPECT_EQ(SetSystState(0), 0);
    EXPECT_EQ(Calls(), (Calls_{"Sim.ClosUnit(0,0,0,3)", "Sim.ClosUnit(0,0,1,5)",
                               "Sim.ClosNode(0,0)", "Sim.ClosUnit(0,1,1,0)", "Sim.ClosNode(0,1)"}))
        << "node 1 is closed by the host close";
}

TEST_F(SystemStateTest, AForcedCloseClosesEverythingAndLeavesTheLevel) {
    cfg.Write();
    UseBackEndLookup(&FakeLookup);
    EXPECT_EQ(SetSystState(8), 0);
    ClearCalls();
    EXPECT_EQ(CloseSystForced(), 0);
    EXPECT_EQ(Low(SystStatus), 8u) << "the forced close leaves the level";
    ExpectNodesPorts(kStateConfigured);
    int node0Units = 0;
    for (const std::string& call : Calls()) node0Units += call.rfind("Sim.ClosUnit(0,0,", 0) == 0;
    EXPECT_EQ(node0Units, 32);
}

TEST_F(SystemStateTest, ChannelStartUpReadsGroupsAndTakesFirstReadings) {
    cfg.Write();
    ASSERT_EQ(SetSystState(8), 0);
    UseBackEndLookup(&FakeLookup);
    SetAction(BackEndFamily::Simulator, FTakeData,
              [](int32_t, int32_t, int32_t, int32_t u, int32_t c) {
                  if (u == 3) PutLe16(&UnitTab[kAnalog].Fragm[c / 4][2 * (c % 4)], 450);
              });
    const uint32_t scans = ScanCounter;
    EXPECT_EQ(SetSystState(12 | 0x40), 0);
    EXPECT_EQ(Low(SystStatus), 72u);
    EXPECT_EQ(ScanCounter, scans + 1);
    EXPECT_STREQ(ScanTimeText, "15d:10h:30m:45s:");
    // Periodic channels are taken; the KAVRA unit's event channels too, on a simulated host.
    Calls_ expected;
    for (int c = 0; c < 8; ++c)
        expected.push_back("Sim.TakeData(0,0,0,3," + std::to_string(c) + ")");
    for (int c = 0; c < 4; ++c)
        expected.push_back("Sim.TakeData(0,0,1,5," + std::to_string(c) + ")");
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(Csts(0, 0, 3, 7) & kClassMask, 2u) << "450 is beyond the high warning 400";
}

// Other makers' event channels are asked for an event.
TEST_F(SystemStateTest, OtherMakersEventChannelsAreAskedForAnEvent) {
    cfg.Write();
    ASSERT_EQ(SetSystState(8), 0);
    UseBackEndLookup(&FakeLookup);
    std::snprintf(UnitTab[kEventUnit].Manf, sizeof UnitTab[kEventUnit].Manf, "%s", "Wiener");
    EXPECT_EQ(StartSystChans(), 0);
    EXPECT_EQ(Calls().back(), "Sim.Event(0,0,1,5,3)");
}

// A group file that fails ends the start-up before anything else.
TEST_F(SystemStateTest, AFailingGroupFileEndsTheStartUpFirst) {
    cfg.Write();
    ASSERT_EQ(SetSystState(8), 0);
    UseBackEndLookup(&FakeLookup);
    std::remove("Group_m3.txt");
    ClearCalls();
    SystStatus = 8;
    EXPECT_EQ(SetSystState(12 | 0x40), 0x1f01);
    EXPECT_EQ(SystStatus, 8u);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(SystemStateTest, TheReplyOfAChannelStartUpCarriesItsTime) {
    cfg.Write();
    ASSERT_EQ(SetSystState(8), 0);
    PutFuncCode(RequMess, func::SystStat);
    PutTargetAddr(RequMess, MessAddr{0, 99, 99, 99, 99});
    PutDataWord(RequMess, 12 | 0x40);
    ASSERT_EQ(ExecRequMess(), 0);
    EXPECT_EQ(Low(SystStatus), 72u);
    const MessTimeRec t = GetMessTime(RespMess);
    EXPECT_EQ(t.Day, 15);
    EXPECT_EQ(t.Hour, 10);
    EXPECT_EQ(t.Minute, 30);
    EXPECT_EQ(t.Second, 45);
}

// A real host with the Trunvalex unit on port 0, brought up to level 8 by the
// recording CAN families, and port 0's interface opened as its back end opens it.
class RealHostStartUp : public SystemStateTest {
  protected:
    void SetUp() override {
        SystemStateTest::SetUp();
        cfg.Host.Simulate = 0;
        cfg.Units.resize(1);
        cfg.Channels.resize(8);
        cfg.Write();
        UseBackEndLookup(&FakeLookup);  // the CAN families record and succeed
        ASSERT_EQ(SetSystState(8), 0);
        ASSERT_EQ(OpenNInetIntfObj(0, 0, 0), 0);
        ClearCalls();
        bus0.ClearReceived();
    }
    EmulatedDevice bus0{0};
};

TEST_F(RealHostStartUp, SendsSyncOnItsReadyCanPorts) {
    // Port 0: SYNC, then the first readings. Port 1 is ready without a back end, so its
    // interface was never opened: its SYNC fails and ends the start-up.
    const int r = SetSystState(12 | 0x40);
    EXPECT_NE(r, 0);
    EXPECT_EQ(Low(SystStatus), 73u);
    EXPECT_EQ(GlobalObj[0], PortTab[0].Handle);
    EXPECT_TRUE(FramesAre(bus0.Received(), {DataFrame(0x080, {})}));
    EXPECT_EQ(Calls().size(), 8u);
    EXPECT_EQ(Calls().front(), "Trunvalex.TakeData(0,0,0,3,0)");
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u) << "a failed SYNC is returned unrecorded";
}

TEST_F(RealHostStartUp, WithoutTheStartUpSyncOptionNoFrameIsSent) {
    SystemFlags &= ~FlagVorqStart;
    EXPECT_EQ(SetSystState(12 | 0x40), 0);
    EXPECT_EQ(Low(SystStatus), 72u);
    EXPECT_TRUE(bus0.Received().empty());
}

}  // namespace
}  // namespace tavrin::test
