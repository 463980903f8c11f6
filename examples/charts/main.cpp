// A window of the graphics toolkit over a simulated system: the engine runs a
// few thousand channel scans of the system in a configuration folder (through
// its exports, as a host would), then one window shows the channels' history
// as a multi-curve chart, as strips or as the grouped history plot, chosen on a
// button bar, with the stroke glyphs above. "Exit" asks for the confirm button
// ("Quit", or Shift and Q) before the program ends.
//
// Usage: tavrin-charts [folder]   (default: the current directory)
// It prints "ready" whenever it waits for a button, "chosen <code> <name>" for
// each button, "confirm" while the confirm button waits, and "quit" at the end.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/graphics/buttons.h"
#include "display/graphics/charts.h"
#include "display/graphics/glyphs.h"
#include "display/graphics/graphics.h"
#include "tavrin.h"

namespace {

using tavrin::KeepValue;
constexpr int32_t K = KeepValue;

constexpr int kScans = 1920;
constexpr int kChartSamples = 480;  // the curve and strip views show the first ones
constexpr int32_t kWidth = 800, kHeight = 480;
constexpr int32_t kChartX = 30, kChartY = 60;
constexpr int32_t kBarX = 640, kBarY = 140;
constexpr int32_t kNotAddressed = 100, kNoLevel = 99;

struct Channel {
    const char* Label;
    int32_t Port, Unit, Chan;
};
// Four rack temperatures, a supply rail and a crate pressure of examples/sim.
const Channel kChannels[] = {{"Rack0", 0, 0, 0}, {"Rack1", 0, 0, 1}, {"Rack2", 0, 0, 2},
                             {"Rack3", 0, 0, 3}, {"Rail0", 0, 1, 0}, {"Press0", 1, 0, 0}};
constexpr int kChannelCount = 6;

struct Reply {
    int32_t Error;
    float Value;
    uint32_t Status;
};

Reply Request(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, int32_t data) {
    Reply r{};
    SetGetByAddress_D(&h, &n, &p, &u, &c, &code, &data, &r.Value, &r.Status, &r.Error);
    return r;
}

// Rows of kScans samples, one per channel: the system brought up, then one
// scan and snapshot after another.
bool CollectHistory(std::vector<int32_t>& rows) {
    rows.assign(static_cast<size_t>(kChannelCount) * kScans, 0);
    Reply up = Request(128, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel, 8);
    if (up.Error != 0) {
        std::fprintf(stderr, "tavrin-charts: the system did not come up (error %xh)\n",
                     static_cast<unsigned>(up.Error));
        return false;
    }
    for (int s = 0; s < kScans; ++s) {
        Request(128, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel, 76);
        Request(144, kNotAddressed, kNotAddressed, kNotAddressed, kNotAddressed, kNotAddressed, 0);
        for (int c = 0; c < kChannelCount; ++c) {
            const Channel& ch = kChannels[c];
            Reply r = Request(164, 0, 0, ch.Port, ch.Unit, ch.Chan, 0);  // ScanChan
            rows[static_cast<size_t>(c) * kScans + s] = static_cast<int32_t>(r.Value);
        }
    }
    Request(128, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel, 0);
    return true;
}

enum View { kCurves = 1, kStrips = 2, kHistory = 3, kExit = 4 };

const char* const kButtonLabels[] = {"Curv@es", "Stri@ps", "Hi@story", "E@xit"};
const char* const kViewNames[] = {"", "Curves", "Strips", "History", "Exit"};

// The chosen view's button sunken, the others raised.
int32_t BarStates(int chosen) {
    int32_t states = 0;
    for (int k = 1; k <= 4; ++k) states |= (k == chosen ? 3 : 2) << (2 * (k - 1));
    return states;
}

void DrawHeading() {
    tavrin::GrphText(0, kHeight - 20, "Simulated system: channel history of 1920 scans");
    // The glyphs at twice the text size, two pixels thick.
    const int32_t size = tavrin::GrphAttr.fontSize;
    tavrin::GrphSetAttrib(K, 14, K, K, K, 14);
    const char* glyphs[] = {"a", "b", "g", "d", "D", "f", "k", "p", "t", "o"};
    int32_t x = 0;
    for (const char* g : glyphs) {
        tavrin::DrawSymbolGlyph(x, kHeight - 56, 2, g);
        x += 26;
    }
    tavrin::GrphSetAttrib(K, size, K, K, K, 15);
}

void DrawView(int view, const std::vector<int32_t>& rows) {
    const char* labels[kChannelCount];
    for (int c = 0; c < kChannelCount; ++c) labels[c] = kChannels[c].Label;
    // Clear what the last view drew, legend included.
    tavrin::GrphSetAttrib(K, K, K, K, 0, K);
    tavrin::GrphFillRect(0, 0, kBarX - 20, kHeight - 70);
    tavrin::GrphSetAttrib(K, K, K, K, 8, K);
    tavrin::SetChartAxes(kChartSamples, 300, 10, 10, 60, 50);
    switch (view) {
        case kCurves:  // bars, steps and lines of three racks, 0-50 degrees
            tavrin::PlotCurves(kChartX, kChartY, rows.data(), kScans, 50, 490, labels, 0x39, 0,
                               kChartSamples);
            break;
        case kStrips:  // all four racks in strips
            tavrin::PlotCurveStrips(kChartX, kChartY, rows.data(), kScans, 50, 490, labels, 0xF9, 0,
                                    kChartSamples);
            break;
        default: {  // every scan of a rack, the rail and the crate, four to a column
            std::vector<int32_t> picked;
            for (int c : {0, 4, 5})
                picked.insert(picked.end(), rows.begin() + c * kScans,
                              rows.begin() + (c + 1) * kScans);
            const char* picks[] = {labels[0], labels[4], labels[5]};
            tavrin::PlotHistory(kChartX, kChartY, picked.data(), kScans, 0, 4, 1, 490, picks, 0x39);
            break;
        }
    }
}

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const char* folder = argc > 1 ? argv[1] : ".";
    if (chdir(folder) != 0) {
        std::fprintf(stderr, "tavrin-charts: cannot enter %s\n", folder);
        return 2;
    }
    std::vector<int32_t> rows;
    if (!CollectHistory(rows)) return 1;

    tavrin::GrphInitWindows(nullptr, nullptr, 1);
    if (tavrin::GrphOpenWin(1, 0, 0, kWidth, kHeight) != 0) {
        std::fprintf(stderr, "tavrin-charts: no window (is DISPLAY set to a running X server?)\n");
        return 1;
    }
    tavrin::SetBoxStyle(120, 6, 6, 200, 6, 6, 3, 0, 4, 5, 13, 8, 7);
    tavrin::ButtonBarRec bar{tavrin::BoxStyle,  kBarX, kBarY, 18, 0, kButtonLabels,
                             BarStates(kCurves)};

    DrawHeading();
    int view = kCurves;
    for (;;) {
        DrawView(view, rows);
        tavrin::DrawButtonBarRec(&bar);
        Say("ready");
        const int32_t chosen = tavrin::WaitButtonBars(&bar, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr);
        if (chosen == 0) {
            Say("window closed");
            return 0;
        }
        const int button = chosen & 255;
        std::printf("chosen 0x%x %s\n", static_cast<unsigned>(chosen), kViewNames[button]);
        std::fflush(stdout);
        bar.ButtonStates = BarStates(button);
        if (button == kExit) {
            tavrin::DrawButtonBarRec(&bar);
            Say("confirm");
            tavrin::ConfirmButton(K, K);
            Say("quit");
            return 0;
        }
        view = button;
    }
}
