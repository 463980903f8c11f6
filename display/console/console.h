// The text console of the operator display: a frame position and a text
// cursor relative to it, one colour pair at a time. Screen cell = frame
// position + cursor. The debug screens, the device warnings and the error
// display write through here; without a terminal nothing is shown, but the
// state below still moves as if it were.
#pragma once

#include <cstdint>

#include "engine/model/snapshot_reader.h"

namespace tavrin {

// Passed for a coordinate, size or colour of any display function: keep the
// current value.
inline constexpr int32_t KeepValue = -32767;

inline constexpr int kConsTextBufBytes = 124;
// Longest line ConsGetLine reads; its buffers hold one more for the zero.
inline constexpr int kConsLineChars = 160;

struct ConsStateRec {
    int32_t Cols;  // width and height blanked by ConsOpen and clipped to by ConsClearRect
    int32_t Rows;
    int32_t FrameX;  // screen position of the frame
    int32_t FrameY;
    int32_t CursorX;  // text cursor relative to the frame
    int32_t CursorY;
    int32_t Background;  // colour numbers 0-15, turned into Attribute by ConsOpen
    int32_t Foreground;
    uint16_t Attribute;  // character attribute in use
};
extern ConsStateRec ConsState;

// Shared by ConsFormInt and ConsFormFloat: each call overwrites it.
extern char ConsTextBuf[kConsTextBufBytes];

// ConsState and ConsTextBuf back to their load values (the terminal itself is
// platform/console's).
void ResetConsole();

// printf formatting of one value into ConsTextBuf; returns the buffer.
const char* ConsFormInt(const char* format, int32_t value);
const char* ConsFormFloat(const char* format, float value);

// FrameX := x - 2, FrameY := y - 2, and the colour pair; KeepValue keeps a field.
void ConsSetFrame(int32_t x, int32_t y, int32_t background, int32_t foreground);
// Sets the size (unless KeepValue), derives Attribute from the colour pair,
// opens the console (or keeps the open one), blanks columns 0 to Cols and
// rows 0 to Rows (both included) and places the screen cursor.
void ConsOpen(int32_t cols, int32_t rows);
// Writes text at the cursor (x, y; KeepValue keeps a coordinate) in
// Attribute, moves the cursor past it; returns nonzero when the final cursor
// move succeeded (0 without a console).
int32_t ConsWrite(int32_t x, int32_t y, const char* text);
// One key: its character code, or platform::kConsoleKeyNoChar for a key
// without a Latin-1 character; 0 at once without a console.
int32_t ConsGetKey();
// Line editor at the cursor: keys up to Enter (13) or 160 characters,
// backspace (8) removes the last one, a key without a character adds none.
// `out` receives the line (161 bytes).
// The cursor ends at start + 2 x length. Returns the length.
int32_t ConsGetLine(char* out);
// ConsGetLine, then the line scanned with the scanf `format` into `target`;
// returns the line length.
int32_t ConsGetValue(const char* format, void* target);
int32_t ConsGetFloat(float* target);
// Blanks the rectangle from (x, y) to (x + w, y + h), clipped to Cols x Rows.
void ConsClearRect(int32_t x, int32_t y, int32_t w, int32_t h);
// The four-line logo (35 characters a line) at (x, y) to (x, y + 3).
void ConsBanner(int32_t x, int32_t y);
// " [counter: a b c d]" at the frame's corner; returns counter + 1, or 0 once
// counter reaches 999.
int32_t ConsDataRow(int32_t counter, int32_t a, int32_t b, int32_t c, int32_t d);
// Closes the console and gives the terminal back as it was.
void ConsClose();

// The five-line logo on rows y - 4 to y; returns the last ConsWrite result.
int32_t ShowBanner(int32_t y);

// Reads the 16 members of group 1-4 from the scan dump through CurrValue and
// CurrStatus, after blanking the rows below its moving display row (column 39,
// rows 11-18); returns 0.
int32_t ShowGroupOnConsole(DumpBytes dump, int32_t group);
// The display row back to its first row.
void ResetGroupDisplay();

// The debug screens: show the five values, wait for a key, close the console.
int32_t ShowIntegers(int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t i4);
int32_t ShowFloats(float n, float f1, float f2, float f3, float f4);

}  // namespace tavrin
