// The graphics windows: slots, set-up, palette, origin and attributes, the
// window procedure and the message pumps.
#include <cstdio>
#include <cstring>

#include "display/graphics/arith.h"
#include "display/graphics/buttons.h"
#include "display/graphics/charts.h"
#include "display/graphics/graphics.h"

namespace tavrin {

namespace gdi = platform::gdi;
using grph::Sat32;

// Slots 1 to 4 are the windows that ValidWin accepts. Slot 0 stands in whenever no valid window is
// current, so origin and size reads still have a record to use.
GrphWinSlotRec GrphWinSlot[kGrphSlots];
// 0 means no window is current. GrphOpenWin runs its first-open set-up only while this is 0, and
// GrphCloseWin(KeepValue) sets it back to 0.
int32_t GrphCurWin = 0;
// The slot that GeneralPaint last matched to a paint message. It keeps its earlier value when the
// message's window matches no slot.
int32_t GrphPaintWin = 0;
GrphAttrRec GrphAttr = {7, 1, 0, 7, 8, 15};
int32_t GrphTextRise = 0;
int32_t GrphTextDrop = 0;
GrphPointRec GrphConfirmPos = {5, 5};
// The pump loops run while this is positive. Every input handler and the pending-primitive paint
// set it to 0 to end a wait.
int32_t GrphPumpCount = 15;
GrphInputRec GrphInput = {0, 0, 0, 0, 0, 0, 0, 0, 27};
GrphInstanceRec GrphInstance = {nullptr, nullptr, 0};
GrphPaletteRec GrphPalette;
GrphFontRec GrphFont;
ButtonBarRec QuitButtonRec;

namespace {

constexpr const char* kClassName = "GRPH_WIN";
constexpr const char* kFontFace = "Courier New Bold";
constexpr int32_t kShiftKey = gdi::kKeyShift;
const char* const kQuitLabels[] = {"@Quit"};

// GrphSetPalette uses rows 1 to 15 only; entry 0 always comes from the caller's colour.
constexpr uint8_t kDefaultColours[kGrphColours][3] = {
    {0, 0, 0},     {128, 0, 0},     {128, 128, 0},   {0, 128, 0},     {0, 128, 128}, {0, 0, 128},
    {128, 0, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},     {255, 255, 0}, {0, 255, 0},
    {0, 255, 255}, {0, 0, 255},     {255, 0, 255},   {255, 255, 255},
};

// Red goes in bits 0-7, green in 8-15 and blue in 16-23. Each part is cut to its low byte, so 256
// becomes 0 and -1 becomes 255; for example (255, 128, 0) packs to 0x0080FF.
uint32_t PackColour(int32_t r, int32_t g, int32_t b) {
    return uint32_t{static_cast<uint8_t>(r)} | uint32_t{static_cast<uint8_t>(g)} << 8 |
           uint32_t{static_cast<uint8_t>(b)} << 16;
}

gdi::Rgb RgbOf(uint32_t colour) {
    return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
            static_cast<uint8_t>(colour >> 16)};
}

bool ValidWin(int32_t win) {
    return win >= 1 && win <= 4;
}

bool ValidColour(int32_t index) {
    return index >= 0 && index < kGrphColours;
}

// Deletes whatever the slot held before storing the new object, so rebuilding a colour or the font
// does not pile up old objects.
void Replace(gdi::ObjectHandle& slot, gdi::ObjectHandle made) {
    gdi::DeleteObject(slot);
    slot = made;
}

// The pens take GrphAttr.penWidth as it is at this call. GrphSetAttrib does not call this, so a
// new width reaches the pens only at GrphOpenWin's first open or at a later GrphSetPalette of that
// colour.
void MakeColourObjects(int32_t i) {
    const gdi::Rgb rgb = RgbOf(GrphPalette.colour[i]);
    Replace(GrphPalette.brush[i], gdi::MakeBrush(rgb));
    Replace(GrphPalette.solidPen[i], gdi::MakePen(gdi::PenStyle::Solid, GrphAttr.penWidth, rgb));
    Replace(GrphPalette.dotPen[i], gdi::MakePen(gdi::PenStyle::Dotted, GrphAttr.penWidth, rgb));
}

// The products are taken in 64 bits and then narrowed with Sat32. For fontSize 7: height 49/3 =
// 16, width 8, rise 12, drop -1. For fontSize 1: height 2, width 1, rise 1, drop 0.
void MakeFontAndMetrics() {
    const int64_t size = GrphAttr.fontSize;
    GrphFont.height = Sat32(size * 7 / 3);
    GrphFont.width = Sat32(size * 8 / 7);
    std::snprintf(GrphFont.face, sizeof GrphFont.face, "%s", kFontFace);
    Replace(GrphFont.handle, gdi::MakeFont(GrphFont.height, GrphFont.width, GrphFont.face));
    GrphTextRise = Sat32(size * 12 / 7);
    GrphTextDrop = Sat32(-(size / 7));
}

// The confirm button keeps its place in the drawing frame whatever the origin:
// its position words are the frame position less the origin and the margins.
void SetConfirmPosWords() {
    const GrphWinSlotRec& cur = GrphWinSlot[ValidWin(GrphCurWin) ? GrphCurWin : 0];
    QuitButtonRec.BarX = Sat32(int64_t{GrphConfirmPos.x} - cur.originX - kGrphMarginLeft);
    QuitButtonRec.BarY = Sat32(int64_t{GrphConfirmPos.y} - cur.originY - kGrphMarginBottom);
}

void FillQuitButtonRec() {
    QuitButtonRec.Style = {35, 0, 0, 15, 0, 0, 2, 0, 0, 11, 10, 8, 7};
    // Reads the current window's origin, so GrphCurWin must already name the window; GrphOpenWin
    // sets it just before this call.
    SetConfirmPosWords();
    QuitButtonRec.LabelDx = 2;
    QuitButtonRec.LabelDy = 0;
    QuitButtonRec.Labels = kQuitLabels;
    QuitButtonRec.ButtonStates = 0;
}

// showCmd 0 hides the window, 2, 6 and 7 minimise it, and every other value shows it normally.
gdi::ShowMode ShowModeOf(int32_t showCmd) {
    switch (showCmd) {
        case 0:
            return gdi::ShowMode::Hidden;
        case 2:
        case 6:
        case 7:
            return gdi::ShowMode::Minimised;
        default:
            return gdi::ShowMode::Normal;
    }
}

// The character of a key-down: the key table's, the keypad's characters, the
// codes of Backspace, Tab, Enter, Escape and the space bar, a Latin-1 key's
// own character; 0 for a key that has none (cursor, editing and function
// keys, the modifiers and locks), which types nothing and is no hotkey.
int32_t TranslateKey(int32_t key, bool shifted) {
    // Indexed by digit, so Shift with '2' gives '@' and Shift with '0' gives ')'.
    static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    struct Row {
        int32_t Key;
        char Plain, Shifted;
    };
    // The punctuation keys, then the keypad's operators and point, which
    // Shift leaves as they are.
    static constexpr Row kRows[] = {
        {186, ';', ':'},  {187, '=', '+'}, {188, ',', '<'},  {189, '-', '_'},
        {190, '.', '>'},  {191, '/', '?'}, {192, '`', '~'},  {219, '[', '{'},
        {220, '\\', '|'}, {221, ']', '}'}, {222, '\'', '"'}, {106, '*', '*'},
        {107, '+', '+'},  {109, '-', '-'}, {110, '.', '.'},  {111, '/', '/'},
    };
    static constexpr int32_t kOwnCodes[] = {gdi::kKeyBackspace, gdi::kKeyTab, gdi::kKeyEnter,
                                            gdi::kKeyEscape, gdi::kKeySpace};
    constexpr int32_t kKeypad0 = 96, kKeypad9 = 105;
    if (key >= '0' && key <= '9') return shifted ? kShiftedDigits[key - '0'] : key;
    // Letter keys arrive as upper-case codes; without Shift, adding 32 gives lower case, for
    // example 'A' (65) becomes 'a' (97).
    if (key >= 'A' && key <= 'Z') return shifted ? key : key + 32;
    // Keypad digits ignore Shift: key 100 gives '4' either way.
    if (key >= kKeypad0 && key <= kKeypad9) return '0' + (key - kKeypad0);
    for (const Row& r : kRows)
        if (r.Key == key) return shifted ? r.Shifted : r.Plain;
    for (int32_t own : kOwnCodes)
        if (own == key) return key;
    // Any key whose bits above the low byte equal kKeyLatin1 yields that low byte as its
    // character.
    if ((key & ~0xFF) == gdi::kKeyLatin1) return key & 0xFF;
    return 0;
}

// Converts a window pixel to drawing coordinates. x counts from the left margin. y is turned over
// so that it grows upward, and both are shifted by the origin. With origin (0, 0), a click at py =
// kGrphMarginTop gives y = height.
void SetClick(int32_t px, int32_t py) {
    const GrphWinSlotRec& cur = GrphWinSlot[ValidWin(GrphCurWin) ? GrphCurWin : 0];
    GrphInput.clickX = Sat32(int64_t{px} - kGrphMarginLeft - cur.originX);
    GrphInput.clickY = Sat32(int64_t{kGrphMarginTop} + cur.height - py - cur.originY);
}

// Paints with GrphCurWin set to the matched window, so drawing reaches that window. GrphCurWin is
// restored before EndPaint. When no slot matches, the earlier GrphPaintWin is painted.
void GeneralPaint(const gdi::Message& message) {
    for (int32_t w = 1; w <= 4; ++w) {
        if (GrphWinSlot[w].window == message.Window) {
            GrphPaintWin = w;
            break;
        }
    }
    const int32_t win = GrphPaintWin;
    const int32_t saved = GrphCurWin;
    GrphCurWin = win;
    gdi::BeginPaint(message.Window);
    GrphPaintHook(win, GrphWinSlot[win].flags);
    // quitShown is set only by GrphRefreshWin after it has drawn the quit button, so the button is
    // redrawn only in windows that already showed it.
    if (GrphWinSlot[win].quitShown > 0) GrphRefreshWin(win, 0);
    GrphCurWin = saved;
    gdi::EndPaint(message.Window);
}

}  // namespace

// These hooks are empty here; GrphInitWindows, GeneralPaint and GrphRefreshWin call them.
void GrphIdleHook(int32_t) {}
void GrphPaintHook(int32_t, int32_t) {}
void GrphDrawEnter() {}
void GrphDrawLeave() {}

// False when no window is current as well as when the current window no longer exists.
bool GrphCurrentWindowLive() {
    return ValidWin(GrphCurWin) && gdi::WindowAlive(GrphWinSlot[GrphCurWin].window);
}

void GrphYield() {
    gdi::WaitForMessage(gdi::kNoTimeLimit);
}

// Stores the instance values that GrphWinCreate reads later: prevInstance decides whether the
// class is registered, and showCmd sets the show mode. It also clears the text buffers and gives
// every slot, slot 0 included, the same start values.
void GrphInitWindows(void* instance, void* prevInstance, int32_t showCmd) {
    GrphInstance = {instance, prevInstance, showCmd};
    std::memset(ConsTextBuf, 0, sizeof ConsTextBuf);
    std::memset(GrphInputBuf, 0, sizeof GrphInputBuf);
    std::memset(GrphTextBuf, 0, sizeof GrphTextBuf);
    for (GrphWinSlotRec& slot : GrphWinSlot) slot = {0, 0, 600, 400, 0, 0, 0, 0, 0, 0, 0};
    // Pending messages are dispatched without counting. Only an empty queue calls the idle hook
    // and advances the count, so the loop ends after 32 empty polls or at a Quit.
    int32_t count = 1;
    while (count <= 32) {
        gdi::Message m;
        if (gdi::PeekMessage(&m)) {
            if (m.Kind == gdi::MessageKind::Quit) break;
            gdi::DispatchMessage(m);
        } else {
            GrphIdleHook(count);
            ++count;
        }
    }
}

// The first open of a valid window builds the palette, then every brush and pen, then the
// quit-button record. If an earlier palette exists (after GrphCloseWin(KeepValue) reset
// GrphCurWin), the GrphSetPalette call sets colour 0 to black instead.
int32_t GrphOpenWin(int32_t win, int32_t screenX, int32_t screenY, int32_t width, int32_t height) {
    if (GrphCurWin == 0 && ValidWin(win)) {
        GrphSetPalette(0, 0, 0, 0);
        for (int32_t i = 0; i < kGrphColours; ++i) MakeColourObjects(i);
        GrphCurWin = win;
        FillQuitButtonRec();
    }
    // An invalid window number returns 0 without opening anything; otherwise the result is 0 when
    // the new window exists and -1 when it does not.
    if (GrphCurWin == 0 || !ValidWin(win)) return 0;
    GrphCurWin = win;
    GrphWinSlotRec& slot = GrphWinSlot[win];
    // KeepValue leaves a field as the slot already holds it.
    if (screenX != KeepValue) slot.screenX = screenX;
    if (screenY != KeepValue) slot.screenY = screenY;
    if (width != KeepValue) slot.width = width;
    if (height != KeepValue) slot.height = height;
    SetConfirmPosWords();
    GrphWinCreate(win);
    // The palette needs no realising: colours reach the display as they are.
    return gdi::WindowAlive(slot.window) ? 0 : -1;
}

void GrphWinCreate(int32_t win) {
    if (!ValidWin(win)) return;
    if (GrphInstance.prevInstance == nullptr) {
        // A background index outside the palette falls back to colour 0.
        const int32_t back = ValidColour(GrphAttr.backColour) ? GrphAttr.backColour : 0;
        gdi::RegisterWindowClass(kClassName, GrphWndProc, RgbOf(GrphPalette.colour[back]));
    }
    // The font and text metrics are rebuilt from the current fontSize at every create.
    MakeFontAndMetrics();
    GrphWinSlotRec& slot = GrphWinSlot[win];
    char title[16];
    std::snprintf(title, sizeof title, "GRPH_%d", win);
    // The outer size adds the left margin twice plus the right margin across, and the top and
    // bottom margins plus 30 down. A 600-wide slot becomes 600 + 2 * kGrphMarginLeft +
    // kGrphMarginRight.
    const int64_t outerW =
        int64_t{kGrphMarginLeft} + slot.width + kGrphMarginRight + kGrphMarginLeft;
    const int64_t outerH = int64_t{kGrphMarginTop} + slot.height + kGrphMarginBottom + 30;
    slot.window = gdi::CreateWindow(kClassName, title, slot.screenX, Sat32(-int64_t{slot.screenY}),
                                    Sat32(outerW), Sat32(outerH));
    gdi::ShowWindow(slot.window, ShowModeOf(GrphInstance.showCmd));
}

// The first call only fills the colour table: the given colour becomes entry 0 whatever the index,
// the other entries take the defaults, and no objects are made. Later calls change one entry and
// rebuild its brush and pens; an index outside the palette is ignored.
void GrphSetPalette(int32_t index, int32_t red, int32_t green, int32_t blue) {
    if (!GrphPalette.made) {
        GrphPalette.colour[0] = PackColour(red, green, blue);
        for (int i = 1; i < kGrphColours; ++i)
            GrphPalette.colour[i] =
                PackColour(kDefaultColours[i][0], kDefaultColours[i][1], kDefaultColours[i][2]);
        GrphPalette.made = 1;
        return;
    }
    if (!ValidColour(index)) return;
    GrphPalette.colour[index] = PackColour(red, green, blue);
    MakeColourObjects(index);
}

void GrphSetOrigin(int32_t win, int32_t x, int32_t y) {
    auto set = [&](GrphWinSlotRec& slot) {
        if (x != KeepValue) slot.originX = x;
        if (y != KeepValue) slot.originY = y;
    };
    // KeepValue as win sets the origin of the current window, or of slot 0 when none is current.
    if (win == KeepValue) {
        set(GrphWinSlot[ValidWin(GrphCurWin) ? GrphCurWin : 0]);
    } else if (ValidWin(win)) {
        set(GrphWinSlot[win]);
        // Giving a valid window with both coordinates KeepValue makes that window current, but
        // only once some window is already current.
        if (x == KeepValue && y == KeepValue && GrphCurWin > 0) GrphCurWin = win;
    }
    SetConfirmPosWords();
}

void GrphSetAttrib(int32_t penWidth, int32_t fontSize, int32_t backColour, int32_t axisColour,
                   int32_t drawColour, int32_t textColour) {
    if (penWidth != KeepValue) GrphAttr.penWidth = penWidth;
    if (fontSize != KeepValue) GrphAttr.fontSize = fontSize;
    if (backColour != KeepValue) GrphAttr.backColour = backColour;
    if (axisColour != KeepValue) GrphAttr.axisColour = axisColour;
    if (drawColour != KeepValue) GrphAttr.drawColour = drawColour;
    if (textColour != KeepValue) GrphAttr.textColour = textColour;
    // The font is rebuilt only while a window is current. The new colours and pen width are only
    // stored here.
    if (GrphCurWin > 0) MakeFontAndMetrics();
    SetConfirmPosWords();
}

int64_t GrphWndProc(const gdi::Message& message) {
    using gdi::MessageKind;
    switch (message.Kind) {
        case MessageKind::Paint:
            // A paint of the current window while a primitive is pending draws just that primitive
            // and ends the pump wait. Every other paint, including one for another window, goes
            // through GeneralPaint.
            if (GrphPendingFlag && ValidWin(GrphCurWin) &&
                message.Window == GrphWinSlot[GrphCurWin].window) {
                gdi::BeginPaint(message.Window);
                GrphPendingFlag = 0;
                GrphPaintPrimitive();
                GrphPumpCount = 0;
                gdi::EndPaint(message.Window);
            } else {
                GeneralPaint(message);
            }
            break;
        case MessageKind::MouseMove:
            // moved and clicked are kept exclusive: each mouse message sets one and clears the
            // other.
            GrphInput.moved = 1;
            GrphInput.clicked = 0;
            GrphPumpCount = 0;
            break;
        case MessageKind::ButtonDown:
            SetClick(message.X, message.Y);
            GrphInput.clicked = 1;
            GrphInput.moved = 0;
            GrphPumpCount = 0;
            break;
        case MessageKind::ButtonUp:
            GrphInput.clicked = 0;
            GrphInput.moved = 0;
            GrphPumpCount = 0;
            break;
        case MessageKind::KeyDown:
            GrphInput.keyState = 1;
            GrphPumpCount = 0;
            GrphInput.lastVKey = message.Key;
            // Shift down only arms shiftPending, which applies to the next non-Shift key and is
            // then cleared. Shift then '1' gives '!'; a second '1' with no new Shift key-down
            // gives '1'.
            if (message.Key == kShiftKey) {
                GrphInput.shiftPending = 1;
                break;
            }
            GrphInput.lastChar = TranslateKey(message.Key, GrphInput.shiftPending != 0);
            GrphInput.shiftPending = 0;
            // Auto-repeats still update lastChar but are not passed to type-ahead.
            if (!message.Repeat)
                GrphTypeAheadKeyDown(message.Window, message.Key, GrphInput.lastChar);
            break;
        case MessageKind::KeyUp:
            GrphInput.keyState = 2;
            GrphPumpCount = 0;
            GrphTypeAheadKeyUp(message.Key);
            break;
        case MessageKind::Destroy:
            // Destroy posts a Quit, which ends the pump loops that break on it, and skips default
            // processing.
            gdi::PostQuit(0);
            return 0;
        default:
            break;
    }
    return gdi::DefaultWindowProc(message);
}

// Dispatches until a handler zeroes GrphPumpCount, a Quit arrives, or the current window is gone.
// When the queue is empty it blocks in GrphYield. The decrement leaves -1 after a normal end; for
// example 1 becomes 0 at the next key-up, then -1.
void GrphPumpUntilDone() {
    while (GrphPumpCount > 0) {
        gdi::Message m;
        if (gdi::PeekMessage(&m)) {
            if (m.Kind == gdi::MessageKind::Quit) break;
            gdi::DispatchMessage(m);
        } else {
            // Nothing can end the wait once the current window is gone.
            if (!GrphCurrentWindowLive()) break;
            GrphYield();
        }
    }
    GrphPumpCount -= 1;
}

// Loops until some input sets result. A key adds 1 and stores its character, a click adds 2 and
// stores its coordinates, and an empty queue adds 4, so a click seen while keyState is set returns
// 3. The first pointer argument is not used.
int32_t GrphWaitInput(int32_t*, int32_t* x, int32_t* y, int32_t* ch) {
    int32_t result = 0;
    while (result < 1) {
        // Drains the queue one pass. An empty queue marks idle, and any input handler ends the
        // pass by zeroing GrphPumpCount.
        GrphPumpCount = 1;
        while (GrphPumpCount > 0) {
            gdi::Message m;
            if (!gdi::PeekMessage(&m)) {
                GrphInput.idle = 1;
                GrphPumpCount = 0;
                break;
            }
            if (m.Kind == gdi::MessageKind::Quit) break;
            gdi::DispatchMessage(m);
        }
        if (GrphInput.keyState > 0) {
            if (ch) *ch = GrphInput.lastChar;
            result += 1;
            GrphPendingFlag = 0;
            // After reporting input, waits for the next input message, for example the key-up or
            // button-up, before returning.
            GrphPumpCount = 1;
            GrphPumpUntilDone();
        }
        if (GrphInput.clicked > 0) {
            if (x) *x = GrphInput.clickX;
            if (y) *y = GrphInput.clickY;
            result += 2;
            GrphPendingFlag = 0;
            GrphPumpCount = 1;
            GrphPumpUntilDone();
        }
        if (GrphInput.idle > 0) {
            GrphInput.idle = 0;
            result += 4;
        }
    }
    return result;
}

// Dispatches at most one message, skipping Quit messages; an empty queue or 100 Quits return 0.
// The result is 0 for a move, 1 for a click with its coordinates, and 2 for any other message, a
// button-up included.
int32_t GrphPollMouse(int32_t* x, int32_t* y) {
    GrphInput.moved = 0;
    GrphInput.clicked = 0;
    gdi::Message m;
    for (int quits = 0;;) {
        if (!gdi::PeekMessage(&m)) return 0;
        if (m.Kind != gdi::MessageKind::Quit) break;
        if (++quits >= 100) return 0;
    }
    gdi::DispatchMessage(m);
    int32_t result = 2;
    if (GrphInput.moved) {
        GrphInput.moved = 0;
        result = 0;
    }
    if (GrphInput.clicked) {
        if (x) *x = GrphInput.clickX;
        if (y) *y = GrphInput.clickY;
        result = 1;
    }
    return result;
}

void GrphRefreshWin(int32_t win, int32_t bits) {
    if (!ValidWin(win)) return;
    GrphDrawEnter();
    // Positive bits are added to the window's flags and handed to the paint hook. Otherwise the
    // quit button is drawn only when ButtonStates exceeds 1, and quitShown is set so later paints
    // redraw it.
    if (bits > 0) {
        GrphWinSlot[win].flags |= bits;
        GrphPaintHook(win, bits);
    } else if (QuitButtonRec.ButtonStates > 1) {
        GrphWinSlot[win].quitShown = 1;
        DrawButtonBarRec(&QuitButtonRec);
    }
}

void GrphClearWinFlags(int32_t win, int32_t bits) {
    if (!ValidWin(win)) return;
    // Drops any pending primitive, invalidates the whole window and redraws with the flags that
    // remain. When none remain, GrphRefreshWin takes its quit-button path.
    GrphWinSlot[win].flags &= ~bits;
    GrphPendingFlag = 0;
    gdi::InvalidateWindow(GrphWinSlot[win].window, true);
    GrphRefreshWin(win, GrphWinSlot[win].flags);
}

void GrphCloseWin(int32_t win) {
    // Minimises every window that has flags and leaves none current, so the next GrphOpenWin runs
    // the first-open set-up again.
    if (win == KeepValue) {
        GrphCurWin = 0;
        for (int32_t w = 1; w <= 4; ++w) {
            if (GrphWinSlot[w].flags > 0) {
                GrphWinSlot[w].flags = 0;
                gdi::MinimiseWindow(GrphWinSlot[w].window);
            }
        }
        return;
    }
    if (!ValidWin(win)) return;
    if (win == GrphCurWin) {
        // The search runs before win's own flags are cleared, so win itself can be chosen again.
        // When no window has flags, GrphCurWin stays win.
        for (int32_t w = 4; w >= 1; --w) {
            if (GrphWinSlot[w].flags > 0) {
                GrphCurWin = w;
                break;
            }
        }
    }
    GrphWinSlot[win].flags = 0;
    gdi::MinimiseWindow(GrphWinSlot[win].window);
}

void ResetGraphicsState() {
    gdi::ResetGdi();
    // Slots become all zero here, not the start values that GrphInitWindows gives them.
    for (GrphWinSlotRec& slot : GrphWinSlot) slot = {};
    GrphCurWin = 0;
    GrphPaintWin = 0;
    GrphAttr = {7, 1, 0, 7, 8, 15};
    GrphTextRise = 0;
    GrphTextDrop = 0;
    GrphConfirmPos = {5, 5};
    GrphPendingPrim = {};
    GrphPendingFlag = 0;
    GrphPumpCount = 15;
    GrphInput = {0, 0, 0, 0, 0, 0, 0, 0, 27};
    GrphInstance = {nullptr, nullptr, 0};
    GrphPalette = {};
    GrphFont = {};
    std::memset(GrphTextBuf, 0, sizeof GrphTextBuf);
    std::memset(GrphInputBuf, 0, sizeof GrphInputBuf);
    QuitButtonRec = {};
    ResetChartState();
    ResetButtonState();
    ResetInputLineState();
}

}  // namespace tavrin
