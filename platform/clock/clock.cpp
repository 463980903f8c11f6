/*
 * Keeps every sleep and clock read behind one switch. The system clock sleeps with nanosleep and
 * reads CLOCK_MONOTONIC or the local time. After UseManualClock, one millisecond counter serves
 * both clocks; SleepMs, AdvanceManualClock and any per-read step move it, and LocalTime adds its
 * whole seconds to a UTC start epoch.
 */
#include "platform/clock/clock.h"

#include <time.h>

#include <ctime>

namespace tavrin::platform {

namespace {

bool manual = false;
int64_t manualNowMs = 0;
int64_t manualSlept = 0;
int64_t manualIdleWaits = 0;
int64_t manualStepPerRead = 0;
std::time_t manualStartEpoch = 0;

TimeOfDay FromTm(const std::tm& t, int ms) {
    return TimeOfDay{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms};
}

void SleepRealMs(int32_t ms) {
    // Splits ms into seconds and nanoseconds: 1500 gives 1 s and 500000000 ns.
    timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left back into req, so each retry sleeps only the
    // remainder.
    while (nanosleep(&req, &req) != 0) {
    }
}

}  // namespace

void SleepMs(int32_t ms) {
    if (ms <= 0) return;
    if (manual) {
        manualNowMs += ms;
        manualSlept += ms;
        return;
    }
    SleepRealMs(ms);
}

void IdleWaitMs(int32_t ms) {
    if (ms <= 0) return;
    if (manual) {
        ++manualIdleWaits;
        return;
    }
    SleepRealMs(ms);
}

int64_t MonotonicMs() {
    if (manual) {
        manualNowMs += manualStepPerRead;
        return manualNowMs;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TimeOfDay LocalTime() {
    std::tm t{};
    if (manual) {
        // Only whole seconds move the epoch and the rest becomes the millisecond field: a counter
        // of 2050 gives start plus 2 s, 50 ms.
        std::time_t now = manualStartEpoch + static_cast<std::time_t>(manualNowMs / 1000);
        gmtime_r(&now, &t);
        return FromTm(t, static_cast<int>(manualNowMs % 1000));
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::time_t now = ts.tv_sec;
    localtime_r(&now, &t);
    return FromTm(t, static_cast<int>(ts.tv_nsec / 1000000));
}

void UseManualClock(const TimeOfDay& start) {
    std::tm t{};
    t.tm_year = start.Year - 1900;
    t.tm_mon = start.Month - 1;
    t.tm_mday = start.Day;
    t.tm_hour = start.Hour;
    t.tm_min = start.Minute;
    t.tm_sec = start.Second;
    manualStartEpoch = timegm(&t);  // the manual clock keeps its own time zone: UTC
    // The counter begins at the start's milliseconds, so before any time passes LocalTime's
    // millisecond field matches start.
    manualNowMs = start.Millisecond;
    manualSlept = 0;
    manualIdleWaits = 0;
    // Clears the per-read step, so SetManualClockStepPerRead must be called after this.
    manualStepPerRead = 0;
    manual = true;
}

void AdvanceManualClock(int64_t ms) {
    if (manual && ms > 0) manualNowMs += ms;
}

void UseSystemClock() {
    manual = false;
}
bool ManualClockActive() {
    return manual;
}
int64_t ManualSleptMs() {
    return manualSlept;
}
int64_t ManualIdleWaits() {
    return manualIdleWaits;
}
void SetManualClockStepPerRead(int64_t ms) {
    manualStepPerRead = ms > 0 ? ms : 0;
}

}  // namespace tavrin::platform
