#include "engine/api/export_call.h"

#include "engine/requests/system_setup.h"
#include "tavrin.h"

namespace tavrin {

platform::FairLock& EngineLock() {
    static platform::FairLock lock;
    return lock;
}

ExportCall::ExportCall() : guard_(EngineLock()) {
    EnsureSystemSetUp();
}

}  // namespace tavrin

// The lock held across several exports: the exports themselves take it again
// without waiting, since it is recursive.
extern "C" int32_t LockEngine_D() {
    tavrin::EngineLock().lock();
    return 0;
}

extern "C" int32_t UnlockEngine_D() {
    tavrin::platform::FairLock& lock = tavrin::EngineLock();
    if (!lock.HeldByThisThread()) return 1;
    lock.unlock();
    return 0;
}
