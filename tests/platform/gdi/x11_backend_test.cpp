// The X back end on the display of the test run (scripts/test starts an Xvfb):
// windows where they were asked for, input as the toolkit expects it, the
// close road, and a display that goes away.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/support/x_display.h"

namespace tavrin::platform::gdi {
namespace {

using test::XProbe;

std::vector<Message> Seen;
int64_t Recorder(const Message& m) {
    Seen.push_back(m);
    return DefaultWindowProc(m);
}

// Pumps until a message of `kind` has been dispatched, at most a few seconds.
bool PumpUntil(MessageKind kind) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        Message m;
        if (PeekMessage(&m)) {
            DispatchMessage(m);
            if (m.Kind == kind) return true;
        } else {
            WaitForMessage(10);
        }
    }
    return false;
}

class GdiX11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::DisplayNamed()) GTEST_SKIP() << "no X display named (DISPLAY is unset)";
        UseX11Backend();
        Seen.clear();
        ASSERT_TRUE(RegisterWindowClass("GRPH_WIN", Recorder, {0, 0, 0}));
    }
    void TearDown() override { ResetGdi(); }

    WindowHandle Open(int x, int y, int w, int h) {
        WindowHandle win = CreateWindow("GRPH_WIN", "GRPH_3", x, y, w, h);
        ShowWindow(win, ShowMode::Normal);
        SyncDisplay();
        return win;
    }
};

TEST_F(GdiX11Test, WindowAppearsAtItsPlaceWithItsSizeTitleAndClass) {
    WindowHandle win = Open(40, 30, 350, 260);
    ASSERT_NE(win, 0u);
    XProbe probe;
    ASSERT_TRUE(probe.Open());
    const unsigned long id = NativeWindowId(win);
    EXPECT_TRUE(probe.Viewable(id));
    EXPECT_EQ(probe.Geometry(id), (test::WindowGeometry{40, 30, 350, 260}));
    EXPECT_EQ(probe.Title(id), "GRPH_3");
    EXPECT_EQ(probe.ClassName(id), "GRPH_WIN");
}

TEST_F(GdiX11Test, KeysArriveAsCodesOfTheUnshiftedKeyAndClicksAtClientPixels) {
    WindowHandle win = Open(100, 100, 200, 150);
    ASSERT_NE(win, 0u);
    XProbe probe;
    ASSERT_TRUE(probe.Open());
    probe.MovePointer(100 + 30, 100 + 40);
    probe.Key(XK_Shift_L, true);
    probe.Tap(XK_1);
    probe.Key(XK_Shift_L, false);
    probe.Tap(XK_a);
    probe.Tap(XK_Return);
    probe.Tap(XK_BackSpace);
    probe.Tap(XK_semicolon);
    probe.Button(true);
    probe.Button(false);
    ASSERT_TRUE(PumpUntil(MessageKind::ButtonUp));
    std::vector<std::string> got;
    for (const Message& m : Seen) {
        if (m.Kind == MessageKind::KeyDown) got.push_back("down " + std::to_string(m.Key));
        if (m.Kind == MessageKind::KeyUp) got.push_back("up " + std::to_string(m.Key));
        if (m.Kind == MessageKind::ButtonDown || m.Kind == MessageKind::ButtonUp)
            got.push_back(std::string(m.Kind == MessageKind::ButtonDown ? "press " : "release ") +
                          std::to_string(m.X) + "," + std::to_string(m.Y));
    }
    EXPECT_EQ(got,
              (std::vector<std::string>{"down 16", "down 49", "up 49", "up 16", "down 65", "up 65",
                                        "down 13", "up 13", "down 8", "up 8", "down 186", "up 186",
                                        "press 30,40", "release 30,40"}));
}

TEST_F(GdiX11Test, CloseRequestFromTheWindowManagerDestroysTheWindow) {
    WindowHandle win = Open(0, 0, 100, 100);
    ASSERT_NE(win, 0u);
    const unsigned long id = NativeWindowId(win);
    XProbe probe;
    probe.SendCloseRequest(id);
    ASSERT_TRUE(PumpUntil(MessageKind::Close));
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.back().Kind, MessageKind::Destroy);
    EXPECT_FALSE(WindowAlive(win));
    SyncDisplay();
    EXPECT_FALSE(probe.Viewable(id));
}

// A display of our own that can be taken away under the windows.
class PrivateServer {
  public:
    PrivateServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number and a newline once it is ready.
        std::string got;
        char c;
        for (;;) {
            ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            got += c;
        }
        close(fds[0]);
        if (!got.empty()) name_ = ":" + got;
    }
    ~PrivateServer() { Kill(); }
    const std::string& Name() const { return name_; }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);  // it removes its lock file on the way out
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

TEST_F(GdiX11Test, ALostDisplayLeavesNoWindowAliveAndNothingWaiting) {
    PrivateServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    const std::string saved = std::getenv("DISPLAY");
    setenv("DISPLAY", server.Name().c_str(), 1);
    ResetGdi();
    ASSERT_TRUE(RegisterWindowClass("GRPH_WIN", Recorder, {}));
    WindowHandle win = Open(0, 0, 50, 50);
    setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(WindowAlive(win));
    server.Kill();
    Message m;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (WindowAlive(win) && std::chrono::steady_clock::now() < end) {
        InvalidateWindow(win, false);
        if (PeekMessage(&m)) DispatchMessage(m);
        SyncDisplay();
    }
    EXPECT_FALSE(WindowAlive(win));
    EXPECT_FALSE(PeekMessage(&m));
    WaitForMessage(10000);  // returns at once
    EXPECT_EQ(CreateWindow("GRPH_WIN", "again", 0, 0, 10, 10), 0u);
}

}  // namespace
}  // namespace tavrin::platform::gdi
