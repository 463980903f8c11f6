#include "engine/model/host_init.h"

#include <cstring>

#include "engine/model/config_files.h"
#include "engine/model/tables.h"
#include "platform/files/regular_file.h"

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
    int32_t baud[2] = {node.PortBaud[0], node.PortBaud[1]};
    std::memset(&node, 0, sizeof node);
    node.PortBaud[0] = baud[0];
    node.PortBaud[1] = baud[1];
}

// Creates a history file anew (read and write, emptied), closing the one that
// an earlier initialisation left open. A link in its place is refused, so the
// emptying can never reach a file elsewhere.
int OpenHistoryFile(std::FILE*& file, bool wanted, const char* name, ErrorCode openCode) {
    CloseHistoryFile(file);
    if (!wanted) return 0;
    file = OpenRegularFile(name, "w+", LinkRule::Refuse);
    return file == nullptr ? static_cast<int>(openCode) : 0;
}

}  // namespace

void CloseHistoryFile(std::FILE*& file) {
    if (file == nullptr) return;
    std::fclose(file);
    file = nullptr;
}

void ResetSystemModel() {
    for (NodeRec& node : NodeTab) ResetNode(node);
    for (UnitRec& unit : UnitTab) ResetUnit(unit);
    for (auto& group : GroupTable) {
        for (GroupMember& m : group) m = GroupMember{99, 0, 0, 0, 0};
    }
    std::memset(EventWatchTable, 0, sizeof EventWatchTable);
    for (WatchEntry& e : EventWatchTable) e.Hs = e.Nd = e.Pr = e.Un = e.Ch = 99;
    std::memset(ScanDoneMask, 0xFF, sizeof ScanDoneMask);
    ScanCounter = 0;
}

int InitDCShost(int32_t host) {
    if (host != 0) return static_cast<int>(ErrHostMax);
    ResetSystemModel();
    if (int r = ReadSystFile()) return r;
    if (int r = OpenHistoryFile(HistErrorFile, HistErrorMax > 0, CnfFileNames.HistError,
                                ErrErrorHistOpen)) {
        return r;
    }
    if (int r = ReadHostFile()) return r;
    if (int r = ReadNodeFile()) return r;
    if (int r = ReadUnitFile()) return r;
    if (int r = ReadLimitFile()) return r;
    if (int r = ReadChanFile()) return r;
    return OpenHistoryFile(HistScanFile, HistScanMax >= 1, CnfFileNames.HistScan, ErrScanHistOpen);
}

}  // namespace tavrin
