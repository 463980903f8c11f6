// What the channel operations share: resolving an address to its unit record
// and channel slot (the prologue), the readiness and access checks, recording a
// failure at an address, and the channel's 32-bit value word.
#pragma once

#include <cstdint>

#include "engine/errors/error_code.h"
#include "engine/errors/error_record.h"
#include "engine/model/tables.h"
#include "engine/operations/dispatch.h"

namespace tavrin {

// A resolved channel: node and unit record indexes and the slot in the unit.
struct ChanPlace {
    int32_t Node;
    int32_t Unit;
    int32_t Frag;
    int32_t Pos;
};

inline UnitRec& UnitOf(const ChanPlace& place) {
    return UnitTab[place.Unit];
}
inline uint32_t& CstsOf(const ChanPlace& place) {
    return UnitTab[place.Unit].Csts[place.Frag][place.Pos];
}

// Records `code` at (h, n, p, u, c) and returns it.
int RecordAt(ErrorCode code, const AddrWords& a);

// Slot of channel c in unit record `unit`: GetChanFragment, refusing also a slot
// whose value bytes would pass the fragment's eight (as 0x301). 0 or the
// mapping's code; records nothing.
int LocateChan(int32_t unit, int32_t c, ChanPlace* place);

// The prologue: GetUnitIndex and LocateChan of address a. A refusal e is
// recorded at a as e | base and returned.
int ResolveChan(const AddrWords& a, ErrorCode base, ChanPlace* place);

// The readiness and access checks, in this order, each failure recorded at a
// and returned: node, port and unit exactly ready (state 8); one of UnitBits in
// Usts; the channel ready (bit 3); one of ChanBits in Csts. A zero bit set is
// not tested.
struct AccessRule {
    uint32_t Proc;
    uint32_t UnitBits;
    uint32_t UnitAction;
    uint32_t ChanBits;
    uint32_t ChanAction;
};
int CheckAccess(const AccessRule& rule, const AddrWords& a, const ChanPlace& place);

inline constexpr uint32_t kAccessWritable = 0x10;  // Usts/Csts bit 4: writable, status access

// The rules of the checked operations (procedure, unit bits, channel bits).
inline constexpr AccessRule kSendStatRule = {ProcSendDCSstate, kAccessWritable, ActNotWritable,
                                             kAccessWritable, ActNotWritable};
inline constexpr AccessRule kTakeStatRule = {ProcTakeDCSstate, kAccessWritable, ActNotReadable,
                                             kReadPeriodic, ActNotReadable};
inline constexpr AccessRule kWriteDataRule = {ProcWriteDCSdata, kAccessWritable, ActNotWritable,
                                              kAccessWritable, ActNotWritable};
// SendDCSdata, MoveDCSstring and SendDCSstring.
inline constexpr AccessRule kSendDataRule = {ProcSendDCSdata, kAccessWritable, ActNotWritable,
                                             kAccessWritable, ActNotWritable};
inline constexpr AccessRule kTakeDataRule = {ProcTakeDCSdata, kReadModeMask, ActNotReadable,
                                             kReadModeMask, ActNotReadable};
inline constexpr AccessRule kReadDataRule = {ProcReadDCSdata, kReadPeriodic, ActNotReadable,
                                             kReadPeriodic, ActNotReadable};
inline constexpr AccessRule kTakeStringRule = {ProcTakeDCSdata, kReadPeriodic, ActNotReadable,
                                               kReadPeriodic, ActNotReadable};
// Events: no unit mode test; the channel's read mode must be event (0x80 or 0xC0).
inline constexpr AccessRule kEventRule = {ProcWaitDCSevent, 0, ActNone, kReadEvent, ActNotEvent};

// The prologue and the checks of a checked operation.
int ResolveChecked(const AddrWords& a, const AccessRule& rule, ChanPlace* place);

// The channel's value as a 32-bit word: ChanBytes bytes low byte first, the
// bytes from the fifth on ORed again onto bits 0-31; the write repeats the four
// value bytes over a longer channel.
uint32_t GetChanWord(const ChanPlace& place);
void PutChanWord(const ChanPlace& place, uint32_t value);

// A back end's failure on a channel: its class bits become 3 (fault), the
// other bits kept, and the code is recorded at a and returned.
int ChanBackEndFailed(const ChanPlace& place, int code, const AddrWords& a);

// The outcome of a channel operation's back-end call: no back end called gives
// `noBackEnd`, recorded; a failure is ChanBackEndFailed; else 0.
int ChanCallOutcome(const BackEndCall& call, ErrorCode noBackEnd, const ChanPlace& place,
                    const AddrWords& a);

// Converts the raw reading by the channel's formula (address a) and puts the
// limit class of the physical value into bits 0-1 of the channel's Csts.
void ClassifyChanValue(const AddrWords& a, const ChanPlace& place, uint32_t raw);

}  // namespace tavrin
