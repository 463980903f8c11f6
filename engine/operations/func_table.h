// The one table of function codes. For each named code: its name, the
// operation it runs, how the client sends it and what it takes from the reply,
// how the executor runs it and answers, and what a control script does with
// its keyword. The client, the executor and the script interpreter all work
// from this table; none of them switches on the code itself.
#pragma once

#include <cstdint>

#include "engine/errors/error_record.h"
#include "engine/model/func_code.h"

namespace tavrin {

// The operation of a code, as the executor and the script run it: address,
// data word, and where a read leaves its word (and WaitEvnt its status).
using FuncOperation = int32_t (*)(const AddrWords& a, uint32_t data, uint32_t* word,
                                  uint32_t* status);

// The address levels a request carries.
inline constexpr uint8_t kLevelHost = 1;
inline constexpr uint8_t kLevelNode = 2;
inline constexpr uint8_t kLevelPort = 4;
inline constexpr uint8_t kLevelUnit = 8;
inline constexpr uint8_t kLevelChan = 16;

// The data word the client sends: none (0), the caller's, or 1.
enum class SentData : uint8_t { None, Caller, One };

// What the client takes from the reply, or answers itself without a request.
enum class ClientTake : uint8_t {
    Refused,       // not a code a caller may send (0x8f001)
    SystemLevel,   // status: SystStatus afterwards
    Nothing,       // neither value nor status
    ReplyStatus,   // status: the reply word
    ReplyValue,    // value: the reply word
    Event,         // value and status of a delivered event
    DesiredState,  // SystStat: the levels asked for and reached
    SystemInfo,    // SystInfo: host values, the local ones answered here
    Dump,          // ReadAll, with limit bytes for a negative code
    HostTime,      // answered here: the time-out and the host parameter
    Snapshot,      // answered here: a channel of the last dump
    GroupMember,   // answered here: a group member of the last dump
};

// What the executor's reply carries besides the echo of the request.
enum class ReplyKind : uint8_t {
    Unknown,      // not executed (0xa3601)
    Echo,         // the echo only
    Marks,        // InfoAddr's port, unit and channel levels the request lacks marked 100
    OneWord,      // MessLength 4
    DeviceState,  // MessLength 4, data word: bits 16-31 of the word read
    Word,         // MessLength 4, data word: the word read
    Event,        // MessLength 8, value and status, both 0 unless the operation succeeded
    StringIn,     // the request's string block goes into SendString before the operation
    StringOut,    // TakeString becomes the reply's string block after it
    Host,         // the host reply
    HostMaxima,   // the host reply with the built-in maxima
    SystemState,  // the host reply, the client's time-out and the channel start's time
    Dump,         // the scan dump
    LimitDump,    // the scan dump with limit bytes
};

// The word a read leaves its result in, and the word the executor keeps the
// request's data word in.
enum class ReadWord : uint8_t { None, StatusWord, RawValue };
enum class KeptWord : uint8_t { None, StatusKeep, DataValue };

// A control script's keyword: not one, runs its operation, names one that
// runs nothing (recorded as 1), or takes or sends a text and runs nothing.
enum class ScriptUse : uint8_t { None, Runs, NoOperation, SendsText, TakesText };

struct FuncCodeEntry {
    int32_t Code;
    const char* Name;
    // The client.
    uint8_t Levels;     // the levels sent; the others go as 100 (99 with SystemLevels)
    bool SystemLevels;  // the lower levels of a system request: 99
    SentData Data;
    ClientTake Take;
    // The executor; the script runs Operation too.
    FuncOperation Operation;  // null: the executor's reply kind does the work
    bool NeedsHost;           // host 0 only; another host is refused with 0x10801
    uint32_t Busy;            // SystStatus while the device is asked (0: none)
    ReadWord Read;
    KeptWord Keep;
    ReplyKind Reply;
    bool EchoesBlock;  // the reply echoes the request's block (writes, sends, SendStri)
    // The script.
    ScriptUse Script;
};

// Every named code, in ascending order.
inline constexpr int kFuncCodeCount = 25;
extern const FuncCodeEntry FuncCodeTable[kFuncCodeCount];

// The row of a code, or nullptr for a code without a name.
const FuncCodeEntry* FuncRowOf(int32_t code);

// Name of a code ("InitHost"), or nullptr for a code without a name.
const char* FuncCodeName(int32_t code);

// Code of a name, or 0 for a name that is not in the table.
int32_t FuncCodeByName(const char* name);

// Codes whose reply carries the request's bytes from offset 26 on, as far as
// the request's block length reaches: the rows that echo their block, and the
// unnamed code 100.
bool EchoesRequestBlock(int32_t code);

}  // namespace tavrin
