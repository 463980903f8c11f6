/*
 * Checks the request and reply buffer layer: where each field lies and how it is encoded, the odd
 * request-id sequence, the echo that copies a request's header into the reply and clears the rest,
 * the host reply layout, and the string block codec with its size limits. The tests write straight
 * into the global RequMess and RespMess buffers and compare raw bytes, so each expectation fixes a
 * byte offset. The getters are checked as exact inverses of the puts.
 */
#include "engine/requests/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/backend.h"
#include "engine/errors/error_history.h"
#include "engine/model/func_code.h"
#include "engine/model/scan_history.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

class Message : public test::EngineTest {};

TEST_F(Message, FieldsLieAtTheirOffsetsLittleEndian) {
    PutMessId(RequMess, 0x51);
    PutMessLength(RequMess, 0x3180);
    PutTargetAddr(RequMess, MessAddr{0, 1, 1, 15, 65});
    PutFuncCode(RequMess, func::TakeData);
    PutInfoAddr(RequMess, MessAddr{99, 0, 99, 0, 0});
    PutMessErrorCode(RequMess, 0x0136005);
    PutMessErrorAddr(RequMess, 0x0A0B0C0D);
    PutMessTime(RequMess, MessTimeRec{31, 23, 59, 58});
    PutDataWord(RequMess, 0x11223344);
    PutBlockLength(RequMess, 0x0102);

    // The 32 bytes spell out the layout. The id is at 0, the 16-bit length at 1-2, and the target
    // address at 3-7, channel first. The code is at 8, the info address at 9-13, the error code at
    // 14-17 and the error address at 18-21. Then come the time at 22-25, the data word at 26-29
    // and the block length at 30-31. Each multi-byte field is little-endian, so 0x3180 is stored
    // as 0x80, 0x31.
    const uint8_t expected[] = {
        0x51, 0x80, 0x31,                    // id, length
        65,   15,   1,    1,    0,           // channel, unit, port, node, host
        56,                                  // code
        0,    0,    99,   0,    99,          // info address, channel first
        0x05, 0x60, 0x13, 0x00,              // error code
        0x0D, 0x0C, 0x0B, 0x0A,              // error address
        31,   23,   59,   58,                // day, hour, minute, second
        0x44, 0x33, 0x22, 0x11, 0x02, 0x01,  // data word, block length
    };
    ASSERT_EQ(sizeof expected, 32u);
    EXPECT_EQ(0, std::memcmp(RequMess, expected, sizeof expected));

    // Each getter must invert its put: reading the fields back has to give the values written
    // above.
    MessAddr t = GetTargetAddr(RequMess);
    EXPECT_EQ(t.Hs, 0);
    EXPECT_EQ(t.Nd, 1);
    EXPECT_EQ(t.Pr, 1);
    EXPECT_EQ(t.Un, 15);
    EXPECT_EQ(t.Ch, 65);
    EXPECT_EQ(GetInfoAddr(RequMess).Pr, 99);
    EXPECT_EQ(GetMessLength(RequMess), 0x3180);
    EXPECT_EQ(GetMessErrorCode(RequMess), 0x0136005u);
    EXPECT_EQ(GetMessErrorAddr(RequMess), 0x0A0B0C0Du);
    EXPECT_EQ(GetMessTime(RequMess).Second, 58);
    EXPECT_EQ(GetDataWord(RequMess), 0x11223344u);
    EXPECT_EQ(GetBlockLength(RequMess), 0x0102);
}

TEST_F(Message, RequestIdsRunOverOddNumbersAndWrapAfter126) {
    // Before any advance the id is 1, and each AdvanceRequestCounter moves to the next odd number.
    // Request n thus gets 2n-1, up to 251 for the 126th. After 126 advances the id wraps back to 1
    // instead of reaching 253.
    EXPECT_EQ(NextRequestId(), 1);
    for (int request = 1; request <= 126; ++request) {
        EXPECT_EQ(NextRequestId(), 2 * request - 1);
        AdvanceRequestCounter();
    }
    EXPECT_EQ(NextRequestId(), 1) << "the 127th request";

    // The reply to id 251 carries 252.
    PutMessId(RequMess, 251);
    PutFuncCode(RequMess, func::TakeData);
    // The echo adds one to the request id, so replies carry even ids.
    EchoRequestIntoReply();
    EXPECT_EQ(GetMessId(RespMess), 252);
}

TEST_F(Message, EchoCopiesTheHeaderAndClearsTheRest) {
    // Every request byte gets a pattern, and the reply is pre-filled with 0xEE, so a missed copy
    // or a missed clear would both show.
    for (int k = 0; k < kMessBytes; ++k) {
        RequMess[k] = static_cast<uint8_t>(k * 7 + 1);
        RespMess[k] = 0xEE;
    }
    PutMessId(RequMess, 9);
    PutFuncCode(RequMess, func::TakeData);
    PutBlockLength(RequMess, 0);
    EchoRequestIntoReply();

    EXPECT_EQ(GetMessId(RespMess), 10);
    EXPECT_EQ(0, std::memcmp(RespMess + 3, RequMess + 3, 11)) << "address, code, info address";
    // For a take such as TakeData the length is not echoed, and everything from the error code at
    // offset 14 to the end is zero.
    EXPECT_EQ(GetMessLength(RespMess), 0);
    for (int k = OffMessErrorCode; k < kMessBytes; ++k) ASSERT_EQ(RespMess[k], 0) << k;
}

TEST_F(Message, WritesEchoTheBlockLengthOfTheLastSendStri) {
    // A SendStri request leaves its block length behind in the request.
    ASSERT_EQ(PutStringBlock(RequMess, "abc"), 0);
    // "abc" plus its terminator gives block length 4. The WritData echo below reuses it to decide
    // how many bytes to copy from offset 26.
    ASSERT_EQ(GetBlockLength(RequMess), 4);
    PutMessLength(RequMess, kMessBytes);
    PutFuncCode(RequMess, func::WritData);
    PutDataWord(RequMess, 0x01020304);
    std::memset(RespMess, 0xEE, kMessBytes);
    EchoRequestIntoReply();
    EXPECT_EQ(GetDataWord(RespMess), 0x01020304u) << "bytes 26-29 echoed";
    EXPECT_EQ(RespMess[30], 0) << "bytes from 26 + 4 on are cleared";
    EXPECT_EQ(GetMessLength(RespMess), kMessBytes) << "length echoed with the header";

    // Code 100 echoes too; a take does not.
    PutFuncCode(RequMess, 100);
    EchoRequestIntoReply();
    EXPECT_EQ(GetDataWord(RespMess), 0x01020304u);
    // ReadData is a take, so it clears the data word and the length instead of echoing them.
    PutFuncCode(RequMess, func::ReadData);
    EchoRequestIntoReply();
    EXPECT_EQ(GetDataWord(RespMess), 0u);
    EXPECT_EQ(GetMessLength(RespMess), 0);
}

TEST_F(Message, EchoCopyStaysInsideTheBufferWhateverTheBlockLength) {
    PutFuncCode(RequMess, func::SendData);
    // From offset 26, a block length of 0xFFFF would run past the buffer. The copy stops at the
    // buffer's end, yet the last request byte still arrives.
    PutBlockLength(RequMess, 0xFFFF);
    RequMess[kMessBytes - 1] = 0x5A;
    EchoRequestIntoReply();
    EXPECT_EQ(RespMess[kMessBytes - 1], 0x5A);
}

TEST_F(Message, ClientClearingKeepsTheTimeBytes) {
    std::memset(RespMess, 0xEE, kMessBytes);
    ClearReplyKeepingTime();
    // Exactly the four bytes from OffMessTime keep their 0xEE; every other byte is zeroed.
    for (int k = 0; k < kMessBytes; ++k) {
        bool time = k >= OffMessTime && k < OffMessTime + 4;
        ASSERT_EQ(RespMess[k], time ? 0xEE : 0) << k;
    }
}

TEST_F(Message, HostReplyBytes) {
    // Each value is wider than its reply slot, so the expected bytes show truncation. SystStatus
    // 0x1248 keeps 0x48, TimeoutSec 0x105 keeps 5 and HostParam 0x12345 keeps 0x2345. ScanCounter
    // 0x10005 keeps 5, and HistErrorMax 0x20001 keeps 1.
    SystStatus = 0x1248;
    ScanCounter = 0x10005;
    HistScanMax = 3;
    HistErrorMax = 0x20001;
    HostRec host{};
    host.TimeoutSec = 0x105;
    host.HostParam = 0x12345;

    // Without the maxima the reply is ten bytes long, and byte 36 stays zero.
    WriteHostReply(host, false);
    const uint8_t expected[] = {0x48, 0x05, 0x45, 0x23, 0x05, 0x00, 0x03, 0x00, 0x01, 0x00};
    EXPECT_EQ(0, std::memcmp(RespMess + 26, expected, sizeof expected));
    EXPECT_EQ(GetMessLength(RespMess), 10);
    EXPECT_EQ(RespMess[36], 0);

    // With the maxima, five more bytes at 36 to 40 bring the length to 15.
    WriteHostReply(host, true);
    const uint8_t maxima[] = {1, 1, 2, 16, 66};
    EXPECT_EQ(0, std::memcmp(RespMess + 36, maxima, sizeof maxima));
    EXPECT_EQ(GetMessLength(RespMess), 15);

    // ReadHostReply decodes the same bytes, so it returns the truncated values.
    HostReplyRec r = ReadHostReply();
    EXPECT_EQ(r.SystStatus, 0x48);
    EXPECT_EQ(r.TimeoutSec, 5);
    EXPECT_EQ(r.HostParam, 0x2345);
    EXPECT_EQ(r.ScanCounter, 5);
    EXPECT_EQ(r.HistScanMax, 3);
    EXPECT_EQ(r.HistErrorMax, 1);
    EXPECT_EQ(r.Maxima[4], 66);
}

TEST_F(Message, StringBlockCarriesAtMost59Characters) {
    // The cursor is set far off to show that PutStringBlock restores it after writing.
    MessCursor = 500;
    std::string text59(59, 'q');
    ASSERT_EQ(PutStringBlock(RespMess, text59.c_str()), 0);
    // 59 characters produce a 60-byte block whose byte 32 is 0xFE.
    EXPECT_EQ(GetBlockLength(RespMess), 60);
    EXPECT_EQ(RespMess[32], 0xFE);
    EXPECT_EQ(MessCursor, 500) << "cursor restored";
    char taken[kStringBytes] = {};
    EXPECT_EQ(TakeStringBlock(RespMess, taken), 0);
    EXPECT_EQ(taken, text59);

    // 60 characters and the 61-67 that the text buffers still hold are refused;
    // nothing is written, so no block can pass as this text.
    for (int n : {60, 61, 67}) {
        SCOPED_TRACE(n);
        std::string text(n, 'z');
        EXPECT_EQ(PutStringBlock(RespMess, text.c_str()), ErrDataSizeTooLarge);
        // The earlier block of 59 'q's is untouched: the length is still 60, and byte 33 is still
        // 'q'.
        EXPECT_EQ(GetBlockLength(RespMess), 60);
        EXPECT_EQ(RespMess[33], 'q');
    }
}

TEST_F(Message, StringBlockReceiverRefusals) {
    char taken[kStringBytes] = "kept";

    // An empty text sends an empty block; the stale item behind it is not taken.
    ASSERT_EQ(PutStringBlock(RequMess, "stale"), 0);
    ASSERT_EQ(PutStringBlock(RequMess, ""), 0);
    EXPECT_EQ(GetBlockLength(RequMess), 0);
    // When WarnDataSizeZero comes back, the destination is left as it was.
    EXPECT_EQ(TakeStringBlock(RequMess, taken), WarnDataSizeZero);
    EXPECT_STREQ(taken, "kept");

    // 61 is over the 60-byte block limit.
    PutBlockLength(RequMess, 61);
    EXPECT_EQ(TakeStringBlock(RequMess, taken), ErrDataSizeTooLarge);

    // The item announces more bytes than the block holds.
    PutBlockLength(RequMess, 3);
    RequMess[32] = 0xC5;
    EXPECT_EQ(TakeStringBlock(RequMess, taken), WarnDataSizeZero);
    EXPECT_STREQ(taken, "kept");

    // A number item of count 0 decodes to size 0.
    PutBlockLength(RequMess, 1);
    RequMess[32] = 0x00;
    EXPECT_EQ(TakeStringBlock(RequMess, taken), WarnDataSizeZero);
}

TEST_F(Message, AppendStopsAtTheEndOfTheBuffer) {
    const uint8_t bytes[] = {1, 2, 3};
    MessCursor = kMessBytes - 2;
    RespMess[kMessBytes - 1] = 0;
    // With two bytes of room, only 1 and 2 are written. AppendAtCursor returns false when it
    // cannot write every byte, and it leaves the cursor at kMessBytes, where any further append
    // fails.
    EXPECT_FALSE(AppendAtCursor(RespMess, bytes, 3));
    EXPECT_EQ(RespMess[kMessBytes - 2], 1);
    EXPECT_EQ(RespMess[kMessBytes - 1], 2);
    EXPECT_EQ(MessCursor, kMessBytes);
    EXPECT_FALSE(AppendAtCursor(RespMess, bytes, 1));
}

}  // namespace
}  // namespace tavrin
