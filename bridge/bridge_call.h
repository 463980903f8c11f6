// What every script function does first: `const BridgeCall call;` holds the
// engine's lock (LockEngine_D) for the whole call. So the engine requests of
// one script function run back to back, without queuing again for each, and
// the bridge's own state (its result cache and sender latch) is read and
// written under the same lock. The lock is recursive: the exports the call
// makes take it again without waiting.
#pragma once

#include "tavrin.h"

namespace pexlow {

class BridgeCall {
  public:
    BridgeCall() { LockEngine_D(); }
    ~BridgeCall() { UnlockEngine_D(); }
    BridgeCall(const BridgeCall&) = delete;
    BridgeCall& operator=(const BridgeCall&) = delete;
};

}  // namespace pexlow
