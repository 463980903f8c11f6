/*
 * Tests the Trunvalex CAN driver end to end against an emulated module on the virtual bus, with
 * unit 3 on node 0, port 0. The fixture writes the unit's record in the shared UnitTab, and each
 * test then follows the driver's call order: InitNode opens the port, InitUnit opens the PDO
 * objects and starts the module, TakeData and SendData move fragments, and ClosUnit and ClosNode
 * release the objects and the port. The nican layer keeps a journal of calls and frames that tests
 * clear and inspect, and it takes injected faults on chosen entry points, statuses and object
 * names. Each driver result is checked as an exact code.
 */
#include "drivers/trunvalex/trunvalex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/nican/nican_layer.h"
#include "engine/model/address.h"
#include "engine/model/tables.h"
#include "platform/clock/clock.h"
#include "platform/nican/virtual_bus.h"
#include "tests/support/can_frames.h"
#include "tests/support/can_node_fixture.h"
#include "tests/support/emulated_io_module.h"

namespace tavrin {
namespace {

using nican::EntryPoint;
using test::AnswerFault;
using test::DataFrame;
using test::DriverFrames;
using test::EmulatedIoModule;
using test::FaultOn;
using test::FramesAre;
using test::RemoteFrame;

constexpr int32_t kUnit = 3;  // node 0, port 0, unit 3
// The node id carried in every frame's identifier: NMT start {0x01, 5}, remote requests 0x185 and
// 0x285 (0x180 + 5, 0x280 + 5), and outputs 0x205 and 0x305.
constexpr uint8_t kIden = 5;

// Node 0 "NatInstr" with both ports configured; unit 3 on port 0 a configured
// module. "XIO-A": two bytes a channel, channels 0-7 inputs (0 and 4 also mark
// the output objects), 8-15 outputs. "XIO-D": one byte a channel, channels 0-7
// inputs, 8-15 outputs.
class TrunvalexTest : public test::CanNodeTest {
  protected:
    // Returns a reference into the shared table, so every change the helpers make is what the
    // driver reads.
    static UnitRec& Unit() { return UnitTab[kUnit]; }

    // The fragment and position depend on ChanBytes and FragBytes, so the unit must be sized
    // before this is called. A failed ASSERT returns only from this helper.
    static void SetCsts(int32_t ch, uint32_t word) {
        int32_t frag = 0, pos = 0;
        ASSERT_EQ(GetChanFragment(kUnit, ch, &frag, &pos), 0);
        Unit().Csts[frag][pos] = word;
    }

    static void Configure(const char* prod) {
        UnitRec& unit = Unit();
        std::strcpy(unit.Manf, "Trunvalex");
        std::strcpy(unit.Prod, prod);
        unit.Iden = kIden;
        unit.Usts = 0x54;  // configured, writable, periodic
        unit.Period = 100;
        // Sizing comes before the SetCsts loop because each SetCsts call maps its channel through
        // these two fields.
        unit.FragBytes = 8;
        // Any product other than "XIO-D", including an unknown one such as "XIO-B", is sized as
        // analogue.
        const bool analogue = std::strcmp(prod, "XIO-D") != 0;
        // With 8-byte fragments, two bytes a channel gives four channels a fragment (channels 8-11
        // in fragment 2, 12-15 in fragment 3). One byte a channel gives eight (0-7 in fragment 0,
        // 8-15 in fragment 1).
        unit.ChanBytes = analogue ? 2 : 1;
        // 0x44 carries no write mode. 0x34 carries write mode 0x30 and state bit 2, which is what
        // the rules tests require before an output is primed at start.
        for (int32_t ch = 0; ch < 16; ++ch) SetCsts(ch, ch < 8 ? 0x44 : 0x34);
        if (analogue) {
            SetCsts(0, 0x74);
            SetCsts(4, 0x74);
        } else {
            // In the digital layout only channel 8, write mode 0x10, is writable.
            SetCsts(8, 0x14);
        }
    }

    // Opens port 0 and starts the unit against the module, then clears the journal.
    void Start(EmulatedIoModule& module) {
        // InitNode must come first: InitUnit opens its objects on the port that InitNode opened.
        ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
        ASSERT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), 0);
        ASSERT_EQ(module.State(), EmulatedIoModule::NmtState::Operational);
        // Clearing here leaves only the test's own traffic in the later frame and call assertions.
        nican::ClearJournal();
    }

    // Copies exactly 8 bytes, which matches the FragBytes of 8 set in Configure.
    static std::vector<uint8_t> Fragment(int frag) {
        return std::vector<uint8_t>(Unit().Fragm[frag], Unit().Fragm[frag] + 8);
    }
    static void SetFragment(int frag, std::vector<uint8_t> bytes) {
        std::memcpy(Unit().Fragm[frag], bytes.data(), 8);
    }
};

TEST_F(TrunvalexTest, InitNodeOpensThePortInterfaceOnce) {
    // Port 1 opens under the interface name "CAN1", and the handle from the open call is stored in
    // PortTab.
    EXPECT_EQ(TrunvalexInitNode(0, 0, 1), 0);
    EXPECT_EQ(PortTab[1].Open, 1);
    auto opens = test::CallsOf(EntryPoint::OpenObject);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].Name, "CAN1");
    EXPECT_EQ(PortTab[1].Handle, opens[0].Handle);

    // An open port, a simulating host, a node or port in another state: nothing.
    nican::ClearJournal();
    // The journal was cleared just before, so the empty check at the end shows that none of these
    // four calls touched the interface.
    EXPECT_EQ(TrunvalexInitNode(0, 0, 1), 0);
    HostTab.Simulate = 1;
    EXPECT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    HostTab.Simulate = 0;
    NodeTab[0].Psts[0] = kStateReady;
    EXPECT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    NodeTab[0].Psts[0] = kStateConfigured;
    NodeTab[0].Nsts = kStateOff;
    EXPECT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    EXPECT_TRUE(nican::Calls().empty());
    EXPECT_EQ(PortTab[0].Open, 0);

    // A ready node still opens a configured port; a refused open leaves Open 0.
    NodeTab[0].Nsts = kStateReady;
    nican::InjectFault(FaultOn(EntryPoint::OpenObject, nican::kStatusAlreadyOpen));
    // The injected refusal is reported as an error and Open stays 0. The next call, with no fault
    // pending, opens the port.
    EXPECT_EQ(TrunvalexInitNode(0, 0, 0), 0x11602d);
    EXPECT_EQ(PortTab[0].Open, 0);
    EXPECT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    EXPECT_EQ(PortTab[0].Open, 1);
}

TEST_F(TrunvalexTest, AnalogueStartSendsNmtStartRequestsAndEveryOutput) {
    Configure("XIO-A");
    SetFragment(2, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    SetFragment(3, {0xAB, 0x00, 0xFF, 0x01, 0, 0, 0, 0});
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
    ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    nican::ClearJournal();
    const int64_t slept = platform::ManualSleptMs();

    EXPECT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), 0);
    // Each of the first four fragment bytes b goes out as the 16-bit little-endian word b << 4.
    // For example, 0x12 becomes 0x120, sent as 0x20, 0x01. Bytes 4-7 of the fragment (0x9A to
    // 0xF0) are not sent.
    const auto out2 = DataFrame(0x205, {0x20, 0x01, 0x40, 0x03, 0x60, 0x05, 0x80, 0x07});
    // From fragment 3: 0xAB becomes 0xAB0 (B0 0A), 0x00 stays 00 00, 0xFF becomes 0xFF0 (F0 0F),
    // and 0x01 becomes 0x010 (10 00).
    const auto out3 = DataFrame(0x305, {0xB0, 0x0A, 0x00, 0x00, 0xF0, 0x0F, 0x10, 0x00});
    // Outputs 8-11 lie in fragment 2 and 12-15 in fragment 3: each fragment
    // goes out once for each of its output channels.
    EXPECT_TRUE(FramesAre(DriverFrames(0),
                          {DataFrame(0x000, {0x01, kIden}), RemoteFrame(0x185, 0),
                           RemoteFrame(0x285, 0), out2, out2, out2, out2, out3, out3, out3, out3}));
    EXPECT_EQ(platform::ManualSleptMs() - slept, 20);
    EXPECT_EQ(module.State(), EmulatedIoModule::NmtState::Operational);
    const int expected[8] = {0x12, 0x34, 0x56, 0x78, 0xAB, 0x00, 0xFF, 0x01};
    // The module shifts each word back, so its eight outputs equal the four sent bytes of fragment
    // 2 followed by the four of fragment 3.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(module.Output(k), expected[k]) << k;
    // The object names carry the identifiers in decimal: 389 = 0x185, 645 = 0x285, 517 = 0x205,
    // 773 = 0x305.
    EXPECT_EQ(test::ObjectsLeftOpen(), (std::vector<std::string>{"CAN0::STD389", "CAN0::STD645",
                                                                 "CAN0::STD517", "CAN0::STD773"}));
}

TEST_F(TrunvalexTest, StartOfModulesWithoutOutputsToPrime) {
    // An "XIO-A" whose output channels are not configured for writing: the two
    // start requests only.
    Configure("XIO-A");
    // Channels 0 and 4 keep 0x74, so all four objects still open and both remote requests go out.
    // No output channel qualifies for priming.
    for (int32_t ch = 8; ch < 16; ++ch) SetCsts(ch, 0x44);
    {
        EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
        ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
        nican::ClearJournal();
        EXPECT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), 0);
        EXPECT_TRUE(FramesAre(DriverFrames(0), {DataFrame(0x000, {0x01, kIden}),
                                                RemoteFrame(0x185, 0), RemoteFrame(0x285, 0)}));
        EXPECT_EQ(module.OutputFrames(), 0);
    }
    // An "XIO-D" gets its NMT start and nothing else.
    ASSERT_EQ(NIcanObjClose(kUnit), 0);
    Configure("XIO-D");
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Digital);
    nican::ClearJournal();
    EXPECT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), 0);
    EXPECT_TRUE(FramesAre(DriverFrames(0), {DataFrame(0x000, {0x01, kIden})}));
    // A digital unit opens one input object (0x185) and one output object (0x205).
    EXPECT_EQ(test::ObjectsLeftOpen(), (std::vector<std::string>{"CAN0::STD389", "CAN0::STD517"}));
    EXPECT_EQ(module.State(), EmulatedIoModule::NmtState::Operational);
}

TEST_F(TrunvalexTest, InitUnitThatDoesNothingOrIsRefused) {
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
    ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    struct Case {
        const char* what;
        const char* prod;
        uint32_t usts;
        uint32_t flags;
        int32_t simulate;
        int result;
    };
    // Flags 0x11591 and 0x11491 differ only in bit 0x100, which the "start flag clear" case
    // removes. A ready unit (state 8 in 0x58) is skipped with result 0. An unknown product is
    // refused before any object is opened.
    const Case cases[] = {
        {"ready unit", "XIO-A", 0x58, 0x11591, 0, 0},
        {"start flag clear", "XIO-A", 0x54, 0x11491, 0, 0},
        {"simulating host", "XIO-A", 0x54, 0x11591, 1, 0},
        {"another product", "XIO-B", 0x54, 0x11591, 0, 0x11a071},
    };
    for (const Case& c : cases) {
        Configure(c.prod);
        Unit().Usts = c.usts;
        SystemFlags = c.flags;
        HostTab.Simulate = c.simulate;
        nican::ClearJournal();
        EXPECT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), c.result) << c.what;
        EXPECT_TRUE(DriverFrames(0).empty()) << c.what;
        EXPECT_TRUE(test::ObjectsLeftOpen().empty()) << c.what;
    }
    // A unit the mapping refuses: its code ORed with the InitUnit base.
    HostTab.Simulate = 0;
    // 0x18101 is the refusal code 0x101 ORed into InitUnit's base 0x18000, the same value the
    // simulator test expects for a unit that does not exist.
    EXPECT_EQ(TrunvalexInitUnit(0, 0, 2, 0), 0x18101);
}

TEST_F(TrunvalexTest, InitUnitFailures) {
    Configure("XIO-A");
    ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);

    // No module on the bus: the NMT start is tried five times, 20 ms apart.
    EXPECT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), 0x11a555);  // no acknowledge: 85
    auto frames = DriverFrames(0);
    ASSERT_EQ(frames.size(), 5u);
    for (const auto& frame : frames) EXPECT_TRUE(test::FrameIs(frame, DataFrame(0, {1, kIden})));
    // The objects this attempt left open are closed so that the next InitUnit opens them again.
    ASSERT_EQ(NIcanObjClose(kUnit), 0);

    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
    // An object that cannot be opened.
    nican::InjectFault(FaultOn(EntryPoint::Config, 0x80020003, "CAN0::STD645"));
    EXPECT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), 0x11a01d);  // 29
    ASSERT_EQ(NIcanObjClose(kUnit), 0);

    // An output write at start: the first failing index, bits 2-7, as an error
    // even when the write gave a warning.
    struct Case {
        uint32_t status;
        int result;
    };
    // A status with the top bit clear still fails the start with the same code as 0x80000001.
    // Status 0x80000008 changes only bits 2-7, from 0x05 to 0x35.
    for (const Case& c :
         {Case{0x80000001, 0x11a605}, Case{0x00000001, 0x11a605}, Case{0x80000008, 0x11a635}}) {
        const int outputs = module.OutputFrames();
        nican::InjectFault(FaultOn(EntryPoint::Write, c.status, "CAN0::STD773"));
        EXPECT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), c.result) << std::hex << c.status;
        // Eight primes are attempted (four per output fragment), and only the write on 0x305 is
        // refused.
        EXPECT_EQ(module.OutputFrames() - outputs, 7) << "the other seven writes still go out";
        ASSERT_EQ(NIcanObjClose(kUnit), 0);
    }
}

TEST_F(TrunvalexTest, AnalogueReadsStoreTwelveBitValuesOfTheWholeFragment) {
    Configure("XIO-A");
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
    Start(module);
    const uint16_t words[8] = {0x0010, 0x0FFF, 0x8000, 0x1234, 0xABCD, 0x0010, 0xFFFF, 0x000F};
    for (int k = 0; k < 8; ++k) module.SetInput(k, words[k]);

    // Channel 5 lies in fragment 1 (channels 4-7), which is read through the second input PDO,
    // 0x285.
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 5), 0);  // fragment 1: the second PDO
    EXPECT_TRUE(FramesAre(DriverFrames(0), {RemoteFrame(0x285, 8)}));
    // Each input word is shifted right by 4 and stored little-endian. For example, 0xABCD becomes
    // 0x0ABC (BC 0A), 0xFFFF becomes 0x0FFF, and 0x000F becomes 0.
    EXPECT_EQ(Fragment(1), (std::vector<uint8_t>{0xBC, 0x0A, 0x01, 0x00, 0xFF, 0x0F, 0x00, 0x00}));
    EXPECT_EQ(Fragment(0), std::vector<uint8_t>(8, 0));

    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 0), 0);
    EXPECT_TRUE(FramesAre(DriverFrames(0), {RemoteFrame(0x285, 8), RemoteFrame(0x185, 8)}));
    // Fragment 0 from words 0-3: 0x0010 becomes 0x0001, 0x0FFF becomes 0x00FF, 0x8000 becomes
    // 0x0800, and 0x1234 becomes 0x0123.
    EXPECT_EQ(Fragment(0), (std::vector<uint8_t>{0x01, 0x00, 0xFF, 0x00, 0x00, 0x08, 0x23, 0x01}));

    // Output fragments have no input object.
    nican::ClearJournal();
    // Channel 9 lies in output fragment 2. The driver rejects it without any nican call.
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 9), 0x38001);
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(TrunvalexTest, AnalogueWritesSendFourBytesOfTheOutputFragment) {
    Configure("XIO-A");
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
    Start(module);
    SetFragment(2, {0xAB, 0x12, 0x00, 0xFF, 0x11, 0x22, 0x33, 0x44});
    SetFragment(3, {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0});

    EXPECT_EQ(TrunvalexSendData(0, 0, 0, kUnit, 9), 0);   // fragment 2
    EXPECT_EQ(TrunvalexSendData(0, 0, 0, kUnit, 14), 0);  // fragment 3
    // As at start, only the first four bytes are sent, each as b << 4. For example, 0xAB becomes
    // B0 0A and 0xFF becomes F0 0F, while 0x11 to 0x44 are dropped.
    EXPECT_TRUE(FramesAre(DriverFrames(0),
                          {DataFrame(0x205, {0xB0, 0x0A, 0x20, 0x01, 0x00, 0x00, 0xF0, 0x0F}),
                           DataFrame(0x305, {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00})}));
    const int expected[8] = {0xAB, 0x12, 0x00, 0xFF, 1, 2, 3, 4};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(module.Output(k), expected[k]) << k;
    // The object write sequence: wait, stop, start, write.
    auto calls = nican::Calls();
    ASSERT_GE(calls.size(), 4u);
    // The call at index 3 is the write, after the wait with its 100 ms timeout and the two calls
    // between them.
    EXPECT_EQ(calls[0].Entry, EntryPoint::WaitForState);
    EXPECT_EQ(calls[0].TimeoutMs, 100u);
    EXPECT_EQ(calls[3].Entry, EntryPoint::Write);
    // The last operation text is left by the final write, to fragment 3.
    EXPECT_STREQ(NIcanLastOp, "ncWrite Oper_300 ");

    nican::ClearJournal();
    EXPECT_EQ(TrunvalexSendData(0, 0, 0, kUnit, 0), 0x34001);   // an input fragment
    EXPECT_EQ(TrunvalexSendData(0, 0, 0, kUnit, 16), 0x34001);  // fragment 4: no object
    EXPECT_TRUE(nican::Calls().empty());

    nican::InjectFault(FaultOn(EntryPoint::Write, 0x80000001, "CAN0::STD517"));
    // A failed output write returns a code with a different base from the address errors above,
    // and the driver keeps the failing status in NIcanLastStatus.
    EXPECT_EQ(TrunvalexSendData(0, 0, 0, kUnit, 8), 0x136005);
    EXPECT_EQ(NIcanLastStatus, 0x80000001u);
}

TEST_F(TrunvalexTest, DigitalModuleReadsAndWritesThreeBytes) {
    Configure("XIO-D");
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Digital);
    Start(module);
    module.SetInput(0, 0xA5);
    module.SetInput(1, 0x5A);
    module.SetInput(2, 0xFF);
    SetFragment(0, {0, 0, 0, 0x77, 0x77, 0x77, 0x77, 0x77});
    SetFragment(1, {0x01, 0x80, 0xC3, 0x99, 0x99, 0x99, 0x99, 0x99});

    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 2), 0);
    // Only bytes 0-2 come from the digital input. Bytes 3-7 keep their 0x77.
    EXPECT_EQ(Fragment(0), (std::vector<uint8_t>{0xA5, 0x5A, 0xFF, 0x77, 0x77, 0x77, 0x77, 0x77}));
    EXPECT_EQ(TrunvalexSendData(0, 0, 0, kUnit, 8), 0);
    // The digital write sends fragment 1's first three bytes unshifted and pads the frame with
    // zeros, so the 0x99 bytes are not sent.
    EXPECT_TRUE(FramesAre(DriverFrames(0), {RemoteFrame(0x185, 8),
                                            DataFrame(0x205, {0x01, 0x80, 0xC3, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(module.Output(0), 0x01);
    EXPECT_EQ(module.Output(2), 0xC3);
    EXPECT_STREQ(NIcanLastOp, "ncWrite Oper_200 ");

    nican::ClearJournal();
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 9), 0x38001);   // fragment 1 is the output
    EXPECT_EQ(TrunvalexSendData(0, 0, 0, kUnit, 7), 0x34001);   // fragment 0 is the input
    EXPECT_EQ(TrunvalexSendData(0, 0, 0, kUnit, 16), 0x34001);  // fragment 2: nothing
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(TrunvalexTest, FailedReadsLeaveTheImage) {
    Configure("XIO-A");
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
    Start(module);
    // Read both PDOs once, so that their objects hold no new frame.
    ASSERT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 0), 0);
    ASSERT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 4), 0);
    // The fragment is preset so that each case can show that a failed read leaves the image
    // unchanged.
    const std::vector<uint8_t> before = {1, 2, 3, 4, 5, 6, 7, 8};
    SetFragment(0, before);
    module.SetInput(0, 0x1230);

    struct Case {
        const char* what;
        AnswerFault fault;
        nican::Fault driver;
        int result;
    };
    const Case cases[] = {
        {"silent module", AnswerFault::Silent, {}, 0x13a045},  // old data: 69
        {"wrong answer", AnswerFault::WrongAnswer, {}, 0x13a045},
        {"request refused", AnswerFault::None, FaultOn(EntryPoint::Write, 0x80000008, "CAN0"),
         0x13a035},
        {"read fails", AnswerFault::None, FaultOn(EntryPoint::Read, 0x80000001), 0x13a005},
    };
    for (const Case& c : cases) {
        module.SetFault(c.fault, 1);
        if (c.driver.Status != 0) nican::InjectFault(c.driver);
        EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 1), c.result) << c.what;
        EXPECT_EQ(Fragment(0), before) << c.what;
        // A wrong answer lands on the other PDO's object; read it off again.
        ASSERT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 4), 0);
    }
    // With the faults gone, 0x1230 is read as 0x123, so byte 0 becomes 0x23.
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 1), 0);
    EXPECT_EQ(Fragment(0)[0], 0x23);
}

TEST_F(TrunvalexTest, StartRequestAnswersReadLaterAsFresh) {
    Configure("XIO-A");
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
    module.SetInput(0, 0x1110);
    Start(module);
    // The module stops answering; the answer to the start request is still
    // unread in the object and is taken as a fresh reading.
    module.SetInput(0, 0x2220);
    module.SetFault(AnswerFault::Silent);
    // The answer to the remote request sent during Start is still held by the 0x185 object: 0x1110
    // shifted gives 0x111, low byte 0x11. A second read finds nothing new.
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 0), 0);
    EXPECT_EQ(Fragment(0)[0], 0x11);
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 0), 0x13a045);

    // A module with frozen readings answers its last frame again.
    module.SetFault(AnswerFault::StaleData);
    // A repeated frame counts as fresh, so the unchanged value is accepted with result 0.
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 0), 0);
    EXPECT_EQ(Fragment(0)[0], 0x11);
    module.SetFault(AnswerFault::None);
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 0), 0);
    EXPECT_EQ(Fragment(0)[0], 0x22);
}

TEST_F(TrunvalexTest, EventAnswersItsCodeAndAddressesAreChecked) {
    Configure("XIO-A");
    // Event is not served for this unit and returns its own code, even though the address is
    // valid.
    EXPECT_EQ(TrunvalexEvent(0, 0, 0, kUnit, 3), 0x146001);
    struct Case {
        const char* what;
        int result;
        int expected;
    };
    // Each call runs once while the array is built, before the loop checks the results.
    const Case cases[] = {
        {"InitUnit", TrunvalexInitUnit(0, 3, 0, 0), 0x18101},
        {"SendData", TrunvalexSendData(0, 0, 2, 0, 8), 0x34101},
        {"TakeData", TrunvalexTakeData(1, 0, 0, 0, 0), 0x38101},
        {"Event", TrunvalexEvent(0, 0, 0, 16, 0), 0x44101},
        {"ClosUnit", TrunvalexClosUnit(0, 0, -1, 0), 0x50101},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    Unit().ChanBytes = 0;
    // A unit with zero bytes a channel is refused with 0x201, and no frame reaches the bus.
    EXPECT_EQ(TrunvalexTakeData(0, 0, 0, kUnit, 0), 0x38201);
    EXPECT_EQ(TrunvalexEvent(0, 0, 0, kUnit, 0), 0x44201);
    EXPECT_TRUE(nican::Frames().empty());
}

TEST_F(TrunvalexTest, ClosUnitClosesTheObjectsAndRestartsCleanly) {
    Configure("XIO-A");
    EmulatedIoModule module(0, kIden, EmulatedIoModule::Kind::Analogue);
    ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    NodeTab[0].Psts[0] = kStateReady;  // as InitDCSnode leaves it
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), 0) << round;
        // The five open objects are the port interface and the four PDO objects opened by
        // InitUnit.
        EXPECT_EQ(test::ObjectsLeftOpen().size(), 5u) << round;  // the port and four PDOs
        const size_t framesBefore = DriverFrames(0).size();
        EXPECT_EQ(TrunvalexClosUnit(0, 0, 0, kUnit), 0) << round;
        EXPECT_EQ(DriverFrames(0).size(), framesBefore) << "no NMT at closing";
        EXPECT_EQ(test::ObjectsLeftOpen(), std::vector<std::string>{"CAN0"}) << round;
    }
    EXPECT_EQ(TrunvalexClosNode(0, 0), 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
    // The second round's opens were never refused as already open, so each ClosUnit left no PDO
    // object behind.
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);

    NodeTab[0].Psts[0] = kStateConfigured;
    ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    ASSERT_EQ(TrunvalexInitUnit(0, 0, 0, kUnit), 0);
    nican::InjectFault(FaultOn(EntryPoint::CloseObject, 0x80000004, "CAN0::STD645"));
    // A refused close of 0x285 is reported. The next call returns 0 and leaves only the port open.
    EXPECT_EQ(TrunvalexClosUnit(0, 0, 0, kUnit), 0x152025);
    EXPECT_EQ(TrunvalexClosUnit(0, 0, 0, kUnit), 0);  // the rest closes on the next call
    EXPECT_EQ(test::ObjectsLeftOpen(), std::vector<std::string>{"CAN0"});
}

TEST_F(TrunvalexTest, ClosNodeClosesTheOpenReadyPorts) {
    ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    ASSERT_EQ(TrunvalexInitNode(0, 0, 1), 0);
    NodeTab[0].Psts[0] = NodeTab[0].Psts[1] = kStateReady;
    const uint32_t port0 = PortTab[0].Handle;

    // Port 0's close fails with index i, port 1 closes.
    nican::Fault fault = FaultOn(EntryPoint::CloseObject, 0x80000004);
    fault.Handle = port0;
    nican::InjectFault(fault);
    // The failure of port 0 is reported with index 9 in bits 2-7 (0x25), while port 1 is still
    // closed.
    EXPECT_EQ(TrunvalexClosNode(0, 0), 0x156025);
    EXPECT_EQ(PortTab[0].Open, 1);
    EXPECT_EQ(PortTab[1].Open, 0);
    EXPECT_EQ(test::ObjectsLeftOpen(), std::vector<std::string>{"CAN0"});

    EXPECT_EQ(TrunvalexClosNode(0, 0), 0);
    EXPECT_EQ(PortTab[0].Open, 0);
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());

    // The last close result carries over: port 0's failure keeps port 1, open
    // but not ready, marked open too.
    NodeTab[0].Psts[0] = NodeTab[0].Psts[1] = kStateConfigured;
    ASSERT_EQ(TrunvalexInitNode(0, 0, 0), 0);
    ASSERT_EQ(TrunvalexInitNode(0, 0, 1), 0);
    NodeTab[0].Psts[0] = kStateReady;
    fault.Handle = PortTab[0].Handle;
    nican::InjectFault(fault);
    // Port 1 is open but not ready, so it is not closed. Its Open flag stays 1 while the reported
    // close result is still a failure.
    EXPECT_EQ(TrunvalexClosNode(0, 0), 0x156025);
    EXPECT_EQ(PortTab[0].Open, 1);
    EXPECT_EQ(PortTab[1].Open, 1);

    // Once port 0 closes, port 1, open but not ready, is not closed; its flag is cleared.
    nican::ClearJournal();
    // This time the only close call is port 0's. Port 1's flag is cleared without a close.
    EXPECT_EQ(TrunvalexClosNode(0, 0), 0);
    EXPECT_EQ(PortTab[0].Open, 0);
    EXPECT_EQ(PortTab[1].Open, 0);
    auto closes = test::CallsOf(EntryPoint::CloseObject);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].Name, "CAN0");

    // A simulating host closes nothing.
    NodeTab[0].Psts[0] = kStateReady;
    PortTab[0].Open = 1;
    // A simulating host leaves both the port and its Open flag untouched.
    HostTab.Simulate = 1;
    EXPECT_EQ(TrunvalexClosNode(0, 0), 0);
    EXPECT_EQ(PortTab[0].Open, 1);
}

}  // namespace
}  // namespace tavrin
