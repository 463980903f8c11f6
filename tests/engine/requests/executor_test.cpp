// The executor, white-box: requests written straight into RequMess, on a
// system set up in the tables with recording back ends behind the dispatch.
#include "engine/requests/executor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/backend.h"
#include "engine/errors/error_record.h"
#include "engine/model/bytes.h"
#include "engine/model/value_code.h"
#include "engine/operations/data_ops.h"
#include "engine/requests/client.h"
#include "engine/requests/message.h"
#include "tests/engine/operations/ops_fixture.h"

namespace tavrin {
namespace {

// Prepares unit 3 of node 0 as an SP device whose eight channels all hold status 0x58, with the
// system at status 8. Each test then submits requests against this table state, and the simulator
// back end records every call that the dispatch reaches.
class Executor : public test::OpsTest {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        // The tests replace actions and results only in the simulator family and read its calls as
        // "Sim." entries, so the host is set to simulate.
        HostTab.Simulate = 1;
        // The SystStat test reads TimeoutSec and HostParam back from the host reply, with 0x1234
        // landing in bytes 28 and 29.
        HostTab.TimeoutSec = 6;
        HostTab.HostParam = 0x1234;
        ReadyUnit(3, "IBM_SP", "SP_DEV", 0xD8);
        for (int c = 0; c < 8; ++c) Csts(0, 0, 3, c) = 0x58;  // ready, periodic, writable
        SystStatus = 8;
    }

    // Writes a request as the client does and executes it.
    static int32_t Submit(int32_t code, int32_t h, int32_t n, int32_t p, int32_t u, int32_t c,
                          uint32_t data = 0) {
        // Id 7 is odd, like the client's ids, so the reply carries 8.
        PutMessId(RequMess, 7);
        PutTargetAddr(RequMess, MessAddr{static_cast<uint8_t>(h), static_cast<uint8_t>(n),
                                         static_cast<uint8_t>(p), static_cast<uint8_t>(u),
                                         static_cast<uint8_t>(c)});
        PutFuncCode(RequMess, static_cast<uint8_t>(code));
        // The info address is stored channel first, so bytes 9 to 13 read 0, 0, 99, 0, 99; replies
        // echo these bytes unless they mark them.
        PutInfoAddr(RequMess, MessAddr{99, 0, 99, 0, 0});
        PutDataWord(RequMess, data);
        return ExecRequMess();
    }
};

// NoteStatus sets this from inside the back-end call, so a test can see the status the executor
// holds while it talks to the device.
uint32_t gStatusDuringCall;
void NoteStatus(int32_t, int32_t, int32_t, int32_t, int32_t) {
    gStatusDuringCall = SystStatus;
}

TEST_F(Executor, BusyWhileTalkingToTheDeviceWhenTheSystemIsUp) {
    struct Case {
        uint32_t before, during, after;
    };
    // Each case gives the status before TakeData, during the call and after it: 8, 72 and 0x148
    // all read 76 during the call and 8 afterwards, while 4 is left untouched throughout.
    const Case cases[] = {{8, 76, 8}, {72, 76, 8}, {4, 4, 4}, {0x148, 76, 8}};
    SetAction(BackEndFamily::Simulator, test::FTakeData, &NoteStatus);
    for (const Case& c : cases) {
        SystStatus = c.before;
        EXPECT_EQ(Submit(56, 0, 0, 0, 3, 1), 0);
        EXPECT_EQ(gStatusDuringCall, c.during) << c.before;
        EXPECT_EQ(SystStatus, c.after) << c.before;
    }
    // Code 52 reaches SendData instead. Its status during the call is 28 rather than 76, and its
    // data word 5 is stored in DataValue.
    SetAction(BackEndFamily::Simulator, test::FSendData, &NoteStatus);
    SystStatus = 8;
    EXPECT_EQ(Submit(52, 0, 0, 0, 3, 1, 5), 0);
    EXPECT_EQ(gStatusDuringCall, 28u);
    EXPECT_EQ(DataValue, 5u);
}

// The device's answer to TakeStat: its status value into the high half.
void MergeDeviceStatus(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c) {
    // Finds the channel's status word through the same unit and fragment lookups that the executor
    // uses. It then replaces only the high 16 bits, keeping the low half 0x58 that the fixture
    // set.
    int32_t node = 0, unit = 0, frag = 0, pos = 0;
    GetUnitIndex(h, n, p, u, &node, &unit);
    GetChanFragment(unit, c, &frag, &pos);
    uint32_t& csts = UnitTab[unit].Csts[frag][pos];
    csts = (csts & 0xFFFF) | 0x12340000;
}

TEST_F(Executor, TakeStatRepliesWithTheDeviceStatusOnly) {
    SetAction(BackEndFamily::Simulator, test::FTakeStat, &MergeDeviceStatus);
    ASSERT_EQ(Submit(40, 0, 0, 0, 3, 2), 0);
    // TakeStat puts only the high half into the reply: 0x1234 goes little-endian into bytes 26 and
    // 27, and bytes 28 and 29 stay zero. StatusWord still holds the whole merged word.
    EXPECT_EQ(RespMess[26], 0x34);
    EXPECT_EQ(RespMess[27], 0x12);
    EXPECT_EQ(RespMess[28], 0);
    EXPECT_EQ(RespMess[29], 0);
    EXPECT_EQ(StatusWord, 0x12340058u);
    EXPECT_EQ(GetMessLength(RespMess), 4);

    ASSERT_EQ(Submit(44, 0, 0, 0, 3, 2), 0);  // ReadStat: the whole word
    EXPECT_EQ(GetDataWord(RespMess), 0x12340058u);
}

TEST_F(Executor, WritesKeepTheirDataWords) {
    ASSERT_EQ(Submit(32, 0, 0, 0, 3, 4, 0x00AB0058), 0);  // WritStat
    EXPECT_EQ(StatusKeep, 0x00AB0058u);
    EXPECT_EQ(Csts(0, 0, 3, 4), 0x00AB0058u);
    // The data 0x77 becomes the new high half, while the channel's low half 0x58 is kept, giving
    // 0x00770058.
    ASSERT_EQ(Submit(36, 0, 0, 0, 3, 4, 0x77), 0);  // SendStat builds its own word
    EXPECT_EQ(StatusKeep, 0x00770058u);
    ASSERT_EQ(Submit(48, 0, 0, 0, 3, 4, 0x99), 0);  // WritData
    EXPECT_EQ(DataValue, 0x99u);
    // ReadData echoes the DataValue that the preceding WritData left, so these two requests must
    // run in this order.
    ASSERT_EQ(Submit(60, 0, 0, 0, 3, 4), 0);  // ReadData
    EXPECT_EQ(GetDataWord(RespMess), 0x99u);
}

TEST_F(Executor, ReplyEchoesTheAddressAndMarksTheLevelsNotAddressed) {
    NodeTab[0].Psts[1] = 4;
    // InitNode addresses the port level, so the reply's info-address channel and unit bytes (9,
    // 10) hold 100. From the port byte up, the request's own 99, 0, 99 remain.
    ASSERT_EQ(Submit(20, 0, 0, 1, 100, 100), 0);  // InitNode
    EXPECT_EQ(RespMess[0], 8);                    // request id + 1
    EXPECT_EQ(RespMess[9], 100);
    EXPECT_EQ(RespMess[10], 100);
    EXPECT_EQ(RespMess[11], 99);  // the request's own InfoAddr from here on
    EXPECT_EQ(RespMess[12], 0);
    EXPECT_EQ(RespMess[13], 99);
    EXPECT_EQ(GetMessErrorCode(RespMess), 0u);

    ASSERT_EQ(Submit(84, 0, 0, 100, 100, 100), 0);  // ClosNode: channel, unit and port
    // Here the port byte at 11 also reads 100, so the marking reaches one level higher than for
    // InitNode.
    EXPECT_EQ(RespMess[9], 100);
    EXPECT_EQ(RespMess[10], 100);
    EXPECT_EQ(RespMess[11], 100);
    EXPECT_EQ(RespMess[12], 0);
}

TEST_F(Executor, UnknownCodeIsAnsweredAfterItsDataWasEchoed) {
    PutBlockLength(RequMess, 6);  // as left by an earlier SendStri
    // The echo copies block-length bytes from offset 26, here 26 to 31 (the data word and the
    // block length), so this byte at 32 must not reach the reply.
    RequMess[31 + 1] = 0xEE;
    ASSERT_EQ(Submit(100, 0, 0, 0, 3, 1, 0xCAFE), 0xa3601);
    EXPECT_EQ(GetDataWord(RespMess), 0xCAFEu);
    EXPECT_EQ(GetBlockLength(RespMess), 6);
    EXPECT_EQ(RespMess[32], 0);  // past the six bytes nothing is copied
    EXPECT_EQ(GetMessErrorCode(RespMess), 0xa3601u);
    EXPECT_EQ(GetMessErrorAddr(RespMess), PackErrorAddr(0xa3601, 0, 0, 0, 3, 1));
    ExpectLastRecorded(0xa3601, 0, 0, 0, 3, 1);
    // Each of these codes gets the same 0xa3601 with a zero data word.
    for (int32_t code : {0, 12, 28, 76, 160, 176, 200}) {
        EXPECT_EQ(Submit(code, 0, 0, 0, 3, 1), 0xa3601) << code;
    }
}

TEST_F(Executor, SendStriDecodesTheRequestsStringBlock) {
    // PutStringBlock encodes the text into the request's block. SendStri, code 64, decodes that
    // block into SendString before it calls the back end.
    ASSERT_EQ(PutStringBlock(RequMess, "AB\n"), 0);
    ASSERT_EQ(Submit(64, 0, 0, 0, 3, 0), 0);
    EXPECT_STREQ(SendString, "AB\n");
    EXPECT_EQ(Calls().back(), "Sim.SendStri(0,0,0,3,0)");

    // A block length of 61 is over the 60-byte limit and fails with 0x8f101. Length 0 fails with
    // 0x8f102, and only that failure raises the warning count.
    PutBlockLength(RequMess, 61);
    EXPECT_EQ(Submit(64, 0, 0, 0, 3, 0), 0x8f101);
    PutBlockLength(RequMess, 0);
    EXPECT_EQ(Submit(64, 0, 0, 0, 3, 0), 0x8f102);
    EXPECT_EQ(ErrorRecord.WarningCount, 1);
    EXPECT_EQ(Calls().size(), 1u);  // neither reached the device
}

std::string gTakenText;
void LeaveTakenText(int32_t, int32_t, int32_t, int32_t, int32_t) {
    // Fills TakeString as the TakeStri back-end action; snprintf bounds the copy by the buffer's
    // size.
    std::snprintf(TakeString, sizeof TakeString, "%s", gTakenText.c_str());
}

TEST_F(Executor, TakeStriRepliesWithAStringBlockOfAtMost59Characters) {
    SetAction(BackEndFamily::Simulator, test::FTakeStri, &LeaveTakenText);
    // 59 characters make a 60-byte block, the largest accepted. With 60 characters the request
    // fails with 0x8f101, and the reply gets no block.
    gTakenText = std::string(59, 'x');
    ASSERT_EQ(Submit(68, 0, 0, 0, 3, 0), 0);
    char text[kDecodedTextBytes] = {};
    EXPECT_EQ(TakeStringBlock(RespMess, text), 0);
    EXPECT_EQ(std::string(text), gTakenText);

    gTakenText = std::string(60, 'y');
    EXPECT_EQ(Submit(68, 0, 0, 0, 3, 0), 0x8f101);
    EXPECT_EQ(GetBlockLength(RespMess), 0);  // no block
}

TEST_F(Executor, MoveStriWritesTakeStringIntoTheChannels) {
    std::strcpy(TakeString, "OK");
    // MoveStri, code 156, copies TakeString into the fragments. With channel 3 the text starts at
    // Fragm[0][3], so the terminating zero lands at [0][5].
    ASSERT_EQ(Submit(156, 0, 0, 0, 3, 3), 0);
    EXPECT_EQ(UnitTab[3].Fragm[0][3], 'O');
    EXPECT_EQ(UnitTab[3].Fragm[0][4], 'K');
    EXPECT_EQ(UnitTab[3].Fragm[0][5], 0);
}

TEST_F(Executor, HostRequestsOfAnotherHostAreRefusedWithAnEmptyHostReply) {
    for (int32_t code : {16, 88, 128, 132}) {
        ClearCalls();
        // Each host-level code addressed to host 1 is refused with 0x10801 before any back-end
        // call. The reply's host fields are zero.
        ASSERT_EQ(Submit(code, 1, 99, 99, 99, 99, 8), 0x10801) << code;
        EXPECT_EQ(RespMess[27], 0) << code;  // TimeoutSec of no host record
        EXPECT_EQ(GetLe16(&RespMess[28]), 0) << code;
        EXPECT_EQ(GetMessErrorCode(RespMess), 0x10801u) << code;
        EXPECT_TRUE(Calls().empty()) << code;
    }
    // The refusals change neither SystStatus nor HostTimeout.
    EXPECT_EQ(SystStatus, 8u);
    EXPECT_EQ(HostTimeout, 5);
}

TEST_F(Executor, SystStatRepliesWithTheHostRecord) {
    // 0x107 is wider than a byte, so only the low byte 7 reaches HostTimeout and reply byte 27.
    HostTab.TimeoutSec = 0x107;
    ASSERT_EQ(Submit(128, 0, 99, 99, 99, 99, 8), 0);  // already at level 8: nothing to do
    EXPECT_EQ(HostTimeout, 7);                        // the low byte
    EXPECT_EQ(GetMessLength(RespMess), 10);
    EXPECT_EQ(RespMess[26], 8);
    EXPECT_EQ(RespMess[27], 7);
    EXPECT_EQ(GetLe16(&RespMess[28]), 0x1234);
    EXPECT_EQ(GetMessTime(RespMess).Day, 0);  // the executor writes no time

    // Code 132 adds the maxima, which lengthens the reply from 10 to 15 bytes; the maxima lie at
    // bytes 36 to 40.
    ASSERT_EQ(Submit(132, 0, 99, 99, 99, 99, 0), 0);
    EXPECT_EQ(GetMessLength(RespMess), 15);
    EXPECT_EQ(RespMess[36], 1);
    EXPECT_EQ(RespMess[40], 66);
}

TEST_F(Executor, ANegativeTakeDataResultIsPassedOnUnrecorded) {
    // -(5 + 1) = -6 is returned as it is: the executor writes no error code or address into the
    // reply and records nothing.
    SetResult(BackEndFamily::Simulator, test::FTakeData, -(5 + 1));
    EXPECT_EQ(Submit(56, 0, 0, 0, 3, 2), -6);
    EXPECT_EQ(GetMessErrorCode(RespMess), 0u);
    EXPECT_EQ(GetMessErrorAddr(RespMess), 0u);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);
}

TEST_F(Executor, WaitEvntRepliesWithZerosWhenItFails) {
    // Filling bytes 26 to 33 with 0xAA first shows that the failing WaitEvnt zeroes its eight-byte
    // reply rather than leaving the old content there.
    std::memset(&RespMess[26], 0xAA, 8);
    EXPECT_EQ(Submit(72, 0, 0, 0, 3, 1), 0x45801);  // not an event channel
    EXPECT_EQ(GetMessLength(RespMess), 8);
    for (int i = 26; i < 34; ++i) EXPECT_EQ(RespMess[i], 0) << i;
    // The failure leaves the system at status 8.
    EXPECT_EQ(SystStatus, 8u);
}

}  // namespace
}  // namespace tavrin
