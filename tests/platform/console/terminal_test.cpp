#include "platform/console/terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/pseudo_terminal.h"

namespace tavrin::platform {
namespace {

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override { UseConsoleTerminal(pty_.SlaveFd()); }
    void TearDown() override {
        ConsoleDetach();
        UseControllingTerminal();
    }
    test::PseudoTerminal pty_;
};

std::string RowText(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x < x1; ++x) s += ConsoleCellAt(x, y).Ch;
    return s;
}

TEST_F(TerminalTest, WritesReachModelAndTerminal) {
    ASSERT_TRUE(ConsoleAttach());
    EXPECT_EQ(ConsoleCellAt(3, 2).Attr, kConsoleBlankAttribute);
    ConsolePutText(3, 2, "Hi", 2, 0x1E);
    EXPECT_EQ(RowText(2, 2, 6), " Hi ");
    EXPECT_EQ(ConsoleCellAt(3, 2).Attr, 0x1E);
    EXPECT_EQ(ConsoleCellAt(5, 2).Attr, kConsoleBlankAttribute);
    EXPECT_TRUE(ConsoleSetCursor(5, 2));

    // Alternate screen, then the text at row 3, column 4 in bright yellow on
    // blue, then the cursor.
    std::string out = pty_.OutputWith("\x1b[3;6H");
    EXPECT_EQ(out.find("\x1b[?1049h"), 0u);
    EXPECT_NE(out.find("\x1b[3;4H\x1b[0;93;44mHi"), std::string::npos) << out;
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out.substr(out.size() - 6), "\x1b[3;6H");
}

TEST_F(TerminalTest, ClipsToTheModelAndShowsControlBytesAsSubstitutes) {
    ASSERT_TRUE(ConsoleAttach());
    ConsolePutText(-2, 0, "abcd", 4, 0x70);  // the two left of column 0 are lost
    EXPECT_EQ(RowText(0, 0, 3), "cd ");
    ConsolePutText(kConsoleCols - 2, 1, "xyz", 3, 0x70);
    EXPECT_EQ(RowText(1, kConsoleCols - 2, kConsoleCols), "xy");
    EXPECT_EQ(ConsoleCellAt(0, 2).Ch, ' ') << "no wrap into the next row";
    ConsolePutText(0, kConsoleRows, "q", 1, 0x70);
    ConsolePutText(0, -1, "q", 1, 0x70);
    EXPECT_FALSE(ConsoleSetCursor(-1, 0));
    EXPECT_FALSE(ConsoleSetCursor(0, kConsoleRows));

    ConsolePutText(0, 5, "a\x1b[2Jb\x9b", 7, 0x70);
    EXPECT_EQ(ConsoleCellAt(1, 5).Ch, '\x1b') << "the model keeps the byte";
    EXPECT_NE(pty_.OutputWith("a?[2Jb?").find("a?[2Jb?"), std::string::npos);
}

TEST_F(TerminalTest, KeyReadSwitchesToRawKeysAndRestoresTheModes) {
    ASSERT_TRUE(ConsoleAttach());
    const termios before = pty_.Modes();
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    ASSERT_NE(before.c_iflag & ICRNL, 0u);

    // Type only once the reader waits with line input off, as a person would.
    std::thread typist([this] {
        if (pty_.WaitForRawMode(5000)) pty_.Type("\r");
    });
    int key = ConsoleReadKey();
    typist.join();
    EXPECT_EQ(key, 13) << "Enter arrives untranslated";

    const termios after = pty_.Modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

TEST_F(TerminalTest, EraseKeyReadsAsBackspace) {
    ASSERT_TRUE(ConsoleAttach());
    pty_.MakeRaw();
    const cc_t erase = pty_.Modes().c_cc[VERASE];
    pty_.Type(std::string(1, static_cast<char>(erase)) + "\xe9");
    EXPECT_EQ(ConsoleReadKey(), 8);
    EXPECT_EQ(ConsoleReadKey(), 0xE9);
}

TEST_F(TerminalTest, DetachGivesTheTerminalBack) {
    const termios before = pty_.Modes();
    ASSERT_TRUE(ConsoleAttach());
    EXPECT_TRUE(ConsoleAttach()) << "an attached console is reused";
    EXPECT_EQ(pty_.OutputWith("\x1b[H").find("\x1b[?1049h", 1), std::string::npos);
    pty_.MakeRaw();  // whatever happened to the modes while attached
    ConsoleDetach();
    EXPECT_FALSE(ConsoleAttached());
    const termios after = pty_.Modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    std::string out = pty_.OutputWith("\x1b[?1049l");
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?1049l");
    EXPECT_NE(out.find("\x1b[?7h"), std::string::npos) << "autowrap back on";
}

TEST(TerminalAbsent, NothingHappensAndKeysReturnAtOnce) {
    UseConsoleTerminal(-1);
    EXPECT_FALSE(ConsoleAttach());
    EXPECT_FALSE(ConsoleAttached());
    ConsolePutText(0, 0, "x", 1, 0x1E);
    EXPECT_EQ(ConsoleCellAt(0, 0).Ch, '\0');
    EXPECT_FALSE(ConsoleSetCursor(0, 0));
    EXPECT_EQ(ConsoleReadKey(), 0);
    ConsoleDetach();
    UseControllingTerminal();
}

}  // namespace
}  // namespace tavrin::platform
