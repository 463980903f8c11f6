// Keys as the keyboard has them, on an Xvfb of the test's own (focus, layout
// group, Num Lock and auto-repeat are the whole server's), with real key
// events through XTEST read by the toolkit's line editor: fast typing loses
// no key, and a key that came up in another state than it went down, or
// somewhere else, does not stay held.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/graphics/graphics.h"
#include "platform/gdi/gdi.h"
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
        const char* display = std::getenv("DISPLAY");
        const std::string saved = display ? display : "";
        setenv("DISPLAY", server_.Name().c_str(), 1);
        gdi::UseX11Backend();
        GrphInitWindows(nullptr, nullptr, 1);
        const int32_t opened = GrphOpenWin(1, 0, 0, 200, 100);
        if (saved.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", saved.c_str(), 1);
        ASSERT_EQ(opened, 0);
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

}  // namespace
}  // namespace tavrin::test
