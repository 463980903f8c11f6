// The host operations: the host initialisation, which resets the system model
// and loads it from the six configuration files and opens the history files
// the system file asks for, and the host close.
#pragma once

#include <cstdint>

namespace tavrin {

// Loads host `host` (only host 0 exists; any other fails with 0x10801 before
// anything changes). Every port still open is closed first, through its family
// (ReleaseOpenPorts). 0, or the code of the first failure; what the steps
// before it loaded stays in the tables.
int InitDCShost(int32_t host);

// Closes the history files and every ready node of host 0.
int CloseDCShost(int32_t h);

}  // namespace tavrin
