// The scan dump: the value and status of every channel of node 0, with the
// node, port and unit state bytes, written into RespMess from byte 26 as
// nested blocks. Every block starts with a u16 length that counts the whole
// block, so a reader steps over it by adding the length:
//   system  [len][host block][SystStatus low byte]
//   host    [len][node block of node 0][76]
//   node    [len][port 0 block][port 1 block][Nsts low byte]
//   port    [len][unit blocks 0-15][Psts low byte]
//   unit    [len][66 x (value item, status item)][Usts item, at most 4 bytes]
// Value items are float number items (value_code.h) of the physical value,
// or for a ReadAllLim (LimitCheckFlag) and a ready channel of its limit byte;
// status items are the channel's Csts as a signed integer item. The writers
// append at MessCursor; it is 26 again after every dump, successful or not.
// snapshot_reader.h reads the dump back.
#pragma once

#include <cstdint>

#include "engine/errors/error_code.h"
#include "engine/model/snapshot_reader.h"

namespace tavrin {

inline constexpr ErrorCode ErrFillUnitInfo =
    0x8e001;  // a unit reaches the end, or a channel cannot be placed
inline constexpr ErrorCode ErrFillPortInfo = 0x8e101;
inline constexpr ErrorCode ErrFillNodeInfo = 0x8e201;
inline constexpr ErrorCode ErrFillHostInfo = 0x8e301;
inline constexpr ErrorCode ErrFillScanInfo = 0x8e401;

// Writes the dump and the reply fields around it: MessLength = 26 + the
// system block's length, InfoAddr = the low bytes of the maxima (SystMax),
// MessTime = the numbers of ScanTimeText. 0 or the first failure; a failed
// dump leaves the system block's length as it was.
int32_t GetScanInfo();

// Each appends one block at MessCursor; 0 or an error code, the cursor back
// at the block's start on failure. A unit's failure is recorded at
// (host, node, port, unit, 99).
int32_t FillHostInfo(int32_t host);
int32_t FillNodeInfo(int32_t host, int32_t node);
int32_t FillPortInfo(int32_t host, int32_t node, int32_t port);
int32_t FillUnitInfo(int32_t host, int32_t node, int32_t port, int32_t unit);

// The dump RespMess holds, as the snapshot reader and the scan history take it.
DumpBytes ReplyDump();
// The scan-history record (engine/model/scan_history.h) of that dump, with the
// reply's time.
int32_t WriteReplyScanHistory(uint32_t mask);

// The four MessTime bytes of RespMess. Nothing in the system calls it.
void GetScanUptime(uint8_t* day, uint8_t* hour, uint8_t* minute, uint8_t* second);

}  // namespace tavrin
