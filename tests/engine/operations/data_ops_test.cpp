/*
 * Checks the channel data and state operations against the OpsTest fixture. The tests cover the
 * order of address and status checks and their codes, refusals by address, reads and writes of
 * state words, value packing by channel byte width, back-end dispatch seen through recorded calls
 * and preset results, value classes set from limit sets, and MoveDCSstring. ReadyChannel resets a
 * unit and channel 1 to status 0xD8 before each case. SetAction and SetResult decide what a back
 * end does and returns.
 */
#include "engine/operations/data_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "drivers/backend.h"
#include "engine/model/bytes.h"
#include "tests/engine/operations/ops_fixture.h"

namespace tavrin::test {
namespace {

using Calls_ = std::vector<std::string>;

class DataOpsTest : public OpsTest {
  protected:
    // A ready, writable, readable channel 1 of unit 0 on node 0, port 0.
    UnitRec& ReadyChannel(const char* manf = "Trunvalex", const char* prod = "XIO-A",
                          uint8_t chanBytes = 1) {
        // The unit is created with status 0xD8 and the given bytes per channel, and channel 1 gets
        // 0xD8 too.
        UnitRec& unit = ReadyUnit(0, manf, prod, 0xD8, chanBytes);
        Csts(0, 0, 0, 1) = 0xD8;
        return unit;
    }
    // Sets the four limits of one set. The fifth slot is left as it was.
    static void SetLimits(int set, float l1, float l2, float l4, float l5) {
        LimitTable[set][LimLowAlarm] = l1;
        LimitTable[set][LimLowWarning] = l2;
        LimitTable[set][LimHighWarning] = l4;
        LimitTable[set][LimHighAlarm] = l5;
    }
};

using CheckedOp = std::function<int()>;

struct CheckedCase {
    const char* Name;
    CheckedOp Op;
    // One code per check, listed in the order the checks run.
    uint32_t Codes[6];  // node, port, unit, unit access, channel state, channel access
};

TEST_F(DataOpsTest, ChecksComeInOrderWithEachOperationsCodes) {
    HostTab.Simulate = 1;  // every operation has a back end
    uint32_t out = 0;
    // MoveDCSstring is expected to report the same codes as SendDCSdata.
    const CheckedCase cases[] = {
        {"SendStat",
         [] { return SendDCSstate(0, 0, 0, 0, 1, 7); },
         {0x25001, 0x25101, 0x25201, 0x25601, 0x25301, 0x25601}},
        {"TakeStat",
         [&] { return TakeDCSstate(0, 0, 0, 0, 1, &out); },
         {0x29001, 0x29101, 0x29201, 0x29701, 0x29301, 0x29701}},
        {"WritData",
         [] { return WriteDCSdata(0, 0, 0, 0, 1, 7); },
         {0x31001, 0x31101, 0x31201, 0x31601, 0x31301, 0x31601}},
        {"SendData",
         [] { return SendDCSdata(0, 0, 0, 0, 1, 7); },
         {0x35001, 0x35101, 0x35201, 0x35601, 0x35301, 0x35601}},
        {"TakeData",
         [&] { return TakeDCSdata(0, 0, 0, 0, 1, &out); },
         {0x39001, 0x39101, 0x39201, 0x39701, 0x39301, 0x39701}},
        {"ReadData",
         [&] { return ReadDCSdata(0, 0, 0, 0, 1, &out); },
         {0x3d001, 0x3d101, 0x3d201, 0x3d701, 0x3d301, 0x3d701}},
        {"MoveStri",
         [] { return MoveDCSstring(0, 0, 0, 0, 1, "A"); },
         {0x35001, 0x35101, 0x35201, 0x35601, 0x35301, 0x35601}},
    };
    // Each step breaks one more condition, from the last check to the first,
    // so that every earlier check still passes.
    const std::function<void()> breaks[6] = {
        [] { NodeTab[0].Nsts = 12; },    [] { NodeTab[0].Psts[0] = 4; },
        [] { UnitTab[0].Usts = 0xDC; },  [] { UnitTab[0].Usts = 0x08; },
        [] { Csts(0, 0, 0, 1) = 0xD4; }, [] { Csts(0, 0, 0, 1) = 0x0C; },
    };
    for (const CheckedCase& tc : cases) {
        // Each pass applies the breaks from the last check back to index `broken`. The earliest
        // failing check is therefore `broken`, and it must report its own code. The failure is
        // recorded with the channel's address, and no back end is called.
        for (int broken = 5; broken >= 0; --broken) {
            SCOPED_TRACE(std::string(tc.Name) + " check " + std::to_string(broken));
            ReadyChannel();
            for (int b = 5; b >= broken; --b) breaks[b]();
            ClearCalls();
            EXPECT_EQ(tc.Op(), static_cast<int>(tc.Codes[broken]));
            ExpectLastRecorded(tc.Codes[broken], 0, 0, 0, 0, 1);
            EXPECT_TRUE(Calls().empty());
        }
        // A channel in state 12 (new event value) passes.
        ReadyChannel();
        // Status 0xDC, state 12, passes every check, so the operation runs.
        Csts(0, 0, 0, 1) = 0xDC;
        EXPECT_EQ(tc.Op(), 0) << tc.Name;
    }
}

TEST_F(DataOpsTest, AddressRefusalsCarryTheOperationsProcedure) {
    uint32_t out = 77;
    ReadyChannel();
    // Node 3 is refused with WriteDCSstate's own code, and the address is recorded.
    EXPECT_EQ(WriteDCSstate(0, 3, 0, 0, 1, 1), 0x20101);
    ExpectLastRecorded(0x20101, 0, 3, 0, 0, 1);
    EXPECT_EQ(ReadDCSstate(0, 0, 0, 99, 1, &out), 0x2c101) << "unit 99 only on nodes 1 and 2";
    // A refused read leaves the out value untouched.
    EXPECT_EQ(out, 77u);
    EXPECT_EQ(TakeDCSdata(0, 0, 0, 0, -1, &out), 0x38001) << "a negative channel";
    UnitTab[0].ChanBytes = 0;
    // A unit with zero bytes per channel is refused.
    EXPECT_EQ(ReadDCSdata(0, 0, 0, 0, 1, &out), 0x3c201);
    ExpectLastRecorded(0x3c201, 0, 0, 0, 0, 1);
    // Channel 99 of a unit status is still walked: three-byte channels run out of fragments.
    UnitTab[0].ChanBytes = 3;
    EXPECT_EQ(WriteDCSstate(0, 0, 0, 0, 99, 1), 0x20301);
    EXPECT_EQ(ReadDCSstate(0, 0, 0, 0, 99, &out), 0x2c301);
    EXPECT_EQ(out, 77u);
}

TEST_F(DataOpsTest, WriteAndReadStateReachUnitPortAndChannelWords) {
    Node(1, "IBM_PC", "PC_SP", 8, 0x1234C8, 4);
    Unit(1, 0, 0, "IBM_SP", "SP_DEV", 0xD8);
    uint32_t out = 0;
    EXPECT_EQ(WriteDCSstate(0, 1, 0, 3, 99, 0xABCD), 0);
    // Channel 99 addresses the unit status word.
    EXPECT_EQ(UnitTab[32].Usts, 0xABCDu);
    EXPECT_EQ(WriteDCSstate(0, 1, 0, 3, 2, 0x12345678), 0);
    // A real channel number addresses that channel's status word.
    EXPECT_EQ(Csts(1, 0, 0, 2), 0x12345678u);
    EXPECT_EQ(ReadDCSstate(0, 1, 0, 3, 2, &out), 0);
    EXPECT_EQ(out, 0x12345678u);
    EXPECT_EQ(ReadDCSstate(0, 1, 0, 0, 99, &out), 0);
    EXPECT_EQ(out, 0xABCDu);
    EXPECT_EQ(ReadDCSstate(0, 1, 0, 99, 5, &out), 0);
    EXPECT_EQ(out, 0x1234C8u) << "unit 99: the port's state word";
}

// The value is written little-endian at offset chan × ChanBytes and cut to that width. For channel
// 1 with two bytes, 0x44 goes to index 2 and 0x33 to index 3. The read returns only those bytes,
// giving 0x3344.
TEST_F(DataOpsTest, DataValuesFollowTheChannelLayout) {
    struct Case {
        uint8_t ChanBytes;
        uint8_t Bytes[8];  // Fragm[0] after writing 0x1223344 into channel 1
    } cases[] = {
        {1, {0, 0x44, 0, 0, 0, 0, 0, 0}},
        {2, {0, 0, 0x44, 0x33, 0, 0, 0, 0}},
        {4, {0, 0, 0, 0, 0x44, 0x33, 0x22, 0x01}},
    };
    uint32_t out = 0;
    for (const Case& tc : cases) {
        UnitRec& unit = ReadyChannel("Trunvalex", "XIO-A", tc.ChanBytes);
        std::memset(unit.Fragm, 0, sizeof unit.Fragm);
        EXPECT_EQ(WriteDCSdata(0, 0, 0, 0, 1, 0x1223344), 0);
        EXPECT_EQ(std::memcmp(unit.Fragm[0], tc.Bytes, 8), 0) << int(tc.ChanBytes);
        EXPECT_EQ(ReadDCSdata(0, 0, 0, 0, 1, &out), 0);
        EXPECT_EQ(out, tc.ChanBytes == 1 ? 0x44u : tc.ChanBytes == 2 ? 0x3344u : 0x1223344u);
    }
    // Eight-byte channels repeat the four value bytes; the read ORs them back.
    UnitRec& wide = ReadyChannel("Trunvalex", "XIO-A", 8);
    const uint8_t repeated[8] = {0x44, 0x33, 0x22, 0x01, 0x44, 0x33, 0x22, 0x01};
    EXPECT_EQ(WriteDCSdata(0, 0, 0, 0, 1, 0x1223344), 0);
    EXPECT_EQ(std::memcmp(wide.Fragm[1], repeated, 8), 0);
    // ORing the two little-endian halves, 0x00000001 and 0x80000002, gives 0x80000003.
    const uint8_t split[8] = {0x01, 0, 0, 0, 0x02, 0, 0, 0x80};
    std::memcpy(wide.Fragm[1], split, 8);
    EXPECT_EQ(ReadDCSdata(0, 0, 0, 0, 1, &out), 0);
    EXPECT_EQ(out, 0x80000003u);
}

TEST_F(DataOpsTest, SendDataWritesTheImageBeforeTheDevice) {
    ReadyChannel();
    // The action runs during the back-end call, so it sees whether the image byte was written
    // before that call.
    SetAction(BackEndFamily::Trunvalex, FSendData, [](int32_t, int32_t, int32_t, int32_t, int32_t) {
        EXPECT_EQ(UnitTab[0].Fragm[0][1], 0x5A);
    });
    EXPECT_EQ(SendDCSdata(0, 0, 0, 0, 1, 0x5A), 0);
    EXPECT_EQ(Calls(), Calls_{"Trunvalex.SendData(0,0,0,0,1)"});

    SetAction(BackEndFamily::Trunvalex, FSendData, nullptr);
    SetResult(BackEndFamily::Trunvalex, FSendData, 0x136005);
    // A back-end error comes back unchanged and is recorded. The class bits of the status become
    // 3, and the image keeps the new byte.
    EXPECT_EQ(SendDCSdata(0, 0, 0, 0, 1, 0x5B), 0x136005);
    ExpectLastRecorded(0x136005, 0, 0, 0, 0, 1);
    EXPECT_EQ(Csts(0, 0, 0, 1), 0xDBu) << "class 3, other bits kept";
    EXPECT_EQ(UnitTab[0].Fragm[0][1], 0x5B);

    ReadyChannel("Wiener", "Crate");
    // Wiener Crate has no data back end, so the call returns 0x34a01 and no class is set.
    EXPECT_EQ(SendDCSdata(0, 0, 0, 0, 1, 1), 0x34a01);
    ExpectLastRecorded(0x34a01, 0, 0, 0, 0, 1);
    EXPECT_EQ(Csts(0, 0, 0, 1), 0xD8u) << "no back end: the class stays";
}

TEST_F(DataOpsTest, SendStateWritesTheNewStatusBeforeAskingTheDevice) {
    ReadyChannel("Wiener", "Crate");
    SetAction(BackEndFamily::Crate, FSendStat, [](int32_t, int32_t, int32_t, int32_t, int32_t) {
        EXPECT_EQ(UnitTab[0].Csts[0][1], 0x234500D8u);
    });
    // The low 16 bits of the value go into the high half of the status word, and the low half is
    // kept: 0x12345 becomes 0x2345, giving 0x234500D8.
    EXPECT_EQ(SendDCSstate(0, 0, 0, 0, 1, 0x12345), 0);
    EXPECT_EQ(StatusKeep, 0x234500D8u);
    EXPECT_EQ(StatusWord, 0xD8u) << "the word read before";
    EXPECT_EQ(Calls(), Calls_{"Crate.SendStat(0,0,0,0,1)"});

    SetResult(BackEndFamily::Crate, FSendStat, 0x136001);
    SetAction(BackEndFamily::Crate, FSendStat, nullptr);
    EXPECT_EQ(SendDCSstate(0, 0, 0, 0, 1, 0x1), 0x136001);
    // The value 1 lands in the high half, and the failure sets class 3 in the low bits, giving
    // 0x000100DB.
    EXPECT_EQ(Csts(0, 0, 0, 1), 0x000100DBu);
    ExpectLastRecorded(0x136001, 0, 0, 0, 0, 1);

    // No status back end for a Wiener unit of another product; the word is written all the same.
    ReadyChannel("Wiener", "inoutI");
    ClearCalls();
    EXPECT_EQ(SendDCSstate(0, 0, 0, 0, 1, 0xBEEF), 0x24a01);
    ExpectLastRecorded(0x24a01, 0, 0, 0, 0, 1);
    EXPECT_EQ(Csts(0, 0, 0, 1), 0xBEEF00D8u);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DataOpsTest, TakeStateServesNonCratesFromTheTables) {
    uint32_t out = 0;
    ReadyChannel("Trunvalex", "XIO-A");
    Csts(0, 0, 0, 1) = 0x123400D8;
    // A non-crate unit gets its status from the table, with no back-end call.
    EXPECT_EQ(TakeDCSstate(0, 0, 0, 0, 1, &out), 0);
    EXPECT_EQ(out, 0x123400D8u);
    EXPECT_TRUE(Calls().empty());

    ReadyChannel("Wiener", "inoutO");
    SetAction(BackEndFamily::Crate, FTakeStat, [](int32_t, int32_t, int32_t, int32_t, int32_t) {
        UnitTab[0].Csts[0][1] = 0x00420000 | (UnitTab[0].Csts[0][1] & 0xFFFF);
    });
    EXPECT_EQ(TakeDCSstate(0, 0, 0, 0, 1, &out), 0);
    EXPECT_EQ(Calls(), Calls_{"Crate.TakeStat(0,0,0,0,1)"});
    // A crate unit asks the back end, which updates the word, and the new word is returned.
    EXPECT_EQ(out, 0x004200D8u);

    SetResult(BackEndFamily::Crate, FTakeStat, 0x13a009);
    EXPECT_EQ(TakeDCSstate(0, 0, 0, 0, 1, &out), 0x13a009);
    // On failure the out value is 0 and the class is set to 3.
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(Csts(0, 0, 0, 1) & kClassMask, 3u);
    ExpectLastRecorded(0x13a009, 0, 0, 0, 0, 1);
}

TEST_F(DataOpsTest, TakeDataClassifiesTheConvertedValue) {
    HostTab.Simulate = 1;  // the simulator, and no calibration: phys = raw
    UnitRec& unit = ReadyChannel("Any", "Any", 4);
    Csts(0, 0, 0, 1) = 0x8B;  // class 3, ready, event read mode
    unit.LimitNo[0][1] = 4;
    SetLimits(4, -20, -10, 10, 20);
    const struct {
        int32_t Raw;
        uint32_t Class;
    } cases[] = {{5, 0}, {15, 2}, {20, 1}, {-15, 2}, {-20, 1}, {-5, 0}};
    uint32_t out = 0;
    for (const auto& tc : cases) {
        // The class is set back to 3 before each case, so the class TakeDCSdata sets is visible.
        WriteDCSstate(0, 0, 0, 0, 1, (Csts(0, 0, 0, 1) & ~kClassMask) | 3);
        PutLeN(&unit.Fragm[0][4], 4, static_cast<uint32_t>(tc.Raw));
        EXPECT_EQ(TakeDCSdata(0, 0, 0, 0, 1, &out), 0);
        EXPECT_EQ(out, static_cast<uint32_t>(tc.Raw));
        // Against limits -20, -10, 10 and 20: 15 and -15 pass a warning limit and get class 2. 20
        // and -20 reach an alarm limit and get class 1. 5 and -5 get class 0.
        EXPECT_EQ(Csts(0, 0, 0, 1), 0x88u | tc.Class) << tc.Raw;
    }
    EXPECT_EQ(Calls().front(), "Sim.TakeData(0,0,0,0,1)");

    SetResult(BackEndFamily::Simulator, FTakeData, 0x38301);
    out = 1234;
    EXPECT_EQ(TakeDCSdata(0, 0, 0, 0, 1, &out), 0x38301);
    // A failed take leaves the out value alone and sets class 3.
    EXPECT_EQ(out, 1234u);
    EXPECT_EQ(Csts(0, 0, 0, 1) & kClassMask, 3u);

    HostTab.Simulate = 0;
    // Without the simulator, an Any/Any unit has no back end.
    EXPECT_EQ(TakeDCSdata(0, 0, 0, 0, 1, &out), 0x38a01);
    ExpectLastRecorded(0x38a01, 0, 0, 0, 0, 1);
}

TEST_F(DataOpsTest, TakeDataOfARealHostClassifiesThePhysicalValue) {
    UnitRec& unit = ReadyChannel("Trunvalex", "XIO-A", 2);
    unit.Formula[0][1] = 1;  // (x - E) / F with x = (raw - C) x D
    unit.CalC[0][1] = 100;
    unit.CalD[0][1] = 2;
    unit.CalE[0][1] = 10;
    unit.CalF[0][1] = 4;
    unit.RefChan[0][1] = 99;
    unit.LimitNo[0][1] = 5;
    SetLimits(5, 0, 10, 20, 30);
    PutLe16(&unit.Fragm[0][2], 150);  // 22.5 physical: a warning, while raw 150 would be an alarm
    uint32_t out = 0;
    EXPECT_EQ(TakeDCSdata(0, 0, 0, 0, 1, &out), 0);
    EXPECT_EQ(Calls(), Calls_{"Trunvalex.TakeData(0,0,0,0,1)"});
    EXPECT_EQ(out, 150u);
    // The out value is the raw 150. The class comes from the physical value: (150 − 100) × 2 =
    // 100, and (100 − 10) / 4 = 22.5. That lies between 20 and 30 in set 5, so class 2 gives 0xDA.
    EXPECT_EQ(Csts(0, 0, 0, 1), 0xDAu);
}

TEST_F(DataOpsTest, TakeDataGoesOnWithTheChannelTheDeviceDelivered) {
    UnitRec& unit = ReadyChannel("KAVRA", "VORQ", 2);
    Csts(0, 0, 0, 3) = 0x4B;
    unit.Formula[0][3] = 11;  // raw
    unit.LimitNo[0][3] = 2;
    SetLimits(2, 0, 100, 1000, 2000);
    SetResult(BackEndFamily::Vorq, FTakeData, -4);  // channel 3 came instead of 1
    SetAction(BackEndFamily::Vorq, FTakeData, [](int32_t, int32_t, int32_t, int32_t, int32_t) {
        PutLe16(&UnitTab[0].Fragm[0][6], 500);
    });
    uint32_t out = 0;
    // The negative result is passed back. The value is read at channel 3's place, offset 6 in
    // two-byte channels.
    EXPECT_EQ(TakeDCSdata(0, 0, 0, 0, 1, &out), -4);
    EXPECT_EQ(out, 500u);
    // 500 lies between 100 and 1000 in set 2, so the delivered channel gets class 0, while channel
    // 1 keeps its status.
    EXPECT_EQ(Csts(0, 0, 0, 3), 0x48u) << "class 0 on the delivered channel";
    EXPECT_EQ(Csts(0, 0, 0, 1), 0xD8u);

    // A delivered channel without a place reads 99999.
    UnitRec& wide = ReadyChannel("KAVRA", "VORQ", 8);
    (void)wide;
    SetResult(BackEndFamily::Vorq, FTakeData, -21);
    SetAction(BackEndFamily::Vorq, FTakeData, nullptr);
    EXPECT_EQ(TakeDCSdata(0, 0, 0, 0, 1, &out), -21);
    EXPECT_EQ(out, 99999u);
    SetResult(BackEndFamily::Vorq, FTakeData, INT32_MIN);
    // INT32_MIN is returned as it is.
    EXPECT_EQ(TakeDCSdata(0, 0, 0, 0, 1, &out), INT32_MIN);
}

TEST_F(DataOpsTest, MoveStringFillsTheFirstByteOfConsecutiveChannels) {
    UnitRec& unit = ReadyChannel("IBM_SP", "SP_DEV", 2);
    for (int c : {3, 64}) Csts(0, 0, 0, c) = 0xD8;
    std::memset(unit.Fragm, 0x11, sizeof unit.Fragm);
    // Each character goes into the first byte of the next channel, starting at channel 3, followed
    // by a zero byte. With two-byte channels, channel 3 is at offset 6, channel 4 at row 1 offset
    // 0, and channel 5 at row 1 offset 2.
    EXPECT_EQ(MoveDCSstring(0, 0, 0, 0, 3, "OK"), 0);
    EXPECT_EQ(unit.Fragm[0][6], 'O');
    EXPECT_EQ(unit.Fragm[1][0], 'K');
    EXPECT_EQ(unit.Fragm[1][2], 0);
    EXPECT_EQ(unit.Fragm[1][4], 0x11) << "nothing after the zero";
    EXPECT_EQ(unit.Fragm[0][7], 0x11) << "only the first byte of a channel";

    EXPECT_EQ(MoveDCSstring(0, 0, 0, 0, 64, "OK"), 0);
    // Channel 64 starts at byte 128, which is row 16. The second character would belong to channel
    // 65 and is not written.
    EXPECT_EQ(unit.Fragm[16][0], 'O');
    EXPECT_EQ(unit.Fragm[16][2], 0x11) << "channel 65 is never written";
}

}  // namespace
}  // namespace tavrin::test
