// The drawing primitives: each stores the pending record and waits until the
// window procedure has painted it; and the operations built on them.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/graphics/arith.h"
#include "display/graphics/graphics.h"

namespace tavrin {

namespace gdi = platform::gdi;
using grph::Sat32;
using grph::TruncSat;

GrphPrimRec GrphPendingPrim;
int32_t GrphPendingFlag = 0;
char GrphTextBuf[kGrphTextBufBytes];
char GrphInputBuf[kGrphTextBufBytes];

namespace {

constexpr double kDegToRad = 3.1415 / 180.0;

// Stores the primitive for the next paint of the current window; false when
// there is no window to paint it.
bool Store(int32_t kind, std::initializer_list<int32_t> args) {
    if (!GrphCurrentWindowLive()) return false;
    GrphPendingPrim = {};
    GrphPendingPrim.kind = kind;
    int i = 0;
    for (int32_t a : args) GrphPendingPrim.arg[i++] = a;
    gdi::InvalidateWindow(GrphWinSlot[GrphCurWin].window, false);
    GrphPendingFlag = 1;
    GrphPumpCount = 32767;
    return true;
}

void StoreAndWait(int32_t kind, std::initializer_list<int32_t> args) {
    if (Store(kind, args)) GrphPumpUntilDone();
}

// A text primitive, with the wait for its paint given by the caller.
template <typename Wait>
void TextThen(int32_t x, int32_t y, const char* text, Wait wait) {
    if (!GrphCurrentWindowLive()) return;
    GrphWinSlotRec& cur = GrphWinSlot[GrphCurWin];
    if (x != KeepValue) cur.textX = x;
    if (y != KeepValue) cur.textY = y;
    size_t len = 0;
    if (text) {
        while (len < static_cast<size_t>(kGrphTextMaxChars) && text[len] != '\0') ++len;
        std::memcpy(GrphTextBuf, text, len);
    }
    GrphTextBuf[len] = '\0';
    const int32_t width = Sat32(static_cast<int64_t>(len) * 8 * GrphAttr.fontSize / 7);
    if (Store(8, {static_cast<int32_t>(len), width})) wait();
    // The window procedure may have switched slots; the text ran in this one.
    cur.textX = Sat32(int64_t{cur.textX} + width);
}

// Keys the line editor has taken, in the order they went down. A key joins
// when it goes down while the editor pumps, and is entered once it, or a key
// that went down after it, has been released in the editor, so keys that
// overlap keep their order. Keys wait here while an echo paints; those that
// went down beyond the end of a line start the next one, whenever they come
// up. A key whose release another pump takes (the program pumping between
// two lines) is used up by that pump, as the keys it sees go down are.
struct TypedKey {
    gdi::WindowHandle window;
    int32_t vkey;
    int32_t ch;
};
constexpr int32_t kTypeAheadKeys = 256;  // further keys are dropped
struct TypeAheadRec {
    TypedKey key[kTypeAheadKeys];
    int32_t head, count;  // a ring
    int32_t released;     // the first `released` keys may be entered
    int32_t pumping;      // the editor's dispatches under way (pumps nest)
};
TypeAheadRec TypeAhead;

TypedKey& TypeAheadAt(int32_t i) {
    return TypeAhead.key[(TypeAhead.head + i) % kTypeAheadKeys];
}

void TypeAheadRemove(int32_t i) {
    for (; i + 1 < TypeAhead.count; ++i) TypeAheadAt(i) = TypeAheadAt(i + 1);
    --TypeAhead.count;
}

// The line editor's own pump: every message goes through the window
// procedure as in the toolkit's pumps, which hands the keys to the ring
// above, so none is lost to a later one while the editor waits for a key or
// a paint.
class LineKeys {
  public:
    // The next key to enter; false once the current window is gone.
    bool Next(int32_t* ch) {
        while (GrphCurrentWindowLive()) {
            while (TypeAhead.released > 0) {
                const TypedKey k = TypeAheadAt(0);
                TypeAhead.head = (TypeAhead.head + 1) % kTypeAheadKeys;
                --TypeAhead.count;
                --TypeAhead.released;
                // Keys typed into a window that is gone go with it.
                if (gdi::WindowAlive(k.window)) {
                    *ch = k.ch;
                    return true;
                }
            }
            bool quit = false;
            if (!PumpOne(&quit)) GrphYield();
        }
        return false;
    }

    // Waits until the primitive just stored has been painted.
    void WaitPainted() {
        while (GrphPendingFlag && GrphCurrentWindowLive()) {
            bool quit = false;
            if (!PumpOne(&quit))
                GrphYield();
            else if (quit)
                return;  // as the toolkit's pump: the quit message ends the wait
        }
    }

  private:
    // False when the queue was empty.
    static bool PumpOne(bool* quit) {
        gdi::Message m;
        if (!gdi::PeekMessage(&m)) return false;
        if (m.Kind == gdi::MessageKind::Quit) {
            *quit = true;
            return true;
        }
        const int32_t outer = TypeAhead.pumping;
        TypeAhead.pumping = outer + 1;
        gdi::DispatchMessage(m);
        TypeAhead.pumping = outer;
        return true;
    }
};

// Paint-time view of the current window: the base point and the selections.
struct Painter {
    gdi::WindowHandle win;
    int64_t bx, by;

    int32_t X(int64_t x) const { return Sat32(bx + x); }
    int32_t Y(int64_t y) const { return Sat32(by - y); }

    // A colour index outside the palette selects nothing: the paint's defaults stay.
    void Select(const gdi::ObjectHandle (&objects)[kGrphColours], int32_t index) const {
        if (index >= 0 && index < kGrphColours) gdi::SelectObject(win, objects[index]);
    }
    void SolidPen() const { Select(GrphPalette.solidPen, GrphAttr.drawColour); }
    void Brush() const { Select(GrphPalette.brush, GrphAttr.drawColour); }
    void Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
        gdi::MoveTo(win, X(x1), Y(y1));
        gdi::LineTo(win, X(x2), Y(y2));
    }
};

void PaintArc(const Painter& p, const int32_t* a, bool pie) {
    const int64_t cx = a[0], cy = a[1], hw = a[2] / 2, hh = a[3] / 2;
    auto c = [](int32_t deg) { return TruncSat(1000.0 * std::cos(deg * kDegToRad)); };
    auto s = [](int32_t deg) { return TruncSat(1000.0 * std::sin(deg * kDegToRad)); };
    const int32_t l = p.X(cx - hw), t = p.Y(cy - hh), r = p.X(cx + hw), b = p.Y(cy + hh);
    const int32_t xs = p.X(cx + c(a[4])), ys = p.Y(cy + s(a[4]));
    const int32_t xe = p.X(cx + c(a[5])), ye = p.Y(cy + s(a[5]));
    if (pie)
        gdi::Pie(p.win, l, t, r, b, xs, ys, xe, ye);
    else
        gdi::Arc(p.win, l, t, r, b, xs, ys, xe, ye);
}

}  // namespace

void GrphFillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    StoreAndWait(1, {x, y, w, h});
}

void GrphFillPolygon(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                     int32_t x4, int32_t y4) {
    StoreAndWait(2, {x1, y1, x2, y2, x3, y3, x4, y4});
}

void GrphLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    StoreAndWait(3, {x1, y1, x2, y2});
}

void GrphCornerLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    StoreAndWait(4, {x1, y1, x2, y2});
}

void GrphDotLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    StoreAndWait(5, {x1, y1, x2, y2});
}

void GrphArc(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a1, int32_t a2) {
    StoreAndWait(6, {cx, cy, w, h, a1, a2});
}

void GrphPie(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a1, int32_t a2) {
    StoreAndWait(7, {cx, cy, w, h, a1, a2});
}

void GrphText(int32_t x, int32_t y, const char* text) {
    TextThen(x, y, text, GrphPumpUntilDone);
}

void GrphPaintPrimitive() {
    if (GrphCurWin < 1 || GrphCurWin > 4) return;
    const GrphWinSlotRec& cur = GrphWinSlot[GrphCurWin];
    const Painter p{cur.window, int64_t{kGrphMarginLeft} + cur.originX,
                    int64_t{kGrphMarginTop} + cur.height - cur.originY};
    const int32_t* a = GrphPendingPrim.arg;
    switch (GrphPendingPrim.kind) {
        case 1:
            p.SolidPen();
            p.Brush();
            gdi::Rectangle(p.win, p.X(a[0]), p.Y(a[1]), p.X(int64_t{a[0]} + a[2]),
                           p.Y(int64_t{a[1]} + a[3]));
            break;
        case 2: {
            p.SolidPen();
            p.Brush();
            const gdi::Point pts[4] = {{p.X(a[0]), p.Y(a[1])},
                                       {p.X(a[2]), p.Y(a[3])},
                                       {p.X(a[4]), p.Y(a[5])},
                                       {p.X(a[6]), p.Y(a[7])}};
            gdi::Polygon(p.win, pts, 4);
            break;
        }
        case 3:
            p.SolidPen();
            p.Line(a[0], a[1], a[2], a[3]);
            break;
        case 4:
            p.SolidPen();
            p.Line(a[0], a[1], a[0], a[3]);
            p.Line(a[0], a[3], a[2], a[3]);
            break;
        case 5:
            gdi::SetTransparentBackground(p.win);
            p.Select(GrphPalette.dotPen, GrphAttr.drawColour);
            p.Line(a[0], a[1], a[2], a[3]);
            break;
        case 6:
            p.SolidPen();
            PaintArc(p, a, false);
            break;
        case 7:
            p.SolidPen();
            p.Brush();
            PaintArc(p, a, true);
            break;
        case 8: {
            gdi::SetTransparentBackground(p.win);
            const int32_t tc = GrphAttr.textColour;
            const uint32_t colour = tc >= 0 && tc < kGrphColours ? GrphPalette.colour[tc] : 0;
            gdi::SetTextColour(p.win,
                               {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                static_cast<uint8_t>(colour >> 16)});
            gdi::SelectObject(p.win, GrphFont.handle);
            const int32_t len = std::clamp(a[0], 0, kGrphTextMaxChars);
            gdi::TextOut(p.win, p.X(cur.textX), p.Y(int64_t{cur.textY} + GrphTextRise), GrphTextBuf,
                         len);
            break;
        }
        default:
            break;
    }
}

void GrphDashLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dash) {
    if (dash < 1) {
        GrphDotLine(x1, y1, x2, y2);
        return;
    }
    const int64_t adx = std::llabs(int64_t{x2} - x1);
    const int64_t ady = std::llabs(int64_t{y2} - y1);
    float dx = static_cast<float>(int64_t{x2} - x1);
    float dy = static_cast<float>(int64_t{y2} - y1);
    if (dx == 0.0f) dx = 0.000001f;
    if (dy == 0.0f) dy = 0.000001f;
    const int64_t step = 2 * int64_t{dash};
    if ((ady + 1) / (adx + 1) <= 1) {
        const float slope = dy / std::fabs(dx);
        const int64_t sx = x2 >= x1 ? dash : -int64_t{dash};
        const int32_t rise = TruncSat(static_cast<double>(static_cast<float>(dash) * slope));
        int64_t x = x1, y = y1;
        for (int64_t i = 0; i < adx;) {
            GrphLine(Sat32(x), Sat32(y), Sat32(x + sx), Sat32(y + rise));
            i += step;
            x += 2 * sx;
            y = int64_t{y1} + TruncSat(static_cast<double>(slope * static_cast<float>(i)));
        }
    } else {
        const float slope = std::fabs(dy) / dx;
        const int64_t sy = y2 >= y1 ? dash : -int64_t{dash};
        const int32_t run = TruncSat(static_cast<double>(static_cast<float>(dash) / slope));
        int64_t x = x1, y = y1;
        for (int64_t i = 0; i < ady;) {
            GrphLine(Sat32(x), Sat32(y), Sat32(x + run), Sat32(y + sy));
            i += step;
            x = int64_t{x1} + TruncSat(static_cast<double>(static_cast<float>(i) / slope));
            y += 2 * sy;
        }
    }
}

void GrphSquareMarker(int32_t x, int32_t y) {
    const int64_t X = x, Y = y;
    GrphLine(Sat32(X - 1), Sat32(Y + 1), Sat32(X + 1), Sat32(Y + 1));
    GrphLine(Sat32(X - 1), y, Sat32(X + 1), y);
    GrphLine(Sat32(X - 1), Sat32(Y - 1), Sat32(X + 1), Sat32(Y - 1));
}

void GrphRoundMarker(int32_t x, int32_t y) {
    const int64_t X = x, Y = y;
    GrphLine(Sat32(X - 1), Sat32(Y + 1), Sat32(X + 1), Sat32(Y + 1));
    GrphLine(x, Sat32(Y - 2), x, Sat32(Y + 2));
    GrphLine(Sat32(X - 2), y, Sat32(X + 2), y);
    GrphLine(Sat32(X - 1), Sat32(Y - 1), Sat32(X + 1), Sat32(Y - 1));
}

void GrphBevelFrame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour1, int32_t colour2) {
    for (int64_t k = 1; k <= 6; ++k) {
        if (k == 1 || k == 5)
            GrphSetAttrib(KeepValue, KeepValue, KeepValue, KeepValue, colour1, KeepValue);
        if (k == 3) GrphSetAttrib(KeepValue, KeepValue, KeepValue, KeepValue, colour2, KeepValue);
        const int32_t l = Sat32(int64_t{x} + k), b = Sat32(int64_t{y} + k);
        const int32_t r = Sat32(int64_t{x} + w - k), t = Sat32(int64_t{y} + h - k);
        GrphLine(l, b, r, b);
        GrphLine(r, b, r, t);
        GrphLine(l, t, r, t);
        GrphLine(l, b, l, t);
    }
}

int32_t GrphInputLine(int32_t x, int32_t y, int32_t eraseColour, char* out) {
    const GrphWinSlotRec& cur = GrphWinSlot[GrphCurWin >= 1 && GrphCurWin <= 4 ? GrphCurWin : 0];
    const int32_t px = x == KeepValue ? cur.textX : x;
    const int32_t py = y == KeepValue ? cur.textY : y;
    GrphInput.lastChar = 27;
    GrphInputBuf[0] = '\0';
    int32_t n = 0;
    LineKeys keys;
    const auto painted = [&keys] { keys.WaitPainted(); };
    int32_t ch = 0;
    // Once the window is gone no key can come.
    while (n < kGrphInputMaxChars && keys.Next(&ch) && ch != gdi::kKeyEnter) {
        if (ch == gdi::kKeyBackspace) {
            if (n > 0) {
                GrphInputBuf[--n] = '\0';
                const int64_t size = GrphAttr.fontSize;
                const int32_t w = Sat32((int64_t{n} + 1) * 8 * size / 7);
                GrphSetAttrib(KeepValue, KeepValue, KeepValue, KeepValue, eraseColour, KeepValue);
                if (Store(1, {px, Sat32(py - 3 * size / 4), w, Sat32(10 * size / 4)})) painted();
                TextThen(px, py, GrphInputBuf, painted);
            }
        } else {
            GrphInputBuf[n++] = static_cast<char>(ch);
            GrphInputBuf[n] = '\0';
            TextThen(px, py, GrphInputBuf, painted);
        }
    }
    // The keys are used up: nothing is left for the next wait to report.
    GrphInput.keyState = 0;
    if (out) std::memcpy(out, GrphInputBuf, static_cast<size_t>(n) + 1);
    GrphInputBuf[0] = '\0';
    GrphInput.lastChar = 27;
    return n;
}

void ResetInputLineState() {
    TypeAhead = {};
}

void GrphTypeAheadKeyDown(gdi::WindowHandle window, int32_t vkey, int32_t ch) {
    // A key without a character (0) types nothing.
    if (ch == 0 || TypeAhead.pumping == 0 || TypeAhead.count == kTypeAheadKeys) return;
    TypeAheadAt(TypeAhead.count++) = {window, vkey, ch};
}

void GrphTypeAheadKeyUp(int32_t vkey) {
    for (int32_t i = TypeAhead.released; i < TypeAhead.count; ++i) {
        if (TypeAheadAt(i).vkey != vkey) continue;
        if (TypeAhead.pumping > 0)
            TypeAhead.released = i + 1;
        else
            TypeAheadRemove(i);
        return;
    }
}

}  // namespace tavrin
