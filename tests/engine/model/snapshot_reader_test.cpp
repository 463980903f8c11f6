#include "engine/model/snapshot_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

#include "engine/errors/error_record.h"
#include "engine/model/bytes.h"
#include "engine/model/tables.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "tests/engine/model/dump_builder.h"
#include "tests/support/engine_test.h"

namespace tavrin {
namespace {

using test::BuildFullDump;
using test::ChanEntry;

// Value: the channel number, plus a half in odd units; status: the slot.
ChanEntry Distinct(int port, int unit, int chan) {
    return ChanEntry{static_cast<float>(chan) + 0.5f * (unit % 2),
                     static_cast<uint32_t>(0x40 | port << 5 | unit)};
}

struct Read {
    int32_t result;
    float value;
    uint32_t status;
};

Read ReadChan(int32_t h, int32_t n, int32_t p, int32_t u, int32_t c) {
    Read r{0, -1, 0xDEAD};
    r.result = GetChanFromSnapshot(ReplyDump(), h, n, p, u, c, &r.value, &r.status);
    return r;
}

class SnapshotReader : public test::EngineTest {};

TEST_F(SnapshotReader, FindsEveryChannelOfAFullDump) {
    BuildFullDump(Distinct);
    for (int p = 0; p < 2; ++p) {
        for (int u = 0; u < 16; ++u) {
            for (int c = 0; c < kChanCount; ++c) {
                Read r = ReadChan(0, 0, p, u, c);
                ChanEntry e = Distinct(p, u, c);
                ASSERT_EQ(r.result, 0) << p << " " << u << " " << c;
                ASSERT_EQ(r.value, e.Value);
                ASSERT_EQ(r.status, e.Status);
            }
        }
    }
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

TEST_F(SnapshotReader, LevelsOutOfRangeAreRefusedAndRecorded) {
    BuildFullDump(Distinct);
    struct Case {
        int32_t h, n, p, u, c;
        ErrorCode code;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, ErrHostInfoNotFound},  {0, 1, 0, 0, 0, ErrNodeInfoNotFound},
        {0, 0, 2, 0, 0, ErrPortInfoNotFound},  {0, 0, -1, 0, 0, ErrPortInfoNotFound},
        {0, 0, 0, 16, 0, ErrUnitInfoNotFound}, {0, 0, 1, -1, 0, ErrUnitInfoNotFound},
        {0, 0, 0, 0, 66, ErrChanInfoNotFound}, {0, 0, 0, 0, -1, ErrChanInfoNotFound},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        Read r = ReadChan(k.h, k.n, k.p, k.u, k.c);
        EXPECT_EQ(r.result, static_cast<int32_t>(k.code));
        EXPECT_EQ(r.value, 0.0f);
        EXPECT_EQ(r.status, 1u);
        EXPECT_EQ(ErrorRecord.LastErrorCode, k.code);
        EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(k.code, k.h, k.n, k.p, k.u, k.c));
    }
}

TEST_F(SnapshotReader, MalformedDumpsAreRefused) {
    // No dump at all: the reply of another request.
    EXPECT_EQ(ReadChan(0, 0, 0, 0, 0).result, static_cast<int32_t>(ErrMessDataTooShort));

    int end = BuildFullDump(Distinct);
    const int length = end - 26;

    // A system block passing the buffer, by one byte.
    PutLe16(&RespMess[26], kMessBytes - 26 + 1);
    EXPECT_EQ(ReadChan(0, 0, 0, 0, 0).result, static_cast<int32_t>(ErrMessTooLong));
    PutLe16(&RespMess[26], kMessBytes - 26);
    EXPECT_EQ(ReadChan(0, 0, 0, 0, 0).result, 0) << "a block up to the last byte is read";

    // Cut the system block short: the last channel's items lie behind its end.
    // Its value item is "65.5" (3 bytes), its status 0x6F = 111 (2 bytes), then
    // come the unit state item and the closing bytes of port, node, host, system.
    ASSERT_EQ(ReadChan(0, 0, 1, 15, 65).result, 0);
    const int lastValueAt = end - 5 - 2 - 3;
    ASSERT_EQ(RespMess[lastValueAt], 0x64);
    for (int cut : {lastValueAt - 26, lastValueAt - 26 + 1, lastValueAt - 26 + 3}) {
        SCOPED_TRACE(cut);
        PutLe16(&RespMess[26], static_cast<uint16_t>(cut));
        EXPECT_EQ(ReadChan(0, 0, 1, 15, 65).result, static_cast<int32_t>(ErrMessDataTooShort));
    }
    PutLe16(&RespMess[26], static_cast<uint16_t>(length));

    // A port block length that leads past the end.
    const int port0 = 26 + 2 + 2 + 2;
    uint16_t port0Length = GetLe16(&RespMess[port0]);
    PutLe16(&RespMess[port0], 0xFFF0);
    EXPECT_EQ(ReadChan(0, 0, 1, 0, 0).result, static_cast<int32_t>(ErrMessDataTooShort));
    PutLe16(&RespMess[port0], port0Length);

    // A string header in place of the value item, a count of 0 as the status.
    const int chan0 = port0 + 2 + 2;
    uint8_t value0 = RespMess[chan0];
    RespMess[chan0] = 0xC2;
    Read r = ReadChan(0, 0, 0, 0, 0);
    EXPECT_EQ(r.result, static_cast<int32_t>(ErrValueNotNumber));
    EXPECT_EQ(r.status, 1u);
    RespMess[chan0] = value0;
    const int status0 = chan0 + 2;
    RespMess[status0] = 0x30;
    EXPECT_EQ(ReadChan(0, 0, 0, 0, 0).result, static_cast<int32_t>(ErrStatusNotNumber));
    RespMess[status0] = 0xF3;
    EXPECT_EQ(ReadChan(0, 0, 0, 0, 0).result, static_cast<int32_t>(ErrStatusNotNumber));
}

TEST_F(SnapshotReader, GarbageRepliesNeverLeadOutsideTheBuffer) {
    // Random bytes behind a maximal system length: every read ends in a code
    // of the reader or a decoded value, inside the buffer (the sanitizer
    // build watches the reads).
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        for (int k = 0; k < kMessBytes; ++k) RespMess[k] = static_cast<uint8_t>(rng());
        PutLe16(&RespMess[26], static_cast<uint16_t>(kMessBytes - 26 - rng() % 64));
        for (int c : {0, 33, 65}) {
            Read r = ReadChan(0, 0, static_cast<int32_t>(rng() % 2),
                              static_cast<int32_t>(rng() % 16), c);
            if (r.result == 0) continue;
            EXPECT_TRUE(r.result == static_cast<int32_t>(ErrMessDataTooShort) ||
                        r.result == static_cast<int32_t>(ErrValueNotNumber) ||
                        r.result == static_cast<int32_t>(ErrStatusNotNumber))
                << std::hex << r.result;
        }
    }
}

TEST_F(SnapshotReader, UnitReaderGivesWhatEachSingleReadGives) {
    // A dump with a few bytes spoiled: reading a unit's channels in one walk
    // (the scan history's way) must agree channel by channel, code included.
    const int end = BuildFullDump(Distinct);
    uint8_t good[kMessBytes];
    std::memcpy(good, RespMess, sizeof good);
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::memcpy(RespMess, good, sizeof good);
        for (int k = 0; k < 3; ++k) RespMess[36 + rng() % (end - 36)] = static_cast<uint8_t>(rng());
        const int32_t port = static_cast<int32_t>(rng() % 2);
        const int32_t unit = static_cast<int32_t>(rng() % 16);
        SnapshotUnitReader reader(ReplyDump(), 0, 0, port, unit);
        for (int32_t c : {0, 1, 2, 30, 64, 65, 66, 5, 40}) {  // also backwards and out of range
            Read single = ReadChan(0, 0, port, unit, c);
            Read walked{0, -1, 0xDEAD};
            walked.result = reader.Read(c, &walked.value, &walked.status);
            ASSERT_EQ(walked.result, single.result) << round << " " << c;
            ASSERT_EQ(std::bit_cast<uint32_t>(walked.value), std::bit_cast<uint32_t>(single.value));
            ASSERT_EQ(walked.status, single.status);
        }
    }
}

class GroupMemberTest : public test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (auto& group : GroupTable) {
            for (GroupMember& m : group) m = GroupMember{99, 0, 0, 0, 0};
        }
    }
};

TEST_F(GroupMemberTest, NodeZeroMembersAreReadFromTheDump) {
    BuildFullDump(Distinct);
    GroupTable[2][5] = GroupMember{0, 0, 1, 3, 40};
    float value = 0;
    uint32_t status = 0;
    EXPECT_EQ(GetGroupMember(ReplyDump(), 3, 5, &value, &status), 0);
    EXPECT_EQ(value, Distinct(1, 3, 40).Value);
    EXPECT_EQ(status, Distinct(1, 3, 40).Status);

    // A failing read still gives 0, with the reader's value 0 and status 1.
    std::memset(RespMess, 0, sizeof RespMess);
    EXPECT_EQ(GetGroupMember(ReplyDump(), 3, 5, &value, &status), 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(ErrorRecord.LastErrorCode, ErrMessDataTooShort);
}

TEST_F(GroupMemberTest, EmptyMemberGivesItsMarks) {
    float value = 0;
    uint32_t status = 0;
    EXPECT_EQ(GetGroupMember(ReplyDump(), 1, 15, &value, &status), 0);
    EXPECT_EQ(std::bit_cast<uint32_t>(value), 0xC61C3F9Au);
    EXPECT_EQ(status, 153u);
}

TEST_F(GroupMemberTest, OtherAddressesAndOutOfRangeMembersAreRefused) {
    GroupTable[0][1] = GroupMember{0, 1, 0, 0, 0};
    struct Case {
        int32_t group, member;
    };
    for (Case k : {Case{1, 1}, Case{0, 0}, Case{5, 0}, Case{1, 16}, Case{2, -1}}) {
        SCOPED_TRACE(k.group * 100 + k.member);
        float value = 7;
        uint32_t status = 7;
        EXPECT_EQ(GetGroupMember(ReplyDump(), k.group, k.member, &value, &status),
                  static_cast<int32_t>(0x10801));
        EXPECT_EQ(value, 0.0f);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(ErrorRecord.LastErrorCode, 0x10801u);
        EXPECT_EQ(ErrorRecord.LastErrorAddr, PackErrorAddr(0x10801, 99, k.group, k.member, 99, 99));
    }
}

}  // namespace
}  // namespace tavrin
