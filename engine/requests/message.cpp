/*
 * Owns the request and reply buffers and every routine that reads or writes their fixed
 * little-endian fields, along with the request id counter, the reply echo and clearing, the host
 * reply and the string block. Every routine here that writes into RespMess goes through
 * MessBytesToWrite, which raises replyWrittenEnd. EchoRequestIntoReply and ClearReplyKeepingTime
 * zero only the payload bytes below that mark and then lower it, so the cost of clearing follows
 * what the last reply wrote. String blocks are placed at offset 32 through MessCursor and read
 * back with the value codec.
 */
#include "engine/requests/message.h"

#include <cstdio>
#include <cstdlib>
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
// The cursor starts at 26, the first payload byte, so an append made without first setting the
// cursor lands just behind the header.
int32_t MessCursor = kMessHeaderBytes;

namespace {

// Every payload byte of RespMess from here on is zero.
int replyWrittenEnd = kMessHeaderBytes;

// The mark only rises here, for example from 26 to 30 after a data word is written. Only the
// clearings and ZeroMessages lower it.
void RaiseReplyMark(int end) {
    if (end > replyWrittenEnd) replyWrittenEnd = end;
}

// A writer that did not name the bytes it wrote leaves them behind the mark,
// where no clearing reaches them: the sanitizer build stops at once.
void CheckBehindReplyMark() {
#ifdef TAVRIN_CHECK_REPLY_MARK
    const uint8_t* reply = MessBytes(RespMess, 0);
    for (int i = replyWrittenEnd; i < kMessBytes; ++i) {
        if (reply[i] != 0) {
            std::fprintf(stderr, "reply byte %d (%02xh) written behind the mark %d\n", i,
                         reply[i], replyWrittenEnd);
            std::abort();
        }
    }
#endif
}

}  // namespace

uint8_t& MessBuffer::operator[](std::ptrdiff_t i) {
    // What the caller will do with the reference is unknown, so the byte and everything after it
    // count as written. For example, RespMess[100] raises the mark to 12,672, and the next
    // clearing zeroes the whole payload.
    return *MessBytesToWrite(*this, static_cast<int>(i), kMessBytes - static_cast<int>(i));
}

MessBuffer::operator uint8_t*() {
    return MessBytesToWrite(*this, 0, kMessBytes);
}

uint8_t* MessBytesToWrite(MessBuffer& m, int offset, int count) {
    // Only RespMess keeps a mark; a write to RequMess is plain pointer arithmetic.
    if (&m == &RespMess) RaiseReplyMark(offset + count);
    return m.bytes_ + offset;
}

int ReplyWrittenEnd() {
    return replyWrittenEnd;
}

void ZeroMessages() {
    std::memset(RequMess.bytes_, 0, kMessBytes);
    std::memset(RespMess.bytes_, 0, kMessBytes);
    // Every payload byte is now zero, so the mark can go back to 26.
    replyWrittenEnd = kMessHeaderBytes;
}

void ResetMessages() {
    ZeroMessages();
    RequestCounter = 1;
    MessCursor = kMessHeaderBytes;
}

namespace {

// With 126 ids the highest is 2 * 126 - 1 = 251, so the reply id of 252 still fits in one byte.
constexpr int kRequestIdCount = 126;

// Addresses are stored channel first: channel, unit, port, node, host.
MessAddr GetAddrAt(const MessBuffer& m, int off) {
    const uint8_t* p = MessBytes(m, off);
    // In memory the channel comes first, so the fields are read from p[4] (host) down to p[0]
    // (channel).
    return MessAddr{p[4], p[3], p[2], p[1], p[0]};
}
void PutAddrAt(MessBuffer& m, int off, const MessAddr& a) {
    uint8_t* p = MessBytesToWrite(m, off, 5);
    p[0] = a.Ch;
    p[1] = a.Un;
    p[2] = a.Pr;
    p[3] = a.Nd;
    p[4] = a.Hs;
}

uint16_t Get16At(const MessBuffer& m, int off) {
    return GetLe16(MessBytes(m, off));
}
void Put16At(MessBuffer& m, int off, uint16_t value) {
    PutLe16(MessBytesToWrite(m, off, 2), value);
}
uint32_t Get32At(const MessBuffer& m, int off) {
    return GetLe32(MessBytes(m, off));
}
void Put32At(MessBuffer& m, int off, uint32_t value) {
    PutLe32(MessBytesToWrite(m, off, 4), value);
}

}  // namespace

uint16_t GetMessLength(const MessBuffer& m) {
    return Get16At(m, OffMessLength);
}
void PutMessLength(MessBuffer& m, uint16_t length) {
    Put16At(m, OffMessLength, length);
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
    return Get32At(m, OffMessErrorCode);
}
void PutMessErrorCode(MessBuffer& m, ErrorCode code) {
    Put32At(m, OffMessErrorCode, code);
}
uint32_t GetMessErrorAddr(const MessBuffer& m) {
    return Get32At(m, OffMessErrorAddr);
}
void PutMessErrorAddr(MessBuffer& m, uint32_t packed) {
    Put32At(m, OffMessErrorAddr, packed);
}
MessTimeRec GetMessTime(const MessBuffer& m) {
    const uint8_t* p = MessBytes(m, OffMessTime);
    return MessTimeRec{p[0], p[1], p[2], p[3]};
}
void PutMessTime(MessBuffer& m, const MessTimeRec& t) {
    uint8_t* p = MessBytesToWrite(m, OffMessTime, 4);
    p[0] = t.Day;
    p[1] = t.Hour;
    p[2] = t.Minute;
    p[3] = t.Second;
}
uint32_t GetDataWord(const MessBuffer& m) {
    return Get32At(m, OffDataWord);
}
void PutDataWord(MessBuffer& m, uint32_t word) {
    Put32At(m, OffDataWord, word);
}
uint16_t GetBlockLength(const MessBuffer& m) {
    return Get16At(m, OffBlockLength);
}
void PutBlockLength(MessBuffer& m, uint16_t length) {
    Put16At(m, OffBlockLength, length);
}
uint32_t GetEventStatus(const MessBuffer& m) {
    return Get32At(m, OffEventStatus);
}
void PutEventStatus(MessBuffer& m, uint32_t status) {
    Put32At(m, OffEventStatus, status);
}

uint8_t NextRequestId() {
    // Counter 1 gives id 1 and counter 126 gives id 251. Requests therefore carry odd ids and
    // replies, which carry id + 1, carry even ones.
    return static_cast<uint8_t>(2 * RequestCounter - 1);
}

void AdvanceRequestCounter() {
    ++RequestCounter;
    // After counter 126 (id 251) the next id is 1 again.
    if (RequestCounter > kRequestIdCount) RequestCounter = 1;
}

void EchoRequestIntoReply() {
    CheckBehindReplyMark();
    uint8_t* reply = RespMess.bytes_;
    const uint8_t* request = RequMess.bytes_;
    // Copies the id, length, target address, code and info address. The error fields and the time
    // are zeroed so that the executor can fill them.
    std::memcpy(reply, request, OffMessErrorCode);
    std::memset(reply + OffMessErrorCode, 0, kMessHeaderBytes - OffMessErrorCode);
    // The block length is read from the request for every code; only SendStri
    // writes it, so it stays from the last SendStri.
    int covered = GetBlockLength(RequMess);
    // BlockLength is a 16-bit request field, so it is capped to keep the copy or the clearing
    // inside the buffer. For example, 65,535 becomes 12,646, which makes rest 12,672.
    if (covered > kMessBytes - kMessHeaderBytes) covered = kMessBytes - kMessHeaderBytes;
    const int rest = kMessHeaderBytes + covered;
    if (EchoesRequestBlock(GetFuncCode(RequMess))) {
        std::memcpy(reply + kMessHeaderBytes, request + kMessHeaderBytes,
                    static_cast<size_t>(covered));
    } else {
        std::memset(reply + kMessHeaderBytes, 0, static_cast<size_t>(covered));
        // Codes that do not echo their block reply with MessLength 0 until the executor sets a
        // length of its own.
        PutLe16(reply + OffMessLength, 0);
    }
    // Behind the block only what was written since the last clearing can be
    // other than zero.
    if (replyWrittenEnd > rest) {
        // Bytes between rest and the mark may still hold an earlier, longer reply such as a scan
        // dump, while bytes past the mark are already zero. For example, rest 32 with the mark at
        // 5,000 clears 4,968 bytes.
        std::memset(reply + rest, 0, static_cast<size_t>(replyWrittenEnd - rest));
    }
    // The copied block of an echoing code may hold nonzero bytes up to rest. For any other code
    // everything from offset 26 on is now zero.
    replyWrittenEnd = EchoesRequestBlock(GetFuncCode(RequMess)) ? rest : kMessHeaderBytes;
    // Byte 0 is written directly, and as a header byte it does not affect the payload mark. For
    // example, request id 7 gets reply id 8.
    reply[OffMessId] = static_cast<uint8_t>(request[OffMessId] + 1);
}

void ClearReplyKeepingTime() {
    CheckBehindReplyMark();
    uint8_t* reply = RespMess.bytes_;
    // Zeroes header bytes 0-21 and, of the payload, only the part below the mark.
    std::memset(reply, 0, OffMessTime);
    std::memset(reply + kMessHeaderBytes, 0,
                static_cast<size_t>(replyWrittenEnd - kMessHeaderBytes));
    replyWrittenEnd = kMessHeaderBytes;
}

void WriteHostReply(const HostRec& host, bool withMaxima) {
    // Names bytes 26-35 in one call so that the mark covers them all. Bytes 36-40 are named only
    // when the maxima are written.
    uint8_t* p = MessBytesToWrite(RespMess, OffDataWord, OffHostReplyMaxima - OffDataWord);
    // Each value is cut to the width of its field. For example, a ScanCounter of 70,000 is sent as
    // 4,464.
    p[0] = static_cast<uint8_t>(SystStatus);
    p[1] = static_cast<uint8_t>(host.TimeoutSec);
    PutLe16(p + 2, static_cast<uint16_t>(host.HostParam));
    PutLe16(p + 4, static_cast<uint16_t>(ScanCounter));
    PutLe16(p + 6, static_cast<uint16_t>(HistScanMax));
    PutLe16(p + 8, static_cast<uint16_t>(HistErrorMax));
    if (withMaxima) {
        std::memcpy(MessBytesToWrite(RespMess, OffHostReplyMaxima, sizeof kBuiltInMaxima),
                    kBuiltInMaxima, sizeof kBuiltInMaxima);
        PutMessLength(RespMess, kSystInfoReplyLength);
    } else {
        PutMessLength(RespMess, kHostReplyLength);
    }
}

HostReplyRec ReadHostReply() {
    const uint8_t* p = MessBytes(RespMess, OffDataWord);
    HostReplyRec r{};
    r.SystStatus = p[0];
    r.TimeoutSec = p[1];
    r.HostParam = GetLe16(p + 2);
    r.ScanCounter = GetLe16(p + 4);
    r.HistScanMax = GetLe16(p + 6);
    r.HistErrorMax = GetLe16(p + 8);
    std::memcpy(r.Maxima, MessBytes(RespMess, OffHostReplyMaxima), sizeof r.Maxima);
    return r;
}

bool AppendAtCursor(MessBuffer& m, const uint8_t* bytes, int n) {
    // With the cursor outside 0 to 12,672 nothing is written, and the call reports success only
    // for an empty append.
    if (MessCursor < 0 || MessCursor > kMessBytes) return n <= 0;
    const int room = kMessBytes - MessCursor;
    // Copies as much as fits. For example, with the cursor at 12,670 and n = 4, it writes 2 bytes,
    // leaves the cursor at 12,672 and returns false.
    const int fits = n < room ? n : room;
    if (fits > 0) {
        std::memcpy(MessBytesToWrite(m, MessCursor, fits), bytes, static_cast<size_t>(fits));
        MessCursor += fits;
    }
    return fits == n;
}

int32_t PutStringBlock(MessBuffer& m, const char* text) {
    // Texts of 61-67 characters fit the text buffers but have no string item;
    // refuse them like a 60-character text instead of sending an empty block.
    if (strnlen(text, kStringBlockMax) >= kStringBlockMax) return ErrDataSizeTooLarge;
    uint8_t item[kStringCodeMax];
    int size = EncodeStringCode(text, item);
    // MessCursor is borrowed to place the item at offset 32 and then restored, so a writer in the
    // middle of appending keeps its position.
    int32_t saved = MessCursor;
    MessCursor = OffStringBlock;
    AppendAtCursor(m, item, size);  // at offset 32 the longest item always fits
    MessCursor = saved;
    // BlockLength is the coded item's size. TakeStringBlock later checks it against the size that
    // the item's first byte gives.
    PutBlockLength(m, static_cast<uint16_t>(size));
    return 0;
}

int32_t TakeStringBlock(const MessBuffer& m, char* text) {
    int length = GetBlockLength(m);
    if (length > kStringBlockMax) return ErrDataSizeTooLarge;
    const uint8_t* item = MessBytes(m, OffStringBlock);
    // Only an item inside the block counts: with BlockLength 0 the bytes at
    // offset 32 are left over from an earlier block.
    int size = length > 0 ? ValueCodeSize(item[0]) : 0;
    if (size == 0 || size > length) return WarnDataSizeZero;
    int32_t i = 0;
    float f = 0;
    // Only the text output is kept; the integer and float outputs are discarded.
    DecodeValueCode(item, &i, &f, text);
    return 0;
}

}  // namespace tavrin
