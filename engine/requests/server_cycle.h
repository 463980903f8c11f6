// The server side's cycle: executes the pending request, checks an event,
// runs a script line, and advances the channel scan by one step while a scan
// cycle is under way.
#pragma once

#include <cstdint>

namespace tavrin {

// Counters that report finished work (1 at load; they hand out their value and
// skip 0 when they wrap), and the flag of the channel scan's cycle.
extern uint32_t ReqDoneCount;
extern uint32_t EventDoneCount;
extern uint32_t ScanDoneCount;
extern uint32_t ScriptDoneCount;
extern uint32_t ScanDoneFlag;  // 1 at load: no scan cycle under way

// The counters and the flag back to their load values.
void ResetServerCycle();

// Mask bits of ServerCycle.
inline constexpr int kCycleRequest = 1;    // execute the pending request
inline constexpr int kCycleEvent = 2;      // check one entry of the event watch list
inline constexpr int kCycleScanStart = 4;  // a SystStat 76 request starts a scan cycle
inline constexpr int kCycleScript = 8;     // run a line of "Scri_Run.txt"

// One cycle. Each *...Done output is 0, or the non-zero count of that kind of
// finished work. Returns 0, a positive ErrorCode or the executor's negative
// result.
int32_t ServerCycle(int mask, uint32_t* requestDone, uint32_t* eventDone, uint32_t* scanDone,
                    uint32_t* scriptDone);

// Whether the last cycle did nothing that could make the next one behave
// otherwise: it executed no request, started no scan, checked no event, ran
// no script line, and its scan step (if any) only waited. A loop that runs
// cycles until something happens gives the CPU away after such a cycle.
bool ServerCycleIdle();

}  // namespace tavrin
