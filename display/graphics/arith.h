// Wide arithmetic for the toolkit: sums and products of caller values are
// formed in 64 bits (or double) and held to the 32-bit range, so no coordinate
// overflows on its way to the screen.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavrin::grph {

inline int32_t Sat32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Truncation toward zero, held to the 32-bit range (NaN gives 0).
inline int32_t TruncSat(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

}  // namespace tavrin::grph
