// The channel scan of a real host over the emulated node, through the exports
// only: SystStat 8 brings the node up, SystStat 76 scans until the cycle ends,
// and the snapshot of ReadAll holds every analogue channel converted and classed.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "tavrin.h"
#include "tests/drivers/vorq/vorq_fixture.h"
#include "tests/support/export_request.h"

namespace tavrin {
namespace {

using test::kVorqUnit;

constexpr int32_t kNo = 99, kAll = 100;
constexpr float kFullScale = 5000;  // millivolts

using test::Reply;
using test::Request;
using test::ScansFinished;

// Readings in counts of 65536 over the full scale: channels 0-3 below the low
// alarm limit, 4-5 in the low warning band, 58-59 in the high warning band,
// 60-63 at or above the high alarm limit, the others between.
uint16_t ReadingOf(int c) {
    if (c < 4) return static_cast<uint16_t>(100 * c);      // up to 4.6 mV
    if (c < 6) return static_cast<uint16_t>(6000 + c);     // about 458 mV
    if (c >= 60) return static_cast<uint16_t>(60000 + c);  // about 4578 mV
    if (c >= 58) return static_cast<uint16_t>(54000 + c);  // about 4120 mV
    return static_cast<uint16_t>(20000 + 500 * c);
}
uint32_t ClassOf(int c) {
    if (c < 4 || c >= 60) return 1;  // alarm
    if (c < 6 || c >= 58) return 2;  // warning
    return 0;
}

class VorqScanTest : public test::VorqTest {
  protected:
    test::ConfigWriter Config() const override {
        test::ConfigWriter cfg = VorqTest::Config();
        for (auto& chan : cfg.Channels) {
            chan.Formula = 12;  // raw x FullScale / 65536
            if (chan.Chan == 63) chan.Csts = 0x44;
        }
        cfg.Limit(1, 100, 500, 2500, 4000, 4500);
        return cfg;
    }

    void SetUp() override {
        VorqTest::SetUp();
        for (int c = 0; c < test::CanopenIoNode::kAnalogueChannels; ++c) {
            node_->SetReading(c, ReadingOf(c));
        }
        // The client waits on the clock without sleeping: let every read move it.
        platform::SetManualClockStepPerRead(1);
    }

    // SystStat 76 until the scan cycle has ended (each request waits at most
    // half the host time-out, then warns with 0x10002).
    void ScanOnce() {
        const uint32_t before = ScansFinished();
        for (int request = 0; request < 100 && ScansFinished() == before; ++request) {
            Reply r = Request(128, 0, kNo, kNo, kNo, kNo, 76);
            ASSERT_TRUE(r.Error == 0 || r.Error == 0x10002) << std::hex << r.Error;
        }
        ASSERT_EQ(ScansFinished(), before + 1);
    }

    void ExpectSnapshotOfEveryChannel() {
        ASSERT_EQ(Request(144, kAll, kAll, kAll, kAll, kAll, 0).Error, 0);  // ReadAll
        for (int c = 0; c < 64; ++c) {
            Reply r = Request(164, 0, 0, 0, kVorqUnit, c, 0);  // ScanChan
            EXPECT_EQ(r.Error, 0) << c;
            EXPECT_NEAR(r.Value, ReadingOf(c) * kFullScale / 65536, 0.01) << c;
            EXPECT_EQ(r.Status & 0x0C, 0x08u) << c;
            EXPECT_EQ(r.Status & 0x03, ClassOf(c)) << c;
        }
    }
};

TEST_F(VorqScanTest, ScanOfARealHostReadsEveryAnalogueChannel) {
    ASSERT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 8).Error, 0);  // SystStat 8
    ASSERT_EQ(node_->State(), test::CanopenIoNode::NmtState::Operational);
    nican::ClearJournal();
    ScanOnce();
    ExpectSnapshotOfEveryChannel();
    // One analogue frame per SYNC: the cycle took a SYNC for each channel.
    EXPECT_EQ(node_->AnalogueFramesSent(), 64);
    EXPECT_EQ(node_->SyncCount(), 64);
    int syncs = 0;
    for (const auto& frame : test::DriverFrames(test::kBus)) syncs += frame.Identifier == 0x080;
    EXPECT_EQ(syncs, 64);
}

TEST_F(VorqScanTest, ALostSyncAnswerOnlyDelaysItsChannel) {
    ASSERT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 8).Error, 0);
    // Channel 0 arrives before the scan; the answer to its first SYNC
    // (channel 1) is lost, so channel 1 comes with the next round of SYNCs.
    GlobalObj[0] = PortTab[0].Handle;
    ASSERT_EQ(SendOpenFrame(0, 0x80, 0, 0, 0, 0, 0, 0), 0);
    node_->DropSyncAnswers(1);
    ScanOnce();
    ExpectSnapshotOfEveryChannel();
    EXPECT_EQ(node_->SyncCount(), 1 + 64 + 1);
}

// A second node on port 1 ("CAN1"), node id 6, as unit 0 of that port with
// all 64 analogue channels periodic, beside the node of port 0, of which only
// channels 0-15 are periodic now. Each node sends one channel a SYNC frame, so
// the cycle needs 16 SYNC frames on bus 0 and 64 on bus 1: the repeats of the
// long cycle reach every port whose unit still needs them, and a port whose
// units are done gets no more than it would alone.
class VorqTwoPortScanTest : public VorqScanTest {
  protected:
    static constexpr int kPort1Bus = 1;
    static constexpr uint8_t kPort1Node = 6;
    static constexpr int kPort0Periodic = 16;

    test::ConfigWriter Config() const override {
        test::ConfigWriter cfg = VorqScanTest::Config();
        cfg.Nodes[0].Port1.Psts = 0x04;
        for (auto& chan : cfg.Channels) {
            if (chan.Chan >= kPort0Periodic && chan.Chan < 64) chan.Csts = 0x84;  // event only
        }
        auto unit = cfg.Unit(VorqUnitConfig(1, 0, kPort1Node));
        cfg.Chans(unit, 0, 1, {.Csts = 0x54, .Formula = 12});  // its objects need channel 0 written
        cfg.Chans(unit, 1, 63, {.Csts = 0x44, .Formula = 12});
        cfg.Chans(unit, 64, 2, {.Csts = 0x54});
        return cfg;
    }

    static int SyncFramesOn(int bus) {
        int syncs = 0;
        for (const auto& frame : test::DriverFrames(bus)) syncs += frame.Identifier == 0x080;
        return syncs;
    }

    static void SetReadings(test::CanopenIoNode& node) {
        for (int c = 0; c < test::CanopenIoNode::kAnalogueChannels; ++c) {
            node.SetReading(c, ReadingOf(c));
        }
    }

    // The periodic channels 0 to Periodic - 1 of each port's unit.
    struct ScannedUnit {
        int Port, Unit, Periodic;
    };
    static constexpr ScannedUnit kScannedUnits[] = {{0, kVorqUnit, kPort0Periodic}, {1, 0, 64}};

    // ScanChan of the snapshot: channel c of the unit measured, with its
    // reading converted and classed.
    static void ExpectMeasured(const ScannedUnit& u, int c) {
        Reply r = Request(164, 0, 0, u.Port, u.Unit, c, 0);
        EXPECT_NEAR(r.Value, ReadingOf(c) * kFullScale / 65536, 0.01)
            << "port " << u.Port << " channel " << c;
        EXPECT_EQ(r.Status & 0x03, ClassOf(c)) << "port " << u.Port << " channel " << c;
    }

    // The first SystStat 76 of a cycle, which stops at the time-out warning
    // before the first SYNC repeat is due.
    static void StartACycle() {
        const uint32_t before = ScansFinished();
        ASSERT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 76).Error, 0x10002);
        ASSERT_EQ(ScansFinished(), before);
    }

    // SystStat 76, at most 100 requests, until `cycles` more scan cycles have
    // ended; for each of them the requests that failed (other than with the
    // time-out warning).
    static std::vector<int> FailuresUntilCyclesEnd(uint32_t cycles) {
        const uint32_t before = ScansFinished();
        std::vector<int> failures(cycles);
        for (int request = 0; request < 100 && ScansFinished() - before < cycles; ++request) {
            const uint32_t cycle = ScansFinished() - before;
            Reply r = Request(128, 0, kNo, kNo, kNo, kNo, 76);
            if (r.Error != 0 && r.Error != 0x10002) ++failures[cycle];
        }
        EXPECT_EQ(ScansFinished() - before, cycles);
        return failures;
    }
};

TEST_F(VorqTwoPortScanTest, ACycleEndsWithEveryPeriodicChannelOfBothPortsMeasured) {
    test::EmulatedCanopenNode port1Node(kPort1Bus, kPort1Node);
    SetReadings(port1Node);
    ASSERT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 8).Error, 0);  // SystStat 8
    ASSERT_EQ(port1Node.State(), test::CanopenIoNode::NmtState::Operational);
    nican::ClearJournal();

    ScanOnce();
    ASSERT_EQ(Request(144, kAll, kAll, kAll, kAll, kAll, 0).Error, 0);  // ReadAll
    for (const ScannedUnit& u : kScannedUnits) {
        for (int c = 0; c < u.Periodic; ++c) ExpectMeasured(u, c);
    }
    EXPECT_EQ(node_->SyncCount(), kPort0Periodic);
    EXPECT_EQ(SyncFramesOn(test::kBus), kPort0Periodic);
    EXPECT_EQ(port1Node.SyncCount(), 64);
    EXPECT_EQ(SyncFramesOn(kPort1Bus), 64);
}

// One write fault on CAN1's SYNC alone, at the cycle's first repeat: port 1
// is out of that cycle, and bus 0 sees only the SYNC frames its channels need.
TEST_F(VorqTwoPortScanTest, AFailedSyncOnPort1CostsBus0NoFrame) {
    test::EmulatedCanopenNode port1Node(kPort1Bus, kPort1Node);
    SetReadings(port1Node);
    ASSERT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 8).Error, 0);  // SystStat 8
    nican::ClearJournal();
    StartACycle();
    nican::InjectFault(
        test::FaultOn(nican::EntryPoint::Write, nican::kStatusNoAcknowledge, PortTab[1].Handle));
    EXPECT_EQ(FailuresUntilCyclesEnd(1), std::vector<int>{1});
    EXPECT_EQ(SyncFramesOn(test::kBus), kPort0Periodic);
}

// ClosNode of node 0 in the middle of a cycle: both ports are closed, their
// channels are left not measured, and the cycle ends at the step that follows,
// within the ClosNode request; the next SystStat 76 has a cycle of its own.
TEST_F(VorqTwoPortScanTest, ClosNodeInTheMiddleOfACycleEndsIt) {
    test::EmulatedCanopenNode port1Node(kPort1Bus, kPort1Node);
    SetReadings(port1Node);
    ASSERT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 8).Error, 0);  // SystStat 8
    StartACycle();
    const uint32_t before = ScansFinished();
    ASSERT_EQ(Request(84, 0, 0, kAll, kAll, kAll, 0).Error, 0);  // ClosNode
    ASSERT_EQ(NodeTab[0].Psts[0] & 0x0C, 0x04u);
    ASSERT_EQ(NodeTab[0].Psts[1] & 0x0C, 0x04u);
    EXPECT_EQ(ScansFinished(), before + 1);
    nican::ClearJournal();
    EXPECT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 76).Error, 0);
    EXPECT_EQ(ScansFinished(), before + 2);
    EXPECT_TRUE(test::DriverFrames(test::kBus).empty());
    EXPECT_TRUE(test::DriverFrames(kPort1Bus).empty());
    ASSERT_EQ(Request(144, kAll, kAll, kAll, kAll, kAll, 0).Error, 0);  // ReadAll
    EXPECT_EQ(Request(164, 0, 0, 0, kVorqUnit, kPort0Periodic - 1, 0).Status & 0x03, 3u);
    EXPECT_EQ(Request(164, 0, 0, 1, 0, 63, 0).Status & 0x03, 3u);
}

// One unit stops being scanned after the cycle's first request, which
// measured channel 0 of each unit: a ClosUnit closes it, or a WritStat leaves
// it ready with the read mode event. Its port gets no more SYNC frames, and
// the cycle ends with the other unit's channels measured and the rest of the
// unit's left not measured.
struct UnitLeaving {
    const char* Name;
    int32_t Code, Port, Unit, Chan, Data;
};
void PrintTo(const UnitLeaving& leaving, std::ostream* os) {
    *os << leaving.Name;
}

class VorqUnitLeavingTest : public VorqTwoPortScanTest,
                            public testing::WithParamInterface<UnitLeaving> {};

TEST_P(VorqUnitLeavingTest, TheCycleEndsWithTheOtherUnitMeasured) {
    const UnitLeaving& leaving = GetParam();
    test::EmulatedCanopenNode port1Node(kPort1Bus, kPort1Node);
    SetReadings(port1Node);
    ASSERT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 8).Error, 0);  // SystStat 8
    StartACycle();
    const Reply r =
        Request(leaving.Code, 0, 0, leaving.Port, leaving.Unit, leaving.Chan, leaving.Data);
    ASSERT_EQ(r.Error, 0) << std::hex << r.Error;
    nican::ClearJournal();
    EXPECT_EQ(FailuresUntilCyclesEnd(1), std::vector<int>{0});
    EXPECT_EQ(SyncFramesOn(leaving.Port == 0 ? test::kBus : kPort1Bus), 0);

    ASSERT_EQ(Request(144, kAll, kAll, kAll, kAll, kAll, 0).Error, 0);  // ReadAll
    for (const ScannedUnit& u : kScannedUnits) {
        for (int c = 0; c < u.Periodic; ++c) {
            if (u.Port != leaving.Port || c == 0) {
                ExpectMeasured(u, c);
            } else {
                EXPECT_EQ(Request(164, 0, 0, u.Port, u.Unit, c, 0).Status & 0x03, 3u)
                    << "port " << u.Port << " channel " << c;
            }
        }
    }
}

const UnitLeaving kUnitsLeaving[] = {
    {"ClosUnitOnPort0", 80, 0, kVorqUnit, kAll, 0},
    {"ClosUnitOnPort1", 80, 1, 0, kAll, 0},
    {"WritStatOfAnEventModeOnPort1", 32, 1, 0, kNo, 0x98},
};

INSTANTIATE_TEST_SUITE_P(InTheMiddleOfACycle, VorqUnitLeavingTest, testing::ValuesIn(kUnitsLeaving),
                         [](const testing::TestParamInfo<UnitLeaving>& info) {
                             return info.param.Name;
                         });

// The node of port 1 unplugged, in the middle of a cycle or between two:
// nothing acknowledges frames on bus 1, so its SYNC fails. From then on port 1
// is out of each cycle, with one failed request a cycle, while every periodic
// channel of port 0 is measured; port 1's channels are left not measured.
class VorqPort1UnpluggedTest : public VorqTwoPortScanTest,
                               public testing::WithParamInterface<bool> {};

TEST_P(VorqPort1UnpluggedTest, Port0IsStillScanned) {
    const bool midCycle = GetParam();
    std::optional<test::EmulatedCanopenNode> port1Node(std::in_place, kPort1Bus, kPort1Node);
    SetReadings(*port1Node);
    ASSERT_EQ(Request(128, 0, kNo, kNo, kNo, kNo, 8).Error, 0);  // SystStat 8
    if (midCycle) {
        StartACycle();
    } else {
        ScanOnce();
    }
    port1Node.reset();

    EXPECT_EQ(FailuresUntilCyclesEnd(2), (std::vector<int>{1, 1}));
    ASSERT_EQ(Request(144, kAll, kAll, kAll, kAll, kAll, 0).Error, 0);  // ReadAll
    for (int c = 0; c < 64; ++c) {
        if (c < kPort0Periodic) {
            Reply r = Request(164, 0, 0, 0, kVorqUnit, c, 0);  // ScanChan
            EXPECT_NEAR(r.Value, ReadingOf(c) * kFullScale / 65536, 0.01) << "port 0 channel " << c;
            EXPECT_EQ(r.Status & 0x03, ClassOf(c)) << "port 0 channel " << c;
        }
        EXPECT_EQ(Request(164, 0, 0, 1, 0, c, 0).Status & 0x03, 3u) << "port 1 channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(WhenUnplugged, VorqPort1UnpluggedTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "MidCycle" : "BetweenCycles";
                         });

}  // namespace
}  // namespace tavrin
