// What a CAN object's read tells of the frame it holds: the time stamp of its
// arrival (0 while none came) and, for a frame of fewer than 8 data bytes, the
// short-frame status with the frame's length.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/nican/control.h"
#include "platform/nican/nican.h"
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
};

TEST_F(FrameLength, ReadsTellTheArrivalAndTheLengthOfTheFrame) {
    LengthDevice device;
    const uint32_t net = Open("CAN0");
    const uint32_t obj = Open("CAN0::STD389");
    uint8_t timed[16];
    std::fill(timed, timed + 16, uint8_t{0xEE});
    // No frame yet: old data, time stamp 0, no data, and no length of its own.
    EXPECT_EQ(ncRead(obj, 16, timed), kStatusOldData);
    EXPECT_EQ(Stamp(timed), 0u);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(timed[i], 0) << i;

    for (uint8_t length = 0; length <= 8; ++length) {
        device.length = length;
        Request(net);
        const uint32_t fresh = ncRead(obj, 16, timed);
        const uint32_t again = ncRead(obj, 16, timed);
        if (length == 8) {
            EXPECT_EQ(fresh, kStatusSuccess);
            EXPECT_EQ(again, kStatusOldData);
        } else {
            EXPECT_EQ(fresh, ShortFrameStatus(kStatusSuccess, length)) << int(length);
            EXPECT_EQ(again, ShortFrameStatus(kStatusOldData, length)) << int(length);
        }
        EXPECT_EQ(FrameLengthOf(fresh), length);
        EXPECT_EQ(FrameLengthOf(again), length);
        EXPECT_EQ(FullFrameStatusOf(fresh), kStatusSuccess);
        EXPECT_EQ(FullFrameStatusOf(again), kStatusOldData);
        // The bytes past the length read as 0; the stamp is the answer's journal number.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(timed[8 + i], i < length ? i + 1 : 0) << int(length);
        EXPECT_EQ(Stamp(timed), Frames().back().Sequence) << int(length);
    }
}

TEST_F(FrameLength, OnlyTheStandInsOwnFormIsAShortFrameStatus) {
    for (uint32_t status : {kStatusSuccess, kStatusOldData, kStatusTimeout, 0x80000009u,
                            kShortFrameMark | kStatusTimeout, kShortFrameMark | 0x80000000u,
                            kShortFrameMark | 0x00100000u}) {
        EXPECT_FALSE(IsShortFrameStatus(status)) << std::hex << status;
        EXPECT_EQ(FrameLengthOf(status), 8) << std::hex << status;
        EXPECT_EQ(FullFrameStatusOf(status), status) << std::hex << status;
    }
}

}  // namespace
}  // namespace tavrin::nican
