// Test fixture of cases that start from the engine's state at load: every
// process-wide word and table, and the CAN driver stand-in, are reset before
// each case, so a test program passes when all its cases run in one process.
#pragma once

#include <gtest/gtest.h>

#include "engine/api/engine_state.h"

namespace tavrin::test {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineState(); }
};

}  // namespace tavrin::test
