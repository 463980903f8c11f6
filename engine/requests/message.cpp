#include "engine/requests/message.h"

#include <cstring>

#include "engine/errors/error_history.h"
#include "engine/model/bytes.h"
#include "engine/model/scan_history.h"
#include "engine/model/value_code.h"
#include "engine/operations/func_table.h"

namespace tavrin {

MessBuffer RequMess;
MessBuffer RespMess;
int32_t RequestCounter = 1;
int32_t MessCursor = kMessHeaderBytes;

void ResetMessages() {
    std::memset(RequMess, 0, sizeof RequMess);
    std::memset(RespMess, 0, sizeof RespMess);
    RequestCounter = 1;
    MessCursor = kMessHeaderBytes;
}

namespace {

constexpr int kRequestIdCount = 126;

// Addresses are stored channel first: channel, unit, port, node, host.
MessAddr GetAddrAt(const MessBuffer& m, int off) {
    return MessAddr{m[off + 4], m[off + 3], m[off + 2], m[off + 1], m[off]};
}
void PutAddrAt(MessBuffer& m, int off, const MessAddr& a) {
    m[off] = a.Ch;
    m[off + 1] = a.Un;
    m[off + 2] = a.Pr;
    m[off + 3] = a.Nd;
    m[off + 4] = a.Hs;
}

}  // namespace

uint16_t GetMessLength(const MessBuffer& m) {
    return GetLe16(&m[OffMessLength]);
}
void PutMessLength(MessBuffer& m, uint16_t length) {
    PutLe16(&m[OffMessLength], length);
}
MessAddr GetTargetAddr(const MessBuffer& m) {
    return GetAddrAt(m, OffTargetAddr);
}
void PutTargetAddr(MessBuffer& m, const MessAddr& a) {
    PutAddrAt(m, OffTargetAddr, a);
}
MessAddr GetInfoAddr(const MessBuffer& m) {
    return GetAddrAt(m, OffInfoAddr);
}
void PutInfoAddr(MessBuffer& m, const MessAddr& a) {
    PutAddrAt(m, OffInfoAddr, a);
}
ErrorCode GetMessErrorCode(const MessBuffer& m) {
    return GetLe32(&m[OffMessErrorCode]);
}
void PutMessErrorCode(MessBuffer& m, ErrorCode code) {
    PutLe32(&m[OffMessErrorCode], code);
}
uint32_t GetMessErrorAddr(const MessBuffer& m) {
    return GetLe32(&m[OffMessErrorAddr]);
}
void PutMessErrorAddr(MessBuffer& m, uint32_t packed) {
    PutLe32(&m[OffMessErrorAddr], packed);
}
MessTimeRec GetMessTime(const MessBuffer& m) {
    return MessTimeRec{m[OffMessTime], m[OffMessTime + 1], m[OffMessTime + 2], m[OffMessTime + 3]};
}
void PutMessTime(MessBuffer& m, const MessTimeRec& t) {
    m[OffMessTime] = t.Day;
    m[OffMessTime + 1] = t.Hour;
    m[OffMessTime + 2] = t.Minute;
    m[OffMessTime + 3] = t.Second;
}
uint32_t GetDataWord(const MessBuffer& m) {
    return GetLe32(&m[OffDataWord]);
}
void PutDataWord(MessBuffer& m, uint32_t word) {
    PutLe32(&m[OffDataWord], word);
}
uint16_t GetBlockLength(const MessBuffer& m) {
    return GetLe16(&m[OffBlockLength]);
}
void PutBlockLength(MessBuffer& m, uint16_t length) {
    PutLe16(&m[OffBlockLength], length);
}
uint32_t GetEventStatus(const MessBuffer& m) {
    return GetLe32(&m[OffEventStatus]);
}
void PutEventStatus(MessBuffer& m, uint32_t status) {
    PutLe32(&m[OffEventStatus], status);
}

uint8_t NextRequestId() {
    return static_cast<uint8_t>(2 * RequestCounter - 1);
}

void AdvanceRequestCounter() {
    ++RequestCounter;
    if (RequestCounter > kRequestIdCount) RequestCounter = 1;
}

void EchoRequestIntoReply() {
    std::memcpy(RespMess, RequMess, OffMessErrorCode);
    std::memset(RespMess + OffMessErrorCode, 0, kMessHeaderBytes - OffMessErrorCode);
    // The block length is read from the request for every code; only SendStri
    // writes it, so it stays from the last SendStri.
    int covered = GetBlockLength(RequMess);
    if (covered > kMessBytes - kMessHeaderBytes) covered = kMessBytes - kMessHeaderBytes;
    if (EchoesRequestBlock(GetFuncCode(RequMess))) {
        std::memcpy(RespMess + kMessHeaderBytes, RequMess + kMessHeaderBytes,
                    static_cast<size_t>(covered));
    } else {
        std::memset(RespMess + kMessHeaderBytes, 0, static_cast<size_t>(covered));
        PutMessLength(RespMess, 0);
    }
    int rest = kMessHeaderBytes + covered;
    std::memset(RespMess + rest, 0, static_cast<size_t>(kMessBytes - rest));
    PutMessId(RespMess, static_cast<uint8_t>(GetMessId(RequMess) + 1));
}

void ClearReplyKeepingTime() {
    std::memset(RespMess, 0, OffMessTime);
    std::memset(RespMess + kMessHeaderBytes, 0, kMessBytes - kMessHeaderBytes);
}

void WriteHostReply(const HostRec& host, bool withMaxima) {
    uint8_t* p = RespMess + OffDataWord;
    p[0] = static_cast<uint8_t>(SystStatus);
    p[1] = static_cast<uint8_t>(host.TimeoutSec);
    PutLe16(p + 2, static_cast<uint16_t>(host.HostParam));
    PutLe16(p + 4, static_cast<uint16_t>(ScanCounter));
    PutLe16(p + 6, static_cast<uint16_t>(HistScanMax));
    PutLe16(p + 8, static_cast<uint16_t>(HistErrorMax));
    if (withMaxima) {
        std::memcpy(RespMess + OffHostReplyMaxima, kBuiltInMaxima, sizeof kBuiltInMaxima);
        PutMessLength(RespMess, kSystInfoReplyLength);
    } else {
        PutMessLength(RespMess, kHostReplyLength);
    }
}

HostReplyRec ReadHostReply() {
    const uint8_t* p = RespMess + OffDataWord;
    HostReplyRec r{};
    r.SystStatus = p[0];
    r.TimeoutSec = p[1];
    r.HostParam = GetLe16(p + 2);
    r.ScanCounter = GetLe16(p + 4);
    r.HistScanMax = GetLe16(p + 6);
    r.HistErrorMax = GetLe16(p + 8);
    std::memcpy(r.Maxima, RespMess + OffHostReplyMaxima, sizeof r.Maxima);
    return r;
}

bool AppendAtCursor(MessBuffer& m, const uint8_t* bytes, int n) {
    for (int i = 0; i < n; ++i) {
        if (MessCursor < 0 || MessCursor >= kMessBytes) return false;
        m[MessCursor++] = bytes[i];
    }
    return true;
}

int32_t PutStringBlock(MessBuffer& m, const char* text) {
    // Texts of 61-67 characters fit the text buffers but have no string item;
    // refuse them like a 60-character text instead of sending an empty block.
    if (strnlen(text, kStringBlockMax) >= kStringBlockMax) return ErrDataSizeTooLarge;
    uint8_t item[kStringCodeMax];
    int size = EncodeStringCode(text, item);
    int32_t saved = MessCursor;
    MessCursor = OffStringBlock;
    AppendAtCursor(m, item, size);  // at offset 32 the longest item always fits
    MessCursor = saved;
    PutBlockLength(m, static_cast<uint16_t>(size));
    return 0;
}

int32_t TakeStringBlock(const MessBuffer& m, char* text) {
    int length = GetBlockLength(m);
    if (length > kStringBlockMax) return ErrDataSizeTooLarge;
    const uint8_t* item = m + OffStringBlock;
    // Only an item inside the block counts: with BlockLength 0 the bytes at
    // offset 32 are left over from an earlier block.
    int size = length > 0 ? ValueCodeSize(item[0]) : 0;
    if (size == 0 || size > length) return WarnDataSizeZero;
    int32_t i = 0;
    float f = 0;
    DecodeValueCode(item, &i, &f, text);
    return 0;
}

}  // namespace tavrin
