// Rules the three CAN back ends share: which host time-out each object wait
// takes, and the identifiers their requests go out on. The devices here have
// identifiers of 0x80 and above, where a bitwise OR and a sum of a function
// code and the identifier differ.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "drivers/crate/crate.h"
#include "drivers/nican/nican_layer.h"
#include "drivers/trunvalex/trunvalex.h"
#include "drivers/vorq/vorq.h"
#include "engine/model/tables.h"
#include "tests/support/can_frames.h"
#include "tests/support/can_node_fixture.h"
#include "tests/support/emulated_device.h"

namespace tavrin {
namespace {

using nican::EntryPoint;
using test::DataFrame;
using test::DriverFrames;
using test::FramesAre;
using test::RemoteFrame;

constexpr int32_t kModule = 3;  // port 0, unit 3: an "XIO-A"
constexpr int32_t kNode = 2;    // port 0, unit 2: a "VORQ"
constexpr int32_t kCrate = 18;  // port 1, unit 2: a crate

// A back-end operation on one channel, and the module's start in that shape.
using ChannelOp = int (*)(int32_t, int32_t, int32_t, int32_t, int32_t);
int StartModule(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t) {
    return TrunvalexInitUnit(hs, nd, pr, un);
}

// Acknowledges every frame; answers a frame of one identifier with one data frame.
class Responder : public test::EmulatedDevice {
  public:
    using EmulatedDevice::EmulatedDevice;
    void AnswerTo(uint32_t request, uint32_t answer) {
        request_ = request;
        answer_ = answer;
    }

  protected:
    void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) override {
        if (answer_ != 0 && frame.Identifier == request_) {
            answers.push_back(DataFrame(answer_, {1, 2, 3, 4, 5, 6, 7, 8}));
        }
    }

  private:
    uint32_t request_ = 0;
    uint32_t answer_ = 0;  // 0: no answer
};

// The module (node id 0x85) and the VORQ node (0x86) on port 0, the crate
// (address 0x1A1) on port 1; their channel status words call for all of each
// unit's objects, which are open, as are both ports.
class CanRulesTest : public test::CanNodeTest {
  protected:
    void SetUp() override {
        CanNodeTest::SetUp();
        for (int bus = 0; bus < 2; ++bus) responders_[bus].emplace(bus);
        SetUnit(kModule, "Trunvalex", "XIO-A", 0x85);
        Csts(kModule, 0) = Csts(kModule, 4) = 0x74;
        SetUnit(kNode, "KAVRA", "VORQ", 0x86);
        for (int32_t ch : {0, 64, 65}) Csts(kNode, ch) = 0x54;
        SetUnit(kCrate, "Wiener", "Crate", 0x1A1);
        Csts(kCrate, 0) = 0x44;
        Csts(kCrate, 4) = 0x54;
        ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
        ASSERT_EQ(CrateInitNode(0, 0, 1), 0);
        ASSERT_EQ(OpenNIcanObject(0, kModule), 0);
        ASSERT_EQ(OpenNIcanObject(0, kNode), 0);
        ASSERT_EQ(OpenNIcanObject(1, kCrate), 0);
        nican::ClearJournal();
    }

    std::optional<Responder> responders_[2];
};

TEST_F(CanRulesTest, WritesWaitWithTheWriteTimeoutAndReadsWithTheReadTimeout) {
    ASSERT_NE(HostTab.WriteTimeout, HostTab.ReadTimeout);
    struct Case {
        const char* what;
        ChannelOp op;
        int32_t port, unit, ch;
        bool writes;
    };
    const Case cases[] = {
        {"XIO-A output", &TrunvalexSendData, 0, 3, 8, true},
        {"XIO-A input", &TrunvalexTakeData, 0, 3, 0, false},
        {"VORQ digital output", &VorqSendData, 0, 2, 64, true},
        {"VORQ digital input", &VorqTakeData, 0, 2, 64, false},
        {"crate command", &CrateSendStat, 1, 2, 4, true},
        {"crate data", &CrateTakeData, 1, 2, 0, false},
        {"crate status, fragment 0", &CrateTakeStat, 1, 2, 0, false},
        {"crate status, fragment 2", &CrateTakeStat, 1, 2, 8, false},
        {"crate status, fragment 12", &CrateTakeStat, 1, 2, 48, false},
    };
    for (const Case& c : cases) {
        nican::ClearJournal();
        c.op(0, 0, c.port, c.unit, c.ch);  // a read nobody answers fails; its wait counts here
        const auto waits = test::CallsOf(EntryPoint::WaitForState);
        ASSERT_FALSE(waits.empty()) << c.what;
        const int32_t expected = c.writes ? HostTab.WriteTimeout : HostTab.ReadTimeout;
        for (const auto& wait : waits) {
            EXPECT_EQ(wait.TimeoutMs, static_cast<uint32_t>(expected)) << c.what;
        }
    }
}

// Reads ask with the identifier ORed with the function code; the module's
// start requests and the crate's status requests add it. Each answer comes on
// the identifier of the object the back end reads, so a read succeeds only
// after the right request.
TEST_F(CanRulesTest, RequestIdentifiers) {
    struct Case {
        const char* what;
        ChannelOp op;
        int32_t port, unit, ch;
        std::vector<nican::CanFrame> sent;
        uint32_t answerOn;  // 0: nothing answers
    };
    const Case cases[] = {
        {"XIO-A start",
         &StartModule,
         0,
         3,
         0,
         {DataFrame(0x000, {0x01, 0x85}), RemoteFrame(0x205, 0), RemoteFrame(0x305, 0)},
         0},
        {"XIO-A fragment 0", &TrunvalexTakeData, 0, 3, 0, {RemoteFrame(0x185, 8)}, 0x205},
        {"XIO-A fragment 1", &TrunvalexTakeData, 0, 3, 4, {RemoteFrame(0x285, 8)}, 0x305},
        {"VORQ digital inputs", &VorqTakeData, 0, 2, 64, {RemoteFrame(0x186, 8)}, 0x206},
        {"crate data 0", &CrateTakeData, 1, 2, 0, {RemoteFrame(0x1A1, 8)}, 0x2A1},
        {"crate data 1", &CrateTakeData, 1, 2, 4, {RemoteFrame(0x1A1, 8)}, 0x321},
        {"crate data 2", &CrateTakeData, 1, 2, 8, {RemoteFrame(0x3A1, 8)}, 0x3A1},
        {"crate data 3", &CrateTakeData, 1, 2, 12, {RemoteFrame(0x3A1, 8)}, 0x421},
        {"crate data 4", &CrateTakeData, 1, 2, 16, {RemoteFrame(0x3A1, 8)}, 0x4A1},
        {"crate data 5", &CrateTakeData, 1, 2, 20, {RemoteFrame(0x3A1, 8)}, 0x521},
        {"crate status 0", &CrateTakeStat, 1, 2, 0, {RemoteFrame(0x1A1, 8)}, 0x1A1},
        {"crate status 2", &CrateTakeStat, 1, 2, 8, {DataFrame(0x6A1, {0x80})}, 0x621},
        {"crate status 12", &CrateTakeStat, 1, 2, 48, {DataFrame(0x7A1, {0x80})}, 0x721},
    };
    for (const Case& c : cases) {
        responders_[c.port]->AnswerTo(c.sent[0].Identifier, c.answerOn);
        nican::ClearJournal();
        EXPECT_EQ(c.op(0, 0, c.port, c.unit, c.ch), 0) << c.what;
        EXPECT_TRUE(FramesAre(DriverFrames(c.port), c.sent)) << c.what;
        responders_[c.port]->AnswerTo(0, 0);
    }
}

}  // namespace
}  // namespace tavrin
