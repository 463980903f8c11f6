// CAN driver status words, reduced to the small status index that the CAN back
// ends OR into the low byte of their error codes. The layer's own indexes and
// the texts of every index stand beside the other message texts, in
// engine/errors/driver_texts.h.
#pragma once

#include <cstdint>

#include "engine/errors/driver_texts.h"

namespace tavrin {

// The driver status index of a status word: 0 for success (status 0, and code 5
// with qualifier 0), else 4k+1 for an error (bit 31 set) or 4k+2 for a warning of
// class k. Bit 30 is ignored. `label` names the call for the reader of the
// caller's code; it does not enter the result.
int NIcanStatusCheck(uint32_t status, const char* label);

}  // namespace tavrin
