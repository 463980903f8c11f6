// Exports of the channel names: name to address, address text to name, broad
// names and their list. An address goes to the script as its five values and
// the 22 codes of its ChanAddrText, h0_n0_p1_Unit02.Chan07.
#include <array>
#include <cstring>

#include "bridge/bridge_call.h"
#include "bridge/list_io.h"
#include "pexlow.h"
#include "tavrin.h"

using namespace pexlow;

namespace {

constexpr size_t kTextBytes = TAVRIN_TEXT_BUFFER_BYTES;
constexpr size_t kAddrTextBytes = 64;  // the address text given to GetNameByAddress_C
constexpr int32_t kUnset = 99;         // what the five values hold when the engine sets none
constexpr int32_t kZero = '0';

// One digit place: the code of '0' plus the value, whatever the value.
int32_t Digit(int32_t v) {
    return WrapAdd(kZero, static_cast<uint32_t>(v));
}

using ChanAddrText = std::array<int32_t, 22>;

ChanAddrText ChanAddrTextOf(const int32_t a[5]) {
    const int32_t unit = a[3], chan = a[4];
    const int32_t unitHigh = unit < 10 ? kZero : Digit(unit / 10);
    const int32_t unitLow = unit < 10 ? Digit(unit) : Digit(unit % 10);
    const int32_t chanHigh = chan < 10 ? kZero : Digit(chan / 10);
    const int32_t chanLow = chan < 10 ? Digit(chan) : Digit(chan % 10);
    return {'h', Digit(a[0]), '_', 'n', Digit(a[1]), '_',      'p',     Digit(a[2]),
            '_', 'U',         'n', 'i', 't',         unitHigh, unitLow, '.',
            'C', 'h',         'a', 'n', chanHigh,    chanLow};
}

// The five values, the codes of their ChanAddrText and a 0: 28 integers.
void AppendAddress(DynVar& out, const int32_t a[5]) {
    for (int i = 0; i < 5; ++i) AppendInt(out, a[i]);
    for (int32_t code : ChanAddrTextOf(a)) AppendInt(out, code);
    AppendInt(out, 0);
}

// The value of the code at `pos` of an address text, read as a digit without a test.
int32_t DigitAt(const char* text, int pos) {
    return static_cast<int8_t>(text[pos]) - kZero;
}

}  // namespace

int GetAddressByName_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    char name[kTextBytes] = {};
    if (!ReadText(in, name, sizeof name)) return kLayoutRefused;
    int32_t a[5] = {kUnset, kUnset, kUnset, kUnset, kUnset};
    GetAddressByName_D(name, &a[0], &a[1], &a[2], &a[3], &a[4]);
    AppendAddress(out, a);
    return 1;
}

int GetNameByAddress_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    // Zero-filled, so the places behind a short text read as the code 0.
    char address[kAddrTextBytes] = {};
    if (!ReadText(in, address, sizeof address)) return kLayoutRefused;
    const int32_t a[5] = {DigitAt(address, 1), DigitAt(address, 4), DigitAt(address, 7),
                          DigitAt(address, 13) * 10 + DigitAt(address, 14),
                          DigitAt(address, 20) * 10 + DigitAt(address, 21)};
    char text[kTextBytes] = {};
    std::memcpy(text, "ERROR", 5);
    GetNameByAddress_D(a[0], a[1], a[2], a[3], a[4], text);
    for (int i = 0; i < 5; ++i) AppendInt(out, a[i]);
    AppendCountedText(out, text, sizeof text);
    return 1;
}

int ListAddressesByBroadName_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    char pattern[kTextBytes] = {};
    if (!ReadText(in, pattern, sizeof pattern)) return kLayoutRefused;
    int32_t count = 0;
    ListAddressesByBroadName_D(pattern, &count);
    AppendInt(out, count);
    return 1;
}

int GetAddressFromList_C(const DynVar& in, DynVar& out) {
    const BridgeCall call;
    int32_t index = 0;
    if (!ReadInts(in, &index, 1)) return kLayoutRefused;
    // An index outside the list leaves the five values as they are here.
    int32_t a[5] = {kUnset, kUnset, kUnset, kUnset, kUnset};
    GetAddressFromList_D(index, &a[0], &a[1], &a[2], &a[3], &a[4]);
    AppendAddress(out, a);
    return 1;
}
