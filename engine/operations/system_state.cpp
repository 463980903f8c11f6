#include "engine/operations/system_state.h"

#include "drivers/backend.h"
#include "drivers/nican/nican_layer.h"
#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/address.h"
#include "engine/model/group_file.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/operations/chan_access.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/host_ops.h"
#include "engine/operations/node_unit_ops.h"
#include "engine/operations/string_event_ops.h"
#include "platform/clock/clock.h"

namespace tavrin {

namespace {

constexpr uint32_t kKeptStatusBits = 0xFF00;

uint32_t Level() {
    return StateOf(SystStatus);
}
void SetLevel(uint32_t level) {
    SystStatus = (SystStatus & kKeptStatusBits) | level;
}

// The unit record of (0, n, p, u); the mapping accepts every address used here.
UnitRec& UnitAt(int32_t n, int32_t p, int32_t u) {
    int32_t node = -1, unit = -1;
    GetUnitIndex(0, n, p, u, &node, &unit);
    return UnitTab[unit];
}

// The records of the node and unit passes: every port (n, p), and the unit
// records of a port's units with the unit level they are addressed with (on
// nodes 1 and 2 the port's one unit, addressed with the port number).
bool PortToOpen(int32_t n, int32_t p) {
    return StateOf(NodeTab[n].Nsts) != kStateOff && StateOf(NodeTab[n].Psts[p]) == kStateConfigured;
}
int32_t UnitsOnPort(int32_t n) {
    return n == 0 ? kUnitsPerPort : 1;
}
int32_t UnitLevel(int32_t n, int32_t p, int32_t k) {
    return n == 0 ? k : p;
}
bool UnitToStart(int32_t n, int32_t p, int32_t k) {
    return StateOf(NodeTab[n].Psts[p]) == kStateReady &&
           StateOf(UnitAt(n, p, UnitLevel(n, p, k)).Usts) == kStateConfigured;
}

// InitDCSnode of every configured port of a node on the system; the first
// failure ends the walk.
int OpenConfiguredPorts() {
    int r = 0;
    for (int32_t n = 0; n < kNodeCount && r == 0; ++n) {
        for (int32_t p = 0; p < 2 && r == 0; ++p) {
            if (PortToOpen(n, p)) r = InitDCSnode(0, n, p);
        }
    }
    return r;
}

// Whether a port or unit that the passes open is closed.
bool SomethingToOpen() {
    for (int32_t n = 0; n < kNodeCount; ++n) {
        for (int32_t p = 0; p < 2; ++p) {
            if (PortToOpen(n, p)) return true;
            for (int32_t k = 0; k < UnitsOnPort(n); ++k) {
                if (UnitToStart(n, p, k)) return true;
            }
        }
    }
    return false;
}

// Desired 8 or 12 at level 4 or 8: what a ClosNode, an InitHost or a failed
// start closed since is opened again, ports first, without reloading the
// files. At level 8 with nothing closed nothing is done; a port that does not
// open ends the pass as a unit that does not start.
int ReopenSyst() {
    if (Level() == kStateReady && !SomethingToOpen()) return 0;
    if (int r = OpenConfiguredPorts()) {
        SetLevel(kSystUnitsFailed);
        return r;
    }
    return OpenSystUnits();
}

// First readings of the ready channels of one ready unit of node 0. The first
// KAVRA unit of a real host asks once for its events; its channels are then skipped.
int StartUnitChans(int32_t p, int32_t u, bool* vorqEventAsked) {
    const UnitRec& unit = UnitAt(0, p, u);
    const int32_t unitIndex = kUnitsPerPort * p + u;
    int r = 0;
    for (int32_t c = 0; c < kChanCount && r == 0; ++c) {
        ChanPlace slot;
        if (LocateChan(unitIndex, c, &slot) != 0 || !IsReady(CstsOf(slot))) continue;
        const uint32_t mode = CstsOf(slot) & kReadModeMask;
        if (mode == kReadPeriodic) {
            r = TakeDCSdata(0, 0, p, u, c, &RawValue);
            ReadDCSstate(0, 0, p, u, c, &StatusWord);  // its result is not used
        } else if ((mode & kReadEvent) != 0) {
            if (!KeywordIs(unit.Manf, "KAVRA")) {
                r = WaitDCSevent(0, 0, p, u, c, &EventData, &EventStat);
            } else if (HostTab.Simulate > 0) {
                r = TakeDCSdata(0, 0, p, u, c, &RawValue);
                if (r == 0) r = ReadDCSstate(0, 0, p, u, c, &StatusWord);
            } else {
                if (!*vorqEventAsked) {
                    *vorqEventAsked = true;
                    r = WaitDCSevent(0, 0, p, kNotAddressed, kNotAddressed, &EventData, &EventStat);
                }
                break;
            }
        }
    }
    return r;
}

}  // namespace

int SetSystState(int32_t desired, ChansStartRec* start) {
    int r = 0;
    switch (desired & kStateMask) {
        case 0:
            if (Level() != 0) r = CloseSyst();
            break;
        case kStateConfigured:
            if (Level() == 0) r = OpenSystNodes();
            // At a higher level only the label changes: nothing is closed.
            if (Level() > kStateConfigured && r == 0) SetLevel(kSystNodesOpen);
            break;
        default:  // 8 and 12
            if (Level() == 0) {
                r = OpenSystNodes();
                if (Level() == kStateConfigured && r == 0) r = OpenSystUnits();
            } else if (Level() == kStateConfigured || Level() == kStateReady) {
                r = ReopenSyst();
            }
            if ((desired & kStateMask) == kStateEvent && Level() == kStateReady && r == 0 &&
                (desired & kReadModeMask) == kReadPeriodic) {
                r = StartSystChans(start);
            }
            break;
    }
    return r;
}

int OpenSystNodes() {
    int r = InitDCShost(0);
    if (r == 0) r = OpenConfiguredPorts();
    SetLevel(r != 0 ? kSystFailed : kSystNodesOpen);
    return r;
}

int OpenSystUnits() {
    int r = 0;
    for (int32_t n = 0; n < kNodeCount && r == 0; ++n) {
        for (int32_t p = 0; p < 2 && r == 0; ++p) {
            for (int32_t k = 0; k < UnitsOnPort(n) && r == 0; ++k) {
                if (UnitToStart(n, p, k)) r = InitDCSunit(0, n, p, UnitLevel(n, p, k));
            }
        }
    }
    SetLevel(r != 0 ? kSystUnitsFailed : kSystUnitsOpen);
    return r;
}

int StartSystChans(ChansStartRec* start) {
    int r = 0;
    for (int32_t g = 0; g < kGroupCount; ++g) {
        int e = ReadGroupFile(g);
        if (r == 0) r = e;
    }
    if (r != 0) return r;

    bool vorqEventAsked = false;
    for (int32_t p = 0; p < 2 && r == 0; ++p) {
        const bool portReady = IsReady(NodeTab[0].Psts[p]);
        if ((SystemFlags & FlagVorqStart) != 0 && portReady && HostTab.Simulate == 0) {
            r = SendSyncFrame(p);
        }
        if (!portReady) continue;
        for (int32_t u = 0; u < kUnitsPerPort && r == 0; ++u) {
            const uint32_t usts = UnitAt(0, p, u).Usts;
            if (!IsReady(usts) || (usts & kReadModeMask) == 0) continue;
            r = StartUnitChans(p, u, &vorqEventAsked);
        }
    }
    ++ScanCounter;
    if (r != 0) {
        SetLevel(kSystChansFailed);
        return r;
    }
    SetLevel(kSystChansStarted);
    const platform::TimeOfDay now = platform::LocalTime();
    FormatTimeText(ScanTimeText, now.Day, now.Hour, now.Minute, now.Second);
    if (start != nullptr) *start = ChansStartRec{true, now};
    return 0;
}

int CloseSyst() {
    int r = 0;
    // Node 0: its ready units, the node, then the host.
    const NodeRec& node0 = NodeTab[0];
    for (int32_t p = 0; p < 2 && r == 0; ++p) {
        for (int32_t u = 0; u < kUnitsPerPort && r == 0; ++u) {
            if (StateOf(node0.Psts[p]) == kStateReady &&
                StateOf(UnitAt(0, p, u).Usts) == kStateReady) {
                r = CloseDCSunit(0, 0, p, u);
            }
        }
    }
    if (r == 0 && StateOf(node0.Nsts) == kStateReady) r = CloseDCSnode(0, 0);
    if (r == 0) r = CloseDCShost(0);
    // Nodes 1 and 2 after the host, as the system always did.
    for (int32_t n = 1; n < kNodeCount && r == 0; ++n) {
        const NodeRec& node = NodeTab[n];
        for (int32_t p = 0; p < 2 && r == 0; ++p) {
            for (int32_t u = 0; u < 2 && r == 0; ++u) {
                if (StateOf(node.Psts[p]) == kStateReady &&
                    StateOf(UnitAt(n, p, u).Usts) == kStateReady) {
                    r = CloseDCSunit(0, n, p, u);
                }
            }
        }
        if (r == 0 && StateOf(node.Nsts) == kStateReady) r = CloseDCSnode(0, n);
    }
    SetLevel(ErrorRecord.ErrorCount != 0 ? kSystFailed : kSystClosed);
    return r;
}

int CloseSystForced() {
    for (int32_t p = 0; p < 2; ++p) {
        for (int32_t u = 0; u < kUnitsPerPort; ++u) CloseDCSunit(0, 0, p, u);
    }
    CloseDCSnode(0, 0);
    CloseDCShost(0);
    for (int32_t n = 1; n < kNodeCount; ++n) {
        for (int32_t p = 0; p < 2; ++p) {
            for (int32_t u = 0; u < 2; ++u) CloseDCSunit(0, n, p, u);
        }
        CloseDCSnode(0, n);
    }
    return 0;
}

}  // namespace tavrin
