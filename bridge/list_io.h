// Reading an export's fixed input layout and appending its outputs.
//
// An export first reads its whole layout; when the list is short, an element
// has another type or a text does not fit its buffer, it returns
// kLayoutRefused, appends nothing and calls nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pvss_vars.h"

namespace pexlow {

inline constexpr int kLayoutRefused = -1;

// How the first input element is taken: most exports walk with getNextVar from
// the start; a few take the first element with getFirstVar.
enum class Walk { Next, First };

// Reads n integers (or floats) front to back; false on a short or mistyped list.
bool ReadInts(const DynVar& in, int32_t* values, size_t n, Walk walk = Walk::Next);
bool ReadFloats(const DynVar& in, double* values, size_t n);

// The output list's first element, when it is an integer.
IntegerVar* FirstOutputInteger(DynVar& out);

// Reads a text: a count n, then n character codes, each kept as its low 8
// bits, into `text` of `size` bytes with a zero behind them. False, with
// nothing stored, on a short or mistyped list and on a count outside
// 0 .. size - 1 (a text longer than the buffer).
bool ReadText(const DynVar& in, char* text, size_t size);

void AppendInt(DynVar& out, int32_t value);
// Appends n bytes, one integer each, a byte taken as a signed 8-bit value.
void AppendBytes(DynVar& out, const char* bytes, size_t n);
// Appends L, the number of bytes of `text` (of `size` bytes) before its first
// zero, then those L bytes.
void AppendCountedText(DynVar& out, const char* text, size_t size);
// A 32-bit float result, widened to double.
void AppendFloat(DynVar& out, float value);

// Truncation toward zero to 32 bits, saturating; NaN gives 0.
int32_t TruncToInt32(double x);

// Integer steps on script values wrap as unsigned 32-bit arithmetic does.
inline int32_t WrapAdd(int32_t a, uint32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + b);
}
inline int32_t WrapMul(int32_t a, uint32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * b);
}

}  // namespace pexlow
