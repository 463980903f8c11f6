#include "engine/api/export_call.h"

#include <cstdint>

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

namespace {

// The LockEngine_D holds of the calling thread that no UnlockEngine_D has let
// go yet. A thread that ends with some lets go of them at its end: its
// exports have all returned by then, so the engine's state is whole.
struct HeldAcrossCalls {
    uint32_t Count = 0;
    ~HeldAcrossCalls() {
        for (; Count > 0; --Count) EngineLock().unlock();
    }
};
thread_local HeldAcrossCalls ThisThreadHolds;

}  // namespace

}  // namespace tavrin

// The lock held across several exports: the exports themselves take it again
// without waiting, since it is recursive.
extern "C" int32_t LockEngine_D() {
    tavrin::EngineLock().lock();
    ++tavrin::ThisThreadHolds.Count;
    return 0;
}

extern "C" int32_t UnlockEngine_D() {
    uint32_t& holds = tavrin::ThisThreadHolds.Count;
    if (holds == 0) return 1;
    --holds;
    tavrin::EngineLock().unlock();
    return 0;
}
