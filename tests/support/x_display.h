// The tests' own connection to the X display under test: reads windows back
// as pixels, moves the pointer and presses keys and buttons through XTEST, and
// writes what it read as PNG files a person can look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {

// True when the environment names an X display (the tests that need one skip
// otherwise).
bool DisplayNamed();

struct PixelImage {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // 0xRRGGBB, row by row
    uint32_t At(int x, int y) const;
};

struct WindowGeometry {
    int X = 0, Y = 0;  // client area's position on the screen
    int Width = 0, Height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

class XProbe {
  public:
    XProbe();
    // A probe of the named display (":N") in place of DISPLAY's.
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool Open() const { return dpy_ != nullptr; }
    PixelImage Grab(unsigned long window);
    WindowGeometry Geometry(unsigned long window);
    std::string Title(unsigned long window);
    std::string ClassName(unsigned long window);
    bool Viewable(unsigned long window);
    // A top-level window by its title; 0 when there is none.
    unsigned long FindWindow(const std::string& title);
    // XTEST: pointer to a screen position, left button, a key by its key symbol.
    void MovePointer(int x, int y);
    void Button(bool down);
    void Key(unsigned long keysym, bool down);
    void Tap(unsigned long keysym);
    // Keys the server carries out one after another, `gapMs` apart, the
    // first `gapMs` from now; returns at once (the probe's later requests
    // wait their turn).
    struct KeyMove {
        unsigned long Keysym;
        bool Down;
    };
    void KeysApart(const std::vector<KeyMove>& keys, unsigned gapMs);
    // A key by its key code, and a key code that has no key symbol (0: none).
    unsigned Keycode(unsigned long keysym);
    void KeyByCode(unsigned keycode, bool down);
    void TapKeycode(unsigned keycode);
    unsigned UnmappedKeycode();
    // Gives a key code without symbols the key symbols `syms`, in the order of
    // the core keyboard map (first layout plain, shifted, second layout plain,
    // shifted); returns it (0: none left). The change is the whole server's,
    // so tests make it on a server of their own.
    unsigned MapSpareKeycode(const std::vector<unsigned long>& syms);
    // Makes layout (group) `group` the active one, 0 the first.
    void LockGroup(unsigned group);
    // Locks Num Lock on or off, as its key would, without a key event.
    void LockNumLock(bool on);
    // Auto-repeat of held keys: the first repeat after `delayMs`, then one
    // every `intervalMs` (the whole server's).
    void SetAutoRepeat(unsigned delayMs, unsigned intervalMs);
    // A mapped window of the probe's own, which selects no input.
    unsigned long MakeWindow(int x, int y, int width, int height);
    // A mapped window of the probe's own inside `parent` (of any client), which
    // takes the key events it gets.
    unsigned long MakeKeyWindow(unsigned long parent, int x, int y, int width, int height);
    void DestroyWindow(unsigned long window);
    // Gives the keyboard focus to `window`; 0: back to the pointer's window.
    void Focus(unsigned long window);
    // Takes the keyboard from every other client (an active grab, as a
    // screen locker does), or gives it back.
    void GrabKeyboard(bool grab);
    // What a window manager sends when the user closes the window.
    void SendCloseRequest(unsigned long window);
    void Sync();

  private:
    void* dpy_ = nullptr;
};

// An Xvfb of the test's own (a 320 x 240 screen on a display number it picks
// itself), for tests that take the display away under a program. The server
// is stopped by its process id, at Kill or at the end.
class PrivateXServer {
  public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N" once the server is ready, "" when it did not start.
    const std::string& Name() const { return name_; }
    // Ends the server and waits until it has gone (its connections closed).
    void Kill();

  private:
    int pid_ = -1;
    std::string name_;
};

bool WritePng(const std::string& path, const PixelImage& image);
// Where a test leaves its screenshots: screenshots/ under the build tree
// (TAVRIN_BUILD_DIR), else under the working directory.
std::string ScreenshotPath(const std::string& name);

}  // namespace tavrin::test
