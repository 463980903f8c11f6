// The legacy CAN port layer: interfaces by fixed name "CAN0" to "CAN3" (handles
// in GlobalObj), at most one CAN object per CANopen node id (handles in
// OldObjTab), and any frame on an interface. No operation of the system calls
// it. Results are driver status indexes; a port outside 0-3, a node outside
// 0-127 or a length outside -8..8 gives 37 without a driver call.
#pragma once

#include <cstdint>

namespace tavrin {

inline constexpr int kOldObjCount = 128;  // one legacy CAN object per node id 0-127

// The legacy CAN object of each node id.
extern uint32_t OldObjTab[kOldObjCount];

// Every legacy object handle back to 0 (the state at load).
void ResetLegacyPort();

// Bit rate in bit/s of a rate in kbit/s: 50, 100, 125, 250, 500, 1000; else 0.
uint32_t LegacyBitRate(int32_t kbits);

int OpenNIcanPort(int32_t port, int32_t kbits);
// Opens "CANp::STD<code | node>" (port 0-3, any other port names CAN0) into
// OldObjTab[node]: a sending object of 8 bytes when `direction` is not 0, an
// object without attributes otherwise.
int OpenNIcanStdObj(int32_t port, int32_t code, int32_t node, int32_t direction);
// Closes OldObjTab[node]; the driver's status is not looked at, the slot keeps its value.
int CloseNIcanStdObj(int32_t node);
int CloseNIcanGlobalObj(int32_t port);
// Identifier (code & 0x780) | (node & 0x7F); length 0 or less: a remote frame
// of the negated length; 1-8: a data frame with bytes from d1 (0-3) and d2
// (4-7), least significant first.
int SendAnyFrame(int32_t port, int32_t code, int32_t node, int32_t length, int32_t d1, int32_t d2);

}  // namespace tavrin
