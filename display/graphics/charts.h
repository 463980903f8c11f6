// Charts on the graphics toolkit: shared axis parameters, axes with ticks and
// a dotted grid, label columns with hotkey underlines, a multi-curve plot, a
// strip plot and the history plot of long series. Everything draws in the
// current window through the primitives, in user coordinates.
//
// A code word holds sixteen 2-bit codes; item i's code is (word >> 2i) & 3.
// Its item count is 1 + the highest i (0-15) whose code is not 0, 0 for 0.
#pragma once

#include <cstdint>

namespace tavrin {

struct ChartAxisParamsRec {
    int32_t axisLenX, axisLenY;    // 500, 300
    int32_t tickStepX, tickStepY;  // 10, 10
    int32_t gridStepX, gridStepY;  // 50, 50
};
extern ChartAxisParamsRec ChartAxisParams;

struct ChartPointRec {
    int32_t x, y;
};
extern ChartPointRec ChartOrigin;  // where DrawChartAxes puts the corner

inline constexpr int kCurveColourCount = 12;
extern const int32_t CurveColours[kCurveColourCount];  // colour of curve or label i; 0 from 12 on

// Set by a full redraw (first = 0), used by the partial calls after it.
extern int32_t CurveCount;
extern int32_t StripCount;
extern int32_t StripBase;

int32_t ChartItemCode(int32_t codes, int32_t item);
int32_t ChartItemCount(int32_t codes);
// The colour of curve or label i.
int32_t CurveColourOf(int32_t item);

// Each field whose argument is not KeepValue. A step below 1 draws no ticks
// (or grid) on its axis.
void SetChartAxes(int32_t lenX, int32_t lenY, int32_t tickX, int32_t tickY, int32_t gridX,
                  int32_t gridY);
void DrawChartAxes(int32_t x0, int32_t y0);
// A column of labels from y + height down, one per item of `codes`, coloured
// by code: 0 backColour (the disabled-button colour while a bar draws them),
// 1 axisColour, 2 drawColour, 3 textColour. "@" before a character
// underlines it. Labels are cut to 83 characters; null labels draw nothing.
void DrawChartLegend(int32_t x, int32_t y, int32_t height, const char* const* labels,
                     int32_t codes);
// The same, each label in CurveColours of its position.
void DrawChartLegendIdx(int32_t x, int32_t y, int32_t height, const char* const* labels,
                        int32_t codes);
// Samples first .. end - 1 of each curve (curve c's sample j is
// data[c * stride + j]) at x = j over the origin shifted by (ox, oy); code
// 1 bars, 2 steps, 3 lines with markers. first = 0 redraws the whole chart.
// A curve whose scale would divide by zero is left out.
void PlotCurves(int32_t ox, int32_t oy, const int32_t* data, int32_t stride, int32_t maxVal,
                int32_t legendX, const char* const* labels, int32_t codes, int32_t first,
                int32_t end);
void PlotCurveStrips(int32_t ox, int32_t oy, const int32_t* data, int32_t stride, int32_t maxVal,
                     int32_t legendX, const char* const* labels, int32_t codes, int32_t first,
                     int32_t end);
// Rows of rowLen samples from `start`, reduced to groups of `group` samples
// drawn every `pixels` columns, one strip per curve with its own scale.
void PlotHistory(int32_t ox, int32_t oy, const int32_t* data, int32_t rowLen, int32_t start,
                 int32_t group, int32_t pixels, int32_t legendX, const char* const* labels,
                 int32_t codes);

void ResetChartState();

}  // namespace tavrin
