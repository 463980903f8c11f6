#include "engine/api/export_call.h"

#include "engine/requests/system_setup.h"

namespace tavrin {

platform::FairLock& EngineLock() {
    static platform::FairLock lock;
    return lock;
}

ExportCall::ExportCall() : guard_(EngineLock()) {
    EnsureSystemSetUp();
}

}  // namespace tavrin
