// CAN driver status words, reduced to the small status index that the CAN back
// ends OR into the low byte of their error codes, and the fixed 28-character
// driver status texts that turn such a low byte back into words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/errors/error_code.h"

namespace tavrin {

// Status indexes of the form 4k+1 (error) and 4k+2 (warning) that the CAN layer
// and the back ends produce themselves, besides those of NIcanStatusCheck.
inline constexpr int kIndexBadArgument = 37;     // an argument the layer refuses (no call made)
inline constexpr int kIndexNoObjectSet = 113;    // no CAN-object set for the unit's Manf/Prod
inline constexpr int kIndexCstsWriteMode = 121;  // channel status word bits 4-5 not 0x10/0x20/0x30
inline constexpr int kIndexCstsState = 125;      // channel status word bits 2-3 not 4/8/12
inline constexpr int kIndexChanNumber = 129;     // channel number not served by the back end

// The driver status index of a status word: 0 for success (status 0, and code 5
// with qualifier 0), else 4k+1 for an error (bit 31 set) or 4k+2 for a warning of
// class k. Bit 30 is ignored. `label` names the call for the reader of the
// caller's code; it does not enter the result.
int NIcanStatusCheck(uint32_t status, const char* label);

// Size of the buffer HwErrorText writes: 28 characters and the terminator.
inline constexpr size_t kHwErrorTextBytes = 29;

// Writes the driver status text of `code` (its low byte, read in the table of its
// category) into `out`, which holds at least kHwErrorTextBytes bytes.
void HwErrorText(ErrorCode code, char* out);

}  // namespace tavrin
