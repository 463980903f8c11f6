// The scan history: after a ReadAll, the ready channels of the dump in
// RespMess are counted by limit class (ChanCountOk ...) and, while
// HistScanMax > 0 and HistScanFile is open, written as one text record to
// "Hst_Scan.dat". The file is a ring that follows ScanCounter: once more than
// HistScanMax scans have passed since the last rewind it is rewound and
// overwritten from the start, never shortened.
#pragma once

#include <cstdint>

namespace tavrin {

// Records the dump; a channel counts when its status has a bit of `mask`
// (the client passes the ready bit 8). Returns the reader's first failure
// (the walk goes on), else 0. File write errors are ignored.
int32_t WriteScanHistory(uint32_t mask);

}  // namespace tavrin
