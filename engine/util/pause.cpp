#include "engine/util/pause.h"

#include <cstdint>

#include "platform/console/terminal.h"

namespace tavrin {

int BeepTone(uint32_t /*frequency: a terminal bell has no pitch*/, uint32_t durationMs) {
    const bool rung = platform::RingTerminalBell();
    SleepMs(durationMs > INT32_MAX ? INT32_MAX : static_cast<int32_t>(durationMs));
    return rung ? 1 : 0;
}

}  // namespace tavrin
