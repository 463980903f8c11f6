// The toolkit's waits once its X display has gone. Whichever call meets the
// dead server first (a fill, a text, a showing, an erase, a window's creation,
// or the next poll when the server dies just after the call), every window is
// dead by the next poll or wait, and the pumps and the button-bar wait return
// at once instead of spinning. Each case runs in a child process on an Xvfb of
// its own: a wait that never returns fails the case instead of hanging it, and
// the processor time measured is the child's alone.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "display/graphics/buttons.h"
#include "display/graphics/graphics.h"
#include "platform/gdi/gdi.h"
#include "tests/support/x_display.h"

namespace tavrin::test {
namespace {

namespace gdi = platform::gdi;

constexpr int32_t K = KeepValue;
constexpr double kMaxWallS = 1.0;
constexpr double kMaxCpuS = 0.2;

gdi::WindowHandle Win1() {
    return GrphWinSlot[1].window;
}

void Fill() {
    gdi::BeginPaint(Win1());
    gdi::SelectObject(Win1(), GrphPalette.brush[9]);
    gdi::Rectangle(Win1(), 10, 10, 80, 60);
    gdi::EndPaint(Win1());
}

void Text() {
    gdi::BeginPaint(Win1());
    gdi::SelectObject(Win1(), GrphFont.handle);
    gdi::TextOut(Win1(), 10, 10, "abc", 3);
    gdi::EndPaint(Win1());
}

// A second window, made but not yet shown: its showing waits for the server.
gdi::WindowHandle Made = 0;
void Show() {
    gdi::ShowWindow(Made, gdi::ShowMode::Normal);
}

void Erase() {
    gdi::InvalidateWindow(Win1(), true);
    gdi::BeginPaint(Win1());
    gdi::EndPaint(Win1());
}

int32_t Opened = 0;
void Create() {
    Opened = GrphOpenWin(2, 100, -60, 150, 100);
}

struct Case {
    const char* Name;
    void (*Call)();
    bool KillBefore;  // the server dies before the call, else just after it
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.Name;
}

const Case kCases[] = {
    {"FillOnADeadServer", Fill, true},     {"FillThenServerDies", Fill, false},
    {"TextOnADeadServer", Text, true},     {"TextThenServerDies", Text, false},
    {"ShowOnADeadServer", Show, true},     {"ShowThenServerDies", Show, false},
    {"EraseOnADeadServer", Erase, true},   {"EraseThenServerDies", Erase, false},
    {"CreateOnADeadServer", Create, true}, {"CreateThenServerDies", Create, false},
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void Say(int fd, const std::string& line) {
    const std::string l = line + "\n";
    if (write(fd, l.data(), l.size()) < 0) _exit(3);
}

// The child: the toolkit on the private display, the server killed (by the
// parent, on request) around the call, then each wait timed.
[[noreturn]] void RunChild(const Case& c, const std::string& display, int report, int ack) {
    setenv("DISPLAY", display.c_str(), 1);
    ResetGraphicsState();
    gdi::UseX11Backend();
    GrphInitWindows(nullptr, nullptr, 1);
    if (GrphOpenWin(1, 0, 0, 200, 150) != 0) {
        Say(report, "no window");
        _exit(2);
    }
    GrphFillRect(0, 0, 50, 50);
    GrphText(10, 60, "text");
    Made = gdi::CreateWindow("GRPH_WIN", "GRPH_2", 60, 40, 100, 80);
    GrphSetOrigin(1, K, K);  // window 1 current again
    auto killServer = [&] {
        Say(report, "kill");
        char got;
        if (read(ack, &got, 1) != 1) _exit(4);
    };
    if (c.KillBefore) killServer();
    c.Call();
    if (!c.KillBefore) killServer();

    const char* labels[] = {"@a", "@b"};
    ButtonBarRec bar{BoxStyle, 10, 10, 2, 0, labels, 0xA};
    int32_t x = 0, y = 0, ch = 0;
    const std::pair<const char*, std::function<int32_t()>> waits[] = {
        {"pump",
         [] {
             GrphPendingFlag = 1;
             GrphPumpCount = 32767;
             GrphPumpUntilDone();
             return 0;
         }},
        {"primitive",
         [] {
             GrphFillRect(0, 0, 20, 20);
             return 0;
         }},
        {"wait-input", [&] { return GrphWaitInput(&GrphInput.idle, &x, &y, &ch); }},
        {"poll-mouse", [&] { return GrphPollMouse(&x, &y); }},
        {"yield",
         [] {
             GrphYield();
             return 0;
         }},
        {"wait-message",
         [] {
             gdi::WaitForMessage(3000);
             return 0;
         }},
        {"wait-bars",
         [&] {
             return WaitButtonBars(&bar, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
         }},
    };
    for (const auto& [name, wait] : waits) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        const int32_t result = wait();
        const double cpu = CpuSeconds() - c0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::ostringstream line;
        line << name << " " << wall << " " << cpu << " " << result;
        Say(report, line.str());
    }
    int alive = 0;
    for (gdi::WindowHandle w : {Win1(), Made, GrphWinSlot[2].window}) alive += gdi::WindowAlive(w);
    Say(report, "alive " + std::to_string(alive) + " opened " + std::to_string(Opened) +
                    " reopened " + std::to_string(GrphOpenWin(3, 0, 0, 50, 50)));
    Say(report, "end");
    _exit(0);
}

class DisplayLossTest : public ::testing::TestWithParam<Case> {
  protected:
    // The child inherits no connection of ours.
    void SetUp() override { ResetGraphicsState(); }
};

TEST_P(DisplayLossTest, EveryWaitReturnsAtOnceWithoutSpinning) {
    const Case& c = GetParam();
    PrivateXServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    int rep[2], ack[2];
    ASSERT_EQ(pipe(rep), 0);
    ASSERT_EQ(pipe(ack), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(rep[0]);
        close(ack[1]);
        RunChild(c, server.Name(), rep[1], ack[0]);
    }
    close(rep[1]);
    close(ack[0]);

    // The child's lines, until "end", its exit or a deadline that only a
    // wait that never returns reaches.
    std::vector<std::string> lines;
    std::string buffer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{rep[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = read(rep[0], buf, sizeof buf);
        if (n <= 0) break;
        buffer.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
            const std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (line == "kill") {
                server.Kill();
                ASSERT_EQ(write(ack[1], "k", 1), 1);
            } else if (line == "end") {
                ended = true;
            } else {
                lines.push_back(line);
            }
        }
    }
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(rep[0]);
    close(ack[1]);
    std::string seen;
    for (const std::string& l : lines) seen += "\n  " + l;
    ASSERT_TRUE(ended) << "a wait did not return; returned:" << seen;

    ASSERT_EQ(lines.size(), 8u) << seen;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string name;
        double wall = 0, cpu = 0;
        int result = -1;
        in >> name >> wall >> cpu >> result;
        EXPECT_LT(wall, kMaxWallS) << lines[i];
        EXPECT_LT(cpu, kMaxCpuS) << lines[i];
        if (name == "wait-bars") {
            EXPECT_EQ(result, 0) << "no window is left to choose a button";
        }
    }
    std::printf("after the loss (wait, seconds, cpu seconds, result):%s\n", seen.c_str());
    // No window outlives the display, and none is made again on it.
    const std::string opened = c.Call == Create && c.KillBefore ? "-1" : "0";
    EXPECT_EQ(lines.back(), "alive 0 opened " + opened + " reopened -1");
}

INSTANTIATE_TEST_SUITE_P(Calls, DisplayLossTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace tavrin::test
