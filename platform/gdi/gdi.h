// Windows and drawing for the graphics toolkit: window classes with a window
// procedure, top-level windows at a given position and client size, a message
// queue that the toolkit polls without waiting, pens, brushes and one font kind,
// and the drawing calls the toolkit paints with, in client pixels (y down).
//
// Two back ends stand behind it. The X back end draws on an X display (Xlib,
// Xft for text). The recording back end has no display: windows exist only
// here and every drawing call is logged as a line of text, so tests can check
// what was drawn without an X server.
//
// The message queue hands out, in this order: posted messages (a window's
// close request), the quit message, input (mouse and keys, in arrival order),
// then a paint message for a window that needs painting. A paint message is
// handed out again until the window has been painted (BeginPaint or the
// default procedure), so the toolkit's pump can wait for it.
//
// Lines follow the toolkit's drawing rule: LineTo leaves out its end pixel, so
// a line of zero length draws nothing (pens of width 1; wider pens draw round
// ends and joins, and solid whatever their style). Rectangle(l, t, r, b) fills
// and frames the pixels l .. r - 1 and t .. b - 1 (corners in either order).
// Arc and Pie run counterclockwise on the screen from the ray through the start
// point to the ray through the end point, on the ellipse in the box. Text is
// placed by the top left corner of its cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::platform::gdi {

using WindowHandle = uint32_t;  // 0: no window
using ObjectHandle = uint32_t;  // pen, brush or font; 0: none

struct Rgb {
    uint8_t Red = 0, Green = 0, Blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class MessageKind : uint8_t {
    None,
    Quit,        // Key holds the code given to PostQuit
    Close,       // the user asked to close the window (posted)
    Destroy,     // sent by DestroyWindow while the window still exists
    Paint,       // the window needs painting
    MouseMove,   // X, Y: client pixel
    ButtonDown,  // left button; X, Y: client pixel
    ButtonUp,
    KeyDown,  // Key: code of the unshifted key (below); keys without one never arrive
    KeyUp,    // Key: the code its key went down with
    Other,    // any other input (other mouse buttons): no meaning to the toolkit
};

struct Message {
    WindowHandle Window = 0;
    MessageKind Kind = MessageKind::None;
    int32_t Key = 0;
    int32_t X = 0, Y = 0;
    // KeyDown: the key was down already, so this is its auto-repeat (what the
    // previous-key-state bit of a Windows key message tells).
    bool Repeat = false;
};

// Virtual-key codes the toolkit relies on; letters are 65-90 ('A'-'Z'), digits
// 48-57, the keypad's digits 96-105 and its operators 106-111, the punctuation
// keys 186-192 and 219-222. On X, a key symbol without a virtual-key code has
// a code only when it is a Latin-1 character: kKeyLatin1 plus that character,
// so its low byte is the character. A key arrives with the code of its symbol
// in the current layout, else in the first layout (the letter keys of a
// second, non-Latin layout stay 'A'-'Z'); a key with neither (a dead key, a
// media key, a key with no symbol) never arrives. The keypad's keys follow
// Num Lock.
//
// On X each key is one physical key: it goes down once (then auto-repeats,
// marked Repeat, while it is held) and comes up once, with the code it went
// down with, also when the layout or Num Lock changed meanwhile. Any number
// of keys may be down. When a window loses the keyboard (the focus, or the
// pointer under a pointer-root focus), every key still down in it comes up
// at once, in the window it went down in, and nothing more of it arrives
// while it stays held, however often the keyboard comes back; nor does
// anything of a key that was down already when a window got the keyboard. A
// window of another client inside one of ours that has the keys (the focus or
// the pointer in it) leaves ours the keyboard: a key that comes up there comes
// up in ours when the keyboard is back, or leaves ours.
inline constexpr int32_t kKeyBackspace = 8;
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyEnter = 13;
inline constexpr int32_t kKeyShift = 16;
inline constexpr int32_t kKeyEscape = 27;
inline constexpr int32_t kKeySpace = 32;
inline constexpr int32_t kKeyLatin1 = 0x1000000;

using WindowProc = int64_t (*)(const Message&);

// A class name is registered once; a second registration fails (false).
bool RegisterWindowClass(const char* name, WindowProc proc, Rgb background);

enum class ShowMode : uint8_t { Hidden, Normal, Minimised };

// A window of a registered class whose client area is `width` x `height` at
// screen (x, y). 0 when the class is unknown or no display can be opened.
WindowHandle CreateWindow(const char* className, const char* title, int32_t x, int32_t y,
                          int32_t width, int32_t height);
// True from creation until the window is destroyed (by DestroyWindow, or by the
// default procedure on a close request) or its display is lost.
bool WindowAlive(WindowHandle window);
// Shows the window. On a display, the first showing waits (briefly, bounded)
// until the window is on the screen, so that what is drawn next is kept.
void ShowWindow(WindowHandle window, ShowMode mode);
void MinimiseWindow(WindowHandle window);
// Sends Destroy to the window's procedure, then removes the window.
void DestroyWindow(WindowHandle window);
// Marks the whole client area as needing paint; with `erase`, the next paint
// first fills it with the class background.
void InvalidateWindow(WindowHandle window, bool erase);

// Takes the next message without waiting; false when there is none.
bool PeekMessage(Message* out);
// Calls the procedure of the message's window (nothing for a dead window or
// the quit message) and returns its result.
int64_t DispatchMessage(const Message& message);
// What the window procedure leaves to the system: a paint message marks the
// window painted, a close request destroys the window.
int64_t DefaultWindowProc(const Message& message);
// Makes the queue hand out one quit message with `code` (again only after a
// new PostQuit).
void PostQuit(int32_t code);
// Gives the processor away until a message may be waiting, at most `maxMs`
// (kNoTimeLimit: as long as it takes); waits nothing without a display.
inline constexpr int32_t kNoTimeLimit = -1;
void WaitForMessage(int32_t maxMs);

enum class PenStyle : uint8_t { Solid, Dotted };  // dotted: every other pixel lit
ObjectHandle MakePen(PenStyle style, int32_t width, Rgb colour);
ObjectHandle MakeBrush(Rgb colour);
// A bold monospace font whose cells are `height` pixels high and `width`
// pixels wide; `face` names the preferred family.
ObjectHandle MakeFont(int32_t height, int32_t width, const char* face);
void DeleteObject(ObjectHandle object);

// Drawing on a window. BeginPaint marks the window painted, erases it when the
// invalidation asked for it and resets the drawing state: black solid pen of
// width 1, white brush, default font, black text, opaque text background,
// current position (0, 0).
void BeginPaint(WindowHandle window);
void EndPaint(WindowHandle window);
// Selects a pen, a brush or a font into the window's drawing state; a deleted
// or unknown object is ignored.
void SelectObject(WindowHandle window, ObjectHandle object);
void SetTransparentBackground(WindowHandle window);
void SetTextColour(WindowHandle window, Rgb colour);
void Rectangle(WindowHandle window, int32_t left, int32_t top, int32_t right, int32_t bottom);
struct Point {
    int32_t X, Y;
};
void Polygon(WindowHandle window, const Point* points, int count);
void MoveTo(WindowHandle window, int32_t x, int32_t y);
void LineTo(WindowHandle window, int32_t x, int32_t y);
void Arc(WindowHandle window, int32_t left, int32_t top, int32_t right, int32_t bottom,
         int32_t startX, int32_t startY, int32_t endX, int32_t endY);
void Pie(WindowHandle window, int32_t left, int32_t top, int32_t right, int32_t bottom,
         int32_t startX, int32_t startY, int32_t endX, int32_t endY);
void TextOut(WindowHandle window, int32_t x, int32_t y, const char* text, int32_t length);

// Destroys every window and object and empties the queue (without calling any
// window procedure); forgets the classes. The chosen back end stays.
void ResetGdi();

// Test hooks.
void UseX11Backend();  // the default
void UseRecordingBackend();
bool RecordingBackendActive();
// The recording back end's log, one line per call, in order, e.g.
// "create 1 GRPH_1 0 0 650x460", "begin 1", "pen solid 1 c0c0c0",
// "rect 30 390 60 385", "lineto 5 6", "text 20 376 \"abc\"", "end 1".
const std::vector<std::string>& RecordedCalls();
void ClearRecordedCalls();
// Input as if the user gave it: queued at once, or handed out one at a time,
// each only when the queue has been found empty in between (a person typing),
// which is how input reaches a toolkit that waits for paints between keys.
// The messages arrive as given, a key-down marked Repeat as an auto-repeat.
void QueueInput(const Message& message);
void QueueInputs(const std::vector<Message>& messages);
void FeedInputWhenIdle(const std::vector<Message>& messages);
// Recording back end: input that arrives while the toolkit paints (keys typed
// while an echo is drawn): batch k is queued when the k-th paint from now
// begins, an empty batch at none.
void QueueInputDuringPaints(const std::vector<std::vector<Message>>& batches);
// A close request for the window, as from the window's close box.
void RequestClose(WindowHandle window);
// X back end: the native window id (0 for none) and a round trip that makes
// sure the server has done everything asked so far.
unsigned long NativeWindowId(WindowHandle window);
void SyncDisplay();

}  // namespace tavrin::platform::gdi
