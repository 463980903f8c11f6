// What every script function does first: `const BridgeCall call;` takes the
// bridge's one process-wide lock (its result cache and sender latch) for the
// whole call; callers are served in the order they came. The bridge's lock is
// always taken before the engine's, never after, so the two cannot deadlock.
#pragma once

#include <mutex>

#include "platform/thread/fair_lock.h"

namespace pexlow {

tavrin::platform::FairLock& BridgeLock();

class BridgeCall {
  public:
    BridgeCall() : guard_(BridgeLock()) {}
    BridgeCall(const BridgeCall&) = delete;
    BridgeCall& operator=(const BridgeCall&) = delete;

  private:
    std::lock_guard<tavrin::platform::FairLock> guard_;
};

}  // namespace pexlow
