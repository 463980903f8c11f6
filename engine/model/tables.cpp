#include "engine/model/tables.h"

#include <cstring>

namespace tavrin {

const CnfFileNamesRec CnfFileNames = {
    "Cnf_Syst.txt",
    "Cnf_Host.txt",
    "Cnf_Node.txt",
    "Cnf_Unit.txt",
    "Cnf_Chan.txt",
    "Cnf_Limi.txt",
    {"Group_m1.txt", "Group_m2.txt", "Group_m3.txt", "Group_m4.txt", "Group_m5.txt", "Group_m6.txt",
     "Group_m7.txt", "Group_m8.txt"},
    "Scri_Ini.txt",
    "Scri_Run.txt",
    "Scri_Off.txt",
    "Conf_dac.txt",
    "Hst_Scan.dat",
    "Hst_Eror.dat",
};

HostRec HostTab;
NodeRec NodeTab[kNodeCount];
PortRec PortTab[kPortCount];
UnitRec UnitTab[kUnitCount];
UnitRec SimUnitTab[kUnitCount];
SystMaxRec SystMax;
int32_t HistScanMax;
int32_t HistErrorMax;
std::FILE* HistScanFile;
std::FILE* HistErrorFile;
int32_t HistErrorLines;
float LimitTable[kLimitSets][kLimitValues];
int32_t LimitFileLoaded;
WatchEntry EventWatchTable[kWatchCount];
int32_t EventWatchCursor;
bool EventCursorReset = true;
uint32_t EventCount;
GroupMember GroupTable[kGroupCount][kGroupMembers];
ScanDoneRec ScanDoneMask[2];
char SendString[kStringBytes];
char TakeString[kStringBytes];

uint32_t StatusKeep = 16;
uint32_t DataValue;
int32_t DesiredSystState;
uint32_t ScanCounter;
uint32_t LoopBackValue;

uint32_t StatusWord = 64;
uint32_t RawValue;

AddrWords CurrAddress;
float CurrValue;
uint32_t CurrStatus;
int32_t LimitCheckFlag;

AddrWords EventAddr;
uint32_t EventData;
uint32_t EventStat = 128;
char ScanTimeText[kTimeTextBytes];
char EventTimeText[kTimeTextBytes];

AddrWords WriteAddr = {99, 99, 99, 99, 99};
AddrWords ReadAddr = {99, 99, 99, 99, 99};

uint32_t SystStatus;
uint32_t SystemFlags;

int32_t MailboxInts[4];
float MailboxFloats[4];

int32_t HostTimeout = 5;
int32_t ClientHostParam = 1;
int32_t FirstCallFlag;

uint32_t ReqDoneCount = 1;
uint32_t EventDoneCount = 1;
uint32_t ScanDoneCount = 1;
uint32_t ScriptDoneCount = 1;
uint32_t ScanDoneFlag = 1;
AddrWords ScanCursor;
int32_t ScanStartFlag = 1;
int32_t ScanResetFlag = 1;
int32_t PortWrapCount;
int64_t CycleStartTime;
int32_t EventScanCursor;
int32_t EventScanFirst = 1;

std::FILE* ScriptFile;
int32_t ScriptReopen = 1;
int32_t ScriptLineCount;
int32_t ScriptWaitMs;
int64_t ScriptWaitStart;

uint8_t RequMess[kMessBytes];
uint8_t RespMess[kMessBytes];
int32_t RequestCounter = 1;
int32_t MessCursor = 26;

int32_t ScansSinceRewind;
uint32_t LastScanCount;
int32_t ChanCountOk;
int32_t ChanCountWarn;
int32_t ChanCountAlarm;
int32_t ChanCountFault;

namespace {
bool setUpDone = false;
}

void InitSystemFlags(int32_t a0, int32_t /*a1*/, int32_t /*a2*/, int32_t /*a3*/, int32_t a4) {
    SystemFlags = (a0 == 0 ? FlagConsoleShow : 0) | FlagAlways10000 | FlagCrateStart |
                  FlagVorqStart | FlagTrunvalexStart | FlagAlways80 |
                  (a4 != 0 ? FlagConsoleWarn : 0);
}

void InitSystemTables(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    SystStatus = 0;
    DesiredSystState = 0;
    std::memset(RequMess, 0, sizeof RequMess);
    std::memset(RespMess, 0, sizeof RespMess);
    InitSystemFlags(a0, a1, a2, a3, a4);
}

void EnsureSystemSetUp() {
    // Reached first by every export, under the engine's lock (engine/api/export_call.h).
    if (setUpDone) return;
    setUpDone = true;
    InitSystemTables(0, 1, 0, 1, 1);
}

bool SystemSetUpDone() {
    return setUpDone;
}

}  // namespace tavrin
