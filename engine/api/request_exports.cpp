// SetGetByAddress_D: one request by function code and channel address.
#include "engine/api/export_call.h"
#include "engine/requests/client.h"
#include "engine/requests/message.h"
#include "tavrin.h"

// Passes the caller's ten pointers unchanged to tavrin::SetGetByAddress, which reads and writes
// through them.
extern "C" TAVRIN_EXPORT int32_t SetGetByAddress_D(int32_t* host, int32_t* node, int32_t* port,
                                                   int32_t* unit, int32_t* chan, int32_t* code,
                                                   int32_t* data, float* value, uint32_t* status,
                                                   int32_t* error) {
    const tavrin::ExportCall call;
    if (host == nullptr || node == nullptr || port == nullptr || unit == nullptr ||
        chan == nullptr || code == nullptr || data == nullptr || value == nullptr ||
        status == nullptr || error == nullptr) {
        // Any null pointer stops the call before the engine sees it; the code returned is
        // ErrUnknownFunct, not the naming code.
        return static_cast<int32_t>(tavrin::ErrUnknownFunct);  // refused, nothing to read or write
    }
    return tavrin::SetGetByAddress(host, node, port, unit, chan, code, data, value, status, error);
}
