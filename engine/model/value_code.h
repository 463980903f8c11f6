// Value items: the self-sized coding of numbers and texts inside message
// payloads.
//
// Number item (integers and floats): the decimal text as 4-bit codes, '0'-'9'
// as 0-9, '-' as 10, '.' as 11. Character 0 goes into the high nibble of byte
// 0, character i >= 1 into byte (i + 1) / 2 (low nibble for odd i, high for
// even i); the low nibble of byte 0 holds the character count modulo 16. Size
// c / 2 + 1 for a count c of 1-15; a count of 0 or of 16 and more has size 0.
//
// String item (texts of 1-60 characters): a header byte 0xC0 + n (n 1-15),
// 0xD0 + (n - 15), 0xE0 + (n - 30) or 0xF0 + (n - 45), then the characters
// without a terminator; size n + 1. The header's high nibble (12-15) tells it
// from a number item, whose first character code is at most 11.
#pragma once

#include <cstdint>

namespace tavrin {

// "No value": the mark a number item carries for a value that has no number
// (and the physical value of a reading that converts to none, engine/calib).
inline constexpr float kNoValue = -99999.0f;

inline constexpr int kNumberCodeMax = 8;   // bytes of the longest number item
inline constexpr int kStringCodeMax = 61;  // bytes of the longest string item
inline constexpr int kStringItemChars = 60;
// A decoded text: a string of up to 60 characters, or a number text of up to
// 16 characters ("0" and 15 codes), and the terminator.
inline constexpr int kDecodedTextBytes = kStringItemChars + 1;

// The item size announced by an item's first byte.
int ValueCodeSize(uint8_t first);
// The size by the number rule alone, from the count in the low nibble.
int NumberCodeSize(uint8_t first);
inline constexpr bool IsStringHeader(uint8_t first) {
    return (first >> 4) >= 12;
}

// "%d" text of *value; out receives at most 8 bytes. Returns the size.
int EncodeIntCode(const int32_t* value, uint8_t* out);

// "%f" text of *value with the trailing '0' characters removed ("12." keeps
// its point). A non-finite value is coded as the no-value mark kNoValue. At
// most 15 characters
// are packed (out receives at most 8 bytes); a longer text has size 0 and its
// count modulo 16 in the low nibble.
int EncodeFloatCode(const float* value, uint8_t* out);

// A text of 1-60 characters as a string item into out (61 bytes); an empty
// text or a longer one writes nothing and returns 0.
int EncodeStringCode(const char* text, uint8_t* out);

// Decodes one item; `in` must hold ValueCodeSize(in[0]) bytes.
// String item: textOut (61 bytes) receives the text; intOut and floatOut are
// left alone. Number item: textOut receives the built text, which starts as
// "0" ("0123" for 123; '-' replaces all before it); a text with '.' sets
// *floatOut to its value and *intOut to that value truncated toward zero,
// otherwise *intOut to the integer and *floatOut to it as a float. Codes
// 12-15 inside a number are skipped. Returns the size.
int DecodeValueCode(const uint8_t* in, int32_t* intOut, float* floatOut, char* textOut);

// Codes and decodes the integer and float read from `text` for `passes`
// passes (the text itself in the first), adding 1 and 1.001 after each pass;
// reports nothing and waits 1 s at the end. A self-check of the coding that
// nothing in the system calls.
void TestValueCode(const char* text, int passes);

}  // namespace tavrin
