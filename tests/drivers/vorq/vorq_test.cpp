#include "drivers/vorq/vorq.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "engine/errors/error_record.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/string_event_ops.h"
#include "tests/drivers/vorq/vorq_fixture.h"

namespace tavrin {
namespace {

using nican::EntryPoint;
using test::CallsOf;
using test::DataFrame;
using test::DriverFrames;
using test::FaultOn;
using test::FramesAre;
using test::kBus;
using test::kVorqNode;
using test::kVorqUnit;
using test::MessageOf;
using test::RemoteFrame;
using test::Request;
using test::SystStat;
using Node = test::CanopenIoNode;

using VorqTest = test::VorqTest;

std::vector<std::string> ConfiguredNames() {
    std::vector<std::string> names;
    for (const auto& call : CallsOf(EntryPoint::Config)) names.push_back(call.Name);
    return names;
}

// The set-up frames of a node started with the given rate and input-range codes.
std::vector<nican::CanFrame> StartUpFrames(uint8_t rate, uint8_t range) {
    return {
        DataFrame(0x000, {0x82, kVorqNode}),
        DataFrame(0x605, {0x2F, 0x01, 0x18, 0x02, 0x01, 0x00, 0, 0}),
        DataFrame(0x605, {0x2B, 0x01, 0x18, 0x05, 0x00, 0x00, 0, 0}),
        DataFrame(0x605, {0x2F, 0x00, 0x21, 0x01, 0x40, 0x00, 0, 0}),
        DataFrame(0x605, {0x2F, 0x00, 0x21, 0x02, rate, 0x00, 0, 0}),
        DataFrame(0x605, {0x2F, 0x00, 0x21, 0x03, range, 0x00, 0, 0}),
        DataFrame(0x605, {0x2F, 0x00, 0x21, 0x04, 0x01, 0x00, 0, 0}),
        DataFrame(0x000, {0x01, kVorqNode}),
    };
}

TEST_F(VorqTest, UnitStartResetsConfiguresAndStartsTheNodeWithItsPauses) {
    ASSERT_EQ(InitDCSnode(0, 0, 0), 0);
    EXPECT_EQ(PortTab[0].Open, 1);
    nican::ClearJournal();
    test::FrameClock clock(kBus);
    const int64_t start = platform::MonotonicMs();

    ASSERT_EQ(InitDCSunit(0, 0, 0, kVorqUnit), 0);
    EXPECT_TRUE(FramesAre(DriverFrames(kBus), StartUpFrames(2, 4)));  // TimeoutSec 5, 5000
    std::vector<int64_t> at;
    for (int64_t t : clock.Times) at.push_back(t - start);
    EXPECT_EQ(at, (std::vector<int64_t>{0, 1000, 1500, 2000, 2500, 3000, 3500, 4000}));
    EXPECT_EQ(platform::MonotonicMs() - start, 5000);

    // The objects are opened between the reset and the first SDO: identifiers
    // 0x180, 0x200, 0x300, 0x280 and 0x580 of node 5.
    EXPECT_EQ(ConfiguredNames(),
              (std::vector<std::string>{"CAN0::STD389", "CAN0::STD517", "CAN0::STD773",
                                        "CAN0::STD645", "CAN0::STD1413"}));
    EXPECT_LT(CallsOf(EntryPoint::Config).back().Sequence,
              nican::Frames().at(2).Sequence);  // after the reset and its boot-up
    EXPECT_EQ(node_->State(), Node::NmtState::Operational);
    EXPECT_EQ(node_->BootCount(), 1);
    EXPECT_EQ(node_->ObjectValue(0x1801, 2), 1u);
    EXPECT_EQ(node_->ObjectValue(0x2100, 2), 2u);
    EXPECT_EQ(node_->ObjectValue(0x2100, 3), 4u);
    EXPECT_EQ(StateOf(Unit().Usts), kStateReady);
}

TEST_F(VorqTest, RateCodeFromTheHostsTimeoutAndRangeCodeFromTheUnitsFullScale) {
    ASSERT_EQ(VorqInitNode(0, 0, 0), 0);
    struct Case {
        int32_t timeoutSec, fullScale;
        uint8_t rate, range;
    };
    const Case cases[] = {{2, 25, 4, 2},    {3, 55, 2, 1},    {5, 100, 2, 0},  {6, 1000, 1, 3},
                          {11, 2500, 1, 5}, {12, 5000, 0, 4}, {40, 300, 0, 4}, {-1, 0, 4, 4}};
    for (const Case& c : cases) {
        HostTab.TimeoutSec = c.timeoutSec;
        Unit().FullScale = c.fullScale;
        nican::ClearJournal();
        ASSERT_EQ(VorqInitUnit(0, 0, 0, kVorqUnit), 0);  // the unit stays in state 4
        EXPECT_TRUE(FramesAre(DriverFrames(kBus), StartUpFrames(c.rate, c.range)))
            << "TimeoutSec " << c.timeoutSec << ", FullScale " << c.fullScale;
    }
}

TEST_F(VorqTest, UnitStartWithoutBusTrafficStillClearsTheImage) {
    ASSERT_EQ(VorqInitNode(0, 0, 0), 0);
    struct Case {
        const char* what;
        const char* prod;
        uint32_t usts;
        uint32_t flags;
        int32_t simulate;
    };
    const Case cases[] = {
        {"companion vorqI", "vorqI", 0x54, 0x11591, 0},
        {"companion vorqO", "vorqO", 0x54, 0x11591, 0},
        {"unit ready already", "VORQ", 0x58, 0x11591, 0},
        {"set-up bit 0x400 clear", "VORQ", 0x54, 0x11591 & ~0x400u, 0},
        {"simulated host", "VORQ", 0x54, 0x11591, 1},
    };
    for (const Case& c : cases) {
        std::strcpy(Unit().Prod, c.prod);
        Unit().Usts = c.usts;
        SystemFlags = c.flags;
        HostTab.Simulate = c.simulate;
        std::memset(Unit().Fragm, 0xEE, sizeof Unit().Fragm);
        nican::ClearJournal();
        EXPECT_EQ(VorqInitUnit(0, 0, 0, kVorqUnit), 0) << c.what;
        EXPECT_TRUE(nican::Calls().empty()) << c.what;
        EXPECT_TRUE(nican::Frames().empty()) << c.what;
        // Channels 0-65 at two bytes in eight: fragments 0-15 whole, 16 bytes 0-3.
        for (int f = 0; f < kFragCount; ++f) {
            for (int b = 0; b < kFragPositions; ++b) {
                const bool cleared = f < 16 || (f == 16 && b < 4);
                EXPECT_EQ(Unit().Fragm[f][b], cleared ? 0x00 : 0xEE)
                    << c.what << ": fragment " << f << " byte " << b;
            }
        }
    }
    // A companion unit is stopped without anything closed or sent either.
    std::strcpy(Unit().Prod, "vorqI");
    HostTab.Simulate = 0;
    nican::ClearJournal();
    EXPECT_EQ(VorqClosUnit(0, 0, 0, kVorqUnit), 0);
    EXPECT_TRUE(nican::Calls().empty());
}

// Each failing start-up step: its code, recorded by the unit start, its texts,
// and the earlier steps' work left in place.
TEST_F(VorqTest, StartUpFailuresGiveTheStepsCodesAndTexts) {
    ASSERT_EQ(InitDCSnode(0, 0, 0), 0);
    struct Case {
        const char* what;
        int framesBefore;  // driver frames that pass before the writes fail (-1: none fail)
        uint32_t status;
        int failingWrites;
        bool noNode;         // nothing on the bus acknowledges
        uint32_t chan0Csts;  // the channel status word the object set tests
        uint32_t code;
        const char* text;
        int framesSent;
        bool sdoObjectOpen;
    };
    const Case cases[] = {
        {"no node on the bus", -1, 0, 0, true, 0x54, 0x41a555,
         "CanNmtService() falure    CAN_communication:_acknowl!", 5, false},
        {"objects: channel 0 not written", -1, 0, 0, false, 0x44, 0x41a079,
         "OpenNIcanObject() failure Csts[]_is_not_10,_20_or_30h", 1, false},
        {"SDO of 0x1801 sub 2", 1, 0x80000001, 1, false, 0x54, 0x41a305,
         "CanSdoService() falure    Function_Timeout..........!", 1, true},
        {"SDO of 0x2100 sub 2, driver status 17", 4, 0x80000002, 1, false, 0x54, 0x41a615,
         "CanBoxWrite()   falure    Invalid_Obj_name_syntax...!", 4, true},
        // The base's own status bits merge with the index: 0x0d | 0x04 reads as 13.
        {"SDO of 0x2100 sub 4", 6, 0x80000001, 1, false, 0x54, 0x41a60d,
         "CanBoxWrite()   falure    Unknown_Timeout...........!", 6, true},
        {"NMT start, five tries", 7, 0x80000001, 5, false, 0x54, 0x41a505,
         "CanNmtService() falure    Function_Timeout..........!", 7, true},
    };
    for (const Case& c : cases) {
        Unit().Usts = 0x54;
        Unit().Csts[0][0] = c.chan0Csts;
        ASSERT_EQ(NIcanObjClose(kVorqUnit), 0);  // what the case before left open
        if (c.noNode) node_.reset();
        std::optional<test::FailWritesAfter> failing;
        if (c.framesBefore >= 0) failing.emplace(kBus, c.framesBefore, c.status, c.failingWrites);
        nican::ClearJournal();
        nican::ClearFaults();

        EXPECT_EQ(static_cast<uint32_t>(InitDCSunit(0, 0, 0, kVorqUnit)), c.code) << c.what;
        EXPECT_EQ(ErrorRecord.LastErrorCode, c.code) << c.what;
        EXPECT_EQ(MessageOf(c.code), c.text) << c.what;
        EXPECT_EQ(StateOf(Unit().Usts), kStateConfigured) << c.what;
        int acknowledged = 0;
        for (const auto& f : nican::Frames()) {
            if (f.Source == nican::FrameSource::Driver && f.Acknowledged) ++acknowledged;
        }
        EXPECT_EQ(acknowledged, c.noNode ? 0 : c.framesSent) << c.what;
        // Objects opened before a failing SDO or NMT step stay open.
        EXPECT_EQ(Object(0x580) != 0, c.sdoObjectOpen) << c.what;
        if (c.noNode) node_.emplace(kBus, kVorqNode);
    }
    // The header line of the last one.
    char header[TAVRIN_TEXT_BUFFER_BYTES] = {};
    GetErrorStrings_D(0x41a505, 3, 1, header);
    EXPECT_STREQ(header, " ERROR  3: 41a505h; Hs=0,Nd=0,Pr=0,Un= 2,Ch=99  InitDCSunit : ");
}

TEST_F(VorqTest, NmtToAMissingNodeIsTriedFiveTimes20MsApart) {
    ASSERT_EQ(VorqInitNode(0, 0, 0), 0);
    node_.reset();
    const int64_t start = platform::MonotonicMs();
    EXPECT_EQ(VorqInitUnit(0, 0, 0, kVorqUnit), 0x41a555);
    EXPECT_EQ(DriverFrames(kBus).size(), 5u);
    EXPECT_EQ(platform::MonotonicMs() - start, 5 * 20);
}

TEST_F(VorqTest, DigitalPortsAreWrittenThroughTheirReceivePdos) {
    BringUp();
    EXPECT_EQ(SendDCSdata(0, 0, 0, kVorqUnit, 64, 0xCDAB), 0);
    EXPECT_EQ(SendDCSdata(0, 0, 0, kVorqUnit, 65, 0x1234), 0);
    EXPECT_TRUE(
        FramesAre(DriverFrames(kBus), {DataFrame(0x205, {0xAB, 0xCD, 0, 0, 0, 0, 0, 0}),
                                       DataFrame(0x305, {0x01, 0x34, 0x02, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(node_->Output(0), (std::array<uint8_t, 8>{0xAB, 0xCD, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(node_->Output(1), (std::array<uint8_t, 8>{0x01, 0x34, 0x02, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(NIcanLastOp, "ncWrite Oper_300 ");
    EXPECT_EQ(NIcanLastStatus, 0u);

    // Only the two digital channels are written, and an analogue one sends nothing.
    nican::ClearJournal();
    EXPECT_EQ(VorqSendData(0, 0, 0, kVorqUnit, 10), 0x34001);
    EXPECT_EQ(VorqSendData(0, 0, 0, kVorqUnit, 66), 0x34001);
    EXPECT_EQ(VorqSendData(0, 0, 2, kVorqUnit, 64), 0x34101);  // no such port
    EXPECT_TRUE(nican::Frames().empty());

    // A failing object write: its index in the code, the channel at class 3.
    nican::InjectFault(FaultOn(EntryPoint::Write, 0x80000001, Object(0x200)));
    const uint32_t code = static_cast<uint32_t>(SendDCSdata(0, 0, 0, kVorqUnit, 64, 7));
    EXPECT_EQ(code, 0x436005u);
    EXPECT_EQ(MessageOf(code), "Unit Write procedure      Function_Timeout..........!");
    EXPECT_EQ(NIcanLastStatus, 0x80000001u);
    EXPECT_STREQ(NIcanLastOp, "ncWrite Oper_200 ");
    EXPECT_EQ(Unit().Csts[16][0] & kClassMask, kClassFault);
}

TEST_F(VorqTest, DigitalInputsAreFetchedByRemoteRequest) {
    BringUp();
    node_->SetDigitalInputs(0x12, 0x34);
    const uint8_t before[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    std::memcpy(Unit().Fragm[16], before, 8);

    uint32_t raw = 0;
    EXPECT_EQ(TakeDCSdata(0, 0, 0, kVorqUnit, 65, &raw), 0);
    EXPECT_TRUE(FramesAre(DriverFrames(kBus), {RemoteFrame(0x185, 8)}));
    // Frame byte 1 goes to the first byte of channel 65's value (fragment 16 byte 2).
    const uint8_t after65[8] = {0xA0, 0xA1, 0x34, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    EXPECT_EQ(std::memcmp(Unit().Fragm[16], after65, 8), 0);
    EXPECT_EQ(raw, 0xA334u);
    EXPECT_EQ(VorqTakeData(0, 0, 0, kVorqUnit, 64), 0);
    EXPECT_EQ(Unit().Fragm[16][0], 0x12);
    EXPECT_EQ(Unit().Fragm[16][1], 0xA1);
    const auto waits = CallsOf(EntryPoint::WaitForState);
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.back().TimeoutMs, 100u);  // the host's ReadTimeout
}

// Every way a digital read fails gives the one code of driver status 5.
TEST_F(VorqTest, DigitalReadFailuresAllGive43a005) {
    BringUp();
    struct Case {
        const char* what;
        void (*arrange)(test::EmulatedCanopenNode& node);
    };
    const Case cases[] = {
        {"silent node", [](test::EmulatedCanopenNode& n) { n.SetSilent(true); }},
        {"stale data", [](test::EmulatedCanopenNode& n) { n.SetStaleData(true); }},
        {"remote request refused",
         [](test::EmulatedCanopenNode&) {
             nican::InjectFault(FaultOn(EntryPoint::Write, 0x80000004));
         }},
        {"read fails",
         [](test::EmulatedCanopenNode&) {
             nican::InjectFault(FaultOn(EntryPoint::Read, 0x80000002, Object(0x180)));
         }},
    };
    for (const Case& c : cases) {
        // A good read first, so that the object holds a frame already.
        node_->SetSilent(false);
        node_->SetStaleData(false);
        uint32_t raw = 0;
        ASSERT_EQ(TakeDCSdata(0, 0, 0, kVorqUnit, 64, &raw), 0) << c.what;
        c.arrange(*node_);
        const uint32_t code = static_cast<uint32_t>(TakeDCSdata(0, 0, 0, kVorqUnit, 64, &raw));
        EXPECT_EQ(code, 0x43a005u) << c.what;
        EXPECT_EQ(ErrorRecord.LastErrorCode, 0x43a005u) << c.what;
        EXPECT_EQ(MessageOf(code), "Unit Read procedure       Function_Timeout..........!");
        EXPECT_EQ(Unit().Csts[16][0] & kClassMask, kClassFault) << c.what;
        nican::ClearFaults();
    }
}

TEST_F(VorqTest, AnalogueReadStoresTheChannelTheFrameNames) {
    BringUp();
    node_->SetReading(5, 0x0210);
    for (int i = 0; i < 6; ++i) Sync();  // the sixth SYNC's answer carries channel 5
    EXPECT_EQ(node_->AnalogueFramesSent(), 6);
    Unit().Csts[1][1] |= kClassFault;  // ready (0x48) and not measured

    // Whatever channel is asked for, the frame's channel 5 is stored: bytes 2
    // and 3 of fragment 1, its class bits cleared, and -6 answered.
    EXPECT_EQ(VorqTakeData(0, 0, 0, kVorqUnit, 20), -6);
    EXPECT_EQ(Unit().Fragm[1][2], 0x10);
    EXPECT_EQ(Unit().Fragm[1][3], 0x02);
    EXPECT_EQ(Unit().Csts[1][1], 0x48u);
    // The same frame read again (the old-data warning) is stored again, and the
    // channel asked for gets -(c + 1) too.
    Unit().Fragm[1][2] = Unit().Fragm[1][3] = 0;
    EXPECT_EQ(VorqTakeData(0, 0, 0, kVorqUnit, 5), -6);
    EXPECT_EQ(Unit().Fragm[1][2], 0x10);
    EXPECT_EQ(CallsOf(EntryPoint::Read).back().Status, nican::kStatusOldData);
    // No remote request and no wait: one read.
    EXPECT_EQ(DriverFrames(kBus).size(), 6u);
    EXPECT_TRUE(CallsOf(EntryPoint::WaitForState).empty());

    // Through the operation: channel 5's value, converted and classed.
    uint32_t raw = 0;
    Sync();  // channel 6, reading 0
    node_->SetReading(7, 40000);
    Sync();
    EXPECT_EQ(TakeDCSdata(0, 0, 0, kVorqUnit, 3, &raw), -8);
    EXPECT_EQ(raw, 40000u);
    EXPECT_EQ(Unit().Csts[1][3], 0x48u);  // 40000 lies between the warning limits: class 0
    node_->SetStaleData(true);
    Sync();
    EXPECT_EQ(TakeDCSdata(0, 0, 0, kVorqUnit, 3, &raw), -8);  // stale: channel 7 again
}

// Frames whose channel has no place in the image, and the statuses of the read.
TEST_F(VorqTest, AnalogueFramesAndStatusesOutsideTheNormal) {
    BringUp();
    node_->SetSilent(true);
    uint8_t channel = 0;
    class SyncAnswer : public test::EmulatedDevice {
      public:
        SyncAnswer(int bus, const uint8_t& channel) : EmulatedDevice(bus), channel_(channel) {}

      protected:
        void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& out) override {
            if (frame.Identifier == 0x080)
                out.push_back(test::DataFrame(0x285, {channel_, 0, 0x11, 0x22}));
        }

      private:
        const uint8_t& channel_;
    } device(kBus, channel);

    struct Case {
        uint8_t chanBytes, fragBytes, channel;
        int result;      // -(c + 1), or the code
        int frag, byte;  // where the value lands
    };
    const Case cases[] = {
        {2, 8, 65, -66, 16, 2},       {2, 8, 66, 0x446001, -1, 0},
        {2, 8, 255, 0x446001, -1, 0}, {2, 1, 0, 0x446001, -1, 0},   // no channel a fragment
        {1, 1, 17, -18, 17, 0},       {1, 1, 18, 0x446001, -1, 0},  // fragment 18
        {1, 8, 63, -64, 7, 7},
    };
    for (const Case& c : cases) {
        Unit().ChanBytes = c.chanBytes;
        Unit().FragBytes = c.fragBytes;
        channel = c.channel;
        std::memset(Unit().Fragm, 0xEE, sizeof Unit().Fragm);
        Sync();
        EXPECT_EQ(VorqTakeData(0, 0, 0, kVorqUnit, 1), c.result) << int(c.channel);
        for (int f = 0; f < kFragCount; ++f) {
            for (int b = 0; b < kFragPositions; ++b) {
                uint8_t want = 0xEE;
                if (f == c.frag && b == c.byte) want = 0x11;
                if (f == c.frag && b == c.byte + 1 && c.chanBytes == 2) want = 0x22;
                EXPECT_EQ(Unit().Fragm[f][b], want) << int(c.channel) << ": " << f << "/" << b;
            }
        }
    }

    // Statuses: code 5 with qualifier 0 counts as success and the old-data code 9
    // is taken whatever its sign, but the injected read fills no record, which
    // has thus never held a frame (time stamp 0): old data, nothing stored. The
    // rest fail with their index.
    Unit().ChanBytes = 2;
    Unit().FragBytes = 8;
    struct StatusCase {
        uint32_t status;
        int result;
        const char* text;
    };
    const StatusCase statuses[] = {
        {0x80000005, 0x446045, "Unit Event procedure      Data_just_read_were_old...!"},
        {0x00000005, 0x446045, "Unit Event procedure      Data_just_read_were_old...!"},
        {0x80000009, 0x446045, "Unit Event procedure      Data_just_read_were_old...!"},
        {0x80000001, 0x446005, "Unit Event procedure      Function_Timeout..........!"},
        {0x80000002, 0x446011, "Unit Event procedure      NC_Driver_error...........!"},
        {0x00000001, 0x446007, ""},  // a warning index: kind 3, which has no text
    };
    for (const StatusCase& s : statuses) {
        Unit().Fragm[0][0] = Unit().Fragm[0][1] = 0xEE;
        Unit().Csts[0][0] = 0x57;
        nican::InjectFault(FaultOn(EntryPoint::Read, s.status, Object(0x280)));
        const int r = VorqTakeData(0, 0, 0, kVorqUnit, 9);
        EXPECT_EQ(r, s.result) << std::hex << s.status;
        const bool stored = r < 0;
        EXPECT_EQ(Unit().Fragm[0][0], stored ? 0x00 : 0xEE) << std::hex << s.status;
        EXPECT_EQ(Unit().Csts[0][0], stored ? 0x54u : 0x57u) << std::hex << s.status;
        if (r > 0) {
            EXPECT_EQ(MessageOf(static_cast<uint32_t>(r)), s.text);
        }
    }
}

TEST_F(VorqTest, EventAnswersOne) {
    BringUp();
    uint32_t value = 7, status = 7;
    EXPECT_EQ(WaitDCSevent(0, 0, 0, kVorqUnit, 63, &value, &status), 1);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(VorqTest, UnitCloseClosesItsObjectsAndResetsTheNode) {
    BringUp();
    const uint32_t objects[] = {Object(0x180), Object(0x280), Object(0x200), Object(0x300),
                                Object(0x580)};
    EXPECT_EQ(CloseDCSunit(0, 0, 0, kVorqUnit), 0);
    EXPECT_TRUE(FramesAre(DriverFrames(kBus), {DataFrame(0x000, {0x82, kVorqNode})}));
    std::vector<uint32_t> closed;
    for (const auto& call : CallsOf(EntryPoint::CloseObject)) closed.push_back(call.Handle);
    EXPECT_EQ(closed, std::vector<uint32_t>(std::begin(objects), std::end(objects)));
    EXPECT_EQ(node_->State(), Node::NmtState::PreOperational);
    EXPECT_EQ(node_->BootCount(), 2);
    EXPECT_EQ(StateOf(Unit().Usts), kStateConfigured);
    // Its PDOs have stopped: a SYNC brings no analogue frame.
    const int sent = node_->AnalogueFramesSent();
    Sync();
    EXPECT_EQ(node_->AnalogueFramesSent(), sent);

    // Failures: an object that does not close, then a node that does not acknowledge.
    ASSERT_EQ(InitDCSunit(0, 0, 0, kVorqUnit), 0);
    nican::InjectFault(FaultOn(EntryPoint::CloseObject, 0x80000001, Object(0x280)));
    uint32_t code = static_cast<uint32_t>(VorqClosUnit(0, 0, 0, kVorqUnit));
    EXPECT_EQ(code, 0x452005u);
    EXPECT_EQ(MessageOf(code), "CAN ObjClose proc_Error   Function_Timeout..........!");
    node_.reset();
    code = static_cast<uint32_t>(VorqClosUnit(0, 0, 0, kVorqUnit));
    EXPECT_EQ(code, 0x452155u);
    EXPECT_EQ(MessageOf(code), "CanNmtService() falure    CAN_communication:_acknowl!");
    EXPECT_EQ(VorqClosUnit(0, 0, 2, kVorqUnit), 0x50101);
}

// InitHost on a running system closes the port's interface (and the unit's
// objects): a unit close then has no bus to reset the node on.
TEST_F(VorqTest, UnitCloseAfterInitHostOnARunningSystemSendsNothing) {
    ASSERT_EQ(SystStat(8).Error, 0);
    ASSERT_EQ(Request(16, 0, 99, 99, 99, 99, 0).Error, 0);  // InitHost
    EXPECT_FALSE(NInetIntfOpen(0));
    nican::ClearJournal();
    EXPECT_EQ(Request(80, 0, 0, 0, kVorqUnit, 100, 0).Error, 0);  // ClosUnit
    EXPECT_TRUE(nican::Calls().empty());
    EXPECT_TRUE(DriverFrames(kBus).empty());
    EXPECT_EQ(StateOf(Unit().Usts), kStateConfigured);
}

TEST_F(VorqTest, NodeOpenOpensTheInterfaceOnlyWhenItMay) {
    struct Case {
        const char* what;
        int32_t open, simulate;
        uint32_t nsts, psts;
    };
    const Case idle[] = {
        {"port open already", 1, 0, 0x04, 0x04}, {"simulated host", 0, 1, 0x04, 0x04},
        {"node off", 0, 0, 0x00, 0x04},          {"node with an event", 0, 0, 0x0C, 0x04},
        {"port ready", 0, 0, 0x04, 0x08},
    };
    for (const Case& c : idle) {
        PortTab[0].Open = c.open;
        HostTab.Simulate = c.simulate;
        NodeTab[0].Nsts = c.nsts;
        NodeTab[0].Psts[0] = c.psts;
        nican::ClearJournal();
        EXPECT_EQ(VorqInitNode(0, 0, 0), 0) << c.what;
        EXPECT_TRUE(nican::Calls().empty()) << c.what;
        EXPECT_EQ(PortTab[0].Open, c.open) << c.what;
    }
    PortTab[0].Open = 0;
    HostTab.Simulate = 0;
    NodeTab[0].Psts[0] = 0x04;
    NodeTab[0].Nsts = 0x08;  // a ready node opens a further port
    nican::InjectFault(FaultOn(EntryPoint::Config, 0x80010003));
    const uint32_t code = static_cast<uint32_t>(VorqInitNode(0, 0, 0));
    EXPECT_EQ(code, 0x416019u);
    EXPECT_EQ(MessageOf(code), "OpenNInetIntfObj()        Inval_Netw_Interf_Obj_Name!");
    EXPECT_EQ(PortTab[0].Open, 0);
    EXPECT_EQ(VorqInitNode(0, 0, 0), 0);
    EXPECT_EQ(PortTab[0].Open, 1);
    const auto configs = CallsOf(EntryPoint::Config);
    EXPECT_EQ(configs.back().Name, "CAN0");
    EXPECT_EQ(configs.back().Values.at(0), 1000000u);
    EXPECT_EQ(VorqInitNode(0, 3, 0), 0x416025);  // no such node
}

TEST_F(VorqTest, NodeCloseClosesTheOpenReadyPorts) {
    // Port 1 holds no unit, so its node operation would not open it: open both here.
    NodeTab[0].Psts[1] = 0x04;
    ASSERT_EQ(VorqInitNode(0, 0, 0), 0);
    ASSERT_EQ(VorqInitNode(0, 0, 1), 0);
    NodeTab[0].Psts[0] = NodeTab[0].Psts[1] = 0x08;
    const uint32_t port0 = PortTab[0].Handle, port1 = PortTab[1].Handle;
    ASSERT_EQ(PortTab[1].Open, 1);
    nican::ClearJournal();

    // Port 0's close fails: its index in the code, port 0 still marked open.
    nican::InjectFault(FaultOn(EntryPoint::CloseObject, 0x80000001, port0));
    uint32_t code = static_cast<uint32_t>(VorqClosNode(0, 0));
    EXPECT_EQ(code, 0x456005u);
    EXPECT_EQ(MessageOf(code), "CAN Close NetwObj Error   Function_Timeout..........!");
    EXPECT_EQ(PortTab[0].Open, 1);
    EXPECT_EQ(PortTab[1].Open, 0);
    std::vector<uint32_t> closed;
    for (const auto& call : CallsOf(EntryPoint::CloseObject)) closed.push_back(call.Handle);
    EXPECT_EQ(closed, (std::vector<uint32_t>{port0, port1}));

    EXPECT_EQ(VorqClosNode(0, 0), 0);
    EXPECT_EQ(PortTab[0].Open, 0);
    // An open port that is not ready is not closed, only forgotten.
    PortTab[1].Open = 1;
    NodeTab[0].Psts[1] = 0x04;
    nican::ClearJournal();
    EXPECT_EQ(VorqClosNode(0, 0), 0);
    EXPECT_TRUE(CallsOf(EntryPoint::CloseObject).empty());
    EXPECT_EQ(PortTab[1].Open, 0);
    HostTab.Simulate = 1;
    PortTab[1].Open = 1;
    EXPECT_EQ(VorqClosNode(0, 0), 0);
    EXPECT_EQ(PortTab[1].Open, 1);
}

TEST_F(VorqTest, SetUpReadBackBySdoUploads) {
    BringUp();
    // A two-byte event timer of 11 x 1024, written straight to the node.
    ASSERT_EQ(CanSdoServ(0, kVorqUnit, 0x2B, 0x1801, 5, 11 * 1024 + 1000), 0);
    nican::ClearJournal();
    const int64_t start = platform::MonotonicMs();
    VorqSetup setup;
    EXPECT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0);
    EXPECT_EQ(setup.EventTimer, 11);
    EXPECT_EQ(setup.TransmissionType, 1);
    EXPECT_EQ(setup.Sub1, 64);
    EXPECT_EQ(setup.RateCode, 2);
    EXPECT_EQ(setup.RangeCode, 4);
    EXPECT_EQ(setup.Sub4, 1);
    EXPECT_TRUE(
        FramesAre(DriverFrames(kBus), {DataFrame(0x605, {0x40, 0x01, 0x18, 0x02, 0, 0, 0, 0}),
                                       DataFrame(0x605, {0x40, 0x01, 0x18, 0x05, 0, 0, 0, 0}),
                                       DataFrame(0x605, {0x40, 0x00, 0x21, 0x01, 0, 0, 0, 0}),
                                       DataFrame(0x605, {0x40, 0x00, 0x21, 0x02, 0, 0, 0, 0}),
                                       DataFrame(0x605, {0x40, 0x00, 0x21, 0x03, 0, 0, 0, 0}),
                                       DataFrame(0x605, {0x40, 0x00, 0x21, 0x04, 0, 0, 0, 0})}));
    EXPECT_EQ(platform::MonotonicMs() - start, 6 * 500);
    EXPECT_STREQ(NIcanLastOp, "ncRead Hndl_580(SDO) ");

    // An aborted entry keeps 9999 (its abort code is no value).
    node_->AbortSdo(0x2100, 2, Node::kAbortGeneral);
    EXPECT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0);
    EXPECT_EQ(setup.RateCode, kVorqNoReading);
    EXPECT_EQ(setup.RangeCode, 4);

    // A node that never answers: six series of 100 reads 1 ms apart, all 9999.
    node_->SetSilent(true);
    nican::ClearJournal();
    const int64_t silent = platform::MonotonicMs();
    EXPECT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0);
    EXPECT_EQ(CallsOf(EntryPoint::Read).size(), 600u);
    EXPECT_EQ(platform::MonotonicMs() - silent, 6 * (100 + 500));
    for (int32_t v : {setup.EventTimer, setup.TransmissionType, setup.Sub1, setup.RateCode,
                      setup.RangeCode, setup.Sub4}) {
        EXPECT_EQ(v, kVorqNoReading);
    }
    // A failing request ends it with the entry's code.
    node_->SetSilent(false);
    nican::InjectFault(FaultOn(EntryPoint::Write, 0x80000002));
    EXPECT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0x41a311);
}

// An SDO answer cut to the bytes it carries is a healthy answer: it reads with
// status 0 like a whole one, and gives its value when it holds the value's
// bytes (one for the transmission type and the 0x2100 entries, two for the
// event timer). Shorter, it is no answer and the entry keeps 9999.
TEST_F(VorqTest, SetUpReadBackTakesShortAnswersThatHoldTheValue) {
    BringUp();
    ASSERT_EQ(CanSdoServ(0, kVorqUnit, 0x2B, 0x1801, 5, 11 * 1024 + 1000), 0);
    struct Case {
        int length;  // the node's answers cut to this many bytes
        int32_t eventTimer, transmissionType, rateCode;
    };
    const Case cases[] = {
        {6, 11, 1, 2},
        {5, kVorqNoReading, 1, 2},
        {4, kVorqNoReading, kVorqNoReading, kVorqNoReading},
    };
    for (const Case& c : cases) {
        node_->SetShortFrames(c.length);
        VorqSetup setup;
        EXPECT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0) << c.length;
        EXPECT_EQ(setup.EventTimer, c.eventTimer) << c.length;
        EXPECT_EQ(setup.TransmissionType, c.transmissionType) << c.length;
        EXPECT_EQ(setup.RateCode, c.rateCode) << c.length;
        EXPECT_EQ(setup.Sub4, c.length >= 5 ? 1 : kVorqNoReading) << c.length;
    }
    // The answer's status is the driver's plain one: 0 for the last new answer.
    node_->SetShortFrames(5);
    VorqSetup setup;
    ASSERT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0);
    EXPECT_EQ(NIcanLastStatus, 0u);
}

// The set-up reads the node's answer to each write after the write's pause. A
// write the node refuses (its abort answer) ends the start with that write's
// base code, also when the abort comes late, while the start waits for a later
// write's answer: no further frame, the node not started and keeping its own
// values from the refused write on, the unit configured. A node that gives no
// answer is started as before.
TEST_F(VorqTest, ASetUpWriteTheNodeRefusesFailsTheStart) {
    ASSERT_EQ(InitDCSnode(0, 0, 0), 0);
    struct Case {
        const char* what;
        void (*node)(Node&);
        uint32_t code;
        size_t framesSent;  // of the start-up frames, in their order
        int32_t rateKept;   // the node's rate code afterwards
    };
    const Case cases[] = {
        {"0x1801 sub 2 aborted", [](Node& n) { n.AbortSdo(0x1801, 2, Node::kAbortGeneral); },
         0x41a301, 2, 0},
        {"0x2100 sub 2 refused", [](Node& n) { n.RefuseValue(0x2100, 2, 2); },  // TimeoutSec 5
         0x41a605, 5, 0},
        {"0x2100 sub 3 refused, every answer with the driver's next frame",
         [](Node& n) {
             n.SetLateSdoAnswers(true);
             n.RefuseValue(0x2100, 3, 4);  // FullScale 5000
         },
         0x41a609, 7, 2},
        {"no answer at all", [](Node& n) { n.SetSilent(true); }, 0, 8, 0},
    };
    const std::vector<nican::CanFrame> all = StartUpFrames(2, 4);
    for (const Case& c : cases) {
        Unit().Usts = 0x54;
        ASSERT_EQ(NIcanObjClose(kVorqUnit), 0);  // what the case before left open
        node_.emplace(kBus, kVorqNode);
        c.node(*node_);
        nican::ClearJournal();
        const int32_t errorsBefore = ErrorRecord.ErrorCount;

        EXPECT_EQ(static_cast<uint32_t>(InitDCSunit(0, 0, 0, kVorqUnit)), c.code) << c.what;
        EXPECT_TRUE(FramesAre(DriverFrames(kBus), {all.begin(), all.begin() + c.framesSent}))
            << c.what;
        EXPECT_EQ(ErrorRecord.ErrorCount - errorsBefore, c.code != 0 ? 1 : 0) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(StateOf(Unit().Usts), kStateReady) << c.what;
            continue;
        }
        EXPECT_EQ(ErrorRecord.LastErrorCode, c.code) << c.what;
        EXPECT_EQ(StateOf(Unit().Usts), kStateConfigured) << c.what;
        EXPECT_EQ(node_->State(), Node::NmtState::PreOperational) << c.what;
        // The range code was refused or never written: the node keeps its default.
        node_->SetLateSdoAnswers(false);
        VorqSetup setup;
        EXPECT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0) << c.what;
        EXPECT_EQ(setup.RateCode, c.rateKept) << c.what;
        EXPECT_EQ(setup.RangeCode, 0) << c.what;
    }
}

TEST_F(VorqTest, SetUpReadOfAUnitNotReadyOpensAndClosesItsObjects) {
    ASSERT_EQ(InitDCSnode(0, 0, 0), 0);
    nican::ClearJournal();
    VorqSetup setup;
    EXPECT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0);
    EXPECT_EQ(CallsOf(EntryPoint::OpenObject).size(), 5u);
    EXPECT_EQ(CallsOf(EntryPoint::CloseObject).size(), 5u);
    // The node was never configured: its defaults come back.
    EXPECT_EQ(setup.TransmissionType, 0xFE);
    EXPECT_EQ(setup.Sub1, 64);
    // With the set-up bit clear nothing is asked.
    SystemFlags &= ~FlagVorqStart;
    nican::ClearJournal();
    EXPECT_EQ(VorqAdcSetupRd(0, 0, 0, kVorqUnit, &setup), 0);
    EXPECT_EQ(setup.Sub1, kVorqNoReading);
    EXPECT_TRUE(nican::Calls().empty());
}

}  // namespace
}  // namespace tavrin
