// The start of an analogue module: which output channels it primes, which
// failure it reports, and which it ignores.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "drivers/trunvalex/trunvalex.h"
#include "engine/model/tables.h"
#include "tests/support/can_frames.h"
#include "tests/support/can_node_fixture.h"
#include "tests/support/emulated_io_module.h"

namespace tavrin {
namespace {

using nican::CanFrame;
using nican::EntryPoint;
using test::DataFrame;
using test::DriverFrames;
using test::EmulatedIoModule;
using test::FaultOn;
using test::FramesAre;
using test::RemoteFrame;

constexpr int32_t kUnit = 3;  // node 0, port 0, unit 3
constexpr uint8_t kIden = 5;

const CanFrame kOut2 = DataFrame(0x205, {0, 0, 0, 0, 0, 0, 0, 0});  // fragment 2
const CanFrame kOut3 = DataFrame(0x305, {0, 0, 0, 0, 0, 0, 0, 0});  // fragment 3

// Makes the next `count` writes on port 0's interface fail once `frames` driver
// frames have passed.
class FailPortWritesAfter : public test::EmulatedDevice {
  public:
    FailPortWritesAfter(int frames, int count) : EmulatedDevice(0), left_(frames), count_(count) {}

  protected:
    void OnFrame(const CanFrame&, std::vector<CanFrame>&) override {
        if (left_ > 0 && --left_ == 0) {
            nican::InjectFault(FaultOn(EntryPoint::Write, 0x80000001, PortTab[0].Handle, count_));
        }
    }

  private:
    int left_;
    int count_;
};

// An "XIO-A" of two bytes a channel (fragment 2 holds channels 8-11, fragment
// 3 channels 12-15); channels 0 and 4 call for all four objects, every other
// channel is a plain periodic input. Port 0 is open, the module on the bus.
class TrunvalexStartTest : public test::CanNodeTest {
  protected:
    void SetUp() override {
        CanNodeTest::SetUp();
        SetUnit(kUnit, "Trunvalex", "XIO-A", kIden);
        for (int32_t ch = 0; ch < kChanCount; ++ch) Csts(ch) = 0x44;
        Csts(0) = Csts(4) = 0x74;
        module_.emplace(0, kIden, EmulatedIoModule::Kind::Analogue);
        ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    }

    static uint32_t& Csts(int32_t ch) { return CanNodeTest::Csts(kUnit, ch); }

    // Starts the unit on a fresh journal.
    static int Start() {
        nican::ClearJournal();
        return TrunvalexInitUnit(0, 0, 0, kUnit);
    }

    // NMT start, the two start requests, then `outputs`.
    static std::vector<CanFrame> StartFrames(std::vector<CanFrame> outputs) {
        std::vector<CanFrame> frames = {DataFrame(0x000, {0x01, kIden}), RemoteFrame(0x185, 0),
                                        RemoteFrame(0x285, 0)};
        frames.insert(frames.end(), outputs.begin(), outputs.end());
        return frames;
    }

    std::optional<EmulatedIoModule> module_;
};

// Primed: a channel of fragment 2 or 3 with write-mode bits and state bit 2.
TEST_F(TrunvalexStartTest, PrimesOnlyWritableConfiguredChannelsOfTheOutputFragments) {
    struct Case {
        int32_t ch;
        uint32_t csts;
        std::vector<CanFrame> outputs;
    };
    const Case cases[] = {
        {9, 0x14, {kOut2}},   // write mode 0x10, configured
        {9, 0x24, {kOut2}},   // write mode 0x20
        {13, 0x34, {kOut3}},  // write mode 0x30, fragment 3
        {9, 0x1C, {kOut2}},   // state 12 has bit 2
        {9, 0x58, {}},        // ready (state 8): bit 2 clear
        {9, 0x10, {}},        // off the system
        {13, 0x44, {}},       // no write mode
        {1, 0x34, {}},        // fragment 0
        {5, 0x34, {}},        // fragment 1
        {17, 0x34, {}},       // fragment 4
    };
    for (const Case& c : cases) {
        Csts(c.ch) = c.csts;
        EXPECT_EQ(Start(), 0) << c.ch << ", " << std::hex << c.csts;
        EXPECT_TRUE(FramesAre(DriverFrames(0), StartFrames(c.outputs)))
            << c.ch << ", " << std::hex << c.csts;
        Csts(c.ch) = 0x44;
    }
}

// Channels 9 and 10 go out in fragment 2, 13 and 14 in fragment 3; the first
// write of each fragment fails. The first failure is the one reported (its
// index, bits 2-7), and every output is still tried.
TEST_F(TrunvalexStartTest, ReportsTheFirstFailingPrime) {
    for (int32_t ch : {9, 10, 13, 14}) Csts(ch) = 0x14;
    struct Case {
        uint32_t fragment2, fragment3;  // the statuses of the failing writes
        int result;
    };
    const Case cases[] = {
        {0x80000008, 0x80000001, 0x11a635},
        {0x80000001, 0x80000008, 0x11a605},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(NIcanObjClose(kUnit), 0);
        nican::ClearFaults();
        nican::InjectFault(FaultOn(EntryPoint::Write, c.fragment2, "CAN0::STD517"));
        nican::InjectFault(FaultOn(EntryPoint::Write, c.fragment3, "CAN0::STD773"));
        EXPECT_EQ(Start(), c.result) << std::hex << c.fragment2;
        EXPECT_TRUE(FramesAre(DriverFrames(0), StartFrames({kOut2, kOut3})));
    }
}

// The start requests' results are not checked: a failing request changes
// neither the result nor the priming.
TEST_F(TrunvalexStartTest, IgnoresFailingStartRequests) {
    Csts(9) = 0x14;
    struct Case {
        const char* what;
        int framesBefore;  // driver frames before the port's writes fail
        int failing;
        std::vector<CanFrame> sent;
    };
    const Case cases[] = {
        {"first request", 1, 1, {DataFrame(0x000, {0x01, kIden}), RemoteFrame(0x285, 0), kOut2}},
        {"second request", 2, 1, {DataFrame(0x000, {0x01, kIden}), RemoteFrame(0x185, 0), kOut2}},
        {"both requests", 1, 2, {DataFrame(0x000, {0x01, kIden}), kOut2}},
    };
    for (const Case& c : cases) {
        nican::ClearFaults();
        FailPortWritesAfter failing(c.framesBefore, c.failing);
        EXPECT_EQ(Start(), 0) << c.what;
        EXPECT_TRUE(FramesAre(DriverFrames(0), c.sent)) << c.what;
        EXPECT_EQ(module_->State(), EmulatedIoModule::NmtState::Operational) << c.what;
    }
}

}  // namespace
}  // namespace tavrin
