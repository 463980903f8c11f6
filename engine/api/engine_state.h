// The whole engine back to its state at load: every owner of process-wide
// state resets its own, and this composes them (with the CAN driver stand-in's
// reset). Tests call it before every case and the fuzz targets before every
// input, so a result never depends on what ran before in the process. The
// clock is the caller's choice and is left as it is.
#pragma once

namespace tavrin {

void ResetEngineState();

}  // namespace tavrin
