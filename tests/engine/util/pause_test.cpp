/*
 * BeepTone writes a bell to the console terminal and then sleeps the tone's length on the manual
 * clock. It returns 1 when it had a terminal and 0 without one.
 */
#include "engine/util/pause.h"

#include <gtest/gtest.h>

#include "platform/console/terminal.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

class ToneTest : public test::TempDirTest {
  protected:
    void TearDown() override {
        // Restores the controlling terminal so later tests do not write to this test's
        // pseudo-terminal after it closes.
        platform::UseControllingTerminal();
        TempDirTest::TearDown();
    }
};

TEST_F(ToneTest, BellOnTheTerminalThenTheTonesLength) {
    test::PseudoTerminal pty;
    platform::UseConsoleTerminal(pty.SlaveFd());
    EXPECT_EQ(BeepTone(440, 250), 1);
    EXPECT_EQ(pty.OutputWith("\a"), "\a");
    EXPECT_EQ(platform::ManualSleptMs(), 250);
}

TEST_F(ToneTest, SilentWithoutATerminal) {
    // -1 stands for no terminal; the sleep still happens.
    platform::UseConsoleTerminal(-1);
    EXPECT_EQ(BeepTone(440, 100), 0);
    EXPECT_EQ(platform::ManualSleptMs(), 100);
}

}  // namespace
}  // namespace tavrin
