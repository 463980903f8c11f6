// The windowing layer without a display: the queue's order, painting and the
// close road, fed input, and the recording of drawing calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/support/scoped_env.h"

namespace tavrin::platform::gdi {
namespace {

// Every message handed to the test class's procedure, in order; SetUp clears it so each test sees
// only its own.
std::vector<Message> Seen;
int64_t Recorder(const Message& m) {
    Seen.push_back(m);
    return DefaultWindowProc(m);
}

class GdiQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UseRecordingBackend();
        Seen.clear();
        // The third argument is the erase colour: {1, 2, 3} appears below as "erase 1 010203".
        ASSERT_TRUE(RegisterWindowClass("TEST", Recorder, {1, 2, 3}));
        win_ = CreateWindow("TEST", "one", 10, 20, 300, 200);
        ASSERT_NE(win_, 0u);
    }
    void TearDown() override { ResetGdi(); }

    WindowHandle win_ = 0;
};

// The cap of 20 ends the loop if a message kept coming back. A Paint message stays queued until
// BeginPaint and EndPaint validate the window, so each one is painted here.
std::vector<MessageKind> Drain() {
    std::vector<MessageKind> kinds;
    Message m;
    for (int i = 0; i < 20 && PeekMessage(&m); ++i) {
        kinds.push_back(m.Kind);
        if (m.Kind == MessageKind::Paint) {
            // Handed out again until painted.
            Message again;
            EXPECT_TRUE(PeekMessage(&again) && again.Kind == MessageKind::Paint);
            BeginPaint(m.Window);
            EndPaint(m.Window);
        }
    }
    return kinds;
}

// Close was requested after PostQuit yet comes first, and Quit carries its exit code in Key (3).
// Queued input follows in the order it was queued, and the paint comes last.
TEST_F(GdiQueueTest, HandsOutPostedThenQuitThenInputThenPaint) {
    InvalidateWindow(win_, false);
    QueueInput({win_, MessageKind::KeyDown, 65});
    QueueInput({win_, MessageKind::ButtonDown, 0, 5, 6});
    PostQuit(3);
    RequestClose(win_);
    Message m;
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.Kind, MessageKind::Close);
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.Kind, MessageKind::Quit);
    EXPECT_EQ(m.Key, 3);
    EXPECT_EQ(Drain(), (std::vector<MessageKind>{MessageKind::KeyDown, MessageKind::ButtonDown,
                                                 MessageKind::Paint}));
    EXPECT_FALSE(PeekMessage(&m));  // one quit per PostQuit
}

TEST_F(GdiQueueTest, CloseRequestDestroysTheWindowThroughItsProcedure) {
    QueueInput({win_, MessageKind::KeyDown, 65});
    RequestClose(win_);
    Message m;
    ASSERT_TRUE(PeekMessage(&m));
    // Dispatching Close lets DefaultWindowProc destroy the window, which sends Destroy through the
    // same procedure before DispatchMessage returns.
    DispatchMessage(m);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0].Kind, MessageKind::Close);
    EXPECT_EQ(Seen[1].Kind, MessageKind::Destroy);
    EXPECT_FALSE(WindowAlive(win_));
    // Its queued input and its paints go with it; drawing on it does nothing.
    InvalidateWindow(win_, true);
    LineTo(win_, 5, 5);
    EXPECT_FALSE(PeekMessage(&m));
    // The last recorded call is still the destroy, so LineTo on the dead window recorded nothing.
    EXPECT_EQ(RecordedCalls().back(), "destroy 1");
}

TEST_F(GdiQueueTest, FedInputComesOneMessagePerIdleSpell) {
    // Each PeekMessage that finds the queue empty releases one fed message for the next call. Once
    // both are used up, every call returns false.
    FeedInputWhenIdle({{win_, MessageKind::KeyDown, 66}, {win_, MessageKind::KeyUp, 66}});
    Message m;
    EXPECT_FALSE(PeekMessage(&m));
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.Kind, MessageKind::KeyDown);
    EXPECT_FALSE(PeekMessage(&m));
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.Kind, MessageKind::KeyUp);
    EXPECT_FALSE(PeekMessage(&m));
    EXPECT_FALSE(PeekMessage(&m));
}

TEST_F(GdiQueueTest, RecordsDrawingWithTheStateBeginPaintResets) {
    ObjectHandle pen = MakePen(PenStyle::Dotted, 2, {255, 0, 16});
    ObjectHandle brush = MakeBrush({0, 128, 255});
    ObjectHandle font = MakeFont(16, 8, "Face");
    ObjectHandle gone = MakeBrush({9, 9, 9});
    DeleteObject(gone);
    ClearRecordedCalls();
    InvalidateWindow(win_, true);
    BeginPaint(win_);
    SelectObject(win_, pen);
    SelectObject(win_, brush);
    SelectObject(win_, gone);
    SelectObject(win_, font);
    SetTransparentBackground(win_);
    SetTextColour(win_, {1, 1, 1});
    Rectangle(win_, 1, 2, 3, 4);
    const Point pts[3] = {{1, 1}, {5, 1}, {3, 4}};
    Polygon(win_, pts, 3);
    MoveTo(win_, 7, 8);
    LineTo(win_, 9, 10);
    Arc(win_, 0, 0, 10, 10, 20, 5, 5, -20);
    Pie(win_, 0, 0, 10, 10, 20, 5, 5, -20);
    TextOut(win_, 3, 4, "abcdef", 3);
    EndPaint(win_);
    // Colours are recorded as six hex digits, red first ({255, 0, 16} gives ff0010). Selecting the
    // deleted brush records nothing. TextOut records only its count of characters (3 gives "abc").
    EXPECT_EQ(RecordedCalls(),
              (std::vector<std::string>{"begin 1", "erase 1 010203", "pen dotted 2 ff0010",
                                        "brush 0080ff", "font 16 8 Face", "transparent",
                                        "textcolour 010101", "rect 1 2 3 4", "polygon 1 1 5 1 3 4",
                                        "moveto 7 8", "lineto 9 10", "arc 0 0 10 10 20 5 5 -20",
                                        "pie 0 0 10 10 20 5 5 -20", "text 3 4 \"abc\"", "end 1"}));
    // No erase unless asked for.
    ClearRecordedCalls();
    InvalidateWindow(win_, false);
    BeginPaint(win_);
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"begin 1"}));
}

TEST_F(GdiQueueTest, ClassesAndWindowsThatCannotBeMade) {
    // A second class with the same name is refused.
    EXPECT_FALSE(RegisterWindowClass("TEST", Recorder, {}));
    EXPECT_EQ(CreateWindow("NOPE", "x", 0, 0, 10, 10), 0u);
    EXPECT_EQ(CreateWindow(nullptr, "x", 0, 0, 10, 10), 0u);
    EXPECT_FALSE(WindowAlive(0));
    EXPECT_FALSE(WindowAlive(99));
}

// The X back end answers at once, with no window, when there is no display to
// draw on: none named, or one that cannot be reached.
TEST(GdiNoDisplayTest, WindowsCannotBeMadeWithoutADisplay) {
    for (const char* name : {"", ":9999"}) {
        SCOPED_TRACE(name);
        const test::ScopedEnv display("DISPLAY", name);
        UseX11Backend();
        // Registering a class needs no display; only window creation fails.
        ASSERT_TRUE(RegisterWindowClass("TEST", Recorder, {}));
        EXPECT_EQ(CreateWindow("TEST", "x", 0, 0, 10, 10), 0u);
        Message m;
        EXPECT_FALSE(PeekMessage(&m));
        WaitForMessage(1000);  // no display: nothing to wait for
        // Without this reset the next round could not register "TEST" again, since a duplicate
        // name is refused.
        ResetGdi();
    }
}

}  // namespace
}  // namespace tavrin::platform::gdi
