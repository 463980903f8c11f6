/*
 * Checks that the engine's system tables hold their load values in a fresh fixture, that the
 * one-time set-up clears the system status, the desired state and both message buffers while
 * setting the flag word, and that the flag word depends on InitSystemFlags' arguments.
 */
#include "engine/model/tables.h"

#include <gtest/gtest.h>

#include "drivers/backend.h"
#include "engine/errors/error_history.h"
#include "engine/errors/event_record.h"
#include "engine/model/scan_history.h"
#include "engine/requests/message.h"
#include "engine/requests/system_setup.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

class SystemTables : public test::EngineTest {};

TEST_F(SystemTables, LoadValues) {
    EXPECT_EQ(SystemFlags, 0u);
    EXPECT_FALSE(SystemSetUpDone());
    EXPECT_EQ(StatusKeep, 16u);
    EXPECT_EQ(EventStat, 128u);
    EXPECT_EQ(UnitTab[0].ChanBytes, 0);
    EXPECT_EQ(HistScanFile, nullptr);
    EXPECT_EQ(HistErrorFile, nullptr);
}

// The second call proves EnsureSystemSetUp is guarded: a status written after the first call
// survives it.
TEST_F(SystemTables, OneTimeSetUpRunsOnce) {
    SystStatus = 0x48;
    DesiredSystState = 76;
    RequMess[100] = 5;
    RespMess[kMessBytes - 1] = 7;
    EnsureSystemSetUp();
    EXPECT_EQ(SystemFlags, 0x11591u);
    EXPECT_EQ(SystStatus, 0u);
    EXPECT_EQ(DesiredSystState, 0);
    EXPECT_EQ(RequMess[100], 0);
    EXPECT_EQ(RespMess[kMessBytes - 1], 0);

    SystStatus = 8;
    EnsureSystemSetUp();
    EXPECT_EQ(SystStatus, 8u) << "the set-up runs only once per process";
}

// Setting only the first argument and setting only the last give different words, and the second
// equals the word the one-time set-up leaves.
TEST_F(SystemTables, FlagWordFollowsItsArguments) {
    InitSystemFlags(1, 0, 0, 0, 0);
    EXPECT_EQ(SystemFlags, 0x11580u);
    InitSystemFlags(0, 0, 0, 0, 1);
    EXPECT_EQ(SystemFlags, 0x11591u);
}

}  // namespace
}  // namespace tavrin
