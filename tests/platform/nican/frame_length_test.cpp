// What a CAN object's read tells of the frame it holds: the time stamp of its
// arrival (0 while none came), a status of the real library's whatever the
// frame's length, and the frame's length through the stand-in's length query.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/nican/control.h"
#include "platform/nican/nican.h"
#include "tests/support/can_frames.h"
#include "tests/support/emulated_device.h"
#include "tests/support/engine_test.h"

namespace tavrin::nican {
namespace {

// Answers every remote request with a data frame of `length` bytes 1, 2, ...
class LengthDevice : public test::EmulatedDevice {
  public:
    LengthDevice() : EmulatedDevice(0) {}
    uint8_t length = 8;

  protected:
    void OnFrame(const CanFrame& frame, std::vector<CanFrame>& answers) override {
        if (!frame.Remote) return;
        CanFrame answer;
        answer.Identifier = frame.Identifier;
        answer.Length = length;
        for (int i = 0; i < length && i < 8; ++i) answer.Data[i] = static_cast<uint8_t>(i + 1);
        answers.push_back(answer);
    }
};

class FrameLength : public test::EngineTest {
  protected:
    static uint32_t Open(const char* name) {
        uint32_t handle = 0;
        EXPECT_EQ(ncConfig(name, 0, nullptr, nullptr), kStatusSuccess);
        EXPECT_EQ(ncOpenObject(name, &handle), kStatusSuccess);
        return handle;
    }
    static void Request(uint32_t net) {
        const uint8_t record[16] = {0x85, 0x01, 0, 0, 1, 8};
        ASSERT_EQ(ncWrite(net, sizeof record, record), kStatusSuccess);
    }
    static uint64_t Stamp(const uint8_t* timed) {
        uint64_t stamp = 0;
        for (int i = 0; i < 8; ++i) stamp |= static_cast<uint64_t>(timed[i]) << 8 * i;
        return stamp;
    }
    // The length query's answer, 99 when it refuses.
    static uint32_t LengthOf(uint32_t object) {
        uint32_t length = 99;
        return ncGetLastReadLength(object, &length) == kStatusSuccess ? length : 99;
    }
};

TEST_F(FrameLength, ReadsTellTheArrivalAndTheQueryTheLengthOfTheFrame) {
    LengthDevice device;
    const uint32_t net = Open("CAN0");
    const uint32_t obj = Open("CAN0::STD389");
    uint8_t timed[16];
    std::fill(timed, timed + 16, uint8_t{0xEE});
    // No read yet, then no frame yet: old data, time stamp 0, no data, length 0.
    EXPECT_EQ(LengthOf(obj), 0u);
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusOldData);
    EXPECT_EQ(Stamp(timed), 0u);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(timed[i], 0) << i;
    EXPECT_EQ(LengthOf(obj), 0u);

    for (uint8_t length = 0; length <= 8; ++length) {
        device.length = length;
        Request(net);
        // New, then old: the status is the same as for a frame of eight bytes.
        EXPECT_EQ(ncRead(obj, 16, timed), kStatusSuccess) << int(length);
        EXPECT_EQ(LengthOf(obj), length);
        EXPECT_EQ(ncRead(obj, 16, timed), kStatusOldData) << int(length);
        EXPECT_EQ(LengthOf(obj), length);
        // The bytes past the length read as 0; the stamp is the answer's journal number.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(timed[8 + i], i < length ? i + 1 : 0) << int(length);
        EXPECT_EQ(Stamp(timed), Frames().back().Sequence) << int(length);
    }
}

// The length is that of the read: a frame arriving after it changes nothing
// until the next read, and a read that delivers no frame leaves 0.
TEST_F(FrameLength, TheLengthBelongsToTheLastRead) {
    LengthDevice device;
    const uint32_t net = Open("CAN0");
    const uint32_t obj = Open("CAN0::STD389");
    uint8_t timed[16];
    device.length = 3;
    Request(net);
    ASSERT_EQ(ncRead(obj, 16, timed), kStatusSuccess);
    device.length = 6;
    Request(net);
    EXPECT_EQ(LengthOf(obj), 3u);
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusSuccess);
    EXPECT_EQ(LengthOf(obj), 6u);

    // A refused read and an injected fault deliver no frame.
    EXPECT_EQ(ncRead(obj, 8, timed), kStatusBadParameter);
    EXPECT_EQ(LengthOf(obj), 0u);
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusOldData);
    EXPECT_EQ(LengthOf(obj), 6u);
    InjectFault(test::FaultOn(EntryPoint::Read, kStatusSuccess));
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusSuccess);
    EXPECT_EQ(LengthOf(obj), 0u);

    // The query itself: not journaled, refused for what is no readable object.
    ClearJournal();
    uint32_t length = 77;
    EXPECT_EQ(ncGetLastReadLength(obj, nullptr), kStatusBadParameter);
    EXPECT_EQ(ncGetLastReadLength(obj + 100, &length), kStatusBadParameter);
    EXPECT_EQ(ncGetLastReadLength(net, &length), kStatusNotSupported);
    EXPECT_EQ(length, 77u);
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(ncCloseObject(obj), kStatusSuccess);
    EXPECT_EQ(ncGetLastReadLength(obj, &length), kStatusBadParameter);
}

}  // namespace
}  // namespace tavrin::nican
