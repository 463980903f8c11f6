// The message table: the fixed-width message text of an error code and whether
// the driver status text is to follow it. A pure lookup keyed by the code's
// category, procedure number and action.
#pragma once

#include <cstdint>
#include <span>

#include "engine/errors/error_code.h"

namespace tavrin {

struct ErrorText {
    const char* Text;  // 25 or 26 characters, or empty; never null
    int32_t Flag;      // 1: the driver status text follows the message
};

ErrorText GetErrorText(ErrorCode code);

// One keyed row of the table. The generic actions of category 0 apply to every
// procedure and carry kAnyProc; category 0x04 reads the rows of category 0x02.
inline constexpr uint8_t kAnyProc = 0xff;
struct MessageRow {
    uint8_t Category;
    uint8_t Proc;
    uint8_t Action;
    uint8_t Flag;
    const char* Text;
};
std::span<const MessageRow> MessageRows();

}  // namespace tavrin
