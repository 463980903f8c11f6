// The drawing primitives and the operations built on them, on the recording
// back end: what each one asks the windowing layer to draw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/display/graphics/graphics_fixture.h"

namespace tavrin::test {
namespace {

using gdi::MessageKind;
using Lines = std::vector<std::string>;
// Tests pass K where an argument should keep its current setting; the text test below relies on
// this to continue at the cursor.
constexpr int32_t K = KeepValue;

// User coordinates reach the screen as x + 20 and 410 - y; rect takes width and height, so (10,
// 20, 30, 5) spans x 30 to 60 and y 390 down to 385. Line and corner take two end points, so (1,
// 2) maps to 21 408.
TEST_F(GraphicsTest, EachPrimitiveIsOnePaintOfItsCalls) {
    struct Case {
        const char* Name;
        std::function<void()> Draw;
        Lines Calls;
    } cases[] = {
        {"rect",
         [] { GrphFillRect(10, 20, 30, 5); },
         {"pen solid 1 c0c0c0", "brush c0c0c0", "rect 30 390 60 385"}},
        {"polygon",
         [] { GrphFillPolygon(0, 0, 10, 0, 10, 10, 0, 10); },
         {"pen solid 1 c0c0c0", "brush c0c0c0", "polygon 20 410 30 410 30 400 20 400"}},
        {"line",
         [] { GrphLine(1, 2, 3, 4); },
         {"pen solid 1 c0c0c0", "moveto 21 408", "lineto 23 406"}},
        {"corner",
         [] { GrphCornerLine(1, 2, 3, 4); },
         {"pen solid 1 c0c0c0", "moveto 21 408", "lineto 21 406", "moveto 21 406",
          "lineto 23 406"}},
        {"dotted",
         [] { GrphDotLine(0, 0, 10, 0); },
         {"transparent", "pen dotted 1 c0c0c0", "moveto 20 410", "lineto 30 410"}},
        // Radial points 1000 out; with 3.1415 for pi, sin 90 truncates to 999.
        {"arc",
         [] { GrphArc(100, 100, 50, 30, 0, 90); },
         {"pen solid 1 c0c0c0", "arc 95 325 145 295 1120 310 120 -689"}},
        {"pie",
         [] { GrphPie(100, 100, 51, 31, 180, -90); },
         {"pen solid 1 c0c0c0", "brush c0c0c0", "pie 95 325 145 295 -879 310 120 1309"}},
        {"text",
         [] { GrphText(5, 7, "abc"); },
         {"transparent", "textcolour ffffff", "font 16 8 Courier New Bold", "text 25 391 \"abc\""}},
    };
    // One window serves every case; clearing the record between cases keeps each case's calls on
    // their own.
    OpenWindow();
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        c.Draw();
        // Each primitive must come out as exactly one paint of window 1, with nothing before its
        // begin or after its end.
        Lines want = {"begin 1"};
        want.insert(want.end(), c.Calls.begin(), c.Calls.end());
        want.push_back("end 1");
        EXPECT_EQ(Calls(), want) << c.Name;
        // With no input queued, the primitive paints at once and leaves nothing pending.
        EXPECT_EQ(GrphPendingFlag, 0);
    }
}

// Draw colour 99 selects no pen, so the line's calls start straight at moveto. Text colour -1
// still sends a textcolour call, with 000000.
TEST_F(GraphicsTest, AColourOutsideThePaletteSelectsNothing) {
    OpenWindow();
    GrphSetAttrib(K, K, K, K, 99, -1);
    GrphLine(0, 0, 1, 0);
    GrphText(0, 0, "a");
    EXPECT_EQ(Drawn(), (Lines{"moveto 20 410", "lineto 21 410", "transparent", "textcolour 000000",
                              "font 16 8 Courier New Bold", "text 20 398 \"a\""}));
}

// The cursor advances 8 per character. "abc" from 0 leaves textX at 24, so the K, K call draws
// "ab" at screen x 44 and ends at 40. The 100-character string is cut to 83 characters, which puts
// textX at 664 and sets textY to the given 50.
TEST_F(GraphicsTest, TextContinuesAtTheCursorAndKeepsAtMost83Characters) {
    OpenWindow();
    GrphText(K, K, "abc");
    EXPECT_EQ(GrphWinSlot[1].textX, 24);
    GrphText(K, K, "ab");
    EXPECT_EQ(GrphWinSlot[1].textX, 40);
    const std::string longText(100, 'x');
    GrphText(0, 50, longText.c_str());
    EXPECT_EQ(GrphWinSlot[1].textX, 83 * 8);
    EXPECT_EQ(GrphWinSlot[1].textY, 50);
    Lines texts;
    for (const std::string& c : Calls())
        if (c.rfind("text ", 0) == 0) texts.push_back(c);
    EXPECT_EQ(texts, (Lines{"text 20 398 \"abc\"", "text 44 398 \"ab\"",
                            "text 20 348 \"" + std::string(83, 'x') + "\""}));
}

// Each dash is Dash steps along the longer axis, followed by a gap of the same length. The last
// dash is drawn whole, even past the end point, and a line of zero length draws nothing.
TEST_F(GraphicsTest, DashedLinesStepAlongTheMajorAxis) {
    struct Case {
        int32_t X1, Y1, X2, Y2, Dash;
        Lines Want;
    } cases[] = {
        {0, 0, 10, 0, 3, {"0 0 3 0", "6 0 9 0"}},
        {0, 0, 7, 0, 3, {"0 0 3 0", "6 0 9 0"}},  // the last dash passes the end
        {10, 0, 0, 0, 3, {"10 0 7 0", "4 0 1 0"}},
        {0, 0, 0, 0, 3, {}},
        {0, 0, 10, 20, 2, {"0 0 2 4", "4 8 6 12", "8 16 10 20"}},  // (20 + 1) / (10 + 1) = 1: flat
        {0,
         0,
         10,
         21,
         2,  // (21 + 1) / (10 + 1) = 2: steep
         {"0 0 0 2", "1 4 1 6", "3 8 3 10", "5 12 5 14", "7 16 7 18", "9 20 9 22"}},
        {0, 0, 0, -7, 3, {"0 0 0 -3", "0 -6 0 -9"}},
    };
    OpenWindow();
    // For 10 by 21, (21 + 1) / (10 + 1) = 2, so y steps by 2 and x follows as y * 10 / 21
    // truncated: y 4 gives x 1, and y 8 gives x 3.
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        GrphDashLine(c.X1, c.Y1, c.X2, c.Y2, c.Dash);
        EXPECT_EQ(UserLines(), c.Want) << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2;
    }
    // A dash length of 0 gives one dotted line, the same calls GrphDotLine makes.
    gdi::ClearRecordedCalls();
    GrphDashLine(0, 0, 10, 5, 0);
    EXPECT_EQ(Drawn(),
              (Lines{"transparent", "pen dotted 1 c0c0c0", "moveto 20 410", "lineto 30 405"}));
}

// The square marker is three 3-wide horizontal lines around the point. The round marker adds a
// 5-long vertical and a 5-long horizontal line through it.
TEST_F(GraphicsTest, MarkersAndTheBevelledFrameAreLines) {
    OpenWindow();
    GrphSquareMarker(10, 10);
    EXPECT_EQ(UserLines(), (Lines{"9 11 11 11", "9 10 11 10", "9 9 11 9"}));
    gdi::ClearRecordedCalls();
    GrphRoundMarker(10, 10);
    EXPECT_EQ(UserLines(), (Lines{"9 11 11 11", "10 8 10 12", "8 10 12 10", "9 9 11 9"}));

    gdi::ClearRecordedCalls();
    GrphBevelFrame(0, 0, 20, 20, 3, 5);
    const Lines lines = UserLines();
    // The frame's first four lines are the outline, inset by 1 from the 0 to 20 box.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
              (Lines{"1 1 19 1", "19 1 19 19", "1 19 19 19", "1 1 1 19"}));
    EXPECT_EQ(lines[23], "6 6 6 14");
    std::string colours;
    for (const std::string& c : Calls())
        if (c.rfind("pen ", 0) == 0) colours += c == "pen solid 1 " + Hex(3) ? '1' : '2';
    // The pens run as eight lines in colour 3, eight in another colour, then eight in colour 3
    // again. Colour 3 is also left as the draw colour.
    EXPECT_EQ(colours, "111111112222222211111111");
    EXPECT_EQ(GrphAttr.drawColour, 3);
}

// Keys are fed only once the queue is empty. A second Shift does not undo the first, so Shift
// Shift 2 2 gives "@2". The 85th key never arrives, because the line ends by itself at 80
// characters.
TEST_F(GraphicsTest, InputLineEntersOneCharacterPerKey) {
    struct Case {
        std::vector<int32_t> Keys;
        std::string Want;
    } cases[] = {
        {{'A', 'B', 8, 'C', 13}, "ac"},
        {{8, 'A', 13}, "a"},   // Backspace on an empty line does nothing
        {{16, '1', 13}, "!"},  // Shift's own release enters nothing
        {{16, 16, '2', '2', 13}, "@2"},
        {std::vector<int32_t>(85, 'X'), std::string(80, 'x')},  // 80 end the line
    };
    for (const Case& c : cases) {
        ResetGraphicsState();
        gdi::UseRecordingBackend();
        OpenWindow();
        gdi::FeedInputWhenIdle(Typed(c.Keys));
        char out[kGrphInputMaxChars + 1] = {};
        EXPECT_EQ(GrphInputLine(10, 20, 0, out), static_cast<int32_t>(c.Want.size()));
        EXPECT_EQ(std::string(out), c.Want);
        EXPECT_EQ(GrphInput.lastChar, 27);
        // The editor's own buffer is left empty on return, so the next line does not start with
        // the old characters.
        EXPECT_EQ(GrphInputBuf[0], '\0');
    }
}

// With K, K the line starts at the cursor set here: user (10, 20) is screen x 30, and the text's y
// is 378.
TEST_F(GraphicsTest, InputLineEchoesAndErasesWithBackspace) {
    OpenWindow();
    GrphWinSlot[1].textX = 10;
    GrphWinSlot[1].textY = 20;
    gdi::FeedInputWhenIdle(Typed({'A', 'B', 8, 13}));
    char out[kGrphInputMaxChars + 1];
    // The third argument, 4, is the colour the Backspace erase brush uses, and it stays the draw
    // colour afterwards.
    ASSERT_EQ(GrphInputLine(K, K, 4, out), 1);
    Lines texts;
    for (const std::string& c : Calls())
        if (c.rfind("text ", 0) == 0 || c.rfind("rect ", 0) == 0 || c.rfind("brush ", 0) == 0)
            texts.push_back(c);
    // Backspace paints over the line, one character wider than what is left.
    EXPECT_EQ(texts, (Lines{"text 30 378 \"a\"", "text 30 378 \"ab\"", "brush " + Hex(4),
                            "rect 30 395 46 378", "text 30 378 \"a\""}));
    EXPECT_EQ(GrphAttr.drawColour, 4);
}

TEST_F(GraphicsTest, InputLineEndsWithWhatItHasWhenTheWindowCloses) {
    // Also while a key is still down: its state would be reported on every poll.
    for (bool held : {false, true}) {
        ResetGraphicsState();
        gdi::UseRecordingBackend();
        OpenWindow();
        std::vector<gdi::Message> feed = Typed({'A'});
        // B goes down but never comes up, so the Close message is what ends the line.
        if (held) feed.push_back(Key(MessageKind::KeyDown, 'B'));
        feed.push_back({Handle(), MessageKind::Close});
        gdi::FeedInputWhenIdle(feed);
        char out[kGrphInputMaxChars + 1];
        EXPECT_EQ(GrphInputLine(K, K, 0, out), 1) << held;
        EXPECT_STREQ(out, "a");
    }
}

// A mouse move queued before the paint leaves the line pending with nothing recorded; Settle then
// paints it. In the second half, a queued key-up holds the line back as well, and the rectangle's
// paint takes its place, so only the rectangle's calls appear.
TEST_F(GraphicsTest, InputBeforeThePaintEndsTheWaitAndALaterPrimitiveReplacesIt) {
    OpenWindow();
    gdi::QueueInput({Handle(), MessageKind::MouseMove, 0, 1, 1});
    GrphLine(0, 0, 5, 5);
    EXPECT_EQ(GrphPendingFlag, 1);
    EXPECT_TRUE(Calls().empty());
    Settle();  // a later pump paints it
    EXPECT_EQ(UserLines(), (Lines{"0 0 5 5"}));

    gdi::ClearRecordedCalls();
    gdi::QueueInput({Handle(), MessageKind::KeyUp, 'A'});
    GrphLine(0, 0, 5, 5);
    GrphFillRect(1, 1, 2, 2);
    EXPECT_EQ(Drawn(), (Lines{"pen solid 1 c0c0c0", "brush c0c0c0", "rect 21 409 23 407"}));
}

}  // namespace
}  // namespace tavrin::test
