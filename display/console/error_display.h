// Errors and events on the text console.
#pragma once

#include <cstdint>

#include "engine/errors/error_code.h"

namespace tavrin {

// Shows both error lines on the console at (x, y) when the console warnings are
// switched on, then pauses one second.
void ShowDCSerror(ErrorCode code, int32_t x, int32_t y);

// Hook for showing a delivered event; shows nothing.
void ShowDCSevent(int32_t x, int32_t y);

}  // namespace tavrin
