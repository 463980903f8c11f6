// The function codes: the request numbers that select what a request does.
// They are multiples of 4; a code is also the procedure number that the
// operation's error codes carry (error_code.h). The control-script keywords
// use the same numbers and names.
#pragma once

#include <cstdint>

namespace tavrin {

namespace func {
inline constexpr int32_t InitHost = 16;
inline constexpr int32_t InitNode = 20;
inline constexpr int32_t InitUnit = 24;
inline constexpr int32_t WritStat = 32;
inline constexpr int32_t SendStat = 36;
inline constexpr int32_t TakeStat = 40;
inline constexpr int32_t ReadStat = 44;
inline constexpr int32_t WritData = 48;
inline constexpr int32_t SendData = 52;
inline constexpr int32_t TakeData = 56;
inline constexpr int32_t ReadData = 60;
inline constexpr int32_t SendStri = 64;
inline constexpr int32_t TakeStri = 68;
inline constexpr int32_t WaitEvnt = 72;
inline constexpr int32_t ClosUnit = 80;
inline constexpr int32_t ClosNode = 84;
inline constexpr int32_t ClosHost = 88;
inline constexpr int32_t SystStat = 128;
inline constexpr int32_t SystInfo = 132;
inline constexpr int32_t ReadAll = 144;
inline constexpr int32_t ReadAllLim = 148;
inline constexpr int32_t MoveStri = 156;
inline constexpr int32_t HostTime = 160;
inline constexpr int32_t ScanChan = 164;
inline constexpr int32_t GrupChan = 168;
// One server cycle without a new request id and without clearing the reply.
// Nothing in the system sends it.
inline constexpr int32_t SingleCycle = 176;

// The lowest and highest code a caller may give.
inline constexpr int32_t Lowest = InitHost;
inline constexpr int32_t Highest = GrupChan;
}  // namespace func

// SystStat data that starts a scan cycle instead of reaching the executor.
inline constexpr int32_t kSystStateScan = 76;

struct FuncCodeEntry {
    int32_t Code;
    const char* Name;
};

// Every named code, in ascending order.
inline constexpr int kFuncCodeCount = 25;
extern const FuncCodeEntry FuncCodeTable[kFuncCodeCount];

// Name of a code ("InitHost"), or nullptr for a code without a name.
const char* FuncCodeName(int32_t code);

// Code of a name, or 0 for a name that is not in the table.
int32_t FuncCodeByName(const char* name);

// Codes whose reply carries the request's bytes from offset 26 on, as far as
// the request's block length reaches (the writes and sends, SendStri, and the
// unnamed code 100).
inline constexpr bool EchoesRequestBlock(int32_t code) {
    return code == func::WritStat || code == func::SendStat || code == func::WritData ||
           code == func::SendData || code == func::SendStri || code == 100;
}

}  // namespace tavrin
