// The X back end on the display of the test run (scripts/test starts an Xvfb):
// windows where they were asked for, input as the toolkit expects it, the
// close road, a host's own X error handlers beside the toolkit's, and a
// display that goes away.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/support/scoped_env.h"
#include "tests/support/x_display.h"

// Xlib for a host's own connection; after the headers above, whose names its
// macros (None, Bool, ...) would clash with.
#include <X11/Xlib.h>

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

    // A window on a server of the test's own: the back end connects to it
    // afresh (and to DISPLAY's again after the next reset).
    WindowHandle OpenOn(const test::PrivateXServer& server, int x, int y, int w, int h) {
        const test::ScopedEnv display("DISPLAY", server.Name().c_str());
        ResetGdi();
        WindowHandle win = 0;
        if (RegisterWindowClass("GRPH_WIN", Recorder, {})) win = Open(x, y, w, h);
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

// A wait without a time limit ends when the display sends something, and not
// at all while a paint is due, whose message is waiting already.
TEST_F(GdiX11Test, AWaitWithoutALimitEndsAtTheNextEventOrAtOnceForADuePaint) {
    WindowHandle win = Open(100, 100, 200, 150);
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(PumpUntil(MessageKind::Paint));
    Message m;
    while (PeekMessage(&m)) DispatchMessage(m);
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };

    InvalidateWindow(win, false);
    Clock::time_point t0 = Clock::now();
    WaitForMessage(2000);
    EXPECT_LT(msSince(t0), 500);
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.Kind, MessageKind::Paint);
    DispatchMessage(m);

    XProbe probe;
    ASSERT_TRUE(probe.Open());
    probe.MovePointer(100 + 30, 100 + 40);
    ASSERT_TRUE(PumpUntil(MessageKind::MouseMove));
    while (PeekMessage(&m)) DispatchMessage(m);
    probe.KeysApart({{XK_a, true}, {XK_a, false}}, 300);
    t0 = Clock::now();
    WaitForMessage(kNoTimeLimit);
    EXPECT_GT(msSince(t0), 200);
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.Kind, MessageKind::KeyDown);
    EXPECT_TRUE(PumpUntil(MessageKind::KeyUp));  // no key left down for the next test
}

// The keypad's keys give the cursor keys' codes or digits as Num Lock has it.
TEST_F(GdiX11Test, TheKeypadFollowsNumLock) {
    WindowHandle win = Open(100, 100, 200, 150);
    ASSERT_NE(win, 0u);
    XProbe probe;
    ASSERT_TRUE(probe.Open());
    probe.MovePointer(100 + 30, 100 + 40);
    probe.Tap(XK_KP_Home);
    probe.Tap(XK_KP_Begin);
    probe.Tap(XK_Num_Lock);
    probe.Tap(XK_KP_Home);  // the same key, now 7
    probe.Tap(XK_KP_Delete);
    probe.Tap(XK_Num_Lock);
    probe.Button(true);
    ASSERT_TRUE(PumpUntil(MessageKind::ButtonDown));
    std::vector<int32_t> down;
    for (const Message& m : Seen)
        if (m.Kind == MessageKind::KeyDown) down.push_back(m.Key);
    EXPECT_EQ(down, (std::vector<int32_t>{36, 12, 144, 103, 110, 144}));
    probe.Button(false);
}

// A key whose symbol has no virtual-key code arrives only when the symbol is
// a Latin-1 character, as 0x1000000 plus the character; with a second layout
// active, a key that has no code there gives its code in the first layout.
TEST_F(GdiX11Test, KeysWithoutAVirtualKeyCodeArriveOnlyAsLatin1Characters) {
    // The keyboard map is changed: on a server of the test's own.
    test::PrivateXServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    XProbe probe(server.Name());
    ASSERT_TRUE(probe.Open());
    struct Case {
        const char* Name;
        std::vector<unsigned long> Syms;  // first layout plain, shifted, second layout ...
        unsigned Group;                   // the active layout
        int32_t Want;                     // 0: the key does not arrive
        unsigned Keycode = 0;
    } cases[] = {
        {"dead key", {XK_dead_acute, XK_dead_grave}, 0, 0},
        {"Undo", {XK_Undo}, 0, 0},
        {"media key", {XF86XK_AudioPlay}, 0, 0},
        {"no symbol", {}, 0, 0},
        {"less-than", {XK_less, XK_greater}, 0, 0x100003C},
        {"e acute", {XK_eacute, XK_Eacute}, 0, 0x10000E9},
        {"Unicode e acute", {0x10000E9}, 0, 0x10000E9},
        {"letter of a second, Cyrillic layout",
         {XK_a, XK_A, XK_Cyrillic_ef, XK_Cyrillic_EF},
         1,
         'A'},
        {"Latin-1 letter of a second layout",
         {XK_semicolon, XK_colon, XK_odiaeresis, XK_Odiaeresis},
         1,
         0x10000F6},
        {"dead key of a second layout",
         {XK_apostrophe, XK_quotedbl, XK_dead_acute, XK_dead_diaeresis},
         1,
         222},
    };
    for (Case& c : cases) {
        if (!c.Syms.empty()) c.Keycode = probe.MapSpareKeycode(c.Syms);
        ASSERT_TRUE(c.Syms.empty() || c.Keycode != 0) << c.Name;
    }
    for (Case& c : cases) {
        if (c.Syms.empty()) c.Keycode = probe.UnmappedKeycode();
        ASSERT_NE(c.Keycode, 0u) << c.Name;
    }

    // The back end connects after the change, so it reads the changed map.
    ASSERT_NE(OpenOn(server, 10, 10, 100, 80), 0u);
    probe.MovePointer(10 + 20, 10 + 20);
    // Each key, then Return in the first layout to mark where the next begins.
    for (const Case& c : cases) {
        probe.LockGroup(c.Group);
        probe.TapKeycode(c.Keycode);
        probe.LockGroup(0);
        probe.Tap(XK_Return);
    }
    probe.Button(true);
    ASSERT_TRUE(PumpUntil(MessageKind::ButtonDown));
    std::vector<std::vector<std::string>> got(1);
    for (const Message& m : Seen) {
        if (m.Key == kKeyEnter) {
            if (m.Kind == MessageKind::KeyDown) got.emplace_back();
        } else if (m.Kind == MessageKind::KeyDown || m.Kind == MessageKind::KeyUp) {
            got.back().push_back((m.Kind == MessageKind::KeyDown ? "down " : "up ") +
                                 std::to_string(m.Key));
        }
    }
    ASSERT_EQ(got.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<std::string> want;
        if (c.Want != 0) want = {"down " + std::to_string(c.Want), "up " + std::to_string(c.Want)};
        EXPECT_EQ(got[i], want) << c.Name;
    }
}

// A held key goes down once and repeats: its auto-repeats are marked, its
// first press is not, and it comes up once.
TEST_F(GdiX11Test, AHeldKeysAutoRepeatsAreMarkedAndItsFirstPressIsNot) {
    // The repeat rate is the whole server's: on a server of the test's own.
    test::PrivateXServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    XProbe probe(server.Name());
    ASSERT_TRUE(probe.Open());
    probe.SetAutoRepeat(100, 30);
    ASSERT_NE(OpenOn(server, 10, 10, 100, 80), 0u);
    probe.MovePointer(10 + 20, 10 + 20);
    probe.Key(XK_a, true);
    auto downs = [] {
        int n = 0;
        for (const Message& m : Seen) n += m.Kind == MessageKind::KeyDown;
        return n;
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (downs() < 3 && std::chrono::steady_clock::now() < end) {
        Message m;
        if (PeekMessage(&m))
            DispatchMessage(m);
        else
            WaitForMessage(10);
    }
    probe.Key(XK_a, false);
    ASSERT_TRUE(PumpUntil(MessageKind::KeyUp));
    std::vector<std::string> got;
    for (const Message& m : Seen) {
        if (m.Kind == MessageKind::KeyDown)
            got.push_back((m.Repeat ? "repeat " : "down ") + std::to_string(m.Key));
        if (m.Kind == MessageKind::KeyUp) got.push_back("up " + std::to_string(m.Key));
    }
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.front(), "down 65");
    EXPECT_EQ(got.back(), "up 65");
    for (size_t i = 1; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], "repeat 65") << i;
}

// Pens wider than one pixel: round ends and corners, and solid when dotted.
TEST_F(GdiX11Test, WidePensHaveRoundEndsAndJoinsAndNoDots) {
    WindowHandle win = Open(0, 0, 200, 150);
    ASSERT_NE(win, 0u);
    BeginPaint(win);
    SelectObject(win, MakePen(PenStyle::Solid, 7, {255, 0, 0}));
    MoveTo(win, 40, 40);
    LineTo(win, 100, 40);
    SelectObject(win, MakeBrush({0, 0, 255}));
    Rectangle(win, 50, 80, 150, 130);
    SelectObject(win, MakePen(PenStyle::Dotted, 3, {0, 255, 0}));
    MoveTo(win, 20, 10);
    LineTo(win, 80, 10);
    EndPaint(win);
    SyncDisplay();
    XProbe probe;
    const test::PixelImage img = probe.Grab(NativeWindowId(win));
    ASSERT_EQ(img.Width, 200);
    constexpr uint32_t kRed = 0xFF0000, kBlack = 0;
    // The line's ends: round caps reach 3.5 pixels beyond both end points,
    // but not into the corners a square cap would fill.
    EXPECT_EQ(img.At(100, 40), kRed);
    EXPECT_EQ(img.At(102, 42), kRed);
    EXPECT_EQ(img.At(103, 43), kBlack);
    EXPECT_EQ(img.At(104, 40), kBlack);
    EXPECT_EQ(img.At(38, 38), kRed);
    EXPECT_EQ(img.At(37, 37), kBlack);
    // The frame's outer corner is round, its edges straight.
    EXPECT_EQ(img.At(48, 78), kRed);
    EXPECT_EQ(img.At(47, 77), kBlack);
    EXPECT_EQ(img.At(47, 100), kRed);
    EXPECT_EQ(img.At(100, 77), kRed);
    EXPECT_EQ(img.At(100, 100), 0x0000FFu);
    // The dotted pen of width 3 draws every pixel of its line.
    int lit = 0;
    for (int x = 20; x <= 80; ++x) lit += img.At(x, 10) == 0x00FF00u;
    EXPECT_EQ(lit, 61);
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

// A host program of the toolkit's that talks to X itself, with handlers of
// its own for its connection's errors; with somewhere to tell (a file
// descriptor), they say what they hear; with handlers to pass errors on to
// (those they were set over), they pass every error on.
std::vector<int> HostErrors;  // error codes
int HostConnectionsLost = 0;
int HostTells = -1;
XErrorHandler HostErrorsGoOnTo = nullptr;
XIOErrorHandler HostLossesGoOnTo = nullptr;
void HostSays(const std::string& line) {
    const std::string l = line + "\n";
    if (HostTells >= 0 && write(HostTells, l.data(), l.size()) < 0) _exit(3);
}
int HostError(Display* dpy, XErrorEvent* error) {
    HostErrors.push_back(error->error_code);
    HostSays("host heard error " + std::to_string(error->error_code));
    return HostErrorsGoOnTo ? HostErrorsGoOnTo(dpy, error) : 0;
}
int HostConnectionLost(Display* dpy) {
    ++HostConnectionsLost;
    HostSays("host heard a loss");
    return HostLossesGoOnTo ? HostLossesGoOnTo(dpy) : 0;
}
void HostStaysAlive(Display*, void*) {}

// Xlib's error handlers are the whole process's: the toolkit keeps its quiet
// handling to its own connection, so a host's handlers still hear the host's
// connection (a protocol error, the connection lost) after the toolkit drew,
// and are the process's handlers again once the toolkit lets go.
TEST_F(GdiX11Test, AHostsXErrorHandlersStillHearItsOwnConnectionAfterTheToolkitDrew) {
    test::PrivateXServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    Display* host = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(host, nullptr);
    XSetIOErrorExitHandler(host, HostStaysAlive, nullptr);
    HostErrors.clear();
    HostConnectionsLost = 0;
    const XErrorHandler processError = XSetErrorHandler(HostError);
    const XIOErrorHandler processIoError = XSetIOErrorHandler(HostConnectionLost);

    WindowHandle win = OpenOn(server, 0, 0, 60, 40);
    ASSERT_NE(win, 0u);
    auto draw = [win] {
        BeginPaint(win);
        SelectObject(win, MakeBrush({255, 0, 0}));
        Rectangle(win, 5, 5, 30, 20);
        EndPaint(win);
        SyncDisplay();
    };
    draw();
    // The host maps a window of its own that is gone.
    const Window gone = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(host, gone);
    XMapWindow(host, gone);
    XSync(host, False);
    EXPECT_EQ(HostErrors, std::vector<int>{BadWindow});
    // The toolkit draws on its window, destroyed behind its back: quiet.
    XDestroyWindow(host, NativeWindowId(win));
    XSync(host, False);
    draw();
    EXPECT_EQ(HostErrors, std::vector<int>{BadWindow});

    server.Kill();
    XSync(host, False);
    EXPECT_EQ(HostConnectionsLost, 1);
    SyncDisplay();  // the toolkit lets its lost connection go
    EXPECT_FALSE(WindowAlive(win));
    EXPECT_EQ(XSetErrorHandler(processError), HostError);
    EXPECT_EQ(XSetIOErrorHandler(processIoError), HostConnectionLost);
    XCloseDisplay(host);
}

// The child of the test below, which reads what it says on its standard
// error (Xlib's default handlers write there too) and kills a server when
// asked. The host sets its handlers after the toolkit connected; the
// toolkit's server dies; the host puts Xlib's defaults back, or leaves its
// own in front; the toolkit connects to a second server, draws on its window
// that another client destroyed, and loses that server too; then the host's
// own connection meets an error.
[[noreturn]] void ReconnectingToolkitBesideAHost(bool hostPassesOn, bool hostResetsToXlib,
                                                 const std::string& first,
                                                 const std::string& second, int answers) {
    HostTells = 2;
    Display* host = XOpenDisplay(nullptr);  // on the test run's display
    if (!host) _exit(2);
    auto say = [](const std::string& line) {
        const std::string l = line + "\n";
        if (write(2, l.data(), l.size()) < 0) _exit(3);
    };
    auto killServer = [&](const char* which) {
        say(std::string("kill ") + which);
        char got;
        if (read(answers, &got, 1) != 1) _exit(4);
    };
    auto openOn = [](const std::string& display) {
        setenv("DISPLAY", display.c_str(), 1);
        ResetGdi();
        UseX11Backend();
        if (!RegisterWindowClass("GRPH_WIN", Recorder, {})) _exit(5);
        WindowHandle win = CreateWindow("GRPH_WIN", "GRPH_3", 0, 0, 60, 40);
        ShowWindow(win, ShowMode::Normal);
        SyncDisplay();
        if (!WindowAlive(win)) _exit(6);
        return win;
    };
    auto lose = [&](WindowHandle win, const char* which) {
        killServer(which);
        SyncDisplay();
        say(WindowAlive(win) ? "toolkit kept its window" : "toolkit lost its display");
    };

    WindowHandle win = openOn(first);
    HostErrorsGoOnTo = XSetErrorHandler(HostError);
    HostLossesGoOnTo = XSetIOErrorHandler(HostConnectionLost);
    if (!hostPassesOn) HostErrorsGoOnTo = nullptr, HostLossesGoOnTo = nullptr;
    lose(win, "first");
    if (hostResetsToXlib) {
        XSetErrorHandler(nullptr);
        XSetIOErrorHandler(nullptr);
    }

    win = openOn(second);
    {
        XProbe other(second);
        other.DestroyWindow(NativeWindowId(win));
    }
    BeginPaint(win);
    SelectObject(win, MakeBrush({255, 0, 0}));
    Rectangle(win, 5, 5, 30, 20);
    EndPaint(win);
    SyncDisplay();
    say("toolkit drew on its destroyed window");
    lose(win, "second");

    const Window gone = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(host, gone);
    XMapWindow(host, gone);
    XSync(host, False);
    say("the host's error reached no default handler");
    _exit(0);
}

// Whatever the host set or reset while the toolkit was away, the toolkit's
// handlers are in front for its own connection at each connection (its
// errors quiet, its loss noted), and another connection's error still
// reaches Xlib's default handler (which reports it and ends the process),
// also through a host's handler that passes errors on to the toolkit's.
TEST_F(GdiX11Test, TheToolkitsXHandlersAreInFrontAtEveryConnection) {
    struct Case {
        const char* Name;
        bool HostPassesOn, HostResetsToXlib;
        std::vector<std::string> HeardLast;  // after the second loss
    } cases[] = {
        {"the host puts Xlib's defaults back", false, true, {}},
        {"the host leaves in front its handler that passes errors on",
         true,
         false,
         {"host heard error " + std::to_string(BadWindow)}},
    };
    for (const Case& c : cases) {
        test::PrivateXServer first, second;
        ASSERT_FALSE(first.Name().empty() || second.Name().empty()) << "Xvfb did not start";
        int out[2], answers[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(answers), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(out[1], 2);
            close(out[0]);
            close(out[1]);
            close(answers[1]);
            ReconnectingToolkitBesideAHost(c.HostPassesOn, c.HostResetsToXlib, first.Name(),
                                           second.Name(), answers[0]);
        }
        close(out[1]);
        close(answers[0]);
        // What the child says until it ends; the first line of each report
        // of Xlib's default handler.
        std::vector<std::string> heard;
        std::string buffer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            buffer.append(buf, static_cast<size_t>(n));
            for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
                const std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                if (line.starts_with("kill ")) {
                    (line == "kill first" ? first : second).Kill();
                    EXPECT_EQ(write(answers[1], "k", 1), 1);
                } else if (!line.starts_with(" ")) {
                    heard.push_back(line);
                }
            }
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(out[0]);
        close(answers[1]);
        std::vector<std::string> want = {"host heard a loss", "toolkit lost its display",
                                         "toolkit drew on its destroyed window",
                                         "toolkit lost its display"};
        want.insert(want.end(), c.HeardLast.begin(), c.HeardLast.end());
        want.push_back("X Error of failed request:  BadWindow (invalid Window parameter)");
        EXPECT_EQ(heard, want) << c.Name;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.Name << ": " << status;
    }
}

TEST_F(GdiX11Test, ALostDisplayLeavesNoWindowAliveAndNothingWaiting) {
    test::PrivateXServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    WindowHandle win = OpenOn(server, 0, 0, 50, 50);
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
