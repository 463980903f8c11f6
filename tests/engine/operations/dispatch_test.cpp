/*
 * Checks how the dispatch layer picks a device-family back end from a unit's or node's
 * manufacturer and product keywords, and which calls it makes. Each test writes records into the
 * shared tables through the OpsTest helpers and calls one of the CallXxxBackEnd functions. It then
 * compares the returned flag and result with the calls the recording fakes logged. The fakes'
 * results are set per family and operation before each call, and ClearCalls between steps limits
 * each expectation to that step's calls.
 */
#include "engine/operations/dispatch.h"

#include <gtest/gtest.h>

#include "tests/engine/operations/ops_fixture.h"

namespace tavrin::test {
namespace {

using Calls_ = std::vector<std::string>;

class DispatchTest : public OpsTest {};

// One keyword pair and the operation tried on it. Rows that share a pair but differ in Op show
// that a family may answer some operations and not others, e.g. Wiener/Crate gets SendStat but not
// SendData.
struct UnitCase {
    const char* Manf;
    const char* Prod;
    UnitOp Op;
    const char* Expected;  // the call made, or "" for none
};

TEST_F(DispatchTest, UnitKeywordsChooseTheirFamily) {
    // Matching depends on the exact text. "SP_DEVX" fails where "SP_DEV" matches, and "kavra"
    // fails where "KAVRA" matches, while "VORQ" and "vorqI" both reach Vorq.
    const UnitCase cases[] = {
        {"Trunvalex", "XIO-A", UnitOp::InitUnit, "Trunvalex.InitUnit(0,0,0,2)"},
        {"KAVRA", "vorqI", UnitOp::InitUnit, "Vorq.InitUnit(0,0,0,2)"},
        {"KAVRA", "ORQ_A", UnitOp::InitUnit, ""},
        {"Wiener", "inoutO", UnitOp::ClosUnit, "Crate.ClosUnit(0,0,0,2)"},
        {"IBM_SP", "SP_DEV", UnitOp::ClosUnit, "Serial.ClosUnit(0,0,0,2)"},
        {"IBM_SP", "SP_DEVX", UnitOp::InitUnit, ""},
        {"Wiener", "Crate", UnitOp::SendStat, "Crate.SendStat(0,0,0,2,5)"},
        {"Wiener", "inoutI", UnitOp::SendStat, ""},
        {"Wiener", "inoutI", UnitOp::TakeStat, "Crate.TakeStat(0,0,0,2,5)"},
        {"Trunvalex", "XIO-D", UnitOp::TakeStat, ""},
        {"Trunvalex", "anything", UnitOp::SendData, "Trunvalex.SendData(0,0,0,2,5)"},
        {"KAVRA", "VORQ", UnitOp::SendData, "Vorq.SendData(0,0,0,2,5)"},
        {"KAVRA", "vorqO", UnitOp::SendData, ""},
        {"Wiener", "Crate", UnitOp::SendData, ""},
        {"Wiener", "Crate", UnitOp::TakeData, "Crate.TakeData(0,0,0,2,5)"},
        {"IBM_SP", "SP_DEV", UnitOp::TakeData, "Serial.TakeData(0,0,0,2,5)"},
        {"IBM_SP", "SP_DEV", UnitOp::SendStri, "Serial.SendStri(0,0,0,2,5)"},
        {"KAVRA", "VORQ", UnitOp::TakeStri, ""},
        {"kavra", "VORQ", UnitOp::TakeData, ""},
    };
    for (const UnitCase& tc : cases) {
        SCOPED_TRACE(std::string(tc.Manf) + "/" + tc.Prod + " op " +
                     std::to_string(static_cast<int>(tc.Op)));
        ClearCalls();
        // Every row rewrites the same record (node 0, port 0, unit 2) with Usts 8, so only
        // keywords and operation vary between rows.
        UnitRec& unit = Unit(0, 0, 2, tc.Manf, tc.Prod, 8);
        // Channel 5 is passed for every operation, but unit-level operations log only four
        // arguments, so the expected strings differ in length.
        BackEndCall call = CallUnitBackEnd(tc.Op, 0, 0, 0, 2, 5, unit);
        // Called must be true exactly when a call is expected, and Expected[0] tests for the empty
        // string.
        EXPECT_EQ(call.Called, tc.Expected[0] != '\0');
        EXPECT_EQ(Calls(), tc.Expected[0] ? Calls_{tc.Expected} : Calls_{});
    }
}

TEST_F(DispatchTest, SimulationOverridesKeywordsAndAbsentFamiliesMatchNothing) {
    // These keywords match no family, so any call here can only come from simulation.
    UnitRec& unit = Unit(0, 0, 1, "Nobody", "Nothing", 8);
    HostTab.Simulate = 1;
    // With Simulate set, the simulator answers, and the result chosen for it comes back unchanged
    // in Result.
    SetResult(BackEndFamily::Simulator, FTakeData, 0x38123);
    BackEndCall call = CallUnitBackEnd(UnitOp::TakeData, 0, 0, 0, 1, 3, unit);
    EXPECT_TRUE(call.Called);
    EXPECT_EQ(call.Result, 0x38123);
    EXPECT_EQ(Calls(), Calls_{"Sim.TakeData(0,0,0,1,3)"});

    // A family whose driver lacks the operation answers as no match.
    HostTab.Simulate = 0;
    // FakeLookup now returns the table named Absent, whose function pointers are all null. The
    // dispatch then reports no call even though the keywords match.
    gFamilyAbsent[FamilyIndex(BackEndFamily::Trunvalex)] = true;
    ClearCalls();
    UnitRec& trunvalex = Unit(0, 0, 1, "Trunvalex", "XIO-A", 8);
    EXPECT_FALSE(CallUnitBackEnd(UnitOp::TakeData, 0, 0, 0, 1, 3, trunvalex).Called);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DispatchTest, EventGoesToVorqForUnit100EvenAfterTrunvalex) {
    UnitRec& trunvalex = Unit(1, 0, 0, "Trunvalex", "XIO-A", 8);
    // Unit number 100 on a Trunvalex record gets the Trunvalex event call first, then a Vorq event
    // call with the same arguments.
    BackEndCall call = CallEventBackEnd(0, 1, 0, 100, 2, trunvalex);
    EXPECT_EQ(Calls(), (Calls_{"Trunvalex.Event(0,1,0,100,2)", "Vorq.Event(0,1,0,100,2)"}));
    EXPECT_TRUE(call.Called);

    // A pending Trunvalex error stops the VORQ call.
    ClearCalls();
    // A nonzero Trunvalex result ends the chain before Vorq and is returned as the result.
    SetResult(BackEndFamily::Trunvalex, FEvent, 0x146001);
    call = CallEventBackEnd(0, 1, 0, 100, 2, trunvalex);
    EXPECT_EQ(Calls(), Calls_{"Trunvalex.Event(0,1,0,100,2)"});
    EXPECT_EQ(call.Result, 0x146001);

    ClearCalls();
    UnitRec& vorq = Unit(0, 0, 3, "KAVRA", "VORQ", 8);
    SetResult(BackEndFamily::Vorq, FEvent, 1);
    // A Vorq unit at a plain unit number gets only the Vorq call, and its result 1 is passed
    // through.
    call = CallEventBackEnd(0, 0, 0, 3, 4, vorq);
    EXPECT_EQ(Calls(), Calls_{"Vorq.Event(0,0,0,3,4)"});
    EXPECT_EQ(call.Result, 1);

    ClearCalls();
    UnitRec& serial = Unit(0, 0, 4, "IBM_SP", "SP_DEV", 8);
    // No event call is made for the serial record, so Called is false and nothing is logged.
    EXPECT_FALSE(CallEventBackEnd(0, 0, 0, 4, 0, serial).Called);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DispatchTest, CanNodeMakesAllThreeSearchesAndKeepsTheLastResult) {
    Node(0, "NatInstr", "", 4);
    Unit(0, 1, 3, "Trunvalex", "XIO-A", 4);
    Unit(0, 1, 9, "KAVRA", "VORQ", 4);
    Unit(0, 1, 10, "Wiener", "Crate", 8);  // not configured: not searched for
    Unit(0, 0, 5, "Wiener", "Crate", 4);   // another port
    SetResult(BackEndFamily::Trunvalex, FInitNode, 0x116001);
    // The port 1 search finds the Trunvalex and Vorq units in state 4 and calls each family once.
    // Vorq's 0 comes after Trunvalex's 0x116001 and is what is returned.
    EXPECT_EQ(CallInitNodeBackEnd(0, 0, 1, 16), 0);
    EXPECT_EQ(Calls(), (Calls_{"Trunvalex.InitNode(0,0,1)", "Vorq.InitNode(0,0,1)"}));

    // The last call's failure is the result.
    ClearCalls();
    SetResult(BackEndFamily::Trunvalex, FInitNode, 0);
    SetResult(BackEndFamily::Vorq, FInitNode, 0x416001);
    // Vorq is called after Trunvalex, so Vorq's failure is the one returned.
    EXPECT_EQ(CallInitNodeBackEnd(0, 0, 1, 16), 0x416001);

    // No unit of a known family: nothing called, 0.
    ClearCalls();
    EXPECT_EQ(CallInitNodeBackEnd(0, 0, 0, 0), 0) << "only a crate in state 4 on port 0";
    EXPECT_EQ(Calls(), Calls_{"Crate.InitNode(0,0,0)"});
    ClearCalls();
    // Unit 5 is the crate on port 0; with Usts 8 the port has no unit the search accepts.
    UnitTab[5].Usts = 8;
    EXPECT_EQ(CallInitNodeBackEnd(0, 0, 0, 0), 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(DispatchTest, SerialNodeLooksAtTheProductOfThePortsFirstTwoRecords) {
    Node(1, "IBM_PC", "PC_SP", 4);
    Unit(2, 0, 0, "AnyMaker", "SP_DEV", 4);  // record 34, the second after 33
    // Searching from record 33 reaches record 34 as its second record, whose product SP_DEV
    // selects the serial family whatever the maker.
    EXPECT_EQ(CallInitNodeBackEnd(0, 1, 1, 33), 0);
    EXPECT_EQ(Calls(), Calls_{"Serial.InitNode(0,1,1)"});

    ClearCalls();
    EXPECT_EQ(CallInitNodeBackEnd(0, 1, 0, 32), 0) << "record 34 is the third from 32";
    EXPECT_TRUE(Calls().empty());

    // The node's own product matters as well: PC_PP and PC_SPX give no serial call even with the
    // SP_DEV record in reach.
    for (const char* prod : {"PC_PP", "PC_SPX"}) {
        ClearCalls();
        Node(1, "IBM_PC", prod, 4);
        EXPECT_EQ(CallInitNodeBackEnd(0, 1, 1, 33), 0);
        EXPECT_TRUE(Calls().empty()) << prod;
    }
}

TEST_F(DispatchTest, ClosNodeCallsEveryCanFamilyAndJanzNeedsNone) {
    Node(0, "NatInstr", "", 8);
    SetResult(BackEndFamily::Trunvalex, FClosNode, 0x156001);
    EXPECT_TRUE(ClosNodeHasBackEnd(0));
    // The three CAN families are closed in this order, so Trunvalex's failure is replaced by the
    // later results.
    EXPECT_EQ(CallClosNodeBackEnd(0, 0), 0) << "the crate's result is the last";
    EXPECT_EQ(Calls(),
              (Calls_{"Trunvalex.ClosNode(0,0)", "Vorq.ClosNode(0,0)", "Crate.ClosNode(0,0)"}));

    Node(2, "IBM_PC", "PC_SP", 8);
    ClearCalls();
    EXPECT_TRUE(ClosNodeHasBackEnd(2));
    EXPECT_EQ(CallClosNodeBackEnd(0, 2), 0);
    EXPECT_EQ(Calls(), Calls_{"Serial.ClosNode(0,2)"});

    Node(1, "JANZ", "", 8);
    ClearCalls();
    // A JANZ node counts as having a back end, yet closing it calls nothing and returns 0.
    EXPECT_TRUE(ClosNodeHasBackEnd(1));
    EXPECT_EQ(CallClosNodeBackEnd(0, 1), 0);
    EXPECT_TRUE(Calls().empty());

    Node(1, "IBM_PC", "PC_PP", 8);
    EXPECT_FALSE(ClosNodeHasBackEnd(1));
    Node(1, "Unknown", "", 8);
    EXPECT_FALSE(ClosNodeHasBackEnd(1));

    // CAN families without drivers: a "NatInstr" node has no back end to close it.
    for (int f = 1; f < kFamilyCount; ++f) gFamilyAbsent[f] = true;
    // Only family index 0, the simulator, is left present.
    EXPECT_FALSE(ClosNodeHasBackEnd(0));
    // Simulation gives the node a back end even though every CAN family is absent.
    HostTab.Simulate = 1;
    EXPECT_TRUE(ClosNodeHasBackEnd(0));
}

}  // namespace
}  // namespace tavrin::test
