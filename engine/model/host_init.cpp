/*
 * Puts the node, unit, group, event-watch and scan-done tables back to their reset values ahead of
 * a reload of the configuration files. Units get their default widths, full scale and calibration
 * factors rather than zeros, and empty entries carry host 99.
 */
#include "engine/model/host_init.h"

#include <cstring>

#include "engine/model/tables.h"

namespace tavrin {

namespace {

void ResetUnit(UnitRec& unit) {
    std::memset(&unit, 0, sizeof unit);
    unit.ChanBytes = 1;
    unit.FragBytes = 8;
    unit.FullScale = 5000;
    for (int f = 0; f < kFragCount; ++f) {
        for (int p = 0; p < kFragPositions; ++p) {
            unit.CalD[f][p] = 1.0f;
            unit.CalF[f][p] = 1.0f;
            unit.CalH[f][p] = 999999.9f;
        }
    }
}

void ResetNode(NodeRec& node) {
    // The baud rates are saved across the memset so that a reset keeps each port's setting.
    int32_t baud[2] = {node.PortBaud[0], node.PortBaud[1]};
    std::memset(&node, 0, sizeof node);
    node.PortBaud[0] = baud[0];
    node.PortBaud[1] = baud[1];
}

}  // namespace

void ResetSystemModel() {
    for (NodeRec& node : NodeTab) ResetNode(node);
    for (UnitRec& unit : UnitTab) ResetUnit(unit);
    for (auto& group : GroupTable) {
        // Host 99 marks an empty member, which GetGroupMember reads as -9999.9 with status 153.
        for (GroupMember& m : group) m = GroupMember{99, 0, 0, 0, 0};
    }
    std::memset(EventWatchTable, 0, sizeof EventWatchTable);
    for (WatchEntry& e : EventWatchTable) e.Hs = e.Nd = e.Pr = e.Un = e.Ch = 99;
    std::memset(ScanDoneMask, 0xFF, sizeof ScanDoneMask);
    ScanCounter = 0;
}

}  // namespace tavrin
