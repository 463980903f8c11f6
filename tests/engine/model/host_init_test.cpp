/*
 * Checks InitDCShost, which reads the six Cnf_*.txt files that ConfigWriter writes into the global
 * tables and, when the system file asks for them, opens Hst_Eror.dat and Hst_Scan.dat. The failure
 * cases show the order of the load: system, host, node, unit, limit and channel files, with the
 * error history opened before the units and the scan history after the channels. A load resets the
 * unit and node records, the group members and the scan masks, but keeps port baud rates,
 * SimUnitTab and limit sets that no file names. A second load closes and recreates the histories.
 */
#include "engine/model/host_init.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drivers/sim/sim.h"
#include "engine/errors/error_history.h"
#include "engine/model/scan_history.h"
#include "engine/model/tables.h"
#include "engine/operations/host_ops.h"
#include "tests/engine/model/config_fixture.h"

namespace tavrin::test {
namespace {

using HostInit = ConfigTest;

// A system of several makers' units on both kinds of node.
void WriteMixedSystem(ConfigWriter& cfg) {
    // Starting from an empty writer drops the fixture's default node, unit and limit set, so only
    // the mixed system is loaded.
    cfg = ConfigWriter{};
    cfg.Syst.HistErrorMax = 3;
    cfg.Host = {.WriteTimeout = 150,
                .ReadTimeout = 250,
                .SimDelay = 20,
                .TimeoutSec = 7,
                .HostParam = 42,
                .Simulate = 0};
    // Ports get PortTab index node*2+port, so CAN1 is index 1 and COM1 and COM2 are indices 2 and
    // 3.
    cfg.Node(
        {.Node = 0, .Nsts = 0x4, .Port0 = {"CAN0", 0x4, 125000}, .Port1 = {"CAN1", 0x4, 500000}});
    cfg.Node({.Node = 1,
              .Manf = "IBM_PC",
              .Prod = "PC_SP",
              .Nsts = 0x4,
              .Port0 = {"COM1", 0x4, 9600},
              .Port1 = {"COM2", 0x0, 9600}});
    auto xio = cfg.Unit({.Port = 0,
                         .Unit = 3,
                         .Manf = "Trunvalex",
                         .Prod = "XIO-A",
                         .Iden = 0x13,
                         .Usts = 0x54,
                         .ChanBytes = 2,
                         .FragBytes = 8,
                         .Period = 100});
    // A unit's UnitTab index is node*32 + port*16 + unit, so this unit at port 1, unit 5 is index
    // 21, and the serial unit at node 1 is index 32.
    auto vorq = cfg.Unit({.Port = 1,
                          .Unit = 5,
                          .Manf = "KAVRA",
                          .Prod = "VORQ",
                          .Iden = 0x25,
                          .Usts = 0x84,
                          .FullScale = 10000});
    auto serial = cfg.Unit(
        {.Node = 1, .Port = 0, .Unit = 0, .Manf = "IBM_SP", .Prod = "SP_DEV", .Usts = 0xF4});
    // Three channels, 0–2, of the XIO unit; channel 3 stays unset, which the check of Csts[0][3]
    // shows.
    cfg.Chans(xio, 0, 3,
              {.Csts = 0x44, .C = 100, .D = 2, .E = 10, .F = 4, .Formula = 1, .LimitNo = 1});
    cfg.Chan({.Port = 1, .Unit = 5, .Chan = 9, .Csts = 0x84, .Formula = 11, .LimitNo = 2});
    cfg.Chan({.Port = 1, .Unit = 5, .Chan = 2, .Csts = 0xC4, .Formula = 12, .RefChan = 9});
    cfg.Chans(serial, 0, 2, {.Csts = 0xB4, .Formula = 11});
    cfg.Limit(1, 10, 20, 30, 40, 50);
    cfg.Limit(2, -5, -1, 0, 1, 5);
    (void)vorq;
}

TEST_F(HostInit, LoadsAMixedSystemIntoTheTables) {
    WriteMixedSystem(cfg);
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);

    // The host values loaded from Cnf_Host.txt are checked field by field; with Simulate 0 the
    // simulate flag must be clear.
    EXPECT_EQ(SystMax.UnitMAX, 16);
    EXPECT_EQ(HistErrorMax, 3);
    EXPECT_EQ(HostTab.WriteTimeout, 150);
    EXPECT_EQ(HostTab.ReadTimeout, 250);
    EXPECT_EQ(HostTab.SimDelay, 20);
    EXPECT_EQ(HostTab.TimeoutSec, 7);
    EXPECT_EQ(HostTab.HostParam, 42);
    EXPECT_EQ(SystemFlags & FlagSimulate, 0u);

    EXPECT_STREQ(NodeTab[1].Manf, "IBM_PC");
    EXPECT_STREQ(NodeTab[1].Prod, "PC_SP");
    EXPECT_EQ(NodeTab[0].Nsts, 4u);
    EXPECT_EQ(NodeTab[0].PortBaud[1], 500000);
    EXPECT_EQ(NodeTab[1].Psts[1], 0u);
    EXPECT_STREQ(PortTab[1].Name, "CAN1");
    EXPECT_STREQ(PortTab[2].Name, "COM1");
    EXPECT_STREQ(PortTab[3].Name, "COM2");

    const UnitRec& x = UnitTab[3];
    EXPECT_STREQ(x.Manf, "Trunvalex");
    EXPECT_STREQ(x.Prod, "XIO-A");
    EXPECT_EQ(x.Iden, 0x13u);
    EXPECT_EQ(x.Usts, 0x54u);
    EXPECT_EQ(x.ChanBytes, 2);
    EXPECT_EQ(x.FragBytes, 8);
    // FragLen is 8 here, but it is 0 for a unit no line names, so it comes from the unit line.
    EXPECT_EQ(x.FragLen, 8);
    EXPECT_EQ(x.Period, 100);
    EXPECT_EQ(x.FullScale, 5000);
    // Two bytes a channel: four channels a fragment.
    ExpectChannel(x, 0, 2, cfg.Channels[2]);
    EXPECT_EQ(x.Csts[0][3], 0u);
    EXPECT_EQ(x.CalC[0][1], 100.0f);
    // H was not configured, so it keeps the default 999999.875.
    EXPECT_EQ(x.CalH[0][1], 999999.875f);

    // This unit uses the default of one byte a channel, so a fragment holds eight channels:
    // channel 9 is at [1][1] and channel 2 at [0][2].
    const UnitRec& v = UnitTab[16 + 5];
    EXPECT_EQ(v.FullScale, 10000);
    EXPECT_EQ(v.Csts[1][1], 0x84u);  // channel 9
    EXPECT_EQ(v.LimitNo[1][1], 2);
    EXPECT_EQ(v.Csts[0][2], 0xC4u);
    EXPECT_EQ(v.RefChan[0][2], 9);

    EXPECT_STREQ(UnitTab[32].Manf, "IBM_SP");  // node 1, port 0
    EXPECT_EQ(UnitTab[32].Csts[0][1], 0xB4u);

    // Row n of LimitTable holds set n, with the five limits in columns 1–5 in file order.
    EXPECT_FLOAT_EQ(LimitTable[2][1], -5.0f);
    EXPECT_FLOAT_EQ(LimitTable[2][5], 5.0f);
    EXPECT_FLOAT_EQ(LimitTable[1][3], 30.0f);

    // Only read mode exactly event, in file order: channel 9 of unit 5, then
    // the two serial channels (0xB4 has read mode 0x80); 0xC4 is not watched.
    const int32_t expected[][5] = {{0, 0, 1, 5, 9}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const WatchEntry& e = EventWatchTable[i];
        EXPECT_EQ(e.Hs, expected[i][0]);
        EXPECT_EQ(e.Nd, expected[i][1]);
        EXPECT_EQ(e.Pr, expected[i][2]);
        EXPECT_EQ(e.Un, expected[i][3]);
        EXPECT_EQ(e.Ch, expected[i][4]);
        EXPECT_EQ(e.Mode, 128u);
    }
    // After the last watched channel, an entry with Hs 99 and Mode 0 ends the table.
    EXPECT_EQ(EventWatchTable[3].Hs, 99);
    EXPECT_EQ(EventWatchTable[3].Mode, 0u);
    // HistErrorMax 3 opens the error history; the scan history stays closed because HistScanMax
    // was left unset.
    EXPECT_NE(HistErrorFile, nullptr);
    EXPECT_EQ(HistScanFile, nullptr);
}

// A byte-for-byte copy of every table the load fills, so two loads can be compared in full,
// including bytes that are not named fields.
struct TablesImage {
    std::vector<uint8_t> bytes;
    static TablesImage Take() {
        TablesImage t;
        auto add = [&t](const void* p, size_t n) {
            auto b = static_cast<const uint8_t*>(p);
            t.bytes.insert(t.bytes.end(), b, b + n);
        };
        add(&HostTab, sizeof HostTab);
        add(NodeTab, sizeof NodeTab);
        add(PortTab, sizeof PortTab);
        add(UnitTab, sizeof UnitTab);
        add(SimUnitTab, sizeof SimUnitTab);
        add(&SystMax, sizeof SystMax);
        add(LimitTable, sizeof LimitTable);
        add(EventWatchTable, sizeof EventWatchTable);
        return t;
    }
};

// Simulate 1 also brings in the simulator path; both loads must still produce identical bytes.
TEST_F(HostInit, CrLfFilesLoadTheSameTables) {
    WriteMixedSystem(cfg);
    cfg.Host.Simulate = 1;
    ASSERT_EQ(Load(), 0);
    TablesImage plain = TablesImage::Take();
    ASSERT_EQ(Load(true), 0);
    // Confirms that the second write really used CRLF line ends, so the comparison is not between
    // two identical files.
    ASSERT_NE(ReadFile("Cnf_Limi.txt").find("\r\n"), std::string::npos);
    EXPECT_TRUE(plain.bytes == TablesImage::Take().bytes);
}

TEST_F(HostInit, ResetsTheModelButKeepsWhatThePartsKeep) {
    // Junk bytes in UnitTab and NodeTab show which fields the load resets; set values elsewhere
    // show which it keeps.
    std::memset(UnitTab, 0x5A, sizeof UnitTab);
    std::memset(NodeTab, 0x5A, sizeof NodeTab);
    NodeTab[2].PortBaud[0] = 1000000;
    GroupTable[2][7] = GroupMember{0, 0, 1, 2, 3};
    std::memset(ScanDoneMask, 0, sizeof ScanDoneMask);
    ScanCounter = 17;
    LimitTable[9][3] = 7.5f;
    SimUnitTab[4].ChanBytes = 3;
    // Removing every node line shows that the resets do not depend on the node file.
    cfg.Nodes.clear();
    ASSERT_EQ(Load(), 0);

    // Index 20 is node 0, port 1, unit 4.
    const UnitRec& u = UnitTab[20];  // a unit no line names
    EXPECT_STREQ(u.Manf, "");
    EXPECT_EQ(u.Usts, 0u);
    EXPECT_EQ(u.ChanBytes, 1);
    EXPECT_EQ(u.FragBytes, 8);
    EXPECT_EQ(u.FragLen, 0);
    EXPECT_EQ(u.FullScale, 5000);
    EXPECT_EQ(u.Fragm[5][5], 0);
    // C 0, D 1.0, E 0, F 1.0, G 0, H 999999.875, no formula, set 0, reference 0.
    ExpectChannel(u, 3, 3, {.Csts = 0, .Formula = 0, .LimitNo = 0, .RefChan = 0});
    ExpectChannel(u, 17, 7, {.Csts = 0, .Formula = 0, .LimitNo = 0, .RefChan = 0});
    EXPECT_EQ(u.CalH[3][3], 999999.875f);
    EXPECT_EQ(NodeTab[2].Nsts, 0u);
    EXPECT_STREQ(NodeTab[2].Manf, "");
    // The baud rate is kept, even though Nsts and Manf of the same record are reset.
    EXPECT_EQ(NodeTab[2].PortBaud[0], 1000000);
    EXPECT_EQ(GroupTable[2][7].Hs, 99);
    EXPECT_EQ(GroupTable[2][7].Ch, 0);
    // ScanDoneMask was zeroed before the load and reads all ones after it, and ScanCounter starts
    // again at 0.
    EXPECT_EQ(ScanDoneMask[1].UnitMask, 0xFFFFFFFFu);
    EXPECT_EQ(ScanDoneMask[0].ChanMask[15][2], 0xFFFFFFFFu);
    EXPECT_EQ(ScanCounter, 0u);
    // Limit set 9 is not in the file, so its value survives the load.
    EXPECT_EQ(LimitTable[9][3], 7.5f);
    EXPECT_EQ(SimUnitTab[4].ChanBytes, 3);
}

TEST_F(HostInit, OnlyHostZeroExists) {
    ASSERT_EQ(Load(), 0);
    UnitTab[3].Formula[0][0] = 77;
    for (int32_t host : {1, -1, 99}) {
        // Any host other than 0 is refused with the host out-of-range code before any table is
        // touched, and nothing is recorded.
        EXPECT_EQ(InitDCShost(host), 0x10801);
        EXPECT_EQ(UnitTab[3].Formula[0][0], 77) << "nothing changes";
    }
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

TEST_F(HostInit, OpenFailuresStopTheLoadUnrecorded) {
    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"Cnf_Syst.txt", 0x12001}, {"Cnf_Host.txt", 0x12101}, {"Cnf_Node.txt", 0x12201},
        {"Cnf_Unit.txt", 0x12301}, {"Cnf_Limi.txt", 0x12401}, {"Cnf_Chan.txt", 0x12501},
    };
    // The value 321 can only come from Cnf_Host.txt, so it shows whether the host file was read.
    cfg.Host.WriteTimeout = 321;
    for (const Case& c : cases) {
        cfg.Write();
        std::filesystem::remove(c.file);
        HostTab.WriteTimeout = 0;
        LimitTable[1][5] = 0.0f;
        EXPECT_EQ(InitDCShost(0), c.code) << c.file;
        // The steps after the failing one did not run.
        bool hostRead =
            std::strcmp(c.file, "Cnf_Syst.txt") != 0 && std::strcmp(c.file, "Cnf_Host.txt") != 0;
        EXPECT_EQ(HostTab.WriteTimeout, hostRead ? 321 : 0) << c.file;
        // Units are present only when the failure comes at the limit file or later.
        bool unitsRead = c.code >= 0x12401;
        EXPECT_STREQ(UnitTab[3].Manf, unitsRead ? "Trunvalex" : "") << c.file;
        // The channel file is read last, so in no case do channel statuses get loaded.
        EXPECT_EQ(UnitTab[3].Csts[0][0], 0u) << c.file;
        // Limits are in place only when the channel file, the one step after them, is the one that
        // fails.
        EXPECT_EQ(LimitTable[1][5], c.code == 0x12501 ? 50.0f : 0.0f) << c.file;
    }
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u);
}

TEST_F(HostInit, CreatesTheHistoryFilesTheSystemFileAsksFor) {
    struct Case {
        int32_t scanMax, errorMax;
    };
    // Zero and negative maxima both mean no history: no file is created and the handle stays null.
    for (const Case& c : {Case{0, 5}, Case{2, 0}, Case{1, 1}, Case{-1, -1}}) {
        std::filesystem::remove("Hst_Eror.dat");
        std::filesystem::remove("Hst_Scan.dat");
        cfg.Syst.HistScanMax = c.scanMax;
        cfg.Syst.HistErrorMax = c.errorMax;
        ASSERT_EQ(Load(), 0);
        EXPECT_EQ(FileExists("Hst_Eror.dat"), c.errorMax > 0);
        EXPECT_EQ(HistErrorFile != nullptr, c.errorMax > 0);
        EXPECT_EQ(FileExists("Hst_Scan.dat"), c.scanMax > 0);
        EXPECT_EQ(HistScanFile != nullptr, c.scanMax > 0);
    }
}

// Counts this process's open descriptors through /proc/self/fd; the iterator's own descriptor is
// counted each time, so the counts can be compared.
int OpenDescriptors() {
    int n = 0;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST_F(HostInit, ASecondLoadRecreatesTheHistoriesWithoutLeakingHandles) {
    cfg.Syst.HistScanMax = 4;
    cfg.Syst.HistErrorMax = 4;
    ASSERT_EQ(Load(), 0);
    // Content written through the handles makes it visible whether a reload empties the files.
    std::fputs("old record", HistErrorFile);
    std::fputs("old scan", HistScanFile);
    std::fflush(HistErrorFile);
    std::fflush(HistScanFile);
    int open = OpenDescriptors();
    // Each reload closes the old handles before opening new ones, so three loads leave the count
    // unchanged and both files empty.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(InitDCShost(0), 0);
    EXPECT_EQ(OpenDescriptors(), open);
    EXPECT_EQ(ReadFile("Hst_Eror.dat"), "");
    EXPECT_EQ(ReadFile("Hst_Scan.dat"), "");

    // Read and write: what is written can be read back through the handle.
    std::fputs("abc", HistScanFile);
    // Reading back through the same handle shows that the file is open for both update and
    // reading.
    std::rewind(HistScanFile);
    char buf[4] = {};
    ASSERT_EQ(std::fread(buf, 1, 3, HistScanFile), 3u);
    EXPECT_STREQ(buf, "abc");

    // A load that no longer asks for the histories closes them.
    cfg.Syst.HistScanMax = 0;
    cfg.Syst.HistErrorMax = 0;
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(HistScanFile, nullptr);
    EXPECT_EQ(HistErrorFile, nullptr);
    // Closing both histories frees exactly two descriptors.
    EXPECT_EQ(OpenDescriptors(), open - 2);
}

TEST_F(HostInit, HistoryOpenFailures) {
    cfg.Syst.HistErrorMax = 1;
    // A directory with the history's name makes the open fail.
    std::filesystem::create_directory("Hst_Eror.dat");
    EXPECT_EQ(Load(), 0x12601);
    EXPECT_STREQ(UnitTab[3].Manf, "") << "the load stops there";
    std::filesystem::remove("Hst_Eror.dat");

    cfg.Syst.HistScanMax = 1;
    std::filesystem::create_directory("Hst_Scan.dat");
    EXPECT_EQ(Load(), 0x11e01);
    EXPECT_EQ(UnitTab[3].Csts[0][0], 0x44u) << "the channels were loaded before";
    EXPECT_EQ(ErrorRecord.ErrorCount, 0);
}

TEST_F(HostInit, CloseHistoryFileClosesOnceAndForgets) {
    cfg.Syst.HistScanMax = 1;
    ASSERT_EQ(Load(), 0);
    int open = OpenDescriptors();
    // CloseHistoryFile also sets the caller's pointer to null, so a second call has nothing to
    // close and only one descriptor is freed.
    CloseHistoryFile(HistScanFile);
    EXPECT_EQ(HistScanFile, nullptr);
    CloseHistoryFile(HistScanFile);
    EXPECT_EQ(OpenDescriptors(), open - 1);
}

}  // namespace
}  // namespace tavrin::test
