// The system state transitions of a SystStat request: the whole system moves
// level by level towards a desired state, and the level reached is kept in the
// low byte of SystStatus (bits 8-15 are kept):
//   0 closed, 1 failed or closed with errors, 4 nodes open, 5 unit start failed,
//   8 units open, 72 channels started, 73 channel start failed.
// The level tested is the state bits 2-3 of SystStatus. The first failing
// operation ends a pass and is its result; nothing opened before it is undone.
#pragma once

#include <cstdint>

#include "platform/clock/clock.h"

namespace tavrin {

// Low byte values of SystStatus set here.
inline constexpr uint32_t kSystClosed = 0;
inline constexpr uint32_t kSystFailed = 1;
inline constexpr uint32_t kSystNodesOpen = 4;
inline constexpr uint32_t kSystUnitsFailed = 5;
inline constexpr uint32_t kSystUnitsOpen = 8;
inline constexpr uint32_t kSystChansStarted = 72;
inline constexpr uint32_t kSystChansFailed = 73;

// When the channels were started: the time of day of the start (the time the
// executor puts into its reply), and whether a start happened at all.
struct ChansStartRec {
    bool Started = false;
    platform::TimeOfDay At{};
};

// desired & 12: 0 close, 4 open the nodes, 8 also start the units, 12 as 8 and,
// with desired & 0xC0 = 0x40, also start the channels. 8 and 12 above level 0
// (at 4, and at 8 or 72) first open again, without reloading the files, every
// configured port of a node on the system that is not ready (a ClosNode or an
// InitHost closed it), then start every configured unit on a ready port: the
// level is then 8, or 5 after a failure of either. At level 8 with nothing to
// open nothing is done. The result of the last pass made (0 if none). A
// successful channel start is reported in *start.
int SetSystState(int32_t desired, ChansStartRec* start = nullptr);

// InitDCShost, then every configured port of a configured node.
int OpenSystNodes();
// Every configured unit on a ready port.
int OpenSystUnits();
// Group files, the start-up SYNC frames and the first readings of the ready
// channels; on success the time of the start into ScanTimeText and *start.
int StartSystChans(ChansStartRec* start = nullptr);
// Every ready unit and node, and the host; the level is 1 when any error has
// been recorded since load.
int CloseSyst();
// Closes everything, ignoring every result; SystStatus is left as it is.
int CloseSystForced();

}  // namespace tavrin
