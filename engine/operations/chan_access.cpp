/*
 * Each channel operation turns an address into a ChanPlace with ResolveChan, or ResolveChecked,
 * which also runs the readiness checks. It then reads or writes the slot in the shared UnitTab
 * through GetChanWord, PutChanWord and CstsOf. Failures are recorded at the address by RecordAt
 * and returned; LocateChan alone records nothing and leaves that to its callers.
 */
#include "engine/operations/chan_access.h"

#include "engine/calib/calib.h"
#include "engine/errors/error_record.h"
#include "engine/model/address.h"

namespace tavrin {

int RecordAt(ErrorCode code, const AddrWords& a) {
    SetDCSerror(code, a.Hs, a.Nd, a.Pr, a.Un, a.Ch);
    return static_cast<int>(code);
}

int LocateChan(int32_t unit, int32_t c, ChanPlace* place) {
    int32_t frag = 0, pos = 0;
    int e = GetChanFragment(unit, c, &frag, &pos);
    if (e != 0) return e;
    // The walk bounds the fragment; the position is bounded only by FragBytes.
    if (pos >= kFragPositions || (pos + 1) * UnitTab[unit].ChanBytes > kFragPositions) {
        return ErrFragmentMax;
    }
    // place is written only on success; Node is left for ResolveChan.
    place->Unit = unit;
    place->Frag = frag;
    place->Pos = pos;
    return 0;
}

int ResolveChan(const AddrWords& a, ErrorCode base, ChanPlace* place) {
    int32_t node = -1, unit = -1;
    int e = GetUnitIndex(a.Hs, a.Nd, a.Pr, a.Un, &node, &unit);
    if (e == 0) e = LocateChan(unit, a.Ch, place);
    // The lookup's own code is ORed with the caller's procedure bits before it is recorded.
    if (e != 0) return RecordAt(static_cast<ErrorCode>(e) | base, a);
    place->Node = node;
    return 0;
}

int CheckAccess(const AccessRule& rule, const AddrWords& a, const ChanPlace& place) {
    const NodeRec& node = NodeTab[place.Node];
    const UnitRec& unit = UnitOf(place);
    uint32_t action = ActNone;
    // The checks run in a fixed order and only the first failure is reported, so a unit that is
    // not ready hides a channel that is also not ready.
    if (StateOf(node.Nsts) != kStateReady) {
        action = ActNodeNotReady;
    } else if (StateOf(node.Psts[a.Pr]) != kStateReady) {
        action = ActPortNotReady;
    } else if (StateOf(unit.Usts) != kStateReady) {
        action = ActUnitNotReady;
    } else if (rule.UnitBits != 0 && (unit.Usts & rule.UnitBits) == 0) {
        action = rule.UnitAction;
    } else if (!IsReady(CstsOf(place))) {
        action = ActChanNotReady;
    } else if (rule.ChanBits != 0 && (CstsOf(place) & rule.ChanBits) == 0) {
        action = rule.ChanAction;
    }
    if (action == ActNone) return 0;
    return RecordAt(EngineError(rule.Proc, action), a);
}

int ResolveChecked(const AddrWords& a, const AccessRule& rule, ChanPlace* place) {
    if (int e = ResolveChan(a, ProcField(rule.Proc), place)) return e;
    return CheckAccess(rule, a, *place);
}

uint32_t GetChanWord(const ChanPlace& place) {
    uint64_t v = 0;
    GetChanValue(UnitOf(place), place.Frag, place.Pos, &v);  // LocateChan checked the slot
    // The high half is ORed onto the low half: 0x00000001_00000002 gives 0x3.
    return static_cast<uint32_t>(v) | static_cast<uint32_t>(v >> 32);
}

void PutChanWord(const ChanPlace& place, uint32_t value) {
    // Both halves carry the value, so a later GetChanWord returns it unchanged (value | value).
    PutChanValue(UnitOf(place), place.Frag, place.Pos, static_cast<uint64_t>(value) << 32 | value);
}

int ChanBackEndFailed(const ChanPlace& place, int code, const AddrWords& a) {
    CstsOf(place) |= kClassFault;
    return RecordAt(static_cast<ErrorCode>(code), a);
}

int ChanCallOutcome(const BackEndCall& call, ErrorCode noBackEnd, const ChanPlace& place,
                    const AddrWords& a) {
    // Without a back-end call, the channel's status bits are left untouched.
    if (!call.Called) return RecordAt(noBackEnd, a);
    if (call.Result != 0) return ChanBackEndFailed(place, call.Result, a);
    return 0;
}

void ClassifyChanValue(const AddrWords& a, const ChanPlace& place, uint32_t raw) {
    // The raw word is read as signed, so 0xFFFFFFFF reaches the formula as -1.
    float phys = ChanRawToPhys(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, static_cast<int32_t>(raw));
    uint32_t& csts = CstsOf(place);
    // Only the class bits are replaced; the limit number comes from the same slot as the status
    // word.
    csts = (csts & ~kClassMask) |
           static_cast<uint32_t>(ClassLimits(phys, UnitOf(place).LimitNo[place.Frag][place.Pos]));
}

}  // namespace tavrin
