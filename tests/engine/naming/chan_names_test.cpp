/*
 * Tests the channel-name lookups against a Cnf_Chan.txt written into a temporary directory.
 * GetAddressByName_D maps a dotted five-word name to host, node, port, unit and channel,
 * GetNameByAddress_D maps back, and ListAddressesByBroadName_D fills a list that
 * GetAddressFromList_D reads by index. Each file line carries a label, name words, a "!" word and
 * five address numbers, and the walk ends at a line of 99s, at the end of the file or after a
 * fixed count of lines. A bad line stops every lookup with a code naming the first failing level.
 * Broad names compare each word's letters and number, with "All" plus a part number as the
 * wildcard.
 */
#include "engine/naming/chan_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/naming/naming_state.h"
#include "tavrin.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

constexpr char kChanFile[] = "Cnf_Chan.txt";
constexpr char kHeader[] = "Label Names ! Host Node Port Unit Chan Csts\n";

// Names that share prefixes, quoted words, a "!" word in another place,
// skipped lines, a node-1 channel and a name made of digits behind letters.
const std::string kChannels = std::string(kHeader) +
                              "5 Crate1 Temp Air Out In ! 0 0 1 2 7 54\n"
                              "6 Crate1 Temp Air Out In2 ! 0 0 1 2 8 54\n"
                              "7 Crate7 Temp Water Out In ! 0 0 1 3 0 54\n"
                              "8 \"Crate1\" \"Temp\" Air Out \"In3\" ! 0 0 1 2 9 54\n"
                              "9 Crate12 Temp Air Out In ! 0 0 0 5 2 54\n"
                              "10 Unit Unit0 Unit00 Ch Ch ! 0 0 0 4 1 54\n"
                              "11 Skip X Y Z W ! 0 99 0 0 0 54\n"
                              "12 Node1 Box A B C ! 0 1 0 3 4 54\n"
                              "13 Q1 Q2 Q3 Q4 Q5 ! \"0\" 0 \"1\" 2 3 54\n"
                              "14 a b ! 0 0 0 6 1 54\n"
                              "15 ab12 x y z w ! 0 0 0 6 2 54\n"
                              "16 Crate1 Temp ERROR ERROR ERROR ! 0 0 0 7 0 54\n"
                              "17 Crate1 Temp Air Out In ! 0 0 0 8 0 54\n"
                              "End ! 99 99 99 99 99\n";

// Fields start at -1, so an output the code never wrote differs from every real address; the
// defaulted == compares all five levels at once.
struct Address {
    int32_t Hs = -1, Nd = -1, Pr = -1, Un = -1, Ch = -1;
    bool operator==(const Address&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Address& a) {
    return o << a.Hs << "," << a.Nd << "," << a.Pr << "," << a.Un << "," << a.Ch;
}

// kNotFound is what a name lookup leaves after a clean walk without a match (code 0); kFailed is
// what it leaves when the walk stops on a bad line or a missing file (nonzero code).
const Address kNotFound{0, 0, 0, 99, 99};
const Address kFailed{99, 99, 99, 99, 99};

class ChanNames : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ResetNamingState();
    }

    // The pointer form returns the lookup's code for the caller to check; the value form below
    // expects 0 and hands back the address.
    static int32_t ByName(const std::string& name, Address* a) {
        return GetAddressByName_D(name.c_str(), &a->Hs, &a->Nd, &a->Pr, &a->Un, &a->Ch);
    }
    static Address ByName(const std::string& name) {
        Address a;
        EXPECT_EQ(ByName(name, &a), 0) << name;
        return a;
    }
    // The name of an address, or "untouched" when the buffer was left as it was.
    static std::string NameOf(const Address& a, int32_t expected = 0) {
        char buf[TAVRIN_NAME_BUFFER_BYTES];
        // Pre-filled, so a lookup that writes nothing reads back as "untouched".
        std::snprintf(buf, sizeof buf, "untouched");
        EXPECT_EQ(GetNameByAddress_D(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, buf), expected) << a;
        return buf;
    }
    // The list of a broad name, read back through GetAddressFromList_D.
    static std::vector<Address> List(const std::string& pattern, int32_t expected = 0) {
        // Starts at -1 so a call that never sets the count reads no entries.
        int32_t count = -1;
        EXPECT_EQ(ListAddressesByBroadName_D(pattern.c_str(), &count), expected) << pattern;
        std::vector<Address> list;
        for (int32_t i = 0; i < count; ++i) {
            Address a;
            EXPECT_EQ(GetAddressFromList_D(i, &a.Hs, &a.Nd, &a.Pr, &a.Un, &a.Ch), 0);
            list.push_back(a);
        }
        // The first index past the count must return 1 and leave all outputs at -1, which checks
        // that the list's bound is exact.
        Address outside;
        EXPECT_EQ(GetAddressFromList_D(count, &outside.Hs, &outside.Nd, &outside.Pr, &outside.Un,
                                       &outside.Ch),
                  1);
        EXPECT_EQ(outside, Address{}) << "an index outside the list leaves the outputs";
        return list;
    }
};

// Each file is checked once with LF and once with CR LF line ends; every found name must map back
// to the same name, so both directions pick the first of the two lines named
// Crate1.Temp.Air.Out.In.
TEST_F(ChanNames, NamesToAddressesAndBackInLfAndCrLfFiles) {
    struct Case {
        std::string name;
        Address at;
    };
    const Case cases[] = {
        {"Crate1.Temp.Air.Out.In", {0, 0, 1, 2, 7}},  // the first of two lines of this name
        {"Crate1.Temp.Air.Out.In2", {0, 0, 1, 2, 8}},
        {"Crate1.Temp.Air.Out.In3", {0, 0, 1, 2, 9}},  // quotes removed from the name words
        {"Crate12.Temp.Air.Out.In", {0, 0, 0, 5, 2}},
        {"Node1.Box.A.B.C", {0, 1, 0, 3, 4}},
        {"Q1.Q2.Q3.Q4.Q5", {0, 0, 0, 2, 3}},    // quoted host read, quoted port reads 0
        {"a.b.!.0.0", {0, 0, 0, 6, 1}},         // words 1-5, whatever the "!" word's place
        {"crate1.Temp.Air.Out.In", kNotFound},  // case counts
        {"Crate1.Temp.Air.Out", kNotFound},     // the whole name, not a prefix
        {"Crate1.Temp.Air.Out.In.", kNotFound},
        {"Skip.X.Y.Z.W", kNotFound},  // a 99 in a level skips the line
    };
    for (bool crLf : {false, true}) {
        crLf ? WriteFileCrLf(kChanFile, kChannels) : WriteFile(kChanFile, kChannels);
        for (const Case& c : cases) {
            EXPECT_EQ(ByName(c.name), c.at) << c.name << (crLf ? " (CR LF)" : "");
            if (c.at == kNotFound) continue;
            EXPECT_EQ(NameOf(c.at), c.name) << (crLf ? " (CR LF)" : "");
        }
        // Channel 60 appears on no line, so the buffer keeps its text while the call still returns
        // 0.
        EXPECT_EQ(NameOf({0, 0, 1, 2, 60}), "untouched") << "no line carries the address";
        EXPECT_EQ(NameOf({0, 99, 0, 0, 0}), "untouched") << "skipped lines never match";
    }
}

// Worked example: five 59-character words and four dots make a 299-character name; the file's
// fifth word has 70 characters, of which only the first 59 count, so the full name matches while a
// 59-character prefix does not.
TEST_F(ChanNames, LongNamesAreComparedWholeAndCutToTheCallersBuffer) {
    const std::string w(59, 'w');
    WriteFile(kChanFile, std::string(kHeader) + "1 " + w + " " + w + " " + w + " " + w + " " + w +
                             std::string(11, 'x') + " ! 0 0 0 1 1\n" + "End ! 99\n");
    const std::string name = w + "." + w + "." + w + "." + w + "." + w;  // the last word cut
    EXPECT_EQ(ByName(name), (Address{0, 0, 0, 1, 1}));
    EXPECT_EQ(ByName(name.substr(0, 59)), kNotFound);

    // Eight '#' guard bytes sit right behind the caller's buffer to catch a write past it.
    struct {
        char Text[TAVRIN_NAME_BUFFER_BYTES];
        char Guard[8];
    } buf;
    std::memset(&buf, '#', sizeof buf);
    EXPECT_EQ(GetNameByAddress_D(0, 0, 0, 1, 1, buf.Text), 0);
    // The name written back is cut to its first 59 characters and closed with a terminator inside
    // TAVRIN_NAME_BUFFER_BYTES.
    EXPECT_EQ(std::string(buf.Text), name.substr(0, 59));
    EXPECT_EQ(std::string(buf.Guard, sizeof buf.Guard), std::string(8, '#'));
}

// One bad line behind a good one: each lookup ends there with the level's
// code in the order host, node, port, unit, channel; the list's port and unit
// bounds are narrower than the other two lookups'.
TEST_F(ChanNames, BadLinesFailEveryLookupInTheLevelsOrder) {
    // line is placed after a good line; lookup is the code of both single lookups, list that of
    // the broad-name listing.
    struct Case {
        const char* line;
        int32_t lookup;  // GetAddressByName_D and GetNameByAddress_D
        int32_t list;
    };
    // Worked examples: "0 0 4 16 66" fails port, unit and channel yet returns the port's 0x10601,
    // as the port is checked first; "0 0 3 0 1" passes both single lookups but the list refuses
    // it; "0 99 0 5 1" is skipped by the single lookups while the list still checks unit 5.
    const Case cases[] = {
        {"B a b c d e f ! 0 0 0 0 1", 0xaeb01, 0xaeb01},  // "!" is the eighth word
        {"", 0xaeb01, 0xaeb01},
        {"End 99 99 99 99 99", 0xaeb01, 0xaeb01},  // the end line needs its "!" too
        {"B a b c d e ! 1 0 0 0 1", 0x10801, 0x10801},
        {"B a b c d e ! -1 0 0 0 1", 0x10801, 0x10801},
        {"B a b c d e ! 0 3 4 16 66", 0x10701, 0x10701},
        {"B a b c d e ! 0 0 4 16 66", 0x10601, 0x10601},
        {"B a b c d e ! 0 0 0 16 66", 0x10501, 0x10501},
        {"B a b c d e ! 0 0 0 0 66", 0x10401, 0x10401},
        {"B a b c d e ! 0 -1 0 0 1", 0x10701, 0x10701},
        {"B a b c d e ! 0 0 0 0 -1", 0x10401, 0x10401},
        {"B a b c d e ! 0 0 3 0 1", 0, 0x10601},
        {"B a b c d e ! 0 0 2 0 1", 0, 0x10601},
        {"B a b c d e ! 0 1 0 5 1", 0, 0x10501},
        {"B a b c d e ! 0 99 0 5 1", 0, 0x10501},  // skipped by the other two
        {"B a b c d e ! 0 1 0 3 1", 0, 0},
    };
    for (const Case& c : cases) {
        WriteFile(kChanFile, std::string(kHeader) + "1 Good A B C D ! 0 0 0 1 1\n" + c.line +
                                 "\nEnd ! 99 99 99 99 99\n");
        Address a;
        EXPECT_EQ(ByName("No.Such.Name.At.All", &a), c.lookup) << c.line;
        // A failed walk writes 99 into every level; a clean walk with no match leaves host, node
        // and port at 0 and unit and channel at 99.
        EXPECT_EQ(a, c.lookup == 0 ? kNotFound : kFailed) << c.line;
        EXPECT_EQ(NameOf({0, 0, 0, 9, 9}, c.lookup), "untouched") << c.line;
        // With no failure the list holds the good line and the bad line, as both match the
        // all-wildcard pattern.
        EXPECT_EQ(List("All5.All4.All3.All2.All1", c.list).size(), c.list == 0 ? 2u : 0u) << c.line;
        // Lines before the bad one were taken as they came.
        EXPECT_EQ(ByName("Good.A.B.C.D"), (Address{0, 0, 0, 1, 1})) << c.line;
    }
}

TEST_F(ChanNames, TheWalkEndsAtTheEndOfTheFileOrAfter2640Lines) {
    WriteFile(kChanFile, std::string(kHeader) + "1 A B C D E ! 0 0 0 1 1\n");
    EXPECT_EQ(ByName("A.B.C.D.E"), (Address{0, 0, 0, 1, 1}));
    EXPECT_EQ(ByName("Z.B.C.D.E"), kNotFound) << "no 99 line: the list ends with the file";
    Address a;
    std::remove(kChanFile);
    // A missing file returns 0x12501 from all three lookups, with the same 99 outputs as a bad
    // line.
    EXPECT_EQ(ByName("A.B.C.D.E", &a), 0x12501);
    EXPECT_EQ(a, kFailed);
    EXPECT_EQ(NameOf({0, 0, 0, 1, 1}, 0x12501), "untouched");
    EXPECT_EQ(List("All5.All4.All3.All2.All1", 0x12501).size(), 0u);

    std::string lines = kHeader;
    // 2639 skipped lines put Last at entry 2640 after the header and Past at 2641, just beyond the
    // walk's limit.
    for (int i = 1; i < 2640; ++i) lines += "S a b c d e ! 0 99 0 0 0\n";
    WriteFile(kChanFile, lines + "Last A B C D E ! 0 0 0 1 1\n" + "Past Z B C D E ! 0 0 0 1 2\n");
    EXPECT_EQ(ByName("A.B.C.D.E"), (Address{0, 0, 0, 1, 1})) << "line 2640 is read";
    EXPECT_EQ(ByName("Z.B.C.D.E"), kNotFound) << "line 2641 is not";
    // Only Last has the capitalised words B, C, D and E, so Past, which lies beyond the limit, is
    // the one left out.
    EXPECT_EQ(List("All5.B.C.D.E").size(), 1u);
}

// The full listing holds twelve entries in file order: every line but the node-99 line and the end
// line, the quoted line included.
TEST_F(ChanNames, BroadNamesListExactlyTheMatchingAddressesInFileOrder) {
    WriteFileCrLf(kChanFile, kChannels);
    const Address crate1In{0, 0, 1, 2, 7}, crate7{0, 0, 1, 3, 0}, crate12{0, 0, 0, 5, 2},
        crate1Node0{0, 0, 0, 8, 0};
    struct Case {
        std::string pattern;
        std::vector<Address> list;
    };
    const Case cases[] = {
        {"All5.All4.All3.All2.All1",
         {crate1In,
          {0, 0, 1, 2, 8},
          crate7,
          {0, 0, 1, 2, 9},
          crate12,
          {0, 0, 0, 4, 1},
          {0, 1, 0, 3, 4},
          {0, 0, 0, 2, 3},
          {0, 0, 0, 6, 1},
          {0, 0, 0, 6, 2},
          {0, 0, 0, 7, 0},
          crate1Node0}},
        // 100: any number behind equal letters; In2 and In3 differ from In (0).
        {"Crate100.Temp.All3.Out.In", {crate1In, crate7, crate12, crate1Node0}},
        {"Crate1.Temp.Air.Out.In", {crate1In, crate1Node0}},
        {"Crate1.Temp.Air.Out.In100", {crate1In, {0, 0, 1, 2, 8}, {0, 0, 1, 2, 9}, crate1Node0}},
        {"Unit.Unit.Unit.Ch.Ch", {{0, 0, 0, 4, 1}}},      // no digits is the number 0
        {"a1b2.All4.All3.All2.All1", {{0, 0, 0, 6, 2}}},  // letters ab, number 12
        {"Crate1.Temp", {{0, 0, 0, 7, 0}}},               // the parts no dot reaches stay "ERROR"
        {"Crate1.Temp.Air.Out.In.", {}},                  // part 5 runs to the end, dots included
        {"crate1.All4.All3.All2.All1", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(List(c.pattern), c.list) << c.pattern;

    // The wildcard of each part is "All" with its own number, 6 - part.
    const std::vector<std::string> words = {"Crate1", "Temp", "Air", "Out", "In"};
    // Worked example: for part 3 only All3 lists crate1In, while All2 and All4 list nothing at
    // that address.
    for (int part = 1; part <= 5; ++part) {
        for (int number : {6 - part, 5 - part, 7 - part}) {
            std::string pattern;
            for (int j = 1; j <= 5; ++j) {
                if (j > 1) pattern += '.';
                pattern += j == part ? "All" + std::to_string(number) : words[j - 1];
            }
            bool listed = false;
            for (const Address& a : List(pattern)) listed = listed || a == crate1In;
            EXPECT_EQ(listed, number == 6 - part) << pattern;
        }
    }
}

// With no file the list call returns 0x12501 and an empty list.
TEST_F(ChanNames, TheListHoldsAtMost2112EntriesAndPatternsAtMost380Characters) {
    EXPECT_EQ(List("All5.All4.All3.All2.All1", 0x12501).size(), 0u);
    std::string lines = kHeader;
    // 2200 lines on port 1, unit 15 with channels cycling 0 to 65; the list stops at 2112, and
    // entry 2111 has channel 2111 % 66 = 65.
    for (int i = 0; i < 2200; ++i)
        lines += "L a b c d e ! 0 0 1 15 " + std::to_string(i % 66) + "\n";
    WriteFile(kChanFile, lines + "End ! 99\n");
    std::vector<Address> list = List("All5.All4.All3.All2.All1");
    ASSERT_EQ(list.size(), 2112u);
    EXPECT_EQ(list[2111], (Address{0, 0, 1, 15, 2111 % 66}));

    WriteFile(kChanFile, kChannels);
    // A 380-character pattern is still accepted; one more character makes the call return 1.
    std::string pattern = "Crate1.Temp.Air.Out.In" + std::string(380 - 22, '0');
    ASSERT_EQ(pattern.size(), 380u);
    EXPECT_EQ(List(pattern).size(), 2u) << "In followed by zeros is the number 0";
    EXPECT_EQ(List(pattern + "0", 1).size(), 0u) << "and the list is emptied";
}

// Letters keeps every non-digit character in order and Number joins all the digits as one decimal
// that saturates at INT64_MAX; so "9x9" gives "x" and 99, and "-12.5" gives "-." and 125.
TEST(NamePart, LettersAndNumberOfAWord) {
    struct Case {
        const char* text;
        const char* letters;
        int64_t number;
    };
    const Case cases[] = {
        {"a1b2", "ab", 12},   {"Unit00", "Unit", 0},
        {"", "", 0},          {"9x9", "x", 99},
        {"-12.5", "-.", 125}, {"n99999999999999999999999", "n", INT64_MAX},  // saturates
    };
    for (const Case& c : cases) {
        NamePart p = SplitNamePart(c.text);
        EXPECT_EQ(p.Letters, c.letters) << c.text;
        EXPECT_EQ(p.Number, c.number) << c.text;
    }
}

}  // namespace
}  // namespace tavrin::test
