/*
 * Defines the model tables and status words as zero-initialised globals, builds the option word of
 * the set-up, and zeroes everything again on request.
 */
#include "engine/model/tables.h"

#include <cstring>

namespace tavrin {

HostRec HostTab;
NodeRec NodeTab[kNodeCount];
PortRec PortTab[kPortCount];
UnitRec UnitTab[kUnitCount];
SystMaxRec SystMax;
float LimitTable[kLimitSets][kLimitValues];
WatchEntry EventWatchTable[kWatchCount];
GroupMember GroupTable[kGroupCount][kGroupMembers];

uint32_t SystStatus;
int32_t DesiredSystState;
uint32_t ScanCounter;
ScanDoneRec ScanDoneMask[2];
uint32_t SystemFlags;

void InitSystemFlags(int32_t a0, int32_t /*a1*/, int32_t /*a2*/, int32_t /*a3*/, int32_t a4) {
    // For example, a0 = 0 and a4 = 1 give 0x10|0x10000|0x1000|0x400|0x100|0x80|0x1 = 0x11591;
    // FlagSimulate and FlagNamingTree are never set here.
    SystemFlags = (a0 == 0 ? FlagConsoleShow : 0) | FlagAlways10000 | FlagCrateStart |
                  FlagVorqStart | FlagTrunvalexStart | FlagAlways80 |
                  (a4 != 0 ? FlagConsoleWarn : 0);
}

void ResetSystemTables() {
    HostTab = HostRec{};
    // Unlike ResetSystemModel, this also zeroes PortBaud, the unit defaults and the calibration
    // factors.
    std::memset(NodeTab, 0, sizeof NodeTab);
    std::memset(PortTab, 0, sizeof PortTab);
    std::memset(UnitTab, 0, sizeof UnitTab);
    SystMax = SystMaxRec{};
    std::memset(LimitTable, 0, sizeof LimitTable);
    std::memset(EventWatchTable, 0, sizeof EventWatchTable);
    std::memset(GroupTable, 0, sizeof GroupTable);
    SystStatus = 0;
    DesiredSystState = 0;
    ScanCounter = 0;
    // Zeroed here, whereas ResetSystemModel sets every bit of these masks.
    std::memset(ScanDoneMask, 0, sizeof ScanDoneMask);
    SystemFlags = 0;
}

}  // namespace tavrin
