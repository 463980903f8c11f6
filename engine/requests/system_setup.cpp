#include "engine/requests/system_setup.h"

#include "engine/model/tables.h"
#include "engine/requests/message.h"

namespace tavrin {

namespace {
bool setUpDone = false;
}

void InitSystemTables(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    SystStatus = 0;
    DesiredSystState = 0;
    ZeroMessages();
    InitSystemFlags(a0, a1, a2, a3, a4);
}

void EnsureSystemSetUp() {
    // All engine work runs on the caller's thread; no lock is needed.
    if (setUpDone) return;
    setUpDone = true;
    InitSystemTables(0, 1, 0, 1, 1);
}

bool SystemSetUpDone() {
    return setUpDone;
}

void ResetSystemSetUp() {
    setUpDone = false;
}

}  // namespace tavrin
