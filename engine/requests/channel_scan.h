// The channel scan of node 0's two CAN ports: a cycle starts with SYNC frames
// on the ready ports and marks every ready periodic channel as not measured;
// each later call reads one marked channel through TakeDCSdata, channel-major
// (channel c of every ready periodic unit, then c + 1, up to channel 63); a
// cycle longer than 5 s repeats the SYNC every second pass of the port search
// on each ready port whose units are not all done; a port whose SYNC fails is
// out of the cycle (no more frames, no reads, its channels not measured), and
// a port that is not ready gets no reads while it is not; the cycle ends when
// every unit of both ports is done or no longer scanned (its channels not
// measured) or its port is out or not ready, with a scan-end notice in
// RespMess. Also the event scan, one watch-list entry per call.
#pragma once

#include <cstdint>

#include "engine/errors/error_record.h"

namespace tavrin {

// Where the scan stands, and its cycle (ScanDoneMask, the channels read, is
// part of the system status in engine/model/tables.h).
extern AddrWords ScanCursor;
extern int32_t ScanStartFlag;    // 1 at load: the next scan call starts a cycle
extern int32_t ScanResetFlag;    // 1 at load: that start resets ScanCursor
extern int32_t PortWrapCount;    // full passes of the port search since the last SYNC
extern int64_t CycleStartTime;   // monotonic milliseconds of the current cycle's start
extern int32_t EventScanCursor;  // next EventWatchTable entry of the event scan
extern int32_t EventScanFirst;   // 1 at load: the first event scan resets the cursor

// The scan's words back to their load values.
void ResetChannelScan();

// One call of the scan. Sets *scanDoneFlag to 1 when the cycle has ended.
// Returns 0 or an ErrorCode (recorded at CurrAddress, the scan position,
// except a failed SYNC frame, which is returned as it is, once for its port
// in a cycle).
int32_t ScanChannels(uint32_t* scanDoneFlag);

// Whether the last ScanChannels call was a step that only waited: the CAN
// layer wrote no frame during it (NIcanWritesMade did not move), the cycle did
// not end, it repeated what the step before did (a read that marked no channel
// done, such as one that delivered a channel marked already, or a walk over
// channels that a whole pass without change showed to need nothing), and the
// SYNC repeat's pass count cannot move the scan on (no SYNC can come, or the
// next one waits only for its 5 seconds). Such steps repeat until time passes
// or a frame comes, so a caller that waits may give the CPU away after them.
bool ScanStepOnlyWaited();

// Checks one entry of the event watch list; *eventFound is 1 when the entry's
// channel held a new event, which then stands in RespMess as an event message
// with a scan dump.
int32_t ScanEvents(uint32_t* eventFound);

}  // namespace tavrin
