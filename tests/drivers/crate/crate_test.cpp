/*
 * Runs the crate back end against an emulated crate on port 1 of the virtual bus and checks three
 * things: the objects it opens and closes, the frames it sends, and the unit-table words it fills.
 * The fixture writes a crate configuration into unit record 18. Start opens the port and the
 * unit's objects, then clears the journal, so later checks see only the calls of the operation
 * under test. Faults are injected into the CAN layer or set on the emulated crate to check the
 * error codes returned. They also check that a failed read leaves the fragment image and the
 * status words as they were.
 */
#include "drivers/crate/crate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/address.h"
#include "drivers/nican/nican_layer.h"
#include "engine/model/tables.h"
#include "platform/nican/virtual_bus.h"
#include "tests/support/can_frames.h"
#include "tests/support/can_node_fixture.h"
#include "tests/support/emulated_crate.h"

namespace tavrin {
namespace {

using nican::EntryPoint;
using test::AnswerFault;
using test::DataFrame;
using test::DriverFrames;
using test::EmulatedCrate;
using test::FaultOn;
using test::FramesAre;
using test::RemoteFrame;

constexpr int32_t kUnit = 18;  // node 0, port 1, unit 2: interface "CAN1"
constexpr uint8_t kAddress = 0x21;

// The crate's CAN object of function code `code`.
std::string ObjectName(int code) {
    // std::to_string writes decimal, so function code 0x180 gives 0x1A1 and the name
    // "CAN1::STD417".
    return "CAN1::STD" + std::to_string(code + kAddress);
}

// A crate with two bytes a channel and eight a fragment (four channels a
// fragment: channel c lies at fragment c / 4, position c % 4); channel 0 is a
// periodic reading, channel 4 the command channel.
class CrateTest : public test::CanNodeTest {
  protected:
    // All 66 channels get status 0x44; channel 4 alone gets 0x54, which CrateInitUnit needs for
    // its write channel (with 0x44 it refuses, as the first test shows).
    void SetUp() override {
        CanNodeTest::SetUp();
        UnitRec& unit = UnitTab[kUnit];
        std::strcpy(unit.Manf, "Wiener");
        std::strcpy(unit.Prod, "Crate");
        unit.Iden = kAddress;
        unit.Usts = 0x54;
        unit.Period = 100;
        unit.ChanBytes = 2;
        unit.FragBytes = 8;
        for (int32_t ch = 0; ch < 66; ++ch) Csts(ch) = 0x44;
        Csts(4) = 0x54;
    }

    // Returns a reference, so tests both set and read the word. With eight fragment bytes and two
    // channel bytes, channel 65 lands at fragment 16, position 1.
    static uint32_t& Csts(int32_t ch) {
        int32_t frag = 0, pos = 0;
        EXPECT_EQ(GetChanFragment(kUnit, ch, &frag, &pos), 0);
        return UnitTab[kUnit].Csts[frag][pos];
    }

    // Opens the port and the crate's objects, then clears the journal.
    static void Start() {
        ASSERT_EQ(CrateInitNode(0, 0, 1), 0);
        ASSERT_EQ(CrateInitUnit(0, 0, 1, 2), 0);
        nican::ClearJournal();
    }

    static std::vector<uint8_t> Fragment(int frag) {
        return std::vector<uint8_t>(UnitTab[kUnit].Fragm[frag], UnitTab[kUnit].Fragm[frag] + 8);
    }
};

TEST_F(CrateTest, InitUnitOpensElevenObjectsAndSendsNothing) {
    EmulatedCrate crate(1, kAddress);
    ASSERT_EQ(CrateInitNode(0, 0, 1), 0);
    EXPECT_EQ(PortTab[PortIndexOf(0, 0, 1)].Open, 1);
    nican::ClearJournal();
    EXPECT_EQ(CrateInitUnit(0, 0, 1, 2), 0);
    std::vector<std::string> expected;
    // The expected list follows the order of opening, since ObjectsLeftOpen is compared as an
    // ordered vector.
    for (int code : {0x000, 0x100, 0x180, 0x200, 0x280, 0x300, 0x380, 0x400, 0x480, 0x580, 0x080}) {
        expected.push_back(ObjectName(code));
    }
    EXPECT_EQ(test::ObjectsLeftOpen(), expected);
    // Opening the objects puts no frame on the bus.
    EXPECT_TRUE(nican::Frames().empty());

    // Nothing to do: a unit not in state 4, the crate flag clear, a simulating host.
    EXPECT_EQ(CrateClosUnit(0, 0, 1, 2), 0);
    // Each skip condition below is set alone and undone before the next one. The journal must then
    // hold no CAN call at all.
    nican::ClearJournal();
    UnitTab[kUnit].Usts = 0x58;
    EXPECT_EQ(CrateInitUnit(0, 0, 1, 2), 0);
    UnitTab[kUnit].Usts = 0x54;
    SystemFlags &= ~FlagCrateStart;
    EXPECT_EQ(CrateInitUnit(0, 0, 1, 2), 0);
    SystemFlags |= FlagCrateStart;
    HostTab.Simulate = 1;
    EXPECT_EQ(CrateInitUnit(0, 0, 1, 2), 0);
    HostTab.Simulate = 0;
    EXPECT_TRUE(nican::Calls().empty());

    // The companion products have no object set; a missing write channel is refused.
    for (const char* prod : {"inoutI", "inoutO"}) {
        std::strcpy(UnitTab[kUnit].Prod, prod);
        EXPECT_EQ(CrateInitUnit(0, 0, 1, 2), 0x11a071) << prod;
    }
    EXPECT_TRUE(nican::Calls().empty());
    std::strcpy(UnitTab[kUnit].Prod, "Crate");
    Csts(4) = 0x44;
    EXPECT_EQ(CrateInitUnit(0, 0, 1, 2), 0x11a079);  // 121, after the ten reading objects
    // A call naming node 3 instead of node 0 fails with its own code.
    EXPECT_EQ(CrateInitUnit(0, 3, 1, 2), 0x18101);
}

TEST_F(CrateTest, SendStatWritesTheCommandWordOfChannelFour) {
    EmulatedCrate crate(1, kAddress);
    Start();
    // The command word is the high half of the status word: 0xABCD goes out little-endian as 0xCD,
    // 0xAB on identifier 0x080 + 0x21.
    Csts(4) = 0xABCD0058;
    EXPECT_EQ(CrateSendStat(0, 0, 1, 2, 4), 0);
    EXPECT_TRUE(FramesAre(DriverFrames(1), {DataFrame(0x0A1, {0xCD, 0xAB, 0, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(crate.Commands(), std::vector<uint16_t>{0xABCD});
    EXPECT_STREQ(NIcanLastOp, "ncWrite Oper_080 ");
    EXPECT_EQ(NIcanLastStatus, 0u);
    // The two Action calls come before the single write.
    EXPECT_EQ(test::CallsOf(EntryPoint::Action).size(), 2u);  // stop and start first

    // A wait that answers 5 writes at once, without the two actions.
    nican::ClearJournal();
    nican::InjectFault(FaultOn(EntryPoint::WaitForState, 5));
    EXPECT_EQ(CrateSendStat(0, 0, 1, 2, 4), 0);
    EXPECT_TRUE(test::CallsOf(EntryPoint::Action).empty());
    // With the injected wait, exactly one write is made and no action is taken.
    EXPECT_EQ(test::CallsOf(EntryPoint::Write).size(), 1u);

    // The write's failure status reaches NIcanLastStatus, and the function returns 0x136005.
    nican::InjectFault(FaultOn(EntryPoint::Write, 0x80000001, ObjectName(0x080)));
    EXPECT_EQ(CrateSendStat(0, 0, 1, 2, 4), 0x136005);
    EXPECT_EQ(NIcanLastStatus, 0x80000001u);

    // Any other channel is not served, and nothing goes out.
    nican::ClearJournal();
    // Only channel 4 is served. Channels 5 and 0 return 0x81, and unit 16 returns 0x34101, all
    // without a CAN call.
    EXPECT_EQ(CrateSendStat(0, 0, 1, 2, 5), 0x81);
    EXPECT_EQ(CrateSendStat(0, 0, 1, 2, 0), 0x81);
    EXPECT_EQ(CrateSendStat(0, 0, 1, 16, 4), 0x34101);
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(CrateTest, TakeDataReadsTheWholeFragmentByItsFunction) {
    EmulatedCrate crate(1, kAddress);
    Start();
    for (int f = 0; f < 6; ++f) {
        crate.SetData(f, {uint8_t(f), 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, uint8_t(0x70 + f)});
    }
    struct Case {
        int32_t ch;
        uint32_t request;
        int frag;
    };
    // Fragment f is asked with function code 0x100 + 0x80 * f. For example, channel 13 is in
    // fragment 3, so the request goes out on 0x280 + 0x21 = 0x2A1.
    for (const Case& c : {Case{0, 0x121, 0}, Case{13, 0x2A1, 3}, Case{23, 0x3A1, 5}}) {
        nican::ClearJournal();
        EXPECT_EQ(CrateTakeData(0, 0, 1, 2, c.ch), 0) << c.ch;
        EXPECT_TRUE(FramesAre(DriverFrames(1), {RemoteFrame(c.request, 8)})) << c.ch;
        EXPECT_EQ(Fragment(c.frag), (std::vector<uint8_t>{uint8_t(c.frag), 0x11, 0x22, 0x33, 0x44,
                                                          0x55, 0x66, uint8_t(0x70 + c.frag)}))
            << c.ch;
    }
    // Only the fragment asked for is written; fragment 1 keeps its zeros.
    EXPECT_EQ(Fragment(1), std::vector<uint8_t>(8, 0));

    // Past the six data fragments nothing is asked.
    nican::ClearJournal();
    // Channel 24 is fragment 6, the first past the six data fragments; channel 65 is fragment 16.
    EXPECT_EQ(CrateTakeData(0, 0, 1, 2, 24), 0x38001);
    EXPECT_EQ(CrateTakeData(0, 0, 1, 2, 65), 0x38001);
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(CrateTest, TakeStatAsksEachStatusFragmentItsOwnWay) {
    EmulatedCrate crate(1, kAddress);
    Start();
    struct Case {
        int frag;
        nican::CanFrame request;
        int answer;
    };
    // Fragment 0 is a remote request on function 0x000. Fragments 2 to 11 send a data frame on
    // 0x500 whose byte is 0x80 plus (fragment - 2), so fragment 11 gives 0x89; the answer comes on
    // 0x480. Fragments 12 to 15 use 0x600 with 0x80 plus (fragment - 12), and their answer comes
    // on 0x580.
    const Case cases[] = {
        {0, RemoteFrame(0x021, 8), 0x000},     {2, DataFrame(0x521, {0x80}), 0x480},
        {11, DataFrame(0x521, {0x89}), 0x480}, {12, DataFrame(0x621, {0x80}), 0x580},
        {15, DataFrame(0x621, {0x83}), 0x580},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) crate.SetStatus(c.frag, k, uint16_t(0x1000 * (k + 1) + c.frag));
        nican::ClearJournal();
        // Any channel of the fragment asks for the whole fragment; 4 * frag + 1 is its second
        // channel.
        EXPECT_EQ(CrateTakeStat(0, 0, 1, 2, 4 * c.frag + 1), 0) << c.frag;
        EXPECT_TRUE(FramesAre(DriverFrames(1), {c.request})) << c.frag;
        auto reads = test::CallsOf(EntryPoint::Read);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].Name, ObjectName(c.answer)) << c.frag;
        for (int k = 0; k < 4; ++k) {
            // Each status word goes into the high half while the low half keeps 0x44. For example,
            // fragment 2, position 0 gives 0x1002 << 16 | 0x44 = 0x10020044.
            EXPECT_EQ(Csts(4 * c.frag + k), (0x1000u * (k + 1) + c.frag) << 16 | 0x44)
                << c.frag << " " << k;
        }
    }
    EXPECT_EQ(NIcanLastStatus, 0u);

    // Fragment 1 and those past the sixteenth carry no status words.
    nican::ClearJournal();
    // Channel 5 is in fragment 1, and channel 64 is in fragment 16.
    EXPECT_EQ(CrateTakeStat(0, 0, 1, 2, 5), 0x13a001);
    EXPECT_EQ(CrateTakeStat(0, 0, 1, 2, 64), 0x13a001);
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(CrateTest, TakeStatMergesBitsIntoTheHighHalf) {
    EmulatedCrate crate(1, kAddress);
    Start();
    Csts(8) = 0x0002004B;
    // The read ORs the crate's word into the high half: 0x0002 | 0x0001 makes 0x0003, and the low
    // half 0x004B is kept.
    crate.SetStatus(2, 0, 0x0001);
    EXPECT_EQ(CrateTakeStat(0, 0, 1, 2, 8), 0);
    EXPECT_EQ(Csts(8), 0x0003004Bu);
    crate.SetStatus(2, 0, 0x0000);
    EXPECT_EQ(CrateTakeStat(0, 0, 1, 2, 8), 0);
    EXPECT_EQ(Csts(8), 0x0003004Bu);  // bits stay set
}

TEST_F(CrateTest, FailedReadsLeaveImageAndStatusWords) {
    EmulatedCrate crate(1, kAddress);
    Start();
    crate.SetData(2, {1, 2, 3, 4, 5, 6, 7, 8});
    crate.SetStatus(3, 0, 0x00F0);
    struct Case {
        const char* what;
        AnswerFault fault;
        nican::Fault driver;
        int result;
    };
    const Case cases[] = {
        {"silent crate", AnswerFault::Silent, {}, 0x13a045},
        {"wrong answer", AnswerFault::WrongAnswer, {}, 0x13a045},
        {"request refused", AnswerFault::None, FaultOn(EntryPoint::Write, 0x80000008, "CAN1"),
         0x13a035},
        {"read fails", AnswerFault::None, FaultOn(EntryPoint::Read, 0x80000001), 0x13a005},
    };
    for (const Case& c : cases) {
        for (bool status : {false, true}) {
            crate.SetFault(c.fault, 1);
            // A default Fault has status 0, so only the two driver cases inject one.
            if (c.driver.Status != 0) nican::InjectFault(c.driver);
            if (status) {
                EXPECT_EQ(CrateTakeStat(0, 0, 1, 2, 12), c.result) << c.what;
                EXPECT_EQ(Csts(12), 0x44u) << c.what;
            } else {
                EXPECT_EQ(CrateTakeData(0, 0, 1, 2, 9), c.result) << c.what;
                EXPECT_EQ(Fragment(2), std::vector<uint8_t>(8, 0)) << c.what;
            }
            // Empty the objects a wrong or unread answer went to.
            for (int code : {0x200, 0x280, 0x480, 0x500}) {
                uint8_t record[16];
                ncRead(UnitCanObj[kUnit][code >> 7], sizeof record, record);
            }
        }
    }
    // With no fault left, both reads succeed. Fragment 2 gets the crate's bytes, and channel 12
    // (fragment 3, position 0) gets 0x00F0 in its high half.
    EXPECT_EQ(CrateTakeData(0, 0, 1, 2, 9), 0);
    EXPECT_EQ(Fragment(2), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(CrateTakeStat(0, 0, 1, 2, 12), 0);
    EXPECT_EQ(Csts(12), 0x00F00044u);
}

TEST_F(CrateTest, ClosUnitThenRestartLeavesNoObjectOpenTwice) {
    EmulatedCrate crate(1, kAddress);
    ASSERT_EQ(CrateInitNode(0, 0, 1), 0);
    NodeTab[0].Psts[1] = kStateReady;  // as InitDCSnode leaves it
    // Each round closes only the unit, so the port "CAN1" stays open through both rounds.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(CrateInitUnit(0, 0, 1, 2), 0) << round;
        EXPECT_EQ(CrateClosUnit(0, 0, 1, 2), 0) << round;
        EXPECT_EQ(test::ObjectsLeftOpen(), std::vector<std::string>{"CAN1"}) << round;
    }
    EXPECT_TRUE(DriverFrames(1).empty());  // no frame at start or close
    EXPECT_EQ(CrateClosNode(0, 0), 0);
    EXPECT_EQ(PortTab[1].Open, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);

    NodeTab[0].Psts[1] = kStateConfigured;
    ASSERT_EQ(CrateInitNode(0, 0, 1), 0);
    ASSERT_EQ(CrateInitUnit(0, 0, 1, 2), 0);
    // A failed close of one object returns 0x152025; the next close of the same unit returns 0.
    nican::InjectFault(FaultOn(EntryPoint::CloseObject, 0x80000004, ObjectName(0x180)));
    EXPECT_EQ(CrateClosUnit(0, 0, 1, 2), 0x152025);
    EXPECT_EQ(CrateClosUnit(0, 0, 1, 2), 0);
    EXPECT_EQ(CrateClosUnit(0, 0, 1, 16), 0x50101);
    NodeTab[0].Psts[1] = kStateReady;
    // When closing the port fails, the error is returned and the port stays marked open.
    nican::InjectFault(FaultOn(EntryPoint::CloseObject, 0x80000004, "CAN1"));
    EXPECT_EQ(CrateClosNode(0, 0), 0x156025);
    EXPECT_EQ(PortTab[1].Open, 1);
}

}  // namespace
}  // namespace tavrin
