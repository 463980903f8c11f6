// The control-script interpreter: runs one line of a script file per call,
// calling the device operations directly (no request messages).
#pragma once

#include <cstdint>
#include <cstdio>

namespace tavrin {

// The control script being run (one at a time).
extern std::FILE* ScriptFile;
extern int32_t ScriptReopen;     // 1 at load: open the script from its path on the next call
extern int32_t ScriptLineCount;  // lines read since the script was opened
extern int32_t ScriptWaitMs;     // milliseconds of the running wait, 0 = none

// Closes an open script and puts every word back to its load value.
void ResetControlScript();

// Reads and executes the next line of the script at `path` (used only when the
// script is opened; later calls go on with the open file). 0, or 0xa6001 (open
// or close failed, not recorded), 0xa4801 (more than 1000 lines; or the host of
// a request line out of range), 0xa4701 / 0xa4601 / 0xa4501 / 0xa4401 (node,
// port, unit, channel out of range, recorded). `out` receives TakeString on a
// TakeStri line (at most 67 characters and the zero); `line` receives the line
// count when the call returns 0.
int32_t MakeNextControl(const char* path, char* out, int32_t* line);

}  // namespace tavrin
