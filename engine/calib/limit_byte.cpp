#include <cmath>

#include "engine/calib/calib.h"

namespace tavrin {

namespace {

// The six segments of the byte range between lo, L1-L5 and hi.
struct Segment {
    double From, To;
    int Base, Steps;
};

struct Segments {
    Segment Rows[6];
};

// lo and hi are worked out in float, as the coding has always done.
Segments SegmentsOf(float l1, float l2, float l3, float l4, float l5) {
    float lo = l1 - (l3 - l1) * 3.0f;
    float hi = (l5 - l3) * 3.0f + l5;
    if (l1 == 32.0f && lo < 0) lo = 0;
    if (l5 == -32.0f && hi > 0) hi = 0;
    return Segments{{{l5, hi, 224, 32},
                     {l4, l5, 192, 32},
                     {l3, l4, 128, 64},
                     {l2, l3, 64, 64},
                     {l1, l2, 32, 32},
                     {lo, l1, 0, 32}}};
}

// The step of v in a row it matches. Within [From, To) it is below Steps, but
// rounding or an infinite end can push it out: keep it inside its segment.
int StepIn(const Segment& row, double v) {
    const double step = std::trunc((v - row.From) / (row.To - row.From) * row.Steps);
    if (!(step >= 0)) return 0;
    return step < row.Steps ? static_cast<int>(step) : row.Steps - 1;
}

}  // namespace

uint8_t PhysToLimitByte(float value, float l1, float l2, float l3, float l4, float l5) {
    const Segments s = SegmentsOf(l1, l2, l3, l4, l5);
    const double v = value;
    // Rows top down; a later match replaces an earlier one (limits not ascending).
    int byte = v >= s.Rows[0].To ? 255 : 0;
    for (const Segment& row : s.Rows) {
        if (v >= row.From && v < row.To) byte = row.Base + StepIn(row, v);
    }
    if (v < s.Rows[5].From) byte = 0;
    return static_cast<uint8_t>(byte);
}

float LimitByteToPhys(uint8_t byte, float l1, float l2, float l3, float l4, float l5) {
    const Segments s = SegmentsOf(l1, l2, l3, l4, l5);
    for (const Segment& row : s.Rows) {
        if (byte >= row.Base) {
            return static_cast<float>(row.From +
                                      (row.To - row.From) * (byte - row.Base) / row.Steps);
        }
    }
    return static_cast<float>(s.Rows[5].From);
}

}  // namespace tavrin
