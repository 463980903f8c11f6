/*
 * Holds four integer and four float mailbox words. ResetCopyBuffers zeroes them together with
 * LimitCheckFlag and CurrValue, and the copy calls hand them out in order through HandOut.
 */
#include "engine/util/mailbox.h"

#include "engine/model/request_words.h"

namespace tavrin {

int32_t MailboxInts[4];
float MailboxFloats[4];

namespace {

template <typename T>
void HandOut(T* const (&targets)[4], const T (&words)[4]) {
    for (int i = 0; i < 4; ++i) {
        // A null target skips only its own slot; the other slots still receive their words.
        if (targets[i] != nullptr) *targets[i] = words[i];
    }
}

}  // namespace

int ResetCopyBuffers() {
    for (int i = 0; i < 4; ++i) {
        MailboxInts[i] = 0;
        MailboxFloats[i] = 0.0f;
    }
    LimitCheckFlag = 0;
    CurrValue = 0.0f;
    return 0;
}

void CopyIntegers(int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
    HandOut({a, b, c, d}, MailboxInts);
}

void CopyFloats(float* a, float* b, float* c, float* d) {
    HandOut({a, b, c, d}, MailboxFloats);
}

}  // namespace tavrin
