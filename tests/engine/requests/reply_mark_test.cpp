// The reply's written mark: every writer raises it over what it wrote, so the
// clearings, which zero only the bytes below it, leave a reply that is zero
// behind whatever the last request wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/model/func_code.h"
#include "engine/requests/message.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

class ReplyMark : public test::EngineTest {
  protected:
    // The reply read without counting as a write.
    static const MessBuffer& Reply() { return RespMess; }

    // The first non-zero payload byte at or behind the mark, or -1.
    static int FirstByteBehindTheMark() {
        for (int k = ReplyWrittenEnd(); k < kMessBytes; ++k) {
            if (Reply()[k] != 0) return k;
        }
        return -1;
    }
    static int LastNonZeroByte() {
        for (int k = kMessBytes - 1; k >= kMessHeaderBytes; --k) {
            if (Reply()[k] != 0) return k;
        }
        return -1;
    }
};

TEST_F(ReplyMark, EveryWriterFamilyRaisesTheMarkOverWhatItWrote) {
    struct Writer {
        const char* Name;
        std::function<void()> Write;
    };
    const Writer writers[] = {
        {"one-word reply", [] { PutDataWord(RespMess, 0x11223344); }},
        {"event reply", [] { PutEventStatus(RespMess, 0x8C8C8C8C); }},
        {"host reply with the maxima", [] { WriteHostReply(HostRec{1, 2, 3, 4, 5, 6}, true); }},
        {"string block", [] { PutStringBlock(RespMess, "a text of some length"); }},
        {"block length", [] { PutBlockLength(RespMess, 0xFFFF); }},
        {"dump items at the cursor",
         [] {
             const uint8_t items[] = {0x21, 0x43, 0x65, 0x87};
             MessCursor = 9000;
             AppendAtCursor(RespMess, items, sizeof items);
             MessCursor = kMessHeaderBytes;
         }},
        {"dump items up to the buffer's end",
         [] {
             const uint8_t items[] = {7, 7, 7};
             MessCursor = kMessBytes - 2;
             AppendAtCursor(RespMess, items, sizeof items);
             MessCursor = kMessHeaderBytes;
         }},
        {"echo of a SendStri block",
         [] {
             PutStringBlock(RequMess, "an echoed text");
             PutFuncCode(RequMess, func::SendStri);
             PutDataWord(RequMess, 0xA5A5A5A5);
             EchoRequestIntoReply();
         }},
        {"echo of a block length that passes the buffer",
         [] {
             PutFuncCode(RequMess, func::SendData);
             PutBlockLength(RequMess, 0xFFFF);
             for (int k : {40, 6000, kMessBytes - 1}) RequMess[k] = 0x5A;
             EchoRequestIntoReply();
         }},
        {"byte written through the subscript", [] { RespMess[7000] = 1; }},
        {"bytes written through the pointer",
         [] { std::memset(static_cast<uint8_t*>(RespMess) + 11000, 0xEE, 3); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.Name);
        ResetMessages();
        ASSERT_EQ(ReplyWrittenEnd(), kMessHeaderBytes);
        w.Write();
        ASSERT_GT(LastNonZeroByte(), 0) << "the writer wrote nothing to look at";
        EXPECT_EQ(FirstByteBehindTheMark(), -1) << "mark " << ReplyWrittenEnd();

        ClearReplyKeepingTime();
        EXPECT_EQ(LastNonZeroByte(), -1);
        EXPECT_EQ(ReplyWrittenEnd(), kMessHeaderBytes);
    }
}

TEST_F(ReplyMark, ClearingsZeroOnlyWhatWasWrittenAndKeepTheReplyExact) {
    // A long reply, then a short one through the executor's echo: the echo
    // clears the long one once, and afterwards only its own bytes are marked.
    const uint8_t item[] = {0x99};
    for (int k = kMessHeaderBytes; k < 5000; ++k) {
        MessCursor = k;
        AppendAtCursor(RespMess, item, 1);
    }
    MessCursor = kMessHeaderBytes;
    PutFuncCode(RequMess, func::ReadData);
    EchoRequestIntoReply();
    PutDataWord(RespMess, 0x01020304);
    EXPECT_EQ(ReplyWrittenEnd(), OffDataWord + 4);
    for (int k = OffDataWord + 4; k < kMessBytes; ++k) ASSERT_EQ(Reply()[k], 0) << k;

    // Reading the reply marks nothing.
    EXPECT_EQ(GetDataWord(RespMess), 0x01020304u);
    EXPECT_EQ(GetMessTime(RespMess).Day, 0);
    EXPECT_EQ(ReplyWrittenEnd(), OffDataWord + 4);
}

#ifdef TAVRIN_CHECK_REPLY_MARK
TEST_F(ReplyMark, AWriterThatWritesPastWhatItNamedStopsTheProgram) {
    EXPECT_DEATH(
        {
            uint8_t* word = MessBytesToWrite(RespMess, OffDataWord, 2);
            word[2] = 1;  // one byte more than it named
            ClearReplyKeepingTime();
        },
        "written behind the mark");
}
#endif

}  // namespace
}  // namespace tavrin
