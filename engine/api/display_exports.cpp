// Exports of the console debug screens.
#include "display/console/console.h"
#include "engine/api/export_call.h"
#include "tavrin.h"

// Each screen export forwards its arguments unchanged and returns the screen's result, keeping the
// engine lock while the screen waits for its key.
int32_t ShowIntegers_D(int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t i4) {
    const tavrin::ExportCall call;
    return tavrin::ShowIntegers(n, i1, i2, i3, i4);
}

// Here n arrives as a float, unlike ShowIntegers_D.
int32_t ShowFloats_D(float n, float f1, float f2, float f3, float f4) {
    const tavrin::ExportCall call;
    return tavrin::ShowFloats(n, f1, f2, f3, f4);
}
