// The six configuration files and their loaders. Each loader opens its file,
// skips the header line, fills its tables and closes the file on every way out.
// An open failure is returned without being recorded; a content failure is
// recorded with the line's address and returned, and loading stops there.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/errors/error_code.h"
#include "engine/model/tables.h"

namespace tavrin {

// Files the engine opens, by role; bare names relative to the current directory.
struct CnfFileNamesRec {
    const char* Syst;
    const char* Host;
    const char* Node;
    const char* Unit;
    const char* Chan;
    const char* Limi;
    const char* Group[8];
    const char* ScriptIni;
    const char* ScriptRun;
    const char* ScriptOff;
    const char* Dac;
    const char* HistScan;
    const char* HistError;
};
extern const CnfFileNamesRec CnfFileNames;

// Open failures (not recorded).
inline constexpr ErrorCode ErrSystFileOpen = EngineError(ProcInitDCShost, 0x20);         // 0x12001
inline constexpr ErrorCode ErrHostFileOpen = EngineError(ProcInitDCShost, 0x21);         // 0x12101
inline constexpr ErrorCode ErrNodeFileOpen = EngineError(ProcInitDCShost, 0x22);         // 0x12201
inline constexpr ErrorCode ErrUnitFileOpen = EngineError(ProcInitDCShost, 0x23);         // 0x12301
inline constexpr ErrorCode ErrLimitFileOpen = EngineError(ProcInitDCShost, 0x24);        // 0x12401
inline constexpr ErrorCode ErrChanFileOpen = EngineError(ProcInitDCShost, 0x25);         // 0x12501
inline constexpr ErrorCode ErrErrorHistOpen = EngineError(ProcInitDCShost, 0x26);        // 0x12601
inline constexpr ErrorCode ErrScanHistOpen = EngineError(ProcInitDCShost, ActInfoFile);  // 0x11e01

// Content failures (recorded).
inline constexpr ErrorCode ErrHostMax = EngineError(ProcInitDCShost, ActHostMax);  // 0x10801
inline constexpr ErrorCode ErrNodeMax = EngineError(ProcInitDCShost, ActNodeMax);  // 0x10701
inline constexpr ErrorCode ErrPortMax = EngineError(ProcInitDCShost, ActPortMax);  // 0x10601
inline constexpr ErrorCode ErrUnitMax = EngineError(ProcInitDCShost, ActUnitMax);  // 0x10501
inline constexpr ErrorCode ErrChanMax = EngineError(ProcInitDCShost, ActChanMax);  // 0x10401
inline constexpr ErrorCode ErrLimiMax = EngineError(ProcInitDCShost, ActLimiMax);  // 0x10901
// A channel line without its "!" word among the first seven words.
inline constexpr ErrorCode ErrNoChanMark = EngineError(ProcSetGetByName, 0x2b);  // 0xaeb01

// 99 in a file's host word ends a list; in a lower level it skips the line.
inline constexpr int32_t kListEnd = 99;

// One address level read from a file, with its upper bound and its code.
struct LevelCheck {
    int32_t Value;
    int32_t Limit;
    ErrorCode Code;
};
// The code of the first level that is negative or at or above its limit
// (99 passes), or 0.
ErrorCode FirstBadLevel(std::initializer_list<LevelCheck> checks);

// Units per port in the files: 4 on nodes 1 and 2, else 16 (node 0, and a
// node 99 line, which is skipped anyway).
inline int32_t UnitLimitOf(int32_t node) {
    return node == 1 || node == 2 ? kSerialUnitsPerPort : kUnitsPerPort;
}

// "Cnf_Syst.txt" into SystMax and the history limits HistScanMax
// (engine/model/scan_history.h) and HistErrorMax (engine/errors/error_history.h).
int ReadSystFile();
// "Cnf_Host.txt" into HostTab; a Simulate above 0 also sets FlagSimulate.
int ReadHostFile();
// "Cnf_Node.txt" into NodeTab and PortTab.
int ReadNodeFile();
// "Cnf_Unit.txt" into UnitTab; bit i of *configured (when given) is set for
// every unit record i a line filled, so that a simulating host can size the
// simulator's records like them.
int ReadUnitFile(uint64_t* configured = nullptr);
// "Cnf_Limi.txt" into limit sets 1-16 ("None" leaves a set as it is). Also used
// by the stand-alone conversion export.
int ReadLimitFile();
// "Cnf_Chan.txt" into the channel fields of UnitTab, and event channels into
// EventWatchTable (which must have been reset).
int ReadChanFile();

}  // namespace tavrin
