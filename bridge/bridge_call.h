// What every script function does first: `const BridgeCall call;` takes the
// bridge's one process-wide lock (its result cache and sender latch) for the
// whole call. The bridge's lock is always taken before the engine's, never
// after, so the two cannot deadlock.
#pragma once

#include <mutex>

namespace pexlow {

std::recursive_mutex& BridgeLock();

class BridgeCall {
  public:
    BridgeCall() : guard_(BridgeLock()) {}
    BridgeCall(const BridgeCall&) = delete;
    BridgeCall& operator=(const BridgeCall&) = delete;

  private:
    std::lock_guard<std::recursive_mutex> guard_;
};

}  // namespace pexlow
