#include "engine/operations/host_ops.h"

#include "drivers/sim/sim.h"
#include "engine/errors/error_history.h"
#include "engine/model/address.h"
#include "engine/model/config_files.h"
#include "engine/model/host_init.h"
#include "engine/model/scan_history.h"
#include "engine/model/tables.h"
#include "engine/operations/chan_access.h"
#include "engine/operations/dispatch.h"
#include "engine/operations/node_unit_ops.h"

namespace tavrin {

int InitDCShost(int32_t host) {
    if (host != 0) return static_cast<int>(ErrHostMax);
    // A port left open (by a start that failed half-way, or a system never
    // closed) would be forgotten by the node file, which clears its Open flag,
    // and would keep the next start from opening it.
    ReleaseOpenPorts();
    ResetSystemModel();
    if (int r = ReadSystFile()) return r;
    if (int r = OpenHistoryFile(HistErrorFile, HistErrorMax > 0, CnfFileNames.HistError,
                                ErrErrorHistOpen)) {
        return r;
    }
    if (int r = ReadHostFile()) return r;
    if (int r = ReadNodeFile()) return r;
    uint64_t units = 0;
    int r = ReadUnitFile(&units);
    // Also the units a failing file configured before its bad line.
    if (HostTab.Simulate > 0) SimTakeUnitSizes(units);
    if (r != 0) return r;
    if (int r = ReadLimitFile()) return r;
    if (int r = ReadChanFile()) return r;
    return OpenHistoryFile(HistScanFile, HistScanMax >= 1, CnfFileNames.HistScan, ErrScanHistOpen);
}

int CloseDCShost(int32_t h) {
    // A closed history file is forgotten, so a second close does not close it again.
    if (HistErrorMax > 0) CloseHistoryFile(HistErrorFile);
    if (HistScanMax > 0) CloseHistoryFile(HistScanFile);
    if (h != 0) return 0;
    for (int32_t n = 0; n < kNodeCount; ++n) {
        if (StateOf(NodeTab[n].Nsts) <= kStateConfigured) continue;  // neither ready nor in event
        if (int r = CloseDCSnode(h, n)) {
            const AddrWords at{h, n, kLevelNone, kLevelNone, kLevelNone};
            return RecordAt(static_cast<ErrorCode>(r), at);
        }
    }
    return 0;
}

}  // namespace tavrin
