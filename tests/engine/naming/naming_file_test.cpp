/*
 * Checks how a channel naming file is loaded into two trees, one keyed by name words and one by
 * address words, and how lookups, splitters, child listings and SetGetByName use them. Every
 * fixture test runs in a fresh temp directory, with the naming state reset on both sides. Each
 * test writes its own Cnf_Chan.txt before anything loads it. Trees loads that file when it is
 * built and frees both trees when it goes out of scope. SetGetByNameTest writes a full simulated
 * host configuration and brings its units up before each case, so requests by name reach real
 * table entries.
 */
#include "engine/naming/naming_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/errors/error_record.h"
#include "engine/model/request_words.h"
#include "engine/model/tables.h"
#include "engine/naming/naming_state.h"
#include "tavrin.h"
#include "tests/support/config_writer.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

// The loader reads this name from the working directory, so writing or removing the file here
// decides the outcome of each load.
constexpr char kChanFile[] = "Cnf_Chan.txt";
// Every file written here starts with this line, and the first data line below it still loads.
constexpr char kHeader[] = "Label Names ! Host Node Port Unit Chan Csts\n";

// Two trees loaded from the working directory's channel file, freed at the end.
struct Trees {
    // Members initialize in declaration order, so both empty trees exist before LoadNamingFile
    // fills them.
    Tree* Names = Tree_create();
    Tree* Addrs = Tree_create();
    // Host 0 is loaded; a line for another host, such as -1, is skipped rather than refused.
    int Loaded = LoadNamingFile(0, Names, Addrs);
    // Both trees are released even after a failed load, which can leave them partly filled.
    ~Trees() { ReleaseNamingTrees(Names, Addrs); }
};

class NamingFile : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Trees that SetGetByName loaded in one test would otherwise survive into the next,
        // because those trees are loaded only once.
        ResetNamingState();
    }
    void TearDown() override {
        // Reset again so the trees built by this test are gone before the temp directory is
        // removed.
        ResetNamingState();
        TempDirTest::TearDown();
    }
};

// The text starts as "none", so a lookup that writes nothing shows up in the comparison. The name
// goes into any failure message.
std::string AddrOf(Tree* names, const char* name, int expected = 0) {
    std::string text = "none";
    EXPECT_EQ(GetTreeAddr(names, name, &text), expected) << name;
    return text;
}
std::string NameOf(Tree* addrs, const char* address, int expected = 0) {
    std::string text = "none";
    EXPECT_EQ(GetTreeName(addrs, address, &text), expected) << address;
    return text;
}

TEST_F(NamingFile, NamesAndAddressTextsTranslateBothWays) {
    // CRLF endings, quoted words, extra columns after the sixth address word, and two lines with
    // one name are all part of this one file.
    WriteFileCrLf(kChanFile,
                  std::string(kHeader) +
                      "5 Crate1 Temp Air Out In ! 0 0 1 2 7 54 0 1 0 1 0 999999.9 11 3 99\n"
                      "6 Crate1 Temp Air Out In2 ! 0 0 1 2 8 54\n"
                      "7 Crate1 Temp \"Water\" Out In ! 0 0 1 3 0 \"44\"\n"
                      "8 Crate1 Volt ! 0 0 0 5 1 54\n"
                      "9 Skip A B C D ! 0 0 99 0 0 54\n"
                      "10 Crate1 Temp Air Out In2 ! 0 0 0 9 9 54\n"
                      "End ! 99 99 99 99 99\n");
    // Built after the file is written, because the load happens in the constructor.
    Trees t;
    ASSERT_EQ(t.Loaded, 0);
    // The address text keeps all six numbers after the "!" and ends with a dot.
    EXPECT_EQ(AddrOf(t.Names, "Crate1.Temp.Air.Out.In"), "0.0.1.2.7.54.");
    // The reverse lookup turns the six numbers back into the name, again with a trailing dot.
    EXPECT_EQ(NameOf(t.Addrs, "0.0.1.2.7.54"), "Crate1.Temp.Air.Out.In.");
    // Empty words between dots are dropped. The quotes around Water and 44 were removed when the
    // file was loaded.
    EXPECT_EQ(AddrOf(t.Names, "..Crate1.Temp..Water.Out.In."), "0.0.1.3.0.44.") << "empty words";
    EXPECT_EQ(AddrOf(t.Names, "Crate1.Volt"), "0.0.0.5.1.54.") << "name words 1 to k-1";
    // A second line of one name reuses its item, which leads to the later address.
    EXPECT_EQ(AddrOf(t.Names, "Crate1.Temp.Air.Out.In2"), "0.0.0.9.9.54.");
    // The address tree still holds the first address of In2, even though the name now leads to the
    // later one.
    EXPECT_EQ(NameOf(t.Addrs, "0.0.1.2.8.54"), "Crate1.Temp.Air.Out.In2.");
    // The Skip line has port 99, so it was passed over and none of its words became nodes.
    EXPECT_EQ(GetTreeNode(t.Names, "Skip"), nullptr);

    // Only a channel's last nodes carry items.
    EXPECT_EQ(GetTreeItem(t.Names, "Crate1.Temp"), nullptr);
    // An inner node has no item, and GetTreeItem records its own code for that.
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0xaed01u);
    EXPECT_EQ(GetTreeItem(t.Names, "Crate1.Nope"), nullptr);
    // An unknown word records the same code that Tree_down uses for a missing child.
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0xae201u);
    TreeNode* inner = GetTreeNode(t.Names, "Crate1.Temp");
    ASSERT_NE(inner, nullptr);
    // A successful node lookup clears the last error code.
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);

    std::string text;
    struct Case {
        int result;
        int code;
    };
    // Each entry is evaluated when the array is built, in order. The two pointer lookups read
    // ErrorRecord right after their own call, before the next entry runs.
    const Case cases[] = {
        {GetTreeAddr(nullptr, "Crate1.Volt", &text), 0xaf001},
        {GetTreeAddr(t.Names, "Crate1.Temp", &text), 0xaf101},
        {GetTreeName(t.Addrs, nullptr, &text), 0xaf601},
        {GetTreeName(t.Addrs, "0.0.1.2", &text), 0xaf701},
        {GetTreAdrByNode(nullptr, &text), 0xaf301},
        {GetTreAdrByNode(inner, &text), 0xaf401},
        {GetTreNamByNode(inner, nullptr), 0xaf901},
        {GetTreNamByNode(inner, &text), 0xafa01},
        {GetTreeItem(nullptr, "x") == nullptr ? static_cast<int>(ErrorRecord.LastErrorCode) : 0,
         0xaec01},
        {GetTreeNode(t.Names, nullptr) == nullptr ? static_cast<int>(ErrorRecord.LastErrorCode) : 0,
         0xaee01},
    };
    // Every argument and node-kind failure returns its own code.
    for (const Case& c : cases) EXPECT_EQ(c.result, c.code);

    int slot = 0;
    void* back = nullptr;
    // The pointer is stored on the channel's item, not on a tree node.
    EXPECT_EQ(SetItemPointer(t.Names, "Crate1.Volt", &slot), 0);
    EXPECT_EQ(GetItemPointer(t.Names, "Crate1.Volt", &back), 0);
    EXPECT_EQ(back, &slot);
    // Found again through the address tree, so both trees point at one shared item for each
    // channel.
    EXPECT_EQ(GetItemPointer(t.Addrs, "0.0.0.5.1.54", &back), 0) << "one item per channel";
    EXPECT_EQ(back, &slot);
    // Crate1 is an inner node, so both set and get refuse it with one code.
    EXPECT_EQ(SetItemPointer(t.Names, "Crate1", &slot), 0xafd01);
    EXPECT_EQ(GetItemPointer(t.Names, "Crate1", &back), 0xafd01);
    // A missing tree is checked before the name is looked up.
    EXPECT_EQ(SetItemPointer(nullptr, "Crate1.Volt", &slot), 0xafc01);
    // A missing out pointer has its own code, even for a valid channel.
    EXPECT_EQ(GetItemPointer(t.Names, "Crate1.Volt", nullptr), 0xafe01);
}

// Each case surrounds one line with a good line before and a late line after. A refusal ends the
// load with its code but keeps the good line. A skipped line, with code 0, lets the load go on to
// the late line.
TEST_F(NamingFile, LoadingStopsAtTheFirstBadLineAndKeepsTheLinesBefore) {
    struct Case {
        const char* line;
        int code;
    };
    // Unit 16 and channel 66 are refused, while channels below 66 load elsewhere in this file. Six
    // name words are too many.
    const Case cases[] = {
        {"B a b c d ! 1 0 0 0 1 54", 0xac801},
        {"B a b c d ! 0 1 0 0 1 54", 0xac701},      // node 1 is refused here
        {"B a b c d ! 0 \"1\" 0 0 1 54", 0xac701},  // numbers without their quotes
        {"B a b c d ! 0 -1 0 0 1 54", 0xac701},
        {"B a b c d ! 0 0 2 0 1 54", 0xac601},
        {"B a b c d ! 0 0 0 16 1 54", 0xac501},
        {"B a b c d ! 0 0 0 0 66 54", 0xac401},
        {"B a b c d e f ! 0 0 0 0 1 54", 0xaeb01},
        {"End 99 99 99 99 99", 0xaeb01},   // the end line needs its "!" too
        {"B a b c d ! -1 0 0 0 1 54", 0},  // another host's line is skipped
        {"B a b c d ! 0 99 1 0 1 54", 0},  // 99 passes the checks and skips the line
    };
    for (const Case& c : cases) {
        // Plain LF endings here. The End line carries only one 99, which is enough to stop the
        // load.
        WriteFile(kChanFile, std::string(kHeader) + "1 Good A B C ! 0 0 0 1 1 54\n" + c.line +
                                 "\nLate X Y Z W ! 0 0 0 1 2 54\nEnd ! 99\n");
        Trees t;
        EXPECT_EQ(t.Loaded, c.code) << c.line;
        EXPECT_EQ(AddrOf(t.Names, "Good.A.B.C"), "0.0.0.1.1.54.") << c.line;
        EXPECT_EQ(GetTreeNode(t.Names, "B"), nullptr) << c.line;
        // X exists only when loading went past the middle line.
        EXPECT_EQ(GetTreeNode(t.Names, "X") != nullptr, c.code == 0) << c.line;
    }

    WriteFile(kChanFile, std::string(kHeader) + "1 Good A B C ! 0 0 0 1 1 54\n");
    Trees noEnd;
    // Running out of lines is a normal end and returns 0.
    EXPECT_EQ(noEnd.Loaded, 0) << "a file without its 99 line ends with the file";
    std::remove(kChanFile);
    Trees none;
    // A missing file gives its own code.
    EXPECT_EQ(none.Loaded, 0xaea01);
    // A missing name tree is reported even though the file is also absent, so arguments are
    // checked before the file is opened.
    EXPECT_EQ(LoadNamingFile(0, nullptr, none.Addrs), 0xae001);
}

// SplitTreeAddress fills five levels and may set bit 15 of the word. A sixth number, or no sixth
// word at all, sets the bit. A non-numeric sixth word leaves the word unchanged.
TEST(SplitTreeTexts, AddressesAndNames) {
    struct AddrCase {
        const char* text;
        int result;
        std::vector<int32_t> levels;
        // The word starts as 0x1234 in every case, so the expected value shows which bits the call
        // changed: 0x9234 is 0x1234 with 0x8000 added.
        uint32_t word;  // from 0x1234
    };
    const AddrCase addrCases[] = {
        {"0.0.1.2.7.54.", 0, {0, 0, 1, 2, 7}, 0x9234},
        {"0.0.1.2.7.Data", 0, {0, 0, 1, 2, 7}, 0x1234},
        {"0.0.1.2.7", 0, {0, 0, 1, 2, 7}, 0x9234},  // no sixth word: bit 15 set
        {"..0..15.1.3.65.Data.", 0, {0, 15, 1, 3, 65}, 0x1234},
        {"0.0.1", 0xaff01, {0, 0, 1, -1, -1}, 0x1234},  // stored as read, up to the gap
        {"", 0xaff01, {-1, -1, -1, -1, -1}, 0x1234},
    };
    for (const AddrCase& c : addrCases) {
        // Levels start at -1, so a level the call never writes stays -1.
        std::vector<int32_t> v(5, -1);
        uint32_t word = 0x1234;
        EXPECT_EQ(SplitTreeAddress(c.text, &v[0], &v[1], &v[2], &v[3], &v[4], &word), c.result)
            << c.text;
        EXPECT_EQ(v, c.levels) << c.text;
        EXPECT_EQ(word, c.word) << c.text;
    }

    struct NameCase {
        const char* text;
        int result;
        std::vector<std::string> words;
    };
    // With fewer than five words, the words fill the last slots and the earlier slots are blanked.
    // Words past the fifth are ignored. A text made only of dots is refused, and no slot is
    // written.
    const NameCase nameCases[] = {
        {"a.b.c.d.e", 0, {"a", "b", "c", "d", "e"}}, {"x", 0, {"", "", "", "", "x"}},
        {"a.b", 0, {"", "", "", "a", "b"}},          {"a.b.c.d.e.f", 0, {"a", "b", "c", "d", "e"}},
        {"..", 0xaff01, {"?", "?", "?", "?", "?"}},
    };
    for (const NameCase& c : nameCases) {
        std::vector<std::string> w(5, "?");
        EXPECT_EQ(SplitTreeName(c.text, &w[0], &w[1], &w[2], &w[3], &w[4]), c.result) << c.text;
        EXPECT_EQ(w, c.words) << c.text;
    }
}

// For each child of the two-word node, ListChildNames follows first children down to a leaf and
// lists that leaf's full name. Air gives Air.Out.In; In2 is never listed.
TEST_F(NamingFile, ChildListingNamesTheFirstLeafOfEachChild) {
    std::string lines = std::string(kHeader) +
                        "1 Crate1 Temp Air Out In ! 0 0 1 2 7 54\n"
                        "2 Crate1 Temp Air Out In2 ! 0 0 1 2 8 54\n"
                        "3 Crate1 Temp Water Out In ! 0 0 1 3 0 54\n"
                        "4 Crate1 Volt A B C ! 0 0 1 3 1 54\n";
    // Seventy children spread over units 0 and 1, with channels i % 66, so every line stays within
    // the channel range the loader accepts.
    for (int i = 0; i < 70; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "M Many Kids c%02d ! 0 0 0 %d %d 54\n", i, i / 66, i % 66);
        lines += line;
    }
    WriteFile(kChanFile, lines + "End ! 99\n");
    const uint32_t flags = SystemFlags;
    const char* text = nullptr;
    int32_t count = -1;
    EXPECT_EQ(ListChildNames(0x8000, 0, "Crate1", "Temp", &text, &count), 0);
    EXPECT_STREQ(text, "Crate1.Temp.Air.Out.In Crate1.Temp.Water.Out.In ");
    EXPECT_EQ(count, 2);
    // The first argument is stored in SystemFlags and stays there after the call.
    EXPECT_EQ(SystemFlags, 0x8000u) << "the option word replaces SystemFlags";

    EXPECT_EQ(ListChildNames(flags, 0, "Many", "Kids", &text, &count), 0);
    EXPECT_EQ(count, 70) << "every child is counted";
    std::string names = text;
    // Each listed name is followed by a space, so 66 spaces mean 66 names, although all 70
    // children are counted.
    EXPECT_EQ(std::count(names.begin(), names.end(), ' '), 66) << "66 names are listed";
    // c00 comes first, and the next name starts right after its space.
    EXPECT_EQ(names.substr(0, 15), "Many.Kids.c00 M");

    EXPECT_EQ(ListChildNames(flags, 0, "Crate1", "Nope", &text, &count), 0xae901);
    std::remove(kChanFile);
    // The file is read again on every call, so removing it now gives the load-failure code.
    EXPECT_EQ(ListChildNames(flags, 0, "Crate1", "Temp", &text, &count), 0xaea01);
    // A failing call still stores its option word.
    EXPECT_EQ(SystemFlags, flags);
}

// A simulated host whose channels are named Crate1.Temp.Air.Out.In,
// ...In2, Crate1.Temp.Water.Out.In (not writable) and Crate1.Volt.X.Y.Z, on
// channels 0-3 of unit 2, brought up to units ready.
class SetGetByNameTest : public NamingFile {
  protected:
    // Channel 2 gets status 0x44 and the other three get 0x54. All four use formula 11 and limit
    // set 1.
    void SetUp() override {
        NamingFile::SetUp();
        ConfigWriter cfg;
        cfg.Host.Simulate = 1;
        cfg.Host.SimDelay = 0;
        cfg.Node({.Node = 0});
        cfg.Unit({.Port = 0, .Unit = 2, .Usts = 0x54});
        const std::vector<std::string> names[] = {{"Crate1", "Temp", "Air", "Out", "In"},
                                                  {"Crate1", "Temp", "Air", "Out", "In2"},
                                                  {"Crate1", "Temp", "Water", "Out", "In"},
                                                  {"Crate1", "Volt", "X", "Y", "Z"}};
        for (int32_t ch = 0; ch < 4; ++ch) {
            cfg.Chan({.Unit = 2,
                      .Chan = ch,
                      .Csts = ch == 2 ? 0x44u : 0x54u,
                      .Formula = 11,
                      .LimitNo = 1,
                      .Name = names[ch]});
        }
        cfg.Limit(1, 0, 50, 100, 150, 200);
        cfg.Write();
        SystStatus = 0;  // closed, so the SystStat below opens what InitHost loads
        // An InitHost request addressed to all 100s loads the configuration just written.
        ASSERT_EQ(Engine(0, 100, 100, 100, 100, 16, 0), 0);
        // The SystStat request on the all-99 address opens the system with data 8.
        ASSERT_EQ(Engine(0, 99, 99, 99, 99, 128, 8), 0);
    }

    // Wraps SetGetByAddress_D, which takes every argument by pointer. The value is returned only
    // when asked for.
    static int32_t Engine(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, int32_t code,
                          int32_t d, float* value = nullptr) {
        float v = 0;
        uint32_t s = 0;
        int32_t e = 0;
        int32_t r = SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &d, &v, &s, &e);
        if (value) *value = v;
        return r;
    }

    // Values and statuses are refilled with -1 and all-ones sentinels at the given size, so any
    // slot the call leaves alone stays visible. count keeps its old value unless the call writes
    // it.
    int32_t ByName(const char* name, int32_t code, int32_t data, size_t room = 8) {
        values.assign(room, -1.0f);
        statuses.assign(room, 0xFFFFFFFF);
        int32_t error = 0;
        return SetGetByName(name, &code, &data, values, statuses, &error, &count);
    }

    std::vector<float> values;
    std::vector<uint32_t> statuses;
    int32_t count = -1;
};

TEST_F(SetGetByNameTest, OneRequestForANamedChannel) {
    // A non-null sentinel, so the check sees GetSystParams write null.
    Tree* tree = reinterpret_cast<Tree*>(1);
    GetSystParams(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &tree, nullptr);
    EXPECT_EQ(tree, nullptr) << "no trees before the first call";

    // ClosUnit and InitUnit reach the unit of the named channel.
    EXPECT_EQ(ByName("Crate1.Volt.X.Y.Z", 80, 0), 0);
    EXPECT_EQ(StateOf(UnitTab[2].Usts), kStateConfigured);
    EXPECT_EQ(values[0], CurrValue);
    EXPECT_EQ(statuses[0], CurrStatus);
    EXPECT_EQ(values[1], -1.0f) << "one value only";
    // A name that ends at a channel sends one request and leaves count untouched.
    EXPECT_EQ(count, -1) << "count is not written for one channel";
    EXPECT_EQ(ByName("Crate1.Temp.Air.Out.In2", 24, 0), 0);
    EXPECT_EQ(StateOf(UnitTab[2].Usts), kStateReady);
    // The trees now exist because SetGetByName loaded them on its first call.
    GetSystParams(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &tree, nullptr);
    EXPECT_NE(tree, nullptr);

    // Code 16 on a channel name: one InitHost request addressed to that channel.
    EXPECT_EQ(ByName("Crate1.Volt.X.Y.Z", 16, 0), 0);
    // CurrAddress holds the address of the last request sent.
    EXPECT_EQ(CurrAddress.Un, 2);
    EXPECT_EQ(CurrAddress.Ch, 3);
    EXPECT_EQ(StateOf(UnitTab[2].Usts), kStateConfigured) << "the host was loaded again";

    // Same code as GetTreeAddr on an inner node. The recorded error address is all 99s, since no
    // channel was reached.
    EXPECT_EQ(ByName("Crate1.Temp", 80, 0), 0xaf101);  // an inner node is no channel
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0xaf101u);
    EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(0xaf101, 0, 99, 99, 99, 99));
    // With no room for even one value, the call is refused before any request.
    EXPECT_EQ(ByName("Crate1.Volt.X.Y.Z", 80, 0, 0), 0xae601) << "no room for the value";
}

TEST_F(SetGetByNameTest, EveryChannelBelowAName) {
    // Code 52 goes to every channel below the name. Air holds two channels, In and In2.
    EXPECT_EQ(ByName("Crate1.Temp.Air", 52, 33), 0) << "SendData to both Air channels";
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ByName("Crate1", -56, 0), 0);  // TakeData for each, limit check on
    ASSERT_EQ(count, 4);
    EXPECT_EQ(values[0], 33.0f);
    EXPECT_EQ(values[1], 33.0f);
    EXPECT_EQ(values[2], 0.0f) << "nothing was sent to the Water channel";
    EXPECT_EQ(values[4], -1.0f);
    // Channels are visited in name order, so Crate1.Volt, which is channel 3, comes last.
    EXPECT_EQ(CurrAddress.Ch, 3) << "the last channel in name order";
    // Each status slot must equal what a direct request by address returns for channel 0 to 3.
    // This shows slot i is channel i in name order.
    EXPECT_EQ(ByName("Crate1", 44, 0), 0);
    for (int32_t ch = 0; ch < 4; ++ch) {
        uint32_t status = 0;
        int32_t h = 0, n = 0, p = 0, u = 2, c = ch, code = 44, d = 0, e = 0;
        float v = 0;
        SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &d, &v, &status, &e);
        EXPECT_EQ(statuses[ch], status) << ch;
    }

    // ReadAll per channel, read from each dump: the physical value, or with
    // the limit check its limit byte.
    EXPECT_EQ(ByName("Crate1.Temp.Air", 144, 0), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[0], 33.0f);
    EXPECT_EQ(ByName("Crate1.Temp.Air", -144, 0), 0);
    EXPECT_EQ(LimitCheckFlag, 1);
    // With the limit check on, the value returned is the limit byte, which falls in 0 to 255 and
    // is no longer 33.
    EXPECT_NE(values[0], 33.0f);
    EXPECT_GE(values[0], 0.0f);
    EXPECT_LE(values[0], 255.0f);

    EXPECT_EQ(ByName("Crate1.Temp.Air.Out.In", 60, 0), 0) << "a channel has no channel below it";
    EXPECT_EQ(ByName("Crate1.Temp.Air.Out.In", 52, 0), 0);
    // For a name that is itself a channel, code 52 reports a count of 0.
    EXPECT_EQ(count, 0);

    count = -1;
    // Room is checked against the number of channels before any request is sent.
    EXPECT_EQ(ByName("Crate1", 60, 0, 3), 0xae601) << "four channels, room for three";
    EXPECT_EQ(count, -1);
    EXPECT_EQ(values[0], -1.0f) << "nothing is asked";
    // An unknown first word gives the missing-child code.
    EXPECT_EQ(ByName("Crate2", 60, 0), 0xae201);
}

TEST_F(SetGetByNameTest, TheFirstFailingRequestEndsTheRun) {
    // WritData to the Water channel, which is not writable: the run stops there.
    int32_t r = ByName("Crate1.Temp", 48, 5);
    // The failing request repeated by address for unit 2, channel 2, to get the code it returns.
    // Channels 0 and 1 come before it in name order and succeed.
    int32_t refused = Engine(0, 0, 0, 2, 2, 48, 5);
    EXPECT_NE(r, 0);
    EXPECT_EQ(r, refused);
    EXPECT_EQ(values[0], 0.0f) << "a write returns no value";
    EXPECT_EQ(values[2], -1.0f);
    EXPECT_EQ(statuses[2], 0xFFFFFFFFu);
    // The recorded address is that of the refused channel, with host 0, node 0 and port 0.
    EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(static_cast<uint32_t>(r), 0, 0, 0, 2, 2));
}

TEST_F(SetGetByNameTest, AFailedFirstLoadIsTriedAgain) {
    // The file text is kept so it can be written back after the failed load.
    const std::string text = ReadFile(kChanFile);
    std::remove(kChanFile);
    EXPECT_EQ(ByName("Crate1.Volt.X.Y.Z", 60, 0), 0xaea01);
    // A load failure is recorded with the all-99 address.
    EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(0xaea01, 0, 99, 99, 99, 99));
    WriteFile(kChanFile, text);
    // The earlier failure left no trees behind, so this call loads the file again.
    EXPECT_EQ(ByName("Crate1.Volt.X.Y.Z", 60, 0), 0);
    std::remove(kChanFile);
    EXPECT_EQ(ByName("Crate1.Volt.X.Y.Z", 60, 0), 0) << "the trees are loaded once";
}

}  // namespace
}  // namespace tavrin::test
