// The CAN I/O modules and the crate controller on a host that does not
// simulate: the whole road from SetGetByAddress_D through the device operations
// and their back ends to emulated devices on the virtual bus, and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "engine/model/address.h"
#include "engine/model/func_code.h"
#include "engine/model/tables.h"
#include "engine/requests/channel_scan.h"
#include "engine/requests/message.h"
#include "engine/requests/server_cycle.h"
#include "platform/clock/clock.h"
#include "platform/nican/virtual_bus.h"
#include "tests/support/can_frames.h"
#include "tests/support/canopen_node.h"
#include "tests/support/config_writer.h"
#include "tests/support/emulated_crate.h"
#include "tests/support/emulated_io_module.h"
#include "tests/support/export_request.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using nican::EntryPoint;
using test::EmulatedCrate;
using test::EmulatedIoModule;

using test::MessageOf;
using test::Reply;
using test::Request;
using test::SystStat;

constexpr int32_t NA = 100;  // a level the request does not address

// Node 0 "NatInstr". Port 0 ("CAN0"): unit 0 an analogue module (node id 5,
// two bytes a channel: inputs 0-7, outputs 8-15), unit 1 a digital module
// (node id 6, one byte a channel: inputs 0-2, outputs 8-10). Port 1 ("CAN1"):
// unit 2 a crate at address 0x21 (two bytes a channel: data channels 0-4 and
// 8-11, 4 the command channel). Readings are raw / 4 against limits 10, 20,
// 80, 90.
class CanUnitsTest : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Config().Write();
    }

    virtual test::ConfigWriter Config() const {
        test::ConfigWriter cfg;
        cfg.Node({.Node = 0});
        const test::ChanConfig reading = {.Csts = 0x44, .F = 4.0f, .Formula = 1, .LimitNo = 1};
        // An analogue module's first channel of each input fragment also marks
        // its output objects (write mode 0x30).
        test::ChanConfig marker = reading;
        marker.Csts = 0x74;
        auto a = cfg.Unit({.Unit = 0, .Prod = "XIO-A", .Iden = 5, .Usts = 0x54, .ChanBytes = 2});
        cfg.Chans(a, 0, 1, marker).Chans(a, 1, 3, reading).Chans(a, 4, 1, marker);
        cfg.Chans(a, 5, 3, reading).Chans(a, 8, 8, {.Csts = 0x34});
        auto d = cfg.Unit({.Unit = 1, .Prod = "XIO-D", .Iden = 6, .Usts = 0x54});
        cfg.Chans(d, 0, 3, reading).Chans(d, 8, 3, {.Csts = 0x14});
        auto c = cfg.Unit({.Port = 1,
                           .Unit = 2,
                           .Manf = "Wiener",
                           .Prod = "Crate",
                           .Iden = 0x21,
                           .Usts = 0x54,
                           .ChanBytes = 2});
        test::ChanConfig command = reading;
        command.Csts = 0x54;
        cfg.Chans(c, 0, 4, reading).Chans(c, 4, 1, command).Chans(c, 8, 4, reading);
        cfg.Limit(1, 10, 20, 50, 80, 90);
        return cfg;
    }

    static uint32_t& Csts(int32_t p, int32_t u, int32_t c) {
        int32_t node = 0, unit = 0, frag = 0, pos = 0;
        EXPECT_EQ(GetUnitIndex(0, 0, p, u, &node, &unit), 0);
        EXPECT_EQ(GetChanFragment(unit, c, &frag, &pos), 0);
        return UnitTab[unit].Csts[frag][pos];
    }
};

TEST_F(CanUnitsTest, ScanReadsEveryKindOfDevice) {
    EmulatedIoModule analogue(0, 5, EmulatedIoModule::Kind::Analogue);
    EmulatedIoModule digital(0, 6, EmulatedIoModule::Kind::Digital);
    EmulatedCrate crate(1, 0x21);
    const uint16_t analogueRaw[8] = {200, 340, 400, 60, 100, 320, 36, 4000};
    for (int k = 0; k < 8; ++k) analogue.SetInput(k, uint16_t(analogueRaw[k] << 4 | 0xA));
    const uint8_t digitalRaw[3] = {200, 80, 30};
    for (int k = 0; k < 3; ++k) digital.SetInput(k, digitalRaw[k]);
    crate.SetData(0, {200, 0, 0x68, 0x01, 40, 0, 0xE8, 0x03});  // 200, 360, 40, 1000
    crate.SetData(1, {240, 0, 0, 0, 0, 0, 0, 0});
    crate.SetData(2, {204, 0, 100, 0, 0, 0, 0xFF, 0xFF});  // 204, 100, 0, 65535

    ASSERT_EQ(SystStat(8).Error, 0);
    ASSERT_EQ(SystStatus & 0xFF, 8u);
    ASSERT_EQ(SystStat(76).Error, 0);
    ASSERT_EQ(Request(144, NA, NA, NA, NA, NA, 0).Error, 0);  // the dump the reads below come from

    struct Expected {
        int32_t p, u, c;
        uint32_t raw;
        uint32_t cls;  // 0 ok, 1 alarm, 2 warning
    };
    const Expected expected[] = {
        {0, 0, 0, 200, 0}, {0, 0, 1, 340, 2}, {0, 0, 2, 400, 1},  {0, 0, 3, 60, 2},
        {0, 0, 4, 100, 0}, {0, 0, 5, 320, 2}, {0, 0, 6, 36, 1},   {0, 0, 7, 4000, 1},
        {0, 1, 0, 200, 0}, {0, 1, 1, 80, 2},  {0, 1, 2, 30, 1},   {1, 2, 0, 200, 0},
        {1, 2, 1, 360, 1}, {1, 2, 2, 40, 1},  {1, 2, 3, 1000, 1}, {1, 2, 4, 240, 0},
        {1, 2, 8, 204, 0}, {1, 2, 9, 100, 0}, {1, 2, 10, 0, 1},   {1, 2, 11, 65535, 1},
    };
    for (const Expected& e : expected) {
        Reply r = Request(164, 0, 0, e.p, e.u, e.c, 0);
        EXPECT_EQ(r.Error, 0) << e.p << e.u << e.c;
        EXPECT_FLOAT_EQ(r.Value, e.raw / 4.0f) << e.p << " " << e.u << " " << e.c;
        EXPECT_EQ(r.Status & kClassMask, e.cls) << e.p << " " << e.u << " " << e.c;
    }
    // The cycle began with a SYNC frame on each port.
    for (int bus : {0, 1}) {
        auto frames = test::DriverFrames(bus);
        auto sync = std::find_if(frames.begin(), frames.end(), [](const nican::CanFrame& f) {
            return test::FrameIs(f, test::DataFrame(0x080, {}));
        });
        EXPECT_NE(sync, frames.end()) << bus;
    }
}

// The same system with a CANopen node of the VORQ kind as unit 3 of port 0
// (node id 7, channels 0-3 scanned), which sends one channel a SYNC, rotating
// over all 64, and the devices of all four units on the bus.
class CanUnitsWithNodeTest : public CanUnitsTest {
  protected:
    test::ConfigWriter Config() const override {
        test::ConfigWriter cfg = CanUnitsTest::Config();
        auto v = cfg.Unit({.Unit = 3,
                           .Manf = "KAVRA",
                           .Prod = "VORQ",
                           .Iden = 7,
                           .Usts = 0x54,
                           .ChanBytes = 2,
                           .FullScale = 5000});
        cfg.Chans(v, 0, 1, {.Csts = 0x54}).Chans(v, 1, 3, {.Csts = 0x44});
        cfg.Chans(v, 64, 2, {.Csts = 0x54});
        return cfg;
    }

    // The frames the driver sent since the journal was last cleared, on any bus.
    static std::vector<nican::CanFrame> FramesSent() {
        std::vector<nican::CanFrame> sent;
        for (const nican::FrameRecord& f : nican::Frames()) {
            if (f.Source == nican::FrameSource::Driver) sent.push_back(f.Frame);
        }
        return sent;
    }

    EmulatedIoModule analogue_{0, 5, EmulatedIoModule::Kind::Analogue};
    EmulatedIoModule digital_{0, 6, EmulatedIoModule::Kind::Digital};
    test::EmulatedCanopenNode node_{0, 7};
    EmulatedCrate crate_{1, 0x21};
};

// Every ncWrite the back ends make goes through the CAN layer's count: over
// requests that send NMT, SDO, remote requests, object writes and the crate's
// status requests, the count moves by the journal's writes exactly (the scan's
// steps are checked so below).
TEST_F(CanUnitsWithNodeTest, TheCanLayerCountsEveryWrite) {
    struct Step {
        const char* Name;
        int32_t Code, n, p, u, c, Data;
    };
    const Step steps[] = {
        {"bring-up: NMT, SDO, remote requests", 128, 99, 99, 99, 99, 8},
        {"a Trunvalex output: an object write", 52, 0, 0, 0, 9, 0x123},
        {"the crate's command: an object write", 36, 0, 1, 2, 4, 0x10000},
        {"a crate status: a status request frame", 40, 0, 1, 2, 9, 0},
        {"a VORQ digital port: a remote request", 56, 0, 0, 3, 64, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        nican::ClearJournal();
        const uint64_t before = NIcanWritesMade;
        Request(s.Code, 0, s.n, s.p, s.u, s.c, s.Data);
        const size_t writes = test::CallsOf(nican::EntryPoint::Write).size();
        EXPECT_GT(writes, 0u);
        EXPECT_EQ(NIcanWritesMade - before, writes);
    }
}

// Whole scan cycles, server cycle by server cycle as the client's wait runs
// them: the CAN layer counts every write, and no cycle during which a frame
// went out counts as idle. After an idle one the test moves the clock on by
// the millisecond the client's wait would give away.
TEST_F(CanUnitsWithNodeTest, NoStepThatSentAFrameCountsAsIdle) {
    ASSERT_EQ(SystStat(8).Error, 0);
    ASSERT_EQ(SystStatus & 0xFF, 8u);

    std::set<uint32_t> identifiersSent;  // of frames sent during scan steps
    int idleCycles = 0, cyclesWithFrames = 0;
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        PutTargetAddr(RequMess, MessAddr{0, 99, 99, 99, 99});
        PutFuncCode(RequMess, func::SystStat);
        PutDataWord(RequMess, kSystStateScan);
        uint32_t requestDone = 0, eventDone = 0, scanDone = 0, scriptDone = 0;
        int cycles = 0;
        for (; scanDone == 0 && cycles < 200000; ++cycles) {
            nican::ClearJournal();
            const uint64_t writesBefore = NIcanWritesMade;
            ASSERT_EQ(ServerCycle(kCycleRequest | kCycleScanStart, &requestDone, &eventDone,
                                  &scanDone, &scriptDone),
                      0)
                << cycles;
            const std::vector<nican::CanFrame> sent = FramesSent();
            ASSERT_EQ(NIcanWritesMade - writesBefore,
                      test::CallsOf(nican::EntryPoint::Write).size())
                << cycles;
            if (!sent.empty()) {
                ++cyclesWithFrames;
                EXPECT_FALSE(ScanStepOnlyWaited()) << cycles;
                EXPECT_FALSE(ServerCycleIdle()) << cycles;
                for (const nican::CanFrame& f : sent) identifiersSent.insert(f.Identifier);
            }
            if (ServerCycleIdle()) {
                ++idleCycles;
                platform::AdvanceManualClock(1);
            }
        }
        ASSERT_NE(scanDone, 0u) << "the scan cycle did not end";
        EXPECT_EQ(GetFuncCode(RespMess), func::ReadAll);  // the scan-end notice
    }
    // The steps sent SYNC frames and the modules' and the crate's remote
    // requests; the VORQ reads (the node's last frame) sent nothing.
    EXPECT_EQ(identifiersSent,
              (std::set<uint32_t>{0x080, 0x185, 0x285, 0x186, 0x121, 0x1A1, 0x221}));
    EXPECT_GT(cyclesWithFrames, 0);
    EXPECT_GT(idleCycles, 5000) << "the SYNC repeat's 5 s were not waited for";
}

TEST_F(CanUnitsTest, FailuresReachTheCallerWithTheirTexts) {
    EmulatedCrate crate(1, 0x21);
    ASSERT_EQ(SystStat(4).Error, 0);  // nodes up, units configured
    ASSERT_EQ(Request(24, 0, 0, 1, 2, NA, 0).Error, 0);

    // No device on port 0 yet: the analogue module's NMT start is never acknowledged.
    Reply r = Request(24, 0, 0, 0, 0, NA, 0);
    EXPECT_EQ(r.Error, 0x11a555);
    EXPECT_EQ(MessageOf(r.Error), "CanNmtServSelect() falure CAN_communication:_acknowl!");
    EXPECT_EQ(StateOf(UnitTab[0].Usts), kStateConfigured);

    EmulatedIoModule digital(0, 6, EmulatedIoModule::Kind::Digital);
    ASSERT_EQ(Request(24, 0, 0, 0, 1, NA, 0).Error, 0);

    // A silent crate: the read finds old data; the channel is marked as a fault.
    crate.SetFault(test::AnswerFault::Silent, 1);
    r = Request(56, 0, 0, 1, 2, 0, 0);
    EXPECT_EQ(r.Error, 0x13a045);
    EXPECT_EQ(MessageOf(r.Error), "Unit Read procedure       Data_just_read_were_old...!");
    EXPECT_EQ(Csts(1, 2, 0) & kClassMask, kClassFault);

    // An output write that times out.
    nican::InjectFault(test::FaultOn(EntryPoint::Write, 0x80000001, "CAN0::STD518"));
    r = Request(52, 0, 0, 0, 1, 8, 0x5A);
    EXPECT_EQ(r.Error, 0x136005);
    EXPECT_EQ(MessageOf(r.Error), "Unit Write procedure      Function_Timeout..........!");
    EXPECT_EQ(digital.Output(0), -1);
    EXPECT_EQ(Request(52, 0, 0, 0, 1, 8, 0x5A).Error, 0);
    EXPECT_EQ(digital.Output(0), 0x5A);
}

TEST_F(CanUnitsTest, ClosNodeClosesEachUnitThenThePortsAndTheSystemRestarts) {
    EmulatedIoModule analogue(0, 5, EmulatedIoModule::Kind::Analogue);
    EmulatedIoModule digital(0, 6, EmulatedIoModule::Kind::Digital);
    EmulatedCrate crate(1, 0x21);
    ASSERT_EQ(SystStat(8).Error, 0);
    EXPECT_EQ(test::ObjectsLeftOpen().size(), 2u + 4 + 2 + 11);
    const size_t before = test::CallsOf(EntryPoint::CloseObject).size();

    EXPECT_EQ(Request(84, 0, 0, NA, NA, NA, 0).Error, 0);
    std::vector<std::string> closed;
    auto closes = test::CallsOf(EntryPoint::CloseObject);
    for (size_t i = before; i < closes.size(); ++i) closed.push_back(closes[i].Name);
    auto names = [](const char* port, std::vector<int> ids) {
        std::vector<std::string> out;
        for (int id : ids) out.push_back(std::string(port) + "::STD" + std::to_string(id));
        return out;
    };
    std::vector<std::string> order = names("CAN0", {389, 645, 517, 773, 390, 518});
    for (const auto& name :
         names("CAN1", {417, 673, 545, 801, 33, 161, 289, 929, 1057, 1185, 1441})) {
        order.push_back(name);
    }
    order.push_back("CAN0");
    order.push_back("CAN1");
    EXPECT_EQ(closed, order);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());

    EXPECT_EQ(StateOf(NodeTab[0].Nsts), kStateConfigured);
    EXPECT_EQ(StateOf(NodeTab[0].Psts[0]), kStateConfigured);
    EXPECT_EQ(StateOf(NodeTab[0].Psts[1]), kStateConfigured);
    EXPECT_EQ(PortTab[0].Open, 0);
    EXPECT_EQ(PortTab[1].Open, 0);
    for (int32_t u : {0, 1, 18}) EXPECT_EQ(StateOf(UnitTab[u].Usts), kStateConfigured) << u;
    EXPECT_EQ(Csts(0, 0, 0), 0x74u);
    EXPECT_EQ(Csts(1, 2, 4), 0x54u);

    // Down and up again: every object opens afresh, none is opened twice, and
    // the system's close leaves none open.
    ASSERT_EQ(SystStat(0).Error, 0);
    ASSERT_EQ(SystStat(8).Error, 0);
    EXPECT_EQ(test::ObjectsLeftOpen().size(), 2u + 4 + 2 + 11);
    EXPECT_EQ(analogue.State(), EmulatedIoModule::NmtState::Operational);
    ASSERT_EQ(SystStat(0).Error, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);
}

}  // namespace
}  // namespace tavrin
