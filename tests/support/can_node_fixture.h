// Fixture of the CAN back-end tests, on tables set up by hand: node 0
// "NatInstr", configured, with both ports configured as "CAN0" and "CAN1" at
// 125 kbit/s, a host write time-out of 100 ms and a read time-out of 250 ms
// (apart, so that a wait with the wrong one shows), and the one-time set-up
// done (so SystemFlags holds its load value).
#pragma once

#include <cstdint>

#include "tests/support/temp_dir.h"

namespace tavrin::test {

class CanNodeTest : public TempDirTest {
  protected:
    void SetUp() override;

    // Unit record `unit` as a configured, writable, periodic unit of two bytes
    // a channel and eight a fragment, period 100.
    static void SetUnit(int32_t unit, const char* manf, const char* prod, uint32_t iden);
    // The status word of channel `ch` of unit record `unit`.
    static uint32_t& Csts(int32_t unit, int32_t ch);
};

}  // namespace tavrin::test
