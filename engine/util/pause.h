// Pauses and tones. Every pause goes through the platform clock, so a test's
// manual clock makes it cost no time.
#pragma once

#include <cstdint>

#include "platform/clock/clock.h"

namespace tavrin {

// SleepMs(ms): the calling thread sleeps ms milliseconds; 0 or less returns at once.
using platform::SleepMs;

// A tone of `frequency` Hz for `durationMs`: a bell on the controlling terminal
// when there is one (silent otherwise), then a pause of the tone's duration.
// Returns 1 when the bell was rung, 0 when there was no terminal to ring.
int BeepTone(uint32_t frequency, uint32_t durationMs);

}  // namespace tavrin
