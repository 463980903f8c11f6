// Exports that pass values through to the engine, and the sender start.
#include "bridge/bridge_call.h"
#include "bridge/list_io.h"
#include "pexlow.h"
#include "platform/process/spawn.h"
#include "tavrin.h"

using namespace pexlow;

namespace {

// Start latch of StartSender_C: set by a start with switch 1, cleared by switch 0.
int SenderStarted = 0;

// The program StartSender_C launches through the platform spawn helper without waiting for it.
const char kSenderProgram[] = "Quillon.exe";

// The script's double narrowed to float, rounding to the nearest float value.
float Narrow(double x) {
    return static_cast<float>(x);
}

}  // namespace

int OneInOutBy5(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int r = 0;
    // Wrong list types give a negative result: -1 for the input, -2 for the output, -3 for both.
    if (in.getType() != DYN_VAR) r -= 1;
    if (out.getType() != DYN_VAR) r -= 2;
    if (r != 0) return r;
    int32_t a = 0;
    if (!ReadInts(in, &a, 1, Walk::First)) return kLayoutRefused;
    IntegerVar* first = FirstOutputInteger(out);
    if (first == nullptr) return kLayoutRefused;
    // Overwrites the existing first output element instead of appending one; the multiplication
    // wraps, so 500000000 gives -1794967296.
    first->setValue(WrapMul(a, 5));
    return 1;
}

int RandomInteger_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t p[3];
    if (!ReadInts(in, p, 3, Walk::First)) return kLayoutRefused;
    IntegerVar* first = FirstOutputInteger(out);
    if (first == nullptr) return kLayoutRefused;
    int32_t r = 0;
    // The engine's return value goes straight back to the script as the export's result.
    int result = RandomInteger_D(p, &r);
    first->setValue(r);
    return result;
}

int Random32integers_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t p[34];
    // All 34 parameters go to the engine; the 32 results start at zero in case it leaves some
    // unset.
    if (!ReadInts(in, p, 34)) return kLayoutRefused;
    int32_t r[32] = {};
    int result = Random32integers_D(p, r);
    for (int32_t v : r) AppendInt(out, v);
    return result;
}

int ShowIntegers_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t a[5];
    if (!ReadInts(in, a, 5)) return kLayoutRefused;
    ShowIntegers_D(a[0], a[1], a[2], a[3], a[4]);
    for (int32_t v : a) AppendInt(out, v);
    return 1;
}

int ShowFloats_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    double d[5];
    if (!ReadFloats(in, d, 5)) return kLayoutRefused;
    float f[5];
    // Narrowed before use, so both the engine and the script's echo see the float-rounded values.
    for (int i = 0; i < 5; ++i) f[i] = Narrow(d[i]);
    ShowFloats_D(f[0], f[1], f[2], f[3], f[4]);
    for (float v : f) AppendFloat(out, v);
    return 1;
}

int StartSender_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t s = 0;
    if (!ReadInts(in, &s, 1)) return kLayoutRefused;
    IntegerVar* first = FirstOutputInteger(out);
    if (first == nullptr) return kLayoutRefused;
    // Earlier started programs are reaped on every call, whatever s is.
    tavrin::platform::ReapStartedPrograms();
    int result = 0;
    // Only the first s == 1 after a clear starts the program; repeated starts return 0 and leave
    // the output untouched.
    if (SenderStarted == 0 && s == 1) {
        SenderStarted = 1;  // a failed start latches too
        result = tavrin::platform::StartProgramNoWait(kSenderProgram);
        first->setValue(result);
    }
    // Clearing only rearms the latch; it does nothing to a program already started.
    if (SenderStarted == 1 && s == 0) SenderStarted = 0;
    return result;
}

int RawToPhysLimits_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    double d[11];
    if (!ReadFloats(in, d, 11)) return kLayoutRefused;
    float f[11];
    for (int i = 0; i < 11; ++i) f[i] = Narrow(d[i]);
    // The engine leaves both outputs untouched when it cannot read its limit
    // file; the script then gets "no value" and "not measured".
    float value = -99999.0f;
    int32_t cls = 3;
    // Inputs 0, 1, 2 and 10 are truncated with saturation, so 3.9 is passed as 3; the others stay
    // floats.
    RawToPhysLimits_D(TruncToInt32(f[0]), TruncToInt32(f[1]), TruncToInt32(f[2]), f[3], f[4], f[5],
                      f[6], f[7], f[8], f[9], TruncToInt32(f[10]), &value, &cls);
    AppendFloat(out, value);
    AppendFloat(out, static_cast<float>(cls));
    return 1;
}
