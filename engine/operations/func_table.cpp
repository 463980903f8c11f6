/*
 * Defines the single table of function codes that the client, executor and script interpreter
 * consult, and the lookups over it. Each row binds a code to its name, how the client sends it and
 * handles the reply, an operation wrapper, the executor's busy value, read and kept words, reply
 * kind and script use. The small wrappers adapt each engine operation to the one FuncOperation
 * shape and drop the arguments it does not use. A constexpr index built from the table maps code /
 * 4 to a row, and a static_assert checks at build time that the codes are ascending multiples of
 * 4, so no two rows can share an index slot.
 */
#include "engine/operations/func_table.h"

#include <array>
#include <cstring>

#include "drivers/backend.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/host_ops.h"
#include "engine/operations/node_unit_ops.h"
#include "engine/operations/string_event_ops.h"

namespace tavrin {

namespace {

// Busy values of SystStatus while a device is being talked to.
constexpr uint32_t kBusySend = 28;
constexpr uint32_t kBusyTake = 76;
constexpr uint32_t kBusyEvent = 140;

// The level masks are cumulative, each adding its own bit to all the ones above: kHost is 1, kNode
// 3, kPort 7, kUnit 15 and kChan 31, so a row's Levels says which address words the client sends,
// from the host down.
constexpr uint8_t kHost = kLevelHost;
constexpr uint8_t kNode = kHost | kLevelNode;
constexpr uint8_t kPort = kNode | kLevelPort;
constexpr uint8_t kUnit = kPort | kLevelUnit;
constexpr uint8_t kChan = kUnit | kLevelChan;

// The operations, each in the one shape the table holds.
int32_t InitHostOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    // Wrappers ignore the data word and out pointers they do not need; InitHost uses only the host
    // word, whatever the rest of the address holds.
    return InitDCShost(a.Hs);
}
int32_t InitNodeOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    // The port goes in as well, matching the kPort levels that the InitNode row sends.
    return InitDCSnode(a.Hs, a.Nd, a.Pr);
}
int32_t InitUnitOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    return InitDCSunit(a.Hs, a.Nd, a.Pr, a.Un);
}
int32_t WritStatOp(const AddrWords& a, uint32_t data, uint32_t*, uint32_t*) {
    return WriteDCSstate(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, data);
}
int32_t SendStatOp(const AddrWords& a, uint32_t data, uint32_t*, uint32_t*) {
    return SendDCSstate(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, data);
}
// Reads leave their result in *word; the row's Read field names the word that is meant to hold it.
int32_t TakeStatOp(const AddrWords& a, uint32_t, uint32_t* word, uint32_t*) {
    return TakeDCSstate(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, word);
}
int32_t ReadStatOp(const AddrWords& a, uint32_t, uint32_t* word, uint32_t*) {
    return ReadDCSstate(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, word);
}
int32_t WritDataOp(const AddrWords& a, uint32_t data, uint32_t*, uint32_t*) {
    return WriteDCSdata(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, data);
}
int32_t SendDataOp(const AddrWords& a, uint32_t data, uint32_t*, uint32_t*) {
    return SendDCSdata(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, data);
}
int32_t TakeDataOp(const AddrWords& a, uint32_t, uint32_t* word, uint32_t*) {
    return TakeDCSdata(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, word);
}
int32_t ReadDataOp(const AddrWords& a, uint32_t, uint32_t* word, uint32_t*) {
    return ReadDCSdata(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, word);
}
int32_t SendStriOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    // SendString is filled before this runs, from the request's string block, as the StringIn
    // reply kind of the SendStri row gives.
    return SendDCSstring(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, SendString);
}
int32_t TakeStriOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    // TakeString receives the text; the StringOut reply kind turns it into the reply's string
    // block afterwards.
    return TakeDCSstring(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, TakeString);
}
int32_t WaitEvntOp(const AddrWords& a, uint32_t, uint32_t* value, uint32_t* status) {
    // The only wrapper that fills both out pointers: the event value goes into word and its status
    // into status.
    return WaitDCSevent(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, value, status);
}
int32_t ClosUnitOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    return CloseDCSunit(a.Hs, a.Nd, a.Pr, a.Un);
}
int32_t ClosNodeOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    // ClosNode passes only host and node, matching the kNode levels of its row.
    return CloseDCSnode(a.Hs, a.Nd);
}
int32_t ClosHostOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    return CloseDCShost(a.Hs);
}
int32_t MoveStriOp(const AddrWords& a, uint32_t, uint32_t*, uint32_t*) {
    // MoveStri takes its text from TakeString, not SendString, so the text last taken is what gets
    // spread over the channels.
    return MoveDCSstring(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, TakeString);
}

using SD = SentData;
using CT = ClientTake;
using RW = ReadWord;
using KW = KeptWord;
using RK = ReplyKind;
using SU = ScriptUse;

}  // namespace

// clang-format off
constexpr FuncCodeEntry FuncCodeTable[kFuncCodeCount] = {
//   code            name          levels system data       client take        operation    host   busy        read word      kept word      reply           echo   script
    {func::InitHost, "InitHost",   kHost, false, SD::None,   CT::SystemLevel,  &InitHostOp, true,  0,          RW::None,       KW::None,       RK::Host,        false, SU::Runs},
    {func::InitNode, "InitNode",   kPort, false, SD::None,   CT::SystemLevel,  &InitNodeOp, false, 0,          RW::None,       KW::None,       RK::Marks,       false, SU::Runs},
    {func::InitUnit, "InitUnit",   kUnit, false, SD::None,   CT::SystemLevel,  &InitUnitOp, false, 0,          RW::None,       KW::None,       RK::Marks,       false, SU::Runs},
    {func::WritStat, "WritStat",   kChan, false, SD::Caller, CT::SystemLevel,  &WritStatOp, false, 0,          RW::None,       KW::StatusKeep, RK::OneWord,     true,  SU::None},
    {func::SendStat, "SendStat",   kChan, false, SD::Caller, CT::SystemLevel,  &SendStatOp, false, kBusySend,  RW::None,       KW::None,       RK::OneWord,     true,  SU::Runs},
    {func::TakeStat, "TakeStat",   kChan, false, SD::None,   CT::ReplyStatus,  &TakeStatOp, false, kBusyTake,  RW::StatusWord, KW::None,       RK::DeviceState, false, SU::Runs},
    {func::ReadStat, "ReadStat",   kChan, false, SD::None,   CT::ReplyStatus,  &ReadStatOp, false, 0,          RW::StatusWord, KW::None,       RK::Word,        false, SU::Runs},
    {func::WritData, "WritData",   kChan, false, SD::Caller, CT::Nothing,      &WritDataOp, false, 0,          RW::None,       KW::DataValue,  RK::OneWord,     true,  SU::None},
    {func::SendData, "SendData",   kChan, false, SD::Caller, CT::Nothing,      &SendDataOp, false, kBusySend,  RW::None,       KW::DataValue,  RK::OneWord,     true,  SU::Runs},
    {func::TakeData, "TakeData",   kChan, false, SD::None,   CT::ReplyValue,   &TakeDataOp, false, kBusyTake,  RW::RawValue,   KW::None,       RK::Word,        false, SU::Runs},
    {func::ReadData, "ReadData",   kChan, false, SD::None,   CT::ReplyValue,   &ReadDataOp, false, 0,          RW::RawValue,   KW::None,       RK::Word,        false, SU::Runs},
    {func::SendStri, "SendStri",   kChan, false, SD::None,   CT::Refused,      &SendStriOp, false, kBusySend,  RW::None,       KW::None,       RK::StringIn,    true,  SU::SendsText},
    {func::TakeStri, "TakeStri",   kChan, false, SD::None,   CT::Refused,      &TakeStriOp, false, kBusyTake,  RW::None,       KW::None,       RK::StringOut,   false, SU::TakesText},
    {func::WaitEvnt, "WaitEvnt",   kHost, false, SD::One,    CT::Event,        &WaitEvntOp, false, kBusyEvent, RW::None,       KW::None,       RK::Event,       false, SU::None},
    {func::ClosUnit, "ClosUnit",   kUnit, false, SD::None,   CT::SystemLevel,  &ClosUnitOp, false, 0,          RW::None,       KW::None,       RK::Marks,       false, SU::Runs},
    {func::ClosNode, "ClosNode",   kNode, false, SD::None,   CT::SystemLevel,  &ClosNodeOp, false, 0,          RW::None,       KW::None,       RK::Marks,       false, SU::Runs},
    {func::ClosHost, "ClosHost",   kHost, false, SD::None,   CT::SystemLevel,  &ClosHostOp, true,  0,          RW::None,       KW::None,       RK::Host,        false, SU::Runs},
    {func::SystStat, "SystStat",   kHost, true,  SD::Caller, CT::DesiredState, nullptr,     true,  0,          RW::None,       KW::None,       RK::SystemState, false, SU::NoOperation},
    {func::SystInfo, "SystInfo",   kHost, true,  SD::Caller, CT::SystemInfo,   nullptr,     true,  0,          RW::None,       KW::None,       RK::HostMaxima,  false, SU::None},
    {func::ReadAll,  "ReadAll",    0,     false, SD::None,   CT::Dump,         nullptr,     false, 0,          RW::None,       KW::None,       RK::Dump,        false, SU::None},
    {func::ReadAllLim, "ReadAllLim", 0,   false, SD::None,   CT::Refused,      nullptr,     false, 0,          RW::None,       KW::None,       RK::LimitDump,   false, SU::None},
    {func::MoveStri, "MoveStri",   kChan, false, SD::None,   CT::Refused,      &MoveStriOp, false, 0,          RW::None,       KW::None,       RK::Echo,        false, SU::NoOperation},
    {func::HostTime, "HostTime",   0,     false, SD::None,   CT::HostTime,     nullptr,     false, 0,          RW::None,       KW::None,       RK::Unknown,     false, SU::None},
    {func::ScanChan, "ScanChan",   0,     false, SD::None,   CT::Snapshot,     nullptr,     false, 0,          RW::None,       KW::None,       RK::Unknown,     false, SU::None},
    {func::GrupChan, "GrupChan",   0,     false, SD::None,   CT::GroupMember,  nullptr,     false, 0,          RW::None,       KW::None,       RK::Unknown,     false, SU::None},
};
// clang-format on

namespace {

// There is one slot for each multiple of 4 from 0 up to func::SingleCycle inclusive, which is why
// the + 1 is needed.
constexpr int kIndexSlots = func::SingleCycle / 4 + 1;

// Row of every code / 4, -1 where no named code is.
constexpr std::array<int8_t, kIndexSlots> MakeIndex() {
    // Slots start at -1 so that codes without a row read as unnamed; int8_t is wide enough because
    // row indexes run from 0 to 24.
    std::array<int8_t, kIndexSlots> index{};
    for (int8_t& slot : index) slot = -1;
    for (int i = 0; i < kFuncCodeCount; ++i) {
        // A later row with the same code / 4 would overwrite an earlier one; the static_assert
        // below rules that out.
        index[FuncCodeTable[i].Code / 4] = static_cast<int8_t>(i);
    }
    return index;
}
constexpr std::array<int8_t, kIndexSlots> kIndex = MakeIndex();

// Strictly ascending codes are also distinct, and multiples of 4 divide exactly, so together these
// checks give each row its own slot of kIndex.
constexpr bool AscendingAndDistinct() {
    for (int i = 1; i < kFuncCodeCount; ++i) {
        if (FuncCodeTable[i].Code <= FuncCodeTable[i - 1].Code) return false;
    }
    for (const FuncCodeEntry& e : FuncCodeTable) {
        if (e.Code % 4 != 0) return false;
    }
    return true;
}
static_assert(AscendingAndDistinct(), "codes are multiples of 4, in ascending order");

}  // namespace

const FuncCodeEntry* FuncRowOf(int32_t code) {
    // A code of 6 fails the % 4 test, and a negative code or one past func::SingleCycle fails the
    // range test; each returns nullptr before kIndex is read.
    if (code < 0 || code % 4 != 0 || code / 4 >= kIndexSlots) return nullptr;
    const int8_t i = kIndex[static_cast<size_t>(code / 4)];
    // A multiple of 4 with no row finds the -1 that the slot was filled with.
    return i < 0 ? nullptr : &FuncCodeTable[i];
}

const char* FuncCodeName(int32_t code) {
    const FuncCodeEntry* row = FuncRowOf(code);
    return row != nullptr ? row->Name : nullptr;
}

// A linear scan with an exact, case-sensitive strcmp; 0 is the answer both for a null name and for
// a name not in the table.
int32_t FuncCodeByName(const char* name) {
    if (name == nullptr) return 0;
    for (const FuncCodeEntry& e : FuncCodeTable) {
        if (std::strcmp(e.Name, name) == 0) return e.Code;
    }
    return 0;
}

bool EchoesRequestBlock(int32_t code) {
    const FuncCodeEntry* row = FuncRowOf(code);
    // Code 100 echoes whether or not it has a row; every other code echoes only through its row's
    // EchoesBlock.
    return (row != nullptr && row->EchoesBlock) || code == 100;
}

}  // namespace tavrin
