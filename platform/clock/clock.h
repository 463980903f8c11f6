// Sleeping, the time of day and a monotonic clock. Every pause and clock read
// of the engine goes through here, so tests can swap in a manual clock that
// advances only when something sleeps (or when the test moves it).
#pragma once

#include <cstdint>

namespace tavrin::platform {

struct TimeOfDay {
    int Year;   // e.g. 2026
    int Month;  // 1-12
    int Day;    // day of month, 1-31
    int Hour;
    int Minute;
    int Second;
    int Millisecond;
};

void SleepMs(int32_t ms);
// Gives the CPU away for about `ms` milliseconds while a loop has nothing to
// do. Unlike SleepMs it is no pause of the program's own: the manual clock
// neither waits nor moves, it only counts the call (ManualIdleWaits).
void IdleWaitMs(int32_t ms);
int64_t MonotonicMs();
TimeOfDay LocalTime();

// Test hooks: a manual clock starting at `start` (monotonic time 0); SleepMs
// then returns at once after moving both clocks forward.
void UseManualClock(const TimeOfDay& start);
void AdvanceManualClock(int64_t ms);
void UseSystemClock();
bool ManualClockActive();
// Total milliseconds slept through SleepMs since the manual clock was installed.
int64_t ManualSleptMs();
// IdleWaitMs calls since the manual clock was installed.
int64_t ManualIdleWaits();
// Makes every MonotonicMs read of the manual clock move it forward by `ms`
// first (0, the default, stops it), so that a loop that waits on the clock
// without sleeping comes to its end in a test.
void SetManualClockStepPerRead(int64_t ms);

}  // namespace tavrin::platform
