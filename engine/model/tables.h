// The engine's model of the controlled equipment: plain static tables, one
// instance per process, zero at load. Every operation and driver reads and
// writes them directly, by the indexes that engine/model/address.h computes.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tavrin {

// Capacities.
inline constexpr int kNodeCount = 3;
inline constexpr int kPortCount = 6;  // two per node; index 2 x node + port
inline constexpr int kUnitCount = 36;
inline constexpr int kChanCount = 66;  // channels 0-65 per unit
inline constexpr int kFragCount = 18;  // fragments per unit
inline constexpr int kFragPositions = 8;
inline constexpr int kLimitSets = 17;  // set 0 (never loaded) and sets 1-16
inline constexpr int kLimitValues = 6;
inline constexpr int kWatchCount = 32;
inline constexpr int kGroupCount = 4;
inline constexpr int kGroupMembers = 16;
inline constexpr int kStringBytes = 68;        // at most 67 characters and the zero
inline constexpr int kTimeTextBytes = 24;
inline constexpr int kMessBytes = 12672;

// State bits 2-3 of every node, port, unit and channel state word.
inline constexpr uint32_t kStateMask = 0x0C;
inline constexpr uint32_t kStateOff = 0;
inline constexpr uint32_t kStateConfigured = 4;
inline constexpr uint32_t kStateReady = 8;
inline constexpr uint32_t kStateEvent = 12;  // ready with a new event value (channels)
inline constexpr uint32_t kReadyBit = 0x08;

// Channel status word fields.
inline constexpr uint32_t kClassMask = 0x03;
inline constexpr uint32_t kClassFault = 0x03;
inline constexpr uint32_t kWriteModeMask = 0x30;
inline constexpr uint32_t kReadModeMask = 0xC0;
inline constexpr uint32_t kReadPeriodic = 0x40;
inline constexpr uint32_t kReadEvent = 0x80;
inline constexpr uint32_t kGroupBitsMask = 0xF00;
inline constexpr uint32_t kDeviceStatusMask = 0xFFFF0000;

inline constexpr uint32_t StateOf(uint32_t word) {
    return word & kStateMask;
}
inline constexpr bool IsReady(uint32_t word) {
    return (word & kReadyBit) != 0;
}

struct UnitRec {
    char Manf[18];
    char Prod[18];
    uint32_t Iden;
    uint32_t Usts;
    int32_t Period;
    uint8_t ChanBytes;
    uint8_t FragBytes;
    uint8_t FragLen;
    uint32_t Csts[kFragCount][kFragPositions];
    uint8_t Fragm[kFragCount][kFragPositions];
    int32_t FullScale;
    float CalC[kFragCount][kFragPositions];
    float CalD[kFragCount][kFragPositions];
    float CalE[kFragCount][kFragPositions];
    float CalF[kFragCount][kFragPositions];
    float CalG[kFragCount][kFragPositions];
    float CalH[kFragCount][kFragPositions];
    uint8_t Formula[kFragCount][kFragPositions];
    uint8_t LimitNo[kFragCount][kFragPositions];
    uint8_t RefChan[kFragCount][kFragPositions];
};

struct NodeRec {
    char Manf[18];
    char Prod[18];
    uint32_t Nsts;
    uint32_t Psts[2];
    int32_t PortBaud[2];
};

struct PortRec {
    char Name[32];
    uint32_t Handle;
    int32_t Open;
};

struct HostRec {
    int32_t WriteTimeout;
    int32_t ReadTimeout;
    int32_t SimDelay;
    int32_t TimeoutSec;
    int32_t HostParam;
    int32_t Simulate;
};

struct SystMaxRec {
    int32_t HostMAX;
    int32_t NodeMAX;
    int32_t PortMAX;
    int32_t UnitMAX;
    int32_t ChanMAX;
    int32_t LimiMAX;
    int32_t PcNodeMAX;
    int32_t PcPortMAX;
};

// Limit values by index inside one set.
enum LimitIndex : int {
    LimSpare = 0,
    LimLowAlarm = 1,
    LimLowWarning = 2,
    LimNominal = 3,
    LimHighWarning = 4,
    LimHighAlarm = 5,
};

struct WatchEntry {
    uint8_t Hs, Nd, Pr, Un, Ch;
    uint32_t Mode;  // 128 = watched; the event scan stores the last event's status here
    uint32_t Data;  // value of the last event
};

struct GroupMember {
    uint8_t Hs, Nd, Pr, Un, Ch;
};

struct ScanDoneRec {
    uint32_t UnitMask;         // bit u: unit u done in this scan cycle
    uint32_t ChanMask[16][3];  // unit u, word c / 32, bit c mod 32: channel c done
};

// A five-part address held in 32-bit words (current request, last event).
struct AddrWords {
    int32_t Hs, Nd, Pr, Un, Ch;
};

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

extern HostRec HostTab;
extern NodeRec NodeTab[kNodeCount];
extern PortRec PortTab[kPortCount];
extern UnitRec UnitTab[kUnitCount];
extern UnitRec SimUnitTab[kUnitCount];
extern SystMaxRec SystMax;
extern int32_t HistScanMax;
extern int32_t HistErrorMax;
extern std::FILE* HistScanFile;
extern std::FILE* HistErrorFile;
extern int32_t HistErrorLines;  // error history records since the last wrap; never reset
extern float LimitTable[kLimitSets][kLimitValues];
extern int32_t LimitFileLoaded;  // 1 once the conversion export has read the limit file
extern WatchEntry EventWatchTable[kWatchCount];
extern int32_t EventWatchCursor;
extern bool EventCursorReset;  // true until the first WaitDCSevent call of the process
extern uint32_t EventCount;    // event values delivered since load; never reset
extern GroupMember GroupTable[kGroupCount][kGroupMembers];
extern ScanDoneRec ScanDoneMask[2];
extern char SendString[kStringBytes];
extern char TakeString[kStringBytes];

// Words that carry values from the request path to the simulator and host replies.
extern uint32_t StatusKeep;  // 16 at load
extern uint32_t DataValue;
extern int32_t DesiredSystState;
extern uint32_t ScanCounter;
// The simulator's loop-back: the 16-bit value last written to the Write address.
extern uint32_t LoopBackValue;

// Out words of the status and data reads: the executor's reply words, the
// channel start-up's readings.
extern uint32_t StatusWord;  // 64 at load; also SendDCSstate's read of the old word
extern uint32_t RawValue;

// Words of the current request.
extern AddrWords CurrAddress;
extern float CurrValue;
extern uint32_t CurrStatus;
extern int32_t LimitCheckFlag;

// Event and time words.
extern AddrWords EventAddr;
extern uint32_t EventData;
extern uint32_t EventStat;  // 128 at load
extern char ScanTimeText[kTimeTextBytes];
extern char EventTimeText[kTimeTextBytes];

// The "Write" and "Read" channels of the first group file (the simulator's
// loop-back pair); 99 in every part until a group file names them.
extern AddrWords WriteAddr;
extern AddrWords ReadAddr;

extern uint32_t SystStatus;
extern uint32_t SystemFlags;

// Mailbox words handed out by the copy exports; only ResetCopyBuffers writes them.
extern int32_t MailboxInts[4];
extern float MailboxFloats[4];

// The client's copies of system values, refreshed from host replies.
extern int32_t HostTimeout;      // 5 at load: request time-out in seconds; the wait lasts half
extern int32_t ClientHostParam;  // 1 at load
extern int32_t FirstCallFlag;    // 0 before the first SetGetByAddress_D call, 1 after its
                                 // set-up, 2 once a request has been taken

// The server cycle: counters that report finished work (1 at load; they hand
// out their value and skip 0 when they wrap), and the channel scan.
extern uint32_t ReqDoneCount;
extern uint32_t EventDoneCount;
extern uint32_t ScanDoneCount;
extern uint32_t ScriptDoneCount;
extern uint32_t ScanDoneFlag;    // 1 at load: no scan cycle under way
extern AddrWords ScanCursor;     // where the scan stands
extern int32_t ScanStartFlag;    // 1 at load: the next scan call starts a cycle
extern int32_t ScanResetFlag;    // 1 at load: that start resets ScanCursor
extern int32_t PortWrapCount;    // full passes of the port search since the last SYNC
extern int64_t CycleStartTime;   // monotonic milliseconds of the current cycle's start
extern int32_t EventScanCursor;  // next EventWatchTable entry of the event scan
extern int32_t EventScanFirst;   // 1 at load: the first event scan resets the cursor

// The control script being run (one at a time).
extern std::FILE* ScriptFile;
extern int32_t ScriptReopen;     // 1 at load: open the script from its path on the next call
extern int32_t ScriptLineCount;  // lines read since the script was opened
extern int32_t ScriptWaitMs;     // milliseconds of the running wait, 0 = none
extern int64_t ScriptWaitStart;  // monotonic milliseconds when the wait began

// The request and response message buffers (layout in engine/requests/message.h).
extern uint8_t RequMess[kMessBytes];
extern uint8_t RespMess[kMessBytes];
extern int32_t RequestCounter;  // n of the next request id 2n - 1; 1 at load
extern int32_t MessCursor;      // write position of the message writers; 26 at load

// Scan history bookkeeping and the class counts of its last pass.
extern int32_t ScansSinceRewind;
extern uint32_t LastScanCount;  // ScanCounter at the last record
extern int32_t ChanCountOk;
extern int32_t ChanCountWarn;
extern int32_t ChanCountAlarm;
extern int32_t ChanCountFault;

// The six values of limit set `set`. A number outside 1-16 reads the all-zero
// set 0, so a channel with a bad set number classes as alarm, never past the table.
inline const float* LimitSetOf(int32_t set) {
    return LimitTable[set >= 1 && set < kLimitSets ? set : 0];
}

// SystemFlags bits.
// Console warnings show only while both bits are set (the set-up sets 0x0010
// when its first argument is zero and 0x0001 when its fifth is not).
inline constexpr uint32_t FlagConsoleWarn = 0x0001;
inline constexpr uint32_t FlagConsoleShow = 0x0010;
inline constexpr uint32_t FlagSimulate = 0x0040;
inline constexpr uint32_t FlagAlways80 = 0x0080;
inline constexpr uint32_t FlagTrunvalexStart = 0x0100;
inline constexpr uint32_t FlagVorqStart = 0x0400;
inline constexpr uint32_t FlagCrateStart = 0x1000;
inline constexpr uint32_t FlagNamingTree = 0x8000;
inline constexpr uint32_t FlagAlways10000 = 0x10000;

// The one-time set-up: clears the system level, the desired state and both
// message buffers, and sets the option word.
void InitSystemTables(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
void InitSystemFlags(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4);

// Runs InitSystemTables(0, 1, 0, 1, 1) once per process; every export calls it first.
void EnsureSystemSetUp();
bool SystemSetUpDone();

}  // namespace tavrin
