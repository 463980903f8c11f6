// One SetGetByAddress_D request by function code and address, for the host
// programs and tests that drive the engine through its exports only.
#pragma once

#include <cstdint>
#include <string>

#include "tavrin.h"

namespace tavrin::test {

// The reply of a request: its error code, value and status word.
struct Reply {
    int32_t Error;
    float Value;
    uint32_t Status;
};

inline Reply Request(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                     int32_t data) {
    Reply r{};
    SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &data, &r.Value, &r.Status, &r.Error);
    return r;
}

// SystStat (128): the desired system state.
inline Reply SystStat(int32_t desired) {
    return Request(128, 0, 99, 99, 99, 99, desired);
}

// The message line of a code with its driver status text (GetErrorStrings_D mode 2).
inline std::string MessageOf(uint32_t code) {
    char text[TAVRIN_TEXT_BUFFER_BYTES] = {};
    GetErrorStrings_D(code, 1, 2, text);
    return text;
}

// The number of scan cycles finished so far (SystInfo 1).
inline uint32_t ScansFinished() {
    return Request(132, 0, 99, 99, 99, 99, 1).Status;
}

}  // namespace tavrin::test
