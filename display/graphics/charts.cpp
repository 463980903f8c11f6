// Axes, legends and the two sample-per-unit plotters.
#include "display/graphics/charts.h"

#include <algorithm>
#include <cstring>

#include "display/graphics/buttons.h"
#include "display/graphics/chart_common.h"

namespace tavrin {

using grph::Sat32;

// Fields in order: axis lengths, tick steps and grid steps, x before y, as SetChartAxes takes
// them.
ChartAxisParamsRec ChartAxisParams = {500, 300, 10, 10, 50, 50};
ChartPointRec ChartOrigin = {0, 0};
const int32_t CurveColours[kCurveColourCount] = {9, 10, 11, 12, 14, 15, 1, 2, 3, 4, 6, 8};
// CurveCount, StripCount and StripBase are set by a plot call with first 0 and read by later calls
// that continue that chart with the same codes.
int32_t CurveCount = 0;
int32_t StripCount = 0;
int32_t StripBase = 0;

namespace {

constexpr int kItems = 16;
constexpr size_t kLabelShownChars = 81;

// y of one sample in a chart of height lenY: samples above maxVal count as
// maxVal, negative ones as 0; the scale is maxVal, at most 65535.
class SampleScale {
  public:
    // When maxVal (capped at 65535) fits in lenY, y = v * (lenY * 100 / (10 * scale + 1)) / 10;
    // otherwise y = v * 10 / (10 * scale / lenY). maxVal 100 with lenY 300 gives factor 29, so 100
    // maps to 290. maxVal 1000 gives factor 33, so 1000 maps to 303. The + 1 keeps maxVal 0 from
    // dividing by zero.
    SampleScale(int32_t maxVal, int32_t lenY) : maxVal_(maxVal) {
        const int64_t scale = std::min<int64_t>(maxVal, 65535);
        up_ = scale <= lenY;
        if (up_) {
            factor_ = int64_t{lenY} * 100 / (scale * 10 + 1);
        } else if (lenY != 0) {
            factor_ = scale * 10 / lenY;
        }
        // False when the shrinking mode has no factor, as with lenY 0.
        ok_ = up_ || factor_ != 0;
    }
    bool Ok() const { return ok_; }
    int32_t operator()(int32_t v) const {
        int64_t s = std::clamp<int64_t>(v, 0, std::max<int64_t>(maxVal_, 0));
        int64_t y = up_ ? s * factor_ / 10 : s * 10 / factor_;
        return Sat32(std::max<int64_t>(y, 0));
    }

  private:
    int32_t maxVal_;
    bool up_ = false;
    bool ok_ = false;
    int64_t factor_ = 0;
};

// The shown text (without "@") and the underline text of a label.
void SplitLabel(const char* label, char* shown, char* underline) {
    // Copies at most kGrphTextMaxChars into a zeroed buffer and drops each "@" in the first 81
    // characters. It underlines the shown position of the character after the last "@": "E@xit"
    // gives "Exit" and " _".
    char work[kGrphTextBufBytes] = {};
    if (label) std::strncpy(work, label, kGrphTextMaxChars);
    size_t n = 0;
    long hotkey = -1;
    for (size_t i = 0; i < kLabelShownChars && work[i] != '\0'; ++i) {
        if (work[i] == '@')
            hotkey = static_cast<long>(n);
        else
            shown[n++] = work[i];
    }
    shown[n] = '\0';
    underline[0] = '\0';
    if (hotkey >= 0) {
        std::memset(underline, ' ', static_cast<size_t>(hotkey));
        underline[hotkey] = '_';
        underline[hotkey + 1] = '\0';
    }
}

// Item i (0-based) has its top at y + height - i * (height / n). The underline is drawn
// underlineTwelfths twelfths of the font size below that top, and the shown text half the font
// size below it. labels must hold n entries.
template <typename ColourOf>
void Legend(int32_t x, int32_t y, int32_t height, const char* const* labels, int32_t codes,
            int64_t underlineTwelfths, ColourOf colourOf) {
    if (!labels) return;
    const int32_t savedText = GrphAttr.textColour;
    const int32_t n = ChartItemCount(codes);
    const int64_t step = n > 0 ? height / n : height;
    const int64_t size = GrphAttr.fontSize;
    for (int32_t i = 0; i < n; ++i) {
        char shown[kGrphTextBufBytes], underline[kGrphTextBufBytes];
        SplitLabel(labels[i], shown, underline);
        GrphAttr.textColour = colourOf(i, savedText);
        const int64_t top = int64_t{y} + height - i * step;
        GrphText(x, Sat32(top - underlineTwelfths * size / 12), underline);
        GrphText(x, Sat32(top - 6 * size / 12), shown);
    }
    GrphAttr.textColour = savedText;
}

// One pass of a sample of a curve in `colour`.
void SamplePass(int32_t code, int32_t j, int32_t y, int32_t yp, int32_t colour, bool strips) {
    GrphAttr.drawColour = colour;
    switch (code) {
        case 1:
            GrphLine(j, y, j, 0);
            break;
        case 2:
            if (strips || y >= 1) GrphCornerLine(j, y, j - 1, yp);
            break;
        case 3:
            if (strips || y >= 1) {
                GrphLine(j, y, j - 1, yp);
                GrphSquareMarker(j, y);
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Item k's code sits in bits 2k and 2k + 1; items outside 0 to 15 read as 0.
int32_t ChartItemCode(int32_t codes, int32_t item) {
    if (item < 0 || item >= kItems) return 0;
    return (codes >> (2 * item)) & 3;
}

// Unlike ButtonCount, all-zero codes give 0 items.
int32_t ChartItemCount(int32_t codes) {
    for (int32_t i = kItems - 1; i >= 0; --i)
        if (ChartItemCode(codes, i) != 0) return i + 1;
    return 0;
}

int32_t CurveColourOf(int32_t item) {
    return item >= 0 && item < kCurveColourCount ? CurveColours[item] : 0;
}

void SetChartAxes(int32_t lenX, int32_t lenY, int32_t tickX, int32_t tickY, int32_t gridX,
                  int32_t gridY) {
    if (lenX != KeepValue) ChartAxisParams.axisLenX = lenX;
    if (lenY != KeepValue) ChartAxisParams.axisLenY = lenY;
    if (tickX != KeepValue) ChartAxisParams.tickStepX = tickX;
    if (tickY != KeepValue) ChartAxisParams.tickStepY = tickY;
    if (gridX != KeepValue) ChartAxisParams.gridStepX = gridX;
    if (gridY != KeepValue) ChartAxisParams.gridStepY = gridY;
}

// The origin is remembered across calls. A 5-unit strip left of the y axis and below the x axis is
// cleared in the back colour. Then the axes, outward ticks and dashed grid are drawn: lenX 500
// with tick step 10 gives ticks at X + 10 to X + 500.
void DrawChartAxes(int32_t x0, int32_t y0) {
    GrphDrawEnter();
    if (x0 != KeepValue) ChartOrigin.x = x0;
    if (y0 != KeepValue) ChartOrigin.y = y0;
    const int64_t X = ChartOrigin.x, Y = ChartOrigin.y;
    const ChartAxisParamsRec& a = ChartAxisParams;
    const int32_t savedDraw = GrphAttr.drawColour;
    GrphAttr.drawColour = GrphAttr.backColour;
    GrphFillRect(Sat32(X - 5), Sat32(Y), 5, a.axisLenY);
    GrphFillRect(Sat32(X), Sat32(Y - 5), a.axisLenX, 5);
    GrphAttr.drawColour = GrphAttr.axisColour;
    GrphLine(Sat32(X), Sat32(Y), Sat32(X + a.axisLenX), Sat32(Y));
    GrphLine(Sat32(X), Sat32(Y), Sat32(X), Sat32(Y + a.axisLenY));
    // A step below 1 would never end its loop: that axis gets none.
    if (a.tickStepX >= 1)
        for (int64_t t = a.tickStepX; t <= a.axisLenX; t += a.tickStepX)
            GrphLine(Sat32(X + t), Sat32(Y), Sat32(X + t), Sat32(Y - 5));
    if (a.tickStepY >= 1)
        for (int64_t t = a.tickStepY; t <= a.axisLenY; t += a.tickStepY)
            GrphLine(Sat32(X - 5), Sat32(Y + t), Sat32(X), Sat32(Y + t));
    if (a.gridStepX >= 1)
        for (int64_t t = a.gridStepX; t <= a.axisLenX; t += a.gridStepX)
            GrphDashLine(Sat32(X + t), Sat32(Y), Sat32(X + t), Sat32(Y + a.axisLenY), 0);
    if (a.gridStepY >= 1)
        for (int64_t t = a.gridStepY; t <= a.axisLenY; t += a.gridStepY)
            GrphDashLine(Sat32(X), Sat32(Y + t), Sat32(X + a.axisLenX), Sat32(Y + t), 0);
    GrphAttr.drawColour = savedDraw;
    GrphDrawLeave();
}

void DrawChartLegend(int32_t x, int32_t y, int32_t height, const char* const* labels,
                     int32_t codes) {
    // Code 0 hides the label in the back colour, except while a button bar draws it (ChosenButton
    // is KeepValue), when it takes FaceColour1. Code 1 uses the axis colour, code 2 the draw
    // colour, and code 3 the text colour on entry.
    Legend(x, y, height, labels, codes, 4, [codes](int32_t i, int32_t savedText) {
        switch (ChartItemCode(codes, i)) {
            case 0:
                return ChosenButton == KeepValue ? BoxStyle.FaceColour1 : GrphAttr.backColour;
            case 1:
                return GrphAttr.axisColour;
            case 2:
                return GrphAttr.drawColour;
            default:
                return savedText;
        }
    });
}

void DrawChartLegendIdx(int32_t x, int32_t y, int32_t height, const char* const* labels,
                        int32_t codes) {
    Legend(x, y, height, labels, codes, 3, [](int32_t i, int32_t) { return CurveColourOf(i); });
}

// x is the sample index, one unit per sample, with the origin moved by (ox, oy) for the call.
// first 0 clears the area, draws the legend, numbers and axes, and stores CurveCount. Samples
// max(first, 1) to end - 1 of each curve row are joined to the sample before, so later calls
// extend the chart.
void PlotCurves(int32_t ox, int32_t oy, const int32_t* data, int32_t stride, int32_t maxVal,
                int32_t legendX, const char* const* labels, int32_t codes, int32_t first,
                int32_t end) {
    GrphDrawEnter();
    {
        grph::ShiftedOrigin origin(ox, oy);
        const grph::SavedColours colours;
        const ChartAxisParamsRec& a = ChartAxisParams;
        if (first == 0) {
            GrphAttr.drawColour = GrphAttr.backColour;
            GrphFillRect(1, 1, a.axisLenX, a.axisLenY);
            colours.Restore();
            DrawChartLegendIdx(legendX, Sat32(-10 - int64_t{GrphAttr.fontSize} / 2), a.axisLenY,
                               labels, codes);
            grph::DrawXAxisNumbers([](int64_t v) { return v; });
            CurveCount = ChartItemCount(codes);
            DrawChartAxes(0, 0);
        }
        const SampleScale scale(maxVal, a.axisLenY);
        if (data && scale.Ok()) {
            for (int32_t c = 0; c < CurveCount; ++c) {
                const int32_t code = ChartItemCode(codes, c);
                for (int64_t j = std::max(first, 1); j < end; ++j) {
                    const int32_t y = scale(grph::SampleAt(data, c, stride, j));
                    const int32_t yp = scale(grph::SampleAt(data, c, stride, j - 1));
                    const auto jj = static_cast<int32_t>(j);
                    // Each sample is drawn twice: first in the back colour on entry, then in the
                    // curve's colour.
                    SamplePass(code, jj, y, yp, colours.saved.backColour, false);
                    SamplePass(code, jj, y, yp, CurveColourOf(c), false);
                }
            }
        }
        colours.Restore();
    }
    GrphDrawLeave();
}

// Splits height H into StripCount strips, each with its own axes H / StripCount - 10 high, with
// strip 0 on top. H 300 with 3 strips gives 90-unit strips at 200, 100 and 0 above StripBase.
void PlotCurveStrips(int32_t ox, int32_t oy, const int32_t* data, int32_t stride, int32_t maxVal,
                     int32_t legendX, const char* const* labels, int32_t codes, int32_t first,
                     int32_t end) {
    GrphDrawEnter();
    {
        grph::ShiftedOrigin origin(ox, oy);
        GrphWinSlotRec& slot = origin.Slot();
        const grph::SavedColours colours;
        ChartAxisParamsRec& a = ChartAxisParams;
        const ChartAxisParamsRec savedAxes = a;
        const int64_t H = a.axisLenY;
        auto stripOrigin = [&](int64_t s) {
            // Only called inside loops over StripCount, so the division sees at least 1.
            return Sat32(H - (s + 1) * H / StripCount + StripBase);
        };
        if (first == 0) {
            // Each strip origin replaces the window's y origin rather than adding to it, so the
            // shifted origin of the starting call is kept for later calls.
            StripBase = slot.originY;
            GrphAttr.drawColour = GrphAttr.backColour;
            GrphFillRect(1, 1, a.axisLenX, a.axisLenY);
            colours.Restore();
            grph::DrawLegendInTextColour(legendX, Sat32(H), labels, codes);
            grph::DrawXAxisNumbers([](int64_t v) { return v; });
            StripCount = ChartItemCount(codes);
            if (StripCount > 0) a.axisLenY = Sat32(H / StripCount - 10);
            for (int32_t s = 0; s < StripCount; ++s) {
                slot.originY = stripOrigin(s);
                DrawChartAxes(0, 0);
            }
        }
        for (int32_t s = 0; s < StripCount; ++s) {
            const int32_t code = ChartItemCode(codes, s);
            a.axisLenY = Sat32(H / StripCount - 10);
            slot.originY = stripOrigin(s);
            const SampleScale scale(maxVal, a.axisLenY);
            if (!data || !scale.Ok()) continue;
            // Code 1 plots in the axis colour, code 2 in the draw colour, and other codes in the
            // text colour, all as on entry.
            const int32_t ink = code == 1   ? colours.saved.axisColour
                                : code == 2 ? colours.saved.drawColour
                                            : colours.saved.textColour;
            for (int64_t j = std::max(first, 1); j < end; ++j) {
                const int32_t y = scale(grph::SampleAt(data, s, stride, j));
                const int32_t yp = scale(grph::SampleAt(data, s, stride, j - 1));
                const auto jj = static_cast<int32_t>(j);
                SamplePass(code, jj, y, yp, colours.saved.backColour, true);
                SamplePass(code, jj, y, yp, ink, true);
            }
        }
        colours.Restore();
        // axisLenY was narrowed to one strip; it and the grid steps are put back.
        a.axisLenY = savedAxes.axisLenY;
        a.gridStepX = savedAxes.gridStepX;
        a.gridStepY = savedAxes.gridStepY;
    }
    GrphDrawLeave();
}

void ResetChartState() {
    ChartAxisParams = {500, 300, 10, 10, 50, 50};
    ChartOrigin = {0, 0};
    CurveCount = 0;
    StripCount = 0;
    StripBase = 0;
}

}  // namespace tavrin
