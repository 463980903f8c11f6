/*
 * Checks the byte-exact coding of values into items. EncodeIntCode, EncodeFloatCode and
 * EncodeStringCode write an item and return its size, ValueCodeSize tells the size from the first
 * byte alone, and DecodeValueCode turns an item back into an integer, a float and a text and
 * returns the bytes it consumed. Each table pairs a value with its exact bytes and decoded text,
 * so any change in the coding shows as a byte difference. Further cases cover floats without a
 * digit form, texts too long to carry a size, strings at each header row's bounds, and bytes that
 * are no proper item.
 */
#include "engine/model/value_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the first n bytes of an output buffer, so a failing comparison prints both byte lists.
Bytes Head(const uint8_t* p, int n) {
    return Bytes(p, p + n);
}

// The texts carry a leading "0" for non-negative values and a "-" for negative ones, as in "010"
// and "-45".
struct IntCase {
    int32_t value;
    Bytes item;
    const char* text;  // decoded text
};

TEST(ValueCode, IntegersCodeAndDecodeByteExact) {
    const IntCase cases[] = {
        {0, {0x01}, "00"},
        {7, {0x71}, "07"},
        {10, {0x12, 0x00}, "010"},
        {123, {0x13, 0x32}, "0123"},
        {-45, {0xA3, 0x54}, "-45"},
        {2147483647, {0x2A, 0x41, 0x47, 0x38, 0x46, 0x07}, "02147483647"},
        {INT32_MIN, {0xAB, 0x12, 0x74, 0x84, 0x63, 0x84}, "-2147483648"},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value);
        // Zeroed, so bytes behind a short item are the same in every case.
        uint8_t out[kNumberCodeMax] = {};
        int size = EncodeIntCode(&c.value, out);
        ASSERT_EQ(size, static_cast<int>(c.item.size()));
        EXPECT_EQ(Head(out, size), c.item);
        // A reader skipping items relies on the header byte alone giving the item's full size.
        EXPECT_EQ(ValueCodeSize(out[0]), size);

        int32_t i = -1;
        float f = -1;
        char text[kDecodedTextBytes];
        // Decoding must consume exactly the encoded size and give the same number as integer and
        // as float.
        EXPECT_EQ(DecodeValueCode(out, &i, &f, text), size);
        EXPECT_EQ(i, c.value);
        EXPECT_EQ(f, static_cast<float>(c.value));
        EXPECT_STREQ(text, c.text);
    }
}

// decoded differs from value for floats with no digit form; asInt is the integer part truncated
// toward zero, so -3.7 gives -3.
struct FloatCase {
    float value;
    Bytes item;
    float decoded;
    int32_t asInt;
    const char* text;
};

TEST(ValueCode, FloatsCodeAndDecodeByteExact) {
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities and NaN encode to the same bytes as -99999.0, so a decoder cannot tell them apart
    // from that value.
    const FloatCase cases[] = {
        {12.5f, {0x14, 0xB2, 0x05}, 12.5f, 12, "012.5"},
        {0.0f, {0x02, 0x0B}, 0.0f, 0, "00."},
        {12.0f, {0x13, 0xB2}, 12.0f, 12, "012."},  // the point stays
        {0.125f, {0x05, 0x1B, 0x52}, 0.125f, 0, "00.125"},
        {-0.5f, {0xA4, 0xB0, 0x05}, -0.5f, 0, "-0.5"},
        {3.7f, {0x33, 0x7B}, 3.7f, 3, "03.7"},
        {-3.7f, {0xA4, 0xB3, 0x07}, -3.7f, -3, "-3.7"},
        {-99999.0f, {0xA7, 0x99, 0x99, 0xB9}, -99999.0f, -99999, "-99999."},
        // No nibble codes for "inf" or "nan": coded as the no-value marker.
        {inf, {0xA7, 0x99, 0x99, 0xB9}, -99999.0f, -99999, "-99999."},
        {-inf, {0xA7, 0x99, 0x99, 0xB9}, -99999.0f, -99999, "-99999."},
        {std::nanf(""), {0xA7, 0x99, 0x99, 0xB9}, -99999.0f, -99999, "-99999."},
        // 14 characters, the longest text with a size: 8 bytes.
        {-123456.765625f,
         {0xAE, 0x21, 0x43, 0x65, 0x7B, 0x56, 0x26, 0x05},
         -123456.765625f,
         -123456,
         "-123456.765625"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t out[kNumberCodeMax] = {};
        int size = EncodeFloatCode(&c.value, out);
        ASSERT_EQ(size, static_cast<int>(c.item.size()));
        EXPECT_EQ(Head(out, size), c.item);

        int32_t i = -1;
        float f = -1;
        char text[kDecodedTextBytes];
        EXPECT_EQ(DecodeValueCode(out, &i, &f, text), size);
        EXPECT_EQ(f, c.decoded);
        EXPECT_EQ(i, c.asInt);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(ValueCode, LongFloatTextHasNoSizeAndStaysInsideEightBytes) {
    // "100000000000000000000." has 22 characters: size 0, count 22 mod 16 = 6.
    uint8_t out[kNumberCodeMax + 4];
    // 0xEE guard bytes reveal any write beyond the item.
    std::memset(out, 0xEE, sizeof out);
    float big = 1e20f;
    EXPECT_EQ(EncodeFloatCode(&big, out), 0);
    EXPECT_EQ(out[0], 0x16);
    // The text written is the float's exact decimal expansion, not the short form 1e20.
    EXPECT_EQ(out[7], 0x78) << "characters 13 and 14 of 100000002004087734272.";
    for (int b = kNumberCodeMax; b < kNumberCodeMax + 4; ++b) EXPECT_EQ(out[b], 0xEE);

    float most = -std::numeric_limits<float>::max();  // 41 characters
    EXPECT_EQ(EncodeFloatCode(&most, out), 0);
    EXPECT_EQ(out[0], 0xA9);
    for (int b = kNumberCodeMax; b < kNumberCodeMax + 4; ++b) EXPECT_EQ(out[b], 0xEE);
    // Worked example: 41 characters leave 41 mod 16 = 9 in the low nibble of 0xA9, so
    // ValueCodeSize reports 9 / 2 + 1 = 5 bytes although the encoder returned 0.
    EXPECT_EQ(ValueCodeSize(out[0]), 9 / 2 + 1) << "a reader sees the count, not the length";
}

// Each header row holds fifteen lengths, the low nibble counting from the row's start: length 31
// gives 0xE1 (31 - 30), length 60 gives 0xFF (60 - 45).
TEST(ValueCode, StringsCodeAndDecodeAtEveryHeaderRow) {
    struct Case {
        int length;
        uint8_t header;
    };
    const Case cases[] = {{1, 0xC1},  {15, 0xCF}, {16, 0xD1}, {30, 0xDF}, {31, 0xE1},
                          {45, 0xEF}, {46, 0xF1}, {59, 0xFE}, {60, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text;
        for (int k = 0; k < c.length; ++k) text += static_cast<char>('a' + k % 26);
        // One guard byte behind the largest string item.
        uint8_t out[kStringCodeMax + 1];
        out[kStringCodeMax] = 0xEE;
        int size = EncodeStringCode(text.c_str(), out);
        ASSERT_EQ(size, c.length + 1);
        EXPECT_EQ(out[0], c.header);
        // The characters follow the header raw; the size counts the header plus the characters,
        // with no terminator.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), c.length), text);
        EXPECT_EQ(out[kStringCodeMax], 0xEE);
        EXPECT_EQ(ValueCodeSize(out[0]), size);

        int32_t i = 5;
        float f = 5;
        char decoded[kDecodedTextBytes];
        EXPECT_EQ(DecodeValueCode(out, &i, &f, decoded), size);
        EXPECT_EQ(decoded, text);
        EXPECT_EQ(i, 5) << "numbers untouched by a string";
        EXPECT_EQ(f, 5.0f);
    }
}

// An empty string and a 61-character one both return 0 and leave the buffer as it was, while a
// 0xC0 header still decodes, consuming one byte and giving an empty text.
TEST(ValueCode, StringsOutsideOneToSixtyWriteNothing) {
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(EncodeStringCode("", out), 0);
    std::string longText(61, 'x');
    EXPECT_EQ(EncodeStringCode(longText.c_str(), out), 0);
    EXPECT_EQ(out[0], 0xEE);

    const uint8_t empty[] = {0xC0};
    char decoded[kDecodedTextBytes] = "junk";
    int32_t i = 0;
    float f = 0;
    EXPECT_EQ(DecodeValueCode(empty, &i, &f, decoded), 1);
    EXPECT_STREQ(decoded, "");
}

TEST(ValueCode, GarbageNumberCodesAreSkipped) {
    // Codes 12-15 occur only in bytes that are no item; they add nothing.
    const uint8_t item[] = {0x13, 0xC2, 0x00};
    int32_t i = 0;
    float f = 0;
    char text[kDecodedTextBytes];
    // The size comes from the header alone, so the third byte is never read.
    EXPECT_EQ(DecodeValueCode(item, &i, &f, text), 2);
    EXPECT_STREQ(text, "012");
    EXPECT_EQ(i, 12);

    // A count of 0 has size 0 and decodes as 0.
    const uint8_t zero[] = {0x90};
    EXPECT_EQ(DecodeValueCode(zero, &i, &f, text), 0);
    EXPECT_EQ(i, 0);
    EXPECT_STREQ(text, "0");

    // Fifteen nines: out of the integer range, saturated, never undefined.
    const uint8_t nines[] = {0x9F, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99};
    EXPECT_EQ(DecodeValueCode(nines, &i, &f, text), 8);
    EXPECT_EQ(i, INT32_MAX);
}

}  // namespace
}  // namespace tavrin
