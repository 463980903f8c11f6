// What a back end of the windowing layer provides. gdi.cpp keeps windows,
// classes, objects, drawing state and the message queue; a back end makes the
// native windows, turns native events into queue entries and draws with the
// state it is handed. gdi.cpp makes every call into it while it is Connected,
// its destruction too, with SIGPIPE held back, so a write to a dead connection
// is only an error.
// Internal to platform/gdi.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace tavrin::platform::gdi::detail {

struct PenDesc {
    PenStyle Style = PenStyle::Solid;
    int32_t Width = 1;
    Rgb Colour{};
};

struct FontDesc {
    int32_t Height = 0;  // 0: the default font
    int32_t Width = 0;
    std::string Face;
};

// The drawing state of a window, as BeginPaint resets it and the Select and
// Set calls change it.
struct DrawState {
    PenDesc Pen{};
    Rgb Brush{255, 255, 255};
    ObjectHandle Font = 0;  // 0: the default font
    FontDesc FontInfo{};
    Rgb Text{};
    bool Transparent = false;
    int32_t CurX = 0, CurY = 0;
};

// Where a back end delivers what its display reports.
class EventSink {
  public:
    virtual void Input(const Message& message) = 0;
    virtual void Exposed(WindowHandle window) = 0;  // needs paint; the display has cleared it
    virtual void CloseRequested(WindowHandle window) = 0;
    virtual void DisplayLost() = 0;

  protected:
    ~EventSink() = default;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // True while a call may write to a connection whose other end can go away
    // (also one that the call opens): gdi.cpp then holds SIGPIPE back.
    virtual bool Connected() const = 0;

    virtual bool CreateNativeWindow(WindowHandle window, const char* className, const char* title,
                                    int32_t x, int32_t y, int32_t width, int32_t height,
                                    Rgb background) = 0;
    virtual void DestroyNativeWindow(WindowHandle window) = 0;
    virtual void Show(WindowHandle window, ShowMode mode) = 0;
    virtual void Minimise(WindowHandle window) = 0;
    // Moves whatever the display has reported into the sink.
    virtual void Poll() = 0;
    virtual void Wait(int32_t maxMs) = 0;

    virtual void BeginPaint(WindowHandle window) = 0;
    virtual void EndPaint(WindowHandle window) = 0;
    virtual void Erase(WindowHandle window, Rgb colour) = 0;
    virtual void SelectPen(WindowHandle window, const PenDesc& pen) = 0;
    virtual void SelectBrush(WindowHandle window, Rgb colour) = 0;
    virtual void SelectFont(WindowHandle window, const FontDesc& font) = 0;
    virtual void SetTransparent(WindowHandle window) = 0;
    virtual void SetTextColour(WindowHandle window, Rgb colour) = 0;
    virtual void Rectangle(WindowHandle window, const DrawState& state, int32_t left, int32_t top,
                           int32_t right, int32_t bottom) = 0;
    virtual void Polygon(WindowHandle window, const DrawState& state, const Point* points,
                         int count) = 0;
    virtual void MoveTo(WindowHandle window, int32_t x, int32_t y) = 0;
    // From the current position (state.CurX, state.CurY) to (x, y).
    virtual void LineTo(WindowHandle window, const DrawState& state, int32_t x, int32_t y) = 0;
    virtual void Arc(WindowHandle window, const DrawState& state, bool pie, int32_t left,
                     int32_t top, int32_t right, int32_t bottom, int32_t startX, int32_t startY,
                     int32_t endX, int32_t endY) = 0;
    virtual void Text(WindowHandle window, const DrawState& state, int32_t x, int32_t y,
                      const char* text, int32_t length) = 0;
    virtual void FontDeleted(ObjectHandle font) = 0;

    // Drops every native window and display resource.
    virtual void Reset() = 0;
    virtual unsigned long NativeId(WindowHandle window) = 0;
    virtual void Sync() = 0;

    // Input that arrives while the toolkit paints: batch k goes to the sink
    // when the k-th paint from now begins. Only the recording back end has a
    // use for it; a display brings its own input.
    virtual void InputDuringPaints(const std::vector<std::vector<Message>>&) {}
};

std::unique_ptr<Backend> MakeX11Backend(EventSink& sink);
std::unique_ptr<Backend> MakeRecordingBackend(std::vector<std::string>& log, EventSink& sink);

}  // namespace tavrin::platform::gdi::detail
