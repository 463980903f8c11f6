// The toolkit on the X display of the test run: windows where they belong,
// primitives read back pixel by pixel, keys and clicks sent through XTEST.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "display/graphics/buttons.h"
#include "tests/display/graphics/graphics_fixture.h"
#include "tests/support/x_display.h"

namespace tavrin::test {
namespace {

constexpr int32_t K = KeepValue;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kSilver = 0xC0C0C0;
constexpr uint32_t kWhite = 0xFFFFFF;

class GraphicsX11Test : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        if (!DisplayNamed()) GTEST_SKIP() << "no X display named (DISPLAY is unset)";
        gdi::UseX11Backend();
        ASSERT_TRUE(probe_.Open());
    }

    // Window 1 at screen (x, y) with a drawing area of w x h, first paint done.
    void Open(int32_t x, int32_t y, int32_t w, int32_t h) {
        GrphInitWindows(nullptr, nullptr, 1);
        ASSERT_EQ(GrphOpenWin(1, x, -y, w, h), 0);
        Settle();
    }

    PixelImage Grab() {
        gdi::SyncDisplay();
        return probe_.Grab(gdi::NativeWindowId(Handle()));
    }

    // Polls the toolkit's input until `done`, at most a few seconds.
    static bool WaitFor(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int32_t x, y, ch;
        while (!done() && std::chrono::steady_clock::now() < end) {
            GrphWaitInput(&GrphInput.idle, &x, &y, &ch);
            gdi::WaitForMessage(10);  // GrphYield would wait past the deadline
        }
        return done();
    }

    XProbe probe_;
};

// True when some pixel within `r` of (x, y) has `colour`.
bool Near(const PixelImage& img, int x, int y, uint32_t colour, int r = 1) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (img.At(x + dx, y + dy) == colour) return true;
    return false;
}

TEST_F(GraphicsX11Test, WindowOpensWhereAndAsLargeAsAsked) {
    Open(30, 40, 300, 200);
    const unsigned long id = gdi::NativeWindowId(Handle());
    EXPECT_TRUE(probe_.Viewable(id));
    EXPECT_EQ(probe_.Geometry(id), (WindowGeometry{30, 40, 350, 260}));
    EXPECT_EQ(probe_.Title(id), "GRPH_1");
    EXPECT_EQ(probe_.ClassName(id), "GRPH_WIN");
}

TEST_F(GraphicsX11Test, PrimitivesLightExactlyTheirPixels) {
    Open(0, 0, 600, 400);  // user (x, y) is pixel (20 + x, 410 - y)
    GrphFillRect(10, 20, 30, 5);
    GrphLine(0, 50, 10, 50);
    GrphLine(5, 60, 5, 60);
    GrphDotLine(0, 80, 10, 80);
    GrphArc(300, 200, 200, 80, 0, 45);
    GrphPie(450, 300, 60, 60, 0, 90);
    GrphFillPolygon(100, 250, 140, 250, 140, 290, 100, 290);
    GrphText(100, 100, "HMW");
    const PixelImage img = Grab();
    ASSERT_EQ(img.Width, 650);
    WritePng(ScreenshotPath("primitives.png"), img);

    // The rectangle fills corners (30, 390) and (60, 385), right and lower
    // bounds left out.
    for (int x = 30; x < 60; ++x) {
        EXPECT_EQ(img.At(x, 385), kSilver) << x;
        EXPECT_EQ(img.At(x, 389), kSilver) << x;
        EXPECT_EQ(img.At(x, 384), kBlack) << x;
        EXPECT_EQ(img.At(x, 390), kBlack) << x;
    }
    for (int y = 385; y < 390; ++y) {
        EXPECT_EQ(img.At(30, y), kSilver) << y;
        EXPECT_EQ(img.At(59, y), kSilver) << y;
        EXPECT_EQ(img.At(29, y), kBlack) << y;
        EXPECT_EQ(img.At(60, y), kBlack) << y;
    }
    // A line leaves out its end pixel; a line of no length draws nothing.
    for (int x = 20; x < 30; ++x) EXPECT_EQ(img.At(x, 360), kSilver) << x;
    EXPECT_EQ(img.At(30, 360), kBlack);
    EXPECT_EQ(img.At(25, 350), kBlack);
    // Dots on every other pixel.
    for (int x = 20; x < 30; ++x) EXPECT_EQ(img.At(x, 330), x % 2 == 0 ? kSilver : kBlack) << x;

    // The arc on the 200 x 80 ellipse round pixel (320, 210) ends where the 45
    // degree ray meets the ellipse, at parameter atan(2.5) = 68 degrees; taking
    // 45 as the ellipse's own parameter would end it at (390, 182).
    auto onEllipse = [](double t) {
        const double r = t * M_PI / 180.0;
        return std::pair<int, int>{static_cast<int>(std::lround(319.5 + 99.5 * std::cos(r))),
                                   static_cast<int>(std::lround(209.5 - 39.5 * std::sin(r)))};
    };
    for (double t : {0.0, 30.0, 60.0, 66.0}) {
        auto [x, y] = onEllipse(t);
        EXPECT_TRUE(Near(img, x, y, kSilver)) << t;
    }
    for (double t : {75.0, 90.0, 180.0, 300.0}) {
        auto [x, y] = onEllipse(t);
        EXPECT_FALSE(Near(img, x, y, kSilver)) << t;
    }
    // The pie fills its quarter only.
    EXPECT_EQ(img.At(470 + 10, 110 - 10), kSilver);
    EXPECT_EQ(img.At(470 - 10, 110 - 10), kBlack);
    EXPECT_EQ(img.At(470 + 10, 110 + 10), kBlack);
    // The quadrilateral fills its square.
    EXPECT_EQ(img.At(140, 140), kSilver);
    EXPECT_EQ(img.At(119, 140), kBlack);

    // The text lies in its cells: 3 x 8 pixels from x = 120, 16 pixels down from
    // 410 - 100 - 12 = 298.
    int lit = 0;
    for (int y = 280; y < 330; ++y) {
        for (int x = 100; x < 170; ++x) {
            if (img.At(x, y) == kBlack) continue;
            ++lit;
            EXPECT_TRUE(x >= 120 && x < 144 && y >= 298 && y < 314) << x << "," << y;
        }
    }
    EXPECT_GT(lit, 30);
    EXPECT_TRUE(Near(img, 121, 305, kWhite, 2));  // the H's left stem
}

TEST_F(GraphicsX11Test, KeysAndClicksReachTheToolkit) {
    Open(100, 50, 600, 400);
    probe_.MovePointer(100 + 300, 50 + 200);
    probe_.Tap(XK_Shift_L);
    ASSERT_TRUE(WaitFor([] { return GrphInput.keyState == 2; }));
    EXPECT_EQ(GrphInput.shiftPending, 1);
    GrphInput.keyState = 0;
    probe_.Tap(XK_1);
    ASSERT_TRUE(WaitFor([] { return GrphInput.keyState == 2; }));
    EXPECT_EQ(GrphInput.lastChar, '!');
    GrphInput.keyState = 0;
    probe_.Tap(XK_a);
    ASSERT_TRUE(WaitFor([] { return GrphInput.keyState == 2; }));
    EXPECT_EQ(GrphInput.lastChar, 'a');

    probe_.MovePointer(100 + 25, 50 + 403);
    probe_.Button(true);
    probe_.Button(false);
    ASSERT_TRUE(WaitFor([] { return GrphInput.clicked == 0 && GrphInput.clickX == 5; }));
    EXPECT_EQ(GrphInput.clickY, 7);
}

// The button bar's wait and the confirm button's wait, after a key that
// chooses nothing (keyState stays set): the waiting thread sleeps until the
// next key (a wait waking every 10 ms takes 5 ms and more a second).
TEST_F(GraphicsX11Test, WaitsSleepBetweenKeys) {
    Open(100, 50, 600, 400);
    probe_.MovePointer(100 + 300, 50 + 200);
    const char* labels[] = {"@one"};
    ButtonBarRec bar{BoxStyle, 10, 50, 0, 0, labels, 0x2};
    struct Case {
        const char* Name;
        unsigned long Idle;                // chooses nothing
        std::vector<unsigned long> Chose;  // then ends the wait
        std::function<int32_t()> Wait;
        int32_t Result;
    } cases[] = {
        {"bar",
         XK_x,
         {XK_o},
         [&] {
             return WaitButtonBars(&bar, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
         },
         0x101},
        {"confirm", XK_q, {XK_Shift_L, XK_q}, [] { return ConfirmButton(K, K); }, 1},
    };
    clockid_t waiter;
    ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &waiter), 0);
    auto cpuMs = [waiter] {
        timespec t{};
        clock_gettime(waiter, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    for (const Case& c : cases) {
        probe_.Tap(c.Idle);
        double idleCpuMs = 0;
        // The probe is this thread's again once the wait has begun.
        std::thread watcher([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const double start = cpuMs();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            idleCpuMs = cpuMs() - start;
            for (unsigned long key : c.Chose) probe_.Tap(key);
        });
        EXPECT_EQ(c.Wait(), c.Result) << c.Name;
        watcher.join();
        EXPECT_LT(idleCpuMs, 1.5) << c.Name;
    }
}

}  // namespace
}  // namespace tavrin::test
