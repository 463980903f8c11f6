/*
 * Checks the bridge's naming exports against a small channel file. GetAddressByName_C turns a
 * dotted five-part name into five address values, a 22-code address text and a 0.
 * GetNameByAddress_C reads the digit places of such a text back into the five values, the name's
 * length and its codes. ListAddressesByBroadName_C counts the rows a pattern matches, and
 * GetAddressFromList_C returns them by index. Each export is called through BridgeHost, with a
 * text passed as its count and then one code per character.
 */
#include <string>
#include <vector>

#include "tests/bridge/bridge_host.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {
namespace {

// Five values, the codes of an address text, and a 0.
std::vector<int32_t> Address(std::vector<int32_t> values, const std::vector<int32_t>& codes) {
    values.insert(values.end(), codes.begin(), codes.end());
    // The closing 0 ends the answer, so each GetAddressByName_C answer here is 5 + 22 + 1 = 28
    // integers long for the 22-code texts used.
    values.push_back(0);
    return values;
}
std::vector<int32_t> CodesOf(const std::string& text) {
    return std::vector<int32_t>(text.begin(), text.end());
}

// Five values, the text's length and its codes.
std::vector<int32_t> Named(std::vector<int32_t> values, const std::string& text) {
    // Unlike Address, the text's length comes before its codes and no 0 follows.
    values.push_back(static_cast<int32_t>(text.size()));
    for (char c : text) values.push_back(c);
    return values;
}

class BridgeNamingTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Each row gives a label, five name parts and, after the !, the host, node, port, unit and
        // channel that name maps to; label 8's row gives Box.Volt.A.B.C the address 0,1,0,3,65.
        WriteFileCrLf("Cnf_Chan.txt",
                      "Label Names ! Host Node Port Unit Chan Csts\n"
                      "5 Crate1 Temp Air Out In ! 0 0 1 2 7 54\n"
                      "6 Crate1 Temp Air Out In2 ! 0 0 1 2 8 54\n"
                      "7 Crate7 Temp Water Out In ! 0 0 1 13 0 54\n"
                      "8 Box Volt A B C ! 0 1 0 3 65 54\n"
                      "End ! 99 99 99 99 99\n");
    }

    std::vector<int32_t> Call(const char* name, const DynVar& in) {
        DynVar out;
        // Every call made through this helper must return 1; a layout the export refuses returns
        // -1 and is checked by ExpectRefused instead.
        EXPECT_EQ(host.Call(name, in, out), 1) << name;
        return Ints(out);
    }
    std::vector<int32_t> ByName(const std::string& name) {
        DynVar in;
        AddText(in, name);
        return Call("GetAddressByName_C", in);
    }
    std::vector<int32_t> NameOf(const std::vector<int32_t>& addressText) {
        DynVar in;
        // The address text goes as its count and then its codes one by one, so it may hold codes a
        // real text would not, as the unset address does.
        AddInts(in, {static_cast<int32_t>(addressText.size())});
        for (int32_t c : addressText) AddInts(in, {c});
        return Call("GetNameByAddress_C", in);
    }
    std::vector<int32_t> FromList(int32_t index) {
        DynVar in;
        AddInts(in, {index});
        return Call("GetAddressFromList_C", in);
    }
    int32_t List(const std::string& pattern) {
        DynVar in;
        AddText(in, pattern);
        std::vector<int32_t> out = Call("ListAddressesByBroadName_C", in);
        // The list export answers with one integer, the number of rows matched; -1 stands for a
        // missing answer, so a check on the result fails too.
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? -1 : out[0];
    }

    BridgeHost host;
};

TEST_F(BridgeNamingTest, NamesAndAddressTextsGoBothWays) {
    const std::vector<int32_t> crate1 = Address({0, 0, 1, 2, 7}, CodesOf("h0_n0_p1_Unit02.Chan07"));
    EXPECT_EQ(ByName("Crate1.Temp.Air.Out.In"), crate1);
    EXPECT_EQ(ByName("Crate7.Temp.Water.Out.In"),
              Address({0, 0, 1, 13, 0}, CodesOf("h0_n0_p1_Unit13.Chan00")));
    // A name missing from the file still gets an answer: host, node and port 0, with unit and
    // channel 99.
    EXPECT_EQ(ByName("Crate9.Temp.Air.Out.In"),
              Address({0, 0, 0, 99, 99}, CodesOf("h0_n0_p0_Unit99.Chan99")));

    // The address text the script got back names the channel again.
    const std::vector<int32_t> text(crate1.begin() + 5, crate1.begin() + 27);
    // Codes 5 to 26 of crate1 are its 22-code text without the five values and the closing 0;
    // given back, that text yields the name it came from.
    EXPECT_EQ(NameOf(text), Named({0, 0, 1, 2, 7}, "Crate1.Temp.Air.Out.In"));
    EXPECT_EQ(NameOf(CodesOf("h0_n1_p0_Unit03.Chan65")), Named({0, 1, 0, 3, 65}, "Box.Volt.A.B.C"));
    // Only the digit places are read, and without a test.
    EXPECT_EQ(NameOf(CodesOf("x0yn1zz0_Unit03_Chan65")), Named({0, 1, 0, 3, 65}, "Box.Volt.A.B.C"));
    // Unit 2 has no row for channel 60, so the five values read from the text come back with the
    // name ERROR.
    EXPECT_EQ(NameOf(CodesOf("h0_n0_p1_Unit02.Chan60")), Named({0, 0, 1, 2, 60}, "ERROR"));
    // Places behind a short text read as the code 0.
    EXPECT_EQ(NameOf(CodesOf("h0_n0")), Named({0, 0, -48, -528, -528}, "ERROR"));
}

TEST_F(BridgeNamingTest, ABroadNameIsListedAndReadBack) {
    // The pattern matches the rows of labels 5 and 7 but not label 6, whose last part is In2; the
    // list keeps file order, so index 0 is Crate1 and index 1 is Crate7.
    EXPECT_EQ(List("Crate100.Temp.All3.Out.In"), 2);
    EXPECT_EQ(FromList(0), Address({0, 0, 1, 2, 7}, CodesOf("h0_n0_p1_Unit02.Chan07")));
    EXPECT_EQ(FromList(1), Address({0, 0, 1, 13, 0}, CodesOf("h0_n0_p1_Unit13.Chan00")));
    // Outside the list the five values stay 99; a one-digit place of 99 is the code 147.
    const std::vector<int32_t> unset = {'h', 147, '_', 'n', 147, '_', 'p', 147, '_', 'U', 'n',
                                        'i', 't', '9', '9', '.', 'C', 'h', 'a', 'n', '9', '9'};
    // Indices 2 and -1 both lie outside the two-row list.
    EXPECT_EQ(FromList(2), Address({99, 99, 99, 99, 99}, unset));
    EXPECT_EQ(FromList(-1), Address({99, 99, 99, 99, 99}, unset));
    // This pattern matches all four rows, and label 8's Box row comes last, at index 3.
    EXPECT_EQ(List("All5.All4.All3.All2.All1"), 4);
    EXPECT_EQ(FromList(3), Address({0, 1, 0, 3, 65}, CodesOf("h0_n1_p0_Unit03.Chan65")));

    // Without the channel file every lookup fails: the engine's 99s, an empty list.
    std::remove("Cnf_Chan.txt");
    // With the file gone, a known name gets the all-99 answer, not the 0,0,0,99,99 that an unknown
    // name gets while the file is there.
    EXPECT_EQ(ByName("Crate1.Temp.Air.Out.In"), Address({99, 99, 99, 99, 99}, unset));
    EXPECT_EQ(List("All5.All4.All3.All2.All1"), 0);
    EXPECT_EQ(FromList(0), Address({99, 99, 99, 99, 99}, unset));
    // The digit places are still read from the text; only the name lookup fails.
    EXPECT_EQ(NameOf(CodesOf("h0_n0_p1_Unit02.Chan07")), Named({0, 0, 1, 2, 7}, "ERROR"));
}

TEST_F(BridgeNamingTest, BadLayoutsAreRefusedWithNothingAppendedAndNoEngineCall) {
    // Building a four-row list first lets the check after the loop show that no refused call
    // changed it.
    ASSERT_EQ(List("All5.All4.All3.All2.All1"), 4);
    std::vector<int32_t> longAddress = {64};
    longAddress.resize(65, '0');  // 64 characters: the address text holds 63
    std::vector<int32_t> longName = {124};
    longName.resize(125, 'a');
    // The name cases cover no count, a count of 3 with only two codes, a float where the second
    // code belongs, and a 124-code name; the list cases include a negative count.
    const RefusedLayout cases[] = {
        {"GetAddressByName_C", {}, false},
        {"GetAddressByName_C", {3, 'a', 'b'}, false},
        {"GetAddressByName_C", {2, 'a'}, true},
        {"GetAddressByName_C", longName, false},
        {"GetNameByAddress_C", {}, true},
        {"GetNameByAddress_C", longAddress, false},
        {"ListAddressesByBroadName_C", {5, 'A', 'l', 'l', '5'}, false},
        {"ListAddressesByBroadName_C", {}, true},
        {"ListAddressesByBroadName_C", {-2}, false},
        {"GetAddressFromList_C", {}, false},
        {"GetAddressFromList_C", {}, true},
    };
    for (const RefusedLayout& c : cases) ExpectRefused(host, c);
    // The list was not made again.
    EXPECT_EQ(FromList(3), Address({0, 1, 0, 3, 65}, CodesOf("h0_n1_p0_Unit03.Chan65")));
}

}  // namespace
}  // namespace tavrin::test
