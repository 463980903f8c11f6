// The keyword dispatch of the DCS operations: which family's back end serves an
// operation on a node or unit. With a simulating host the simulator is the only
// back end. Otherwise the unit's (or node's) Manf/Prod keywords are tested in a
// fixed order and the first match wins; a family whose driver lacks the
// operation (a null entry in its BackEnd table) answers as no match.
#pragma once

#include <cstdint>

#include "drivers/backend.h"
#include "engine/model/tables.h"

namespace tavrin {

// The unit-level operations that choose their back end by the unit's keywords.
enum class UnitOp {
    InitUnit,
    SendStat,
    TakeStat,
    SendData,
    TakeData,
    SendStri,
    TakeStri,
    ClosUnit
};

// Outcome of a dispatch: whether a back end was called, and its result.
struct BackEndCall {
    bool Called;
    int Result;
};

// Calls the back end of `op` for unit record `unit`, addressed (h, n, p, u, c);
// InitUnit and ClosUnit do not pass c. Not called: {false, 0}.
BackEndCall CallUnitBackEnd(UnitOp op, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                            const UnitRec& unit);

// The event back end: the Trunvalex one, then (while no error is pending) the
// VORQ one for unit number 100 or a "KAVRA"/"VORQ" unit.
BackEndCall CallEventBackEnd(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                             const UnitRec& unit);

// InitNode of port p of node n, whose unit records are firstUnit onwards. A
// "NatInstr" node makes all three CAN-family searches and keeps the last result;
// "IBM_PC"/"PC_SP" looks for a serial unit among the port's first two records.
// No back end: 0 (the port is made ready without one).
int CallInitNodeBackEnd(int32_t h, int32_t n, int32_t p, int32_t firstUnit);

// ClosNode: whether node n has a back end to close it ("JANZ" has one that does
// nothing), and the call itself (the last result of the calls made).
bool ClosNodeHasBackEnd(int32_t n);
int CallClosNodeBackEnd(int32_t h, int32_t n);

// Before the node file is read again, whatever the states and flags: the CAN
// layer closes every interface and object it still holds (ReleaseNIcanLayer,
// once for the three CAN families), and every family with ports of its own
// closes them (drivers/backend.h, ReleasePorts). Nothing is returned or
// recorded.
void ReleaseOpenPorts();

// Test seam: the family tables the dispatch calls (drivers' BackEndOf by default).
using BackEndLookupFn = const BackEnd& (*)(BackEndFamily);
void UseBackEndLookup(BackEndLookupFn lookup);

}  // namespace tavrin
