// The hardware simulator: the back end of every operation while the host
// simulates. It keeps the devices' side of every unit in the shadow table
// SimUnitTab: written values and status words stay there and are read back,
// texts loop back from SendString to TakeString, readings taken during a
// channel scan are random around the channel's nominal limit, and events
// arrive at random after a random delay. It never touches a device.
//
// Arguments and results follow drivers/backend.h; nothing here records an
// error. The only failures are addresses the mapping refuses (the refusal ORed
// with the operation's base) and string operations on units with ChanBytes
// above 1, which answer with the serial family's codes.
#pragma once

#include <cstdint>

#include "drivers/backend.h"
#include "engine/model/tables.h"

namespace tavrin {

// The devices' side of every unit record: what the devices hold.
extern UnitRec SimUnitTab[kUnitCount];
// The 16-bit value last written to the group file's Write channel.
extern uint32_t LoopBackValue;

// A simulating host sizes the records of its configured units (bit i: record
// i) like their unit records: ChanBytes, FragBytes and FragLen.
void SimTakeUnitSizes(uint64_t units);

// The shadow table and the loop-back value back to 0 (the state at load).
void ResetSimulator();

int SimInitNode(int32_t hs, int32_t nd, int32_t pr);
int SimInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
int SimSendStat(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SimTakeStat(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SimSendData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SimTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SimSendStri(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SimTakeStri(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SimEvent(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch);
int SimClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un);
int SimClosNode(int32_t hs, int32_t nd);

// The simulator's function table.
extern const BackEnd SimBackEnd;

// Serial-family codes (action 0x20) the simulated string operations answer with.
inline constexpr uint32_t kSimStringAction = 0x20;
inline constexpr ErrorCode kSimSendStriBase =
    MakeCode(CatSerial, ProcSendDCSdata, kSimStringAction);  // 0x2036001
inline constexpr ErrorCode kSimTakeStriBase =
    MakeCode(CatSerial, ProcTakeDCSdata, kSimStringAction);  // 0x203a001

}  // namespace tavrin
