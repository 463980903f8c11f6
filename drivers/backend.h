// The one contract between the DCS operations and the device families.
//
// A DCS operation never touches a device. It resolves and checks the address,
// puts outgoing data into the tables, chooses a family (the simulator when the
// host simulates, else by the node's or unit's Manf/Prod keywords), calls that
// family's function for the operation, and then finishes the work on the tables.
//
// Operation set and arguments (all signed 32-bit parts of a channel address):
//   InitNode (h, n, p)         InitUnit (h, n, p, u)       ClosUnit (h, n, p, u)
//   ClosNode (h, n)            SendStat, TakeStat, SendData, TakeData,
//   SendStri, TakeStri, Event  (h, n, p, u, c)
//   ReleasePorts ()            no address and no result
// The string operations are always called with channel 0. A back end may ignore
// arguments it does not need.
//
// ReleasePorts runs when the host is initialised again, before the node file
// is read: a family that holds ports of its own (the serial family's devices)
// closes every one it still holds open, whatever the node and port states,
// and forgets it. Nothing can fail there: once the file is read the family no
// longer knows the port, so a port that cannot be put back in order is closed
// all the same. The states are left to the reload. The CAN families hold no
// port of their own: their network interfaces and CAN objects are the CAN
// layer's (drivers/nican), which is released once for all three.
//
// What passes through the tables (engine/model/tables.h) and the words below
// instead of arguments:
//   SendData  the value is already in the unit's Fragm image at the channel's
//             place (GetChanValue/PutChanValue layout) when the back end runs.
//   TakeData  the back end leaves the received bytes in Fragm (the channel's
//             place or a whole fragment row); the operation reads them there.
//   SendStat  the new 16-bit status is already in bits 16-31 of the channel's
//             Csts and in StatusKeep.
//   TakeStat  the back end merges the device status into bits 16-31 of Csts.
//   SendStri  the text is in SendString.
//   TakeStri  the back end leaves the text, zero-terminated, in TakeString.
//   Event     the back end sets the channel's state bits to 12 (kStateEvent)
//             when it left a new event value in Fragm.
//   Node-level operations use PortTab[PortIndexOf(h, n, p)] and NodeTab[n].
//
// Results:
//   0    done.
//   > 0  an ErrorCode the back end did NOT record. The calling operation records
//        every code it returns with SetDCSerror and its own address; channel
//        operations also set the channel's class bits (Csts bits 0-1) to 3
//        (fault) first, keeping the other bits. Event and the close operations
//        have their own rules (their operations say which).
//   < 0  only from the VORQ TakeData: DeliveredChannelResult(k), i.e. the device
//        delivered channel k of the same unit instead of the one asked for, and
//        k's value is now in the image; the caller goes on with channel k.
//   The VORQ event back end always answers 1, which the caller treats as a code.
//
// Codes built by back ends: MakeCode(family category, operation procedure,
// action >= 0x20) with a driver status index ORed into the low byte. Address
// failures of a unit-level back end (GetUnitIndex / GetChanFragment refused) are
// the refusal code ORed with the operation's address base below; those bases
// carry no category for the CAN families and the simulator (the serial family
// ORs its full operation code instead).
//
// Every unit-level back end resolves the unit again itself (GetUnitIndex, and
// GetChanFragment for channel operations). Real families also test, before
// touching hardware: HostSimulates() false (else return 0); InitNode: node state
// 4 or 8 and port state 4 (CAN families: port record Open 0); InitUnit: unit
// state 4 and the family's SystemFlags start bit. No back end retries; device
// time-outs come back as codes.
//
// Calling order the operations guarantee: InitNode of a port before InitUnit of
// its units; InitUnit before any channel operation on the unit; ClosUnit of each
// ready unit before the port closing by ClosNode.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/errors/error_code.h"
#include "engine/model/tables.h"

namespace tavrin {

inline constexpr int kStringBytes = 68;  // at most 67 characters and the zero

// The words the operations and the back ends hand each other: the new status
// of a SendStat (16 at load), the text of a SendStri, the text a TakeStri took.
extern uint32_t StatusKeep;
extern char SendString[kStringBytes];
extern char TakeString[kStringBytes];

// The three words back to their load values.
void ResetBackEndWords();

using NodeOpFn = int (*)(int32_t hs, int32_t nd, int32_t pr);              // InitNode
using UnitOpFn = int (*)(int32_t hs, int32_t nd, int32_t pr, int32_t un);  // InitUnit, ClosUnit
using ChanOpFn = int (*)(int32_t hs, int32_t nd, int32_t pr, int32_t un,
                         int32_t ch);                 // channel ops
using NodeCloseFn = int (*)(int32_t hs, int32_t nd);  // ClosNode
using ReleaseFn = void (*)();                         // ReleasePorts

// One family's functions. A null entry: the family has no back end for that
// operation, and the caller answers exactly as for keywords that match no family.
struct BackEnd {
    const char* Family;
    NodeOpFn InitNode = nullptr;
    UnitOpFn InitUnit = nullptr;
    ChanOpFn SendStat = nullptr;
    ChanOpFn TakeStat = nullptr;
    ChanOpFn SendData = nullptr;
    ChanOpFn TakeData = nullptr;
    ChanOpFn SendStri = nullptr;
    ChanOpFn TakeStri = nullptr;
    ChanOpFn Event = nullptr;
    UnitOpFn ClosUnit = nullptr;
    NodeCloseFn ClosNode = nullptr;
    ReleaseFn ReleasePorts = nullptr;  // null: the family holds no port of its own
};

enum class BackEndFamily { Simulator, Trunvalex, Vorq, Crate, Serial };

// The function table of a family (drivers/backend.cpp).
const BackEnd& BackEndOf(BackEndFamily family);

// The simulation test that comes before every keyword test. Only host 0 exists,
// so callers test it after GetUnitIndex has accepted the address.
inline bool HostSimulates() {
    return HostTab.Simulate >= 1;
}

// Exact keyword match (case included) of a fixed-size Manf/Prod field, which
// need not be zero-terminated when the keyword fills it.
template <size_t N>
inline bool KeywordIs(const char (&field)[N], const char* word) {
    size_t len = std::strlen(word);
    if (len > N) return false;
    return std::memcmp(field, word, len) == 0 && (len == N || field[len] == '\0');
}

// The unit-level prologue of a back end: the unit record of (h, n, p, u), and
// for channel operations the channel's fragment and position. 0, or the
// mapping's refusal ORed with the operation's address base.
struct BackEndPlace {
    int32_t Unit = -1;
    int32_t Frag = -1;
    int32_t Pos = -1;
};
int ResolveBackEndUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un, ErrorCode base,
                       BackEndPlace* place);
int ResolveBackEndChan(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch, ErrorCode base,
                       BackEndPlace* place);

// TakeData's "delivered another channel" result and its inverse (for r < 0).
inline constexpr int DeliveredChannelResult(int32_t ch) {
    return -(ch + 1);
}
inline constexpr int32_t DeliveredChannelOf(int result) {
    return -(result + 1);  // no overflow for any negative result
}

// Address-failure bases of unit-level back ends (CAN families and simulator).
inline constexpr ErrorCode kAddrBaseInitUnit = EngineError(ProcInitDCSunit, ActNone);
inline constexpr ErrorCode kAddrBaseSimSendStat = EngineError(ProcSendDCSstate, ActNone);
inline constexpr ErrorCode kAddrBaseSimTakeStat = EngineError(ProcTakeDCSstate, ActNone);
inline constexpr ErrorCode kAddrBaseSendData = EngineError(ProcSendDCSdata, ActNone);
inline constexpr ErrorCode kAddrBaseTakeData = EngineError(ProcTakeDCSdata, ActNone);
inline constexpr ErrorCode kAddrBaseEvent = EngineError(ProcWaitDCSevent, ActNone);
inline constexpr ErrorCode kAddrBaseClosUnit = EngineError(ProcCloseDCSunit, ActNone);
static_assert(kAddrBaseInitUnit == 0x18001 && kAddrBaseSimSendStat == 0x24001 &&
              kAddrBaseSimTakeStat == 0x28001 && kAddrBaseSendData == 0x34001 &&
              kAddrBaseTakeData == 0x38001 && kAddrBaseEvent == 0x44001 &&
              kAddrBaseClosUnit == 0x50001);

// The calling operation's own code when no family serves it ("Can't find
// Manf/Prod Name "), recorded by the operation. InitNode and TakeStat have none.
inline constexpr ErrorCode kNoBackEndInitUnit = EngineError(ProcInitDCSunit, ActNoBackEnd);
inline constexpr ErrorCode kNoBackEndSendStat = EngineError(ProcSendDCSstate, ActNoBackEnd);
// Also SendStri.
inline constexpr ErrorCode kNoBackEndSendData = EngineError(ProcSendDCSdata, ActNoBackEnd);
// Also TakeStri.
inline constexpr ErrorCode kNoBackEndTakeData = EngineError(ProcTakeDCSdata, ActNoBackEnd);
inline constexpr ErrorCode kNoBackEndEvent = EngineError(ProcWaitNoBackEnd, ActNoBackEnd);
inline constexpr ErrorCode kNoBackEndClosUnit = EngineError(ProcCloseDCShost, ActNoBackEnd);
inline constexpr ErrorCode kNoBackEndClosNode = EngineError(ProcCloseDCSnode, ActNoBackEnd);
static_assert(kNoBackEndInitUnit == 0x18a01 && kNoBackEndSendStat == 0x24a01 &&
              kNoBackEndSendData == 0x34a01 && kNoBackEndTakeData == 0x38a01 &&
              kNoBackEndEvent == 0x48a01 && kNoBackEndClosUnit == 0x58a01 &&
              kNoBackEndClosNode == 0x54a01);

}  // namespace tavrin
