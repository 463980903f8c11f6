#include "display/console/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/model/request_words.h"
#include "engine/model/tables.h"
#include "engine/requests/scan_dump.h"
#include "platform/console/terminal.h"
#include "tests/support/engine_test.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_env.h"

namespace tavrin {
namespace {

using platform::ConsoleCellAt;
using platform::ConsoleCursorAt;

std::string ScreenText(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ConsoleCellAt(x + i, y).Ch;
    return s;
}

// A console on a pseudo-terminal; its keys are typed ahead in raw mode.
class ConsoleTest : public test::EngineTest {
  protected:
    // The console is pointed at the pseudo-terminal's slave end before raw mode is set, so keys
    // typed ahead are what the line editor reads.
    void SetUp() override {
        EngineTest::SetUp();
        platform::UseConsoleTerminal(pty_.SlaveFd());
        pty_.MakeRaw();
    }
    void TearDown() override {
        // Pointing the console back at the controlling terminal keeps this test's pseudo-terminal
        // from leaking into later tests.
        ConsClose();
        platform::UseControllingTerminal();
    }
    test::PseudoTerminal pty_;
};

// Without a terminal: nothing shows, but the console state moves as usual.
class NoTerminalTest : public test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::UseConsoleTerminal(-1);
    }
    void TearDown() override { platform::UseControllingTerminal(); }
};

struct ColourCase {
    int32_t Background, Foreground;
    uint16_t Attribute;
};

TEST_F(NoTerminalTest, OpenDerivesTheAttributeFromTheColourPair) {
    const ColourCase cases[] = {
        {5, 10, 0x1E}, {15, 0, 0x70}, {1, 15, 0x4F}, {3, 9, 0x2C},  {5, 3, 0x12},
        {0, 4, 0x06},  {0, 15, 0x0F}, {0, 1, 0x04},  {2, 3, 0xF0},  {0, 0, 0xF0},
        {5, 16, 0xF0}, {1, -1, 0xF0}, {7, 7, 0xF0},  {15, 8, 0x77},
    };
    for (const ColourCase& c : cases) {
        // The cases that expect 0xF0, such as 7 on 7 or foreground 16 or -1, match this preset
        // value, so on these pairs ConsOpen shows no change. The frame colours set on each pass
        // carry into the ConsOpen that follows.
        ConsState.Attribute = 0xF0;
        ConsSetFrame(KeepValue, KeepValue, c.Background, c.Foreground);
        ConsOpen(KeepValue, KeepValue);
        EXPECT_EQ(ConsState.Attribute, c.Attribute)
            << "background " << c.Background << ", foreground " << c.Foreground;
    }
    ConsSetFrame(KeepValue, KeepValue, 5, 10);
    EXPECT_EQ(ConsState.Attribute, 0x77) << "only ConsOpen derives the attribute";
}

TEST_F(NoTerminalTest, CallsReturnAtOnceAndTheStateStillMoves) {
    ConsOpen(KeepValue, KeepValue);
    // With no terminal the write reports 0, yet the cursor still moves from 5 by the nine
    // characters of " Number: " to 14.
    EXPECT_EQ(ConsWrite(5, 10, " Number: "), 0);
    EXPECT_EQ(ConsState.CursorX, 14);
    EXPECT_EQ(ConsGetKey(), 0);
    char line[kConsLineChars + 1] = "stale";
    EXPECT_EQ(ConsGetLine(line), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(ShowIntegers(7, 1, 2, 3, 4), 7);
    EXPECT_EQ(ConsoleCellAt(13, 9).Ch, '\0') << "nothing reached a cell model";
}

TEST_F(NoTerminalTest, FloatScreenReturnsTheNumberTruncated) {
    // The screen's result is the number truncated toward zero. 2147483520 is the largest float
    // below 2^31; from 2^31 up, and for infinities and NaN, the result is INT32_MIN.
    constexpr int32_t kNoInt = std::numeric_limits<int32_t>::min();
    const struct {
        float N;
        int32_t Result;
    } cases[] = {
        {-2.7f, -2},
        {2.9f, 2},
        {0.0f, 0},
        {2147483520.0f, 2147483520},
        {-2147483520.0f, -2147483520},
        {2147483648.0f, kNoInt},
        {-2147483648.0f, kNoInt},
        {3e9f, kNoInt},
        {std::numeric_limits<float>::infinity(), kNoInt},
        {-std::numeric_limits<float>::infinity(), kNoInt},
        {std::nanf(""), kNoInt},
    };
    for (const auto& c : cases) EXPECT_EQ(ShowFloats(c.N, 0, 0, 0, 0), c.Result) << c.N;
}

TEST_F(NoTerminalTest, GroupDisplayMovesItsRowAndReadsMembersThroughTheRequestWords) {
    GroupTable[0][15].Hs = 99;  // an empty last member: -9999.9, status 153
    SystemFlags = 0x14;         // blank the second row below, step two rows
    // Each call steps two rows, 13, 15, 17, 19, and the fifth call wraps back to 13; the column is
    // always 79.
    const int32_t blankedRows[] = {13, 15, 17, 19, 13};
    for (int32_t row : blankedRows) {
        EXPECT_EQ(ShowGroupOnConsole(ReplyDump(), 1), 0);
        EXPECT_EQ(ConsState.CursorY, row);
        EXPECT_EQ(ConsState.CursorX, 38 + 41);
    }
    EXPECT_FLOAT_EQ(CurrValue, -9999.9f);
    EXPECT_EQ(CurrStatus, 153u);

    SystemFlags = 0x12;  // the row is 13 now; blank the one row below
    ShowGroupOnConsole(ReplyDump(), 1);
    EXPECT_EQ(ConsState.CursorY, 14);
    ConsState.CursorY = 0;
    SystemFlags = 0x10;
    ShowGroupOnConsole(ReplyDump(), 1);
    EXPECT_EQ(ConsState.CursorY, 0) << "no blanking without a full pair of bits";
}

TEST_F(ConsoleTest, OpenBlanksColumnsAndRowsBothBoundsIncluded) {
    ConsOpen(80, 25);
    for (int y = 0; y <= 25; ++y) {
        for (int x = 0; x <= 80; ++x) {
            ASSERT_EQ(ConsoleCellAt(x, y).Attr, 0x1E) << x << "," << y;
            ASSERT_EQ(ConsoleCellAt(x, y).Ch, ' ');
        }
    }
    EXPECT_EQ(ConsoleCellAt(81, 0).Attr, platform::kConsoleBlankAttribute);
    EXPECT_EQ(ConsoleCellAt(0, 26).Attr, platform::kConsoleBlankAttribute);
    // Cells 0 to 80 and rows 0 to 25 all take 0x1E, so both the size bounds and the frame's own
    // column and row are included.
    EXPECT_EQ(ConsoleCursorAt().X, 0) << "frame -1 plus cursor 1";
    EXPECT_EQ(ConsoleCursorAt().Y, 0);
}

TEST_F(ConsoleTest, WritesGoToFramePlusCursorAndContinueALine) {
    ConsOpen(KeepValue, KeepValue);
    EXPECT_EQ(ConsWrite(5, 10, " Number: "), 1);
    EXPECT_EQ(ConsWrite(KeepValue, KeepValue, "42"), 1);
    // The default frame is (-1, -1), so cursor (5, 10) lands on cell (4, 9). "42" continues at
    // cursor 14, leaving the cursor at 16 and the hardware cursor on cell 15.
    EXPECT_EQ(ScreenText(4, 9, 11), " Number: 42");
    EXPECT_EQ(ConsState.CursorX, 16);
    EXPECT_EQ(ConsoleCursorAt().X, 15);
    EXPECT_EQ(ConsoleCursorAt().Y, 9);

    ConsSetFrame(10, 5, KeepValue, KeepValue);
    // ConsSetFrame(10, 5) puts the frame at (8, 3), two less than the arguments as with (3, 3)
    // below, so cursor (1, 1) lands on cell (9, 4).
    ConsWrite(1, 1, "X");
    EXPECT_EQ(ConsoleCellAt(9, 4).Ch, 'X');
    EXPECT_EQ(ConsoleCellAt(9, 4).Attr, 0x1E);

    // A write that ends outside the model clips; its cursor move fails.
    EXPECT_EQ(ConsWrite(platform::kConsoleCols - 12, 1, "ABCD"), 0);
    EXPECT_EQ(ScreenText(platform::kConsoleCols - 4, 4, 4), "ABCD");
    EXPECT_EQ(ConsWrite(KeepValue, -10, "Z"), 0) << "above the screen";
}

TEST_F(ConsoleTest, LineEditorTakesKeysUpToEnterAndHonoursBackspace) {
    // The erase key is read from the pty's own modes, so the test types whatever that terminal
    // uses for backspace.
    const char erase = static_cast<char>(pty_.Modes().c_cc[VERASE]);
    ConsOpen(KeepValue, KeepValue);
    ConsWrite(10, 3, "");
    pty_.Type(std::string("ab") + erase + "c\r");
    char line[kConsLineChars + 1];
    EXPECT_EQ(ConsGetLine(line), 2);
    EXPECT_STREQ(line, "ac");
    // The erased 'b' leaves a blank after "ac" on cell row 2, from cell 9 (cursor 10 less one).
    EXPECT_EQ(ScreenText(9, 2, 3), "ac ");
    EXPECT_EQ(ConsState.CursorX, 10 + 2 * 2) << "start + 2 x length";

    // Backspace on an empty line does nothing.
    pty_.Type(std::string(1, erase) + "\r");
    EXPECT_EQ(ConsGetLine(line), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(ConsState.CursorX, 14);
}

// Where the locale is UTF-8 a typed character is one key: é goes into the
// line as its Latin-1 byte; a character without one adds nothing, and nor do
// bytes that make no character: an overlong '/', a continuation byte without
// its lead, a lead byte that a key breaks off, a surrogate.
TEST_F(ConsoleTest, LineEditorTakesUtf8CharactersWhole) {
    const test::ScopedEnv locale("LC_ALL", "C.UTF-8");
    ConsOpen(KeepValue, KeepValue);
    const struct {
        const char* Typed;
        const char* Line;
    } cases[] = {{"\xc3\xa9\xe2\x82\xacx\r", "\xe9x"}, {"\xc0\xaf\xa9\xc3x\xed\xa0\x80y\r", "xy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Typed));
        pty_.Type(c.Typed);
        char line[kConsLineChars + 1];
        // The result is the line's length in bytes, 2 in both cases.
        EXPECT_EQ(ConsGetLine(line), static_cast<int32_t>(std::strlen(c.Line)));
        EXPECT_STREQ(line, c.Line);
    }
}

TEST_F(ConsoleTest, LineEditorStopsAt160Characters) {
    ConsOpen(KeepValue, KeepValue);
    pty_.Type(std::string(kConsLineChars, 'k') + "z");
    char line[kConsLineChars + 1];
    EXPECT_EQ(ConsGetLine(line), kConsLineChars);
    EXPECT_EQ(std::string(line), std::string(kConsLineChars, 'k'));
    // The editor returns once it holds 160 characters, without waiting for Enter, so 'z' stays
    // queued for the next key read.
    EXPECT_EQ(ConsGetKey(), 'z') << "the key after the 160th is left unread";
}

TEST_F(ConsoleTest, FloatInputScansTheLine) {
    ConsOpen(KeepValue, KeepValue);
    ConsWrite(2, 2, "");
    pty_.Type("12.5\r");
    float value = 0;
    // The result counts the characters read, 4 for "12.5", and the cursor ends 3 columns per
    // character past 2.
    EXPECT_EQ(ConsGetFloat(&value), 4);
    EXPECT_FLOAT_EQ(value, 12.5f);
    EXPECT_EQ(ConsState.CursorX, 2 + 3 * 4);
}

TEST_F(ConsoleTest, ClearRectBlanksInsideTheFrameClippedToTheSize) {
    ConsOpen(KeepValue, KeepValue);
    ConsSetFrame(3, 3, KeepValue, KeepValue);  // frame at (1, 1)
    const std::string full(100, '#');
    // Each row's 100 '#' start at cell 1; rows 1 to 6 of the frame are cell rows 2 to 7.
    for (int row = 1; row <= 6; ++row) ConsWrite(0, row, full.c_str());

    ConsClearRect(2, 2, 5, 1);  // columns 2-7, rows 2-3
    // With the frame at (1, 1), frame columns 2-7 and rows 2-3 are cells 3-8 and rows 3-4, so
    // cells 2 and 9 keep their '#'.
    EXPECT_EQ(ScreenText(2, 3, 8), "#      #");
    EXPECT_EQ(ScreenText(2, 4, 8), "#      #");
    EXPECT_EQ(ScreenText(2, 5, 8), "########");
    EXPECT_EQ(ConsState.CursorX, 8);
    EXPECT_EQ(ConsState.CursorY, 3);

    ConsClearRect(70, 5, 20, 0);  // 1 + 70 + 20 > 80: up to column 79
    // Frame column 79 is cell 80, so cells 71 to 80 are blank and cell 81 keeps its '#'.
    EXPECT_EQ(ScreenText(70, 6, 12), "#          #");
    ConsClearRect(-5, 6, 8, 0);  // columns 1-3: none left of the frame's column 1
    EXPECT_EQ(ScreenText(1, 7, 5), "#   #");
}

TEST_F(ConsoleTest, DataRowRunsFromTheFrameCorner) {
    ConsOpen(KeepValue, KeepValue);
    ConsSetFrame(3, 3, KeepValue, KeepValue);
    EXPECT_EQ(ConsDataRow(5, 1, -22, 333, 4444), 6);
    EXPECT_EQ(ScreenText(1, 1, 40), " [   5:      1     -22     333    4444 ]");
    EXPECT_EQ(ConsDataRow(999, 0, 0, 0, 0), 0);
}

TEST_F(ConsoleTest, BannersKeepTheirPlaces) {
    ConsOpen(KeepValue, KeepValue);
    ConsBanner(22, 2);
    for (int row = 1; row <= 4; ++row) {
        EXPECT_NE(ConsoleCellAt(21, row).Ch, '\0');
        EXPECT_EQ(ConsoleCellAt(20, row).Attr, 0x1E);
    }
    EXPECT_EQ(ConsState.CursorX, 22 + 35);
    EXPECT_EQ(ConsState.CursorY, 5);

    // ShowBanner draws differently by SystemFlags: with it cleared and with FlagNamingTree set,
    // the drawings start one column apart, and both leave the cursor at column 76.
    SystemFlags = 0;
    EXPECT_EQ(ShowBanner(20), 1);
    EXPECT_EQ(ConsState.CursorY, 20);
    EXPECT_EQ(ConsoleCellAt(1, 15).Ch, '=') << "plain drawing from column 2, row 16";
    EXPECT_EQ(ConsoleCellAt(1, 19).Ch, '=');
    EXPECT_EQ(ConsState.CursorX, 2 + 74);

    SystemFlags = FlagNamingTree;
    ShowBanner(20);
    EXPECT_EQ(ConsoleCellAt(2, 15).Ch, '+') << "naming drawing from column 3";
    EXPECT_EQ(ConsState.CursorX, 3 + 73);
}

// A fixture with no console terminal set up; formatting only fills the shared text buffer.
class ConsoleText : public test::EngineTest {};

TEST_F(ConsoleText, FormattingStaysInsideTheSharedBuffer) {
    EXPECT_STREQ(ConsFormInt("%4x", 26), "  1a");
    // %4.0f rounds -2.7 to -3, unlike ShowFloats, which truncates.
    EXPECT_STREQ(ConsFormFloat("%4.0f", -2.7f), "  -3");
    // A 200-wide field is cut to the buffer's size less one for the terminating zero.
    EXPECT_EQ(std::strlen(ConsFormInt("%200d", 5)), static_cast<size_t>(kConsTextBufBytes - 1));
}

}  // namespace
}  // namespace tavrin
