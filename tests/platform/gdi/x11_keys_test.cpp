// Keys as the keyboard has them, on an Xvfb of the test's own (focus, layout
// group, Num Lock and auto-repeat are the whole server's), with real key
// events through XTEST read by the toolkit's line editor: fast typing loses
// no key, a key that came up in another state than it went down, or
// somewhere else, does not stay held, and a key held while the keyboard
// leaves the window and comes back is entered once.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "display/graphics/graphics.h"
#include "platform/gdi/gdi.h"
#include "tests/support/scoped_env.h"
#include "tests/support/x_display.h"

namespace tavrin::test {
namespace {

namespace gdi = platform::gdi;
using KeyMove = XProbe::KeyMove;

constexpr int32_t K = KeepValue;
// Window 1's client area: 250 x 160 at the screen's top left corner.
constexpr int kInsideX = 100, kInsideY = 80;

class X11KeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGraphicsState();
        ASSERT_FALSE(server_.Name().empty()) << "Xvfb did not start";
        ASSERT_TRUE(probe_.Open());
        probe_.MovePointer(kInsideX, kInsideY);
    }
    void TearDown() override { ResetGraphicsState(); }

    // Window 1 on the test's server; the toolkit connects to it afresh (after
    // any change of the keyboard map) and to DISPLAY's again after a reset.
    void OpenWindow() {
        {
            const ScopedEnv display("DISPLAY", server_.Name().c_str());
            gdi::UseX11Backend();
            GrphInitWindows(nullptr, nullptr, 1);
            ASSERT_EQ(GrphOpenWin(1, 0, 0, 200, 100), 0);
        }
        gdi::SyncDisplay();
    }

    // The lines the editor reads, one after the other.
    static std::vector<std::string> ReadLines(int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            char out[kGrphInputMaxChars + 1] = {};
            GrphInputLine(K, K, 0, out);
            lines.emplace_back(out);
        }
        return lines;
    }

    PrivateXServer server_;
    XProbe probe_{server_.Name()};
};

KeyMove Down(unsigned long keysym) {
    return {keysym, true};
}
KeyMove Up(unsigned long keysym) {
    return {keysym, false};
}

// A fast typist presses the next key before releasing the last, also across
// the Enter that ends a line: every key is entered once, in its line.
TEST_F(X11KeysTest, KeysTypedWithRolloverAreEnteredInTheLineTheyBelongTo) {
    struct Case {
        const char* Name;
        std::vector<KeyMove> Keys;  // 40 ms apart
        std::vector<std::string> Want;
    } cases[] = {
        {"a, Enter, b",
         {Down(XK_a), Down(XK_Return), Up(XK_a), Down(XK_b), Up(XK_Return), Up(XK_b),
          Down(XK_Return), Up(XK_Return)},
         {"a", "b"}},
        {"ls, Enter, cd, Enter",
         {Down(XK_l), Down(XK_s), Up(XK_l), Down(XK_Return), Up(XK_s), Down(XK_c), Up(XK_Return),
          Down(XK_d), Up(XK_c), Up(XK_d), Down(XK_Return), Up(XK_Return)},
         {"ls", "cd"}},
    };
    OpenWindow();
    for (const Case& c : cases) {
        probe_.KeysApart(c.Keys, 40);
        EXPECT_EQ(ReadLines(2), c.Want) << c.Name;
    }
}

// A key that goes down in one state and comes up in another (the focus
// elsewhere, another layout, Num Lock toggled) is entered once, and its next
// press is a new key, not an auto-repeat of one still held.
TEST_F(X11KeysTest, AKeyComesUpAsItWentDownWhateverChangedMeanwhile) {
    // A key of the test's own: y in the first layout, z in the second.
    const unsigned yz = probe_.MapSpareKeycode({XK_y, XK_Y, XK_z, XK_Z});
    ASSERT_NE(yz, 0u);
    OpenWindow();
    const unsigned long other = probe_.MakeWindow(260, 180, 40, 40);
    ASSERT_NE(other, 0u);
    const unsigned keyC = probe_.Keycode(XK_c), keypad7 = probe_.Keycode(XK_KP_Home);
    struct Case {
        const char* Name;
        unsigned Keycode;
        void (*Change)(XProbe&, unsigned long other);
        void (*Restore)(XProbe&, unsigned long other);
        std::string Want;  // the key's character
    } cases[] = {
        {"focus moved to another window", keyC, [](XProbe& p, unsigned long o) { p.Focus(o); },
         [](XProbe& p, unsigned long) { p.Focus(0); }, "c"},
        {"pointer moved out under the pointer-root focus", keyC,
         [](XProbe& p, unsigned long) { p.MovePointer(300, 230); },
         [](XProbe& p, unsigned long) { p.MovePointer(kInsideX, kInsideY); }, "c"},
        {"second layout locked", yz, [](XProbe& p, unsigned long) { p.LockGroup(1); },
         [](XProbe& p, unsigned long) { p.LockGroup(0); }, "y"},
        // Num Lock on (below): the keypad's 7 is 7, and Home once it is off.
        {"Num Lock toggled", keypad7, [](XProbe& p, unsigned long) { p.LockNumLock(false); },
         [](XProbe& p, unsigned long) { p.LockNumLock(true); }, "7"},
    };
    probe_.LockNumLock(true);
    for (const Case& c : cases) {
        probe_.KeyByCode(c.Keycode, true);
        c.Change(probe_, other);
        probe_.KeyByCode(c.Keycode, false);
        c.Restore(probe_, other);
        probe_.Tap(XK_Return);
        probe_.TapKeycode(c.Keycode);
        probe_.Tap(XK_Return);
        EXPECT_EQ(ReadLines(2), (std::vector<std::string>{c.Want, c.Want})) << c.Name;
    }
}

// A key held while the window loses the keyboard and gets it back (the
// focus elsewhere, the pointer out under a pointer-root focus, another
// client's keyboard grab, a window mapped under the pointer) is one
// keystroke: it is entered when the keyboard leaves, and its auto-repeats
// once the keyboard is back, and its release, enter nothing. So is a key that
// was down before the window had the keyboard: it enters nothing at all. A
// key released in a window of another client inside ours, which had the
// focus, is entered when the focus is back.
TEST_F(X11KeysTest, AKeyHeldWhileTheKeyboardLeavesAndComesBackIsOneKeystroke) {
    // Repeats soon and often, so that every hold below repeats the key.
    probe_.SetAutoRepeat(50, 20);
    OpenWindow();
    const unsigned long window = gdi::NativeWindowId(GrphWinSlot[1].window);
    const unsigned long other = probe_.MakeWindow(260, 180, 40, 40);
    ASSERT_NE(other, 0u);
    unsigned long child = 0;

    using Step = std::function<void()>;
    const Step hold = [] { std::this_thread::sleep_for(std::chrono::milliseconds(120)); };
    auto down = [this](unsigned long sym) -> Step {
        return [this, sym] { probe_.Key(sym, true); };
    };
    auto up = [this](unsigned long sym) -> Step { return [this, sym] { probe_.Key(sym, false); }; };
    // Letters, '\r' for Enter, '\b' for BackSpace, each pressed and released.
    auto type = [this](std::string keys) -> Step {
        return [this, keys] {
            for (char k : keys)
                probe_.Tap(k == '\r'   ? XK_Return
                           : k == '\b' ? XK_BackSpace
                                       : static_cast<unsigned long>(k));
        };
    };
    auto focus = [this](unsigned long w) -> Step { return [this, w] { probe_.Focus(w); }; };
    const Step out = [this] { probe_.MovePointer(300, 230); };
    const Step in = [this] { probe_.MovePointer(kInsideX, kInsideY); };
    const unsigned long pointerRoot = 0;
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        std::vector<std::string> Want;
    } cases[] = {
        {"focus to another window and back",
         {down(XK_c), hold, focus(other), hold, focus(pointerRoot), hold, up(XK_c), type("\r")},
         {"c"}},
        {"pointer out and back three times under the pointer-root focus",
         {down(XK_c), hold, out, hold, in, hold, out, hold, in, hold, out, hold, in, hold, up(XK_c),
          type("\r")},
         {"c"}},
        {"another client's keyboard grab",
         {down(XK_c), hold, [this] { probe_.GrabKeyboard(true); }, hold,
          [this] { probe_.GrabKeyboard(false); }, hold, up(XK_c), type("\r")},
         {"c"}},
        {"a second window of the toolkit opened over the first, under the pointer",
         {down(XK_c), hold, [] { GrphOpenWin(2, 0, 0, 200, 100); }, hold,
          [] {
              gdi::ShowWindow(GrphWinSlot[2].window, gdi::ShowMode::Hidden);
              GrphSetOrigin(1, K, K);
          },
          hold, up(XK_c), type("\r")},
         {"c"}},
        {"Enter held through a pointer round trip",
         {type("ab"), down(XK_Return), hold, out, hold, in, hold, up(XK_Return), type("cd\r")},
         {"ab", "cd"}},
        {"BackSpace held through a focus round trip",
         {type("abcd"), down(XK_BackSpace), hold, focus(other), hold, focus(pointerRoot), hold,
          up(XK_BackSpace), type("\r")},
         {"abc"}},
        {"a key down and repeating before the window gets the focus",
         {focus(other), down(XK_c), hold, focus(pointerRoot), hold, up(XK_c), type("a\r")},
         {"a"}},
        {"a key released while a window of another client inside ours has the focus",
         {focus(window), down(XK_c), hold,
          [&] {
              child = probe_.MakeKeyWindow(window, 10, 10, 20, 20);
              probe_.Focus(child);
          },
          hold, up(XK_c), focus(window), [&] { probe_.DestroyWindow(child); }, type("c\rc\r"),
          focus(pointerRoot)},
         {"cc", "c"}},
    };
    for (const Case& c : cases) {
        for (const Step& step : c.Steps) step();
        EXPECT_EQ(ReadLines(static_cast<int>(c.Want.size())), c.Want) << c.Name;
    }
}

}  // namespace
}  // namespace tavrin::test
