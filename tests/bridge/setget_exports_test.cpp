/*
 * Runs the bridge's SetGet exports on BridgeSimTest's simulated system and checks each answer
 * against the same request sent straight to the engine through Engine. A request is seven
 * integers: host, node, port, unit, channel, code and data. The run exports repeat it over
 * consecutive channels or group members and append one value per step; the statEror forms also
 * append the last error. The Copy exports read back the bridge's cache of a request, so the tests
 * also pin down which call of a run fills that cache.
 */
#include <cstring>

#include "tests/bridge/sim_system.h"

namespace tavrin::test {
namespace {

constexpr int32_t kWritData = 48, kReadData = 60, kReadStat = 44, kGrupChan = 168;

// The simulated unit, its channel c holding c + 100.
class BridgeSetGetTest : public BridgeSimTest {
  protected:
    void SetUp() override {
        BridgeSimTest::SetUp();
        // After this, channel c holds c + 100, so a read of channel 7 gives 107; channels 66 and
        // up are never written.
        for (int32_t ch = 0; ch < 66; ++ch)
            ASSERT_EQ(Engine(0, 0, 0, kSimUnit, ch, kWritData, ch + 100), 0);
    }

    static void Request(DynVar& in, int32_t unit, int32_t chan, int32_t code, int32_t data) {
        // Host, node and port stay 0, in the same order of seven integers that SetGetByAddress_C
        // reads.
        AddInts(in, {0, 0, 0, unit, chan, code, data});
    }
};

TEST_F(BridgeSetGetTest, CacheIsZeroBeforeAnySetGet) {
    DynVar in, out;
    AddInts(in, {5, 6});
    // The inputs 5, 6 and 1 to 4 are not echoed: each Copy export appends as many zeros as it was
    // given values.
    EXPECT_EQ(host.Call("CopyStatEror", in, out), 1);
    DynVar in4, out4;
    AddInts(in4, {1, 2, 3, 4});
    EXPECT_EQ(host.Call("CopyIntegers_C", in4, out4), 1);
    DynVar inf, outf;
    AddFloats(inf, {1, 2, 3, 4});
    EXPECT_EQ(host.Call("CopyFloats_C", inf, outf), 1);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out4.size(), 4u);
    ASSERT_EQ(outf.size(), 4u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(IntAt(out, i), 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(IntAt(out4, i), 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(FloatAt(outf, i), 0.0);
}

TEST_F(BridgeSetGetTest, SingleRequestAppendsTheValueAndFillsTheCache) {
    DynVar in, out;
    Request(in, 2, 7, kReadData, 0);
    EXPECT_EQ(host.Call("SetGetByAddress_C", in, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(FloatAt(out, 0), 107.0);

    DynVar ci, co;
    AddInts(ci, {0, 0, 0, 0});
    host.Call("CopyIntegers_C", ci, co);
    // The integer cache holds the request's unit, channel, code and data, here 2, 7, 60 and 0;
    // host, node and port are not kept in it.
    EXPECT_EQ(IntAt(co, 0), 2);
    EXPECT_EQ(IntAt(co, 1), 7);
    EXPECT_EQ(IntAt(co, 2), kReadData);
    EXPECT_EQ(IntAt(co, 3), 0);
    DynVar fi, fo;
    AddFloats(fi, {0, 0, 0, 0});
    host.Call("CopyFloats_C", fi, fo);
    EXPECT_EQ(FloatAt(fo, 0), 107.0);
    // The float cache's first slot holds the value read; its second is still 0.
    EXPECT_EQ(FloatAt(fo, 1), 0.0);
}

TEST_F(BridgeSetGetTest, ChannelRunsStepTheChannelAndAppendEveryAnswer) {
    DynVar in, out;
    Request(in, 2, 10, kReadData, 0);
    EXPECT_EQ(host.Call("SetGet64data", in, out), 1);
    ASSERT_EQ(out.size(), 64u);
    // The run covers channels 10 to 73; past channel 65 only the engine's own answer is compared,
    // since the c + 100 values stop at 65.
    for (int32_t i = 0; i < 64; ++i) {
        float want = 0;
        int32_t ch = 10 + i;
        Engine(0, 0, 0, 2, ch, kReadData, 0, &want);
        EXPECT_EQ(FloatAt(out, i), static_cast<double>(want)) << "channel " << ch;
        if (ch < 66) {
            EXPECT_EQ(FloatAt(out, i), ch + 100.0);
        }
    }

    DynVar d32, o32;
    Request(d32, 2, 10, kReadStat, 0);
    EXPECT_EQ(host.Call("SetGet32data", d32, o32), 1);
    EXPECT_EQ(o32.size(), 32u);
    uint32_t status41 = 0;
    Engine(0, 0, 0, 2, 41, kReadStat, 0, nullptr, &status41);
    DynVar ci, co;
    AddInts(ci, {0, 0});
    host.Call("CopyStatEror", ci, co);
    // The run reads channels 10 to 41, so the cached status must be channel 41's.
    EXPECT_EQ(static_cast<uint32_t>(IntAt(co, 0)), status41) << "data form: last call's status";

    // The float cache still holds no SetGetByAddress_C value.
    DynVar fi, fo;
    AddFloats(fi, {0, 0, 0, 0});
    host.Call("CopyFloats_C", fi, fo);
    EXPECT_EQ(FloatAt(fo, 0), 0.0);
}

TEST_F(BridgeSetGetTest, StatusRunsAppendStatusWordsThenTheLastError) {
    DynVar in, out;
    Request(in, 2, 40, kReadStat, 0);
    EXPECT_EQ(host.Call("SetGet32statEror", in, out), 1);
    ASSERT_EQ(out.size(), 33u);
    for (int32_t i = 0; i < 32; ++i) {
        uint32_t want = 0;
        Engine(0, 0, 0, 2, 40 + i, kReadStat, 0, nullptr, &want);
        EXPECT_EQ(static_cast<uint32_t>(IntAt(out, i)), want) << "channel " << 40 + i;
    }
    // Channel 71 reads the empty slot behind channel 65: its status read succeeds.
    int32_t lastError = Engine(0, 0, 0, 2, 71, kReadStat, 0);
    // Element 32 is the error of the run's last step, channel 71, whose status read succeeds.
    EXPECT_EQ(IntAt(out, 32), lastError);

    uint32_t status40 = 0;
    Engine(0, 0, 0, 2, 40, kReadStat, 0, nullptr, &status40);
    DynVar ci, co;
    AddInts(ci, {0, 0});
    host.Call("CopyStatEror", ci, co);
    // The status form caches the status of channel 40, the first step, while the data form above
    // cached that of the last step.
    EXPECT_EQ(static_cast<uint32_t>(IntAt(co, 0)), status40) << "status form: first call's status";

    // A data read of that slot is refused; the run ends with that error.
    DynVar rd, rdOut;
    Request(rd, 2, 40, kReadData, 0);
    EXPECT_EQ(host.Call("SetGet32statEror", rd, rdOut), 1);
    ASSERT_EQ(rdOut.size(), 33u);
    int32_t refused = Engine(0, 0, 0, 2, 71, kReadData, 0);
    EXPECT_NE(refused, 0);
    // The data read of channel 71 is refused; that error closes the run and also becomes the
    // cached result.
    EXPECT_EQ(IntAt(rdOut, 32), refused);
    DynVar ci2, co2;
    AddInts(ci2, {0, 0});
    host.Call("CopyStatEror", ci2, co2);
    EXPECT_EQ(IntAt(co2, 1), refused) << "cache result: the last call's";

    DynVar in64, out64;
    Request(in64, 2, 0, kReadStat, 0);
    EXPECT_EQ(host.Call("SetGet64statEror", in64, out64), 1);
    // The 64-channel status form from channel 0 gives 64 statuses and one error.
    EXPECT_EQ(out64.size(), 65u);
}

TEST_F(BridgeSetGetTest, GroupRunsStepTheMemberAndClampValues) {
    // Group members step through the data word; with no group loaded every
    // member answers alike, so the clamp decides what comes back.
    DynVar in, out;
    // After the address 0,0,0,0,1, the code kGrupChan and member 0 come a low bound of 10 and a
    // high bound of 5 for the clamp.
    AddInts(in, {0, 0, 0, 0, 1, kGrupChan, 0, 10, 5});
    EXPECT_EQ(host.Call("GetGroup16data", in, out), 1);
    ASSERT_EQ(out.size(), 16u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(FloatAt(out, i), 5.0) << "low above high: high";

    DynVar wide, wideOut;
    AddInts(wide, {0, 0, 0, 0, 1, kGrupChan, 0, -1000000, 1000000});
    EXPECT_EQ(host.Call("GetGroup16data", wide, wideOut), 1);
    for (int32_t m = 0; m < 16; ++m) {
        float want = 0;
        // Member m is sent as the data word; with bounds of minus and plus one million, the clamp
        // leaves the engine's value as it is.
        Engine(0, 0, 0, 0, 1, kGrupChan, m, &want);
        EXPECT_EQ(FloatAt(wideOut, m), static_cast<double>(want)) << "member " << m;
    }

    DynVar st, stOut;
    AddInts(st, {0, 0, 0, 0, 1, kGrupChan, 0});
    EXPECT_EQ(host.Call("GetGroup16statEror", st, stOut), 1);
    // The answer is sixteen statuses followed by the error.
    EXPECT_EQ(stOut.size(), 17u);
}

}  // namespace
}  // namespace tavrin::test
