// What every export does first: `const ExportCall call;` takes the engine's one
// process-wide lock for the whole call and runs the one-time set-up.
//
// The engine keeps its state in static tables, so calls from several threads
// of a host are run one at a time. A call that waits (a debug screen waiting
// for its key, a pause of a script or a driver) holds the lock while it waits.
#pragma once

#include <mutex>

namespace tavrin {

// The lock is recursive so that engine code reached from one export may call
// another export's entry without deadlocking.
std::recursive_mutex& EngineLock();

class ExportCall {
  public:
    ExportCall();
    ExportCall(const ExportCall&) = delete;
    ExportCall& operator=(const ExportCall&) = delete;

  private:
    std::lock_guard<std::recursive_mutex> guard_;
};

}  // namespace tavrin
