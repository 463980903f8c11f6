// Fixtures of the toolkit tests: the recording back end with window 1 open
// (600 x 400, origin 0, so user (x, y) is client pixel (20 + x, 410 - y)), and
// helpers that read the recorded calls back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/graphics/graphics.h"
#include "platform/gdi/gdi.h"
#include "tests/support/temp_dir.h"

namespace tavrin::test {

namespace gdi = platform::gdi;

class GraphicsTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ResetGraphicsState();
        gdi::UseRecordingBackend();
    }
    void TearDown() override {
        ResetGraphicsState();
        TempDirTest::TearDown();
    }

    // Window `win` with the default geometry, its first paint done, the log
    // empty; the first opening initialises the toolkit.
    static void OpenWindow(int32_t win = 1) {
        if (GrphCurWin == 0) GrphInitWindows(nullptr, nullptr, 1);
        ASSERT_EQ(GrphOpenWin(win, KeepValue, KeepValue, KeepValue, KeepValue), 0);
        Settle();
        gdi::ClearRecordedCalls();
    }

    // Dispatches until the queue is empty.
    static void Settle() {
        gdi::Message m;
        for (int i = 0; i < 1000 && gdi::PeekMessage(&m); ++i) gdi::DispatchMessage(m);
    }

    static std::vector<std::string> Calls() { return gdi::RecordedCalls(); }

    // The recorded calls without the paints' begin and end lines.
    static std::vector<std::string> Drawn() {
        std::vector<std::string> out;
        for (const std::string& c : gdi::RecordedCalls())
            if (c.rfind("begin ", 0) != 0 && c.rfind("end ", 0) != 0) out.push_back(c);
        return out;
    }

    // Every line drawn (a moveto followed by a lineto), in user coordinates of
    // a window with a zero origin and height 400: "x1 y1 x2 y2".
    static std::vector<std::string> UserLines() {
        std::vector<std::string> out;
        int mx = 0, my = 0;
        for (const std::string& c : gdi::RecordedCalls()) {
            int x = 0, y = 0;
            if (std::sscanf(c.c_str(), "moveto %d %d", &x, &y) == 2) {
                mx = x;
                my = y;
            } else if (std::sscanf(c.c_str(), "lineto %d %d", &x, &y) == 2) {
                out.push_back(std::to_string(mx - 20) + " " + std::to_string(410 - my) + " " +
                              std::to_string(x - 20) + " " + std::to_string(410 - y));
                mx = x;
                my = y;
            }
        }
        return out;
    }

    static std::string Hex(int32_t index) {
        char buf[8];
        const uint32_t c = GrphPalette.colour[index];
        std::snprintf(buf, sizeof buf, "%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return buf;
    }

    // The palette index of a colour as the log writes it, "c<index>".
    static std::string ColourName(const std::string& hex) {
        for (int32_t i = 0; i < kGrphColours; ++i)
            if (Hex(i) == hex) return "c" + std::to_string(i);
        return hex;
    }

    // The log as primitives in user coordinates of window 1 (origin 0, height
    // 400), each with the palette index of its colour: "rect x y w h c5",
    // "poly x1 y1 ... x4 y4 c5", "line x1 y1 x2 y2 c7", "dots ... c7",
    // "text x y 'abc' c15". A corner line gives two lines.
    static std::vector<std::string> Prims() {
        std::vector<std::string> out;
        std::string pen, brush, text;
        bool dotted = false;
        int mx = 0, my = 0;
        auto ux = [](int px) { return std::to_string(px - 20); };
        auto uy = [](int py) { return std::to_string(410 - py); };
        for (const std::string& c : gdi::RecordedCalls()) {
            char style[16], hex[16];
            int a[8];
            int w;
            if (std::sscanf(c.c_str(), "pen %15s %d %15s", style, &w, hex) == 3) {
                pen = ColourName(hex);
                dotted = std::string(style) == "dotted";
            } else if (std::sscanf(c.c_str(), "brush %15s", hex) == 1) {
                brush = ColourName(hex);
            } else if (std::sscanf(c.c_str(), "textcolour %15s", hex) == 1) {
                text = ColourName(hex);
            } else if (std::sscanf(c.c_str(), "rect %d %d %d %d", &a[0], &a[1], &a[2], &a[3]) ==
                       4) {
                out.push_back("rect " + ux(a[0]) + " " + uy(a[1]) + " " +
                              std::to_string(a[2] - a[0]) + " " + std::to_string(a[1] - a[3]) +
                              " " + brush);
            } else if (std::sscanf(c.c_str(), "polygon %d %d %d %d %d %d %d %d", &a[0], &a[1],
                                   &a[2], &a[3], &a[4], &a[5], &a[6], &a[7]) == 8) {
                std::string s = "poly";
                for (int i = 0; i < 8; i += 2) s += " " + ux(a[i]) + " " + uy(a[i + 1]);
                out.push_back(s + " " + brush);
            } else if (std::sscanf(c.c_str(), "moveto %d %d", &a[0], &a[1]) == 2) {
                mx = a[0];
                my = a[1];
            } else if (std::sscanf(c.c_str(), "lineto %d %d", &a[0], &a[1]) == 2) {
                out.push_back(std::string(dotted ? "dots " : "line ") + ux(mx) + " " + uy(my) +
                              " " + ux(a[0]) + " " + uy(a[1]) + " " + pen);
                mx = a[0];
                my = a[1];
            } else if (c.rfind("text ", 0) == 0) {
                int px = 0, py = 0, n = 0;
                std::sscanf(c.c_str(), "text %d %d %n", &px, &py, &n);
                std::string str = c.substr(static_cast<size_t>(n) + 1);
                str.pop_back();
                out.push_back("text " + ux(px) + " " + std::to_string(410 - py - GrphTextRise) +
                              " '" + str + "' " + text);
            }
        }
        return out;
    }

    // The primitives of Prims() that start with `kind`.
    static std::vector<std::string> Prims(const std::string& kind) {
        std::vector<std::string> out;
        for (const std::string& p : Prims())
            if (p.rfind(kind + " ", 0) == 0) out.push_back(p);
        return out;
    }

    static gdi::WindowHandle Handle(int32_t win = 1) { return GrphWinSlot[win].window; }

    static gdi::Message Key(gdi::MessageKind kind, int32_t key, int32_t win = 1) {
        return {Handle(win), kind, key, 0, 0};
    }
    // Key-down and key-up of each key, in order.
    static std::vector<gdi::Message> Typed(const std::vector<int32_t>& keys) {
        std::vector<gdi::Message> out;
        for (int32_t k : keys) {
            out.push_back(Key(gdi::MessageKind::KeyDown, k));
            out.push_back(Key(gdi::MessageKind::KeyUp, k));
        }
        return out;
    }
};

}  // namespace tavrin::test
