// The history plot: groups, scales, styles and the ends of the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "display/graphics/charts.h"
#include "tests/display/graphics/graphics_fixture.h"

namespace tavrin::test {
namespace {

using Strings = std::vector<std::string>;
constexpr int32_t K = KeepValue;

struct Seg {
    int x1, y1, x2, y2;
    std::string colour;
};

// The lines of the groups: from x = 2 on, leaving out the ticks (5 units
// down from an axis).
std::vector<Seg> GroupLines(const Strings& lines) {
    std::vector<Seg> out;
    for (const std::string& l : lines) {
        Seg s;
        char colour[8];
        if (std::sscanf(l.c_str(), "line %d %d %d %d %7s", &s.x1, &s.y1, &s.x2, &s.y2, colour) != 5)
            continue;
        s.colour = colour;
        if (s.x1 >= 2 && !(s.x1 == s.x2 && s.y1 - s.y2 == 5)) out.push_back(s);
    }
    return out;
}

class HistoryTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        OpenWindow();
    }
    // Bars (code 1) of groups of single samples: one line per column, in the axis colour.
    static std::vector<Seg> Bars() {
        std::vector<Seg> out;
        for (const Seg& s : GroupLines(Prims("line")))
            if (s.x1 == s.x2 && s.y2 == 0 && s.y1 > 0 && s.colour == "c7") out.push_back(s);
        return out;
    }
};

TEST_F(HistoryTest, AxisNumbersCountSamplesFromTheStart) {
    std::vector<int32_t> data(6000, 1);
    PlotHistory(0, 0, data.data(), 6000, 1000, 10, 1, 510, nullptr, 0x1);
    Strings numbers;
    for (const std::string& t : Prims("text"))
        if (t.find(" -25 ") != std::string::npos) numbers.push_back(t);
    EXPECT_EQ(numbers, (Strings{"text -10 -25 '999' c15", "text 90 -25 '1999' c15",
                                "text 190 -25 '2999' c15", "text 290 -25 '3999' c15",
                                "text 390 -25 '4999' c15"}));
}

TEST_F(HistoryTest, GroupsComeEveryWColumnsAcrossTheAxis) {
    std::vector<int32_t> data(2000, 100);  // one curve, peak 100: drawn at 280
    struct Case {
        int32_t Group, Pixels;
        size_t Lines;
        int FirstX, LastX;
    } cases[] = {{1, 1, 499, 2, 500}, {1, 2, 2 * 249, 2, 499}, {0, -5, 499, 2, 500}};
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        PlotHistory(0, 0, data.data(), 2000, 0, c.Group, c.Pixels, 510, nullptr, 0x1);
        const std::vector<Seg> bars = Bars();
        ASSERT_EQ(bars.size(), c.Lines) << c.Group << " " << c.Pixels;
        EXPECT_EQ(bars.front().x1, c.FirstX);
        EXPECT_EQ(bars.back().x1, c.LastX);
        EXPECT_EQ(bars.front().y1, 280);
    }
}

TEST_F(HistoryTest, EachCurveIsScaledToItsPeak) {
    struct Case {
        int32_t Peak;
        int Y;
    } cases[] = {{100, 280}, {1000, 294}, {-1000, 294}};
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        std::vector<int32_t> data(600, 0);
        data[0] = c.Peak;
        data[1] = c.Peak < 0 ? -c.Peak : c.Peak;
        PlotHistory(0, 0, data.data(), 600, 0, 1, 1, 510, nullptr, 0x1);
        const Strings lines = Prims("line");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "line 0 0 0 290 c7"), lines.end());
        const std::vector<Seg> bars = Bars();
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(bars.back().x1, 3);  // the group of sample 1
        EXPECT_EQ(bars.back().y1, c.Y) << c.Peak;
    }
}

TEST_F(HistoryTest, TheGroupThatReachesTheRowsEndIsNotDrawn) {
    // Two curves whose rows end exactly where the data ends: nothing past
    // either row is read.
    const int32_t N = 2, start = 1, rowLen = start + 3 * N;
    struct Case {
        int32_t Codes;
        int LastX;  // of the last group, at x = 3, and of the ends of its envelope
    } cases[] = {{0x5, 3}, {0xA, 4}, {0xF, 4}};
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        std::vector<int32_t> data(2 * rowLen, 50);
        PlotHistory(0, 0, data.data(), rowLen, start, N, 1, 510, nullptr, c.Codes);
        std::set<int> columns;
        for (const Seg& s : GroupLines(Prims("line"))) columns.insert(std::max(s.x1, s.x2));
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(*columns.begin(), 2) << c.Codes;
        EXPECT_EQ(*columns.rbegin(), c.LastX) << c.Codes;
    }
}

TEST_F(HistoryTest, GroupsShowMinimumMaximumAndMean) {
    // Strip of one curve, 290 high; peak 100 gives Y(v) = 28 v / 10.
    const std::vector<int32_t> data = {20, 100, 60, 0};
    struct Case {
        int32_t Code;
        Strings Want;
    } cases[] = {
        {1, {"line 2 280 2 0 c8", "line 2 168 2 0 c15", "line 2 56 2 0 c7"}},  // hi, mean, lo
        {2,
         {"line 2 168 2 56 c7", "line 2 56 4 56 c7", "line 4 168 4 56 c7",      // mean to lo
          "line 2 168 2 280 c8", "line 2 280 4 280 c8", "line 4 168 4 280 c8",  // mean to hi
          "line 2 168 2 224 c15", "line 2 224 4 224 c15"}},  // step to the shifted mean
    };
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        PlotHistory(0, 0, data.data(), 4, 0, 2, c.Code == 1 ? 1 : 2, 510, nullptr, c.Code);
        Strings got;
        for (const Seg& s : GroupLines(Prims("line")))
            if (s.colour != "c0")
                got.push_back("line " + std::to_string(s.x1) + " " + std::to_string(s.y1) + " " +
                              std::to_string(s.x2) + " " + std::to_string(s.y2) + " " + s.colour);
        EXPECT_EQ(got, c.Want) << c.Code;
    }
    // All negative: lo is the most negative sample, hi stays 0.
    gdi::ClearRecordedCalls();
    const std::vector<int32_t> negative = {-50, -50, -10};
    PlotHistory(0, 0, negative.data(), 3, 0, 2, 1, 510, nullptr, 0x1);  // factor 57
    Strings got;
    for (const Seg& s : GroupLines(Prims("line")))
        got.push_back(std::to_string(s.y1) + " " + s.colour);
    EXPECT_EQ(got, (Strings{"0 c8", "-285 c15", "-285 c7"}));
}

TEST_F(HistoryTest, AnErasedCurveHasNoGridAndIsPaintedInTheBackground) {
    std::vector<int32_t> data(2 * 600, 100);
    PlotHistory(0, 0, data.data(), 600, 0, 1, 1, 510, nullptr, 0x4);  // codes 0, 1
    // Strip 0 (erased) from y = 150, strip 1 from 0, each 140 high.
    for (const std::string& d : Prims("dots")) {
        int x1, y1, x2, y2;
        ASSERT_EQ(std::sscanf(d.c_str(), "dots %d %d %d %d", &x1, &y1, &x2, &y2), 4);
        EXPECT_LE(std::max(y1, y2), 140) << d;
    }
    EXPECT_FALSE(Prims("dots").empty());
    bool erased = false;
    for (const Seg& s : GroupLines(Prims("line")))
        if (s.y2 == 150 && s.y1 == 150 + 130 && s.colour == "c0") erased = true;
    EXPECT_TRUE(erased);
}

TEST_F(HistoryTest, RowsWithoutAUsableStartOrScaleKeepOnlyAxesAndLegend) {
    std::vector<int32_t> data(600, 100);
    const char* labels[] = {"one", "two", "three"};
    struct Case {
        int32_t Start, RowLen, LenY, Codes;
    } cases[] = {{600, 600, 300, 0x1},
                 {700, 600, 300, 0x1},
                 {-1, 600, 300, 0x1},
                 {0, 200, 30, 0x15}};  // 30 / 3 - 10 = 0: no scale for a peak of 100
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        SetChartAxes(K, c.LenY, K, K, K, K);
        PlotHistory(0, 0, data.data(), c.RowLen, c.Start, 1, 1, 510, labels, c.Codes);
        EXPECT_TRUE(Bars().empty()) << c.Start;
        EXPECT_FALSE(Prims("text").empty());
        EXPECT_EQ(ChartAxisParams.axisLenY, c.LenY);
    }
    // Extreme samples are summed and taken absolute in 64 bits.
    gdi::ClearRecordedCalls();
    SetChartAxes(K, 300, K, K, K, K);
    const std::vector<int32_t> extreme = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
    PlotHistory(0, 0, extreme.data(), 5, 0, 2, 1, 510, nullptr, 0x3);
    EXPECT_FALSE(Prims("line").empty());
}

}  // namespace
}  // namespace tavrin::test
