#include "bridge/bridge_call.h"

namespace pexlow {

std::recursive_mutex& BridgeLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace pexlow
