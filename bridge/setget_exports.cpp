// Set/get exports: one engine request, or a run of 16, 32 or 64 over
// consecutive channels or group members, and the readers of the result cache.
#include "bridge/bridge_call.h"
#include "bridge/list_io.h"
#include "pexlow.h"
#include "tavrin.h"

using namespace pexlow;

namespace {

// Results of the last set/get export; read back by the Copy exports.
struct SetGetCacheRec {
    // For Data runs this is the last request's status; for Status runs it is the first request's.
    int32_t status;
    // The engine's return value for the last request made.
    int32_t result;
    // Only floats[0] is ever written, by SetGetByAddress_C; the other three keep the zero of a
    // global.
    float floats[4];
    // Unit, channel, code and data as the script gave them; only SetGetByAddress_C writes them.
    int32_t ints[4];
};
// One cache for all exports; every reader and writer holds the BridgeCall lock while using it.
SetGetCacheRec SetGetCache;

// host, node, port, unit, channel, code, data
enum RequestArg { Host, Node, Port, Unit, Chan, Code, Data, RequestArgCount };

// Every field starts at zero, so anything the engine leaves unset reads as 0.
struct Reply {
    float value = 0.0f;
    uint32_t status = 0;
    int32_t error = 0;
    int32_t result = 0;
};

// The engine gets pointers into a, so anything it writes back stays in the caller's array.
Reply Request(int32_t a[RequestArgCount]) {
    Reply r;
    r.result = SetGetByAddress_D(&a[Host], &a[Node], &a[Port], &a[Unit], &a[Chan], &a[Code],
                                 &a[Data], &r.value, &r.status, &r.error);
    return r;
}

// Which request argument a run steps, and what it appends.
enum class Step { Channel, Member };
enum class Form { Data, Status };

// A run of n requests; every call is made whatever the earlier ones returned.
void Run(int32_t args[RequestArgCount], int n, Step step, Form form, DynVar& out,
         const float* clampLow = nullptr, const float* clampHigh = nullptr) {
    // n must not exceed 64, the size of these buffers.
    float values[64];
    uint32_t statuses[64];
    Reply last;
    // The exports work on a copy, so args keeps the start value that each step is added to.
    int32_t a[RequestArgCount];
    for (int i = 0; i < RequestArgCount; ++i) a[i] = args[i];
    // Member runs step the Data argument, not a separate group field.
    const int stepped = step == Step::Channel ? Chan : Data;
    for (int i = 0; i < n; ++i) {
        // Starting at channel 7, request i uses 7 + i; the wrapping add keeps a start near
        // INT32_MAX defined.
        a[stepped] = WrapAdd(args[stepped], static_cast<uint32_t>(i));
        last = Request(a);
        values[i] = last.value;
        statuses[i] = last.status;
    }
    if (form == Form::Data) {
        for (int i = 0; i < n; ++i) {
            float v = values[i];
            if (clampLow != nullptr) {
                if (v < *clampLow) v = *clampLow;
                // clampHigh is dereferenced whenever clampLow is given; GetGroup16data always
                // passes both.
                if (v > *clampHigh) v = *clampHigh;
            }
            AppendFloat(out, v);
        }
        // Data runs cache the last request's status; the ints and floats of the cache are left
        // alone.
        SetGetCache.status = static_cast<int32_t>(last.status);
    } else {
        for (int i = 0; i < n; ++i) AppendInt(out, static_cast<int32_t>(statuses[i]));
        AppendInt(out, last.error);
        // Status runs cache the first request's status, although the error appended just above is
        // the last request's.
        SetGetCache.status = static_cast<int32_t>(statuses[0]);
    }
    // In both forms the cached result comes from the last request of the run.
    SetGetCache.result = last.result;
}

// Reads the seven request arguments without range checks, then runs n requests from them.
int RunExport(const DynVar& in, DynVar& out, int n, Step step, Form form) {
    int32_t a[RequestArgCount];
    if (!ReadInts(in, a, RequestArgCount)) return kLayoutRefused;
    Run(a, n, step, form, out);
    return 1;
}

}  // namespace

// Single request: it caches the arguments and the value for CopyIntegers_C and CopyFloats_C and
// appends one float.
int SetGetByAddress_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t a[RequestArgCount];
    if (!ReadInts(in, a, RequestArgCount)) return kLayoutRefused;
    // These are copied before the request, because the engine gets a by pointer and may overwrite
    // it.
    int32_t unit = a[Unit], chan = a[Chan], code = a[Code], data = a[Data];
    Reply r = Request(a);
    SetGetCache.ints[0] = unit;
    SetGetCache.ints[1] = chan;
    SetGetCache.ints[2] = code;
    SetGetCache.ints[3] = data;
    SetGetCache.floats[0] = r.value;
    AppendFloat(out, r.value);
    SetGetCache.status = static_cast<int32_t>(r.status);
    SetGetCache.result = r.result;
    return 1;
}

int SetGet32data(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    return RunExport(in, out, 32, Step::Channel, Form::Data);
}
int SetGet64data(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    return RunExport(in, out, 64, Step::Channel, Form::Data);
}
int SetGet32statEror(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    return RunExport(in, out, 32, Step::Channel, Form::Status);
}
int SetGet64statEror(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    return RunExport(in, out, 64, Step::Channel, Form::Status);
}
int GetGroup16statEror(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    return RunExport(in, out, 16, Step::Member, Form::Status);
}

// Two more integers follow the seven request arguments and serve as clamp bounds; Run copies only
// the first seven.
int GetGroup16data(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t a[RequestArgCount + 2];
    if (!ReadInts(in, a, RequestArgCount + 2)) return kLayoutRefused;
    // The bounds become floats, so low 0 and high 100 clamp every member value to 0.0 .. 100.0.
    const float low = static_cast<float>(a[RequestArgCount]);
    const float high = static_cast<float>(a[RequestArgCount + 1]);
    Run(a, 16, Step::Member, Form::Data, out, &low, &high);
    return 1;
}

// The two inputs are required by the layout, but their values are not used.
int CopyStatEror(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t unused[2];
    if (!ReadInts(in, unused, 2)) return kLayoutRefused;
    AppendInt(out, SetGetCache.status);
    AppendInt(out, SetGetCache.result);
    return 1;
}

int CopyIntegers_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t unused[4];
    if (!ReadInts(in, unused, 4)) return kLayoutRefused;
    for (int32_t v : SetGetCache.ints) AppendInt(out, v);
    return 1;
}

// Four floats must be present, but their values are ignored.
int CopyFloats_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    double unused[4];
    if (!ReadFloats(in, unused, 4)) return kLayoutRefused;
    for (float v : SetGetCache.floats) AppendFloat(out, v);
    return 1;
}
