#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/calib/calib.h"

namespace tavrin {
namespace {

struct ByteCase {
    float value;
    float l1, l2, l3, l4, l5;
    int expected;
};

TEST(PhysToLimitByte, SegmentsAroundTheLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ByteCase cases[] = {
        // lo = -50, hi = 110
        {30, 10, 20, 30, 40, 50, 128},
        {45, 10, 20, 30, 40, 50, 208},
        {110, 10, 20, 30, 40, 50, 255},
        {120, 10, 20, 30, 40, 50, 255},
        {109.99f, 10, 20, 30, 40, 50, 255},
        {108, 10, 20, 30, 40, 50, 254},
        {50, 10, 20, 30, 40, 50, 224},
        {-60, 10, 20, 30, 40, 50, 0},
        {-50, 10, 20, 30, 40, 50, 0},
        {0, 10, 20, 30, 40, 50, 26},
        {10, 10, 20, 30, 40, 50, 32},
        {25, 10, 20, 30, 40, 50, 96},
        {inf, 10, 20, 30, 40, 50, 255},
        {-inf, 10, 20, 30, 40, 50, 0},
        {nan, 10, 20, 30, 40, 50, 0},
        // L1 exactly 32: lo -16 becomes 0.
        {16, 32, 40, 48, 56, 64, 16},
        {-1, 32, 40, 48, 56, 64, 0},
        // L5 exactly -32: hi 16 becomes 0.
        {-16, -64, -56, -48, -40, -32, 240},
        {0, -64, -56, -48, -40, -32, 255},
        // Not ascending (L4 below L3): 25 matches L4..L5 first, then L2..L3 wins.
        {25, 10, 20, 30, 15, 50, 96},
        // Equal limits leave a segment empty.
        {30, 10, 20, 30, 30, 50, 192},
        // Just below L1 with a far-off lo, the step rounds up to 32: kept at 31.
        {0.99999994f, 1, 2, 3.33e29f, 4e29f, 5e29f, 31},
    };
    for (const ByteCase& c : cases) {
        EXPECT_EQ(PhysToLimitByte(c.value, c.l1, c.l2, c.l3, c.l4, c.l5), c.expected)
            << c.value << " in " << c.l1 << ".." << c.l5;
    }
}

TEST(LimitByteToPhys, LowerEndOfEachStep) {
    EXPECT_EQ(LimitByteToPhys(128, 10, 20, 30, 40, 50), 30.0f);
    EXPECT_EQ(LimitByteToPhys(208, 10, 20, 30, 40, 50), 45.0f);
    EXPECT_EQ(LimitByteToPhys(0, 10, 20, 30, 40, 50), -50.0f);
    EXPECT_EQ(LimitByteToPhys(26, 10, 20, 30, 40, 50), -1.25f);
    EXPECT_EQ(LimitByteToPhys(255, 10, 20, 30, 40, 50), 108.125f);
    EXPECT_EQ(LimitByteToPhys(0, 32, 40, 48, 56, 64), 0.0f);
    for (int b = 0; b < 256; ++b) {
        const float v = LimitByteToPhys(static_cast<uint8_t>(b), 10, 20, 30, 40, 50);
        EXPECT_EQ(PhysToLimitByte(v, 10, 20, 30, 40, 50), b) << v;
    }
}

}  // namespace
}  // namespace tavrin
