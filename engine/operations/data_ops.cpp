/*
 * Reads and writes the status and data words of an addressed channel, unit or port in the tables,
 * and for the Send and Take forms also asks the unit's back end through CallUnitBackEnd. Each
 * operation first resolves (h, n, p, u, c) to a ChanPlace: the state Write and Read forms with
 * ResolveChan, the rest with ResolveChecked and a per-operation rule. The Send forms reuse the
 * Read and Write forms, so the tables change before the device is asked.
 */
#include "engine/operations/data_ops.h"

#include "drivers/backend.h"
#include "engine/model/address.h"
#include "engine/operations/chan_access.h"
#include "engine/operations/dispatch.h"

namespace tavrin {

// Load value, restored by ResetDataOps; SendDCSstate overwrites it with the old status word of the
// channel it sends to.
uint32_t StatusWord = 64;
uint32_t RawValue;

void ResetDataOps() {
    StatusWord = 64;
    RawValue = 0;
}

namespace {

// A channel that cannot be placed while a string is moved: the serial family's
// SendData code (0x2036001) ORed with the mapping's code.
constexpr ErrorCode kMoveStringBase = MakeCode(CatSerial, ProcSendDCSdata, 0x20);

// The raw reading that a channel without a place gives.
constexpr uint32_t kNoPlaceRaw = 99999;

}  // namespace

int WriteDCSstate(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t value) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChan(a, ProcField(ProcWriteDCSstate), &place)) return e;
    if (c == kLevelNone) {
        UnitOf(place).Usts = value;
    } else {
        CstsOf(place) = value;
    }
    return 0;
}

int ReadDCSstate(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* status) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChan(a, ProcField(ProcReadDCSstate), &place)) return e;
    // u is tested before c, so an address with both at kLevelNone reads the port word, not the
    // unit's Usts.
    if (u == kLevelNone) {  // nodes 1 and 2 only: the mapping ignores their unit
        *status = NodeTab[place.Node].Psts[p];
    } else if (c == kLevelNone) {
        *status = UnitOf(place).Usts;
    } else {
        *status = CstsOf(place);
    }
    return 0;
}

int SendDCSstate(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t v) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kSendStatRule, &place)) return e;
    // The new status value goes into the word before the device is asked.
    int r = ReadDCSstate(h, n, p, u, c, &StatusWord);
    // The old low half is kept and the new value goes into the high half: an old word 0x00051234
    // with v = 0x0007 gives 0x00071234.
    StatusKeep = (StatusWord & 0xFFFF) | (v & 0xFFFF) << 16;
    if (r == 0) r = WriteDCSstate(h, n, p, u, c, StatusKeep);
    BackEndCall call{false, 0};
    if (r == 0) call = CallUnitBackEnd(UnitOp::SendStat, h, n, p, u, c, UnitOf(place));
    return ChanCallOutcome(call, kNoBackEndSendStat, place, a);
}

int TakeDCSstate(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* status) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kTakeStatRule, &place)) return e;
    // A unit without a status back end is served from the tables.
    BackEndCall call = CallUnitBackEnd(UnitOp::TakeStat, h, n, p, u, c, UnitOf(place));
    // Any nonzero result fails here, negative ones included, unlike TakeDCSdata, where a negative
    // result names a delivered channel.
    if (call.Called && call.Result != 0) {
        *status = 0;
        return ChanBackEndFailed(place, call.Result, a);
    }
    *status = CstsOf(place);
    return 0;
}

int WriteDCSdata(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t value) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kWriteDataRule, &place)) return e;
    PutChanWord(place, value);
    return 0;
}

int SendDCSdata(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t value) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kSendDataRule, &place)) return e;
    BackEndCall call{false, 0};
    if (WriteDCSdata(h, n, p, u, c, value) == 0) {
        call = CallUnitBackEnd(UnitOp::SendData, h, n, p, u, c, UnitOf(place));
    }
    return ChanCallOutcome(call, kNoBackEndSendData, place, a);
}

int TakeDCSdata(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* raw) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kTakeDataRule, &place)) return e;
    BackEndCall call = CallUnitBackEnd(UnitOp::TakeData, h, n, p, u, c, UnitOf(place));
    // Unlike TakeDCSstate, a unit with no TakeData back end is an error, not a table read.
    if (!call.Called) return RecordAt(kNoBackEndTakeData, a);
    if (call.Result > 0) return ChanBackEndFailed(place, call.Result, a);

    // A negative result names the channel of the same unit that was delivered.
    AddrWords taken = a;
    if (call.Result < 0) taken.Ch = DeliveredChannelOf(call.Result);
    ChanPlace takenPlace = place;
    // A delivered channel the unit cannot place leaves *raw at kNoPlaceRaw, but the negative
    // result is still returned, so the caller learns which channel was meant.
    int placed = LocateChan(place.Unit, taken.Ch, &takenPlace);
    uint32_t value = kNoPlaceRaw;
    if (placed == 0) {
        value = GetChanWord(takenPlace);
        if (IsReady(CstsOf(takenPlace))) ClassifyChanValue(taken, takenPlace, value);
    }
    *raw = value;
    return call.Result < 0 ? call.Result : placed;
}

int ReadDCSdata(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* raw) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kReadDataRule, &place)) return e;
    *raw = GetChanWord(place);
    return 0;
}

int MoveDCSstring(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, const char* text) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kSendDataRule, &place)) return e;
    const int chanBytes = UnitOf(place).ChanBytes;
    constexpr int32_t kLastStringChan = 64;
    // Channel c + i takes byte i: with c = 60 and the text abcdefg, channels 60 to 64 get a to e,
    // the loop stops before any zero byte is written, and 0 is returned.
    for (int32_t i = 0; c + i <= kLastStringChan; ++i) {
        ChanPlace slot;
        if (int e = LocateChan(place.Unit, c + i, &slot)) {
            // The error is recorded at the caller's address, not at the channel that failed, and
            // bytes already moved stay in place.
            return RecordAt(static_cast<ErrorCode>(e) | kMoveStringBase, a);
        }
        // Only the first byte of each channel's value is written: slot.Pos counts channels and
        // chanBytes is their width in the fragment.
        UnitOf(slot).Fragm[slot.Frag][slot.Pos * chanBytes] = static_cast<uint8_t>(text[i]);
        if (text[i] == '\0') break;
    }
    return 0;
}

}  // namespace tavrin
