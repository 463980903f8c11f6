// The graphics example as a user meets it: its window on the tests' X display
// (checked at chosen pixels and kept as screenshots), its buttons chosen by a
// press and by hotkeys, and the confirm button, whose hotkey needs Shift; and
// the example on an X server of its own that dies under it, which it outlives
// briefly and without leaking.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/x_display.h"

namespace tavrin::test {
namespace {

// The example as a child process whose output is read line by line.
class ExampleProcess {
  public:
    ~ExampleProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    // On the display named `display`, or DISPLAY's when it is empty.
    bool Start(const std::string& program, const std::string& folder, const std::string& lsan,
               const std::string& display = "") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            // fontconfig loses a little memory once per process; the leak
            // checker of the sanitizer build is told so, and ends the
            // program with 23 on any other leak.
            setenv("LSAN_OPTIONS", ("suppressions=" + lsan + ":exitcode=23").c_str(), 1);
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            execl(program.c_str(), program.c_str(), folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
        return pid_ > 0;
    }

    // The next line of output within `ms`; "" at a time-out or the end.
    std::string ReadLine(int ms = 60000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            char buf[256];
            ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return "";
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

    // The exit status within `ms`, -1 while it still runs.
    int Wait(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }

    // Everything still to be read, until the end of the output.
    std::string Rest() {
        std::string rest;
        for (std::string line; !(line = ReadLine(1000)).empty();) rest += line + "\n";
        return rest;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

int Count(const PixelImage& img, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += img.At(x, y) == colour;
    return n;
}

class ChartsExampleTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (!DisplayNamed()) GTEST_SKIP() << "no X display named (DISPLAY is unset)";
        ASSERT_TRUE(probe_.Open());
        std::filesystem::copy(TAVRIN_EXAMPLE_SYSTEM, Dir());
        WriteFile("lsan.supp", "leak:libfontconfig.so\n");
        ASSERT_TRUE(example_.Start(TAVRIN_CHARTS_PROGRAM, Dir(), Dir() + "/lsan.supp"));
    }

    // Press and release in one go, so that the server carries them out back
    // to back: a press that lasted past the server's auto-repeat delay (a test
    // process held up between the two) would repeat, and a repeat of q after
    // the latched Shift is a plain q again, which the confirm wait may take
    // after the Q and before it looks.
    void Tap(unsigned long key) {
        probe_.KeysApart({{key, true}, {key, false}}, 0);
        probe_.Sync();
    }

    // The window's pixels once `ready` holds for them (the example says what
    // it is doing before the display has necessarily shown it all), or after
    // a few seconds as they are.
    template <typename Ready>
    PixelImage GrabWhen(unsigned long id, Ready ready) {
        PixelImage img;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            img = probe_.Grab(id);
            if (ready(img)) break;
            usleep(50000);
        } while (std::chrono::steady_clock::now() < end);
        return img;
    }

    XProbe probe_;
    ExampleProcess example_;
};

TEST_F(ChartsExampleTest, ShowsTheHistoryAndAnswersItsButtons) {
    ASSERT_EQ(example_.ReadLine(), "ready");
    const unsigned long id = probe_.FindWindow("GRPH_1");
    ASSERT_NE(id, 0u);
    // An 800 x 480 drawing area: user (x, y) is pixel (20 + x, 490 - y).
    EXPECT_EQ(probe_.Geometry(id), (WindowGeometry{0, 0, 850, 540}));
    // Ready once the last button's label is there.
    PixelImage img = GrabWhen(
        id, [](const PixelImage& i) { return Count(i, 0xC0C0C0, 670, 315, 720, 340) > 10; });
    WritePng(ScreenshotPath("charts_example.png"), img);
    EXPECT_EQ(img.At(57, 430), 0x808080u);                      // the chart's x axis
    EXPECT_EQ(img.At(760, 190), 0x0000FFu);                     // "Curves", chosen: sunken face
    EXPECT_EQ(img.At(760, 241), 0x000080u);                     // "Strips": raised face
    EXPECT_GT(Count(img, 0xFF00FF, 20, 45, 290, 70), 200);      // the glyphs, magenta
    EXPECT_GT(Count(img, 0xFF0000, 50, 130, 530, 430), 20000);  // Rack0's bars
    EXPECT_EQ(img.At(20, 503), 0x000000u);                      // no confirm button yet

    probe_.MovePointer(720, 225);  // "Strips"
    probe_.Button(true);
    probe_.Button(false);
    EXPECT_EQ(example_.ReadLine(), "chosen 0x102 Strips");
    EXPECT_EQ(example_.ReadLine(), "ready");
    Tap(XK_s);  // Hi@story
    EXPECT_EQ(example_.ReadLine(), "chosen 0x103 History");
    EXPECT_EQ(example_.ReadLine(), "ready");
    Tap(XK_x);  // E@xit
    EXPECT_EQ(example_.ReadLine(), "chosen 0x104 Exit");
    EXPECT_EQ(example_.ReadLine(), "confirm");

    // The confirm button's face is drawn before its black label.
    img = GrabWhen(id, [](const PixelImage& i) {
        return Count(i, 0x00FF00, 5, 490, 40, 505) > 200 &&
               Count(i, 0x000000, 5, 490, 40, 505) > 20;
    });
    WritePng(ScreenshotPath("charts_example_confirm.png"), img);
    EXPECT_EQ(img.At(20, 503), 0x00FF00u);   // "Quit", raised, above the frame's corner
    EXPECT_EQ(img.At(760, 343), 0x0000FFu);  // "Exit", chosen

    // "@Quit" has the hotkey Q: a plain q does nothing, Shift then q confirms.
    Tap(XK_q);
    EXPECT_EQ(example_.ReadLine(700), "");
    EXPECT_EQ(example_.Wait(0), -1);
    Tap(XK_Shift_L);
    Tap(XK_q);
    EXPECT_EQ(example_.ReadLine(), "quit");
    EXPECT_EQ(example_.Wait(30000), 0);
}

// When the server dies: a number of milliseconds after a hotkey has asked
// for a new view (while it is being drawn), or, with kWhileOpening, as soon as
// the window exists (while it is being shown and first drawn).
constexpr int kWhileOpening = -1;

class ChartsExampleLossTest : public TempDirTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChartsExampleLossTest, EndsSoonAfterItsDisplayDies) {
    PrivateXServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    std::filesystem::copy(TAVRIN_EXAMPLE_SYSTEM, Dir());
    WriteFile("lsan.supp", "leak:libfontconfig.so\n");
    ExampleProcess example;
    ASSERT_TRUE(example.Start(TAVRIN_CHARTS_PROGRAM, Dir(), Dir() + "/lsan.supp", server.Name()));
    const int delayMs = GetParam();
    {
        // The probe's own connection is closed before the server dies.
        XProbe probe(server.Name());
        ASSERT_TRUE(probe.Open());
        if (delayMs == kWhileOpening) {
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (probe.FindWindow("GRPH_1") == 0 && std::chrono::steady_clock::now() < end)
                usleep(1000);
            ASSERT_NE(probe.FindWindow("GRPH_1"), 0u);
        } else {
            ASSERT_EQ(example.ReadLine(), "ready");
            probe.Tap(XK_s);  // Hi@story
        }
    }
    if (delayMs > 0) usleep(static_cast<useconds_t>(delayMs) * 1000);
    const auto killed = std::chrono::steady_clock::now();
    server.Kill();
    const int status = example.Wait(5000);
    const double endS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    const std::string said = example.Rest();
    ASSERT_NE(status, -1) << "still running 5 s after its display died; it said:\n" << said;
    std::printf("ended %.3f s after the server was killed, status %d\n", endS, status);
    if (delayMs == kWhileOpening) {
        // Either the window was never made ("no window", status 1) or it died
        // after being made.
        EXPECT_TRUE(status == 1 || (status == 0 && said.ends_with("window closed\n")))
            << status << "\n"
            << said;
    } else {
        EXPECT_EQ(status, 0) << said;
        EXPECT_TRUE(said.ends_with("window closed\n")) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(KilledAt, ChartsExampleLossTest,
                         ::testing::Values(0, 2, 5, 10, 20, kWhileOpening),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == kWhileOpening
                                        ? std::string("WhileTheWindowOpens")
                                        : std::to_string(info.param) + "msAfterAHotkey";
                         });

}  // namespace
}  // namespace tavrin::test
