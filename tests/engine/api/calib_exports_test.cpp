/*
 * Exercises the exported raw-to-physical conversion with limit classing against a limit file
 * holding sets 1 and 3. It checks the converted value and class for several argument sets, and
 * that a missing file leaves the outputs alone and is retried on the next call. It also checks
 * that a file, once read, is not read again in the same process.
 */
#include <gtest/gtest.h>

#include "engine/errors/error_record.h"
#include "engine/model/tables.h"
#include "tavrin.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

class RawToPhysLimitsExport : public TempDirTest {
  protected:
    // Set 1 gets the limits 10 to 50 moved by shift, so a later call can tell which file's limits
    // are in force; set 3 stays at 1000 to 1400.
    void WriteLimits(float shift) {
        ConfigWriter cfg;
        cfg.Limit(1, 10 + shift, 20 + shift, 30 + shift, 40 + shift, 50 + shift);
        cfg.Limit(3, 1000, 1100, 1200, 1300, 1400);
        WriteTextFile("Cnf_Limi.txt", cfg.LimitText(), true);
    }
};

TEST_F(RawToPhysLimitsExport, ConvertsAndClassesFromTheCallersArguments) {
    WriteLimits(0);
    float v = 0;
    int32_t cls = -1;
    // 1234 lies in the middle band of set 3 (1200 to 1300) and is classed 0.
    EXPECT_EQ(RawToPhysLimits_D(1234, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 3, &v, &cls), 0);
    EXPECT_EQ(v, 1234.0f);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(RawToPhysLimits_D(32768, 0, 12, 0, 1, 0, 1, 0, 0, 5000.0f, 1, &v, &cls), 0);
    EXPECT_EQ(v, 2500.0f);
    EXPECT_EQ(cls, 1);
    EXPECT_EQ(RawToPhysLimits_D(150, 0, 1, 100, 2, 10, 4, 0, 0, 5000, 1, &v, &cls), 0);
    EXPECT_EQ(v, 22.5f);
    EXPECT_EQ(cls, 0);
    // 45 lies between set 1's fourth and fifth limits and is classed 2; values beyond the outer
    // limits, such as 2500 against set 1 and 0.75 against set 3, get 1.
    EXPECT_EQ(RawToPhysLimits_D(45, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 1, &v, &cls), 0);
    EXPECT_EQ(cls, 2);
    EXPECT_EQ(RawToPhysLimits_D(100, 300, 10, 0, 1, 0, 1, 0, 0, 5000, 3, &v, &cls), 0);
    EXPECT_EQ(v, 0.75f);
    EXPECT_EQ(cls, 1);
    EXPECT_EQ(RawToPhysLimits_D(100, 0, 10, 0, 1, 0, 1, 0, 0, 5000, 1, &v, &cls), 0);
    EXPECT_EQ(v, -99999.0f);
    EXPECT_EQ(cls, 1) << "no value is classed too";
    // Set numbers with no limits in the file, negative or large, class even 30 as 1.
    for (int32_t set : {0, 17, -1, 200}) {
        EXPECT_EQ(RawToPhysLimits_D(30, 0, 11, 0, 1, 0, 1, 0, 0, 5000, set, &v, &cls), 0);
        EXPECT_EQ(cls, 1) << set;
    }
    // Null output pointers are accepted and the call still returns 0.
    EXPECT_EQ(RawToPhysLimits_D(30, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 1, nullptr, nullptr), 0);
}

TEST_F(RawToPhysLimitsExport, WithoutTheLimitFileTheOutputsAreUntouched) {
    float v = 7;
    int32_t cls = 7;
    // 0x12401 is returned for the missing file, yet no error is recorded.
    EXPECT_EQ(RawToPhysLimits_D(1, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 1, &v, &cls), 0x12401);
    EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(cls, 7);
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);
    EXPECT_EQ(SystemFlags, 0x11591u) << "the one-time set-up ran";

    WriteLimits(0);  // the next call tries again
    EXPECT_EQ(RawToPhysLimits_D(35, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 1, &v, &cls), 0);
    EXPECT_EQ(cls, 0);
}

TEST_F(RawToPhysLimitsExport, ReadsTheLimitFileOncePerProcess) {
    WriteLimits(0);
    float v = 0;
    int32_t cls = -1;
    ASSERT_EQ(RawToPhysLimits_D(35, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 1, &v, &cls), 0);
    EXPECT_EQ(cls, 0);
    // Moving set 1 by 100 would put 35 below its first limit, so class 0 shows the old limits are
    // still used.
    WriteLimits(100);
    ASSERT_EQ(RawToPhysLimits_D(35, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 1, &v, &cls), 0);
    EXPECT_EQ(cls, 0) << "still the first file's limits";
    // With the file gone, the limits read earlier still serve and the call succeeds.
    std::remove("Cnf_Limi.txt");
    EXPECT_EQ(RawToPhysLimits_D(35, 0, 11, 0, 1, 0, 1, 0, 0, 5000, 1, &v, &cls), 0);
}

}  // namespace
}  // namespace tavrin::test
