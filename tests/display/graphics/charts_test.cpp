// Axes, legends and the sample plotters, read back as primitives in user
// coordinates with the palette index of their colour.
#include "display/graphics/charts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "display/graphics/buttons.h"
#include "tests/display/graphics/graphics_fixture.h"

namespace tavrin::test {
namespace {

using Strings = std::vector<std::string>;
// Passed for an argument, KeepValue leaves that setting as it was; the calls below use it this
// way, e.g. DrawChartAxes(20, K) changes only the x of the corner.
constexpr int32_t K = KeepValue;

// Keeps the primitives whose text ends with suffix, so " c9" picks out one palette colour; the
// length check comes first because compare throws when its start lies past the end.
Strings WithSuffix(const Strings& prims, const std::string& suffix) {
    Strings out;
    for (const std::string& p : prims)
        if (p.size() >= suffix.size() &&
            p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(p);
    return out;
}

// Order-free membership, for tests that check only some of many primitives.
bool Has(const Strings& prims, const std::string& p) {
    return std::find(prims.begin(), prims.end(), p) != prims.end();
}

// Each item owns two bits, item i at bits 2i and 2i+1, sixteen items in all. The count is one past
// the highest nonzero pair, so zero codes below it still count: 0x24 has codes 0, 1, 2 and counts
// 3, and 0xC has codes 0, 3 and counts 2.
TEST(ChartCodesTest, ItemCountCoversTheSixteenCodesOnly) {
    struct Case {
        uint32_t Codes;
        int32_t Count;
    } cases[] = {{0x0, 0},         {0x1, 1},         {0x24, 3},       {0xC, 2},
                 {0x40000000, 16}, {0x80000000, 16}, {0xFFFFFFFF, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(ChartItemCount(static_cast<int32_t>(c.Codes)), c.Count) << std::hex << c.Codes;
    EXPECT_EQ(ChartItemCode(0x24, 0), 0);
    EXPECT_EQ(ChartItemCode(0x24, 1), 1);
    EXPECT_EQ(ChartItemCode(0x24, 2), 2);
    // 0xC0000000 sets both bits of item 15, code 3; index 16 lies past the sixteen items and reads
    // 0.
    EXPECT_EQ(ChartItemCode(static_cast<int32_t>(0xC0000000), 15), 3);
    EXPECT_EQ(ChartItemCode(static_cast<int32_t>(0xC0000000), 16), 0);
}

TEST_F(GraphicsTest, LegendShowsLabelsWithoutTheAtAndUnderlinesTheHotkey) {
    OpenWindow();
    // The '@' is left out of the shown text and its place is kept in the underline text, so
    // "Volta@ge" gives five spaces then '_' under the g; "Plain" has no '@'.
    const char* labels[] = {"@Quit", "Volta@ge", "Plain"};
    DrawChartLegend(10, 0, 300, labels, 0x39);  // codes 1, 2, 3
    // One label per 100 units from the top; the underline 1 unit above the text.
    // An empty underline text draws nothing.
    EXPECT_EQ(Prims("text"),
              (Strings{"text 10 298 '_' c7", "text 10 297 'Quit' c7", "text 10 198 '     _' c8",
                       "text 10 197 'Voltage' c8", "text 10 97 'Plain' c15"}));
    EXPECT_EQ(GrphAttr.textColour, 15);

    gdi::ClearRecordedCalls();
    // Same labels, but codes 1 to 3 take colours 9 to 11 and the underline sits one unit higher,
    // at 299 rather than 298.
    DrawChartLegendIdx(10, 0, 300, labels, 0x39);
    EXPECT_EQ(Prims("text"),
              (Strings{"text 10 299 '_' c9", "text 10 297 'Quit' c9", "text 10 199 '     _' c10",
                       "text 10 197 'Voltage' c10", "text 10 97 'Plain' c11"}));

    // Code 0 is the background colour, the disabled-button colour while a bar
    // draws its labels; only the first 81 characters are looked at.
    gdi::ClearRecordedCalls();
    // The '@' sits at index 90, past the 81 characters read, so the label is cut to 81 'x's and
    // gets no underline.
    const std::string longLabel = std::string(90, 'x') + "@y";
    const char* more[] = {"Off", longLabel.c_str()};
    DrawChartLegend(0, 0, 100, more, 0xC);
    // With ChosenButton at KeepValue, code 0 draws in colour 4 instead of 0; setting it back to 0
    // keeps that state out of the calls that follow.
    ChosenButton = KeepValue;
    DrawChartLegend(0, 0, 100, more, 0xC);
    ChosenButton = 0;
    EXPECT_EQ(Prims("text"),
              (Strings{"text 0 97 'Off' c0", "text 0 47 '" + std::string(81, 'x') + "' c15",
                       "text 0 97 'Off' c4", "text 0 47 '" + std::string(81, 'x') + "' c15"}));
    gdi::ClearRecordedCalls();
    // A null label array returns before any call, so not even a colour change reaches the log.
    DrawChartLegend(0, 0, 100, nullptr, 0xC);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GraphicsTest, AxesHaveOutsideTicksAndADottedGrid) {
    OpenWindow();
    // Default axes are 500 long in x and 300 in y from corner (0, 0); the two c0 rectangles first
    // clear the 5-unit bands outside the axes where the ticks go.
    DrawChartAxes(0, 0);
    const Strings prims = Prims();
    ASSERT_GE(prims.size(), 4u);
    EXPECT_EQ(Strings(prims.begin(), prims.begin() + 4),
              (Strings{"rect -5 0 5 300 c0", "rect 0 -5 500 5 c0", "line 0 0 500 0 c7",
                       "line 0 0 0 300 c7"}));
    const Strings lines = Prims("line"), dots = Prims("dots");
    // Two axes, then a tick every 10 units: 500 / 10 on x first, then 300 / 10 on y.
    ASSERT_EQ(lines.size(), 2u + 50 + 30);
    EXPECT_EQ(lines[2], "line 10 0 10 -5 c7");
    EXPECT_EQ(lines[51], "line 500 0 500 -5 c7");
    EXPECT_EQ(lines[52], "line -5 10 0 10 c7");
    EXPECT_EQ(lines[81], "line -5 300 0 300 c7");
    // Grid lines every 50 units: 500 / 50 vertical, then 300 / 50 horizontal.
    ASSERT_EQ(dots.size(), 10u + 6);
    EXPECT_EQ(dots[0], "dots 50 0 50 300 c7");
    EXPECT_EQ(dots[9], "dots 500 0 500 300 c7");
    EXPECT_EQ(dots[15], "dots 0 300 500 300 c7");
    // The draw colour reads 8 after the call, although the axes were drawn in 7.
    EXPECT_EQ(GrphAttr.drawColour, 8);

    // The corner is kept; steps below 1 leave their axis without ticks or grid.
    gdi::ClearRecordedCalls();
    // All three steps given here are below 1; the six horizontal dotted lines still drawn come
    // from a step passed as K.
    SetChartAxes(K, K, 0, -3, 0, K);
    DrawChartAxes(20, K);
    EXPECT_EQ(ChartOrigin.x, 20);
    EXPECT_EQ(Prims("line"), (Strings{"line 20 0 520 0 c7", "line 20 0 20 300 c7"}));
    EXPECT_EQ(Prims("dots").size(), 6u);
}

// Samples are scaled by an integer factor for MaxVal, so the top is not always 290: MaxVal 100
// maps 100 to 290 (29/10), but MaxVal 1000 maps 1000 to 303. Samples above MaxVal clip to MaxVal's
// y and negatives to 0; INT32_MAX gives 9832800 without wrapping.
TEST_F(GraphicsTest, SamplesAreScaledToTheAxis) {
    struct Case {
        int32_t MaxVal, Sample, Y;
    } cases[] = {
        {100, 100, 290},       {100, 50, 145},
        {100, 150, 290},       {1000, 1000, 303},
        {1000, 500, 151},      {100, -5, 0},
        {100, INT32_MIN, 0},   {100000, 100000, 457},
        {100000, 200000, 457}, {INT32_MAX, INT32_MAX, 9832800},
    };
    OpenWindow();
    for (const Case& c : cases) {
        gdi::ClearRecordedCalls();
        const int32_t data[] = {0, c.Sample};
        const char* labels[] = {"v"};
        // Code 1 draws bars; sample 0 gets no line, and sample 1's bar stands at x = 1 from its
        // scaled y down to 0.
        PlotCurves(0, 0, data, 2, c.MaxVal, 510, labels, 0x1, 0, 2);
        EXPECT_EQ(WithSuffix(Prims("line"), " c9"),
                  (Strings{"line 1 " + std::to_string(c.Y) + " 1 0 c9"}))
            << c.MaxVal << " " << c.Sample;
    }
    // Axis lengths that would make the scale divide by zero leave the curve out.
    for (int32_t len : {0, -1000}) {
        gdi::ClearRecordedCalls();
        // The second argument is the y axis length, read back elsewhere as
        // ChartAxisParams.axisLenY.
        SetChartAxes(K, len, K, K, K, K);
        const int32_t data[] = {0, 5};
        PlotCurves(0, 0, data, 2, 5, 510, nullptr, 0x1, 0, 2);
        EXPECT_TRUE(WithSuffix(Prims("line"), " c9").empty()) << len;
    }
}

TEST_F(GraphicsTest, FullRedrawDrawsTheFrameAndPartialCallsAddSamples) {
    OpenWindow();
    const int32_t data[] = {10, 20, 30, 40};
    const char* labels[] = {"Curve"};
    // Starting at sample 0 draws the frame: the cleared plot area, the legend at x 510 in the
    // curve colour 9, and x numbers every 100 units at y -25; the range 0 to 1 yields no curve
    // line.
    PlotCurves(0, 0, data, 4, 100, 510, labels, 0x1, 0, 1);
    const Strings prims = Prims();
    EXPECT_EQ(prims[0], "rect 1 1 500 300 c0");
    EXPECT_TRUE(Has(prims, "text 510 284 'Curve' c9"));
    EXPECT_EQ(WithSuffix(Prims("text"), " c15"),
              (Strings{"text -10 -25 '0' c15", "text 90 -25 '100' c15", "text 190 -25 '200' c15",
                       "text 290 -25 '300' c15", "text 390 -25 '400' c15"}));
    EXPECT_TRUE(WithSuffix(Prims("line"), " c9").empty());
    EXPECT_EQ(CurveCount, 1);

    // Samples 2 and 3 only, over the shifted origin, drawn over the background.
    gdi::ClearRecordedCalls();
    // A start above 0 skips the frame; each sample is drawn first in background colour 0, then in
    // 9. With origin (30, 40), sample 2 lies at x 32, y 40 + 30 * 29 / 10 = 127, and sample 3 at x
    // 33, y 40 + 116 = 156.
    PlotCurves(30, 40, data, 4, 100, 510, labels, 0x1, 2, 4);
    EXPECT_EQ(Prims(), (Strings{"line 32 127 32 40 c0", "line 32 127 32 40 c9",
                                "line 33 156 33 40 c0", "line 33 156 33 40 c9"}));
    EXPECT_EQ(GrphWinSlot[1].originX, 0);
    EXPECT_EQ(GrphWinSlot[1].originY, 0);
    EXPECT_EQ(GrphAttr.drawColour, 8);
}

TEST_F(GraphicsTest, StepsAndMarkersSkipSamplesAtZero) {
    OpenWindow();
    const int32_t data[] = {10, 20, 0, 30};  // at 29/10: 29, 58, 0, 87
    // Code 2 rises at x = i from sample i's y to the previous sample's y, then runs back to i - 1
    // at that y; the zero sample draws nothing but is still the previous value of sample 3.
    PlotCurves(0, 0, data, 4, 100, 510, nullptr, 0x2, 0, 4);
    EXPECT_EQ(WithSuffix(Prims("line"), " c9"), (Strings{"line 1 58 1 29 c9", "line 1 29 0 29 c9",
                                                         "line 3 87 3 0 c9", "line 3 0 2 0 c9"}));
    gdi::ClearRecordedCalls();
    // Code 3 joins sample i to sample i - 1, then marks sample i with three lines from x i - 1 to
    // i + 1, one unit above, at and below its y.
    PlotCurves(0, 0, data, 4, 100, 510, nullptr, 0x3, 0, 4);
    EXPECT_EQ(WithSuffix(Prims("line"), " c9"),
              (Strings{"line 1 58 0 29 c9", "line 0 59 2 59 c9", "line 0 58 2 58 c9",
                       "line 0 57 2 57 c9", "line 3 87 2 0 c9", "line 2 88 4 88 c9",
                       "line 2 87 4 87 c9", "line 2 86 4 86 c9"}));
}

TEST_F(GraphicsTest, StripsStackOneCurveEachWithItsOwnAxis) {
    OpenWindow();
    const int32_t data[] = {0, 50, 0, 50, 0, 0};  // three rows of two samples
    const char* labels[] = {"Bars", "Steps", "Lines"};
    // 0x39 gives codes 1, 2 and 3, one strip each, curve r reading its row at data + 2r.
    PlotCurveStrips(0, 0, data, 2, 100, 510, labels, 0x39, 0, 2);
    EXPECT_EQ(StripCount, 3);
    EXPECT_EQ(StripBase, 0);
    const Strings lines = Prims("line");
    // Strips of 100 with 90-unit y axes, strip 0 on top; 50 is drawn at 45.
    for (const char* axis : {"line 0 200 500 200 c7", "line 0 200 0 290 c7", "line 0 100 0 190 c7",
                             "line 0 0 0 90 c7"})
        EXPECT_TRUE(Has(lines, axis)) << axis;
    EXPECT_TRUE(Has(lines, "line 1 245 1 200 c7"));  // bars in the axis colour
    EXPECT_TRUE(Has(lines, "line 1 145 1 100 c8"));  // steps in the drawing colour
    EXPECT_TRUE(Has(lines, "line 1 100 0 100 c8"));
    EXPECT_TRUE(Has(lines, "line 1 0 0 0 c15"));  // lines also at 0, in the text colour
    EXPECT_TRUE(Has(lines, "line 0 1 2 1 c15"));
    EXPECT_EQ(WithSuffix(Prims("text"), " c15").size(), 3u + 5);  // labels in the text colour
    // Once the strips are drawn, the y axis length is 300 again and the window origin is back at
    // 0.
    EXPECT_EQ(ChartAxisParams.axisLenY, 300);
    EXPECT_EQ(GrphWinSlot[1].originY, 0);
}

}  // namespace
}  // namespace tavrin::test
