/*
 * Checks WriteReplyScanHistory, which walks a full node-0 dump in RespMess, counts the ready
 * channels of each class into the ChanCount counters and, when HistScanMax > 0 and HistScanFile is
 * open, writes a time header and one line per ready channel. SetUp builds the dump with Sample and
 * sets both the message time and ScanTimeText to 5d 14h 3m 9s. The ring rewinds to the start of
 * the file after HistScanMax scans; it counts scans only when ScanCounter moves forward, tracked
 * in LastScanCount and ScansSinceRewind.
 */
#include "engine/model/scan_history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/errors/error_record.h"
#include "engine/model/request_words.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "tests/engine/model/dump_builder.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using test::ChanEntry;

// Four ready channels of each class and one that is not ready, the rest 0.
ChanEntry Sample(int port, int unit, int chan) {
    // The four ready entries produce, in walk order, lines marked '.', 'A', 'F' and 'W', one for
    // each class counter.
    if (port == 0 && unit == 0 && chan == 0) return {5.25f, 0x8C};
    if (port == 0 && unit == 1 && chan == 2) return {-123.456f, 0x4C8D};
    if (port == 0 && unit == 3 && chan == 10) return {-5.0f, 0x0B};
    if (port == 0 && unit == 3 && chan == 11) return {7.0f, 0x44};  // not ready
    if (port == 1 && unit == 15 && chan == 65) return {1000.0f, 0x1000A};
    return {0.0f, 0};
}

// The header repeats the time from SetUp: the clock fields are not padded, while the day, hour,
// minute and second fields are.
const char* const kHeader = "\n  14:3:9 Tm =  5d:14h: 3m: 9s: ";

// The scan number is right-aligned in three columns, the status is printed in hex with an h
// suffix, and the value is rounded to two decimals, so -123.456 prints as -123.46.
std::string Lines(int scan) {
    char sc[8];
    std::snprintf(sc, sizeof sc, "%3d", scan);
    std::string s(sc);
    return "\n. Sc = " + s + " Hs = 0 Nd = 0 Pr = 0 Un = 0 Ch =  0 St =    8ch  Dt =    5.25 " +
           "\nA Sc = " + s + " Hs = 0 Nd = 0 Pr = 0 Un = 1 Ch =  2 St =  4c8dh  Dt = -123.46 " +
           "\nF Sc = " + s + " Hs = 0 Nd = 0 Pr = 0 Un = 3 Ch = 10 St =      bh  Dt =   -5.00 " +
           "\nW Sc = " + s + " Hs = 0 Nd = 0 Pr = 1 Un =15 Ch = 65 St = 1000ah  Dt = 1000.00 " +
           "\n";
}

class ScanHistoryTest : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        test::BuildFullDump(Sample);
        PutMessTime(RespMess, MessTimeRec{5, 14, 3, 9});
        FormatTimeText(ScanTimeText, 5, 14, 3, 9);
    }
    // Closing here keeps a handle left open by one case from reaching the next.
    void TearDown() override {
        if (HistScanFile != nullptr) std::fclose(HistScanFile);
        HistScanFile = nullptr;
        TempDirTest::TearDown();
    }
    static void OpenHistory(int32_t max) {
        HistScanMax = max;
        HistScanFile = std::fopen("Hst_Scan.dat", "w+");
        ASSERT_NE(HistScanFile, nullptr);
    }
    // Read while the file stays open: every record must already be flushed.
    static std::string History() { return ReadFile("Hst_Scan.dat"); }
};

TEST_F(ScanHistoryTest, RecordListsTheReadyChannelsAndCountsTheirClasses) {
    OpenHistory(5);
    ScanCounter = 1;
    // Preset values check that the walk puts back the current address, value and status it used.
    CurrAddress = AddrWords{1, 2, 3, 4, 5};
    CurrValue = 2.5f;
    CurrStatus = 77;

    EXPECT_EQ(WriteReplyScanHistory(kReadyBit), 0);
    EXPECT_EQ(History(), kHeader + Lines(1));
    EXPECT_EQ(ChanCountOk, 1);
    EXPECT_EQ(ChanCountAlarm, 1);
    EXPECT_EQ(ChanCountWarn, 1);
    EXPECT_EQ(ChanCountFault, 1);

    EXPECT_EQ(CurrAddress.Un, 4) << "the walk's words are put back";
    EXPECT_EQ(CurrValue, 2.5f);
    EXPECT_EQ(CurrStatus, 77u);
}

TEST_F(ScanHistoryTest, RingRewindsAfterTheConfiguredScansWithoutTruncating) {
    // With a maximum of 2, two scans fill the ring; scan 3 rewinds and writes over record 1, and
    // since the file is not truncated, record 2 stays.
    OpenHistory(2);
    std::string rec[4];
    for (int scan = 1; scan <= 3; ++scan) rec[scan] = kHeader + Lines(scan);

    ScanCounter = 1;
    WriteReplyScanHistory(kReadyBit);
    ScanCounter = 2;
    WriteReplyScanHistory(kReadyBit);
    EXPECT_EQ(History(), rec[1] + rec[2]);
    ScanCounter = 3;
    WriteReplyScanHistory(kReadyBit);
    EXPECT_EQ(History(), rec[3] + rec[2]) << "the third record overwrites the first";
    EXPECT_EQ(ScansSinceRewind, 0);
}

TEST_F(ScanHistoryTest, RingFollowsTheScanCounterOnly) {
    OpenHistory(1);
    ScanCounter = 1;
    WriteReplyScanHistory(kReadyBit);
    WriteReplyScanHistory(kReadyBit);  // no scan in between: appended, no rewind
    const std::string rec1 = kHeader + Lines(1);
    EXPECT_EQ(History(), rec1 + rec1);

    ScanCounter = 0;  // a host reply set the counter back: nothing counts
    WriteReplyScanHistory(kReadyBit);
    ScanCounter = 1;
    WriteReplyScanHistory(kReadyBit);
    // Going from 0 to 1 counts as one scan, and the four records so far are all appended.
    EXPECT_EQ(ScansSinceRewind, 1);
    EXPECT_EQ(LastScanCount, 1u);
    EXPECT_EQ(History().size(), 4 * rec1.size());

    ScanCounter = 2;
    WriteReplyScanHistory(kReadyBit);
    // Scan 2 passes the maximum of 1, so it rewinds; the records have fixed width, so scan 2
    // replaces exactly the first record and the size stays the same.
    EXPECT_EQ(History().substr(0, 2 * rec1.size()), kHeader + Lines(2) + rec1) << "rewound";
    EXPECT_EQ(History().size(), 4 * rec1.size());
}

TEST_F(ScanHistoryTest, WithoutHistoryOnlyTheCountsAreMade) {
    // A maximum of 0 writes nothing even with the file open, yet all four channels are still
    // counted.
    OpenHistory(0);
    ScanCounter = 1;
    EXPECT_EQ(WriteReplyScanHistory(kReadyBit), 0);
    EXPECT_EQ(History(), "");
    EXPECT_EQ(ChanCountOk + ChanCountAlarm + ChanCountWarn + ChanCountFault, 4);

    std::fclose(HistScanFile);
    HistScanFile = nullptr;
    HistScanMax = 3;
    EXPECT_EQ(WriteReplyScanHistory(kReadyBit), 0) << "configured but not open";
    EXPECT_EQ(ChanCountFault, 1);
}

TEST_F(ScanHistoryTest, ReaderFailureIsReturnedAndTheWalkGoesOn) {
    OpenHistory(3);
    ScanCounter = 1;
    // Cut the dump behind port 0, unit 0: every later channel fails.
    PutLe16(&RespMess[26], 2 + 2 + 2 + 2 + GetLe16(&RespMess[34]));
    // The reader's error code is returned, but channel 0 of unit 0 was already read and counted,
    // and its line was written.
    EXPECT_EQ(WriteReplyScanHistory(kReadyBit), 0x8ed01);
    EXPECT_EQ(ChanCountOk, 1);
    EXPECT_EQ(ChanCountAlarm, 0);
    EXPECT_EQ(History(),
              std::string(kHeader) +
                  "\n. Sc =   1 Hs = 0 Nd = 0 Pr = 0 Un = 0 Ch =  0 St =    8ch  Dt =    "
                  "5.25 \n");
}

}  // namespace
}  // namespace tavrin
