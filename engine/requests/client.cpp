/*
 * Turns a caller's address, function code and data word into a request message, runs server cycles
 * until the reply is there, and takes the reply's values back into the engine's words.
 * SetGetByAddress is the entry: it looks up the function code's row and dispatches on the row's
 * ClientTake. Most cases go through ClientRequest, which fills RequMess, then ClientSendRequMess,
 * which waits through WaitForReply and reads RespMess's error and reply kind; CheckRespMess then
 * checks that the reply answers the asked address and code. A negative code asks for the
 * limits-checking variant of the same function. HostTimeout, ClientHostParam and the system maxima
 * are shared with the host reply, which overwrites them.
 */
#include "engine/requests/client.h"

#include <climits>

#include "display/console/error_display.h"
#include "drivers/backend.h"
#include "engine/errors/error_history.h"
#include "engine/errors/error_record.h"
#include "engine/errors/event_record.h"
#include "engine/model/address.h"
#include "engine/model/bytes.h"
#include "engine/model/func_code.h"
#include "engine/model/request_words.h"
#include "engine/model/scan_history.h"
#include "engine/model/snapshot_reader.h"
#include "engine/model/tables.h"
#include "engine/model/time_text.h"
#include "engine/operations/func_table.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "engine/requests/server_cycle.h"
#include "engine/requests/system_setup.h"
#include "platform/clock/clock.h"

namespace tavrin {

// Seconds; WaitForReply gives up once more than HostTimeout / 2 whole seconds have passed, so 5
// means a time-out at 3000 ms (3000 / 1000 = 3 > 2). Each host reply replaces it.
int32_t HostTimeout = 5;
int32_t ClientHostParam = 1;
// 0 until the first SetGetByAddress, which sets the system up once; every call leaves it at 2.
int32_t FirstCallFlag;

// The client's words back to their load values; a later SetGetByAddress then sets the system up
// again.
void ResetClient() {
    HostTimeout = 5;
    ClientHostParam = 1;
    FirstCallFlag = 0;
}

namespace {

// A level outside the byte its message field holds.
constexpr ErrorCode ErrLevelTooLarge = EngineError(ProcGetScanInfo, ActStructure);  // 0x8c101
constexpr uint32_t kEventDelivered = 0x8C;  // Csts & 0xCC: new event value, read mode event
constexpr uint32_t kScanHistoryMask = 8;    // the scan history lists the ready channels
constexpr int32_t kLocalInfoFrom = 10;      // SystInfo data answered without a request
constexpr int32_t kIdleWaitMs = 1;          // the wait loop's pause after a cycle that did nothing

// Each level travels as one byte of the message address, so 256 would arrive as 0 and is refused
// instead.
bool FitsLevel(int32_t level) {
    return level >= 0 && level <= 255;
}

// Each level is cut to its low byte; ClientRequest checks the range first, while CheckRespMess
// compares in this byte form.
MessAddr ToMessAddr(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c) {
    return MessAddr{static_cast<uint8_t>(h), static_cast<uint8_t>(n), static_cast<uint8_t>(p),
                    static_cast<uint8_t>(u), static_cast<uint8_t>(c)};
}

void TimeTextOfMessTime(char (&text)[kTimeTextBytes], const MessTimeRec& t) {
    FormatTimeText(text, t.Day, t.Hour, t.Minute, t.Second);
}

// The reply's error, taken over as the last error without counting it again.
void TakeOverReplyError(ErrorCode code, uint32_t addr) {
    // Overwrites the last error without going through SetDCSerror; the first error is filled only
    // while none is kept.
    ErrorRecord.LastErrorCode = code;
    ErrorRecord.LastErrorAddr = addr;
    if (ErrorRecord.FirstErrorCode == 0) {
        ErrorRecord.FirstErrorCode = code;
        ErrorRecord.FirstErrorAddr = addr;
    }
}

// The system values a host reply carries. The day byte of a SystStat reply is
// 0 when the reply carries no time; ScanTimeText then keeps its text.
void TakeOverHostReply(ReplyKind kind) {
    // Every reply kind that reaches here brings the timeout, host parameter, scan counter and
    // history sizes; only HostMaxima also brings the five maxima.
    HostReplyRec reply = ReadHostReply();
    SystStatus = reply.SystStatus;
    HostTimeout = reply.TimeoutSec;
    ClientHostParam = reply.HostParam;
    ScanCounter = reply.ScanCounter;
    HistScanMax = reply.HistScanMax;
    HistErrorMax = reply.HistErrorMax;
    if (kind == ReplyKind::HostMaxima) {
        SystMax.HostMAX = reply.Maxima[0];
        SystMax.NodeMAX = reply.Maxima[1];
        SystMax.PortMAX = reply.Maxima[2];
        SystMax.UnitMAX = reply.Maxima[3];
        SystMax.ChanMAX = reply.Maxima[4];
    }
    MessTimeRec time = GetMessTime(RespMess);
    if (kind == ReplyKind::SystemState && time.Day != 0) TimeTextOfMessTime(ScanTimeText, time);
}

// An unknown code gives ReplyKind::Unknown, which none of the reply handlers act on.
ReplyKind ReplyKindOf(int32_t code) {
    const FuncCodeEntry* row = FuncRowOf(code);
    return row != nullptr ? row->Reply : ReplyKind::Unknown;
}

// A request's address: the levels its row carries, the others not addressed
// (the lower levels of a system request: none).
AddrWords LevelsOf(const FuncCodeEntry& row, int32_t h, int32_t n, int32_t p, int32_t u,
                   int32_t c) {
    // For a non-system row with only the host and node bits, (h, n, p, u, c) becomes (h, n,
    // kNotAddressed, kNotAddressed, kNotAddressed); a system row puts kLevelNone there instead.
    const int32_t other = row.SystemLevels ? kLevelNone : kNotAddressed;
    auto level = [&](uint8_t bit, int32_t given) { return (row.Levels & bit) ? given : other; };
    return AddrWords{level(kLevelHost, h), level(kLevelNode, n), level(kLevelPort, p),
                     level(kLevelUnit, u), level(kLevelChan, c)};
}

int32_t DataOf(const FuncCodeEntry& row, int32_t callerData) {
    switch (row.Data) {
        case SentData::Caller:
            return callerData;
        case SentData::One:
            return 1;
        case SentData::None:
            break;
    }
    return 0;
}

// Server cycles until the request is done, a scan cycle or an event ended, a
// cycle failed, or more than HostTimeout / 2 whole seconds have passed. A
// cycle that did nothing (the system is down, or the scan waits for its SYNC
// repeat's time) is followed by a short idle wait, so that waiting costs no
// CPU; the time-out still comes within a millisecond of the same moment.
int32_t WaitForReply(bool* timedOut, bool* scanEnded, bool* eventFound) {
    // Each pass runs one server cycle with request handling and scan start, and stops on the first
    // of: request done, scan ended, event found, nonzero result, or time-out.
    const int64_t start = platform::MonotonicMs();
    uint32_t requestDone = 0, eventDone = 0, scanDone = 0, scriptDone = 0;
    int32_t r = 0;
    *timedOut = false;
    for (;;) {
        r = ServerCycle(kCycleRequest | kCycleScanStart, &requestDone, &eventDone, &scanDone,
                        &scriptDone);
        if (requestDone != 0 || scanDone != 0 || eventDone != 0 || r != 0) break;
        // Whole seconds are compared, so with HostTimeout 4 the wait ends after 3000 ms, not 2000.
        if ((platform::MonotonicMs() - start) / 1000 > HostTimeout / 2) {
            *timedOut = true;
            break;
        }
        // The pause follows only a cycle the server marks idle, so a busy wait is never slowed.
        if (ServerCycleIdle()) platform::IdleWaitMs(kIdleWaitMs);
    }
    *scanEnded = scanDone != 0;
    *eventFound = eventDone != 0;
    return r;
}

// The SystInfo values answered without a request (data 10 and above).
uint32_t LocalSystInfo(uint32_t data, int32_t host) {
    // Codes 10 and anything not listed fall to 0.
    switch (data) {
        case 11:
            return static_cast<uint32_t>(HostTimeout);
        case 12:
            return static_cast<uint32_t>(ClientHostParam);
        case 13:
            return static_cast<uint32_t>(HistScanMax);
        case 14:
            return static_cast<uint32_t>(HistErrorMax);
        case 15:
            return static_cast<uint32_t>(SystMax.HostMAX);
        case 16:
            return static_cast<uint32_t>(SystMax.NodeMAX);
        case 17:
            return static_cast<uint32_t>(SystMax.PortMAX);
        case 18:
            return static_cast<uint32_t>(SystMax.UnitMAX);
        case 19:
            return static_cast<uint32_t>(SystMax.ChanMAX);
        case 20:
            return static_cast<uint32_t>(ChanCountOk);
        case 21:
            return static_cast<uint32_t>(ChanCountWarn);
        case 22:
            return static_cast<uint32_t>(ChanCountAlarm);
        case 23:
            return static_cast<uint32_t>(ChanCountFault);
        case 24:
            return host == 0 ? static_cast<uint32_t>(HostTab.Simulate) : 0;  // only host 0
        default:
            return 0;
    }
}

}  // namespace

// The reply must name the asked address and code, or the result is ErrMessWrongParams, recorded at
// the asked address and leaving *word unset. String replies also take the string block, and event
// replies replace *word with the event status after storing the event's address and data.
int32_t CheckRespMess(int32_t host, int32_t node, int32_t port, int32_t unit, int32_t chan,
                      int32_t code, uint32_t* word) {
    int32_t r = 0;
    MessAddr target = GetTargetAddr(RespMess);
    MessAddr asked = ToMessAddr(host, node, port, unit, chan);
    if (target.Hs != asked.Hs || target.Nd != asked.Nd || target.Pr != asked.Pr ||
        target.Un != asked.Un || target.Ch != asked.Ch ||
        GetFuncCode(RespMess) != static_cast<uint8_t>(code)) {
        r = static_cast<int32_t>(ErrMessWrongParams);
    } else {
        *word = GetDataWord(RespMess);
        const ReplyKind kind = ReplyKindOf(code);
        if (kind == ReplyKind::StringOut) {
            r = TakeStringBlock(RespMess, TakeString);
        } else if (kind == ReplyKind::Event) {
            MessAddr info = GetInfoAddr(RespMess);
            EventAddr = AddrWords{info.Hs, info.Nd, info.Pr, info.Un, info.Ch};
            EventData = GetDataWord(RespMess);
            EventStat = GetEventStatus(RespMess);
            *word = EventStat;
        }
    }
    if (r != 0) SetDCSerror(static_cast<ErrorCode>(r), host, node, port, unit, chan);
    return r;
}

// Stamps a new message id and the code; SingleCycle runs exactly one server cycle without
// advancing the request counter or clearing the reply, and writes its code into RespMess first so
// the reply kind below is SingleCycle's.
int32_t ClientSendRequMess(int32_t code) {
    PutMessId(RequMess, NextRequestId());
    PutFuncCode(RequMess, static_cast<uint8_t>(code));

    int32_t result = 0;
    bool timedOut = false, scanEnded = false, eventFound = false;
    if (code == func::SingleCycle) {
        PutFuncCode(RespMess, static_cast<uint8_t>(func::SingleCycle));
        uint32_t requestDone = 0, eventDone = 0, scanDone = 0, scriptDone = 0;
        result = ServerCycle(kCycleRequest | kCycleScanStart, &requestDone, &eventDone, &scanDone,
                             &scriptDone);
    } else {
        AdvanceRequestCounter();
        ClearReplyKeepingTime();
        result = WaitForReply(&timedOut, &scanEnded, &eventFound);
    }

    // A time-out is recorded at CurrAddress, the caller's address set by SetGetByAddress, and
    // copied into the reply's error fields.
    if (timedOut) {
        result = static_cast<int32_t>(WarnClientTimeout);
        SetDCSerror(WarnClientTimeout, CurrAddress.Hs, CurrAddress.Nd, CurrAddress.Pr,
                    CurrAddress.Un, CurrAddress.Ch);
        PutMessErrorCode(RespMess, ErrorRecord.LastErrorCode);
        PutMessErrorAddr(RespMess, ErrorRecord.LastErrorAddr);
    }
    // The local scan counter counts each scan end the wait saw; a later host reply replaces it
    // with the host's count.
    if (scanEnded) ++ScanCounter;
    if (eventFound) ShowDCSevent(10, 22);

    ErrorCode replyError = GetMessErrorCode(RespMess);
    const ReplyKind kind = ReplyKindOf(GetFuncCode(RespMess));
    // Only a nonzero low byte marks a reply error; it then becomes the result, and the reply's
    // system values and time are not taken over.
    if ((replyError & 0xFF) != 0) {
        result = static_cast<int32_t>(replyError);
        TakeOverReplyError(replyError, GetMessErrorAddr(RespMess));
    } else if (kind == ReplyKind::Host || kind == ReplyKind::HostMaxima ||
               kind == ReplyKind::SystemState) {
        TakeOverHostReply(kind);
    } else if (kind == ReplyKind::Dump) {
        TimeTextOfMessTime(ScanTimeText, GetMessTime(RespMess));
    } else if (kind == ReplyKind::Event) {
        TimeTextOfMessTime(EventTimeText, GetMessTime(RespMess));
    }
    return result;
}

int32_t ClientRequest(int32_t host, int32_t node, int32_t port, int32_t unit, int32_t chan,
                      int32_t code, int32_t data) {
    // The one code whose negation overflows int32_t; no limits variant exists for it.
    if (code == INT32_MIN) return static_cast<int32_t>(ErrUnknownFunct);
    if (!FitsLevel(host) || !FitsLevel(node) || !FitsLevel(port) || !FitsLevel(unit) ||
        !FitsLevel(chan)) {
        return static_cast<int32_t>(ErrLevelTooLarge);
    }
    // A negative code is the limits variant of -code; the row lookup uses the positive code.
    const bool limits = code < 0;
    code = limits ? -code : code;

    PutMessLength(RequMess, kRequestLength);
    PutTargetAddr(RequMess, ToMessAddr(host, node, port, unit, chan));
    PutInfoAddr(RequMess, MessAddr{kLevelNone, 0, kLevelNone, 0, 0});
    // Both error bytes of the request are cleared in place, so no earlier error travels with it.
    uint8_t* errorBytes = MessBytesToWrite(RequMess, OffMessErrorCode, 2);
    errorBytes[0] = 0;
    errorBytes[1] = 0;
    PutDataWord(RequMess, static_cast<uint32_t>(data));

    const ReplyKind kind = ReplyKindOf(code);
    // The limits variant sends ReadAllLim and writes no scan history; the plain dump writes it
    // only after the request succeeded.
    if (kind == ReplyKind::Dump) {
        if (limits) return ClientSendRequMess(func::ReadAllLim);
        int32_t r = ClientSendRequMess(code);
        return r != 0 ? r : WriteReplyScanHistory(kScanHistoryMask);
    }
    if (kind == ReplyKind::StringIn) {
        // A string that cannot be put into the request stops it before anything is sent.
        if (int32_t r = PutStringBlock(RequMess, SendString)) return r;
    }
    return ClientSendRequMess(code);
}

// Reads every argument through its pointer and always writes value, status and error, with 0 for
// any the function's case does not set.
int32_t SetGetByAddress(const int32_t* host, const int32_t* node, const int32_t* port,
                        const int32_t* unit, const int32_t* chan, const int32_t* code,
                        const int32_t* data, float* value, uint32_t* status, int32_t* error) {
    if (FirstCallFlag < 1) {
        EnsureSystemSetUp();
        SetTimeTextNow(ScanTimeText);  // the engine's start time
        FirstCallFlag = 1;
    }
    // Clears the low two bits of SystStatus on every call.
    SystStatus &= 0xFFFC;

    const int32_t h = *host, n = *node, p = *port, u = *unit, c = *chan;
    CurrAddress = AddrWords{h, n, p, u, c};
    int32_t fc = *code;
    const int32_t dw = *data;
    FirstCallFlag = 2;

    float v = 0;
    uint32_t st = 0;
    int32_t r = 0;
    // LimitCheckFlag keeps its previous value on this path.
    if (fc == INT32_MIN) {
        fc = 0;  // has no absolute value: refused below
    } else if (fc < 0) {
        LimitCheckFlag = 1;
        fc = -fc;
    } else {
        LimitCheckFlag = 0;
    }
    const FuncCodeEntry* row = FuncRowOf(fc);
    const ClientTake take = row != nullptr ? row->Take : ClientTake::Refused;
    // Stored before the state is checked, so a refused state stays in DesiredSystState.
    if (take == ClientTake::DesiredState) DesiredSystState = dw;

    // The request of the row: its levels and data word.
    AddrWords a{};
    if (row != nullptr) a = LevelsOf(*row, h, n, p, u, c);
    // Only cases that come from a row call send, so *row is never null there; Refused, the case of
    // a missing row, sends nothing.
    auto send = [&]() { return ClientRequest(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, fc, DataOf(*row, dw)); };
    uint32_t word = 0;
    auto sendAndCheck = [&]() {
        int32_t result = send();
        return result != 0 ? result : CheckRespMess(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, fc, &word);
    };
    switch (take) {
        case ClientTake::SystemLevel:
            r = send();
            st = SystStatus;
            break;
        case ClientTake::Nothing:
            r = send();
            break;
        case ClientTake::ReplyStatus:
            r = sendAndCheck();
            st = word;
            break;
        case ClientTake::ReplyValue:
            r = sendAndCheck();
            if (r == 0) v = static_cast<float>(word);
            break;
        case ClientTake::Event:
            r = sendAndCheck();
            if (r == 0 && (word & 0xCC) == kEventDelivered) {
                v = static_cast<float>(EventData);
                st = word;
            }
            break;
        case ClientTake::DesiredState:
            // Only these states are sent; st takes the state when it is 4, 8 or 12, while entering
            // the scan state stamps ScanTimeText with the current time instead.
            if (dw == 0 || dw == 4 || dw == 8 || dw == 12 || dw == kSystStateScan) {
                r = send();
                if (r == 0 && dw != 0 && dw != kSystStateScan) st = static_cast<uint32_t>(dw);
                if (r == 0 && dw == kSystStateScan) SetTimeTextNow(ScanTimeText);
            } else {
                r = static_cast<int32_t>(ErrUnknownDesiredState);
            }
            break;
        case ClientTake::SystemInfo:
            // The unsigned cast sends negative data to LocalSystInfo, for example -1 becomes
            // 0xFFFFFFFF and gives 0.
            if (static_cast<uint32_t>(dw) < kLocalInfoFrom) {
                r = send();
                if (r == 0 && dw == 0) {
                    st = SystStatus;
                    v = static_cast<float>(HostTimeout);
                } else if (r == 0 && dw == 1) {
                    st = ScanCounter;
                }
            } else {
                st = LocalSystInfo(static_cast<uint32_t>(dw), h);
            }
            break;
        case ClientTake::Dump:
            // The code is negated again when limits were asked, so ClientRequest picks ReadAllLim;
            // the data word is always 0.
            r = ClientRequest(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, LimitCheckFlag ? -fc : fc, 0);
            break;
        case ClientTake::HostTime:
            v = static_cast<float>(HostTimeout);
            st = static_cast<uint32_t>(ClientHostParam);
            break;
        case ClientTake::Snapshot:
            // Both cases read the last reply's dump locally with nothing sent, and r stays 0.
            GetChanFromSnapshot(ReplyDump(), h, n, p, u, c, &v, &st);  // records its own failures
            break;
        case ClientTake::GroupMember:
            GetGroupMember(ReplyDump(), c, dw, &v, &st);
            break;
        case ClientTake::Refused:
            r = static_cast<int32_t>(ErrUnknownFunct);
            break;
    }

    *value = v;
    *status = st;
    *error = r;
    // Every nonzero result is recorded at the caller's own address, not at the row's levels.
    if (r != 0) SetDCSerror(static_cast<ErrorCode>(r), h, n, p, u, c);
    return r;
}

}  // namespace tavrin
