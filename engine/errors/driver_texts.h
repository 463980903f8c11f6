// The driver status indexes that the CAN back ends OR into the low byte of
// their error codes (bits 2-7, error_code.h), and the fixed 28-character
// driver status texts that turn such a low byte back into words, by category.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/errors/error_code.h"

namespace tavrin {

// Status indexes of the form 4k+1 (error) and 4k+2 (warning) that the CAN layer
// and the back ends produce themselves, besides those of the status check
// (NIcanStatusCheck, drivers/nican/nican_status.h).
inline constexpr int kIndexBadArgument = 37;     // an argument the layer refuses (no call made)
inline constexpr int kIndexHeldFull = 65;        // the CAN layer holds all it can (no call made)
inline constexpr int kIndexNoObjectSet = 113;    // no CAN-object set for the unit's Manf/Prod
inline constexpr int kIndexCstsWriteMode = 121;  // channel status word bits 4-5 not 0x10/0x20/0x30
inline constexpr int kIndexCstsState = 125;      // channel status word bits 2-3 not 4/8/12
inline constexpr int kIndexChanNumber = 129;     // channel number not served by the back end
inline constexpr int kIndexShortFrame = 145;     // the frame read lacks bytes the reading takes

// Size of the buffer HwErrorText writes: 28 characters and the terminator.
inline constexpr size_t kHwErrorTextBytes = 29;

// Writes the driver status text of `code` (its low byte, read in the table of its
// category) into `out`, which holds at least kHwErrorTextBytes bytes.
void HwErrorText(ErrorCode code, char* out);

}  // namespace tavrin
