// Exports that carry texts: the engine's error and event texts, strings taken
// from and sent to a device, and the text a control-script line leaves.
// Texts cross as integers, one per character (list_io.h).
#include <cstring>

#include "bridge/bridge_call.h"
#include "bridge/list_io.h"
#include "pexlow.h"
#include "tavrin.h"

using namespace pexlow;

namespace {

constexpr size_t kTextBytes = TAVRIN_TEXT_BUFFER_BYTES;
constexpr size_t kFixedTextCodes = 120;  // a fixed-width text: bytes 0 to 119, zeros included

// Host, node, port, unit, a 0, then the text's length and its bytes.
void AppendUnitText(DynVar& out, const int32_t unit[4], const char (&text)[kTextBytes]) {
    for (int i = 0; i < 4; ++i) AppendInt(out, unit[i]);
    AppendInt(out, 0);
    AppendCountedText(out, text, kTextBytes);
}

}  // namespace

int GetErrorStrings_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t a[3];  // code, number, mode
    if (!ReadInts(in, a, 3)) return kLayoutRefused;
    char text[kTextBytes] = {};
    GetErrorStrings_D(static_cast<uint32_t>(a[0]), a[1], a[2], text);
    AppendBytes(out, text, kFixedTextCodes);
    return 1;
}

int GetEventStrings_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t a[3];  // event number, scan number, mode
    if (!ReadInts(in, a, 3)) return kLayoutRefused;
    char text[kTextBytes] = {};
    GetEventStrings_D(a[0], a[1], a[2], text);
    AppendBytes(out, text, kFixedTextCodes);
    return 1;
}

int MakeNextControl_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t unused = 0;
    char path[kTextBytes] = {};
    if (!ReadInts(in, &unused, 1) || !ReadText(in, path, sizeof path)) return kLayoutRefused;
    char text[kTextBytes] = {};
    int32_t line = 0;  // the interpreter's line count; the script does not get it
    MakeNextControl_D(path, text, &line);
    AppendBytes(out, text, kFixedTextCodes);
    return 1;
}

int TakeDCSstring_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t unit[4];
    if (!ReadInts(in, unit, 4)) return kLayoutRefused;
    char text[kTextBytes] = {};
    TakeDCSstring_D(unit[0], unit[1], unit[2], unit[3], text);
    AppendUnitText(out, unit, text);
    return 1;
}

int SendDCSstring_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t unit[4];
    char text[kTextBytes] = {};
    if (!ReadInts(in, unit, 4) || !ReadText(in, text, sizeof text)) return kLayoutRefused;
    // The script gets the text as sent, or the error text that replaced it.
    SendDCSstring_D(unit[0], unit[1], unit[2], unit[3], text);
    AppendUnitText(out, unit, text);
    return 1;
}
