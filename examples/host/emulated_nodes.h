// Emulated CANopen I/O nodes that the host puts on the CAN stand-in's virtual
// bus in place of hardware (option --canopen BUS:NODE). They are test support
// code of the engine's own tree, so only the host built inside that tree has
// them; a host built against the installed package refuses the option.
#pragma once

#include <cstdint>

// Whether this host can emulate nodes.
bool EmulatedNodesAvailable();
// Puts a node with id `node` (1-127) on bus `bus` (0-3, interface "CAN<bus>");
// false when the arguments are out of range or emulation is not built in.
bool AddEmulatedNode(int bus, int node);
int EmulatedNodeCount();
// Gives the nodes their readings from `file` (in the current directory): after
// a header line, lines "node first last value step" give channels first to
// last of that node the readings value + step x (channel - first); channels 64
// and 65 are the two digital input ports (their low byte). A later line
// overrides an earlier one. A missing file leaves every reading 0.
void LoadEmulatedReadings(const char* file);
// One line per node: where it is, its NMT state, the SYNC frames it saw and
// the analogue frames it sent, and the digital outputs it received.
void PrintEmulatedNodes();
