// The host initialisation: resets the system model and loads it from the six
// configuration files, and opens the history files the system file asks for.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tavrin {

// Loads host `host` (only host 0 exists; any other fails with 0x10801 before
// anything changes). 0, or the code of the first failure; what the steps
// before it loaded stays in the tables.
int InitDCShost(int32_t host);

// Puts the node and unit records (PortBaud excepted), GroupTable,
// EventWatchTable and ScanDoneMask back to their reset values and ScanCounter
// to 0. HostTab, SystMax, LimitTable, PortTab and SimUnitTab are not touched.
void ResetSystemModel();

// Closes a history file if it is open and forgets it (HistScanFile, HistErrorFile).
void CloseHistoryFile(std::FILE*& file);

}  // namespace tavrin
