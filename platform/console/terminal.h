// The text console on the process's controlling terminal (/dev/tty, never the
// standard streams). The console keeps a model of character cells, each with a
// Windows-style attribute (low nibble foreground, high nibble background; bits
// blue 1, green 2, red 4, bright 8), and mirrors every change to the terminal
// with VT100 sequences on its alternate screen.
//
// While a console is attached, SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGTSTP
// first give the terminal back (modes, normal screen, attributes, cursor) and
// then take the effect they had before: the default one (for SIGTSTP a stop),
// or the handler that was there. If the process goes on, the console comes
// back at its next use, or at once in a key read that waits: alternate screen,
// the cell model redrawn, the key modes. SIGCONT, after a stop of any kind,
// brings it back the same way. It comes back only while the process is in the
// terminal's foreground group. Ignored signals stay ignored; detaching puts
// the previous handlers back, and so does the end of the process.
//
// No terminal means no console: attaching fails, writes go nowhere, cursor
// moves fail and key reads return 0 at once. A process that is not in the
// terminal's foreground group has no console either, since touching the
// terminal would stop it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrin::platform {

// Capacity of the cell model; writes outside it are clipped.
inline constexpr int kConsoleCols = 256;
inline constexpr int kConsoleRows = 128;
// Attribute of the cells of a freshly attached console (grey on black).
inline constexpr uint16_t kConsoleBlankAttribute = 0x07;

// Opens the terminal, saves its modes, guards them against the signals above
// and switches to the alternate screen.
// Returns true when a console exists afterwards (an attached one is reused).
bool ConsoleAttach();
// Leaves the alternate screen, restores the terminal's modes and closes it.
void ConsoleDetach();
bool ConsoleAttached();

// Puts `len` characters with `attr` into the cells from (x, y) rightward,
// clipped to the row and the model (and on screen to the terminal's size).
// Bytes below 0x20 and 0x7F-0x9F are shown as '?', since the terminal would
// act on them; 0xA0-0xFF as their Latin-1 characters where the locale
// (LC_ALL, LC_CTYPE, LANG) is UTF-8, else as '?'.
void ConsolePutText(int64_t x, int64_t y, const char* text, size_t len, uint16_t attr);
// Moves the cursor; false without a console or outside the model.
bool ConsoleSetCursor(int64_t x, int64_t y);
// Reads one key with line input and echo off, then restores the modes.
// Enter gives 13 and the terminal's erase key 8. The escape sequences of
// arrow, editing and function keys are read whole and give no key (the read
// goes on); an Esc that nothing follows within a short wait is 27. Where the
// locale is UTF-8 a character's bytes, each within the same wait, are one key:
// its Latin-1 code (é is 0xE9) where it has one, else kConsoleKeyNoChar. So is
// a byte that starts no character, and a sequence that is broken (overlong, a
// surrogate, past U+10FFFF, or cut off by the wait or by a byte that cannot
// belong, which is the next key). Elsewhere every byte is a key. Returns 0
// without a console or when the terminal is closed.
int ConsoleReadKey();
// A key that has no Latin-1 character (such as a UTF-8 "€", or bytes that make
// no character).
inline constexpr int kConsoleKeyNoChar = 0x100;

struct ConsoleCell {
    char Ch;
    uint16_t Attr;
};
// The model's cell at (x, y); a blank with attribute 0 outside the model.
ConsoleCell ConsoleCellAt(int x, int y);
struct ConsoleCursor {
    int X, Y;
};
ConsoleCursor ConsoleCursorAt();

// Rings the bell on the console's terminal, attached or not. false when the
// process has no terminal it may touch.
bool RingTerminalBell();

// Test hooks: attach to a copy of `fd` (a pseudo-terminal) in place of
// /dev/tty, or, with fd < 0, behave as a process without a terminal.
void UseConsoleTerminal(int fd);
void UseControllingTerminal();

// Detaches an attached console and goes back to the state at load: the
// controlling terminal, an empty cell model, the cursor at (0, 0).
void ResetConsoleTerminal();

}  // namespace tavrin::platform
