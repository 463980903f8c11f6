/*
 * Checks how InitDCShost reads the text configuration files for system bounds, host, nodes, units,
 * limits and channels into SystMax, HostTab, NodeTab, PortTab, UnitTab, LimitTable and
 * EventWatchTable. The fixture's cfg describes a configuration that Load() writes and loads. Tests
 * that need odd text call cfg.Write(), replace one file by hand, then call InitDCShost(0) or a
 * single reader. Each failure shown returns an engine code, is recorded with the address of the
 * line at fault, and stops the load, so later lines and files are not read. In the unit and
 * channel files a level of 99 skips a line, but only after that line's range checks.
 */
#include "engine/model/config_files.h"

#include <gtest/gtest.h>

#include <string>

#include "drivers/sim/sim.h"
#include "engine/errors/error_history.h"
#include "engine/model/scan_history.h"
#include "engine/model/tables.h"
#include "engine/operations/host_ops.h"
#include "tests/engine/model/config_fixture.h"

namespace tavrin::test {
namespace {

using SystFile = ConfigTest;
using HostFile = ConfigTest;
using NodeFile = ConfigTest;
using UnitFile = ConfigTest;
using LimitFile = ConfigTest;
using ChanFile = ConfigTest;

// --- Cnf_Syst.txt

TEST_F(SystFile, EachBoundClampsRecordsAndStopsTheLoad) {
    // field points at the one SystMaxRec bound a case breaks, so one loop can check a different
    // member each time.
    struct Case {
        SystConfig syst;
        int code;
        int32_t hs, nd, pr, un, ch;  // recorded address
        int32_t SystMaxRec::*field;
        int32_t stored;
    };
    // The address holds the bounds read so far, the bad value at its own level and 99 below it:
    // UnitMAX 20 is recorded as 1,1,2,20,99. stored is what the field holds after the failure, 16
    // for UnitMAX 20 but 17 for LimiMAX 17.
    const Case cases[] = {
        {{.HostMAX = 2}, 0x10801, 2, 99, 99, 99, 99, &SystMaxRec::HostMAX, 1},
        {{.NodeMAX = 3}, 0x10701, 1, 3, 99, 99, 99, &SystMaxRec::NodeMAX, 1},
        {{.PortMAX = 4}, 0x10601, 1, 1, 4, 99, 99, &SystMaxRec::PortMAX, 2},
        {{.UnitMAX = 20}, 0x10501, 1, 1, 2, 20, 99, &SystMaxRec::UnitMAX, 16},
        {{.ChanMAX = 67}, 0x10401, 1, 1, 2, 16, 67, &SystMaxRec::ChanMAX, 66},
        {{.LimiMAX = 17}, 0x10901, 1, 1, 2, 16, 66, &SystMaxRec::LimiMAX, 17},
        {{.PcNodeMAX = 5}, 0x10701, 1, 5, 99, 99, 99, &SystMaxRec::PcNodeMAX, 2},
        {{.PcPortMAX = 3}, 0x10601, 1, 2, 3, 99, 99, &SystMaxRec::PcPortMAX, 2},
    };
    for (const Case& c : cases) {
        // HistScanMax and WriteTimeout are given values a full load would overwrite, so finding
        // them unchanged shows that the later words and files were never read.
        SystMax = SystMaxRec{};
        HostTab.WriteTimeout = 0;
        HistScanMax = -7;
        cfg.Syst = c.syst;
        cfg.Syst.HistScanMax = 3;
        EXPECT_EQ(Load(), c.code) << c.code;
        ExpectRecorded(c.code, c.hs, c.nd, c.pr, c.un, c.ch);
        EXPECT_EQ(SystMax.*c.field, c.stored);
        EXPECT_EQ(HistScanMax, -7) << "words after the failure are not read";
        EXPECT_EQ(HostTab.WriteTimeout, 0) << "the load stops";
    }
    // SystMax now holds the last case's load, which failed after HostMAX and UnitMAX were read.
    EXPECT_EQ(SystMax.HostMAX, 1) << "words before the failure are kept";
    EXPECT_EQ(SystMax.UnitMAX, 16);
}

TEST_F(SystFile, WordsAreReadAsTheyStand) {
    // Words are taken by position after the first one; the quoted third word reads 0, and the word
    // after HistErrorMax is ignored.
    WriteFile("Cnf_Syst.txt", "header\nSys 1 1 \"2\" 16 66 x x x x x 16 2 2 x x x 4 5 extra\n");
    ASSERT_EQ(ReadSystFile(), 0);
    EXPECT_EQ(SystMax.PortMAX, 0) << "a quoted number reads 0";
    EXPECT_EQ(SystMax.ChanMAX, 66);
    EXPECT_EQ(HistScanMax, 4);
    EXPECT_EQ(HistErrorMax, 5);
}

// --- Cnf_Host.txt

TEST_F(HostFile, OneHostLineThenTheEndLine) {
    // The first Load writes every file, so each case replaces only Cnf_Host.txt.
    ASSERT_EQ(Load(), 0);
    struct Case {
        const char* text;
        int32_t recordedHost;
    };
    const Case cases[] = {
        {"h\n", 99},  // no line at all (first: all-99 repeats are not recorded again)
        {"h\nHost 0 - - - 0 0 1 2 3 4 5 6\nHost 0 - - - 0 0 1 2 3 4 5 6\nEnd 99\n", 0},
        {"h\nHost 0 - - - 0 0 1 2 3 4 5 6\n", 0},  // no end line
        {"h\nHost 1 - - - 0 0 1 2 3 4 5 6\nEnd 99\n", 1},
        {"h\nHost -1 - - - 0 0 1 2 3 4 5 6\nEnd 99\n", -1},
    };
    for (const Case& c : cases) {
        WriteFile("Cnf_Host.txt", c.text);
        // Two host lines, a missing end line and a host other than 0 all fail as a host, recorded
        // at the host of the line read last.
        EXPECT_EQ(InitDCShost(0), 0x10801) << c.text;
        ExpectRecorded(0x10801, c.recordedHost, 99, 99, 99, 99);
        EXPECT_STREQ(UnitTab[3].Manf, "") << "the load stops";
    }
}

TEST_F(HostFile, SimulationSetsTheFlagAndTheSimulatorSizes) {
    // Simulate 2 is copied to HostTab and sets FlagSimulate; the unit's sizes, FragLen included,
    // are then copied to SimUnitTab[3].
    cfg.Host.Simulate = 2;
    cfg.Units[0].ChanBytes = 2;
    cfg.Units[0].FragBytes = 6;
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(HostTab.Simulate, 2);
    EXPECT_NE(SystemFlags & FlagSimulate, 0u);
    EXPECT_EQ(SimUnitTab[3].ChanBytes, 2);
    EXPECT_EQ(SimUnitTab[3].FragBytes, 6);
    EXPECT_EQ(SimUnitTab[3].FragLen, 6);
    EXPECT_EQ(SimUnitTab[4].ChanBytes, 0) << "only configured units";
}

TEST_F(HostFile, WithoutSimulationTheSimulatorTableIsLeftAlone) {
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(SimUnitTab[3].ChanBytes, 0);
    EXPECT_EQ(SystemFlags & FlagSimulate, 0u);
}

// --- Cnf_Node.txt

TEST_F(NodeFile, NodesInAnyOrderFillTheirPortRecords) {
    // Node n's two ports fill PortTab[2n] and PortTab[2n + 1], whatever order the lines come in.
    cfg.Nodes.clear();
    cfg.Node({.Node = 1, .Manf = "IBM_PC", .Prod = "PC_SP", .Port0 = {"COM1"}, .Port1 = {"COM2"}});
    cfg.Node({.Node = 0, .Port0 = {"CAN0", 0x8, 250000}});
    cfg.Node({.Node = 2, .Manf = "JANZ", .Port0 = {"J0"}, .Port1 = {"J1"}});
    // Open is set beforehand to show that loading the node resets it to 0.
    PortTab[2].Open = 1;
    ASSERT_EQ(Load(), 0);
    const char* names[] = {"CAN0", "CAN1", "COM1", "COM2", "J0", "J1"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(PortTab[i].Name, names[i]);
    EXPECT_EQ(PortTab[2].Open, 0);
    EXPECT_EQ(NodeTab[0].Psts[0], 0x8u);
    EXPECT_EQ(NodeTab[0].PortBaud[0], 250000);
    EXPECT_STREQ(NodeTab[2].Manf, "JANZ");
}

TEST_F(NodeFile, LineLimitAndLevelFailures) {
    struct Case {
        std::string lines;
        bool endLine;
        int code;
        int32_t hs, nd;
    };
    // Each case line is "N", then host, then node, then this rest of a node line.
    const std::string n = " NatInstr PCI 0 4 CAN0 4 125000 CAN1 4 125000\n";
    // A fourth node line fails even after three good ones, and a node 99 line counts toward that
    // limit. Nodes 3 and -1 fail as nodes, host 1 fails as a host, and without the end line the
    // load fails at the last line read.
    const Case cases[] = {
        {"N 0 0" + n + "N 0 1" + n + "N 0 2" + n + "N 0 0" + n, true, 0x10701, 0, 0},
        {"N 0 0" + n + "N 0 99" + n + "N 0 2" + n + "N 0 1" + n, true, 0x10701, 0, 1},
        {"N 0 3" + n, true, 0x10701, 0, 3},
        {"N 0 -1" + n, true, 0x10701, 0, -1},
        {"N 1 0" + n, true, 0x10801, 1, 0},
        {"N 0 0" + n + "N 0 1" + n, false, 0x10701, 0, 1},
    };
    cfg.Write();
    for (const Case& c : cases) {
        WriteFile("Cnf_Node.txt", "h\n" + c.lines + (c.endLine ? "End 99\n" : ""));
        EXPECT_EQ(InitDCShost(0), c.code) << c.lines;
        ExpectRecorded(c.code, c.hs, c.nd, 99, 99, 99);
        EXPECT_STREQ(UnitTab[3].Manf, "") << "the load stops";
    }
}

TEST_F(NodeFile, LongTextsAreCut) {
    // Manf keeps 17 characters and a port name 31.
    const std::string manf(40, 'M');
    const std::string port(45, 'P');
    cfg.Nodes[0].Manf = manf;
    cfg.Nodes[0].Port1.Name = port;
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(std::string(NodeTab[0].Manf), manf.substr(0, 17));
    EXPECT_EQ(std::string(PortTab[1].Name), port.substr(0, 31));
}

// --- Cnf_Unit.txt

TEST_F(UnitFile, UnitsOfNodesOneAndTwoUseTheirPortRecord) {
    // Node 1 units go to UnitTab[32 + port] and node 2 units to UnitTab[34 + port], whatever unit
    // the line names; node 0, port 1, unit 15 lands at 16 + 15 = 31.
    cfg.Units.clear();
    cfg.Unit({.Node = 1, .Port = 0, .Unit = 3, .Manf = "IBM_SP", .Prod = "SP_DEV"});
    cfg.Unit({.Node = 1, .Port = 1, .Unit = 0, .Manf = "IBM_SP", .Prod = "SP_DEV", .Iden = 0x21});
    cfg.Unit({.Node = 2, .Port = 1, .Unit = 2, .Manf = "X", .Prod = "Y", .Iden = 0x22});
    cfg.Unit({.Port = 1, .Unit = 15, .Manf = "Wiener", .Prod = "Crate", .Iden = 0x1F});
    cfg.Channels.clear();
    ASSERT_EQ(Load(), 0);
    EXPECT_STREQ(UnitTab[32].Manf, "IBM_SP");
    EXPECT_EQ(UnitTab[33].Iden, 0x21u);
    EXPECT_EQ(UnitTab[35].Iden, 0x22u);
    EXPECT_EQ(UnitTab[31].Iden, 0x1Fu);
}

TEST_F(UnitFile, SizesAreKeptInsideAFragment) {
    struct Case {
        int32_t chanBytes, fragBytes;
        uint8_t storedChan, storedFrag;
    };
    // ChanBytes outside 0..8 is stored as 0 and FragBytes is held to 0..8, so 12 gives 8 and -3
    // gives 0; FragLen takes the stored FragBytes.
    const Case cases[] = {{1, 8, 1, 8},  {8, 8, 8, 8},   {2, 12, 2, 8}, {0, 8, 0, 8},  {9, 8, 0, 8},
                          {-1, 8, 0, 8}, {256, 8, 0, 8}, {3, -3, 3, 0}, {4, 264, 4, 8}};
    cfg.Channels.clear();
    for (const Case& c : cases) {
        cfg.Units[0].ChanBytes = c.chanBytes;
        cfg.Units[0].FragBytes = c.fragBytes;
        ASSERT_EQ(Load(), 0);
        EXPECT_EQ(UnitTab[3].ChanBytes, c.storedChan) << c.chanBytes;
        EXPECT_EQ(UnitTab[3].FragBytes, c.storedFrag) << c.fragBytes;
        EXPECT_EQ(UnitTab[3].FragLen, c.storedFrag);
    }
}

TEST_F(UnitFile, LineLimitAndLevelFailures) {
    struct Case {
        UnitConfig unit;
        int code;
    };
    // Unit 16 on node 0, unit 4 on node 1 and unit -1 fail as units, ports 2 and -2 fail as ports,
    // and nodes 3 and -1 fail as nodes; each is recorded with channel 99.
    const Case cases[] = {
        {{.Node = 0, .Port = 0, .Unit = 16}, 0x10501}, {{.Node = 1, .Port = 0, .Unit = 4}, 0x10501},
        {{.Node = 2, .Port = 1, .Unit = -1}, 0x10501}, {{.Node = 0, .Port = 2, .Unit = 0}, 0x10601},
        {{.Node = 0, .Port = -2, .Unit = 0}, 0x10601}, {{.Node = 3, .Port = 0, .Unit = 0}, 0x10701},
        {{.Node = -1, .Port = 0, .Unit = 0}, 0x10701},
    };
    cfg.Channels.clear();
    for (const Case& c : cases) {
        cfg.Units = {c.unit};
        EXPECT_EQ(Load(), c.code) << c.unit.Node << c.unit.Port << c.unit.Unit;
        ExpectRecorded(c.code, 0, c.unit.Node, c.unit.Port, c.unit.Unit, 99);
    }

    // Host 1 in a unit line fails with the host code, at that line's address.
    WriteFile("Cnf_Unit.txt", "h\nU 1 0 0 0 A B 0 4 1 8 0 5000\nEnd 99\n");
    EXPECT_EQ(InitDCShost(0), 0x10801);
    ExpectRecorded(0x10801, 1, 0, 0, 0, 99);

    // 36 lines fill every record; a 37th fails, skipped lines included.
    cfg.Units.clear();
    for (int i = 0; i < 35; ++i) cfg.Unit({.Port = i / 16 % 2, .Unit = i % 16});
    cfg.Unit({.Node = 99});
    ASSERT_EQ(Load(), 0);
    cfg.Unit({.Node = 2, .Port = 1});
    EXPECT_EQ(Load(), 0x10501);
    ExpectRecorded(0x10501, 0, 2, 1, 0, 99);

    // Without its end line the file fails at its end, at the last line's address.
    cfg.Units = {{.Port = 1, .Unit = 7}};
    cfg.Write();
    WriteFile("Cnf_Unit.txt", "h\nU 0 0 1 7 A B 0 4 1 8 0 5000\n");
    EXPECT_EQ(InitDCShost(0), 0x10501);
    ExpectRecorded(0x10501, 0, 0, 1, 7, 99);
}

TEST_F(UnitFile, NinetyNineSkipsALineAfterTheChecks) {
    // A 99 at node, port or unit level skips its line, so no record takes the Manf "Skipped".
    cfg.Units = {{.Node = 99, .Port = 0, .Unit = 12, .Manf = "Skipped"},
                 {.Node = 0, .Port = 99, .Unit = 1, .Manf = "Skipped"},
                 {.Node = 0, .Port = 0, .Unit = 99, .Manf = "Skipped"},
                 {.Node = 0, .Port = 0, .Unit = 3, .Manf = "Loaded"}};
    ASSERT_EQ(Load(), 0);
    for (const UnitRec& u : UnitTab) {
        EXPECT_STRNE(u.Manf, "Skipped");
    }
    EXPECT_STREQ(UnitTab[3].Manf, "Loaded");

    cfg.Units = {{.Node = 0, .Port = 99, .Unit = 16}};
    EXPECT_EQ(Load(), 0x10501) << "the checks come before the skip";
}

TEST_F(UnitFile, ShortLongAndOddLines) {
    const std::string tail(500, 'z');  // drops out of the 379 characters kept
    cfg.Units.clear();
    cfg.Channels.clear();
    cfg.Write();
    // CRLF line ends are read like plain ones.
    WriteFileCrLf("Cnf_Unit.txt",
                  "h\n"
                  "U 0 0 0 1\n"  // words missing
                  "U 0 0 0 2 " +
                      std::string(70, 'K') +
                      " P 1f c4 \"2\" 4 9 \"1000\"\n"
                      "U 0 0 0 4 A B 0 4 1 8 0 5000 " +
                      tail +
                      " 0 0 9\n"                             // the rest is no line
                      "U \"0\" 0 0 5 A B zz 4 x 8 0 5000\n"  // non-numbers
                      "End 99\n");
    ASSERT_EQ(InitDCShost(0), 0);
    // A line that stops after the unit number leaves record 1 with empty text and zero sizes.
    EXPECT_STREQ(UnitTab[1].Manf, "");
    EXPECT_EQ(UnitTab[1].ChanBytes, 0);
    EXPECT_EQ(UnitTab[1].FragBytes, 0);
    EXPECT_EQ(UnitTab[1].FullScale, 0);
    // The 70-character Manf is cut to 17. Hex words 1f and c4 give Iden and Usts, and in unit
    // lines quoted numbers lose their quotes, so "2" and "1000" read 2 and 1000.
    EXPECT_EQ(std::string(UnitTab[2].Manf), std::string(17, 'K'));
    EXPECT_STREQ(UnitTab[2].Prod, "P");
    EXPECT_EQ(UnitTab[2].Iden, 0x1Fu);
    EXPECT_EQ(UnitTab[2].Usts, 0xC4u);
    EXPECT_EQ(UnitTab[2].ChanBytes, 2);
    EXPECT_EQ(UnitTab[2].FragBytes, 4);
    EXPECT_EQ(UnitTab[2].Period, 9);
    EXPECT_EQ(UnitTab[2].FullScale, 1000);
    EXPECT_STREQ(UnitTab[4].Manf, "A");
    EXPECT_EQ(UnitTab[4].FullScale, 5000);
    // Record 5 loads although its host word is quoted; the non-numbers zz and x read 0.
    EXPECT_STREQ(UnitTab[5].Manf, "A");
    EXPECT_EQ(UnitTab[5].Iden, 0u);
    EXPECT_EQ(UnitTab[5].ChanBytes, 0);
}

// --- Cnf_Limi.txt

TEST_F(LimitFile, NoneKeepsASetAndMissingLinesKeepTheRest) {
    // Rows 2 and 16 are preset to show which rows the file leaves alone.
    LimitTable[2][1] = -3.0f;
    LimitTable[16][5] = 99.0f;
    cfg.Write();
    WriteFile("Cnf_Limi.txt",
              "h\n"
              "L Set1 0 1 2 3 4 5\n"
              "L \"None\" 9 9 9 9 9 9\n"
              "L Set3 0.5 -1e3 \"7\" 2.25 x\n");
    ASSERT_EQ(InitDCShost(0), 0);
    // Set lines fill rows from 1 in file order, the quoted None line keeps row 2, and row 0 stays
    // 0.
    EXPECT_EQ(LimitTable[1][5], 5.0f);
    EXPECT_EQ(LimitTable[2][1], -3.0f);
    EXPECT_EQ(LimitTable[3][0], 0.5f);
    EXPECT_EQ(LimitTable[3][1], -1000.0f);
    EXPECT_EQ(LimitTable[3][2], 0.0f) << "values are read as they stand";
    EXPECT_EQ(LimitTable[3][3], 2.25f);
    EXPECT_EQ(LimitTable[3][5], 0.0f) << "a missing word reads 0";
    EXPECT_EQ(LimitTable[16][5], 99.0f);
    EXPECT_EQ(LimitTable[0][3], 0.0f);
}

TEST_F(LimitFile, ReadsSixteenSetsAndNoMore) {
    std::string text = "h\n";
    // The first value of line s is s, so row s holds s only if line s was read; the 17th line must
    // not land in row 0.
    for (int s = 1; s <= 17; ++s) text += "L S " + std::to_string(s) + " 1 2 3 4 5\n";
    WriteFile("Cnf_Limi.txt", text);
    ASSERT_EQ(ReadLimitFile(), 0);
    EXPECT_EQ(LimitTable[16][0], 16.0f);
    EXPECT_EQ(LimitTable[0][0], 0.0f);
}

// --- Cnf_Chan.txt

TEST_F(ChanFile, TheMarkShiftsTheFields) {
    // The mark is word 6 on the first line and word 1 on the second; a quoted mark still counts.
    // The address and channel fields start right after it.
    cfg.Channels.clear();
    cfg.Units = {{.Port = 1, .Unit = 2}};
    cfg.Write();
    WriteFile("Cnf_Chan.txt",
              "header\n"
              "5 Crate1 Temp Air Out In \"!\" 0 0 1 2 7 54 0 1 0 1 0 999999.9 11 3 99\n"
              "x ! 0 0 1 2 8 \"44\" \"1.5\" 2 3 4 5 6 1 300 \"4\"\n"
              "End ! 99\n");
    ASSERT_EQ(InitDCShost(0), 0);
    // Node 0, port 1, unit 2 is record 16 + 2 = 18.
    const UnitRec& u = UnitTab[18];
    // Csts is read as hex, so 54 gives 0x54, and CalH's 999999.9 becomes the nearest float,
    // 999999.875.
    EXPECT_EQ(u.Csts[0][7], 0x54u);
    EXPECT_EQ(StateOf(u.Csts[0][7]), kStateConfigured);
    EXPECT_EQ(u.CalH[0][7], 999999.875f);
    EXPECT_EQ(u.Formula[0][7], 11);
    EXPECT_EQ(u.LimitNo[0][7], 3);
    EXPECT_EQ(u.RefChan[0][7], 99);
    // k = 1; calibration words lose their quotes, the last three words do not.
    EXPECT_EQ(u.Csts[1][0], 0x44u);
    EXPECT_EQ(u.CalC[1][0], 1.5f);
    EXPECT_EQ(u.CalH[1][0], 6.0f);
    EXPECT_EQ(u.LimitNo[1][0], 300 % 256) << "stored in 8 bits";
    EXPECT_EQ(u.RefChan[1][0], 0) << "a quoted number reads 0";
}

TEST_F(ChanFile, Failures) {
    struct Case {
        std::string line;
        int code;
        int32_t hs, nd, pr, un, ch;
    };
    // The rest of each test line: Csts 44, then the calibration, formula, limit and reference
    // words.
    const std::string cal = " 44 0 1 0 1 0 1 11 1 99\n";
    // A mark at word 7 and an empty line both fail as bad lines with an all-99 address. Every
    // other line fails on its one out-of-range level; channel 66 gives 0x10401, but channel -1
    // gives 0x10001.
    const Case cases[] = {
        {"a b c d e f g ! 0 0 0 3 1" + cal, 0xaeb01, 99, 99, 99, 99, 99},
        {"a ! 0 0 0 3 66" + cal, 0x10401, 0, 0, 0, 3, 66},
        {"a ! 0 0 0 3 -1" + cal, 0x10001, 0, 0, 0, 3, -1},
        {"a ! 0 0 0 16 1" + cal, 0x10501, 0, 0, 0, 16, 1},
        {"a ! 0 1 0 4 1" + cal, 0x10501, 0, 1, 0, 4, 1},
        {"a ! 0 0 -1 3 1" + cal, 0x10601, 0, 0, -1, 3, 1},
        {"a ! 0 3 0 3 1" + cal, 0x10701, 0, 3, 0, 3, 1},
        {"a ! 1 0 0 3 1" + cal, 0x10801, 1, 0, 0, 3, 1},
        {"a ! -2 0 0 3 1" + cal, 0x10801, -2, 0, 0, 3, 1},
        {"", 0xaeb01, 99, 99, 99, 99, 99},  // an empty line has no mark
    };
    for (const Case& c : cases) {
        cfg.Write();
        // A good line for channel 0 comes before the line under test, and one for channel 2 after
        // it.
        WriteFile("Cnf_Chan.txt", "h\na ! 0 0 0 3 0" + cal + c.line + "\na ! 0 0 0 3 2" + cal);
        EXPECT_EQ(InitDCShost(0), c.code) << c.line;
        ExpectRecorded(c.code, c.hs, c.nd, c.pr, c.un, c.ch);
        EXPECT_EQ(UnitTab[3].Csts[0][0], 0x44u) << "earlier lines stay";
        EXPECT_EQ(UnitTab[3].Csts[0][2], 0u) << "the load stops";
    }
}

TEST_F(ChanFile, PlaceFailuresCarryTheLoadersProcedure) {
    struct Case {
        int32_t chanBytes, chan;
        int code;
    };
    // ChanBytes 0, and 9 (stored as 0), fail with 0x10201; channel 18 of 8-byte channels fails
    // with 0x10301. These are GetChanFragment's 0x201 and 0x301 under the loader's procedure.
    for (const Case& c : {Case{0, 0, 0x10201}, Case{9, 5, 0x10201}, Case{8, 18, 0x10301},
                          Case{8, 17, 0}, Case{1, 65, 0}}) {
        cfg.Units[0].ChanBytes = c.chanBytes;
        cfg.Channels = {{.Unit = 3, .Chan = c.chan}};
        EXPECT_EQ(Load(), c.code) << c.chanBytes << " " << c.chan;
        if (c.code != 0) ExpectRecorded(c.code, 0, 0, 0, 3, c.chan);
    }
    EXPECT_EQ(UnitTab[3].Csts[8][1], 0x44u);  // channel 65 with one byte a channel
}

TEST_F(ChanFile, NinetyNineSkipsAndAMissingEndLineEndsTheList) {
    cfg.Write();
    // Channel 99 and port 99 skip their lines, and the last line loads with no end line and no
    // final newline.
    WriteFile("Cnf_Chan.txt",
              "h\n"
              "a ! 0 0 0 3 99 44 0 1 0 1 0 1 11 1 99\n"
              "a ! 0 0 99 3 1 44 0 1 0 1 0 1 11 1 99\n"
              "a ! 0 0 0 3 4 48 0 1 0 1 0 1 11 1 99");  // no end line, no line end
    ASSERT_EQ(InitDCShost(0), 0);
    EXPECT_EQ(UnitTab[3].Csts[0][4], 0x48u);
    EXPECT_EQ(UnitTab[3].Csts[0][1], 0u);
    EXPECT_EQ(UnitTab[19].Csts[0][1], 0u);
}

// Channels 0 to 19 of unit 3 enter the watch list in file order. Channels 20 and 21 of unit 3 take
// no entry, so entries 20 to 31 hold channels 0 to 11 of the second unit, each with Mode 128.
TEST_F(ChanFile, TheWatchListTakesTheFirst32EventChannels) {
    cfg.Units.push_back({.Port = 1, .Unit = 0});
    cfg.Channels.clear();
    cfg.Chans(unit, 0, 20, {.Csts = 0x84});
    cfg.Chan({.Unit = 3, .Chan = 20, .Csts = 0xC4});
    cfg.Chan({.Unit = 3, .Chan = 21, .Csts = 0x44});
    cfg.Chans(cfg.Units[1], 0, 14, {.Csts = 0x80});
    ASSERT_EQ(Load(), 0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(EventWatchTable[i].Un, 3);
        EXPECT_EQ(EventWatchTable[i].Ch, i);
    }
    for (int i = 20; i < 32; ++i) {
        EXPECT_EQ(EventWatchTable[i].Pr, 1);
        EXPECT_EQ(EventWatchTable[i].Ch, i - 20);
        EXPECT_EQ(EventWatchTable[i].Mode, 128u);
    }
    EXPECT_EQ(UnitTab[16].Csts[1][5], 0x80u) << "the 33rd is configured, just not watched";
}

}  // namespace
}  // namespace tavrin::test
