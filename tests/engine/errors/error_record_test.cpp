#include "engine/errors/error_record.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

class SetDCSerrorTest : public test::EngineTest {};

TEST_F(SetDCSerrorTest, KeepsFirstAndLastCodeWithAddresses) {
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    SetDCSerror(0x24201, 0, 2, 1, 3, 65);
    EXPECT_EQ(ErrorRecord.FirstErrorCode, 0x19001u);
    EXPECT_EQ(ErrorRecord.FirstErrorAddr, (3u << 8) | 99u);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0x24201u);
    EXPECT_EQ(ErrorRecord.LastErrorAddr, 0x84341u);
    EXPECT_EQ(ErrorRecord.ErrorCount, 2);
}

TEST_F(SetDCSerrorTest, RepeatAtTheSameStoredLevelsIsIgnored) {
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    EXPECT_EQ(ErrorRecord.ErrorCount, 1);

    SetDCSerror(0x19001, 0, 0, 0, 3, 5);  // 5 differs from the stored 99
    EXPECT_EQ(ErrorRecord.ErrorCount, 2);
    EXPECT_EQ(ErrorRecord.LastErrorAddr & 0xff, 5u);

    SetDCSerror(0x19001, 0, 0, 0, 3, 99);  // 99 is a wildcard against the stored 5
    SetDCSerror(0x19001, 100, 0, 100, 3, 100);
    EXPECT_EQ(ErrorRecord.ErrorCount, 2);
}

// The report count sees the repeats the record ignores; the reset clears it.
TEST_F(SetDCSerrorTest, EveryReportIsCountedRepeatsIncluded) {
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    EXPECT_EQ(ErrorRecord.ErrorCount, 1);
    EXPECT_EQ(ErrorReportCount(), 2u);
    ResetErrorRecord();
    EXPECT_EQ(ErrorReportCount(), 0u);
}

TEST_F(SetDCSerrorTest, OutOfRangeLevelsAreStoredAsMarkersAndRecordedAgain) {
    SetDCSerror(0x18e01, 0, 0, 0, 20, 0);
    SetDCSerror(0x18e01, 0, 0, 0, 20, 0);  // stored as 39, so 20 is no repeat
    EXPECT_EQ(ErrorRecord.ErrorCount, 2);
    EXPECT_EQ((ErrorRecord.LastErrorAddr >> 8) & 63, 39u);

    SetDCSerror(0x18e01, 5, 7, 3, 16, 70);
    EXPECT_EQ(ErrorRecord.LastErrorAddr, 9u << 22 | 9u << 18 | 9u << 14 | 39u << 8 | 99u);
    EXPECT_EQ(ErrorRecord.PrevErrUn, 39);
    EXPECT_EQ(ErrorRecord.PrevErrCh, 99);
}

TEST_F(SetDCSerrorTest, KindsAreCountedApart) {
    SetDCSerror(0x10002, 0, 0, 0, 0, 0);   // warning
    SetDCSerror(0x136007, 0, 0, 0, 1, 0);  // error base with a driver warning index: kind 3
    SetDCSerror(0x12001, 0, 0, 0, 2, 0);   // error
    EXPECT_EQ(ErrorRecord.WarningCount, 1);
    EXPECT_EQ(ErrorRecord.ErrorCount, 1);
    EXPECT_EQ(ErrorRecord.FirstErrorCode, 0x10002u);
}

// Found by fuzzing the snapshot reader: every failed read of a garbage dump is
// recorded, and after 2^31 of them the count overflowed.
TEST_F(SetDCSerrorTest, CountsStopAtTheirLargestValue) {
    ErrorRecord.ErrorCount = INT32_MAX - 1;
    ErrorRecord.WarningCount = INT32_MAX - 1;
    for (int32_t ch = 0; ch < 3; ++ch) {
        SetDCSerror(0x8ed01, 0, 0, 0, 0, ch);
        SetDCSerror(0x10002, 0, 0, 0, 0, ch);
    }
    EXPECT_EQ(ErrorRecord.ErrorCount, INT32_MAX);
    EXPECT_EQ(ErrorRecord.WarningCount, INT32_MAX);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0x10002u);
}

TEST_F(SetDCSerrorTest, CodeBits26And27GoIntoTheAddress) {
    SetDCSerror(0x8120001, 0, 0, 0, 0, 1);  // category 0x81
    EXPECT_EQ(ErrorRecord.LastErrorAddr & 0x0C000000u, 0x08000000u);
}

}  // namespace
}  // namespace tavrin
