// The back end without a display: windows exist only in gdi.cpp's tables and
// every call is written to the log as one line of text. Input comes from the
// tests, queued, fed when idle, or handed over here as paints begin.
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/gdi/backend.h"

namespace tavrin::platform::gdi::detail {
namespace {

// Writes the three channels as six lowercase hex digits, so {255, 0, 16} gives "ff0010"; the
// eight-byte buffer holds those six digits and the terminator.
std::string Hex(Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", c.Red, c.Green, c.Blue);
    return buf;
}

// Joins the values with single spaces and no leading or trailing space, so {3, -4} gives "3 -4"
// and an empty list gives "".
std::string Ints(std::initializer_list<int32_t> values) {
    std::string s;
    for (int32_t v : values) {
        if (!s.empty()) s += ' ';
        s += std::to_string(v);
    }
    return s;
}

// Every window and drawing call becomes one line in log_, and input queued through
// InputDuringPaints is fed to sink_ as paints begin.
class RecordingBackend final : public Backend {
  public:
    RecordingBackend(std::vector<std::string>& log, EventSink& sink) : log_(log), sink_(sink) {}

    // Reports no display connection at any time.
    bool Connected() const override { return false; }

    bool CreateNativeWindow(WindowHandle window, const char*, const char* title, int32_t x,
                            int32_t y, int32_t width, int32_t height, Rgb) override {
        Put("create " + std::to_string(window) + " " + title + " " + Ints({x, y}) + " " +
            std::to_string(width) + "x" + std::to_string(height));
        return true;
    }
    void DestroyNativeWindow(WindowHandle window) override {
        Put("destroy " + std::to_string(window));
    }
    void Show(WindowHandle window, ShowMode mode) override {
        static const char* const kModes[] = {"hidden", "normal", "minimised"};
        // The names are picked by ShowMode's numeric value, so their order has to follow that
        // enum's values.
        Put("show " + std::to_string(window) + " " + kModes[static_cast<int>(mode)]);
    }
    void Minimise(WindowHandle window) override { Put("minimise " + std::to_string(window)); }
    void Poll() override {}
    void Wait(int32_t) override {}

    // Each paint hands over at most one batch, in the order the batches were given; once the queue
    // is empty, paints only log.
    void BeginPaint(WindowHandle window) override {
        Put("begin " + std::to_string(window));
        if (duringPaints_.empty()) return;
        // The batch is moved out and popped before any message reaches the sink, so a paint begun
        // from inside sink_.Input takes the next batch rather than this one again.
        const std::vector<Message> batch = std::move(duringPaints_.front());
        duringPaints_.pop_front();
        for (const Message& m : batch) sink_.Input(m);
    }
    void EndPaint(WindowHandle window) override { Put("end " + std::to_string(window)); }
    void Erase(WindowHandle window, Rgb colour) override {
        Put("erase " + std::to_string(window) + " " + Hex(colour));
    }
    void SelectPen(WindowHandle, const PenDesc& pen) override {
        Put(std::string("pen ") + (pen.Style == PenStyle::Dotted ? "dotted " : "solid ") +
            std::to_string(pen.Width) + " " + Hex(pen.Colour));
    }
    void SelectBrush(WindowHandle, Rgb colour) override { Put("brush " + Hex(colour)); }
    void SelectFont(WindowHandle, const FontDesc& font) override {
        Put("font " + Ints({font.Height, font.Width}) + " " + font.Face);
    }
    void SetTransparent(WindowHandle) override { Put("transparent"); }
    void SetTextColour(WindowHandle, Rgb colour) override { Put("textcolour " + Hex(colour)); }
    void Rectangle(WindowHandle, const DrawState&, int32_t left, int32_t top, int32_t right,
                   int32_t bottom) override {
        Put("rect " + Ints({left, top, right, bottom}));
    }
    void Polygon(WindowHandle, const DrawState&, const Point* points, int count) override {
        std::string s = "polygon";
        // With count 0 the line is just "polygon"; points must hold at least count entries.
        for (int i = 0; i < count; ++i) s += " " + Ints({points[i].X, points[i].Y});
        Put(s);
    }
    void MoveTo(WindowHandle, int32_t x, int32_t y) override { Put("moveto " + Ints({x, y})); }
    void LineTo(WindowHandle, const DrawState&, int32_t x, int32_t y) override {
        Put("lineto " + Ints({x, y}));
    }
    void Arc(WindowHandle, const DrawState&, bool pie, int32_t left, int32_t top, int32_t right,
             int32_t bottom, int32_t startX, int32_t startY, int32_t endX, int32_t endY) override {
        Put(std::string(pie ? "pie " : "arc ") +
            Ints({left, top, right, bottom, startX, startY, endX, endY}));
    }
    void Text(WindowHandle, const DrawState&, int32_t x, int32_t y, const char* text,
              int32_t length) override {
        // Exactly length bytes are copied, so text needs no terminator.
        Put("text " + Ints({x, y}) + " \"" + std::string(text, static_cast<size_t>(length)) + "\"");
    }
    void FontDeleted(ObjectHandle) override {}

    // Drops the queued paint batches but leaves the log as it is.
    void Reset() override { duringPaints_.clear(); }
    unsigned long NativeId(WindowHandle) override { return 0; }
    void Sync() override {}
    // Replaces any batches still queued rather than adding to them.
    void InputDuringPaints(const std::vector<std::vector<Message>>& batches) override {
        duringPaints_.assign(batches.begin(), batches.end());
    }

  private:
    // The line is taken by value and moved into the log, so a temporary built by the caller is not
    // copied again.
    void Put(std::string line) { log_.push_back(std::move(line)); }

    // log_ and sink_ are references to the caller's objects, which must outlive the backend.
    std::vector<std::string>& log_;
    EventSink& sink_;
    std::deque<std::vector<Message>> duringPaints_;
};

}  // namespace

std::unique_ptr<Backend> MakeRecordingBackend(std::vector<std::string>& log, EventSink& sink) {
    return std::make_unique<RecordingBackend>(log, sink);
}

}  // namespace tavrin::platform::gdi::detail
