#include <cstring>
#include <string>
#include <vector>

#include "tests/bridge/sim_system.h"

namespace tavrin::test {
namespace {

using EngineText = int32_t (*)(uint32_t, int32_t, int32_t, char*);

// What a text reads as in the script: each byte a signed 8-bit value.
std::vector<int32_t> Codes(const std::string& text) {
    std::vector<int32_t> v;
    for (char c : text) v.push_back(static_cast<int8_t>(c));
    return v;
}

// 120 codes: the text, then zeros.
std::vector<int32_t> Fixed(const std::string& text) {
    std::vector<int32_t> v = Codes(text);
    v.resize(120, 0);
    return v;
}

std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class BridgeTextTest : public BridgeSimTest {
  protected:
    // The engine's own text for a text export, read through the bridge's engine.
    std::string EngineTextOf(const char* name, uint32_t a, int32_t b, int32_t mode) {
        auto f = reinterpret_cast<EngineText>(host.Symbol(name));
        char text[124] = {};
        if (f != nullptr) f(a, b, mode, text);
        return text;
    }

    std::vector<int32_t> Call(const char* name, const DynVar& in, int result = 1) {
        DynVar out;
        EXPECT_EQ(host.Call(name, in, out), result) << name;
        return Ints(out);
    }
};

TEST_F(BridgeTextTest, ErrorAndEventTextsAreAlways120Codes) {
    const int32_t code = Engine(0, 0, 1, 7, 0, 24);  // no unit 7 on port 1
    ASSERT_NE(code, 0);
    for (int32_t mode : {1, 2}) {
        DynVar in;
        AddInts(in, {code, 3, mode});
        const std::string text = EngineTextOf("GetErrorStrings_D", code, 3, mode);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(Call("GetErrorStrings_C", in), Fixed(text)) << mode;
    }
    DynVar other;
    AddInts(other, {code, 3, 5});
    EXPECT_EQ(Call("GetErrorStrings_C", other), Fixed("")) << "a mode other than 1 and 2";

    for (int32_t mode : {1, 2, 0}) {
        DynVar in;
        AddInts(in, {4, 17, mode});
        EXPECT_EQ(Call("GetEventStrings_C", in),
                  Fixed(EngineTextOf("GetEventStrings_D", 4, 17, mode)))
            << mode;
    }
}

TEST_F(BridgeTextTest, StringsGoToAndComeFromTheDevice) {
    // Quotes are kept in what the script gets back; byte 0xB0 arrives as -80.
    DynVar send;
    AddInts(send, {0, 0, 0, 2});
    AddText(send, "\"AB\"\xB0");
    EXPECT_EQ(Call("SendDCSstring_C", send), Concat({0, 0, 0, 2, 0, 5}, Codes("\"AB\"\xB0")));
    DynVar take;
    AddInts(take, {0, 0, 0, 2});
    EXPECT_EQ(Call("TakeDCSstring_C", take), Concat({0, 0, 0, 2, 0, 3}, {65, 66, -80}));

    DynVar empty;
    AddInts(empty, {0, 0, 0, 2, 0});
    EXPECT_EQ(Call("SendDCSstring_C", empty), (std::vector<int32_t>{0, 0, 0, 2, 0, 0}));

    // A unit off the system: the error text takes the string's place.
    DynVar refused;
    AddInts(refused, {0, 0, 1, 9});
    AddText(refused, "xyz");
    std::vector<int32_t> out = Call("SendDCSstring_C", refused);
    ASSERT_GT(out.size(), 6u);
    std::string text(out.begin() + 6, out.end());
    EXPECT_EQ(out[5], static_cast<int32_t>(text.size()));
    EXPECT_EQ(text.rfind(" SENDING STRING ERROR: ", 0), 0u) << text;
    DynVar takeRefused;
    AddInts(takeRefused, {0, 0, 1, 9});
    out = Call("TakeDCSstring_C", takeRefused);
    ASSERT_GT(out.size(), 6u);
    EXPECT_EQ(std::string(out.begin() + 6, out.end()).rfind(" TAKING  STRING ERROR: ", 0), 0u);
}

TEST_F(BridgeTextTest, AControlScriptRunsLineByLine) {
    DynVar send;
    AddInts(send, {0, 0, 0, 2});
    AddText(send, "Hello");
    Call("SendDCSstring_C", send);
    WriteFile("Scri_Br.txt",
              "Label Command Hs Nd Pr Un Ch Keyword Data\n"
              "1 Request 0 0 0 2 0 ReadData 0\n"
              "2 Request 0 0 0 2 0 TakeStri 0\n"
              "3 WaitMsec 0\n"
              "4 None 99\n");
    // Only a TakeStri line hands out a text: the string the device gave last.
    const std::vector<std::vector<int32_t>> lines = {Fixed(""), Fixed("Hello"), Fixed(""),
                                                     Fixed(""), Fixed("")};
    for (size_t i = 0; i < lines.size(); ++i) {
        DynVar in;
        AddInts(in, {12345});  // read, not used
        AddText(in, "Scri_Br.txt");
        EXPECT_EQ(Call("MakeNextControl_C", in), lines[i]) << "line " << i + 1;
    }
}

TEST_F(BridgeTextTest, BadLayoutsAreRefusedWithNothingAppendedAndNoEngineCall) {
    DynVar first;
    AddInts(first, {0, 0, 0, 2});
    AddText(first, "First");
    Call("SendDCSstring_C", first);
    WriteFile("Scri_Br.txt",
              "Label Command Hs Nd Pr Un Ch Keyword Data\n"
              "1 Request 0 0 0 2 0 TakeStri 0\n"
              "2 Request 0 0 0 2 0 ReadData 0\n");
    const std::string path = "Scri_Br.txt";
    std::vector<int32_t> script = {0, static_cast<int32_t>(path.size())};
    for (char c : path) script.push_back(c);
    std::vector<int32_t> tooLong = {0, 0, 0, 2, 124};
    tooLong.resize(tooLong.size() + 124, 'x');
    const RefusedLayout cases[] = {
        {"GetErrorStrings_C", {1, 2}, false},
        {"GetErrorStrings_C", {1, 2}, true},
        {"GetEventStrings_C", {1}, false},
        {"TakeDCSstring_C", {0, 0, 0}, true},
        {"SendDCSstring_C", {0, 0, 0, 2}, false},
        {"SendDCSstring_C", {0, 0, 0, 2, 3, 'a', 'b'}, false},  // two codes of three
        {"SendDCSstring_C", {0, 0, 0, 2, 2, 'a'}, true},
        {"SendDCSstring_C", {0, 0, 0, 2, -1}, false},
        {"SendDCSstring_C", tooLong, false},  // 124 characters: no room for the zero
        {"MakeNextControl_C", {0}, false},
        {"MakeNextControl_C", std::vector<int32_t>(script.begin(), script.end() - 1), false},
        {"MakeNextControl_C", std::vector<int32_t>(script.begin(), script.end() - 1), true},
    };
    for (const RefusedLayout& c : cases) ExpectRefused(host, c);
    // No string was sent and no script line was run: the script starts at its
    // first line, which hands out the string sent before.
    DynVar in;
    for (int32_t v : script) AddInts(in, {v});
    EXPECT_EQ(Call("MakeNextControl_C", in), Fixed("First"));
}

}  // namespace
}  // namespace tavrin::test
