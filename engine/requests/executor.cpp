#include "engine/requests/executor.h"

#include "drivers/backend.h"
#include "engine/errors/error_record.h"
#include "engine/model/address.h"
#include "engine/model/config_files.h"
#include "engine/model/request_words.h"
#include "engine/model/tables.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/func_table.h"
#include "engine/operations/system_state.h"
#include "engine/requests/client.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "platform/clock/clock.h"

namespace tavrin {

uint32_t DataValue;

void ResetExecutor() {
    DataValue = 0;
}

namespace {

// A system that is up (state bits 8 or 12) shows the busy value while the
// operation runs and is idle (8) afterwards; at any other level SystStatus
// keeps its value.
template <class Operation>
int32_t RunBusy(uint32_t busyValue, Operation operation) {
    if (IsReady(SystStatus)) SystStatus = busyValue;
    int32_t r = operation();
    if ((SystStatus & 0xFC) == busyValue) SystStatus = kStateReady;
    return r;
}

// The host record of a request: only host 0 has one. Requests that read it
// refuse any other host before they run, and reply from an empty record.
bool HasHostRecord(int32_t host) {
    return host == 0;
}
void WriteHostReplyOf(int32_t host, bool withMaxima) {
    WriteHostReply(HasHostRecord(host) ? HostTab : HostRec{}, withMaxima);
}

// Marks the InfoAddr levels below the node that the request does not address.
void MarkInfoNotAddressed(uint8_t levels) {
    MessAddr info = GetInfoAddr(RespMess);
    if ((levels & kLevelChan) == 0) info.Ch = kNotAddressed;
    if ((levels & kLevelUnit) == 0) info.Un = kNotAddressed;
    if ((levels & kLevelPort) == 0) info.Pr = kNotAddressed;
    PutInfoAddr(RespMess, info);
}

MessTimeRec MessTimeOf(const platform::TimeOfDay& t) {
    return MessTimeRec{static_cast<uint8_t>(t.Day), static_cast<uint8_t>(t.Hour),
                       static_cast<uint8_t>(t.Minute), static_cast<uint8_t>(t.Second)};
}

uint32_t* ReadWordOf(const FuncCodeEntry& row, uint32_t* none) {
    switch (row.Read) {
        case ReadWord::StatusWord:
            return &StatusWord;
        case ReadWord::RawValue:
            return &RawValue;
        case ReadWord::None:
            break;
    }
    return none;
}

// Runs the request of `row` at address a with its data word and writes what
// the reply carries besides the echo. Returns the result.
int32_t RunAndAnswer(const FuncCodeEntry& row, const AddrWords& a, uint32_t data) {
    if (row.Reply == ReplyKind::Unknown) return static_cast<int32_t>(ErrFunctionUnknown);
    if (row.Keep == KeptWord::StatusKeep) StatusKeep = data;
    if (row.Keep == KeptWord::DataValue) DataValue = data;
    const bool host = HasHostRecord(a.Hs);
    uint32_t other = 0, status = 0;
    uint32_t* word = ReadWordOf(row, &other);
    ChansStartRec start;

    auto operate = [&]() -> int32_t {
        if (row.NeedsHost && !host) return static_cast<int32_t>(ErrHostMax);
        if (row.Reply == ReplyKind::StringIn) {
            if (int32_t r = TakeStringBlock(RequMess, SendString)) return r;
        }
        int32_t r = 0;
        if (row.Operation != nullptr) {
            r = row.Operation(a, data, word, &status);
        } else if (row.Reply == ReplyKind::SystemState) {
            r = SetSystState(static_cast<uint8_t>(data), &start);
        } else if (row.Reply == ReplyKind::Dump || row.Reply == ReplyKind::LimitDump) {
            r = GetScanInfo();
        }
        if (r == 0 && row.Reply == ReplyKind::StringOut) r = PutStringBlock(RespMess, TakeString);
        return r;
    };
    const int32_t r = row.Busy != 0 ? RunBusy(row.Busy, operate) : operate();

    switch (row.Reply) {
        case ReplyKind::Marks:
            MarkInfoNotAddressed(row.Levels);
            break;
        case ReplyKind::OneWord:
            PutMessLength(RespMess, kOneWordLength);
            break;
        case ReplyKind::DeviceState:
            PutMessLength(RespMess, kOneWordLength);
            PutDataWord(RespMess, *word >> 16);  // the device status value only
            break;
        case ReplyKind::Word:
            PutMessLength(RespMess, kOneWordLength);
            PutDataWord(RespMess, *word);
            break;
        case ReplyKind::Event:
            PutMessLength(RespMess, kEventReplyLength);
            PutDataWord(RespMess, r == 0 ? *word : 0);
            PutEventStatus(RespMess, r == 0 ? status : 0);
            break;
        case ReplyKind::Host:
        case ReplyKind::HostMaxima:
            WriteHostReplyOf(a.Hs, row.Reply == ReplyKind::HostMaxima);
            break;
        case ReplyKind::SystemState:
            WriteHostReplyOf(a.Hs, false);
            if (host) HostTimeout = HostTab.TimeoutSec & 0xFF;
            // The reply carries the time the channels were started.
            if (start.Started) PutMessTime(RespMess, MessTimeOf(start.At));
            break;
        default:  // the echo, the string blocks and the dump need nothing more
            break;
    }
    return r;
}

}  // namespace

int32_t ExecRequMess() {
    const FuncCodeEntry* row = FuncRowOf(GetFuncCode(RequMess));
    LimitCheckFlag = row != nullptr && row->Reply == ReplyKind::LimitDump ? 1 : 0;

    EchoRequestIntoReply();
    MessAddr a = GetTargetAddr(RequMess);
    int32_t result = row != nullptr
                         ? RunAndAnswer(*row, {a.Hs, a.Nd, a.Pr, a.Un, a.Ch}, GetDataWord(RequMess))
                         : static_cast<int32_t>(ErrFunctionUnknown);

    if (result > 0) {
        SetDCSerror(static_cast<ErrorCode>(result), a.Hs, a.Nd, a.Pr, a.Un, a.Ch);
        PutMessErrorCode(RespMess, ErrorRecord.LastErrorCode);
        PutMessErrorAddr(RespMess, ErrorRecord.LastErrorAddr);
    } else {
        PutMessErrorCode(RespMess, 0);
        PutMessErrorAddr(RespMess, 0);
    }
    return result;
}

}  // namespace tavrin
