// The four integer and four float mailbox words handed out by the copy exports.
#pragma once

#include <cstdint>

namespace tavrin {

// The words the copy exports hand out; only ResetCopyBuffers writes them.
extern int32_t MailboxInts[4];
extern float MailboxFloats[4];

// Zeroes the eight mailbox words, LimitCheckFlag and CurrValue. Returns 0.
int ResetCopyBuffers();

// The mailbox words in order; a null pointer is skipped.
void CopyIntegers(int32_t* a, int32_t* b, int32_t* c, int32_t* d);
void CopyFloats(float* a, float* b, float* c, float* d);

}  // namespace tavrin
