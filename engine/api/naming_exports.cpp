// Exports of the channel-name lookups; the work is in engine/naming.
#include <cstring>

#include "engine/api/export_call.h"
#include "engine/errors/error_record.h"
#include "engine/naming/chan_names.h"
#include "tavrin.h"

namespace {

// The ErrNamingArgument code, returned when a required pointer is null, before any lookup.
constexpr int32_t kRefused = static_cast<int32_t>(tavrin::ErrNamingArgument);

// True only when no pointer in the list is null; an empty list gives true.
bool AllGiven(std::initializer_list<const void*> pointers) {
    for (const void* p : pointers) {
        if (p == nullptr) return false;
    }
    return true;
}

// Callers check all five outputs for null before calling.
void PutAddress(const tavrin::AddrWords& at, int32_t* host, int32_t* node, int32_t* port,
                int32_t* unit, int32_t* chan) {
    *host = at.Hs;
    *node = at.Nd;
    *port = at.Pr;
    *unit = at.Un;
    *chan = at.Ch;
}

}  // namespace

extern "C" {

int32_t GetAddressByName_D(const char* name, int32_t* host, int32_t* node, int32_t* port,
                           int32_t* unit, int32_t* chan) {
    const tavrin::ExportCall call;
    // All six pointers are required; otherwise nothing is looked up and nothing is written.
    if (!AllGiven({name, host, node, port, unit, chan})) return kRefused;
    tavrin::AddrWords at{};
    int32_t r = tavrin::GetAddressByName(name, &at);
    // The words are copied out whatever r is; when the lookup fails, the caller gets the
    // zero-initialised words unless GetAddressByName filled them.
    PutAddress(at, host, node, port, unit, chan);
    return r;
}

int32_t GetNameByAddress_D(int32_t host, int32_t node, int32_t port, int32_t unit, int32_t chan,
                           char* name) {
    const tavrin::ExportCall call;
    if (name == nullptr) return kRefused;
    std::string found;
    bool any = false;
    int32_t r =
        tavrin::GetNameByAddress(tavrin::AddrWords{host, node, port, unit, chan}, &found, &any);
    // name is written only when the lookup reports a result; otherwise the caller's buffer stays
    // as it was.
    if (any) {
        // The copy is cut to TAVRIN_NAME_BUFFER_BYTES - 1 characters so the terminator fits; with
        // a 32-byte buffer, a 40-character name gives its first 31.
        size_t n = found.size() < TAVRIN_NAME_BUFFER_BYTES - 1 ? found.size()
                                                               : TAVRIN_NAME_BUFFER_BYTES - 1;
        std::memcpy(name, found.data(), n);
        name[n] = '\0';
    }
    return r;
}

int32_t ListAddressesByBroadName_D(const char* pattern, int32_t* count) {
    const tavrin::ExportCall call;
    if (!AllGiven({pattern, count})) return kRefused;
    // Reading one character past the longest pattern is enough to refuse a longer one.
    size_t length = strnlen(pattern, tavrin::kPatternMaxChars + 1);
    return tavrin::ListAddressesByBroadName(std::string_view(pattern, length), count);
}

int32_t GetAddressFromList_D(int32_t index, int32_t* host, int32_t* node, int32_t* port,
                             int32_t* unit, int32_t* chan) {
    const tavrin::ExportCall call;
    if (!AllGiven({host, node, port, unit, chan})) return kRefused;
    tavrin::AddrWords at{};
    int32_t r = tavrin::GetAddressFromList(index, &at);
    // Unlike GetAddressByName_D, this writes the outputs only when r is 0.
    if (r == 0) PutAddress(at, host, node, port, unit, chan);
    return r;
}

}  // extern "C"
