#include "engine/operations/string_event_ops.h"

#include <cstdio>
#include <cstring>

#include "drivers/backend.h"
#include "engine/model/address.h"
#include "engine/model/config_reader.h"
#include "engine/operations/chan_access.h"
#include "engine/operations/dispatch.h"
#include "engine/operations/operation_texts.h"

namespace tavrin {

int32_t EventWatchCursor;
uint32_t EventCount;

namespace {

bool EventCursorReset = true;  // until the first WaitDCSevent call

// A caller's buffer must hold a 60-character text without quotes and its zero.
constexpr int kCallerTextMin = 61;

// A channel holding a new event value whose read mode is exactly event.
constexpr uint32_t kDeliverMask = kStateMask | kReadModeMask;
constexpr uint32_t kDeliverValue = kStateEvent | kReadEvent;

// Copies a text of at most kStringBytes - 1 characters and its zero.
void CopyStringText(char* dst, const char* src) {
    if (dst == src) return;
    size_t len = strnlen(src, kStringBytes - 1);
    std::memmove(dst, src, len);
    dst[len] = '\0';
}

bool AllLevelsAny(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c) {
    return h == kNotAddressed && n == kNotAddressed && p == kNotAddressed && u == kNotAddressed &&
           c == kNotAddressed;
}

// The address that the next list-mode WaitDCSevent uses; moves the cursor on
// every call, list mode or not.
AddrWords NextEventAddress(const AddrWords& given) {
    if (EventCursorReset) {
        EventWatchCursor = 0;
        EventCursorReset = false;
    }
    if (EventWatchCursor < 0 || EventWatchCursor >= kWatchCount) EventWatchCursor = 0;
    AddrWords a = given;
    if (AllLevelsAny(given.Hs, given.Nd, given.Pr, given.Un, given.Ch)) {
        const WatchEntry& e = EventWatchTable[EventWatchCursor];
        a = {e.Hs, e.Nd, e.Pr, e.Un, e.Ch};
    }
    EventWatchCursor = (EventWatchCursor + 1) % kWatchCount;
    return a;
}

}  // namespace

void ResetEventOps() {
    EventWatchCursor = 0;
    EventCursorReset = true;
    EventCount = 0;
}

int SendDCSstring(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, const char* text) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kSendDataRule, &place)) return e;
    CopyStringText(SendString, text);
    BackEndCall call = CallUnitBackEnd(UnitOp::SendStri, h, n, p, u, 0, UnitOf(place));
    return ChanCallOutcome(call, kNoBackEndSendData, place, a);
}

int TakeDCSstring(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, char* out) {
    const AddrWords a{h, n, p, u, c};
    ChanPlace place;
    if (int e = ResolveChecked(a, kTakeStringRule, &place)) return e;
    BackEndCall call = CallUnitBackEnd(UnitOp::TakeStri, h, n, p, u, 0, UnitOf(place));
    if (int r = ChanCallOutcome(call, kNoBackEndTakeData, place, a)) return r;
    CopyStringText(out, TakeString);
    return 0;
}

int WaitDCSevent(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c, uint32_t* value,
                 uint32_t* status) {
    *value = 0;
    *status = 0;
    const AddrWords a = NextEventAddress({h, n, p, u, c});
    ChanPlace place;
    if (int e = ResolveChecked(a, kEventRule, &place)) return e;
    BackEndCall call = CallEventBackEnd(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, UnitOf(place));
    if (!call.Called) return RecordAt(kNoBackEndEvent, a);
    // A failed event call leaves the channel's class as it was.
    if (call.Result != 0) return RecordAt(static_cast<ErrorCode>(call.Result), a);
    // The event state 12 stays: a later call delivers the image again.
    if ((CstsOf(place) & kDeliverMask) == kDeliverValue) {
        uint32_t raw = GetChanWord(place);
        ClassifyChanValue(a, place, raw);
        *value = raw;
        *status = CstsOf(place);
        ++EventCount;
    }
    return 0;
}

int SendCallerString(int32_t h, int32_t n, int32_t p, int32_t u, char* text, int size) {
    if (text == nullptr || size < kCallerTextMin) {
        return static_cast<int>(EngineError(ProcSendDCSdata, ActNone));
    }
    StripQuotes(SendString, text);
    int r = SendDCSstring(h, n, p, u, 0, SendString);
    if (r != 0) std::snprintf(text, size, kSendStringErrorText, static_cast<unsigned>(r));
    return r;
}

int TakeCallerString(int32_t h, int32_t n, int32_t p, int32_t u, char* text, int size) {
    if (text == nullptr || size < kCallerTextMin) {
        return static_cast<int>(EngineError(ProcTakeDCSdata, ActNone));
    }
    // Taken into TakeString itself; the caller gets its text without quotes.
    int r = TakeDCSstring(h, n, p, u, 0, TakeString);
    if (r == 0) {
        StripQuotes(text, TakeString);
    } else {
        std::snprintf(text, size, kTakeStringErrorText, static_cast<unsigned>(r));
    }
    return r;
}

}  // namespace tavrin
