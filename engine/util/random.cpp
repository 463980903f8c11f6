#include "engine/util/random.h"

#include <cstdint>

namespace tavrin {

namespace {

// The portable generator of the C standard's example: a 32-bit linear
// congruential state of which bits 16-30 are handed out.
uint32_t randomState = 1;

// A result must lie in 0 to max - 1; rounds that give a negative mean are drawn
// again, but never more often than this.
constexpr int kMaxRounds = 10000;

// Draw pairs one call may make in all rounds together (well under a second);
// past it the call gives up with -1, so a huge sample count cannot stall the caller.
constexpr int64_t kMaxDrawPairs = int64_t{1} << 24;

}  // namespace

int32_t RandomDraw15() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int32_t>((randomState >> 16) & 0x7fff);
}

void SeedRandom(uint32_t seed) {
    randomState = seed;
}

void ResetRandom() {
    SeedRandom(1);
}

int32_t RandomInteger(int32_t max, int32_t samples, int32_t offset) {
    // Every draw gives a value 0 to max, so every mean lies in offset .. offset + max.
    // max 0 or below (and max + 1 overflowing) leaves no result in 0 .. max - 1,
    // as does a range lying wholly below 0 or wholly at or above max.
    if (max <= 0 || max == INT32_MAX) return -1;
    const int64_t lowest = offset;
    const int64_t highest = static_cast<int64_t>(offset) + max;
    if (highest < 0 || lowest >= max) return -1;

    const int64_t step = 2147483647 / (static_cast<int64_t>(max) + 1);
    int64_t result = -1;
    int64_t drawPairs = 0;
    for (int round = 0; round < kMaxRounds && result < 0; ++round) {
        int64_t sum = 0;
        int64_t n = 0;
        while (n < samples) {
            if (++drawPairs > kMaxDrawPairs) return -1;
            const int64_t a = RandomDraw15();
            const int64_t b = RandomDraw15();
            const int64_t q = (a << 16 | b << 1) / step;
            if (q > 0) {
                ++n;
                if (q - 1 <= max) sum += q - 1;
            }
        }
        result = n >= 1 ? offset + sum / n : offset + max / 2;
    }
    return result >= 0 && result < max ? static_cast<int32_t>(result) : -1;
}

int32_t Random32integers(const int32_t in[34], int32_t out[32]) {
    const int32_t max = in[0];
    const int32_t samples = in[1];
    for (int i = 0; i < 32; ++i) {
        int64_t o = in[2 + i];
        if (o >= max) {
            // Offsets spread from -8/18 of max up to 23/18 of max, in 64 bits.
            o = i < 8 ? -((8 - i) * static_cast<int64_t>(max) / 18)
                      : (i - 8) * static_cast<int64_t>(max) / 18;
        }
        // An offset outside 32 bits leaves no result in 0 .. max - 1 either way.
        const int32_t offset = o > INT32_MAX   ? INT32_MAX
                               : o < INT32_MIN ? INT32_MIN
                                               : static_cast<int32_t>(o);
        out[i] = RandomInteger(max, samples, offset);
    }
    return max;
}

}  // namespace tavrin
