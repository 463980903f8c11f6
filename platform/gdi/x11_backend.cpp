// The X back end: one connection to the display named by DISPLAY, opened when
// the first window is made. Windows are top-level X windows drawn on directly
// (no backing store, as the toolkit repaints what it needs); text through Xft.
// A lost connection (server gone) does not end the process: whichever call
// meets it first only notes it, and the next poll, wait or showing releases
// every X object, closes the connection and marks every window dead. There is
// no reconnection until the back end is reset. Protocol errors of the
// connection (a window destroyed behind our back) are ignored; Xlib's error
// handlers are the whole process's, so ours are put in front at every
// connection, pass every other connection's errors on to the handlers that
// were in front before, and are taken out again when the connection goes.
// The SIGPIPE of a write to a dead connection is held back around every call
// by the front (gdi.cpp).
//
// Keys are followed by their X keycode, the keyboard's own number for the
// key: a press gives the key its code, and its auto-repeats and its release
// carry that code whatever the layout or Num Lock have become meanwhile. A
// press of a key already down is an auto-repeat and is marked so. When one of
// the windows loses the keyboard (the focus leaves it, or the pointer leaves
// it under a pointer-root focus, which the server reports as no focus
// change), every key down in it is released there, since its own release may
// go elsewhere. Such a key stays silent until the server reports it up, as
// does a key that went down while none of the windows had the keyboard: its
// auto-repeats and its release send nothing, so one press is one keystroke
// however often the keyboard comes back while the key is held. The server
// tells which keys are down each time a window gets the keyboard (the
// KeymapNotify that follows every FocusIn and EnterNotify): a key followed but
// up by then came up elsewhere, as in a window of another client inside ours
// that had the focus or the pointer (ours keeps the keyboard then), and is
// released.
#include "platform/gdi/backend.h"

// The X headers come after ours: they define macros (None, Status, ...) that
// would clash with names above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tavrin::platform::gdi::detail {
namespace {

// The protocol carries 16-bit coordinates; everything drawn is held inside
// this range first (far outside any window), so no value wraps around.
constexpr double kCoordLimit = 16000.0;
// The first showing waits for the window to reach the screen: at most this many
// polls of 10 ms.
constexpr int kShowPolls = 200;

int16_t Coord(double v) {
    return static_cast<int16_t>(std::clamp(std::lround(v), -16000L, 16000L));
}

uint16_t Extent(int64_t v) {
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 1, 16000));
}

// Key symbols 0x1000000 + u stand for the Unicode character u.
constexpr KeySym kUnicodeSymbol = 0x1000000;

// A key that has no virtual-key code but stands for a Latin-1 character
// (legacy or Unicode symbol) arrives as kKeyLatin1 with the character in the
// low byte, which the toolkit keeps as the key's character ('<' for the extra
// key of a 102-key keyboard, the accented letters of other layouts): never
// one of the codes below. 0 for every other symbol (dead keys, function and
// media keys, none).
int32_t Latin1Key(KeySym sym) {
    const KeySym ch =
        sym >= kUnicodeSymbol + 0xA0 && sym <= kUnicodeSymbol + 0xFF ? sym - kUnicodeSymbol : sym;
    if ((ch >= 0x20 && ch <= 0x7E) || (ch >= 0xA0 && ch <= 0xFF))
        return kKeyLatin1 | static_cast<int32_t>(ch);
    return 0;
}

// Code of an unshifted key symbol: its virtual-key code, else its flagged
// Latin-1 code, else 0 (no code).
int32_t CodeOfSymbol(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<int32_t>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int32_t>(sym);
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int32_t>(sym);
    if (sym >= XK_F1 && sym <= XK_F24) return static_cast<int32_t>(112 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int32_t>(96 + (sym - XK_KP_0));
    struct Row {
        KeySym Sym;
        int32_t Key;
    };
    static constexpr Row kRows[] = {
        {XK_BackSpace, 8},      {XK_Tab, 9},
        {XK_KP_Tab, 9},         {XK_Clear, 12},
        {XK_KP_Begin, 12},      {XK_Return, 13},
        {XK_KP_Enter, 13},      {XK_Shift_L, 16},
        {XK_Shift_R, 16},       {XK_Control_L, 17},
        {XK_Control_R, 17},     {XK_Alt_L, 18},
        {XK_Alt_R, 18},         {XK_ISO_Level3_Shift, 18},
        {XK_Pause, 19},         {XK_Caps_Lock, 20},
        {XK_Escape, 27},        {XK_space, 32},
        {XK_KP_Space, 32},      {XK_Prior, 33},
        {XK_KP_Prior, 33},      {XK_Next, 34},
        {XK_KP_Next, 34},       {XK_End, 35},
        {XK_KP_End, 35},        {XK_Home, 36},
        {XK_KP_Home, 36},       {XK_Left, 37},
        {XK_KP_Left, 37},       {XK_Up, 38},
        {XK_KP_Up, 38},         {XK_Right, 39},
        {XK_KP_Right, 39},      {XK_Down, 40},
        {XK_KP_Down, 40},       {XK_Print, 44},
        {XK_Insert, 45},        {XK_KP_Insert, 45},
        {XK_Delete, 46},        {XK_KP_Delete, 46},
        {XK_Super_L, 91},       {XK_Super_R, 92},
        {XK_Menu, 93},          {XK_KP_Multiply, 106},
        {XK_KP_Add, 107},       {XK_KP_Separator, 108},
        {XK_KP_Subtract, 109},  {XK_KP_Decimal, 110},
        {XK_KP_Divide, 111},    {XK_Num_Lock, 144},
        {XK_Scroll_Lock, 145},  {XK_semicolon, 186},
        {XK_equal, 187},        {XK_comma, 188},
        {XK_minus, 189},        {XK_period, 190},
        {XK_slash, 191},        {XK_grave, 192},
        {XK_bracketleft, 219},  {XK_backslash, 220},
        {XK_bracketright, 221}, {XK_apostrophe, 222},
    };
    for (const Row& r : kRows)
        if (r.Sym == sym) return r.Key;
    return Latin1Key(sym);
}

// The back end's connection while it is open; Xlib's handlers hear every
// connection of the process.
Display* OwnDisplay = nullptr;

// A process-wide Xlib handler of ours, put in front at every connection
// whatever was set or reset while the toolkit had none, and taken out when
// the connection goes unless another was set over it meanwhile. Ours passes
// every other connection's errors on to the handler that was in front before
// it. A handler that was set over ours and is behind it now may pass errors
// on to ours again: each such round goes one handler further back, to the
// one that was behind ours when that handler was set, so nothing loops.
template <typename Handler>
class ChainedHandler {
  public:
    using Setter = Handler (*)(Handler);
    constexpr ChainedHandler(Handler ours, Setter set) : ours_(ours), set_(set) {}
    void Take() {
        const Handler front = set_(ours_);
        if (front == ours_ || (count_ > 0 && behind_[count_ - 1] == front)) return;
        if (count_ == kKept) {  // the oldest is the last a round reaches
            std::move(behind_.begin() + 1, behind_.end(), behind_.begin());
            --count_;
        }
        behind_[count_++] = front;
    }
    void GiveBack() {
        if (count_ == 0) return;
        const Handler current = set_(behind_[count_ - 1]);
        if (current == ours_)
            --count_;
        else
            set_(current);
    }
    // Another connection's error or loss, to the handler behind ours for
    // this round; 0 once there is none.
    template <typename... Args>
    int PassOn(Args... args) {
        if (round_ >= count_) return 0;
        const Handler next = behind_[count_ - 1 - round_];
        ++round_;
        const int result = next(args...);
        --round_;
        return result;
    }

  private:
    static constexpr int kKept = 8;
    Handler ours_;
    Setter set_;
    std::array<Handler, kKept> behind_{};  // the handlers ours was put in front of, oldest first
    int count_ = 0;
    // How often ours has been called again for the error it is passing on.
    static inline thread_local int round_ = 0;
};

int OnXError(Display* dpy, XErrorEvent* error);
int OnXIoError(Display* dpy);
ChainedHandler<XErrorHandler> ErrorHandler(OnXError, XSetErrorHandler);
ChainedHandler<XIOErrorHandler> IoErrorHandler(OnXIoError, XSetIOErrorHandler);

int OnXError(Display* dpy, XErrorEvent* error) {
    return dpy == OwnDisplay ? 0 : ErrorHandler.PassOn(dpy, error);
}

// For our connection, returning from here (and from its exit handler below)
// keeps the process alive when the display goes away.
int OnXIoError(Display* dpy) {
    return dpy == OwnDisplay ? 0 : IoErrorHandler.PassOn(dpy);
}

struct NativeWin {
    Window Id = 0;
    XftDraw* Draw = nullptr;
    bool Shown = false;
};

class X11Backend final : public Backend {
  public:
    explicit X11Backend(EventSink& sink) : sink_(sink) {}
    ~X11Backend() override { Reset(); }

    // From the first window (which opens the connection) until the connection
    // is lost: Xlib writes nothing to a connection once it has failed.
    bool Connected() const override { return !lost_ && (dpy_ != nullptr || !tried_); }

    bool CreateNativeWindow(WindowHandle window, const char* className, const char* title,
                            int32_t x, int32_t y, int32_t width, int32_t height,
                            Rgb background) override {
        if (!Connect()) return false;
        XSetWindowAttributes attrs{};
        attrs.background_pixel = Pixel(background);
        attrs.border_pixel = 0;
        attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                           ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                           FocusChangeMask | LeaveWindowMask | KeymapStateMask;
        Window id =
            XCreateWindow(dpy_, RootWindow(dpy_, screen_), Coord(x), Coord(y), Extent(width),
                          Extent(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
        if (id == 0) return false;
        XSizeHints* size = XAllocSizeHints();
        if (size) {
            size->flags = USPosition | USSize | PPosition | PSize;
            size->x = Coord(x);
            size->y = Coord(y);
            size->width = Extent(width);
            size->height = Extent(height);
            XSetWMNormalHints(dpy_, id, size);
            XFree(size);
        }
        XClassHint* cls = XAllocClassHint();
        if (cls) {
            std::string name = title;
            cls->res_name = name.data();
            std::string clsName = className;
            cls->res_class = clsName.data();
            XSetClassHint(dpy_, id, cls);
            XFree(cls);
        }
        XStoreName(dpy_, id, title);
        XChangeProperty(dpy_, id, netWmName_, utf8String_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title),
                        static_cast<int>(std::strlen(title)));
        XSetWMProtocols(dpy_, id, &wmDelete_, 1);
        wins_[window] = NativeWin{id, nullptr, false};
        byId_[id] = window;
        return true;
    }

    void DestroyNativeWindow(WindowHandle window) override {
        auto it = wins_.find(window);
        if (it == wins_.end()) return;
        // Keys down in a window that is gone have nowhere to be released:
        // they stay silent until they come up.
        for (KeyDownRec& k : keys_)
            if (k.Down && k.Window == window) k = kSilentKey;
        if (focusWin_ == window) focusWin_ = 0;
        if (dpy_) {
            if (it->second.Draw) XftDrawDestroy(it->second.Draw);
            if (!lost_) {
                XDestroyWindow(dpy_, it->second.Id);
                XFlush(dpy_);
            }
        }
        byId_.erase(it->second.Id);
        wins_.erase(it);
    }

    void Show(WindowHandle window, ShowMode mode) override {
        NativeWin* w = Win(window);
        if (!w) return;
        if (mode == ShowMode::Hidden) {
            XUnmapWindow(dpy_, w->Id);
            XFlush(dpy_);
            return;
        }
        if (mode == ShowMode::Minimised && !w->Shown) {
            XWMHints* hints = XAllocWMHints();
            if (hints) {
                hints->flags = StateHint;
                hints->initial_state = IconicState;
                XSetWMHints(dpy_, w->Id, hints);
                XFree(hints);
            }
        }
        XMapRaised(dpy_, w->Id);
        XFlush(dpy_);
        if (mode == ShowMode::Normal && !w->Shown) WaitUntilExposed(w->Id);
        if (Win(window)) Win(window)->Shown = true;
        Settle();
    }

    void Minimise(WindowHandle window) override {
        if (NativeWin* w = Win(window)) {
            XIconifyWindow(dpy_, w->Id, screen_);
            XFlush(dpy_);
        }
    }

    void Poll() override {
        while (dpy_ && !lost_ && XPending(dpy_) > 0) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            Handle(ev);
        }
        Settle();
    }

    // A lost display has no windows left, so there is nothing to wait for
    // (XPending itself may find it lost).
    void Wait(int32_t maxMs) override {
        if (dpy_ && !lost_ && maxMs != 0 && XPending(dpy_) == 0 && !lost_) {
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, maxMs < 0 ? -1 : maxMs);
        }
        Settle();
    }

    void BeginPaint(WindowHandle) override {}
    void EndPaint(WindowHandle) override {
        if (dpy_ && !lost_) XFlush(dpy_);
    }

    void Erase(WindowHandle window, Rgb colour) override {
        NativeWin* w = Win(window);
        if (!w) return;
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(dpy_, w->Id, &attrs)) return;
        XSetForeground(dpy_, gc_, Pixel(colour));
        XSetFillStyle(dpy_, gc_, FillSolid);
        XFillRectangle(dpy_, w->Id, gc_, 0, 0, Extent(attrs.width), Extent(attrs.height));
    }

    void SelectPen(WindowHandle, const PenDesc&) override {}
    void SelectBrush(WindowHandle, Rgb) override {}
    void SelectFont(WindowHandle, const FontDesc&) override {}
    void SetTransparent(WindowHandle) override {}
    void SetTextColour(WindowHandle, Rgb) override {}

    void Rectangle(WindowHandle window, const DrawState& state, int32_t left, int32_t top,
                   int32_t right, int32_t bottom) override {
        NativeWin* w = Win(window);
        if (!w) return;
        int64_t x0 = std::min(left, right), x1 = std::max(left, right);
        int64_t y0 = std::min(top, bottom), y1 = std::max(top, bottom);
        if (x1 - x0 < 1 || y1 - y0 < 1) return;
        const int16_t l = Coord(static_cast<double>(x0)), t = Coord(static_cast<double>(y0));
        const int16_t r = Coord(static_cast<double>(x1)), b = Coord(static_cast<double>(y1));
        if (r - l < 1 || b - t < 1) return;
        UseBrush(state.Brush);
        XFillRectangle(dpy_, w->Id, gc_, l, t, static_cast<unsigned>(r - l),
                       static_cast<unsigned>(b - t));
        UsePen(state.Pen);
        if (r - l == 1 || b - t == 1)
            XFillRectangle(dpy_, w->Id, gc_, l, t, static_cast<unsigned>(r - l),
                           static_cast<unsigned>(b - t));
        else
            XDrawRectangle(dpy_, w->Id, gc_, l, t, static_cast<unsigned>(r - l - 1),
                           static_cast<unsigned>(b - t - 1));
    }

    void Polygon(WindowHandle window, const DrawState& state, const Point* points,
                 int count) override {
        NativeWin* w = Win(window);
        if (!w) return;
        std::vector<XPoint> pts(static_cast<size_t>(count) + 1);
        for (int i = 0; i < count; ++i)
            pts[static_cast<size_t>(i)] = {Coord(points[i].X), Coord(points[i].Y)};
        pts[static_cast<size_t>(count)] = pts[0];
        UseBrush(state.Brush);
        XFillPolygon(dpy_, w->Id, gc_, pts.data(), count, Complex, CoordModeOrigin);
        UsePen(state.Pen);
        XDrawLines(dpy_, w->Id, gc_, pts.data(), count + 1, CoordModeOrigin);
    }

    void MoveTo(WindowHandle, int32_t, int32_t) override {}

    void LineTo(WindowHandle window, const DrawState& state, int32_t x, int32_t y) override {
        NativeWin* w = Win(window);
        if (!w) return;
        double x0 = state.CurX, y0 = state.CurY, x1 = x, y1 = y;
        if (!ClipLine(x0, y0, x1, y1)) return;
        UsePen(state.Pen);
        XDrawLine(dpy_, w->Id, gc_, Coord(x0), Coord(y0), Coord(x1), Coord(y1));
    }

    void Arc(WindowHandle window, const DrawState& state, bool pie, int32_t left, int32_t top,
             int32_t right, int32_t bottom, int32_t startX, int32_t startY, int32_t endX,
             int32_t endY) override {
        NativeWin* w = Win(window);
        if (!w) return;
        const double x0 = std::min(left, right), x1 = std::max(left, right);
        const double y0 = std::min(top, bottom), y1 = std::max(top, bottom);
        if (x1 - x0 < 1 || y1 - y0 < 1) return;
        if (std::max(std::fabs(x0), std::fabs(x1)) > kCoordLimit ||
            std::max(std::fabs(y0), std::fabs(y1)) > kCoordLimit)
            return;
        // The rays through the two points cut the ellipse where its parameter
        // angle, the angle X measures arcs by, is atan2(dy * a, dx * b).
        const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
        const double a = (x1 - x0) / 2.0, b = (y1 - y0) / 2.0;
        auto param = [&](double px, double py) {
            return std::atan2(-(py - cy) * a, (px - cx) * b) * 180.0 / M_PI;
        };
        const double t1 = param(startX, startY);
        const double t2 = param(endX, endY);
        long start = std::lround(t1 * 64.0);
        long extent = std::lround(t2 * 64.0) - start;
        while (extent <= 0) extent += 360 * 64;
        while (extent > 360 * 64) extent -= 360 * 64;
        const int16_t ax = Coord(x0), ay = Coord(y0);
        const auto aw = static_cast<unsigned>(x1 - x0 - 1), ah = static_cast<unsigned>(y1 - y0 - 1);
        if (pie) {
            UseBrush(state.Brush);
            XSetArcMode(dpy_, gc_, ArcPieSlice);
            XFillArc(dpy_, w->Id, gc_, ax, ay, aw, ah, static_cast<int>(start),
                     static_cast<int>(extent));
        }
        UsePen(state.Pen);
        XDrawArc(dpy_, w->Id, gc_, ax, ay, aw, ah, static_cast<int>(start),
                 static_cast<int>(extent));
        if (pie) {
            // The two radii, from the centre of the pixel box to the arc's ends.
            const double pcx = ax + aw / 2.0, pcy = ay + ah / 2.0;
            for (double t : {start / 64.0, (start + extent) / 64.0}) {
                const double r = t * M_PI / 180.0;
                XDrawLine(dpy_, w->Id, gc_, Coord(pcx), Coord(pcy),
                          Coord(pcx + aw / 2.0 * std::cos(r)), Coord(pcy - ah / 2.0 * std::sin(r)));
            }
        }
    }

    void Text(WindowHandle window, const DrawState& state, int32_t x, int32_t y, const char* text,
              int32_t length) override {
        NativeWin* w = Win(window);
        if (!w) return;
        if (std::abs(x) > kCoordLimit || std::abs(y) > kCoordLimit) return;
        XftFont* font = Font(state.Font, state.FontInfo);
        if (!font) return;
        if (!w->Draw) {
            w->Draw = XftDrawCreate(dpy_, w->Id, DefaultVisual(dpy_, screen_),
                                    DefaultColormap(dpy_, screen_));
            if (!w->Draw) return;
        }
        const auto* bytes = reinterpret_cast<const FcChar8*>(text);
        if (!state.Transparent) {
            XGlyphInfo ext{};
            XftTextExtents8(dpy_, font, bytes, length, &ext);
            XftColor* back = Colour({255, 255, 255});
            if (back)
                XftDrawRect(w->Draw, back, x, y, Extent(ext.xOff),
                            Extent(font->ascent + font->descent));
        }
        XftColor* colour = Colour(state.Text);
        if (colour) XftDrawString8(w->Draw, colour, font, x, y + font->ascent, bytes, length);
    }

    void FontDeleted(ObjectHandle handle) override {
        auto it = fonts_.find(handle);
        if (it == fonts_.end()) return;
        if (dpy_ && it->second.Font) XftFontClose(dpy_, it->second.Font);
        fonts_.erase(it);
    }

    void Reset() override {
        Release();
        lost_ = false;
        tried_ = false;
    }

    unsigned long NativeId(WindowHandle window) override {
        NativeWin* w = Win(window);
        return w ? w->Id : 0;
    }

    void Sync() override {
        if (dpy_ && !lost_) XSync(dpy_, False);
        Settle();
    }

  private:
    struct FontRec {
        XftFont* Font = nullptr;
    };
    // A key: down or not, and the code and window its press was given. A key
    // down with code 0 is silent: its repeats and its release send nothing.
    struct KeyDownRec {
        bool Down = false;
        int32_t Code = 0;
        WindowHandle Window = 0;
    };
    static constexpr KeyDownRec kSilentKey{true, 0, 0};
    // X keycodes start here; a key vector's first byte stands for none.
    static constexpr unsigned kFirstKeycode = 8;

    static void OnConnectionLost(Display*, void* self) {
        static_cast<X11Backend*>(self)->lost_ = true;
    }

    bool Connect() {
        if (dpy_) return !lost_;
        if (tried_) return false;
        tried_ = true;
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) return false;
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_) return false;
        OwnDisplay = dpy_;
        ErrorHandler.Take();
        IoErrorHandler.Take();
        XSetIOErrorExitHandler(dpy_, OnConnectionLost, this);
        screen_ = DefaultScreen(dpy_);
        Bool supported = False;
        XkbSetDetectableAutoRepeat(dpy_, True, &supported);
        numLockMask_ = XkbKeysymToModifiers(dpy_, XK_Num_Lock);
        wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
        netWmName_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
        utf8String_ = XInternAtom(dpy_, "UTF8_STRING", False);
        gc_ = XCreateGC(dpy_, RootWindow(dpy_, screen_), 0, nullptr);
        return gc_ != nullptr;
    }

    // Frees every X object and closes the connection. On a lost connection
    // the same calls only free what Xlib and Xft hold here: Xlib sends
    // nothing once the connection has failed.
    void Release() {
        if (dpy_) {
            for (auto& [handle, w] : wins_) {
                if (w.Draw) XftDrawDestroy(w.Draw);
                if (!lost_) XDestroyWindow(dpy_, w.Id);
            }
            for (auto& [handle, f] : fonts_)
                if (f.Font) XftFontClose(dpy_, f.Font);
            for (auto& [rgb, c] : colours_)
                XftColorFree(dpy_, DefaultVisual(dpy_, screen_), DefaultColormap(dpy_, screen_),
                             &c);
            if (gc_) XFreeGC(dpy_, gc_);
            XCloseDisplay(dpy_);
            OwnDisplay = nullptr;
            ErrorHandler.GiveBack();
            IoErrorHandler.GiveBack();
        }
        dpy_ = nullptr;
        gc_ = nullptr;
        wins_.clear();
        byId_.clear();
        keys_ = {};
        focusWin_ = 0;
        pixels_.clear();
        fonts_.clear();
        colours_.clear();
    }

    // Once the connection has failed (noticed by whatever call met it), at
    // the next poll, wait, showing or sync: everything is released and the
    // windows are reported dead. Called only between requests, never from
    // inside Xlib.
    void Settle() {
        if (!lost_ || !dpy_) return;
        Release();
        sink_.DisplayLost();
    }

    NativeWin* Win(WindowHandle window) {
        if (!dpy_ || lost_) return nullptr;
        auto it = wins_.find(window);
        return it == wins_.end() ? nullptr : &it->second;
    }

    static uint32_t Key(Rgb c) { return uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue; }

    unsigned long Pixel(Rgb c) {
        auto it = pixels_.find(Key(c));
        if (it != pixels_.end()) return it->second;
        XColor xc{};
        xc.red = static_cast<unsigned short>(c.Red * 257);
        xc.green = static_cast<unsigned short>(c.Green * 257);
        xc.blue = static_cast<unsigned short>(c.Blue * 257);
        xc.flags = DoRed | DoGreen | DoBlue;
        unsigned long pixel = BlackPixel(dpy_, screen_);
        if (XAllocColor(dpy_, DefaultColormap(dpy_, screen_), &xc)) pixel = xc.pixel;
        pixels_[Key(c)] = pixel;
        return pixel;
    }

    XftColor* Colour(Rgb c) {
        auto it = colours_.find(Key(c));
        if (it != colours_.end()) return &it->second;
        XRenderColor rc{static_cast<unsigned short>(c.Red * 257),
                        static_cast<unsigned short>(c.Green * 257),
                        static_cast<unsigned short>(c.Blue * 257), 0xFFFF};
        XftColor xc{};
        if (!XftColorAllocValue(dpy_, DefaultVisual(dpy_, screen_), DefaultColormap(dpy_, screen_),
                                &rc, &xc))
            return nullptr;
        return &(colours_[Key(c)] = xc);
    }

    void UseBrush(Rgb colour) {
        XSetForeground(dpy_, gc_, Pixel(colour));
        XSetLineAttributes(dpy_, gc_, 0, LineSolid, CapNotLast, JoinMiter);
    }

    // Thin pens (width 0 or 1) leave out a line's end pixel, and dotted ones
    // light every other pixel. Wider pens are solid whatever their style, with
    // round ends and joins.
    void UsePen(const PenDesc& pen) {
        XSetForeground(dpy_, gc_, Pixel(pen.Colour));
        const auto width = static_cast<unsigned>(std::clamp(pen.Width, 1, 255));
        if (width > 1) {
            XSetLineAttributes(dpy_, gc_, width, LineSolid, CapRound, JoinRound);
            return;
        }
        if (pen.Style == PenStyle::Dotted) {
            static const char kDots[] = {1, 1};
            XSetDashes(dpy_, gc_, 0, kDots, 2);
        }
        XSetLineAttributes(dpy_, gc_, 0, pen.Style == PenStyle::Dotted ? LineOnOffDash : LineSolid,
                           CapNotLast, JoinMiter);
    }

    // Liang-Barsky against the coordinate box; keeps the direction, so the
    // end pixel left out stays the end pixel.
    static bool ClipLine(double& x0, double& y0, double& x1, double& y1) {
        const double dx = x1 - x0, dy = y1 - y0;
        double t0 = 0.0, t1 = 1.0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 + kCoordLimit, kCoordLimit - x0, y0 + kCoordLimit,
                             kCoordLimit - y0};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (q[i] < 0.0) return false;
                continue;
            }
            const double r = q[i] / p[i];
            if (p[i] < 0.0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
        }
        const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
        x1 = x0 + t1 * dx;
        y1 = y0 + t1 * dy;
        x0 = nx0;
        y0 = ny0;
        return true;
    }

    // The face as asked for, then its family without a style word ("Courier
    // New Bold" is the family "Courier New" in bold), then any monospace font.
    XftFont* OpenFont(const FontDesc& desc, double pixelSize, const XftMatrix& matrix) {
        std::string face = desc.Face.empty() ? "monospace" : desc.Face;
        std::string family = face;
        const std::string bold = " Bold";
        if (family.size() > bold.size() &&
            family.compare(family.size() - bold.size(), bold.size(), bold) == 0)
            family.erase(family.size() - bold.size());
        return XftFontOpen(dpy_, screen_, XFT_FAMILY, XftTypeString, face.c_str(), XFT_FAMILY,
                           XftTypeString, family.c_str(), XFT_FAMILY, XftTypeString, "monospace",
                           XFT_WEIGHT, XftTypeInteger, XFT_WEIGHT_BOLD, XFT_PIXEL_SIZE,
                           XftTypeDouble, pixelSize, XFT_MATRIX, XftTypeMatrix, &matrix, nullptr);
    }

    // A font whose cells are as high and as wide as asked: the pixel size is
    // chosen so that ascent and descent fill the height, then the glyphs are
    // stretched so that each advances by the width.
    XftFont* Font(ObjectHandle handle, const FontDesc& desc) {
        auto it = fonts_.find(handle);
        if (it != fonts_.end()) return it->second.Font;
        FontRec rec;
        const double height = desc.Height > 0 ? std::min(desc.Height, 400) : 16.0;
        XftMatrix m;
        XftMatrixInit(&m);
        XftFont* probe = OpenFont(desc, height, m);
        if (probe) {
            const int cell = probe->ascent + probe->descent;
            XGlyphInfo glyph{};
            XftTextExtents8(dpy_, probe, reinterpret_cast<const FcChar8*>("M"), 1, &glyph);
            XftFontClose(dpy_, probe);
            const double size = cell > 0 ? height * height / cell : height;
            if (desc.Width > 0 && glyph.xOff > 0)
                m.xx = std::min(desc.Width, 400) / (glyph.xOff * size / height);
            rec.Font = OpenFont(desc, size, m);
        }
        fonts_[handle] = rec;
        return rec.Font;
    }

    void WaitUntilExposed(Window id) {
        for (int i = 0; i < kShowPolls && !lost_; ++i) {
            XEvent ev;
            if (XCheckTypedWindowEvent(dpy_, id, Expose, &ev)) {
                Handle(ev);
                return;
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, 10);
        }
    }

    // The key's symbol in a layout (group) with Num Lock as it stands, as the
    // keypad's keys change with it; Shift, Caps Lock and the other modifiers
    // left out.
    KeySym UnshiftedSymbol(const XKeyEvent& key, unsigned group) const {
        const unsigned state = XkbBuildCoreState(key.state & numLockMask_, group);
        KeySym sym = NoSymbol;
        unsigned used = 0;
        if (!XkbLookupKeySym(dpy_, static_cast<KeyCode>(key.keycode), state, &used, &sym))
            return NoSymbol;
        return sym;
    }

    // The key's code in the current layout, else in the first one, so that
    // the letter keys of a second, non-Latin layout still give 'A' to 'Z';
    // 0 for a key with a code in neither.
    int32_t KeyOf(const XKeyEvent& key) const {
        const unsigned group = XkbGroupForCoreState(key.state);
        const int32_t code = CodeOfSymbol(UnshiftedSymbol(key, group));
        if (code != 0 || group == 0) return code;
        return CodeOfSymbol(UnshiftedSymbol(key, 0));
    }

    // Keys with no code mean nothing to the toolkit: they are followed all
    // the same, so that a key that went down without one stays silent until
    // it comes up.
    void KeyPressed(WindowHandle window, const XKeyEvent& key) {
        KeyDownRec& k = keys_[key.keycode % keys_.size()];
        const bool repeat = k.Down;
        if (!repeat) k = {true, KeyOf(key), window};
        if (k.Code != 0) sink_.Input({window, MessageKind::KeyDown, k.Code, 0, 0, repeat});
    }

    void KeyReleased(const XKeyEvent& key) {
        KeyDownRec& k = keys_[key.keycode % keys_.size()];
        if (k.Down) ReleaseKey(k);
    }

    // The window has lost the keyboard: each key down in it comes up there
    // now and stays silent until the server reports it up.
    void KeyboardLeft(WindowHandle window) {
        for (KeyDownRec& k : keys_) {
            if (!k.Down || k.Window != window) continue;
            ReleaseKey(k);
            k = kSilentKey;
        }
    }

    // The keys down as the server tells them when a window gets the
    // keyboard: a key followed but up now came up elsewhere and is released
    // here; a key down but not followed went down elsewhere and is silent.
    void KeysDownAre(const char (&vector)[32]) {
        for (unsigned code = kFirstKeycode; code < keys_.size(); ++code) {
            const bool down = (static_cast<unsigned char>(vector[code / 8]) >> (code % 8) & 1) != 0;
            KeyDownRec& k = keys_[code];
            if (down && !k.Down)
                k = kSilentKey;
            else if (!down && k.Down)
                ReleaseKey(k);
        }
    }

    // The release goes where the press went, with the press's code.
    void ReleaseKey(KeyDownRec& k) {
        const KeyDownRec was = k;
        k = {};
        if (was.Code != 0) sink_.Input({was.Window, MessageKind::KeyUp, was.Code, 0, 0});
    }

    void Handle(XEvent& ev) {
        if (ev.type == MappingNotify) {
            XRefreshKeyboardMapping(&ev.xmapping);
            return;
        }
        if (ev.type == KeymapNotify) {  // names no window
            KeysDownAre(ev.xkeymap.key_vector);
            return;
        }
        auto it = byId_.find(ev.xany.window);
        if (it == byId_.end()) return;
        const WindowHandle window = it->second;
        switch (ev.type) {
            case Expose:
                sink_.Exposed(window);
                break;
            case KeyPress:
                KeyPressed(window, ev.xkey);
                break;
            case KeyRelease:
                KeyReleased(ev.xkey);
                break;
            case FocusIn:
                // The focus set on the window itself, not the pointer-root
                // focus that follows the pointer into it.
                if (ev.xfocus.detail != NotifyPointer) focusWin_ = window;
                break;
            case FocusOut:
                // Every way out: another window, a keyboard grab. Not into a
                // window inside this one (another client's: the toolkit makes
                // none), as with the pointer: the focus stays set inside, and
                // the keys stay down until the server reports them up when
                // the focus comes back, or the focus leaves for elsewhere.
                // Released there at once instead, they would be entered no
                // sooner: the line editor enters a key at its release or a
                // later key's, and none reaches the window meanwhile.
                if (ev.xfocus.detail == NotifyInferior) break;
                if (focusWin_ == window) focusWin_ = 0;
                KeyboardLeft(window);
                break;
            case LeaveNotify:
                // Under a pointer-root focus the keys follow the pointer out,
                // and the server tells no focus change.
                if (ev.xcrossing.mode != NotifyGrab && ev.xcrossing.detail != NotifyInferior &&
                    focusWin_ != window)
                    KeyboardLeft(window);
                break;
            case ButtonPress:
            case ButtonRelease: {
                MessageKind kind = MessageKind::Other;
                if (ev.xbutton.button == Button1)
                    kind = ev.type == ButtonPress ? MessageKind::ButtonDown : MessageKind::ButtonUp;
                sink_.Input({window, kind, 0, ev.xbutton.x, ev.xbutton.y});
                break;
            }
            case MotionNotify:
                sink_.Input({window, MessageKind::MouseMove, 0, ev.xmotion.x, ev.xmotion.y});
                break;
            case ClientMessage:
                if (static_cast<Atom>(ev.xclient.data.l[0]) == wmDelete_)
                    sink_.CloseRequested(window);
                break;
            default:
                break;
        }
    }

    EventSink& sink_;
    Display* dpy_ = nullptr;
    bool tried_ = false;
    bool lost_ = false;
    int screen_ = 0;
    unsigned numLockMask_ = 0;
    GC gc_ = nullptr;
    Atom wmDelete_ = 0, netWmName_ = 0, utf8String_ = 0;
    std::unordered_map<WindowHandle, NativeWin> wins_;
    std::unordered_map<Window, WindowHandle> byId_;
    std::array<KeyDownRec, 256> keys_{};  // by X keycode (8 to 255)
    WindowHandle focusWin_ = 0;           // the window the focus was set on
    std::unordered_map<uint32_t, unsigned long> pixels_;
    std::unordered_map<ObjectHandle, FontRec> fonts_;
    std::unordered_map<uint32_t, XftColor> colours_;
};

}  // namespace

std::unique_ptr<Backend> MakeX11Backend(EventSink& sink) {
    return std::make_unique<X11Backend>(sink);
}

}  // namespace tavrin::platform::gdi::detail
