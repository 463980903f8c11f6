/*
 * Keeps the operator console's state in the global ConsState and drives the platform terminal from
 * it. A screen cell is a frame origin plus a cursor; the sum is taken in 64 bits, and every stored
 * coordinate is saturated to 32 bits. All drawing goes through ConsWrite, which writes at frame +
 * cursor and moves the cursor on. Only ConsOpen turns the colour pair into Attribute, so colours
 * set by ConsSetFrame take effect at the next open. Line input is built on ConsGetKey and
 * ConsWrite, and value input scans the edited line.
 */
#include "display/console/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/console/terminal.h"

namespace tavrin {

namespace {
// Load values: an 80 x 25 area, the frame at (-1, -1) so that cursor (1, 1) is screen cell (0, 0),
// background 5, foreground 10 and attribute 0xF0.
constexpr ConsStateRec kConsStateAtLoad = {80, 25, -1, -1, 1, 1, 5, 10, 0xF0};
}

ConsStateRec ConsState = kConsStateAtLoad;
char ConsTextBuf[kConsTextBufBytes];

void ResetConsole() {
    ConsState = kConsStateAtLoad;
    std::memset(ConsTextBuf, 0, sizeof ConsTextBuf);
}

namespace {

// Cursor arithmetic on caller values must not overflow: sums are worked out
// wide and stored saturated.
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();

// Example: CursorX 2147483640 plus a write of 20 characters stores 2147483647.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp(v, kIntMin, kIntMax));
}

// The cursor's screen cell, computed wide; the platform calls receive these 64-bit values.
int64_t ScreenX() {
    return int64_t{ConsState.FrameX} + ConsState.CursorX;
}
int64_t ScreenY() {
    return int64_t{ConsState.FrameY} + ConsState.CursorY;
}

// Colour pair to attribute. Backgrounds 1, 3, 5 and 15 share one foreground
// table; background 0 has its own, where foreground 0 is not a colour.
constexpr uint16_t kLowNibble[16] = {0, 4, 6, 2, 3, 1, 5, 7, 7, 12, 14, 10, 11, 9, 13, 15};
constexpr uint16_t kLowNibbleOnBlack[16] = {0, 4, 3, 2, 6, 1, 5, 7, 7, 12, 11, 10, 14, 9, 13, 15};

// Attribute stays unchanged for a foreground outside 0-15, for foreground 0 on background 0 and
// for any background other than 0, 1, 3, 5 and 15. Background 1 with foreground 9 gives 0x40 | 12
// = 0x4C.
void DeriveAttribute() {
    int32_t bg = ConsState.Background;
    int32_t fg = ConsState.Foreground;
    if (fg < 0 || fg > 15) return;
    uint16_t high;
    switch (bg) {
        case 0:
            if (fg == 0) return;
            ConsState.Attribute = kLowNibbleOnBlack[fg];
            return;
        case 1:
            high = 0x40;
            break;
        case 3:
            high = 0x20;
            break;
        case 5:
            high = 0x10;
            break;
        case 15:
            high = 0x70;
            break;
        default:
            return;
    }
    ConsState.Attribute = static_cast<uint16_t>(high | kLowNibble[fg]);
}

// The row of spaces ConsOpen paints with, refilled on each open.
char Blanks[platform::kConsoleCols];

}  // namespace

// Each call overwrites the shared buffer, so a returned pointer holds only until the next format
// call; snprintf cuts the text at 123 characters.
const char* ConsFormInt(const char* format, int32_t value) {
    std::snprintf(ConsTextBuf, sizeof ConsTextBuf, format, value);
    return ConsTextBuf;
}

const char* ConsFormFloat(const char* format, float value) {
    std::snprintf(ConsTextBuf, sizeof ConsTextBuf, format, static_cast<double>(value));
    return ConsTextBuf;
}

void ConsSetFrame(int32_t x, int32_t y, int32_t background, int32_t foreground) {
    // The subtraction is done wide: x 10 puts the frame at column 8, and x -2147483648 saturates
    // instead of wrapping.
    if (x != KeepValue) ConsState.FrameX = Saturate(int64_t{x} - 2);
    if (y != KeepValue) ConsState.FrameY = Saturate(int64_t{y} - 2);
    if (background != KeepValue) ConsState.Background = background;
    if (foreground != KeepValue) ConsState.Foreground = foreground;
}

void ConsOpen(int32_t cols, int32_t rows) {
    if (cols != KeepValue) ConsState.Cols = cols;
    if (rows != KeepValue) ConsState.Rows = rows;
    DeriveAttribute();
    // Size and Attribute are already updated when attaching fails; in that case nothing is drawn.
    if (!platform::ConsoleAttach()) return;
    // Columns 0 to Cols and rows 0 to Rows, both bounds included; the cell
    // model clips what lies beyond it.
    int64_t width = int64_t{ConsState.Cols} + 1;
    int64_t lastRow = ConsState.Rows;
    // Cols + 1 columns, cut to the platform's width.
    if (width > platform::kConsoleCols) width = platform::kConsoleCols;
    if (lastRow >= platform::kConsoleRows) lastRow = platform::kConsoleRows - 1;
    // A negative Cols leaves width 0 or less, and nothing is blanked.
    if (width > 0) {
        std::memset(Blanks, ' ', sizeof Blanks);
        for (int64_t row = 0; row <= lastRow; ++row) {
            platform::ConsolePutText(0, row, Blanks, static_cast<size_t>(width),
                                     ConsState.Attribute);
        }
    }
    platform::ConsoleSetCursor(ScreenX(), ScreenY());
}

int32_t ConsWrite(int32_t x, int32_t y, const char* text) {
    if (x != KeepValue) ConsState.CursorX = x;
    if (y != KeepValue) ConsState.CursorY = y;
    // A null text draws nothing but still places the cursor.
    size_t len = text ? std::strlen(text) : 0;
    platform::ConsolePutText(ScreenX(), ScreenY(), text, len, ConsState.Attribute);
    // The cursor moves by the text's length in bytes, whatever part of it the terminal clipped.
    ConsState.CursorX = Saturate(int64_t{ConsState.CursorX} + static_cast<int64_t>(len));
    return platform::ConsoleSetCursor(ScreenX(), ScreenY()) ? 1 : 0;
}

int32_t ConsGetKey() {
    return platform::ConsoleReadKey();
}

int32_t ConsGetLine(char* out) {
    constexpr int kEnter = 13;
    constexpr int kBackspace = 8;
    char line[kConsLineChars + 1] = {};
    int32_t len = 0;
    const int32_t startX = ConsState.CursorX;
    const int32_t startY = ConsState.CursorY;
    int key = 0;
    // Ends at Enter, at kConsLineChars characters or when no key comes; line always keeps a zero
    // behind the last character.
    while (key != kEnter && len < kConsLineChars) {
        key = ConsGetKey();
        if (key == 0) break;  // no console, or the terminal went away
        if (key == kBackspace) {
            if (len > 0) {
                // Steps back one cell and blanks it; the redraw below then rewrites the shorter
                // line from its start.
                ConsState.CursorX = Saturate(int64_t{ConsState.CursorX} - 1);
                ConsWrite(ConsState.CursorX, ConsState.CursorY, " ");
                line[--len] = '\0';
            }
        } else if (key != kEnter && key != platform::kConsoleKeyNoChar) {
            line[len++] = static_cast<char>(key);
        }
        // Each redraw leaves the cursor at start + len; the addition after the loop adds len
        // again, which gives start + 2 x len.
        ConsWrite(startX, startY, line);
    }
    // Copies len characters and the zero, so out needs len + 1 bytes, at most 161.
    if (out) std::memcpy(out, line, static_cast<size_t>(len) + 1);
    ConsState.CursorX = Saturate(int64_t{ConsState.CursorX} + len);
    return len;
}

int32_t ConsGetValue(const char* format, void* target) {
    char line[kConsLineChars + 1];
    int32_t len = ConsGetLine(line);
    // The scan's result is not checked: a line that does not match leaves target as it was.
    std::sscanf(line, format, target);
    // Adds len once more, so after reading a value the cursor stands at start + 3 x len.
    ConsState.CursorX = Saturate(int64_t{ConsState.CursorX} + len);
    return len;
}

int32_t ConsGetFloat(float* target) {
    return ConsGetValue("%f", target);
}

void ConsClearRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Trimmed so the rectangle ends at Cols and Rows: with Cols 80, FrameX 0, x 70 and w 20 the
    // width becomes 10.
    int64_t width = w;
    int64_t height = h;
    if (int64_t{ConsState.FrameX} + x + width > ConsState.Cols)
        width = int64_t{ConsState.Cols} - ConsState.FrameX - x;
    if (int64_t{ConsState.FrameY} + y + height > ConsState.Rows)
        height = int64_t{ConsState.Rows} - ConsState.FrameY - y;
    // Column 0 and row 0 are never blanked; the start is raised to 1.
    const int64_t firstCol = std::max(int64_t{x}, int64_t{1});
    const int64_t firstRow = std::max(int64_t{y}, int64_t{1});
    const int64_t lastCol = int64_t{x} + width;
    const int64_t lastRow = int64_t{y} + height;
    // Empty after clipping: nothing is written and the cursor stays where it was.
    if (firstCol > lastCol || firstRow > lastRow) return;
    // Only cells inside the model can change, so the walk covers those alone;
    // the cursor still ends where the whole walk would leave it.
    const int64_t frameX = ConsState.FrameX;
    const int64_t frameY = ConsState.FrameY;
    // The walk skips cells left of or above the screen: with FrameX -1 it starts no lower than
    // column 1.
    const int64_t walkFirstCol = std::max(firstCol, -frameX);
    const int64_t walkFirstRow = std::max(firstRow, -frameY);
    // The kIntMax limit keeps the int32_t casts inside the loop in range.
    const int64_t walkLastCol = std::min({lastCol, platform::kConsoleCols - 1 - frameX, kIntMax});
    const int64_t walkLastRow = std::min({lastRow, platform::kConsoleRows - 1 - frameY, kIntMax});
    for (int64_t row = walkFirstRow; row <= walkLastRow; ++row) {
        for (int64_t col = walkFirstCol; col <= walkLastCol; ++col) {
            ConsWrite(static_cast<int32_t>(col), static_cast<int32_t>(row), " ");
        }
    }
    // The cursor ends one past the right edge on the last row, even when the walk was shortened or
    // empty.
    ConsState.CursorX = Saturate(lastCol + 1);
    ConsState.CursorY = Saturate(lastRow);
    platform::ConsoleSetCursor(ScreenX(), ScreenY());
}

// Starts at cursor (0, 0) of the frame; each later field follows the one before it through
// KeepValue.
int32_t ConsDataRow(int32_t counter, int32_t a, int32_t b, int32_t c, int32_t d) {
    ConsWrite(0, 0, " [");
    ConsWrite(KeepValue, KeepValue, ConsFormInt(" %3d:", counter));
    for (int32_t value : {a, b, c, d}) ConsWrite(KeepValue, KeepValue, ConsFormInt(" %6d ", value));
    ConsWrite(KeepValue, KeepValue, "]");
    // 998 gives 999; 999 and anything above give 0; negative counters count upward.
    return counter < 999 ? counter + 1 : 0;
}

void ConsClose() {
    platform::ConsoleDetach();
}

}  // namespace tavrin
