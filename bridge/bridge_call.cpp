/*
 * Hands every caller the same FairLock, built on its first use.
 */
#include "bridge/bridge_call.h"

namespace pexlow {

tavrin::platform::FairLock& BridgeLock() {
    static tavrin::platform::FairLock lock;
    return lock;
}

}  // namespace pexlow
