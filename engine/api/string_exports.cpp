// Exports that send and take a text straight to and from a device; the caller's
// buffer holds TAVRIN_TEXT_BUFFER_BYTES bytes.
#include "engine/api/export_call.h"
#include "engine/operations/string_event_ops.h"
#include "tavrin.h"

extern "C" {

int32_t SendDCSstring_D(int32_t h, int32_t n, int32_t p, int32_t u, char* text) {
    const tavrin::ExportCall call;
    return tavrin::SendCallerString(h, n, p, u, text, TAVRIN_TEXT_BUFFER_BYTES);
}

int32_t TakeDCSstring_D(int32_t h, int32_t n, int32_t p, int32_t u, char* text) {
    const tavrin::ExportCall call;
    return tavrin::TakeCallerString(h, n, p, u, text, TAVRIN_TEXT_BUFFER_BYTES);
}

}  // extern "C"
