// What every export does first: `const ExportCall call;` takes the engine's one
// process-wide lock for the whole call and runs the one-time set-up.
//
// The engine keeps its state in static tables, so calls from several threads
// of a host are run one at a time; a call that has waited about a millisecond
// goes before the calls that came after it (platform/thread/fair_lock.h).
// A call that waits (the client's wait for a reply, a debug screen waiting for
// its key, a pause of a script or a driver) holds the lock while it waits.
#pragma once

#include <mutex>

#include "platform/thread/fair_lock.h"

namespace tavrin {

// The lock is recursive so that engine code reached from one export may call
// another export's entry without deadlocking.
platform::FairLock& EngineLock();

class ExportCall {
  public:
    ExportCall();
    ExportCall(const ExportCall&) = delete;
    ExportCall& operator=(const ExportCall&) = delete;

  private:
    std::lock_guard<platform::FairLock> guard_;
};

}  // namespace tavrin
