// The request and response messages: the buffers RequMess and RespMess and
// their layout, read and written field by field at fixed little-endian
// offsets, the request id rule, the host reply, and the string block that
// carries one text through a message.
//
// Header, bytes 0-25, the same in both messages:
//   0  MessId          request id (odd, 1-251); the reply carries id + 1
//   1  MessLength  u16 the client writes 30, every server cycle 12,672; in a
//                      reply the payload length; nothing reads it
//   3  TargetAddr      channel, unit, port, node, host (one byte each)
//   8  FuncCode
//   9  InfoAddr        channel, unit, port, node, host
//   14 MessErrorCode u32  the request's ErrorCode, 0 = success
//   18 MessErrorAddr u32  packed error address (error_record.h)
//   22 MessTime        day of month, hour, minute, second
// Payload:
//   26 DataWord  u32   data word of the request / reply word
//   30 BlockLength u16 size of the string block
//   32 StringBlock     one string item (value_code.h)
// The WaitEvnt reply carries the event's status word at 30 instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/errors/error_code.h"
#include "engine/model/tables.h"

namespace tavrin {

inline constexpr int kMessBytes = 12672;

// One message: 12,672 bytes. Code reaches them through the field helpers
// below, which name the bytes they write (MessBytesToWrite), so that the
// reply knows how far it has been written. The subscript and the pointer
// conversion are there for tests and tools: used on a message that is not
// const they count as writing it from that byte to its end.
class MessBuffer {
  public:
    uint8_t& operator[](std::ptrdiff_t i);
    const uint8_t& operator[](std::ptrdiff_t i) const { return bytes_[i]; }
    operator uint8_t*();
    operator const uint8_t*() const { return bytes_; }

  private:
    friend uint8_t* MessBytesToWrite(MessBuffer& m, int offset, int count);
    friend const uint8_t* MessBytes(const MessBuffer& m, int offset);
    friend void ZeroMessages();
    friend void ClearReplyKeepingTime();
    friend void EchoRequestIntoReply();
    uint8_t bytes_[kMessBytes];
};
static_assert(sizeof(MessBuffer) == kMessBytes);

// The two messages, zero at load; every request and its reply pass through them.
extern MessBuffer RequMess;
extern MessBuffer RespMess;
extern int32_t RequestCounter;  // n of the next request id 2n - 1; 1 at load
extern int32_t MessCursor;      // write position of the message writers; 26 at load

// The one way to write message bytes: `count` bytes of `m` from `offset`
// (inside the buffer). Writing the reply raises its written mark.
uint8_t* MessBytesToWrite(MessBuffer& m, int offset, int count);
inline const uint8_t* MessBytes(const MessBuffer& m, int offset) {
    return m.bytes_ + offset;
}

// The reply's written mark: every payload byte of RespMess at or behind it
// is zero. Writers raise it; the clearings zero only the bytes below it and
// lower it again, so a short reply after a scan dump clears the dump once and
// the next short reply clears only its own few bytes. In the sanitizer build
// every clearing first checks that the bytes behind the mark are zero.
int ReplyWrittenEnd();

// Both buffers zeroed (the one-time set-up).
void ZeroMessages();
// Both buffers, the counter and the cursor back to their load values.
void ResetMessages();

inline constexpr int OffMessId = 0;
inline constexpr int OffMessLength = 1;
inline constexpr int OffTargetAddr = 3;
inline constexpr int OffFuncCode = 8;
inline constexpr int OffInfoAddr = 9;
inline constexpr int OffMessErrorCode = 14;
inline constexpr int OffMessErrorAddr = 18;
inline constexpr int OffMessTime = 22;
inline constexpr int kMessHeaderBytes = 26;
inline constexpr int OffDataWord = 26;
inline constexpr int OffBlockLength = 30;
inline constexpr int OffStringBlock = 32;
inline constexpr int OffEventStatus = 30;

// The largest string block a message carries (a text of at most 59 characters).
inline constexpr int kStringBlockMax = 60;

// MessLength values.
inline constexpr uint16_t kRequestLength = 30;  // written by the client
inline constexpr uint16_t kOneWordLength = 4;
inline constexpr uint16_t kEventReplyLength = 8;
inline constexpr uint16_t kHostReplyLength = 10;
inline constexpr uint16_t kSystInfoReplyLength = 15;

// Codes of the message layer.
inline constexpr ErrorCode ErrMessWrongParams = 0x8e601;      // reply does not echo the request
inline constexpr ErrorCode ErrUnknownDesiredState = 0x8ee01;  // SystStat data not 0/4/8/12/76
inline constexpr ErrorCode ErrUnknownFunct = 0x8f001;         // refused by the request entry
inline constexpr ErrorCode ErrDataSizeTooLarge = 0x8f101;     // string block above 60 bytes
inline constexpr ErrorCode WarnDataSizeZero = 0x8f102;        // string block holds no item
inline constexpr ErrorCode ErrFunctionUnknown = 0xa3601;      // not handled by the executor
inline constexpr ErrorCode WarnClientTimeout = 0x10002;       // the client's wait ran out

// A five-part address as one byte per level.
struct MessAddr {
    uint8_t Hs, Nd, Pr, Un, Ch;
};

struct MessTimeRec {
    uint8_t Day, Hour, Minute, Second;
};

// Header and payload fields.
inline uint8_t GetMessId(const MessBuffer& m) {
    return *MessBytes(m, OffMessId);
}
inline void PutMessId(MessBuffer& m, uint8_t id) {
    *MessBytesToWrite(m, OffMessId, 1) = id;
}
uint16_t GetMessLength(const MessBuffer& m);
void PutMessLength(MessBuffer& m, uint16_t length);
MessAddr GetTargetAddr(const MessBuffer& m);
void PutTargetAddr(MessBuffer& m, const MessAddr& a);
inline uint8_t GetFuncCode(const MessBuffer& m) {
    return *MessBytes(m, OffFuncCode);
}
inline void PutFuncCode(MessBuffer& m, uint8_t code) {
    *MessBytesToWrite(m, OffFuncCode, 1) = code;
}
MessAddr GetInfoAddr(const MessBuffer& m);
void PutInfoAddr(MessBuffer& m, const MessAddr& a);
ErrorCode GetMessErrorCode(const MessBuffer& m);
void PutMessErrorCode(MessBuffer& m, ErrorCode code);
uint32_t GetMessErrorAddr(const MessBuffer& m);
void PutMessErrorAddr(MessBuffer& m, uint32_t packed);
MessTimeRec GetMessTime(const MessBuffer& m);
void PutMessTime(MessBuffer& m, const MessTimeRec& t);
uint32_t GetDataWord(const MessBuffer& m);
void PutDataWord(MessBuffer& m, uint32_t word);
uint16_t GetBlockLength(const MessBuffer& m);
void PutBlockLength(MessBuffer& m, uint16_t length);
uint32_t GetEventStatus(const MessBuffer& m);
void PutEventStatus(MessBuffer& m, uint32_t status);

// Request ids. RequestCounter is the n of the next id 2n - 1, so
// ids run 1, 3, ..., 251 and start again at 1: 126 distinct ids.
uint8_t NextRequestId();
// n + 1, back to 1 when it exceeds 126.
void AdvanceRequestCounter();

// The reply's echo of the pending request, in the executor's order: request
// bytes 0-13 copied, 14-25 zeroed; for the codes that echo their block
// (func_code.h) the request's bytes 26 to 26 + BlockLength - 1 copied, for the
// others those bytes zeroed and MessLength 0; the rest of the reply zeroed;
// MessId = request id + 1. BlockLength persists from the last SendStri.
void EchoRequestIntoReply();

// The client's clearing of the reply before a request: everything but the
// time bytes 22-25.
void ClearReplyKeepingTime();

// Host reply (InitHost, ClosHost, SystStat: MessLength 10; SystInfo:
// MessLength 15 with the built-in maxima).
struct HostReplyRec {
    uint8_t SystStatus;     // 26: SystStatus, low byte
    uint8_t TimeoutSec;     // 27: of the request's host record, low byte
    uint16_t HostParam;     // 28: of that record, low 16 bits
    uint16_t ScanCounter;   // 30
    uint16_t HistScanMax;   // 32
    uint16_t HistErrorMax;  // 34
    uint8_t Maxima[5];      // 36: hosts, nodes, ports, units, channels (SystInfo only)
};
inline constexpr int OffHostReplyMaxima = 36;
inline constexpr uint8_t kBuiltInMaxima[5] = {1, 1, 2, 16, 66};

// Writes the host reply into RespMess from the current words and `host`.
void WriteHostReply(const HostRec& host, bool withMaxima);
// Reads the host reply fields of RespMess (Maxima as they stand in bytes 36-40).
HostReplyRec ReadHostReply();

// Appends n bytes to `m` at MessCursor and moves the cursor on. A byte that
// would fall at 12,672 or beyond is not written; false then.
bool AppendAtCursor(MessBuffer& m, const uint8_t* bytes, int n);

// The sender's side of a string block: codes `text` as one string item at
// offset 32 (through MessCursor, which is restored) and sets BlockLength to
// its size (0 for an empty text). A text of 60 or more characters is refused
// with 0x8f101 and nothing is written.
int32_t PutStringBlock(MessBuffer& m, const char* text);
// The receiver's side: 0x8f101 for a BlockLength above 60; 0x8f102 (a
// warning) when the block holds no item (BlockLength 0, or an item that does
// not fit in it); else `text` (at least 61 bytes) receives the decoded text.
int32_t TakeStringBlock(const MessBuffer& m, char* text);

}  // namespace tavrin
