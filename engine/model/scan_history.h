// The scan history: after a ReadAll, the ready channels of the dump are
// counted by limit class (ChanCountOk ...) and, while HistScanMax > 0 and
// HistScanFile is open, written as one text record to "Hst_Scan.dat". The file
// is a ring that follows ScanCounter: once more than HistScanMax scans have
// passed since the last rewind it is rewound and overwritten from the start,
// never shortened.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/model/snapshot_reader.h"

namespace tavrin {

// The open history file (or null) and the system file's limit.
extern std::FILE* HistScanFile;
extern int32_t HistScanMax;
// The ring: scans since the last rewind, and ScanCounter at the last record.
extern int32_t ScansSinceRewind;
extern uint32_t LastScanCount;
// The class counts of the last record's ready channels.
extern int32_t ChanCountOk;
extern int32_t ChanCountWarn;
extern int32_t ChanCountAlarm;
extern int32_t ChanCountFault;

// The time of day a dump was taken, as its reply carries it.
struct DumpTime {
    int Hour, Minute, Second;
};

// Records the dump; a channel counts when its status has a bit of `mask`
// (the client passes the ready bit 8). Returns the reader's first failure
// (the walk goes on), else 0. File write errors are ignored.
int32_t WriteScanHistory(DumpBytes dump, DumpTime taken, uint32_t mask);

// Closes the file and puts the limit, the ring and the counts back to 0.
void ResetScanHistory();

}  // namespace tavrin
