// Windows, palette, attributes, input and the pumps on the recording back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/graphics/buttons.h"
#include "tests/display/graphics/graphics_fixture.h"

namespace tavrin::test {
namespace {

using gdi::MessageKind;
// K keeps the current value of whatever argument it is passed for.
constexpr int32_t K = KeepValue;

// Slots 5 and 0 are refused: the call still returns 0, but nothing is created and no window
// becomes current. The first real opening sets up the palette and the Quit button and creates
// window handle 1.
TEST_F(GraphicsTest, FirstOpeningSetsUpAndOpensTheWindowAtItsPlace) {
    GrphInitWindows(nullptr, nullptr, 1);
    EXPECT_EQ(GrphOpenWin(5, K, K, K, K), 0);
    EXPECT_EQ(GrphOpenWin(0, K, K, K, K), 0);
    EXPECT_EQ(GrphCurWin, 0);
    EXPECT_TRUE(Calls().empty());

    ASSERT_EQ(GrphOpenWin(2, K, K, K, K), 0);
    EXPECT_EQ(GrphCurWin, 2);
    // The default 600 by 400 slot gives a 650x460 window, that is 50 wider and 60 taller, as
    // 300x200 below gives 350x260.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create 1 GRPH_2 0 0 650x460", "show 1 normal"}));
    EXPECT_EQ(GrphPalette.colour[0], 0u);
    EXPECT_EQ(Hex(8), "c0c0c0");
    EXPECT_EQ(Hex(13), "0000ff");
    for (int i = 0; i < kGrphColours; ++i) {
        // Every palette colour gets a brush, a solid pen and a dotted pen.
        EXPECT_NE(GrphPalette.brush[i], 0u);
        EXPECT_NE(GrphPalette.solidPen[i], 0u);
        EXPECT_NE(GrphPalette.dotPen[i], 0u);
    }
    // The Quit button's style and place are filled in by the first opening; its label is "@Quit".
    const BoxStyleRec& s = QuitButtonRec.Style;
    EXPECT_EQ((std::vector<int32_t>{s.BoxWidth, s.CutLeft, s.CutRight, s.BoxHeight, s.CutBottom,
                                    s.CutTop, s.EdgeDepth, s.FaceColour0, s.FaceColour1,
                                    s.FaceColour2, s.FaceColour3, s.LightColour, s.DarkColour}),
              (std::vector<int32_t>{35, 0, 0, 15, 0, 0, 2, 0, 0, 11, 10, 8, 7}));
    EXPECT_EQ(QuitButtonRec.BarX, -15);
    EXPECT_EQ(QuitButtonRec.BarY, -15);
    EXPECT_EQ(QuitButtonRec.LabelDx, 2);
    EXPECT_EQ(QuitButtonRec.LabelDy, 0);
    EXPECT_STREQ(QuitButtonRec.Labels[0], "@Quit");
    EXPECT_EQ(QuitButtonRec.ButtonStates, 0);

    // Geometry from the arguments; y on the screen is -screenY. A second
    // opening of a slot makes a new window and leaves the old one alone.
    gdi::ClearRecordedCalls();
    const gdi::WindowHandle first = Handle(2);
    ASSERT_EQ(GrphOpenWin(2, 100, 50, 300, 200), 0);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"create 2 GRPH_2 100 -50 350x260", "show 2 normal"}));
    EXPECT_TRUE(gdi::WindowAlive(first));
    EXPECT_NE(Handle(2), first);
}

// Show commands map as 0 to hidden, 1 and 5 to normal, and 2 and 7 to minimised.
TEST_F(GraphicsTest, ShowCommandChoosesHowNewWindowsAppear) {
    struct Case {
        int32_t ShowCmd;
        const char* Shown;
    } cases[] = {{0, "show 1 hidden"},
                 {1, "show 1 normal"},
                 {2, "show 1 minimised"},
                 {7, "show 1 minimised"},
                 {5, "show 1 normal"}};
    for (const Case& c : cases) {
        ResetGraphicsState();
        gdi::UseRecordingBackend();
        GrphInitWindows(nullptr, nullptr, c.ShowCmd);
        GrphOpenWin(1, K, K, K, K);
        ASSERT_EQ(Calls().size(), 2u);
        // The show call comes second, after the create.
        EXPECT_EQ(Calls()[1], c.Shown) << c.ShowCmd;
    }
}

// Initialisation overwrites whatever the slots and text buffers held before: each slot gets 600 by
// 400, origin 0 and no window, and both buffers are emptied.
TEST_F(GraphicsTest, InitialisationGivesTheSlotsTheirDefaultsAndEmptiesTheBuffers) {
    GrphWinSlot[3].originX = 7;
    GrphTextBuf[0] = 'x';
    ConsTextBuf[0] = 'y';
    GrphInitWindows(nullptr, nullptr, 1);
    for (const GrphWinSlotRec& slot : GrphWinSlot) {
        EXPECT_EQ(slot.width, 600);
        EXPECT_EQ(slot.height, 400);
        EXPECT_EQ(slot.originX, 0);
        EXPECT_EQ(slot.window, 0u);
    }
    EXPECT_EQ(GrphTextBuf[0], '\0');
    EXPECT_EQ(ConsTextBuf[0], '\0');
}

// Before a window is open, a font size changes neither the font handle nor the text rise. The font
// is made when the window is created, so size 14 then gives height 32.
TEST_F(GraphicsTest, AttributesRemakeTheFontOnlyWithAWindowCurrent) {
    GrphSetAttrib(K, 14, K, K, K, K);
    EXPECT_EQ(GrphFont.handle, 0u);
    EXPECT_EQ(GrphTextRise, 0);
    OpenWindow();
    EXPECT_EQ(GrphFont.height, 32);  // made at window creation from size 14
    GrphSetAttrib(2, 7, 1, 2, 3, 4);
    // GrphSetAttrib's arguments are taken in order as pen width, font size, background, axis, draw
    // and text colour.
    EXPECT_EQ((std::vector<int32_t>{GrphAttr.penWidth, GrphAttr.fontSize, GrphAttr.backColour,
                                    GrphAttr.axisColour, GrphAttr.drawColour, GrphAttr.textColour}),
              (std::vector<int32_t>{2, 7, 1, 2, 3, 4}));
    GrphSetAttrib(K, 14, K, K, K, K);
    EXPECT_EQ(GrphFont.height, 32);
    EXPECT_EQ(GrphFont.width, 16);
    EXPECT_EQ(GrphTextRise, 24);
    EXPECT_EQ(GrphTextDrop, -2);
    GrphText(0, 0, "a");
    // The font call comes third in a text paint, after transparent and textcolour.
    EXPECT_EQ(Drawn()[2], "font 32 16 Courier New Bold");
    // Existing pens keep their width; a redefined colour's pens take the new one.
    gdi::ClearRecordedCalls();
    GrphSetAttrib(K, K, K, K, 5, K);
    GrphLine(0, 0, 1, 1);
    EXPECT_EQ(Drawn()[0], "pen solid 1 " + Hex(5));
    // Redefining colour 5 remakes its pens with the current pen width 2, and the colour becomes
    // 010203.
    GrphSetPalette(5, 1, 2, 3);
    gdi::ClearRecordedCalls();
    GrphLine(0, 0, 1, 1);
    EXPECT_EQ(Drawn()[0], "pen solid 2 010203");
}

// Colour 10 set before set-up changes colours 0 and 1, and opening restores colour 0 to black.
TEST_F(GraphicsTest, RedefiningAColourChangesItsBrushAndBothPensOnly) {
    GrphSetPalette(10, 255, 128, 0);  // before set-up: the whole palette, colour 0 given
    EXPECT_EQ(Hex(0), "ff8000");
    EXPECT_EQ(Hex(1), "800000");
    OpenWindow();
    EXPECT_EQ(Hex(0), "000000");  // the set-up gives colour 0 again
    GrphSetPalette(10, 255, 128, 0);
    GrphSetPalette(16, 1, 1, 1);  // outside the palette: ignored
    GrphSetPalette(-1, 1, 1, 1);
    // For every colour, the fill uses its solid pen and brush and the dotted line uses its dotted
    // pen. Only colour 10 differs from its default, and slots 16 and -1 were ignored.
    for (int i = 0; i < kGrphColours; ++i) {
        gdi::ClearRecordedCalls();
        GrphSetAttrib(K, K, K, K, i, K);
        GrphFillRect(0, 0, 1, 1);
        GrphDotLine(0, 0, 1, 1);
        const std::string hex = i == 10 ? "ff8000" : Hex(i);
        EXPECT_EQ(Hex(i), hex);
        EXPECT_EQ(Drawn(),
                  (std::vector<std::string>{
                      "pen solid 1 " + hex, "brush " + hex, "rect 20 410 21 409", "transparent",
                      "pen dotted 1 " + hex, "moveto 20 410", "lineto 21 409"}))
            << i;
    }
    EXPECT_EQ(Hex(9), "ff0000");
    EXPECT_EQ(Hex(11), "00ff00");
}

// A key-down sets keyState to 1 and records the virtual key; the key-up sets keyState to 2.
TEST_F(GraphicsTest, KeysBecomeCharactersThroughTheTableAndTheShiftLatch) {
    OpenWindow();
    struct Case {
        std::vector<int32_t> Keys;
        std::string Chars;  // lastChar after each key-down other than Shift
    } cases[] = {
        {{16, '1'}, "!"},
        {{'A'}, "a"},
        {{16, 'A'}, "A"},
        {{16, '1', '1'}, "!1"},
        {{13}, "\r"},
        {{8, 27, 32}, "\b\x1b "},
        {{186, 16, 186}, ";:"},
        {{16, 222, 220}, "\"\\"},
        {{16, 16, '2'}, "@"},
        // The keypad with Num Lock on: its digits, point and operators, which
        // Shift leaves as they are (and is used up).
        {{97, 98, 110, 101}, "12.5"},
        {{106, 107, 109, 111}, "*+-/"},
        {{16, 107, '1'}, "+1"},
        // Keys without a character: arrows, Home, Delete, F1, Ctrl, Alt,
        // Caps Lock, Num Lock; Shift is used up by one all the same.
        {{37, 38, 39, 40, 36, 46, 112, 17, 18, 20, 144}, std::string(11, '\0')},
        {{16, 37, '1'},
         std::string("\0"
                     "1",
                     2)},
    };
    // Shift (16) types nothing itself and latches onto the next key-down only. So 186 gives ';'
    // unshifted and ':' after Shift, and in 16, 222, 220 only 222 is shifted.
    for (const Case& c : cases) {
        std::string got;
        for (int32_t key : c.Keys) {
            GrphWndProc(Key(MessageKind::KeyDown, key));
            EXPECT_EQ(GrphInput.keyState, 1);
            EXPECT_EQ(GrphInput.lastVKey, key);
            // Shift's own key-down is left out, since it sets no character of its own.
            if (key != 16) got += static_cast<char>(GrphInput.lastChar);
            GrphWndProc(Key(MessageKind::KeyUp, key));
            EXPECT_EQ(GrphInput.keyState, 2);
        }
        EXPECT_EQ(got, c.Chars);
    }
}

// A key without a character is a key to the waits, but types nothing and is
// no button's hotkey: neither of the character its code's low byte would be,
// nor of a label whose "@" ends it.
TEST_F(GraphicsTest, AKeyWithoutACharacterTypesNothingAndIsNoHotkeyButIsAKey) {
    // Each key is queued as down and fed as up, so the wait sees a whole key press.
    OpenWindow();
    const std::vector<int32_t> keys = {37, 38, 39, 40, 36, 46, 112, 17, 18, 20, 144};
    for (int32_t key : keys) {
        gdi::QueueInput(Key(MessageKind::KeyDown, key));
        gdi::FeedInputWhenIdle({Key(MessageKind::KeyUp, key)});
        int32_t x = 0, y = 0, ch = -1;
        // Bit 0 of the wait's result marks a key, even though the key gives character 0.
        EXPECT_EQ(GrphWaitInput(&GrphInput.idle, &x, &y, &ch) & 1, 1) << key;
        EXPECT_EQ(ch, 0) << key;
        const std::string lowByte = {'@', static_cast<char>(key & 0xFF)};
        const char* labels[] = {lowByte.c_str(), "end@"};
        // The labels' hotkeys are the character the key's low byte would be, and nothing after the
        // final "@", so HitButtonBar must return 0 for both.
        ButtonBarRec bar{BoxStyle, 10, 50, 0, 0, labels, 0xa};
        EXPECT_EQ(HitButtonBar(&bar), 0) << key;
        // Reset, because a key left at released is reported again by the next wait, as the wait
        // test below shows.
        GrphInput.keyState = 0;
    }
    std::vector<int32_t> line = {'A'};
    line.insert(line.end(), keys.begin(), keys.end());
    line.insert(line.end(), {'B', 13});
    gdi::FeedInputWhenIdle(Typed(line));
    char out[kGrphInputMaxChars + 1] = {};
    // Only A and B count: the keys without a character add nothing to the line.
    EXPECT_EQ(GrphInputLine(10, 20, 0, out), 2);
    EXPECT_STREQ(out, "ab");
}

// A press maps back as x = px - 20 - originX and y = 410 - py - originY. With origin (10, 20),
// screen (35, 383) gives (5, 7).
TEST_F(GraphicsTest, PollMouseReportsPressesInUserCoordinates) {
    OpenWindow();
    struct Case {
        int32_t OriginX, OriginY;
        MessageKind Kind;
        int32_t Px, Py;
        int32_t Result, X, Y;
    } cases[] = {
        {0, 0, MessageKind::ButtonDown, 20, 410, 1, 0, 0},
        {0, 0, MessageKind::ButtonDown, 25, 403, 1, 5, 7},
        {10, 20, MessageKind::ButtonDown, 35, 383, 1, 5, 7},
        {0, 0, MessageKind::MouseMove, 25, 403, 0, -1, -1},
        {0, 0, MessageKind::ButtonUp, 25, 403, 2, -1, -1},
        {0, 0, MessageKind::Paint, 0, 0, 2, -1, -1},
        {0, 0, MessageKind::None, 0, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        GrphSetOrigin(1, c.OriginX, c.OriginY);
        if (c.Kind == MessageKind::Paint)
            gdi::InvalidateWindow(Handle(), false);
        else if (c.Kind != MessageKind::None)
            gdi::QueueInput({Handle(), c.Kind, 0, c.Px, c.Py});
        int32_t x = -1, y = -1;
        // A button-down returns 1 with the position. A move returns 0, and a button-up or a paint
        // returns 2; none of those three touches x or y, and an empty queue returns 0.
        EXPECT_EQ(GrphPollMouse(&x, &y), c.Result) << static_cast<int>(c.Kind);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(y, c.Y);
    }
}

TEST_F(GraphicsTest, WaitInputReportsAnEmptyQueueAndRepeatsAnUnclearedKey) {
    OpenWindow();
    int32_t x = 0, y = 0, ch = 0;
    // With nothing queued and no key pending, the wait returns 4.
    EXPECT_EQ(GrphWaitInput(&GrphInput.idle, &x, &y, &ch), 4);
    // A key left at "released" is reported again, once one more input message
    // has come (the wait pumps for it).
    GrphInput.keyState = 2;
    GrphInput.lastChar = 'q';
    gdi::FeedInputWhenIdle({{Handle(), MessageKind::MouseMove, 0, 30, 30}});
    EXPECT_EQ(GrphWaitInput(&GrphInput.idle, &x, &y, &ch), 5);
    EXPECT_EQ(ch, 'q');
    EXPECT_EQ(GrphInput.moved, 1);
    // A press: its position, then the release it waits for.
    GrphInput.keyState = 0;
    gdi::QueueInput({Handle(), MessageKind::ButtonDown, 0, 25, 403});
    gdi::FeedInputWhenIdle({{Handle(), MessageKind::ButtonUp, 0, 25, 403}});
    // The result 2 comes from the fed release, with the position of the press: (25 - 20, 410 -
    // 403) = (5, 7).
    EXPECT_EQ(GrphWaitInput(&GrphInput.idle, &x, &y, &ch), 2);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
}

// Slot K means the current window, here 2. Moving its origin shifts the Quit button by the same
// amount, so BarX becomes 5 - 10 - 20.
TEST_F(GraphicsTest, OriginMovesOneWindowOrMakesAnotherCurrent) {
    OpenWindow(1);
    OpenWindow(2);
    GrphSetOrigin(K, 10, K);
    EXPECT_EQ(GrphWinSlot[2].originX, 10);
    EXPECT_EQ(GrphWinSlot[2].originY, 0);
    EXPECT_EQ(QuitButtonRec.BarX, 5 - 10 - 20);  // the button keeps its place in the frame
    GrphSetOrigin(1, K, 30);
    EXPECT_EQ(GrphWinSlot[1].originY, 30);
    // Giving a slot number with values changes that slot's origin but leaves the current window as
    // it was. The K, K call below makes slot 1 current without moving it.
    EXPECT_EQ(GrphCurWin, 2);
    GrphSetOrigin(1, K, K);
    EXPECT_EQ(GrphCurWin, 1);
    EXPECT_EQ(QuitButtonRec.BarY, 5 - 30 - 20);
    GrphSetOrigin(7, 1, 1);
    // Slot 7 is outside 1-4, so nothing changes.
    EXPECT_EQ(GrphWinSlot[1].originX, 0);
}

// Slot 3 with flags 2 is chosen as current even while it is the one being closed. Its second
// closing leaves slot 1, with flags 1, current.
TEST_F(GraphicsTest, ClosingMinimisesAndChoosesTheNextCurrentWindow) {
    for (int w = 1; w <= 3; ++w) OpenWindow(w);
    GrphWinSlot[1].flags = 1;
    GrphWinSlot[3].flags = 2;
    GrphCloseWin(3);  // the closed window is among those searched
    EXPECT_EQ(GrphCurWin, 3);
    GrphCloseWin(3);
    EXPECT_EQ(GrphCurWin, 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"minimise 3", "minimise 3"}));

    gdi::ClearRecordedCalls();
    GrphWinSlot[3].flags = 2;
    GrphCloseWin(K);
    EXPECT_EQ(GrphCurWin, 0);
    // Closing with K minimises slots 1 and 3, leaves no window current and clears slot 1's flags.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"minimise 1", "minimise 3"}));
    EXPECT_EQ(GrphWinSlot[1].flags, 0);
    // Numbers outside 1-4 are ignored.
    GrphCloseWin(9);
    GrphRefreshWin(0, 1);
    GrphClearWinFlags(5, 1);
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(GraphicsTest, RefreshAddsFlagsAndClearingErasesTheWindow) {
    OpenWindow();
    // Refresh adds to the flags and clearing takes bits away: 6 with 2 cleared leaves 4.
    GrphRefreshWin(1, 6);
    EXPECT_EQ(GrphWinSlot[1].flags, 6);
    GrphClearWinFlags(1, 2);
    EXPECT_EQ(GrphWinSlot[1].flags, 4);
    GrphFillRect(0, 0, 1, 1);
    // With flags 4 left, the next paint starts by erasing the window in background colour 000000,
    // right after begin.
    EXPECT_EQ(Calls()[1], "erase 1 000000");
}

// Window 2's fill has to wait until window 1's invalidation has been painted, as an empty
// begin/end pair. GrphPaintWin is left at 1, and window 2 stays current.
TEST_F(GraphicsTest, AGeneralPaintIsTheOtherWindowsAndLeavesTheCurrentOne) {
    OpenWindow(1);
    OpenWindow(2);
    gdi::InvalidateWindow(Handle(1), false);
    GrphFillRect(0, 0, 1, 1);  // window 2's primitive waits behind window 1's paint
    EXPECT_EQ(GrphPaintWin, 1);
    EXPECT_EQ(GrphCurWin, 2);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"begin 1", "end 1", "begin 2", "pen solid 1 c0c0c0",
                                        "brush c0c0c0", "rect 20 410 21 409", "end 2"}));
}

// Once the window is gone, primitives draw nothing and text leaves the cursor where it was. The
// wait returns 4 straight away, and the input line returns 0 with an emptied buffer. The only call
// recorded is the destroy.
TEST_F(GraphicsTest, AfterTheUserClosesTheWindowNothingWaits) {
    OpenWindow();
    gdi::RequestClose(Handle());
    GrphLine(0, 0, 5, 5);  // its pump destroys the window and meets the quit message
    EXPECT_FALSE(gdi::WindowAlive(Handle()));
    EXPECT_TRUE(UserLines().empty());
    GrphFillRect(0, 0, 5, 5);
    GrphText(K, K, "abc");
    EXPECT_EQ(GrphWinSlot[1].textX, 0);
    int32_t x, y, ch;
    EXPECT_EQ(GrphWaitInput(&GrphInput.idle, &x, &y, &ch), 4);
    char out[kGrphInputMaxChars + 1] = "x";
    EXPECT_EQ(GrphInputLine(K, K, 0, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"destroy 1"}));
}

// With DISPLAY unset, the X11 back end cannot open the window, so GrphOpenWin returns -1 but still
// makes slot 1 current. The primitives and waits that follow must return without blocking.
TEST_F(GraphicsTest, WithoutADisplayOpeningFailsAndNothingWaits) {
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    gdi::UseX11Backend();
    GrphInitWindows(nullptr, nullptr, 1);
    EXPECT_EQ(GrphOpenWin(1, K, K, K, K), -1);
    EXPECT_EQ(GrphCurWin, 1);
    GrphLine(0, 0, 10, 10);
    GrphText(0, 0, "abc");
    GrphDashLine(0, 0, 100, 0, 2);
    int32_t x, y, ch;
    EXPECT_EQ(GrphWaitInput(&GrphInput.idle, &x, &y, &ch), 4);
    char out[kGrphInputMaxChars + 1];
    EXPECT_EQ(GrphInputLine(K, K, 0, out), 0);
    // DISPLAY is put back only if it was set before the test.
    if (old) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace tavrin::test
