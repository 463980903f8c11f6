// Export of the stand-alone conversion and limit class.
#include "engine/api/export_call.h"
#include "engine/calib/calib.h"
#include "tavrin.h"

extern "C" {

// Exported with C linkage: the result and both output pointers pass straight through to
// RawToPhysLimits, under the engine lock.
int32_t RawToPhysLimits_D(int32_t raw, int32_t refRaw, int32_t kind, float c, float d, float e,
                          float f, float g, float h, float fs, int32_t set, float* value,
                          int32_t* limitClass) {
    const tavrin::ExportCall call;
    // The six coefficients fill the structure in argument order c, d, e, f, g, h; fs and set
    // travel separately.
    const tavrin::CalCoefficients cal{c, d, e, f, g, h};
    return tavrin::RawToPhysLimits(raw, refRaw, kind, cal, fs, set, value, limitClass);
}

}  // extern "C"
