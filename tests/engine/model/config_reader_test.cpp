/*
 * Checks the configuration reader's lowest layer: splitting a line into words, converting words to
 * numbers, removing quotes, reading lines from a stream and the ConfigFile wrapper around a named
 * file. Split feeds a std::string to SplitWords and returns a fresh ConfigWords, so the cases can
 * call it inline. ReadLineTest runs in a temporary working directory, so the cases can use bare
 * file names.
 */
#include "engine/model/config_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

// The defaults are the reader's own limits, so Split behaves like a normal read unless a case
// passes smaller caps.
ConfigWords Split(const std::string& line, int maxWords = kMaxWords, int maxChars = kWordChars) {
    ConfigWords w;
    SplitWords(line.data(), line.size(), &w, maxWords, maxChars);
    return w;
}

TEST(SplitWords, BlanksTabsAndLineEndsSeparate) {
    // Leading blanks, a tab, a lone carriage return and a CRLF ending each act as separators, so
    // this line gives exactly three words.
    ConfigWords w = Split("  a\tbb \r ccc\r\n");
    ASSERT_EQ(w.Count, 3);
    EXPECT_STREQ(w.Word(0), "a");
    EXPECT_STREQ(w.Word(1), "bb");
    EXPECT_STREQ(w.Word(2), "ccc");
    EXPECT_STREQ(w.Word(3), "") << "a missing word reads empty";
    // Index 7 is past Count, yet Decimal returns 0 rather than failing, in the same way that a
    // missing word reads as empty.
    EXPECT_EQ(w.Decimal(7), 0);
    EXPECT_EQ(Split("").Count, 0);
    EXPECT_EQ(Split(" \r\n").Count, 0);
}

TEST(SplitWords, LongWordsAreCutNotSplitAndExtraWordsDropped) {
    // The 75-character word keeps its first 60 characters, and the other 15 do not become a word
    // of their own, so "next" is still word 1.
    ConfigWords w = Split(std::string(75, 'x') + " next");
    ASSERT_EQ(w.Count, 2);
    EXPECT_EQ(std::string(w.Word(0)), std::string(60, 'x'));
    EXPECT_STREQ(w.Word(1), "next");

    std::string many;
    // Forty words are more than kMaxWords, so the extra words are dropped; passing 16 caps the
    // count at 16, and passing 5 as maxChars keeps "abcde".
    for (int i = 0; i < 40; ++i) many += std::to_string(i) + " ";
    EXPECT_EQ(Split(many).Count, kMaxWords);
    EXPECT_EQ(Split(many, 16).Count, 16);
    EXPECT_EQ(std::string(Split("abcdefgh", 4, 5).Word(0)), "abcde");
}

TEST(ConfigWords, Conversions) {
    ConfigWords w =
        Split("12 \"5\" abc 7x -3 99999999999 c4 0x1F \"44\" -1 zz 999999.9 1e3 \"2.5\"");
    EXPECT_EQ(w.Decimal(0), 12);
    EXPECT_EQ(w.Decimal(1), 0) << "a quoted number reads 0 as it stands";
    EXPECT_EQ(w.DecimalUnquoted(1), 5);
    EXPECT_EQ(w.Decimal(2), 0);
    EXPECT_EQ(w.Decimal(3), 7);
    EXPECT_EQ(w.Decimal(4), -3);
    EXPECT_EQ(w.Decimal(5), INT32_MAX);
    EXPECT_EQ(w.HexUnquoted(6), 0xC4u);
    EXPECT_EQ(w.HexUnquoted(7), 0x1Fu);
    EXPECT_EQ(w.HexUnquoted(8), 0x44u);
    EXPECT_EQ(w.HexUnquoted(9), 0xFFFFFFFFu);
    EXPECT_EQ(w.HexUnquoted(10), 0u);
    EXPECT_EQ(w.HexUnquoted(5), 0xFFFFFFFFu);
    // 999999.9 has no exact float; after the cast the nearest float, 999999.875, is what gets
    // compared.
    EXPECT_EQ(static_cast<float>(w.Float(11)), 999999.875f);
    EXPECT_EQ(w.Float(12), 1000.0);
    EXPECT_EQ(w.Float(13), 0.0);
    EXPECT_EQ(w.FloatUnquoted(13), 2.5);
    EXPECT_EQ(w.Float(2), 0.0);
    EXPECT_TRUE(w.Is(8, "44"));
}

TEST(StripQuotes, DropsQuotesOfTheFirstSixtyCharacters) {
    char out[kWordChars + 1];
    // Every quote is removed, not only the outer pair: "a"b" gives ab.
    StripQuotes(out, "\"a\"b\"");
    EXPECT_STREQ(out, "ab");
    // Only the first 60 source characters are looked at: the two quotes and 58 y's fill them, so
    // zzzz is lost even though the output has room for it.
    const std::string src = "\"\"" + std::string(58, 'y') + "zzzz";
    StripQuotes(out, src.c_str());
    EXPECT_EQ(std::string(out), std::string(58, 'y'));
    StripQuotes(out, std::string(80, 'q').c_str());
    EXPECT_EQ(std::string(out), std::string(60, 'q'));
}

class ReadLineTest : public TempDirTest {};

TEST_F(ReadLineTest, KeepsTheFirst379CharactersAndDropsTheRest) {
    WriteFileCrLf("f.txt", std::string(500, 'a') + "\nsecond\n\nlast");
    std::FILE* f = std::fopen("f.txt", "r");
    ASSERT_NE(f, nullptr);
    // ReadLine keeps 379 characters and throws away the rest of the 500-character line, so the
    // next read starts at "second".
    char line[kLineChars + 1];
    size_t n = 0;
    ASSERT_TRUE(ReadLine(f, line, &n));
    EXPECT_EQ(n, 379u);
    EXPECT_EQ(std::string(line), std::string(379, 'a'));
    ConfigWords w;
    ASSERT_TRUE(ReadWords(f, &w));
    EXPECT_EQ(w.Count, 1);
    EXPECT_STREQ(w.Word(0), "second");
    ASSERT_TRUE(ReadWords(f, &w));
    // An empty line still returns true, with Count 0; only the end of the file returns false, and
    // "last", which has no newline, is still read.
    EXPECT_EQ(w.Count, 0) << "an empty line";
    ASSERT_TRUE(ReadWords(f, &w));
    EXPECT_STREQ(w.Word(0), "last");
    EXPECT_FALSE(ReadWords(f, &w));
    EXPECT_FALSE(ReadLine(f, line, &n));
    std::fclose(f);
}

TEST_F(ReadLineTest, ConfigFileClosesItselfAndRefusesWhenMissing) {
    // A missing file gives a ConfigFile that is not open, and whose SkipLine and Next return false
    // instead of failing.
    ConfigFile missing("none.txt");
    EXPECT_FALSE(missing.IsOpen());
    ConfigWords w;
    EXPECT_FALSE(missing.SkipLine());
    EXPECT_FALSE(missing.Next(&w));

    WriteFile("g.txt", "header\n1 2\n");
    ConfigFile file("g.txt");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.SkipLine());
    ASSERT_TRUE(file.Next(&w));
    EXPECT_EQ(w.Decimal(1), 2);
    EXPECT_FALSE(file.Next(&w));
}

}  // namespace
}  // namespace tavrin::test
