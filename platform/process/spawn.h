// Starting a program without waiting for it.
#pragma once

namespace tavrin::platform {

// Starts `path` (taken as given: relative to the current directory, no search
// on PATH) with argv {path, NULL}, the caller's environment, default signal
// dispositions and an empty signal mask, and returns at once. Result: the new
// process id, or -1 when it could not be started.
int StartProgramNoWait(const char* path);

// Collects the exit status of programs started above that have ended, without
// blocking and without touching any other child of the process.
void ReapStartedPrograms();

}  // namespace tavrin::platform
