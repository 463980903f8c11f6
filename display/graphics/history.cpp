// The history plot: long rows reduced to groups (minimum, maximum, mean and
// the mean shifted by one sample), one strip per curve with its own scale.
#include <algorithm>
#include <cstdlib>

#include "display/graphics/chart_common.h"
#include "display/graphics/charts.h"

namespace tavrin {

using grph::Sat32;

namespace {

// Caps the peak and each running sum, and seeds a group's minimum.
constexpr int64_t kCut = 65535;

// One group of samples: lo and hi are its minimum and maximum, mean is its sum over N, and next is
// the same mean taken over the samples one position later.
struct Group {
    int32_t lo, hi, mean, next;
};

// Y(v) of a strip whose samples peak at `peak`.
class PeakScale {
  public:
    // When the peak fits the strip, the scale enlarges: peak 50 with lenY 300 gives factor 30000 /
    // 501 = 59, so Y(50) = 295. The +1 keeps a peak of 0 from dividing by zero. Otherwise the
    // scale shrinks: peak 1000 gives factor 10000 / 300 = 33, so Y(1000) = 303.
    PeakScale(int64_t peak, int32_t lenY) {
        up_ = peak <= lenY;
        if (up_)
            factor_ = int64_t{lenY} * 100 / (peak * 10 + 1);
        else if (lenY != 0)
            factor_ = peak * 10 / lenY;
        // A shrinking factor of 0 (for example lenY 0) is refused, so operator() never divides by
        // zero.
        ok_ = up_ || factor_ != 0;
    }
    bool Ok() const { return ok_; }
    int32_t operator()(int64_t v) const { return Sat32(up_ ? factor_ * v / 10 : v * 10 / factor_); }

  private:
    bool up_ = false;
    bool ok_ = false;
    int64_t factor_ = 0;
};

// Both helpers leave drawColour changed; PlotHistory restores the colours at the end.
void Line(int64_t x1, int32_t y1, int64_t x2, int32_t y2, int32_t colour) {
    GrphAttr.drawColour = colour;
    GrphLine(Sat32(x1), y1, Sat32(x2), y2);
}

void Corner(int64_t x1, int32_t y1, int64_t x2, int32_t y2, int32_t colour) {
    GrphAttr.drawColour = colour;
    GrphCornerLine(Sat32(x1), y1, Sat32(x2), y2);
}

// Draws one group across columns x to x + W in the style of its code. With N = 1, lo, hi and mean
// are equal, so a single bar or step stands for the group.
void DrawGroup(int32_t code, int64_t x, int64_t W, int64_t N, const Group& g, const PeakScale& Y,
               const GrphAttrRec& c) {
    const int32_t lo = Y(g.lo), hi = Y(g.hi), mean = Y(g.mean), next = Y(g.next);
    // Each column gets full-height bars down to 0, in the order given. With samples at or above
    // zero, each later and shorter bar paints over the foot of the one before it.
    auto bars = [&](std::initializer_list<std::pair<int32_t, int32_t>> levels) {
        for (int64_t w = 0; w < W; ++w)
            for (auto [level, colour] : levels) Line(x + w, level, x + w, 0, colour);
    };
    // Two corner lines go from the mean at x to lo and to hi at x + W, and verticals at x + W
    // close each one back to the mean.
    auto envelope = [&] {
        Corner(x, mean, x + W, lo, c.axisColour);
        Line(x + W, mean, x + W, lo, c.axisColour);
        Corner(x, mean, x + W, hi, c.drawColour);
        Line(x + W, mean, x + W, hi, c.drawColour);
    };
    switch (code) {
        case 0:
            if (N == 1)
                bars({{lo, c.backColour}});
            else
                bars({{hi, c.backColour}, {mean, c.backColour}, {lo, c.backColour}});
            break;
        case 1:
            if (N == 1)
                bars({{lo, c.axisColour}});
            else
                bars({{hi, c.drawColour}, {mean, c.textColour}, {lo, c.axisColour}});
            break;
        case 2:
            if (N == 1) {
                Corner(x, mean, x + W, next, c.drawColour);
            } else {
                envelope();
                Corner(x, mean, x + W, next, c.textColour);
            }
            break;
        default:
            if (N == 1)
                Corner(x, mean, x + W, next, c.textColour);
            else
                envelope();
            break;
    }
}

}  // namespace

void PlotHistory(int32_t ox, int32_t oy, const int32_t* data, int32_t rowLen, int32_t start,
                 int32_t group, int32_t pixels, int32_t legendX, const char* const* labels,
                 int32_t codes) {
    // A group or pixel count below 1 is treated as 1, so the divisions by N and W and the phase
    // cycle stay valid.
    const int64_t N = std::max(group, 1);
    const int64_t W = std::max(pixels, 1);
    GrphDrawEnter();
    {
        grph::ShiftedOrigin origin(ox, oy);
        GrphWinSlotRec& slot = origin.Slot();
        const int32_t base = slot.originY;
        ChartAxisParamsRec& a = ChartAxisParams;
        // The strips change axisLenY and the grid steps; these are put back from this copy at the
        // end.
        const ChartAxisParamsRec savedAxes = a;
        const int64_t H = a.axisLenY;
        const grph::SavedColours colours;
        const GrphAttrRec& c = colours.saved;

        GrphAttr.drawColour = GrphAttr.backColour;
        GrphFillRect(1, 1, a.axisLenX, a.axisLenY);
        colours.Restore();
        grph::DrawLegendInTextColour(legendX, a.axisLenY, labels, codes);
        // The number under column v is sample start + v * N / W - 1. With N 4 and W 2, column 100
        // shows start + 199.
        grph::DrawXAxisNumbers([&](int64_t v) { return start + v * N / W - 1; });

        const int32_t n = ChartItemCount(codes);
        // Leaves 10 pixels between strips: H 300 and n 3 give strips 90 high.
        if (n > 0) a.axisLenY = Sat32(H / n - 10);
        const int32_t stripLen = a.axisLenY;
        for (int32_t curve = 0; curve < n; ++curve) {
            const int32_t code = ChartItemCode(codes, curve);
            SetChartAxes(KeepValue, stripLen, KeepValue, KeepValue, savedAxes.gridStepX,
                         savedAxes.gridStepY);
            // Grid steps longer than the axes put no grid line inside the strip.
            if (code == 0) {  // no grid on an erased strip
                a.gridStepX = Sat32(int64_t{a.axisLenX} + 10);
                a.gridStepY = Sat32(int64_t{a.axisLenY} + 10);
            }
            // Strips stack downward from the top. With H 300 and n 3, curve 0 sits at base + 200
            // and curve 2 at base.
            slot.originY = Sat32(H - (curve + 1) * H / n + base);
            DrawChartAxes(0, 0);
            // A start outside the row leaves the strip without its curve.
            if (!data || start < 0 || start >= rowLen) continue;
            const int32_t* row = data + int64_t{curve} * rowLen;

            // The number of samples the axis width covers: 500 * 4 / 2 = 1000 for an axis 500 long
            // with N 4 and W 2.
            const int64_t peekCount = int64_t{a.axisLenX} * N / W;
            int64_t peak = 0;
            for (int64_t i = start, k = 0; i < rowLen && k < peekCount; ++i, ++k)
                peak = std::max<int64_t>(peak, std::llabs(int64_t{row[i]}));
            peak = std::min(peak, kCut);
            const PeakScale Y(peak, a.axisLenY);
            if (!Y.Ok()) continue;

            int64_t i = start;
            int64_t phase = 0;
            Group g{};
            // A group starts every W columns, and the last one ends by column axisLenX + 1.
            for (int64_t x = 2; x < int64_t{a.axisLenX} + 2 - W; ++x) {
                if (phase == 0) {
                    // hi starts at 0 and lo at kCut, so hi never drops below 0 and lo never rises
                    // above kCut.
                    int64_t lo = kCut, hi = 0, sum = 0, shifted = 0;
                    bool ended = false;
                    for (int64_t k = 0; k < N; ++k) {
                        const int64_t v = row[i];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                        sum = std::min(sum + v, kCut);
                        // The row's end is tested before its next sample is read.
                        if (++i >= rowLen) {
                            ended = true;
                            break;
                        }
                        shifted = std::min(shifted + row[i], kCut);
                    }
                    // A group cut short by the row's end is not drawn, and the strip stops there.
                    if (ended) break;
                    g = {Sat32(lo), Sat32(hi), Sat32(sum / N), Sat32(shifted / N)};
                    DrawGroup(code, x, W, N, g, Y, c);
                }
                // phase counts the W columns of a group, so the next group is read when it wraps
                // to 0.
                if (++phase == W) phase = 0;
            }
        }
        // Restores only the fields the strips changed, then the colours the helpers overwrote.
        a.axisLenY = savedAxes.axisLenY;
        a.gridStepX = savedAxes.gridStepX;
        a.gridStepY = savedAxes.gridStepY;
        colours.Restore();
    }
    GrphDrawLeave();
}

}  // namespace tavrin
