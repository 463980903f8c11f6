// The DAC file loader: reads "Conf_dac.txt" into the analogue output fragments
// of the "XIO-A" modules. No operation of the system calls it.
#pragma once

#include <cstdint>

#include "engine/errors/error_code.h"

namespace tavrin {

inline constexpr ErrorCode kDacBadAddress = 0x114101;
inline constexpr ErrorCode kDacCantOpen = 0xa7301;  // "Can't open DAC-config File"
inline constexpr int kDacHeaderLines = 4;
inline constexpr int kDacMaxLines = 16;

// After 4 header lines, each line "%d %d %d %d %d %d %d %d" fills one unit
// record from the addressed one on: values 1-4 go to bytes 0-3 of fragment 2,
// values 5-8 to bytes 0-3 of fragment 3, the low 8 bits of each. A line with
// fewer values leaves the other bytes as they are. At most 16 lines are read,
// and none past the last unit record. 0, or one of the two codes above.
ErrorCode ConfDacRead(int32_t hs, int32_t nd, int32_t pr, int32_t un);

}  // namespace tavrin
