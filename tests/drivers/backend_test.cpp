/*
 * Checks that KeywordIs matches a fixed 18-byte field exactly, that DeliveredChannelOf decodes
 * what DeliveredChannelResult encodes, and that HostSimulates follows HostTab.Simulate.
 */
#include "drivers/backend.h"

#include <gtest/gtest.h>

#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

TEST(KeywordIs, MatchesWholeFieldExactly) {
    char field[18] = "KAVRA";
    EXPECT_TRUE(KeywordIs(field, "KAVRA"));
    EXPECT_FALSE(KeywordIs(field, "KAVR"));    // prefix of the field
    EXPECT_FALSE(KeywordIs(field, "KAVRAX"));  // longer than the field's text
    EXPECT_FALSE(KeywordIs(field, "kavra"));   // case counts
    char full[18];
    // All 18 bytes hold text, so KeywordIs must stop at the field's length rather than look for a
    // zero.
    std::memcpy(full, "ABCDEFGHIJKLMNOPQR", 18);  // no terminating zero
    EXPECT_TRUE(KeywordIs(full, "ABCDEFGHIJKLMNOPQR"));
    EXPECT_FALSE(KeywordIs(full, "ABCDEFGHIJKLMNOPQ"));
    EXPECT_FALSE(KeywordIs(full, "ABCDEFGHIJKLMNOPQRS"));
}

class BackEndContract : public test::EngineTest {};

TEST_F(BackEndContract, DeliveredChannelRoundTrips) {
    // Channels 0, 1 and 65 each encode to a negative result and decode back unchanged.
    for (int32_t ch : {0, 1, 65}) {
        int r = DeliveredChannelResult(ch);
        EXPECT_LT(r, 0);
        EXPECT_EQ(DeliveredChannelOf(r), ch);
    }
}

TEST_F(BackEndContract, SimulationTestReadsTheHostFlag) {
    HostTab.Simulate = 0;
    EXPECT_FALSE(HostSimulates());
    HostTab.Simulate = 1;
    EXPECT_TRUE(HostSimulates());
    HostTab.Simulate = 7;
    EXPECT_TRUE(HostSimulates());
    // A negative flag reads as not simulating, like 0.
    HostTab.Simulate = -1;
    EXPECT_FALSE(HostSimulates());
}

}  // namespace
}  // namespace tavrin
