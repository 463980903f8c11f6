// The engine's model of the controlled equipment: plain static tables, one
// instance per process, zero at load. Every operation and driver reads and
// writes them directly, by the indexes that engine/model/address.h computes.
#pragma once

#include <cstdint>

namespace tavrin {

// Capacities.
inline constexpr int kNodeCount = 3;
inline constexpr int kPortCount = 6;  // two per node; index PortIndexOf (address.h)
inline constexpr int kUnitCount = 36;
inline constexpr int kUnitsPerPort = 16;       // node 0: two CAN ports of 16 units
inline constexpr int kSerialUnitsPerPort = 4;  // nodes 1 and 2: the unit numbers a port allows
inline constexpr int kChanCount = 66;          // channels 0-65 per unit
inline constexpr int kFragCount = 18;          // fragments per unit
inline constexpr int kFragPositions = 8;
inline constexpr int kLimitSets = 17;  // set 0 (never loaded) and sets 1-16
inline constexpr int kLimitValues = 6;
inline constexpr int kWatchCount = 32;
inline constexpr int kGroupCount = 4;
inline constexpr int kGroupMembers = 16;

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

extern HostRec HostTab;
extern NodeRec NodeTab[kNodeCount];
extern PortRec PortTab[kPortCount];
extern UnitRec UnitTab[kUnitCount];
extern SystMaxRec SystMax;
extern float LimitTable[kLimitSets][kLimitValues];
extern WatchEntry EventWatchTable[kWatchCount];
extern GroupMember GroupTable[kGroupCount][kGroupMembers];

// The system's status: its level (low byte; the busy values while a device is
// asked), the state the caller last asked for, the count of finished scans and
// the channels the running scan has read (both reset with the model by the
// host initialisation), and the option word.
extern uint32_t SystStatus;
extern int32_t DesiredSystState;
extern uint32_t ScanCounter;
extern ScanDoneRec ScanDoneMask[2];
extern uint32_t SystemFlags;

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

// The option word of the one-time set-up (engine/requests/system_setup.h).
void InitSystemFlags(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4);

// Every table and status word back to its load value (zero).
void ResetSystemTables();

}  // namespace tavrin
