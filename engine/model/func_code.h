// The function codes: the request numbers that select what a request does.
// They are multiples of 4; a code is also the procedure number that the
// operation's error codes carry (error_code.h). The control-script keywords
// use the same numbers and names. What each code does stands in the one table
// of engine/operations/func_table.h.
#pragma once

#include <cstdint>

#include "engine/errors/error_code.h"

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

// The node, unit, data and status operations' procedure numbers are their
// function codes (the event operation's is 0x44, not WaitEvnt's 72).
static_assert(ProcInitDCShost == func::InitHost && ProcInitDCSnode == func::InitNode &&
              ProcInitDCSunit == func::InitUnit && ProcWriteDCSstate == func::WritStat &&
              ProcSendDCSstate == func::SendStat && ProcTakeDCSstate == func::TakeStat &&
              ProcReadDCSstate == func::ReadStat && ProcWriteDCSdata == func::WritData &&
              ProcSendDCSdata == func::SendData && ProcTakeDCSdata == func::TakeData &&
              ProcReadDCSdata == func::ReadData && ProcCloseDCSunit == func::ClosUnit &&
              ProcCloseDCSnode == func::ClosNode && ProcCloseDCShost == func::ClosHost);

// SystStat data that starts a scan cycle instead of reaching the executor.
inline constexpr int32_t kSystStateScan = 76;

}  // namespace tavrin
