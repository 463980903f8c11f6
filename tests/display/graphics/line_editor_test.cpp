// The line editor when key events do not come strictly one at a time: keys
// that overlap, keys typed ahead of the echo, input left over from a button
// bar. Each key pressed is entered once, in the order the keys went down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/graphics/buttons.h"
#include "tests/display/graphics/graphics_fixture.h"

namespace tavrin::test {
namespace {

using gdi::Message;
using gdi::MessageKind;
using Input = std::vector<Message>;
constexpr int32_t kShift = 16;
// The code of a key without a virtual-key code ('<' of a 102-key keyboard).
constexpr int32_t kLess = 0x100003C;

Message Down(int32_t key) {
    return {1, MessageKind::KeyDown, key, 0, 0};
}
Message Up(int32_t key) {
    return {1, MessageKind::KeyUp, key, 0, 0};
}
// A key-down of a key that is down already, marked so by the back end.
Message AutoRepeat(int32_t key) {
    return {1, MessageKind::KeyDown, key, 0, 0, true};
}
Message Move() {
    return {1, MessageKind::MouseMove, 0, 40, 40};
}
// Ends a wait for more keys than were typed, should the editor start one.
const Message kClose{1, MessageKind::Close};
Input Downs(const std::string& keys) {
    Input out;
    for (char k : keys) out.push_back(Down(k));
    return out;
}
Input Ups(const std::string& keys) {
    Input out;
    for (char k : keys) out.push_back(Up(k));
    return out;
}
// Each key down and up, in turn.
Input Strokes(const std::string& keys) {
    Input out;
    for (char k : keys) {
        out.push_back(Down(k));
        out.push_back(Up(k));
    }
    return out;
}
Input operator+(Input a, const Input& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LineEditorTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        OpenWindow();
        ASSERT_EQ(Handle(), 1u);  // the messages above are for window 1
    }

    // A fresh toolkit with window 1 open.
    static void Restart() {
        ResetGraphicsState();
        gdi::UseRecordingBackend();
        OpenWindow();
    }

    // The line as the last echo left it.
    static std::string LastEcho() {
        std::string last;
        for (const std::string& c : Calls()) {
            const size_t q = c.find('"');
            if (c.rfind("text ", 0) == 0 && q != std::string::npos)
                last = c.substr(q + 1, c.size() - q - 2);
        }
        return last;
    }

    // Runs the editor and checks its line, its result and its last echo.
    static void ExpectLine(const std::string& want, const std::string& name) {
        char out[kGrphInputMaxChars + 1] = {};
        EXPECT_EQ(GrphInputLine(10, 20, 0, out), static_cast<int32_t>(want.size())) << name;
        EXPECT_EQ(std::string(out), want) << name;
        EXPECT_EQ(LastEcho(), want) << name;
        EXPECT_EQ(GrphInput.lastChar, 27) << name;
    }
};

TEST_F(LineEditorTest, EachKeyIsEnteredOnceInOrderHoweverTheEventsArrive) {
    const Input enter = Strokes("\r");
    const Input overlap = Input{Down('A'), Down('B'), Up('A'), Up('B')} + enter;
    struct Case {
        const char* Name;
        Input Queued;                     // all in the queue before the editor starts
        std::vector<Input> DuringPaints;  // batch k arrives while the k-th paint runs
        Input Fed;                        // one message each time the queue is empty
        std::string Want;
    } cases[] = {
        {"overlapping keys", {}, {}, overlap, "ab"},
        {"overlapping keys released in the other order",
         {},
         {},
         Input{Down('A'), Down('B'), Up('B'), Up('A')} + enter,
         "ab"},
        {"overlapping keys queued at once", overlap, {}, {}, "ab"},
        {"keys typed while the echo paints", {}, {Strokes("BC")}, Strokes("AD") + enter, "abcd"},
        {"Backspace and a key typed while the echo paints",
         {},
         {{}, Strokes("\bC")},
         Strokes("AB") + enter,
         "ac"},
        {"keys typed ahead, then more typed", Strokes("ABC"), {}, Strokes("D") + enter, "abcd"},
        {"the whole line typed ahead", Strokes("ABCD") + enter, {}, {}, "abcd"},
        {"Backspaces typed ahead", Strokes("AB\b\bC") + enter, {}, {}, "c"},
        {"a held key repeats",
         {},
         {},
         Input{Down('A'), AutoRepeat('A'), AutoRepeat('A'), Up('A')} + enter,
         "a"},
        {"a held key of a code beyond 255 repeats",
         {},
         {},
         Input{Down(kLess), AutoRepeat(kLess), AutoRepeat(kLess), Up(kLess)} + enter,
         "<"},
        {"17 keys down, the first repeating, all released",
         {},
         {},
         Downs("ABCDEFGHIJKLMNOPQ") + Input{AutoRepeat('A')} + Ups("ABCDEFGHIJKLMNOPQ") + enter,
         "abcdefghijklmnopq"},
        {"Shift released before its key",
         {},
         {},
         Input{Down(kShift), Down('A'), Up(kShift), Up('A')} + enter,
         "A"},
        {"Shift latches one key, typed ahead",
         Input{Down(kShift), Down('1'), Up('1'), Up(kShift)} + Strokes("1") + enter,
         {},
         {},
         "!1"},
        {"Escape is a character like any other", {}, {}, Strokes("\x1b") + enter, "\x1b"},
        {"80 characters end a line typed ahead",
         Strokes(std::string(85, 'X')) + enter,
         {},
         {},
         std::string(80, 'x')},
    };
    for (const Case& c : cases) {
        Restart();
        gdi::QueueInputs(c.Queued);
        gdi::QueueInputDuringPaints(c.DuringPaints);
        gdi::FeedInputWhenIdle(c.Fed + Input{kClose});
        ExpectLine(c.Want, c.Name);
    }
}

TEST_F(LineEditorTest, KeysTypedAheadAreEchoedOneByOne) {
    gdi::QueueInputs(Strokes("AB\bC\r"));
    ExpectLine("ac", "typed ahead");
    std::vector<std::string> echo;
    for (const std::string& c : Calls())
        if (c.rfind("text ", 0) == 0 || c.rfind("rect ", 0) == 0) echo.push_back(c);
    // As when typed slowly: the erase covers the old line before it is redrawn.
    EXPECT_EQ(echo, (std::vector<std::string>{"text 30 378 \"a\"", "text 30 378 \"ab\"",
                                              "rect 30 395 46 378", "text 30 378 \"a\"",
                                              "text 30 378 \"ac\""}));
}

TEST_F(LineEditorTest, KeysTypedBeyondTheLineStartTheNextOne) {
    gdi::QueueInputs(Strokes("AB\rCD\r"));
    ExpectLine("ab", "first");
    gdi::FeedInputWhenIdle({kClose});
    gdi::ClearRecordedCalls();
    ExpectLine("cd", "second");
}

// A key that went down after the Enter that ended a line starts the next line,
// whenever it comes up, unless a pump between the lines takes its release.
TEST_F(LineEditorTest, AKeyDownAfterTheEnterStartsTheNextLine) {
    const Input bStillDown = Strokes("A") + Input{Down('\r'), Down('B'), Up('\r')};
    struct Case {
        const char* Name;
        Input First;    // fed to the first line
        Input Between;  // taken by a primitive drawn between the lines
        Input Second;   // fed to the second line
        std::string WantFirst, WantSecond;
    } cases[] = {
        {"released in the next line", bStillDown, {}, Input{Up('B')} + Strokes("C\r"), "a", "bc"},
        {"repeating into the next line",
         bStillDown,
         {},
         Input{AutoRepeat('B'), AutoRepeat('B'), Up('B')} + Strokes("C\r"),
         "a",
         "bc"},
        {"released between the lines, then typed again", bStillDown, Input{Up('B')}, Strokes("B\r"),
         "a", "b"},
        {"rollover across both Enters",
         Input{Down('L'), Down('S'), Up('L'), Down('\r'), Up('S'), Down('C'), Up('\r')},
         {},
         Input{Down('D'), Up('C'), Down('\r'), Up('D'), Up('\r')},
         "ls",
         "cd"},
        {"typed whole before Enter came up",
         Input{Down('\r'), Down('B'), Up('B'), Up('\r')},
         {},
         Strokes("C\r"),
         "",
         "bc"},
    };
    for (const Case& c : cases) {
        Restart();
        gdi::FeedInputWhenIdle(c.First);
        ExpectLine(c.WantFirst, std::string(c.Name) + ", first line");
        gdi::QueueInputs(c.Between);
        GrphLine(0, 0, 5, 5);
        gdi::FeedInputWhenIdle(c.Second + Input{kClose});
        gdi::ClearRecordedCalls();
        ExpectLine(c.WantSecond, std::string(c.Name) + ", second line");
    }
}

TEST_F(LineEditorTest, AButtonBarsHotkeyIsNotEnteredAfterwards) {
    const char* labels[] = {"@one", "t@wo", "three"};
    struct Case {
        const char* Name;
        Input ToTheBar;  // fed to the bar's wait, which returns on the hotkey
        Input Then;      // fed to the editor
    } cases[] = {
        {"hotkey typed", Strokes("O"), Input{Move()} + Strokes("B\r")},
        {"hotkey released in the editor", Input{Down('O'), Move()},
         Input{Up('O')} + Strokes("B\r")},
        {"hotkey held into the editor", Input{Down('O'), Move()},
         Input{AutoRepeat('O'), AutoRepeat('O'), Up('O')} + Strokes("B\r")},
    };
    for (const Case& c : cases) {
        Restart();
        ButtonBarRec bar{BoxStyle, 10, 50, 0, 0, labels, 0x2a};
        gdi::FeedInputWhenIdle(c.ToTheBar);
        EXPECT_EQ(
            WaitButtonBars(&bar, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0x101)
            << c.Name;
        gdi::FeedInputWhenIdle(c.Then + Input{kClose});
        ExpectLine("b", c.Name);
    }
}

}  // namespace
}  // namespace tavrin::test
