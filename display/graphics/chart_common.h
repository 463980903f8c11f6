// What the plotters share: the colours and the window origin they put back on
// the way out, the x-axis numbers and the legend drawn in the text colour.
// Internal to display/graphics.
#pragma once

#include <cstdint>
#include <cstdio>

#include "display/graphics/arith.h"
#include "display/graphics/charts.h"
#include "display/graphics/graphics.h"

namespace tavrin::grph {

struct SavedColours {
    GrphAttrRec saved = GrphAttr;
    void Restore() const {
        GrphAttr.backColour = saved.backColour;
        GrphAttr.axisColour = saved.axisColour;
        GrphAttr.drawColour = saved.drawColour;
        GrphAttr.textColour = saved.textColour;
    }
};

// Adds (ox, oy) to the current window's origin until destroyed.
class ShiftedOrigin {
  public:
    ShiftedOrigin(int32_t ox, int32_t oy)
        : slot_(GrphWinSlot[GrphCurWin >= 1 && GrphCurWin <= 4 ? GrphCurWin : 0]),
          x_(slot_.originX),
          y_(slot_.originY) {
        slot_.originX = Sat32(int64_t{x_} + ox);
        slot_.originY = Sat32(int64_t{y_} + oy);
    }
    ~ShiftedOrigin() {
        slot_.originX = x_;
        slot_.originY = y_;
    }
    ShiftedOrigin(const ShiftedOrigin&) = delete;
    ShiftedOrigin& operator=(const ShiftedOrigin&) = delete;
    GrphWinSlotRec& Slot() { return slot_; }

  private:
    GrphWinSlotRec& slot_;
    int32_t x_, y_;
};

// The numbers under the x axis, every 100 units: label(v) at (v - 10, -25).
template <typename Label>
void DrawXAxisNumbers(Label label) {
    for (int64_t v = 0; v < ChartAxisParams.axisLenX; v += 100) {
        char text[24];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(label(v)));
        GrphText(Sat32(v - 10), -25, text);
    }
}

// The label column of the strip plots, every label in the text colour.
inline void DrawLegendInTextColour(int32_t legendX, int32_t height, const char* const* labels,
                                   int32_t codes) {
    const SavedColours colours;
    GrphAttr.backColour = GrphAttr.axisColour = GrphAttr.drawColour = GrphAttr.textColour;
    DrawChartLegend(legendX, Sat32(-10 - int64_t{GrphAttr.fontSize} / 2), height, labels, codes);
    colours.Restore();
}

inline int32_t SampleAt(const int32_t* data, int64_t row, int64_t stride, int64_t j) {
    return data[row * stride + j];
}

}  // namespace tavrin::grph
