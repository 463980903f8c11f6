/*
 * Converts between an export's DynVar lists and plain C values. The readers take elements one
 * after another, check each one's type and stop with false at the first missing or mistyped
 * element. The writers create one new IntegerVar or FloatVar per value and append it to the
 * output. TruncToInt32 and the wrapping helpers keep conversions of script numbers defined for any
 * input.
 */
#include "bridge/list_io.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace pexlow {

namespace {

template <class VarT, class T>
bool ReadLayout(const DynVar& in, T* values, size_t n, VariableType type, Walk walk) {
    for (size_t i = 0; i < n; ++i) {
        // The reading position lives in the DynVar. With Walk::Next even the first read uses
        // getNextVar, so consecutive Read calls, as in ReadText, go on where the previous one
        // stopped.
        Variable* v = (i == 0 && walk == Walk::First) ? in.getFirstVar() : in.getNextVar();
        if (v == nullptr || v->isA() != type) return false;
        values[i] = static_cast<T>(static_cast<VarT*>(v)->getValue());
    }
    return true;
}

}  // namespace

bool ReadInts(const DynVar& in, int32_t* values, size_t n, Walk walk) {
    return ReadLayout<IntegerVar>(in, values, n, INTEGER_VAR, walk);
}

bool ReadFloats(const DynVar& in, double* values, size_t n) {
    return ReadLayout<FloatVar>(in, values, n, FLOAT_VAR, Walk::Next);
}

bool ReadText(const DynVar& in, char* text, size_t size) {
    int32_t n = 0;
    // The count must leave room for the closing zero: with size 64, n may be 0 to 63.
    if (!ReadInts(in, &n, 1) || n < 0 || static_cast<size_t>(n) >= size) return false;
    std::vector<int32_t> codes(static_cast<size_t>(n));
    if (!ReadInts(in, codes.data(), codes.size())) return false;
    // Only the low byte of each code is kept, so the code 321 (0x141) is stored as 65.
    for (size_t i = 0; i < codes.size(); ++i) text[i] = static_cast<char>(codes[i] & 0xFF);
    text[codes.size()] = '\0';
    return true;
}

IntegerVar* FirstOutputInteger(DynVar& out) {
    Variable* v = out.getFirstVar();
    return (v != nullptr && v->isA() == INTEGER_VAR) ? static_cast<IntegerVar*>(v) : nullptr;
}

void AppendInt(DynVar& out, int32_t value) {
    auto* v = new IntegerVar(0);
    v->setValue(value);
    out.append(v);
}

void AppendBytes(DynVar& out, const char* bytes, size_t n) {
    // The int8_t cast sign-extends bytes above 127, so the byte 0xE9 is appended as -23.
    for (size_t i = 0; i < n; ++i) AppendInt(out, static_cast<int8_t>(bytes[i]));
}

void AppendCountedText(DynVar& out, const char* text, size_t size) {
    const size_t length = strnlen(text, size);
    AppendInt(out, static_cast<int32_t>(length));
    AppendBytes(out, text, length);
}

void AppendFloat(DynVar& out, float value) {
    auto* v = new FloatVar(0.0);
    v->setValue(static_cast<double>(value));
    out.append(v);
}

int32_t TruncToInt32(double x) {
    // The bounds are tested before the cast because converting an out-of-range double to int32_t
    // is undefined; 3e9 gives 2147483647.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

}  // namespace pexlow
