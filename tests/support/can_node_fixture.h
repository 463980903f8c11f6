// Fixture of the CAN back-end tests, on tables set up by hand: node 0
// "NatInstr", configured, with both ports configured as "CAN0" and "CAN1" at
// 125 kbit/s, host write and read time-outs of 100 ms, and the one-time set-up
// done (so SystemFlags holds its load value).
#pragma once

#include "tests/support/temp_dir.h"

namespace tavrin::test {

class CanNodeTest : public TempDirTest {
  protected:
    void SetUp() override;
};

}  // namespace tavrin::test
