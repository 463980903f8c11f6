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
    // What a window manager sends when the user closes the window.
    void SendCloseRequest(unsigned long window);
    void Sync();

  private:
    void* dpy_ = nullptr;
};

bool WritePng(const std::string& path, const PixelImage& image);
// Where a test leaves its screenshots: screenshots/ under the build tree
// (TAVRIN_BUILD_DIR), else under the working directory.
std::string ScreenshotPath(const std::string& name);

}  // namespace tavrin::test
