/*
 * GetScanInfo writes a dump of the whole system into RespMess. Bytes 9 to 13 of the header hold
 * the maxima and bytes 22 to 25 the scan time. From offset 26 come nested blocks for the system,
 * host, node, ports and units, each opening with its little-endian length word, then its children,
 * then its closing state. The fixture fixes every size so each length can be summed by hand. The
 * tests trace those sums byte by byte, read a channel back through GetChanFromSnapshot, and check
 * the limit and no-value codings. A dump or single Fill call that cannot finish returns its error
 * code and leaves MessCursor where it began.
 */
#include "engine/requests/scan_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/errors/error_record.h"
#include "engine/model/bytes.h"
#include "engine/model/request_words.h"
#include "engine/model/snapshot_reader.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/requests/message.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies n bytes of RespMess from offset into a vector so whole runs compare with EXPECT_EQ;
// nothing checks that offset + n stays inside the message.
Bytes At(int offset, int n) {
    return Bytes(RespMess + offset, RespMess + offset + n);
}

// Every node-0 unit with one byte per channel on a simulated host, so a
// channel's value is its raw byte. Unit 0 of port 0 holds 5 (status 0x48)
// and 200 (status 0x4B) in channels 0 and 1; every other channel 0 (status
// 0). Unit sizes: unit 0 is 2 + (2 + 2) + (3 + 2) + 64 x (2 + 1) + 2 = 205
// bytes, every other unit 2 + 66 x 3 + 1 = 201.
class ScanDumpTest : public test::EngineTest {
  protected:
    static constexpr int kUnitBytes = 201;
    // A port block is its length word, 16 unit blocks and one closing state byte, which matches
    // the 32 units the fixture sets up for two ports.
    static constexpr int kPortBytes = 2 + 16 * kUnitBytes + 1;  // 3219
    // Port 0 holds unit 0, whose 205 bytes exceed the plain 201 by 4.
    static constexpr int kPort0Bytes = kPortBytes + 4;          // 3223

    void SetUp() override {
        EngineTest::SetUp();
        // Units 0 to 31 are the 16 units of each of the two ports; all of them get one byte per
        // channel and 8-byte fragments.
        for (int u = 0; u < 32; ++u) {
            UnitTab[u].ChanBytes = 1;
            UnitTab[u].FragBytes = 8;
        }
        HostTab.Simulate = 1;
        UnitTab[0].Usts = 0x48;
        UnitTab[0].Fragm[0][0] = 5;
        UnitTab[0].Csts[0][0] = 0x48;
        UnitTab[0].Fragm[0][1] = 200;
        UnitTab[0].Csts[0][1] = 0x4B;
        // The dump carries only the low byte of these states: Nsts 0x108 shows as 8 and SystStatus
        // 0x148 as 0x48 in the closing bytes checked below.
        NodeTab[0].Nsts = 0x108;
        NodeTab[0].Psts[0] = 8;
        NodeTab[0].Psts[1] = 4;
        SystStatus = 0x148;
        SystMax = SystMaxRec{1, 1, 2, 16, 66, 16, 2, 2};
        // Renders 5 days, 14 hours, 3 minutes and 9 seconds into ScanTimeText, which the dump
        // parses back into header bytes 22 to 25.
        FormatTimeText(ScanTimeText, 5, 14, 3, 9);
    }
};

TEST_F(ScanDumpTest, DumpOfASmallSystemByteByByte) {
    ASSERT_EQ(GetScanInfo(), 0);
    // Length word 2 + host (2 + node (2 + 3223 + 3219 + 1) + 1) + 1 = 2 + 6448 + 1 = 6451; every
    // length counts its own word and closing byte.
    const int systemBytes = 2 + (2 + (2 + kPort0Bytes + kPortBytes + 1) + 1) + 1;  // 6451
    // Block starts nest two bytes apart: system at 26, host at 28, node at 30, port 0 at 32 and
    // its unit 0 at 34.
    EXPECT_EQ(GetLe16(&RespMess[26]), systemBytes);
    // Each level inward drops one length word and one closing byte, 3 bytes, giving 6448 for the
    // host and 6445 for the node.
    EXPECT_EQ(GetLe16(&RespMess[28]), systemBytes - 3);  // host
    EXPECT_EQ(GetLe16(&RespMess[30]), systemBytes - 6);  // node
    EXPECT_EQ(GetLe16(&RespMess[32]), kPort0Bytes);
    EXPECT_EQ(GetLe16(&RespMess[34]), 205);  // port 0, unit 0

    // Channel 0: "5." and 72; channel 1: "200." and 75; channel 2: "0." and 0.
    EXPECT_EQ(At(36, 12),
              (Bytes{0x52, 0x0B, 0x72, 0x02, 0x24, 0x00, 0x0B, 0x72, 0x05, 0x02, 0x0B, 0x01}));
    // Unit 0 ends at 34 + 205, so its state item is its last two bytes, the same pair channel 0
    // uses for its 0x48 status.
    EXPECT_EQ(At(34 + 205 - 2, 2), (Bytes{0x72, 0x02})) << "unit state item 0x48";
    // Unit 1 of port 0 starts right after unit 0 and has the plain 201-byte length.
    EXPECT_EQ(GetLe16(&RespMess[34 + 205]), kUnitBytes);
    // Its first channel, value 0 with status 0, takes the three-byte form with no status item.
    EXPECT_EQ(At(34 + 205 + 2, 3), (Bytes{0x02, 0x0B, 0x01}));

    // Port 1 starts where port 0's 3223 bytes, begun at 32, end: at 3255.
    const int port1 = 32 + kPort0Bytes;
    EXPECT_EQ(RespMess[port1 - 1], 8) << "port 0 state";
    EXPECT_EQ(GetLe16(&RespMess[port1]), kPortBytes);
    const int end = 26 + systemBytes;
    // The closing bytes of the four enclosing blocks follow one another, innermost first.
    EXPECT_EQ(At(end - 4, 4), (Bytes{4, 8, 76, 0x48})) << "port 1, node, host, system";

    // The message ends exactly with the system block: 26 + 6451 = 6477 bytes.
    EXPECT_EQ(GetMessLength(RespMess), end);
    EXPECT_EQ(At(9, 5), (Bytes{66, 16, 2, 1, 1})) << "maxima, channel first";
    EXPECT_EQ(At(22, 4), (Bytes{5, 14, 3, 9}));
    // After the dump, MessCursor is back at the system block's start.
    EXPECT_EQ(MessCursor, 26);

    uint8_t d = 0, h = 0, m = 0, s = 0;
    GetScanUptime(&d, &h, &m, &s);
    // Uptime bytes 5, 14, 3 and 9 packed as decimal pairs give 5140309.
    EXPECT_EQ(d * 1000000 + h * 10000 + m * 100 + s, 5140309);

    float value = 0;
    uint32_t status = 0;
    // On a simulated host the value is the raw byte, so channel 1 of unit 0 parses back as 200.0
    // with its status unchanged.
    EXPECT_EQ(GetChanFromSnapshot(ReplyDump(), 0, 0, 0, 0, 1, &value, &status), 0);
    EXPECT_EQ(value, 200.0f);
    EXPECT_EQ(status, 0x4Bu);
}

TEST_F(ScanDumpTest, UnitOfZeroValuesWithStatus48) {
    // Unit 17 is the second unit of port 1, because each port holds 16 units.
    UnitRec& unit = UnitTab[17];  // port 1, unit 1
    for (auto& row : unit.Csts) {
        for (uint32_t& st : row) st = 0x48;
    }
    unit.Usts = 0x48;
    ASSERT_EQ(GetScanInfo(), 0);
    // Unit 1 of port 1 follows port 1's length word and that port's unit 0 of 201 bytes.
    const int unit1 = 32 + kPort0Bytes + 2 + kUnitBytes;
    // Each zero channel with status 0x48 takes two value bytes and a two-byte status item, and the
    // unit closes with a two-byte state item: 2 + 66 x 4 + 2 = 268.
    EXPECT_EQ(GetLe16(&RespMess[unit1]), 2 + 66 * (2 + 2) + 2);
}

TEST_F(ScanDumpTest, ReadAllLimCarriesTheLimitByteOfReadyChannels) {
    const float limits[kLimitValues] = {0, 10, 20, 30, 40, 50};
    // Fills limit row 3 with six thresholds; each of the three channels points at row 3 through
    // LimitNo.
    std::memcpy(LimitTable[3], limits, sizeof limits);
    UnitRec& unit = UnitTab[0];
    const uint8_t raw[3] = {30, 45, 45};
    const uint32_t csts[3] = {0x48, 0x4C, 0x44};  // ready, ready with event, configured
    for (int c = 0; c < 3; ++c) {
        unit.Fragm[0][c] = raw[c];
        unit.Csts[0][c] = csts[c];
        unit.LimitNo[0][c] = 3;
    }
    LimitCheckFlag = 1;
    ASSERT_EQ(GetScanInfo(), 0);
    // Ready channels 0x48 and 0x4C come back as 128 and 208 rather than their raw 30 and 45, while
    // configured channel 0x44 keeps its raw 45.
    const float expected[3] = {128.0f, 208.0f, 45.0f};
    for (int c = 0; c < 3; ++c) {
        float value = 0;
        uint32_t status = 0;
        ASSERT_EQ(GetChanFromSnapshot(ReplyDump(), 0, 0, 0, 0, c, &value, &status), 0);
        EXPECT_EQ(value, expected[c]) << c;
        EXPECT_EQ(status, csts[c]);
    }
}

TEST_F(ScanDumpTest, ValuesWithoutAnItemAreCodedAsNoValue) {
    // Clearing Simulate makes the dump apply the channel formulas instead of taking the raw byte.
    HostTab.Simulate = 0;
    UnitRec& unit = UnitTab[0];
    // Channel 0 formula 0; channel 1 (x - E) / F with F 0 (infinite);
    // channel 2 with F 1e-20 (a 22-character text).
    for (int c = 1; c <= 2; ++c) {
        // Channels 1 and 2 share formula 1 with D 1, E -1 and raw value 1, so only F differs
        // between them.
        unit.Formula[0][c] = 1;
        unit.CalD[0][c] = 1;
        unit.CalE[0][c] = -1;
        unit.Fragm[0][c] = 1;
    }
    unit.CalF[0][1] = 0;
    unit.CalF[0][2] = 1e-20f;
    ASSERT_EQ(GetScanInfo(), 0);
    // A single four-byte code stands for a value with no item; all three channels get it.
    const Bytes noValue = {0xA7, 0x99, 0x99, 0xB9};
    EXPECT_EQ(At(36, 4), noValue);
    // The status items follow as in the simulated dump: 0x48 gives 0x72 0x02 and 0x4B gives 0x72
    // 0x05.
    EXPECT_EQ(At(40, 2), (Bytes{0x72, 0x02}));
    EXPECT_EQ(At(42, 4), noValue);
    EXPECT_EQ(At(46, 2), (Bytes{0x72, 0x05}));
    EXPECT_EQ(At(48, 4), noValue);
    // Channel 2 has status 0, so one byte closes it, as in the all-zero channels.
    EXPECT_EQ(RespMess[52], 0x01);
}

TEST_F(ScanDumpTest, UnitWithFewerThan66SlotsFailsTheDump) {
    // 8-byte fragments with 3-byte channels hold two channels each, which is fewer slots than the
    // 66 the maxima ask for.
    UnitTab[5].ChanBytes = 3;  // 2 channels per fragment: 36 in all
    // Zeroing this byte first lets the check below show the system length word was never written.
    RespMess[26] = 0;
    EXPECT_EQ(GetScanInfo(), static_cast<int32_t>(ErrFillUnitInfo));
    EXPECT_EQ(MessCursor, 26);
    EXPECT_EQ(GetLe16(&RespMess[26]), 0) << "no system block length";
    EXPECT_EQ(ErrorRecord.LastErrorCode, ErrFillUnitInfo);
    // The error address names unit 5 and carries 36, the slot count found.
    EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(ErrFillUnitInfo, 0, 0, 0, 5, 36));
}

TEST_F(ScanDumpTest, EachBlockReportsItsOwnOverflow) {
    struct Case {
        const char* block;
        int bytesBeforeClosing;  // the block's length word and children
        int32_t (*fill)();
        ErrorCode code;
    };
    const Case cases[] = {
        {"unit", 2 + 66 * 3, [] { return FillUnitInfo(0, 0, 1, 2); }, ErrFillUnitInfo},
        {"unit, a channel", 100, [] { return FillUnitInfo(0, 0, 1, 2); }, ErrFillUnitInfo},
        {"port", kPortBytes - 1, [] { return FillPortInfo(0, 0, 1); }, ErrFillPortInfo},
        {"node", 2 + kPort0Bytes + kPortBytes, [] { return FillNodeInfo(0, 0); }, ErrFillNodeInfo},
        {"host", 2 + 2 + kPort0Bytes + kPortBytes + 1, [] { return FillHostInfo(0); },
         ErrFillHostInfo},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.block);
        // Starting bytesBeforeClosing short of kMessBytes lets a block fill exactly to the end, so
        // only its closing byte lacks room; for a unit that is 2 + 66 x 3 = 200 bytes. The
        // 100-byte unit case runs out among the channels: the 98 bytes after the word hold 32
        // channels and part of the next.
        const int start = kMessBytes - k.bytesBeforeClosing;
        MessCursor = start;
        EXPECT_EQ(k.fill(), static_cast<int32_t>(k.code));
        // A failed fill leaves MessCursor where it began.
        EXPECT_EQ(MessCursor, start);
    }
    // After all five cases the last recorded address is still the one from the unit calls, port 1
    // unit 2, with 99 in its last field.
    EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(ErrFillUnitInfo, 0, 0, 1, 2, 99));
}

TEST_F(ScanDumpTest, TimeBytesComeFromTheScanTimeText) {
    // A new scan time text changes bytes 22 to 25 on the next dump.
    FormatTimeText(ScanTimeText, 31, 23, 59, 58);
    ASSERT_EQ(GetScanInfo(), 0);
    EXPECT_EQ(At(22, 4), (Bytes{31, 23, 59, 58}));

    // Letters that are missing (or too far out) leave their bytes alone.
    std::memset(RespMess + 22, 0xEE, 4);
    // Text with only a day and an hour part sets bytes 22 and 23 and leaves the 0xEE markers in 24
    // and 25.
    std::strcpy(ScanTimeText, " 7d:12h:");
    ASSERT_EQ(GetScanInfo(), 0);
    EXPECT_EQ(At(22, 4), (Bytes{7, 12, 0xEE, 0xEE}));
    std::memset(RespMess + 22, 0xEE, 4);
    // A day part that starts 20 spaces in is too far out to be read, so byte 22 keeps its marker.
    std::strcpy(ScanTimeText, "                    1d:");
    ASSERT_EQ(GetScanInfo(), 0);
    EXPECT_EQ(RespMess[22], 0xEE);
}

}  // namespace
}  // namespace tavrin
