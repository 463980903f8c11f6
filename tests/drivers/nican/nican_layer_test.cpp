/*
 * Tests the CAN layer between the unit tables and the driver. It covers opening interfaces per
 * port, choosing and opening each unit's set of objects from its type and status words, closing
 * them and releasing the layer, and building NMT, SDO, remote, sync and plain frames. Write and
 * read sequences are checked call by call against the driver's journal, with faults injected into
 * single entry points and emulated devices on the buses receiving frames and answering remote
 * requests. Returned indexes are those the status table gives each driver status, and handle slots
 * are checked after every close.
 */
#include "drivers/nican/nican_layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/nican/nican_status.h"
#include "engine/model/tables.h"
#include "platform/clock/clock.h"
#include "platform/nican/control.h"
#include "tests/support/can_frames.h"
#include "tests/support/emulated_device.h"
#include "tests/support/temp_dir.h"

namespace tavrin {
namespace {

using nican::CallRecord;
using nican::EntryPoint;
using test::CallsOf;
using test::DataFrame;
using test::DriverFrames;
using test::FramesAre;
using test::RemoteFrame;

// Unit record the fixture configures; its Iden 5 becomes the node part of the object identifiers.
constexpr int kUnit = 3;
constexpr int kPort0 = 0;  // node 0, port 0: "CAN0"
constexpr int kPort1 = 1;  // node 0, port 1: "CAN1"

// A fault makes the driver answer the given entry point with status for the next count calls; Name
// or Handle, set by the caller, narrow which calls it hits.
nican::Fault FaultOn(EntryPoint entry, uint32_t status, int count = 1) {
    nican::Fault fault;
    fault.Entry = entry;
    fault.Status = status;
    fault.Count = count;
    return fault;
}

// Names passed to configuration calls since the journal was last cleared, in call order.
std::vector<std::string> ConfiguredNames() {
    std::vector<std::string> names;
    for (const auto& call : CallsOf(EntryPoint::Config)) names.push_back(call.Name);
    return names;
}

class NIcanLayerTest : public test::TempDirTest {
  protected:
    // Node 0 owns ports 0 and 1, so its two PortBaud entries are the bit rates those interfaces
    // are configured with.
    void SetUp() override {
        TempDirTest::SetUp();
        std::strcpy(PortTab[kPort0].Name, "CAN0");
        std::strcpy(PortTab[kPort1].Name, "CAN1");
        NodeTab[0].PortBaud[0] = 125000;
        NodeTab[0].PortBaud[1] = 500000;
        SetUnit("Trunvalex", "XIO-A", 5);
    }

    // Period and FragBytes reach the object attribute lists in the places the third and fourth
    // arguments of NIcanObjAttrList take. The configured state, unlike the 0x30 used in the NMT
    // test, lets CanNMTserv send.
    static void SetUnit(const char* manf, const char* prod, uint32_t iden) {
        UnitRec& unit = UnitTab[kUnit];
        std::strcpy(unit.Manf, manf);
        std::strcpy(unit.Prod, prod);
        unit.Iden = iden;
        unit.Usts = kStateConfigured;
        unit.Period = 100;
        unit.FragBytes = 8;
    }

    // Opens both interfaces of node 0 and starts a fresh journal.
    static void OpenPorts() {
        // A fatal assertion inside a void helper only returns from the helper, so the calling test
        // carries on.
        ASSERT_EQ(OpenNInetIntfObj(0, 0, kPort0), 0);
        ASSERT_EQ(OpenNInetIntfObj(0, 0, kPort1), 0);
        // Clearing here leaves only the calls the test itself makes in the journal.
        nican::ClearJournal();
    }

    // Each unit has one handle slot per identifier block of 0x80, so 0x180 maps to slot 3 and
    // 0x580 to slot 11.
    static uint32_t Slot(int code) { return UnitCanObj[kUnit][code >> 7]; }
};

// The identifier lists share one prefix; kinds differ in count and in where the period and length
// land. With period 250 and length 6, kind 0x10 puts 6 fifth, 0x40 puts 6 fourth, and 0x80 and
// 0xC0 have seven attributes.
TEST_F(NIcanLayerTest, AttributeListOfEveryObjectKind) {
    struct Case {
        int32_t kind;
        std::vector<uint32_t> values;
    };
    const std::vector<uint32_t> ids = {0x8000000D, 0x8000000E, 0x8000000F, 0x8000000B,
                                       0x8000000C, 0x80000013, 0x80000014};
    const Case cases[] = {
        {0x10, {1, 2, 0, 0, 6}},           {0x20, {3, 2, 250, 0, 6}},
        {0x30, {1, 1, 250, 0, 6}},         {0x40, {2, 2, 250, 6, 0}},
        {0x80, {1, 2, 250, 6, 0, 132, 0}}, {0xC0, {2, 1, 250, 6, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint32_t gotIds[kObjAttrMax] = {};
        uint32_t gotValues[kObjAttrMax] = {};
        int count = NIcanObjAttrList(c.kind, 250, 6, gotIds, gotValues);
        ASSERT_EQ(count, static_cast<int>(c.values.size())) << c.kind;
        EXPECT_EQ(std::vector<uint32_t>(gotIds, gotIds + count),
                  std::vector<uint32_t>(ids.begin(), ids.begin() + count))
            << c.kind;
        EXPECT_EQ(std::vector<uint32_t>(gotValues, gotValues + count), c.values) << c.kind;
    }
    // Unknown kinds return 0 and leave both arrays as they were, as the preset 7s show.
    for (int32_t kind : {0, 4, 0x50, 0xF0, -1}) {
        uint32_t gotIds[kObjAttrMax] = {7, 7};
        uint32_t gotValues[kObjAttrMax] = {7, 7};
        EXPECT_EQ(NIcanObjAttrList(kind, 250, 6, gotIds, gotValues), 0) << kind;
        EXPECT_EQ(gotIds[0], 7u);
        EXPECT_EQ(gotValues[1], 7u);
    }
}

TEST_F(NIcanLayerTest, OpensEachObjectByNameWithItsKindsList) {
    OpenPorts();
    // The status words of fragments 0 and 1, with the unit's manufacturer, product and Iden,
    // decide which objects are opened.
    UnitTab[kUnit].Csts[0][0] = 0x44;
    UnitTab[kUnit].Csts[1][0] = 0x74;
    EXPECT_EQ(OpenNIcanObject(kPort0, kUnit), 0);
    // Each name is the interface, STD and the decimal identifier: 0x180|5 = 0x185 = 389, 0x285 =
    // 645, 0x305 = 773.
    EXPECT_EQ(ConfiguredNames(),
              (std::vector<std::string>{"CAN0::STD389", "CAN0::STD645", "CAN0::STD773"}));
    auto configs = CallsOf(EntryPoint::Config);
    ASSERT_EQ(configs.size(), 3u);
    // These are the kind's attribute lists filled with the unit's Period 100 and FragBytes 8;
    // compare kind 0xC0 above, filled with 250 and 6.
    EXPECT_EQ(configs[0].Values, (std::vector<uint32_t>{2, 1, 100, 8, 0, 0, 0}));  // kind 0xC0
    EXPECT_EQ(configs[2].Values, (std::vector<uint32_t>{1, 1, 100, 0, 8}));        // kind 0x30
    EXPECT_NE(Slot(0x180), 0u);
    EXPECT_NE(Slot(0x280), 0u);
    // No 0x200 object was opened, so its slot stays 0.
    EXPECT_EQ(Slot(0x200), 0u);
    EXPECT_NE(Slot(0x300), 0u);
    // The last object opened is the 0x305 one, and its handle is what slot 0x300 holds.
    EXPECT_EQ(CallsOf(EntryPoint::OpenObject).back().Handle, Slot(0x300));
}

TEST_F(NIcanLayerTest, ObjectSetsOfEveryUnitType) {
    struct Case {
        const char* manf;
        const char* prod;
        uint32_t iden;
        std::vector<std::pair<int, int>> words;  // (fragment * 8 + position, word)
        int result;
        std::vector<std::string> names;
    };
    // Each case gives a unit type, its status words, the expected result and the names configured
    // in order. The names show what was configured before a non-zero result; 113 comes with none.
    // With Iden 0x85 only its low 7 bits, 5, reach the identifiers: 0x205 = 517.
    const Case cases[] = {
        {"Trunvalex",
         "XIO-A",
         5,
         {{0, 0x74}, {8, 0x44}},
         121,
         {"CAN1::STD389", "CAN1::STD645", "CAN1::STD517"}},
        {"Trunvalex", "XIO-D", 6, {{0, 0x44}, {8, 0x14}}, 0, {"CAN1::STD390", "CAN1::STD518"}},
        {"Trunvalex", "XIO-D", 6, {{0, 0x44}, {8, 0x34}}, 121, {"CAN1::STD390"}},
        {"KAVRA",
         "VORQ",
         0x85,
         {{128, 0x44}, {129, 0x14}, {0, 0x44}},
         121,
         {"CAN1::STD517", "CAN1::STD901", "CAN1::STD773"}},
        {"KAVRA",
         "VORQ",
         2,
         {{128, 0x14}, {129, 0x14}, {0, 0x14}},
         0,
         {"CAN1::STD514", "CAN1::STD770", "CAN1::STD1410"}},
        {"Wiener",
         "Crate",
         1,
         {{0, 0x44}, {8, 0x14}},
         0,
         {"CAN1::STD1", "CAN1::STD257", "CAN1::STD385", "CAN1::STD513", "CAN1::STD641",
          "CAN1::STD769", "CAN1::STD897", "CAN1::STD1025", "CAN1::STD1153", "CAN1::STD1409",
          "CAN1::STD129"}},
        {"Wiener", "inoutI", 1, {{0, 0x44}, {8, 0x14}}, 113, {}},
        {"KAVRA", "VORQX", 1, {{0, 0x44}}, 113, {}},
    };
    for (const auto& c : cases) {
        // Status words and handles are cleared so one case's set cannot carry into the next.
        std::memset(UnitTab[kUnit].Csts, 0, sizeof UnitTab[kUnit].Csts);
        std::memset(UnitCanObj, 0, sizeof UnitCanObj);
        SetUnit(c.manf, c.prod, c.iden);
        for (auto [at, word] : c.words) UnitTab[kUnit].Csts[at / 8][at % 8] = word;
        OpenPorts();
        EXPECT_EQ(OpenNIcanObject(kPort1, kUnit), c.result) << c.manf << " " << c.prod;
        EXPECT_EQ(ConfiguredNames(), c.names) << c.manf << " " << c.prod;
        // Everything is closed after each case so the next OpenPorts starts with no interface or
        // object open.
        EXPECT_EQ(NIcanObjClose(kUnit), 0);
        ASSERT_EQ(CloseNInetIntfObj(kPort0), 0);
        ASSERT_EQ(CloseNInetIntfObj(kPort1), 0);
    }
}

TEST_F(NIcanLayerTest, AFailingOpenEndsTheSetAndKeepsTheObjectsBeforeIt) {
    OpenPorts();
    SetUnit("Wiener", "Crate", 1);
    UnitTab[kUnit].Csts[0][0] = 0x44;
    UnitTab[kUnit].Csts[1][0] = 0x14;
    // Only the open of CAN0::STD385 fails. The driver reports that object already open, which the
    // layer returns as index 45.
    nican::Fault fault = FaultOn(EntryPoint::OpenObject, nican::kStatusAlreadyOpen);
    fault.Name = "CAN0::STD385";
    nican::InjectFault(fault);
    EXPECT_EQ(OpenNIcanObject(kPort0, kUnit), 45);
    EXPECT_EQ(ConfiguredNames(),
              (std::vector<std::string>{"CAN0::STD1", "CAN0::STD257", "CAN0::STD385"}));
    // Objects opened before the failure keep their handles. The failing one, 0x181 in slot 0x180,
    // gets none and ends the set.
    EXPECT_NE(Slot(0x000), 0u);
    EXPECT_NE(Slot(0x100), 0u);
    EXPECT_EQ(Slot(0x180), 0u);

    // A failing configuration returns its index, 41, and leaves the slot empty.
    nican::InjectFault(FaultOn(EntryPoint::Config, 0x80000005 | 0x30000));
    EXPECT_EQ(OpenNIcanOperObj(0x200, 0x40, kPort0, kUnit), 41);
    EXPECT_EQ(Slot(0x200), 0u);
    // Refused here: port 6, code 0x800 past the last slot, code 0x0C0 that is not a multiple of
    // 0x80, and unit kUnitCount past the table.
    EXPECT_EQ(OpenNIcanOperObj(0x080, 0x40, 6, kUnit), kIndexBadArgument);
    EXPECT_EQ(OpenNIcanOperObj(0x800, 0x40, kPort0, kUnit), kIndexBadArgument);
    EXPECT_EQ(OpenNIcanOperObj(0x0C0, 0x40, kPort0, kUnit), kIndexBadArgument);
    EXPECT_EQ(OpenNIcanOperObj(0x080, 0x40, kPort0, kUnitCount), kIndexBadArgument);
    EXPECT_EQ(OpenNIcanObject(kPort0, -1), kIndexBadArgument);
}

TEST_F(NIcanLayerTest, ClosingLeavesNoStaleHandle) {
    OpenPorts();
    // Nothing open: no library call at all.
    EXPECT_EQ(NIcanObjClose(kUnit), 0);
    EXPECT_TRUE(nican::Calls().empty());

    SetUnit("KAVRA", "VORQ", 5);
    UnitTab[kUnit].Csts[16][0] = 0x44;
    UnitTab[kUnit].Csts[16][1] = 0x14;
    UnitTab[kUnit].Csts[0][0] = 0x14;
    ASSERT_EQ(OpenNIcanObject(kPort0, kUnit), 0);  // 0x180, 0x300, 0x580
    uint32_t h180 = Slot(0x180), h300 = Slot(0x300), h580 = Slot(0x580);
    nican::ClearJournal();
    // Slots are closed from the lowest upward, as the handle order of the three closes shows.
    EXPECT_EQ(NIcanObjClose(kUnit), 0);
    auto closes = CallsOf(EntryPoint::CloseObject);
    ASSERT_EQ(closes.size(), 3u);
    EXPECT_EQ(closes[0].Handle, h180);
    EXPECT_EQ(closes[1].Handle, h300);
    EXPECT_EQ(closes[2].Handle, h580);
    // NIcanLastOp names the last handle closed by its slot's code.
    EXPECT_EQ(std::string(NIcanLastOp), "NIcanObjClose(): Hndl_580");
    // Every slot is zeroed after a full close.
    for (int slot = 0; slot < kCanObjSlots; ++slot) EXPECT_EQ(UnitCanObj[kUnit][slot], 0u);
    // A second close closes nothing, so it cannot hit another unit's reused handle.
    nican::ClearJournal();
    EXPECT_EQ(NIcanObjClose(kUnit), 0);
    EXPECT_TRUE(nican::Calls().empty());

    // A failing close ends the call with its index and keeps that handle.
    ASSERT_EQ(OpenNIcanObject(kPort0, kUnit), 0);
    nican::Fault fault = FaultOn(EntryPoint::CloseObject, 0x80000004);
    fault.Handle = Slot(0x300);
    nican::InjectFault(fault);
    // Closing stops at the refused 0x300 handle: 0x180 before it is already cleared, and 0x580
    // after it is still held.
    EXPECT_EQ(NIcanObjClose(kUnit), 37);
    EXPECT_EQ(Slot(0x180), 0u);
    EXPECT_NE(Slot(0x300), 0u);
    EXPECT_NE(Slot(0x580), 0u);
    EXPECT_EQ(std::string(NIcanLastOp), "NIcanObjClose(): Hndl_300");
    // The injected fault is used up, so this close finishes the two handles left and returns 0.
    EXPECT_EQ(NIcanObjClose(kUnit), 0);
}

TEST_F(NIcanLayerTest, ReopeningAnOpenSlotClosesItFirst) {
    OpenPorts();
    // Opening the same slot again closes the handle it holds first, so exactly one close is
    // journaled, for the old handle.
    ASSERT_EQ(OpenNIcanOperObj(0x580, 0x10, kPort0, kUnit), 0);
    uint32_t first = Slot(0x580);
    ASSERT_EQ(OpenNIcanOperObj(0x580, 0x10, kPort0, kUnit), 0);
    EXPECT_NE(Slot(0x580), first);
    auto closes = CallsOf(EntryPoint::CloseObject);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].Handle, first);
}

// The release closes what is in use whatever the flags; what the driver
// refuses to close stays held: closed before its name is opened again, and
// at the next release.
TEST_F(NIcanLayerTest, TheReleaseKeepsWhatTheDriverRefusesToClose) {
    ASSERT_EQ(OpenNInetIntfObj(0, 0, kPort0), 0);
    ASSERT_EQ(OpenNInetIntfObj(0, 0, kPort1), 0);
    // Marking both ports open lets the test check that the release clears the flags.
    PortTab[kPort0].Open = PortTab[kPort1].Open = 1;
    ASSERT_EQ(OpenNIcanOperObj(0x180, 0x40, kPort0, kUnit), 0);  // CAN0::STD389
    // The support helper's FaultOn narrows the refused close to one object name.
    nican::InjectFault(test::FaultOn(EntryPoint::CloseObject, 0x80000002, "CAN0::STD389"));
    nican::InjectFault(test::FaultOn(EntryPoint::CloseObject, 0x80000002, "CAN0"));
    // The release clears slots, port handles and Open flags even though two of its closes were
    // refused; those two objects stay open in the driver.
    ReleaseNIcanLayer();
    EXPECT_EQ(Slot(0x180), 0u);
    for (int port : {kPort0, kPort1}) {
        EXPECT_EQ(PortTab[port].Handle, 0u) << port;
        EXPECT_EQ(PortTab[port].Open, 0) << port;
    }
    EXPECT_EQ(test::ObjectsLeftOpen(), (std::vector<std::string>{"CAN0", "CAN0::STD389"}));

    ASSERT_EQ(OpenNInetIntfObj(0, 0, kPort0), 0) << "the held CAN0 is closed first";
    // The held CAN0 was closed and a fresh CAN0 opened, so it now follows the still-held object.
    EXPECT_EQ(test::ObjectsLeftOpen(), (std::vector<std::string>{"CAN0::STD389", "CAN0"}));
    // No open was refused as already open, because the held name was closed before it was opened
    // again.
    EXPECT_EQ(test::OpensRefusedAsOpen(), 0);
    ReleaseNIcanLayer();
    // The release after it leaves nothing open, so the held object was closed this time.
    EXPECT_TRUE(test::ObjectsLeftOpen().empty());
}

// Closes refused at release after release fill the layer's table: the open
// that would pass it is refused before the driver is called, and once the
// driver closes again the next release closes every object held.
TEST_F(NIcanLayerTest, ObjectsHeldAreBounded) {
    // A count of 1 << 20 keeps every close failing until ClearFaults.
    nican::InjectFault(FaultOn(EntryPoint::CloseObject, 0x80000002, 1 << 20));
    int opened = 0;
    for (uint32_t round = 0; opened < kHeldObjectMax; ++round) {
        for (int unit = 0; unit < kUnitCount && opened < kHeldObjectMax; ++unit) {
            UnitTab[unit].Iden = round * kUnitCount + static_cast<uint32_t>(unit);
            for (int slot = 0; slot < kCanObjSlots && opened < kHeldObjectMax; ++slot, ++opened) {
                // slot << 7 is the code of each slot's block: slot 3 gives 0x180.
                ASSERT_EQ(OpenNIcanOperObj(slot << 7, 0x40, kPort0, unit), 0) << opened;
            }
        }
        // Each release tries to close what was opened this round, and every refused close joins
        // the held objects.
        ReleaseNIcanLayer();
    }
    nican::ClearJournal();
    UnitTab[kUnit].Iden = 127;
    // With the table full the open is refused as kIndexHeldFull, and the journal shows the driver
    // was never called.
    EXPECT_EQ(OpenNIcanOperObj(0x780, 0x40, kPort0, kUnit), kIndexHeldFull);
    EXPECT_TRUE(nican::Calls().empty());

    nican::ClearFaults();
    ReleaseNIcanLayer();
    // The journal was cleared before the refused open, which made no calls, so these are the final
    // release's closes: one per held object.
    EXPECT_EQ(static_cast<int>(CallsOf(EntryPoint::CloseObject).size()), kHeldObjectMax);
    // With the table emptied, the same open now succeeds.
    EXPECT_EQ(OpenNIcanOperObj(0x780, 0x40, kPort0, kUnit), 0);
}

TEST_F(NIcanLayerTest, NmtFrameAndItsRetries) {
    OpenPorts();
    {
        test::EmulatedDevice node(kPort1);
        // An NMT frame has identifier 0 and two bytes: the command, then the unit's node, Iden 5.
        EXPECT_EQ(CanNMTserv(kPort1, kUnit, 0x82), 0);
        EXPECT_TRUE(FramesAre(node.Received(), {DataFrame(0x000, {0x82, 0x05})}));
        UnitTab[kUnit].Iden = 0x17F;  // only the low byte goes out
        EXPECT_EQ(CanNMTserv(kPort1, kUnit, 1), 0);
        EXPECT_TRUE(FramesAre(node.Received(),
                              {DataFrame(0x000, {0x82, 0x05}), DataFrame(0x000, {0x01, 0x7F})}));
        // A write that succeeds at once causes no pause.
        EXPECT_EQ(platform::ManualSleptMs(), 0);

        // Two failures, then the write goes through.
        nican::InjectFault(FaultOn(EntryPoint::Write, 0x80000008, 2));
        // Three writes this time, two refused and one passing, which with the two earlier make
        // five. A 20 ms pause follows each refusal, 40 ms here.
        EXPECT_EQ(CanNMTserv(kPort1, kUnit, 1), 0);
        EXPECT_EQ(CallsOf(EntryPoint::Write).size(), 5u);
        EXPECT_EQ(platform::ManualSleptMs(), 40);
    }
    // Nobody on the bus: five writes, a 20 ms pause after each, the last index.
    nican::ClearJournal();
    int64_t before = platform::ManualSleptMs();
    EXPECT_EQ(CanNMTserv(kPort1, kUnit, 1), 85);
    auto writes = CallsOf(EntryPoint::Write);
    ASSERT_EQ(writes.size(), 5u);
    // All five attempts go to the port's interface handle, not to an object handle.
    for (const auto& w : writes) EXPECT_EQ(w.Handle, PortTab[kPort1].Handle);
    EXPECT_EQ(platform::ManualSleptMs() - before, 100);

    // A unit off the system gets no frame.
    nican::ClearJournal();
    UnitTab[kUnit].Usts = 0x30;
    // The unit-state check comes before any driver call.
    EXPECT_EQ(CanNMTserv(kPort1, kUnit, 1), kNmtUnitOff);
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(NIcanLayerTest, SdoRemoteAndOpenFramesByteForByte) {
    OpenPorts();
    // SendOpenFrame sends its SYNC through GlobalObj[1], so it is pointed at port 1's interface
    // here.
    GlobalObj[1] = PortTab[kPort1].Handle;
    test::EmulatedDevice bus0(0);
    test::EmulatedDevice bus1(1);
    // An SDO frame goes to 0x600 plus the node, with the command, the index low byte first, the
    // subindex and the value least significant byte first: 0x2100 becomes 00 21, 0x1234 becomes 34
    // 12.
    EXPECT_EQ(CanSdoServ(kPort0, kUnit, 0x2F, 0x2100, 3, 5), 0);
    EXPECT_EQ(CanSdoServ(kPort0, kUnit, 0x2B, 0x1801, 5, 0x1234), 0);
    // A remote request goes out with the identifier unchanged and the given length, 0 included.
    EXPECT_EQ(CanRemoteRequest(kPort0, 0x185, 8), 0);
    EXPECT_EQ(CanRemoteRequest(kPort0, 0x280, 0), 0);
    EXPECT_TRUE(
        FramesAre(bus0.Received(), {
                                       DataFrame(0x605, {0x2F, 0x00, 0x21, 0x03, 0x05, 0, 0, 0}),
                                       DataFrame(0x605, {0x2B, 0x01, 0x18, 0x05, 0x34, 0x12, 0, 0}),
                                       RemoteFrame(0x185, 8),
                                       RemoteFrame(0x280, 0),
                                   }));
    EXPECT_EQ(SendOpenFrame(1, 0x80, 0, 0, 0, 0, 0, 0), 0);  // SYNC
    // Code 0 builds an NMT frame of the command and node, {0x82, 7}.
    EXPECT_EQ(SendOpenFrame(1, 0, 7, 0x82, 0, 0, 0, 0), 0);
    // Code 0x200 sends a remote frame here, for node 3, the low 7 bits of 0x83.
    EXPECT_EQ(SendOpenFrame(1, 0x200, 0x83, 0, 0, 0, 0x44332211, 0), 0);
    // Codes 0x580 and 0x600 carry the index, low byte first, and the subindex in bytes 1 to 3,
    // with the bytes after them left 0.
    EXPECT_EQ(SendOpenFrame(1, 0x580, 3, 0, 0x2100, 2, 0, 0), 0);
    EXPECT_EQ(SendOpenFrame(1, 0x600, 3, 0, 0x1801, 5, 0, 0), 0);
    // Code 0x180 sends the two words as eight data bytes, each least significant byte first.
    EXPECT_EQ(SendOpenFrame(1, 0x180, 4, 0, 0, 0, 0x04030201, 0x08070605), 0);
    EXPECT_TRUE(
        FramesAre(bus1.Received(), {
                                       DataFrame(0x080, {}),
                                       DataFrame(0x000, {0x82, 7}),
                                       RemoteFrame(0x203, 4),
                                       DataFrame(0x583, {0x2B, 0x00, 0x21, 0x02, 0, 0, 0, 0}),
                                       DataFrame(0x603, {0x40, 0x01, 0x18, 0x05, 0, 0, 0, 0}),
                                       DataFrame(0x184, {1, 2, 3, 4, 5, 6, 7, 8}),
                                   }));
    // SYNC goes out on GlobalObj, not on the port's handle.
    GlobalObj[1] = PortTab[kPort0].Handle;
    EXPECT_EQ(SendOpenFrame(1, 0x80, 0, 0, 0, 0, 0, 0), 0);
    // Five frames on bus 0 show the SYNC followed GlobalObj[1] to port 0's interface.
    EXPECT_EQ(bus0.Received().size(), 5u);
    // Port 4, a remote length of 9 and port -1 are each refused with kIndexBadArgument.
    EXPECT_EQ(SendOpenFrame(4, 0x80, 0, 0, 0, 0, 0, 0), kIndexBadArgument);
    EXPECT_EQ(CanRemoteRequest(kPort0, 0x185, 9), kIndexBadArgument);
    EXPECT_EQ(CanSdoServ(-1, kUnit, 0x40, 0, 0, 0), kIndexBadArgument);
}

TEST_F(NIcanLayerTest, SyncGoesOutOnThePortsOwnInterface) {
    OpenPorts();
    test::EmulatedDevice bus1(1);
    // SendSyncFrame leaves the port's interface handle in GlobalObj[1], and the SYNC goes out on
    // bus 1.
    EXPECT_EQ(SendSyncFrame(1), 0);
    EXPECT_EQ(GlobalObj[1], PortTab[kPort1].Handle);
    EXPECT_TRUE(FramesAre(bus1.Received(), {DataFrame(0x080, {})}));
    nican::ClearJournal();
    // Ports 2 and -1 are refused, and the refusal makes no driver call.
    EXPECT_EQ(SendSyncFrame(2), kIndexBadArgument);
    EXPECT_EQ(SendSyncFrame(-1), kIndexBadArgument);
    EXPECT_TRUE(nican::Calls().empty());
}

TEST_F(NIcanLayerTest, NetworkInterfaceConfigurationAndClose) {
    ASSERT_EQ(OpenNInetIntfObj(0, 0, kPort1), 0);
    auto config = CallsOf(EntryPoint::Config);
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0].Name, "CAN1");
    // The interface gets eight attributes; the first value is the port's bit rate,
    // NodeTab[0].PortBaud[1].
    EXPECT_EQ(config[0].Ids,
              (std::vector<uint32_t>{0x80000007, 0x80000006, 0x80000013, 0x80000014, 0x80010001,
                                     0x80010002, 0x80010003, 0x80010004}));
    EXPECT_EQ(config[0].Values,
              (std::vector<uint32_t>{500000, 1, 200, 0, 0xCFFFFFFF, 0, 0xCFFFFFFF, 0}));
    EXPECT_NE(PortTab[kPort1].Handle, 0u);
    EXPECT_TRUE(NInetIntfOpen(kPort1));
    EXPECT_EQ(CloseNInetIntfObj(kPort1), 0);
    EXPECT_EQ(PortTab[kPort1].Handle, 0u) << "a closed interface leaves no stale handle";
    EXPECT_FALSE(NInetIntfOpen(kPort1));
    nican::ClearJournal();
    EXPECT_EQ(CloseNInetIntfObj(kPort1), 0);  // nothing open: no driver call
    EXPECT_TRUE(nican::Calls().empty());

    // A node record's ports: node 1 holds port indexes 2 and 3.
    std::strcpy(PortTab[3].Name, "CAN3");
    NodeTab[1].PortBaud[1] = 250000;
    // Port 3 is node 1's second port, so it takes NodeTab[1].PortBaud[1].
    EXPECT_EQ(OpenNInetIntfObj(0, 1, 3), 0);
    EXPECT_EQ(CallsOf(EntryPoint::Config).back().Values[0], 250000u);
    nican::ClearJournal();
    // Port 1 is not one of node 1's ports, and node 3 with port 6 is outside the tables; both are
    // refused without a driver call.
    EXPECT_EQ(OpenNInetIntfObj(0, 1, 1), kIndexBadArgument);
    EXPECT_EQ(OpenNInetIntfObj(0, 3, 6), kIndexBadArgument);
    EXPECT_EQ(CloseNInetIntfObj(6), kIndexBadArgument);
    EXPECT_TRUE(nican::Calls().empty());
    // An interface that cannot be configured is not opened.
    std::strcpy(PortTab[4].Name, "CAN9");
    // Configuring the unknown CAN9 fails with 25, and the layer stops before the open.
    EXPECT_EQ(OpenNInetIntfObj(0, 2, 4), 25);
    EXPECT_TRUE(CallsOf(EntryPoint::OpenObject).empty());
}

// Opens the unit's 0x200 object, second argument 0x10, on port 0 and keeps its handle, then clears
// the journal so each test sees only the sequence's calls.
class WriteSequenceTest : public NIcanLayerTest {
  protected:
    void SetUp() override {
        NIcanLayerTest::SetUp();
        OpenPorts();
        ASSERT_EQ(OpenNIcanOperObj(0x200, 0x10, kPort0, kUnit), 0);
        object = Slot(0x200);
        nican::ClearJournal();
    }
    // Entry points of all journaled calls, in order.
    std::vector<EntryPoint> Entries() {
        std::vector<EntryPoint> entries;
        for (const auto& call : nican::Calls()) entries.push_back(call.Entry);
        return entries;
    }
    uint32_t object = 0;
    // Eight bytes, so the write is a full frame.
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

TEST_F(WriteSequenceTest, StopsAndStartsTheObjectBeforeTheWrite) {
    test::EmulatedDevice device(0);
    // With the wait answering normally, the sequence waits for state 2 with the given time-out,
    // runs two actions in the order checked below, then writes.
    EXPECT_EQ(NIcanObjWriteSeq(object, data, 40, "ncWrite Oper_200 "), 0);
    EXPECT_EQ(Entries(), (std::vector<EntryPoint>{EntryPoint::WaitForState, EntryPoint::Action,
                                                  EntryPoint::Action, EntryPoint::Write}));
    auto calls = nican::Calls();
    EXPECT_EQ(calls[0].Desired, 2u);
    EXPECT_EQ(calls[0].TimeoutMs, 40u);
    EXPECT_EQ(calls[1].Desired, 0x80000003u);
    EXPECT_EQ(calls[2].Desired, 0x80000001u);
    EXPECT_EQ(calls[3].Size, 8u);
    // The frame identifier is the object's 0x200 with the unit's node 5.
    EXPECT_TRUE(FramesAre(device.Received(), {DataFrame(0x205, {1, 2, 3, 4, 5, 6, 7, 8})}));
    // A successful write still leaves its status, 0, and its label in the globals.
    EXPECT_EQ(NIcanLastStatus, 0u);
    EXPECT_EQ(std::string(NIcanLastOp), "ncWrite Oper_200 ");
}

TEST_F(WriteSequenceTest, WaitAnswerFiveWritesAtOnce) {
    test::EmulatedDevice device(0);
    // When the wait answers 5, the sequence skips both actions and writes at once.
    nican::InjectFault(FaultOn(EntryPoint::WaitForState, 5));
    EXPECT_EQ(NIcanObjWriteSeq(object, data, 40, "label"), 0);
    EXPECT_EQ(Entries(), (std::vector<EntryPoint>{EntryPoint::WaitForState, EntryPoint::Write}));
}

TEST_F(WriteSequenceTest, WaitAnswerSixPollsThePendingWritesWithABound) {
    test::EmulatedDevice device(0);
    // Writes that drain after two more polls.
    nican::InjectFault(FaultOn(EntryPoint::WaitForState, 6));
    nican::HoldWritesPending(object, 2);
    // An answer of 6 makes the sequence poll attribute 0x80000011 with a 20 ms pause per poll
    // until the writes drain. Here that is three polls and 60 ms, then both actions and the write.
    EXPECT_EQ(NIcanObjWriteSeq(object, data, 1000, "label"), 0);
    EXPECT_EQ(Entries(),
              (std::vector<EntryPoint>{EntryPoint::WaitForState, EntryPoint::GetAttribute,
                                       EntryPoint::GetAttribute, EntryPoint::GetAttribute,
                                       EntryPoint::Action, EntryPoint::Action, EntryPoint::Write}));
    EXPECT_EQ(CallsOf(EntryPoint::GetAttribute)[0].Ids[0], 0x80000011u);
    EXPECT_EQ(platform::ManualSleptMs(), 60);

    // Writes that never drain: polls for at most the time-out, then the write reports.
    struct Case {
        int32_t timeout;
        size_t polls;
        int64_t slept;
    };
    // With writes that never drain, the poll count and total pause follow the time-out: 100 gives
    // four polls and 90 ms, while 30, 0 and -5 each give two polls and 30 ms.
    for (const Case& c : {Case{100, 4, 90}, Case{30, 2, 30}, Case{0, 2, 30}, Case{-5, 2, 30}}) {
        nican::ClearJournal();
        int64_t before = platform::ManualSleptMs();
        nican::InjectFault(FaultOn(EntryPoint::WaitForState, 6));
        nican::HoldWritesPending(object, 1000);
        nican::InjectFault(FaultOn(EntryPoint::Write, 0x80000001));
        // After polling gives up, both actions and the write still run, and the write's refused
        // status gives index 5.
        EXPECT_EQ(NIcanObjWriteSeq(object, data, c.timeout, "label"), 5) << c.timeout;
        EXPECT_EQ(CallsOf(EntryPoint::GetAttribute).size(), c.polls) << c.timeout;
        EXPECT_EQ(platform::ManualSleptMs() - before, c.slept) << c.timeout;
        EXPECT_EQ(CallsOf(EntryPoint::Action).size(), 2u);
        EXPECT_EQ(NIcanLastStatus, 0x80000001u);
    }
    // A negative time-out reaches the driver as 0.
    EXPECT_EQ(CallsOf(EntryPoint::WaitForState)[0].TimeoutMs, 0u);
}

TEST_F(WriteSequenceTest, NoAcknowledgeIsTheWritesIndex) {
    // With no device on the bus the write is not acknowledged, giving index 85, and the label is
    // still kept.
    EXPECT_EQ(NIcanObjWriteSeq(object, data, 10, "ncWrite Oper_300 "), 85);
    EXPECT_EQ(NIcanLastStatus, nican::kStatusNoAcknowledge);
    EXPECT_EQ(std::string(NIcanLastOp), "ncWrite Oper_300 ");
}

// Answers remote requests for 0x180 + 5 with its counter.
class DigitalInputs : public test::EmulatedDevice {
  public:
    DigitalInputs() : EmulatedDevice(0) {}
    bool answer = true;

  protected:
    void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) override {
        // Silent when answer is false, so the next read finds only old data.
        if (answer && frame.Remote && frame.Identifier == 0x185) {
            answers.push_back(test::DataFrame(0x185, {0xA5, 0x5A, 3, 4, 5, 6, 7, 8}));
        }
    }
};

TEST_F(NIcanLayerTest, ReadSequenceRequestsWaitsAndReads) {
    OpenPorts();
    ASSERT_EQ(OpenNIcanOperObj(0x180, 0x40, kPort0, kUnit), 0);
    nican::ClearJournal();
    DigitalInputs device;
    uint8_t data[8] = {};
    uint32_t status = 99;
    // The sequence sends a remote request for 0x185 of 8 bytes, waits once for state 0x11 and
    // reads; a time-out of -1 reaches the driver as 0.
    EXPECT_EQ(NIcanObjReadSeq(kPort0, 5 | 0x180, Slot(0x180), -1, "ncRead", data, &status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 8),
              (std::vector<uint8_t>{0xA5, 0x5A, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(FramesAre(DriverFrames(0), {RemoteFrame(0x185, 8)}));
    auto waits = CallsOf(EntryPoint::WaitForState);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].Desired, 0x11u);
    EXPECT_EQ(waits[0].TimeoutMs, 0u);

    // A silent device: the slot holds old data.
    device.answer = false;
    // Without an answer the read reports the old-data status, index 69.
    EXPECT_EQ(NIcanObjReadSeq(kPort0, 0x185, Slot(0x180), 50, "ncRead", data, &status), 69);
    EXPECT_EQ(status, nican::kStatusOldData);
}

// Answers remote requests for 0x185 with a data frame of `length` bytes 1, 2, ...
class LengthAnswers : public test::EmulatedDevice {
  public:
    LengthAnswers() : EmulatedDevice(0) {}
    int length = -1;  // below 0: no answer

  protected:
    void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) override {
        // A negative length or any other frame gets no answer.
        if (length < 0 || !frame.Remote || frame.Identifier != 0x185) return;
        nican::CanFrame answer;
        answer.Identifier = 0x185;
        // The length is cast to a byte; the cases keep it between 0 and 8.
        answer.Length = static_cast<uint8_t>(length);
        for (int i = 0; i < length; ++i) answer.Data[i] = static_cast<uint8_t>(i + 1);
        answers.push_back(answer);
    }
};

// A read of every kind of frame: the driver's status is the real library's
// (its index the one the status table gives that status, no qualifier from
// the length), the length query tells the frame's length, and the read check
// concludes from both for readers taking 1, 3 or 8 bytes.
TEST_F(NIcanLayerTest, ReadsOfEveryFrameLengthKeepTheRealStatus) {
    OpenPorts();
    ASSERT_EQ(OpenNIcanOperObj(0x180, 0x40, kPort0, kUnit), 0);
    LengthAnswers device;
    constexpr int kNever = -1;
    struct Case {
        const char* what;
        int length;       // of the device's answer; kNever: it never sent one
        bool readBefore;  // the answer was read once already
        uint32_t status;  // of ncRead
        int index;        // NIcanStatusCheck of that status
        uint32_t queried;
        int taking[3];  // the read check for readers taking 1, 3 and 8 bytes
    };
    // 145 is the read check's index when the frame holds fewer bytes than the reader takes: a
    // 3-byte frame passes readers of 1 and 3 bytes but not of 8. Old data gives 69 whatever the
    // length.
    const Case cases[] = {
        {"never received", kNever, false, nican::kStatusOldData, 69, 0, {69, 69, 69}},
        {"whole frame", 8, false, 0, 0, 8, {0, 0, 0}},
        {"short frame of 0", 0, false, 0, 0, 0, {145, 145, 145}},
        {"short frame of 1", 1, false, 0, 0, 1, {0, 145, 145}},
        {"short frame of 2", 2, false, 0, 0, 2, {0, 145, 145}},
        {"short frame of 3", 3, false, 0, 0, 3, {0, 0, 145}},
        {"short frame of 5", 5, false, 0, 0, 5, {0, 0, 145}},
        {"short frame of 6", 6, false, 0, 0, 6, {0, 0, 145}},
        {"short frame of 7", 7, false, 0, 0, 7, {0, 0, 145}},
        {"old data of a short frame of 3", 3, true, nican::kStatusOldData, 69, 3, {69, 69, 69}},
        {"old data of a whole frame", 8, true, nican::kStatusOldData, 69, 8, {69, 69, 69}},
    };
    // Byte counts the three readers take.
    const int32_t taken[3] = {1, 3, 8};
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k) {
            device.length = c.length;
            // data is zeroed on each pass so bytes past the frame's length stay 0.
            uint8_t data[8] = {};
            uint32_t status = 99;
            int r = 0;
            if (c.readBefore) {
                // The first read takes the answer, so the wait and read after it see old data of
                // that same frame.
                ASSERT_EQ(
                    NIcanObjReadSeq(kPort0, 0x185, Slot(0x180), 0, "ncRead", data, nullptr, 0), 0);
                r = NIcanObjWaitRead(Slot(0x180), 0, "ncRead", data, &status, taken[k]);
            } else {
                r = NIcanObjReadSeq(kPort0, 0x185, Slot(0x180), 0, "ncRead", data, &status,
                                    taken[k]);
            }
            EXPECT_EQ(status, c.status) << c.what;
            EXPECT_EQ(NIcanStatusCheck(status, "ncRead"), c.index) << c.what;
            // The length query reports the last frame's length even when the read gave old data; a
            // frame never received gives 0.
            EXPECT_EQ(static_cast<uint32_t>(NIcanLastReadLength(Slot(0x180))), c.queried) << c.what;
            EXPECT_EQ(r, c.taking[k]) << c.what << ", taking " << taken[k];
            for (int i = 0; i < 8; ++i) {
                // Only the frame's own bytes are copied; a reader asking for more does not get
                // them.
                EXPECT_EQ(data[i], i < c.length ? i + 1 : 0) << c.what << ", byte " << i;
            }
        }
    }
}

TEST_F(NIcanLayerTest, ReadSequenceEndsAtAFailedRequest) {
    OpenPorts();
    ASSERT_EQ(OpenNIcanOperObj(0x180, 0x40, kPort0, kUnit), 0);
    nican::ClearJournal();
    uint8_t data[8] = {};
    // Without a device the remote request is not acknowledged, giving 85, and the sequence returns
    // before waiting or reading.
    EXPECT_EQ(NIcanObjReadSeq(kPort0, 0x185, Slot(0x180), 50, "ncRead", data), 85);
    EXPECT_TRUE(CallsOf(EntryPoint::WaitForState).empty());
    EXPECT_TRUE(CallsOf(EntryPoint::Read).empty());
}

}  // namespace
}  // namespace tavrin
