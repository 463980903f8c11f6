// The engine's random source and the averaged random integer built on it.
#pragma once

#include <cstdint>

namespace tavrin {

// 15-bit draws (0 to 32767) from the engine's own generator: every process
// starts from the same seed, and other users of the C library's generator in the
// host process do not disturb the sequence.
int32_t RandomDraw15();
void SeedRandom(uint32_t seed);
// The seed of load (1) again.
void ResetRandom();

// The mean of `samples` uniform draws from 0 to max, plus offset; -1 when that
// mean is not below max (the bound is max itself, not offset + max), and -1 at
// once when no result could fall in 0 to max - 1. samples below 1: offset + max / 2.
// One call makes at most 2^24 pairs of draws; a call that would need more gives -1.
int32_t RandomInteger(int32_t max, int32_t samples, int32_t offset);

// The same operation under the name the simulator and the test-data tools use.
inline int32_t RandomAverage(int32_t max, int32_t samples, int32_t offset) {
    return RandomInteger(max, samples, offset);
}

// 32 averaged values for the same max and samples, one per offset in in[2..33];
// an offset at or above max is replaced by a spread of offsets around 0. Returns max.
int32_t Random32integers(const int32_t in[34], int32_t out[32]);

}  // namespace tavrin
