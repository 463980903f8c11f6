// Group files: "Group_m1.txt" to "Group_m4.txt" fill groups 0 to 3 of
// GroupTable; the first one also names the Write, Read and Event channels.
#pragma once

#include <cstdint>

#include "engine/errors/error_code.h"
#include "engine/errors/error_record.h"

namespace tavrin {

// The "Write" and "Read" channels of the first group file (the simulator's
// loop-back pair); 99 in every part until a group file names them. Its "Event"
// line sets EventAddr (engine/errors/event_record.h).
extern AddrWords WriteAddr;
extern AddrWords ReadAddr;

// Both addresses back to 99 in every part.
void ResetGroupAddresses();

// A group number outside 0-3, or a group file that cannot be opened (not recorded).
inline constexpr ErrorCode ErrGroupFile = EngineError(ProcNone, ActDisplayFile);  // 0x1f01

// Loads group g (0-3). 0, 0x1f01, or the recorded code of a line whose
// address is out of range (members stored by earlier lines stay).
int ReadGroupFile(int32_t g);

}  // namespace tavrin
