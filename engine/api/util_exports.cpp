// Exports of random test data and the mailbox words.
#include "engine/api/export_call.h"
#include "engine/util/mailbox.h"
#include "engine/util/random.h"
#include "tavrin.h"

extern "C" {

int32_t RandomInteger_D(int32_t in[3], int32_t* out) {
    const tavrin::ExportCall call;
    // A null in returns -1 and writes nothing.
    if (in == nullptr) return -1;
    const int32_t value = tavrin::RandomInteger(in[0], in[1], in[2]);
    if (out != nullptr) *out = value;
    // Returns in[0], the first input word, not the random value; the value reaches the caller only
    // through out.
    return in[0];
}

int32_t Random32integers_D(int32_t in[34], int32_t out[32]) {
    const tavrin::ExportCall call;
    // Both arrays are required; a null in or out returns -1.
    if (in == nullptr || out == nullptr) return -1;
    return tavrin::Random32integers(in, out);
}

int32_t CopyIntegers_D(int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
    const tavrin::ExportCall call;
    // The four pointers are passed on as given; this export returns 0.
    tavrin::CopyIntegers(a, b, c, d);
    return 0;
}

int32_t CopyFloats_D(float* a, float* b, float* c, float* d) {
    const tavrin::ExportCall call;
    tavrin::CopyFloats(a, b, c, d);
    return 0;
}

}  // extern "C"
