/*
 * Test helpers for X. XProbe holds one Display connection and uses it to read windows, fake
 * pointer and key input through XTest, change keyboard state through XKB, and make, focus and
 * close windows. With no connection each method does nothing and returns an empty or zero result.
 * PrivateXServer starts a private Xvfb and learns its display name, and WritePng with
 * ScreenshotPath saves a grabbed image as an uncompressed PNG.
 */
#include "tests/support/x_display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavrin::test {
namespace {

Display* D(void* p) {
    return static_cast<Display*>(p);
}

// A window that is gone answers BadWindow, which is no failure to a probe that
// asks whether it is on the screen: the probe takes that error itself.
int IgnoreProbeError(Display*, XErrorEvent*) {
    return 0;
}

// Counts the zero bits below the lowest set bit of a channel mask: 0xFF0000 gives 16, so (pixel &
// mask) >> 16 is the red byte. A zero mask gives 0.
int Shift(unsigned long mask) {
    int s = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Table-driven CRC of PNG chunks. The table is built once per process, and the value is inverted
// on entry and exit, so passing an earlier result as `crc` continues it over more bytes.
uint32_t Crc32(const uint8_t* data, size_t len, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < len; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Appends v big-endian, the order PNG uses for lengths, sizes and checksums.
void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A chunk is its data length, then the type and data, then the CRC of the type and data, with the
// length left out.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    Be32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Be32(png, Crc32(body.data(), body.size()));
}

}  // namespace

bool DisplayNamed() {
    const char* name = std::getenv("DISPLAY");
    return name && *name;
}

uint32_t PixelImage::At(int x, int y) const {
    // A point outside the image gives 0xFFFFFFFF, which is above every 0xRRGGBB value Grab packs
    // from 8-bit channels.
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0xFFFFFFFF;
    return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
}

// With DISPLAY unset or empty, no connection is tried and every method becomes a no-op.
XProbe::XProbe() : dpy_(DisplayNamed() ? XOpenDisplay(nullptr) : nullptr) {}

XProbe::XProbe(const std::string& display)
    : dpy_(display.empty() ? nullptr : XOpenDisplay(display.c_str())) {}

XProbe::~XProbe() {
    if (dpy_) XCloseDisplay(D(dpy_));
}

PixelImage XProbe::Grab(unsigned long window) {
    PixelImage img;
    if (!dpy_) return img;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(D(dpy_), window, &attrs)) return img;
    // Reads the whole window from (0, 0) at the size its attributes report; a failed read returns
    // img as it was made.
    XImage* x = XGetImage(D(dpy_), window, 0, 0, static_cast<unsigned>(attrs.width),
                          static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!x) return img;
    img.Width = attrs.width;
    img.Height = attrs.height;
    img.Pixels.resize(static_cast<size_t>(img.Width) * static_cast<size_t>(img.Height));
    // Each channel is masked, shifted down and packed as 0xRRGGBB: with red_mask 0xFF0000, pixel
    // 0x123456 gives red 0x12.
    const int rs = Shift(x->red_mask), gs = Shift(x->green_mask), bs = Shift(x->blue_mask);
    for (int y = 0; y < img.Height; ++y) {
        for (int xx = 0; xx < img.Width; ++xx) {
            unsigned long p = XGetPixel(x, xx, y);
            uint32_t r = static_cast<uint32_t>((p & x->red_mask) >> rs);
            uint32_t g = static_cast<uint32_t>((p & x->green_mask) >> gs);
            uint32_t b = static_cast<uint32_t>((p & x->blue_mask) >> bs);
            img.Pixels[static_cast<size_t>(y) * static_cast<size_t>(img.Width) +
                       static_cast<size_t>(xx)] = r << 16 | g << 8 | b;
        }
    }
    XDestroyImage(x);
    return img;
}

WindowGeometry XProbe::Geometry(unsigned long window) {
    WindowGeometry g;
    if (!dpy_) return g;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(D(dpy_), window, &attrs)) return g;
    Window child;
    // Translating (0, 0) into root coordinates gives the window's position on the screen, whatever
    // its parent.
    XTranslateCoordinates(D(dpy_), window, DefaultRootWindow(D(dpy_)), 0, 0, &g.X, &g.Y, &child);
    g.Width = attrs.width;
    g.Height = attrs.height;
    return g;
}

std::string XProbe::Title(unsigned long window) {
    std::string title;
    char* name = nullptr;
    // The name Xlib returns is freed after it is copied, and a window without a name gives an
    // empty string.
    if (dpy_ && XFetchName(D(dpy_), window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

std::string XProbe::ClassName(unsigned long window) {
    std::string cls;
    XClassHint hint{};
    if (dpy_ && XGetClassHint(D(dpy_), window, &hint)) {
        // Only the class part is kept, and both strings Xlib allocated are freed.
        if (hint.res_class) cls = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return cls;
}

bool XProbe::Viewable(unsigned long window) {
    if (!dpy_) return false;
    // The error handler is process-wide and is swapped in only for this call. XGetWindowAttributes
    // waits for its reply, so the BadWindow of a vanished window arrives while the handler is in
    // place, and the call then returns false.
    const XErrorHandler previous = XSetErrorHandler(IgnoreProbeError);
    XWindowAttributes attrs;
    const bool viewable =
        XGetWindowAttributes(D(dpy_), window, &attrs) && attrs.map_state == IsViewable;
    XSetErrorHandler(previous);
    return viewable;
}

unsigned long XProbe::FindWindow(const std::string& title) {
    if (!dpy_) return 0;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    // Searches only the direct children of the root and takes the first title match; a deeper
    // window is not found, and 0 means none.
    if (XQueryTree(D(dpy_), DefaultRootWindow(D(dpy_)), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == 0; ++i)
            if (Title(children[i]) == title) found = children[i];
        XFree(children);
    }
    return found;
}

void XProbe::MovePointer(int x, int y) {
    if (!dpy_) return;
    // Moves the pointer to absolute (x, y) on the default screen, and Sync waits until the server
    // has done it.
    XTestFakeMotionEvent(D(dpy_), DefaultScreen(D(dpy_)), x, y, 0);
    Sync();
}

void XProbe::Button(bool down) {
    if (!dpy_) return;
    XTestFakeButtonEvent(D(dpy_), 1, down ? True : False, 0);
    Sync();
}

void XProbe::Key(unsigned long keysym, bool down) {
    if (!dpy_) return;
    // A keysym with no keycode on the keyboard gives keycode 0.
    XTestFakeKeyEvent(D(dpy_), XKeysymToKeycode(D(dpy_), keysym), down ? True : False, 0);
    Sync();
}

void XProbe::Tap(unsigned long keysym) {
    Key(keysym, true);
    Key(keysym, false);
}

void XProbe::KeysApart(const std::vector<KeyMove>& keys, unsigned gapMs) {
    if (!dpy_) return;
    // XTest's delay argument holds each event back gapMs. Only a flush follows, so the call
    // returns before the server has played the keys.
    for (const KeyMove& k : keys)
        XTestFakeKeyEvent(D(dpy_), XKeysymToKeycode(D(dpy_), k.Keysym), k.Down ? True : False,
                          gapMs);
    XFlush(D(dpy_));
}

unsigned XProbe::Keycode(unsigned long keysym) {
    return dpy_ ? XKeysymToKeycode(D(dpy_), keysym) : 0;
}

void XProbe::KeyByCode(unsigned keycode, bool down) {
    if (!dpy_) return;
    XTestFakeKeyEvent(D(dpy_), keycode, down ? True : False, 0);
    Sync();
}

void XProbe::TapKeycode(unsigned keycode) {
    KeyByCode(keycode, true);
    KeyByCode(keycode, false);
}

unsigned XProbe::UnmappedKeycode() {
    if (!dpy_) return 0;
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(D(dpy_), &min, &max);
    // The map holds `per` keysyms for each keycode from min to max, row by row, so keycode k
    // starts at (k - min) * per.
    KeySym* syms = XGetKeyboardMapping(D(dpy_), static_cast<KeyCode>(min), max - min + 1, &per);
    unsigned found = 0;
    for (int k = min; syms && k <= max && found == 0; ++k) {
        bool none = true;
        for (int i = 0; i < per; ++i) none = none && syms[(k - min) * per + i] == NoSymbol;
        // The first keycode whose every column is NoSymbol is the spare; 0 means none was found.
        if (none) found = static_cast<unsigned>(k);
    }
    if (syms) XFree(syms);
    return found;
}

unsigned XProbe::MapSpareKeycode(const std::vector<unsigned long>& syms) {
    const unsigned keycode = UnmappedKeycode();
    // A missing connection also ends here, because UnmappedKeycode then gives 0.
    if (keycode == 0 || syms.empty()) return 0;
    std::vector<KeySym> map(syms.begin(), syms.end());
    // Gives that one keycode the keysyms as its columns, in order.
    XChangeKeyboardMapping(D(dpy_), static_cast<int>(keycode), static_cast<int>(map.size()),
                           map.data(), 1);
    Sync();
    return keycode;
}

void XProbe::LockGroup(unsigned group) {
    if (!dpy_) return;
    XkbLockGroup(D(dpy_), XkbUseCoreKbd, group);
    Sync();
}

void XProbe::LockNumLock(bool on) {
    if (!dpy_) return;
    // XKB reports the modifier bits bound to Num_Lock. Locking sets them, unlocking clears them,
    // and a zero mask changes nothing.
    const unsigned mask = XkbKeysymToModifiers(D(dpy_), XK_Num_Lock);
    XkbLockModifiers(D(dpy_), XkbUseCoreKbd, mask, on ? mask : 0);
    Sync();
}

void XProbe::SetAutoRepeat(unsigned delayMs, unsigned intervalMs) {
    if (!dpy_) return;
    XkbSetAutoRepeatRate(D(dpy_), XkbUseCoreKbd, delayMs, intervalMs);
    Sync();
}

unsigned long XProbe::MakeWindow(int x, int y, int width, int height) {
    if (!dpy_) return 0;
    // Makes a borderless top-level window, mapped, raised and synced so it exists when the call
    // returns.
    const Window id =
        XCreateSimpleWindow(D(dpy_), DefaultRootWindow(D(dpy_)), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, 0);
    XMapRaised(D(dpy_), id);
    Sync();
    return id;
}

unsigned long XProbe::MakeKeyWindow(unsigned long parent, int x, int y, int width, int height) {
    if (!dpy_) return 0;
    const Window id = XCreateSimpleWindow(D(dpy_), parent, x, y, static_cast<unsigned>(width),
                                          static_cast<unsigned>(height), 0, 0, 0);
    // This connection selects key presses and releases on the child, so key events in it are
    // delivered here.
    XSelectInput(D(dpy_), id, KeyPressMask | KeyReleaseMask);
    XMapRaised(D(dpy_), id);
    Sync();
    return id;
}

void XProbe::DestroyWindow(unsigned long window) {
    if (!dpy_) return;
    XDestroyWindow(D(dpy_), window);
    Sync();
}

void XProbe::Focus(unsigned long window) {
    if (!dpy_) return;
    // Window 0 gives PointerRoot, so the focus follows the pointer; the focus also reverts there
    // when the window goes away.
    XSetInputFocus(D(dpy_), window != 0 ? window : PointerRoot, RevertToPointerRoot, CurrentTime);
    Sync();
}

void XProbe::GrabKeyboard(bool grab) {
    if (!dpy_) return;
    // Grabbing at the root routes every key to this connection until it is released.
    if (grab)
        XGrabKeyboard(D(dpy_), DefaultRootWindow(D(dpy_)), False, GrabModeAsync, GrabModeAsync,
                      CurrentTime);
    else
        XUngrabKeyboard(D(dpy_), CurrentTime);
    Sync();
}

void XProbe::SendCloseRequest(unsigned long window) {
    if (!dpy_) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(D(dpy_), "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    // Sends a WM_PROTOCOLS message holding WM_DELETE_WINDOW, the close request of a window
    // manager. With an empty event mask, XSendEvent delivers it to the client that made the
    // window.
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(D(dpy_), "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(D(dpy_), window, False, NoEventMask, &ev);
    Sync();
}

void XProbe::Sync() {
    // XSync without discarding events waits until the server has handled every request sent so
    // far.
    if (dpy_) XSync(D(dpy_), False);
}

PrivateXServer::PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // -displayfd makes Xvfb pick a free display and write its number to that descriptor. The
        // screen is 320x240 at 24 bits, and no TCP port is opened.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the parent's write end lets the read below end at end of file if the server dies
    // without writing.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The server writes its display number and a newline once it is ready.
    std::string got;
    char c;
    for (;;) {
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        got += c;
    }
    close(fds[0]);
    // Reading "99" gives ":99"; reading nothing leaves name_ empty.
    if (!got.empty()) name_ = ":" + got;
}

PrivateXServer::~PrivateXServer() {
    Kill();
}

void PrivateXServer::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);  // it removes its lock file on the way out
    // Waiting reaps the server, retrying when a signal interrupts the wait.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    // Setting -1 makes a later Kill, such as the one in the destructor, return at once.
    pid_ = -1;
}

bool WritePng(const std::string& path, const PixelImage& image) {
    // An empty image writes nothing and returns false.
    if (image.Width <= 0 || image.Height <= 0) return false;
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.Height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < image.Width; ++x) {
            uint32_t p = image.At(x, y);
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    // zlib stream of stored blocks.
    std::vector<uint8_t> z = {0x78, 0x01};
    // Stored blocks hold at most 65535 bytes each, led by a final-block flag and then LEN and its
    // complement, little-endian. A 320x240 image has rows of 1 + 960 bytes, 230640 in all, so it
    // makes blocks of 65535, 65535, 65535 and a final 34035.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos),
                 raw.begin() + static_cast<long>(pos + n));
        pos += n;
        if (n == 0) break;
    }
    // Computes the Adler-32 of the raw bytes, both sums modulo 65521, stored big-endian after the
    // blocks as zlib requires.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, b << 16 | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, static_cast<uint32_t>(image.Width));
    Be32(ihdr, static_cast<uint32_t>(image.Height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Returns false on an open failure, a short write or a failed close.
    return std::fclose(f) == 0 && ok;
}

std::string ScreenshotPath(const std::string& name) {
    const char* build = std::getenv("TAVRIN_BUILD_DIR");
    // Screenshots go under TAVRIN_BUILD_DIR, or under the working directory when it is unset or
    // empty.
    std::string dir = std::string(build && *build ? build : ".") + "/screenshots";
    // A mkdir failure, such as when the folder already exists, is ignored, and no parent folder is
    // made.
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name;
}

}  // namespace tavrin::test
