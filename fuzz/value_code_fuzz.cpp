// The value item coding on arbitrary bytes: the input is decoded as a run of
// items, each from a buffer of exactly its announced size (so a read past an
// item is caught), and its first bytes are coded and decoded again as an
// integer, a float and a text, which must come back as they went in.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/calib/calib.h"
#include "engine/model/value_code.h"
#include "fuzz/fuzz_support.h"

using namespace tavrin;

namespace {

constexpr int32_t kUntouchedInt = 0x5A5A5A5A;
constexpr float kUntouchedFloat = 12345.0f;

struct Decoded {
    int Size;
    int32_t Int = kUntouchedInt;
    float Float = kUntouchedFloat;
    std::unique_ptr<char[]> Text = std::make_unique<char[]>(kDecodedTextBytes);
};

// Decodes `n` bytes copied into a buffer of their own.
Decoded DecodeExact(const uint8_t* bytes, int n) {
    auto item = std::make_unique<uint8_t[]>(static_cast<size_t>(n));
    std::memcpy(item.get(), bytes, static_cast<size_t>(n));
    Decoded d;
    d.Size = DecodeValueCode(item.get(), &d.Int, &d.Float, d.Text.get());
    return d;
}

// The integer a decoded float gives: truncated toward zero, held to 32 bits.
int32_t WholeOf(float f) {
    double whole = std::trunc(f);
    if (whole >= 2147483647.0) return INT32_MAX;
    if (whole <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(whole);
}

bool IsNumberText(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if ((*c < '0' || *c > '9') && *c != '-' && *c != '.') return false;
    }
    return true;
}

void DecodeItems(const uint8_t* data, size_t size) {
    for (size_t pos = 0; pos < size;) {
        int n = ValueCodeSize(data[pos]);
        if (n == 0) {  // a number item without a form of its own: one byte on
            ++pos;
            continue;
        }
        if (pos + static_cast<size_t>(n) > size) return;
        Decoded d = DecodeExact(data + pos, n);
        fuzz::Require(d.Size == n, "an item decodes to its announced size");
        if (IsStringHeader(data[pos])) {
            fuzz::Require(d.Int == kUntouchedInt && d.Float == kUntouchedFloat,
                          "a string item leaves the numbers alone");
        } else {
            fuzz::Require(std::strlen(d.Text.get()) <= 16 && IsNumberText(d.Text.get()),
                          "a number item decodes to a number text");
            // An integer item gives its float, a float item its integer.
            fuzz::Require(d.Float == static_cast<float>(d.Int) || d.Int == WholeOf(d.Float),
                          "the integer and the float of a number item agree");
        }
        pos += static_cast<size_t>(n);
    }
}

void IntRoundTrip(int32_t v) {
    auto out = std::make_unique<uint8_t[]>(kNumberCodeMax);
    int size = EncodeIntCode(&v, out.get());
    fuzz::Require(size >= 1 && size <= 6, "every integer has an item");
    Decoded d = DecodeExact(out.get(), size);
    fuzz::Require(d.Size == size && d.Int == v, "an integer comes back");
}

void FloatRoundTrip(float v) {
    auto out = std::make_unique<uint8_t[]>(kNumberCodeMax);
    int size = EncodeFloatCode(&v, out.get());
    if (!std::isfinite(v)) {
        fuzz::Require(size == 4, "a non-finite float is coded as the no-value mark");
        fuzz::Require(DecodeExact(out.get(), size).Float == kNoValue, "no-value mark");
        return;
    }
    if (size == 0) return;  // a text of 16 or more characters has no item
    Decoded d = DecodeExact(out.get(), size);
    double error = std::fabs(static_cast<double>(d.Float) - v);
    fuzz::Require(d.Size == size && error <= 1e-6 + std::fabs(v) * 1.2e-7,
                  "a float comes back to its six decimals");
    fuzz::Require(d.Int == WholeOf(d.Float), "a float's integer is truncated toward zero");
}

void TextRoundTrip(const uint8_t* data, size_t size) {
    char text[kStringItemChars + 8] = {};
    std::memcpy(text, data, size < sizeof text - 1 ? size : sizeof text - 1);
    size_t n = std::strlen(text);
    auto out = std::make_unique<uint8_t[]>(kStringCodeMax);
    int got = EncodeStringCode(text, out.get());
    if (n < 1 || n > kStringItemChars) {
        fuzz::Require(got == 0, "a text outside 1-60 characters has no item");
        return;
    }
    fuzz::Require(got == static_cast<int>(n) + 1, "a text's item size");
    Decoded d = DecodeExact(out.get(), got);
    fuzz::Require(d.Size == got && std::strcmp(d.Text.get(), text) == 0, "a text comes back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeItems(data, size);
    if (size >= 4) {
        int32_t i = 0;
        float f = 0;
        std::memcpy(&i, data, 4);
        std::memcpy(&f, data, 4);
        IntRoundTrip(i);
        FloatRoundTrip(f);
    }
    TextRoundTrip(data, size);
    return 0;
}
