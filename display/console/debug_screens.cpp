// The debug screens behind ShowIntegers_D and ShowFloats_D: five values on a
// full console in the current size, frame and colours, held until a key.
#include <cmath>
#include <cstdint>
#include <limits>

#include "display/console/console.h"

namespace tavrin {
namespace {

constexpr const char* kDebuggerTitle = " DLL DEBUGGER ";
constexpr const char* kNumberLabel = " Number: ";
constexpr const char* kIntDecLabels[4] = {
    " Int_1_dec: ", " Int_2_dec: ", " Int_3_dec: ", " Int_4_dec: "};
constexpr const char* kIntHexLabels[4] = {
    ",   Int_1_hex: ", ",   Int_2_hex: ", ",   Int_3_hex: ", ",   Int_4_hex: "};
constexpr const char* kFloatLabels[4] = {" Float_1: ", " Float_2: ", " Float_3: ", " Float_4: "};

constexpr int32_t kIntColumn = 22;
constexpr int32_t kFloatColumn = 32;
constexpr int32_t ValueRow(int k) {
    return 10 + 2 * k;
}

// Console in its current size, frame and colours; logo, title and the number.
void OpenScreen(const char* numberText) {
    ConsOpen(KeepValue, KeepValue);
    ConsSetFrame(KeepValue, KeepValue, KeepValue, KeepValue);
    ConsBanner(22, 2);
    ConsWrite(33, 7, kDebuggerTitle);
    ConsWrite(5, 10, kNumberLabel);
    ConsWrite(KeepValue, KeepValue, numberText);
}

void WaitAndClose() {
    ConsGetKey();
    ConsClose();
}

// Truncation toward zero; NaN and values beyond the int range have no int
// and give INT_MIN.
int32_t TruncateToInt(float n) {
    if (!(std::fabs(n) < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(n);
}

}  // namespace

int32_t ShowIntegers(int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t i4) {
    OpenScreen(ConsFormInt("%4d", n));
    const int32_t values[4] = {i1, i2, i3, i4};
    for (int k = 0; k < 4; ++k) {
        ConsWrite(kIntColumn, ValueRow(k), kIntDecLabels[k]);
        ConsWrite(KeepValue, KeepValue, ConsFormInt("%4d", values[k]));
        ConsWrite(KeepValue, KeepValue, kIntHexLabels[k]);
        ConsWrite(KeepValue, KeepValue, ConsFormInt("%4x", values[k]));
    }
    WaitAndClose();
    return n;
}

int32_t ShowFloats(float n, float f1, float f2, float f3, float f4) {
    OpenScreen(ConsFormFloat("%4.0f", n));
    const float values[4] = {f1, f2, f3, f4};
    for (int k = 0; k < 4; ++k) {
        ConsWrite(kFloatColumn, ValueRow(k), kFloatLabels[k]);
        ConsWrite(KeepValue, KeepValue, ConsFormFloat("%2.2f", values[k]));
    }
    WaitAndClose();
    return TruncateToInt(n);
}

}  // namespace tavrin
