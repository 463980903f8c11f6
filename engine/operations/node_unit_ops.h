// The node and unit operations: they bring ports and units onto the system
// (state 4 configured -> 8 ready) through their family's back end, and take them
// off again (back to 4). A state of 0 (off the system) comes only from the
// configuration and is never changed here. Each returns 0 or an ErrorCode,
// recorded before it is returned (CloseDCSunit passes a failed back end of a
// unit on the system on unrecorded).
#pragma once

#include <cstdint>

namespace tavrin {

// Opens port p of node n; node and port become ready.
int InitDCSnode(int32_t h, int32_t n, int32_t p);
// Starts unit u; the unit and its configured channels become ready and take the
// bits of the groups that list them.
int InitDCSunit(int32_t h, int32_t n, int32_t p, int32_t u);
// Stops unit u; it and its channels go back to configured.
int CloseDCSunit(int32_t h, int32_t n, int32_t p, int32_t u);
// Closes every ready unit of the node's ready ports, then the node's back end;
// node and ports go back to configured. (The host close: engine/operations/host_ops.h.)
int CloseDCSnode(int32_t h, int32_t n);

}  // namespace tavrin
