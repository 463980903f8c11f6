#include "engine/util/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

class RandomDraw15Test : public test::EngineTest {};

TEST_F(RandomDraw15Test, SameSequenceInEveryProcessUntouchedByTheCLibrary) {
    // The first draws of a fresh process; the C library's generator in between
    // must not move the engine's sequence.
    EXPECT_EQ(RandomDraw15(), 16838);
    std::srand(99);
    (void)std::rand();
    EXPECT_EQ(RandomDraw15(), 5758);
    EXPECT_EQ(RandomDraw15(), 10113);
    SeedRandom(1);
    EXPECT_EQ(RandomDraw15(), 16838);
}

class RandomIntegerTest : public test::EngineTest {};

TEST_F(RandomIntegerTest, WithoutSamplesGivesTheMidpointWithoutDrawing) {
    EXPECT_EQ(RandomInteger(100, 0, 10), 60);
    EXPECT_EQ(RandomDraw15(), 16838);  // nothing was drawn
}

// Cases that can never give a value in 0 .. max - 1 answer -1 at once (each
// would otherwise loop forever or divide by zero).
TEST_F(RandomIntegerTest, HopelessArgumentsAnswerMinusOneAtOnce) {
    struct Case {
        int32_t max, samples, offset;
    };
    for (Case c : {Case{0, 1, 0}, Case{0, 5, 3}, Case{-5, 1, 0}, Case{INT32_MAX, 1, 0},
                   Case{100, 1, 150}, Case{100, 3, 100}, Case{100, 1, -1000},
                   Case{100, 1, INT32_MIN}, Case{INT32_MAX - 1, 1, INT32_MAX}}) {
        EXPECT_EQ(RandomInteger(c.max, c.samples, c.offset), -1)
            << c.max << " " << c.samples << " " << c.offset;
    }
    EXPECT_EQ(RandomDraw15(), 16838);
}

TEST_F(RandomIntegerTest, ResultsStayInsideTheirBounds) {
    struct Case {
        int32_t max, samples, offset;
    };
    for (Case c :
         {Case{1, 1, 0}, Case{10, 1, 0}, Case{100, 5, 20}, Case{100, 1, -60}, Case{100, 1, -99},
          Case{30000, 3, 0}, Case{INT32_MAX - 1, 4, 0}, Case{INT32_MAX - 1, 2, INT32_MIN + 5}}) {
        for (int i = 0; i < 300; ++i) {
            const int32_t v = RandomInteger(c.max, c.samples, c.offset);
            if (v == -1) continue;
            EXPECT_GE(v, 0);
            EXPECT_LT(v, c.max);
            EXPECT_GE(static_cast<int64_t>(v), static_cast<int64_t>(c.offset));
        }
    }
}

TEST_F(RandomIntegerTest, AveragingNarrowsTheSpreadAroundHalfOfMax) {
    auto stats = [](int32_t samples, double* mean, double* spread) {
        std::vector<int32_t> v;
        for (int i = 0; i < 4000; ++i) v.push_back(RandomInteger(1000, samples, 0));
        double s = 0, s2 = 0;
        for (int32_t x : v) {
            ASSERT_GE(x, 0);
            s += x;
            s2 += static_cast<double>(x) * x;
        }
        *mean = s / v.size();
        *spread = std::sqrt(s2 / v.size() - *mean * *mean);
    };
    double mean1, spread1, mean30, spread30;
    stats(1, &mean1, &spread1);
    stats(30, &mean30, &spread30);
    EXPECT_NEAR(mean1, 500, 20);
    EXPECT_NEAR(mean30, 500, 10);
    EXPECT_NEAR(spread1, 289, 25);  // uniform: 1000 / sqrt(12)
    EXPECT_NEAR(spread30, 53, 10);  // mean of 30: 289 / sqrt(30)
}

TEST_F(RandomIntegerTest, AHugeSampleCountGivesUpInsteadOfDrawingForHours) {
    // A negative mean round after round would repeat 2^31 draws up to 10,000 times.
    EXPECT_EQ(RandomInteger(1, INT32_MAX, -1), -1);
    EXPECT_EQ(RandomInteger(1000, INT32_MAX, 0), -1);
    // Just below the bound a call still averages as before.
    EXPECT_NEAR(RandomInteger(1000, 1 << 23, 0), 500, 5);
}

class Random32integersTest : public test::EngineTest {};

TEST_F(Random32integersTest, ReplacesOffsetsAtOrAboveMax) {
    int32_t in[34] = {180, 0};  // no samples: each value is offset + 90
    for (int i = 0; i < 32; ++i) in[2 + i] = 180 + i;
    in[2 + 3] = 5;  // below max: kept
    int32_t out[32];
    EXPECT_EQ(Random32integers(in, out), 180);
    for (int i = 0; i < 32; ++i) {
        int32_t offset = i < 8 ? -10 * (8 - i) : 10 * (i - 8);
        if (i == 3) offset = 5;
        const int32_t want = offset + 90 < 180 ? offset + 90 : -1;
        EXPECT_EQ(out[i], want) << i;
    }
}

TEST_F(Random32integersTest, LargeMaxDoesNotOverflow) {
    int32_t in[34] = {INT32_MAX - 1, 1};
    for (int i = 0; i < 32; ++i) in[2 + i] = INT32_MAX;
    int32_t out[32];
    EXPECT_EQ(Random32integers(in, out), INT32_MAX - 1);
    for (int i = 0; i < 32; ++i) {
        if (i >= 26) {
            EXPECT_EQ(out[i], -1) << i;  // offsets of 18/18 max and more
        }
        EXPECT_GE(out[i], -1);
    }
}

}  // namespace
}  // namespace tavrin
