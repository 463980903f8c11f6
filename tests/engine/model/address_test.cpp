/*
 * Checks the address arithmetic of the model. GetUnitIndex turns a host, node, port and unit into
 * a node index and a unit record index, and GetChanFragment places a channel in a unit's fragments
 * from its ChanBytes and FragBytes. GetChanValue and PutChanValue read and write a channel's bytes
 * inside one fragment. A refused unit address is recorded as error 0x101 in ErrorRecord, while the
 * fragment walk only returns a code. The last test compares GetChanFragment with a
 * channel-by-channel walk for every pair of sizes.
 */
#include "engine/model/address.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/errors/error_record.h"
#include "engine/model/tables.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

struct UnitCase {
    int32_t hs, nd, pr, un;
    int32_t node, unit;  // expected; -1 for a refusal
};

class GetUnitIndexTest : public test::EngineTest {};

// Node 0 has 32 records at pr * 16 + un, so pr 1, un 15 gives 31. Nodes 1 and 2 have one record
// per port, at 32 + pr and 34 + pr, and ignore the unit, even 99.
TEST_F(GetUnitIndexTest, MapsEveryAddressableLevel) {
    const UnitCase cases[] = {
        {0, 0, 0, 0, 0, 0},   {0, 0, 0, 15, 0, 15}, {0, 0, 1, 0, 0, 16},
        {0, 0, 1, 15, 0, 31}, {0, 1, 0, 0, 1, 32},  {0, 1, 0, 3, 1, 32},
        {0, 1, 1, 0, 1, 33},  {0, 2, 0, 0, 2, 34},  {0, 2, 1, 99, 2, 35},
    };
    for (const auto& c : cases) {
        // Outputs start at 7, so a success must write both of them.
        int32_t node = 7, unit = 7;
        EXPECT_EQ(GetUnitIndex(c.hs, c.nd, c.pr, c.un, &node, &unit), 0)
            << c.hs << c.nd << c.pr << c.un;
        EXPECT_EQ(node, c.node);
        EXPECT_EQ(unit, c.unit);
    }
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);
}

// Each refusal writes -1 to both outputs, returns 0x101, and records the given levels with channel
// 0, adding one to ErrorCount per call.
TEST_F(GetUnitIndexTest, RefusesOutOfRangeLevelsAndRecordsThem) {
    const UnitCase cases[] = {
        {0, 1, 2, 0, -1, -1},  {0, 2, 2, 0, -1, -1},  {1, 0, 0, 0, -1, -1},
        {0, 0, 0, 16, -1, -1}, {0, -1, 0, 0, -1, -1}, {0, 0, -1, 0, -1, -1},
        {0, 0, 0, -1, -1, -1}, {-1, 0, 0, 0, -1, -1}, {0, 3, 0, 0, -1, -1},
    };
    int32_t errors = 0;
    for (const auto& c : cases) {
        int32_t node = 7, unit = 7;
        EXPECT_EQ(GetUnitIndex(c.hs, c.nd, c.pr, c.un, &node, &unit), 0x101);
        EXPECT_EQ(node, -1);
        EXPECT_EQ(unit, -1);
        EXPECT_EQ(ErrorRecord.LastErrorCode, 0x101u);
        EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(0x101, c.hs, c.nd, c.pr, c.un, 0));
        EXPECT_EQ(ErrorRecord.ErrorCount, ++errors);
    }
}

struct FragCase {
    uint8_t chanBytes, fragBytes;
    int32_t ch;
    int result, frag, pos;
};

class GetChanFragmentTest : public test::EngineTest {};

TEST_F(GetChanFragmentTest, WalksChannelsIntoFragments) {
    // k = FragBytes / ChanBytes channels share a fragment: with 1 and 8, channel 65 = 8 * 8 + 1
    // goes to fragment 8, place 1, and channels past 66 are placed as 66. Needing fragment 18
    // returns 0x301, ChanBytes 0 returns 0x201 unless that overflow comes first, and a negative
    // channel returns 1; each refusal sets outputs 19 and 9.
    const FragCase cases[] = {
        {1, 8, 0, 0, 0, 0},      {1, 8, 7, 0, 0, 7},       {1, 8, 8, 0, 1, 0},
        {1, 8, 65, 0, 8, 1},     {1, 8, 66, 0, 8, 2},      {1, 8, 100, 0, 8, 2},
        {2, 8, 65, 0, 16, 1},    {2, 8, 3, 0, 0, 3},       {2, 8, 4, 0, 1, 0},
        {8, 8, 17, 0, 17, 0},    {8, 8, 18, 0x301, 19, 9}, {8, 8, 65, 0x301, 19, 9},
        {0, 8, 0, 0x201, 19, 9}, {0, 8, 17, 0x201, 19, 9}, {0, 8, 18, 0x301, 19, 9},
        {4, 2, 5, 0, 5, 0},      {4, 2, 17, 0, 17, 0},     {1, 8, -1, 1, 19, 9},
        {1, 4, 65, 0, 16, 1},
    };
    for (const auto& c : cases) {
        UnitTab[3].ChanBytes = c.chanBytes;
        UnitTab[3].FragBytes = c.fragBytes;
        int32_t frag = -5, pos = -5;
        EXPECT_EQ(GetChanFragment(3, c.ch, &frag, &pos), c.result)
            << int(c.chanBytes) << "/" << int(c.fragBytes) << " ch " << c.ch;
        EXPECT_EQ(frag, c.frag) << "ch " << c.ch;
        EXPECT_EQ(pos, c.pos) << "ch " << c.ch;
    }
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u) << "the fragment walk records nothing";
}

// A value is stored little-endian from byte pos * ChanBytes and only ChanBytes bytes are written,
// so 0xABCD with one byte leaves 0xCD at byte 5 and byte 6 at 0.
TEST(ChanValue, LayoutIsLittleEndianFromPositionTimesChanBytes) {
    UnitRec u{};
    u.FragBytes = 8;

    u.ChanBytes = 1;
    ASSERT_TRUE(PutChanValue(u, 2, 5, 0xABCD));
    EXPECT_EQ(u.Fragm[2][5], 0xCD);
    EXPECT_EQ(u.Fragm[2][6], 0x00);

    u.ChanBytes = 2;
    // Place 3 of two-byte channels starts at byte 6.
    ASSERT_TRUE(PutChanValue(u, 1, 3, 0x1234));
    EXPECT_EQ(u.Fragm[1][6], 0x34);
    EXPECT_EQ(u.Fragm[1][7], 0x12);
    uint64_t v = 0;
    ASSERT_TRUE(GetChanValue(u, 1, 3, &v));
    EXPECT_EQ(v, 0x1234u);

    u.ChanBytes = 8;
    ASSERT_TRUE(PutChanValue(u, 17, 0, 0x0102030405060708ull));
    EXPECT_EQ(u.Fragm[17][0], 0x08);
    EXPECT_EQ(u.Fragm[17][7], 0x01);
    ASSERT_TRUE(GetChanValue(u, 17, 0, &v));
    EXPECT_EQ(v, 0x0102030405060708ull);
}

// Refused: bytes past the 8-byte fragment, fragments 18 and -1, and ChanBytes of 0 or 9. The final
// memcmp shows that no refused call wrote a byte.
TEST(ChanValue, RefusesSlotsPastTheFragment) {
    UnitRec u{};
    u.ChanBytes = 2;
    uint64_t v = 0;
    EXPECT_FALSE(PutChanValue(u, 0, 4, 1));  // bytes 8-9
    EXPECT_FALSE(GetChanValue(u, 0, 4, &v));
    EXPECT_FALSE(PutChanValue(u, 18, 0, 1));
    EXPECT_FALSE(PutChanValue(u, -1, 0, 1));
    u.ChanBytes = 0;
    EXPECT_FALSE(PutChanValue(u, 0, 0, 1));
    u.ChanBytes = 9;
    EXPECT_FALSE(PutChanValue(u, 0, 0, 1));
    UnitRec zero{};
    EXPECT_EQ(std::memcmp(&u.Fragm, &zero.Fragm, sizeof u.Fragm), 0);
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// The slot of every channel for every channel size and fragment size, against
// the place-by-place walk it stands for.
TEST_F(GetChanFragmentTest, MatchesThePlaceByPlaceWalk) {
    for (int chanBytes = 0; chanBytes <= 9; ++chanBytes) {
        for (int fragBytes = 0; fragBytes <= 8; ++fragBytes) {
            UnitTab[5].ChanBytes = static_cast<uint8_t>(chanBytes);
            UnitTab[5].FragBytes = static_cast<uint8_t>(fragBytes);
            // k is the number of channels per fragment; it is 0 when ChanBytes is 0 or larger than
            // FragBytes, and then each channel moves to the next fragment.
            int k = chanBytes ? fragBytes / chanBytes : 0;
            for (int32_t ch = -2; ch <= 120; ++ch) {
                // ChanBytes 0 is checked first, so it gives 0x201 even for a negative channel; the
                // walk below can still turn either into 0x301.
                int want = chanBytes == 0 ? 0x201 : (ch < 0 ? 1 : 0);
                int32_t f = 0, p = 0;
                // One place per channel up to channel 66, moving to the next fragment after k
                // places; reaching fragment 18 means the channel does not fit.
                for (int32_t i = 0; i < (ch < 66 ? ch : 66); ++i) {
                    if (++p >= k) {
                        p = 0;
                        if (++f >= 18) {
                            want = 0x301;
                            break;
                        }
                    }
                }
                int32_t frag = -1, pos = -1;
                ASSERT_EQ(GetChanFragment(5, ch, &frag, &pos), want)
                    << chanBytes << "/" << fragBytes << " ch " << ch;
                if (want == 0) {
                    EXPECT_EQ(frag, f);
                    EXPECT_EQ(pos, p);
                } else {
                    // Every refusal sets both outputs to 19 and 9.
                    EXPECT_EQ(frag, 19);
                    EXPECT_EQ(pos, 9);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavrin
