// The emulated CANopen I/O node on its own, frame in, frames out (no bus).
#include "tests/support/canopen_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/can_frames.h"

namespace tavrin::test {
namespace {

constexpr uint8_t kId = 9;
using State = CanopenIoNode::NmtState;

// Returns every frame `Respond` pushed for one input frame, so an empty vector means the node
// stayed silent.
std::vector<nican::CanFrame> Send(CanopenIoNode& node, const nican::CanFrame& frame) {
    std::vector<nican::CanFrame> answers;
    node.Respond(frame, answers);
    return answers;
}
// NMT frame on identifier 0: the command byte, then the target node id, which defaults to this
// node; 0 addresses every node.
nican::CanFrame Nmt(uint8_t command, uint8_t id = kId) {
    return test::DataFrame(0x000, {command, id});
}
nican::CanFrame Sdo(std::initializer_list<uint8_t> data) {
    return test::DataFrame(0x600 + kId, data);
}
nican::CanFrame SyncFrame() {
    return test::DataFrame(0x080, {});
}
// A remote frame with `Length` 8 and no data, which asks for the PDO of that identifier, such as
// 0x189.
nican::CanFrame Rtr(uint32_t id) {
    nican::CanFrame f;
    f.Identifier = id;
    f.Remote = true;
    f.Length = 8;
    return f;
}
// Expected SDO abort from 0x589: command 0x80, index low and high byte, subindex, then the code
// little-endian, so 0x11223344 gives bytes 44 33 22 11.
nican::CanFrame Abort(uint8_t lo, uint8_t hi, uint8_t sub, uint32_t code) {
    return DataFrame(
        0x580 + kId,
        {0x80, lo, hi, sub, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
         static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)});
}

TEST(CanopenIoNode, SdoTransfersAndTheirAborts) {
    CanopenIoNode node(kId);
    // The cases rely on this set-up: writing 7 to 0x2100 sub 3 is refused with a value-range
    // abort, and reading sub 4 aborts with the general code.
    node.RefuseValue(0x2100, 3, 7);
    node.AbortSdo(0x2100, 4);
    struct Case {
        std::vector<uint8_t> request;
        nican::CanFrame answer;
    };
    // Cases run in order: the write of 5 to 0x2100 sub 2 must come before the upload that answers
    // 5. 0x2F and 0x2B are one- and two-byte expedited downloads, and 0x40 is an upload. Sub 2
    // takes one byte, so the two-byte write aborts with a size mismatch.
    const Case cases[] = {
        {{0x2F, 0x00, 0x21, 0x02, 0x05, 0, 0, 0},
         DataFrame(0x589, {0x60, 0x00, 0x21, 0x02, 0, 0, 0, 0})},
        {{0x40, 0x00, 0x21, 0x02, 0, 0, 0, 0},
         DataFrame(0x589, {0x4F, 0x00, 0x21, 0x02, 5, 0, 0, 0})},
        {{0x2B, 0x01, 0x18, 0x05, 0x34, 0x12, 0, 0},
         DataFrame(0x589, {0x60, 0x01, 0x18, 0x05, 0, 0, 0, 0})},
        {{0x40, 0x01, 0x18, 0x05, 0, 0, 0, 0},
         DataFrame(0x589, {0x4B, 0x01, 0x18, 0x05, 0x34, 0x12, 0, 0})},
        {{0x40, 0x00, 0x22, 0x01, 0, 0, 0, 0},
         Abort(0x00, 0x22, 0x01, CanopenIoNode::kAbortNoObject)},
        {{0x2F, 0x00, 0x21, 0x09, 1, 0, 0, 0},
         Abort(0x00, 0x21, 0x09, CanopenIoNode::kAbortNoSubindex)},
        {{0x2B, 0x00, 0x21, 0x02, 1, 0, 0, 0},
         Abort(0x00, 0x21, 0x02, CanopenIoNode::kAbortSizeMismatch)},
        {{0x21, 0x00, 0x21, 0x02, 1, 0, 0, 0},
         Abort(0x00, 0x21, 0x02, CanopenIoNode::kAbortUnknownCommand)},
        {{0x2F, 0x00, 0x21, 0x03, 7, 0, 0, 0},
         Abort(0x00, 0x21, 0x03, CanopenIoNode::kAbortValueRange)},
        {{0x2F, 0x00, 0x21, 0x01, 0, 0, 0, 0},
         Abort(0x00, 0x21, 0x01, CanopenIoNode::kAbortValueRange)},
        {{0x40, 0x00, 0x21, 0x04, 0, 0, 0, 0},
         Abort(0x00, 0x21, 0x04, CanopenIoNode::kAbortGeneral)},
    };
    for (const Case& c : cases) {
        // Each request becomes a full 8-byte frame. Streaming the command byte names the failing
        // case.
        nican::CanFrame request = test::DataFrame(0x600 + kId, {});
        request.Length = 8;
        std::copy(c.request.begin(), c.request.end(), request.Data);
        EXPECT_TRUE(FramesAre(Send(node, request), {c.answer})) << int(c.request[0]);
    }
    // Only accepted writes are kept. Sub 1 stays 64 because the write of 0 was refused.
    EXPECT_EQ(node.ObjectValue(0x2100, 2), 5u);
    EXPECT_EQ(node.ObjectValue(0x2100, 3), 0u);  // the refused 7 was not kept
    EXPECT_EQ(node.ObjectValue(0x2100, 1), 64u);
    EXPECT_EQ(node.ObjectValue(0x2200, 1), std::nullopt);
}

TEST(CanopenIoNode, NmtStatesGateWhatTheNodeAnswers) {
    CanopenIoNode node(kId);
    node.SetDigitalInputs(0x5A, 0xA5);
    const auto upload = Sdo({0x40, 0x01, 0x18, 0x02, 0, 0, 0, 0});
    // Pre-operational at power-on: SDO yes, PDOs no.
    EXPECT_EQ(node.State(), State::PreOperational);
    EXPECT_EQ(Send(node, upload).size(), 1u);
    EXPECT_TRUE(Send(node, Rtr(0x189)).empty());
    // Sets 0x1801 sub 2 to 1 and 0x2100 sub 2 to 4. Later checks show which of these survive a
    // communication reset.
    ASSERT_EQ(Send(node, Sdo({0x2F, 0x01, 0x18, 0x02, 1, 0, 0, 0})).size(), 1u);
    ASSERT_EQ(Send(node, Sdo({0x2F, 0x00, 0x21, 0x02, 4, 0, 0, 0})).size(), 1u);
    EXPECT_TRUE(Send(node, SyncFrame()).empty());

    // Commands for another node change nothing; 0 addresses every node.
    EXPECT_TRUE(Send(node, Nmt(0x01, kId + 1)).empty());
    EXPECT_EQ(node.State(), State::PreOperational);
    Send(node, Nmt(0x01, 0));
    EXPECT_EQ(node.State(), State::Operational);
    EXPECT_TRUE(
        FramesAre(Send(node, Rtr(0x189)), {DataFrame(0x189, {0x5A, 0xA5, 0, 0, 0, 0, 0, 0})}));
    // With 0x1801 sub 2 at 1, every SYNC gets an answer.
    EXPECT_EQ(Send(node, SyncFrame()).size(), 1u);
    // A three-byte frame on 0x309 sets output 1, whose byte 2 becomes 3, and counts as one output
    // write.
    Send(node, test::DataFrame(0x309, {1, 2, 3}));
    EXPECT_EQ(node.Output(1)[2], 3);
    EXPECT_EQ(node.OutputCount(1), 1);

    // Stopped: NMT only.
    Send(node, Nmt(0x02));
    EXPECT_TRUE(Send(node, upload).empty());
    EXPECT_TRUE(Send(node, SyncFrame()).empty());
    // Resetting the communication restores 0x1801 and keeps 0x2100; the node boots up.
    EXPECT_TRUE(FramesAre(Send(node, Nmt(0x82)), {DataFrame(0x709, {0x00})}));
    EXPECT_EQ(node.State(), State::PreOperational);
    EXPECT_EQ(node.ObjectValue(0x1801, 2), 0xFEu);
    EXPECT_EQ(node.ObjectValue(0x2100, 2), 4u);
    Send(node, Nmt(0x81));  // reset node: everything back
    EXPECT_EQ(node.ObjectValue(0x2100, 2), 0u);
    // Both resets count, so there are two boots.
    EXPECT_EQ(node.BootCount(), 2);
    // Silent: nothing at all.
    node.SetSilent(true);
    // A silent node does not even send its boot-up, so `BootCount` stays 2.
    EXPECT_TRUE(Send(node, Nmt(0x82)).empty());
    EXPECT_TRUE(Send(node, upload).empty());
    EXPECT_EQ(node.BootCount(), 2);
}

TEST(CanopenIoNode, SyncAnswersRotateOverTheChannels) {
    CanopenIoNode node(kId);
    // Channel c reads 0x100·c+1. An answer for channel 2 is then {2, 0, 1, 2}: the channel, a zero
    // byte, then the reading low byte first. Hence Data[3] always equals Data[0].
    for (int c = 0; c < CanopenIoNode::kAnalogueChannels; ++c) node.SetReading(c, 0x100 * c + 1);
    Send(node, Sdo({0x2F, 0x00, 0x21, 0x01, 3, 0, 0, 0}));  // three channels
    Send(node, Sdo({0x2F, 0x01, 0x18, 0x02, 2, 0, 0, 0}));  // every second SYNC
    Send(node, Nmt(0x01));
    std::vector<int> channels;
    node.DropSyncAnswers(1);
    // Twelve SYNCs at every second one make six answers due, for channels 0,1,2,0,1,2. Dropping
    // the first leaves five.
    for (int i = 0; i < 12; ++i) {
        for (const auto& f : Send(node, SyncFrame())) {
            ASSERT_TRUE(FrameIs(f, DataFrame(0x289, {f.Data[0], 0, 1, f.Data[0], 0, 0, 0, 0})));
            channels.push_back(f.Data[0]);
        }
    }
    // Six answers due; the first (channel 0) lost, the rotation going on.
    EXPECT_EQ(channels, (std::vector<int>{1, 2, 0, 1, 2}));
    node.SetStaleData(true);
    EXPECT_TRUE(Send(node, SyncFrame()).empty());
    EXPECT_TRUE(Send(node, SyncFrame()).empty());
    EXPECT_TRUE(Send(node, Rtr(0x189)).empty());
    // Stale SYNCs still count: twelve plus the two unanswered ones make 14.
    EXPECT_EQ(node.SyncCount(), 14);
}

}  // namespace
}  // namespace tavrin::test
