/*
 * Checks the random and copy exports. RandomInteger_D and Random32integers_D return the maximum
 * held in in[0], write their draws through the output, and return -1 when a pointer they need is
 * null. The copy exports write zero through every non-null pointer.
 */
#include <gtest/gtest.h>

#include "engine/model/tables.h"
#include "engine/requests/system_setup.h"
#include "tavrin.h"
#include "tests/support/engine_test.h"

namespace {

class UtilExports : public tavrin::test::EngineTest {};

TEST_F(UtilExports, RandomIntegerReturnsMaxAndTheValue) {
    int32_t in[3] = {100, 0, 10};
    int32_t out = 0;
    EXPECT_EQ(RandomInteger_D(in, &out), 100);
    // The draw is repeatable under the fixture, so 60 is a fixed expectation.
    EXPECT_EQ(out, 60);
    EXPECT_TRUE(tavrin::SystemSetUpDone());
    in[2] = 150;  // every result at or above max
    EXPECT_EQ(RandomInteger_D(in, &out), 100);
    EXPECT_EQ(out, -1);
    // Without input there is no maximum, so the result is -1; without output the maximum is still
    // returned.
    EXPECT_EQ(RandomInteger_D(nullptr, &out), -1);
    EXPECT_EQ(RandomInteger_D(in, nullptr), 100);
}

TEST_F(UtilExports, Random32integersFillsAllThirtyTwo) {
    int32_t in[34] = {50, 4};
    int32_t out[32];
    // -7 lies outside 0..49, so any entry left unwritten fails the range check.
    for (int32_t& v : out) v = -7;
    EXPECT_EQ(Random32integers_D(in, out), 50);
    for (int32_t v : out) EXPECT_TRUE(v >= 0 && v < 50) << v;
    EXPECT_EQ(Random32integers_D(in, nullptr), -1);
}

TEST_F(UtilExports, CopyExportsHandOutZeros) {
    int32_t i[4] = {1, 2, 3, 4};
    float f[4] = {1, 2, 3, 4};
    EXPECT_EQ(CopyIntegers_D(&i[0], &i[1], &i[2], &i[3]), 0);
    EXPECT_EQ(CopyFloats_D(&f[0], &f[1], &f[2], nullptr), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(i[k], 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f[k], 0.0f);
    // The null fourth pointer is skipped, so f[3] keeps its 4.
    EXPECT_EQ(f[3], 4.0f);
}

}  // namespace
