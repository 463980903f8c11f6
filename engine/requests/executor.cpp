#include "engine/requests/executor.h"

#include "drivers/backend.h"
#include "engine/errors/error_record.h"
#include "engine/model/bytes.h"
#include "engine/model/config_files.h"
#include "engine/model/host_init.h"
#include "engine/model/request_words.h"
#include "engine/model/tables.h"
#include "engine/operations/data_ops.h"
#include "engine/operations/host_ops.h"
#include "engine/operations/node_unit_ops.h"
#include "engine/operations/string_event_ops.h"
#include "engine/operations/system_state.h"
#include "engine/requests/client.h"
#include "engine/requests/func_code.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"

namespace tavrin {

uint32_t DataValue;

void ResetExecutor() {
    DataValue = 0;
}

namespace {

// Busy values of SystStatus while a device is being talked to.
constexpr uint32_t kBusySend = 28;
constexpr uint32_t kBusyTake = 76;
constexpr uint32_t kBusyEvent = 140;
constexpr uint8_t kNotAddressed = 100;
constexpr int kOffEventStatus = 30;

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

// Marks the InfoAddr levels that the request does not address.
void MarkInfoNotAddressed(bool chan, bool unit, bool port) {
    MessAddr info = GetInfoAddr(RespMess);
    if (chan) info.Ch = kNotAddressed;
    if (unit) info.Un = kNotAddressed;
    if (port) info.Pr = kNotAddressed;
    PutInfoAddr(RespMess, info);
}

int32_t Dispatch(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                 uint32_t data) {
    switch (code) {
        case func::InitHost: {
            int32_t r = HasHostRecord(h) ? InitDCShost(h) : ErrHostMax;
            WriteHostReplyOf(h, false);
            return r;
        }
        case func::InitNode: {
            int32_t r = InitDCSnode(h, n, p);
            MarkInfoNotAddressed(true, true, false);
            return r;
        }
        case func::InitUnit: {
            int32_t r = InitDCSunit(h, n, p, u);
            MarkInfoNotAddressed(true, false, false);
            return r;
        }
        case func::WritStat: {
            StatusKeep = data;
            int32_t r = WriteDCSstate(h, n, p, u, c, data);
            PutMessLength(RespMess, kOneWordLength);
            return r;
        }
        case func::SendStat: {
            int32_t r = RunBusy(kBusySend, [&] { return SendDCSstate(h, n, p, u, c, data); });
            PutMessLength(RespMess, kOneWordLength);
            return r;
        }
        case func::TakeStat: {
            int32_t r =
                RunBusy(kBusyTake, [&] { return TakeDCSstate(h, n, p, u, c, &StatusWord); });
            PutMessLength(RespMess, kOneWordLength);
            PutDataWord(RespMess, StatusWord >> 16);  // the device status value only
            return r;
        }
        case func::ReadStat: {
            int32_t r = ReadDCSstate(h, n, p, u, c, &StatusWord);
            PutMessLength(RespMess, kOneWordLength);
            PutDataWord(RespMess, StatusWord);
            return r;
        }
        case func::WritData: {
            DataValue = data;
            int32_t r = WriteDCSdata(h, n, p, u, c, DataValue);
            PutMessLength(RespMess, kOneWordLength);
            return r;
        }
        case func::SendData: {
            int32_t r = RunBusy(kBusySend, [&] {
                DataValue = data;
                return SendDCSdata(h, n, p, u, c, DataValue);
            });
            PutMessLength(RespMess, kOneWordLength);
            return r;
        }
        case func::TakeData: {
            int32_t r = RunBusy(kBusyTake, [&] { return TakeDCSdata(h, n, p, u, c, &RawValue); });
            PutMessLength(RespMess, kOneWordLength);
            PutDataWord(RespMess, RawValue);
            return r;
        }
        case func::ReadData: {
            int32_t r = ReadDCSdata(h, n, p, u, c, &RawValue);
            PutMessLength(RespMess, kOneWordLength);
            PutDataWord(RespMess, RawValue);
            return r;
        }
        case func::SendStri:
            return RunBusy(kBusySend, [&] {
                int32_t r = TakeStringBlock(RequMess, SendString);
                return r != 0 ? r : SendDCSstring(h, n, p, u, c, SendString);
            });
        case func::TakeStri:
            return RunBusy(kBusyTake, [&] {
                int32_t r = TakeDCSstring(h, n, p, u, c, TakeString);
                return r != 0 ? r : PutStringBlock(RespMess, TakeString);
            });
        case func::WaitEvnt: {
            uint32_t value = 0, status = 0;
            int32_t r =
                RunBusy(kBusyEvent, [&] { return WaitDCSevent(h, n, p, u, c, &value, &status); });
            PutMessLength(RespMess, kEventReplyLength);
            PutDataWord(RespMess, r == 0 ? value : 0);
            PutLe32(&RespMess[kOffEventStatus], r == 0 ? status : 0);
            return r;
        }
        case func::ClosUnit: {
            int32_t r = CloseDCSunit(h, n, p, u);
            MarkInfoNotAddressed(true, false, false);
            return r;
        }
        case func::ClosNode: {
            int32_t r = CloseDCSnode(h, n);
            MarkInfoNotAddressed(true, true, true);
            return r;
        }
        case func::ClosHost: {
            int32_t r = HasHostRecord(h) ? CloseDCShost(h) : ErrHostMax;
            WriteHostReplyOf(h, false);
            return r;
        }
        case func::SystStat: {
            int32_t r = HasHostRecord(h) ? SetSystState(RequMess[OffDataWord]) : ErrHostMax;
            WriteHostReplyOf(h, false);
            if (HasHostRecord(h)) HostTimeout = HostTab.TimeoutSec & 0xFF;
            return r;
        }
        case func::SystInfo:
            WriteHostReplyOf(h, true);
            return HasHostRecord(h) ? 0 : static_cast<int32_t>(ErrHostMax);
        case func::ReadAll:
            return GetScanInfo();
        case func::MoveStri:
            return MoveDCSstring(h, n, p, u, c, TakeString);
        default:
            return static_cast<int32_t>(ErrFunctionUnknown);
    }
}

}  // namespace

int32_t ExecRequMess() {
    int32_t code = GetFuncCode(RequMess);
    LimitCheckFlag = code == func::ReadAllLim ? 1 : 0;
    if (code == func::ReadAllLim) code = func::ReadAll;

    EchoRequestIntoReply();
    MessAddr a = GetTargetAddr(RequMess);
    int32_t result = Dispatch(code, a.Hs, a.Nd, a.Pr, a.Un, a.Ch, GetDataWord(RequMess));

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
