// The model's part of the host initialisation (InitDCShost,
// engine/operations/host_ops.h): the reset of the system model before the
// configuration files are loaded again.
#pragma once

namespace tavrin {

// Puts the node and unit records (PortBaud excepted), GroupTable,
// EventWatchTable and ScanDoneMask back to their reset values and ScanCounter
// to 0. HostTab, SystMax, LimitTable, PortTab and the simulator's records are
// not touched.
void ResetSystemModel();

}  // namespace tavrin
