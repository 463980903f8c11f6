/*
 * Packs numbers as their decimal text in 4-bit codes, and texts as a header byte followed by the
 * raw characters; it also decodes either kind back into a text, an integer and a float. The
 * encoders print the value with std::to_chars. PackNumberText then lays the codes out in the
 * nibble order that CharCode reads back, and NumberSize turns the character count into the item
 * size in both directions.
 */
#include "engine/model/value_code.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/clock/clock.h"

namespace tavrin {

namespace {

// The packer keeps at most this many characters: character 15 would fall into
// byte 8, behind the longest item.
constexpr int kPackedCharsMax = 15;

uint8_t NibbleOf(char c) {
    if (c == '-') return 10;
    if (c == '.') return 11;
    return static_cast<uint8_t>(c - '0');
}

// A count of 3 gives 2 bytes and a count of 15 gives 8; any count outside 1-15 gives 0.
int NumberSize(int count) {
    return count >= 1 && count <= kPackedCharsMax ? count / 2 + 1 : 0;
}

// Packs the n characters of a number text (only '0'-'9', '-', '.').
int PackNumberText(const char* text, int n, uint8_t* out) {
    // Only 15 characters are written, but the header keeps n's own count, so a 16-character text
    // gets nibble 0 and size 0.
    int packed = n < kPackedCharsMax ? n : kPackedCharsMax;
    if (packed < 1) {
        out[0] = 0;
        return 0;
    }
    // Clears the bytes that the loop fills half by half, so that each nibble write can keep its
    // neighbour.
    for (int b = 1; b <= packed / 2; ++b) out[b] = 0;
    out[0] = static_cast<uint8_t>(NibbleOf(text[0]) << 4 | (n & 15));
    for (int i = 1; i < packed; ++i) {
        uint8_t code = NibbleOf(text[i]);
        // For "-12", byte 0 is 0xA3 (code 10, count 3); the 1 goes into byte 1's low nibble and
        // the 2 into its high nibble, giving 0x21.
        uint8_t& byte = out[(i + 1) / 2];
        byte = static_cast<uint8_t>(i % 2 == 1 ? (byte & 0xF0) | code : (byte & 0x0F) | code << 4);
    }
    return NumberSize(n);
}

uint8_t CharCode(const uint8_t* in, int i) {
    if (i == 0) return in[0] >> 4;
    uint8_t byte = in[(i + 1) / 2];
    return i % 2 == 1 ? byte & 0x0F : byte >> 4;
}

int32_t SaturatedInt(double v) {
    // The bounds are checked in double before the cast, so 3e9 becomes INT32_MAX.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);  // truncates toward zero
}

}  // namespace

int ValueCodeSize(uint8_t first) {
    // Header 0xD3 is row 1 with remainder 3: 15 + 3 = 18 characters, so the item is 19 bytes.
    if (IsStringHeader(first)) return 15 * ((first >> 4) - 12) + (first & 15) + 1;
    return NumberCodeSize(first);
}

int NumberCodeSize(uint8_t first) {
    return NumberSize(first & 15);
}

int EncodeIntCode(const int32_t* value, uint8_t* out) {
    char text[16];
    auto r = std::to_chars(text, text + sizeof text, *value);
    return PackNumberText(text, static_cast<int>(r.ptr - text), out);
}

int EncodeFloatCode(const float* value, uint8_t* out) {
    double v = *value;
    // The no-value mark keeps infinities and NaN out of the fixed-format text.
    if (!std::isfinite(v)) v = kNoValue;
    // Locale-independent "%f": six decimals; the longest float text has 47.
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    int n = static_cast<int>(r.ptr - text);
    while (n > 0 && text[n - 1] == '0') --n;
    return PackNumberText(text, n, out);
}

int EncodeStringCode(const char* text, uint8_t* out) {
    int n = static_cast<int>(strnlen(text, kStringItemChars + 1));
    if (n < 1 || n > kStringItemChars) return 0;
    int row = (n - 1) / 15;  // 1-15, 16-30, 31-45, 46-60
    out[0] = static_cast<uint8_t>((0xC0 + 0x10 * row) + (n - 15 * row));
    std::memcpy(out + 1, text, static_cast<size_t>(n));
    return n + 1;
}

int DecodeValueCode(const uint8_t* in, int32_t* intOut, float* floatOut, char* textOut) {
    if (IsStringHeader(in[0])) {
        int n = ValueCodeSize(in[0]) - 1;
        std::memcpy(textOut, in + 1, static_cast<size_t>(n));
        textOut[n] = '\0';
        return n + 1;
    }
    int count = in[0] & 15;
    int len = 0;
    // The leading "0" lets a code run that starts with '.' still parse as a number; a '-' code
    // discards it along with every character before it.
    textOut[len++] = '0';
    bool isFloat = false;
    for (int i = 0; i < count; ++i) {
        uint8_t code = CharCode(in, i);
        if (code <= 9) {
            textOut[len++] = static_cast<char>('0' + code);
        } else if (code == 10) {
            len = 0;
            textOut[len++] = '-';
        } else if (code == 11) {
            textOut[len++] = '.';
            isFloat = true;
        }
    }
    textOut[len] = '\0';
    if (isFloat) {
        double v = 0;
        // A failed parse leaves v at 0.
        std::from_chars(textOut, textOut + len, v);
        *floatOut = static_cast<float>(v);
        *intOut = SaturatedInt(*floatOut);
    } else {
        long long v = 0;
        // At most 15 digits fit in a long long; the clamp through double then maps, for example,
        // 999999999999999 to INT32_MAX.
        std::from_chars(textOut, textOut + len, v);
        *intOut = SaturatedInt(static_cast<double>(v));
        *floatOut = static_cast<float>(*intOut);
    }
    return NumberSize(count);
}

void TestValueCode(const char* text, int passes) {
    int32_t i = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    float f = std::strtof(text, nullptr);
    uint8_t item[kStringCodeMax];
    char decoded[kDecodedTextBytes];
    int32_t di = 0;
    float df = 0;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass == 0 && EncodeStringCode(text, item) > 0) DecodeValueCode(item, &di, &df, decoded);
        EncodeIntCode(&i, item);
        DecodeValueCode(item, &di, &df, decoded);
        EncodeFloatCode(&f, item);
        DecodeValueCode(item, &di, &df, decoded);
        i += 1;
        f += 1.001f;
    }
    platform::SleepMs(1000);
}

}  // namespace tavrin
