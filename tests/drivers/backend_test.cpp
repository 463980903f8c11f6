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
    std::memcpy(full, "ABCDEFGHIJKLMNOPQR", 18);  // no terminating zero
    EXPECT_TRUE(KeywordIs(full, "ABCDEFGHIJKLMNOPQR"));
    EXPECT_FALSE(KeywordIs(full, "ABCDEFGHIJKLMNOPQ"));
    EXPECT_FALSE(KeywordIs(full, "ABCDEFGHIJKLMNOPQRS"));
}

class BackEndContract : public test::EngineTest {};

TEST_F(BackEndContract, DeliveredChannelRoundTrips) {
    for (int32_t ch : {0, 1, 65}) {
        int r = DeliveredChannelResult(ch);
        EXPECT_LT(r, 0);
        EXPECT_EQ(DeliveredChannelOf(r), ch);
    }
}

TEST_F(BackEndContract, CodesHaveTheirFixedValues) {
    EXPECT_EQ(kAddrBaseInitUnit, 0x18001u);
    EXPECT_EQ(kAddrBaseSimSendStat, 0x24001u);
    EXPECT_EQ(kAddrBaseSimTakeStat, 0x28001u);
    EXPECT_EQ(kAddrBaseSendData, 0x34001u);
    EXPECT_EQ(kAddrBaseTakeData, 0x38001u);
    EXPECT_EQ(kAddrBaseEvent, 0x44001u);
    EXPECT_EQ(kAddrBaseClosUnit, 0x50001u);
    EXPECT_EQ(kNoBackEndInitUnit, 0x18a01u);
    EXPECT_EQ(kNoBackEndSendStat, 0x24a01u);
    EXPECT_EQ(kNoBackEndSendData, 0x34a01u);
    EXPECT_EQ(kNoBackEndTakeData, 0x38a01u);
    EXPECT_EQ(kNoBackEndEvent, 0x48a01u);
    EXPECT_EQ(kNoBackEndClosUnit, 0x58a01u);
    EXPECT_EQ(kNoBackEndClosNode, 0x54a01u);
}

TEST_F(BackEndContract, SimulationTestReadsTheHostFlag) {
    HostTab.Simulate = 0;
    EXPECT_FALSE(HostSimulates());
    HostTab.Simulate = 1;
    EXPECT_TRUE(HostSimulates());
    HostTab.Simulate = 7;
    EXPECT_TRUE(HostSimulates());
    HostTab.Simulate = -1;
    EXPECT_FALSE(HostSimulates());
}

}  // namespace
}  // namespace tavrin
