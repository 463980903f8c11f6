/*
 * Tests that ShowDCSerror writes an error stored by SetDCSerror as two lines at the given cursor,
 * appends one record to the error history and pauses. With code zero, or with either console bit
 * in SystemFlags cleared, it does none of these. The fixture opens the console on a
 * pseudo-terminal, sets the system up, and opens Hst_Eror.dat for the history with a limit of 5
 * records.
 */
#include "display/console/error_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "display/console/console.h"
#include "engine/errors/error_history.h"
#include "engine/errors/error_record.h"
#include "engine/errors/error_texts.h"
#include "engine/model/tables.h"
#include "engine/requests/system_setup.h"
#include "platform/clock/clock.h"
#include "platform/console/terminal.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

std::string ScreenText(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += platform::ConsoleCellAt(x + i, y).Ch;
    return s;
}

// The error display on a console in a pseudo-terminal, with the error history open.
class ShowDCSerrorTest : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        platform::UseConsoleTerminal(pty_.SlaveFd());
        ConsOpen(KeepValue, KeepValue);
        EnsureSystemSetUp();  // the option word has both console bits 0x11
        HistErrorMax = 5;
        HistErrorFile = std::fopen("Hst_Eror.dat", "w+");
        ASSERT_NE(HistErrorFile, nullptr);
    }
    void TearDown() override {
        std::fclose(HistErrorFile);
        HistErrorFile = nullptr;
        ConsClose();
        platform::UseControllingTerminal();
        TempDirTest::TearDown();
    }
    test::PseudoTerminal pty_;
};

TEST_F(ShowDCSerrorTest, ShowsBothLinesWritesOneRecordAndPauses) {
    SetDCSerror(0x136005, 0, 0, 1, 2, 7);
    ShowDCSerror(0x136005, 3, 10);
    // Frame at (-1, -1): line 1 at screen cell (2, 9), line 2 eleven columns
    // further right on the next row. The header shows ErrorCount.
    const std::string line1 = " ERROR  1: 136005h; Hs=0,Nd=0,Pr=1,Un= 2,Ch= 7  SendDCSdata : ";
    const std::string line2 = "Unit Write procedure      Function_Timeout..........!";
    EXPECT_EQ(ScreenText(2, 9, static_cast<int>(line1.size())), line1);
    EXPECT_EQ(ScreenText(13, 10, static_cast<int>(line2.size())), line2);
    EXPECT_EQ(platform::ManualSleptMs(), 1000);
    EXPECT_EQ(HistErrorLines, 1);
    EXPECT_NE(ReadFile("Hst_Eror.dat").find(line2), std::string::npos);
}

TEST_F(ShowDCSerrorTest, NothingForCodeZeroOrWithoutBothConsoleBits) {
    SetDCSerror(0x19001, 0, 0, 0, 3, 99);
    ShowDCSerror(0, 3, 10);
    // Both values are computed from the flags before the loop runs, so each pass clears exactly
    // one of the two bits.
    for (uint32_t flags : {SystemFlags & ~FlagConsoleWarn, SystemFlags & ~FlagConsoleShow}) {
        SystemFlags = flags;
        ShowDCSerror(0x19001, 3, 10);
    }
    EXPECT_EQ(ScreenText(2, 9, 6), "      ");
    EXPECT_EQ(platform::ManualSleptMs(), 0);
    EXPECT_EQ(HistErrorLines, 0);
}

}  // namespace
}  // namespace tavrin
