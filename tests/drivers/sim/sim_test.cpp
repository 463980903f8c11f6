#include "drivers/sim/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "drivers/backend.h"
#include "engine/model/address.h"
#include "engine/model/group_file.h"
#include "engine/model/tables.h"
#include "engine/requests/executor.h"
#include "platform/clock/clock.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

// Units on node 0, port 0: unit u is record u. Every test unit has its
// device's side sized like itself, as the host initialisation does.
class SimTest : public test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        HostTab.Simulate = 1;
    }

    static void Configure(int32_t unit, int chanBytes, int fragBytes) {
        for (UnitRec* r : {&UnitTab[unit], &SimUnitTab[unit]}) {
            r->ChanBytes = static_cast<uint8_t>(chanBytes);
            r->FragBytes = static_cast<uint8_t>(fragBytes);
        }
    }

    static uint64_t Value(int32_t unit, int32_t ch) {
        int32_t f = 0, q = 0;
        EXPECT_EQ(GetChanFragment(unit, ch, &f, &q), 0);
        uint64_t v = 0;
        EXPECT_TRUE(GetChanValue(UnitTab[unit], f, q, &v));
        return v;
    }

    // What the data operation does before SendData: the value into the image.
    static void Write(int32_t unit, int32_t ch, uint64_t v) {
        int32_t f = 0, q = 0;
        ASSERT_EQ(GetChanFragment(unit, ch, &f, &q), 0);
        ASSERT_TRUE(PutChanValue(UnitTab[unit], f, q, v));
    }

    static void StartScan() {
        SystStatus = 8;
        DesiredSystState = 76;
    }
};

TEST_F(SimTest, TableServesEveryOperation) {
    const BackEnd& sim = BackEndOf(BackEndFamily::Simulator);
    EXPECT_EQ(sim.InitNode, &SimInitNode);
    EXPECT_EQ(sim.InitUnit, &SimInitUnit);
    EXPECT_EQ(sim.SendStat, &SimSendStat);
    EXPECT_EQ(sim.TakeStat, &SimTakeStat);
    EXPECT_EQ(sim.SendData, &SimSendData);
    EXPECT_EQ(sim.TakeData, &SimTakeData);
    EXPECT_EQ(sim.SendStri, &SimSendStri);
    EXPECT_EQ(sim.TakeStri, &SimTakeStri);
    EXPECT_EQ(sim.Event, &SimEvent);
    EXPECT_EQ(sim.ClosUnit, &SimClosUnit);
    EXPECT_EQ(sim.ClosNode, &SimClosNode);
    EXPECT_EQ(sim.ReleasePorts, nullptr) << "the simulator holds no port open";
}

TEST_F(SimTest, AddressFailuresCarryTheOperationsBase) {
    Configure(2, 8, 8);
    EXPECT_EQ(SimInitNode(0, 7, 7), 0);
    EXPECT_EQ(SimClosNode(0, 7), 0);
    // Unit 16 does not exist on node 0 (0x101); channel 18 of a unit of 8-byte
    // channels lies past its 18 fragments (0x301).
    EXPECT_EQ(SimInitUnit(0, 0, 0, 16), 0x18101);
    EXPECT_EQ(SimClosUnit(0, 0, 0, 16), 0x50101);
    EXPECT_EQ(SimSendStat(0, 0, 0, 2, 18), 0x24301);
    EXPECT_EQ(SimTakeStat(0, 0, 0, 16, 0), 0x28101);
    EXPECT_EQ(SimSendData(0, 0, 0, 2, 18), 0x34301);
    EXPECT_EQ(SimTakeData(1, 0, 0, 2, 0), 0x38101);
    EXPECT_EQ(SimEvent(0, 0, 0, 2, 18), 0x44301);
    EXPECT_EQ(SimSendStri(0, 0, 2, 0, 0), 0x2036101);
    EXPECT_EQ(SimTakeStri(0, 3, 0, 0, 0), 0x203a101);
    EXPECT_EQ(SimClosUnit(0, 0, 0, 2), 0);
}

TEST_F(SimTest, InitUnitClearsEveryChannelPlace) {
    Configure(5, 8, 8);  // channels 0-17, one per fragment; channel 18 has no place
    for (auto& row : UnitTab[5].Fragm) std::memset(row, 0xAB, sizeof row);
    EXPECT_EQ(SimInitUnit(0, 0, 0, 5), 0);
    for (auto& row : UnitTab[5].Fragm) {
        for (uint8_t b : row) ASSERT_EQ(b, 0);
    }
}

TEST_F(SimTest, StatusValueLivesInTheShadowAndComesBack) {
    Configure(1, 2, 8);
    uint32_t& csts = UnitTab[1].Csts[0][3];
    csts = 0x000000C9;
    StatusKeep = 0x00AB0010;
    EXPECT_EQ(SimSendStat(0, 0, 0, 1, 3), 0);
    EXPECT_EQ(csts, 0x00AB00C9u);
    EXPECT_EQ(SimUnitTab[1].Csts[0][3], 0xABu);

    csts = 0x777700CA;  // the engine's copy changes; the device keeps its value
    EXPECT_EQ(SimTakeStat(0, 0, 0, 1, 3), 0);
    EXPECT_EQ(csts, 0x00AB00CAu);
}

TEST_F(SimTest, DataWrittenIsTakenBackFromTheShadow) {
    Configure(1, 2, 8);
    DataValue = 0x5555;  // a stale request word must not replace what was written
    Write(1, 1, 0x1234);
    EXPECT_EQ(SimSendData(0, 0, 0, 1, 1), 0);
    Write(1, 1, 0);
    EXPECT_EQ(SimTakeData(0, 0, 0, 1, 1), 0);
    EXPECT_EQ(Value(1, 1), 0x1234u);
    EXPECT_EQ(UnitTab[1].Fragm[0][2], 0x34);
    EXPECT_EQ(UnitTab[1].FragLen, 8);

    // A channel at byte 4 or later keeps its value when another channel of its
    // fragment is taken afterwards.
    Write(1, 3, 0xBEEF);
    EXPECT_EQ(SimSendData(0, 0, 0, 1, 3), 0);
    EXPECT_EQ(SimTakeData(0, 0, 0, 1, 0), 0);
    EXPECT_EQ(Value(1, 3), 0xBEEFu);
    EXPECT_EQ(Value(1, 1), 0x1234u);
}

TEST_F(SimTest, WriteAddressLoopsBackToReadAddress) {
    struct Case {
        int chanBytes;
        int32_t writeCh;
        uint64_t want;
    };
    // 2-byte channels: 300 whole; 1-byte: 300 mod 256. A Write channel at byte
    // 4 or later (channel 2 of 2-byte channels) captures nothing.
    for (Case c : {Case{2, 1, 300}, Case{1, 1, 44}, Case{2, 2, 0}}) {
        SCOPED_TRACE(c.chanBytes);
        Configure(3, c.chanBytes, 8);
        Configure(4, c.chanBytes, 8);
        std::memset(SimUnitTab[3].Fragm, 0, sizeof SimUnitTab[3].Fragm);
        LoopBackValue = 0;
        WriteAddr = {0, 1, 1, 3, c.writeCh};  // only unit and channel count
        ReadAddr = {0, 0, 0, 4, 2};
        Write(3, c.writeCh, 300);
        EXPECT_EQ(SimSendData(0, 0, 0, 3, c.writeCh), 0);
        EXPECT_EQ(SimTakeData(0, 0, 0, 4, 2), 0);
        EXPECT_EQ(Value(4, 2), c.want);
    }
}

TEST_F(SimTest, ScanReadingsScatterAroundTheNominal) {
    struct Case {
        int chanBytes;
        float nominal;
        double mean;
        uint64_t below;
    };
    Configure(6, 1, 8);
    UnitTab[6].LimitNo[0][1] = 1;
    StartScan();
    for (Case c : {Case{1, 50.7f, 50, 100}, Case{1, -50.0f, 50, 100}, Case{2, 1000.0f, 1000, 2000},
                   Case{1, 0.0f, 0, 1}}) {
        SCOPED_TRACE(c.nominal);
        Configure(6, c.chanBytes, 8);
        LimitTable[1][LimNominal] = c.nominal;
        double sum = 0;
        uint64_t lowest = ~0ull, highest = 0;
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(SimTakeData(0, 0, 0, 6, 1), 0);
            const uint64_t v = Value(6, 1);
            sum += static_cast<double>(v);
            lowest = v < lowest ? v : lowest;
            highest = v > highest ? v : highest;
        }
        EXPECT_NEAR(sum / 1000, c.mean, c.mean / 25 + 0.01);
        EXPECT_LT(highest, c.below);
        if (c.mean > 0) {
            EXPECT_GT(highest, lowest);  // random, not a constant
        }
    }
}

TEST_F(SimTest, ScanReadingsOfUnservableNominalsStayBounded) {
    Configure(6, 2, 8);
    UnitTab[6].LimitNo[0][0] = 2;
    UnitTab[6].LimitNo[0][1] = 200;  // no such limit set: nominal 0
    StartScan();
    for (float nominal : {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), 3e9f, -3e38f}) {
        LimitTable[2][LimNominal] = nominal;
        EXPECT_EQ(SimTakeData(0, 0, 0, 6, 0), 0);
        if (std::isnan(nominal)) {
            EXPECT_EQ(Value(6, 0), 0u);
        }
    }
    Write(6, 1, 77);
    EXPECT_EQ(SimTakeData(0, 0, 0, 6, 1), 0);
    EXPECT_EQ(Value(6, 1), 0u);
}

TEST_F(SimTest, NoScanWithoutBothScanStates) {
    Configure(6, 1, 8);
    UnitTab[6].LimitNo[0][1] = 1;
    LimitTable[1][LimNominal] = 50;
    SimUnitTab[6].Fragm[0][1] = 9;
    for (auto [level, desired] : {std::pair{8u, 0}, std::pair{4u, 76}, std::pair{72u, 128}}) {
        SystStatus = level;
        DesiredSystState = desired;
        EXPECT_EQ(SimTakeData(0, 0, 0, 6, 1), 0);
        EXPECT_EQ(Value(6, 1), 9u);
    }
    SystStatus = 72;
    DesiredSystState = 204;
    EXPECT_EQ(SimTakeData(0, 0, 0, 6, 1), 0);
    EXPECT_NE(Value(6, 1), 9u);  // a reading near 50 now
}

TEST_F(SimTest, TextsLoopBackUpToTheirFirstLineFeed) {
    Configure(7, 1, 8);
    std::memset(UnitTab[7].Fragm, 0xEE, sizeof UnitTab[7].Fragm);
    std::strcpy(SendString, "AB\nCD");
    EXPECT_EQ(SimSendStri(0, 0, 0, 7, 0), 0);
    std::memset(TakeString, 'z', sizeof TakeString);
    EXPECT_EQ(SimTakeStri(0, 0, 0, 7, 0), 0);
    EXPECT_STREQ(TakeString, "AB\n");
    EXPECT_EQ(UnitTab[7].Fragm[0][0], 'A');
    EXPECT_EQ(UnitTab[7].Fragm[0][1], 'B');
    EXPECT_EQ(UnitTab[7].Fragm[0][2], '\n');
    EXPECT_EQ(UnitTab[7].Fragm[0][3], 0);
    EXPECT_EQ(UnitTab[7].Fragm[0][4], 0xEE);  // nothing behind the text's end

    // A zero character does not end the text.
    std::memcpy(SendString, "A\0B\n", 5);
    EXPECT_EQ(SimSendStri(0, 0, 0, 7, 0), 0);
    std::memset(TakeString, 'z', sizeof TakeString);
    EXPECT_EQ(SimTakeStri(0, 0, 0, 7, 0), 0);
    EXPECT_EQ(std::memcmp(TakeString, "A\0B\n\0", 5), 0);

    Configure(8, 2, 8);
    EXPECT_EQ(SimSendStri(0, 0, 0, 8, 0), 0x2036001);
}

TEST_F(SimTest, TextsWithoutLineFeedStopAtTheBuffersAndChannels) {
    Configure(7, 1, 8);
    std::memset(SendString, 'x', sizeof SendString);  // no line feed, no zero
    std::memset(TakeString, 0, sizeof TakeString);
    EXPECT_EQ(SimSendStri(0, 0, 0, 7, 0), 0);
    std::memset(TakeString, 'z', sizeof TakeString);
    EXPECT_EQ(SimTakeStri(0, 0, 0, 7, 0), 0);
    EXPECT_EQ(std::string(TakeString), std::string(66, 'x'));  // channels 0-65
    EXPECT_EQ(TakeString[kStringBytes - 1], 'z');              // untouched past the text

    // A unit with 36 channels: the text reaches channel 36, which has no place.
    Configure(9, 1, 2);
    EXPECT_EQ(SimSendStri(0, 0, 0, 9, 0), 0x2036301);
    EXPECT_EQ(SimTakeStri(0, 0, 0, 9, 0), 0x203a301);
}

// Events: an ordinary unit has one on about three calls in a hundred, a KAVRA
// ORQ_A or ORQ_R unit on nearly every call; the waits stay within SimDelay.
TEST_F(SimTest, EventsArriveAtRandomWithinTheDelay) {
    struct Case {
        const char* manf;
        const char* prod;
        double low, high;
    };
    HostTab.SimDelay = 40;
    for (Case c : {Case{"Trunvalex", "XIO-A", 0.01, 0.06}, Case{"KAVRA", "ORQ_A", 0.95, 1.0},
                   Case{"KAVRA", "ORQ_R", 0.95, 1.0}, Case{"KAVRA", "VORQ", 0.01, 0.06}}) {
        SCOPED_TRACE(c.prod);
        Configure(10, 1, 8);
        std::strcpy(UnitTab[10].Manf, c.manf);
        std::strcpy(UnitTab[10].Prod, c.prod);
        int events = 0;
        for (int i = 0; i < 2000; ++i) {
            uint32_t& csts = UnitTab[10].Csts[0][3];
            csts = 0x000201C9;  // state 8 with class, modes, a group and a device status
            std::memset(UnitTab[10].Fragm[0], 0x55, 8);
            const int64_t before = platform::ManualSleptMs();
            ASSERT_EQ(SimEvent(0, 0, 0, 10, 3), 0);
            const int64_t waited = platform::ManualSleptMs() - before;
            if ((csts & kStateMask) == kStateEvent) {
                ++events;
                ASSERT_EQ(csts, 0x000201CDu);  // only the state changed
                ASSERT_TRUE(waited >= 0 && waited <= 40) << waited;
                ASSERT_LT(UnitTab[10].Fragm[0][3], 60);  // mean of draws up to 20 x 3
                ASSERT_EQ(UnitTab[10].Fragm[0][4], SimUnitTab[10].Fragm[0][4]);
            } else {
                ASSERT_EQ(csts, 0x000201C9u);
                ASSERT_EQ(waited, 40);
                for (uint8_t b : UnitTab[10].Fragm[0]) ASSERT_EQ(b, 0);
            }
            ASSERT_EQ(UnitTab[10].FragLen, 8);
        }
        EXPECT_GE(events / 2000.0, c.low);
        EXPECT_LE(events / 2000.0, c.high);
    }
}

TEST_F(SimTest, EventValueAtPositionZeroIsTheScanCount) {
    Configure(11, 1, 8);
    Configure(12, 2, 8);
    std::strcpy(UnitTab[11].Manf, "KAVRA");
    std::strcpy(UnitTab[11].Prod, "ORQ_A");
    ScanCounter = 5;
    // Channel 16 of 1-byte channels: position 0 of fragment 2; channel 8 of
    // 2-byte channels: position 0 of fragment 2.
    EXPECT_EQ(SimEvent(0, 0, 0, 11, 16), 0);
    EXPECT_EQ(SimUnitTab[11].Fragm[2][0], 7);
    EXPECT_EQ(SimEvent(0, 0, 0, 12, 8), 0);
    EXPECT_EQ(SimUnitTab[12].Fragm[2][0], 52);
    EXPECT_EQ(SimUnitTab[12].Fragm[2][1], 0);
}

TEST_F(SimTest, EventWaitsNothingWithoutAPositiveDelay) {
    Configure(13, 1, 8);
    std::strcpy(UnitTab[13].Manf, "KAVRA");
    for (const char* prod : {"ORQ_R", "VORQ"}) {  // events, and mostly none
        std::strcpy(UnitTab[13].Prod, prod);
        for (int32_t delay : {0, -5, std::numeric_limits<int32_t>::min()}) {
            HostTab.SimDelay = delay;
            for (int i = 0; i < 50; ++i) ASSERT_EQ(SimEvent(0, 0, 0, 13, 1), 0);
        }
    }
    EXPECT_EQ(platform::ManualSleptMs(), 0);
}

}  // namespace
}  // namespace tavrin
