// The one-time set-up of the engine, which every export runs first.
#pragma once

#include <cstdint>

namespace tavrin {

// Clears the system level, the desired state and both message buffers, and
// sets the option word (InitSystemFlags, engine/model/tables.h).
void InitSystemTables(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4);

// Runs InitSystemTables(0, 1, 0, 1, 1) once per process; every export calls it first.
void EnsureSystemSetUp();
bool SystemSetUpDone();

// The set-up is to run again, as at load.
void ResetSystemSetUp();

}  // namespace tavrin
