// CAN answers that carry no reading: a device that never sends, and one whose
// frames are shorter than the bytes the back end takes from them. Through the
// exports, for the CANopen I/O node, both I/O module kinds and the crate: no
// channel gets a value, every read fails with its code, and a whole frame
// afterwards reads as before.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "engine/model/address.h"
#include "engine/model/tables.h"
#include "platform/clock/clock.h"
#include "tests/support/canopen_node.h"
#include "tests/support/config_writer.h"
#include "tests/support/emulated_crate.h"
#include "tests/support/emulated_io_module.h"
#include "tests/support/export_request.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using test::EmulatedDevice;
using test::Reply;
using test::Request;

constexpr int32_t kTakeData = 56, kTakeStat = 40, kReadData = 60;
constexpr int32_t kNodePort = 1, kNodeUnit = 3;
constexpr int kAllFrames = -2;  // knob setting: whole frames

// The one road of every read: its request, what it takes from the answer, the
// codes it fails with and what a whole answer gives.
struct Read {
    const char* what;
    int32_t func;
    int32_t p, u, c;
    int taken;            // data bytes the back end takes from the answer
    uint32_t silentCode;  // the device never sent
    uint32_t shortCode;   // the answer lacks bytes taken
    uint32_t value;       // raw value, or for TakeStat the status value
};

// The node's analogue frame names the channel it carries; the read asks for 5.
const Read kReads[] = {
    {"CANopen node analogue", kTakeData, 1, 3, 5, 4, 0x446045, 0x446091, 0},
    {"CANopen node port 64", kTakeData, 1, 3, 64, 1, 0x43a005, 0x43a005, 0x12},
    {"CANopen node port 65", kTakeData, 1, 3, 65, 2, 0x43a005, 0x43a005, 0x34},
    {"analogue module, first PDO", kTakeData, 0, 0, 1, 8, 0x13a045, 0x13a091, 101},
    {"analogue module, second PDO", kTakeData, 0, 0, 6, 8, 0x13a045, 0x13a091, 106},
    {"digital module", kTakeData, 0, 1, 2, 3, 0x13a045, 0x13a091, 0x33},
    {"crate data", kTakeData, 1, 2, 1, 8, 0x13a045, 0x13a091, 0x0403},
    {"crate status", kTakeStat, 1, 2, 8, 8, 0x13a045, 0x13a091, 0xBEEF},
};

uint16_t NodeReading(int c) {
    return static_cast<uint16_t>(1000 + c);
}

// Node 0 "NatInstr". Port 0: an analogue module (node id 5, two bytes a
// channel, inputs 0-7) and a digital module (node id 6, inputs 0-2). Port 1: a
// crate at address 0x21 (two bytes a channel, data channels 0-3, status
// channel 8) and a CANopen I/O node, id 7, two bytes a channel. Every input is
// periodic.
class CanNoReadingTest : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        test::ConfigWriter cfg;
        cfg.Node({.Node = 0});
        const test::ChanConfig reading = {.Csts = 0x44};
        test::ChanConfig marker = reading;  // also marks the module's output objects
        marker.Csts = 0x74;
        const test::ChanConfig both = {.Csts = 0x54};
        auto a = cfg.Unit({.Unit = 0, .Prod = "XIO-A", .Iden = 5, .Usts = 0x54, .ChanBytes = 2});
        cfg.Chans(a, 0, 1, marker).Chans(a, 1, 3, reading).Chans(a, 4, 1, marker);
        cfg.Chans(a, 5, 3, reading).Chans(a, 8, 8, {.Csts = 0x34});
        auto d = cfg.Unit({.Unit = 1, .Prod = "XIO-D", .Iden = 6, .Usts = 0x54});
        cfg.Chans(d, 0, 3, reading).Chans(d, 8, 3, {.Csts = 0x14});
        auto c = cfg.Unit({.Port = 1, .Unit = 2, .Manf = "Wiener", .Prod = "Crate", .Iden = 0x21,
                           .Usts = 0x54, .ChanBytes = 2});
        cfg.Chans(c, 0, 4, reading).Chans(c, 4, 1, both).Chans(c, 8, 1, reading);
        auto n = cfg.Unit({.Port = 1, .Unit = kNodeUnit, .Manf = "KAVRA", .Prod = "VORQ",
                           .Iden = 7, .Usts = 0x54, .ChanBytes = 2});
        cfg.Chans(n, 0, 1, both).Chans(n, 1, 63, reading).Chans(n, 64, 2, both);
        cfg.Limit(1, 0, 1, 30000, 60000, 65000);
        cfg.Write();

        for (int k = 0; k < 8; ++k) analogue_.SetInput(k, static_cast<uint16_t>((100 + k) << 4));
        for (int k = 0; k < 3; ++k) digital_.SetInput(k, static_cast<uint16_t>(0x11 * (k + 1)));
        crate_.SetData(0, {1, 2, 3, 4, 5, 6, 7, 8});
        crate_.SetStatus(2, 0, 0xBEEF);
        for (int ch = 0; ch < test::CanopenIoNode::kAnalogueChannels; ++ch) {
            node_.SetReading(ch, NodeReading(ch));
        }
        node_.SetDigitalInputs(0x12, 0x34);
        platform::SetManualClockStepPerRead(1);  // the client waits on the clock
    }

    // Nodes and units up. An analogue module answers its start requests, so a
    // knob meant to hold from the start is set before.
    static void BringUp() { ASSERT_EQ(test::SystStat(8).Error, 0); }

    // Every device's knobs at once: never sends, short frames of a length, or
    // whole frames again (kAllFrames).
    void SetKnob(bool neverSends, int shortLength) {
        for (EmulatedDevice* device : Devices()) {
            device->SetNeverSends(neverSends);
            device->SetShortFrames(shortLength == kAllFrames ? EmulatedDevice::kWholeFrames
                                                             : shortLength);
        }
    }

    std::vector<EmulatedDevice*> Devices() { return {&analogue_, &digital_, &crate_, &node_}; }

    static int32_t UnitIndex(int32_t p, int32_t u) {
        int32_t node = 0, unit = 0;
        EXPECT_EQ(GetUnitIndex(0, 0, p, u, &node, &unit), 0);
        return unit;
    }
    static uint32_t& Csts(int32_t p, int32_t u, int32_t c) {
        int32_t frag = 0, pos = 0;
        const int32_t unit = UnitIndex(p, u);
        EXPECT_EQ(GetChanFragment(unit, c, &frag, &pos), 0);
        return UnitTab[unit].Csts[frag][pos];
    }

    // What a reading would change: the four units' images and the status
    // values in the high halves of their channel status words.
    static std::vector<uint32_t> Readings() {
        std::vector<uint32_t> out;
        for (auto [p, u] : {std::pair{0, 0}, {0, 1}, {1, 2}, {1, kNodeUnit}}) {
            const UnitRec& rec = UnitTab[UnitIndex(p, u)];
            for (int f = 0; f < kFragCount; ++f) {
                for (int b = 0; b < kFragPositions; ++b) {
                    out.push_back(rec.Fragm[f][b]);
                    out.push_back(rec.Csts[f][b] >> 16);
                }
            }
        }
        return out;
    }
    static void FillImages(uint8_t byte) {
        for (auto [p, u] : {std::pair{0, 0}, {0, 1}, {1, 2}, {1, kNodeUnit}}) {
            UnitRec& rec = UnitTab[UnitIndex(p, u)];
            std::memset(rec.Fragm, byte, sizeof rec.Fragm);
            for (auto& frag : rec.Csts) {
                for (uint32_t& word : frag) word &= 0xFFFF;
            }
        }
    }

    // One read; the CANopen node's analogue read comes after a SYNC, to which
    // the node answers with the frame of its next channel.
    Reply Take(const Read& r) {
        if (r.p == kNodePort && r.u == kNodeUnit && r.c < 64) {
            EXPECT_EQ(SendSyncFrame(kNodePort), 0);
        }
        return Request(r.func, 0, 0, r.p, r.u, r.c, 0);
    }

    // Every read fails with `code` of its row (0: the whole answer), stores
    // nothing and leaves its channel not measured.
    void ExpectNoReadings(const std::string& knob, uint32_t (*code)(const Read&, int), int length) {
        for (const Read& r : kReads) {
            const uint32_t want = code(r, length);
            if (want == 0) continue;
            FillImages(0xEE);
            Csts(r.p, r.u, r.c) &= ~kClassMask;
            const std::vector<uint32_t> before = Readings();
            Reply reply = Take(r);
            EXPECT_EQ(static_cast<uint32_t>(reply.Error), want) << knob << ": " << r.what;
            EXPECT_EQ(Readings(), before) << knob << ": " << r.what;
            EXPECT_EQ(Csts(r.p, r.u, r.c) & kClassMask, kClassFault) << knob << ": " << r.what;
        }
    }

    // Every read whose answer holds the bytes it takes gives the device's value.
    void ExpectReadings(const std::string& knob, int length) {
        for (const Read& r : kReads) {
            if (length < r.taken) continue;
            FillImages(0);
            const int delivered = r.c < 64 && r.u == kNodeUnit ? node_.NextAnalogueChannel() : r.c;
            Reply reply = Take(r);
            EXPECT_LE(reply.Error, 0) << knob << ": " << r.what;
            if (r.func == kTakeStat) {
                EXPECT_EQ(Csts(r.p, r.u, r.c) >> 16, r.value) << knob << ": " << r.what;
                continue;
            }
            const uint32_t value = r.u == kNodeUnit && r.c < 64 ? NodeReading(delivered) : r.value;
            Reply read = Request(kReadData, 0, 0, r.p, r.u, delivered, 0);
            EXPECT_EQ(read.Error, 0) << knob << ": " << r.what;
            EXPECT_FLOAT_EQ(read.Value, static_cast<float>(value)) << knob << ": " << r.what;
            EXPECT_NE(Csts(r.p, r.u, delivered) & kClassMask, kClassFault)
                << knob << ": " << r.what;
        }
    }

    test::EmulatedIoModule analogue_{0, 5, test::EmulatedIoModule::Kind::Analogue};
    test::EmulatedIoModule digital_{0, 6, test::EmulatedIoModule::Kind::Digital};
    test::EmulatedCrate crate_{1, 0x21};
    test::EmulatedCanopenNode node_{1, 7};
};

TEST_F(CanNoReadingTest, DevicesThatNeverSendGiveNoChannelAValue) {
    // The node's analogue object has never held a frame: no "channel 0 = 0".
    SetKnob(true, kAllFrames);
    BringUp();
    ExpectNoReadings("never sends", [](const Read& r, int) { return r.silentCode; }, 0);
    SetKnob(false, kAllFrames);
    ExpectReadings("whole frames", 8);
}

TEST_F(CanNoReadingTest, FramesShorterThanTheBytesTakenAreNoReadings) {
    BringUp();
    for (int length = 0; length <= 3; ++length) {
        const std::string knob = "short frames of " + std::to_string(length);
        SetKnob(false, length);
        ExpectNoReadings(
            knob, [](const Read& r, int l) { return l < r.taken ? r.shortCode : 0u; }, length);
        // An answer that holds the bytes taken is a reading, short or not.
        ExpectReadings(knob, length);
        SetKnob(false, kAllFrames);
        ExpectReadings(knob + ", then whole frames", 8);
    }
}

// The channel scan: under either knob every periodic channel stays not
// measured and its image as it was, and the cycle does not end; with whole
// frames again the next cycle measures them all.
TEST_F(CanNoReadingTest, ScanMeasuresNothingWithoutReadings) {
    struct Knob {
        const char* what;
        bool never;
        int length;
        std::set<uint32_t> codes;
    };
    // The digital module's three-byte answer is whole at a length of 3.
    const Knob knobs[] = {
        {"never sends", true, kAllFrames, {0x13a045, 0x446045}},
        {"short frames of 0", false, 0, {0x13a091, 0x446091}},
        {"short frames of 2", false, 2, {0x13a091, 0x446091}},
    };
    SetKnob(true, kAllFrames);
    BringUp();
    const uint32_t scans = test::ScansFinished();
    for (const Knob& k : knobs) {
        SetKnob(k.never, k.length);
        // The cycle started under the first knob; the node answers this SYNC
        // under the present one.
        ASSERT_EQ(SendSyncFrame(kNodePort), 0);
        FillImages(0xEE);
        const std::vector<uint32_t> before = Readings();
        std::set<uint32_t> codes;
        for (int request = 0; request < 60; ++request) {
            const int32_t error = test::SystStat(76).Error;
            if (error != 0x10002) codes.insert(static_cast<uint32_t>(error));
        }
        EXPECT_EQ(codes, k.codes) << k.what;
        EXPECT_EQ(Readings(), before) << k.what;
        EXPECT_EQ(test::ScansFinished(), scans) << k.what;
        for (const Read& r : kReads) {
            if (r.func == kTakeData && r.c < 64) {
                EXPECT_EQ(Csts(r.p, r.u, r.c) & kClassMask, kClassFault) << k.what << ": " << r.what;
            }
        }
    }
    SetKnob(false, kAllFrames);
    FillImages(0);
    // Failing reads end each request at once, so the scan's clock never reaches
    // its SYNC repeat: a SYNC before each request brings the node's next frame.
    for (int request = 0; request < 400 && test::ScansFinished() == scans; ++request) {
        ASSERT_EQ(SendSyncFrame(kNodePort), 0);
        test::SystStat(76);
    }
    ASSERT_EQ(test::ScansFinished(), scans + 1);
    for (const Read& r : kReads) {
        if (r.func != kTakeData || r.c >= 64) continue;
        const uint32_t value = r.u == kNodeUnit ? NodeReading(r.c) : r.value;
        EXPECT_FLOAT_EQ(Request(kReadData, 0, 0, r.p, r.u, r.c, 0).Value, static_cast<float>(value))
            << r.what;
    }
}

}  // namespace
}  // namespace tavrin
