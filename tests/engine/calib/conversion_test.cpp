/*
 * Checks the step from raw counts to physical values. RawToPhys is called per formula kind with
 * its coefficients given directly, and ClassLimits is called against limit sets written into
 * LimitTable. ChanRawToPhys runs after InitDCShost loads a configuration from ConfigWriter, so
 * formula, coefficients, full scale and reference come from the channel tables. Unknown kinds,
 * missing references and unresolved addresses give kNoValue, while out-of-domain input gives
 * infinities or NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/calib/calib.h"
#include "engine/errors/error_record.h"
#include "engine/model/address.h"
#include "engine/model/host_init.h"
#include "engine/model/tables.h"
#include "engine/operations/host_ops.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct FormulaCase {
    // kind selects the formula and refRaw is the reference channel's raw value. c to h become the
    // CalCoefficients, and fs is the full scale.
    int32_t kind, raw, refRaw;
    float c, d, e, f, g, h, fs;
    float expected;
};

// Expected values worked out by hand from the formulas, in double, rounded to float.
TEST(RawToPhys, EveryFormulaKind) {
    // h0 fills h in every row except those of kinds 20, 30, 40 and 50, which use 10.
    const float h0 = 999999.9f;
    const FormulaCase cases[] = {
        {1, 150, 0, 100, 2, 10, 4, 0, h0, 5000, 22.5f},
        {1, -20, 0, -100, 0.5f, 3, -4, 0, h0, 5000, -9.25f},
        {2, 30, 0, 0, 1, 3, 2, 0, h0, 5000, 3.94493341f},  // sqrt(9 + 240) / 4, not a root
        {3, 100, 0, 0, 1, 5, 2, 0, h0, 5000, 7.30258512f},
        {3, 1, 0, 0, 0.1f, 7, 1, 0, h0, 5000, 4.69741488f},
        {4, 1000, 0, 0, 1, 0.5f, 10, 0, h0, 5000, 0.371640056f},
        {10, 100, 300, 0, 1, 0, 1, 0, h0, 5000, 0.75f},
        {10, 100, 300, 50, 3, 0.25f, 2, 0, h0, 5000, 1.25f},  // raw, not x
        {10, 100, 0, 0, 1, 0, 1, 0, h0, 5000, kNoValue},
        {11, 1234, 0, 100, 2, 10, 4, 0, h0, 5000, 1234.0f},
        {21, -7, 0, 100, 2, 10, 4, 0, h0, 5000, -7.0f},
        {51, 65535, 0, 1, 1, 1, 1, 0, h0, 5000, 65535.0f},
        {12, 65536, 0, 100, 2, 0, 1, 0, h0, 5000, 5000.0f},
        {52, 32768, 0, 0, 1, 0, 1, 0, h0, 5000, 2500.0f},
        {20, 1000, 0, 0, 1, 1, 2, 5, 10, 5000, 76.4761353f},
        {30, 1000, 0, 200, 1.5f, 1, 2, 5, 10, 5000, 92.2603836f},
        {40, 1000, 0, 0, 1, 1, 2, 5, 10, 5000, 402.703735f},
        {50, 1000, 0, 0, 1, 0, 2, 0, 10, 5000, 381469.719f},
        {0, 1000, 0, 0, 1, 0, 1, 0, h0, 5000, kNoValue},
        {5, 1000, 0, 0, 1, 0, 1, 0, h0, 5000, kNoValue},
        {255, 1000, 0, 0, 1, 0, 1, 0, h0, 5000, kNoValue},
        // Out of domain: IEEE results, no error.
        {3, 0, 0, 0, 1, 5, 2, 0, h0, 5000, -kInf},
        {1, 10, 0, 0, 1, 0, 0, 0, h0, 5000, kInf},
        {10, -300, 300, 0, 1, 0, 1, 0, h0, 5000, kInf},
    };
    // The kind 1 rows fit ((raw − c) × d − e) / f: (150 − 100) × 2 − 10 = 90, and 90 / 4 = 22.5.
    // With f = 0 the same expression gives infinity. The kind 12 and 52 rows match raw × fs /
    // 65536, so 65536 gives 5000 and 32768 gives 2500.
    for (const FormulaCase& c : cases) {
        const CalCoefficients cal{c.c, c.d, c.e, c.f, c.g, c.h};
        EXPECT_EQ(RawToPhys(c.kind, c.raw, c.refRaw, cal, c.fs), c.expected)
            << "kind " << c.kind << " raw " << c.raw;
    }
    const CalCoefficients unit{0, 1, 0, 1, 0, 999999.9f};
    // A negative raw value in kinds 3 and 2 gives NaN rather than kNoValue.
    EXPECT_TRUE(std::isnan(RawToPhys(3, -5, 0, unit, 5000)));
    EXPECT_TRUE(std::isnan(RawToPhys(2, -5, 0, unit, 5000)));
    EXPECT_TRUE(std::isnan(RawToPhys(1, 0, 0, {0, 1, 0, 0, 0, 0}, 5000)));  // 0 / 0
}

class ClassLimitsTest : public test::EngineTest {
  protected:
    // Set 1 gets the limits 0, 10, 20, 30, 40, 50, and set 16 gets the same values plus 100.
    void SetUp() override {
        EngineTest::SetUp();
        const float set1[6] = {0, 10, 20, 30, 40, 50};
        for (int i = 0; i < 6; ++i) LimitTable[1][i] = set1[i];
        for (int i = 0; i < 6; ++i) LimitTable[16][i] = set1[i] + 100;
    }
};

TEST_F(ClassLimitsTest, AtOrBeyondALimit) {
    struct Case {
        float value;
        int32_t set;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With set 1 the result is 1 at or outside 10 and 50, 2 from there inward up to and including
    // 20 and 40, and 0 strictly between 20 and 40. NaN gives 1, set 0 gives 1 for every value, and
    // sets 17, 255, -1 and 1000000 give 1 too. Set 16 shifts the bands by 100.
    const Case cases[] = {
        {50, 1, 1},     {10, 1, 1},     {60, 1, 1},     {-99999.0f, 1, 1}, {40, 1, 2},
        {20, 1, 2},     {49.99f, 1, 2}, {10.01f, 1, 2}, {30, 1, 0},        {39.99f, 1, 0},
        {20.01f, 1, 0}, {kInf, 1, 1},   {-kInf, 1, 1},  {nan, 1, 1},       {nan, 0, 1},
        {0, 0, 1},      {5, 0, 1},      {-5, 0, 1},     {130, 16, 0},      {145, 16, 2},
        {30, 17, 1},    {30, 255, 1},   {30, -1, 1},    {30, 1000000, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassLimits(c.value, c.set), c.expected) << c.value << " in set " << c.set;
    }
}

class ChanRawToPhysTest : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        cfg.Node({.Node = 0});
        cfg.Unit({.Port = 1, .Unit = 2, .ChanBytes = 2, .FullScale = 5000});
        cfg.Unit({.Port = 0, .Unit = 4, .ChanBytes = 8});
        cfg.Chan(
            {.Port = 1, .Unit = 2, .Chan = 0, .C = 100, .D = 2, .E = 10, .F = 4, .Formula = 1});
        cfg.Chan({.Port = 1, .Unit = 2, .Chan = 1, .Formula = 10, .RefChan = 6});
        cfg.Chan({.Port = 1, .Unit = 2, .Chan = 6, .Formula = 11});
        cfg.Chan({.Port = 1, .Unit = 2, .Chan = 7, .Formula = 10});  // no reference channel
        cfg.Chan({.Port = 1, .Unit = 2, .Chan = 8, .Formula = 12});
        cfg.Chan({.Port = 0, .Unit = 4, .Chan = 0, .Formula = 11, .RefChan = 18});
        cfg.Chan({.Port = 0, .Unit = 4, .Chan = 1, .Formula = 11, .RefChan = 17});
    }

    // Gives channel ch of unit record `index` the value v and makes it ready.
    static void SetReady(int32_t index, int32_t ch, uint64_t v) {
        int32_t f = 0, p = 0;
        // GetChanFragment gives the fragment and position of the channel. The ready bit is set in
        // Csts because a reference that is not ready gives kNoValue.
        ASSERT_EQ(GetChanFragment(index, ch, &f, &p), 0);
        UnitTab[index].Csts[f][p] |= kReadyBit;
        ASSERT_TRUE(PutChanValue(UnitTab[index], f, p, v));
    }

    test::ConfigWriter cfg;
};

TEST_F(ChanRawToPhysTest, UsesTheChannelsFormulaAndReference) {
    cfg.Write();
    ASSERT_EQ(InitDCShost(0), 0);
    // Channel 0 has the coefficients of the first RawToPhys row, so it gives the same 22.5.
    // Channel 8 takes its 5000 full scale from the unit.
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 0, 150), 22.5f);
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 8, 65536), 5000.0f);
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 1, 100), kNoValue) << "reference not ready";
    // Record 18 is the record used here for port 1, unit 2. Its reference channel 6 now holds 300,
    // the refRaw of the RawToPhys kind 10 row.
    SetReady(18, 6, 300);
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 1, 100), 0.75f);
    // Stored in a 2-byte channel, 0xFFFE is read as 65534, not -2.
    SetReady(18, 6, 0xFFFE);  // read unsigned
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 1, 0xFFFE), 0.5f);
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 7, 100), kNoValue) << "reference 99";
    // One channel a fragment: a reference channel without a place gives no
    // value whatever the formula; one with a place does not matter to kind 11.
    EXPECT_EQ(ChanRawToPhys(0, 0, 0, 4, 0, 5), kNoValue);
    EXPECT_EQ(ChanRawToPhys(0, 0, 0, 4, 1, 5), 5.0f);
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 9, 5), kNoValue) << "a channel left at reset";
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

TEST_F(ChanRawToPhysTest, UnresolvedAddressesGiveNoValue) {
    cfg.Write();
    ASSERT_EQ(InitDCShost(0), 0);
    EXPECT_EQ(ChanRawToPhys(0, 0, 2, 2, 0, 150), kNoValue);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0x101u) << "the address mapping records its refusal";
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, -1, 150), kNoValue);
    EXPECT_EQ(ChanRawToPhys(0, 0, 0, 4, 18, 150), kNoValue);
    // Only the unresolved port 2 was recorded. Channel -1 and channel 18 on unit 4 gave kNoValue
    // without an error.
    EXPECT_EQ(ErrorRecord.ErrorCount, 1);
}

TEST_F(ChanRawToPhysTest, ASimulatedHostReturnsRaw) {
    cfg.Host.Simulate = 1;
    cfg.Write();
    ASSERT_EQ(InitDCShost(0), 0);
    // With simulation on, the raw value comes back as a float whatever the formula. This holds
    // even for channel 9 and for channel 1, whose reference is not ready, but an unresolved
    // address still gives kNoValue.
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 0, 150), 150.0f);
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 9, -3), -3.0f);
    EXPECT_EQ(ChanRawToPhys(0, 0, 1, 2, 1, 100), 100.0f);
    EXPECT_EQ(ChanRawToPhys(0, 0, 2, 2, 0, 150), kNoValue);
}

}  // namespace
}  // namespace tavrin
