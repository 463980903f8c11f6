/*
 * Moves node ports and units between configured and ready through their family back ends, keeping
 * the state bits of NodeTab, UnitTab and the channel status words in step. InitDCSnode readies a
 * port and its node; InitDCSunit needs both ready before it starts a unit and readies its
 * channels. CloseDCSunit and CloseDCSnode reverse this, the node close first closing each ready
 * unit on its ready ports. Each call maps its address with GetUnitIndex first.
 */
#include "engine/operations/node_unit_ops.h"

#include "display/console/console.h"
#include "drivers/backend.h"
#include "engine/errors/error_record.h"
#include "engine/model/address.h"
#include "engine/operations/chan_access.h"
#include "engine/operations/dispatch.h"
#include "engine/operations/operation_texts.h"
#include "platform/clock/clock.h"

namespace tavrin {

namespace {

// Bits that survive a state change that clears the rest: class (0-1) and the
// write and read modes (4-7).
constexpr uint32_t kClassAndModes = 0xF3;

// Keeps every bit but the state bits, so group bits already set survive.
uint32_t WithState(uint32_t word, uint32_t state) {
    return (word & ~kStateMask) | state;
}
// Keeps only class and modes: a channel word with group bit 9 set comes back with bit 9 cleared.
uint32_t ResetToState(uint32_t word, uint32_t state) {
    return (word & kClassAndModes) | state;
}
// True for state 8 or 12, the only state values above 4.
bool ReadyOrEvent(uint32_t word) {
    return StateOf(word) > kStateConfigured;
}

// The console warning of a second InitNode / InitUnit, when console warnings are on.
void WarnReadyAlready(const char* text) {
    constexpr uint32_t kWarnBits = FlagConsoleWarn | FlagConsoleShow;
    // Both console flags must be set, or nothing is shown.
    if ((SystemFlags & kWarnBits) != kWarnBits) return;
    constexpr int kWarnColumn = 10, kWarnRow = 22, kWarnPauseMs = 1000;
    ConsWrite(kWarnColumn, kWarnRow, text);
    // The operation returns 0 only after this one-second pause.
    platform::SleepMs(kWarnPauseMs);
}

bool IsGroupMember(const GroupMember& m, const AddrWords& a) {
    return m.Hs == a.Hs && m.Nd == a.Nd && m.Pr == a.Pr && m.Un == a.Un && m.Ch == a.Ch;
}

// The bits of the groups that list channel a.
uint32_t GroupBitsOf(const AddrWords& a) {
    uint32_t bits = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        for (const GroupMember& m : GroupTable[g]) {
            // Group g sets bit 8 + g: a channel listed in groups 0 and 2 gets 0x500.
            if (IsGroupMember(m, a)) bits |= 1u << (8 + g);
        }
    }
    return bits;
}

}  // namespace

int InitDCSnode(int32_t h, int32_t n, int32_t p) {
    int32_t node = -1, firstUnit = -1;
    // A refused address is recorded by the mapping; no table is touched.
    if (int e = GetUnitIndex(h, n, p, 0, &node, &firstUnit)) return e;
    const AddrWords at{h, n, p, kLevelNone, kLevelNone};
    NodeRec& rec = NodeTab[node];
    uint32_t& psts = rec.Psts[p];
    if (StateOf(rec.Nsts) == kStateOff)
        return RecordAt(EngineError(ProcInitDCSnode, ActNodeOff), at);
    if (StateOf(psts) == kStateOff) return RecordAt(EngineError(ProcInitDCSnode, ActPortOff), at);
    // A node in event state or an already ready port calls no back end and succeeds.
    if (StateOf(rec.Nsts) == kStateEvent || IsReady(psts)) {
        WarnReadyAlready(kPortReadyText);
        return 0;
    }
    if (int r = CallInitNodeBackEnd(h, n, p, firstUnit))
        return RecordAt(static_cast<ErrorCode>(r), at);
    // Node and port lose every bit but class and modes.
    rec.Nsts = ResetToState(rec.Nsts, kStateReady);
    psts = ResetToState(psts, kStateReady);
    return 0;
}

int InitDCSunit(int32_t h, int32_t n, int32_t p, int32_t u) {
    const AddrWords at{h, n, p, u, kLevelNone};
    int32_t node = -1, unit = -1;
    // Whatever the mapping refused, the unit init records a structure error.
    if (GetUnitIndex(h, n, p, u, &node, &unit) != 0) {
        return RecordAt(EngineError(ProcInitDCSunit, ActStructure), at);
    }
    const NodeRec& rec = NodeTab[node];
    UnitRec& ur = UnitTab[unit];
    if (StateOf(rec.Nsts) != kStateReady) {
        return RecordAt(EngineError(ProcInitDCSunit, ActNodeNotReady), at);
    }
    if (StateOf(rec.Psts[p]) != kStateReady) {
        return RecordAt(EngineError(ProcInitDCSunit, ActPortNotReady), at);
    }
    if (StateOf(ur.Usts) == kStateOff)
        return RecordAt(EngineError(ProcInitDCSunit, ActUnitOff), at);
    if (IsReady(ur.Usts)) {
        WarnReadyAlready(kUnitReadyText);
        return 0;
    }
    BackEndCall call = CallUnitBackEnd(UnitOp::InitUnit, h, n, p, u, 0, ur);
    if (!call.Called) return RecordAt(kNoBackEndInitUnit, at);
    if (call.Result != 0) return RecordAt(static_cast<ErrorCode>(call.Result), at);

    ur.Usts = WithState(ur.Usts, kStateReady);
    // Configured channels (and those holding an event) become ready with their group bits;
    // a channel without a place ends the walk, the unit stays ready.
    for (int32_t c = 0; c < kChanCount; ++c) {
        ChanPlace slot;
        if (int e = LocateChan(unit, c, &slot)) {
            return RecordAt(static_cast<ErrorCode>(e) | ProcField(ProcInitDCSunit), at);
        }
        uint32_t& csts = CstsOf(slot);
        // Tests the configured bit: states 4 (4 & 4) and 12 (12 & 4) pass, while ready 8 (8 & 4 =
        // 0) is skipped.
        if ((csts & kStateConfigured) == 0) continue;
        // Group bits are ORed onto those the word already had.
        csts = WithState(csts, kStateReady) | GroupBitsOf({h, n, p, u, c});
    }
    return 0;
}

int CloseDCSunit(int32_t h, int32_t n, int32_t p, int32_t u) {
    const AddrWords at{h, n, p, u, kLevelNone};
    int32_t node = -1, unit = -1;
    if (int e = GetUnitIndex(h, n, p, u, &node, &unit)) {
        return RecordAt(static_cast<ErrorCode>(e) | ProcField(ProcCloseDCShost), at);
    }
    UnitRec& ur = UnitTab[unit];
    // The back end is called before the state check, even for a unit that is off.
    BackEndCall call = CallUnitBackEnd(UnitOp::ClosUnit, h, n, p, u, 0, ur);
    if (!call.Called) return RecordAt(kNoBackEndClosUnit, at);
    // An off unit keeps its state; a failure is still recorded.
    if (StateOf(ur.Usts) == kStateOff) {
        if (call.Result != 0) RecordAt(static_cast<ErrorCode>(call.Result), at);
        return call.Result;
    }
    // The unit is back to configured whatever its back end answered.
    ur.Usts = ResetToState(ur.Usts, kStateConfigured);
    // This failure is not recorded and the channels keep their state.
    if (call.Result != 0) return call.Result;
    for (int32_t c = 0; c < kChanCount; ++c) {
        ChanPlace slot;
        // The first channel without a place ends the walk, still returning 0.
        if (LocateChan(unit, c, &slot) != 0) break;
        uint32_t& csts = CstsOf(slot);
        // Off channels stay off; the others lose their group bits.
        if (StateOf(csts) != kStateOff) csts = ResetToState(csts, kStateConfigured);
    }
    return 0;
}

int CloseDCSnode(int32_t h, int32_t n) {
    int32_t node = -1, firstUnit = -1;
    if (int e = GetUnitIndex(h, n, 0, 0, &node, &firstUnit)) {
        return RecordAt(static_cast<ErrorCode>(e) | ProcField(ProcCloseDCSnode), {h, n, 0, 0, 99});
    }
    const AddrWords nodeAt{h, n, kLevelNone, kLevelNone, kLevelNone};
    // Without a back end nothing is changed, not even the units.
    if (!ClosNodeHasBackEnd(node)) return RecordAt(kNoBackEndClosNode, nodeAt);

    // The ready units first, while their ports are still open.
    NodeRec& rec = NodeTab[node];
    // Node 0 walks kUnitsPerPort units per port, the other nodes kSerialUnitsPerPort.
    const int32_t unitsPerPort = node == 0 ? kUnitsPerPort : kSerialUnitsPerPort;
    for (int32_t p = 0; p < 2; ++p) {
        if (!ReadyOrEvent(rec.Psts[p])) continue;
        for (int32_t k = 0; k < unitsPerPort; ++k) {
            int32_t unitNode = -1, unit = -1;
            if (GetUnitIndex(h, n, p, k, &unitNode, &unit) != 0) continue;
            if (!ReadyOrEvent(UnitTab[unit].Usts)) continue;
            // The first failing unit close ends the close before the node back end is called,
            // leaving node and port states as they were.
            if (int r = CloseDCSunit(h, n, p, k)) {
                return RecordAt(static_cast<ErrorCode>(r), {h, n, p, k, kLevelNone});
            }
        }
    }
    int r = CallClosNodeBackEnd(h, n);
    // States go back to configured even when the node back end failed.
    if (ReadyOrEvent(rec.Nsts)) rec.Nsts = ResetToState(rec.Nsts, kStateConfigured);
    for (uint32_t& psts : rec.Psts) {
        if (ReadyOrEvent(psts)) psts = ResetToState(psts, kStateConfigured);
    }
    if (r != 0) RecordAt(static_cast<ErrorCode>(r), nodeAt);
    return r;
}

}  // namespace tavrin
