// Error and event texts, built on demand from the numbers in the error record
// and the event words: the header line with the procedure name, the message
// line with the driver status text, and the two event lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/errors/error_code.h"

namespace tavrin {

// Text modes of GetErrorStrings and GetEventStrings.
inline constexpr int32_t kTextHeader = 1;   // error: header and procedure name; event: line 1
inline constexpr int32_t kTextMessage = 2;  // error: message and driver text; event: line 2

struct ProcedureName {
    const char* Name;  // 15 characters; empty for kinds 0 and 3
    int32_t Known;     // 1: the procedure has a message table entry to show
};
ProcedureName GetProcedureName(ErrorCode code);

// Writes the text of `mode` into out (at most outSize bytes, always terminated);
// mode 1 also appends a record to the error history. Any other mode changes
// nothing. Returns 0.
int32_t GetErrorStrings(ErrorCode code, int32_t num, int32_t mode, char* out, size_t outSize);

// Event line 1 (mode 1) with the caller's numbers a and b, or line 2 (mode 2);
// any other mode leaves out as it was.
void GetEventStrings(int32_t a, int32_t b, int32_t mode, char* out, size_t outSize);

}  // namespace tavrin
