#include "engine/api/export_call.h"

#include "engine/requests/system_setup.h"

namespace tavrin {

std::recursive_mutex& EngineLock() {
    static std::recursive_mutex lock;
    return lock;
}

ExportCall::ExportCall() : guard_(EngineLock()) {
    EnsureSystemSetUp();
}

}  // namespace tavrin
