#include "drivers/sim/sim.h"

#include <cmath>
#include <cstring>

#include "engine/model/address.h"
#include "engine/model/group_file.h"
#include "engine/model/tables.h"
#include "engine/util/pause.h"
#include "engine/util/random.h"

namespace tavrin {

UnitRec SimUnitTab[kUnitCount];
uint32_t LoopBackValue;

void SimTakeUnitSizes(uint64_t units) {
    for (int i = 0; i < kUnitCount; ++i) {
        if ((units >> i & 1) == 0) continue;
        SimUnitTab[i].ChanBytes = UnitTab[i].ChanBytes;
        SimUnitTab[i].FragBytes = UnitTab[i].FragBytes;
        SimUnitTab[i].FragLen = UnitTab[i].FragLen;
    }
}

void ResetSimulator() {
    std::memset(SimUnitTab, 0, sizeof SimUnitTab);
    LoopBackValue = 0;
}

const BackEnd SimBackEnd = {
    .Family = "Simulator",
    .InitNode = &SimInitNode,
    .InitUnit = &SimInitUnit,
    .SendStat = &SimSendStat,
    .TakeStat = &SimTakeStat,
    .SendData = &SimSendData,
    .TakeData = &SimTakeData,
    .SendStri = &SimSendStri,
    .TakeStri = &SimTakeStri,
    .Event = &SimEvent,
    .ClosUnit = &SimClosUnit,
    .ClosNode = &SimClosNode,
};

namespace {

constexpr uint32_t kLowHalf = 0xFFFF;
constexpr int kRowBytes = kFragPositions;
constexpr char kLineFeed = '\n';
// A text covers at most one character per channel, and never more than the
// string buffers hold besides their terminating zero.
constexpr int kTextChars = kChanCount < kStringBytes - 1 ? kChanCount : kStringBytes - 1;

// Channel operations: the unit record and the channel's fragment and position.
struct ChanPlace {
    int32_t Unit;
    int32_t Frag;
    int32_t Pos;
};

// 0 with the place filled, else the refusal ORed with `base`.
int LocateUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un, ErrorCode base, int32_t* unit) {
    int32_t node = 0;
    const int e = GetUnitIndex(hs, nd, pr, un, &node, unit);
    return e != 0 ? static_cast<int>(e | base) : 0;
}

int LocateChan(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch, ErrorCode base,
               ChanPlace* place) {
    const int e = LocateUnit(hs, nd, pr, un, base, &place->Unit);
    if (e != 0) return e;
    const int f = GetChanFragment(place->Unit, ch, &place->Frag, &place->Pos);
    return f != 0 ? static_cast<int>(f | base) : 0;
}

// Writes n bytes of `value`, low byte first, at `offset` of a fragment row;
// bytes that would fall outside the row are not written at all.
void PutRowBytes(uint8_t (&row)[kRowBytes], int offset, int n, uint32_t value) {
    if (offset < 0 || n < 0 || offset + n > kRowBytes) return;
    for (int i = 0; i < n; ++i) row[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void CopyRowBytes(uint8_t (&to)[kRowBytes], const uint8_t (&from)[kRowBytes], int offset, int n) {
    if (offset < 0 || n <= 0 || offset >= kRowBytes) return;
    if (offset + n > kRowBytes) n = kRowBytes - offset;
    std::memcpy(to + offset, from + offset, static_cast<size_t>(n));
}

// The bytes of a fragment the shadow device delivers: its FragBytes, at most a row.
int ShadowFragBytes(const UnitRec& shadow) {
    return shadow.FragBytes < kRowBytes ? shadow.FragBytes : kRowBytes;
}

// A reading of the shadow device: 1-byte channels keep the low byte at q,
// 2-byte channels two bytes at 2q; other sizes are not simulated.
void PutShadowReading(UnitRec& shadow, int32_t frag, int32_t pos, uint32_t value) {
    if (shadow.ChanBytes == 1) PutRowBytes(shadow.Fragm[frag], pos, 1, value);
    if (shadow.ChanBytes == 2) PutRowBytes(shadow.Fragm[frag], 2 * pos, 2, value);
}

bool ScanRunning() {
    return (SystStatus == 8 || SystStatus == 72) &&
           (DesiredSystState == 76 || DesiredSystState == 204);
}

// A scan reading: the mean of 30 draws from 0 to twice the channel's nominal
// limit (its magnitude), 0 for a nominal of 0. A NaN nominal counts as 0, and
// the range is held where the random source can serve it.
int32_t ScanReading(const UnitRec& unit, int32_t frag, int32_t pos) {
    const uint8_t set = unit.LimitNo[frag][pos];
    const double nominal = std::trunc(LimitSetOf(set)[LimNominal]);  // sets past 16: set 0
    if (std::isnan(nominal) || nominal == 0.0) return 0;
    const double range = 2.0 * std::fabs(nominal);
    const int32_t max = range >= 0x7FFFFFFE ? 0x7FFFFFFE
                        : range < 1         ? 1
                                            : static_cast<int32_t>(range);
    return RandomAverage(max, 30, 0);
}

// A simulated wait of at most SimDelay milliseconds; nothing for 0 or less.
int32_t SimDelayMs() {
    return HostTab.SimDelay > 0 ? HostTab.SimDelay : 0;
}

bool EventsNearlyAlways(const UnitRec& unit) {
    return KeywordIs(unit.Manf, "KAVRA") &&
           (KeywordIs(unit.Prod, "ORQ_A") || KeywordIs(unit.Prod, "ORQ_R"));
}

}  // namespace

int SimInitNode(int32_t, int32_t, int32_t) {
    return 0;
}

int SimInitUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    int32_t u = 0;
    const int e = LocateUnit(hs, nd, pr, un, kAddrBaseInitUnit, &u);
    if (e != 0) return e;
    for (int32_t ch = 0; ch < kChanCount; ++ch) {
        int32_t f = 0, q = 0;
        if (GetChanFragment(u, ch, &f, &q) != 0) break;
        PutChanValue(UnitTab[u], f, q, 0);
    }
    return 0;
}

int SimSendStat(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    ChanPlace at{};
    const int e = LocateChan(hs, nd, pr, un, ch, kAddrBaseSimSendStat, &at);
    if (e != 0) return e;
    uint32_t& csts = UnitTab[at.Unit].Csts[at.Frag][at.Pos];
    csts = (StatusKeep & ~kLowHalf) | (csts & kLowHalf);
    SimUnitTab[at.Unit].Csts[at.Frag][at.Pos] = csts >> 16;
    return 0;
}

int SimTakeStat(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    ChanPlace at{};
    const int e = LocateChan(hs, nd, pr, un, ch, kAddrBaseSimTakeStat, &at);
    if (e != 0) return e;
    uint32_t& csts = UnitTab[at.Unit].Csts[at.Frag][at.Pos];
    csts = (csts & kLowHalf) | SimUnitTab[at.Unit].Csts[at.Frag][at.Pos] << 16;
    return 0;
}

int SimSendData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    ChanPlace at{};
    const int e = LocateChan(hs, nd, pr, un, ch, kAddrBaseSendData, &at);
    if (e != 0) return e;
    // The calling operation has put the value into the image; the device takes
    // the fragment's first four bytes and the channel's own place.
    const int k = UnitTab[at.Unit].ChanBytes;
    const int start = at.Pos * k;
    uint8_t(&shadow)[kRowBytes] = SimUnitTab[at.Unit].Fragm[at.Frag];
    CopyRowBytes(shadow, UnitTab[at.Unit].Fragm[at.Frag], 0, 4);
    CopyRowBytes(shadow, UnitTab[at.Unit].Fragm[at.Frag], start, k);
    if (un == WriteAddr.Un && ch == WriteAddr.Ch && start < 4) {
        LoopBackValue = shadow[start] | static_cast<uint32_t>(shadow[start + 1]) << 8;
    }
    return 0;
}

int SimTakeData(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    ChanPlace at{};
    const int e = LocateChan(hs, nd, pr, un, ch, kAddrBaseTakeData, &at);
    if (e != 0) return e;
    UnitRec& unit = UnitTab[at.Unit];
    UnitRec& shadow = SimUnitTab[at.Unit];
    const int k = unit.ChanBytes;
    if (ScanRunning()) {
        PutShadowReading(shadow, at.Frag, at.Pos,
                         static_cast<uint32_t>(ScanReading(unit, at.Frag, at.Pos)));
    } else if (un == ReadAddr.Un && ch == ReadAddr.Ch) {
        PutRowBytes(shadow.Fragm[at.Frag], at.Pos * k, k == 2 ? 2 : 1, LoopBackValue);
    }
    CopyRowBytes(unit.Fragm[at.Frag], shadow.Fragm[at.Frag], 0, ShadowFragBytes(shadow));
    unit.FragLen = shadow.FragBytes;
    return 0;
}

int SimSendStri(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    int32_t u = 0;
    const int e = LocateUnit(hs, nd, pr, un, kSimSendStriBase, &u);
    if (e != 0) return e;
    if (UnitTab[u].ChanBytes > 1) return static_cast<int>(kSimSendStriBase);
    for (int32_t i = 0; i < kTextChars && ch + i < kChanCount; ++i) {
        int32_t f = 0, q = 0;
        const int r = GetChanFragment(u, ch + i, &f, &q);
        if (r != 0) return static_cast<int>(r | kSimSendStriBase);
        const char c = SendString[i];
        PutRowBytes(UnitTab[u].Fragm[f], q, 1, static_cast<uint8_t>(c));
        TakeString[i] = c;
        if (c == kLineFeed) {
            // The channel after the line feed ends the text on the device.
            if (ch + i + 1 < kChanCount && GetChanFragment(u, ch + i + 1, &f, &q) == 0) {
                PutRowBytes(UnitTab[u].Fragm[f], q, 1, 0);
            }
            break;
        }
    }
    return 0;
}

int SimTakeStri(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    int32_t u = 0;
    const int e = LocateUnit(hs, nd, pr, un, kSimTakeStriBase, &u);
    if (e != 0) return e;
    for (int32_t i = 0; i < kTextChars && ch + i < kChanCount; ++i) {
        int32_t f = 0, q = 0;
        const int r = GetChanFragment(u, ch + i, &f, &q);
        if (r != 0) return static_cast<int>(r | kSimTakeStriBase);
        const int32_t first = q * UnitTab[u].ChanBytes;
        const char c = first < kRowBytes ? static_cast<char>(UnitTab[u].Fragm[f][first]) : '\0';
        TakeString[i] = c;
        TakeString[i + 1] = '\0';
        if (c == kLineFeed) break;
    }
    return 0;
}

int SimEvent(int32_t hs, int32_t nd, int32_t pr, int32_t un, int32_t ch) {
    ChanPlace at{};
    const int e = LocateChan(hs, nd, pr, un, ch, kAddrBaseEvent, &at);
    if (e != 0) return e;
    UnitRec& unit = UnitTab[at.Unit];
    UnitRec& shadow = SimUnitTab[at.Unit];
    const int32_t f = at.Frag, q = at.Pos;

    // The device's new value: random for positions 1 and up, the scan count at 0.
    if (q != 0) {
        if (shadow.ChanBytes == 1) PutShadowReading(shadow, f, q, RandomAverage(20 * q, 10, 0));
        if (shadow.ChanBytes == 2) PutShadowReading(shadow, f, q, RandomAverage(200 * q, 30, 0));
    } else {
        if (shadow.ChanBytes == 1) PutShadowReading(shadow, f, 0, ScanCounter + f);
        if (shadow.ChanBytes == 2) PutShadowReading(shadow, f, 0, ScanCounter * 10 + f);
    }

    const int32_t chance = EventsNearlyAlways(unit) ? 101 : 4;
    const bool happens = RandomAverage(100, 1, 0) + chance >= 101;
    const int32_t delay = SimDelayMs();
    if (!happens) {
        SleepMs(delay);
        std::memset(unit.Fragm[f], 0, static_cast<size_t>(ShadowFragBytes(shadow)));
    } else {
        const int32_t drawn = delay > 0 ? RandomAverage(delay, 1, 0) : 0;
        SleepMs(drawn < 0 ? 0 : drawn > delay ? delay : drawn);
        uint32_t& csts = unit.Csts[f][q];
        csts = (csts & ~kStateMask) | kStateEvent;
        CopyRowBytes(unit.Fragm[f], shadow.Fragm[f], 0, ShadowFragBytes(shadow));
    }
    unit.FragLen = shadow.FragBytes;
    return 0;
}

int SimClosUnit(int32_t hs, int32_t nd, int32_t pr, int32_t un) {
    int32_t u = 0;
    return LocateUnit(hs, nd, pr, un, kAddrBaseClosUnit, &u);
}

int SimClosNode(int32_t, int32_t) {
    return 0;
}

}  // namespace tavrin
