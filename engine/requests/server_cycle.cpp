/*
 * Runs one server cycle over RequMess. Its stages are the pending request, an event check, a scan
 * start, one scan step and one script line, each gated by its mask bit. A non-zero result from an
 * earlier stage skips the event, scan-step and script stages that follow; the scan start ignores
 * the result. The done counters persist across cycles until ResetServerCycle. ScanDoneFlag carries
 * a scan cycle from the cycle that starts it through the cycles that step it, and lastCycleIdle
 * lets ServerCycleIdle report on the cycle just run.
 */
#include "engine/requests/server_cycle.h"

#include "drivers/backend.h"
#include "engine/model/config_files.h"
#include "engine/model/func_code.h"
#include "engine/model/tables.h"
#include "engine/requests/channel_scan.h"
#include "engine/requests/executor.h"
#include "engine/requests/message.h"
#include "engine/script/control_script.h"

namespace tavrin {

uint32_t ReqDoneCount = 1;
uint32_t EventDoneCount = 1;
uint32_t ScanDoneCount = 1;
uint32_t ScriptDoneCount = 1;
uint32_t ScanDoneFlag = 1;

namespace {
// Set at the end of every ServerCycle and read by ServerCycleIdle.
bool lastCycleIdle = false;
}  // namespace

void ResetServerCycle() {
    ReqDoneCount = EventDoneCount = ScanDoneCount = ScriptDoneCount = 1;
    ScanDoneFlag = 1;
    lastCycleIdle = false;
}

namespace {

// Hands out the counter's value and advances it; it skips 0 when it wraps, so
// a reported piece of work is never taken for none.
uint32_t TakeCount(uint32_t& counter) {
    uint32_t value = counter;
    // At 0xFFFFFFFF the next value handed out is 1.
    counter = counter == 0xFFFFFFFF ? 1 : counter + 1;
    return value;
}

// A SystStat request for state 76 starts a scan cycle instead of being executed.
bool IsScanStartRequest() {
    return GetFuncCode(RequMess) == func::SystStat && *MessBytes(RequMess, OffDataWord) == kSystStateScan;
}

bool SystemAboveNodes() {
    // The event, scan-step and script stages run only while SystStatus is above 4.
    return static_cast<int32_t>(SystStatus) > 4;
}

}  // namespace

int32_t ServerCycle(int mask, uint32_t* requestDone, uint32_t* eventDone, uint32_t* scanDone,
                    uint32_t* scriptDone) {
    PutMessLength(RequMess, kMessBytes);
    int32_t result = 0;
    bool worked = false;

    *requestDone = 0;
    // A scan-start request is left for the scan-start stage, so it is never executed as a request.
    if ((mask & kCycleRequest) && GetFuncCode(RequMess) != 0 && !IsScanStartRequest()) {
        worked = true;
        result = ExecRequMess();
        if (result == 0) *requestDone = TakeCount(ReqDoneCount);
    }

    *eventDone = 0;
    if ((mask & kCycleEvent) && SystemAboveNodes() && result == 0) {
        worked = true;
        uint32_t found = 0;
        result = ScanEvents(&found);
        if (result == 0 && found) *eventDone = TakeCount(EventDoneCount);
    }

    *scanDone = 0;
    if ((mask & kCycleScanStart) && IsScanStartRequest()) {
        worked = true;
        ScanDoneFlag = 0;
        PutFuncCode(RequMess, 0);  // consumed: the scan begins, the request is never executed
    }
    // Stepping needs no mask bit: once ScanDoneFlag is 0, each cycle advances the scan until
    // ScanChannels sets the flag again.
    if (SystemAboveNodes() && ScanDoneFlag == 0 && result == 0) {
        result = ScanChannels(&ScanDoneFlag);
        worked = worked || !ScanStepOnlyWaited();
        if (ScanDoneFlag) *scanDone = TakeCount(ScanDoneCount);
    }

    *scriptDone = 0;
    if ((mask & kCycleScript) && SystemAboveNodes() && result == 0) {
        worked = true;
        int32_t lines = 0;
        result = MakeNextControl(CnfFileNames.ScriptRun, TakeString, &lines);
        if (lines == 1) *scriptDone = TakeCount(ScriptDoneCount);
    }
    // A cycle with a non-zero result never counts as idle.
    lastCycleIdle = !worked && result == 0;
    return result;
}

bool ServerCycleIdle() {
    return lastCycleIdle;
}

}  // namespace tavrin
