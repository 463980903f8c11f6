// The graphics toolkit: up to four windows of the class "GRPH_WIN", a
// 16-colour palette with a brush, a solid pen and a dotted pen per colour, one
// font, y-up user coordinates with a per-window origin, keys and left-button
// presses, and the drawing primitives. Nothing in the engine calls it; a host
// program starts it with GrphInitWindows and GrphOpenWin.
//
// Every primitive stores one pending record, marks the current window for
// painting and pumps the thread's messages until the window procedure has
// painted it; so everything runs on the thread that opened the windows. With
// no live current window (none opened, no display, or the user closed it) a
// primitive returns at once and draws nothing, and the waits for input end.
//
// User point (x, y) of window w is client pixel (20 + originX + x,
// 10 + height - originY - y).
#pragma once

#include <cstdint>

#include "display/console/console.h"
#include "display/graphics/button_rec.h"
#include "platform/gdi/gdi.h"

namespace tavrin {

inline constexpr int kGrphSlots = 5;  // windows 1 to 4; slot 0 is never opened
inline constexpr int kGrphColours = 16;
inline constexpr int kGrphTextBufBytes = 84;
inline constexpr int kGrphTextMaxChars = kGrphTextBufBytes - 1;
inline constexpr int kGrphInputMaxChars = 80;

// Drawing margins in pixels around the drawing area.
inline constexpr int32_t kGrphMarginLeft = 20;
inline constexpr int32_t kGrphMarginRight = 10;
inline constexpr int32_t kGrphMarginTop = 10;
inline constexpr int32_t kGrphMarginBottom = 20;

struct GrphWinSlotRec {
    int32_t screenX, screenY;            // the window is created at (screenX, -screenY)
    int32_t width, height;               // drawing area
    int32_t originX, originY;            // user origin inside the drawing area
    int32_t textX, textY;                // text cursor (the baseline of the next text)
    int32_t flags;                       // caller's bits, handed to the paint hook
    int32_t quitShown;                   // 1 once the confirm button has been drawn here
    platform::gdi::WindowHandle window;  // also the window's drawing context
};
extern GrphWinSlotRec GrphWinSlot[kGrphSlots];

extern int32_t GrphCurWin;    // 1-4; 0: not set up
extern int32_t GrphPaintWin;  // window found by the last general paint

struct GrphAttrRec {
    int32_t fontSize;
    int32_t penWidth;
    int32_t backColour;
    int32_t axisColour;
    int32_t drawColour;
    int32_t textColour;
};
extern GrphAttrRec GrphAttr;  // 7, 1, 0, 7, 8, 15 at load
extern int32_t GrphTextRise;  // fontSize * 12 / 7: cell top above the text cursor
extern int32_t GrphTextDrop;  // -(fontSize / 7)

struct GrphPointRec {
    int32_t x, y;
};
// Confirm button: pixels from the left and the lower edge of the drawing frame.
extern GrphPointRec GrphConfirmPos;

struct GrphPrimRec {
    int32_t kind;  // 1 rectangle, 2 quadrilateral, 3 line, 4 corner line,
                   // 5 dotted line, 6 arc, 7 pie, 8 text
    int32_t arg[8];
};
extern GrphPrimRec GrphPendingPrim;
extern int32_t GrphPendingFlag;
extern int32_t GrphPumpCount;  // 15 at load

struct GrphInputRec {
    int32_t idle, moved, clicked;
    int32_t clickX, clickY;  // user coordinates of the last left-button press
    int32_t keyState;        // 0 nothing, 1 a key went down, 2 a key went up
    int32_t shiftPending;
    int32_t lastVKey;
    int32_t lastChar;  // 0-255, 0 for a key without a character; 27 at load
};
extern GrphInputRec GrphInput;

struct GrphInstanceRec {
    void* instance;
    void* prevInstance;
    int32_t showCmd;
};
extern GrphInstanceRec GrphInstance;

struct GrphPaletteRec {
    uint32_t colour[kGrphColours];  // 0x00BBGGRR
    platform::gdi::ObjectHandle brush[kGrphColours];
    platform::gdi::ObjectHandle solidPen[kGrphColours];
    platform::gdi::ObjectHandle dotPen[kGrphColours];
    int32_t made;
};
extern GrphPaletteRec GrphPalette;

struct GrphFontRec {
    int32_t height;
    int32_t width;
    char face[32];
    platform::gdi::ObjectHandle handle;
};
extern GrphFontRec GrphFont;

extern char GrphTextBuf[kGrphTextBufBytes];
extern char GrphInputBuf[kGrphTextBufBytes];

// Window slots, set-up and messages.

// Stores the host values; empties ConsTextBuf, GrphInputBuf and GrphTextBuf;
// gives slots 0-4 their defaults (600 x 400 at screen (0, 0)); then pumps up to
// 32 empty polls. showCmd 0 keeps new windows hidden, 2, 6 and 7 start them
// minimised, anything else shows them.
void GrphInitWindows(void* instance, void* prevInstance, int32_t showCmd);
// Sets the toolkit up on the first call with win 1-4, then opens window win
// (geometry arguments may be KeepValue). 0, or -1 when the window could not be
// created (no display); a win outside 1-4 does nothing.
int32_t GrphOpenWin(int32_t win, int32_t screenX, int32_t screenY, int32_t width, int32_t height);
void GrphWinCreate(int32_t win);
void GrphSetPalette(int32_t index, int32_t red, int32_t green, int32_t blue);
void GrphSetOrigin(int32_t win, int32_t x, int32_t y);
void GrphSetAttrib(int32_t penWidth, int32_t fontSize, int32_t backColour, int32_t axisColour,
                   int32_t drawColour, int32_t textColour);
int64_t GrphWndProc(const platform::gdi::Message& message);
void GrphPumpUntilDone();
// Bits of the result: 1 a key (ch), 2 a left-button press (x, y), 4 the queue
// became empty. The first argument is not read.
int32_t GrphWaitInput(int32_t* spare, int32_t* x, int32_t* y, int32_t* ch);
// 1 a left-button press (x, y), 2 another message, 0 none or a mouse move.
int32_t GrphPollMouse(int32_t* x, int32_t* y);
void GrphRefreshWin(int32_t win, int32_t bits);
void GrphClearWinFlags(int32_t win, int32_t bits);
void GrphCloseWin(int32_t win);

// Hooks; empty in this system.
void GrphIdleHook(int32_t count);
void GrphPaintHook(int32_t win, int32_t bits);
void GrphDrawEnter();
void GrphDrawLeave();

// Drawing primitives, in user coordinates of the current window.
void GrphFillRect(int32_t x, int32_t y, int32_t w, int32_t h);
void GrphFillPolygon(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                     int32_t x4, int32_t y4);
void GrphLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void GrphCornerLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void GrphDotLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void GrphArc(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a1, int32_t a2);
void GrphPie(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a1, int32_t a2);
// At most 83 characters of text are drawn; x and y may be KeepValue.
void GrphText(int32_t x, int32_t y, const char* text);
void GrphPaintPrimitive();

void GrphDashLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dash);
void GrphSquareMarker(int32_t x, int32_t y);
void GrphRoundMarker(int32_t x, int32_t y);
void GrphBevelFrame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour1, int32_t colour2);
// Reads up to 80 characters with echo and Backspace; out receives them
// (81 bytes). Returns the length. Every key pressed is entered once, in the
// order the keys went down, however fast they come; auto-repeats of a held key
// are not. Keys that went down beyond the end of the line begin the next one,
// whenever they come up, unless another pump takes their release first.
int32_t GrphInputLine(int32_t x, int32_t y, int32_t eraseColour, char* out);
// Forgets the keys typed ahead of the line editor.
void ResetInputLineState();
// The window procedure hands the line editor every key that goes down (not
// its auto-repeats) with its character, and every key that comes up, whichever
// pump brought them; the editor keeps those that come while it pumps.
void GrphTypeAheadKeyDown(platform::gdi::WindowHandle window, int32_t vkey, int32_t ch);
void GrphTypeAheadKeyUp(int32_t vkey);
// True while the current window exists: what a wait needs to end.
bool GrphCurrentWindowLive();
// Sleeps until a message may be waiting (the display sent something, or one is
// queued): what the toolkit's loops do when the queue is empty.
void GrphYield();

// Everything above back to its load values, windows and objects released.
void ResetGraphicsState();

}  // namespace tavrin
