// The terminal bell.
#pragma once

namespace tavrin::platform {

// Writes a BEL to the controlling terminal. false when the process has none.
bool RingTerminalBell();

}  // namespace tavrin::platform
