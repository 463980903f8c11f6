/*
 * Exercises opening and closing of nodes, units and the host: the states records move to, which
 * back ends are called and in what order, and which codes are recorded with which address. Each
 * test writes records through the OpsTest helpers, sets fake back-end results, and runs one of
 * InitDCSnode, InitDCSunit, CloseDCSunit, CloseDCSnode or CloseDCShost. It then checks return
 * codes, record bits and ErrorRecord through ExpectLastRecorded. Address parts that play no part
 * in a failure are expected as 99. The manual clock's slept total shows whether a warning paused.
 */
#include "engine/operations/node_unit_ops.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/errors/error_history.h"
#include "engine/model/scan_history.h"
#include "engine/operations/host_ops.h"
#include "platform/clock/clock.h"
#include "tests/engine/operations/ops_fixture.h"

namespace tavrin::test {
namespace {

using Calls_ = std::vector<std::string>;

class NodeUnitOpsTest : public OpsTest {};

TEST_F(NodeUnitOpsTest, InitNodeMakesNodeAndPortReadyKeepingClassAndModes) {
    Node(0, "NatInstr", "", 0xABC7, 4, 0x1234C5);
    Unit(0, 1, 2, "Trunvalex", "XIO-A", 4);
    EXPECT_EQ(InitDCSnode(0, 0, 1), 0);
    EXPECT_EQ(Calls(), Calls_{"Trunvalex.InitNode(0,0,1)"});
    // Nsts 0xABC7 becomes 0xCB and port 1's 0x1234C5 becomes 0xC9. The low two bits and the 0xC0
    // bits are kept, 0x04 turns into 0x08, and everything above the low byte is cleared.
    EXPECT_EQ(NodeTab[0].Nsts, 0xCBu);
    EXPECT_EQ(NodeTab[0].Psts[1], 0xC9u);
    EXPECT_EQ(NodeTab[0].Psts[0], 4u) << "the other port is untouched";

    // No unit of a known family: ready without a back end.
    ClearCalls();
    // Port 0 holds no unit at all, so no back end runs, yet the port still goes to 8 and nothing
    // is recorded.
    EXPECT_EQ(InitDCSnode(0, 0, 0), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(NodeTab[0].Psts[0], 8u);
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

TEST_F(NodeUnitOpsTest, InitNodeRefusalsAndBackEndFailure) {
    NodeRec saved = Node(0, "NatInstr", "", 4, 4, 4);
    EXPECT_EQ(InitDCSnode(0, 0, 2), 0x101) << "the mapping refuses port 2";
    ExpectLastRecorded(0x101, 0, 0, 2, 0, 0);
    // A refused port leaves the node record byte-for-byte as it was.
    EXPECT_EQ(std::memcmp(&NodeTab[0], &saved, sizeof saved), 0);

    Node(1, "IBM_PC", "PC_SP", 0, 4, 4);
    // A node at 0 gives 0x14c01, and a target port at 0 gives 0x14d01 below, each recorded at port
    // level.
    EXPECT_EQ(InitDCSnode(0, 1, 0), 0x14c01);
    ExpectLastRecorded(0x14c01, 0, 1, 0, 99, 99);
    Node(1, "IBM_PC", "PC_SP", 4, 4, 0);
    EXPECT_EQ(InitDCSnode(0, 1, 1), 0x14d01);
    ExpectLastRecorded(0x14d01, 0, 1, 1, 99, 99);

    Unit(1, 1, 0, "IBM_SP", "SP_DEV", 4);
    Node(1, "IBM_PC", "PC_SP", 4, 4, 4);
    SetResult(BackEndFamily::Serial, FInitNode, 0x2016001);
    // A back-end failure is returned and recorded, and node and port both stay at 4.
    EXPECT_EQ(InitDCSnode(0, 1, 1), 0x2016001);
    ExpectLastRecorded(0x2016001, 0, 1, 1, 99, 99);
    EXPECT_EQ(NodeTab[1].Nsts, 4u);
    EXPECT_EQ(NodeTab[1].Psts[1], 4u);
}

TEST_F(NodeUnitOpsTest, SecondInitWarnsPausesOneSecondAndSucceeds) {
    // The pauses below depend on FlagConsoleShow among these start-up flags, as the last step
    // shows by clearing it.
    ASSERT_EQ(SystemFlags, 0x11591u);
    Node(0, "NatInstr", "", 8, 8, 4);
    Unit(0, 0, 0, "Trunvalex", "XIO-A", 8);
    // Node and port are already at 8. The call warns, sleeps one second on the manual clock, calls
    // no back end and returns 0.
    EXPECT_EQ(InitDCSnode(0, 0, 0), 0);
    EXPECT_EQ(platform::ManualSleptMs(), 1000);
    EXPECT_EQ(InitDCSunit(0, 0, 0, 0), 0);
    EXPECT_EQ(platform::ManualSleptMs(), 2000);
    Node(0, "NatInstr", "", 12, 4, 4);  // a node in state 12 counts as ready too
    EXPECT_EQ(InitDCSnode(0, 0, 1), 0);
    EXPECT_EQ(platform::ManualSleptMs(), 3000);
    EXPECT_TRUE(Calls().empty());
    // A ready node returns before port 1 is touched, so the port stays at 4.
    EXPECT_EQ(NodeTab[0].Psts[1], 4u);

    SystemFlags &= ~FlagConsoleShow;  // warnings off: no pause
    EXPECT_EQ(InitDCSnode(0, 0, 1), 0);
    EXPECT_EQ(platform::ManualSleptMs(), 3000);
}

TEST_F(NodeUnitOpsTest, InitUnitChecksInOrderAndRecordsWithItsAddress) {
    // Each row pairs node, port and unit states with the code expected. Node 4 and node 12 both
    // give 0x19001, a port at 4 gives 0x19101, and a unit at 0 gives 0x18e01.
    struct Case {
        uint32_t Nsts, Psts, Usts, Code;
    } cases[] = {
        {4, 8, 4, 0x19001},
        {12, 8, 4, 0x19001},
        {8, 4, 4, 0x19101},
        {8, 8, 0, 0x18e01},
    };
    for (const Case& tc : cases) {
        Node(0, "NatInstr", "", tc.Nsts, 4, tc.Psts);
        Unit(0, 1, 6, "Trunvalex", "XIO-A", tc.Usts);
        EXPECT_EQ(InitDCSunit(0, 0, 1, 6), static_cast<int>(tc.Code));
        // These failures carry the unit's full address, with only the channel set to 99.
        ExpectLastRecorded(tc.Code, 0, 0, 1, 6, 99);
    }
    // Unit number 16 gives 0x18101. No case in this test reaches a back end.
    EXPECT_EQ(InitDCSunit(0, 0, 1, 16), 0x18101);
    ExpectLastRecorded(0x18101, 0, 0, 1, 16, 99);
    EXPECT_TRUE(Calls().empty());

    Node(0, "NatInstr", "", 8, 8, 8);
    Unit(0, 0, 1, "Nobody", "XIO-A", 4);
    // Keywords that match no family give 0x18a01.
    EXPECT_EQ(InitDCSunit(0, 0, 0, 1), 0x18a01);
    ExpectLastRecorded(0x18a01, 0, 0, 0, 1, 99);

    UnitRec& unit = Unit(0, 0, 2, "KAVRA", "vorqO", 0xC4);
    Csts(0, 0, 2, 0) = 0x44;
    SetResult(BackEndFamily::Vorq, FInitUnit, 0x41a001);
    EXPECT_EQ(InitDCSunit(0, 0, 0, 2), 0x41a001);
    ExpectLastRecorded(0x41a001, 0, 0, 0, 2, 99);
    // A failing Vorq init leaves the unit's 0xC4 and its channel's 0x44 untouched.
    EXPECT_EQ(unit.Usts, 0xC4u);
    EXPECT_EQ(Csts(0, 0, 2, 0), 0x44u);
}

TEST_F(NodeUnitOpsTest, InitUnitReadiesConfiguredChannelsWithTheirGroupBits) {
    Node(0, "NatInstr", "", 8, 8, 8);
    UnitRec& unit = Unit(0, 0, 4, "Wiener", "Crate", 0x123456C7);
    Csts(0, 0, 4, 0) = 0x54;
    Csts(0, 0, 4, 1) = 0x48;
    Csts(0, 0, 4, 2) = 0x00;
    Csts(0, 0, 4, 3) = 0x8D;  // state 12
    Csts(0, 0, 4, 65) = 0x44;
    for (auto& group : GroupTable) {
        // Every member first gets 99 in its first field, so only the three entries set below refer
        // to this unit.
        for (GroupMember& m : group) m = {99, 0, 0, 0, 0};
    }
    GroupTable[2][5] = {0, 0, 0, 4, 0};
    GroupTable[0][15] = {0, 0, 0, 4, 65};
    GroupTable[3][0] = {0, 0, 0, 4, 1};  // channel 1 is ready already: left alone
    EXPECT_EQ(InitDCSunit(0, 0, 0, 4), 0);
    EXPECT_EQ(Calls(), Calls_{"Crate.InitUnit(0,0,0,4)"});
    // Unlike the node's status, the unit keeps its upper bits: 0x123456C7 becomes 0x123456CB.
    EXPECT_EQ(unit.Usts, 0x123456CBu);
    // Group bits are added to channels readied from 4 to 8. Channel 0 in group 2 goes from 0x54 to
    // 0x458, and channel 65 in group 0 from 0x44 to 0x148. Channel 3 drops from state 12 to 0x89
    // with no group bit, and channel 2 at 0 is left as is.
    EXPECT_EQ(Csts(0, 0, 4, 0), 0x458u);
    EXPECT_EQ(Csts(0, 0, 4, 1), 0x48u);
    EXPECT_EQ(Csts(0, 0, 4, 2), 0x00u);
    EXPECT_EQ(Csts(0, 0, 4, 3), 0x89u);
    EXPECT_EQ(Csts(0, 0, 4, 65), 0x148u);
}

TEST_F(NodeUnitOpsTest, InitUnitOfWideChannelsRunsOutOfFragmentsAfterTheUnitIsReady) {
    Node(0, "NatInstr", "", 8, 8, 8);
    // Eight-byte channels in eight-byte fragments, with channel 0 of every fragment starting at
    // 0x44.
    UnitRec& unit = Unit(0, 1, 0, "Trunvalex", "XIO-A", 4, 8, 8);
    for (int f = 0; f < kFragCount; ++f) unit.Csts[f][0] = 0x44;
    // Every fragment's channel is readied and the unit reaches ready before the init ends with
    // 0x18301.
    EXPECT_EQ(InitDCSunit(0, 0, 1, 0), 0x18301);
    ExpectLastRecorded(0x18301, 0, 0, 1, 0, 99);
    EXPECT_EQ(StateOf(unit.Usts), kStateReady);
    for (int f = 0; f < kFragCount; ++f) EXPECT_EQ(unit.Csts[f][0], 0x48u) << f;
}

TEST_F(NodeUnitOpsTest, CloseUnitBringsUnitAndChannelsBackToConfigured) {
    UnitRec& unit = Unit(0, 0, 3, "IBM_SP", "SP_DEV", 0xFF00D9);
    Csts(0, 0, 3, 0) = 0x000205C9;
    Csts(0, 0, 3, 1) = 0x000300;  // off the system: kept
    EXPECT_EQ(CloseDCSunit(0, 0, 0, 3), 0);
    EXPECT_EQ(Calls(), Calls_{"Serial.ClosUnit(0,0,0,3)"});
    // Closing clears the bits above the low byte and turns 0x08 into 0x04, so Usts 0xFF00D9 ends
    // as 0xD5 and channel 0's 0x205C9 as 0xC5.
    EXPECT_EQ(unit.Usts, 0xD5u);
    EXPECT_EQ(Csts(0, 0, 3, 0), 0xC5u);
    EXPECT_EQ(Csts(0, 0, 3, 1), 0x300u);
}

TEST_F(NodeUnitOpsTest, CloseUnitFailures) {
    // Node 3 gives 0x58101, recorded with port and unit 0.
    EXPECT_EQ(CloseDCSunit(0, 3, 0, 0), 0x58101);
    ExpectLastRecorded(0x58101, 0, 3, 0, 0, 99);

    UnitRec& plain = Unit(0, 0, 5, "Nobody", "", 8);
    // Keywords that match no family give 0x58a01 and leave Usts at 8.
    EXPECT_EQ(CloseDCSunit(0, 0, 0, 5), 0x58a01);
    ExpectLastRecorded(0x58a01, 0, 0, 0, 5, 99);
    EXPECT_EQ(plain.Usts, 8u);

    // A unit on the system: back to configured, its channels kept, the code
    // passed on unrecorded.
    UnitRec& unit = Unit(0, 0, 6, "Trunvalex", "XIO-D", 0x148);
    Csts(0, 0, 6, 2) = 0x59;
    SetResult(BackEndFamily::Trunvalex, FClosUnit, 0x152001);
    const int errors = ErrorRecord.ErrorCount;
    EXPECT_EQ(CloseDCSunit(0, 0, 0, 6), 0x152001);
    EXPECT_EQ(ErrorRecord.ErrorCount, errors);
    // 0x148 closes to 0x44, with the 0x100 bit dropped along with 0x08 turning into 0x04.
    EXPECT_EQ(unit.Usts, 0x44u);
    EXPECT_EQ(Csts(0, 0, 6, 2), 0x59u);

    // A unit off the system: its back end's failure is recorded.
    Unit(0, 0, 7, "Trunvalex", "XIO-D", 0);
    EXPECT_EQ(CloseDCSunit(0, 0, 0, 7), 0x152001);
    ExpectLastRecorded(0x152001, 0, 0, 0, 7, 99);
}

TEST_F(NodeUnitOpsTest, CloseNodeClosesReadyUnitsBeforeItsBackEnd) {
    Node(0, "NatInstr", "", 0x18, 0x108, 0xC);
    Unit(0, 0, 3, "Trunvalex", "XIO-A", 8);
    Unit(0, 0, 4, "Trunvalex", "XIO-A", 4);
    Unit(0, 1, 7, "KAVRA", "VORQ", 8);
    // Only units at 8 are closed (unit 4, already at 4, is skipped), port 0 before port 1, and
    // then every CAN family's node close.
    EXPECT_EQ(CloseDCSnode(0, 0), 0);
    EXPECT_EQ(Calls(),
              (Calls_{"Trunvalex.ClosUnit(0,0,0,3)", "Vorq.ClosUnit(0,0,1,7)",
                      "Trunvalex.ClosNode(0,0)", "Vorq.ClosNode(0,0)", "Crate.ClosNode(0,0)"}));
    // Node 0x18 becomes 0x14, and both ports, 0x108 and state 12, end at plain 4.
    EXPECT_EQ(NodeTab[0].Nsts, 0x14u);
    EXPECT_EQ(NodeTab[0].Psts[0], 4u);
    EXPECT_EQ(NodeTab[0].Psts[1], 4u);
    EXPECT_EQ(StateOf(UnitTab[3].Usts), kStateConfigured);
    // Records 3 and 23 are the two units just closed.
    EXPECT_EQ(StateOf(UnitTab[23].Usts), kStateConfigured);
}

TEST_F(NodeUnitOpsTest, CloseNodeFailures) {
    // A unit that fails to close ends the close before the back end.
    Node(0, "NatInstr", "", 8, 8, 8);
    Unit(0, 1, 2, "Nobody", "", 8);
    // The unmatched unit's 0x58a01 is returned before any back end is called, and Nsts stays at 8.
    EXPECT_EQ(CloseDCSnode(0, 0), 0x58a01);
    ExpectLastRecorded(0x58a01, 0, 0, 1, 2, 99);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(NodeTab[0].Nsts, 8u);

    // No back end for the node: nothing changes, not even its units.
    Node(1, "IBM_PC", "PC_PP", 8, 8, 8);
    Unit(1, 0, 0, "IBM_SP", "SP_DEV", 8);
    // An IBM_PC node with product PC_PP has no back end, so 0x54a01 is recorded with only host and
    // node set.
    EXPECT_EQ(CloseDCSnode(0, 1), 0x54a01);
    ExpectLastRecorded(0x54a01, 0, 1, 99, 99, 99);
    EXPECT_EQ(UnitTab[32].Usts, 8u);
    EXPECT_EQ(NodeTab[1].Psts[0], 8u);

    // A failing back end: the states change all the same and its code is recorded.
    Node(2, "IBM_PC", "PC_SP", 8, 8, 4);
    Unit(2, 0, 0, "IBM_SP", "SP_DEV", 8);
    SetResult(BackEndFamily::Serial, FClosNode, 0x203a001);
    ClearCalls();
    // The serial back end fails, yet node and port still go to 4, and the code is recorded at node
    // level.
    EXPECT_EQ(CloseDCSnode(0, 2), 0x203a001);
    ExpectLastRecorded(0x203a001, 0, 2, 99, 99, 99);
    EXPECT_EQ(Calls(), (Calls_{"Serial.ClosUnit(0,2,0,0)", "Serial.ClosNode(0,2)"}))
        << "the port's one unit record is closed once";
    EXPECT_EQ(NodeTab[2].Nsts, 4u);
    EXPECT_EQ(NodeTab[2].Psts[0], 4u);

    // Node 3 gives 0x54101, recorded with port and unit 0.
    EXPECT_EQ(CloseDCSnode(0, 3), 0x54101);
    ExpectLastRecorded(0x54101, 0, 3, 0, 0, 99);
}

TEST_F(NodeUnitOpsTest, CloseHostClosesHistoryFilesOnceAndEveryReadyNode) {
    HistErrorMax = 5;
    HistScanMax = 3;
    // Both history files are opened in the test's temporary directory so that closing the host has
    // files to close.
    HistErrorFile = std::fopen("Hst_Eror.dat", "w+");
    HistScanFile = std::fopen("Hst_Scan.dat", "w+");
    Node(0, "JANZ", "", 8, 8, 4);
    Node(2, "IBM_PC", "PC_SP", 8, 4, 4);
    // Nodes 0 and 2 at 8 are closed. JANZ makes no call, so only the serial close is logged, and
    // both file pointers end null.
    EXPECT_EQ(CloseDCShost(0), 0);
    EXPECT_EQ(HistErrorFile, nullptr);
    EXPECT_EQ(HistScanFile, nullptr);
    EXPECT_EQ(Calls(), Calls_{"Serial.ClosNode(0,2)"});
    EXPECT_EQ(NodeTab[0].Nsts, 4u);
    EXPECT_EQ(NodeTab[2].Nsts, 4u);
    ClearCalls();
    // A second close finds no node at 8 and the files already null, so nothing is called.
    EXPECT_EQ(CloseDCShost(0), 0);
    EXPECT_TRUE(Calls().empty());

    Node(1, "Unknown", "", 8, 8, 8);
    // An Unknown node at 8 makes the host close fail with the node close's 0x54a01.
    EXPECT_EQ(CloseDCShost(0), 0x54a01);
    ExpectLastRecorded(0x54a01, 0, 1, 99, 99, 99);
    EXPECT_EQ(CloseDCShost(1), 0) << "no node of another host is visited";
}

}  // namespace
}  // namespace tavrin::test
