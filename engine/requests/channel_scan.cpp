#include "engine/requests/channel_scan.h"

#include <bit>
#include <cstdio>

#include "display/console/console.h"
#include "drivers/nican/nican_layer.h"
#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/address.h"
#include "engine/model/func_code.h"
#include "engine/model/request_words.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/string_event_ops.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "platform/clock/clock.h"

namespace tavrin {

AddrWords ScanCursor;
int32_t ScanStartFlag = 1;
int32_t ScanResetFlag = 1;
int32_t PortWrapCount;
int64_t CycleStartTime;
int32_t EventScanCursor;
int32_t EventScanFirst = 1;

namespace {
bool lastStepOnlyWaited = false;
int32_t quietPasses = 0;  // port-search wraps since the scan last changed anything
// Two wraps without a change take in at least one whole pass.
constexpr int32_t kQuietPassesToWait = 2;
// Ports whose SYNC frame failed in this cycle: they get no more frames and no
// reads until the next cycle start, and count as done for the cycle's end.
bool portOutOfCycle[2] = {};
}  // namespace

void ResetChannelScan() {
    lastStepOnlyWaited = false;
    quietPasses = 0;
    for (bool& out : portOutOfCycle) out = false;
    ScanCursor = AddrWords{};
    ScanStartFlag = 1;
    ScanResetFlag = 1;
    PortWrapCount = 0;
    CycleStartTime = 0;
    EventScanCursor = 0;
    EventScanFirst = 1;
}

namespace {

// The scan covers node 0 of host 0: its two CAN ports, 16 units each, and
// channels 0-63 of every unit (64 and 65 are never scanned).
constexpr int kScanPorts = 2;
constexpr int kScanChans = 64;
constexpr uint32_t kAllDone = 0xFFFFFFFF;
constexpr int32_t kSyncPauseMs = 100;
constexpr int32_t kSyncRepeatPauseMs = 30;
constexpr int64_t kSyncRepeatAfterSeconds = 5;
constexpr uint32_t kClassNotMeasured = 11;  // Csts & 15: ready (8) with class 3
constexpr uint32_t kWatchMode = 128;        // EventWatchTable entry that is watched
// Event lines on the console need this option bit besides FlagConsoleShow; no
// option set-up sets it.
constexpr uint32_t kFlagEventConsole = 0x0004;

bool PortReady(int32_t port) {
    return IsReady(NodeTab[0].Psts[port]);
}

bool PortInCycle(int32_t port) {
    return PortReady(port) && !portOutOfCycle[port];
}

// A unit the scan reads: ready, with the read mode exactly periodic.
bool IsScannedUnit(const UnitRec& unit) {
    return StateOf(unit.Usts) == kStateReady && (unit.Usts & kReadModeMask) == kReadPeriodic;
}

// Unit u of a port of node 0, when the scan reads it: its record's index in
// *unitIndex.
inline bool ScannedUnitAt(int32_t port, int32_t u, int32_t* unitIndex) {
    int32_t node = 0;
    return GetUnitIndex(0, 0, port, u, &node, unitIndex) == 0 && IsScannedUnit(UnitTab[*unitIndex]);
}

bool IsPeriodicOnly(uint32_t csts) {
    return (csts & kReadModeMask) == kReadPeriodic;
}

int64_t SecondsSinceCycleStart() {
    return (platform::MonotonicMs() - CycleStartTime) / 1000;
}

// Sets the channel's done mark; false when it was set already.
bool MarkChannelDone(int32_t port, int32_t unit, int32_t chan) {
    ScanDoneRec& done = ScanDoneMask[port];
    uint32_t& word = done.ChanMask[unit][chan / 32];
    const uint32_t bit = 1u << (chan % 32);
    if (word & bit) return false;
    word |= bit;
    const uint32_t* words = done.ChanMask[unit];
    if (words[0] == kAllDone && words[1] == kAllDone && words[2] == kAllDone) {
        done.UnitMask |= 1u << unit;
    }
    return true;
}

// A port is done when each of its units was read in this cycle or is no
// longer scanned (closed by a ClosUnit, or its status word rewritten, during
// the cycle): the unit search skips such a unit, its channels left marked not
// measured. A unit scanned again later in the cycle is waited for again.
bool PortDone(int32_t port) {
    for (uint32_t pending = ~ScanDoneMask[port].UnitMask; pending != 0; pending &= pending - 1) {
        const int32_t u = std::countr_zero(pending);
        int32_t unit = 0;
        // A clear bit past unit 15, which the scan never clears, holds the port.
        if (u >= kUnitsPerPort || ScannedUnitAt(port, u, &unit)) return false;
    }
    return true;
}

// The cycle has ended when each port is done, or out of the cycle or not
// ready (closed during the cycle, or never opened while its units' words say
// ready), its channels left not measured: the searches visit no such port.
bool CycleDone() {
    for (int32_t port = 0; port < kScanPorts; ++port) {
        if (PortInCycle(port) && !PortDone(port)) return false;
    }
    return true;
}

// A SYNC frame on the port; true when it went out. A port whose frame fails
// is out of the cycle, and the first failure's code is kept in *firstFailed.
bool SyncOrTakeOut(int32_t port, int32_t* firstFailed) {
    const int32_t r = SendSyncFrame(port);
    if (r == 0) return true;
    portOutOfCycle[port] = true;
    if (*firstFailed == 0) *firstFailed = r;
    return false;
}

// The cycle start: a SYNC frame on every ready port (real hardware only), and
// every ready, periodic channel of a scanned unit marked as not measured, also
// on a port whose SYNC failed or that is not ready. A unit's done bit is
// cleared only when it has such a channel, so a unit without one cannot hold
// the cycle open. Returns the first failed SYNC's code.
int32_t StartCycle() {
    CycleStartTime = platform::MonotonicMs();
    if (ScanResetFlag == 1) {
        ScanCursor = AddrWords{};
        ScanResetFlag = 0;
    }
    ScanStartFlag = 0;
    int32_t failed = 0;
    for (int32_t port = 0; port < kScanPorts; ++port) {
        portOutOfCycle[port] = false;
        if (HostTab.Simulate == 0 && PortReady(port) && SyncOrTakeOut(port, &failed)) {
            platform::SleepMs(kSyncPauseMs);
        }
        ScanDoneRec& done = ScanDoneMask[port];
        for (int32_t u = 0; u < kUnitsPerPort; ++u) {
            int32_t unit = 0;
            if (!ScannedUnitAt(port, u, &unit)) continue;
            UnitRec& rec = UnitTab[unit];
            bool marked = false;
            for (int32_t c = 0; c < kScanChans; ++c) {
                int32_t frag = 0, pos = 0;
                if (GetChanFragment(unit, c, &frag, &pos) != 0) break;
                uint32_t& csts = rec.Csts[frag][pos];
                if (StateOf(csts) == kStateReady && IsPeriodicOnly(csts)) {
                    csts |= kClassFault;
                    done.ChanMask[u][c / 32] &= ~(1u << (c % 32));
                    marked = true;
                }
            }
            if (marked) done.UnitMask &= ~(1u << u);
        }
    }
    ScanCursor = AddrWords{};
    CurrAddress = AddrWords{};
    return failed;
}

// Port search: moves the cursor to a ready port of node 0 that is in the
// cycle; a port of 2, left by the previous step, counts as not ready. Every
// time the search passes the last port it counts a full pass. False after both
// ports were found not ready.
bool FindReadyPort() {
    for (int looked = 0;;) {
        if (ScanCursor.Pr < kScanPorts) {
            if (PortInCycle(ScanCursor.Pr)) break;
            if (++looked == kScanPorts) return false;
        }
        if (++ScanCursor.Pr >= kScanPorts) {
            ScanCursor.Pr = 0;
            ++PortWrapCount;
        }
    }
    CurrAddress.Hs = ScanCursor.Hs;
    CurrAddress.Nd = ScanCursor.Nd;
    CurrAddress.Pr = ScanCursor.Pr;
    return true;
}

// Unit + 1 in channel-major order: past unit 15 the channel advances, past
// channel 63 the port.
void AdvanceCursor() {
    if (++ScanCursor.Un < kUnitsPerPort) return;
    ScanCursor.Un = 0;
    if (++ScanCursor.Ch < kScanChans) return;
    ScanCursor.Ch = 0;
    ++ScanCursor.Pr;
}

// Unit search: moves the cursor to the next scanned unit of a ready port in
// the cycle; false when it ran past the last port.
bool FindScannedUnit(int32_t* unitIndex) {
    while (ScanCursor.Pr < kScanPorts) {
        if (!PortInCycle(ScanCursor.Pr)) {
            ScanCursor.Un = ScanCursor.Ch = 0;
            ++ScanCursor.Pr;
            continue;
        }
        if (ScannedUnitAt(ScanCursor.Pr, ScanCursor.Un, unitIndex)) break;
        AdvanceCursor();
    }
    CurrAddress.Pr = ScanCursor.Pr;
    CurrAddress.Un = ScanCursor.Un;
    CurrAddress.Ch = ScanCursor.Ch;
    return ScanCursor.Pr < kScanPorts;
}

// What a step's read did: none made, one that marked a channel done, or one
// that delivered only a channel marked already (or one the scan does not mark).
enum class ReadOutcome { None, Marked, NothingNew };

// Reads the cursor's channel when it is still not measured. A reading that
// delivered another channel of the unit marks that one; the cursor's channel
// is read again at its next visit.
int32_t ReadCursorChannel(int32_t unit, ReadOutcome* outcome) {
    *outcome = ReadOutcome::None;
    const int32_t port = ScanCursor.Pr, u = ScanCursor.Un;
    int32_t frag = 0, pos = 0;
    int32_t r = GetChanFragment(unit, ScanCursor.Ch, &frag, &pos);
    if (r != 0) return r;
    uint32_t csts = UnitTab[unit].Csts[frag][pos];
    if ((csts & 15) != kClassNotMeasured || !IsPeriodicOnly(csts)) return 0;

    int32_t chan = ScanCursor.Ch;
    r = TakeDCSdata(0, 0, port, u, chan, &RawValue);
    if (r < 0) {
        chan = -(r + 1);
        r = chan < kScanChans ? GetChanFragment(unit, chan, &frag, &pos) : 0;
    }
    // A channel outside the scanned ones has nothing to mark.
    const bool marked = r == 0 && chan < kScanChans &&
                        (UnitTab[unit].Csts[frag][pos] & kClassMask) < kClassFault &&
                        MarkChannelDone(port, u, chan);
    *outcome = marked ? ReadOutcome::Marked : ReadOutcome::NothingNew;
    return r;
}

// The SYNC repeat of a long cycle: once more than 5 seconds have passed since
// the cycle start, every second full pass of the port search (real hardware
// only). The pass count moves only as the search wraps back to port 0, so the
// repeat cannot follow the cursor's port: a node on port 1 would never get its
// frames.
bool SyncRepeatDue() {
    return HostTab.Simulate == 0 && PortWrapCount >= 2 &&
           SecondsSinceCycleStart() > kSyncRepeatAfterSeconds;
}

// A SYNC on every ready port of the cycle whose units are not all done, as
// the cycle start sends one on each ready port, then one pause for the
// answers. Returns the first failed SYNC's code.
int32_t RepeatSync() {
    bool sent = false;
    int32_t failed = 0;
    for (int32_t port = 0; port < kScanPorts; ++port) {
        if (!PortInCycle(port) || PortDone(port)) continue;
        if (SyncOrTakeOut(port, &failed)) sent = true;
    }
    PortWrapCount = 0;
    if (sent) platform::SleepMs(kSyncRepeatPauseMs);
    return failed;
}

// Whether the steps' passes over the channels can bring a SYNC repeat nearer:
// on real hardware with a ready port, until two full passes are counted and
// again once the 5 seconds are over. In between only time can.
bool PassesLeadToSync(bool portFound) {
    return HostTab.Simulate == 0 && portFound &&
           (PortWrapCount < 2 || SecondsSinceCycleStart() > kSyncRepeatAfterSeconds);
}

MessTimeRec MessTimeOf(const platform::TimeOfDay& t) {
    return MessTimeRec{static_cast<uint8_t>(t.Day), static_cast<uint8_t>(t.Hour),
                       static_cast<uint8_t>(t.Minute), static_cast<uint8_t>(t.Second)};
}

constexpr MessAddr kAllNotAddressed{kNotAddressed, kNotAddressed, kNotAddressed, kNotAddressed,
                                    kNotAddressed};

// The reply header of a message the scans write on their own: code, target
// all 100, the given InfoAddr, no error, the time of now.
void WriteScanMessage(int32_t code, const MessAddr& info, const platform::TimeOfDay& now) {
    PutFuncCode(RespMess, static_cast<uint8_t>(code));
    PutTargetAddr(RespMess, kAllNotAddressed);
    PutInfoAddr(RespMess, info);
    PutMessErrorCode(RespMess, 0);
    PutMessErrorAddr(RespMess, 0);
    PutMessTime(RespMess, MessTimeOf(now));
}

void RecordAtCurrAddress(int32_t r) {
    SetDCSerror(static_cast<ErrorCode>(r), CurrAddress.Hs, CurrAddress.Nd, CurrAddress.Pr,
                CurrAddress.Un, CurrAddress.Ch);
    PutMessErrorCode(RespMess, ErrorRecord.LastErrorCode);
    PutMessErrorAddr(RespMess, ErrorRecord.LastErrorAddr);
}

}  // namespace

int32_t ScanChannels(uint32_t* scanDoneFlag) {
    int32_t r = 0;
    lastStepOnlyWaited = false;
    if (ScanStartFlag == 1) {
        quietPasses = 0;
        r = StartCycle();
        if (r != 0) return r;  // a failed SYNC frame is returned unrecorded
    } else {
        const int32_t wrapsBefore = PortWrapCount;
        const uint64_t writesBefore = NIcanWritesMade;
        bool portFound = FindReadyPort();
        if (portFound && SyncRepeatDue()) {
            r = RepeatSync();
            if (r != 0) return r;  // unrecorded, as at the cycle start
        }
        ReadOutcome read = ReadOutcome::None;
        int32_t unit = 0;
        if (portFound && FindScannedUnit(&unit)) {
            r = ReadCursorChannel(unit, &read);
            AdvanceCursor();
        }
        // Whatever the back ends sent (the SYNC repeat, a remote request, an
        // SDO or NMT frame, an object write) goes through the CAN layer's count.
        bool moved = NIcanWritesMade != writesBefore || read == ReadOutcome::Marked;
        if (CycleDone()) {
            ScanStartFlag = 1;
            ScanResetFlag = 1;
            *scanDoneFlag = 1;
            platform::TimeOfDay now = platform::LocalTime();
            FormatTimeText(ScanTimeText, now.Day, now.Hour, now.Minute, now.Second);
            WriteScanMessage(func::ReadAll, kAllNotAddressed, now);
            moved = true;
        }
        if (moved) {
            quietPasses = 0;
        } else {
            if (PortWrapCount != wrapsBefore && quietPasses < kQuietPassesToWait) ++quietPasses;
            // A step waits when it sent no frame and repeats what the last one
            // did: a read that delivered nothing new, or a walk over channels
            // that a whole pass without any change has shown to need nothing;
            // and only time or the bus can bring the next change, not the SYNC
            // repeat's pass count.
            const bool repeats = read == ReadOutcome::NothingNew || !portFound ||
                                 quietPasses >= kQuietPassesToWait;
            lastStepOnlyWaited = r == 0 && repeats && !PassesLeadToSync(portFound);
        }
    }
    if (r > 0) RecordAtCurrAddress(r);
    return r;
}

bool ScanStepOnlyWaited() {
    return lastStepOnlyWaited;
}

int32_t ScanEvents(uint32_t* eventFound) {
    if (EventScanFirst == 1) {
        EventScanCursor = 0;
        EventScanFirst = 0;
    }
    int32_t r = 0;
    uint32_t found = 0;
    WatchEntry& entry = EventWatchTable[EventScanCursor];
    if (entry.Mode == kWatchMode) {
        const int32_t h = entry.Hs, n = entry.Nd, p = entry.Pr, u = entry.Un, c = entry.Ch;
        uint32_t data = 0, status = 0;
        r = WaitDCSevent(h, n, p, u, c, &data, &status);
        if (r != 0) {
            SetDCSerror(static_cast<ErrorCode>(r), h, n, p, u, c);
            PutMessErrorCode(RespMess, ErrorRecord.LastErrorCode);
            PutMessErrorAddr(RespMess, ErrorRecord.LastErrorAddr);
        } else if (StateOf(status) == kStateEvent) {
            found = 1;
            platform::TimeOfDay now = platform::LocalTime();
            FormatTimeText(EventTimeText, now.Day, now.Hour, now.Minute, now.Second);
            EventAddr = AddrWords{h, n, p, u, c};
            EventData = data;
            entry.Data = data;
            EventStat = status;
            entry.Mode = status;  // no longer watched
            r = GetScanInfo();
            WriteScanMessage(func::WaitEvnt,
                             MessAddr{entry.Hs, entry.Nd, entry.Pr, entry.Un, entry.Ch}, now);
            if ((SystemFlags & FlagConsoleShow) && (SystemFlags & kFlagEventConsole)) {
                char text[96];
                std::snprintf(text, sizeof text, " EVENT: h%dn%dp%du%dc%d D=%xh S=%xh", h, n, p, u,
                              c, data, status);
                ConsWrite(2, 22, text);
            }
        }
    }
    *eventFound = found;
    EventScanCursor = (EventScanCursor + 1) % kWatchCount;
    return r;
}

}  // namespace tavrin
