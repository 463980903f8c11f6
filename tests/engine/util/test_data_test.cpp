/*
 * Tests the test-data helpers. SplitTokens breaks a line into a fixed word table. ReadDataFile
 * spreads a file's integers over rows from a start column, scaling words 5, 7 and 8. WriteDataFile
 * writes rows back in the same layout, and ReadFileLine fetches one line. MakeRandomData draws
 * values from one profile record of low, high, point count and weights, and HistMeanMax summarises
 * a histogram. Files go into a temporary directory, and printed messages are captured from stdout
 * and compared exactly.
 */
#include "engine/util/test_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/util/random.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using test::TempDirTest;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class TestDataTest : public TempDirTest {};

// Four words of up to 5 characters plus terminator, and the scratch buffer SplitTokens needs; a
// null scratch makes it return 0.
struct WordTable {
    char words[4][6];
    char scratch[64];
    int Split(const char* line) {
        return SplitTokens(line, &words[0][0], 4, 6, scratch, sizeof scratch);
    }
};

TEST_F(TestDataTest, SplitTokensBoundsWordsAndEmptiesTheTable) {
    WordTable t;
    // Tabs, CR and LF all separate words, and words past the count are set empty.
    EXPECT_EQ(t.Split("a bb\tccc\r\n"), 3);
    EXPECT_STREQ(t.words[2], "ccc");
    EXPECT_STREQ(t.words[3], "");
    EXPECT_EQ(t.Split(" \t \f "), 0);
    for (auto& w : t.words) EXPECT_STREQ(w, "");
    // Text after the first line break is not split, so a leading newline gives no words.
    EXPECT_EQ(t.Split("\n1 2"), 0);
    EXPECT_EQ(t.Split("1 2 3 4 5 6"), 4);  // the table holds four words
    EXPECT_STREQ(t.words[3], "4");
    EXPECT_EQ(t.Split("longword x"), 2);  // cut to the width
    EXPECT_STREQ(t.words[0], "longw");
    EXPECT_EQ(SplitTokens("1 2", &t.words[0][0], 4, 6, nullptr, 0), 0);
}

TEST_F(TestDataTest, ReadDataFileScalesWordsFiveSevenAndEight) {
    WriteFileCrLf("d.txt", "1 2 3 4 5 9 7 8 10\n1 2 3 4 5 1 7 8 10\n");
    std::vector<int32_t> a(9, -1), b(9, -1);
    std::span<int32_t> rows[] = {a, b};
    // One line per row, column 0, scale 50: 9 becomes 9 x 50 / 100 = 4, 8 becomes 4 and 10 becomes
    // 5.
    EXPECT_EQ(ReadDataFile(rows, 1, 0, 50, "d.txt"), 1);
    EXPECT_EQ(a, (std::vector<int32_t>{1, 2, 3, 4, 5, 4, 7, 4, 5}));
    // For word 5 of row b, 1 x 50 / 100 would cut to 0, yet it stays 1.
    EXPECT_EQ(b, (std::vector<int32_t>{1, 2, 3, 4, 5, 1, 7, 4, 5}));  // word 5 never 0

    // Scaled words far outside the int range saturate instead of overflowing.
    WriteFile("d.txt", "0 0 0 0 0 999999999999999 0 -999999999999999 7\n");
    // Only row a is passed; at scale 2000000000, word 8 becomes 7 x 2000000000 / 100 = 140000000.
    EXPECT_EQ(ReadDataFile(std::span<const std::span<int32_t>>(rows, 1), 1, 0, 2000000000, "d.txt"),
              1);
    EXPECT_EQ(a, (std::vector<int32_t>{0, 0, 0, 0, 0, INT32_MAX, 0, INT32_MIN, 140000000}));
}

TEST_F(TestDataTest, ReadDataFileFillsRowsFromTheirColumn) {
    WriteFile("d.txt", "1 2\n3\n4 5\n6\n");
    std::vector<int32_t> a(4, 0), b(4, 0);
    std::span<int32_t> rows[] = {a, b};
    EXPECT_EQ(ReadDataFile(rows, 2, 1, 100, "d.txt"), 1);
    EXPECT_EQ(a, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(b, (std::vector<int32_t>{0, 4, 5, 6}));
}

TEST_F(TestDataTest, ReadDataFileEndsAtEndMissingLinesAndFullRows) {
    const std::string end = "\n End-of-input data file !!!";
    struct Case {
        const char* text;
        size_t rowLen;
        std::vector<int32_t> want;
    };
    // Each early stop returns 0 and prints the end message, and the row keeps what was read before
    // it.
    for (const Case& c : {Case{"1 2\nEND 3\n4\n", 4, {1, 2, 0, 0}},    // END line
                          Case{"1 2\n", 4, {1, 2, 0, 0}},              // missing lines
                          Case{"1 2 3\n4 5 6\n", 4, {1, 2, 3, 4}}}) {  // row full
        WriteFile("d.txt", c.text);
        std::vector<int32_t> row(c.rowLen, 0);
        std::span<int32_t> rows[] = {row};
        CaptureStdout();
        EXPECT_EQ(ReadDataFile(rows, 3, 0, 100, "d.txt"), 0) << c.text;
        EXPECT_EQ(GetCapturedStdout(), end);
        EXPECT_EQ(row, c.want) << c.text;
    }
    std::vector<int32_t> row(2, 0);
    std::span<int32_t> rows[] = {row};
    CaptureStdout();
    // A missing file returns -1 and prints an open-error message.
    EXPECT_EQ(ReadDataFile(rows, 1, 0, 100, "none.txt"), -1);
    EXPECT_EQ(GetCapturedStdout(), "\nOpen file (none.txt) ERROR !!!");
}

TEST_F(TestDataTest, WriteDataFileWritesValuesAndReadsBack) {
    const std::vector<int32_t> a = {9, 3, -4, 5, 6}, b = {0, 7, 8, -1, 2};
    std::span<const int32_t> rows[] = {a, b};
    // Two lines of two values per row from column 1: a[1..4] and b[1..4] make four lines, each
    // value followed by a space.
    EXPECT_EQ(WriteDataFile(rows, 2, 1, 2, "w.txt"), 0);
    EXPECT_EQ(ReadFile("w.txt"), "3 -4 \n5 6 \n7 8 \n-1 2 \n");

    std::vector<int32_t> x(4), y(4);
    std::span<int32_t> back[] = {x, y};
    // Reading back from column 0 puts the values at the front of each row.
    EXPECT_EQ(ReadDataFile(back, 2, 0, 100, "w.txt"), 1);
    EXPECT_EQ(x, (std::vector<int32_t>{3, -4, 5, 6}));
    EXPECT_EQ(y, (std::vector<int32_t>{7, 8, -1, 2}));

    // A row too short for the lines asked: refused, no file written.
    EXPECT_EQ(WriteDataFile(rows, 3, 0, 2, "short.txt"), -1);
    EXPECT_FALSE(FileExists("short.txt"));
}

TEST_F(TestDataTest, ReadFileLineGivesOneLineWithoutItsEnding) {
    char out[kFileLineBytes];
    WriteFileCrLf("t.txt", "first\nsecond\nthird\n");
    // Lines count from 0 and lose their CR LF.
    EXPECT_STREQ(ReadFileLine(out, 2, "t.txt"), "third");
    EXPECT_STREQ(ReadFileLine(out, 0, "t.txt"), "first");
    EXPECT_STREQ(ReadFileLine(out, 7, "t.txt"), "third");  // shorter file: its last line
    WriteFile("t.txt", "one\nlast");
    EXPECT_STREQ(ReadFileLine(out, 1, "t.txt"), "last");  // no line feed: nothing lost
    WriteFile("t.txt", "");
    EXPECT_STREQ(ReadFileLine(out, 0, "t.txt"), "");
    CaptureStdout();
    // A missing file gives an empty string and a message with a leading space that ReadDataFile's
    // lacks.
    EXPECT_STREQ(ReadFileLine(out, 0, "none.txt"), "");
    EXPECT_EQ(GetCapturedStdout(), "\n Open file (none.txt) ERROR !!!");
}

TEST_F(TestDataTest, MakeRandomDataFollowsTheProfile) {
    // Profile 0: a flat line at 7; profile 1: a ramp from 0 up to 100 over 0..99;
    // profile 2: a single value.
    WriteFile("p.txt", "0 10 2 50 50\n0 100 2 0 100\n-3 -3 2 1 1\n");
    std::vector<int32_t> out(3000);
    CaptureStdout();
    // Record 1 is the ramp, so bin k carries weight k.
    MakeRandomData(out, 5, 1, "p.txt");
    EXPECT_EQ(GetCapturedStdout(), "");
    int upper = 0;
    for (int32_t v : out) {
        ASSERT_GE(v, 1);  // bin 0 has weight 0
        ASSERT_LT(v, 100);
        if (v >= 50) ++upper;
    }
    // Bins 50 to 99 hold 3725 of the total weight 4950, a share of 0.7525.
    EXPECT_NEAR(upper / 3000.0, 0.75, 0.04);  // weights proportional to the bin

    std::vector<int32_t> again(3000);
    MakeRandomData(again, 5, 1, "p.txt");
    EXPECT_EQ(again, out);  // the seed fixes the sequence

    std::vector<int32_t> flat(500);
    // Record 0 has equal weights, so values spread over 0 to 9.
    MakeRandomData(flat, 1, 0, "p.txt");
    for (int32_t v : flat) ASSERT_TRUE(v >= 0 && v < 10);

    std::vector<int32_t> single(4, 9);
    // With low and high both -3, every output is -3.
    MakeRandomData(single, 1, 2, "p.txt");
    EXPECT_EQ(single, (std::vector<int32_t>(4, -3)));
}

TEST_F(TestDataTest, MakeRandomDataWithoutPositiveWeightsGivesLowAtOnce) {
    WriteFile("p.txt", "4 1000 3 0 0 0\n");
    std::vector<int32_t> out(10, 0);
    // All weights are zero, so every output is the low value 4 without drawing.
    MakeRandomData(out, 1, 0, "p.txt");
    EXPECT_EQ(out, (std::vector<int32_t>(10, 4)));
}

TEST_F(TestDataTest, MakeRandomDataWithTheLowestPointCountUsesOnePiece) {
    // n - 1 of the lowest int: below 1, so one piece over all ten bins.
    WriteFile("p.txt", "0 10 -2147483648 5 5\n");
    // Filling with -1 shows that each entry is written.
    std::vector<int32_t> out(200, -1);
    MakeRandomData(out, 1, 0, "p.txt");
    int32_t highest = 0;
    for (int32_t v : out) {
        ASSERT_TRUE(v >= 0 && v < 10) << v;
        highest = v > highest ? v : highest;
    }
    EXPECT_GT(highest, 0) << "every bin weighted, not all outputs low";
}

TEST_F(TestDataTest, MakeRandomDataRefusesARangeTooWideToHold) {
    // 2^30 bins would need gigabytes of weights: refused, every output low.
    WriteFile("p.txt", "3 1073741827 2 5 5\n");
    std::vector<int32_t> out(10, -1);
    CaptureStdout();
    // 1073741827 - 3 = 1073741824 bins, which are refused; every output takes the low value 3.
    MakeRandomData(out, 1, 0, "p.txt");
    EXPECT_EQ(GetCapturedStdout(), "\n Err: Summ of STEPs=1073741824 is too large !");
    EXPECT_EQ(out, (std::vector<int32_t>(10, 3)));
}

TEST_F(TestDataTest, MakeRandomDataWarnsOfLargeWeightsAndFarProfiles) {
    WriteFile("p.txt", "0 4 2 200 200\n");
    std::vector<int32_t> out(20);
    CaptureStdout();
    // A weight of 200 prints the warning but still draws values in 0 to 3.
    MakeRandomData(out, 1, 0, "p.txt");
    EXPECT_EQ(GetCapturedStdout(), "\n Warn: P_max=200 too large [temp of random]=1/P_max !");
    for (int32_t v : out) ASSERT_TRUE(v >= 0 && v < 4);

    // 40 records of 28 integers each: record 36 starts at 1008, its points at 1011
    // (its 24 pieces share 2 bins, so no bin gets a weight: every output is low).
    std::string text;
    for (int r = 0; r < 40; ++r) {
        text += "5 7 25";
        for (int i = 0; i < 25; ++i) text += " 1";
        text += "\n";
    }
    WriteFile("far.txt", text);
    CaptureStdout();
    MakeRandomData(out, 1, 36, "far.txt");
    EXPECT_EQ(GetCapturedStdout(), "\n Err: Summ of STEPs=1011 is too large !");
    EXPECT_EQ(out, (std::vector<int32_t>(20, 5)));

    // Record 38 lies past the 1050 integers read: it reads as zeros.
    CaptureStdout();
    // Record 38 starts at 38 x 28 = 1064, so its points would begin at 1067.
    MakeRandomData(out, 1, 38, "far.txt");
    EXPECT_EQ(GetCapturedStdout(),
              "\n End-of-input data file !!!\n Err: Summ of STEPs=1067 is too large !");
    EXPECT_EQ(out, (std::vector<int32_t>(20, 0)));
}

TEST_F(TestDataTest, HistMeanMaxSummarises) {
    int32_t sum = -1, mean = -1;
    const int32_t h[] = {0, 2, 2};
    // The sum is 2 + 2 = 4, and 2 is returned for this histogram.
    EXPECT_EQ(HistMeanMax(h, &sum, &mean), 2);
    EXPECT_EQ(sum, 4);
    EXPECT_EQ(mean, 1);  // 0 + 0.5 + 1.0, cut

    const int32_t big[] = {INT32_MAX, 1, 3};
    CaptureStdout();
    // INT32_MAX in the histogram overflows the sum, which prints the overflow message.
    HistMeanMax(big, &sum, &mean);
    EXPECT_EQ(GetCapturedStdout(), "\n Err: SUMM_buff overflow: SM_B=0x7FF0 ");
    EXPECT_EQ(sum, 0x7FF3);

    const int32_t zero[] = {0, 0};
    CaptureStdout();
    // An all-zero histogram sums to 0, so the mean cannot be computed: the message prints twice
    // and the mean is 0.
    EXPECT_EQ(HistMeanMax(zero, &sum, &mean), 0);
    EXPECT_EQ(GetCapturedStdout(),
              "\n Err: AVERAGE_buff can't be calculated: SM_B<=0 "
              "\n Err: AVERAGE_buff can't be calculated: SM_B<=0 ");
    EXPECT_EQ(mean, 0);
}

}  // namespace
}  // namespace tavrin
